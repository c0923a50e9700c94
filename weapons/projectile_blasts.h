#pragma once
// Blasts: one detonation acting over several frames with a growing radius,
// pushing, damaging and frightening what is around it. Fifteen records;
// vehicles use the same table for their own blasts.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class ProjectileButes;

struct CProjectileBlast {
  ProjectileButes* butes = nullptr;
  void* effect = nullptr;
  CEntity* causer = nullptr;  // safe-referenced
  CEntity* victim = nullptr;  // safe-referenced; the world's line tests skip it while it acts
  CVector position;
  uint32_t endTime = 0;
  bool active = false;
  uint32_t startTime = 0;  // a delayed blast's start; 0 once started
  float radius = 0.0f;
  int32_t model = -1;
  uint32_t created = 0;
};

// The splash of something entering a liquid of that type (1 water, 2 mud,
// 3 acid) at the point's x and y on the surface: its effect, left to finish
// unowned, and its sound whatever the type.
void SpawnSplash(const CVector& position, float surfaceHeight, int32_t liquidType);

class CProjectileBlasts {
 public:
  static constexpr int32_t kCount = 15;

  static void Initialise();
  static void Clear();
  static void ClearNear(const CVector& point, float radius);
  // False when every record runs a blast that may not be replaced.
  static bool AddBlast(int32_t model, bool useSurface, int32_t surface, CEntity* victim,
                       CEntity* causer, const CVector& position, const CVector& normal,
                       ProjectileButes* butes);
  static void Update();
  static void ProcessBlast(CProjectileBlast* blast, bool first);
  static CProjectileBlast* Get(int32_t index);

  // Blasts started and world blasts that hit something since the reset.
  static uint32_t s_started;
  static uint32_t s_hits;
  static void ResetState();
  static uint64_t HashState(uint64_t h);
};

// The blast sound's near and far levels (0-127) at a distance from the listener.
void BlastSoundLevels(float distance, int32_t* nearLevel, int32_t* farLevel);
