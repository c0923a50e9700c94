#pragma once
// Byte-level scene-file builder for what the engine's own writer does not
// produce: older versions (names inline, per-class version gates), big-endian
// files, unknown and skippable classes, and deliberate corruptions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t NifVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}
constexpr uint32_t kNifNullLink = 0xFFFFFFFFu;

// Values in the file's byte order (big-endian when asked).
class NifBytes {
 public:
  explicit NifBytes(bool bigEndian = false) : big_(bigEndian) {}
  NifBytes& U8(uint8_t v);
  NifBytes& U16(uint16_t v);
  NifBytes& U32(uint32_t v);
  NifBytes& S32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  NifBytes& F32(float v);
  NifBytes& Chars(std::string_view text);      // no length, no terminator
  NifBytes& SizedText(std::string_view text);  // u32 length, then the characters
  NifBytes& Raw(const std::vector<uint8_t>& bytes);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }
  bool BigEndian() const { return big_; }

 private:
  std::vector<uint8_t> bytes_;
  bool big_;
};

struct NifObjectSpec {
  uint16_t classIndex = 0;  // bit 15: skippable
  std::vector<uint8_t> body;
};

struct NifFileSpec {
  std::string headerLine = "Zuridoze File Format, Version 20.3.0.9";
  uint32_t version = NifVersion(20, 3, 0, 9);
  uint8_t endian = 1;  // 0: the body is big-endian
  uint32_t userVersion = 0;
  std::vector<std::string> classes;
  std::vector<NifObjectSpec> objects;
  std::vector<std::string> strings;
  std::vector<uint32_t> groups;
  std::vector<uint32_t> top;
  // Corruptions: a different object count, string-table longest length or
  // record sizes than the true ones (when set).
  int64_t objectCountOverride = -1;
  int64_t longestOverride = -1;
  std::vector<int64_t> sizeOverrides;
};

// Writes the file with the parts each version has.
std::vector<uint8_t> BuildNifFile(const NifFileSpec& spec);
