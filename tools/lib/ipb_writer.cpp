/*
 * Collects placement sections in a body buffer and puts the file header in front of them on
 * request. A section is opened, filled with records that each raise a shared record counter, and
 * closed, which writes the counter back into the space kept for it. Only one count position is
 * remembered, so a section has to be closed before the next is opened and before the bytes are
 * taken.
 */
#include "tools/lib/ipb_writer.h"

#include <cstring>

void IpbWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) m_body.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void IpbWriter::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

void IpbWriter::Name(std::string_view s) {
  const size_t n = s.size() > 255 ? 255 : s.size();
  m_body.push_back(static_cast<uint8_t>(n));
  m_body.insert(m_body.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

void IpbWriter::BareSection(std::string_view tag) {
  uint32_t word = 0;
  // Packs the first character into the highest byte, padding short tags with spaces. As U32 writes
  // the low byte first, the file holds the tag reversed: "ab" becomes 0x61622020, stored as 20 20
  // 62 61.
  for (size_t i = 0; i < 4; ++i) word = word << 8 | uint8_t(i < tag.size() ? tag[i] : ' ');
  U32(word);
  ++m_sections;
}

void IpbWriter::BeginSection(std::string_view tag) {
  BareSection(tag);
  // An offset rather than a pointer, because m_body may move in memory as records are appended.
  m_countAt = m_body.size();
  m_records = 0;
  m_open = true;
  U32(0);
}

void IpbWriter::EndSection() {
  // Without an open section there is no count to patch, so a second call changes nothing.
  if (!m_open) return;
  for (int i = 0; i < 4; ++i) m_body[m_countAt + i] = static_cast<uint8_t>(m_records >> (8 * i));
  m_open = false;
}

// The record is 30 words, or 120 bytes; the zero words hold the places of fields IpbInstance does
// not carry.
void IpbWriter::Instance(const IpbInstance& r) {
  I32(r.modelIndex);
  for (int i = 0; i < 16; ++i) U32(0);
  F32(r.area);
  F32(r.x), F32(r.y), F32(r.z);
  U32(0), U32(0), U32(0);
  F32(r.qx), F32(r.qy), F32(r.qz), F32(r.qw);
  F32(r.creation);
  U32(r.collectibleId);
  ++m_records;
}

void IpbWriter::SpecialInstance(const IpbInstance& r, uint32_t c1, uint32_t c2) {
  // Instance has already counted this record, so the two extra words are added without raising
  // m_records again.
  Instance(r);
  U32(c1);
  U32(c2);
}

// Shorter than an instance at 27 words: it ends after three zero floats, with no rotation,
// creation or collectible fields.
void IpbWriter::Projectile(int32_t modelIndex, float x, float y, float z) {
  I32(modelIndex);
  for (int i = 0; i < 16; ++i) U32(0);
  F32(0.0f);
  F32(x), F32(y), F32(z);
  U32(0), U32(0), U32(0);
  F32(0), F32(0), F32(0);
  ++m_records;
}

void IpbWriter::Occlusion(const uint32_t (&position)[3], const uint32_t (&volume)[4]) {
  for (uint32_t v : position) U32(v);
  for (uint32_t v : volume) U32(v);
  ++m_records;
}

void IpbWriter::Perimeter(std::string_view name, uint32_t a, float b, float c,
                          const std::vector<float>& values) {
  Name(name);
  U32(a);
  F32(b);
  F32(c);
  U32(static_cast<uint32_t>(values.size()));
  for (float v : values) F32(v);
  ++m_records;
}

void IpbWriter::Trigger(const IpbTrigger& t) {
  Name(t.name);
  U32(t.value);
  for (float v : t.position) F32(v);
  for (float v : t.second) F32(v);
  F32(t.heading), F32(t.value2), F32(t.flag1), F32(t.flag2);
  for (uint32_t v : t.three) U32(v);
  for (uint32_t v : t.five) U32(v);
  ++m_records;
}

void IpbWriter::Prop(std::string_view name) {
  Name(name);
  ++m_records;
}

void IpbWriter::Rail(std::string_view name, uint32_t value, const std::vector<float>& xyz) {
  Name(name);
  U32(value);
  // Counts whole points only, matching the loop below: seven floats give two points and the
  // seventh is left out.
  U32(static_cast<uint32_t>(xyz.size() / 3));
  for (size_t i = 0; i + 2 < xyz.size(); i += 3) F32(xyz[i]), F32(xyz[i + 1]), F32(xyz[i + 2]);
  ++m_records;
}

void IpbWriter::PointRecord(std::string_view name, uint32_t value, const float (&position)[3]) {
  Name(name);
  U32(value);
  for (float v : position) F32(v);
  F32(0), F32(0), F32(0);
  U32(1);
  Name("n2"), Name("n3"), Name("n4");
  U32(2);
  for (int i = 0; i < 5; ++i) U32(10 + i);
  Name("n5"), Name("n6");
  ++m_records;
}

void IpbWriter::Path(std::string_view name, uint32_t a, uint32_t b, uint32_t points) {
  Name(name);
  U32(a);
  U32(b);
  U32(points);
  // The words number on across points, so point 1 holds 9 to 17 and a misplaced read shows in the
  // values.
  for (uint32_t p = 0; p < points; ++p)
    for (uint32_t i = 0; i < 9; ++i) U32(p * 9 + i);
  ++m_records;
}

void IpbWriter::PoiList(std::string_view name, uint32_t value, uint32_t pois) {
  Name(name);
  U32(value);
  U32(pois);
  for (uint32_t p = 0; p < pois; ++p) {
    Name("a"), Name("b"), Name("c"), Name("d");
    U32(p);
    for (int i = 0; i < 6; ++i) F32(static_cast<float>(i));
    for (int i = 0; i < 14; ++i) U32(static_cast<uint32_t>(i));
  }
  ++m_records;
}

std::vector<uint8_t> IpbWriter::Bytes() const {
  // The mark fills 13 of the 19 header bytes and the other six stay zero.
  std::vector<uint8_t> out(19, 0);
  const char mark[] = "IPB placement";
  std::memcpy(out.data(), mark, sizeof mark - 1);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(m_sections >> (8 * i)));
  out.insert(out.end(), m_body.begin(), m_body.end());
  return out;
}
