#pragma once
// A reader over bytes in memory that never reads past them: every read checks
// what is left, and the first short read makes the cursor fail and return
// zeros from then on. Numbers are little-endian.
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

  bool Ok() const { return m_ok; }
  size_t Position() const { return m_pos; }
  size_t Left() const { return m_ok ? m_size - m_pos : 0; }
  const uint8_t* Here() const { return m_data + m_pos; }
  void Fail() { m_ok = false; }

  bool Skip(size_t n) {
    if (!Has(n)) return false;
    m_pos += n;
    return true;
  }
  bool Bytes(void* out, size_t n) {
    if (!Has(n)) {
      if (n) std::memset(out, 0, n);
      return false;
    }
    if (n) std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
  }
  uint8_t U8() {
    if (!Has(1)) return 0;
    return m_data[m_pos++];
  }
  uint32_t U32() {
    if (!Has(4)) return 0;
    const uint8_t* p = m_data + m_pos;
    m_pos += 4;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

 private:
  bool Has(size_t n) {
    if (!m_ok || n > m_size - m_pos) {
      m_ok = false;
      return false;
    }
    return true;
  }

  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
  bool m_ok = true;
};

// A four-character tag as the data stores it: a little-endian word whose
// high byte is the first character.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}
