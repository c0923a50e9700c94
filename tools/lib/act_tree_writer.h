#pragma once
// The tree compiler: builds compressed action-tree files (".cat") from a
// description of nodes, condition records and track templates. Condition
// image sizes and registered names come from the kind table, so the writer
// and the reader share one source of layouts.
//
// Everything is declared first and laid out by Build: the body holds the
// condition records in declaration order, then the track templates in
// reverse declaration order (a base template is declared before the
// templates built on it and so lands after them, as the format requires),
// then the string section.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/name_hash.h"

struct ActNodeSpec {
  char tag = 'b';        // 'b', 'n', 'l', 'i' or 'r'
  bool rawName = false;  // name by key (stored negative) instead of by text
  HashID nameKey = 0;
  std::string name;
  std::vector<int> conditions;  // condition handles
  std::vector<int> tracks;      // template handles
  std::vector<ActNodeSpec> children;
  std::string file, directory;  // references

  static ActNodeSpec Bank(std::string name);
  static ActNodeSpec Playable(std::string name);
  static ActNodeSpec Leaf(std::string name);
  static ActNodeSpec InlineRef(std::string file, std::string directory);
  static ActNodeSpec SharedRef(std::string file, std::string directory);
  // A node named by a raw key (stored as key | 0x80000000).
  ActNodeSpec& Raw(HashID key);
  ActNodeSpec& Add(ActNodeSpec child);
  ActNodeSpec& When(int condition);
  ActNodeSpec& Plays(int track);
};

// One patch of a template: `size` bytes (1, 2, 4 or 8) at an object offset.
struct ActPatch {
  uint32_t objectOffset = 0;
  uint32_t size = 4;
  uint64_t value = 0;  // little-endian bytes of the patch
  std::string text;    // when set: a 4-byte text slot naming this text
  bool isText = false;

  static ActPatch U8(uint32_t off, uint8_t v) { return {off, 1, v, {}, false}; }
  static ActPatch U16(uint32_t off, uint16_t v) { return {off, 2, v, {}, false}; }
  static ActPatch U32(uint32_t off, uint32_t v) { return {off, 4, v, {}, false}; }
  static ActPatch U64(uint32_t off, uint64_t v) { return {off, 8, v, {}, false}; }
  static ActPatch F32(uint32_t off, float v);
  static ActPatch Text(uint32_t off, std::string t) { return {off, 4, 0, std::move(t), true}; }
};

class ActTreeWriter {
 public:
  // A condition of a registered kind; `params` are the image bytes after the
  // 4-byte dispatch slot, zero-padded to the kind's size. -1 for a name the
  // kind table does not hold or parameters longer than the image.
  int AddCondition(std::string_view kind, std::vector<uint8_t> params = {});
  // Any key and image (unregistered kinds, malformed fixtures).
  int AddRawCondition(HashID key, std::vector<uint8_t> imageAfterKey);
  // A text slot inside a condition image (object offset, dispatch slot = 0).
  void SetConditionText(int condition, uint32_t objectOffset, std::string text);
  // A shared condition list: its conditions, and the condition-image slots
  // (condition, object offset) that receive it.
  void AddConditionListGroup(std::vector<int> conditions,
                             std::vector<std::pair<int, uint32_t>> slots);

  // A template of a registered track kind (its type key first), or one that
  // takes its kind from `base` (kind empty). -1 for an unknown kind or a bad
  // patch size.
  int AddTemplate(std::string_view kind, std::vector<ActPatch> patches, int base = -1);
  int AddRawTemplate(HashID key, bool withKey, std::vector<ActPatch> patches, int base = -1);

  void SetRoot(ActNodeSpec root) { m_root = std::move(root); }

  // The file; empty when a template's base lies too far for its 16-bit
  // distance.
  std::vector<uint8_t> Build();

  // After Build: where things went.
  uint32_t HeaderSize() const { return m_headerSize; }
  uint32_t ConditionOffset(int handle) const;  // body offset of the record
  uint32_t TemplateOffset(int handle) const;   // body offset
  uint32_t StringsBodyOffset() const { return m_stringsBody; }

 private:
  struct Cond {
    HashID key;
    std::vector<uint8_t> image;  // after the key
    std::vector<std::pair<uint32_t, std::string>> texts;
    uint32_t offset = 0;
  };
  struct Tmpl {
    bool withKey;
    HashID key;
    std::vector<ActPatch> patches;
    int base;
    uint32_t offset = 0;
    uint32_t size = 0;
  };
  struct Group {
    std::vector<int> conditions;
    std::vector<std::pair<int, uint32_t>> slots;
  };

  uint32_t StringOffset(const std::string& text);

  std::vector<Cond> m_conditions;
  std::vector<Tmpl> m_templates;
  std::vector<Group> m_groups;
  ActNodeSpec m_root;
  std::string m_strings;
  std::vector<std::pair<std::string, uint32_t>> m_stringIndex;
  uint32_t m_headerSize = 0;
  uint32_t m_stringsBody = 0;
};

// Little-endian bytes of a float, for condition parameters.
void AppendF32(std::vector<uint8_t>* out, float v);
void AppendU32(std::vector<uint8_t>* out, uint32_t v);

// A mission's record as the mission tree carries it ("MissionData").
struct ActMissionData {
  std::string name, script, title, spareText;
  int32_t kind = 0;
  int32_t endMinutes = 0;
  int32_t spareValue = 0;
  uint8_t showTitle = 0, hidden = 0, forceNight = 0, repeatable = 0, restartable = 0, stopClock = 0,
          nextPeriodAtEnd = 0, setTimeAtEnd = 0, endHour = 0, endMinute = 0,
          startsAutomatically = 0, noFade = 0, simpleFade = 0, alliesAllowed = 0, spareByte = 0,
          radarCategory = 0, textureDictionary = 0, countsForCompletion = 0;
};
// Its template patches, placed by the record's image in the kind table (empty
// texts and zero values are left out: the record starts zeroed).
std::vector<ActPatch> MissionDataPatches(const ActMissionData& m);
