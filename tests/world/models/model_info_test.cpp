/*
 * Exercises the static CModelInfo table: records are added to a store per kind, found by name,
 * key, index or range, and then marked, renamed, released or shut down. A name is looked up
 * through a tree until DropIndex frees it and by a scan afterwards, and both must give the same
 * answer, the lowest index that holds the name. Only Initialise brings the tree back here, so a
 * test asks with the tree first or calls Initialise for each round. Refused calls are judged by
 * their result, by the store counts and often by a log line, for which the log is cleared
 * beforehand.
 */
#include "world/region/world_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/anim_records.h"
#include "world/models/model_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/world/models/model_test_support.h"
#include "world/entities/pools.h"

namespace {

using ModelInfoTest = ModelTableTest;

// Every look-up a name can take, so the tree and the scan are held to the
// same answers.
struct Answers {
  int32_t byName;
  int32_t viaInfo;
  int32_t inRange;
  int32_t lookUp;
  // Compares all four fields, so a single look-up that changes its answer makes the whole
  // comparison fail.
  bool operator==(const Answers&) const = default;
};

// Only inRange depends on first and last; the other three search the whole table. viaInfo is the
// index that GetModelInfoByName writes through its pointer, and the record it returns is dropped.
Answers Ask(const char* name, int32_t first, int32_t last) {
  Answers a{};
  a.byName = CModelInfo::GetModelIndexByName(name);
  CModelInfo::GetModelInfoByName(name, &a.viaInfo);
  a.inRange = CModelInfo::GetModelIndexInRange(name, first, last);
  a.lookUp = CModelInfo::LookUpModelIndex(name);
  return a;
}

TEST_F(ModelInfoTest, RegisteredModelsAreFoundByNameInAnyCaseByKeyAndByIndex) {
  struct Case {
    int32_t index;
    const char* name;
    uint8_t kind;
    // Wraps the Add calls in one signature, since some take an extra bool and each returns its own
    // record type, which converts to the base pointer here.
    std::function<CBaseModelInfo*(int32_t, const char*)> add;
  };
  const std::vector<Case> cases = {
      {10, "Bench01", kModelInfoSimple,
       [](int32_t i, const char* n) { return CModelInfo::AddSimpleModel(i, n); }},
      {11, "StreetLamp", kModelInfoTime,
       [](int32_t i, const char* n) { return CModelInfo::AddTimeModel(i, n); }},
      {300, "Bat", kModelInfoWeapon,
       [](int32_t i, const char* n) { return CModelInfo::AddWeaponModel(i, n); }},
      {400, "Glasses", kModelInfoAccessory,
       [](int32_t i, const char* n) { return CModelInfo::AddAccessoryModel(i, n); }},
      {500, "Bmxrace", kModelInfoVehicle,
       [](int32_t i, const char* n) { return CModelInfo::AddVehicleModel(i, n, false); }},
      {501, "Kart", kModelInfoVehicle,
       [](int32_t i, const char* n) { return CModelInfo::AddVehicleModel(i, n, true); }},
      {600, "Player", kModelInfoPed,
       [](int32_t i, const char* n) { return CModelInfo::AddPedModel(i, n, false); }},
      {700, "DoorA", kModelInfoPAnim,
       [](int32_t i, const char* n) { return CModelInfo::AddPAnimModel(i, n); }},
      {12199, "Scarf", kModelInfoCloth,
       [](int32_t i, const char* n) { return CModelInfo::AddClothModel(i, n); }},
  };
  // All the models are added before the first look-up, so each search has to pick its model out of
  // a filled table.
  for (const Case& c : cases) {
    CBaseModelInfo* model = c.add(c.index, c.name);
    ASSERT_NE(model, nullptr) << c.name;
    EXPECT_EQ(model->kind, c.kind);
    EXPECT_EQ(model->nameKey, ComputeNameHash(c.name));
  }
  // The first pass ends by dropping the tree, so the second runs on the scan. The second pass then
  // calls DropIndex with no tree left, which must do no harm.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "with the tree" : "after DropIndex");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::string upper = c.name, lower = c.name;
      for (char& ch : upper) ch = static_cast<char>(toupper(ch));
      for (char& ch : lower) ch = static_cast<char>(tolower(ch));
      for (const std::string& spelling : {std::string(c.name), upper, lower}) {
        // -2 is neither an index of the table nor the -1 of a miss, so the check shows that the
        // call really wrote its result.
        int32_t index = -2;
        CBaseModelInfo* found = CModelInfo::GetModelInfoByName(spelling.c_str(), &index);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(found, CModelInfo::GetModelInfo(c.index));
        EXPECT_EQ(CModelInfo::LookUpModelIndex(spelling.c_str()), c.index);
        // Both ends of a range are inclusive, so a range from an index to itself still finds the
        // model there.
        EXPECT_EQ(CModelInfo::GetModelInfoInRange(spelling.c_str(), c.index, c.index), found);
      }
      EXPECT_EQ(CModelInfo::FindModelInRange(ComputeNameHash(c.name), 0, kNumModelInfos - 1),
                c.index);
      EXPECT_EQ(CModelInfo::GetModelInfo(c.index)->IsName(c.name), true);
    }
    EXPECT_EQ(CModelInfo::GetModelIndexByName("nosuchmodel"), -1);
    EXPECT_EQ(CModelInfo::GetModelInfoByName(nullptr), nullptr);
    CModelInfo::DropIndex();
    EXPECT_FALSE(CModelInfo::HasNameTree());
  }
}

TEST_F(ModelInfoTest, DuplicateNamesGiveTheSameAnswerBeforeAndAfterDropIndex) {
  // The lower index is defined after the higher one.
  ASSERT_NE(CModelInfo::AddSimpleModel(500, "crate"), nullptr);
  ASSERT_NE(CModelInfo::AddSimpleModel(200, "CRATE"), nullptr);
  ASSERT_NE(CModelInfo::AddSimpleModel(800, "Crate"), nullptr);
  ASSERT_NE(CModelInfo::AddSimpleModel(100, "barrel"), nullptr);
  // With "crate" at 200, 500 and 800, the whole table gives 200, 300..900 gives 500, 600..900
  // gives 800, and 0..150 gives -1 although "barrel" lies in it.
  const struct { int32_t first, last; } ranges[] = {{0, 12199}, {300, 900}, {600, 900}, {0, 150}};
  std::vector<Answers> withTree;
  // The answers must be gathered before DropIndex, because the tree cannot be asked afterwards.
  for (const auto& r : ranges) withTree.push_back(Ask("crate", r.first, r.last));
  EXPECT_EQ(withTree[0].byName, 200);
  EXPECT_EQ(withTree[1].inRange, 500);
  EXPECT_EQ(withTree[2].inRange, 800);
  EXPECT_EQ(withTree[3].inRange, -1);
  CModelInfo::DropIndex();
  for (size_t i = 0; i < std::size(ranges); ++i)
    EXPECT_EQ(Ask("crate", ranges[i].first, ranges[i].last), withTree[i]) << "range " << i;
}

// The scripts' model table and the conditions ask the world the same
// questions by name and by key.
// A key found by its model's name or, for a ped, by its second name: the
// lowest such index in the range, with ranges that start and end on either
// side of a 64-entry boundary.
TEST_F(ModelInfoTest, FindModelInRangeTakesTheLowestNameOrPedSecondName) {
  // 63 is the last index of one group of 64 and 128 the first of another, with the ped at 100 in
  // the group between them.
  ASSERT_NE(CModelInfo::AddSimpleModel(63, "lamp"), nullptr);
  ASSERT_NE(CModelInfo::AddSimpleModel(128, "lamp"), nullptr);
  CPedModelInfo* ped = CModelInfo::AddPedModel(100, "walker", false);
  ASSERT_NE(ped, nullptr);
  // Written straight into the record after the add, so the search has to honour a key that
  // AddPedModel was never given. From here three models answer to "lamp": 63, 100 and 128.
  ped->altNameKey = ComputeNameHash("lamp");
  ASSERT_NE(CModelInfo::AddSimpleModel(kNumModelInfos - 1, "last"), nullptr);
  struct Case {
    const char* name;
    int32_t first, last, expected;
  };
  // From 64 the search passes over 63 and meets the ped at 100 before the model at 128. The range
  // 101..127 lies exactly between those two and finds nothing, and "walker" in 0..99 stops one
  // index short of its ped.
  const Case cases[] = {
      {"lamp", 0, kNumModelInfos - 1, 63},
      {"lamp", 63, 63, 63},
      {"lamp", 64, 200, 100},
      {"lamp", 101, 128, 128},
      {"lamp", 101, 127, -1},
      {"lamp", 129, kNumModelInfos - 1, -1},
      {"walker", 0, 99, -1},
      {"walker", 64, 100, 100},
      {"last", 0, kNumModelInfos - 1, kNumModelInfos - 1},
      {"nothing", 0, kNumModelInfos - 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CModelInfo::FindModelInRange(ComputeNameHash(c.name), c.first, c.last), c.expected)
        << c.name << " in " << c.first << ".." << c.last;
  // The cases run again without the tree, and the pair look-ups further down also run in this
  // state.
  CModelInfo::DropIndex();
  for (const Case& c : cases)
    EXPECT_EQ(CModelInfo::FindModelInRange(ComputeNameHash(c.name), c.first, c.last), c.expected)
        << c.name << " in " << c.first << ".." << c.last << " without the tree";
  // Two keys in one walk answer as two single look-ups, whichever is found
  // first, one key twice, and a range refused.
  const char* names[] = {"lamp", "walker", "last", "nothing"};
  struct Range {
    int32_t first, last;
  };
  // The last two ranges are the refused ones: -1 lies before the table, and 5..4 is reversed.
  const Range ranges[] = {{0, kNumModelInfos - 1},   {63, 63}, {64, 200}, {101, 127},
                          {129, kNumModelInfos - 1}, {0, 99},  {-1, 5},   {5, 4}};
  // Four names in both roles over eight ranges give 128 combinations, including a key paired with
  // itself and each pair in both orders.
  for (const char* a : names)
    for (const char* b : names)
      for (const Range& r : ranges) {
        const HashID ka = ComputeNameHash(a), kb = ComputeNameHash(b);
        // Starting from -2 shows whether both results are written even when the range is refused
        // or a key is not found.
        int32_t foundA = -2, foundB = -2;
        CModelInfo::FindModelsInRange(ka, kb, r.first, r.last, foundA, foundB);
        EXPECT_EQ(foundA, CModelInfo::FindModelInRange(ka, r.first, r.last))
            << a << "/" << b << " in " << r.first << ".." << r.last;
        EXPECT_EQ(foundB, CModelInfo::FindModelInRange(kb, r.first, r.last))
            << a << "/" << b << " in " << r.first << ".." << r.last;
      }
}

TEST_F(ModelInfoTest, TheWorldFindsModelsByNameAndWithinARange) {
  ASSERT_NE(CModelInfo::AddSimpleModel(500, "crate"), nullptr);
  ASSERT_NE(CModelInfo::AddSimpleModel(200, "CRATE"), nullptr);
  // The provider is asked about models that were added through CModelInfo, so it has to answer
  // from that same table.
  WorldProvider world;
  EXPECT_EQ(world.FindModel("crate"), 200);
  EXPECT_EQ(world.FindModel("nothing"), -1);
  EXPECT_EQ(world.FindModel(nullptr), -1);
  // The lowest "crate", at 200, lies before this range, so the answer is the next copy at 500, not
  // a miss.
  EXPECT_EQ(world.FindModelInRange(ComputeNameHash("crate"), 300, 900), 500);
  EXPECT_EQ(world.FindModelInRange(ComputeNameHash("crate"), 0, 150), -1);
  EXPECT_EQ(world.ModelByNameInRange("Crate", 0, 12199), 200);
  EXPECT_EQ(world.ModelByNameInRange("crate", 300, 900), 500);
  EXPECT_EQ(world.ModelByNameInRange(nullptr, 0, 12199), -1);
  EXPECT_EQ(world.ModelByNameInRange("crate", 900, 300), -1) << "a reversed range finds nothing";
}

TEST_F(ModelInfoTest, ReleasingTheFoundDuplicateFindsTheNextBothWays) {
  for (bool dropFirst : {false, true}) {
    SCOPED_TRACE(dropFirst);
    // Empties the table and rebuilds the tree, so both rounds start alike and differ only in the
    // DropIndex below.
    CModelInfo::Initialise();
    CModelInfo::AddSimpleModel(500, "crate");
    CModelInfo::AddSimpleModel(200, "crate");
    CModelInfo::AddSimpleModel(800, "crate");
    if (dropFirst) CModelInfo::DropIndex();
    // A copy that is not the found one leaves the answer alone.
    CModelInfo::ReleaseEntry(800);
    EXPECT_EQ(CModelInfo::GetModelIndexByName("crate"), 200);
    // 200 was the answer, so the next lowest copy, 500, has to take its place. With the tree this
    // means that releasing a record must leave the remaining duplicates findable.
    CModelInfo::ReleaseEntry(200);
    EXPECT_EQ(CModelInfo::GetModelIndexByName("crate"), 500);
    // The entry itself is cleared as well, not just the name.
    EXPECT_EQ(CModelInfo::GetModelInfo(200), nullptr);
    CModelInfo::ReleaseEntry(500);
    EXPECT_EQ(CModelInfo::GetModelIndexByName("crate"), -1);
  }
}

// A renamed record is found by its new name and no longer by its old one, and
// a copy of the old name it held first takes over, with the tree or without.
TEST_F(ModelInfoTest, ARenamedModelIsFoundByItsNewNameOnly) {
  for (bool dropFirst : {false, true}) {
    SCOPED_TRACE(dropFirst);
    // The names and indices below are used in both rounds, so the table has to be emptied first;
    // an occupied index would refuse the add.
    CModelInfo::Initialise();
    CModelInfo::AddSimpleModel(200, "crate");
    CModelInfo::AddSimpleModel(500, "crate");
    CModelInfo::AddSimpleModel(300, "barrel");
    if (dropFirst) CModelInfo::DropIndex();
    // 200 was the first holder of "crate", so losing it must uncover the copy at 500 rather than
    // make the name unknown.
    CModelInfo::RenameModel(200, "cut_crate");
    EXPECT_EQ(CModelInfo::GetModelIndexByName("cut_crate"), 200);
    EXPECT_EQ(CModelInfo::GetModelIndexByName("crate"), 500);
    // 300 lies below 500, so it becomes the answer for "crate" although it took the name last. The
    // order of naming does not count, only the index.
    CModelInfo::RenameModel(300, "crate");
    EXPECT_EQ(CModelInfo::GetModelIndexByName("crate"), 300);
    EXPECT_EQ(CModelInfo::GetModelIndexByName("barrel"), -1);
  }
}

TEST_F(ModelInfoTest, OutOfRangeIndicesYieldNothingAndAreLogged) {
  // Models sit at both ends of the table, so a bad index that was clamped to the nearest valid one
  // would hit a real record and show.
  CModelInfo::AddSimpleModel(0, "first");
  CModelInfo::AddSimpleModel(kNumModelInfos - 1, "last");
  // Each function returns true when its operation gave the harmless result. The ones that return
  // nothing just report true, so for them the log line is what counts. The first string must
  // appear in that line.
  const std::vector<std::pair<const char*, std::function<bool(int32_t)>>> operations = {
      {"GetModelInfo", [](int32_t i) { return CModelInfo::GetModelInfo(i) == nullptr; }},
      {"GetVehicleModelInfo",
       [](int32_t i) { return CModelInfo::GetVehicleModelInfo(i) == nullptr; }},
      {"IsBikeModel", [](int32_t i) { return !CModelInfo::IsBikeModel(i); }},
      {"IsPedModel", [](int32_t i) { return !CModelInfo::IsPedModel(i); }},
      {"IsVehicleModel", [](int32_t i) { return !CModelInfo::IsVehicleModel(i); }},
      {"IsModelMarked", [](int32_t i) { return !CModelInfo::IsModelMarked(i); }},
      {"SetModelMark",
       [](int32_t i) {
         CModelInfo::SetModelMark(i, true);
         return true;
       }},
      {"DeleteRwObject",
       [](int32_t i) {
         CModelInfo::DeleteRwObject(i);
         return true;
       }},
      {"ReleaseEntry",
       [](int32_t i) {
         CModelInfo::ReleaseEntry(i);
         return true;
       }},
      {"ReuseModelInfo",
       [](int32_t i) { return CModelInfo::ReuseModelInfo(i, "x", true) == nullptr; }},
      {"GetObjectButes",
       [](int32_t i) { return CModelInfo::GetObjectButes(i) == GetDefaultObjectButes(); }},
      {"AddSimpleModel", [](int32_t i) { return CModelInfo::AddSimpleModel(i, "x") == nullptr; }},
      {"AddTimeModel", [](int32_t i) { return CModelInfo::AddTimeModel(i, "x") == nullptr; }},
      {"AddWeaponModel", [](int32_t i) { return CModelInfo::AddWeaponModel(i, "x") == nullptr; }},
      {"AddAccessoryModel",
       [](int32_t i) { return CModelInfo::AddAccessoryModel(i, "x") == nullptr; }},
      {"AddVehicleModel",
       [](int32_t i) { return CModelInfo::AddVehicleModel(i, "x", true) == nullptr; }},
      {"AddPedModel", [](int32_t i) { return CModelInfo::AddPedModel(i, "x", true) == nullptr; }},
      {"AddPAnimModel", [](int32_t i) { return CModelInfo::AddPAnimModel(i, "x") == nullptr; }},
      {"AddClothModel", [](int32_t i) { return CModelInfo::AddClothModel(i, "x") == nullptr; }},
      {"GetModelIndexInRange",
       [](int32_t i) { return CModelInfo::GetModelIndexInRange("first", i, i) == -1; }},
      {"FindModelInRange",
       [](int32_t i) {
         return CModelInfo::FindModelInRange(ComputeNameHash("first"), i, i) == -1;
       }},
  };
  // Two values below -1, the first index past the end, and one far beyond it. -1 is left out
  // because it means "no model" and logs nothing.
  for (int32_t bad : {-2, -100000, kNumModelInfos, 99999}) {
    for (const auto& [name, op] : operations) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(bad));
      // Cleared for each operation, so the line that is found can only come from this call.
      plat::ClearLog();
      EXPECT_TRUE(op(bad));
      EXPECT_TRUE(LogMentions(name)) << "no log line";
    }
  }
  // Nothing was disturbed.
  EXPECT_EQ(CModelInfo::GetModelIndexByName("first"), 0);
  EXPECT_EQ(CModelInfo::GetModelIndexByName("last"), kNumModelInfos - 1);
  // Still the two models added at the start: none of the refused adds used up a record of the
  // simple store.
  EXPECT_EQ(CModelInfo::GetStoreCount(kModelInfoSimple), 2);
  // -1 is "no model": nothing, quietly.
  plat::ClearLog();
  EXPECT_EQ(CModelInfo::GetModelInfo(-1), nullptr);
  EXPECT_FALSE(CModelInfo::IsPedModel(-1));
  EXPECT_EQ(CModelInfo::GetObjectButes(-1), GetDefaultObjectButes());
  EXPECT_EQ(plat::LogLineCount(), 0u);
}

TEST_F(ModelInfoTest, AnAddAtAnOccupiedIndexIsRefused) {
  CSimpleModelInfo* first = CModelInfo::AddSimpleModel(42, "bench");
  ASSERT_NE(first, nullptr);
  // The index is what counts, not the kind: a ped is refused over a simple model just as another
  // simple model is.
  EXPECT_EQ(CModelInfo::AddPedModel(42, "ped", true), nullptr);
  EXPECT_EQ(CModelInfo::AddSimpleModel(42, "other"), nullptr);
  EXPECT_TRUE(LogMentions("already holds a model"));
  EXPECT_EQ(CModelInfo::GetModelInfo(42), first);
  // A refused name must not reach the name look-up, or it would lead to the model that was there
  // first.
  EXPECT_EQ(CModelInfo::GetModelIndexByName("other"), -1);
  // The refused records took nothing from their stores.
  EXPECT_EQ(CModelInfo::GetStoreCount(kModelInfoPed), 0);
  EXPECT_EQ(CModelInfo::GetStoreCount(kModelInfoSimple), 1);
}

TEST_F(ModelInfoTest, EveryStoreHoldsItsCapacityAndRefusesTheNextWithALogLine) {
  struct Store {
    uint8_t kind;
    int32_t capacity;
    std::function<CBaseModelInfo*(int32_t, const char*)> add;
  };
  const std::vector<Store> stores = {
      {kModelInfoSimple, CModelInfo::kSimpleModelStoreSize,
       [](int32_t i, const char* n) { return CModelInfo::AddSimpleModel(i, n); }},
      {kModelInfoTime, CModelInfo::kTimeModelStoreSize,
       [](int32_t i, const char* n) { return CModelInfo::AddTimeModel(i, n); }},
      {kModelInfoWeapon, CModelInfo::kWeaponModelStoreSize,
       [](int32_t i, const char* n) { return CModelInfo::AddWeaponModel(i, n); }},
      {kModelInfoAccessory, CModelInfo::kAccessoryModelStoreSize,
       [](int32_t i, const char* n) { return CModelInfo::AddAccessoryModel(i, n); }},
      {kModelInfoVehicle, CModelInfo::kVehicleModelStoreSize,
       [](int32_t i, const char* n) { return CModelInfo::AddVehicleModel(i, n, true); }},
      {kModelInfoPed, CModelInfo::kPedModelStoreSize,
       [](int32_t i, const char* n) { return CModelInfo::AddPedModel(i, n, true); }},
      {kModelInfoPAnim, CModelInfo::kPAnimModelStoreSize,
       [](int32_t i, const char* n) { return CModelInfo::AddPAnimModel(i, n); }},
      {kModelInfoCloth, CModelInfo::kClothModelStoreSize,
       [](int32_t i, const char* n) { return CModelInfo::AddClothModel(i, n); }},
  };
  // Runs on across all the stores, so each model gets an index and a name of its own and no add
  // can fail because its index is taken.
  int32_t next = 0;
  for (const Store& store : stores) {
    SCOPED_TRACE(static_cast<int>(store.kind));
    char name[32];
    for (int32_t i = 0; i < store.capacity; ++i) {
      std::snprintf(name, sizeof name, "m%d", next);
      // The name was built from next before it is raised, so index and name carry the same number:
      // model 7 is "m7".
      ASSERT_NE(store.add(next++, name), nullptr) << i;
    }
    EXPECT_EQ(CModelInfo::GetStoreCount(store.kind), store.capacity);
    plat::ClearLog();
    // The index is free and the name is new, so the full store is the only reason left for a
    // refusal.
    std::snprintf(name, sizeof name, "m%d", next);
    EXPECT_EQ(store.add(next, name), nullptr);
    EXPECT_TRUE(LogMentions("store full"));
    EXPECT_EQ(CModelInfo::GetModelInfo(next), nullptr);
    EXPECT_EQ(CModelInfo::GetModelIndexByName(name), -1);
    EXPECT_EQ(CModelInfo::GetStoreCount(store.kind), store.capacity);
    // Steps over the refused index, which stays empty. The simple store fills 0..4099 and is
    // refused at 4100, so the time models begin at 4101.
    ++next;
  }
  // The 2D-effect store too.
  for (int32_t i = 0; i < CModelInfo::k2dEffectStoreSize; ++i)
    ASSERT_NE(CModelInfo::New2dEffect(), nullptr);
  plat::ClearLog();
  EXPECT_EQ(CModelInfo::New2dEffect(), nullptr);
  EXPECT_TRUE(LogMentions("2D-effect store full"));
  // Every record still holds what it was given.
  EXPECT_EQ(CModelInfo::GetModelIndexByName("m0"), 0);
  // The simple store is filled first and holds 4100 records, so this is its last one, read back
  // after all the other stores were filled.
  EXPECT_EQ(CModelInfo::GetModelIndexByName("m4099"), 4099);
  EXPECT_EQ(CModelInfo::GetModelInfo(4099)->kind, kModelInfoSimple);
}

TEST_F(ModelInfoTest, AMarkChangesOnlyItsOwnBit) {
  // 0 and 32 are the first bits of their words and 31 is the last bit of one, where a wrong word
  // or shift shows first.
  const int32_t indices[] = {0, 1, 31, 32, 33, 5000, 12167, 12168, 12199};
  for (int32_t index : indices) {
    SCOPED_TRACE(index);
    // The other 31 indices of the word, in both states.
    const int32_t base = index & ~31;
    // With the others clear, a set that spills over shows; with the others set, a clear that wipes
    // the whole word shows.
    for (bool others : {false, true}) {
      CModelInfo::ClearModelMarks();
      for (int32_t i = base; i < base + 32 && i < kNumModelInfos; ++i)
        if (i != index) CModelInfo::SetModelMark(i, others);
      CModelInfo::SetModelMark(index, true);
      EXPECT_TRUE(CModelInfo::IsModelMarked(index));
      for (int32_t i = base; i < base + 32 && i < kNumModelInfos; ++i) {
        if (i == index) continue;
        EXPECT_EQ(CModelInfo::IsModelMarked(i), others) << i;
      }
      CModelInfo::SetModelMark(index, false);
      EXPECT_FALSE(CModelInfo::IsModelMarked(index));
      for (int32_t i = base; i < base + 32 && i < kNumModelInfos; ++i) {
        if (i == index) continue;
        EXPECT_EQ(CModelInfo::IsModelMarked(i), others) << i;
      }
    }
  }
  // The frame's step starts every model unmarked.
  CModelInfo::SetModelMark(77, true);
  CModelInfo::UpdateLods();
  EXPECT_FALSE(CModelInfo::IsModelMarked(77));
}

// Splits at CR LF. A closing line end adds no empty line, so "a\r\nb\r\n" gives two lines, while a
// last piece without a line end is kept. A lone "\n" stays inside its line and so spoils the
// comparison with the expected text.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    // Steps over both characters of the line end.
    at = end + 2;
  }
  return lines;
}

TEST_F(ModelInfoTest, MemStatsDumpHasTheFixedLayout) {
  // The pools' lines come from the world's provider.
  ScopedProvider<WorldService, WorldProvider> world;
  CPools::Initialise();
  // These adds are what the UsedNum column must show below: two simple models, one each of time,
  // weapon, ped and PAnim, and one 2D effect.
  CModelInfo::AddSimpleModel(1, "a");
  CModelInfo::AddSimpleModel(2, "b");
  CModelInfo::AddTimeModel(3, "c");
  CModelInfo::AddWeaponModel(4, "d");
  CModelInfo::AddPedModel(5, "e", true);
  CModelInfo::AddPAnimModel(6, "f");
  CModelInfo::New2dEffect();
  ASSERT_TRUE(CModelInfo::DumpMemStats());
  const std::string text = Get("MemStats.txt");
  // Shut down before the checks below, because a failing ASSERT leaves the function at once and
  // would skip it.
  CPools::ShutDown();
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  const std::vector<std::string> lines = SplitLines(text);

  std::vector<std::string> expected = {"TOTAL MEMORY USED:", "--------"};
  // The heap figures depend on the build; their lines are checked by form.
  ASSERT_GE(lines.size(), 6u);
  int exe = -1, main = -1, simple = -1, total = -1;
  ASSERT_EQ(std::sscanf(lines[2].c_str(), "exe size\t%d", &exe), 1);
  ASSERT_EQ(std::sscanf(lines[3].c_str(), "main heap\t%d", &main), 1);
  ASSERT_EQ(std::sscanf(lines[4].c_str(), "simple heap\t%d", &simple), 1);
  ASSERT_EQ(std::sscanf(lines[5].c_str(), "total\t%d", &total), 1);
  // The total is the sum of the three figures before it, the only thing about them that holds for
  // any build.
  EXPECT_EQ(total, exe + main + simple);
  // The measured lines are copied into the expected text so that the later lines keep their
  // positions in the comparison.
  for (int i = 2; i < 6; ++i) expected.push_back(lines[static_cast<size_t>(i)]);
  const auto size = [](size_t s) { return std::to_string(s); };
  // Rounds up to a multiple of 16, so 100 gives 112 and 112 stays 112. It applies to the simple,
  // time, PAnim and 2D-effect stores; the others list the plain size of their record.
  const auto pooled = [](size_t s) { return (s + 15) / 16 * 16; };
  // The last column is the capacity times the element size, whatever number is in use, since a
  // store takes its full memory from the start.
  const auto store = [](const char* name, int capacity, int used, size_t elSize) {
    return std::string(name) + " Pool\t" + std::to_string(capacity) + "\t" + std::to_string(used) +
           "\t" + std::to_string(elSize) + "\t" +
           std::to_string(capacity * static_cast<int>(elSize));
  };
  const std::vector<std::string> rest = {
      "--------",
      "SOME SIZES",
      "--------",
      "sizeof CPed=8004",
      "sizeof CColModel\t64",
      "sizeof CBaseModelInfo\t" + size(sizeof(CBaseModelInfo)),
      "sizeof ObjectButes\t" + size(sizeof(ObjectButesImage)),
      "sizeof ProjectileButes\t" + size(sizeof(ProjectileButesImage)),
      "sizeof CStreamingInfo\t16",
      "--------",
      "POOL USAGE:",
      "--------",
      "Name\tMaxNum\tUsedNum\tElSize\tTotalSize",
      store("ms_simpleModelStore", 4100, 2, pooled(sizeof(CSimpleModelInfo))),
      store("ms_timeModelStore", 200, 1, pooled(sizeof(CTimeModelInfo))),
      store("ms_weaponModelStore", 150, 1, sizeof(CWeaponModelInfo)),
      store("ms_accessoryModelStore", 21, 0, sizeof(CAccessoryModelInfo)),
      store("ms_clumpModelStore", 5, 0, sizeof(CClumpModelInfo)),
      store("ms_vehicleModelStore", 32, 0, sizeof(CVehicleModelInfo)),
      store("ms_pedModelStore", 291, 1, sizeof(CPedModelInfo)),
      store("ms_2dEffectStore", 800, 1, pooled(sizeof(C2dEffect))),
      store("ms_panimModelStore", 252, 1, pooled(sizeof(CPAnimModelInfo))),
      store("ms_pclothModelStore", 1, 0, sizeof(CClothModelInfo)),
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  // There must be more lines than these, since the entity pools and the closing rule follow.
  ASSERT_GT(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
  // Then the entity pools, one line each, and the closing rule.
  size_t poolLines = 0;
  // Stops one line early to leave the closing rule for the check below. rfind with position 0 can
  // match only at the start of the line, so it tests for the prefix.
  for (size_t i = expected.size(); i + 1 < lines.size(); ++i, ++poolLines)
    EXPECT_EQ(lines[i].rfind("CPools::Get", 0), 0u) << lines[i];
  EXPECT_EQ(poolLines, 23u);
  EXPECT_EQ(lines.back(), "--------------------------------");
}

TEST_F(ModelInfoTest, ShutDownEmptiesEveryRecordAndKeepsOnlyArrayEntries) {
  ScopedPoolsForTest pools;
  // The slot shows whether the dictionary references balance: each of the two models that name
  // "props" takes one, giving 2, and the shutdown must bring it back to 0.
  const int slot = CTxdStore::FindOrAddSlot("props");
  CSimpleModelInfo* simple = CModelInfo::AddSimpleModel(10, "bench");
  simple->SetTexDictionary("props");
  simple->SetAtomic(RwMeshInstance::Create("bench"));
  // Nothing in this test deletes the new CColModel; the LiveColModels check after the shutdown
  // shows that the table has freed it.
  simple->SetColModel(new CColModel, true);
  C2dEffect* effect = CModelInfo::New2dEffect();
  effect->textures[0] = RwTexture::Create("corona");
  simple->AddEffect(effect);
  CWeaponModelInfo* weapon = CModelInfo::AddWeaponModel(20, "bat");
  weapon->SetTexDictionary("props");
  weapon->SetClump(RwClumpModel::Create("bat"), false);
  CModelInfo::AddPAnimModel(30, "door");
  // This effect is attached to no model, so the shutdown can reach its texture only by going
  // through the effect store itself.
  C2dEffect* orphan = CModelInfo::New2dEffect();
  orphan->textures[1] = RwTexture::Create("glow");
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 2);

  CModelInfo::ShutDown();
  EXPECT_EQ(RwMeshInstance::LiveCount(), 0);
  EXPECT_EQ(RwClumpModel::LiveCount(), 0);
  EXPECT_EQ(RwTexture::LiveCount(), 0);
  EXPECT_EQ(LiveColModels(), 0);
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 0);
  // Array records stay in the table, emptied; pool records are gone with their memory.
  EXPECT_EQ(CModelInfo::GetModelInfo(20), weapon);
  EXPECT_EQ(weapon->clump, nullptr);
  EXPECT_EQ(weapon->txdSlot, -1);
  EXPECT_EQ(CModelInfo::GetModelInfo(10), nullptr);
  EXPECT_EQ(CModelInfo::GetModelInfo(30), nullptr);
  // The tree goes with the records, so a later look-up cannot run into entries whose memory has
  // been freed.
  EXPECT_FALSE(CModelInfo::HasNameTree());
  for (uint8_t kind : {kModelInfoSimple, kModelInfoTime, kModelInfoWeapon, kModelInfoPAnim})
    EXPECT_EQ(CModelInfo::GetStoreCount(kind), 0);
  EXPECT_EQ(CModelInfo::Get2dEffectStoreCount(), 0);
  // Between ShutDown and Initialise the stores give out nothing: both calls return null, and the
  // caller must be ready for that.
  EXPECT_EQ(CModelInfo::New2dEffect(), nullptr);
  EXPECT_EQ(CModelInfo::AddSimpleModel(11, "late"), nullptr);
  // A second shutdown finds nothing to do.
  CModelInfo::ShutDown();

  // Initialise starts from an empty table and fresh records.
  CModelInfo::Initialise();
  EXPECT_EQ(CModelInfo::GetModelInfo(20), nullptr);
  EXPECT_TRUE(CModelInfo::HasNameTree());
  CWeaponModelInfo* again = CModelInfo::AddWeaponModel(20, "bat");
  EXPECT_EQ(again, weapon);  // the store hands out its first element again
  EXPECT_EQ(again->animFileIndex, -1);
  EXPECT_EQ(CModelInfo::GetModelIndexByName("bat"), 20);
}

TEST_F(ModelInfoTest, InitialiseTwiceShutsDownFirst) {
  CSimpleModelInfo* simple = CModelInfo::AddSimpleModel(10, "bench");
  // A live mesh is what makes the implied shutdown visible: if Initialise merely cleared the
  // table, the mesh would be left over and LiveCount would stay at 1.
  simple->SetAtomic(RwMeshInstance::Create());
  CModelInfo::Initialise();
  EXPECT_TRUE(LogMentions("already set up"));
  EXPECT_EQ(RwMeshInstance::LiveCount(), 0);
  EXPECT_EQ(CModelInfo::GetModelInfo(10), nullptr);
  // Index 10 is free again, so the same add succeeds instead of being refused as occupied.
  EXPECT_NE(CModelInfo::AddSimpleModel(10, "bench"), nullptr);
}

TEST_F(ModelInfoTest, ReInitialiseRestoresUniqueStatusAndPickupLists) {
  CPedModelInfo* ped = CModelInfo::AddPedModel(100, "gang", true);
  // The default and the current value have to differ here, or the check would pass with nothing
  // restored. ReInitialise copies 3 over the -1.
  ped->uniqueStatusDefault = 3;
  ped->uniqueStatus = -1;
  CPAnimModelInfo* prop = CModelInfo::AddPAnimModel(101, "crate");
  PickupListButes lists[2];
  // Two distinct lists, so comparing the pointers tells which one the record holds afterwards.
  prop->defaultPickupList = &lists[0];
  prop->pickupList = &lists[1];
  // Works on the records in place: ped and prop stay valid across the call, unlike after a
  // shutdown.
  CModelInfo::ReInitialise();
  EXPECT_EQ(ped->uniqueStatus, 3);
  EXPECT_EQ(prop->pickupList, &lists[0]);
}

TEST_F(ModelInfoTest, WeaponIndexIsTheStorePositionFromTheFirstWeapon) {
  const char* names[] = {"bat", "slingshot", "eggproj"};
  for (int32_t i = 0; i < 3; ++i) {
    CModelInfo::AddWeaponModel(300 + i, names[i]);
    // The weapon range is widened in a step of its own, after the add.
    CModelInfo::ms_weaponRange.Include(300 + i);
  }
  // "slingshot" is the second weapon added, so its store position is 1, and 300 + 1 gives 301. The
  // name matches in any case here too.
  EXPECT_EQ(CModelInfo::GetWeaponModelIndex("SLINGSHOT"), 301);
  EXPECT_EQ(CModelInfo::GetWeaponModelIndexByHash(ComputeNameHash("eggproj")), 302);
  EXPECT_EQ(CModelInfo::GetWeaponModelIndex("unarmed"), -1);
  EXPECT_EQ(CModelInfo::GetWeaponModelIndex("UNARMED"), -1);
  EXPECT_EQ(CModelInfo::GetWeaponModelIndexByHash(ComputeNameHash("unarmed")), -1);
  EXPECT_EQ(CModelInfo::GetWeaponModelIndex(nullptr), -1);
  EXPECT_EQ(CModelInfo::GetWeaponModelIndex("rocket"), -1);
  // A weapon defined away from its store position is still found where it is.
  CModelInfo::AddWeaponModel(900, "rocket");
  CModelInfo::ms_weaponRange.Include(900);
  EXPECT_EQ(CModelInfo::GetWeaponModelIndex("rocket"), 900);
}

// A model passes a kind test only if its index lies in the range of that kind, the entry is filled
// and the record is of that kind. Adding a record does not widen the range: 700 and 800 are never
// included and fail although their records fit.
TEST_F(ModelInfoTest, KindTestsNeedTheRangeTheEntryAndTheKind) {
  CVehicleModelInfo* bike = CModelInfo::AddVehicleModel(500, "bmx", false);
  // Class 1 makes 500 a bike, while class 0 leaves 501 a vehicle only.
  bike->vehicleClass = 1;
  CVehicleModelInfo* car = CModelInfo::AddVehicleModel(501, "kart", true);
  car->vehicleClass = 0;
  CModelInfo::AddPedModel(600, "nerd", true);
  CModelInfo::AddPedModel(700, "outside", true);  // a ped outside the ped range
  // A bike record outside the vehicle range is no bike and no vehicle.
  CModelInfo::AddVehicleModel(800, "farbike", false)->vehicleClass = 1;
  CModelInfo::ms_vehicleRange.Include(500);
  // Including 500 and 502 makes the range 500..502. So 501 lies in it without being included
  // itself, 502 is in range but has no record, and 499 is just outside.
  CModelInfo::ms_vehicleRange.Include(502);
  CModelInfo::ms_pedRange.Include(600);
  struct Case {
    int32_t index;
    bool bike, vehicle, ped;
  } cases[] = {
      {500, true, true, false},   {501, false, true, false},  {502, false, false, false},
      {600, false, false, true},  {700, false, false, false}, {499, false, false, false},
      {800, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(CModelInfo::IsBikeModel(c.index), c.bike);
    EXPECT_EQ(CModelInfo::IsVehicleModel(c.index), c.vehicle);
    EXPECT_EQ(CModelInfo::IsPedModel(c.index), c.ped);
  }
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(500), bike);
  // 600 holds a ped, so the answer is null rather than the ped's record under the wrong type.
  EXPECT_EQ(CModelInfo::GetVehicleModelInfo(600), nullptr);
}

TEST_F(ModelInfoTest, FindModelInRangeMatchesAPedsAlternateName) {
  CPedModelInfo* ped = CModelInfo::AddPedModel(100, "prefect", true);
  // This sets only the second name; the ped keeps "prefect" as the name the table knows it by.
  ped->altNameKey = ComputeNameHash("prefect_w");
  CSimpleModelInfo* simple = CModelInfo::AddSimpleModel(101, "sign");
  EXPECT_EQ(CModelInfo::FindModelInRange(ComputeNameHash("prefect_w"), 0, 12199), 100);
  // The range starts one past the ped at 100, so the second name is bound to the range just as the
  // first is.
  EXPECT_EQ(CModelInfo::FindModelInRange(ComputeNameHash("prefect_w"), 101, 200), -1);
  EXPECT_EQ(CModelInfo::FindModelInRange(simple->nameKey, 0, 12199), 101);
  // The alternate name is no name of the table.
  EXPECT_EQ(CModelInfo::GetModelIndexByName("prefect_w"), -1);
}

TEST_F(ModelInfoTest, ObjectButesComeFromTheRecordOrTheSharedDefault) {
  ObjectButes butes;
  // The path ends in the key of the model's name, which is how the butes are matched to "apple".
  // Nothing is added for "rock".
  AddFakeButes(HashIDPath{ComputeNameHash("Items"), ComputeNameHash("apple")},
               ComputeNameHash("ObjectButes"), &butes);
  CModelInfo::AddSimpleModel(1, "apple");
  CModelInfo::AddSimpleModel(2, "rock");
  EXPECT_EQ(CModelInfo::GetObjectButes(1), &butes);
  // A record without butes, an index without a record and -1 all give the same shared default, so
  // a caller can compare pointers to tell it apart.
  EXPECT_EQ(CModelInfo::GetObjectButes(2), GetDefaultObjectButes());
  EXPECT_EQ(CModelInfo::GetObjectButes(3), GetDefaultObjectButes());
  EXPECT_EQ(CModelInfo::GetObjectButes(-1), GetDefaultObjectButes());
}

TEST_F(ModelInfoTest, ReuseRenamesAPedInPlaceAndKeepsTheTreeRight) {
  ScopedPoolsForTest pools;
  // Set up under the new name before the reuse, which fills amModel from it.
  LoadTestModel("models\\peds\\bully", {"RightHand"});
  CPedModelInfo* ped = CModelInfo::AddPedModel(50, "oldname", true);
  ped->SetColModel(new CColModel, true);
  // While 50 is called "oldname" it hides this copy, so the rename must make the name lead to 60
  // and not to nothing.
  CModelInfo::AddSimpleModel(60, "oldname");  // a later copy of the old name
  // The record is renamed where it stands, so pointers to it stay valid. The collision model it
  // held is freed, and the new model is in place when the call returns.
  CPedModelInfo* again = CModelInfo::ReuseModelInfo(50, "bully", false);
  EXPECT_EQ(again, ped);
  EXPECT_EQ(LiveColModels(), 0);
  EXPECT_NE(ped->amModel, nullptr);
  EXPECT_EQ(ped->sockets[0], 0);
  // The first round asks the tree as the rename left it, the second the scan, so a tree still
  // holding the old name at 50 would show as a difference.
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop);
    if (drop) CModelInfo::DropIndex();
    EXPECT_EQ(CModelInfo::GetModelIndexByName("bully"), 50);
    EXPECT_EQ(CModelInfo::GetModelIndexByName("oldname"), 60);
  }
  // Only ped records are reused.
  EXPECT_EQ(CModelInfo::ReuseModelInfo(60, "x", true), nullptr);
  // No record was ever added at 61, so an empty entry is refused as a record of another kind is.
  EXPECT_EQ(CModelInfo::ReuseModelInfo(61, "x", true), nullptr);
  EXPECT_TRUE(LogMentions("not a ped model"));
}

TEST_F(ModelInfoTest, PedSeasonSkipsTheFirstPedAndSwitchesOnce) {
  // The first ped of the store is passed over, so it keeps its -1 while the ones after it take the
  // season.
  CPedModelInfo* first = CModelInfo::AddPedModel(1, "player", true);
  CPedModelInfo* second = CModelInfo::AddPedModel(2, "nerd", true);
  CPedModelInfo* third = CModelInfo::AddPedModel(3, "jock", true);
  EXPECT_EQ(CModelInfo::SetPedSeason(2), 0);
  EXPECT_EQ(first->season, -1);
  EXPECT_EQ(second->season, 2);
  EXPECT_EQ(third->season, 2);
  // Asking for the season that is already set returns 0 again and leaves the records as they were.
  EXPECT_EQ(CModelInfo::SetPedSeason(2), 0);
  EXPECT_EQ(second->season, 2);
}

TEST_F(ModelInfoTest, DeleteRwObjectOfAnEmptyEntryDoesNothing) {
  // Index 5 is valid but still empty, so the call has to check for a record before it uses one.
  CModelInfo::DeleteRwObject(5);
  CSimpleModelInfo* simple = CModelInfo::AddSimpleModel(5, "post");
  simple->SetAtomic(RwMeshInstance::Create());
  CModelInfo::DeleteRwObject(5);
  // The mesh is freed and the pointer cleared, but the record stays in the table and can be given
  // a new mesh.
  EXPECT_EQ(simple->atomic, nullptr);
  EXPECT_EQ(RwMeshInstance::LiveCount(), 0);
}

TEST_F(ModelInfoTest, InitialiseBuildsTheNameIndexAndDropIndexFreesIt) {
  // The fixture has already set the table up, so this call goes through a shutdown first and must
  // still end with a tree.
  CModelInfo::Initialise();
  EXPECT_TRUE(CModelInfo::HasNameTree());
  CModelInfo::DropIndex();
  EXPECT_FALSE(CModelInfo::HasNameTree());
}

}  // namespace
