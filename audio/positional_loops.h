#pragma once
// Looping sounds that scripts and action tracks attach to a prop, a ped or a
// point: ten slots, each loop following what it is attached to and stopping
// when that dies or the listener walks 30.3 units away. Main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "audio/sfx_item.h"

class CEntity;

constexpr int kPositionalLoopSlots = 10;
constexpr float kPositionalLoopReach = 30.3f;

struct PositionalLoopSlot {
  SFXItemHandle sound;
  CEntity* entity = nullptr;     // a safe reference: cleared when it dies
  CEntity* ped = nullptr;        // a safe reference
  CEntity* requester = nullptr;  // a safe reference
  int32_t index = -1;
  CVector position;
  int32_t soundId = 0;
  bool follows = false;  // attached to an entity or a ped, not a point
};

class PositionalLoops {
 public:
  static PositionalLoops& Get();
  bool PlayOnEntity(CEntity* entity, int32_t soundId, int32_t curve, CEntity* requester);
  bool PlayOnPed(CEntity* ped, int32_t soundId, int32_t curve, CEntity* requester);
  bool PlayAtPoint(const CVector& point, int32_t soundId, int32_t curve, CEntity* requester);
  // The slot of the sound for the entity, else the ped, else (neither) a point slot.
  void Stop(CEntity* entity, CEntity* ped, int32_t soundId);
  void StopForRequester(CEntity* requester);
  // The slots the requester started that still sound.
  int32_t Requested(const CEntity* requester) const;
  bool IsPlaying(CEntity* entity, CEntity* ped, int32_t soundId) const;
  void StopAll();
  void Update();
  int32_t Playing() const;
  const PositionalLoopSlot& Slot(int32_t i) const { return m_slots[i]; }

 private:
  PositionalLoopSlot* Find(CEntity* entity, CEntity* ped, int32_t soundId);
  PositionalLoopSlot* Take();
  void Free(PositionalLoopSlot& s);
  PositionalLoopSlot m_slots[kPositionalLoopSlots];
  int32_t m_hint = -1;
};

// The update callbacks: the loop follows its entity or ped, by distance from
// the camera, with the pan and the Doppler pitch.
void PositionalEntityCallback(float distance, float change, CEntity* entity, SFXItem* item);
