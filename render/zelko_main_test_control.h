#pragma once
// Test control of the application stand-in: fault injection for start-up
// tests.
void SetInterimApplicationFaults(bool createFails, bool initialiseFails);
