/*
 * Pins down the exact output of the seeded generator, whose state is one 32-bit seed that each
 * draw advances, and of the separate range helper, which draws from the C library stream instead.
 */
#include "app/core/random_generator.h"

#include <gtest/gtest.h>

#include "platform/crand.h"

TEST(RandomGenerator, FirstValuesAfterSeedZero) {
  CRandomGenerator random;
  EXPECT_EQ(random.GetSeed(), 0u);
  struct Step {
    uint32_t seed;
    uint32_t low23;
  };
  const Step steps[] = {
      {1013904223u, 7271263u},
      {1196435762u, 5253426u},
      {3519870697u, 5043945u},
      {2868466484u, 7951156u},
  };
  for (const Step& s : steps) {
    // The seed steps first, then its low 23 bits become the float: 7271263 / 8388608 is about
    // 0.8668.
    const float f = random.NextFloat();
    EXPECT_EQ(random.GetSeed(), s.seed);
    EXPECT_EQ(f, static_cast<float>(s.low23) / 8388608.0f);
  }
}

TEST(RandomGenerator, FloatsAreMultiplesOfTwoToMinus23InUnitRange) {
  CRandomGenerator random(987654321u);
  for (int i = 0; i < 10000; ++i) {
    const float f = random.NextFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    const float scaled = f * 8388608.0f;
    ASSERT_EQ(scaled, static_cast<float>(static_cast<uint32_t>(scaled)));
  }
}

TEST(RandomGenerator, ChanceEnds) {
  CRandomGenerator always;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(always.Chance(1.0f));
  // This seed steps to 0, whose float is exactly 0.
  CRandomGenerator zero(634785765u);
  // True at 0.0 means the comparison includes equality. The last loop passes because none of its
  // 1000 draws is exactly 0.
  EXPECT_TRUE(zero.Chance(0.0f));
  EXPECT_EQ(zero.GetSeed(), 0u);
  CRandomGenerator never;
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(never.Chance(0.0f));
}

TEST(RandomGenerator, SeedingRepeatsTheSequence) {
  CRandomGenerator a(42), b;
  b.SetSeed(42);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.NextFloat(), b.NextFloat());
}

TEST(RandomGenerator, FloatInRangeUsesTheCLibraryStream) {
  plat::CSRand(1);  // the classic stream: 41, 18467, ...
  // 41 / 32767 * 10 is about 0.0125, so the result is about 10.0125.
  EXPECT_FLOAT_EQ(RandomFloatInRange(10.0f, 20.0f), 10.0f + 41.0f / 32767.0f * 10.0f);
  EXPECT_FLOAT_EQ(RandomFloatInRange(-1.0f, 1.0f), -1.0f + 18467.0f / 32767.0f * 2.0f);
  EXPECT_EQ(RandomFloatInRange(3.0f, 3.0f), 3.0f);
}
