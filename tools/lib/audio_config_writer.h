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

// The demo tree's audio configuration: the demo bank resident for the run.
bool WriteDemoAudioConfig(const std::string& root);
