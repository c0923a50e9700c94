/*
 * Checks how a ped's record swaps a streamed model for its seasonal alternate, and how the current
 * area changes a ped's unique status. The streaming tests write a small archive, start the reader,
 * define model 7 and run InitStreaming; SwitchSeason then changes that model's streaming entry and
 * dictionary slot. The item sizes, 2 for the normal model and 3 for the alternate, show which one
 * is in place. The status test needs no archive and replaces the world service with a stub.
 */
#include <gtest/gtest.h>

#include "tests/world/streaming/streaming_fixture.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/world_provider.h"

namespace {

class PedSeasonTest : public StreamingTest {
 protected:
  // Streaming answers the model records' questions about the extra entries.
  ScopedProvider<WorldService, WorldProvider> world_;
  void SetUp() override {
    StreamingTest::SetUp();
    AddModelRecords();
  }
};

TEST_F(PedSeasonTest, SwitchingToTheSameSeasonTwiceSwapsOnce) {
  WriteArchive({{"box.nif", 2}, {"boxtex.nft", 1}, {"boxwin.nif", 3}});
  StartReader();
  DefineModel(7, "box", kModelInfoSimple, "boxtex");
  InitStreaming();
  CPedModelInfo* ped = CModelInfo::AddPedModel(120, "walker", true);
  ASSERT_NE(ped, nullptr);
  // The last letter of the name is dropped before hashing, so "boxwinX" stands for "boxwin".
  ped->SetSeasonalSwap(7, "boxwinX");
  EXPECT_EQ(ped->altTxdKey, ComputeNameHash("boxwin"));
  ped->altNameKey = ComputeNameHash("boxwin");
  ped->altTxdSlot = 42;
  EXPECT_EQ(ped->SwitchSeason(1), 0);
  EXPECT_EQ(CStreaming::GetInfo(7)->size, 3u);
  EXPECT_EQ(CModelInfo::GetModelInfo(7)->txdSlot, 42);
  // Asking for the season already in place must change nothing. A plain exchange of the two
  // entries would bring back size 2 here.
  EXPECT_EQ(ped->SwitchSeason(1), 0);
  EXPECT_EQ(CStreaming::GetInfo(7)->size, 3u);  // not swapped back
  EXPECT_EQ(ped->SwitchSeason(0), 0);
  EXPECT_EQ(CStreaming::GetInfo(7)->size, 2u);
  EXPECT_EQ(CModelInfo::GetModelInfo(7)->txdSlot, ped->normalTxdSlot);
}

TEST_F(PedSeasonTest, StartUpFindsThePedsSeasonalDictionaries) {
  WriteArchive({{"box.nif", 2}, {"boxtex.nft", 1}});
  StartReader();
  DefineModel(7, "box", kModelInfoSimple, "boxtex");
  CPedModelInfo* inRange = CModelInfo::AddPedModel(120, "walker", false);
  CPedModelInfo* outside = CModelInfo::AddPedModel(130, "runner", false);
  ASSERT_TRUE(inRange && outside);
  // Only 120 is put in the range, so the ped at 130 has the same swap but keeps the slot it
  // started with.
  CModelInfo::ms_pedRange.Include(120);
  inRange->SetSeasonalSwap(7, "boxwinX");
  outside->SetSeasonalSwap(7, "boxwinX");
  const int32_t normal = inRange->altTxdSlot;
  struct Textures : RenderService {
    bool TxdSlotAnyLanguage(HashID key, int32_t& slot) override {
      slot = key == ComputeNameHash("boxwin") ? 55 : -1;
      return true;
    }
  } textures;
  // Must be in place before InitStreaming, which is where the dictionary slots are looked up.
  ScopedService<RenderService> guard{&textures};
  InitStreaming();
  EXPECT_EQ(inRange->altTxdSlot, 55);
  EXPECT_EQ(outside->altTxdSlot, normal);  // not a ped of the definitions' range
}

TEST_F(PedSeasonTest, AnAlternateMissingFromTheDirectoryReportsMinusOne) {
  WriteArchive({{"box.nif", 2}, {"boxtex.nft", 1}});
  StartReader();
  DefineModel(7, "box", kModelInfoSimple, "boxtex");
  InitStreaming();
  CPedModelInfo* ped = CModelInfo::AddPedModel(120, "walker", true);
  ped->SetSeasonalSwap(7, "nowhere");
  // No item matches the alternate, so the switch reports -1 and model 7 keeps its normal entry of
  // size 2.
  EXPECT_EQ(ped->SwitchSeason(1), -1);
  EXPECT_EQ(CStreaming::GetInfo(7)->size, 2u);
}

TEST_F(PedSeasonTest, APedWithoutADescriptionKeepsItsSixSocketsAtMinusOne) {
  CPedModelInfo* ped = CModelInfo::AddPedModel(120, "nobody", false);
  ASSERT_NE(ped, nullptr);
  for (int32_t socket : ped->sockets) EXPECT_EQ(socket, -1);
}

}  // namespace

namespace {
// Kept outside the test because a member of a local class can't use the local variables of the
// function around it.
int32_t g_area = 0;

TEST(PedUniqueStatusTest, AreasOverrideTheStatus) {
  struct AreaWorld : WorldService {
    int32_t CurrentArea() override { return g_area; }
  } areas;
  ScopedService<WorldService> guard{&areas};
  CPedModelInfo ped;
  struct Case {
    int32_t area;
    uint8_t female;
    int16_t status;
    // Area 16 turns status 0 into 1 but leaves -2 alone. Area 14 gives -1 to females and area 35
    // gives it to males, while the other sex keeps its 3. Area 0 returns the ped's own status.
    int16_t expected;
  } cases[] = {{16, 0, 0, 1},  {16, 0, -2, -2}, {14, 1, 3, -1}, {14, 0, 3, 3},
               {35, 0, 3, -1}, {35, 1, 3, 3},   {0, 0, 2, 2}};
  for (const Case& c : cases) {
    g_area = c.area;
    ped.sexFlag = c.female;
    ped.uniqueStatus = c.status;
    EXPECT_EQ(ped.GetUniqueModelStatus(), c.expected) << c.area;
  }
}
}  // namespace
