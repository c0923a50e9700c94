/*
 * Turns a set of technique bits into the name text, piece by piece from the shared table.
 * BuildTechniqueName moves a write cursor through the buffer, and the depth, base map and vertex
 * normal forms end the name early.
 */
#include "render/technique_bits.h"

#include <cstring>
#include <initializer_list>

namespace technique {
// Matches one exact bit; a mask of two bits finds nothing.
const char* BitText(uint32_t bit) {
  for (const NamedBit& entry : kBitTexts)
    if (entry.bit == bit) return entry.text;
  return nullptr;
}
}  // namespace technique

namespace {
void Append(char*& at, const char* text) {
  const size_t n = std::strlen(text);
  std::memcpy(at, text, n);
  at += n;
}
// The bit's letter when set, else "x".
void Letter(char*& at, uint32_t bits, uint32_t bit) {
  Append(at, (bits & bit) ? technique::BitText(bit) : "x");
}
}  // namespace

void BuildTechniqueName(uint32_t bits, char* out) {
  using namespace technique;
  // Append copies no terminator, so this zero fill is what ends the string.
  std::memset(out, 0, kMaxTechniqueName);
  char* at = out;
  Append(at, (bits & kSkin) ? BitText(kSkin) : "_");
  if (bits & kDepth) {
    Append(at, BitText(kDepth));
    return;
  }
  if (bits & kBaseMap) {
    Append(at, BitText(kBaseMap));
    return;
  }
  if (bits & kVertNorm) {
    Append(at, (bits & kNormalMap) ? "norm_map" : BitText(kVertNorm));
    return;
  }
  // A prefix replaces the five letters, and kWd wins over kSd, then kPd. With kSkin, kWd, 0x1 and
  // 0x100 the name is "_skin_wd_x_Pxxx_Wxxx".
  if (bits & (kWd | kSd | kPd)) {
    Append(at, BitText((bits & kWd) ? kWd : (bits & kSd) ? kSd : kPd));
  } else {
    for (uint32_t bit : {kVertexColourNotLit, kReflection, kGlowMap, kGlossMap, kSpecular})
      Letter(at, bits, bit);
  }
  Letter(at, bits, kNormalMap);
  Append(at, "_");
  for (uint32_t bit : kPointSlots) Letter(at, bits, bit);
  Append(at, "_");
  for (int slot = 0; slot < 4; ++slot) {
    // A slot with both its bits set is written as shadowed.
    if (bits & kShadowedSlots[slot])
      Append(at, BitText(kShadowedSlots[slot]));
    else
      Letter(at, bits, kUnshadowedSlots[slot]);
  }
}
