/*
 * Checks the credit roll from both of its entrances. One fixture writes a small text archive,
 * loads it and calls the roll's functions directly; the other, built on it, passes the same kind
 * of input through a Lua stack to the script commands. Both paths end in the global g_CreditLines,
 * which a style call and then an add call fill and RenderCreditLines draws. Because that list, the
 * camera and the scale factors are shared state, game state is reset before and after each test.
 */
#include "app/credits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/preferences.h"
#include "app/shell_provider.h"
#include "app/game_state.h"
#include "camera/camera_manager.h"
#include "tests/support/log_lines.h"
#include "render/render_services_test_control.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "platform/call_record.h"
#include "script/credit_commands.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/text_table_writer.h"

namespace {

// The credits table of a small English archive holds the keys the tests use.
class CreditsTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    // Factors of 1 keep drawn sizes unscaled; the backdrop test counts on this for its 853 by 480.
    CPreferences::s_scale2D[kScale2DX] = 1.0f;
    CPreferences::s_scale2D[kScale2DY] = 1.0f;
    ASSERT_TRUE(WriteTextArchive(root_, "AMERICAN",
                                 {{"general.bin", textfixture::Table({{"HELLO", u"Hello"}})},
                                  {"CREDITS.bin", textfixture::Table({{"CRED", u"Credit"},
                                                                      {"LATE", u"Late"},
                                                                      {"AGAIN", u"Again"},
                                                                      {"NAME", u"Name"},
                                                                      {"FIRST", u"First"},
                                                                      {"SECOND", u"Second"},
                                                                      {"2008", u"2008"},
                                                                      {"20A8", u"20A8"}})}}));
    // The archive must already be on disk when its directory is built, and the directory must
    // exist before the two loads.
    CTextDatabase::CreateArchiveDirectory();
    ASSERT_TRUE(CTextDatabase::LoadGeneral());
    ASSERT_TRUE(CTextDatabase::LoadCredits());
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // The returned string copies the local buffer up to its terminating zero, so the result outlives
  // the buffer.
  static std::u16string Wide(const char16_t* text) {
    char16_t wide[256];
    TextValueToWide(text, wide, 256);
    return wide;
  }
};

// An add to a full list returns false and leaves the count alone. After a reset the count starts
// again, so the next add makes it 1.
TEST_F(CreditsTest, SixtyFirstLineIsIgnoredUntilReset) {
  for (int i = 0; i < kMaxCreditLines; ++i) EXPECT_TRUE(AddCreditLine(0.0f, float(i), "CRED"));
  EXPECT_FALSE(AddCreditLine(1.0f, 1.0f, "LATE"));
  EXPECT_EQ(g_CreditLines.count, kMaxCreditLines);
  ResetCreditLines();
  EXPECT_TRUE(AddCreditLine(1.0f, 2.0f, "AGAIN"));
  EXPECT_EQ(g_CreditLines.count, 1);
}

// A style belongs to the line added next, and a full list has no room for one, so the call returns
// false and logs.
TEST_F(CreditsTest, StyleOnAFullListIsRefusedAndLogged) {
  for (int i = 0; i < kMaxCreditLines; ++i) AddCreditLine(0.0f, 0.0f, "CRED");
  EXPECT_FALSE(SetNextCreditStyle(0xFFFFFFFFu, 2.0f, 1));
  EXPECT_TRUE(LogMentions("credit list is full"));
}

TEST_F(CreditsTest, StyleUnpacksColourBytesRedFirst) {
  ASSERT_TRUE(SetNextCreditStyle(0x80C04020u, 1.5f, 2));
  ASSERT_TRUE(AddCreditLine(10.0f, 20.0f, "NAME"));
  const CreditLine& line = g_CreditLines.lines[0];
  // The lowest byte is red: 0x80C04020 gives red 0x20, green 0x40, blue 0xC0 and alpha 0x80.
  EXPECT_EQ(line.colour, (CColourRGBA{0x20, 0x40, 0xC0, 0x80}));
  EXPECT_FLOAT_EQ(line.scale, 1.5f);
  EXPECT_EQ(line.justification, 2);
  EXPECT_EQ(Wide(line.text), u"Name");
}

// One character that is not a digit makes the whole result 0, so "20a8" does not give 20. Text
// starting with 0xFFFF holds two characters per unit, low byte first: '1' and '2' share a unit,
// '3' sits alone in the next, and the result is 123.
TEST_F(CreditsTest, ParseTextNumberCases) {
  struct Case {
    std::u16string text;
    uint32_t value;
  } cases[] = {
      {u"2008", 2008},
      {u"20a8", 0},
      {u"", 0},
      {u"7", 7},
      {std::u16string{char16_t(0xFFFF), char16_t('1' | ('2' << 8)), char16_t('3')}, 123},
      {std::u16string{char16_t(0xFFFF), char16_t('1' | ('x' << 8))}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTextNumber(c.text.data(), c.text.size()), c.value);
  // A null pointer gives 0 even when the length claims three units.
  EXPECT_EQ(ParseTextNumber(nullptr, 3), 0u);
}

TEST_F(CreditsTest, IntegerAndExistsRefuseANullKey) {
  // Starting from 99 shows that 2008 is really written. The later 0 comes with a true return: the
  // return tells whether the key was found, not whether its text is a number.
  uint32_t value = 99;
  EXPECT_FALSE(GetCreditInteger(nullptr, &value));
  EXPECT_FALSE(CreditTextExists(nullptr));
  EXPECT_TRUE(GetCreditInteger("2008", &value));
  EXPECT_EQ(value, 2008u);
  EXPECT_TRUE(GetCreditInteger("20A8", &value));
  EXPECT_EQ(value, 0u);
}

TEST_F(CreditsTest, NothingDrawnWithAnEmptyList) {
  // Cleared first, so that draws recorded earlier cannot be taken for the roll's own.
  ClearInterimDrawList();
  RenderCreditLines();
  EXPECT_TRUE(InterimDrawList().empty());
}

TEST_F(CreditsTest, FadedToBlackDrawsOpaqueBackdropThenTheLines) {
  TheCamera.fadeAlpha = 255.0f;
  // Each style call comes before the add it applies to, and the two styles differ so that the
  // checks below can tell the lines apart.
  SetNextCreditStyle(0xFF0000FFu, 0.5f, 1);
  AddCreditLine(100.0f, 200.0f, "FIRST");
  SetNextCreditStyle(0xFF00FF00u, 0.75f, 0);
  AddCreditLine(300.0f, 40.0f, "SECOND");
  ClearInterimDrawList();
  CTextFont::ResetForFrame();
  RenderCreditLines();
  // Only quads are kept, so the size check proves a single backdrop whatever other kinds of draw
  // were recorded.
  const std::vector<RecordedDraw> quads = [] {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : InterimDrawList())
      if (d.kind == RecordedDraw::Kind::Quad) out.push_back(d);
    return out;
  }();
  ASSERT_EQ(quads.size(), 1u);
  const RecordedDraw& backdrop = quads[0];
  EXPECT_EQ(backdrop.colour, (CColourRGBA{0, 0, 0, 255}));
  EXPECT_FLOAT_EQ(backdrop.right, 853.0f);
  EXPECT_FLOAT_EQ(backdrop.bottom, 480.0f);
  // Both lines printed, the last in its own colour, justification and place.
  EXPECT_EQ(CTextFont::StringsPrintedThisFrame(), 2u);
  // The font state keeps what was set last, so it shows the second line: 0xFF00FF00 unpacks to
  // green 255 and alpha 255.
  EXPECT_EQ(CTextFont::State().colour, (CColourRGBA{0, 255, 0, 255}));
  EXPECT_EQ(CTextFont::State().justify, 0);
  EXPECT_FLOAT_EQ(CTextFont::LastLayout().y, 40.0f);
}

// The two factors differ so that swapped axes would fail: 0.75 becomes 1.125 across and 1.5 down.
// The old factors are put back by hand, which works because EXPECT checks, unlike ASSERT, do not
// leave the test early.
TEST_F(CreditsTest, ALineIsDrawnAtItsScaleTimesTheScreenFactors) {
  const float sx = CPreferences::s_scale2D[kScale2DX], sy = CPreferences::s_scale2D[kScale2DY];
  CPreferences::s_scale2D[kScale2DX] = 1.5f;
  CPreferences::s_scale2D[kScale2DY] = 2.0f;
  SetNextCreditStyle(0xFFFFFFFFu, 0.75f, 0);
  AddCreditLine(10.0f, 20.0f, "FIRST");
  RenderCreditLines();
  EXPECT_FLOAT_EQ(CTextFont::State().scaleX, 0.75f * 1.5f);
  EXPECT_FLOAT_EQ(CTextFont::State().scaleY, 0.75f * 2.0f);
  CPreferences::s_scale2D[kScale2DX] = sx;
  CPreferences::s_scale2D[kScale2DY] = sy;
}

}  // namespace

namespace {

// The script commands reach the roll through the shell's provider.
class CreditCommandsTest : public CreditsTest {
 protected:
  void SetUp() override {
    CreditsTest::SetUp();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    CreditsTest::TearDown();
  }
  // Emptying the stack first drops earlier results and puts the numbers at index 1 onwards with
  // the key after them: {10, 20, 0} and "CRED" fill indices 1 to 4.
  void Push(std::initializer_list<double> numbers, const char* key = nullptr) {
    lua_settop(L, 0);
    for (double n : numbers) lua_pushnumber(L, n);
    if (key) lua_pushstring(L, key);
  }
  ScopedProvider<ShellService, ShellProvider> shell_;
  lua_State* L = nullptr;
};

TEST_F(CreditCommandsTest, ScriptsFillTheRollAndReadItsNumbers) {
  // The fourth number, 300, is too large for a byte and must come back as 255; plain wrapping
  // would give 44.
  Push({255, 128, 0, 300, 1.5, 2});
  ScriptCmd_CreditSetup(L);
  // One print more than the list holds; the extra one must leave the count at the maximum.
  for (int i = 0; i < kMaxCreditLines + 1; ++i) {
    Push({10, 20, 0}, "CRED");
    ScriptCmd_CreditPrintText(L);
  }
  EXPECT_EQ(g_CreditLines.count, kMaxCreditLines);
  EXPECT_EQ(g_CreditLines.lines[0].colour.a, 255);  // cut to a byte
  EXPECT_EQ(g_CreditLines.lines[0].colour.g, 128);
  ScriptCmd_CreditReset(L);
  EXPECT_EQ(g_CreditLines.count, 0);
  struct Case {
    const char* key;
    double value;
  } cases[] = {{"2008", 2008}, {"20A8", 0}, {"NOSUCHKEY", 0}};
  // The command returns 1, its number of Lua results, for a missing key too, and that result is
  // then 0.
  for (const Case& c : cases) {
    Push({}, c.key);
    ASSERT_EQ(ScriptCmd_CreditGetInteger(L), 1);
    EXPECT_EQ(lua_tonumber(L, -1), c.value) << c.key;
  }
  // The list was emptied above, yet the key is found, since the search is in the loaded text and
  // not in the roll.
  Push({}, "CRED");
  ASSERT_EQ(ScriptCmd_CreditFindText(L), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
}

}  // namespace
