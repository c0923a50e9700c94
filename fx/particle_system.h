#pragma once
// Particle systems and their emitters: the shared particle pool, the
// runtime particle system (emission, movement, batches and their expiry)
// and the angle and particle-source emitters.
#include <cstdint>

#include "app/core/random_generator.h"
#include "app/core/vector.h"
#include "fx/effect_manager.h"
#include "fx/movement_info.h"
#include "fx/particle_volume.h"
#include "fx/render_info.h"

struct Particle {
  CVector position;
  CVector velocity;  // units per update
  Particle* next = nullptr;
};

// A particle at this height is parked: it stays in its list but takes no
// part in wrapping or hand-over.
inline constexpr float kParkedHeight = 7654321.0f;

class ParticlePool {
 public:
  static constexpr int kCapacity = 1500;
  ParticlePool() { Reset(); }
  void Reset();
  Particle* Take();
  void Return(Particle* particle);
  int32_t InUse() const { return inUse_; }

 private:
  Particle particles_[kCapacity];
  Particle* free_ = nullptr;
  int32_t inUse_ = 0;
};

extern ParticlePool g_particlePool;
// The effects' own random numbers, reseeded when the effect system starts.
extern CRandomGenerator g_effectRandom;

struct ParticleBatch {
  ParticleBatch* next = nullptr;
  RenderInfo* renderInfos = nullptr;
  MovementInfo* movementInfos = nullptr;
  float startTime = 0.0f;
  uint8_t count = 0;
};

struct AngleEmitterInstance {
  void* link = nullptr;
  const AngleEmitterDefinition* definition = nullptr;
  ValueOverTime Target = 0, MaxAngle = 0, MinAngle = 0, Velocity = 0, VelocityInaccuracy = 0,
                PositionInaccuracy = 0;

  bool Bind(const AngleEmitterDefinition* def);
  void Release();
  // Fills a new particle's position and velocity for local time t.
  void Emit(float t, CVector* position, CVector* velocity);
};

struct SourceEmitterInstance {
  void* link = nullptr;
  const SourceEmitterDefinition* definition = nullptr;
};

struct ParticleSystemInstance : EffectPrimitive {
  uint8_t sizeLevel = 63;  // 6 bits
  uint8_t counters = 0;    // bits 0-4 spawn countdown, 5-6 info-step counter, 7 started
  uint8_t particleCount = 0;
  uint8_t levels = 0xFF;  // bits 0-3 rate level, 4-7 speed level
  Particle* head = nullptr;
  Particle* tail = nullptr;
  RenderInfo* renderInfos = nullptr;
  MovementInfo* movementInfos = nullptr;
  ParticleBatch* batchHead = nullptr;
  ParticleBatch* batchTail = nullptr;
  AngleEmitterInstance* angleEmitter = nullptr;
  SourceEmitterInstance* sourceEmitter = nullptr;
  ValueOverTime rate = 0;
  ParticleVolume* volume = nullptr;
  uint8_t colour[4] = {255, 255, 255, 255};

  const ParticleSystemDefinition* Definition() const {
    return static_cast<const ParticleSystemDefinition*>(definition);
  }
  bool Started() const { return (counters & 0x80) != 0; }
  int RateLevel() const { return levels & 15; }
  int SpeedLevelBits() const { return levels >> 4; }

  bool Start(const ParticleSystemDefinition* def);
  void Update(const EffectPlacement& placement);
  void Step(const EffectPlacement& placement);
  void End();
  void SetRateLevel(float x);
  void SetSpeedLevel(float x);
  void SetSizeLevel(float x);
  void SetColourOverride(const uint8_t rgba[4]);
  // Keeps the particles in a box about the camera; with partners, links the
  // effect's systems as a primary and its secondaries by list position.
  void SetVolume(float halfWidth, float depth, int partnerCount);
  float SizeLevel() const { return static_cast<float>(sizeLevel) / 63.0f; }
  float SpeedLevel() const { return static_cast<float>(SpeedLevelBits()) / 15.0f; }
  HashID Texture() const { return Definition()->texture; }
  int BlendMode() const { return Definition()->BlendMode(); }
  Particle* RandomParticle();
  // The system's local time.
  float LocalTime() const { return start.Elapsed() - definition->StartTime; }

 private:
  void InfoUpdate(float t, const EffectPlacement& placement);
  int SpawnCount(float t);
  void Emit(int n, float t, const EffectPlacement& placement);
  void InitParticle(Particle* p, float t, const EffectPlacement& placement);
  void Append(Particle* p);
  ParticleBatch* MakeBatch(float t);
  static void FreeBatch(ParticleBatch* batch);
};

// Particles of every live system.
int32_t LiveParticleCount();
