#include "peds/ped_services.h"

#include "platform/call_record.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {
std::vector<CPed*>& LivePeds() {
  static std::vector<CPed*> peds;
  return peds;
}
CPed* g_controllerPeds[2] = {nullptr, nullptr};
bool g_playerControl = true;

CPed* LivePed(CEntity* entity) {
  for (CPed* p : LivePeds())
    if (p->AsEntity() == entity) return p;
  return nullptr;
}

const bool g_hooksSet = [] {
  gActionTreePedHooks.facts = [](CPed* p) { return p ? &p->facts : nullptr; };
  gActionTreePedHooks.requests = [](CPed* p) { return p ? &p->requests : nullptr; };
  gActionTreePedHooks.entityFacts = [](CEntity* e) -> const PedConditionFacts* {
    CPed* p = LivePed(e);
    return p ? &p->facts : nullptr;
  };
  gActionTreePedHooks.controllerPed = [](int32_t i) { return i == 0 || i == 1 ? g_controllerPeds[i] : nullptr; };
  gActionTreePedHooks.playerControl = [] { return g_playerControl; };
  gActionTreePedHooks.targetContext = [](CPed* p) -> ActionContext* {
    return p && p->target ? p->target->context : nullptr;
  };
  return true;
}();

CPlayerPed g_player;
bool g_playerExists = false;
}  // namespace

CPed::CPed() { LivePeds().push_back(this); }
CPed::~CPed() {
  auto& peds = LivePeds();
  peds.erase(std::remove(peds.begin(), peds.end(), this), peds.end());
  for (CPed*& c : g_controllerPeds)
    if (c == this) c = nullptr;
}

void SetInterimControllerPed(int32_t controller, CPed* ped) {
  if (controller == 0 || controller == 1) g_controllerPeds[controller] = ped;
}
void SetInterimPlayerControl(bool on) { g_playerControl = on; }

CPlayerPed* FindPlayerPed() { return g_playerExists ? &g_player : nullptr; }
void FindPlayerCoors(float* xyz) {
  if (!xyz) return;
  xyz[0] = xyz[1] = xyz[2] = 0.0f;
}

void SetInterimPlayerExists(bool exists) {
  g_playerExists = exists;
  g_player.alpha = 255;
  g_player.carriesHudItem = 0;
}

void CPed::Initialise() { plat::RecordCall("CPed::Initialise"); }
void CPed::ResetActionTree(CPed*) { plat::RecordCall("CPed::ResetActionTree"); }
void CPed::ResetActionState(CPed*) { plat::RecordCall("CPed::ResetActionState"); }
void CPlayerPed::FirstPersonUpdate(CPlayerPed*) { plat::RecordCall("CPlayerPed::FirstPersonUpdate"); }
void CPlayerSlot::Clear() { plat::RecordCall("CPlayerSlot::Clear"); }
void CClothingManager::Reset() { plat::RecordCall("CClothingManager::Reset"); }
void CClothingManager::Update() { plat::RecordCall("CClothingManager::Update"); }
void CreatePedTypeData() { plat::RecordCall("CreatePedTypeData"); }
void LoadPedStats() { plat::RecordCall("LoadPedStats"); }
void ReleasePedTypeData() { plat::RecordCall("ReleasePedTypeData"); }
void ReleasePedStatsBuffer() { plat::RecordCall("ReleasePedStatsBuffer"); }
void ShutdownClothing() { plat::RecordCall("ShutdownClothing"); }

void ResetPedState() {
  SetInterimPlayerExists(false);
  g_controllerPeds[0] = g_controllerPeds[1] = nullptr;
  g_playerControl = true;
}
