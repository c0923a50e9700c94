#include "peds/ped_services.h"

#include "app/core/input_hooks.h"
#include "platform/call_record.h"

#include <memory>

namespace {
CPlayerPed g_player;
bool g_playerExists = false;
}

CPlayerPed* FindPlayerPed() { return g_playerExists ? &g_player : nullptr; }
void FindPlayerCoors(float* xyz) {
  if (!xyz) return;
  xyz[0] = xyz[1] = xyz[2] = 0.0f;
}

void SetInterimPlayerExists(bool exists) {
  g_playerExists = exists;
  g_player = CPlayerPed{};
}

void CPed::Initialise() { plat::RecordCall("CPed::Initialise"); }
void CPed::ResetActionTree(CPed*) { plat::RecordCall("CPed::ResetActionTree"); }
void CPed::ResetActionState(CPed*) { plat::RecordCall("CPed::ResetActionState"); }
void CPlayerPed::FirstPersonUpdate(CPlayerPed*) { plat::RecordCall("CPlayerPed::FirstPersonUpdate"); }
void CPlayerSlot::Clear() { plat::RecordCall("CPlayerSlot::Clear"); }

namespace {
constexpr int kStoredCounterCount = 29;
int32_t g_storedCounters[kStoredCounterCount] = {};
}  // namespace

void CPlayerSlot::SetStoredCounter(int counter, int32_t value) {
  if (counter >= 0 && counter < kStoredCounterCount) g_storedCounters[counter] = value;
}
int32_t CPlayerSlot::GetStoredCounter(int counter) {
  return counter >= 0 && counter < kStoredCounterCount ? g_storedCounters[counter] : -1;
}
void CClothingManager::Reset() { plat::RecordCall("CClothingManager::Reset"); }
void CClothingManager::Update() { plat::RecordCall("CClothingManager::Update"); }
void CreatePedTypeData() { plat::RecordCall("CreatePedTypeData"); }
void LoadPedStats() { plat::RecordCall("LoadPedStats"); }
void ReleasePedTypeData() { plat::RecordCall("ReleasePedTypeData"); }
void ReleasePedStatsBuffer() { plat::RecordCall("ReleasePedStatsBuffer"); }
void ShutdownClothing() { plat::RecordCall("ShutdownClothing"); }

namespace {
const bool kInputHooksSet = [] {
  InputHooks& hooks = GetInputHooks();
  hooks.playerExists = [] { return g_playerExists; };
  hooks.clearPlayerActionRequests = [] { plat::RecordCall("PedActionTree::ClearActionRequests"); };
  hooks.setPlayerActionRequest = [](int, int kind, bool) {
    plat::RecordCall(kind == 2 ? "PedActionTree::SetActionRequest:held" : "PedActionTree::SetActionRequest:released");
  };
  return true;
}();
}  // namespace

void ResetPedState() {
  SetInterimPlayerExists(false);
  for (int32_t& c : g_storedCounters) c = 0;
}
