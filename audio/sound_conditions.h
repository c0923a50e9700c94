#pragma once
// The conditions the world's sounds share: the weather and season letters of
// the audio configuration files, the clock windows, the triggers that hold
// the listener and the areas named in those files. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

// Letter bits: F fall, W winter, P spring, S summer, R rain, X second winter.
constexpr uint8_t kWeatherFall = 0x01;
constexpr uint8_t kWeatherWinter = 0x02;
constexpr uint8_t kWeatherSpring = 0x04;
constexpr uint8_t kWeatherSummer = 0x08;
constexpr uint8_t kWeatherRain = 0x10;
constexpr uint8_t kWeatherSecondWinter = 0x20;
constexpr uint8_t kWeatherAll = 0x3F;

// "all" (any case) or an empty field: every bit; else each letter present.
uint8_t ParseWeatherLetters(const char* field);
// Rain decides while it rains, else the chapter's season.
bool MatchesWeather(uint8_t letters);
// The clock inside [h1:m1, h2:m2], minutes included; a range past midnight wraps.
bool IsInTimeWindow(int32_t startHour, int32_t endHour, int32_t startMinute, int32_t endMinute);
// Equal hours always pass; else the clock lies in [start, end).
bool HoursPass(int32_t startHour, int32_t endHour);

// The area code whose name matches (exactly, or ignoring case); -1 for none.
int32_t FindSoundArea(const char* name, bool ignoreCase);
// The trigger of that name key in the trigger pool holds the point; false
// when no such trigger is loaded. area >= 0 also asks that it belongs there.
bool SoundTriggerHolds(uint32_t key, const CVector& point, int32_t area = -1);

// A number read from a configuration field, refused when it is not all digits
// (with an optional sign) or out of range.
bool ReadConfigInt(const char* text, int32_t low, int32_t high, int32_t* out);
// "hh:mm" with hours 0-23 and minutes 0-59.
bool ReadConfigTime(const char* text, uint8_t* hour, uint8_t* minute);

#include <string>
#include <vector>

// A configuration text's lines and tab-separated fields; "#" lines, lines
// without a tab and lines shorter than minLength are passed over. A line is
// at most 511 characters; a longer one is refused.
struct ConfigLine {
  int32_t number = 0;
  std::vector<std::string> fields;
};
// What a reader left out: counted, the first reason kept, one log line.
class ConfigReport {
 public:
  explicit ConfigReport(const char* file) : m_file(file) {}
  void Refuse(int32_t line, const std::string& why);
  int32_t Refused() const { return m_refused; }
  const std::string& First() const { return m_first; }
  // Logs one line when anything was refused.
  void Log() const;

 private:
  const char* m_file;
  int32_t m_refused = 0;
  std::string m_first;
};
std::vector<ConfigLine> SplitConfigText(const char* text, uint32_t size, size_t minLength,
                                        ConfigReport& report);
// Names in these files are at most this long.
constexpr size_t kConfigNameMax = 63;
// A configuration file read whole; empty when it is missing.
std::string LoadConfigText(const char* name);
