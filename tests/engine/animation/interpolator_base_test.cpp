/*
 * Checks transforms whose parts can be missing one by one, and the base behaviour of
 * interpolators. A part is missing when it holds the marker -FLT_MAX, and the tests follow that
 * marker through composition, inversion and loading. Two small classes stand in for real ones:
 * TransformHolder carries a transform through a stream, and TestKeyed exposes key arrays through
 * the channel interface. ExpectTransform is the shared comparison for the transform results.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/ni_interpolator.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

constexpr float kInvalid = -FLT_MAX;
const NiQuaternion kIdentity(1, 0, 0, 0);

NiQuatTransform Make(NiPoint3 t, NiQuaternion r, float s) { return NiQuatTransform(t, r, s); }

// Validity must agree for each part, but numbers are compared only where the wanted part is valid.
// The remaining components of a missing part can hold anything, so a wanted value such as
// (kInvalid, 0, 0) says no more than "missing".
void ExpectTransform(const NiQuatTransform& got, const NiQuatTransform& want) {
  EXPECT_EQ(got.IsTranslateValid(), want.IsTranslateValid());
  EXPECT_EQ(got.IsRotateValid(), want.IsRotateValid());
  EXPECT_EQ(got.IsScaleValid(), want.IsScaleValid());
  if (want.IsTranslateValid()) {
    EXPECT_NEAR(got.m_kTranslate.x, want.m_kTranslate.x, 1e-5f);
    EXPECT_NEAR(got.m_kTranslate.y, want.m_kTranslate.y, 1e-5f);
    EXPECT_NEAR(got.m_kTranslate.z, want.m_kTranslate.z, 1e-5f);
  }
  if (want.IsRotateValid()) {
    EXPECT_NEAR(got.m_kRotate.m_fW, want.m_kRotate.m_fW, 1e-5f);
    EXPECT_NEAR(got.m_kRotate.m_fX, want.m_kRotate.m_fX, 1e-5f);
    EXPECT_NEAR(got.m_kRotate.m_fY, want.m_kRotate.m_fY, 1e-5f);
    EXPECT_NEAR(got.m_kRotate.m_fZ, want.m_kRotate.m_fZ, 1e-5f);
  }
  if (want.IsScaleValid()) {
    EXPECT_NEAR(got.m_fScale, want.m_fScale, 1e-6f);
  }
}

TEST(QuatTransform, PartsAreValidOnTheirOwn) {
  NiQuatTransform t;
  EXPECT_TRUE(t.IsFullyInvalid());
  t.m_fScale = 2;
  EXPECT_FALSE(t.IsFullyInvalid());
  // Only x of the rotation is tested.
  NiQuatTransform r = Make({0, 0, 0}, NiQuaternion(1, kInvalid, 0, 0), kInvalid);
  EXPECT_FALSE(r.IsRotateValid());
  EXPECT_TRUE(r.IsTranslateValid());
  // Clearing validity overwrites x with the marker, so the old translation can't be brought back
  // by setting the flag again.
  r.SetTranslateValid(false);
  EXPECT_EQ(r.m_kTranslate.x, kInvalid);
  EXPECT_TRUE(r.IsFullyInvalid());
}

// 90 degrees about z takes x to y.
const NiQuaternion kQuarterZ(0.70710678f, 0, 0, 0.70710678f);

TEST(QuatTransform, ComposeInvertAndDelta) {
  struct Case {
    const char* name;
    NiQuatTransform a, b, compose, delta;
  };
  // A default transform has all three parts missing.
  const NiQuatTransform none;
  const Case cases[] = {
      {"scales multiply into the translation", Make({0, 0, 0}, kIdentity, 2),
       Make({1, 0, 0}, kIdentity, 3), Make({6, 0, 0}, kIdentity, 6), Make({1, 0, 0}, kIdentity, 6)},
      {"rotation of a turns b's translation", Make({1, 1, 1}, kQuarterZ, 1),
       Make({1, 0, 0}, kIdentity, 1), Make({1, 2, 1}, kQuarterZ, 1), Make({2, 1, 1}, kQuarterZ, 1)},
      {"a part missing from either side is missing", Make({1, 0, 0}, kIdentity, kInvalid),
       Make({1, 0, 0}, NiQuaternion(1, kInvalid, 0, 0), 5),
       Make({2, 0, 0}, NiQuaternion(1, kInvalid, 0, 0), kInvalid),
       Make({2, 0, 0}, NiQuaternion(1, kInvalid, 0, 0), kInvalid)},
      {"nothing with nothing", none, none, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTransform(NiQuatTransform::Compose(c.a, c.b), c.compose);
    // The two differ only in the translation. In the first case Compose scales b's by both scales,
    // 2 * 3 * (1, 0, 0) = (6, 0, 0), while ComposeDelta just adds and keeps (1, 0, 0). In the
    // second Compose turns (1, 0, 0) to (0, 1, 0) before adding (1, 1, 1), giving (1, 2, 1);
    // ComposeDelta gives (2, 1, 1).
    ExpectTransform(NiQuatTransform::ComposeDelta(c.a, c.b), c.delta);
  }
}

TEST(QuatTransform, InverseUndoesTheTransform) {
  const NiQuatTransform t = Make({1, 2, 3}, kQuarterZ, 2);
  // Scale 1/2, rotation -90 degrees about z, translation -(R^-1 p) / 2:
  // R^-1 (1, 2, 3) = (2, -1, 3).
  const NiQuatTransform inverse = t.Invert();
  ExpectTransform(inverse, Make({-1, 0.5f, -1.5f}, NiQuaternion::Conjugate(kQuarterZ), 0.5f));
  // Composition scales b's translation by both scales, so only a unit-scale
  // transform and its inverse compose to the identity.
  const NiQuatTransform unit = Make({1, 2, 3}, kQuarterZ, 1);
  ExpectTransform(NiQuatTransform::Compose(unit, unit.Invert()), Make({0, 0, 0}, kIdentity, 1));
  // Here the scales are 2 * 0.5 = 1, so the inverse's translation is only rotated: (-1, 0.5, -1.5)
  // becomes (-0.5, -1, -1.5), and adding (1, 2, 3) leaves (0.5, 1, 1.5).
  ExpectTransform(NiQuatTransform::Compose(t, inverse), Make({0.5f, 1, 1.5f}, kIdentity, 1));
  // InvertParts treats each part alone: the translation is negated without being rotated or
  // scaled.
  ExpectTransform(t.InvertParts(), Make({-1, -2, -3}, NiQuaternion::Conjugate(kQuarterZ), 0.5f));
  NiQuatTransform onlyScale;
  onlyScale.m_fScale = 4;
  // A lone scale still inverts, 1 / 4 = 0.25, and the missing parts stay missing.
  ExpectTransform(onlyScale.Invert(),
                  Make({kInvalid, 0, 0}, NiQuaternion(1, kInvalid, 0, 0), 0.25f));
}

// A test object holding one transform in its record.
class TransformHolder : public NiObject {
 public:
  static NiObject* Create() { return new TransformHolder; }
  void LoadFromStream(NiStream& stream) override {
    NiObject::LoadFromStream(stream);
    value.LoadFromStream(stream);
    // The word after the transform shows whether the load consumed exactly the right number of
    // bytes; one byte too many or too few and it no longer reads as 0xABCD.
    stream.LoadValue(after);
  }
  void SaveToStream(NiStream& stream) override {
    NiObject::SaveToStream(stream);
    value.SaveToStream(stream);
    stream.SaveValue(after);
  }
  NiQuatTransform value;
  uint32_t after = 0;
};

class QuatTransformStream : public EngineTest {};

TEST_F(QuatTransformStream, OldFilesCarryValidityBytes) {
  // The loader table is shared by all streams, so the test's entry is taken out again at the end.
  NiStream::RegisterLoader("TransformHolder", &TransformHolder::Create);
  struct Case {
    const char* name;
    uint32_t version;
    bool validityBytes;
  };
  const Case cases[] = {{"10.1.0.109", NifVersion(10, 1, 0, 109), true},
                        {"10.1.0.110", NifVersion(10, 1, 0, 110), false},
                        {"20.3.0.9", NifVersion(20, 3, 0, 9), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NifFileSpec spec;
    spec.version = c.version;
    spec.headerLine = std::string("Zuridoze File Format, Version ") + c.name;
    spec.classes = {"TransformHolder"};
    NifBytes body;
    if (c.version <= NifVersion(10, 1, 0, 113)) body.U32(0);  // group
    // Translation (1, 2, 3), rotation (1, 0, 0, 0) with w first, then scale 2.
    body.F32(1).F32(2).F32(3).F32(1).F32(0).F32(0).F32(0).F32(2);
    // One byte each for translation, rotation and scale. The 0 marks the rotation as missing even
    // though its four floats are a valid identity, so the loader has to let the byte win over the
    // numbers.
    if (c.validityBytes) body.U8(1).U8(0).U8(1);
    body.U32(0xABCD);
    spec.objects = {{0, body.Bytes()}};
    spec.top = {0};
    const std::vector<uint8_t> bytes = BuildNifFile(spec);
    NiStream in;
    ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
    auto* holder = static_cast<TransformHolder*>(in.GetObjectAt(0));
    EXPECT_EQ(holder->after, 0xABCDu);
    EXPECT_EQ(holder->value.IsRotateValid(), !c.validityBytes);
    EXPECT_EQ(holder->value.m_kTranslate, NiPoint3(1, 2, 3));
    EXPECT_EQ(holder->value.m_fScale, 2.0f);
  }
  NiStream::UnregisterLoader("TransformHolder");
}

// Channels over given key arrays.
class TestKeyed : public NiKeyBasedInterpolator {
 public:
  // Borrowed pointers: the class never frees them, so the arrays must outlive its use. keys and
  // counts need the same length, as the channel number indexes both.
  std::vector<NiKey*> keys;
  std::vector<uint32_t> counts;
  uint16_t GetChannelCount() const override { return uint16_t(keys.size()); }
  uint32_t GetChannelKeyCount(uint16_t c) const override { return counts[c]; }
  NiKeyType GetChannelKeyType(uint16_t) const override { return NiKeyType::LINEAR; }
  NiKeyContent GetChannelKeyContent(uint16_t) const override { return NiKeyContent::FLOAT; }
  NiKey* GetChannelKeys(uint16_t c) const override { return keys[c]; }
  // The key size is the stride for stepping through a channel, so the arrays must hold plain
  // NiFloatKey.
  uint8_t GetChannelKeySize(uint16_t) const override { return sizeof(NiFloatKey); }
  bool IsChannelConstant(uint16_t) const override { return false; }
};

TEST(KeyBasedInterpolator, TimeRangeSpansEveryChannel) {
  NiFloatKey a[2], b[3];
  a[0].m_fTime = 1;
  a[1].m_fTime = 4;
  b[0].m_fTime = 0.5f;
  b[1].m_fTime = 2;
  b[2].m_fTime = 3;
  struct Case {
    const char* name;
    std::vector<NiKey*> keys;
    std::vector<uint32_t> counts;
    float begin, end;
  };
  const Case cases[] = {
      {"two channels", {a, b}, {2, 3}, 0.5f, 4},
      {"an empty channel is skipped", {nullptr, b}, {0, 3}, 0.5f, 3},
      {"no keys at all", {nullptr}, {0}, 0, 0},
      {"no channels", {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiPointer<TestKeyed> keyed = new TestKeyed;
    keyed->keys = c.keys;
    keyed->counts = c.counts;
    // Starting at -1 shows that the call writes both values even when there are no keys and the
    // range is 0 to 0. For two channels the range is the smaller first time, 0.5 from b, to the
    // larger last time, 4 from a.
    float begin = -1, end = -1;
    keyed->GetKeyTimeRange(begin, end);
    EXPECT_EQ(begin, c.begin);
    EXPECT_EQ(end, c.end);
  }
  NiPointer<TestKeyed> keyed = new TestKeyed;
  keyed->keys = {b};
  keyed->counts = {3};
  EXPECT_EQ(keyed->GetChannelKeyAt(2, 0)->m_fTime, 3.0f);
  // No update has run on this object yet, so the last time is still the marker.
  EXPECT_EQ(keyed->GetLastTime(), -FLT_MAX);
  EXPECT_FALSE(keyed->ProducesFloat());
  float f = 7;
  EXPECT_FALSE(keyed->UpdateFloat(0, nullptr, f));
  NiViewerStringsArray lines;
  keyed->AddDescriptionStrings(&lines);
  ASSERT_GE(lines.GetSize(), 2u);
  // Description lines go from base class to derived class, so these two are the last ones.
  EXPECT_STREQ(lines.GetAt(lines.GetSize() - 2), "--- NiInterpolator ---");
  EXPECT_STREQ(lines.GetAt(lines.GetSize() - 1), "--- NiKeyBasedInterpolator ---");
}

TEST(Interpolator, InvalidMarkersAreExact) {
  EXPECT_TRUE(NiInterpolator::IsInvalid(NiPoint3(-FLT_MAX, -FLT_MAX, -FLT_MAX)));
  EXPECT_FALSE(NiInterpolator::IsInvalid(NiPoint3(-FLT_MAX, -FLT_MAX, 0)));
  EXPECT_TRUE(NiInterpolator::IsInvalid(NiQuaternion(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX)));
  EXPECT_TRUE(NiInterpolator::IsInvalid(NiColorRGBA{-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}));
  // Comparing bits rules out a value that is merely close: 0xFF7FFFFF is the sign bit, the largest
  // finite exponent and a full mantissa, which is exactly -FLT_MAX.
  uint32_t bits = 0;
  std::memcpy(&bits, &NiInterpolator::INVALID_FLOAT, 4);
  EXPECT_EQ(bits, 0xFF7FFFFFu);
}

}  // namespace
