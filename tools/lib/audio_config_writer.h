#pragma once
// Writers of the audio configuration files: the bank registry
// ("bankinfo.txt") and the trigger, area, mission and weather bank tables.
// Text, one record a line, fields separated by tabs, a "#" comment first.
#include <string>
#include <vector>

struct BankInfoLine {
  std::string file;    // as written, folder and ".bnk" included
  std::string kind;    // "STATIC", "AREA", ...
  std::string option;  // "lod" or empty
};
std::string WriteBankInfo(const std::vector<BankInfoLine>& banks);

// Each record's fields in order (trigger, area, bank; area, bank; mission,
// bank with an optional leading '-'; season, weather, bank, cue).
std::string WriteTabTable(const std::string& comment,
                          const std::vector<std::vector<std::string>>& records);

// The world's sound files. trigemit.txt: trigger, area, sound, weather.
struct TriggerEmitterLine {
  std::string trigger, area, sound, weather;
};
std::string WriteTriggerEmitters(const std::vector<TriggerEmitterLine>& lines);

// AreaAmbi.txt (place = an area name) and Triggers.txt (place = a trigger
// name): place, stream, volume, start, end, "in:" fade, "out:" fade, letters.
struct AmbienceLine {
  std::string place, stream;
  float volume = 1.0f;
  int startHour = 0, startMinute = 0, endHour = 23, endMinute = 59;
  int fadeIn = 0, fadeOut = 0;
  std::string letters = "all";
};
std::string WriteAmbience(const std::vector<AmbienceLine>& lines);

// revxbox.txt: area, optional trigger, preset, start, end.
struct ReverbLine {
  std::string area, trigger, preset;
  int startHour = 0, startMinute = 0, endHour = 23, endMinute = 59;
};
std::string WriteReverb(const std::vector<ReverbLine>& lines);

// The demo yard's ambience trigger.
constexpr const char* kDemoYardAmbienceTrigger = "AMB_Yard";
// The town clock is heard inside this trigger: a small square north of the yard's machine.
constexpr const char* kDemoTownClockTrigger = "AMB_BUSINESS_AREA";

// The demo tree's audio configuration: the demo bank resident for the run, the English
// lesson's bank loaded by hand, the yard's ambience bed, the dormitory's bed and its room, and
// the town clock's bank loaded by hand.
bool WriteDemoAudioConfig(const std::string& root);
