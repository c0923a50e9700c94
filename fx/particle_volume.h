#pragma once
// A box that travels with the camera and keeps a particle system's
// particles around the viewer (rain, snow): particles that leave on one
// side come back on the other. The systems of one effect may be linked as a
// primary and secondaries that pass particles to each other through parked
// particles.
#include <cstdint>

#include "app/core/vector.h"

struct Particle;
struct ParticleSystemInstance;

struct ParticleVolume {
  void* link = nullptr;
  float halfWidth = 1.0f;
  float depth = 1.0f;
  ParticleSystemInstance* partnerA = nullptr;  // mode 1
  ParticleSystemInstance* partnerB = nullptr;  // mode 1
  ParticleSystemInstance* primary = nullptr;   // modes 2 and 3
  int32_t mode = 0;                            // 0 plain wrap, 1 primary, 2 and 3 secondaries

  // The first parked particle of the system, from the head; null when none.
  static Particle* FindParked(ParticleSystemInstance* system);
  // After each update of the system (modes 0 and 1).
  void Step(ParticleSystemInstance* system);
  // For each particle the system lets expire (modes 2 and 3).
  void Expire(Particle* p);
  void Release();
};

// The box's frame: origin at the camera, x its side flattened, y up, z its
// view direction flattened.
struct ParticleVolumeFrame {
  CVector origin, x, z;
  static ParticleVolumeFrame FromCamera();
  CVector ToLocal(const CVector& p) const;
  CVector ToWorld(const CVector& local) const;
};

// Wraps a local position into the box: which sides were crossed.
struct VolumeWrap {
  bool side = false, far = false;
};
VolumeWrap WrapIntoVolume(CVector* local, float halfWidth, float depth);
