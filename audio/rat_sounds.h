#pragma once
// The rats' scurrying: each rat within 9 units of the listener gets one of
// ten slots and a scurry that follows it, heard only while it runs, and a
// squeal when it dies. Main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "audio/sfx_item.h"

class CEntity;

constexpr int kRatSlots = 10;
constexpr float kRatReach = 9.0f;

struct RatSlot {
  CEntity* rat = nullptr;  // a safe reference
  SFXItemHandle sound;
  int32_t index = -1;
  CVector position;  // the scurry follows this copy, never the rat itself
};

class RatSounds {
 public:
  static RatSounds& Get();
  void Scan();
  void Update();
  void OnRatDeath(CEntity* ped);
  void StopAll();
  int32_t Scurrying() const;
  const RatSlot& Slot(int32_t i) const { return m_slots[i]; }

 private:
  RatSlot* Find(const CEntity* rat);
  void Start(RatSlot& s, CEntity* rat);
  void Release(RatSlot& s);
  RatSlot m_slots[kRatSlots];
  int32_t m_hint = -1;
};

// The scurry's volume at a whole distance 0-10 (11 and on: none).
int32_t RatVolumeAt(float distance);
// The scurry's update: by distance, silent while the rat stands still.
void RatCallback(float distance, float change, CEntity* entity, SFXItem* item);
