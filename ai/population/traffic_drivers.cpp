// What ambient traffic asks of the population: whether a driver may be made, the one vehicle
// model streaming in for it, and the drivers and riders themselves.
#include <iterator>

#include "ai/population/population_manager.h"
#include "ai/population/population_manager_state.h"
#include "peds/civilian_ped.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

constexpr int32_t kCopFaction = 7;
constexpr int32_t kFactionsWithLists = 12;
constexpr uint8_t kPedRequest = 16;
constexpr uint8_t kDriverRequest = 20;
constexpr uint8_t kCreatedAmbient = 1;
// A pending vehicle model that failed this many times gives its slot up.
constexpr int32_t kVehicleAttemptsKept = 2;

bool IsPoliceModel(int32_t model) {
  if (model < 0) return false;
  return model == CModelInfo::GetModelIndexByName("policecar") ||
         model == CModelInfo::GetModelIndexByName("bikecop");
}

bool IsBeingRequested(int32_t model) {
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  return info && info->loadState == STREAMSTATE_REQUESTED;
}

// Loaded: true. Otherwise it is asked for and false.
bool LoadedOrRequest(int32_t model, uint8_t flags) {
  if (CStreaming::HasModelLoaded(model)) return true;
  if (!IsBeingRequested(model)) CStreaming::RequestModel(model, flags);
  return false;
}

int32_t ChooseRingModel(const PopulationManagerState& m, int32_t faction) {
  const int32_t n = static_cast<int32_t>(std::size(m.ring));
  for (int32_t i = (n - 1) * plat::CRand() / plat::kCRandMax; i < n; ++i) {
    const int32_t model = m.ring[i];
    if (CModelInfo::IsPedModel(model) && PedModelFaction(model) == faction &&
        faction < kFactionsWithLists)
      return model;
  }
  return -1;
}

// Streamed in: a civilian of the model in the world, counted; else null (the model is asked
// for).
CPed* MakeCivilian(int32_t model, uint8_t requestFlags) {
  if (!CModelInfo::IsPedModel(model) || IsBeingRequested(model)) return nullptr;
  if (!LoadedOrRequest(model, requestFlags)) return nullptr;
  auto* ped = new CCivilianPed(model, kCreatedAmbient, false);
  if (!ped) return nullptr;
  ped->SetOrientation(0.0f, 0.0f, 0.0f);
  CWorld::Add(ped);
  ++g_popManager->created;
  return ped;
}

}  // namespace

bool CPopulationManager::CanCreatePed() {
  return g_popManager && !IsPedProductionStopped() && HasRoomForMorePeds();
}

int32_t CPopulationManager::RequestVehicleModel(int32_t model) {
  if (!g_popManager) return -1;
  PopulationManagerState& m = *g_popManager;
  if (IsPoliceModel(model) && !IsPoliceModel(m.vehicleModel)) {
    m.vehicleModel = model;
    m.vehicleAttempts = 0;
  } else if (m.vehicleModel < 0 || m.vehicleAttempts > kVehicleAttemptsKept) {
    m.vehicleModel = model;
    m.vehicleAttempts = 0;
  }
  if (m.vehicleModel < 0 || !CModelInfo::GetModelInfo(m.vehicleModel)) {
    m.vehicleModel = -1;
    return -1;
  }
  if (!LoadedOrRequest(m.vehicleModel, 0)) {
    ++m.vehicleAttempts;
    return -1;
  }
  const int32_t loaded = m.vehicleModel;
  m.vehicleModel = -1;
  m.vehicleAttempts = 0;
  return loaded;
}

int32_t CPopulationManager::ChooseDriverModel(int32_t faction, int32_t /*modelClass*/,
                                              int32_t group) {
  // The ped models carry no field a town car's driver differs by: any of the faction drives.
  return RandomModel(faction, 0, group);
}

CPed* CPopulationManager::CreatePedOfFaction(int32_t faction, int32_t model) {
  if (!g_popManager || !HasRoomForMorePeds()) return nullptr;
  if (model < 0) model = ChooseRingModel(*g_popManager, faction);
  if (model < 0) return nullptr;
  return MakeCivilian(model, kPedRequest);
}

CPed* CPopulationManager::CreateDriver(const CVector& point, int32_t vehicleModel) {
  if (!g_popManager) return nullptr;
  const CPopulationInfo* record = RecordAt(point);
  const int32_t faction = record ? record->ChooseWeighted() : -1;
  if (faction < 0 || !HasRoomForMorePeds()) return nullptr;
  const bool bikeCop =
      vehicleModel >= 0 && vehicleModel == CModelInfo::GetModelIndexByName("bikecop");
  const int32_t model =
      bikeCop ? ChooseModelForFaction(kCopFaction) : ChooseDriverModel(faction, 1, kAnyBodySize);
  if (model < 0) return nullptr;
  return MakeCivilian(model, kDriverRequest);
}
