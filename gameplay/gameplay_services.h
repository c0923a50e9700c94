// Stands in for the gameplay managers until they are built: records each
// call from start-up, the game update, the frame and shutdown, and keeps the
// chapter's season.
#pragma once
#include <cstdint>

class CPickups {
 public:
  static void Init();
  static void RemoveAll();
  static void FindPickupsInArea(float, float, float, float, int);
};

class CGameClock {
 public:
  static void Start(int);
  static void SetTime(int hours, int minutes);
  static void Update();
  // The time last set (the clock does not run yet).
  static int32_t GetHours() { return s_hours; }
  static int32_t GetMinutes() { return s_minutes; }
  static int32_t s_hours;
  static int32_t s_minutes;
};

class CChapterInfo {
 public:
  static void SetChapter(int);
  // The current chapter's season, 0-3 (2 is winter).
  static int32_t GetSeason() { return s_season; }
  static int32_t s_season;
};

class CStats {
 public:
  static void Initialise();
};

void UpdateFlaggedPickups();
void ResetCollectibles();
void ResetCollectiblesMgr();
void ResetCheatManager();
void ClearCheatCounter();
void DrawCheatMessage();
void UpdateCheatPad();
void DrawCheatDebugInfo();
void LoadHardness(const char*);
void LoadSurfaceTable(const char*);
void CreatePOIStore();
void ResetPOIStore();
void ReleasePOIStore();
void UpdatePOIs();
void ResetSchoolRules();
void UpdateSchoolRules();
void ResetScriptEffects();
void UpdateScriptEffects();
void UpdateShops();
void DrawShop();
void ReleaseShopHolder();
void ReleaseShelfHolder();
void ReleaseSplashTexture();
void UpdatePlayTimeStat();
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
void ResetWeather();
void ResetWeatherZones();
void UpdateWeather();
void UpdateWeatherEffects();
void DrawWindowGlow();
void UpdateWeatherZones();
void ClearTimeCycleOverride();
void UpdateTimeCycle();
float GetTimeCycleFarClip();
float GetTimeCycleFogDistance();

// The pickup scan radius around the player.
constexpr float kPickupScanRadius = 60.0f;

// Back to the first season.
void ResetGameplayState();
// The chapter's season for the model records.
void InstallGameplayHooks();
