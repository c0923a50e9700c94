// The text parameters a print hands over, literal strings on the HUD, the
// tutorial hint box and the tagging switches.
#include "camera/camera_manager.h"
#include "fx/tag_overlays.h"
#include "hud/hud_generic_text.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_script_text.h"
#include "hud/hud_tutorial.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"
#include "world/region/triggers.h"

namespace {

// Adds a live HUD to the world command fixture, whose Call and Lua state these tests use. The HUD
// comes up after the base and goes down before it.
class TextParamCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    HUDManager::Initialise();
    TheCamera.letterboxMode = 0;
  }
  void TearDown() override {
    HUDManager::Shutdown();
    WorldCommandTest::TearDown();
  }
  static HUDScriptText* Big() { return HUDManager::Get<HUDScriptText>(kHudBigScriptText); }
  static HUDScriptText* Small() { return HUDManager::Get<HUDScriptText>(kHudSmallScriptText); }
};

TEST_F(TextParamCommandsTest, AFourthParameterIsIgnoredAndAPrintTakesThemAll) {
  // Parameters pile up across calls until a print collects them. There is room for three, so the
  // call with 4.0 changes nothing.
  for (double v : {1.0, 2.0, 3.0, 4.0}) Call(ScriptCmd_TextAddParamNum, {v});
  EXPECT_EQ(TextParamCount(), 3);
  Call(ScriptCmd_TextPrintBig, {std::string("KEY"), 3.0, 1.0});
  EXPECT_EQ(Big()->GetArgCount(), 3);
  // The print empties the list, which is why the same print repeated below carries no arguments.
  EXPECT_EQ(TextParamCount(), 0);
  // The next print has none of its own.
  Call(ScriptCmd_TextPrintBig, {std::string("KEY"), 3.0, 1.0});
  EXPECT_EQ(Big()->GetArgCount(), 0);
}

TEST_F(TextParamCommandsTest, StringParametersAreCutAndGoToTheSmallText) {
  // Far longer than a parameter can hold. The string has to be shortened and still count as one
  // parameter, and the non-localized form shares the same list.
  Call(ScriptCmd_TextAddParamString, {std::string(65536, 'a')});
  Call(ScriptCmd_TextAddNonLocalizedString, {std::string(65536, 'b')});
  Call(ScriptCmd_TextAddParamString, {ScriptNil{}});  // nothing to add
  EXPECT_EQ(TextParamCount(), 2);
  // Style 2 sends the print, with both waiting parameters, to the small text.
  Call(ScriptCmd_TextPrintBig, {std::string("KEY"), 3.0, 2.0});
  EXPECT_EQ(Small()->GetArgCount(), 2);
}

TEST_F(TextParamCommandsTest, ALiteralStringIsShownAsTextNeverAsAFormat) {
  Call(ScriptCmd_TextPrintString, {std::string("%s%n%x"), 3.0, 0.0});
  const auto* lines = HUDManager::Get<HUDGenericText>(kHudGenericText);
  ASSERT_NE(lines, nullptr);
  // The percent signs must come through unchanged: were the string used as a format, these
  // specifiers would read arguments that nobody passed.
  EXPECT_EQ(std::u16string(lines->Line(0).text), u"%s%n%x");
  // In the big style the string itself is not the key. The component gets the fixed unlocalised
  // key, and the string travels as its one argument.
  Call(ScriptCmd_TextPrintString, {std::string("hello"), 3.0, 1.0});
  EXPECT_STREQ(Big()->GetKey(), kUnlocalisedKey);
  EXPECT_EQ(Big()->GetArgCount(), 1);
}

TEST_F(TextParamCommandsTest, TheTutorialBoxShowsAKeyForItsTimeAndGoes) {
  auto* box = HUDManager::Get<HUDTutorial>(kHudTutorial);
  ASSERT_NE(box, nullptr);
  Call(ScriptCmd_TutorialShowMessage, {std::string("TUT_HINT_LONGER_THAN_SIXTEEN"), 4000.0});
  // The key is cut to 15 characters, which with the terminator fill 16.
  EXPECT_STREQ(box->key, "TUT_HINT_LONGER");
  EXPECT_EQ(box->duration, 4000);
  EXPECT_TRUE(box->IsVisible());
  Call(ScriptCmd_TutorialShowMessage, {std::string("TUT"), -5.0, true});
  // A negative time is not stored as given: -5 becomes -1. The third argument of that call is what
  // allows the box in letterbox mode.
  EXPECT_EQ(box->duration, -1);
  EXPECT_TRUE(box->showInLetterbox);
  Call(ScriptCmd_TutorialRemoveMessage, {});
  EXPECT_STREQ(box->key, "");
}

TEST_F(TextParamCommandsTest, TheTaggingSwitchesAndNoFinishedTag) {
  // Finished tags are kept in a global, so one left by an earlier test would be reported here.
  g_tagOverlays.Reset();
  ASSERT_EQ(Call(ScriptCmd_TaggingPedHasJustFinished, {3.0}), 2);
  // Two values come back, the truth value below the trigger index; with no finished tag they are
  // false and 0.
  EXPECT_FALSE(lua_toboolean(L, -2));
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
  Call(ScriptCmd_TaggingOnlyShowMissionTags, {true});
  Call(ScriptCmd_TaggingSetTVsState, {true});
  Call(ScriptCmd_TaggingStartPersistentTag, {});
  EXPECT_TRUE(g_tagOverlays.OnlyMissionTags());
  EXPECT_TRUE(g_tagOverlays.TVsState());
  EXPECT_TRUE(g_tagOverlays.PersistentTagsActive());
  Call(ScriptCmd_TaggingStopPersistentTag, {});
  EXPECT_FALSE(g_tagOverlays.PersistentTagsActive());
  // The persistent tags were already stopped by their own command; this reset has to bring the
  // other two switches back to off.
  ResetTutorialTaggingCommandState();
  EXPECT_FALSE(g_tagOverlays.OnlyMissionTags());
  EXPECT_FALSE(g_tagOverlays.TVsState());
}

// A finished tag is taken once; with a tag number only that tag's trigger counts.
TEST_F(TextParamCommandsTest, AFinishedTagIsTakenOnceAndMatchedByItsNumber) {
  g_tagOverlays.Reset();
  // A finished tag is recorded by the hash of its name while the command answers with a trigger
  // index, so the test looks up the index that belongs to the same name.
  const int32_t trigger = FindTriggerIndexByHash(ComputeNameHash("Nerds"));
  struct Case {
    std::vector<ScriptArg> args;
    bool finished;
    double index;
  };
  // No number accepts whichever tag finished, the right number accepts this one, and the number
  // after it must be answered with false and 0.
  const Case cases[] = {
      {{}, true, static_cast<double>(trigger)},
      {{static_cast<double>(trigger)}, true, static_cast<double>(trigger)},
      {{static_cast<double>(trigger + 1)}, false, 0.0},
  };
  // Each round adds one tag and asks twice. The second call passes no number and still finds
  // nothing, so even the row that asked for a different tag has used up the record.
  for (const Case& c : cases) {
    g_tagOverlays.AddJustFinished(nullptr, static_cast<int32_t>(ComputeNameHash("Nerds")));
    ASSERT_EQ(Call(ScriptCmd_TaggingPedHasJustFinished, c.args), 2);
    EXPECT_EQ(lua_toboolean(L, -2) != 0, c.finished);
    EXPECT_EQ(lua_tonumber(L, -1), c.index);
    lua_settop(L, 0);
    // Taken: nothing is left.
    ASSERT_EQ(Call(ScriptCmd_TaggingPedHasJustFinished, {}), 2);
    EXPECT_FALSE(lua_toboolean(L, -2));
    lua_settop(L, 0);
  }
  g_tagOverlays.AddJustFinished(nullptr, 1);
  // A record lasts four seconds, so a single step of 4.5 takes it past its end before anyone asks.
  g_tagOverlays.StepTimers(4.5f);
  ASSERT_EQ(Call(ScriptCmd_TaggingPedHasJustFinished, {}), 2);
  EXPECT_FALSE(lua_toboolean(L, -2)) << "ran out after four seconds";
}

TEST_F(TextParamCommandsTest, HostileArgumentsNeverFail) {
  // Font styles, the language, and starting or stopping the tutorial are called nowhere else in
  // these tests, so this is their only exercise here. A new text, tagging or tutorial command
  // belongs in this list too.
  CallHostile({ScriptCmd_TextPrintString, ScriptCmd_TextAddParamNum, ScriptCmd_TextAddParamString,
               ScriptCmd_TextAddNonLocalizedString, ScriptCmd_LoadFontStyle,
               ScriptCmd_UnloadFontStyle, ScriptCmd_GetLanguage, ScriptCmd_TextPrintBig,
               ScriptCmd_TextClear, ScriptCmd_TaggingPedHasJustFinished,
               ScriptCmd_TaggingOnlyShowMissionTags, ScriptCmd_TaggingSetTVsState,
               ScriptCmd_TaggingStartPersistentTag, ScriptCmd_TaggingStopPersistentTag,
               ScriptCmd_TutorialStart, ScriptCmd_TutorialStop, ScriptCmd_TutorialShowMessage,
               ScriptCmd_TutorialRemoveMessage});
}

}  // namespace
