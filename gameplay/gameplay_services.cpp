#include "gameplay/gameplay_services.h"

#include "gameplay/bulletin_board.h"
#include "gameplay/chapter_info.h"
#include "gameplay/collectibles.h"
#include "gameplay/game_clock.h"
#include "gameplay/pickups.h"
#include "gameplay/player_items.h"
#include "gameplay/punishment_system.h"
#include "gameplay/stats.h"
#include "gameplay/unlocks.h"
#include "gameplay/weapon_inventory.h"
#include "gameplay/surface_table.h"
#include "gameplay/weather.h"
#include "app/core/frame_timer.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/region/ipl_loaders.h"
#include "world/region/leaf_effect_areas.h"
#include "platform/call_record.h"

void ResetCollectibles() { CCollectiblesMgr::Reinitialise(); }
void ResetCollectiblesMgr() { CCollectiblesMgr::Shutdown(); }
void ResetCheatManager() { plat::RecordCall("ResetCheatManager"); }
void ClearCheatCounter() { plat::RecordCall("ClearCheatCounter"); }
void DrawCheatMessage() { plat::RecordCall("DrawCheatMessage"); }
void UpdateCheatPad() { plat::RecordCall("UpdateCheatPad"); }
void DrawCheatDebugInfo() { plat::RecordCall("DrawCheatDebugInfo"); }
void LoadHardness(const char* name) { CSurfaceHardness::Load(name); }
void LoadSurfaceTable(const char* name) { CSurfaceTable::Initialise(name); }
void CreatePOIStore() { plat::RecordCall("CreatePOIStore"); }
void ResetPOIStore() { plat::RecordCall("ResetPOIStore"); }
void ReleasePOIStore() { plat::RecordCall("ReleasePOIStore"); }
void UpdatePOIs() { plat::RecordCall("UpdatePOIs"); }
void ResetSchoolRules() { CPunishmentSystem::Reset(); }
void UpdateSchoolRules() { plat::RecordCall("UpdateSchoolRules"); }
void ResetScriptEffects() { plat::RecordCall("ResetScriptEffects"); }
void UpdateScriptEffects() { plat::RecordCall("UpdateScriptEffects"); }
void UpdateShops() { plat::RecordCall("UpdateShops"); }
void DrawShop() { plat::RecordCall("DrawShop"); }
void ReleaseShopHolder() { plat::RecordCall("ReleaseShopHolder"); }
void ReleaseShelfHolder() { plat::RecordCall("ReleaseShelfHolder"); }
void ReleaseSplashTexture() { plat::RecordCall("ReleaseSplashTexture"); }
void ResetSchoolRuleCounter() { plat::RecordCall("ResetSchoolRuleCounter"); }
void LoadStopSigns(const char*) { plat::RecordCall("LoadStopSigns"); }
void ReleaseStopSigns() { plat::RecordCall("ReleaseStopSigns"); }
void CreateUnlockStore() { CUnlocks::Create(); }
// A re-initialise keeps the table it has.
void ResetUnlockStore() { CUnlocks::Create(); }
void ReleaseUnlockStore() { CUnlocks::Destroy(); }
void UpdateUnlocks() { plat::RecordCall("UpdateUnlocks"); }
void ReleaseUnlockHolders() { plat::RecordCall("ReleaseUnlockHolders"); }
void ResetMissionTriggerMarkers() { plat::RecordCall("ResetMissionTriggerMarkers"); }
void UpdateMissionTriggers() { plat::RecordCall("UpdateMissionTriggers"); }
void UpdateBulletinBoard() { plat::RecordCall("UpdateBulletinBoard"); }
void UpdateFires() { plat::RecordCall("UpdateFires"); }
void ResetWeather() { CWeather::Initialise(); }
void ResetWeatherZones() { CWeatherZones::Load("Config\\Dat\\WeatherZones.dat"); }
// No time cycle runs yet: the sun stands high.
void UpdateWeather() {
  CWeather::Update(svc::World().CurrentAreaIsExterior(), CChapterInfo::GetSeason() == 2, 1.0f);
}
void UpdateWeatherEffects() { plat::RecordCall("UpdateWeatherEffects"); }
void DrawWindowGlow() { plat::RecordCall("DrawWindowGlow"); }
void UpdateWeatherZones() {
  CVector camera, player;
  if (!svc::Camera().CameraPosition(camera)) camera = CVector();
  if (!svc::Peds().PlayerCoors(&player)) player = CVector();
  CWeatherZones::Update(CFrameTimer::m_frameCounter, camera, player);
}
void ClearTimeCycleOverride() { plat::RecordCall("ClearTimeCycleOverride"); }
void UpdateTimeCycle() { plat::RecordCall("UpdateTimeCycle"); }
float GetTimeCycleFarClip() { return 2000.0f; }
float GetTimeCycleFogDistance() { return 1000.0f; }
namespace {
int16_t g_maxFarNearRatio = 0;
}
int16_t GetTimeCycleMaxFarNearRatio() { return g_maxFarNearRatio; }
void SetTimeCycleMaxFarNearRatio(int16_t ratio) { g_maxFarNearRatio = ratio; }

void ResetGameplayState() {
  g_maxFarNearRatio = 0;
  CChapterInfo::s_season = 0;
  ResetCollectiblesState();
  ResetGameClockState();
  ResetPlayerItemsState();
  ResetStatsState();
  ResetWeaponInventoryState();
  ResetBulletinBoardState();
  ResetUnlocksState();
  ResetPunishmentSystemState();
  ResetPickupsState();
  ResetSurfaceState();
  CWeather::Initialise();
  CWeatherZones::Initialise();
}
