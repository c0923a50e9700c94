#pragma once
// The demo's actor: an actor file read from the data tree on its own node,
// outside the engine test scene, stepped at each frame's end. Every 60
// frames it asks for the next sequence of a fixed round that takes each
// kind of transition once; a listener counts what the actor reports.
#include <cstdint>
#include <string>

// Loads the actor on its first call, then asks and steps it.
void StepDemoActor();
// "<transitions done>/<events heard>", or "none" without an actor.
std::string DemoActorSummary();
// Folds the current sequence and its time into a state hash.
uint64_t HashDemoActorState(uint64_t h);
// Drops the actor (before the engine shuts down).
void ReleaseDemoActor();
void ResetDemoActorState();
