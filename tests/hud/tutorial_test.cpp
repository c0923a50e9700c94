/*
 * Covers the tutorial hint box, the table of hint keys and the hint's layout record. A hint is
 * shown by setting its key and then, if it should expire, a duration; each Render adds 20 ms and
 * removes the hint once the elapsed time passes that duration. The key table tests need no HUD and
 * run without the fixture, while the record tests build bytes with the writer and load them back
 * through an in-memory archive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/core/binary_table.h"
#include "hud/hud_tutorial.h"
#include "platform/crand.h"
#include "render/draw_2d.h"
#include "services/audio_service.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"

namespace {

// Stands in for the audio service and keeps the kind of each front end sound, so a test can tell a
// silent call from one that played.
struct SoundLog : AudioService {
  std::vector<int> sounds;
  void PlayFrontEndSound(int32_t kind) override { sounds.push_back(kind); }
};

class TutorialTest : public hudfixture::HudTest {
 protected:
  HUDTutorial hint;
};

TEST_F(TutorialTest, AHintWithADurationIsDrawnFiftyFramesAndRemovedInTheFiftyFirst) {
  hint.ShowMessage("HELLO");
  hint.SetDuration(1000);
  hint.SetVisible(true);
  for (int frame = 1; frame <= 50; ++frame) {
    hint.Render();
    ASSERT_STREQ(hint.key, "HELLO") << "frame " << frame;
  }
  // 50 frames of 20 ms make exactly 1,000, which equals the duration without passing it, so the
  // hint is still there.
  EXPECT_EQ(hint.elapsed, 1000);
  hint.Render();
  EXPECT_STREQ(hint.key, "") << "elapsed 1,020 passes the duration";
  EXPECT_FALSE(hint.IsVisible());
}

TEST_F(TutorialTest, ANegativeDurationKeepsTheHintUntilReplacedOrCleared) {
  hint.ShowMessage("HELLO");
  // Negative durations are stored as -1, meaning no time limit; the 500 frames below would be ten
  // seconds.
  hint.SetDuration(-5);
  EXPECT_EQ(hint.duration, -1);
  for (int frame = 0; frame < 500; ++frame) hint.Render();
  EXPECT_STREQ(hint.key, "HELLO");
  hint.ShowMessage("TALK");
  EXPECT_STREQ(hint.key, "TALK");
}

TEST_F(TutorialTest, AnEmptyKeyClearsWithoutASoundAndALongKeyIsCut) {
  SoundLog audio;
  ScopedService<AudioService> guard{&audio};
  hint.ShowMessage("HELLO");
  EXPECT_EQ(audio.sounds, (std::vector<int>{29}));
  // Set by hand so that the clearing calls below can be seen to drop it.
  hint.showInLetterbox = true;
  hint.ShowMessage("");
  hint.ShowMessage(nullptr);
  EXPECT_EQ(audio.sounds.size(), 1u);
  EXPECT_STREQ(hint.key, "");
  EXPECT_FALSE(hint.ShowsInLetterbox());
  // Twenty letters go in and fifteen stay, which leaves room for the terminator in sixteen bytes.
  hint.ShowMessage("ABCDEFGHIJKLMNOPQRST");
  EXPECT_STREQ(hint.key, "ABCDEFGHIJKLMNO");
}

TEST_F(TutorialTest, AShortHintGetsABoxAsWideAsTheStyleLine) {
  // GetFixedStyle returns a pointer to const, so the cast is needed to set the widths. Normal and
  // wide get the same 400, which makes the result independent of the screen's shape.
  CFontSetup* style = const_cast<CFontSetup*>(CTextFont::GetFixedStyle(2));
  ASSERT_NE(style, nullptr);
  style->lineWidthNormal = 400.0f;
  style->lineWidthWide = 400.0f;
  hint.ShowMessage("HELLO");
  hint.Render();
  // Grown by 4 on each side around a line at least the style's width.
  EXPECT_FLOAT_EQ(hint.lastBox[2] - hint.lastBox[0], 400.0f + 8.0f);
  EXPECT_LT(hint.lastBox[0], 60.0f);
  EXPECT_LT(hint.lastBox[1], hudfixture::StyleY(2));
  EXPECT_GT(hint.lastBox[3], hudfixture::StyleY(2) + 4.0f);
  // The key HELLO is looked up before drawing, so the text on screen is its entry, not the key.
  EXPECT_EQ(DrawnIn(hudfixture::StyleColour(2)), u"Hi");
}

TEST_F(TutorialTest, CloseAndResetDropTheLetterboxFlag) {
  hint.showInLetterbox = true;
  hint.SetVisible(true);
  hint.SetVisible(false);
  EXPECT_FALSE(hint.showInLetterbox);
}

TEST(TutorialKeys, TheTableRunsFromTheFirstHintToTheLastWithoutRepeats) {
  EXPECT_STREQ(kTutorialKeys[0], "TUT_START1A");
  EXPECT_STREQ(kTutorialKeys[kTutorialKeyCount - 1], "TUT_NEWX1");
  std::set<std::string> keys(kTutorialKeys, kTutorialKeys + kTutorialKeyCount);
  EXPECT_EQ(keys.size(), 72u);
  for (const char* k : {"TUT_CMAP1", "TUT_SAVE2", "TUT_HEALTH1", "TUT_SLEEP"})
    EXPECT_EQ(keys.count(k), 1u) << k;
  // Sixteen or more characters would be cut when stored as a hint's key, and the text lookup would
  // then miss.
  for (const std::string& k : keys) EXPECT_LT(k.size(), 16u) << k;
}

TEST(TutorialKeys, TheLastHintComesOnlyFromTheTopRandomValue) {
  // Over a long run every key but the last is drawn; the last needs 32767.
  plat::CSRand(7);
  std::set<std::string> seen;
  // The fixed seed makes the 20,000 draws repeatable; that is about 280 for each of the 71 keys
  // expected.
  for (int i = 0; i < 20000; ++i) seen.insert(GetRandomTutorialKey());
  EXPECT_EQ(seen.size(), 71u);
  EXPECT_EQ(seen.count("TUT_NEWX1"), 0u);
}

TEST(TutorialRecord, TheWriterLaysTheFieldsWhereTheReaderTakesThem) {
  TutorialRecordSpec spec;
  spec.x = 40, spec.y = -60, spec.width = 300, spec.height = 50;
  spec.anchorH = "Center", spec.anchorV = "Bottom";
  // Numbers are 16-bit, low byte first: -60 is 0xFFC4 and so C4 FF, and 300 is 0x012C and so 2C
  // 01. Each anchor name fills eight bytes, padded with zeros.
  const std::vector<uint8_t> want = {
      0x28, 0x00, 0xC4, 0xFF, 0x2C, 0x01, 0x32, 0x00,  // x 40, y -60, 300 x 50
      'C',  'e',  'n',  't',  'e',  'r',  0,    0,     // horizontal anchor
      'B',  'o',  't',  't',  'o',  'm',  0,    0};    // vertical anchor
  EXPECT_EQ(BuildTutorialRecord(spec), want);
}

TEST_F(TutorialTest, TheRecordLoadsThroughTheAnchorsAndAShortOneIsRefused) {
  TutorialRecordSpec spec;
  spec.x = 10, spec.y = 20, spec.width = 100, spec.height = 30;
  const std::vector<uint8_t> table = BuildHtb({{"Tutorial", BuildTutorialRecord(spec)}});
  HtbArchive* a = LoadHtbArchiveFromMemory(table.data(), uint32_t(table.size()));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->LoadRecord(&hint, "Tutorial"));
  DeleteHtbArchive(a);
  float want[4];
  // The spec names no anchors, so its defaults of left and top are used for the expected
  // rectangle.
  AnchoredScreenRect(want, 10, 20, 100, 30, kHudAnchorLeft, kHudAnchorTop);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(hint.box[i], want[i]) << i;

  std::vector<uint8_t> cut = BuildTutorialRecord(spec);
  // Twelve bytes hold the whole rectangle but only half of the first anchor name. The box must
  // stay at zero, not take the four numbers that were readable.
  cut.resize(12);
  const std::vector<uint8_t> shortTable = BuildHtb({{"Tutorial", cut}});
  HUDTutorial other;
  HtbArchive* b = LoadHtbArchiveFromMemory(shortTable.data(), uint32_t(shortTable.size()));
  ASSERT_NE(b, nullptr);
  b->LoadRecord(&other, "Tutorial");
  DeleteHtbArchive(b);
  for (float v : other.box) EXPECT_EQ(v, 0.0f);
}

}  // namespace
