/*
 * Decides whether a sound's conditions hold now, by weather and season letters, hours, area and
 * trigger, and reads tab-separated config text. LoadConfigText fetches a whole file,
 * SplitConfigText cuts it into numbered lines of fields, and the ReadConfig functions check single
 * fields, writing their outputs only on success. Lines that are refused go to a ConfigReport,
 * which keeps a count and the first reason for a single log line.
 */
#include "audio/sound_conditions.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "audio/audio_manager.h"
#include "app/core/file_buffer.h"
#include "audio/bank_manager.h"
#include "gameplay/chapter_info.h"
#include "gameplay/game_clock.h"
#include "platform/log.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "world/region/triggers.h"

namespace {
// The weather table's rainy and hurricane types.
constexpr int32_t kWeatherRainy = 2;
constexpr int32_t kWeatherHurricane = 5;
// The chapter seasons.
enum : int32_t { kSummer = 0, kFall = 1, kWinter = 2, kSpring = 3 };
constexpr size_t kConfigLineMax = 511;
}  // namespace

uint8_t ParseWeatherLetters(const char* field) {
  // "all" must be caught before the loop, where its letters are unknown and would give 0. A field
  // of unknown letters alone does give 0, which matches no weather.
  if (!field || !*field || strcasecmp(field, "all") == 0) return kWeatherAll;
  uint8_t bits = 0;
  for (const char* c = field; *c; ++c) {
    switch (std::toupper(static_cast<unsigned char>(*c))) {
      case 'F':
        bits |= kWeatherFall;
        break;
      case 'W':
        bits |= kWeatherWinter;
        break;
      case 'P':
        bits |= kWeatherSpring;
        break;
      case 'S':
        bits |= kWeatherSummer;
        break;
      case 'R':
        bits |= kWeatherRain;
        break;
      case 'X':
        bits |= kWeatherSecondWinter;
        break;
      default:
        break;
    }
  }
  return bits;
}

bool MatchesWeather(uint8_t letters) {
  const int32_t weather = svc::Gameplay().WeatherType();
  // Rain and hurricane override the season: "S" fails on a rainy summer day, while "SR" passes.
  if (weather == kWeatherRainy || weather == kWeatherHurricane)
    return (letters & kWeatherRain) != 0;
  switch (CChapterInfo::GetSeason()) {
    case kSummer:
      return (letters & kWeatherSummer) != 0;
    case kFall:
      return (letters & kWeatherFall) != 0;
    case kSpring:
      return (letters & kWeatherSpring) != 0;
    case kWinter:
      // In the second winter W alone no longer matches; a sound for both winters needs "WX".
      if (svc::Peds().PlayerSecondWinter() == 1) return (letters & kWeatherSecondWinter) != 0;
      return (letters & kWeatherWinter) != 0;
    default:
      return (letters & kWeatherSummer) != 0;
  }
}

bool IsInTimeWindow(int32_t h1, int32_t h2, int32_t m1, int32_t m2) {
  if (h1 > 23 || h2 > 23 || h1 < 0 || h2 < 0) return false;
  // A window over midnight is split in two: 22:30 to 2:15 becomes 22:30 to 23:59 or 0:00 to 2:15.
  // Neither half has h1 above h2, so the recursion goes one level deep.
  if (h1 > h2) return IsInTimeWindow(h1, 23, m1, 59) || IsInTimeWindow(0, h2, 0, m2);
  const int32_t hour = CGameClock::GetHours();
  const int32_t minute = CGameClock::GetMinutes();
  if (hour < h1 || hour > h2) return false;
  if (hour == h1) return minute >= m1;
  if (hour == h2) return minute <= m2;
  return true;
}

bool HoursPass(int32_t startHour, int32_t endHour) {
  // Equal hours pass at any time, so 0 to 0 means the whole day.
  return startHour == endHour || CGameClock::IsTimeInRange(startHour, 0, endHour, 0);
}

int32_t FindSoundArea(const char* name, bool ignoreCase) {
  if (!name) return -1;
  for (int32_t code = 0; code < kAreaCodes; ++code) {
    const char* area = svc::Shell().AreaName(code);
    if (area && (ignoreCase ? strcasecmp(area, name) : std::strcmp(area, name)) == 0) return code;
  }
  return -1;
}

bool SoundTriggerHolds(uint32_t key, const CVector& point, int32_t area) {
  if (key == 0) return false;
  // The audio manager's index is tried first and the hash search only when it has none. The key is
  // compared again below, so an index that leads to another trigger is refused.
  int32_t index = cSNDAudioManager::GetTriggerIndex(key);
  if (index < 0) index = FindTriggerIndexByHash(key);
  const Trigger* t = index >= 0 ? GetTriggerByIndex(index) : nullptr;
  if (!t || t->nameKey != key) return false;
  // A negative area skips this test.
  if (area >= 0 && t->areaCode != area) return false;
  return t->IsPointInside(point);
}

bool ReadConfigInt(const char* text, int32_t low, int32_t high, int32_t* out) {
  if (!text) return false;
  const char* c = text;
  bool negative = false;
  if (*c == '-' || *c == '+') negative = *c++ == '-';
  // An empty text or a lone sign fails here instead of reading as 0.
  if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  int64_t v = 0;
  for (; *c; ++c) {
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    v = v * 10 + (*c - '0');
    // Stops long digit strings well before int64_t could overflow, yet lets every int32_t value
    // through to the range check, which needs the sign applied first.
    if (v > (int64_t{1} << 32)) return false;
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool ReadConfigTime(const char* text, uint8_t* hour, uint8_t* minute) {
  if (!text) return false;
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  // The hour is copied out because ReadConfigInt reads up to the terminating zero and would refuse
  // the colon. For the same reason "7:05:00" fails, while "7:05" gives 7 and 5.
  const std::string h(text, colon);
  int32_t hh = 0, mm = 0;
  if (!ReadConfigInt(h.c_str(), 0, 23, &hh) || !ReadConfigInt(colon + 1, 0, 59, &mm)) return false;
  *hour = static_cast<uint8_t>(hh);
  *minute = static_cast<uint8_t>(mm);
  return true;
}

void ConfigReport::Refuse(int32_t line, const std::string& why) {
  // Only the first refusal stores its reason; later ones just raise the count.
  if (m_refused++ == 0) m_first = "line " + std::to_string(line) + ": " + why;
}

void ConfigReport::Log() const {
  if (m_refused == 0) return;
  plat::Log("audio config '%s': %d line%s left out (first, %s)", m_file, m_refused,
            m_refused == 1 ? "" : "s", m_first.c_str());
}

std::vector<ConfigLine> SplitConfigText(const char* text, uint32_t size, size_t minLength,
                                        ConfigReport& report) {
  std::vector<ConfigLine> lines;
  if (!text) return lines;
  uint32_t at = 0;
  int32_t number = 0;
  while (at < size) {
    uint32_t end = at;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + at, end - at);
    at = end + 1;
    // Counted before any line is skipped, so reported numbers match the file, starting at 1.
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // Blank lines, # comments, lines without a tab and short ones are passed over without a
    // report; only the two checks below count as refusals.
    if (line.empty() || line[0] == '#' || line.find('\t') == std::string::npos ||
        line.size() < minLength)
      continue;
    if (line.size() > kConfigLineMax) {
      report.Refuse(number, "longer than 511 characters");
      continue;
    }
    // A zero byte would end a field early for readers of C strings such as ReadConfigInt, hiding
    // the rest.
    if (line.find('\0') != std::string::npos) {
      report.Refuse(number, "holds a zero byte");
      continue;
    }
    ConfigLine out;
    out.number = number;
    size_t from = 0;
    // Empty fields are kept so that later ones hold their positions: "a", tab, tab, "b" gives
    // three fields. The last field runs to the end of the line.
    while (true) {
      const size_t tab = line.find('\t', from);
      out.fields.push_back(line.substr(from, tab == std::string::npos ? tab : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

std::string LoadConfigText(const char* name) {
  CFileBuffer buffer;
  // A failed load looks the same to the caller as an empty file.
  if (!buffer.LoadFile(name)) return {};
  // The explicit size keeps zero bytes in the text, where SplitConfigText can find them.
  return std::string(reinterpret_cast<const char*>(buffer.data), buffer.size);
}
