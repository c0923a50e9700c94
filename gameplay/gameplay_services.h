// Stands in for the gameplay managers whose classes are not split out yet
// (shops, unlocks and mission triggers)
// until they are built: records each call from start-up, the game update,
// the frame and shutdown. The steps of the school rules, the weather, the surfaces, the time
// cycle, the fires, the script effects, the window glows, the cheats, the
// stop signs and the splash screen call their real classes.
#pragma once
#include <cstdint>

// The collectibles: the list read again at start-up; emptied at shutdown.
void ResetCollectibles();
void ResetCollectiblesMgr();
void ResetCheatManager();
void ClearCheatCounter();
void DrawCheatMessage();
void UpdateCheatPad();
void DrawCheatDebugInfo();
// The surface hardness and grip files (surface_table.h).
void LoadHardness(const char* name);
void LoadSurfaceTable(const char* name);
// The points-of-interest manager (poi_manager.h).
void CreatePOIStore();
void ResetPOIStore();
void ReleasePOIStore();
void UpdatePOIs();
void ResetSchoolRules();
void UpdateSchoolRules();
void ResetScriptEffects();
void UpdateScriptEffects();
// The walk-in shop's frame step (shops.h).
void UpdateShops();
void DrawShop();
void ReleaseShopHolder();
void ReleaseShelfHolder();
void ReleaseSplashTexture();
// The splash screen's picture over the 2D frame (splash_screen.h).
void DrawSplashScreen();
void ResetSchoolRuleCounter();
void LoadStopSigns(const char*);
void ReleaseStopSigns();
void CreateUnlockStore();
void ResetUnlockStore();
void ReleaseUnlockStore();
void UpdateUnlocks();
void ReleaseUnlockHolders();
void ResetMissionTriggerMarkers();
void UpdateMissionTriggers();
void UpdateBulletinBoard();
void UpdateFires();
// The weather (weather.h): set up, and its frame step.
void ResetWeather();
void ResetWeatherZones();
void UpdateWeather();
void UpdateWeatherEffects();
void DrawWindowGlow();
// The zone flags at the camera and the player.
void UpdateWeatherZones();
void ClearTimeCycleOverride();
void UpdateTimeCycle();
float GetTimeCycleFarClip();
float GetTimeCycleFogDistance();
// The current maximum far-to-near clip ratio; 0 until the time cycle runs.
int16_t GetTimeCycleMaxFarNearRatio();
void SetTimeCycleMaxFarNearRatio(int16_t ratio);

// Back to the first season.
void ResetGameplayState();
