/*
 * Turns two text files into tables in memory: one record of seven values for each ped type, and a
 * list of named sets of 64 values. Both parsers go line by line, skip empty and '#' lines and
 * convert words by position, so the column order is the format. The records live in g_types and
 * the sets in g_stats; until the first load, and again after a release, record and set lookups
 * return null. A reparse matches sets by their order in the text, not by name. A new load replaces
 * the arrays, so pointers handed out before it must not be kept.
 */
#include "peds/ped_stats.h"

#include "app/core/file_buffer.h"
#include "platform/log.h"
#include "services/story_service.h"
#include "world/models/model_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// The position in this list is the faction number, so the order must agree with the kPedType
// constants: "COP" stands at 7 and "PLAYER1" at 13.
const char* const kPedTypeNames[kPedTypeCount] = {
    "PREFECT", "NERD",       "JOCK",     "DROPOUT", "GREASER", "PREPPY",  "STUDENT", "COP",
    "TEACHER", "TOWNPERSON", "SHOPKEEP", "ZELKO",   "DEFAULT", "PLAYER1", "PLAYER2"};

std::unique_ptr<PedTypeRecord[]> g_types;

constexpr uint32_t kPedTypeFileLimit = 16384;
constexpr uint32_t kPedTypeLineLimit = 255;

// Edits the line in place. The record is written only after all eight conversions succeed, so a
// bad line leaves it untouched; when a type is listed twice, the later line wins.
void ParsePedTypeLine(char* line) {
  // sscanf's %s stops only at white space; without this, "COP,10" would be read whole as the name.
  for (char* c = line; *c; ++c)
    if (*c == '\t' || *c == '\r' || *c == ',') *c = ' ';
  const char* p = line;
  while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
  if (!*p || *p == '#') return;
  char name[32] = {};
  float f[5] = {};
  int32_t i6 = 0, i7 = 0;
  // The width 31 leaves room for the terminator in name. A longer name spills its rest into the
  // first number, which normally makes the count fall short of 8.
  if (std::sscanf(p, "%31s %f %f %f %f %f %d %d", name, &f[0], &f[1], &f[2], &f[3], &f[4], &i6,
                  &i7) != 8) {
    plat::Log("ped types: line '%.40s' lacks its eight values; skipped", p);
    return;
  }
  const int32_t type = FindPedTypeByName(name);
  if (type < 0) {
    plat::Log("ped types: unknown type '%s'; line skipped", name);
    return;
  }
  PedTypeRecord& r = g_types[type];
  // The first three values are stored as fiftieths: 100 in the file becomes 2.0. The next two are
  // taken as they stand.
  r.typeValue1 = f[0] / 50.0f;
  r.typeValue2 = f[1] / 50.0f;
  r.typeValue3 = f[2] / 50.0f;
  r.typeValue4 = f[3];
  r.typeValue5 = f[4];
  r.typeValue6 = i7;  // the file gives the two integers the other way round
  r.typeValue7 = i6;
}

// --- statistics ---

enum class Column { Int, Model, ModelOrZero, Weapon, Mission, Style };

// Tells how the word at each stat index is read. An index not listed here is a decimal number, so
// a column of names must be added here or its words would go through strtol.
Column ColumnOf(int32_t index) {
  switch (index) {
    case 0:
      return Column::Model;
    case 17:
      return Column::Style;
    case 40:
    case 45:
    case 49:
    case 53:
    case 57:
      return Column::Weapon;
    case 41:
    case 42:
    case 43:
      return Column::ModelOrZero;
    case 48:
    case 52:
    case 56:
    case 60:
      return Column::Mission;
    default:
      return Column::Int;
  }
}

int32_t ModelIndexOf(const char* name) {
  int32_t index = -1;
  if (!CModelInfo::GetModelInfoByName(name, &index)) return -1;
  return index;
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// Resolves names against what is registered at the time of the call. In the Model and Weapon
// columns an unknown name gives -1, the same as "none" or "unarmed", so the two cases cannot be
// told apart afterwards.
int32_t ConvertWord(int32_t index, const char* word) {
  switch (ColumnOf(index)) {
    case Column::Model:
      return std::strcmp(word, "none") == 0 ? -1 : ModelIndexOf(word);
    // Here a name that does not resolve is stored as 0 instead of -1.
    case Column::ModelOrZero: {
      const int32_t m = ModelIndexOf(word);
      return m < 0 ? 0 : m;
    }
    case Column::Weapon:
      return std::strcmp(word, "unarmed") == 0 ? -1 : ModelIndexOf(word);
    case Column::Mission: {
      if (EqualNoCase(word, "init")) return -1;
      // This index hides the parameter; it receives the mission found by the word's hash.
      int32_t index = -1;
      return svc::Story().MissionIndexForData(ComputeNameHash(word), index) ? index : -1;
    }
    case Column::Style:
      return PedStatsTable::FightingStyle(word);
    case Column::Int:
      break;
  }
  // A word that does not start with a number gives 0, and "12abc" gives 12.
  return static_cast<int32_t>(std::strtol(word, nullptr, 10));
}

// count is the length of sets; with a count of 0, sets is null.
struct StatsHolder {
  std::unique_ptr<PedStatsSet[]> sets;
  int32_t count = 0;
};
std::unique_ptr<StatsHolder> g_stats;

bool IsDataLine(const char* line) { return line && *line && *line != '#'; }

// Copies the next blank-delimited word (at most `cap` - 1 characters; the
// rest of a longer word is skipped) and returns where reading goes on.
const char* NextWord(const char* p, char* out, size_t cap) {
  while (*p == ' ') ++p;
  size_t n = 0;
  while (*p && *p != ' ') {
    // Keeps one place for the terminator: with a cap of 24, a word of 30 characters is cut to 23.
    if (n + 1 < cap) out[n++] = *p;
    ++p;
  }
  out[n] = 0;
  return p;
}

void ParseSet(const char* line, PedStatsSet& set) {
  char word[32];
  const char* p = NextWord(line, set.name, sizeof set.name);
  // The hash is taken from the stored name, so a name cut to 23 characters is hashed in its cut
  // form.
  set.nameKey = static_cast<int32_t>(ComputeNameHash(set.name));
  for (int32_t i = 0; i < kPedStatCount; ++i) {
    p = NextWord(p, word, sizeof word);
    if (!word[0]) break;  // missing words leave the rest as they are
    set.stats[i] = ConvertWord(i, word);
  }
}

// Walks the data lines of the text, calling `fn` with each one.
template <class Fn>
void ForEachDataLine(const char* text, uint32_t size, Fn fn) {
  uint32_t pos = 0;
  while (text && pos < size) {
    uint32_t used = 0;
    const char* line = ReadDataLineFromBuffer(text + pos, size - pos, &used);
    // Stops when the reader consumes nothing, since pos would not advance and the loop would never
    // end.
    if (!line || used == 0) break;
    pos += used;
    if (IsDataLine(line)) fn(line);
  }
}

// Fills the sets in line order. Lines past count are ignored, and with fewer lines than sets the
// last sets keep their values.
void ParseInto(const char* text, uint32_t size) {
  int32_t i = 0;
  ForEachDataLine(text, size, [&](const char* line) {
    if (i < g_stats->count) ParseSet(line, g_stats->sets[i++]);
  });
}

bool LoadWhole(const char* fileName, CFileBuffer& file) {
  if (!fileName || !file.LoadFile(fileName)) {
    plat::Log("ped stats: cannot read '%s'", fileName ? fileName : "(none)");
    return false;
  }
  return true;
}
}  // namespace

int32_t FindPedTypeByName(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < kPedTypeCount; ++i)
    if (std::strcmp(name, kPedTypeNames[i]) == 0) return i;
  return -1;
}

const char* PedTypeName(int32_t type) {
  return type >= 0 && type < kPedTypeCount ? kPedTypeNames[type] : "";
}

void ParsePedTypes(const char* text, uint32_t size) {
  // The records are rebuilt on each call, so a type absent from the text gets its defaults again
  // and not the values of an earlier load. They must exist before the first line is parsed.
  g_types = std::make_unique<PedTypeRecord[]>(kPedTypeCount);
  size = std::min(size, kPedTypeFileLimit);
  uint32_t pos = 0;
  char line[kPedTypeLineLimit + 1];
  while (text && pos < size) {
    uint32_t end = pos;
    while (end < size && text[end] != '\n') ++end;
    // A longer line keeps its first 255 characters.
    const uint32_t n = std::min(end - pos, kPedTypeLineLimit);
    std::memcpy(line, text + pos, n);
    line[n] = 0;
    ParsePedTypeLine(line);
    // Steps over the newline. On a last line without one, pos becomes size + 1 and the loop ends.
    pos = end + 1;
  }
}

void LoadPedTypes(const char* fileName) {
  CFileBuffer file;
  if (!fileName || !file.LoadFile(fileName)) {
    plat::Log("ped types: cannot read '%s'; every type keeps its defaults",
              fileName ? fileName : "(none)");
    // Null text skips the parsing loop but still creates the records.
    ParsePedTypes(nullptr, 0);
    return;
  }
  ParsePedTypes(reinterpret_cast<const char*>(file.data), file.size);
}

const PedTypeRecord* GetPedTypeRecord(int32_t type) {
  if (!g_types || type < 0 || type >= kPedTypeCount) return nullptr;
  return &g_types[type];
}

void ReleasePedTypes() { g_types.reset(); }

int32_t PedStatsTable::FightingStyle(const char* name) {
  static const char* const kStyles[] = {"Generic", "Striker", "Grappler", "Ranged", "Melee"};
  for (int32_t i = 0; i < 5; ++i)
    if (name && std::strcmp(name, kStyles[i]) == 0) return i;
  return -1;
}

// Goes over the text twice with the same line filter, first to size the array and then to fill it,
// so the count matches the lines parsed.
void PedStatsTable::LoadText(const char* text, uint32_t size) {
  if (!g_stats) g_stats = std::make_unique<StatsHolder>();
  int32_t count = 0;
  ForEachDataLine(text, size, [&](const char*) { ++count; });
  g_stats->sets = count > 0 ? std::make_unique<PedStatsSet[]>(count) : nullptr;
  g_stats->count = count;
  ParseInto(text, size);
}

// When the file cannot be read, sets from an earlier load stay in place; without one, an empty
// table is created.
bool PedStatsTable::Load(const char* fileName) {
  CFileBuffer file;
  if (!LoadWhole(fileName, file)) {
    if (!g_stats) g_stats = std::make_unique<StatsHolder>();
    return false;
  }
  LoadText(reinterpret_cast<const char*>(file.data), file.size);
  return true;
}

// Overwrites the sets where they are, names included, so pointers to them stay valid. It does
// nothing before a load.
void PedStatsTable::ReparseText(const char* text, uint32_t size) {
  if (g_stats) ParseInto(text, size);
}

void PedStatsTable::Reparse(const char* fileName) {
  if (!g_stats) return;
  CFileBuffer file;
  if (LoadWhole(fileName, file)) ParseInto(reinterpret_cast<const char*>(file.data), file.size);
}

// The match is exact in case, and the first of two equal names wins. A name longer than 23
// characters is never found, because stored names are cut.
PedStatsSet* PedStatsTable::FindByName(const char* name) {
  if (!g_stats || !name) return nullptr;
  for (int32_t i = 0; i < g_stats->count; ++i)
    if (std::strcmp(g_stats->sets[i].name, name) == 0) return &g_stats->sets[i];
  return nullptr;
}

int32_t PedStatsTable::Count() { return g_stats ? g_stats->count : 0; }

PedStatsSet* PedStatsTable::Get(int32_t i) {
  return g_stats && i >= 0 && i < g_stats->count ? &g_stats->sets[i] : nullptr;
}

void PedStatsTable::Shutdown() { g_stats.reset(); }
