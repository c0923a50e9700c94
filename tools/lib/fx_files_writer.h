#pragma once
// Writes the effect files the game reads at start-up: the definition count
// file (FxDefCnt.ct), the curve store (FxStore.st) and the effects file
// (Effects.bft), from effects described here. The counts and the store's
// indices are worked out from the effects, so the three always agree.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// A value over time: a constant of one to three floats, or a curve of keys.
struct FxValue {
  struct Key {
    float time = 0.0f;
    std::vector<float> values;
  };
  std::vector<float> constant;
  std::vector<Key> keys;  // a curve when not empty
  int loopCount = 0;
  bool loopForever = false;
  int loopStart = 0;
  int loopLength = 0;
  bool valuesAtKeysOnly = false;

  static FxValue Const(float a) { return FxValue{{a}, {}}; }
  static FxValue Const(float a, float b) { return FxValue{{a, b}, {}}; }
  static FxValue Const(float a, float b, float c) { return FxValue{{a, b, c}, {}}; }
  static FxValue Curve(std::vector<Key> keys) { return FxValue{{}, std::move(keys)}; }
};

// A render or movement info: its type name and values in the order the
// type reads them; `floatValue` and `flag` where the type has them.
struct FxInfo {
  std::string type;  // "ColorSize", "Rectangle2d", "Rotation", "UV", "Attractor", ...
  std::vector<FxValue> values;
  float floatValue = 1.0f;
  bool flag = false;
  int uvLooping = 0;
  int uvFrames = 0;
};

struct FxParticleSystem {
  float startTime = 0.0f;
  float duration = 1.0f;
  std::string description;
  float lowDetailRate = 0.2f;
  int spawnCountDown = 7;
  int lowDetailDifference = 14;
  bool worldCoordinates = true;
  bool pseudoBillboard = false;
  bool faceEffect = false;
  bool spreadAlongMovement = false;
  int initialParticles = 0;
  FxValue rate = FxValue::Const(0.0f);
  float expiration = 0.0f;
  // The angle emitter.
  FxValue target = FxValue::Const(0.0f, 0.0f, 1.0f);
  FxValue maxAngle = FxValue::Const(0.0f);
  FxValue minAngle = FxValue::Const(0.0f);
  FxValue velocity = FxValue::Const(0.0f);
  FxValue velocityInaccuracy = FxValue::Const(0.0f);
  FxValue positionInaccuracy = FxValue::Const(0.0f);
  bool centerBias = true;
  bool useSource = false;
  int sourceIndex = 0;
  bool sourceVelocity = false;
  std::vector<FxInfo> systemRender, batchRender, systemMovement, batchMovement;
  std::string texture;
  int blendMode = 0;
  int updatesAtStart = 0;
  float distanceSizeMultiply = 1.0f;
};

// A light primitive: its colour over time, radius, the detail below which
// it goes out, and whether it only keeps an intensity.
struct FxLight {
  float startTime = 0.0f;
  float duration = 1.0f;
  std::string description;
  FxValue colour = FxValue::Const(1.0f, 1.0f, 1.0f);
  float radius = 1.0f;
  float minimumDetail = 0.0f;
  bool intensityOnly = false;
};

// A spawned-effect primitive: the effect it starts, where and along what,
// and the most it waits to start it again once it ended.
struct FxSpawn {
  float startTime = 0.0f;
  float duration = 1.0f;
  std::string description;
  FxValue offset = FxValue::Const(0.0f, 0.0f, 0.0f);
  FxValue direction = FxValue::Const(0.0f, 0.0f, 1.0f);
  float respawnDelay = 0.0f;
  std::string effectName;
};

struct FxEffect {
  std::string name;
  bool lit = false;
  bool ignoreInMirrors = false;
  bool updateWhenFaded = true;
  bool killWhenFaded = false;
  int importance = 2;
  float highDetailDistance = 10.0f;
  float lowDetailDistance = 100.0f;
  float maxRadius = 10.0f;
  float fadeDistance = 100.0f;
  std::vector<FxParticleSystem> systems;
  std::vector<FxLight> lights;  // after the systems
  std::vector<FxSpawn> spawns;  // after the lights
};

struct FxFiles {
  std::string counts;   // Config/FxDefCnt.ct
  std::string store;    // Config/FxStore.st
  std::string effects;  // Config/Effects.bft
  int32_t countValues[21] = {};
};

FxFiles WriteEffectFiles(const std::vector<FxEffect>& effects);
// A count file of the 21 values as given.
std::string WriteDefinitionCounts(const int32_t counts[21]);

// The demo's own effects: chimney smoke, the landing dust and the crate's sparks.
std::vector<FxEffect> DemoEffects();
bool WriteDemoEffectFiles(const std::string& root);

}  // namespace tools
