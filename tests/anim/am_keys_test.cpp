/*
 * Checks how animation key blocks are written, decoded and searched. Bytes written by hand for six
 * key formats are compared with both the writer and the decoder, so a mistake shared by the two
 * cannot hide. Small hierarchies built in memory then point their animation at a key block image,
 * and key indices, joint translations and turn times are asked of them. The image belongs to the
 * test, so the animation's pointer to it is cleared before the hierarchy goes away.
 */
#include "anim/am_keys.h"

#include <gtest/gtest.h>

#include <cmath>

#include "anim/am_hierarchy.h"
#include "tests/anim/anim_test_support.h"
#include "tools/lib/anim_writers.h"

namespace {

const char* const kHead = "00010000";  // version 256

// One key per format, written out by hand from the key layouts: previous
// key 3, time 1.0, rotation (w 1, x 0, y 0, z 0) and translation
// (0.5, -0.25, 2) where the format carries one in the key.
struct FormatCase {
  const char* name;
  uint32_t format;
  const char* bytes;  // after the 20-byte head
};

// Values are stored low byte first. In f1003, f401 06ff d007 are 500, -250 and 2000 thousandths.
// In f1002 the first word is 0x000ff803: 3 in the low 11 bits for the previous key, then 511 of
// 511 in 9 bits for the time. In f1004 the last word is 0x3220c832: 50 in the low 11 bits, a sign
// bit with 25 in the next 11, and 200 in the top 10, all hundredths.
const FormatCase kFormatCases[] = {
    {"f999", 999, "0300 ffff 0000803f 00000000 00000000 00000000 0000003f 000080be 00000040"},
    {"f1000", 1000, "0300 ffff 0000803f 00000000 00000000 00000000"},
    {"f1001", 1001, "0300 ffff 0000 0000 0000 ff7f"},
    {"f1002", 1002, "03f8 0f00 0000 c0ff"},
    {"f1003", 1003, "0300 ffff 0000 0000 0000 ff7f f401 06ff d007 0000"},
    {"f1004", 1004, "03f8 0f00 0000 c0ff 32c8 2032"},
};

class KeyFormat : public testing::TestWithParam<FormatCase> {};

// The translation is set for all six formats, though 1000, 1001 and 1002 keep none in the key
// itself.
KeyBlockSpec OneKey(uint32_t format) {
  KeyBlockSpec spec;
  spec.format = format;
  AnimKeySpec k;
  k.previous = 3;
  k.time = 1.0f;
  k.translation = {0.5f, -0.25f, 2.0f};
  spec.keys.push_back(k);
  return spec;
}

// The format goes in low byte first, so 999 (0x3e7) prints as e7030000; the word after it is the
// key count, 1.
std::string Head(uint32_t format) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %02x%02x0000 01000000 00000000 00000000", kHead,
                format & 0xFF, format >> 8);
  return text;
}

TEST_P(KeyFormat, WriterMatchesTheBytesWrittenByHand) {
  const FormatCase& c = GetParam();
  std::vector<uint8_t> expected = Hex(Head(c.format) + c.bytes);
  EXPECT_EQ(WriteKeyBlock(OneKey(c.format)), expected);
}

TEST_P(KeyFormat, DecodesTheHandWrittenKey) {
  const FormatCase& c = GetParam();
  const std::vector<uint8_t> key = Hex(c.bytes);
  // A larger KeySize would let DecodeKey read beyond the vector, so a mismatch ends the test here.
  ASSERT_EQ(key.size(), KeySize(c.format));
  const AM_DecodedKey d = DecodeKey(c.format, key.data(), 0);
  EXPECT_EQ(d.previous, 3u);
  EXPECT_EQ(d.time, 1.0f);
  EXPECT_EQ(d.rotation.w, 1.0f);
  EXPECT_EQ(d.rotation.x, 0.0f);
  if (c.format == 999 || c.format >= 1003) {
    EXPECT_NEAR(d.translation.x, 0.5f, 1e-6f);
    EXPECT_NEAR(d.translation.y, -0.25f, 1e-6f);
    EXPECT_NEAR(d.translation.z, 2.0f, 1e-6f);
  }
}
INSTANTIATE_TEST_SUITE_P(Formats, KeyFormat, testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A float key past the first is read at its own 32 bytes: every field of
// the second key, none of the first.
TEST(KeyDecoding, FloatKeysAreReadAtTheirIndex) {
  const std::vector<uint8_t> keys =
      Hex("0100 0000 0000803f 00000000 00000000 00000000 00000000 00000000 00000000"
          "0500 ff7f 0000003f 000080be 0000c03f 000040c0 00002041 0000a0c1 00004842");
  const AM_DecodedKey d = DecodeKey(999, keys.data(), 1);
  EXPECT_EQ(d.previous, 5u);
  EXPECT_EQ(d.time, 32767.0f * (1.0f / 65535.0f));
  EXPECT_EQ(d.rotation.w, 0.5f);
  EXPECT_EQ(d.rotation.x, -0.25f);
  EXPECT_EQ(d.rotation.y, 1.5f);
  EXPECT_EQ(d.rotation.z, -3.0f);
  EXPECT_EQ(d.translation.x, 10.0f);
  EXPECT_EQ(d.translation.y, -20.0f);
  EXPECT_EQ(d.translation.z, 50.0f);
}

TEST(KeyDecoding, PackedSignBitAloneIsMinusZeroAtTimeZero) {
  // The first word is 0x00100000. Bit 20, just above 11 bits of previous key and 9 bits of time,
  // is the sign of x. Minus zero compares equal to zero, so signbit is needed to see it.
  const std::vector<uint8_t> key = Hex("00001000 00000000");
  const AM_DecodedKey d = DecodeKey(1002, key.data(), 0);
  EXPECT_EQ(d.time, 0.0f);
  EXPECT_EQ(d.rotation.x, 0.0f);
  EXPECT_TRUE(std::signbit(d.rotation.x));
}

TEST(KeyDecoding, PackedTranslationZOf511WithSignIsMinus5_11) {
  // The last word is 0xffc00000: its top ten bits are a sign and nine bits of magnitude, 511
  // hundredths.
  const std::vector<uint8_t> key = Hex("00000000 00000000 0000c0ff");
  const AM_DecodedKey d = DecodeKey(1004, key.data(), 0);
  EXPECT_FLOAT_EQ(d.translation.z, -5.11f);
}

// A record for 1000 is a 32-bit key index and three floats, 16 bytes. One for 1001 is a 16-bit
// index and three signed thousandths, 8 bytes: e803 is 1000 and 18fc is -1000.
TEST(KeyDecoding, SeparateTranslationRecords) {
  uint32_t key = 0;
  const std::vector<uint8_t> r16 = Hex("05000000 0000803f 00000040 000080bf");
  EXPECT_EQ(DecodeTranslationRecord(1000, r16.data(), &key).y, 2.0f);
  EXPECT_EQ(key, 5u);
  const std::vector<uint8_t> r8 = Hex("0700 e803 18fc 0000");
  const CVector t = DecodeTranslationRecord(1001, r8.data(), &key);
  EXPECT_EQ(key, 7u);
  EXPECT_FLOAT_EQ(t.x, 1.0f);
  EXPECT_FLOAT_EQ(t.y, -1.0f);
}

// Two joints, keys at 0, 0.5 and 1 in chain order (0 1 | 2 3 | 4 5).
struct ChainData {
  AM_Hierarchy h;
  std::unique_ptr<KeyDataImage> image;
  // Key k of joint j sits at index k * 2 + j and carries the translation (k, 0, j), so x and z
  // tell a test which key was read.
  void Build(uint32_t format, uint32_t flags, int keysPerJoint = 3) {
    h.jointCount = 2;
    h.restTranslations = new CVector[2]{{0, 0, 1}, {0, 0, 2}};
    h.animations = new AM_Animation[1]();
    h.animationCount = 1;
    AM_Animation& a = h.animations[0];
    a.hierarchy = &h;
    a.duration = 2.0f;
    a.flags = flags;
    KeyBlockSpec spec;
    spec.format = format;
    spec.keys = ChainedKeys(
        2, keysPerJoint,
        [](int, int) {
          return std::array<float, 4>{1, 0, 0, 0};
        },
        [](int j, int k) {
          return std::array<float, 3>{static_cast<float>(k), 0, static_cast<float>(j)};
        });
    if (flags & kAnimSeparateTranslations) {
      spec.translations = {{2, {1, 2, 3}}, {4, {4, 5, 6}}};  // two root records
      a.rootTranslationCount = 2;
    }
    a.rootLastKey = static_cast<uint16_t>(spec.keys.size() - 1);
    image = std::make_unique<KeyDataImage>(WriteKeyBlock(spec));
    a.keyData = image->data;
  }
  // Members are destroyed in reverse order, image before h, so the pointer is cleared first and h
  // never holds one to a block that has gone.
  ~ChainData() {
    if (h.animations) h.animations[0].keyData = nullptr;
  }
};

struct ChainFixture : ChainData, testing::TestWithParam<uint32_t> {};

TEST_P(ChainFixture, FindKeyIndexFindsTheIntervalOrTheLastKey) {
  Build(GetParam(), 0);
  const AM_Animation* a = &h.animations[0];
  EXPECT_EQ(FindKeyIndex(a, 0, 0.25f), 4);  // [2, 4] holds 0.25? 2 is at 0.5: the last key
  // Joint 1 owns keys 1, 3 and 5; 0.75 lies between 3 and 5, and the later of the two is returned.
  EXPECT_EQ(FindKeyIndex(a, 1, 0.75f), 5);
  EXPECT_EQ(FindKeyIndex(a, 1, 1.0f), 5);
}
INSTANTIATE_TEST_SUITE_P(Formats, ChainFixture,
                         testing::Values(999u, 1000u, 1001u, 1002u, 1003u, 1004u),
                         [](const auto& info) { return "f" + std::to_string(info.param); });

TEST(KeyChains, FindKeyIndexWithFourKeysStopsInTheInterval) {
  ChainData f;
  f.Build(999, 0, 4);  // times 0, 1/3, 2/3, 1: keys 0 1 | 2 3 | 4 5 | 6 7
  const AM_Animation* a = &f.h.animations[0];
  EXPECT_EQ(FindKeyIndex(a, 0, 0.5f), 4);
  EXPECT_EQ(FindKeyIndex(a, 0, 0.9f), 6);
  EXPECT_EQ(FindKeyIndex(a, 0, 1.0f), 6);
  a->keyData->format = 7;
  EXPECT_EQ(FindKeyIndex(a, 0, 0.5f), -1);
  a->keyData->format = 999;
  // No keys at all: the chain's second key, n + j; turning finds nothing.
  const uint32_t keys = a->keyData->keyCount;
  a->keyData->keyCount = 0;
  EXPECT_EQ(FindKeyIndex(a, 1, 0.5f), int32_t(f.h.jointCount) + 1);
  float now = 0, start = 0, limit = 0;
  // A turn that cannot be found gives the negated duration, here -2.
  EXPECT_EQ(ComputeTurnTime(a, 90.0f, 0.0f, -1.0f, &now, &start, &limit), -a->duration);
  a->keyData->keyCount = keys;
  f.h.animations[0].keyData = nullptr;
}

TEST(KeyChains, TranslationAtKeyFromKeysAndRecords) {
  ChainData f;
  f.Build(999, kAnimAddRootOffset);
  f.h.animations[0].rootOffset = CVector(0, 0, 10);
  CVector t;
  // Key 2 is step 1 of joint 0, so its z is 0 before the offset of 10; key 3 would have given 11.
  GetJointTranslationAtKey(&f.h, 0, 1, &t, 1);  // key 1 + joint 1 = key 2
  EXPECT_EQ(t.x, 1.0f);
  EXPECT_EQ(t.z, 10.0f);                         // joint 1 is the root: offset added
  GetJointTranslationAtKey(&f.h, 0, 1, &t, -1);  // the root's last key
  EXPECT_EQ(t.x, 2.0f);
  f.h.animations[0].keyData = nullptr;

  ChainData g;
  g.Build(1000, kAnimSeparateTranslations);
  // With separate records, -1 picks the last of the two, {4, 5, 6}.
  GetJointTranslationAtKey(&g.h, 0, 1, &t, -1);
  EXPECT_EQ(t.x, 4.0f);
  GetJointTranslationAtKey(&g.h, 0, 0, &t, 0);  // not the root: rest translation
  EXPECT_EQ(t.z, 1.0f);
  g.h.animations[0].keyData = nullptr;
}

TEST(TurnCurves, SmallAngleReturnsTheTimeAndHeadings) {
  // The half angle is 45 degrees, so the heading is 90; with z negated, -90 is reported as 270.
  AM_Quat q{std::cos(0.25f * 3.1415927f), 0, 0, std::sin(0.25f * 3.1415927f)};
  EXPECT_NEAR(KeyHeading(q), 90.0f, 1e-3f);
  q.z = -q.z;
  EXPECT_NEAR(KeyHeading(q), 270.0f, 1e-3f);
  EXPECT_EQ(KeyHeading(AM_Quat{}), 0.0f);
}

// 36 joints whose mover (35) turns from 350 through 0 to 10 degrees.
TEST(TurnCurves, TurnThroughZeroAndAnUnreachedTarget) {
  AM_Hierarchy h;
  h.jointCount = 36;
  h.animations = new AM_Animation[1]();
  h.animationCount = 1;
  AM_Animation& a = h.animations[0];
  a.hierarchy = &h;
  a.duration = 1.0f;
  auto heading = [](float degrees) {
    const float half = degrees * 3.1415927f / 360.0f;
    return std::array<float, 4>{std::cos(half), 0, 0, std::sin(half)};
  };
  KeyBlockSpec spec;
  spec.format = 999;
  spec.keys = ChainedKeys(
      36, 3,
      [&](int j, int k) {
        return j == 35 ? heading(k == 0 ? 350.0f : k == 1 ? 0.0f : 10.0f) : heading(0);
      },
      [](int, int) {
        return std::array<float, 3>{0, 0, 0};
      });
  KeyDataImage image(WriteKeyBlock(spec));
  a.keyData = image.data;
  float now = 0, start = 0, limit = 0;
  // Half a degree is too small to search for: the time passed in comes back unchanged.
  EXPECT_EQ(ComputeTurnTime(&a, 0.5f, 0.3f, -1.0f, &now, &start, &limit), 0.3f);
  // From 350 at time 0, turning by 15 degrees reaches 5 degrees at 0.75.
  const float t = ComputeTurnTime(&a, 15.0f, 0.0f, -1.0f, &now, &start, &limit);
  EXPECT_NEAR(now, 350.0f, 0.01f);
  EXPECT_NEAR(t, 0.75f, 0.01f);
  // The mover turns 20 degrees in all, so 90 is out of reach and the result is negative.
  EXPECT_LT(ComputeTurnTime(&a, 90.0f, 0.0f, -1.0f, &now, &start, &limit), 0.0f);
  // The image is destroyed before h, so the animation must let go of it here.
  a.keyData = nullptr;
}

}  // namespace
