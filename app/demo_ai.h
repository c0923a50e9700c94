#pragma once
// The demo's ped AI: the first civilian wanders by default and senses the
// swings the player makes once a second while it is near; what it is doing
// and the last stimulus it reacted to outlive the peds for the run's summary.
#include <cstdint>
#include <string>

class CPed;

void StartDemoPedAI();
void StepDemoPedAI();
// "<objective>/<stimulus type>", -1 for no stimulus; "none" without a civilian.
std::string DemoPedAISummary();
// The second civilian's walk over the yard: "<planned route length>/<arrived
// or walking>", "none" before the walkable yard is in.
std::string DemoRouteSummary();
// The errands phase: the second civilian, its yard walk done, walks the
// yard's patrol path once through the AI tree's path node.
void StepDemoErrands();
// "<orders carried out>/<path points reached>/<docked>": the yard walk and the
// patrol path when done, the points the path walkers reached since the path
// was ordered.
std::string DemoErrandSummary();
// Peds of the demo that reached the point of interest they use (0 or 1: the walker).
int32_t DemoPOIArrivals();
// The yard row: the area script is told to set the yard's patrol going.
void StartDemoYardPatrol();
// The most peds seen out on patrol at once.
std::string DemoPatrolSummary();
// "<side choices every ped's steering made>/<closest the two civilians came,
// edge to edge, in cm>" ("none" before both are about).
std::string DemoSteerSummary();
void ResetDemoPedAIState();
