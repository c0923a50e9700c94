// The entities' small helpers.
#include <gtest/gtest.h>

#include "world/entities/entity_utils.h"
#include "world/entities/ped_render_effect.h"

namespace {

// Rounding goes towards positive infinity, so -1.2 becomes -1 and not -2.
TEST(SmallHelpersTest, CeilAndLowByte) {
  EXPECT_EQ(CeilFloat(1.2f), 2.0f);
  EXPECT_EQ(CeilFloat(-1.2f), -1.0f);
  EXPECT_EQ(LowByte(0x12345678u), 0x78u);
}

// Five values are offered to storage for three. The count must be cut before copying, or two would
// land past the array. The arguments 50 and 25 are kept divided by 100.
TEST(SmallHelpersTest, RenderEffectCopiesNoMoreThanItsCapacity) {
  int32_t storage[3] = {};
  PedRenderEffect e;
  e.SetStorage(storage, 3);
  e.Clear();
  const int32_t values[5] = {1, 2, 3, 4, 5};
  e.Start(1.0f, 2.0f, 0, 50.0f, 25.0f, 5, values);
  EXPECT_EQ(e.count, 3);
  EXPECT_EQ(storage[2], 3);
  EXPECT_EQ(e.state, 1);
  EXPECT_FLOAT_EQ(e.c, 0.5f);
  EXPECT_FLOAT_EQ(e.d, 0.25f);
  e.Stop();
  EXPECT_EQ(e.state, -1);
}

}  // namespace
