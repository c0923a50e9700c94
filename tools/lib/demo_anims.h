#pragma once
// The demo tree's animated model: a small hierarchy, one animation group
// with a looping animation, and the model that uses them.
#include <string>

// Hierarchy, group and model names as the game asks for them.
inline constexpr const char* kDemoPedHierarchy = "ANIM\\DEMOPED";
// The ped model "demo_ped" of the level's definitions describes its body here.
inline constexpr const char* kDemoPedModel = "MODELS\\PEDS\\DEMO_PED";
// How far, in radians, each leg swings from straight at the furthest point
// of a walking cycle (a quarter and three quarters through); the legs swing
// against each other, the right one ahead first.
inline constexpr float kDemoStrideSwing = 0.6f;

// Writes Anim/DEMOPED.HXD, Anim/DemoPed.AGR and models/peds/DEMO_PED.MXD under
// `root`; false when a file cannot be written.
bool BuildDemoAnimations(const std::string& root);
