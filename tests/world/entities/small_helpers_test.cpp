// The action-tree reference table and the small helpers beside it.
#include "world/entities/act_tree_ref_pool.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"
#include "tests/support/log_lines.h"
#include "world/entities/entity_utils.h"
#include "world/entities/ped_render_effect.h"

namespace {

TEST(ActTreeRefPoolTest, WithoutATableEverythingAnswersEmpty) {
  ActTreeRefPool t;
  EXPECT_STREQ(t.GetTypeName(), "Null");
  EXPECT_EQ(t.Find("Global"), -1);
  EXPECT_EQ(t.Add("Global"), -1);
  EXPECT_EQ(t.AddRef(0), nullptr);
  EXPECT_FALSE(t.Release(0));
  EXPECT_EQ(t.GetRefCount(0), -1);
}

TEST(ActTreeRefPoolTest, CountsReferences) {
  ActTreeRefPool t;
  t.Init(4);
  t.Init(8);  // once only
  EXPECT_EQ(t.GetCapacity(), 4);
  EXPECT_STREQ(t.GetTypeName(), "Hash");
  const int32_t g = t.Add("Global");
  const int32_t p = t.Add("Player");
  EXPECT_EQ(t.Find("Player"), p);
  EXPECT_EQ(t.Find("Nobody"), -1);
  ASSERT_NE(t.AddRef(g), nullptr);
  EXPECT_TRUE(t.Release(g));  // 1 -> 0
  t.AddRef(p);
  t.AddRef(p);
  EXPECT_FALSE(t.Release(p));  // 2 -> 1
  EXPECT_EQ(t.GetRefCount(p), 1);
}

TEST(ActTreeRefPoolTest, AFullTableAndBadIndicesAreRefused) {
  ActTreeRefPool t;
  t.Init(2);
  t.Add("a");
  t.Add("b");
  plat::ClearLog();
  EXPECT_EQ(t.Add("c"), -1);
  EXPECT_TRUE(LogMentions("ActTreeRefPool"));
  for (int32_t bad : {-1, 2, 1000}) {
    EXPECT_EQ(t.AddRef(bad), nullptr);
    EXPECT_FALSE(t.Release(bad));
    EXPECT_EQ(t.GetRefCount(bad), -1);
  }
  ActTreeRefPool u;
  u.Init(3);
  u.Add("a");
  EXPECT_EQ(u.AddRef(1), nullptr);  // a free entry
}

TEST(SmallHelpersTest, CeilAndLowByte) {
  EXPECT_EQ(CeilFloat(1.2f), 2.0f);
  EXPECT_EQ(CeilFloat(-1.2f), -1.0f);
  EXPECT_EQ(LowByte(0x12345678u), 0x78u);
}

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
