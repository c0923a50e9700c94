/*
 * Builds a temporary data directory, loads text and fonts from it and starts the HUD manager, so
 * that a test can draw a frame and read back the recorded glyphs. The order matters: the files are
 * written before the loaders run, and a derived fixture adds its own files in a hook that runs
 * just before the manager starts. Recorded draws pile up until a test clears the list.
 */
#pragma once
// A HUD over the test fonts: eight fixed text styles at known places and
// colours, an English text table, and the manager initialised.
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "render/render_services.h"
#include "render/render_services_test_control.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"
#include "tools/lib/text_archive_writer.h"
#include "tools/lib/text_table_writer.h"

namespace hudfixture {

// Fixed style i sits at x 60, y 40 i + 20, in colour (10 i, 100, 200, 255).
inline float StyleY(int i) { return 40.0f * float(i) + 20.0f; }
inline CColourRGBA StyleColour(int i) { return CColourRGBA{uint8_t(10 * i), 100, 200, 255}; }

inline void WriteStyles(const std::string& root) {
  TextArchiveWriter layout;
  const char* const names[8] = {"SubtitleSmall", "SubtitleLarge", "Tutorial", "Help",
                                "MissionTitle",  "Ambient",       "Help_R",   "Help_C"};
  for (int i = 0; i < 8; ++i) {
    // StyleY and StyleColour must agree with these values, since tests compare drawn glyphs
    // against them. Style 3, "Help", gets y 140 and colour (30, 100, 200, 255).
    FontSetupSpec s;
    s.xPos = 60;
    s.yPos = int32_t(StyleY(i));
    s.red = 10 * i;
    s.green = 100;
    s.blue = 200;
    AppendFontSetup(&layout, names[i], s);
  }
  std::filesystem::create_directories(root + "/Config/hdt");
  layout.WriteTo(root + "/Config/hdt/font.HDT");
}

class HudTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    CPreferences::SetDefaults();
    WriteStyles(root_);
    ASSERT_TRUE(WriteTextArchive(root_, "AMERICAN",
                                 {{"general.bin", textfixture::Table({{"HELLO", u"Hi"},
                                                                      {"TALK", u"Talk"},
                                                                      {"COUNT", u"N~i~"},
                                                                      {"NAME", u"<~a~>"},
                                                                      {"WORD", u"ok"},
                                                                      {"OTHER", u"Yo"}})}}));
    CTextDatabase::CreateArchiveDirectory();
    CTextDatabase::LoadGeneral();
    textfixture::LoadFonts(root_);
    // A fixed step and clock make fades and timers come out the same on every run.
    CFrameTimer::m_timeStep = 1.0f;
    CFrameTimer::m_gameTimeMs = 10000;
    // Runs after the state reset, so an override can set preferences or write files that
    // Initialise will read.
    BeforeInitialise();
    HUDManager::Initialise();
    // Drops anything recorded during set-up, so tests see only their own draws.
    ClearInterimDrawList();
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  virtual void BeforeInitialise() {}

  // Keeps only glyph records, in draw order. The result is a copy, so it stays valid after the
  // draw list is cleared.
  static std::vector<RecordedDraw> Glyphs() {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : InterimDrawList())
      if (d.kind == RecordedDraw::Kind::Glyph) out.push_back(d);
    return out;
  }
  // The characters drawn, in order.
  static std::u16string Drawn() {
    std::u16string s;
    for (const RecordedDraw& d : Glyphs()) s.push_back(char16_t(d.glyph));
    return s;
  }
  // The characters drawn in one colour (a shadow pass draws in another).
  static std::u16string DrawnIn(const CColourRGBA& colour) {
    std::u16string s;
    for (const RecordedDraw& d : Glyphs())
      if (d.colour == colour) s.push_back(char16_t(d.glyph));
    return s;
  }
};

}  // namespace hudfixture
