/*
 * Keeps the list of sound banks and decides which are resident, loading and unloading them through
 * the sound script system. ReadBankInfo must run first, since the trigger, area, mission and
 * weather lists store indices into its result. Update then works the load queue, the weather bank
 * and the due releases, while ChangeArea throws out the non-static banks and restores what the new
 * area needs. Missions, triggers, timed requests and manual callers share one reference count per
 * bank, and dropping the last reference unloads it. An asynchronous load takes a bank object at
 * once or waits in a queue served from its head.
 */
#include "audio/bank_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/core/const_name_hash.h"
#include "app/core/file_buffer.h"
#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "audio/banks/sound_script.h"
#include "audio/volume_rules.h"
#include "platform/log.h"
#include "platform/overlapped_file.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/region/triggers.h"

namespace {
// Bank lists are numbered across every manager, so an index kept with one number is never
// taken for another manager's list.
uint32_t g_lastBankList = 1;

// Counts a terminator as well, so SplitLines keeps 255 characters of a longer line.
constexpr uint32_t kLineLimit = 256;
// How long the queue may go without a change before Update gives up on its head.
constexpr uint32_t kQueueTimeoutMs = 4000;
// Update releases nothing and leaves the trigger banks alone until the queue is empty and has been
// still for this long, so unloads don't mix with a burst of loads.
constexpr uint32_t kQuietTimeMs = 1500;
// A timed request survives an area change when it has more than this left to run.
constexpr uint32_t kAreaKeepMs = 6000;
// A weapon bank stays this long after DeferWeaponBankRelease accepts its release.
constexpr uint32_t kWeaponReleaseMs = 3000;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

// The text's lines, each cut at 255 characters, split at tabs.
struct Line {
  // The whole line without its line ending; readers test its first character and length before
  // they look at the fields.
  std::string text;
  std::vector<std::string> fields;
};
// Reads size bytes and needs no terminator. "a\tb\r\n" gives one line with the fields "a" and "b";
// a final newline adds no extra line, while an empty line in between is kept with one empty field.
std::vector<Line> SplitLines(const char* text, uint32_t size) {
  std::vector<Line> lines;
  if (!text) return lines;
  uint32_t i = 0;
  while (i < size) {
    uint32_t end = i;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + i, end - i);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    // An embedded zero byte ends the line, as it would for a C string.
    if (const size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    if (line.size() >= kLineLimit) line.resize(kLineLimit - 1);
    Line l;
    l.text = line;
    size_t start = 0;
    // Runs at least once, so each line has a first field, and two tabs in a row give an empty
    // field that keeps the later columns in place.
    for (;;) {
      const size_t tab = line.find('\t', start);
      l.fields.push_back(
          line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    lines.push_back(std::move(l));
    i = end + 1;
  }
  return lines;
}

// A missing column reads as empty, so the readers needn't check how many fields a line has.
std::string Field(const Line& l, size_t i) { return i < l.fields.size() ? l.fields[i] : ""; }

// A whole configuration file; a missing one reads as empty.
std::string LoadText(const char* name) {
  CFileBuffer buffer;
  if (!buffer.LoadFile(name)) return {};
  return std::string(reinterpret_cast<const char*>(buffer.data), buffer.size);
}

struct KindName {
  const char* name;
  uint32_t kind;
};
constexpr KindName kKinds[] = {{"STATIC", kBankStatic},
                               {"MISSION", kBankMission},
                               {"AREA", kBankArea},
                               {"TRIGGER", kBankTrigger},
                               {"MANUAL", kBankManual},
                               {"AREAFORCELOAD", kBankAreaForceLoad},
                               {"MISSIONFORCELOAD", kBankMissionForceLoad}};

// Ignores case; a name outside the table gives kBankKindNone, and the bank stays in the list with
// that kind.
uint32_t KindOf(const std::string& name) {
  for (const KindName& k : kKinds)
    if (strcasecmp(k.name, name.c_str()) == 0) return k.kind;
  return kBankKindNone;
}

// The first area code whose shell name equals the text, or -1. Codes without a name are passed
// over.
int32_t AreaCode(const std::string& name, bool ignoreCase) {
  for (int32_t code = 0; code < kAreaCodes; ++code) {
    const char* n = svc::Shell().AreaName(code);
    if (!n) continue;
    if (ignoreCase ? strcasecmp(n, name.c_str()) == 0 : name == n) return code;
  }
  return -1;
}

int32_t GameArea() { return GetCurrentArea(); }

// Whether a trigger of the pool holds the point; exists is false for none.
bool InsideTrigger(int32_t index, const CVector& point, bool* exists) {
  const Trigger* t = index >= 0 ? GetTriggerByIndex(index) : nullptr;
  *exists = t != nullptr;
  return t && t->IsPointInside(point);
}

// Decides where UpdateWeatherBank reads the weather table and asks for the season's footstep
// banks.
bool IsOutdoorArea(int32_t code) { return code == 0 || code == 42 || code == 43; }

void BankPathOf(const char* name, char* out, size_t size) {
  std::snprintf(out, size, "audio\\xact\\%s.sea", name);
}

}  // namespace

// Turns an index into a record, with null for -1 or anything past the end. The pointer lasts only
// until m_banks is cleared or grows.
BankRecord* cSNDBankManager::Bank(int32_t bank) {
  return bank >= 0 && bank < BankCount() ? &m_banks[static_cast<size_t>(bank)] : nullptr;
}
const BankRecord* cSNDBankManager::Bank(int32_t bank) const {
  return bank >= 0 && bank < BankCount() ? &m_banks[static_cast<size_t>(bank)] : nullptr;
}

// ---- bankinfo.txt ----

void cSNDBankManager::InitBankArray() {
  const std::string text = LoadText("Audio\\CONFIG\\bankinfo.txt");
  ReadBankInfo(text.data(), static_cast<uint32_t>(text.size()));
  OpenBankFiles();
}

// Rebuilds the list from the text and gives it a new number. The area, mission, trigger and
// weather readers must run again afterwards, because their bank indices refer to the list that was
// current when they ran.
void cSNDBankManager::ReadBankInfo(const char* text, uint32_t size) {
  // The records own their handles, so these are closed before the list that holds them is cleared.
  for (BankRecord& r : m_banks)
    if (r.fileHandle != -1) plat::CloseOverlappedFile(r.fileHandle);
  m_banks.clear();
  m_lodGroups.clear();
  std::vector<int32_t> candidates;
  for (const Line& l : SplitLines(text, size)) {
    if (l.text.empty() || l.text[0] == '#' || l.text[0] == '\t' || l.text.size() < 7) continue;
    BankRecord r;
    // The name loses its last four characters, is put in capitals and then loses its folder:
    // "Weapons\Bat.bnk" becomes "WEAPONS\BAT" and then "BAT". A field of fewer than four
    // characters leaves an empty name.
    std::string name = Field(l, 0).substr(0, kBankNameLength - 1);
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const size_t slash = name.find_last_of("\\/"); slash != std::string::npos)
      name = name.substr(slash + 1);
    std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
    if (strcasecmp(Field(l, 2).c_str(), "lod") == 0) {
      if (candidates.size() < static_cast<size_t>(kLodCandidates)) {
        r.flags |= kBankLodMember;
        // The record is pushed further down, so the present size is the index it will get.
        candidates.push_back(static_cast<int32_t>(m_banks.size()));
      } else {
        plat::Log("audio: more than %d level-of-detail banks; %s is not one", kLodCandidates,
                  r.name);
      }
    }
    r.kind = KindOf(Field(l, 1)) & 0x1F;
    m_banks.push_back(r);
  }
  // The new number makes earlier name answers stale. It has to come before the crowd bank lookup
  // below, which stores its answer under the current number.
  m_bankList = ++g_lastBankList;
  // Clears pending weapon releases but keeps the table's size, which WeaponEntryOf sets from the
  // model range.
  m_weapons.assign(m_weapons.size(), WeaponEntry{});
  OrderLods(candidates);
  // One flag per bank, so a fresh list may log each failed load once more.
  m_failedLogged.assign(m_banks.size(), 0);
  m_crowdBank = FindBankByFileName("MISSION\\Crowd.bnk");
  m_areaMatrix.assign((kAreaCodes + 1) * m_banks.size() / 8 + 1, 0);
}

// Groups level-of-detail banks whose names agree up to the first digit or dot. With CROWD1, PIANO1
// and CROWD2 the first pass uses a prefix of five characters and takes CROWD1 and CROWD2; PIANO1
// then forms a group of its own.
void cSNDBankManager::OrderLods(const std::vector<int32_t>& candidates) {
  std::vector<bool> grouped(candidates.size(), false);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (grouped[i]) continue;
    grouped[i] = true;
    const char* first = m_banks[static_cast<size_t>(candidates[i])].name;
    const size_t prefix = std::strcspn(first, "0123456789.");
    std::vector<int32_t> members = {candidates[i]};
    for (size_t j = 0; j < candidates.size(); ++j) {
      if (grouped[j]) continue;
      const char* last = m_banks[static_cast<size_t>(members.back())].name;
      if (strncasecmp(last, m_banks[static_cast<size_t>(candidates[j])].name, prefix) == 0) {
        grouped[j] = true;
        members.push_back(candidates[j]);
      }
    }
    // The order inside a group matters: ResolveLOD and CompareLOD treat an earlier member as able
    // to stand in for a later one.
    std::stable_sort(members.begin(), members.end(), [this](int32_t a, int32_t b) {
      return strcasecmp(m_banks[static_cast<size_t>(a)].name,
                        m_banks[static_cast<size_t>(b)].name) < 0;
    });
    // Unused places hold -1, which ends a walk over the group. Members past kLodGroupSize are left
    // out after sorting, so those with the last names go.
    std::array<int16_t, kLodGroupSize> group;
    group.fill(-1);
    for (size_t k = 0; k < members.size() && k < static_cast<size_t>(kLodGroupSize); ++k)
      group[k] = static_cast<int16_t>(members[k]);
    m_lodGroups.push_back(group);
  }
}

// Opens each bank twice: the overlapped handle stays in the record, while the plain file serves
// only to read the header word and the size and is closed again.
void cSNDBankManager::OpenBankFiles() {
  for (BankRecord& r : m_banks) {
    char path[256];
    BankPathOf(r.name, path, sizeof path);
    const char* full = FileMakeMediaPath(path);
    r.fileHandle = full ? plat::OpenOverlappedFile(full) : -1;
    FileHandle file = FileOpen(path, "rb");
    // A bank whose file won't open stays in the list, with its header word and size untouched, so
    // the indices of later banks don't shift.
    if (!file) continue;
    uint8_t header[16] = {};
    // The word sits at byte 8 and is copied only when all 16 bytes arrived, so a short file can't
    // supply half a value.
    if (FileRead(file, header, sizeof header) == sizeof header)
      std::memcpy(&r.headerWord, header + 8, sizeof r.headerWord);
    FileSeek(file, 0, kFileSeekEnd);
    const int64_t end = FileTell(file);
    // The size field is 32 bits wide; a failed position query or a larger file gives -1.
    r.fileSize = end >= 0 && end <= INT32_MAX ? static_cast<int32_t>(end) : -1;
    FileClose(file);
  }
}

const int16_t* cSNDBankManager::LodGroup(int32_t group) const {
  return group >= 0 && group < LodGroupCount() ? m_lodGroups[static_cast<size_t>(group)].data()
                                               : nullptr;
}

// Finds a bank by file name, ignoring folder, case and the last four characters. Answers are kept
// in a small table of two-entry sets, and misses are kept too, so repeated lookups of an absent
// bank skip the search as well.
int32_t cSNDBankManager::FindBankByFileName(const char* fileName) const {
  if (!fileName || !*fileName) return -1;
  // A slash counts as a folder mark only when the name has no backslash.
  const char* base = std::strrchr(fileName, '\\');
  if (!base) base = std::strrchr(fileName, '/');
  base = base ? base + 1 : fileName;
  const size_t length = std::strlen(base);
  // With four characters or fewer nothing would remain as a stem, and an empty stem would match
  // the first bank in the list.
  if (length <= 4) return -1;
  // The answer depends only on the name's stem and the list.
  const size_t stem = length - 4;
  // Stays null for a stem too long for the table; such a name is searched for on each call.
  NameAnswer* kept = nullptr;
  if (stem < sizeof(NameAnswer::stem)) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < stem; ++i) h = (h ^ static_cast<uint8_t>(base[i])) * 16777619u;
    const uint32_t set = (h ^ (h >> 15)) % kNameAnswerSets;
    for (uint8_t way = 0; way < 2; ++way) {
      const NameAnswer& a = m_nameAnswers[set][way];
      // The list number guards against answers from an earlier list. The bytes are compared with
      // case, so "Bat" and "BAT" take separate entries but lead to the same bank.
      if (a.list == m_bankList && a.length == stem && std::memcmp(a.stem, base, stem) == 0) {
        m_nameAnswerLast[set] = way;
        return a.bank;
      }
    }
    // Of the two ways, the one not used last is overwritten; if way 0 answered last, way 1 is
    // replaced.
    const uint8_t way = static_cast<uint8_t>(m_nameAnswerLast[set] ^ 1u);
    m_nameAnswerLast[set] = way;
    kept = &m_nameAnswers[set][way];
  }
  int32_t found = -1;
  // Only the stem's length is compared, so a bank whose longer name begins with the stem matches
  // too, and the earliest in the list wins. For "weapons\bat.bnk" three characters are compared.
  for (int32_t i = 0; i < BankCount(); ++i)
    if (strncasecmp(m_banks[static_cast<size_t>(i)].name, base, stem) == 0) {
      found = i;
      break;
    }
  if (kept) {
    kept->list = m_bankList;
    kept->length = static_cast<uint8_t>(stem);
    std::memcpy(kept->stem, base, stem);
    kept->bank = found;
  }
  return found;
}

namespace {
// Which model-index list slots each weapon bank serves; tested in order.
struct WeaponBankBinding {
  const char* bank;
  const int32_t* models[6];
};
const WeaponBankBinding kWeaponBanks[] = {
    {"weapons\\slingsht.bnk", {&MI_slingshot, &MI_supersling}},
    {"weapons\\chrybmb.bnk", {&MI_cherryb, &MI_Detonator, &MI_fire_inv}},
    {"weapons\\spudgun.bnk", {&MI_spudg, &MI_SuperSpudG, &MI_WPCannon}},
    {"weapons\\wtrbln.bnk", {&MI_WBalloon}},
    {"weapons\\banana.bnk", {&MI_Banana}},
    {"weapons\\btlrokt.bnk", {&MI_brocketlauncher}},
    {"weapons\\egg.bnk", {&MI_eggproj}},
    {"weapons\\stinkbmb.bnk", {&MI_stinkbomb}},
    {"mission\\camera.bnk", {&MI_WCamera, &MI_WDigCam}},
    {"weapons\\spraycan.bnk", {&MI_spraycan}},
    {"weapons\\apple.bnk", {&MI_apple}},
    {"weapons\\bat.bnk",
     {&MI_bat, &MI_cricket, &MI_twobyfour, &MI_Billyclb, &MI_JBroom, &MI_Wmallet}},
    {"objects_2\\umbrela.bnk", {&MI_Umbrella}},
    {"weapons\\lure02.bnk", {&MI_dart_2}},
    {"weapons\\lure01.bnk", {&MI_dart}},
    {"weapons\\brick.bnk", {&MI_brick}},
    {"weapons\\lid.bnk", {&MI_lid, &MI_Psheild, &MI_Wtray}},
    {"weapons\\newsp.bnk", {&MI_newsroll}},
    {"weapons\\snoball.bnk", {&MI_snowball}},
    {"weapons\\yardstk.bnk", {&MI_yardstick}},
    {"OBJECTS\\FireExt.bnk", {&MI_fireexting}},
    {"weapons\\SledgHmr.bnk", {&MI_sledgehammer}},
    {"weapons\\KickMe.bnk", {&MI_kickme}},
    {"minigame\\beeball.bnk", {&MI_dodgeball}},
    {"minigame\\soccer.bnk", {&MI_anifooty}},
    {"weapons\\marbles.bnk", {&MI_bagmrbls}},
    {"OBJECTS_2\\Books.bnk",
     {&MI_textbook, &MI_charSheet, &MI_W_diary, &MI_teddybear, &MI_W_TPRoll}},
    {"objects\\plate.bnk", {&MI_dec_plate, &MI_Wdish}},
    {"objects\\pVase.bnk", {&MI_pvase_proj, &MI_plantpot}},
    {"minigame\\snowShvl.bnk", {&MI_snowshwl}},
    {"weapons\\socrball.bnk", {&MI_socball}},
    {"objects\\pedrats.bnk", {&MI_w_deadrat}},
    {"mission\\brush.bnk", {&MI_Wbrush}},
    {"objects\\frisbee.bnk", {&MI_Wfrisbee}},
    {"objects\\football.bnk", {&MI_wftball}},
    {"OBJECTS_3\\FtBallXp.bnk", {&MI_WFtBomb}},
    {"objects\\tennis.bnk", {&MI_wtennis}},
    {"weapons\\pipe.bnk", {&MI_leadpipe}},
    {"weapons\\itch.bnk", {&MI_W_Itch}},
    {"weapons\\spraygun.bnk", {&MI_poisonspray}},
    {"weapons\\candy.bnk", {&MI_W_Candy}},
    {"weapons\\RbBndBal.bnk", {&MI_RBandBall}},
};
}  // namespace

// The bank's index for a weapon model, or -1 when no row serves it or the row's bank isn't in the
// list. Negative models are refused first, so they can't match a variable that holds a negative
// value.
int32_t cSNDBankManager::GetWeaponBank(int32_t modelIndex) const {
  if (modelIndex < 0) return -1;
  for (const WeaponBankBinding& b : kWeaponBanks)
    for (const int32_t* model : b.models)
      if (model && *model == modelIndex) return FindBankByFileName(b.bank);
  return -1;
}

// Walks the same table as GetWeaponBank but doesn't consult the bank list, so a name can come back
// for a bank that isn't registered.
const char* cSNDBankManager::WeaponBankFileName(int32_t modelIndex) {
  if (modelIndex < 0) return nullptr;
  for (const WeaponBankBinding& b : kWeaponBanks)
    for (const int32_t* model : b.models)
      if (model && *model == modelIndex) return b.bank;
  return nullptr;
}

// Finds the release timer of a weapon model, or null outside the weapon range. With a range of 300
// to 419 the table has 120 entries and model 302 uses entry 2.
cSNDBankManager::WeaponEntry* cSNDBankManager::WeaponEntryOf(int32_t modelIndex) {
  const ModelIndexRange& range = CModelInfo::ms_weaponRange;
  if (!range.Contains(modelIndex)) return nullptr;
  // The weapon range is known once the model definitions are read, which
  // may follow the bank registry's load.
  const size_t count = static_cast<size_t>(range.last - range.first + 1);
  // A changed range resets the whole table, pending releases included, because the old positions
  // would belong to other models.
  if (m_weapons.size() != count) m_weapons.assign(count, WeaponEntry{});
  return &m_weapons[static_cast<size_t>(modelIndex - range.first)];
}

// Picks the bank that answers for this one: the earliest loaded member of its group, looking no
// further than the bank itself. In a group A, B, C a request for B gives A if A is loaded and
// otherwise B, even when C is loaded.
int32_t cSNDBankManager::ResolveLOD(int32_t bank) const {
  const BankRecord* r = Bank(bank);
  if (!r || !(r->flags & kBankLodMember)) return bank;
  for (const auto& group : m_lodGroups) {
    if (std::find(group.begin(), group.end(), bank) == group.end()) continue;
    for (int16_t member : group) {
      if (member < 0) break;
      if (m_banks[static_cast<size_t>(member)].flags & kBankLoaded) return member;
      if (member == bank) break;
    }
    return bank;
  }
  // Reached by a flagged bank that found no place in a full group; it stands for itself.
  return bank;
}

// Also true when an earlier member of the bank's group is loaded in its place. An index of -1
// gives false, so a failed name lookup can be passed straight in.
bool cSNDBankManager::IsBankLoaded(int32_t bank) const {
  const BankRecord* r = Bank(ResolveLOD(bank));
  return r && (r->flags & kBankLoaded);
}

// Whether two banks can stand in for each other. The order is -1 when a comes before b in their
// group, 1 when it comes after, and 0 for the same bank or unrelated ones.
bool cSNDBankManager::CompareLOD(int32_t a, int32_t b, int32_t* order) const {
  if (order) *order = 0;
  if (a == b) return a >= 0;
  for (const auto& group : m_lodGroups) {
    const auto ia = std::find(group.begin(), group.end(), a);
    const auto ib = std::find(group.begin(), group.end(), b);
    if (a < 0 || b < 0 || ia == group.end() || ib == group.end()) continue;
    if (order) *order = ia > ib ? 1 : -1;
    return true;
  }
  return false;
}

// ---- trigbank.txt, areabank.txt, missbank.txt, weather.txt ----

void cSNDBankManager::LoadTriggerBankFile() {
  const std::string text = LoadText("audio\\CONFIG\\trigbank.txt");
  ReadTriggerBanks(text.data(), static_cast<uint32_t>(text.size()));
}

// Replaces the trigger lists of all areas. Each entry starts as not entered, so UpdateTriggerBanks
// takes a reference when it next finds the listener inside.
void cSNDBankManager::ReadTriggerBanks(const char* text, uint32_t size) {
  for (auto& list : m_triggerBanks) list.clear();
  for (const Line& l : SplitLines(text, size)) {
    if (l.text.empty() || l.text[0] == '#' || l.text.size() < 8) continue;
    const uint32_t key = ComputeNameHash(Field(l, 0).c_str());
    // Registered before the bank and area are checked, so even a line that is then skipped makes
    // its trigger known.
    cSNDAudioManager::RegisterTrigger(key);
    const int32_t area = AreaCode(Field(l, 1), false);
    const int32_t bank = FindBankByFileName(Field(l, 2).c_str());
    // An unknown bank ends the reading here, whereas an unknown area below costs just its own
    // line.
    if (bank < 0) {
      plat::Log("audio: trigger bank list stops at unknown bank \"%s\"", Field(l, 2).c_str());
      break;
    }
    if (area < 0) {
      plat::Log("audio: trigger bank line for unknown area \"%s\" skipped", Field(l, 1).c_str());
      continue;
    }
    m_triggerBanks[area].push_back({static_cast<int16_t>(bank), 0, key});
  }
}

void cSNDBankManager::LoadAreaBankFile() {
  const std::string text = LoadText("Audio\\CONFIG\\areabank.txt");
  ReadAreaBanks(text.data(), static_cast<uint32_t>(text.size()));
}

// Fills a table of bits, one row per area and one column per bank. The row length is the current
// bank count, so the banks must be read first.
void cSNDBankManager::ReadAreaBanks(const char* text, uint32_t size) {
  m_areaMatrix.assign((kAreaCodes + 1) * m_banks.size() / 8 + 1, 0);
  for (const Line& l : SplitLines(text, size)) {
    if (l.text.empty() || l.text[0] == '#' || l.text.size() < 7) continue;
    const int32_t area = AreaCode(Field(l, 0), true);
    if (area < 0) continue;
    const int32_t bank = FindBankByFileName(Field(l, 1).c_str());
    if (bank < 0) {
      plat::Log("audio: area bank list stops at unknown bank \"%s\"", Field(l, 1).c_str());
      break;
    }
    // With 100 banks, bank 5 in area 2 is bit 205, which is bit 5 of byte 25. IsAreaBank has to
    // use the same sum.
    const size_t bit = static_cast<size_t>(bank) + static_cast<size_t>(area) * m_banks.size();
    m_areaMatrix[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
}

// Accepts kAreaCodes as an area too: the table has a row for it that ReadAreaBanks never fills, so
// the answer there is false.
bool cSNDBankManager::IsAreaBank(int32_t area, int32_t bank) const {
  if (area < 0 || area > kAreaCodes || bank < 0 || bank >= BankCount()) return false;
  const size_t bit = static_cast<size_t>(bank) + static_cast<size_t>(area) * m_banks.size();
  return bit / 8 < m_areaMatrix.size() && (m_areaMatrix[bit / 8] >> (bit % 8)) & 1;
}

void cSNDBankManager::LoadMissionBankFile() {
  const std::string text = LoadText("Audio\\CONFIG\\missbank.txt");
  ReadMissionBanks(text.data(), static_cast<uint32_t>(text.size()));
}

// Gathers each mission's lines into one record with a list to load and a list to unload. A leading
// '-' marks a bank to drop for the mission's length, as in "-crowd.bnk".
void cSNDBankManager::ReadMissionBanks(const char* text, uint32_t size) {
  m_missions.clear();
  for (const Line& l : SplitLines(text, size)) {
    if (l.text.empty() || l.text[0] == '#' || l.text.size() < 7) continue;
    const int32_t mission = svc::Story().FindMission(ComputeNameHash(Field(l, 0).c_str()));
    if (mission < 0) continue;
    const std::string name = Field(l, 1);
    const bool unload = !name.empty() && name[0] == '-';
    const int32_t bank = FindBankByFileName(unload ? name.c_str() + 1 : name.c_str());
    // Only static banks can be dropped for a mission, since OnMissionEnd takes a reference and
    // loads them again at once.
    if (unload && (bank < 0 || m_banks[static_cast<size_t>(bank)].kind != kBankStatic)) continue;
    auto it = std::find_if(m_missions.begin(), m_missions.end(),
                           [mission](const MissionBanks& m) { return m.mission == mission; });
    // The record is made before the bank is checked, so a mission whose banks are all unknown is
    // still found, with empty lists.
    if (it == m_missions.end()) {
      MissionBanks m;
      m.mission = mission;
      m_missions.push_back(m);
      it = m_missions.end() - 1;
    }
    if (bank < 0) continue;
    int16_t& count = unload ? it->unloadCount : it->loadCount;
    int16_t* list = unload ? it->unload : it->load;
    if (count < kMissionBankLimit)
      list[count++] = static_cast<int16_t>(bank);
    else
      plat::Log("audio: mission %d lists more than %d banks; \"%s\" dropped", mission,
                kMissionBankLimit, name.c_str());
  }
}

// The pointer goes into m_missions and is good until the mission file is read again or the manager
// shuts down.
const MissionBanks* cSNDBankManager::FindMissionBanks(int32_t mission) const {
  for (const MissionBanks& m : m_missions)
    if (m.mission == mission) return &m;
  return nullptr;
}

void cSNDBankManager::LoadWeatherBankFile() {
  const std::string text = LoadText("Audio\\CONFIG\\weather.txt");
  ReadWeatherBanks(text.data(), static_cast<uint32_t>(text.size()));
}

// Fills the table of season and weather; a later line for the same pair replaces the earlier one,
// and pairs without a line keep the default record.
void cSNDBankManager::ReadWeatherBanks(const char* text, uint32_t size) {
  static const char* const kSeasonNames[kSeasons] = {"summer", "fall", "winter", "spring"};
  static const char* const kWeatherNames[kWeatherTypes] = {"sunny", "cloudy",     "rainy",
                                                           "foggy", "ExtraSunny", "hurricane"};
  for (WeatherBank& w : m_weather) w = WeatherBank{};
  const auto indexOf = [](const char* const* names, int count, const std::string& s) {
    for (int i = 0; i < count; ++i)
      if (strcasecmp(names[i], s.c_str()) == 0) return i;
    return -1;
  };
  for (const Line& l : SplitLines(text, size)) {
    if (l.text.empty() || l.text[0] == '#' || l.text.size() < 7) continue;
    const int season = indexOf(kSeasonNames, kSeasons, Field(l, 0));
    const int weather = indexOf(kWeatherNames, kWeatherTypes, Field(l, 1));
    if (season < 0 || weather < 0) continue;
    const int32_t bank = FindBankByFileName(Field(l, 2).c_str());
    if (bank < 0) continue;
    // With six weather types, winter and foggy land at 2 * 6 + 3 = 15. GetWeatherBank uses the
    // same layout.
    m_weather[season * kWeatherTypes + weather] = {
        cSNDAudioManager::GetSoundId(Field(l, 3).c_str()), static_cast<int16_t>(bank)};
  }
}

WeatherBank cSNDBankManager::GetWeatherBank(int32_t season, int32_t weather) const {
  if (season < 0 || season >= kSeasons || weather < 0 || weather >= kWeatherTypes) return {};
  return m_weather[season * kWeatherTypes + weather];
}

const std::vector<TriggerBankEntry>& cSNDBankManager::TriggerBanks(int32_t area) const {
  static const std::vector<TriggerBankEntry> kNone;
  return area >= 0 && area < kAreaCodes ? m_triggerBanks[area] : kNone;
}

// ---- residency ----

int32_t cSNDBankManager::GameAreaCode() { return GameArea(); }

// Works the index out from the record's address, so the slots' records must point into m_banks and
// the vector mustn't grow while a slot is in use.
int32_t cSNDBankManager::LoadedSlotBank(int32_t slot) const {
  if (slot < 0 || slot >= kLoadedBankSlots || !m_slots[slot].record) return -1;
  return static_cast<int32_t>(m_slots[slot].record - m_banks.data());
}

SoundBankSlot* cSNDBankManager::LoadedSlotObject(int32_t slot) const {
  return slot >= 0 && slot < kLoadedBankSlots ? m_slots[slot].object : nullptr;
}

// Speaks once per bank and list, since a request that is renewed would otherwise log the same
// failure again and again.
void cSNDBankManager::LogFailedLoad(int32_t bank) {
  if (bank < 0 || bank >= BankCount() || m_failedLogged[static_cast<size_t>(bank)]) return;
  m_failedLogged[static_cast<size_t>(bank)] = 1;
  plat::Log("audio: sound bank %s could not be loaded; its sounds stay silent",
            m_banks[static_cast<size_t>(bank)].name);
}

// Loads a bank before returning. True doesn't prove that this very bank is ready: an earlier
// member of its group may be serving for it, or its asynchronous load may still be running. It
// takes no reference; callers do that first.
bool cSNDBankManager::LoadBankNow(int32_t bank) {
  BankRecord* r = Bank(bank);
  if (!r) return false;
  if (IsBankLoaded(bank)) return true;
  if (r->slot != kNoBankSlot) return true;  // an asynchronous load is under way
  SoundScriptSystem& sys = SoundScriptSystem::Get();
  SoundBankSlot* object = sys.LoadBank(bank, false);
  if (!object) {
    LogFailedLoad(bank);
    return false;
  }
  // The synchronous load has ended here, so the bank is marked as loaded without going through the
  // queue in Update.
  r->flags |= kBankLoaded;
  const int32_t slot = sys.GetSlotIndex(object);
  r->slot = static_cast<uint8_t>(slot);
  m_slots[slot] = {r, object};
  return true;
}

// Asks for a bank object and ties it to the record. With fromHead the bank already stands in the
// queue, so it isn't pushed a second time when no object is free.
void cSNDBankManager::StartLoad(int32_t bank, bool fromHead) {
  BankRecord* r = Bank(bank);
  if (!r) return;
  SoundScriptSystem& sys = SoundScriptSystem::Get();
  SoundBankSlot* object = sys.LoadBank(bank, true);
  if (object) {
    const int32_t slot = sys.GetSlotIndex(object);
    r->slot = static_cast<uint8_t>(slot);
    m_slots[slot] = {r, object};
    return;
  }
  // No free bank object: the load waits in the queue for its time-out.
  m_lastQueueChange = Now();
  if (!fromHead) {
    PushLoad(bank);
    // PushLoad marks a new head as waiting to be started. This clears the mark, so Update doesn't
    // start the bank again and the time-out takes it off.
    m_headPending = false;
  }
}

void cSNDBankManager::LoadBankAsync(int32_t bank) {
  // Update passes -2 to start the head of the queue. The mark is cleared first, so each head is
  // started once.
  if (bank == -2) {
    m_headPending = false;
    if (m_queueCount > 0) StartLoad(m_queue[0], true);
    return;
  }
  const BankRecord* r = Bank(bank);
  if (!r) return;
  // While anything waits, new requests join the queue instead of overtaking it.
  if (m_queueCount > 0) {
    PushLoad(bank);
    return;
  }
  if (IsBankLoaded(bank) || r->slot != kNoBankSlot) return;
  StartLoad(bank, false);
}

// Adds a bank unless the queue is full, the bank is already loaded or a queued relative makes it
// needless. Queued B then A, with A earlier in the group, leads to A being loaded; queued A then B
// leaves just A.
void cSNDBankManager::PushLoad(int32_t bank) {
  if (m_queueCount >= kBankLoadQueue || bank < 0 || bank >= BankCount()) return;
  int32_t match = -1, order = 0;
  for (int32_t i = 0; i < m_queueCount; ++i) {
    int32_t o = 0;
    if (CompareLOD(bank, m_queue[i], &o)) {
      match = i;
      order = o;
    }
  }
  if (IsBankLoaded(bank) && match < 0) return;
  if (match >= 0) {
    // An earlier group member takes over the queued one's place. The head is exempt because its
    // load may already be running, so there the new bank is added at the end.
    if (order < 0 && match != 0) {
      m_queue[match] = static_cast<int16_t>(bank);
      return;
    }
    if (!(order < 0 && match == 0)) return;
  }
  m_queue[m_queueCount++] = static_cast<int16_t>(bank);
  if (m_queueCount == 1) m_headPending = true;
}

// Moves the rest up and marks the new head, so the next Update starts it.
void cSNDBankManager::PopHead() {
  if (m_queueCount <= 0) return;
  std::move(m_queue + 1, m_queue + m_queueCount, m_queue);
  --m_queueCount;
  m_headPending = m_queueCount > 0;
}

// Clears all residency state at once, the references included, so whoever still held the bank has
// no claim left afterwards. It doesn't free the bank object; callers do that first, while the slot
// still names it.
void cSNDBankManager::ForgetSlot(int32_t bank) {
  BankRecord* r = Bank(bank);
  if (!r) return;
  if (r->slot < kLoadedBankSlots) m_slots[r->slot] = LoadedSlot{};
  r->slot = kNoBankSlot;
  r->references = 0;
  r->flags &= static_cast<uint8_t>(~(kBankLoaded | kBankLoadCompleted));
}

// Unloads whatever the reference count says; DropReference and UnloadManualBank are the ways that
// respect other holders.
void cSNDBankManager::UnloadBank(int32_t bank) {
  BankRecord* r = Bank(bank);
  if (!r) return;
  // The walk goes backwards, so removing an entry doesn't skip one. It stops before the head,
  // whose load may be under way and which Update removes.
  for (int32_t i = m_queueCount - 1; i >= 1; --i)
    if (m_queue[i] == bank) {
      std::move(m_queue + i + 1, m_queue + m_queueCount, m_queue + i);
      --m_queueCount;
    }
  if (!(r->flags & kBankLoaded) && r->slot == kNoBankSlot) return;
  if (r->slot < kLoadedBankSlots && m_slots[r->slot].object)
    SoundScriptSystem::Get().UnloadBank(m_slots[r->slot].object);
  // An unload also restarts the quiet time, which holds back Update's next round of releases.
  m_lastQueueChange = Now();
  ForgetSlot(bank);
}

// A count already at zero stays there, and the bank is unloaded all the same.
void cSNDBankManager::DropReference(int32_t bank) {
  BankRecord* r = Bank(bank);
  if (!r) return;
  if (r->references > 0) --r->references;
  if (r->references == 0) UnloadBank(bank);
}

// An uncounted load leaves the references alone, so the next release that finds the count at zero
// may unload the bank. The count stops at 255 instead of wrapping to zero.
void cSNDBankManager::LoadManualBank(int32_t bank, bool counted, bool async) {
  BankRecord* r = Bank(bank);
  if (!r) return;
  if (counted && r->references < 255) ++r->references;
  if (async)
    LoadBankAsync(bank);
  else
    LoadBankNow(bank);
}

// Uncounted, it unloads only a bank that nobody holds. The last argument has no effect.
void cSNDBankManager::UnloadManualBank(int32_t bank, bool counted, bool) {
  BankRecord* r = Bank(bank);
  if (!r) return;
  if (counted && r->references > 0) --r->references;
  if (r->references == 0) UnloadBank(bank);
}

// Keeps a bank for a while; callers renew it by asking again. One entry holds one reference
// however often it is renewed, and the later end wins: with 3000 ms left, a new request for 2000
// ms changes nothing.
void cSNDBankManager::RequestBankFor(int32_t bank, uint32_t durationMs, bool sync) {
  BankRecord* r = Bank(bank);
  if (!r) return;
  const uint32_t expiry = Now() + durationMs;
  for (TimedRequest& t : m_timed)
    if (t.active && t.bank == bank) {
      t.expiry = std::max(t.expiry, expiry);
      // A live entry with no references means that the bank was forgotten in the meantime, for
      // example after a failed load, so the reference is taken again and the load retried.
      if (r->references == 0) {
        ++r->references;
        sync ? (void)LoadBankNow(bank) : LoadBankAsync(bank);
      }
      return;
    }
  // When no entry is free the request ends here, without a reference or a load.
  for (int i = kTimedBankRequests - 1; i >= 0; --i) {
    TimedRequest& t = m_timed[i];
    if (t.active) continue;
    if (r->references < 255) ++r->references;
    sync ? (void)LoadBankNow(bank) : LoadBankAsync(bank);
    t = {static_cast<int16_t>(bank), 1, expiry};
    return;
  }
}

void cSNDBankManager::ReleaseTimedBank(int32_t bank) {
  for (TimedRequest& t : m_timed)
    if (t.active && t.bank == bank) {
      // The entry is cleared before the reference goes, so the request can't release it a second
      // time when it runs out.
      t = TimedRequest{};
      DropReference(bank);
      return;
    }
}

void cSNDBankManager::UnloadAllBanks() {
  for (int32_t i = 0; i < BankCount(); ++i) {
    const BankRecord& r = m_banks[static_cast<size_t>(i)];
    if ((r.flags & kBankLoaded) || r.slot != kNoBankSlot) UnloadBank(i);
  }
}

void cSNDBankManager::LoadStaticBanks() {
  for (int32_t i = 0; i < BankCount(); ++i) {
    BankRecord& r = m_banks[static_cast<size_t>(i)];
    if (r.kind != kBankStatic) continue;
    if (r.references < 255) ++r.references;
    LoadBankNow(i);
  }
}

// The unloads come first, so their bank objects are free when the mission's own banks ask for
// some. Each listed bank gets a reference that OnMissionEnd gives back.
void cSNDBankManager::OnMissionStart(int32_t mission) {
  const MissionBanks* m = FindMissionBanks(mission);
  if (!m) return;
  for (int i = 0; i < m->unloadCount; ++i) DropReference(m->unload[i]);
  for (int i = 0; i < m->loadCount; ++i) {
    BankRecord* r = Bank(m->load[i]);
    if (!r) continue;
    if (r->references < 255) ++r->references;
    // Force-load kinds are ready when this returns; the others arrive through the asynchronous
    // path.
    if (r->kind == kBankMissionForceLoad || r->kind == kBankAreaForceLoad)
      LoadBankNow(m->load[i]);
    else
      LoadBankAsync(m->load[i]);
  }
}

// Undoes OnMissionStart: drops the mission's references first, then restores the static banks it
// had released, waiting for each.
void cSNDBankManager::OnMissionEnd(int32_t mission) {
  const MissionBanks* m = FindMissionBanks(mission);
  if (!m) return;
  for (int i = 0; i < m->loadCount; ++i) DropReference(m->load[i]);
  for (int i = 0; i < m->unloadCount; ++i) {
    BankRecord* r = Bank(m->unload[i]);
    if (!r) continue;
    if (r->references < 255) ++r->references;
    LoadBankNow(m->unload[i]);
  }
}

// False while the game is in an area that ChangeArea hasn't handled yet, because the lists in use
// belong to the old one. A key without banks in this area counts as loaded.
bool cSNDBankManager::AreTriggerBanksLoaded(uint32_t triggerKey) const {
  const int32_t area = GameArea();
  if (area != m_currentArea) return false;
  for (const TriggerBankEntry& e : TriggerBanks(area))
    if (e.triggerKey == triggerKey && !IsBankLoaded(e.bank)) return false;
  return true;
}

void cSNDBankManager::Update() {
  // Nothing runs before the first ChangeArea has set an area.
  if (m_currentArea == kNoArea) return;
  // The outfit is checked on one call in ten; the 3000 ms request bridges the calls between.
  if (m_updateCalls++ % 10 == 0 && svc::Peds().PlayerWearingOutfit(ConstNameHash("mascot")))
    RequestBankFor(FindBankByFileName("MISSION\\CowDance.bnk"), 3000, false);
  if (m_queueCount > 0) {
    if (m_headPending) LoadBankAsync(-2);
    const int32_t head = m_queue[0];
    BankRecord* r = Bank(head);
    // The completion flag is turned into the loaded flag here for the queue's head, which then
    // makes room for the next load.
    if (r && (r->flags & kBankLoadCompleted)) {
      r->flags |= kBankLoaded;
      m_lastQueueChange = Now();
      PopHead();
    } else if (Now() - m_lastQueueChange > kQueueTimeoutMs) {
      for (int32_t i = m_queueCount - 1; i >= 1; --i)
        if (m_queue[i] == head) {
          std::move(m_queue + i + 1, m_queue + m_queueCount, m_queue + i);
          --m_queueCount;
        }
      LogFailedLoad(head);
      // A load that started and never finished gives its bank object back.
      if (r && r->slot < kLoadedBankSlots && m_slots[r->slot].object)
        SoundScriptSystem::Get().UnloadBank(m_slots[r->slot].object);
      ForgetSlot(head);
      m_lastQueueChange = Now();
      PopHead();
    }
  }
  // A load the bank layer gave up on (a missing or unreadable file) gives its
  // bank object back at once: its sounds stay silent, the other banks keep
  // their room.
  for (int32_t slot = 0; slot < kLoadedBankSlots; ++slot) {
    LoadedSlot& s = m_slots[slot];
    if (!s.object || s.object->m_state != kSlotFailed) continue;
    // The index is read first because ForgetSlot clears the record it is worked out from.
    const int32_t bank = LoadedSlotBank(slot);
    LogFailedLoad(bank);
    SoundScriptSystem::Get().UnloadBank(s.object);
    ForgetSlot(bank);
  }
  UpdateWeatherBank(false, 0);
  // Everything below may release banks or start trigger loads, so it waits for an empty queue and
  // the quiet time.
  if (m_queueCount > 0 || Now() - m_lastQueueChange < kQuietTimeMs) return;
  for (size_t i = 0; i < m_weapons.size(); ++i) {
    WeaponEntry& w = m_weapons[i];
    if (!w.requested || Now() < w.releaseTime) continue;
    // Turns the table position back into a model index, the reverse of WeaponEntryOf.
    const int32_t bank = GetWeaponBank(CModelInfo::ms_weaponRange.first + static_cast<int32_t>(i));
    if (bank >= 0) UnloadManualBank(bank, true, true);
    w.requested = 0;
  }
  for (TimedRequest& t : m_timed)
    if (t.active && Now() > t.expiry) {
      // Copied out because the entry is cleared before DropReference needs the bank.
      const int32_t bank = t.bank;
      t = TimedRequest{};
      DropReference(bank);
    }
  UpdateTriggerBanks();
}

// Renews the hold on the weather bank and, outdoors, plays its loop and asks for the season's
// footsteps. With force set, or indoors, the table isn't read and the last weather bank is held on
// to. A non-zero value makes the footstep bank load before returning.
void cSNDBankManager::UpdateWeatherBank(bool force, int32_t value) {
  const int32_t previous = m_weatherBank;
  int32_t sound = value;
  bool fromTable = false;
  const bool outdoor = IsOutdoorArea(m_currentArea);
  const int32_t season = svc::Gameplay().SoundSeason();
  if (!force && outdoor && season >= 0) {
    // Row 2 is winter, so forced snow gets the winter sounds in any season. The footstep choice
    // below still follows the season itself.
    const int32_t row = svc::Gameplay().SnowForced() ? 2 : season;
    const WeatherBank w = GetWeatherBank(row, svc::Gameplay().WeatherType());
    m_weatherBank = w.bank;
    sound = w.soundId;
    fromTable = true;
  }
  if (m_weatherBank != -1) {
    // The old bank gives up its timed hold at once instead of running out its 5000 ms.
    if (m_weatherBank != previous && previous != -1) ReleaseTimedBank(previous);
    RequestBankFor(m_weatherBank, 5000, false);
    // Indoors and during an area change the loop is not requested, so it
    // stops; no cue answers the caller's plain value.
    if (fromTable && IsBankLoaded(m_weatherBank))
      cSNDAudioManager::PlayLoop2D(&m_weatherLoop, sound, 0, 2,
                                   static_cast<int32_t>(1024.0f * GetCategoryVolume(4)), 0);
  }
  if (!force && outdoor && season >= 0 && season <= 3) {
    static KeptBank snowFeet, snowballs, otherFeet;
    if (season == 2) {
      RequestBankFor(FindBankKept("FEET\\FeetSnow.bnk", snowFeet), 2000, value != 0);
      RequestBankFor(FindBankKept("Weapons\\SnoBall.bnk", snowballs), 2000, false);
    } else {
      RequestBankFor(FindBankKept("FEET\\FeetExtr.bnk", otherFeet), 2000, value != 0);
    }
  }
}

// Loads and releases the current area's trigger banks by the listener's position. The first pass
// handles exits and the second entries; inTrigger records that an entry holds a reference, so each
// entry takes and returns just one.
void cSNDBankManager::UpdateTriggerBanks() {
  if (m_currentArea < 0 || m_currentArea >= kAreaCodes) return;
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  std::vector<TriggerBankEntry>& list = m_triggerBanks[m_currentArea];
  const auto inside = [&listener](const TriggerBankEntry& e, bool* exists) {
    return InsideTrigger(cSNDAudioManager::GetTriggerIndex(e.triggerKey), listener, exists);
  };
  bool exited = false;
  for (TriggerBankEntry& e : list) {
    if (e.triggerKey == 0) break;
    bool exists = false;
    // A trigger that can't be found doesn't count as left, so its bank stays.
    if (IsBankLoaded(e.bank) && e.inTrigger && !inside(e, &exists) && exists) {
      UnloadManualBank(e.bank, true, true);
      e.inTrigger = 0;
      exited = true;
    }
  }
  // After a release the entries wait for a later call, which comes once the quiet time restarted
  // by an unload has passed.
  if (exited) return;
  if (svc::Peds().PlayerInVehicleAboveLevel()) return;
  for (TriggerBankEntry& e : list) {
    if (e.triggerKey == 0) break;
    if (IsBankLoaded(e.bank)) continue;
    bool exists = false;
    const bool in = inside(e, &exists);
    if (!exists) continue;
    BankRecord* r = Bank(e.bank);
    if (!r) continue;
    // With no references left the bank was forgotten elsewhere, so the old mark is dropped and
    // standing inside counts as a new entry.
    if (r->references == 0) e.inTrigger = 0;
    if (!e.inTrigger && in) {
      if (r->references < 255) ++r->references;
      LoadBankAsync(e.bank);
      e.inTrigger = 1;
    }
  }
}

// Gives back the references of entered triggers, so a later visit starts with clean marks.
void cSNDBankManager::ReleaseAreaTriggerBanks(int32_t area) {
  if (area < 0 || area >= kAreaCodes) return;
  for (TriggerBankEntry& e : m_triggerBanks[area])
    if (e.inTrigger) {
      DropReference(e.bank);
      e.inTrigger = 0;
    }
}

// Swaps the resident banks when the game's area differs from the handled one. The steps depend on
// each other: references are dropped while the old area is still current, running loads end before
// their bank objects go, and the new area is set before the weather and footsteps are chosen.
void cSNDBankManager::ChangeArea() {
  const int32_t area = GameArea();
  if (area == m_currentArea) return;
  m_areaChangeInProgress = true;
  const uint32_t now = Now();
  for (TimedRequest& t : m_timed) {
    if (!t.active) continue;
    const int32_t bank = t.bank;
    // A request with 2000 ms left ends here; one with 8000 ms left stays active and takes its
    // reference again near the end, after the banks are restored.
    if (t.expiry <= now + kAreaKeepMs) t = TimedRequest{};
    DropReference(bank);
  }
  UpdateWeatherBank(true, 0);
  ReleaseAreaTriggerBanks(m_currentArea);
  ReleaseAreaTriggerBanks(area);
  // Waits so that no load is still running when its bank object is unloaded below.
  SoundScriptSystem::Get().WaitForLoads();
  m_queueCount = 0;
  m_headPending = false;
  std::vector<int32_t> forceLoads, loads, unloads;
  std::vector<int32_t> missionForce, mission, manual, areaBanks;
  for (int32_t i = 0; i < BankCount(); ++i) {
    const BankRecord& r = m_banks[static_cast<size_t>(i)];
    if (r.kind == kBankStatic) continue;
    // Noted before anything is forgotten, since ForgetSlot clears both the loaded flag and the
    // count.
    const bool held = (r.flags & kBankLoaded) || r.references > 0;
    if (r.kind == kBankAreaForceLoad && IsAreaBank(area, i)) forceLoads.push_back(i);
    if (r.kind == kBankArea && IsAreaBank(area, i)) areaBanks.push_back(i);
    if (r.kind == kBankMissionForceLoad && held) missionForce.push_back(i);
    if (r.kind == kBankMission && held) mission.push_back(i);
    if (r.kind == kBankManual && held) manual.push_back(i);
    // Trigger banks are unloaded too but get no restore list; UpdateTriggerBanks brings them back
    // once the listener is inside their trigger.
    if ((r.flags & kBankLoaded) || r.slot != kNoBankSlot) unloads.push_back(i);
  }
  for (int32_t bank : unloads) {
    const BankRecord& r = m_banks[static_cast<size_t>(bank)];
    if (r.slot < kLoadedBankSlots && m_slots[r.slot].object)
      SoundScriptSystem::Get().UnloadBank(m_slots[r.slot].object);
  }
  for (int32_t bank : unloads) ForgetSlot(bank);
  const auto restore = [this](const std::vector<int32_t>& banks, bool now) {
    for (int32_t bank : banks) {
      BankRecord& r = m_banks[static_cast<size_t>(bank)];
      if (r.references < 255) ++r.references;
      now ? (void)LoadBankNow(bank) : LoadBankAsync(bank);
    }
  };
  // Force-loaded banks come first and are waited for, so they get bank objects ahead of the
  // asynchronous ones.
  restore(forceLoads, true);
  restore(missionForce, true);
  restore(areaBanks, false);
  restore(mission, false);
  restore(manual, false);
  m_currentArea = area;
  for (TimedRequest& t : m_timed) {
    if (!t.active) continue;
    if (t.expiry > now + kAreaKeepMs) {
      BankRecord* r = Bank(t.bank);
      if (r && r->references < 255) ++r->references;
      LoadBankAsync(t.bank);
    } else {
      t = TimedRequest{};
    }
  }
  // The value 1 makes the season's footstep bank load at once, so it is there when the area change
  // ends.
  UpdateWeatherBank(false, 1);
  m_areaChangeInProgress = false;
}

// Puts off a weapon bank's release by 3000 ms, after which Update drops one reference. True means
// the release was scheduled; false means nothing was, as for an unloaded bank, a bank that isn't
// this model's, or a model whose release is already pending.
bool cSNDBankManager::DeferWeaponBankRelease(int32_t bank, int32_t modelIndex) {
  WeaponEntry* entry = WeaponEntryOf(modelIndex);
  if (!entry) return false;
  WeaponEntry& w = *entry;
  if (w.requested || bank == -1 || bank != GetWeaponBank(modelIndex) || !IsBankLoaded(bank))
    return false;
  w.requested = 1;
  w.releaseTime = Now() + kWeaponReleaseMs;
  return true;
}

// The banks are unloaded first, while the records and slots that lead to their objects still
// exist; only then are the files closed and the list cleared.
void cSNDBankManager::Shutdown() {
  UnloadAllBanks();
  m_weatherLoop.Clear();
  for (auto& list : m_triggerBanks) list.clear();
  m_weapons.clear();
  m_lodGroups.clear();
  m_missions.clear();
  m_areaMatrix.clear();
  for (BankRecord& r : m_banks)
    if (r.fileHandle != -1) plat::CloseOverlappedFile(r.fileHandle);
  m_banks.clear();
  // Clearing the list counts as a new list, so kept name answers can't return an index into the
  // emptied one.
  m_bankList = ++g_lastBankList;
  m_failedLogged.clear();
}

// Shutdown runs first because it needs the slots; the lines below then return the queue, timers
// and area to their starting state, so Update stays idle until the next ChangeArea.
void cSNDBankManager::Reset() {
  Shutdown();
  m_crowdBank = -1;
  m_areaChangeInProgress = false;
  for (LoadedSlot& s : m_slots) s = LoadedSlot{};
  m_lastQueueChange = 0;
  m_queueCount = 0;
  m_headPending = false;
  for (TimedRequest& t : m_timed) t = TimedRequest{};
  m_weatherBank = -1;
  m_currentArea = kNoArea;
  m_updateCalls = 0;
  for (WeatherBank& w : m_weather) w = WeatherBank{};
}

// The one shared manager, built on the first call.
cSNDBankManager& BankManager() {
  static cSNDBankManager manager;
  return manager;
}
