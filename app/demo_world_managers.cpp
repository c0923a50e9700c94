#include "app/demo_world_managers.h"

#include <cmath>

#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "gameplay/fires.h"
#include "gameplay/pickups.h"
#include "gameplay/poi_manager.h"
#include "gameplay/script_effects.h"
#include "gameplay/shops.h"
#include "gameplay/weather.h"
#include "gameplay/window_glows.h"
#include "peds/player_slot.h"
#include "peds/ped_services.h"
#include "services/world_service.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/models/model_info.h"

namespace {
// The main script's weather thread waits on this saved value: 1 rain at six, 2 let the weather
// go, 3 noon and sun.
constexpr int kWeatherSignal = 6;
// The pickups row's frames: three pickups, then the fire lit and sprayed out.
constexpr uint32_t kPickupFrames[3] = {10, 40, 70};
constexpr const char* kPickupModels[3] = {"demo_coin", "demo_marbles", "demo_comic"};
constexpr uint32_t kFireLit = 100;
constexpr uint32_t kSprayFrom = 130;
constexpr float kSprayReach = 4.0f;
constexpr float kSprayStrength = 100.0f;
// A one-shelf shop opens, sells the player a comic and closes.
constexpr uint32_t kShopOpens = 160;
constexpr uint32_t kShopCloses = 170;
constexpr int32_t kComicPrice = 100;
// The yard's brawl is switched on as a script would, once the player may start it.
constexpr uint32_t kBrawlStarts = 20;
// The rain row lets the weather go this far in.
constexpr uint32_t kReleaseAfter = 60;

struct State {
  uint32_t pickupsFirst = 0;
  uint32_t rainFirst = 0;
  uint32_t clearFirst = 0;
  int32_t fire = -1;
  CVector firePosition;
  DemoWeatherSummary weather;
  bool blendSeen = false;
};
State g;

// Where the player stands, and its feet 0.9 below.
CVector PlayerAt() {
  float at[3] = {};
  FindPlayerCoors(at);
  return CVector(at[0], at[1], at[2]);
}
CVector PlayerFeet() { return PlayerAt() - CVector(0.0f, 0.0f, 0.9f); }

void Signal(int32_t value) { CPlayerSlot::SetStoredCounter(kWeatherSignal, value); }

// Each frame of the weather rows: the blend running, if one is.
void NoteBlend() {
  if (CWeather::s_previousType == CWeather::s_currentType) return;
  g.weather = {CWeather::s_previousType, CWeather::s_currentType, CWeather::BlendPercent()};
  g.blendSeen = true;
}

// A purchase at the cursor; what it hands over is a script callback's, and the demo has none.
void StepDemoShop(uint32_t n) {
  if (n == kShopOpens) {
    const int32_t comic = CModelInfo::GetModelIndexByName("demo_comic");
    CShopManager::AddItem(0, comic, PlayerFeet() + CVector(0.0f, 1.0f, 1.0f), 90.0f, 1, kComicPrice,
                          1);
    // The store camera looks at the shelf from behind the player's shoulder.
    CShopManager::SetCameraPosition(PlayerAt() + CVector(0.0f, -1.5f, 0.8f));
    CShopManager::Start(kShopMoney);
    CShopManager::SetState(kShopBrowsing);
    CShopManager::Purchase();
  }
  // The shop's own step leaves (camera and controls back) before the visit ends.
  if (n == kShopCloses) CShopManager::SetState(kShopLeaving);
  if (n == kShopCloses + 2) CShopManager::End();
}
}  // namespace

void StepDemoPickups() {
  const uint32_t frame = HeadlessFramesRun();
  ReleaseDemoWalkStick();
  if (g.pickupsFirst == 0) {
    g.pickupsFirst = frame;
    const CVector at = PlayerFeet();
    const int32_t area = svc::World().CurrentArea();
    // A pane north of the player glows and a script effect smokes beside it.
    const CVector pane[4] = {at + CVector(-1.0f, 6.0f, 2.5f), at + CVector(1.0f, 6.0f, 2.5f),
                             at + CVector(1.0f, 6.0f, 1.0f), at + CVector(-1.0f, 6.0f, 1.0f)};
    CWindowGlows::Add(pane, area, 3.0f, 1.5f, 20.0f, false, false, 0);
    CScriptEffects::RegisterInArea("ChimneySmoke", at + CVector(3.0f, 6.0f, 0.0f), area);
  }
  const uint32_t n = frame - g.pickupsFirst;
  for (int i = 0; i < 3; ++i) {
    if (n != kPickupFrames[i]) continue;
    const int32_t model = CModelInfo::GetModelIndexByName(kPickupModels[i]);
    // Where the player stands, not falling: touched, and so collected, once its object is there.
    const CVector at = PlayerAt();
    if (model >= 0)
      CPickups::CreatePickupAt(at.x, at.y, at.z, model, false, nullptr, nullptr, 0.0f);
  }
  if (n == kFireLit) {
    g.firePosition = PlayerFeet() + CVector(2.0f, 0.0f, 0.0f);
    g.fire = CFireManager::CreateFire(g.firePosition, nullptr, "ChimneySmoke");
  }
  // The extinguisher: from beside the player, level with the fire, along the ground to it.
  if (n >= kSprayFrom && g.fire >= 0 && CFireManager::Get(g.fire)->health > 0.0f) {
    const CVector nozzle = g.firePosition + CVector(-2.0f, 0.0f, 0.4f);
    CFireManager::Spray(nozzle, CVector(1.0f, 0.0f, 0.0f), kSprayReach, kSprayStrength);
  }
  StepDemoShop(n);
  if (n == kBrawlStarts) {
    auto* brawl = static_cast<CStaticPOI*>(
        CPOIManager::GetPOI(CPOIManager::FindPOIByName(ComputeNameHash("DemoBrawl"))));
    if (brawl && CPOIManager::CanActivateForScript(*brawl, PlayerAt())) brawl->SetActive(true);
  }
}

void StepDemoRain() {
  const uint32_t frame = HeadlessFramesRun();
  ReleaseDemoWalkStick();
  if (g.rainFirst == 0) {
    g.rainFirst = frame;
    Signal(1);
  }
  if (frame == g.rainFirst + kReleaseAfter) {
    Signal(2);
    // A blend the random weather started earlier in the run may still be counting down; the row
    // shows the rain clearing now rather than whenever that ends.
    CWeather::s_blendCounter = 1;
  }
  NoteBlend();
}

void StepDemoClear() {
  const uint32_t frame = HeadlessFramesRun();
  ReleaseDemoWalkStick();
  if (g.clearFirst == 0) {
    g.clearFirst = frame;
    Signal(3);
  }
}

DemoPickSummary DemoPickCounts() {
  return {CPickups::CollectedCount(), CShopManager::PurchaseCount()};
}

DemoWeatherSummary DemoWeatherSeen() {
  if (g.blendSeen) return g.weather;
  return {CWeather::s_previousType, CWeather::s_currentType, CWeather::BlendPercent()};
}

DemoPOISummary DemoPOICounts() { return {CPOIStore::GetPoiCount(), CPOIManager::CountActive()}; }

DemoFireSummary DemoFireCounts() { return {CFireManager::LitCount(), CFireManager::OutCount()}; }

void ResetDemoWorldManagersState() { g = State{}; }
