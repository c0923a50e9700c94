#pragma once
// A cutscene's files: the one-file cutscene (a name table, then "SUB", "HXD",
// "MXD" and "DAT" chunks, each named in a 64-byte field), and the pieces of
// the separate-file form (".INF" names, ".SUB" subtitle lines). Every count,
// size and text length is checked against the tables the manager keeps; a bad
// file is refused with one log line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kCutsceneLoadBufferBytes = 114688;
constexpr int32_t kCutsceneMaxObjects = 30;
constexpr int32_t kCutsceneMaxNames = 60;
constexpr int32_t kCutsceneMaxHierarchies = 10;
constexpr size_t kCutsceneNameBytes = 64;
constexpr size_t kCutsceneSubtitleKeyMax = 23;
constexpr size_t kCutsceneSubtitleLineMax = 255;
constexpr int32_t kCutsceneSubtitleFramesPerSecond = 30;

struct CutsceneObjectInfo {
  std::string name;  // lower-case, a final "_W" kept upper
  int32_t modelIndex = -1;
  bool hasFacialWeights = false;
  bool wide = false;
};

struct CutsceneSubtitle {
  int32_t startFrame = 0;
  int32_t endFrame = 0;
  char key[24] = {};
};
static_assert(sizeof(CutsceneSubtitle) == 32);

enum class CutsceneChunkKind : uint8_t { Sub, Hxd, Mxd, Dat };

struct CutsceneChunk {
  CutsceneChunkKind kind = CutsceneChunkKind::Sub;
  std::string name;
  const uint8_t* data = nullptr;  // inside the file's bytes
  uint32_t size = 0;
};

struct CutsceneOneFile {
  std::vector<std::string> names;  // as read, before lower-casing
  std::vector<CutsceneChunk> chunks;
};

// A name as the manager keeps it: lower-cased, a final "_w" made "_W".
std::string CutsceneObjectName(const std::string& raw);
// The objects of a name list: "f_" names are facial weight sets, given to
// each object whose name starts with the set's remainder. False past 60
// names or 30 objects.
bool BuildCutsceneObjects(const std::vector<std::string>& names,
                          std::vector<CutsceneObjectInfo>* objects, const char* what);

// The one-file form, read from at most the load buffer's bytes.
bool ParseCutsceneFile(const uint8_t* data, size_t size, CutsceneOneFile* out, const char* what);
// Subtitle lines: the first skipped, then "{start}{end}key" each, up to an
// empty line or the end. A line that does not match leaves a zero record.
bool ParseCutsceneSubtitles(const uint8_t* data, size_t size, std::vector<CutsceneSubtitle>* out,
                            const char* what);
// The ".INF" names: a count line, then one name a line.
bool ParseCutsceneNames(const uint8_t* data, size_t size, std::vector<std::string>* out,
                        const char* what);
