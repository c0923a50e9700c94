/*
 * Formats records as tab-separated text and writes the demo tree's set of audio configuration
 * files. Each record formatter starts with a comment line and appends records in the given order
 * without escaping, so fields must not contain tabs or line breaks. Record endings differ: the
 * bank list and the generic table use a carriage return and line feed, the others a line feed
 * alone. WriteDemoAudioConfig builds the texts first, then writes them one by one.
 */
#include "tools/lib/audio_config_writer.h"

#include <cstdio>

#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/playlist_writer.h"
#include "tools/lib/demo_cabinet.h"
#include "tools/lib/demo_darts_lock.h"
#include "tools/lib/demo_fairground_data.h"
#include "tools/lib/sound_bank_writer.h"

std::string WriteBankInfo(const std::vector<BankInfoLine>& banks) {
  std::string out = "# bank file\tkind\toption\n";
  for (const BankInfoLine& b : banks) {
    out += b.file + "\t" + b.kind;
    // The tab goes with the option, so a line without one has two fields and no trailing tab.
    if (!b.option.empty()) out += "\t" + b.option;
    out += "\r\n";
  }
  return out;
}

std::string WriteTabTable(const std::string& comment,
                          const std::vector<std::vector<std::string>>& records) {
  std::string out = "#" + comment + "\n";
  for (const auto& r : records) {
    // Tabs go between fields only, and an empty field keeps its place: {"a", "", "b"} has two tabs
    // in a row.
    for (size_t i = 0; i < r.size(); ++i) out += (i ? "\t" : "") + r[i];
    out += "\r\n";
  }
  return out;
}

namespace {
// Minutes are padded, hours are not: 7 and 5 give 7:05.
std::string Time(int hour, int minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", hour, minute);
  return text;
}
// %g keeps six significant digits, so 0.6f prints as 0.6 and not as the longer decimal it becomes
// when widened to double.
std::string Float(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}
}  // namespace

std::string WriteTriggerEmitters(const std::vector<TriggerEmitterLine>& lines) {
  std::string out = "# trigger\tarea\tsound\tweather\n";
  for (const TriggerEmitterLine& l : lines)
    out += l.trigger + "\t" + l.area + "\t" + l.sound + "\t" + l.weather + "\n";
  return out;
}

std::string WriteAmbience(const std::vector<AmbienceLine>& lines) {
  std::string out = "# place\tstream\tvolume\tstart\tend\tfade in\tfade out\tletters\n";
  for (const AmbienceLine& l : lines)
    out += l.place + "\t" + l.stream + "\t" + Float(l.volume) + "\t" +
           Time(l.startHour, l.startMinute) + "\t" + Time(l.endHour, l.endMinute) +
           "\tin:" + std::to_string(l.fadeIn) + "\tout:" + std::to_string(l.fadeOut) + "\t" +
           l.letters + "\n";
  return out;
}

std::string WriteReverb(const std::vector<ReverbLine>& lines) {
  std::string out = "# area\t[trigger\t]preset\tstart\tend\n";
  for (const ReverbLine& l : lines) {
    out += l.area + "\t";
    // An empty trigger removes its column instead of leaving it blank, so the preset is the second
    // or the third field. {"Boys_Dorm", "", "Room"} gives Boys_Dorm, Room, 0:00, 23:59.
    if (!l.trigger.empty()) out += l.trigger + "\t";
    out += l.preset + "\t" + Time(l.startHour, l.startMinute) + "\t" +
           Time(l.endHour, l.endMinute) + "\n";
  }
  return out;
}

bool WriteDemoAudioConfig(const std::string& root) {
  const std::string folder = root + "/Audio/CONFIG";
  // The parent comes first, as the second folder lies inside it; || stops at the first failure.
  if (!plat::MakeFolder(root + "/Audio") || !plat::MakeFolder(folder)) {
    plat::Log("demo data: cannot create '%s'", folder.c_str());
    return false;
  }
  const std::string townClockBank =
      std::string("EMITTERS\\MainMap\\") + kTownClockBankName + ".bnk";
  const std::string bankInfo =
      WriteBankInfo({{std::string("OBJECTS\\") + kDemoSoundBankName + ".bnk", "STATIC", ""},
                     {std::string("MINIGAME\\") + kEngClassBankName + ".bnk", "MANUAL", ""},
                     {std::string("MINIGAME\\") + kBioClassBankName + ".bnk", "MANUAL", ""},
                     {std::string("MINIGAME\\") + kGeoClassBankName + ".bnk", "MANUAL", ""},
                     {std::string("MINIGAME\\") + kMthClassBankName + ".bnk", "MANUAL", ""},
                     {std::string("MINIGAME\\") + kArtClassBankName + ".bnk", "MANUAL", ""},
                     {std::string("MINIGAME\\") + kDemoCabinetBank + ".bnk", "MANUAL", ""},
                     {std::string("MINIGAME\\") + kDemoDartsBank + ".bnk", "MANUAL", ""},
                     {std::string("MINIGAME\\") + kDemoLockBank + ".bnk", "MANUAL", ""},
                     {std::string("MINIGAME\\") + kDemoLawnBank + ".bnk", "MANUAL", ""},
                     {townClockBank, "MANUAL", ""}});
  // Shared by the four tables that have no demo records.
  const std::string empty = "# none\n";
  const std::string triggerAmbience =
      WriteAmbience({{kDemoYardAmbienceTrigger, kDemoAmbienceBed, 0.6f, 0, 0, 23, 59, 1000, 1000}});
  const std::string areaAmbience =
      WriteAmbience({{"Boys_Dorm", kDemoAmbienceBed, 0.3f, 0, 0, 23, 59, 500, 500}});
  const std::string reverb = WriteReverb({{"Boys_Dorm", "", "Room"}});
  const std::string triggerEmitters = WriteTriggerEmitters({});
  // The pairs hold references to the texts, which is why those are named locals that outlive the
  // loop.
  for (const auto& [name, text] :
       {std::pair<const char*, const std::string&>{"bankinfo.txt", bankInfo},
        {"trigbank.txt", empty},
        {"areabank.txt", empty},
        {"missbank.txt", empty},
        {"weather.txt", empty},
        {"Triggers.txt", triggerAmbience},
        {"AreaAmbi.txt", areaAmbience},
        {"revxbox.txt", reverb},
        {"trigemit.txt", triggerEmitters}}) {
    const std::string path = folder + "/" + name;
    // The first failure ends the loop; files already written stay in place.
    if (!plat::WriteFileAtomic(path, text.data(), text.size())) {
      plat::Log("demo data: cannot write '%s'", path.c_str());
      return false;
    }
  }
  return true;
}
