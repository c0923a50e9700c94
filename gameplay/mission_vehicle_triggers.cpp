/*
 * Keeps a growing list of vehicle triggers, and each frame measures the player's distance to each
 * one. UpdateOne goes from blip to mission check to distance, and only then creates or deletes the
 * vehicle, prompts, or starts the mission, returning early at the first step that fails. Handles
 * for blips and vehicles are negative when there is none. Remove and Clear release both before
 * dropping an entry.
 */
#include "gameplay/mission_vehicle_triggers.h"

#include <cmath>
#include <vector>

#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "world/entities/entity.h"

namespace {
constexpr int32_t kTriggerBlipKind = 4;
constexpr float kTriggerBlipSize = 5.0f;
// The gap stops a vehicle from flickering in and out at the edge. With a trigger distance of 50 it
// is made below 50, deleted beyond 70, and left as it is in between.
constexpr float kDeleteBeyond = 20.0f;  // past the trigger distance
constexpr float kPromptDistance = 2.0f;
constexpr float kMarkerSize = 0.5f;
constexpr float kTitleSeconds = 0.1f;  // shown again each frame the player stands there
constexpr uint32_t kMissionHidesTriggerBlip = 1u << 6;

std::vector<MissionVehicleTrigger> g_triggers;

// A trigger with showBlip off or sprite -1 never gets a blip, so the repeated attempts from
// UpdateOne end here.
void MakeBlip(MissionVehicleTrigger& t) {
  if (!t.showBlip || t.sprite == -1) return;
  HudService& hud = svc::Hud();
  t.blip = hud.AddCoordBlip(kTriggerBlipKind, t.position, t.sprite, t.option, t.mission);
  if (t.blip < 0) return;
  hud.SetBlipSize(t.blip, kTriggerBlipSize);
  hud.SetBlipCanSee(t.blip, false);
}

void DropBlip(MissionVehicleTrigger& t) {
  if (t.blip >= 0) svc::Hud().RemoveBlip(t.blip);
  t.blip = -1;
}

void DropVehicle(MissionVehicleTrigger& t) {
  if (t.vehicle >= 0) svc::Vehicles().DeleteTriggerVehicle(t.vehicle);
  t.vehicle = -1;
}

bool MissionHidesBlip(int32_t mission) {
  uint16_t passes = 0;
  uint32_t flags = 0;
  return mission >= 0 && svc::Story().MissionStatus(mission, &passes, &flags) &&
         (flags & kMissionHidesTriggerBlip) != 0;
}

void UpdateOne(MissionVehicleTrigger& t, const CVector& player, float triggerDistance) {
  HudService& hud = svc::Hud();
  VehicleService& vehicles = svc::Vehicles();
  if (t.blip >= 0 && MissionHidesBlip(t.mission)) DropBlip(t);
  if (t.showBlip && t.blip < 0 && !MissionHidesBlip(t.mission)) MakeBlip(t);
  if (!svc::Story().CanStartMission(t.mission, t.startCondition != 0)) {
    if (t.blip >= 0) hud.SetBlipCanSee(t.blip, false);
    DropVehicle(t);
    return;
  }
  CVector at = t.position;
  // Distance is taken from where the vehicle stands now, as it may have been moved. A handle that
  // no longer resolves is dropped, so a new vehicle can be made.
  if (t.vehicle >= 0 && !vehicles.ScriptVehiclePosition(t.vehicle, at)) t.vehicle = -1;
  const float d = std::hypot(player.x - at.x, player.y - at.y);
  if (t.blip >= 0) hud.SetBlipCanSee(t.blip, true);
  if (!(d < triggerDistance)) {
    if (d > triggerDistance + kDeleteBeyond) DropVehicle(t);
    return;
  }
  if (t.vehicle < 0) {
    t.vehicle = vehicles.CreateTriggerVehicle(t.model, t.position, t.heading);
    // Marker, prompt and mission start wait for the next update, once the vehicle's position has
    // been read.
    return;
  }
  if (t.markerKind != 0)
    hud.RequestWorldMarker(static_cast<uint8_t>(t.markerKind), at, kMarkerSize, t.heading);
  PedService& peds = svc::Peds();
  if (peds.PlayerGrappling()) return;
  const bool drivesThis = vehicles.PlayerDrivesVehicle(t.vehicle);
  // A player sitting in some other vehicle gets no prompt.
  if (peds.PlayerInVehicle() && !drivesThis) return;
  if (d < kPromptDistance && t.prompt[0]) {
    if (const char* title = svc::Story().MissionTitleKey(t.mission))
      hud.ShowMissionTitle(title, kTitleSeconds, 0.0f);
    hud.ShowPromptText(t.prompt);
  }
  // Must stay the last use of t: starting the mission may change the list, and t refers into it.
  if (drivesThis) svc::Story().StartMissionFromTrack(t.mission, 0);
}
}  // namespace

// Takes duplicates and has no upper limit. The handles are reset because the caller's copy may
// hold ones that belong to another trigger.
void CMissionVehicleTriggers::Add(const MissionVehicleTrigger& trigger) {
  MissionVehicleTrigger t = trigger;
  t.prompt[sizeof t.prompt - 1] = 0;
  t.blip = -1;
  t.vehicle = -1;
  MakeBlip(t);
  g_triggers.push_back(t);
}

void CMissionVehicleTriggers::Remove(int32_t area, const CVector& position) {
  // All three coordinates must match exactly, z included.
  for (auto it = g_triggers.begin(); it != g_triggers.end(); ++it) {
    if (it->area != area || it->position.x != position.x || it->position.y != position.y ||
        it->position.z != position.z)
      continue;
    DropVehicle(*it);
    DropBlip(*it);
    g_triggers.erase(it);
    // Erasing invalidates the iterator, so the loop must end here.
    return;
  }
}

void CMissionVehicleTriggers::Clear() {
  for (MissionVehicleTrigger& t : g_triggers) {
    DropVehicle(t);
    DropBlip(t);
  }
  // Swapping with an empty vector also gives back the memory, which clear() would keep.
  std::vector<MissionVehicleTrigger>().swap(g_triggers);
}

void CMissionVehicleTriggers::Update() {
  if (g_triggers.empty()) return;
  PopulationTriggerDistances range;
  CEntity* player = svc::Peds().PlayerPedEntity();
  // Without a player or the distances nothing is updated, and existing vehicles stay.
  if (!player || !svc::AI().TriggerDistances(&range)) return;
  const CVector at = player->GetPosition();
  // A trigger's update may start a mission that removes triggers: by index.
  for (size_t i = 0; i < g_triggers.size(); ++i) UpdateOne(g_triggers[i], at, range.vehicle);
}

int32_t CMissionVehicleTriggers::Count() { return static_cast<int32_t>(g_triggers.size()); }

// The pointer may dangle after any Add or Remove, since the vector can move its entries.
const MissionVehicleTrigger* CMissionVehicleTriggers::Get(int32_t index) {
  return index >= 0 && index < Count() ? &g_triggers[static_cast<size_t>(index)] : nullptr;
}

uint64_t CMissionVehicleTriggers::HashState(uint64_t hash) {
  // An empty list leaves the hash unchanged.
  if (g_triggers.empty()) return hash;
  constexpr uint64_t kPrime = 0x100000001b3ull;
  const auto mix = [&hash](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash ^= static_cast<uint8_t>(v >> (8 * i));
      hash *= kPrime;
    }
  };
  mix(static_cast<uint32_t>(g_triggers.size()));
  for (const MissionVehicleTrigger& t : g_triggers) {
    mix(static_cast<uint32_t>(t.vehicle));
    mix(static_cast<uint32_t>(t.blip));
  }
  return hash;
}

void ResetMissionVehicleTriggersState() { std::vector<MissionVehicleTrigger>().swap(g_triggers); }
