/*
 * Lists the stop sign triggers and halts a vehicle once as it enters one of their areas. The index
 * of the sign it stopped at stays with the vehicle's own stop facts, which CheckVehicle reads into
 * a local copy, changes and writes back. That index counts into the list, so rebuilding the list
 * can change which sign it means.
 */
#include "gameplay/stop_signs.h"

#include "app/core/frame_timer.h"
#include "app/core/pool.h"
#include "platform/crand.h"
#include "services/vehicle_service.h"
#include "world/entities/entity.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

std::vector<CStopSigns::Entry> CStopSigns::s_signs;
int32_t CStopSigns::s_stops = 0;

void CStopSigns::Load(const char* fileName) {
  DATManager::LoadDat(fileName, kStopSignTriggerKind);
  BuildList();
}

void CStopSigns::BuildList() {
  s_signs.clear();
  s_stops = 0;
  CPool* pool = DATManager::TriggerPool();
  if (!pool) return;
  for (int32_t slot = 1; slot < pool->GetCapacity(); ++slot) {
    auto* t = static_cast<Trigger*>(pool->GetAt(slot));
    // The list holds bare pointers and does not own the triggers, so CheckVehicle looks each one
    // up before using it.
    if (t && t->datTag == kStopSignTriggerKind) s_signs.push_back({t, nullptr});
  }
}

bool CStopSigns::CheckVehicle(CEntity* vehicle) {
  if (s_signs.empty() || !vehicle) return false;
  VehicleStopFacts facts;
  if (!svc::Vehicles().StopFacts(vehicle, facts)) return false;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  const CVector at = vehicle->GetPosition();
  for (int32_t i = 0; i < Count(); ++i) {
    Trigger* t = s_signs[i].trigger;
    // A sign whose trigger has left the pool stops nobody.
    if (GetTriggerIndex(t) < 0) continue;
    if (!t->IsPointInside2D(at)) {
      if (facts.stopSign == i) facts.stopSign = -1;
      continue;
    }
    // While the vehicle stays inside, state 1 has its start time renewed on each check; state 11
    // keeps its own.
    if (facts.driveState == 1) facts.stateStart = now;
    if (facts.stopSign == i) {
      svc::Vehicles().SetStopFacts(vehicle, facts);
      return false;
    }
    facts.stopSign = i;
    if (facts.drivingKind == 1) {
      facts.driveState = 11;
      facts.waitUntil = now + 1200u + static_cast<uint32_t>(plat::CRand() % 2000);
    } else {
      facts.driveState = 1;
      facts.waitUntil = now + 800u;
    }
    svc::Vehicles().SetStopFacts(vehicle, facts);
    ++s_stops;
    return true;
  }
  facts.stopSign = -1;
  svc::Vehicles().SetStopFacts(vehicle, facts);
  return false;
}

void CStopSigns::Shutdown() {
  if (s_signs.empty()) return;
  s_signs.clear();
  s_signs.shrink_to_fit();
  DATManager::UnloadDat(kStopSignTriggerKind);
}

void CStopSigns::ResetState() {
  s_signs.clear();
  s_signs.shrink_to_fit();
  s_stops = 0;
}

uint64_t CStopSigns::HashState(uint64_t h) {
  // Count fills the low half and stops the high half: 3 signs and 2 stops give 0x0000000200000003.
  h ^= uint64_t(static_cast<uint32_t>(Count())) | uint64_t(static_cast<uint32_t>(s_stops)) << 32;
  return h * 0x100000001b3ull;
}
