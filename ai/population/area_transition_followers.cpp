/*
 * Takes peds along when the player changes area. OnAreaChange sorts the ped pool: allies led by
 * the player are set down near the arrival point at once, peds attacking the player are hidden in
 * a slot, and leftover ambient peds are deleted. Update then runs the slots: during the transition
 * it looks for a door near the player, and afterwards it lets the held peds out one delay apart,
 * through that door or, without one, close to the arrival point. The slots and the enabled flag
 * are shared by the whole file.
 */
#include "ai/population/area_transition_followers.h"

#include <cmath>

#include "ai/navigation/walkable_mesh_service.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/paths/excluder_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/perception/ped_ai_state.h"
#include "ai/population/ped_ally.h"
#include "ai/population/population_manager.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_stats.h"
#include "peds/ped_targets.h"
#include "peds/player_ped.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/camera_service.h"
#include "services/service_slot.h"
#include "services/world_service.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/area_transitions.h"

namespace {

constexpr float kDoorSearchRange = 10.0f;
constexpr float kDoorStepBeyond = 0.5f;
constexpr float kPlaceClearRadius = 0.2f;
constexpr float kWalkAhead = 3.0f;
constexpr float kArrivalSpeed = 0.3f;
constexpr float kFollowerOffsetScale = 1.5f;
constexpr int32_t kPlaceTries = 200;
constexpr float kPlaceHalfWidth = 3.0f;
constexpr float kDefaultPedHeight = 1.0f;
constexpr uint32_t kGroundLists = kWorldListBuildings | kWorldListObjects;

// A slot is free when its ped reference is empty. releaseTime stays -1 until Update first sees the
// transition over.
AreaTransitionFollowerSlot g_slots[CAreaTransitionFollowers::kSlotCount];
uint8_t g_enabled = 1;

CPed* PedIn(const AreaTransitionFollowerSlot& s) {
  CEntity* e = s.ped.Get();
  return e && e->IsPed() ? static_cast<CPed*>(e) : nullptr;
}

// Forgets the ped without deleting or showing it, so a ped that lives on must be taken out of
// transition first.
void FreeSlot(AreaTransitionFollowerSlot& s) { s = AreaTransitionFollowerSlot(); }

// Held peds are out of the world's sight and touch until they come through.
void SetInTransition(CPed* ped, bool on) {
  ped->SetPedFlag(kPedFlagWaitingForCollision, on ? 1 : 0);
  ped->SetFlag(kEfInvisible, on);
  ped->SetFlag(kEfUsesCollision, !on);
}

// Probes from the given height above the point, against buildings and objects only. The point
// changes only when ground is found.
bool GroundBelow(CVector& at, float above) {
  bool found = false;
  const float z = CWorld::GetPedGroundHeight(at.x, at.y, at.z + above, &found, kGroundLists);
  if (found) at.z = z;
  return found;
}

// A model that is not a ped model, or has no info, counts as male.
bool IsMale(const CPed* ped) {
  if (!CModelInfo::IsPedModel(ped->modelIndex)) return true;
  const auto* info = static_cast<const CPedModelInfo*>(CModelInfo::GetModelInfo(ped->modelIndex));
  return !info || info->sexFlag != 1;
}

bool IsKid(int32_t faction) {
  return (faction >= 1 && faction <= 6) || faction == 11 || faction == 13;
}

template <size_t N>
bool In(int32_t area, const int32_t (&list)[N]) {
  for (int32_t a : list)
    if (a == area) return true;
  return false;
}

PedAI* AIOf(CPed* ped) { return FindPedAI(ped); }

AttackPedObjective* CurrentAttack(CPed* ped) {
  PedAI* ai = AIOf(ped);
  Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  return o && o->kind == kObjectiveAttackPed ? static_cast<AttackPedObjective*>(o) : nullptr;
}

// A ped holding hands may come even into an area it is barred from. This matters for allies only,
// since OnAreaChange has already refused barred chasers.
bool Qualifies(const CPed* ped, int32_t area) {
  return ped->GetPedFlag(kPedFlagHoldingHands) != 0 ||
         !CAreaTransitionFollowers::IsBarredFrom(ped, area);
}

void DropOrders(CPed* ped) {
  if (PedAI* ai = AIOf(ped)) ai->queue.Clear();
}

float Flat(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Brings a held ped out at its slot's door and sends it walking into the area. Heading 0 faces +y,
// so the walk target lies 3 units along (-sin, cos) of the heading.
void Place(AreaTransitionFollowerSlot& s, CPed* ped) {
  ped->Teleport(s.position.x, s.position.y, s.position.z);
  ped->SetHeadingNow(s.heading);
  CVector ahead(s.position.x - std::sin(s.heading) * kWalkAhead,
                s.position.y + std::cos(s.heading) * kWalkAhead, s.position.z);
  GroundBelow(ahead, 1.0f);
  if (PedAI* ai = AIOf(ped)) {
    auto* move = new MoveToPosObjective(ped, ahead, kArrivalSpeed, kArrivalSpeed, false, false);
    // A refused objective is still ours to delete; an accepted one belongs to the queue.
    if (!ai->queue.AddObjectiveAtFront(move)) delete move;
  }
  // Behind a black screen the ped goes straight to full opacity; otherwise its alpha is left as it
  // is.
  if (bool black = false; svc::Camera().ScreenBlack(black) && black) {
    ped->alpha = 255;
    ped->SetAlpha(255);
  }
  SetInTransition(ped, false);
  // Must come last, as the position and heading used above are read from the slot.
  FreeSlot(s);
}

}  // namespace

// Authority types may enter only the listed areas; the other factions may enter anything not
// barred to them. Faction 9 has a list of its own, and kids have one more area barred by sex: 14
// for males, 35 for the others. A null ped is barred everywhere.
bool CAreaTransitionFollowers::IsBarredFrom(const CPed* ped, int32_t area) {
  if (!ped) return true;
  static constexpr int32_t kAuthorityAreas[] = {0, 2, 9, 13};
  static constexpr int32_t kTownBarred[] = {2, 14, 32, 35, 36, 37, 38, 54};
  static constexpr int32_t kOthersBarred[] = {30, 32, 36, 37, 38, 54, 57, 59, 60, 61};
  const int32_t faction = ped->facts.Faction;
  if (IsAuthorityType(faction)) return !In(area, kAuthorityAreas);
  if (faction == 9 && In(area, kTownBarred)) return true;
  if (faction != 9 && In(area, kOthersBarred)) return true;
  if (IsKid(faction)) return IsMale(ped) ? area == 14 : area == 35;
  return false;
}

// Deletes the peds still held, whereas Forget only drops the references and leaves the peds alive.
void CAreaTransitionFollowers::Reset() {
  for (AreaTransitionFollowerSlot& s : g_slots) {
    if (CPed* ped = PedIn(s)) delete ped;
    FreeSlot(s);
  }
  g_enabled = 1;
}

void CAreaTransitionFollowers::Forget() {
  for (AreaTransitionFollowerSlot& s : g_slots) FreeSlot(s);
  g_enabled = 1;
}

void CAreaTransitionFollowers::SetEnabled(bool on) { g_enabled = on ? 1 : 0; }

// An index out of range gets a shared empty slot, so the returned reference can be read in every
// case.
const AreaTransitionFollowerSlot& CAreaTransitionFollowers::Slot(int32_t i) {
  static const AreaTransitionFollowerSlot kNone;
  return i >= 0 && i < kSlotCount ? g_slots[i] : kNone;
}

bool CAreaTransitionFollowers::IsTracked(const CPed* ped) {
  if (!ped) return false;
  for (const AreaTransitionFollowerSlot& s : g_slots)
    if (PedIn(s) == ped) return true;
  return false;
}

// Hides the ped and books it into the first free slot; it is not moved yet. False means it was
// null, already tracked or found no free slot.
bool CAreaTransitionFollowers::AddPed(CPed* ped) {
  if (!ped || IsTracked(ped)) return false;
  CVector door;
  float heading = 0.0f;
  const bool found = FindDoorNearPlayer(door, heading, nullptr);
  for (int32_t i = 0; i < kSlotCount; ++i) {
    AreaTransitionFollowerSlot& s = g_slots[i];
    if (s.ped.Get()) continue;
    s.ped.Set(ped->AsEntity());
    // The slot number sets the delay: slot 0 leaves as soon as the transition is over, slot 2
    // waits two delays.
    s.delayMs = i * kSlotDelayMs;
    s.releaseTime = -1;
    s.positionFound = found ? 1 : 0;
    s.position = found ? door : CVector();
    s.heading = found ? heading : 0.0f;
    SetInTransition(ped, true);
    if (AttackPedObjective* attack = CurrentAttack(ped)) attack->attackLevel = 3;
    return true;
  }
  return false;
}

void CAreaTransitionFollowers::OnAreaChange(int32_t area, const CVector& from) {
  CPool* pool = CPools::GetPedPool();
  const CPed* player = FindPlayerPed();
  if (!pool) return;
  for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
    auto* ped = static_cast<CPed*>(pool->GetAt(slot));
    if (!ped || ped == player || ped->IsPlayerType() || IsTracked(ped)) continue;
    const CPedAllyInfo* allies = FindPedAllyInfo(ped);
    if (allies && allies->HasPlayerLeader() && ped->canTeleportOnAreaTransition) {
      // An ally that may not enter stays where it is and is not deleted.
      if (!Qualifies(ped, area)) continue;
      DropOrders(ped);
      // Passes on where the ally stood relative to the player's old place. An ally 2 units east of
      // it is first tried 3 units east of the arrival point, because the offset is scaled by 1.5.
      PlaceNearPlayer(ped, ped->GetPosition() - from);
      continue;
    }
    const AttackPedObjective* attack = CurrentAttack(ped);
    const bool chaser = g_enabled && player && attack && attack->target.Get() == player &&
                        Flat(ped->GetPosition(), from) <= kChaseRange && !IsBarredFrom(ped, area);
    // When every slot is taken AddPed fails, and the chaser falls through to the test below, where
    // an ambient one is deleted.
    if (chaser && Qualifies(ped, area) && AddPed(ped)) continue;
    // What belongs to a mission or a spawner stays; the old area's passers-by go.
    if (!ped->IsAmbient() || ped->missionSpawner || ped->vehicle) continue;
    delete ped;
  }
  CPopulationManager::RecreateDoorFollowers();
}

void CAreaTransitionFollowers::Update() {
  const bool moving = AreaTransitionManager::IsTransitionInProgress();
  const int32_t now = static_cast<int32_t>(CFrameTimer::m_gameTimeMs);
  for (AreaTransitionFollowerSlot& s : g_slots) {
    CPed* ped = PedIn(s);
    if (!ped) {
      // The ped vanished while held. A slot still at -1 needs no clearing, because AddPed goes by
      // the empty reference alone.
      if (s.ped.Get() == nullptr && s.releaseTime != -1) FreeSlot(s);
      continue;
    }
    if (moving) {
      if (!s.positionFound) {
        CVector at;
        float heading = 0.0f;
        // Unlike the search in AddPed this one names the ped, so a door spot it is excluded from
        // is turned down and the search repeats on the next update.
        if (FindDoorNearPlayer(at, heading, ped->AsEntity())) {
          s.position = at;
          s.heading = heading;
          s.positionFound = 1;
        }
      }
      continue;
    }
    // The delay counts from the first update after the transition, not from when the ped was
    // booked: at 5000 ms with a delay of 300 the release time is 5300.
    if (s.releaseTime == -1) s.releaseTime = now + s.delayMs;
    // Only peds with a door wait their turn; one without is placed at once below.
    if (now < s.releaseTime && s.positionFound) continue;
    if (s.positionFound) {
      // While something stands on the door spot the slot is kept, and the next update tries again.
      if (IsAreaClear(s.position, kPlaceClearRadius, 0, nullptr)) Place(s, ped);
      continue;
    }
    SetInTransition(ped, false);
    PlaceNearPlayer(ped, CVector());
    FreeSlot(s);
  }
}

// Tries ever looser places: the scaled offset for a player-led ally, then up to 200 random points,
// then a population spawn point, then the arrival point itself. The ped is moved in every case,
// and the last two choices do not go through accept.
void CAreaTransitionFollowers::PlaceNearPlayer(CPed* ped, const CVector& playerOffset) {
  if (!ped) return;
  const CVector arrival = AreaTransitionManager::GetDestination();
  const CPedAllyInfo* allies = FindPedAllyInfo(ped);
  // Lowers the point to the ground before testing it, so the caller's point is changed even when
  // the tests then fail.
  auto accept = [ped](CVector& at) {
    if (!GroundBelow(at, 1.0f)) return false;
    return CPopulationManager::IsSpaceFree(at, ped->AsEntity()) &&
           !CExcluderManager::IsExcluded(ped->AsEntity(), at, true) &&
           CWalkableMeshQueryService::IsOnWalkableMesh(at, 0.4f, false, nullptr);
  };
  CVector at;
  bool placed = false;
  if (allies && allies->HasPlayerLeader()) {
    at = arrival + playerOffset * kFollowerOffsetScale;
    placed = accept(at);
  }
  for (int32_t i = 0; i < kPlaceTries && !placed; ++i) {
    // Maps the random number to -1 up to 1, so the points fill a square reaching 3 units from the
    // arrival point along x and y: 0 gives -3, the maximum gives +3.
    const float u = (static_cast<float>(plat::CRand()) / plat::kCRandMax * 2.0f - 1.0f);
    const float v = (static_cast<float>(plat::CRand()) / plat::kCRandMax * 2.0f - 1.0f);
    at = CVector(arrival.x + u * kPlaceHalfWidth, arrival.y + v * kPlaceHalfWidth, arrival.z);
    placed = accept(at);
  }
  if (!placed) {
    CPathNode* node = nullptr;
    if (!CPopulationManager::FindSpawnPoint(arrival, at, false, &node, 0.0f, 0.0f)) {
      at = arrival;
      if (!GroundBelow(at, 1.0f)) at.z = arrival.z + kDefaultPedHeight;
    }
  }
  ped->Teleport(at.x, at.y, at.z);
}

// Picks the nearest door prop that nobody is using, less than 10 units from the player. On false,
// position and heading are left unchanged.
bool FindDoorNearPlayer(CVector& position, float& heading, CEntity* forPed) {
  const CPed* player = FindPlayerPed();
  CPool* pool = CPools::GetPropAnimPool();
  if (!player || !pool) return false;
  const CVector p = player->GetPosition();
  const CPropAnim* best = nullptr;
  float bestDistance = kDoorSearchRange;
  for (int32_t slot = 0; slot < pool->GetSize(); ++slot) {
    const auto* prop = static_cast<const CPropAnim*>(pool->GetAt(slot));
    if (!prop || !prop->IsDoorModel() || prop->user) continue;
    const float d = (prop->GetPosition() - p).Magnitude();
    if (d < bestDistance) {
      bestDistance = d;
      best = prop;
    }
  }
  if (!best) return false;
  const CMatrix& m = best->GetMatrix();
  const CVector toPlayer = p - m.position;
  // Puts the spot on the door's far side from the player. With the door at the origin facing +y
  // and the player at (0, 4), side is -1, the spot is (0, -0.5) and the heading is 0, so a ped
  // walking ahead passes through the door towards the player.
  const float side = DotProduct(toPlayer, m.forward) > 0.0f ? -1.0f : 1.0f;
  CVector at = m.position + m.forward * (kDoorStepBeyond * side);
  // Only the nearest door is considered; if its spot is excluded, no second door is tried.
  if (forPed && CExcluderManager::IsExcluded(forPed, at, true)) return false;
  GroundBelow(at, 2.0f);
  position = at;
  heading = std::atan2(-(p.x - at.x), p.y - at.y);
  return true;
}
