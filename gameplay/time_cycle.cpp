/*
 * Turns the clock, weather, season and area into one atmosphere set per frame. A table of hours by
 * slots is built on first use from a few clear-sky anchors, and Update blends four of its entries,
 * lets an interior entry take over indoors, then derives the fog colour and sun direction. Smooth
 * commits the result to s_current, easing the sky and fog colours through g_state. Both outlive
 * the frame: s_current carries the look-down counter, g_state the eased values and the last area.
 * The easing draws from the shared random generator only when something has to move, so the number
 * of draws varies by frame.
 */
#include "gameplay/time_cycle.h"

#include <algorithm>
#include <cmath>

#include "app/core/random_generator.h"

TimeCycleSet CTimeCycle::s_current;
bool CTimeCycle::s_timeOverride = false;
float CTimeCycle::s_timeOverrideValue = 0.0f;

namespace {
constexpr float kTwoPi = 6.28318531f;
constexpr int32_t kClear = 0;

// The states the sky colours are smoothed from, the interior base's own, and the last area.
struct State {
  uint8_t skyTop[3] = {179, 179, 179};
  uint8_t skyBottom[3] = {179, 179, 179};
  uint8_t fog[3] = {179, 179, 179};
  float interiorBase = 0.0f;
  // No area yet: the first Update with a real area differs from -1 and so snaps the colours
  // instead of easing them from 179.
  int32_t lastArea = -1;
};
State g_state;

// --- The table: the clear sky of seasons 0 and 1 hour by hour (eleven hours given, the rest
// between them), the other weathers and seasons made from it, and the interiors.

struct Anchor {
  // Anchors must stay in rising hour order, starting at 0, because ClearAt takes each one's
  // successor as the end of its span.
  int32_t hour;
  TimeCycleEntry e;
};

// interior base, sky top, sky bottom, sun, glare, sun size, corona, light, far, fog start,
// post scales, cloud speed, clouds 1 and 2, post mode, post colour, post level, camera limit.
constexpr Anchor kClearDay[] = {
    {0,
     {0.4f,
      {10, 10, 10},
      {32, 44, 89},
      {40, 40, 60},
      {0, 0, 0},
      0,
      15,
      4,
      400,
      -200,
      {0, 0},
      -0.1f,
      {20, 22, 40},
      {28, 34, 60},
      2,
      {120, 130, 190},
      255,
      2500}},
    {4,
     {0.4f,
      {12, 12, 18},
      {34, 44, 86},
      {40, 40, 60},
      {0, 0, 0},
      0,
      15,
      4,
      400,
      -200,
      {0, 0},
      -0.1f,
      {22, 24, 42},
      {30, 36, 62},
      2,
      {120, 130, 190},
      255,
      2500}},
    {5,
     {0.5f,
      {40, 40, 64},
      {90, 80, 110},
      {120, 70, 40},
      {20, 10, 5},
      0,
      15,
      5,
      400,
      -180,
      {0, 0},
      -0.1f,
      {70, 60, 80},
      {90, 80, 100},
      2,
      {200, 170, 170},
      220,
      2500}},
    {6,
     {0.7f,
      {90, 100, 140},
      {220, 150, 100},
      {200, 120, 40},
      {90, 50, 20},
      20,
      15,
      8,
      400,
      -140,
      {0, 0},
      -0.1f,
      {180, 120, 110},
      {200, 150, 120},
      2,
      {255, 210, 170},
      180,
      2500}},
    {7,
     {0.85f,
      {120, 145, 180},
      {225, 175, 130},
      {190, 150, 60},
      {80, 60, 30},
      25,
      15,
      9,
      400,
      -110,
      {0, 0},
      -0.1f,
      {120, 115, 150},
      {140, 140, 160},
      2,
      {252, 230, 210},
      150,
      2500}},
    {12,
     {1.0f,
      {150, 169, 190},
      {209, 180, 141},
      {165, 156, 56},
      {69, 59, 30},
      30,
      15,
      10,
      400,
      -80,
      {0, 0},
      -0.1f,
      {89, 95, 153},
      {102, 132, 162},
      2,
      {248, 253, 252},
      128,
      2500}},
    {17,
     {1.0f,
      {140, 160, 185},
      {215, 175, 130},
      {175, 150, 60},
      {75, 60, 30},
      30,
      15,
      10,
      400,
      -90,
      {0, 0},
      -0.1f,
      {100, 100, 150},
      {115, 130, 160},
      2,
      {250, 240, 230},
      128,
      2500}},
    {19,
     {0.8f,
      {110, 110, 150},
      {230, 140, 90},
      {210, 110, 40},
      {95, 45, 20},
      25,
      15,
      8,
      400,
      -120,
      {0, 0},
      -0.1f,
      {170, 100, 90},
      {190, 130, 110},
      2,
      {255, 205, 170},
      170,
      2500}},
    {20,
     {0.6f,
      {50, 50, 85},
      {140, 90, 100},
      {150, 70, 40},
      {40, 20, 10},
      10,
      15,
      6,
      400,
      -160,
      {0, 0},
      -0.1f,
      {80, 60, 80},
      {100, 80, 100},
      2,
      {180, 160, 190},
      210,
      2500}},
    {21,
     {0.45f,
      {20, 20, 35},
      {50, 55, 95},
      {60, 50, 60},
      {0, 0, 0},
      0,
      15,
      5,
      400,
      -190,
      {0, 0},
      -0.1f,
      {30, 30, 50},
      {40, 44, 70},
      2,
      {130, 135, 190},
      245,
      2500}},
    {23,
     {0.4f,
      {10, 10, 12},
      {32, 44, 89},
      {40, 40, 60},
      {0, 0, 0},
      0,
      15,
      4,
      400,
      -200,
      {0, 0},
      -0.1f,
      {20, 22, 40},
      {28, 34, 60},
      2,
      {120, 130, 190},
      255,
      2500}},
};

uint8_t ClampByte(float v) {
  // Rounds halves up before clamping, so 12.5 gives 13, -3 gives 0 and 300 gives 255. Clamping
  // first matters because a float out of range has no defined conversion to a byte.
  return static_cast<uint8_t>(std::clamp(std::floor(v + 0.5f), 0.0f, 255.0f));
}

uint8_t LerpByte(uint8_t a, uint8_t b, float t) {
  return ClampByte(float(a) + (float(b) - float(a)) * t);
}
int16_t LerpShort(int16_t a, int16_t b, float t) {
  // Rounds to nearest and keeps the sign, which the negative fog starts need: hour 8 lies a fifth
  // of the way from -110 to -80 and gets -104.
  return static_cast<int16_t>(std::lround(float(a) + (float(b) - float(a)) * t));
}
void LerpRgb(const uint8_t (&a)[3], const uint8_t (&b)[3], float t, uint8_t (&out)[3]) {
  for (int i = 0; i < 3; ++i) out[i] = LerpByte(a[i], b[i], t);
}

TimeCycleEntry LerpEntry(const TimeCycleEntry& a, const TimeCycleEntry& b, float t) {
  // Starting from a copy of the earlier anchor decides the fields not blended below: post scales,
  // post mode and camera limit keep that anchor's values until the next one begins.
  TimeCycleEntry e = a;
  e.interiorBase = a.interiorBase + (b.interiorBase - a.interiorBase) * t;
  LerpRgb(a.skyTop, b.skyTop, t, e.skyTop);
  LerpRgb(a.skyBottom, b.skyBottom, t, e.skyBottom);
  LerpRgb(a.sun, b.sun, t, e.sun);
  LerpRgb(a.sunGlare, b.sunGlare, t, e.sunGlare);
  e.sunSize = LerpByte(a.sunSize, b.sunSize, t);
  e.coronaScale = LerpByte(a.coronaScale, b.coronaScale, t);
  e.lightLevel = LerpByte(a.lightLevel, b.lightLevel, t);
  e.farDistance = LerpShort(a.farDistance, b.farDistance, t);
  e.fogStart = LerpShort(a.fogStart, b.fogStart, t);
  e.cloudSpeed = a.cloudSpeed + (b.cloudSpeed - a.cloudSpeed) * t;
  LerpRgb(a.cloud1, b.cloud1, t, e.cloud1);
  LerpRgb(a.cloud2, b.cloud2, t, e.cloud2);
  LerpRgb(a.postColour, b.postColour, t, e.postColour);
  e.postLevel = LerpByte(a.postLevel, b.postLevel, t);
  return e;
}

TimeCycleEntry ClearAt(int32_t hour) {
  constexpr int n = sizeof kClearDay / sizeof kClearDay[0];
  for (int i = 0; i < n; ++i) {
    const Anchor& a = kClearDay[i];
    const Anchor& b = kClearDay[(i + 1) % n];
    // The last anchor's successor is hour 0 of the next day, so its end becomes 24. Hour 9 falls
    // between anchors 7 and 12 with t = 2/5, which makes the sky top's red 120 + 30 * 0.4 = 132.
    const int32_t end = b.hour > a.hour ? b.hour : b.hour + 24;
    if (hour < a.hour || hour >= end) continue;
    return LerpEntry(a.e, b.e, float(hour - a.hour) / float(end - a.hour));
  }
  // Reached only for an hour outside 0..23, since the anchors cover the day without a gap.
  return kClearDay[0].e;
}

float Grey(const uint8_t (&c)[3]) {
  // The weights 3, 6 and 1 add up to 10, so a colour that is already grey keeps its value. The
  // noon sky top {150, 169, 190} gives 165.4.
  return (3.0f * float(c[0]) + 6.0f * float(c[1]) + float(c[2])) / 10.0f;
}
// Mixes a colour towards its own grey, scaled.
void TowardsGrey(uint8_t (&c)[3], float amount, float scale) {
  // The scale darkens the grey being aimed at, not the colour itself. For rain at noon, 165.4 *
  // 0.75 is about 124, and the red moves nine tenths of the way from 150 to it, ending at 127.
  const float g = Grey(c) * scale;
  for (uint8_t& v : c) v = ClampByte(float(v) + (g - float(v)) * amount);
}
void Scale(uint8_t (&c)[3], float k) {
  for (uint8_t& v : c) v = ClampByte(float(v) * k);
}
void Saturate(uint8_t (&c)[3], float k) {
  // The reverse of TowardsGrey: each channel moves away from the grey. With k = 0.25 the noon sky
  // top's blue goes from 190 to 196 and its red from 150 to 146.
  const float g = Grey(c);
  for (uint8_t& v : c) v = ClampByte(float(v) + (float(v) - g) * k);
}

// The season's shift of the clear sky: winter cooler, season 3 warmer.
void ApplySeason(TimeCycleEntry& e, int32_t season) {
  auto shift = [](uint8_t(&c)[3], float r, float g, float b) {
    c[0] = ClampByte(float(c[0]) + r);
    c[1] = ClampByte(float(c[1]) + g);
    c[2] = ClampByte(float(c[2]) + b);
  };
  // Seasons 0 and 1 pass through unchanged, which is why they can share one group of slots. The
  // sun, light and distances are the same in every season.
  if (season == 2) {
    for (auto* c : {&e.skyTop, &e.skyBottom, &e.cloud1, &e.cloud2}) shift(*c, -10, 0, 12);
  } else if (season == 3) {
    for (auto* c : {&e.skyTop, &e.skyBottom, &e.cloud1, &e.cloud2}) shift(*c, 8, 4, 0);
  }
}

// What each weather makes of the clear sky: rain and storms grey, fog pale and close.
void ApplyWeather(TimeCycleEntry& e, int32_t type) {
  auto skies = [&e](float amount, float scale) {
    for (auto* c : {&e.skyTop, &e.skyBottom, &e.cloud1, &e.cloud2}) TowardsGrey(*c, amount, scale);
  };
  switch (type) {
    case 1:  // cloudy
      skies(0.6f, 0.95f);
      Scale(e.sun, 0.6f);
      Scale(e.sunGlare, 0.5f);
      e.sunSize = static_cast<uint8_t>(e.sunSize / 2);
      // The floor of 1 keeps the model lights from going out, and the subtraction from wrapping a
      // byte below zero.
      e.lightLevel = static_cast<uint8_t>(std::max(1, e.lightLevel - 1));
      e.fogStart = static_cast<int16_t>(e.fogStart - 30);
      break;
    case 2:  // rain
      skies(0.9f, 0.75f);
      Scale(e.sun, 0.3f);
      Scale(e.sunGlare, 0.0f);
      e.sunSize = 0;
      e.lightLevel = static_cast<uint8_t>(std::max(1, e.lightLevel * 7 / 10));
      e.fogStart = static_cast<int16_t>(e.fogStart - 100);
      // Without the cap the addition would wrap in a byte: a night level of 255 plus 40 would be
      // stored as 39.
      e.postLevel = static_cast<uint8_t>(std::min(255, e.postLevel + 40));
      break;
    case 3:  // fog
      for (auto* c : {&e.skyTop, &e.skyBottom, &e.cloud1, &e.cloud2}) {
        TowardsGrey(*c, 0.75f, 1.0f);
        // Added after the greying, so the fog colours become paler as well as duller; ClampByte
        // stops bright skies at 255.
        for (uint8_t& v : *c) v = ClampByte(float(v) + 30.0f);
      }
      Scale(e.sunGlare, 0.3f);
      e.sunSize = static_cast<uint8_t>(e.sunSize * 3 / 10);
      e.fogStart = -280;
      break;
    case 4:  // extra sunny
      for (auto* c : {&e.skyTop, &e.skyBottom}) Saturate(*c, 0.25f);
      // A size of 0 means the sun is down, so it must stay 0 or the night hours would gain a sun.
      e.sunSize = static_cast<uint8_t>(e.sunSize > 0 ? e.sunSize + 5 : 0);
      e.lightLevel = static_cast<uint8_t>(std::min(12, e.lightLevel + 1));
      break;
    case 5:  // storm
      skies(0.95f, 0.5f);
      Scale(e.sun, 0.2f);
      Scale(e.sunGlare, 0.0f);
      e.sunSize = 0;
      e.lightLevel = static_cast<uint8_t>(std::max(1, e.lightLevel / 2));
      e.fogStart = static_cast<int16_t>(e.fogStart - 160);
      e.postLevel = static_cast<uint8_t>(std::min(255, e.postLevel + 60));
      break;
    default:
      break;
  }
  // Applies to clear sky too and bounds the subtractions above: a storm at midnight would reach
  // -200 - 160 = -360 and is held at -280.
  e.fogStart = std::clamp<int16_t>(e.fogStart, -280, -80);
}

// Interiors: slot 18 keeps the outdoor sky (its sky top is black), 19 and 20 have their own.
TimeCycleEntry InteriorEntry(int32_t row, int32_t slot) {
  // Zeroed first, so whatever a slot does not set below stays 0. For slot 18 that leaves the sky
  // top black, the mark by which Update knows to keep the outdoor sky.
  TimeCycleEntry e{};
  e.coronaScale = 10;
  e.lightLevel = 10;
  e.postMode = 2;
  e.cloudSpeed = -0.1f;
  e.fogStart = -100;
  e.postColour[0] = 240;
  e.postColour[1] = 240;
  e.postColour[2] = 230;
  e.postLevel = 100;
  if (slot == 18) {
    // The row varies the rooms: row 5 gets a base of 0.7 + 2 * 0.1 = 0.9 and a far distance of 600
    // - 100 = 500.
    e.interiorBase = 0.7f + float(row % 3) * 0.1f;
    e.farDistance = static_cast<int16_t>(600 - (row % 4) * 100);
    // Areas 1 and 25 both map to row 23 of this slot through InteriorRow, so both get the longer
    // limit.
    e.cameraLimit = row == 23 ? 2500 : 1000;
  } else if (slot == 19) {
    e.interiorBase = 0.6f;
    const uint8_t top[3] = {40, 40, 48}, bottom[3] = {60, 60, 70};
    std::copy(top, top + 3, e.skyTop);
    std::copy(bottom, bottom + 3, e.skyBottom);
    std::copy(bottom, bottom + 3, e.cloud1);
    std::copy(bottom, bottom + 3, e.cloud2);
    e.farDistance = 300;
    e.cameraLimit = 500;
  } else {
    e.interiorBase = 0.5f;
    const uint8_t top[3] = {16, 16, 20}, bottom[3] = {30, 28, 26};
    std::copy(top, top + 3, e.skyTop);
    std::copy(bottom, bottom + 3, e.skyBottom);
    std::copy(top, top + 3, e.cloud1);
    std::copy(bottom, bottom + 3, e.cloud2);
    e.farDistance = static_cast<int16_t>(row == 0 ? 0 : 200);
    e.cameraLimit = 400;
  }
  return e;
}

struct Table {
  TimeCycleEntry entries[kTimeCycleHours][kTimeCycleSlots];
  Table() {
    for (int32_t h = 0; h < kTimeCycleHours; ++h) {
      for (int32_t slot = 0; slot < 18; ++slot) {
        TimeCycleEntry e = ClearAt(h);
        // Slots 0..5 are seasons 0 and 1, 6..11 season 2, 12..17 season 3, with the weather type
        // as the remainder by 6. WeatherSlot computes the same layout and must change with it. The
        // season comes first because the weather greys the already shifted colours.
        ApplySeason(e, slot < 6 ? 0 : slot < 12 ? 2 : 3);
        ApplyWeather(e, slot % 6);
        entries[h][slot] = e;
      }
      for (int32_t slot = 18; slot < kTimeCycleSlots; ++slot)
        entries[h][slot] = InteriorEntry(h, slot);
    }
  }
};

const Table& GetTable() {
  // Built on the first call and constant afterwards, so the references Entry hands out stay valid
  // for the rest of the run.
  static const Table table;
  return table;
}

// One byte of a smoothed sky colour: a step towards the new value on about half the frames.
uint8_t SmoothByte(uint8_t target, uint8_t& state) {
  // A state of 255 is treated as holding no value, so the new colour is taken at once. Settled
  // bytes return here without a random draw.
  if (state == target || state == 255) {
    state = target;
    return target;
  }
  // Full brightness is shown immediately and leaves the state as it was, again without a draw.
  if (target == 255) return 255;
  if (g_randomGenerator.NextFloat() <= 0.5f)
    state = static_cast<uint8_t>(state < target ? state + 1 : state - 1);
  return state;
}

float SmoothFloat(float target, float& state) {
  // The last step lands exactly on the target; stepping 0.01 regardless would swing around it for
  // ever. Going from 0 to 0.7 takes about 70 updates.
  if (std::fabs(target - state) <= 0.01f)
    state = target;
  else
    state += target > state ? 0.01f : -0.01f;
  return state;
}

void Normalise(CVector& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector is left alone rather than divided by its length.
  if (len > 0.0f) v = CVector(v.x / len, v.y / len, v.z / len);
}

// The sky group: taken from an entry as it stands (the interiors' own sky).
void CopySky(const TimeCycleEntry& e, TimeCycleSet& s) {
  std::copy(e.skyTop, e.skyTop + 3, s.skyTop);
  std::copy(e.skyBottom, e.skyBottom + 3, s.skyBottom);
  std::copy(e.sun, e.sun + 3, s.sun);
  std::copy(e.sunGlare, e.sunGlare + 3, s.sunGlare);
  // Still in table units here, like the corona scale and light level in CopyRest; the callers
  // multiply by 0.1 afterwards, exactly once.
  s.sunSize = float(e.sunSize);
  s.cloudSpeed = e.cloudSpeed;
  std::copy(e.cloud1, e.cloud1 + 3, s.cloud1);
  std::copy(e.cloud2, e.cloud2 + 3, s.cloud2);
}

void CopyRest(const TimeCycleEntry& e, TimeCycleSet& s) {
  s.interiorBase = e.interiorBase;
  s.coronaScale = float(e.coronaScale);
  s.lightLevel = float(e.lightLevel);
  s.farDistance = e.farDistance;
  s.fogStart = e.fogStart;
  s.postScale[0] = e.postScale[0];
  s.postScale[1] = e.postScale[1];
  s.postMode = e.postMode;
  std::copy(e.postColour, e.postColour + 3, s.postColour);
  s.postLevel = e.postLevel;
  s.cameraLimit = e.cameraLimit;
}

TimeCycleSet StartSet() {
  TimeCycleSet s;
  // The start set is the clear noon entry put through the same scaling and fog mix as Update, so
  // readers have a usable atmosphere before the first frame. Asking for the entry also builds the
  // table.
  const TimeCycleEntry& noon = CTimeCycle::Entry(12, kClear);
  CopySky(noon, s);
  CopyRest(noon, s);
  s.sunSize *= 0.1f;
  s.coronaScale *= 0.1f;
  s.lightLevel *= 0.1f;
  for (int i = 0; i < 3; ++i)
    s.fog[i] = static_cast<uint8_t>((noon.skyTop[i] + 2 * noon.skyBottom[i]) / 3);
  s.sunDirection = CVector(-0.8f, 0.0f, 1.0f);
  Normalise(s.sunDirection);
  return s;
}
}  // namespace

const TimeCycleEntry& CTimeCycle::Entry(int32_t row, int32_t slot) {
  if (row < 0 || row >= kTimeCycleHours) row = 0;
  if (slot < 0 || slot >= kTimeCycleSlots) slot = 0;
  return GetTable().entries[row][slot];
}

int32_t CTimeCycle::WeatherSlot(int32_t type, int32_t season) {
  if (type < 0 || type > 5) type = 0;
  // Rain (2) in season 3 is slot 14; a season other than 2 or 3 uses the first group.
  return type + (season == 2 ? 6 : season == 3 ? 12 : 0);
}

int32_t CTimeCycle::InteriorSlot(int32_t area) { return area <= 25 ? 18 : area <= 49 ? 19 : 20; }
// Areas count from 2, and the second modulo keeps the row positive below that: area 1 gives 23 and
// area 0 gives 22.
int32_t CTimeCycle::InteriorRow(int32_t area) { return ((area - 2) % 24 + 24) % 24; }

// Clears only the look-down counter; the eased colours and the last area survive, unlike in
// ResetState.
void CTimeCycle::Initialise() { s_current.lookDown = 0; }

void CTimeCycle::ResetState() {
  g_state = State{};
  s_current = StartSet();
  s_timeOverride = false;
  s_timeOverrideValue = 0.0f;
}

void CTimeCycle::Update(const TimeCycleInputs& in) {
  const int32_t prev = WeatherSlot(in.previousWeather, in.season);
  const int32_t cur = WeatherSlot(in.currentWeather, in.season);
  // After 23 the next hour is 0, so the last hour of the day blends into midnight's entries.
  const int32_t h = ((in.hours % 24) + 24) % 24, h1 = (h + 1) % 24;
  const float t = (float(in.minutes) + float(in.seconds) / 60.0f) / 60.0f;
  const float w = in.weatherBlend;
  const TimeCycleEntry* e[4] = {&Entry(h, prev), &Entry(h1, prev), &Entry(h, cur), &Entry(h1, cur)};
  // Hour weight times weather weight, in the order of e above; the four always add up to 1. At a
  // quarter past the hour with a blend of 0.4 they are 0.45, 0.15, 0.3 and 0.1.
  const float k[4] = {(1 - t) * (1 - w), t * (1 - w), (1 - t) * w, t * w};
  auto sum = [&](auto field) {
    float v = 0.0f;
    for (int i = 0; i < 4; ++i) v += k[i] * float(field(*e[i]));
    return v;
  };
  auto rgb = [&](auto field, uint8_t(&out)[3]) {
    for (int c = 0; c < 3; ++c)
      out[c] = ClampByte(sum([&](const TimeCycleEntry& x) { return field(x)[c]; }));
  };
  TimeCycleSet s = s_current;
  // The sky group, always.
  rgb([](const TimeCycleEntry& x) { return x.skyTop; }, s.skyTop);
  rgb([](const TimeCycleEntry& x) { return x.skyBottom; }, s.skyBottom);
  rgb([](const TimeCycleEntry& x) { return x.sun; }, s.sun);
  rgb([](const TimeCycleEntry& x) { return x.sunGlare; }, s.sunGlare);
  s.sunSize = sum([](const TimeCycleEntry& x) { return x.sunSize; });
  s.cloudSpeed = sum([](const TimeCycleEntry& x) { return x.cloudSpeed; });
  rgb([](const TimeCycleEntry& x) { return x.cloud1; }, s.cloud1);
  rgb([](const TimeCycleEntry& x) { return x.cloud2; }, s.cloud2);
  if (in.exterior) {
    s.interiorBase = sum([](const TimeCycleEntry& x) { return x.interiorBase; });
    s.coronaScale = sum([](const TimeCycleEntry& x) { return x.coronaScale; });
    s.lightLevel = sum([](const TimeCycleEntry& x) { return x.lightLevel; });
    s.farDistance =
        static_cast<int16_t>(sum([](const TimeCycleEntry& x) { return x.farDistance; }));
    // The cast drops the fraction towards zero, so -100.6 becomes -100, unlike the rounding used
    // when the table is built.
    s.fogStart = static_cast<int16_t>(sum([](const TimeCycleEntry& x) { return x.fogStart; }));
    for (int i = 0; i < 2; ++i)
      s.postScale[i] =
          static_cast<uint8_t>(sum([i](const TimeCycleEntry& x) { return x.postScale[i]; }));
    // A mode cannot be mixed, so it is taken whole from the coming hour of the current weather.
    s.postMode = Entry(h1, cur).postMode;
    rgb([](const TimeCycleEntry& x) { return x.postColour; }, s.postColour);
    s.postLevel = ClampByte(sum([](const TimeCycleEntry& x) { return x.postLevel; }));
    // A limit given through SetCameraLimit lasts until the next Update, which overwrites it here
    // or, indoors, in CopyRest.
    s.cameraLimit =
        static_cast<int16_t>(sum([](const TimeCycleEntry& x) { return x.cameraLimit; }));
  }
  // Looking down (or a cutscene) lets the camera see further.
  const int32_t n = s_current.lookDown;
  // Only ever raises the distance. Outdoors, where the table holds 400, it starts to tell at 40
  // steps (406) and reaches 650 at the full 64.
  if (n > 0)
    s.farDistance = static_cast<int16_t>(std::max(float(s.farDistance), float(n) * 10.15625f));
  if (in.exterior) {
    const float theta =
        (float(in.hours * 60 + in.minutes) + float(in.seconds) / 60.0f) / 1440.0f * kTwoPi;
    // One turn per day: at noon theta is pi, so z is +1 and the sun stands highest; at midnight z
    // is -1.
    s.sunDirection = CVector(-0.8f, -std::sin(theta), -std::cos(theta));
  } else {
    s.sunDirection = CVector(1.0f, 1.0f, 1.0f);
    const TimeCycleEntry& inside = Entry(InteriorRow(in.area), InteriorSlot(in.area));
    // A black sky top means the room has no sky of its own, and the outdoor blend made above
    // stays.
    if (inside.skyTop[0] != 0 || inside.skyTop[1] != 0 || inside.skyTop[2] != 0) CopySky(inside, s);
    CopyRest(inside, s);
    // Must follow CopyRest, which has just written the unsmoothed value. The easing goes on from
    // where the last interior update left it.
    s.interiorBase = SmoothFloat(inside.interiorBase, g_state.interiorBase);
  }
  Normalise(s.sunDirection);
  for (int i = 0; i < 3; ++i)
    s.fog[i] = static_cast<uint8_t>((int32_t(s.skyTop[i]) + 2 * int32_t(s.skyBottom[i])) / 3);
  // The blend writes these three afresh on each update, or CopyRest and CopySky do, so the factor
  // never builds up from frame to frame.
  s.sunSize *= 0.1f;
  s.coronaScale *= 0.1f;
  s.lightLevel *= 0.1f;
  // The area is compared before lastArea is updated below; the other way round a change of area
  // would never snap.
  Smooth(s, in.area != g_state.lastArea || in.clockJumped);
  g_state.lastArea = in.area;
  // The look-down counter follows the camera one step on about half the frames.
  const int32_t target =
      in.lookingDown ? std::min(n + 1, kTimeCycleLookDownMax) : std::max(n - 1, 0);
  int32_t next = n;
  // The comparison stands first so that a settled counter costs no random draw.
  if (target != n && g_randomGenerator.NextFloat() <= 0.5f) next = target;
  s_current.lookDown = next;
}

void CTimeCycle::Smooth(const TimeCycleSet& target, bool snap) {
  const int32_t lookDown = s_current.lookDown;
  // From here readers of Current see the new set, with its colours still unsmoothed until the loop
  // below has run.
  s_current = target;
  s_current.lookDown = lookDown;
  struct Pair {
    uint8_t* out;
    uint8_t* state;
  };
  const Pair colours[3] = {{s_current.skyTop, g_state.skyTop},
                           {s_current.skyBottom, g_state.skyBottom},
                           {s_current.fog, g_state.fog}};
  for (const Pair& p : colours) {
    for (int i = 0; i < 3; ++i) {
      if (snap) {
        // On a snap the states take the new colours, so the next frame eases from these and not
        // from the previous area's.
        p.state[i] = p.out[i];
      } else {
        // The out byte is both the target going in and the smoothed value coming back.
        p.out[i] = SmoothByte(p.out[i], p.state[i]);
      }
    }
  }
}

uint64_t CTimeCycle::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  };
  const TimeCycleSet& s = s_current;
  for (const uint8_t* c : {s.skyTop, s.skyBottom, s.fog})
    mix(uint64_t(c[0]) | uint64_t(c[1]) << 8 | uint64_t(c[2]) << 16);
  // The 16-bit casts matter: a negative fog start such as -200 would otherwise extend its sign
  // over the look-down bits above it.
  mix(static_cast<uint16_t>(s.farDistance) | uint64_t(static_cast<uint16_t>(s.fogStart)) << 16 |
      uint64_t(static_cast<uint32_t>(s.lookDown)) << 32);
  mix(static_cast<uint32_t>(g_state.lastArea));
  return h;
}
