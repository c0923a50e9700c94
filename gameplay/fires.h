#pragma once
// Up to ten scripted fires: lit at a trigger (and on its entity, following
// that entity's "Fire" socket), each shows an effect, plays a burning loop,
// grows to full strength in five seconds, damages what stands within its
// radius at an interval, and is put out by spraying or burns out once the
// entity it sat on is gone. A fire's index is its handle for scripts.
// Nothing is saved. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
struct TriggerRecord;

constexpr int32_t kFireCount = 10;

struct CFire {
  const TriggerRecord* trigger = nullptr;
  float damageInterval = 1.0f;  // seconds
  float damage = 10.0f;
  float damageRadius = 2.0f;
  float health = 0.0f;  // 0: a free record
  float maxHealth = 100.0f;
  float lastDamage = 0.0f;  // seconds of game time
  float scale = 1.0f;
  bool attached = false;
  bool burningOut = false;
  bool namedEffect = false;
  uint8_t sprayHold = 0;  // 0..15
  CVector position;
  CEntity* entity = nullptr;  // a safe reference: cleared when the entity dies
  void* effect = nullptr;     // held through the effect service
};

class CFireManager {
 public:
  // The first free record's index; -1 when all ten burn.
  static int32_t CreateFire(const CVector& at, const TriggerRecord* trigger,
                            const char* effectName);
  static void Extinguish(int32_t fire);
  static void SetHealth(int32_t fire, float value);
  static void Update();
  // The first burning fire the ray hits (unit direction), -1 for none.
  static int32_t FindFireOnRay(const CVector& origin, const CVector& direction, float length);
  static bool IsEntityBurning(const CEntity* entity);
  // The extinguisher's spray on every burning fire.
  static void Spray(const CVector& origin, const CVector& direction, float length, float strength);

  // Null for an index outside 0..9.
  static CFire* Get(int32_t fire);
  static int32_t BurningCount();
  // Fires lit and fires put out (by spray, by the script or burnt out) since the reset.
  static int32_t LitCount() { return s_lit; }
  static int32_t OutCount() { return s_out; }

  static void ResetState();
  static uint64_t HashState(uint64_t hash);

 private:
  static void UpdateFire(int32_t fire);
  // The fire follows its entity's "Fire" socket, or the entity itself.
  static void FollowEntity(CFire& f);
  // The distance along the ray to the fire's centre when the ray comes within 1.3 of it (or, for
  // `inclusive` false, below 1.3); negative for a miss.
  static float RayTest(const CFire& f, const CVector& origin, const CVector& direction,
                       float length, bool inclusive);
  static CFire s_fires[kFireCount];
  static int32_t s_lit;
  static int32_t s_out;
};
