#pragma once
// The time cycle: the time of day, the weather and the season turned into the
// current atmosphere (sky, fog, sun, clouds, coronas, model lights, the far and
// near clip and the screen post-process). Outdoors it blends four entries of a
// fixed 24-hour table (two neighbouring hours of the previous and the current
// weather); indoors it takes a fixed entry chosen by the area. The sky's
// colours are smoothed from frame to frame unless the area changes or the clock
// jumps. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

constexpr int32_t kTimeCycleHours = 24;
constexpr int32_t kTimeCycleSlots = 21;
constexpr int32_t kTimeCycleLookDownMax = 64;

// One entry of the table: what an hour of one weather (or an interior) looks like.
struct TimeCycleEntry {
  float interiorBase;
  uint8_t skyTop[3];
  uint8_t skyBottom[3];
  uint8_t sun[3];
  uint8_t sunGlare[3];
  uint8_t sunSize;
  uint8_t coronaScale;
  uint8_t lightLevel;
  int16_t farDistance;
  int16_t fogStart;
  uint8_t postScale[2];
  float cloudSpeed;
  uint8_t cloud1[3];
  uint8_t cloud2[3];
  uint8_t postMode;
  uint8_t postColour[3];
  uint8_t postLevel;
  int16_t cameraLimit;
};

// The blended set this frame, read directly by its consumers.
struct TimeCycleSet {
  float interiorBase = 1.0f;
  uint8_t skyTop[3] = {};
  uint8_t skyBottom[3] = {};
  uint8_t sun[3] = {};
  uint8_t sunGlare[3] = {};
  // Already scaled by 0.1.
  float sunSize = 0.0f;
  float coronaScale = 0.0f;
  float lightLevel = 0.0f;
  int16_t farDistance = 0;
  int16_t fogStart = 0;
  uint8_t postScale[2] = {};
  float cloudSpeed = 0.0f;
  uint8_t cloud1[3] = {};
  uint8_t cloud2[3] = {};
  uint8_t postMode = 0;
  uint8_t postColour[3] = {};
  uint8_t postLevel = 0;
  int16_t cameraLimit = 0;
  uint8_t fog[3] = {};
  CVector sunDirection;
  int32_t lookDown = 0;
};

// What one update reads of the clock, the weather, the area and the camera.
struct TimeCycleInputs {
  int32_t area = 0;
  bool exterior = true;
  int32_t season = 0;
  int32_t previousWeather = 0;
  int32_t currentWeather = 0;
  float weatherBlend = 0.0f;
  int32_t hours = 12;
  int32_t minutes = 0;
  int32_t seconds = 0;
  bool clockJumped = false;
  // The camera looks nearly straight down, stands in a no-weather zone, the player does, or a
  // cutscene runs: the far distance grows.
  bool lookingDown = false;
};

class CTimeCycle {
 public:
  static void Initialise();
  // The whole frame's step; the caller clears the clock's jumped flag after it.
  static void Update(const TimeCycleInputs& in);
  // E(row, slot); rows and slots out of range read row 0 or slot 0.
  static const TimeCycleEntry& Entry(int32_t row, int32_t slot);
  // The slot of a weather type in a season (types outside 0..5 read 0), and of an interior area.
  static int32_t WeatherSlot(int32_t type, int32_t season);
  static int32_t InteriorSlot(int32_t area);
  static int32_t InteriorRow(int32_t area);

  static const TimeCycleSet& Current() { return s_current; }
  // The camera's near clip may not be less than far / this.
  static void SetCameraLimit(int16_t limit) { s_current.cameraLimit = limit; }

  static uint64_t HashState(uint64_t hash);
  // Back to the values at program start (sky states 179, the last area none).
  static void ResetState();

  static TimeCycleSet s_current;
  // A script's time of day (0..1 of the day) read instead of the clock's while on.
  static bool s_timeOverride;
  static float s_timeOverrideValue;

 private:
  static void Smooth(const TimeCycleSet& target, bool snap);
};

// Night: the sky's night factor above this draws the clock face's night colours.
constexpr float kTimeCycleNightFace = 0.99f;
