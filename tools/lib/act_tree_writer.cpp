/*
 * Collects condition records, templates, shared lists and a node tree, then turns them into one
 * byte buffer in Build. Conditions and templates are handed out as plain indexes, and nodes, bases
 * and list slots refer to them by these. Build places both kinds of record first, because the node
 * stream needs their offsets. The stream in turn may add strings, so the string section joins the
 * body after it. The header's sizes are filled in last.
 */
#include "tools/lib/act_tree_writer.h"

#include <cstddef>
#include <cstring>
#include <functional>

#include "acttree/core/kind_images.h"
#include "acttree/core/kind_table.h"

namespace {
void Put8(std::vector<uint8_t>* out, uint8_t v) { out->push_back(v); }
void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32At(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Encodes a patch width as a two-bit power of two: 1, 2, 4 and 8 bytes become 0 to 3. The 0xff
// result marks a width that AddRawTemplate refuses, so Build never meets it.
uint8_t SizeCode(uint32_t size) {
  switch (size) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return 0xff;
  }
}
}  // namespace

void AppendU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void AppendF32(std::vector<uint8_t>* out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  AppendU32(out, bits);
}

ActPatch ActPatch::F32(uint32_t off, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return {off, 4, bits, {}, false};
}

// --- Node specs -----------------------------------------------------------------------

ActNodeSpec ActNodeSpec::Bank(std::string name) {
  ActNodeSpec s;
  s.tag = 'b';
  s.name = std::move(name);
  return s;
}
ActNodeSpec ActNodeSpec::Playable(std::string name) {
  ActNodeSpec s = Bank(std::move(name));
  s.tag = 'n';
  return s;
}
ActNodeSpec ActNodeSpec::Leaf(std::string name) {
  ActNodeSpec s = Bank(std::move(name));
  s.tag = 'l';
  return s;
}
ActNodeSpec ActNodeSpec::InlineRef(std::string file, std::string directory) {
  ActNodeSpec s;
  s.tag = 'i';
  s.file = std::move(file);
  s.directory = std::move(directory);
  return s;
}
ActNodeSpec ActNodeSpec::SharedRef(std::string file, std::string directory) {
  ActNodeSpec s = InlineRef(std::move(file), std::move(directory));
  s.tag = 'r';
  return s;
}
ActNodeSpec& ActNodeSpec::Raw(HashID key) {
  rawName = true;
  nameKey = key;
  return *this;
}
ActNodeSpec& ActNodeSpec::Add(ActNodeSpec child) {
  children.push_back(std::move(child));
  return *this;
}
ActNodeSpec& ActNodeSpec::When(int condition) {
  conditions.push_back(condition);
  return *this;
}
ActNodeSpec& ActNodeSpec::Plays(int track) {
  tracks.push_back(track);
  return *this;
}

// --- Declarations ---------------------------------------------------------------------

int ActTreeWriter::AddCondition(std::string_view kind, std::vector<uint8_t> params) {
  const std::string name(kind);
  const ActKindInfo* info = FindActKind(ActKindFamily::Condition, name.c_str());
  // The 4 is the dispatch slot in front of the parameters. With an object size of 16, up to 12
  // parameter bytes fit; 5 of them give 4 + 5 bytes and 7 of zero padding.
  if (!info || params.size() + 4 > info->objectSize) return -1;
  std::vector<uint8_t> image(4, 0);  // the dispatch slot
  image.insert(image.end(), params.begin(), params.end());
  image.resize(info->objectSize, 0);
  return AddRawCondition(ComputeNameHash(name.c_str()), std::move(image));
}

int ActTreeWriter::AddRawCondition(HashID key, std::vector<uint8_t> imageAfterKey) {
  m_conditions.push_back(Cond{key, std::move(imageAfterKey), {}, 0});
  return static_cast<int>(m_conditions.size() - 1);
}

void ActTreeWriter::SetConditionText(int condition, uint32_t objectOffset, std::string text) {
  // A handle of -1 from a refused AddCondition is ignored here. The offset is checked later, in
  // Build, which drops a slot that does not fit in the image.
  if (condition < 0 || static_cast<size_t>(condition) >= m_conditions.size()) return;
  m_conditions[static_cast<size_t>(condition)].texts.emplace_back(objectOffset, std::move(text));
}

void ActTreeWriter::AddConditionListGroup(std::vector<int> conditions,
                                          std::vector<std::pair<int, uint32_t>> slots) {
  m_groups.push_back(Group{std::move(conditions), std::move(slots)});
}

int ActTreeWriter::AddTemplate(std::string_view kind, std::vector<ActPatch> patches, int base) {
  if (kind.empty()) return AddRawTemplate(0, false, std::move(patches), base);
  const std::string name(kind);
  const ActKindInfo* info = FindActKind(ActKindFamily::Track, name.c_str());
  if (!info) info = FindActKind(ActKindFamily::Butes, name.c_str());
  if (!info) return -1;
  return AddRawTemplate(ComputeNameHash(name.c_str()), true, std::move(patches), base);
}

int ActTreeWriter::AddRawTemplate(HashID key, bool withKey, std::vector<ActPatch> patches,
                                  int base) {
  // A descriptor has 13 bits for the object offset, so 8191 is the largest it can carry. One bad
  // patch refuses the whole template before anything is stored.
  for (const ActPatch& p : patches)
    if (SizeCode(p.size) == 0xff || p.objectOffset > 8191) return -1;
  // At least one entry is needed, since the list in the file has no count and ends at the entry
  // whose continuation bit is clear.
  if (!withKey && patches.empty()) return -1;
  // The base must already be declared, which rules out cycles and lets Build place it at a higher
  // offset. Any negative value means no base.
  if (base >= static_cast<int>(m_templates.size())) return -1;
  m_templates.push_back(Tmpl{withKey, key, std::move(patches), base, 0, 0});
  return static_cast<int>(m_templates.size() - 1);
}

// Returns the text's offset within the string section, adding it on first use so that equal texts
// share one copy. After "idle" at 0 the next new text lands at 5, past the terminator.
uint32_t ActTreeWriter::StringOffset(const std::string& text) {
  for (const auto& [t, off] : m_stringIndex)
    if (t == text) return off;
  const uint32_t off = static_cast<uint32_t>(m_strings.size());
  m_strings += text;
  m_strings.push_back('\0');
  m_stringIndex.emplace_back(text, off);
  return off;
}

uint32_t ActTreeWriter::ConditionOffset(int handle) const {
  return handle >= 0 && static_cast<size_t>(handle) < m_conditions.size()
             ? m_conditions[static_cast<size_t>(handle)].offset
             : 0;
}
uint32_t ActTreeWriter::TemplateOffset(int handle) const {
  return handle >= 0 && static_cast<size_t>(handle) < m_templates.size()
             ? m_templates[static_cast<size_t>(handle)].offset
             : 0;
}

// --- Build ----------------------------------------------------------------------------

std::vector<uint8_t> ActTreeWriter::Build() {
  m_strings.clear();
  m_stringIndex.clear();
  std::vector<uint8_t> body;
  // Text slots by string offset, in order of first use.
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> relocations;
  // Records that the 4-byte slot at this body offset names a text. Slots are grouped by string
  // offset, so a text used twice gives one relocation with two slots. The slot's own bytes are not
  // touched; the header list links it to its string.
  auto relocate = [&](const std::string& text, uint32_t slot) {
    const uint32_t off = StringOffset(text);
    for (auto& r : relocations)
      if (r.first == off) {
        r.second.push_back(slot);
        return;
      }
    relocations.push_back({off, {slot}});
  };

  for (Cond& c : m_conditions) {
    c.offset = static_cast<uint32_t>(body.size());
    AppendU32(&body, c.key);
    body.insert(body.end(), c.image.begin(), c.image.end());
    // The extra 4 skips the key: a text at object offset 8 of a record at body offset 20 has its
    // slot at 32.
    for (const auto& [objectOffset, text] : c.texts)
      if (objectOffset + 4 <= c.image.size()) relocate(text, c.offset + 4 + objectOffset);
  }

  // This pass only reserves space, since a distance needs the offsets of both templates. Going
  // backwards puts a base after the templates built on it, which keeps the distance positive.
  for (size_t n = m_templates.size(); n-- > 0;) {
    Tmpl& t = m_templates[n];
    t.offset = static_cast<uint32_t>(body.size());
    // Two bytes of distance, then a 2-byte descriptor before each value. A key and one 4-byte
    // patch take 2 + 6 + 6 = 14 bytes.
    uint32_t size = 2 + (t.withKey ? 6 : 0);
    for (const ActPatch& p : t.patches) size += 2 + p.size;
    t.size = size;
    body.resize(body.size() + size, 0);
  }
  for (Tmpl& t : m_templates) {
    uint32_t distance = 0;
    if (t.base >= 0) {
      const Tmpl& b = m_templates[static_cast<size_t>(t.base)];
      if (b.offset <= t.offset || b.offset - t.offset > 0xffff) return {};
      distance = b.offset - t.offset;
    }
    size_t pos = t.offset;
    body[pos++] = static_cast<uint8_t>(distance);
    body[pos++] = static_cast<uint8_t>(distance >> 8);
    const size_t entries = t.patches.size() + (t.withKey ? 1 : 0);
    size_t index = 0;
    // Packs offset, width code and continuation bit as 13 + 2 + 1 bits. A 4-byte patch at offset
    // 12 with more to follow gives 96 | 4 | 1 = 101. The key counts as an entry, so the bit is
    // clear on the last entry only.
    auto descriptor = [&](uint32_t objectOffset, uint32_t bytes) {
      const bool more = ++index < entries;
      const uint16_t d =
          static_cast<uint16_t>(objectOffset << 3 | SizeCode(bytes) << 1 | (more ? 1 : 0));
      body[pos++] = static_cast<uint8_t>(d);
      body[pos++] = static_cast<uint8_t>(d >> 8);
    };
    if (t.withKey) {
      descriptor(0, 4);
      Put32At(&body, pos, t.key);
      pos += 4;
    }
    for (const ActPatch& p : t.patches) {
      descriptor(p.objectOffset, p.size);
      if (p.isText) relocate(p.text, static_cast<uint32_t>(pos));
      for (uint32_t i = 0; i < p.size; ++i)
        body[pos + i] = static_cast<uint8_t>(p.value >> (8 * i));
      pos += p.size;
    }
  }

  // The node stream (names and reference texts join the string section).
  std::vector<uint8_t> stream;
  uint32_t banks = 0, playables = 0, references = 0, leaves = 0;
  auto putName = [&](const ActNodeSpec& s) {
    // The high bit tells a key from a string offset. Names go into the stream directly as offsets,
    // with no relocation.
    const uint32_t v = s.rawName ? (s.nameKey | 0x80000000u) : StringOffset(s.name);
    AppendU32(&stream, v);
  };
  auto putConditions = [&](const ActNodeSpec& s) {
    Put8(&stream, static_cast<uint8_t>(s.conditions.size()));
    for (int c : s.conditions) AppendU32(&stream, ConditionOffset(c));
  };
  std::function<void(const ActNodeSpec&)> putChildren;
  auto putRecord = [&](const ActNodeSpec& s) {
    switch (s.tag) {
      case 'b':
        putName(s);
        putConditions(s);
        putChildren(s);
        break;
      case 'n':
      case 'l':
        putName(s);
        putConditions(s);
        Put8(&stream, static_cast<uint8_t>(s.tracks.size()));
        for (int t : s.tracks) AppendU32(&stream, TemplateOffset(t));
        putChildren(s);
        break;
      case 'i':
      case 'r':
        AppendU32(&stream, StringOffset(s.file));
        AppendU32(&stream, StringOffset(s.directory));
        break;
      default:
        break;
    }
  };
  putChildren = [&](const ActNodeSpec& s) {
    Put16(&stream, static_cast<uint16_t>(s.children.size()));
    for (const ActNodeSpec& c : s.children) {
      Put8(&stream, static_cast<uint8_t>(c.tag));
      // Counting happens per child, so the root is left out, and a leaf adds to both playables and
      // leaves. A root holding one bank with a playable and a leaf inside gives 1 bank, 2
      // playables and 1 leaf.
      if (c.tag == 'b') ++banks;
      if (c.tag == 'n' || c.tag == 'l') ++playables;
      if (c.tag == 'l') ++leaves;
      if (c.tag == 'i' || c.tag == 'r') ++references;
      putRecord(c);
    }
  };
  Put8(&stream, 'b');
  // The copy lets the tag be forced without changing the stored root: it is written as a bank
  // whatever its tag was, so its tracks are left out.
  ActNodeSpec root = m_root;
  root.tag = 'b';
  putRecord(root);

  m_stringsBody = static_cast<uint32_t>(body.size());
  body.insert(body.end(), m_strings.begin(), m_strings.end());

  // The condition-list table and the groups that point into it.
  std::vector<uint8_t> table;
  std::vector<uint32_t> entryOffsets;
  // Each entry is a count byte and 4 bytes per condition, so after a first list of two the next
  // one starts at 9. These offsets are relative to the table.
  for (const Group& g : m_groups) {
    entryOffsets.push_back(static_cast<uint32_t>(table.size()));
    Put8(&table, static_cast<uint8_t>(g.conditions.size()));
    for (int c : g.conditions) AppendU32(&table, ConditionOffset(c));
  }

  // Nine 32-bit fields start the header. The relocation count at 32 is known now; the others wait
  // until the sizes are settled.
  std::vector<uint8_t> header(36, 0);
  Put32At(&header, 32, static_cast<uint32_t>(relocations.size()));
  for (const auto& [off, slots] : relocations) {
    AppendU32(&header, off);
    Put16(&header, static_cast<uint16_t>(slots.size()));
    for (uint32_t s : slots) AppendU32(&header, s);
  }
  AppendU32(&header, static_cast<uint32_t>(m_groups.size()));
  for (size_t g = 0; g < m_groups.size(); ++g) {
    AppendU32(&header, entryOffsets[g]);
    Put16(&header, static_cast<uint16_t>(m_groups[g].slots.size()));
    for (const auto& [cond, objectOffset] : m_groups[g].slots)
      AppendU32(&header, ConditionOffset(cond) + 4 + objectOffset);
  }
  header.insert(header.end(), stream.begin(), stream.end());
  const uint32_t tableOffset = static_cast<uint32_t>(header.size());
  header.insert(header.end(), table.begin(), table.end());

  // The header's length is final here, so file positions can be worked out: with a 100-byte header
  // and a 60-byte body, the total is 160 and the body starts at 100.
  m_headerSize = static_cast<uint32_t>(header.size());
  Put32At(&header, 0, m_headerSize + static_cast<uint32_t>(body.size()));
  Put32At(&header, 4, m_headerSize);
  Put32At(&header, 8, m_headerSize + m_stringsBody);
  Put32At(&header, 12, tableOffset);
  Put32At(&header, 16, banks);
  Put32At(&header, 20, playables);
  Put32At(&header, 24, references);
  Put32At(&header, 28, leaves);
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

// Offsets come from the image struct, so moving a field there moves its patch. A record with
// nothing set gives an empty list, which AddTemplate accepts only together with a kind.
std::vector<ActPatch> MissionDataPatches(const ActMissionData& m) {
  std::vector<ActPatch> out;
  auto text = [&out](size_t off, const std::string& t) {
    if (!t.empty()) out.push_back(ActPatch::Text(static_cast<uint32_t>(off), t));
  };
  auto u8 = [&out](size_t off, uint8_t v) {
    if (v) out.push_back(ActPatch::U8(static_cast<uint32_t>(off), v));
  };
  auto i32 = [&out](size_t off, int32_t v) {
    if (v) out.push_back(ActPatch::U32(static_cast<uint32_t>(off), static_cast<uint32_t>(v)));
  };
  text(offsetof(MissionDataImage, name), m.name);
  text(offsetof(MissionDataImage, script), m.script);
  text(offsetof(MissionDataImage, title), m.title);
  u8(offsetof(MissionDataImage, showTitle), m.showTitle);
  u8(offsetof(MissionDataImage, hidden), m.hidden);
  u8(offsetof(MissionDataImage, forceNight), m.forceNight);
  i32(offsetof(MissionDataImage, kind), m.kind);
  u8(offsetof(MissionDataImage, repeatable), m.repeatable);
  u8(offsetof(MissionDataImage, restartable), m.restartable);
  u8(offsetof(MissionDataImage, stopClock), m.stopClock);
  u8(offsetof(MissionDataImage, nextPeriodAtEnd), m.nextPeriodAtEnd);
  u8(offsetof(MissionDataImage, setTimeAtEnd), m.setTimeAtEnd);
  u8(offsetof(MissionDataImage, endHour), m.endHour);
  u8(offsetof(MissionDataImage, endMinute), m.endMinute);
  u8(offsetof(MissionDataImage, startsAutomatically), m.startsAutomatically);
  u8(offsetof(MissionDataImage, noFade), m.noFade);
  u8(offsetof(MissionDataImage, simpleFade), m.simpleFade);
  u8(offsetof(MissionDataImage, alliesAllowed), m.alliesAllowed);
  i32(offsetof(MissionDataImage, endMinutes), m.endMinutes);
  u8(offsetof(MissionDataImage, introPlayed), m.spareByte);
  i32(offsetof(MissionDataImage, spareValue), m.spareValue);
  text(offsetof(MissionDataImage, spareText), m.spareText);
  u8(offsetof(MissionDataImage, radarCategory), m.radarCategory);
  u8(offsetof(MissionDataImage, textureDictionary), m.textureDictionary);
  u8(offsetof(MissionDataImage, countsForCompletion), m.countsForCompletion);
  return out;
}
