/*
 * Checks key arrays of float, position, rotation, colour and bool content against values worked
 * out by hand. Most tests take the same path: the operation table gives the row for a content and
 * key type, the row allocates the array, a lambda fills the records, the row derives tangents or
 * control values, and Evaluate reads the result. The record type, the table row and the stride
 * must agree throughout, because keys are passed as plain NiKey pointers and the stride alone says
 * where the next record starts. Other tests look at the table itself, at key equality and copying,
 * and at the count kept with an array.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/ni_animation_key.h"

namespace {

constexpr float kPi = 3.14159265358979f;
using C = NiKeyContent;
using T = NiKeyType;

// An array of the row's records, filled by `set` and then derived.
template <class K, class Set>
NiKey* MakeKeys(C content, T type, uint32_t count, Set set) {
  // K must be the record type of this row, since the row alone sets the allocation and the stride
  // and nothing here checks K against it.
  const NiKeyOperations& row = NiKeyOperationTable::Row(content, type);
  NiKey* keys = row.NewArray(count);
  for (uint32_t i = 0; i < count; ++i) set(i, *NiKeyAt<K>(keys, i, row.KeySize));
  // Derived values depend on neighbouring keys, so this runs only after the last key is set. Rows
  // with nothing to derive, such as linear colour, hold a null pointer here. The caller owns the
  // returned array.
  if (row.FillDerived) row.FillDerived(keys, count, row.KeySize);
  return keys;
}

// Frees an array at scope exit, including when a failed ASSERT returns early. Content and type
// must be the ones the array was allocated with, because deletion goes through that row.
struct ArrayGuard {
  NiKey* keys;
  C content;
  T type;
  ~ArrayGuard() { NiKeyOperationTable::Row(content, type).DeleteArray(keys); }
};

// W comes first and holds the cosine of the half angle, so 90 degrees gives about (0.7071, 0, 0,
// 0.7071).
NiQuaternion AboutZ(float angle) { return {std::cos(angle / 2), 0.0f, 0.0f, std::sin(angle / 2)}; }

// Compares component by component, so q and -q count as different although they are the same
// rotation. Expected values must therefore have the right sign too.
void ExpectQuat(const NiQuaternion& a, const NiQuaternion& b, float tol) {
  EXPECT_NEAR(a.m_fW, b.m_fW, tol);
  EXPECT_NEAR(a.m_fX, b.m_fX, tol);
  EXPECT_NEAR(a.m_fY, b.m_fY, tol);
  EXPECT_NEAR(a.m_fZ, b.m_fZ, tol);
}

void ExpectPoint(const NiPoint3& a, const NiPoint3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A content and type pair counts as supported when its key size is not zero. Unsupported pairs
// still have a row that can be fetched.
TEST(AnimationKeys, TableHasTwentyOneRowsAndEmptyRowsHaveNoSize) {
  int rows = 0;
  for (uint32_t c = 0; c < NI_KEY_CONTENT_COUNT; ++c)
    for (uint32_t t = 0; t < NI_KEY_TYPE_COUNT; ++t)
      if (NiKeyOperationTable::KeySize(C(c), T(t))) ++rows;
  EXPECT_EQ(rows, 21);
  EXPECT_EQ(NiKeyOperationTable::KeySize(C::BOOL, T::LINEAR), 0);
  EXPECT_EQ(NiKeyOperationTable::KeySize(C::TEXT, T::STEP), 0);
  EXPECT_EQ(NiKeyOperationTable::KeySize(C::FLOAT, T::EULER), 0);
  EXPECT_EQ(NiKeyOperationTable::Row(C::COLOR, T::LINEAR).FillDerived, nullptr);
  // An empty row can still be asked for an array and answers with null, so the function pointer
  // itself is callable.
  EXPECT_EQ(NiKeyOperationTable::Row(C::FLOAT, T::NONE).NewArray(4), nullptr);
  // Even a supported row may lack derivatives, so code that wants them must test the pointer
  // first.
  EXPECT_EQ(NiKeyOperationTable::Row(C::ROT, T::LINEAR).FirstDerivative, nullptr);
}

struct FloatCase {
  const char* name;
  T type;
  float time;
  float expected;
};

// Keys (0, 0), (1, 1), (2, 4); Bezier tangents all 1; TCB all zero.
TEST(AnimationKeys, FloatKeysAtAndBetweenKeys) {
  // The cases sit on keys as well as between them, because a time equal to a key must give exactly
  // that key's value. Linear at 1.5 is 1 + 0.5 * (4 - 1) = 2.5. A step key takes over at its own
  // time: 0.999 still gives 0, while 1.0 gives 1.
  const FloatCase cases[] = {
      {"linear at first key", T::LINEAR, 0.0f, 0.0f},
      {"linear mid first segment", T::LINEAR, 0.5f, 0.5f},
      {"linear on middle key", T::LINEAR, 1.0f, 1.0f},
      {"linear mid second segment", T::LINEAR, 1.5f, 2.5f},
      {"linear at last key", T::LINEAR, 2.0f, 4.0f},
      {"step before key", T::STEP, 0.999f, 0.0f},
      {"step on key", T::STEP, 1.0f, 1.0f},
      {"step last segment", T::STEP, 1.9f, 1.0f},
      // d = 1, o = i = 1: P = t.
      {"bezier unit tangents first segment", T::BEZIER, 0.3f, 0.3f},
      // d = 3, o = i = 1: 1 + 0.5 (1 + 0.5 (6 + 0.5 (-4))) = 2.5.
      {"bezier second segment", T::BEZIER, 1.5f, 2.5f},
      // Tangents: key 0 (1, 1), key 1 (2, 2), key 2 (3, 3).
      // 0.5 (1 + 0.5 (-1 + 0.5)) = 0.375.
      {"tcb first segment", T::TCB, 0.5f, 0.375f},
      // 1 + 0.5 (2 + 0.5 (2 - 0.5)) = 2.375.
      {"tcb second segment", T::TCB, 1.5f, 2.375f},
      {"tcb on key", T::TCB, 1.0f, 1.0f},
  };
  const float values[] = {0.0f, 1.0f, 4.0f};
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The stride comes from the table because Bezier and TCB records hold more fields than a plain
    // float key.
    const uint8_t stride = NiKeyOperationTable::KeySize(C::FLOAT, c.type);
    NiKey* keys = nullptr;
    if (c.type == T::BEZIER) {
      keys = MakeKeys<NiBezFloatKey>(C::FLOAT, c.type, 3, [&](uint32_t i, NiBezFloatKey& k) {
        k.m_fTime = float(i);
        k.m_fValue = values[i];
        // Bezier tangents are inputs and must be set here, while TCB tangents are worked out by
        // FillDerived from the neighbouring values.
        k.m_fInTan = k.m_fOutTan = 1.0f;
      });
    } else if (c.type == T::TCB) {
      keys = MakeKeys<NiTCBFloatKey>(C::FLOAT, c.type, 3, [&](uint32_t i, NiTCBFloatKey& k) {
        k.m_fTime = float(i);
        k.m_fValue = values[i];
      });
    } else {
      keys = MakeKeys<NiFloatKey>(C::FLOAT, c.type, 3, [&](uint32_t i, NiFloatKey& k) {
        k.m_fTime = float(i);
        k.m_fValue = values[i];
      });
    }
    ArrayGuard guard{keys, C::FLOAT, c.type};
    // A fresh hint for each case keeps one search from starting where another array's search
    // ended.
    uint32_t hint = 0;
    EXPECT_NEAR(NiFloatKey::Evaluate(c.time, keys, c.type, 3, hint, stride), c.expected, 1e-6f);
  }
}

TEST(AnimationKeys, TcbTangentsFollowTensionContinuityBias) {
  struct Case {
    const char* name;
    float tension, continuity, bias;
    float in1, out1;  // middle key of (0, 0), (1, 1), (2, 4)
  };
  // The difference behind the middle key is g = 1 - 0 = 1 and the one ahead is h = 4 - 1 = 3. With
  // all settings zero both tangents are 0.5 * (1 + 3) = 2, and tension 1 scales them to 0.
  // Continuity 1 makes the incoming tangent h = 3 and the outgoing one g = 1. Bias 1 puts both on
  // g.
  const Case cases[] = {
      {"catmull-rom", 0, 0, 0, 2.0f, 2.0f},
      {"full tension", 1, 0, 0, 0.0f, 0.0f},
      // in = 0.5 * 1 * 2 = 1 (g weight 1, h weight 0); out = h weight 1 = 3.
      {"continuity one", 0, 1, 0, 3.0f, 1.0f},
      // bias 1: all weight on the incoming difference g = 1.
      {"bias one", 0, 0, 1, 1.0f, 1.0f},
  };
  const float values[] = {0.0f, 1.0f, 4.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiKey* keys = MakeKeys<NiTCBFloatKey>(C::FLOAT, T::TCB, 3, [&](uint32_t i, NiTCBFloatKey& k) {
      k.m_fTime = float(i);
      k.m_fValue = values[i];
      k.m_fTension = c.tension;
      k.m_fContinuity = c.continuity;
      k.m_fBias = c.bias;
    });
    ArrayGuard guard{keys, C::FLOAT, T::TCB};
    const auto* k1 = NiKeyAt<NiTCBFloatKey>(keys, 1, sizeof(NiTCBFloatKey));
    EXPECT_NEAR(k1->m_fInTan, c.in1, 1e-6f);
    EXPECT_NEAR(k1->m_fOutTan, c.out1, 1e-6f);
  }
}

TEST(AnimationKeys, UnevenSpacingScalesTcbTangents) {
  // Times 0, 1, 3: dp = 1, dn = 2; Catmull-Rom sum 2 scaled by 2/3 and 4/3.
  const float times[] = {0, 1, 3}, values[] = {0, 1, 4};
  NiKey* keys = MakeKeys<NiTCBFloatKey>(C::FLOAT, T::TCB, 3, [&](uint32_t i, NiTCBFloatKey& k) {
    k.m_fTime = times[i];
    k.m_fValue = values[i];
  });
  ArrayGuard guard{keys, C::FLOAT, T::TCB};
  const auto* k1 = NiKeyAt<NiTCBFloatKey>(keys, 1, sizeof(NiTCBFloatKey));
  // The value differences are not divided by time; only the spacing factor applies. Incoming is 2
  // * 2 * 1 / (1 + 2) = 4/3 and outgoing is 2 * 2 * 2 / (1 + 2) = 8/3.
  EXPECT_NEAR(k1->m_fInTan, 4.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(k1->m_fOutTan, 8.0f / 3.0f, 1e-6f);
}

TEST(AnimationKeys, SearchHintMovesForwardAndRestarts) {
  // Six linear keys, value i * i at time i, so the unrolled scan runs.
  NiKey* keys = MakeKeys<NiFloatKey>(C::FLOAT, T::LINEAR, 6, [](uint32_t i, NiFloatKey& k) {
    k.m_fTime = float(i);
    k.m_fValue = float(i * i);
  });
  ArrayGuard guard{keys, C::FLOAT, T::LINEAR};
  const uint8_t stride = sizeof(NiFloatKey);
  struct Step {
    float time, expected;
    uint32_t hintAfter;
  };
  // The steps share one hint, so their order matters. Time 4.5 moves it forward to key 4, giving
  // 16 + 0.5 * (25 - 16) = 20.5, and going back to 1.0 restarts the search from the front. A time
  // exactly on a key belongs to the segment that ends there, which is why 3.0 leaves the hint at 2
  // and 1.0 gives 0.
  const Step steps[] = {{4.5f, 20.5f, 4}, {5.0f, 25.0f, 4}, {1.0f, 1.0f, 0},
                        {0.0f, 0.0f, 0},  {2.5f, 6.5f, 2},  {3.0f, 9.0f, 2}};
  uint32_t hint = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.time);
    EXPECT_FLOAT_EQ(NiFloatKey::Evaluate(s.time, keys, T::LINEAR, 6, hint, stride), s.expected);
    EXPECT_EQ(hint, s.hintAfter);
  }
}

TEST(AnimationKeys, ClampedEvaluationHoldsTheEnds) {
  NiKey* keys = MakeKeys<NiFloatKey>(C::FLOAT, T::LINEAR, 2, [](uint32_t i, NiFloatKey& k) {
    k.m_fTime = 1.0f + float(i);
    k.m_fValue = 10.0f * float(i + 1);
  });
  ArrayGuard guard{keys, C::FLOAT, T::LINEAR};
  const uint8_t stride = sizeof(NiFloatKey);
  // Times outside 1 to 2 take the nearest end's value, so -5 gives 10 and 9 gives 20. Inside, 1.5
  // gives 10 + 0.5 * 10 = 15.
  const float cases[][2] = {{-5, 10}, {1, 10}, {1.5f, 15}, {2, 20}, {9, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_FLOAT_EQ(NiFloatKey::EvaluateClamped(c[0], keys, T::LINEAR, 2, stride), c[1]);
  }
  // With no keys, a null array is accepted and each content gives a neutral value: zero, the
  // origin, the identity rotation, black with alpha 1, or false.
  EXPECT_EQ(NiFloatKey::EvaluateClamped(1, nullptr, T::LINEAR, 0, stride), 0.0f);
  EXPECT_EQ(NiPosKey::EvaluateClamped(1, nullptr, T::LINEAR, 0, 16), NiPoint3(0, 0, 0));
  EXPECT_EQ(NiRotKey::EvaluateClamped(1, nullptr, T::LINEAR, 0, 20), NiQuaternion(1, 0, 0, 0));
  EXPECT_EQ(NiColorKey::EvaluateClamped(1, nullptr, T::LINEAR, 0, 20), (NiColorRGBA{0, 0, 0, 1}));
  EXPECT_FALSE(NiBoolKey::EvaluateClamped(1, nullptr, T::STEP, 0, 8));
}

// A single key has no segment to interpolate over, so plain Evaluate must return the value
// unchanged even for times before or after the key. The value has unit length, so deriving does
// not alter it.
TEST(AnimationKeys, OneKeyGivesItsValueAtAnyTime) {
  NiKey* keys = MakeKeys<NiRotKey>(C::ROT, T::LINEAR, 1, [](uint32_t, NiRotKey& k) {
    k.m_fTime = 3.0f;
    k.m_kValue = NiQuaternion(0.6f, 0.8f, 0, 0);
  });
  ArrayGuard guard{keys, C::ROT, T::LINEAR};
  uint32_t hint = 0;
  for (float time : {-1.0f, 3.0f, 100.0f})
    EXPECT_EQ(NiRotKey::Evaluate(time, keys, T::LINEAR, 1, hint, sizeof(NiRotKey)),
              NiQuaternion(0.6f, 0.8f, 0, 0));
}

TEST(AnimationKeys, PositionKeysValuesAndDerivatives) {
  // Bezier: P0 = 0, out = (1, 0, 0); P1 = (1, 2, 0), in = (1, 0, 0):
  // A = (0, 6, 0), B = (0, -4, 0).
  NiKey* bez = MakeKeys<NiBezPosKey>(C::POS, T::BEZIER, 2, [](uint32_t i, NiBezPosKey& k) {
    k.m_fTime = float(i);
    k.m_kValue = i ? NiPoint3(1, 2, 0) : NiPoint3(0, 0, 0);
    k.m_kInTan = k.m_kOutTan = NiPoint3(1, 0, 0);
  });
  ArrayGuard g1{bez, C::POS, T::BEZIER};
  const NiBezPosKey* b0 = static_cast<NiBezPosKey*>(bez);
  // The coefficients of a segment are kept on the key that starts it. With d = (1, 2, 0), A = 3d -
  // 2 * out - in = (0, 6, 0) and B = out + in - 2d = (0, -4, 0).
  ExpectPoint(b0->m_kA, NiPoint3(0, 6, 0));
  ExpectPoint(b0->m_kB, NiPoint3(0, -4, 0));
  uint32_t hint = 0;
  // Y at 0.5 is 0.25 * 6 + 0.125 * (-4) = 1, and X is 0.5 * 1 = 0.5.
  ExpectPoint(NiPosKey::Evaluate(0.5f, bez, T::BEZIER, 2, hint, sizeof(NiBezPosKey)),
              NiPoint3(0.5f, 1, 0));
  NiKey* lin = MakeKeys<NiPosKey>(C::POS, T::LINEAR, 2, [](uint32_t i, NiPosKey& k) {
    k.m_fTime = 2.0f * float(i);
    k.m_kValue = NiPoint3(2, 4, 6) * float(i);
  });
  ArrayGuard g2{lin, C::POS, T::LINEAR};
  hint = 0;
  ExpectPoint(NiPosKey::Evaluate(1.0f, lin, T::LINEAR, 2, hint, sizeof(NiPosKey)),
              NiPoint3(1, 2, 3));

  struct Case {
    const char* name;
    T type;
    NiKey* keys;
    uint8_t stride;
    NiPoint3 first, second;
  };
  // Derivatives are taken over the segment's own 0 to 1 range, not over seconds: the linear keys
  // are 2 apart in time, yet the result is the full difference (2, 4, 6). For Bezier at 0.5, Y is
  // 2 * 0.5 * 6 + 3 * 0.25 * (-4) = 3, and the second derivative is 2 * 6 + 6 * 0.5 * (-4) = 0.
  // The step case borrows the linear array.
  const Case cases[] = {
      {"bezier", T::BEZIER, bez, sizeof(NiBezPosKey), {1, 3, 0}, {0, 0, 0}},
      {"linear", T::LINEAR, lin, sizeof(NiPosKey), {2, 4, 6}, {0, 0, 0}},
      // The step row's first derivative runs from the later key back.
      {"step", T::STEP, lin, sizeof(NiPosKey), {-2, -4, -6}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NiKeyOperations& row = NiKeyOperationTable::Row(C::POS, c.type);
    NiPoint3 first, second;
    NiKey* next = NiKeyAt<NiKey>(c.keys, 1, c.stride);
    row.FirstDerivative(0.5f, c.keys, next, first);
    row.SecondDerivative(0.5f, c.keys, next, second);
    ExpectPoint(first, c.first);
    ExpectPoint(second, c.second);
  }
}

TEST(AnimationKeys, OppositeRotationsAreBroughtToOneSide) {
  const NiQuaternion q = AboutZ(kPi / 3);
  NiKey* keys = MakeKeys<NiRotKey>(C::ROT, T::LINEAR, 2, [&](uint32_t i, NiRotKey& k) {
    k.m_fTime = float(i);
    k.m_kValue = i ? -q : q;
  });
  ArrayGuard guard{keys, C::ROT, T::LINEAR};
  // FillDerived has flipped the sign of the second key, whose dot product with the first was -1.
  // Both signs are the same rotation, so interpolating between them must not move.
  EXPECT_EQ(NiKeyAt<NiRotKey>(keys, 1, sizeof(NiRotKey))->m_kValue, q);
  uint32_t hint = 0;
  // The engine's slerp normalises approximately.
  ExpectQuat(NiRotKey::Evaluate(0.5f, keys, T::LINEAR, 2, hint, sizeof(NiRotKey)), q, 1e-3f);
}

TEST(AnimationKeys, RotationWIsClampedIntoRange) {
  NiKey* keys = MakeKeys<NiRotKey>(C::ROT, T::STEP, 1, [](uint32_t, NiRotKey& k) {
    // Rounding can leave W slightly above 1, where acos is undefined and the angle would become
    // NaN. Deriving brings it back to exactly 1, even in an array of one key.
    k.m_kValue = NiQuaternion(1.0001f, 0, 0, 0);
  });
  ArrayGuard guard{keys, C::ROT, T::STEP};
  EXPECT_EQ(static_cast<NiRotKey*>(keys)->m_kValue.m_fW, 1.0f);
}

// Identity to 90 degrees about z; every result stays about z.
TEST(AnimationKeys, RotationKeysSlerpAndSquad) {
  const NiQuaternion q0 = AboutZ(0), q1 = AboutZ(kPi / 2);
  NiKey* lin = MakeKeys<NiRotKey>(C::ROT, T::LINEAR, 2, [&](uint32_t i, NiRotKey& k) {
    k.m_fTime = float(i);
    k.m_kValue = i ? q1 : q0;
  });
  ArrayGuard g1{lin, C::ROT, T::LINEAR};
  NiKey* bez = MakeKeys<NiBezRotKey>(C::ROT, T::BEZIER, 2, [&](uint32_t i, NiBezRotKey& k) {
    k.m_fTime = float(i);
    k.m_kValue = i ? q1 : q0;
  });
  ArrayGuard g2{bez, C::ROT, T::BEZIER};
  NiKey* tcb = MakeKeys<NiTCBRotKey>(C::ROT, T::TCB, 2, [&](uint32_t i, NiTCBRotKey& k) {
    k.m_fTime = float(i);
    k.m_kValue = i ? q1 : q0;
  });
  ArrayGuard g3{tcb, C::ROT, T::TCB};

  // Intermediates: -22.5 and 112.5 degrees.
  ExpectQuat(static_cast<NiBezRotKey*>(bez)[0].m_kIntermediate, AboutZ(-kPi / 8), 1e-5f);
  ExpectQuat(static_cast<NiBezRotKey*>(bez)[1].m_kIntermediate, AboutZ(5 * kPi / 8), 1e-5f);
  // Control rotations: the first key's outgoing one at -45 degrees, the
  // last key's incoming one at 135 degrees.
  ExpectQuat(static_cast<NiTCBRotKey*>(tcb)[0].m_kA, AboutZ(-kPi / 4), 1e-5f);
  ExpectQuat(static_cast<NiTCBRotKey*>(tcb)[1].m_kB, AboutZ(3 * kPi / 4), 1e-5f);

  struct Case {
    const char* name;
    T type;
    NiKey* keys;
    uint8_t stride;
    float time;
    NiQuaternion expected;
  };
  // The set-up is symmetric, so all three methods pass 45 degrees at the middle. For squad, the
  // intermediates also average (-22.5 + 112.5) / 2 = 45.
  const Case cases[] = {
      {"slerp start", T::LINEAR, lin, sizeof(NiRotKey), 0.0f, q0},
      {"slerp half", T::LINEAR, lin, sizeof(NiRotKey), 0.5f, AboutZ(kPi / 4)},
      {"slerp quarter", T::LINEAR, lin, sizeof(NiRotKey), 0.25f, AboutZ(kPi / 8)},
      {"slerp end", T::LINEAR, lin, sizeof(NiRotKey), 1.0f, q1},
      {"squad half", T::BEZIER, bez, sizeof(NiBezRotKey), 0.5f, AboutZ(kPi / 4)},
      {"squad end", T::BEZIER, bez, sizeof(NiBezRotKey), 1.0f, q1},
      {"tcb half", T::TCB, tcb, sizeof(NiTCBRotKey), 0.5f, AboutZ(kPi / 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t hint = 0;
    // The tolerance is wider than for the derived rotations above, because evaluation goes through
    // the approximate slerp.
    ExpectQuat(NiRotKey::Evaluate(c.time, c.keys, c.type, 2, hint, c.stride), c.expected, 2e-3f);
  }
}

TEST(AnimationKeys, EulerKeysEvaluateTheirChannelsAtTheRawTime) {
  // One Euler key stands for the whole animation: the times that matter are in its channels, so
  // Evaluate must not treat it as a constant just because the count is 1.
  NiKey* keys = NiKeyOperationTable::Row(C::ROT, T::EULER).NewArray(1);
  ArrayGuard guard{keys, C::ROT, T::EULER};
  auto* euler = static_cast<NiEulerRotKey*>(keys);
  // A new key holds the zero quaternion, not the identity. With no channels set, evaluation still
  // gives the identity, as a case below checks.
  EXPECT_EQ(euler->m_kValue, NiQuaternion(0, 0, 0, 0));
  auto channel = [](float a0, float a1) {
    return MakeKeys<NiFloatKey>(C::FLOAT, T::LINEAR, 2, [=](uint32_t i, NiFloatKey& k) {
      k.m_fTime = float(i);
      k.m_fValue = i ? a1 : a0;
    });
  };
  struct Case {
    const char* name;
    bool x, y, z;
    float time;
    NiQuaternion expected;
  };
  // The sign of the last component fixes the order of rotation. X first and then Y is the product
  // qy * qx, whose Z is -(0.7071 * 0.7071) = -0.5, while the opposite order would give +0.5.
  const Case cases[] = {
      {"z only at end", false, false, true, 1.0f, AboutZ(kPi / 2)},
      {"z only halfway", false, false, true, 0.5f, AboutZ(kPi / 4)},
      {"no channels", false, false, false, 0.5f, NiQuaternion(1, 0, 0, 0)},
      // X then Y, each 90 degrees.
      {"x and y", true, true, false, 1.0f, NiQuaternion(0.5f, 0.5f, 0.5f, -0.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t counts[3] = {c.x ? 2u : 0u, c.y ? 2u : 0u, c.z ? 2u : 0u};
    // Each case builds new arrays and hands them to the key, which owns them from then on, so they
    // get no guard here. A missing channel is a null array with count 0.
    NiKey* const arrays[3] = {c.x ? channel(0, kPi / 2) : nullptr,
                              c.y ? channel(0, kPi / 2) : nullptr,
                              c.z ? channel(0, kPi / 2) : nullptr};
    const NiKeyType types[3] = {T::LINEAR, T::LINEAR, T::LINEAR};
    euler->SetEulerChannels(counts, arrays, types);
    uint32_t hint = 0;
    ExpectQuat(NiRotKey::Evaluate(c.time, keys, T::EULER, 1, hint, sizeof(NiEulerRotKey)),
               c.expected, 1e-6f);
  }

  // A copy owns its own channel arrays and compares equal.
  NiKey* copy = NiKeyOperationTable::Row(C::ROT, T::EULER).NewArray(1);
  ArrayGuard copyGuard{copy, C::ROT, T::EULER};
  NiKeyOperationTable::Row(C::ROT, T::EULER).CopyKey(copy, keys);
  // This relies on the last case above having an X channel; otherwise both pointers would be null
  // and equal.
  EXPECT_NE(static_cast<NiEulerRotKey*>(copy)->m_apkKeys[0], euler->m_apkKeys[0]);
  EXPECT_TRUE(NiKeyOperationTable::Row(C::ROT, T::EULER).IsKeyEqual(*copy, *keys));
  // Changes the end of the copy's Y channel from 90 degrees to 0, so equality must look inside the
  // channel arrays. The last case above must therefore also have a Y channel.
  static_cast<NiFloatKey*>(static_cast<NiEulerRotKey*>(copy)->m_apkKeys[1])[1].m_fValue = 0;
  EXPECT_FALSE(NiKeyOperationTable::Row(C::ROT, T::EULER).IsKeyEqual(*copy, *keys));
}

TEST(AnimationKeys, ColorAndBoolKeys) {
  NiKey* colors = MakeKeys<NiColorKey>(C::COLOR, T::LINEAR, 2, [](uint32_t i, NiColorKey& k) {
    k.m_fTime = float(i);
    k.m_kValue = i ? NiColorRGBA{1, 0.5f, 0, 0} : NiColorRGBA{0, 0, 0, 1};
  });
  ArrayGuard g1{colors, C::COLOR, T::LINEAR};
  uint32_t hint = 0;
  // Alpha is interpolated like the other components: halfway from 1 to 0 is 0.5.
  EXPECT_EQ(NiColorKey::Evaluate(0.5f, colors, T::LINEAR, 2, hint, sizeof(NiColorKey)),
            (NiColorRGBA{0.5f, 0.25f, 0, 0.5f}));

  NiKey* bools = MakeKeys<NiBoolKey>(C::BOOL, T::STEP, 3, [](uint32_t i, NiBoolKey& k) {
    k.m_fTime = float(i);
    k.m_ucValue = i == 1;
  });
  ArrayGuard g2{bools, C::BOOL, T::STEP};
  // Only the middle key is true, so the value holds from time 1 until the last key switches it off
  // at exactly 2.
  const std::pair<float, bool> cases[] = {{0.5f, false}, {1, true}, {1.5f, true}, {2, false}};
  for (const auto& [time, expected] : cases) {
    SCOPED_TRACE(time);
    EXPECT_EQ(NiBoolKey::Evaluate(time, bools, T::STEP, 3, hint, sizeof(NiBoolKey)), expected);
  }
}

TEST(AnimationKeys, EqualityComparesTheListedFields) {
  const NiKeyOperations& bezPos = NiKeyOperationTable::Row(C::POS, T::BEZIER);
  NiBezPosKey a, b;
  a.m_kValue = b.m_kValue = NiPoint3(1, 2, 3);
  // On a Bezier position key this field is derived, so a difference here does not make the keys
  // unequal, while a tangent, being input, does.
  b.m_kA = NiPoint3(9, 9, 9);
  EXPECT_TRUE(bezPos.IsKeyEqual(a, b));
  b.m_kOutTan = NiPoint3(0, 0, 1);
  EXPECT_FALSE(bezPos.IsKeyEqual(a, b));

  const NiKeyOperations& tcbPos = NiKeyOperationTable::Row(C::POS, T::TCB);
  NiTCBPosKey c, d;
  // For TCB position keys the same field does take part in the comparison. Both keys are otherwise
  // left as constructed.
  d.m_kA = NiPoint3(1, 0, 0);
  EXPECT_FALSE(tcbPos.IsKeyEqual(c, d));

  NiBoolKey e, f;
  f.m_ucValue = 1;
  EXPECT_FALSE(NiKeyOperationTable::Row(C::BOOL, T::STEP).IsKeyEqual(e, f));
}

TEST(AnimationKeys, ArraysCarryTheirCount) {
  NiKey* keys = NiKeyOperationTable::Row(C::POS, T::TCB).NewArray(7);
  ArrayGuard guard{keys, C::POS, T::TCB};
  // The count is found from the array pointer alone, so pass the pointer NewArray returned and not
  // one to a later key. Null counts as zero keys.
  EXPECT_EQ(NiKeyArrayCount(keys), 7u);
  EXPECT_EQ(NiKeyArrayCount(nullptr), 0u);
  NiKey* rots = NiKeyOperationTable::Row(C::ROT, T::TCB).NewArray(2);
  ArrayGuard rotGuard{rots, C::ROT, T::TCB};
  // The stride must be that of the full TCB record although the key is read as a plain rotation
  // key; the smaller size would land inside the first record.
  EXPECT_EQ(NiKeyAt<NiRotKey>(rots, 1, sizeof(NiTCBRotKey))->m_kValue, NiQuaternion(0, 0, 0, 0));
}

}  // namespace
