/*
 * Appends numbers and text to a byte vector in a chosen byte order, and assembles whole scene
 * files with it. The value methods return the builder so that calls can be chained. BuildNifFile
 * writes the header tables first, then the object bodies, then the top links. It copies bodies
 * unchanged, so they must already be in the file's byte order and made for its version.
 */
#include "tools/lib/nif_bytes_builder.h"

#include <cstring>

NifBytes& NifBytes::U8(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

NifBytes& NifBytes::U16(uint16_t v) {
  if (big_) {
    bytes_.push_back(uint8_t(v >> 8));
    bytes_.push_back(uint8_t(v));
  } else {
    bytes_.push_back(uint8_t(v));
    bytes_.push_back(uint8_t(v >> 8));
  }
  return *this;
}

NifBytes& NifBytes::U32(uint32_t v) {
  // 0x01020304 comes out as 01 02 03 04 in big-endian order and as 04 03 02 01 otherwise.
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (big_ ? 24 - 8 * i : 8 * i)));
  return *this;
}

NifBytes& NifBytes::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  // Passing the raw bits through U32 gives floats the same byte order as integers.
  return U32(bits);
}

NifBytes& NifBytes::Chars(std::string_view text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  return *this;
}

NifBytes& NifBytes::SizedText(std::string_view text) {
  U32(static_cast<uint32_t>(text.size()));
  return Chars(text);
}

NifBytes& NifBytes::Raw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> BuildNifFile(const NifFileSpec& spec) {
  const uint32_t v = spec.version;
  NifBytes head(false);  // version, user version and count are always little-endian
  head.Chars(spec.headerLine).U8('\n').U32(v);
  if (v >= NifVersion(20, 0, 0, 3)) head.U8(spec.endian);
  if (v >= NifVersion(10, 0, 1, 8)) head.U32(spec.userVersion);
  // Zero is a real override; only a negative value means the true count.
  head.U32(spec.objectCountOverride >= 0 ? uint32_t(spec.objectCountOverride)
                                         : uint32_t(spec.objects.size()));
  NifBytes b(spec.endian != 1 && v >= NifVersion(20, 0, 0, 3));
  b.Raw(head.Bytes());
  b.U16(static_cast<uint16_t>(spec.classes.size()));
  for (const std::string& c : spec.classes) b.SizedText(c);
  for (const NifObjectSpec& o : spec.objects) b.U16(o.classIndex);
  // The override list may be shorter than the objects, and a negative entry keeps the true size.
  // Only the stated size changes: the body is still written whole.
  if (v >= NifVersion(20, 2, 0, 5))
    for (size_t i = 0; i < spec.objects.size(); ++i)
      b.U32(i < spec.sizeOverrides.size() && spec.sizeOverrides[i] >= 0
                ? uint32_t(spec.sizeOverrides[i])
                : uint32_t(spec.objects[i].body.size()));
  if (v >= NifVersion(20, 1, 0, 1)) {
    uint32_t longest = 0;
    for (const std::string& s : spec.strings)
      if (s.size() > longest) longest = uint32_t(s.size());
    b.U32(uint32_t(spec.strings.size()));
    b.U32(spec.longestOverride >= 0 ? uint32_t(spec.longestOverride) : longest);
    for (const std::string& s : spec.strings) b.SizedText(s);
  }
  b.U32(uint32_t(spec.groups.size()));
  for (uint32_t g : spec.groups) b.U32(g);
  for (const NifObjectSpec& o : spec.objects) b.Raw(o.body);
  b.U32(uint32_t(spec.top.size()));
  for (uint32_t t : spec.top) b.U32(t);
  return b.Bytes();
}
