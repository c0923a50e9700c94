/*
 * Serialises model definition records into sections and packs finished blocks into an archive. A
 * section method appends a tag, a record count, the records and a closing id pair to the shared
 * byte vector, so sections lie in the order they are called. Everything is built from 32-bit
 * words, which keeps the data aligned to four bytes. Block puts the length in front of the
 * sections, and WriteIdeArchive stores such blocks as numbered items.
 */
#include "tools/lib/ide_archive_writer.h"

#include <cstring>

#include "tools/lib/img_archive_writer.h"

// Appends low byte first on any host; the numbers and tags all pass through here.
void IdeBlockWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void IdeBlockWriter::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

void IdeBlockWriter::String(std::string_view s) {
  // The extra word guarantees at least one zero byte: "car" takes 4 bytes, a four-character name
  // takes 8 and an empty one 4.
  const size_t padded = (s.size() / 4 + 1) * 4;
  for (size_t i = 0; i < padded; ++i) m_bytes.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

void IdeBlockWriter::Tag(std::string_view c) {
  uint32_t word = 0;
  // The first character ends up in the highest byte, so U32's low-first order stores the tag
  // reversed. Short tags are filled with spaces and characters past the fourth are ignored.
  for (size_t i = 0; i < 4; ++i) word = word << 8 | uint8_t(i < c.size() ? c[i] : ' ');
  U32(word);
}

void IdeBlockWriter::Objects(const std::vector<IdeObjectRecord>& records, bool timed, int32_t first,
                             int32_t last) {
  Tag(timed ? "tobj" : "objs");
  U32(static_cast<uint32_t>(records.size()));
  for (const IdeObjectRecord& r : records) {
    U32(r.kind);
    I32(r.index);
    String(r.name);
    String(r.txd);
    // Kinds 0 and 1 give one distance, 2 and 3 two, 4 and 5 three. Exactly this many are written,
    // so surplus distances in the record are dropped.
    const uint32_t n = 1 + r.kind / 2;
    U32(n);
    for (uint32_t i = 0; i < n; ++i)
      F32(i < r.distances.size() ? r.distances[i]
                                 : (r.distances.empty() ? 100.0f : r.distances[0]));
    U32(r.defFlags);
    U32(0);
    U32(0);
    U32(0);
    U32(r.chapterMask);
    // The sway words are left out entirely for odd kinds, not zeroed, so a record's length depends
    // on its kind as well as its strings.
    if (r.kind % 2 == 0)
      for (uint32_t v : r.sway) U32(v);
    if (timed) {
      U32(r.hourOn);
      U32(r.hourOff);
    }
  }
  IdPair(first, last);
}

void IdeBlockWriter::Named(std::string_view tag, const std::vector<IdeObjectRecord>& records,
                           int32_t first, int32_t last) {
  Tag(tag);
  U32(static_cast<uint32_t>(records.size()));
  for (const IdeObjectRecord& r : records) {
    I32(r.index);
    String(r.name);
    String(r.txd);
  }
  IdPair(first, last);
}

void IdeBlockWriter::Vehicles(const std::vector<IdeVehicleRecord>& records, int32_t first,
                              int32_t last) {
  Tag("cars");
  U32(static_cast<uint32_t>(records.size()));
  for (const IdeVehicleRecord& r : records) {
    I32(r.index);
    // The order of this list is the order in the file; moving an entry changes the format.
    for (const std::string* s :
         {&r.name, &r.txd, &r.type, &r.handling, &r.gameName, &r.anim, &r.group, &r.vclass})
      String(*s);
    U32(r.ambientLimit);
    U32(0);
    U32(r.extrasRule);
    U32(r.wheelModel);
    F32(r.wheelScale);
  }
  IdPair(first, last);
}

void IdeBlockWriter::Peds(const std::vector<IdePedRecord>& records, int32_t first, int32_t last) {
  Tag("peds");
  U32(static_cast<uint32_t>(records.size()));
  for (const IdePedRecord& r : records) {
    I32(r.index);
    String(r.name);
    String(r.altName);
    U32(r.female);
    for (const std::string* s :
         {&r.bodySize, &r.faction, &r.stats, &r.anim, &r.groups[0], &r.groups[1], &r.groups[2]})
      String(*s);
    I32(r.uniqueStatus);
    for (const std::string* s :
         {&r.actionTreeA[0], &r.actionTreeA[1], &r.actionTreeB[0], &r.actionTreeB[1]})
      String(*s);
    String(r.uniqueGroup);
  }
  IdPair(first, last);
}

void IdeBlockWriter::Weapons(const std::vector<IdeWeaponRecord>& records, int32_t first,
                             int32_t last) {
  Tag("weap");
  U32(static_cast<uint32_t>(records.size()));
  for (const IdeWeaponRecord& r : records) {
    I32(r.index);
    for (const std::string* s : {&r.name, &r.txd, &r.anim, &r.group}) String(*s);
    U32(0);
    F32(r.distance);
    U32(r.byte1);
    U32(r.byte2);
  }
  IdPair(first, last);
}

void IdeBlockWriter::Effects(const std::vector<Ide2dEffectRecord>& records) {
  Tag("2dfx");
  U32(static_cast<uint32_t>(records.size()));
  for (const Ide2dEffectRecord& r : records) {
    I32(r.index);
    F32(r.x);
    F32(r.y);
    F32(r.z);
    for (uint32_t c : r.colour) U32(c);
    U32(0);
    String(r.tex1);
    String(r.tex2);
    for (float v : r.ranges) F32(v);
    U32(r.byteA);
    U32(r.byteB);
    for (float v : r.values) F32(v);
    U32(0);
    U32(r.byteC);
    U32(r.effectFlags);
    U32(r.flagD);
  }
  // Effects take no id range from the caller; the closing pair is fixed at -1.
  IdPair(-1, -1);
}

std::vector<uint8_t> IdeBlockWriter::Block() const {
  IdeBlockWriter out;
  // The length counts the sections only, not its own four bytes. Building in a second writer
  // leaves this one unchanged, so more sections can be added and Block called again.
  out.U32(static_cast<uint32_t>(m_bytes.size()));
  out.m_bytes.insert(out.m_bytes.end(), m_bytes.begin(), m_bytes.end());
  return out.m_bytes;
}

bool WriteIdeArchive(const std::string& basePath, const std::vector<std::vector<uint8_t>>& blocks) {
  ImgArchiveWriter img;
  // Items are named block0.ide, block1.ide and so on. The first one refused ends the function
  // before WriteFiles is called.
  for (size_t i = 0; i < blocks.size(); ++i)
    if (!img.AddItem("block" + std::to_string(i) + ".ide", blocks[i])) return false;
  return img.WriteFiles(basePath + ".DIR", basePath + ".IMG");
}
