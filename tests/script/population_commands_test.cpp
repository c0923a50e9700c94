// The area scripts' population numbers: the override takes the total and up to twelve faction
// counts, the revert drops it, and neither fails on hostile arguments or without a manager.
#include "ai/population/population_info.h"
#include "ai/population/population_manager.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

// The manager runs inside the world fixture: started after it and shut down before it.
class PopulationCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    CPopulationManager::Initialise();
  }
  void TearDown() override {
    // Some tests shut the manager down themselves, so this can be the second shutdown in a row and
    // has to cope with that.
    CPopulationManager::Shutdown();
    WorldCommandTest::TearDown();
  }
  // Returns the record that applies at the origin. The tests fetch it again after each command and
  // don't keep the pointer, since an override or a revert may change which record is active.
  static const CPopulationInfo* Active() {
    return CPopulationManager::SelectActiveRecord(CVector(0.0f, 0.0f, 0.0f));
  }
};

TEST_F(PopulationCommandsTest, TheOverrideTakesTheNumbersAndTheRevertDropsThem) {
  // first, second and last are the expected counts of factions 0, 1 and 11; the last one shows
  // whether the twelfth count arrives.
  struct Case {
    const char* name;
    std::vector<ScriptArg> args;
    int32_t total, first, second, last;
  };
  // The first number is the total and is stored as given: in the second row the counts add up to
  // 11 + 3 = 14 while the total stays 13. Missing counts become 0.
  const Case cases[] = {{"total and two factions", {6.0, 4.0, 2.0}, 6, 4, 2, 0},
                        {"all twelve",
                         {13.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 3.0},
                         13,
                         1,
                         1,
                         3},
                        {"negative counts taken as 0", {-5.0, -1.0, 2.0}, 0, 0, 2, 0},
                        {"nothing given", {}, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call(ScriptCmd_AreaOverridePopulation, c.args);
    // This holds for the empty row too: a call without arguments still sets an override, one made
    // of zeros.
    ASSERT_TRUE(CPopulationManager::HasOverride());
    const CPopulationInfo* a = Active();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->total, c.total);
    EXPECT_EQ(a->CountOf(0), c.first);
    EXPECT_EQ(a->CountOf(1), c.second);
    EXPECT_EQ(a->CountOf(11), c.last);
    // Reverting inside the loop also makes each row start without an override, so no count can
    // carry over from the row before.
    Call(ScriptCmd_AreaRevertToDefaultPopulation, {});
    EXPECT_FALSE(CPopulationManager::HasOverride());
  }
  CallHostile({ScriptCmd_AreaOverridePopulation, ScriptCmd_AreaRevertToDefaultPopulation});
  // The second hostile pass runs with the manager gone, so the commands must check for it before
  // they touch any record.
  CPopulationManager::Shutdown();
  CallHostile({ScriptCmd_AreaOverridePopulation, ScriptCmd_AreaRevertToDefaultPopulation});
}

// A live trigger with a population set is switched in and out of its area's list, and given a
// deterioration faction; an index naming no such trigger, or a faction past 15, changes nothing.
TEST_F(PopulationCommandsTest, PopulationTriggersGoInAndOutOfTheirAreasList) {
  DATManager::Initialise();
  Trigger* withSet = new Trigger(0);
  Trigger* plain = new Trigger(0);
  ASSERT_TRUE(withSet && plain);
  // The two triggers share area 3 and differ in their keys and in the population set, so the set
  // is what decides whether one is accepted.
  withSet->nameKey = 11;
  withSet->areaCode = 3;
  withSet->populationData = NewAreaPopulationInfo();
  ASSERT_NE(withSet->populationData, nullptr);
  plain->nameKey = 12;
  plain->areaCode = 3;
  const double a = GetTriggerIndex(withSet), b = GetTriggerIndex(plain);
  struct Case {
    Command command;
    std::vector<ScriptArg> args;
    int32_t count;
  };
  // The rows run in order against one list, and each count is the list's size after that row.
  // Activating the same trigger twice leaves 1, so there are no duplicates, and the last row puts
  // it back for the faction calls below.
  const Case cases[] = {{ScriptCmd_AreaActivatePopulationTrigger, {a}, 1},
                        {ScriptCmd_AreaActivatePopulationTrigger, {a}, 1},
                        {ScriptCmd_AreaActivatePopulationTrigger, {b}, 1},
                        {ScriptCmd_AreaActivatePopulationTrigger, {-1.0}, 1},
                        {ScriptCmd_AreaActivatePopulationTrigger, {std::string("x")}, 1},
                        {ScriptCmd_AreaDeactivatePopulationTrigger, {b}, 1},
                        {ScriptCmd_AreaDeactivatePopulationTrigger, {a}, 0},
                        {ScriptCmd_AreaActivatePopulationTrigger, {a}, 1}};
  for (const Case& c : cases) {
    Call(c.command, c.args);
    // The pointer difference is the row's index, which tells a failing row apart without giving it
    // a name.
    EXPECT_EQ(CPopulationManager::TriggerCount(3), c.count) << &c - cases;
  }
  // The deterioration faction of the entry: 15 (none) is taken, 16 and -1 are not.
  Call(ScriptCmd_AreaDeteriorateAttitudeForPopTriggerPedType, {a, 4.0});
  Call(ScriptCmd_AreaDeteriorateAttitudeForPopTriggerPedType, {a, 16.0});
  Call(ScriptCmd_AreaDeteriorateAttitudeForPopTriggerPedType, {a, -1.0});
  Call(ScriptCmd_AreaDeteriorateAttitudeForPopTriggerPedType, {b, 2.0});
  // NaN has no integer value and converting it is undefined in C++, so the command must reject it
  // before the cast.
  Call(ScriptCmd_AreaDeteriorateAttitudeForPopTriggerPedType, {a, std::nan("")});
  EXPECT_EQ(CPopulationManager::TriggerCount(3), 1);
  CallHostile({ScriptCmd_AreaActivatePopulationTrigger, ScriptCmd_AreaDeactivatePopulationTrigger,
               ScriptCmd_AreaDeteriorateAttitudeForPopTriggerPedType});
  // The reset comes after the last command that looks a trigger up by its index.
  ResetDatManagerState();
}

TEST_F(PopulationCommandsTest, OneFactionsCountReplacesThatOfTheActiveNumbers) {
  // The starting counts 1, 2, 3 and 4 add up to the total of 10, which makes the changes of the
  // total below easy to follow.
  Call(ScriptCmd_AreaOverridePopulation, {10.0, 1.0, 2.0, 3.0, 4.0});
  struct Case {
    std::vector<ScriptArg> args;
    int32_t total, first, third, last;
  };
  // The total moves by the difference between new and old count: faction 2 goes from 3 to 9, so 10
  // - 3 + 9 = 16, then faction 11 goes from 0 to 5, giving 21. The other rows must change nothing:
  // faction 12 is past the end, -3 is refused and not taken as 0 as in the full override, NaN
  // names no faction, and the last row lacks a count.
  const Case cases[] = {{{2.0, 9.0}, 16, 1, 9, 0},          {{11.0, 5.0}, 21, 1, 9, 5},
                        {{12.0, 5.0}, 21, 1, 9, 5},         {{0.0, -3.0}, 21, 1, 9, 5},
                        {{std::nan(""), 1.0}, 21, 1, 9, 5}, {{0.0}, 21, 1, 9, 5}};
  // The override is not renewed between rows, so each row builds on the numbers the previous one
  // left.
  for (const Case& c : cases) {
    Call(ScriptCmd_AreaOverridePopulationPedType, c.args);
    const CPopulationInfo* r = Active();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->total, c.total) << &c - cases;
    EXPECT_EQ(r->CountOf(0), c.first) << &c - cases;
    EXPECT_EQ(r->CountOf(2), c.third) << &c - cases;
    EXPECT_EQ(r->CountOf(11), c.last) << &c - cases;
  }
}

TEST_F(PopulationCommandsTest, TheManagersSwitchesAndItsCullDistance) {
  Call(ScriptCmd_AreaSetPopulationSexGeneration, {true, false});
  // The mask leaves out the manager's other flags, so just the two sexes are compared. The first
  // argument allows females and the second males, and each call must also clear the bit it is
  // given false for.
  EXPECT_EQ(CPopulationManager::Flags() & (kPopFemalesAllowed | kPopMalesAllowed),
            kPopFemalesAllowed);
  Call(ScriptCmd_AreaSetPopulationSexGeneration, {false, true});
  EXPECT_EQ(CPopulationManager::Flags() & (kPopFemalesAllowed | kPopMalesAllowed),
            kPopMalesAllowed);
  // Both values are written and read back, so a getter that always gave the same answer would fail
  // one of the rounds.
  for (bool on : {true, false}) {
    Call(ScriptCmd_AreaSetPopulationEvaluatesTriggersIn3D, {on});
    const int first = Call(ScriptCmd_AreaGetPopulationEvaluatesTriggersIn3D, {});
    ASSERT_EQ(first, 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, on);
  }
  ASSERT_EQ(Call(ScriptCmd_AreaGetPopulationCullDistance, {}), 1);
  // Lua holds the distance as a double, so it is cast back to float before it is compared with the
  // manager's own value.
  EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(L, -1)), CPopulationManager::GetCullDistance());
  const std::vector<Command> all = {
      ScriptCmd_AreaOverridePopulationPedType, ScriptCmd_AreaSetPopulationSexGeneration,
      ScriptCmd_AreaGetPopulationEvaluatesTriggersIn3D,
      ScriptCmd_AreaSetPopulationEvaluatesTriggersIn3D, ScriptCmd_AreaGetPopulationCullDistance};
  CallHostile(all);
  // The same commands run again without a manager, the getters among them, so they need an answer
  // that doesn't depend on it.
  CPopulationManager::Shutdown();
  CallHostile(all);
}

}  // namespace
