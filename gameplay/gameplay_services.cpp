/*
 * Offers free functions that load, reset, update, draw and release the gameplay managers, so
 * callers need not know the classes behind them. The update functions gather what a manager needs,
 * such as camera position, area, season or time of day, and pass it in. Their order within a frame
 * matters: the weather reads the sun direction left by the last time cycle update, and the time
 * cycle takes the clock's jump flag before clearing it. ResetGameplayState puts the managers'
 * state back in one sweep.
 */
#include "gameplay/gameplay_services.h"

#include "gameplay/bulletin_board.h"
#include "gameplay/chapter_info.h"
#include "gameplay/cheat_codes.h"
#include "gameplay/collectibles.h"
#include "gameplay/fires.h"
#include "gameplay/game_clock.h"
#include "gameplay/pickups.h"
#include "gameplay/poi_manager.h"
#include "gameplay/player_items.h"
#include "gameplay/punishment_system.h"
#include "gameplay/script_effects.h"
#include "gameplay/shops.h"
#include "gameplay/splash_screen.h"
#include "gameplay/stats.h"
#include "gameplay/stop_signs.h"
#include "gameplay/unlocks.h"
#include "gameplay/weapon_inventory.h"
#include "gameplay/surface_table.h"
#include "gameplay/time_cycle.h"
#include "gameplay/weather.h"
#include "gameplay/window_glows.h"
#include "app/core/frame_timer.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/region/ipl_loaders.h"
#include "world/region/leaf_effect_areas.h"
#include "platform/call_record.h"
#include "gameplay/mission_triggers.h"
#include "gameplay/mission_vehicle_triggers.h"

void ResetCollectibles() { CCollectiblesMgr::Reinitialise(); }
// The two names are close but the effects differ: this one shuts the manager down, while
// ResetCollectibles initialises it again.
void ResetCollectiblesMgr() { CCollectiblesMgr::Shutdown(); }
void ResetCheatManager() { CheatCodeManager::Initialise(); }
void ClearCheatCounter() { CheatCodeManager::ClearMessage(); }
void DrawCheatMessage() {
  // The message is timed in seconds, so a game time of 2500 ms goes in as 2.5.
  if (CheatCodeManager::MessageShowing(static_cast<float>(CFrameTimer::m_gameTimeMs) * 0.001f))
    svc::Hud().PrintAtPresetPosition(CheatCodeManager::Message());
}
// The pads keep each record's press history themselves; the cheats read it as presses come.
void UpdateCheatPad() {}
// No cheat debugging display is drawn.
void DrawCheatDebugInfo() {}
void LoadHardness(const char* name) { CSurfaceHardness::Load(name); }
void LoadSurfaceTable(const char* name) { CSurfaceTable::Initialise(name); }
void CreatePOIStore() {
  plat::RecordCall("CreatePOIStore");
  CPOIManager::Create();
}
// A re-initialise keeps the manager and resets its switches.
void ResetPOIStore() {
  plat::RecordCall("ResetPOIStore");
  CPOIManager::Create();
}
void ReleasePOIStore() {
  plat::RecordCall("ReleasePOIStore");
  CPOIManager::Destroy();
}
// The frame's step counts 20 ms units; the POIs' lifetimes run in seconds.
void UpdatePOIs() {
  plat::RecordCall("UpdatePOIs");
  // A step of 2.5 comes to 0.05 seconds.
  CPOIManager::Update(0.02f * CFrameTimer::m_timeStep);
}
void ResetSchoolRules() { CPunishmentSystem::Reset(); }
void UpdateSchoolRules() {
  plat::RecordCall("UpdateSchoolRules");
  CPunishmentSystem::Update();
}
void ResetScriptEffects() { CScriptEffects::Reset(); }
// A run's first area comes with no transition into it: the effects take it at their first step.
void UpdateScriptEffects() {
  const int32_t area = svc::World().CurrentArea();
  // Comparing first keeps SetArea from running again each frame in an unchanged area. It precedes
  // Update so that the step already works on the new area.
  if (area != CScriptEffects::CurrentArea()) CScriptEffects::SetArea(area, CGameClock::IsDaytime());
  CScriptEffects::Update(CGameClock::IsNighttime());
}
void UpdateShops() {
  plat::RecordCall("UpdateShops");
  CShopManager::Update();
}
void DrawShop() {
  plat::RecordCall("DrawShop");
  CShopManager::Render();
}
void ReleaseShopHolder() { plat::RecordCall("ReleaseShopHolder"); }
void ReleaseShelfHolder() { plat::RecordCall("ReleaseShelfHolder"); }
void ReleaseSplashTexture() { SplashScreen::Hide(); }
void DrawSplashScreen() { SplashScreen::Render(); }
void ResetSchoolRuleCounter() { plat::RecordCall("ResetSchoolRuleCounter"); }
void LoadStopSigns(const char* name) { CStopSigns::Load(name); }
void ReleaseStopSigns() { CStopSigns::Shutdown(); }
void CreateUnlockStore() { CUnlocks::Create(); }
// A re-initialise keeps the table it has.
void ResetUnlockStore() { CUnlocks::Create(); }
void ReleaseUnlockStore() { CUnlocks::Destroy(); }
void UpdateUnlocks() { plat::RecordCall("UpdateUnlocks"); }
void ReleaseUnlockHolders() { plat::RecordCall("ReleaseUnlockHolders"); }
void ResetMissionTriggerMarkers() {
  plat::RecordCall("ResetMissionTriggerMarkers");
  // Two managers hold the triggers, and both have to be emptied, or the vehicle triggers would
  // outlive the reset.
  CMissionTriggerMgr::Reset();
  CMissionVehicleTriggers::Clear();
}
void UpdateMissionTriggers() {
  plat::RecordCall("UpdateMissionTriggers");
  CMissionTriggerMgr::Update();
  CMissionVehicleTriggers::Update();
}
void UpdateBulletinBoard() {
  plat::RecordCall("UpdateBulletinBoard");
  // A message the player can read and has not read makes the board's glow pulse.
  int32_t list[kBulletinCapacity * 2] = {};
  // The call fills in count and start; only count is needed here.
  int32_t count = 0, start = -1;
  CBulletinBoard::GetDisplayList(list, &count, &start);
  bool news = false;
  // One new message is enough, so the search ends at the first. An empty list leaves news false,
  // which turns the pulsing off.
  for (int32_t i = 0; i < count && !news; ++i) news = CBulletinBoard::IsNew(list[i]);
  svc::Effects().SetPulsingGlow(news);
}
void UpdateFires() { CFireManager::Update(); }
void ResetWeather() { CWeather::Initialise(); }
void ResetWeatherZones() { CWeatherZones::Load("Config\\Dat\\WeatherZones.dat"); }
// The sun's height is the time cycle's of the last frame (it runs after the weather).
void UpdateWeather() {
  CWeather::Update(svc::World().CurrentAreaIsExterior(), CChapterInfo::GetSeason() == 2,
                   CTimeCycle::Current().sunDirection.z);
}
namespace {
CVector CameraOrOrigin() {
  CVector camera;
  // When the camera service answers false, the vector is set afresh, so nothing the call may have
  // left in it is used.
  if (!svc::Camera().CameraPosition(camera)) camera = CVector();
  return camera;
}
}  // namespace
// Between the fires and the script effects: the window glows fade.
void UpdateWeatherEffects() { CWindowGlows::Update(CameraOrOrigin(), CGameClock::IsNighttime()); }
void DrawWindowGlow() { CWindowGlows::Render(CameraOrOrigin()); }
void UpdateWeatherZones() {
  CVector camera, player;
  // Camera and player fall back separately, so lacking one does not disturb the other's position.
  if (!svc::Camera().CameraPosition(camera)) camera = CVector();
  if (!svc::Peds().PlayerCoors(&player)) player = CVector();
  CWeatherZones::Update(CFrameTimer::m_frameCounter, camera, player);
}
void ClearTimeCycleOverride() { CTimeCycle::Initialise(); }
// Collects area, season, weather and clock into one record for CTimeCycle::Update. The clock
// should have been updated earlier in the frame, or the sky shows the previous time.
void UpdateTimeCycle() {
  TimeCycleInputs in;
  WorldService& world = svc::World();
  in.area = world.CurrentArea();
  in.exterior = world.IsExteriorArea(in.area);
  in.season = CChapterInfo::GetSeason();
  in.previousWeather = CWeather::s_previousType;
  in.currentWeather = CWeather::s_currentType;
  in.weatherBlend = CWeather::s_blendFraction;
  in.hours = CGameClock::GetHours();
  in.minutes = CGameClock::GetMinutes();
  in.seconds = CGameClock::GetSeconds();
  if (CTimeCycle::s_timeOverride) {
    // The override is a fraction of a day: 0.75 * 86400 = 64800 seconds, which is 18:00:00. A
    // value of 1.0 wraps round to hour 0.
    const int32_t seconds = static_cast<int32_t>(CTimeCycle::s_timeOverrideValue * 86400.0f);
    in.hours = seconds / 3600 % 24;
    in.minutes = seconds / 60 % 60;
    in.seconds = seconds % 60;
  }
  in.clockJumped = CGameClock::HasJumped();
  CVector forward;
  // The direction is read only if the camera supplied one; otherwise this counts as not looking
  // down.
  const bool down = svc::Camera().CameraDirection(forward) && forward.z < -0.9f;
  // Means more than its name: no-weather zones around the camera or player and running cutscenes
  // set it as well.
  in.lookingDown = down || CWeatherZones::IsCameraInNoWeatherZone() ||
                   CWeatherZones::IsPlayerInNoWeatherZone() || svc::Story().CutsceneRunning();
  CTimeCycle::Update(in);
  // Cleared only once the cycle has taken the flag; clearing it earlier would hide the jump from
  // the sky.
  CGameClock::ClearJumped();
}
float GetTimeCycleFarClip() { return float(CTimeCycle::Current().farDistance); }
float GetTimeCycleFogDistance() { return float(CTimeCycle::Current().fogStart); }
int16_t GetTimeCycleMaxFarNearRatio() { return CTimeCycle::Current().cameraLimit; }
void SetTimeCycleMaxFarNearRatio(int16_t ratio) { CTimeCycle::SetCameraLimit(ratio); }

// A manager that keeps static state needs its own line here, or its old values carry over into the
// next start. Weather and its zones go through Initialise instead of a ResetState of their own.
void ResetGameplayState() {
  CTimeCycle::ResetState();
  CChapterInfo::ResetState();
  ResetCollectiblesState();
  ResetGameClockState();
  ResetPlayerItemsState();
  ResetStatsState();
  ResetWeaponInventoryState();
  ResetBulletinBoardState();
  ResetUnlocksState();
  ResetPunishmentSystemState();
  ResetMissionTriggersState();
  ResetMissionVehicleTriggersState();
  ResetPickupsState();
  ResetSurfaceState();
  CWeather::Initialise();
  CWeatherZones::Initialise();
  CFireManager::ResetState();
  CheatCodeManager::ResetState();
  CStopSigns::ResetState();
  SplashScreen::ResetState();
  CScriptEffects::ResetState();
  CWindowGlows::ResetState();
  CShopManager::ResetState();
}
