#pragma once
// The demo tree's actor: a model (a root, a bone and a flag whose morpher
// blends two targets), a clip file with three sequences (an idle, a walk on
// compact B-spline channels and the flag's morph) and the actor file that
// ties them together with a transition of every kind.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/kfm_writer.h"

constexpr const char* kDemoActorFile = "models/demo_actor.kfm";
constexpr const char* kDemoActorModelFile = "models/demo_actor.nif";
constexpr const char* kDemoActorClipFile = "models/demo_actor.kf";
constexpr const char* kDemoActorRoot = "actor";
constexpr const char* kDemoActorBone = "actor_bone";
constexpr const char* kDemoActorFlag = "actor_flag";
// The text key the walk and the idle share, heard by the demo's listener.
constexpr const char* kDemoActorStepKey = "step";
// Sequence ids: 1 idle, 2 walk, 3 flag.
constexpr uint32_t kDemoActorIdle = 1;
constexpr uint32_t kDemoActorWalk = 2;
constexpr uint32_t kDemoActorFlagWave = 3;

// The actor file's contents; names relative to the actor file's folder.
KfmSpec DemoActorSpec();
// Empty when the engine cannot write them. Need the engine started.
std::vector<uint8_t> BuildDemoActorModelBytes();
std::vector<uint8_t> BuildDemoActorClipBytes();
// Writes the three files under the data root; starts the engine for the
// writing when it is not running.
bool BuildDemoActor(const std::string& root);
