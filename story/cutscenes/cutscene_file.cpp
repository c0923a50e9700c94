/*
 * Turns the raw bytes of cutscene files into name lists, chunk lists and subtitle records, and
 * refuses bad input with a log line and a false return. Each count and length is checked before
 * the bytes behind it are read. The names from either name parser go on to BuildCutsceneObjects,
 * which separates real objects from facial sets. Chunks are not copied: they point into the
 * caller's buffer, which must outlive them.
 */
#include "story/cutscenes/cutscene_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/log.h"

namespace {

// Built byte by byte, low byte first, so it works at any alignment; chunk headers can fall on any
// offset.
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A field with all 64 bytes in use has no terminator, so the length is capped here. The caller
// guarantees that 64 bytes are readable.
std::string FieldName(const uint8_t* p) {
  size_t n = 0;
  while (n < kCutsceneNameBytes && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// The lines of a text, each without its line end; false for a line longer
// than the limit.
bool SplitLines(const uint8_t* data, size_t size, std::vector<std::string>* lines, const char* what,
                const char* kind) {
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && data[end] != '\n' && data[end] != 0) ++end;
    size_t len = end - start;
    // The carriage return goes before the length test, so 255 characters plus "\r\n" still pass.
    if (len && data[start + len - 1] == '\r') --len;
    if (len > kCutsceneSubtitleLineMax) {
      plat::Log("Cutscene %s: a %s line of %zu characters, at most %zu", what, kind, len,
                kCutsceneSubtitleLineMax);
      return false;
    }
    lines->emplace_back(reinterpret_cast<const char*>(data + start), len);
    if (end < size && data[end] == 0) break;
    // A final newline adds no empty line: for "a\n" the start becomes 2, the size, and the loop
    // ends.
    start = end + 1;
  }
  return true;
}

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

std::string CutsceneObjectName(const std::string& raw) {
  std::string name = raw;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // After lower-casing, "Chair_W" is "chair_w" and becomes "chair_W", the spelling that the
  // manager's "_W" tests look for.
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, "_w") == 0) name.back() = 'W';
  return name;
}

bool BuildCutsceneObjects(const std::vector<std::string>& names,
                          std::vector<CutsceneObjectInfo>* objects, const char* what) {
  objects->clear();
  if (names.size() > static_cast<size_t>(kCutsceneMaxNames)) {
    plat::Log("Cutscene %s: %zu names, at most %d", what, names.size(), kCutsceneMaxNames);
    return false;
  }
  // Facial sets are held back until all objects exist, so their place in the list does not matter.
  // They do not count towards the object limit. For example "f_ped" marks "ped01" and "ped_W".
  std::vector<std::string> facial;
  for (const std::string& raw : names) {
    const std::string name = CutsceneObjectName(raw);
    if (name.compare(0, 2, "f_") == 0) {
      facial.push_back(name.substr(2));
      continue;
    }
    if (objects->size() == static_cast<size_t>(kCutsceneMaxObjects)) {
      plat::Log("Cutscene %s: more than %d objects", what, kCutsceneMaxObjects);
      objects->clear();
      return false;
    }
    CutsceneObjectInfo o;
    o.name = name;
    objects->push_back(o);
  }
  for (CutsceneObjectInfo& o : *objects)
    for (const std::string& f : facial)
      if (!f.empty() && StartsWithNoCase(o.name, f)) o.hasFacialWeights = true;
  return true;
}

// On false, the output may already hold the names and chunks read so far, so callers use it only
// after true.
bool ParseCutsceneFile(const uint8_t* data, size_t size, CutsceneOneFile* out, const char* what) {
  *out = CutsceneOneFile{};
  if (size > kCutsceneLoadBufferBytes) {
    plat::Log("Cutscene %s: %zu bytes, the load buffer holds %zu", what, size,
              kCutsceneLoadBufferBytes);
    return false;
  }
  if (!data || size < 4) {
    plat::Log("Cutscene %s: %zu bytes is too short for its name count", what, size);
    return false;
  }
  const uint32_t count = U32(data);
  // Bounding the count first keeps the product below small, at most 60 * 64 = 3840 bytes.
  if (count > static_cast<uint32_t>(kCutsceneMaxNames)) {
    plat::Log("Cutscene %s: %u names, at most %d", what, count, kCutsceneMaxNames);
    return false;
  }
  size_t pos = 4;
  if (kCutsceneNameBytes * count > size - pos) {
    plat::Log("Cutscene %s: %u names run past its %zu bytes", what, count, size);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i, pos += kCutsceneNameBytes)
    out->names.push_back(FieldName(data + pos));

  static const char* const kTags[] = {"SUB", "HXD", "MXD", "DAT"};
  int32_t lastKind = -1;
  int32_t hierarchies = 0;
  while (pos < size) {
    // Archive entries are padded to whole sectors: zeros to the end are no chunk.
    if (AllZero(data + pos, size - pos)) break;
    // A header is 72 bytes: a 4-byte tag with its zero, a 64-byte name and a 4-byte size.
    if (size - pos < 4 + kCutsceneNameBytes + 4) {
      plat::Log("Cutscene %s: a chunk header at byte %zu runs past the end", what, pos);
      return false;
    }
    int32_t kind = -1;
    for (int32_t k = 0; k < 4; ++k)
      if (std::memcmp(data + pos, kTags[k], 4) == 0) kind = k;
    // Chunks come in their order; only hierarchies and models repeat.
    const bool repeats = kind == 1 || kind == 2;
    // The tag's index must not fall, so hierarchies precede models, which LoadOneFile relies on
    // when it binds them. SUB, HXD, HXD, MXD, DAT passes; a second SUB or an HXD after an MXD is
    // refused.
    if (kind < 0 || kind < lastKind || (kind == lastKind && !repeats)) {
      plat::Log("Cutscene %s: unexpected chunk tag at byte %zu", what, pos);
      return false;
    }
    CutsceneChunk c;
    c.kind = static_cast<CutsceneChunkKind>(kind);
    c.name = FieldName(data + pos + 4);
    c.size = U32(data + pos + 4 + kCutsceneNameBytes);
    pos += 4 + kCutsceneNameBytes + 4;
    // Compared with the bytes left, not added to the position, so a huge size cannot wrap past the
    // test.
    if (c.size > size - pos) {
      plat::Log("Cutscene %s: chunk \"%s\" of %u bytes runs past the %zu-byte buffer", what,
                plat::PrintableName(c.name).c_str(), c.size, kCutsceneLoadBufferBytes);
      return false;
    }
    if (kind == 1 && ++hierarchies > kCutsceneMaxHierarchies) {
      plat::Log("Cutscene %s: more than %d hierarchies", what, kCutsceneMaxHierarchies);
      return false;
    }
    c.data = data + pos;
    pos += c.size;
    lastKind = kind;
    out->chunks.push_back(std::move(c));
  }
  return true;
}

bool ParseCutsceneSubtitles(const uint8_t* data, size_t size, std::vector<CutsceneSubtitle>* out,
                            const char* what) {
  out->clear();
  std::vector<std::string> lines;
  if (!SplitLines(data, size, &lines, what, "subtitle")) return false;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) break;
    CutsceneSubtitle s;
    int start = 0;
    int end = 0;
    int used = 0;
    // The %n is not counted in sscanf's result. With the last brace missing, as in "{1}{2key", two
    // numbers still match but used stays 0, and the record is left zero.
    if (std::sscanf(lines[i].c_str(), "{%d}{%d}%n", &start, &end, &used) == 2 && used > 0) {
      const std::string key = lines[i].substr(static_cast<size_t>(used));
      const size_t keyEnd = key.find_first_of(" \t\r");
      // The key ends at the first blank: "{30}{90}LINE_1 note" has used = 8 and gives "LINE_1".
      const std::string k = key.substr(0, keyEnd);
      if (k.size() > kCutsceneSubtitleKeyMax) {
        plat::Log("Cutscene %s: subtitle key \"%s\" is longer than %zu characters", what,
                  plat::PrintableName(k).c_str(), kCutsceneSubtitleKeyMax);
        out->clear();
        return false;
      }
      if (!k.empty()) {
        s.startFrame = start;
        s.endFrame = end;
        std::memcpy(s.key, k.data(), k.size());
      }
    }
    // Added even when nothing matched, so record i always belongs to line i + 1.
    out->push_back(s);
  }
  return true;
}

bool ParseCutsceneNames(const uint8_t* data, size_t size, std::vector<std::string>* out,
                        const char* what) {
  out->clear();
  std::vector<std::string> lines;
  if (!SplitLines(data, size, &lines, what, "name")) return false;
  int count = 0;
  if (lines.empty() || std::sscanf(lines[0].c_str(), "%d", &count) != 1 || count < 0) {
    plat::Log("Cutscene %s: its names begin with no count", what);
    return false;
  }
  if (count > kCutsceneMaxNames) {
    plat::Log("Cutscene %s: %d names, at most %d", what, count, kCutsceneMaxNames);
    return false;
  }
  for (int i = 1; i <= count; ++i) {
    char name[kCutsceneNameBytes] = {};
    // The length test comes before sscanf, so a line of 64 characters or more is refused rather
    // than cut. Only the line's first word becomes the name, and a blank line counts as missing.
    const bool present = static_cast<size_t>(i) < lines.size() && lines[i].size() < sizeof name &&
                         std::sscanf(lines[i].c_str(), "%63s", name) == 1;
    if (!present) {
      plat::Log("Cutscene %s: name %d of %d is missing", what, i, count);
      out->clear();
      return false;
    }
    out->push_back(name);
  }
  return true;
}
