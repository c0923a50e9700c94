#include "render/objects/txd_store.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace {

class TxdStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    ResetTxdStoreState();
  }
  void TearDown() override { ResetTxdStoreState(); }
};

TEST_F(TxdStoreTest, SlotsAreFoundByNameInAnyCase) {
  const int a = CTxdStore::FindOrAddSlot("Generic");
  const int b = CTxdStore::FindOrAddSlot("particle");
  EXPECT_NE(a, b);
  EXPECT_EQ(CTxdStore::FindSlot("GENERIC"), a);
  EXPECT_EQ(CTxdStore::FindOrAddSlot("PARTICLE"), b);
  EXPECT_EQ(CTxdStore::FindSlot("missing"), -1);
  EXPECT_EQ(CTxdStore::FindSlot(nullptr), -1);
}

TEST_F(TxdStoreTest, ADeletedSlotIsNotFoundAndIsReused) {
  const int a = CTxdStore::FindOrAddSlot("one");
  const int b = CTxdStore::FindOrAddSlot("two");
  CTxdStore::DeleteSlot(a);
  EXPECT_EQ(CTxdStore::FindSlot("one"), -1);
  EXPECT_EQ(CTxdStore::GetNumRefs(a), -1);
  // The freed slot serves the next new name; the deleted name can come back.
  const int c = CTxdStore::FindOrAddSlot("three");
  EXPECT_EQ(c, a);
  const int again = CTxdStore::FindOrAddSlot("one");
  EXPECT_NE(again, a);
  EXPECT_NE(again, b);
  EXPECT_EQ(CTxdStore::FindSlot("ONE"), again);
  EXPECT_EQ(CTxdStore::FindSlot("three"), c);
}

}  // namespace
