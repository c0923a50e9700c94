#pragma once
// Movement infos: what changes particle velocities. Each evaluates its
// values at a local time and then applies them to a run of particles.
#include <cstdint>

#include "app/core/vector.h"
#include "fx/effect_definition.h"
#include "fx/interpolator.h"

struct Particle;
struct EffectPlacement;

// The per-step velocity change of a designer's strength of 1.
inline constexpr float kStrengthPerStep = 0.002224f;

struct MovementInfo {
  MovementInfo* next = nullptr;
  const FxDefinition* definition = nullptr;
  uint8_t kind = kFxNoKind;

  // Changes the velocities of `count` particles from `first`; returns the
  // particle after the last one treated.
  Particle* Apply(Particle* first, int count, float dt);
  void Update(float t, const EffectPlacement& placement);
  bool Init(const FxDefinition* def);
  void Release();

  static MovementInfo* Create(const FxDefinition* def);
  static void FreeList(MovementInfo** list);
};

struct AttractorMovementInfo : MovementInfo {
  CVector point;
  float strength = 0.0f;
  ValueOverTime AttractorPoint = 0, AttractorStrength = 0;
};

// Friction, jitter and gravity: one current value from one curve.
struct SingleValueMovementInfo : MovementInfo {
  float value = 0.0f;
  ValueOverTime curve = 0;
};

// Set by the particle-system step: the attractor places its point in the world.
extern bool g_particleWorldCoordinates;
