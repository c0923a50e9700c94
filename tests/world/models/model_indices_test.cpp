/*
 * Checks the MI_ globals, which hold the index of a named model or -1, from their reset through
 * filling by name to the category tests that read them. All tests share the globals, so the
 * fixture resets them before each of its tests, and a test that fills them without it calls
 * InitModelIndices itself. The last two tests expand MODEL_INDEX_LIST into a table of their own
 * and hold the look-up to it, by name and by key.
 */
#include "world/models/model_indices.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "world/models/model_info.h"
#include "tests/world/models/model_test_support.h"

namespace {

class ModelIndicesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitModelIndices(); }
};

TEST_F(ModelIndicesTest, InitSetsEveryVariableToMinusOne) {
  // SetUp has already stored -1, so without these writes the checks would pass even if the second
  // reset did nothing.
  MI_trafficcone = 5;
  MI_pxTree6M = 7;
  InitModelIndices();
  EXPECT_EQ(MI_trafficcone, -1);
  EXPECT_EQ(MI_pxTree6M, -1);
  EXPECT_EQ(MI__start_, -1);
}

struct NameCase {
  const char* name;
  int32_t* variable;  // null: no variable changes
};

TEST_F(ModelIndicesTest, NamesFillTheirVariableInAnyCase) {
  // "trafficcones" and "trafficcon" are one character longer and shorter than a listed name, so a
  // prefix match would show up here.
  const NameCase cases[] = {
      {"trafficcone", &MI_trafficcone},
      {"TRAFFICCONE", &MI_trafficcone},
      {"TrafficCone", &MI_trafficcone},
      {"70wagon", &MI_70wagon},
      {"pxtree6m", &MI_pxTree6M},
      {"trafficcones", nullptr},
      {"trafficcon", nullptr},
      {"NULL", nullptr},
      {"", nullptr},
  };
  for (const NameCase& c : cases) {
    // Without a reset per case, the 42 left by one spelling would satisfy the check of the next.
    InitModelIndices();
    SetModelIndexFromName(c.name, 42);
    if (c.variable) {
      EXPECT_EQ(*c.variable, 42) << c.name;
      EXPECT_EQ(FindModelIndexVariable(c.name), c.variable) << c.name;
    } else {
      EXPECT_EQ(FindModelIndexVariable(c.name), nullptr) << c.name;
    }
  }
  SetModelIndexFromName(nullptr, 3);
  EXPECT_EQ(FindModelIndexVariable(nullptr), nullptr);
}

TEST_F(ModelIndicesTest, ANameListedTwiceFillsOnlyTheFirstVariable) {
  SetModelIndexFromName("dart", 11);
  SetModelIndexFromName("VFlytrap", 12);
  EXPECT_EQ(MI_dart, 11);
  EXPECT_EQ(MI_dart_2, -1);
  EXPECT_EQ(MI_VFlytrap, 12);
  EXPECT_EQ(MI_VFlytrap_2, -1);
  // Holds through MI_VFlytrap alone, since MI_VFlytrap_2 is still -1.
  EXPECT_TRUE(IsPlantModel(12));
}

TEST_F(ModelIndicesTest, TheLaterDefinitionWins) {
  SetModelIndexFromName("street_lamp", 100);
  SetModelIndexFromName("STREET_LAMP", 200);
  EXPECT_EQ(MI_street_lamp, 200);
  EXPECT_TRUE(IsLampModel(200));
  // The second call overwrote 100 with 200 in the one variable, so no lamp variable holds 100 any
  // more.
  EXPECT_FALSE(IsLampModel(100));
}

TEST_F(ModelIndicesTest, CompareNoCaseFoldsCaseAndFlagsLength) {
  struct Case {
    const char* a;
    const char* b;
    bool differ;
  } cases[] = {{"abc", "ABC", false}, {"aBc", "AbC", false}, {"abc", "abcd", true},
               {"abcd", "abc", true}, {"a_1", "A_1", false}, {"a1", "aQ", true},
               {"", "", false},       {"", "x", true}};
  for (const Case& c : cases) EXPECT_EQ(CompareNoCase(c.a, c.b), c.differ) << c.a << " / " << c.b;
}

TEST_F(ModelIndicesTest, CategoriesMatchOnlyDefinedModels) {
  // Nothing defined: -1 matches nothing, although every variable holds -1.
  EXPECT_FALSE(IsLampModel(-1));
  EXPECT_FALSE(IsPlantModel(-1));
  EXPECT_FALSE(IsGlassModel(-1));
  EXPECT_FALSE(IsSlingshotModel(-1));
  SetModelIndexFromName("hydro", 1);
  SetModelIndexFromName("Tulips", 2);
  SetModelIndexFromName("BusWindow", 3);
  SetModelIndexFromName("RBandBall", 4);
  // Each defined model belongs to exactly one category, and 5 was given to no name, so it must
  // match none.
  const struct {
    int32_t index;
    bool lamp, plant, glass, sling;
  } rows[] = {{1, true, false, false, false},
              {2, false, true, false, false},
              {3, false, false, true, false},
              {4, false, false, false, true},
              {5, false, false, false, false}};
  for (const auto& r : rows) {
    EXPECT_EQ(IsLampModel(r.index), r.lamp) << r.index;
    EXPECT_EQ(IsPlantModel(r.index), r.plant) << r.index;
    EXPECT_EQ(IsGlassModel(r.index), r.glass) << r.index;
    EXPECT_EQ(IsSlingshotModel(r.index), r.sling) << r.index;
  }
}

class ModelRegistrationIndexTest : public ModelTableTest {};

TEST_F(ModelRegistrationIndexTest, AddingAModelRecordsItsIndex) {
  InitModelIndices();
  ASSERT_NE(CModelInfo::AddSimpleModel(17, "TrafficCone"), nullptr);
  EXPECT_EQ(MI_trafficcone, 17);
  // The variable follows the latest add, whereas the table's own look-up by name answers with the
  // lowest index.
  ASSERT_NE(CModelInfo::AddSimpleModel(18, "trafficcone"), nullptr);
  EXPECT_EQ(MI_trafficcone, 18);
}

}  // namespace

// The index must answer as a scan of the list from the top would, for every
// listed name in mixed case and for near misses.
TEST(ModelIndexLookUp, AgreesWithAScanOfTheList) {
  struct Entry {
    const char* name;
    int32_t* variable;
  };
#define MODEL_INDEX_ENTRY(var, name) {name, &var},
  const Entry list[] = {MODEL_INDEX_LIST(MODEL_INDEX_ENTRY)};
#undef MODEL_INDEX_ENTRY
  const auto scan = [&](const std::string& name) -> int32_t* {
    for (const Entry& e : list)
      if (!CompareNoCase(name.c_str(), e.name)) return e.variable;
    return nullptr;
  };
  size_t checked = 0;
  for (const Entry& e : list) {
    std::string mixed = e.name;
    // Raises the even positions, so "dart" becomes "DaRt". The cast keeps a negative char from
    // reaching toupper, which is undefined for it.
    for (size_t i = 0; i < mixed.size(); i += 2)
      mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));
    // substr(1) throws on an empty string, so no listed name may be empty. '\xC9' is negative
    // where char is signed.
    const std::string probes[] = {e.name,
                                  mixed,
                                  mixed + "x",
                                  mixed.substr(1),
                                  mixed + std::string(1, '\xC9'),
                                  std::string(e.name) + "\x7F"};
    for (const std::string& p : probes) {
      // Compared with the scan, not with e.variable: the second "dart" entry must answer with the
      // first one's variable.
      EXPECT_EQ(FindModelIndexVariable(p.c_str()), scan(p)) << p;
      ++checked;
    }
    EXPECT_NE(FindModelIndexVariable(e.name), nullptr) << e.name;
  }
  EXPECT_EQ(checked, 6u * kModelIndexVariableCount);
}

// A caller holding the name's key fills the variable the name alone would.
TEST(ModelIndexLookUp, AKeyedNameFillsTheVariableTheNameFinds) {
  struct Entry {
    const char* name;
    int32_t* variable;
  };
#define MODEL_INDEX_ENTRY(var, name) {name, &var},
  const Entry list[] = {MODEL_INDEX_LIST(MODEL_INDEX_ENTRY)};
#undef MODEL_INDEX_ENTRY
  int32_t index = 0;
  for (const Entry& e : list) {
    std::string mixed = e.name;
    // Raises the odd positions this time, so "dart" becomes "dArT".
    for (size_t i = 1; i < mixed.size(); i += 2)
      mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));
    for (const std::string& p : {mixed, mixed + "_"}) {
      InitModelIndices();
      // A new value per probe, so one left by an earlier round cannot pass for this one's.
      ++index;
      SetModelIndexFromName(p.c_str(), ComputeNameHash(p.c_str()), index);
      int32_t* const variable = FindModelIndexVariable(p.c_str());
      if (variable) EXPECT_EQ(*variable, index) << p;
    }
  }
  InitModelIndices();
  SetModelIndexFromName(nullptr, 0, 5);  // no name: nothing to fill
  SetModelIndexFromName("trafficcone", ComputeNameHash("trafficcone") + 1, 6);
  EXPECT_EQ(MI_trafficcone, -1);  // a key that is not the name's finds nothing
  // This test has no fixture, so it clears the globals it filled.
  InitModelIndices();
}
