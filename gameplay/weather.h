#pragma once
// The weather: the current type, changed at random or by a script, blended
// from the previous type over 1,800 updates into the intensity channels the
// sky, the time cycle, the surfaces and the vehicles read; lightning in
// storms; and the zone boxes that hold weather effects off. Nothing of it is
// saved. Main thread only.
#include <cstdint>
#include <string_view>

#include "app/core/vector.h"

class WeatherEffect;

constexpr int32_t kWeatherBlendUpdates = 1800;
constexpr int32_t kWeatherZoneCapacity = 64;
// Zone flags.
constexpr int16_t kWeatherZoneNoWeather = 0x08;
constexpr int16_t kWeatherZoneObjects = 0x80;

class CWeather {
 public:
  static void Initialise();
  // `exterior`: the current area is outdoors (the weather is frozen indoors);
  // `winter`: the chapter's season; `sunHeight`: the sun direction's z.
  static void Update(bool exterior, bool winter, float sunHeight);
  static void SetWeather(int32_t type, bool storm);
  static void Release();
  static void SetForceSnow(bool flag) { s_forceSnow = flag; }
  static bool GetForceSnow() { return s_forceSnow; }
  static int32_t GetDisplayedType() { return s_displayedType; }
  // 0 none, 1 snow, 2 rain, 3 heavy rain, 4 heavy snow (the last update's).
  static int32_t EffectMode() { return s_effectMode; }
  // The last blend that started: its two types and how far it has run, 0..100.
  static int32_t BlendPercent() { return static_cast<int32_t>(s_blendFraction * 100.0f + 0.5f); }

  static int32_t s_blendCounter;
  static float s_blendFraction;
  static int16_t s_previousType;
  static int16_t s_currentType;
  static int16_t s_displayedType;
  static int16_t s_forcedType;
  static bool s_storm;
  static bool s_forceSnow;
  static bool s_lightningActive;
  static bool s_flash;
  static uint32_t s_flashChangedAt;
  static uint32_t s_thunderAt;
  static float s_rainPresence;
  static float s_rainIntensity;
  static float s_cloudAmount;
  static float s_type3Amount;
  static float s_type4Amount;
  static float s_level;
  static int32_t s_effectMode;

  // The falling rain or snow (the last update's mode and strength).
  static const WeatherEffect& FallingEffect();

  // Heavy rain's splashes round the camera (particles of the older system).
  static void ScatterHeavyRainSplashes();

  static uint64_t HashState(uint64_t hash);

 private:
  static void ChooseChange(bool winter);
  static void UpdateLightning();
  static void UpdateChannels(float sunHeight);
  static void UpdateEffectMode(bool winter);
};

struct WeatherZone {
  int16_t min[3];
  int16_t max[3];
  int16_t flags;
};

class CWeatherZones {
 public:
  static void Initialise();
  // False when the table is full.
  static bool Add(const WeatherZone& zone);
  // The zone file: '#' comments, then one zone a line, "minX minY minZ maxX
  // maxY maxZ flags", whole numbers of 16 bits. A bad line or one zone too
  // many refuses the whole file with one log line and leaves no zones; a
  // missing file leaves none quietly (zones are optional).
  static bool Load(const char* fileName);
  static bool ParseText(std::string_view text);
  static int16_t GetFlagsAt(const CVector& point);
  // Per frame: the camera's flags on frames whose counter ends in 2, the
  // player's on those ending in 6.
  static void Update(uint32_t frameCounter, const CVector& camera, const CVector& player);
  static bool IsCameraInNoWeatherZone() { return (s_cameraFlags & kWeatherZoneNoWeather) != 0; }
  static bool IsPlayerInNoWeatherZone() { return (s_playerFlags & kWeatherZoneNoWeather) != 0; }
  static int32_t Count() { return s_count; }

 private:
  static WeatherZone s_zones[kWeatherZoneCapacity];
  static int32_t s_count;
  static int16_t s_cameraFlags;
  static int16_t s_playerFlags;
};
