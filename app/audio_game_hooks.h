#pragma once
// What the audio layer asks of the camera, the front end, the areas and the
// missions, filled from the shell that sees them all.
void InstallAudioGameHooks();
