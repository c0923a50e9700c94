/*
 * Blends between two weather types at a time: a counter falls from 1,800 to 0 and gives the
 * fraction from which the displayed type and the intensity channels follow. Once it rests at 0,
 * each outdoor update may start the next blend. Update runs the steps in a fixed order, since
 * lightning reads the rain intensity left by the previous update and the falling effect takes the
 * new one before winter zeroes it. The zone boxes are sampled separately into camera and player
 * flags, which Update consults before it sets the effect mode. All state is static.
 */
#include "gameplay/weather.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core/file_buffer.h"
#include "app/core/frame_timer.h"
#include "app/core/random_generator.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/render_service.h"
#include "world/entities/weather_effect.h"
#include "world/entities/world.h"

int32_t CWeather::s_blendCounter = kWeatherBlendUpdates;
float CWeather::s_blendFraction = 0.0f;
int16_t CWeather::s_previousType = 0;
int16_t CWeather::s_currentType = 0;
int16_t CWeather::s_displayedType = 0;
// -1 means that no type is forced.
int16_t CWeather::s_forcedType = -1;
bool CWeather::s_storm = false;
bool CWeather::s_forceSnow = false;
bool CWeather::s_lightningActive = false;
bool CWeather::s_flash = false;
uint32_t CWeather::s_flashChangedAt = 0;
// 0 means that no thunder is due.
uint32_t CWeather::s_thunderAt = 0;
float CWeather::s_rainPresence = 0.0f;
float CWeather::s_rainIntensity = 0.0f;
float CWeather::s_cloudAmount = 0.0f;
float CWeather::s_type3Amount = 0.0f;
float CWeather::s_type4Amount = 0.0f;
float CWeather::s_level = 0.0f;
int32_t CWeather::s_effectMode = 0;

WeatherZone CWeatherZones::s_zones[kWeatherZoneCapacity];
int32_t CWeatherZones::s_count = 0;
int16_t CWeatherZones::s_cameraFlags = 0;
int16_t CWeatherZones::s_playerFlags = 0;

namespace {
// The rain or snow falling round the player.
WeatherEffect g_falling;
// Indexed by type. Only type 5 exceeds the 1.1 that the splashes ask for.
constexpr float kLevels[6] = {0.25f, 0.7f, 0.75f, 0.0f, 0.0f, 2.0f};
// Rolled once per update while no blend runs, so a change comes after about 3,600 updates on
// average.
constexpr float kChangeChance = 0.00028f;

bool IsRain(int32_t type) { return type == 2 || type == 5; }
// A type outside the table counts as cloudy.
bool IsCloudy(int32_t type) { return type != 0 && type != 4; }
// Types outside the table (a script may ask for any) count as level 0.
float Level(int32_t type) { return type >= 0 && type < 6 ? kLevels[type] : 0.0f; }
}  // namespace

// The zones are not touched; they have their own Initialise.
void CWeather::Initialise() {
  s_blendFraction = 0.0f;
  s_previousType = s_currentType = s_displayedType = 0;
  s_forcedType = -1;
  s_thunderAt = 0;
  s_blendCounter = kWeatherBlendUpdates;
  s_forceSnow = false;
  s_storm = false;
  s_lightningActive = false;
  s_flash = false;
  s_flashChangedAt = 0;
  s_rainPresence = s_rainIntensity = s_cloudAmount = s_type3Amount = s_type4Amount = 0.0f;
  s_level = 0.0f;
  s_effectMode = 0;
  // Its effect, if any, went with the effect system's own reset.
  g_falling = WeatherEffect{};
}

void CWeather::SetWeather(int32_t type, bool storm) {
  if (type == 2) {
    s_storm = storm;
  } else {
    s_storm = false;
    // Cleared here because Update does nothing indoors and would leave the old intensity standing.
    if (type != 5) s_rainIntensity = 0.0f;
  }
  // With equal types on both sides, any blend under way no longer shows, so the change is
  // immediate. The displayed type follows at the next outdoor update.
  s_forcedType = s_previousType = s_currentType = static_cast<int16_t>(type);
}

// The current type stays until ChooseChange moves on; a released rain goes to type 1 as soon as
// the counter has run out.
void CWeather::Release() {
  s_forcedType = -1;
  s_storm = false;
}

// Runs on each outdoor update at counter 0 until a blend starts; setting the counter back to 1,800
// is how it tells Update that one did.
void CWeather::ChooseChange(bool winter) {
  s_previousType = s_currentType;
  // Unforced rain skips the roll: it blends in for 1,800 updates and at once begins to blend out.
  // The storm flag is kept, so lightning can go on while the rain thins.
  if (IsRain(s_currentType) && s_forcedType == -1) {
    s_currentType = 1;
    s_blendCounter = kWeatherBlendUpdates;
    s_blendFraction = 0.0f;
    return;
  }
  if (g_randomGenerator.NextFloat() > kChangeChance) return;
  s_blendCounter = kWeatherBlendUpdates;
  s_blendFraction = 0.0f;
  if (s_forcedType != -1) {
    s_currentType = s_forcedType;
    return;
  }
  s_storm = false;
  // Shares of the draw: type 0 75%, type 4 5%, type 2 calm 3%, type 2 with storm 2%, type 1 15%.
  // Types 3 and 5 are not drawn here.
  const float s = RandomFloatInRange(0.0f, 1.0f);
  if (s < 0.75f) {
    s_currentType = 0;
  } else if (s < 0.80f) {
    s_currentType = 4;
  } else if (s < 0.83f) {
    s_currentType = 2;
  } else if (s < 0.85f) {
    s_currentType = 2;
    // In winter or forced snow the storm's share still gives type 2, but without lightning.
    s_storm = !winter && !s_forceSnow;
  } else {
    s_currentType = 1;
  }
}

void CWeather::UpdateLightning() {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // Rain thinning out passes 0.25 at a fraction of 0.375, 675 updates into the blend. An episode
  // cut off here brings no thunder.
  if (!s_storm || s_rainIntensity <= 0.25f) {
    s_lightningActive = false;
    s_flash = false;
    return;
  }
  if (!s_lightningActive) {
    if ((plat::CRand() & 0xffff) < 200) {
      s_lightningActive = true;
      s_flash = true;
      s_flashChangedAt = now;
    } else {
      s_flash = false;
    }
    return;
  }
  // An episode ends on 32 of 256 values, one update in eight, and that end makes the thunder due.
  if ((plat::CRand() & 0xff) < 32) {
    s_lightningActive = false;
    s_flash = false;
    s_thunderAt = now;
    return;
  }
  // The flash holds its state for more than 50 ms; the time moves only when the state really
  // changes, so a repeated draw does not prolong it.
  if (now - s_flashChangedAt > 50) {
    const bool flash = (plat::CRand() & 1) != 0;
    if (flash != s_flash) s_flashChangedAt = now;
    s_flash = flash;
  }
}

void CWeather::UpdateChannels(float sunHeight) {
  const float f = s_blendFraction;
  const int32_t p = s_previousType, c = s_currentType;
  // Rain to rain keeps full strength instead of dipping halfway.
  if (IsRain(p) && IsRain(c)) {
    s_rainPresence = s_rainIntensity = 1.0f;
  } else if (IsRain(p)) {
    s_rainPresence = 1.0f - f;
    // Intensity fades twice as fast as presence and is gone at the half: at 0.25 presence is 0.75
    // and intensity 0.5.
    s_rainIntensity = 1.0f - std::min(2.0f * std::min(f, 0.5f), 1.0f);
  } else if (IsRain(c)) {
    s_rainPresence = f;
    // The mirror image: nothing before the half, then at 0.75 presence is 0.75 and intensity 0.5.
    // Rain thus starts when the displayed type switches.
    s_rainIntensity = std::min(2.0f * (std::max(f, 0.5f) - 0.5f), 1.0f);
  } else {
    s_rainPresence = s_rainIntensity = 0.0f;
  }
  // Two cloudy types add up to 1, so the clouds do not thin between them.
  s_cloudAmount = (IsCloudy(p) ? 1.0f - f : 0.0f) + (IsCloudy(c) ? f : 0.0f);
  s_type3Amount = (p == 3 ? 1.0f - f : 0.0f) + (c == 3 ? f : 0.0f);
  s_type4Amount = (p == 4 ? 1.0f - f : 0.0f) + (c == 4 ? f : 0.0f);
  // A low sun weakens this channel: height 0.1 gives a factor of 0.7, 1/7 and above the full
  // amount, and below the horizon 0.
  if (s_type4Amount > 0.0f)
    s_type4Amount = std::clamp(s_type4Amount * std::min(7.0f * sunHeight, 1.0f), 0.0f, 1.0f);
  // From type 0 to type 5 at half: 0.5 * 0.25 + 0.5 * 2.0 = 1.125, just enough for splashes.
  s_level = (1.0f - f) * Level(p) + f * Level(c);
}

void CWeather::UpdateEffectMode(bool winter) {
  if (winter || s_forceSnow) {
    // Readers of the channels see no rain while snow falls, and the next update's lightning finds
    // too little intensity to start.
    s_rainPresence = s_rainIntensity = 0.0f;
    s_effectMode = s_displayedType == 2 ? 1 : s_displayedType == 5 ? 4 : 0;
    return;
  }
  // Type 2 waits for intensity above 0.1, so when blending in from dry weather its mode starts
  // past 0.55, while type 5 starts at the half.
  s_effectMode = s_displayedType == 5 ? 3 : s_displayedType == 2 && s_rainIntensity > 0.1f ? 2 : 0;
}

void CWeather::Update(bool exterior, bool winter, float sunHeight) {
  if (!exterior) return;
  // Taken before the counter drops, so a blend's first update has fraction 0.
  float fraction =
      1.0f - static_cast<float>(s_blendCounter) / static_cast<float>(kWeatherBlendUpdates);
  --s_blendCounter;
  if (s_blendCounter <= 0) {
    s_blendCounter = 0;
    s_blendFraction = fraction;
    ChooseChange(winter);
    // A blend that just started must show its old type; the finished blend's fraction would flash
    // the new one for one update.
    fraction = s_blendCounter == kWeatherBlendUpdates ? 0.0f : fraction;
  }
  s_blendFraction = fraction;
  s_displayedType = fraction < 0.5f ? s_previousType : s_currentType;
  UpdateLightning();
  // The thunder follows the end of a lightning episode.
  if (s_thunderAt != 0 && static_cast<int32_t>(CFrameTimer::m_gameTimeMs - s_thunderAt) >= 0) {
    // The signed difference keeps the test right when the millisecond clock wraps.
    svc::Audio().PlaySound2D("Thunder");
    s_thunderAt = 0;
  }
  UpdateChannels(sunHeight);
  // The falling rain or snow takes the blended intensity before the mode may zero it.
  g_falling.Update(s_rainIntensity);
  if (!CWeatherZones::IsCameraInNoWeatherZone() && !CWeatherZones::IsPlayerInNoWeatherZone()) {
    UpdateEffectMode(winter);
    g_falling.SetType(s_effectMode, s_forceSnow ? 1 : 0);
    if (!g_falling.covered && s_level > 1.1f) ScatterHeavyRainSplashes();
  }
}

// Twenty splashes on the ground round the camera, most ahead of it.
void CWeather::ScatterHeavyRainSplashes() {
  CVector camera, left, ahead;
  if (!svc::Camera().MainCameraFrame(camera, left, ahead)) return;
  bool found = false;
  // One probe under the camera serves all twenty splashes, so they lie at one height whatever the
  // ground does around.
  const float ground = CWorld::GetGroundHeightBelow(camera.x, camera.y, camera.z, &found, 0x1);
  if (!found) return;
  const float height = ground + 0.25f;
  // The heading that (sin, cos) turns back into the camera's ahead.
  const float heading = std::atan2(ahead.x, ahead.y);
  for (int i = 0; i < 20; ++i) {
    // From -10 to 30, plus up to 1 below; a negative radius lands on the opposite side of the
    // angle.
    float radius = float(plat::CRand()) / float(plat::kCRandMax) * 40.0f - 10.0f;
    radius += float(plat::CRand() & 0xff) / 255.0f;
    const int t = plat::CRand();
    // Odd draws spread over nearly the full circle (255 * 0.02453125 = 6.26), even ones within 0.8
    // radians of the heading.
    const float angle = (t & 1) ? float(plat::CRand() & 0xff) * 0.02453125f
                                : float((t & 0xff) - 128) * 0.00625f + heading;
    const CVector at(camera.x + std::sin(angle) * radius, camera.y + std::cos(angle) * radius,
                     height);
    svc::Render().AddParticle(1, at, CVector(-0.002f, -0.002f, 0.015f), 0.0f, 0xFFFFFF20, 0, 0);
  }
}

const WeatherEffect& CWeather::FallingEffect() { return g_falling; }

uint64_t CWeather::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  };
  mix(static_cast<uint32_t>(s_blendCounter));
  // Masking to 16 bits matters for a forced type of -1: its sign bits would otherwise cover the
  // storm and snow flags at bits 48 and 49.
  mix(static_cast<uint16_t>(s_previousType) |
      (static_cast<uint64_t>(s_currentType & 0xFFFF) << 16) |
      (static_cast<uint64_t>(s_forcedType & 0xFFFF) << 32) | (s_storm ? 1ull << 48 : 0) |
      (s_forceSnow ? 1ull << 49 : 0));
  return h;
}

void CWeatherZones::Initialise() {
  s_count = 0;
  s_cameraFlags = s_playerFlags = 0;
}

bool CWeatherZones::Add(const WeatherZone& zone) {
  if (s_count == kWeatherZoneCapacity) return false;
  s_zones[s_count++] = zone;
  return true;
}

// Overlapping zones combine: 0x08 and 0x80 give 0x88. A point exactly on a face is outside.
int16_t CWeatherZones::GetFlagsAt(const CVector& p) {
  int16_t flags = 0;
  const float at[3] = {p.x, p.y, p.z};
  for (int32_t i = 0; i < s_count; ++i) {
    const WeatherZone& z = s_zones[i];
    bool inside = true;
    for (int k = 0; k < 3 && inside; ++k)
      inside = static_cast<float>(z.min[k]) < at[k] && at[k] < static_cast<float>(z.max[k]);
    if (inside) flags = static_cast<int16_t>(flags | z.flags);
  }
  return flags;
}

void CWeatherZones::Update(uint32_t frameCounter, const CVector& camera, const CVector& player) {
  // The low three bits decide, so the camera is tested on frames 2, 10, 18 and the player on 6,
  // 14, 22. Flags can be seven frames old.
  switch (frameCounter & 7) {
    case 2:
      s_cameraFlags = GetFlagsAt(camera);
      break;
    case 6:
      s_playerFlags = GetFlagsAt(player);
      break;
    default:
      break;
  }
}

bool CWeatherZones::ParseText(std::string_view text) {
  Initialise();
  // Filled first and copied at the end, so a bad line late in the text cannot leave half a table.
  WeatherZone zones[kWeatherZoneCapacity];
  int32_t count = 0;
  int32_t lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    // The copy gives strtol a terminator at the line's end; on the view it would read on into the
    // next line.
    const std::string line(text.substr(at, end - at));
    at = end + 1;
    ++lineNumber;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    if (count == kWeatherZoneCapacity) {
      plat::Log("weather zones: more than %d zones; no zones are kept", kWeatherZoneCapacity);
      return false;
    }
    int16_t v[7];
    const char* p = line.c_str();
    for (int k = 0; k < 7; ++k) {
      char* stop = nullptr;
      const long n = std::strtol(p, &stop, 10);
      // No digits leave stop at p. "1.5" fails on the next number, at ".5", and a value too big
      // for long comes back as its limit, which is out of range too.
      if (stop == p || n < INT16_MIN || n > INT16_MAX) {
        plat::Log("weather zones: line %d is not seven whole numbers of 16 bits; no zones are kept",
                  lineNumber);
        return false;
      }
      v[k] = static_cast<int16_t>(n);
      p = stop;
    }
    // Only blanks may follow, including the carriage return of a two-character line end.
    if (std::strspn(p, " \t\r") != std::strlen(p)) {
      plat::Log("weather zones: line %d has more than seven numbers; no zones are kept",
                lineNumber);
      return false;
    }
    zones[count++] = WeatherZone{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6]};
  }
  for (int32_t i = 0; i < count; ++i) s_zones[i] = zones[i];
  s_count = count;
  return true;
}

bool CWeatherZones::Load(const char* fileName) {
  // Needed here as well: a missing file returns before ParseText could clear the old zones.
  Initialise();
  CFileBuffer file;
  if (!file.LoadFile(fileName)) return false;
  return ParseText(std::string_view(reinterpret_cast<const char*>(file.data), file.size));
}
