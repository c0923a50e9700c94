#pragma once
// What the general command table keeps for the rest of the host.

// The callback "RegisterCallbackOnBusted" stored, called with the busted flag
// as its one argument. False when none is stored or its script is gone (the
// slot is then let go).
bool CallBustedCallback(bool busted);
void ReleaseBustedCallback();
