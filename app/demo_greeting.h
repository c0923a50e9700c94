#pragma once
// The demo's greeting row: the first civilian steps up in front of the player and greets it;
// the line is heard from the civilian, its mouth follows the line's lip data and the subtitle
// shows on the message line. The civilian is put back where it stood at the row's end.
#include <cstdint>

// The row's input, each frame it holds.
void StepDemoGreeting();
void ResetDemoGreetingState();
// Greetings asked for and accepted by the civilian's handler.
uint32_t DemoGreetingsAsked();
// The widest the civilian's mouth opened on its line's lip data.
float DemoGreetingMouthPeak();
