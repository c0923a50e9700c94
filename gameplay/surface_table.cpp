/*
 * Holds two tables about surfaces, the grip between pairs of adhesion groups and a hardness for
 * each surface, and works out how wet or winter ground scales grip. Both parsers fill a local
 * table and copy it over the shared one only once the whole text has been accepted. They differ on
 * failure: the grip table keeps its earlier values, while the hardness table is cleared before
 * parsing and stays at -1. Static initialisation fills both with defaults, so lookups work before
 * a file is read.
 */
#include "gameplay/surface_table.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core/file_buffer.h"
#include "app/core/name_hash.h"
#include "platform/log.h"

namespace {
// Symmetric: the fill is uniform and the parser writes each value to both halves.
float g_adhesion[kAdhesionGroupCount][kAdhesionGroupCount];
int32_t g_hardness[kSurfaceTypeCount];
bool g_hardnessLoaded = false;

void FillAdhesion(float value) {
  for (auto& row : g_adhesion)
    for (float& v : row) v = value;
}

void ClearHardness() {
  for (int32_t& v : g_hardness) v = -1;
  g_hardnessLoaded = false;
}

bool InList(uint8_t surface, std::initializer_list<int> list) {
  for (int v : list)
    if (v == surface) return true;
  return false;
}

bool InRanges(uint8_t s, std::initializer_list<std::pair<int, int>> ranges) {
  for (const auto& [lo, hi] : ranges)
    if (s >= lo && s <= hi) return true;
  return false;
}

// The next token of SURFACE.DAT: blanks and commas separate, ';' comments to
// the line's end. Empty at the end of the text.
std::string_view NextToken(std::string_view text, size_t& at) {
  // Loops because another blank or comment may follow a comment. strchr also finds the terminating
  // zero of its set, so a zero byte in the text is excluded here; it then yields an empty token,
  // which callers take as the end.
  for (;;) {
    while (at < text.size() && std::strchr(" \t\r\n,", text[at]) && text[at] != '\0') ++at;
    if (at < text.size() && text[at] == ';') {
      while (at < text.size() && text[at] != '\n') ++at;
      continue;
    }
    break;
  }
  const size_t start = at;
  while (at < text.size() && !std::strchr(" \t\r\n,;", text[at])) ++at;
  return text.substr(start, at - start);
}

// A lone "-" counts as 0. The token is copied because strtof needs a terminated string, and 31
// characters plus the zero just fill the buffer.
bool ParseValue(std::string_view token, float* out) {
  if (token == "-") {
    *out = 0.0f;
    return true;
  }
  if (token.empty() || token.size() > 31) return false;
  char buffer[32];
  std::memcpy(buffer, token.data(), token.size());
  buffer[token.size()] = '\0';
  char* end = nullptr;
  *out = std::strtof(buffer, &end);
  // The whole token must be a number: "1.5x" stops at the x and is refused.
  return end == buffer + token.size();
}
}  // namespace

bool CSurfaceTable::ParseText(std::string_view text) {
  float table[kAdhesionGroupCount][kAdhesionGroupCount] = {};
  size_t at = 0;
  for (int32_t i = 0; i < kAdhesionGroupCount; ++i) {
    // Each row opens with a label, which is read and dropped.
    if (NextToken(text, at).empty()) {
      plat::Log("SURFACE.DAT: row %d is missing; the grip table is not changed", i);
      return false;
    }
    // Only the lower triangle is in the file: row 2 has a label and three values, for columns 0, 1
    // and 2. Line ends are plain separators, so a row that is one value short takes the next row's
    // label as a value and fails unless that label reads as a number.
    for (int32_t j = 0; j <= i; ++j) {
      float v = 0.0f;
      if (!ParseValue(NextToken(text, at), &v)) {
        plat::Log("SURFACE.DAT: row %d ends before its value %d; the grip table is not changed", i,
                  j);
        return false;
      }
      table[i][j] = table[j][i] = v;
    }
  }
  std::memcpy(g_adhesion, table, sizeof table);
  return true;
}

bool CSurfaceTable::Initialise(const char* fileName) {
  CFileBuffer file;
  if (!file.LoadFile(fileName)) {
    plat::Log("%s: not read; every surface grips at 1.0", fileName);
    return false;
  }
  if (file.size > kSurfaceFileMaxBytes) {
    plat::Log("%s: %u bytes, more than %u; every surface grips at 1.0", fileName, file.size,
              kSurfaceFileMaxBytes);
    return false;
  }
  return ParseText(std::string_view(reinterpret_cast<const char*>(file.data), file.size));
}

// Returns 0 to 5, with 2 for any surface not listed. GetAdhesiveLimit indexes the table with the
// result unchecked, so kAdhesionGroupCount must stay above the highest group returned here.
int32_t CSurfaceTable::GetAdhesionGroup(uint8_t s) {
  if (InList(s, {26, 38, 48})) return 0;
  if (s == 5 || InRanges(s, {{14, 21}, {23, 25}}) || InList(s, {39, 46, 47, 52, 53})) return 1;
  if (InList(s, {3, 4, 43, 45, 49})) return 3;
  if (InList(s, {27, 54})) return 4;
  if (s == 30) return 5;
  return 2;
}

float CSurfaceTable::Adhesion(int32_t row, int32_t column) {
  if (row < 0 || row >= kAdhesionGroupCount || column < 0 || column >= kAdhesionGroupCount)
    return 0.0f;
  return g_adhesion[row][column];
}

float CSurfaceTable::GetAdhesiveLimit(uint8_t first, uint8_t second) {
  return g_adhesion[GetAdhesionGroup(second)][GetAdhesionGroup(first)];
}

// Winter ignores the rain amount and picks one of two fixed factors. Otherwise the loss grows with
// rain: at 0.5, surface 1 gives 0.975 and surface 17 gives 0.95, while 27 and 54 gain grip, to
// 1.25. Rain is not clamped here.
float CSurfaceTable::GetWetMultiplier(uint8_t s, bool exterior, bool winter, float rain) {
  if (!exterior) return 1.0f;
  if (winter)
    return InRanges(s, {{2, 5}, {8, 13}, {40, 44}, {56, 255}}) ||
                   InList(s, {22, 27, 29, 30, 31, 35, 36, 37, 50, 51, 54})
               ? 0.86f
               : 0.78f;
  if (InList(s, {0, 1, 5, 6, 7, 16, 32, 33, 34, 43, 49, 52, 55})) return 1.0f - 0.05f * rain;
  if (InRanges(s, {{17, 21}, {23, 26}, {45, 48}}) || InList(s, {3, 14, 15, 38, 39, 53}))
    return 1.0f - 0.1f * rain;
  if (InList(s, {27, 54})) return 1.0f + 0.5f * rain;
  return 1.0f;
}

bool CSurfaceHardness::ParseText(std::string_view text) {
  ClearHardness();
  // The order matters: a name's index is the stored hardness, and GetHardnessName maps it back by
  // the same order.
  static const HashID kNames[4] = {ComputeNameHash("NONE"), ComputeNameHash("SOFT"),
                                   ComputeNameHash("MEDIUM"), ComputeNameHash("HARD")};
  int32_t values[kSurfaceTypeCount];
  for (int32_t& v : values) v = -1;
  int32_t kept = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only a '#' in the first column makes a comment; an indented one counts as a row and shifts
    // the surfaces after it.
    if (line.empty() || line.front() == '#') continue;
    std::string_view words[kHardnessMaxWords];
    int32_t count = 0;
    size_t p = 0;
    for (;;) {
      while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
      if (p >= line.size()) break;
      const size_t start = p;
      while (p < line.size() && line[p] != ' ' && line[p] != '\t' && line[p] != '\r') ++p;
      if (count == kHardnessMaxWords) {
        plat::Log("Hardness.dat: line %d holds more than %d words; no surface has a hardness",
                  kept + 1, kHardnessMaxWords);
        return false;
      }
      words[count++] = line.substr(start, p - start);
    }
    if (count == 0) continue;
    if (++kept > kHardnessMaxLines) {
      plat::Log("Hardness.dat: more than %d lines; no surface has a hardness", kHardnessMaxLines);
      return false;
    }
    // The surface comes from the line's position, not from its first word: the second counted line
    // is surface 0. A line with a single word still uses up its place and leaves that surface at
    // -1, as does an unknown hardness name.
    const int32_t surface = kept - 2;  // the first line is the header
    if (surface < 0 || surface >= kSurfaceTypeCount || count < 2) continue;
    const HashID key = ComputeNameHash(std::string(words[1]).c_str());
    for (int32_t k = 0; k < 4; ++k)
      if (key == kNames[k]) values[surface] = k;
  }
  std::memcpy(g_hardness, values, sizeof values);
  g_hardnessLoaded = true;
  return true;
}

bool CSurfaceHardness::Load(const char* fileName) {
  CFileBuffer file;
  if (!file.LoadFile(fileName)) {
    ClearHardness();
    plat::Log("%s: not read; no surface has a hardness", fileName);
    return false;
  }
  return ParseText(std::string_view(reinterpret_cast<const char*>(file.data), file.size));
}

// Gives -1 both for a number out of range and for a surface without a hardness; GetHardnessName
// turns that into "INVALID".
int32_t CSurfaceHardness::GetHardness(int32_t surface) {
  return surface >= 0 && surface < kSurfaceTypeCount ? g_hardness[surface] : -1;
}

bool CSurfaceHardness::IsLoaded() { return g_hardnessLoaded; }

const char* GetHardnessName(int32_t index) {
  static const char* const kNames[] = {"NONE", "SOFT", "MEDIUM", "HARD"};
  return index >= 0 && index <= 3 ? kNames[index] : "INVALID";
}

void ResetSurfaceState() {
  FillAdhesion(1.0f);
  ClearHardness();
}

namespace {
// The grip table starts at 1.0 for every pair, as before any file is read.
const bool g_adhesionStart = (FillAdhesion(1.0f), ClearHardness(), true);
}  // namespace
