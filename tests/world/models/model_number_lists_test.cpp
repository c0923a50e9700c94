/*
 * Checks weighted number lists, which hold a total followed by weights, and the vehicle and ped
 * model lists that choose a model to use. The list tests install plain functions as queries for
 * limits, types and last-used times, backed by global maps that each test fills. Choices that draw
 * random numbers are made repeatable by seeding the C generator first.
 */
#include "world/models/model_number_lists.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/core/frame_timer.h"
#include "platform/crand.h"
#include "tests/world/models/model_test_support.h"
#include "tools/lib/object_numbers_writer.h"
#include "world/models/model_info.h"

namespace {

class Three : public CObjectNumbersInfo {
 public:
  int32_t GetCount() const override { return 3; }
};
class Twenty : public CObjectNumbersInfo {
 public:
  int32_t GetCount() const override { return 20; }  // more than the list holds
};

TEST(ObjectNumbers, PickWeightedFollowsTheWeights) {
  Three t;
  t.Parse("5 0 0 5");
  EXPECT_EQ(t.total, 5);
  ASSERT_EQ(t.weightCount, 3u);
  plat::CSRand(1);
  // The text reads as total 5 and weights 0, 0, 5, so each draw has to land on the last entry.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(t.PickWeighted(), 2);
  Three none;
  EXPECT_EQ(none.PickWeighted(), -1);
  // A huge total: drawn in 64 bits, never past the weights' reach silently.
  Three big;
  // The first value is the total and the weights sum to only 765, so nearly all draws lie beyond
  // them; -1 is accepted for those.
  const int32_t values[] = {0x7fffffff, 255, 255, 255};
  big.SetFromInts(values, 4);
  for (int i = 0; i < 50; ++i) {
    const int32_t pick = big.PickWeighted();
    EXPECT_TRUE(pick == -1 || (pick >= 0 && pick < 3));
  }
}

TEST(ObjectNumbers, WrittenListsReadBack) {
  EXPECT_EQ(WriteObjectNumbers(10, {4, 0, 6}), "10 4 0 6");
  Three t;
  t.Parse(WriteObjectNumbers(10, {4, 0, 6}).c_str());
  EXPECT_EQ(t.total, 10);
  EXPECT_EQ(t.weights[0], 4);
  EXPECT_EQ(t.weights[2], 6);
}

TEST(ObjectNumbers, ParseCopyAndSetKeepInsideTheList) {
  Three t;
  t.Parse("10 4 x 300");  // "x" counts as 0; 300 keeps its low byte
  EXPECT_EQ(t.total, 10);
  EXPECT_EQ(t.weights[0], 4);
  EXPECT_EQ(t.weights[1], 0);
  EXPECT_EQ(t.weights[2], 300 & 0xff);
  Three shortText;
  // Only the total is given, yet the count still comes from GetCount and the absent weights read
  // as 0.
  shortText.Parse("7");
  EXPECT_EQ(shortText.weightCount, 3u);
  EXPECT_EQ(shortText.weights[2], 0);
  Twenty wide;
  wide.Parse("1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
  EXPECT_EQ(wide.weightCount, static_cast<uint32_t>(kObjectNumbersMax));
  Twenty copy;
  // The copy keeps its own count, cut to the list's maximum, instead of taking the 3 of its
  // source; entries the source lacks are 0.
  copy.CopyFrom(t);
  EXPECT_EQ(copy.total, 10);
  EXPECT_EQ(copy.weightCount, static_cast<uint32_t>(kObjectNumbersMax));
  EXPECT_EQ(copy.weights[0], 4);
  EXPECT_EQ(copy.weights[5], 0);
}

// Global because the queries are plain functions with no context argument. A model missing from
// the limit or last-used map reads as 0.
std::map<int32_t, int32_t> g_limits, g_lastUsed, g_types;
int32_t Limit(int32_t m) { return g_limits[m]; }
// Looks before reading, since operator[] would add the model with type 0 instead of reporting -1
// for none.
int32_t Type(int32_t m) { return g_types.count(m) ? g_types[m] : -1; }
int32_t LastUsed(int32_t m) { return g_lastUsed[m]; }
int32_t Faction(int32_t) { return 2; }

class ModelListTest : public ModelTableTest {
 protected:
  void SetUp() override {
    ModelTableTest::SetUp();
    // The maps outlive each test, so entries left by an earlier one must go before the queries are
    // installed.
    g_limits.clear();
    g_lastUsed.clear();
    g_types.clear();
    ModelListQueries q;
    q.ambientLimit = Limit;
    q.ambientType = Type;
    q.lastUsedTime = LastUsed;
    q.faction = Faction;
    SetModelListQueries(q);
  }
  void TearDown() override {
    SetModelListQueries({});
    ModelTableTest::TearDown();
  }
};

TEST_F(ModelListTest, FillTakesWantedModelsInOrderAndNothingLeavesTheListAlone) {
  for (int32_t i : {900, 901, 902}) {
    CModelInfo::AddVehicleModel(i, ("car" + std::to_string(i)).c_str(), true);
    CModelInfo::ms_vehicleRange.Include(i);
  }
  g_types = {{900, 1}, {901, 2}, {902, 1}};
  CVehicleModelsInfo cars;
  cars.AddModel(5);
  // No model has type 7, so the list keeps its single entry, 5.
  cars.Fill(7);
  EXPECT_EQ(cars.itemCount, 1u);
  // Appends 900 and 902 behind the 5 already there, skipping 901, which has type 2.
  cars.Fill(1);
  ASSERT_EQ(cars.itemCount, 3u);
  EXPECT_EQ(cars.items[1].modelIndex, 900);
  EXPECT_EQ(cars.items[2].modelIndex, 902);
  cars.AddModel(900);
  EXPECT_EQ(cars.itemCount, 3u);
  // Unlike Fill, this drops the earlier entries, leaving only the one model of type 2.
  cars.Rebuild(2);
  ASSERT_EQ(cars.itemCount, 1u);
  EXPECT_EQ(cars.items[0].modelIndex, 901);
}

TEST_F(ModelListTest, VehicleChoiceSkipsModelsWithoutALimitAndTheExcluded) {
  CVehicleModelsInfo cars;
  for (int32_t m : {900, 901, 902}) cars.AddModel(m);
  g_limits = {{900, 0}, {901, 2}, {902, 2}};
  plat::CSRand(3);
  for (int i = 0; i < 50; ++i) {
    // 900 has a limit of 0 and 902 is excluded, so 901 remains whatever the draw; -1 excludes
    // nothing.
    const int32_t m = cars.ChooseVehicleModel(-1, 902);
    EXPECT_EQ(m, 901);
  }
  cars.AddUse(901);
  EXPECT_EQ(cars.ChooseVehicleModel(901, -1), 902);  // excluded once in use
  EXPECT_EQ(cars.useTotal, 1);
}

TEST_F(ModelListTest, EqualUseCountsGoToTheFirstReachedFromTheStart) {
  CVehicleModelsInfo cars;
  for (int32_t m : {900, 901, 902, 903}) {
    cars.AddModel(m);
    g_limits[m] = 5;
  }
  std::set<int32_t> seen;
  for (uint32_t seed = 1; seed < 40; ++seed) {
    plat::CSRand(seed);
    const int32_t start = plat::CRand() % 4;
    // Seeding again makes the choice draw the same number as the line above, so the expected start
    // is known. With start 2 and all use counts at 0, the answer is 902.
    plat::CSRand(seed);
    const int32_t m = cars.ChooseVehicleModel(-1, -1);
    EXPECT_EQ(m, 900 + start) << seed;
    seen.insert(m);
  }
  // Guards against seeds that all give one start, which would prove nothing about the order.
  EXPECT_GT(seen.size(), 1u);
  cars.AddUse(900);
  cars.AddUse(901);
  cars.AddUse(902);
  // The counts are now 1, 1, 1 and 0, so the random start no longer matters.
  EXPECT_EQ(cars.ChooseVehicleModel(-1, -1), 903);  // the least used wins
}

TEST_F(ModelListTest, RecentlyUsedPedsRest) {
  CPedModelsInfo peds;
  peds.AddModel(800);
  CFrameTimer::m_gameTimeMs = 100000;
  const struct {
    int32_t lastUsed;
    // At time 100000, a ped used 10000 ms ago is refused and one used 60000 ms ago is allowed. A
    // last use of 200000 lies in the future and must not block the ped.
    int32_t expected;
  } cases[] = {{0, 800}, {90000, -1}, {40000, 800}, {200000, 800}};
  for (const auto& c : cases) {
    g_lastUsed[800] = c.lastUsed;
    EXPECT_EQ(peds.ChoosePedModel(0, kAnyBodySize, true), c.expected) << c.lastUsed;
  }
  // The clock is static, so it is put back to 0 for the tests that follow.
  CFrameTimer::m_gameTimeMs = 0;
}

}  // namespace
