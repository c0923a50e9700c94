// The go-kart cabinet's screens: their pictures load once per dictionary,
// an unknown kind keeps the picture, the texts each kind draws and the back
// button per kind.
#include <gtest/gtest.h>

#include <memory>

#include "app/core/preferences.h"
#include "frontend/font.h"
#include "minigames/arcade/mg_arcade.h"
#include "minigames/arcade/race_screens.h"
#include "minigames/framework/minigame_factory.h"
#include "render/objects/txd_store.h"
#include "tests/minigames/minigame_fixture.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {

// Owns one transition screen per test and writes the small dictionaries it loads from. Kinds whose
// picture has no dictionary here still show, only without a picture.
class ArcadeScreensTest : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    CPreferences::s_scale2D[kScale2DX] = 1.0f;
    CPreferences::s_record.textLanguage = kLanguageEnglishUS;
    ASSERT_TRUE(WriteTextureDictionary("TXD/ARCADE/Arcade3.nft", {{"Arcade_load01", 8, 8}}));
    // The same picture name as in the first dictionary but 4 pixels wide instead of 8, so a test
    // can tell from the width which set was loaded.
    ASSERT_TRUE(WriteTextureDictionary("TXD/ARCADE/Arcade3b.nft", {{"Arcade_load01", 4, 4}}));
    ASSERT_TRUE(WriteTextureDictionary("TXD/ARCADE/Arcade8.nft", {{"Arcade_controls", 8, 8}}));
  }
  void TearDown() override {
    // The screen lets go of its picture and dictionary before the base fixture takes down what
    // they came from.
    screen.reset();
    CPreferences::s_scale2D[kScale2DX] = 1.0f;
    CPreferences::s_record.textLanguage = kLanguageEnglishUS;
    MinigameTest::TearDown();
  }
  // The keys share one short text because the tests count printed strings and do not compare them.
  textfixture::Texts Texts() override {
    textfixture::Texts t = MinigameTest::Texts();
    for (const char* key :
         {"RARC_END0", "RARC_END1", "RARC_OBJ0", "RARC_OBJ1", "RARC_CTRL0", "RARC_ToCONT",
          "RARC_ToEXIT", "RARC_CTRL1", "RARC_CTRL2", "RARC_CTRL3", "RARC_CTRL4", "RARC_LOADING"})
      t.push_back({key, u"TEXT"});
    return t;
  }
  // The strings one render prints.
  uint32_t Printed() {
    // The font's count runs on until it is reset, so resetting here limits it to this one render.
    CTextFont::ResetForFrame();
    screen->Render();
    return CTextFont::StringsPrintedThisFrame();
  }
  std::unique_ptr<RaceTransitionScreen> screen = std::make_unique<RaceTransitionScreen>();
};

TEST_F(ArcadeScreensTest, ShowingOneKindTwiceLoadsItsDictionaryOnce) {
  EXPECT_FALSE(IsRaceTransitionDisplayed());
  EXPECT_EQ(screen->Display(2, false), 0);
  EXPECT_TRUE(IsRaceTransitionDisplayed());
  ASSERT_NE(screen->picture, nullptr);
  EXPECT_EQ(screen->loads, 1);
  screen->Display(2, false);
  EXPECT_EQ(screen->loads, 1);
  // The slot has a fixed name whichever dictionary is in it, so one screen replaces the last one's
  // dictionary instead of adding to it.
  EXPECT_EQ(screen->dictionarySlot, CTxdStore::FindSlot("racescr"));
  // The alternative set is another dictionary.
  screen->Display(7, false);
  EXPECT_EQ(screen->loads, 2);
  ASSERT_NE(screen->picture, nullptr);
  // Kind 2 was loaded before, but kind 7 has replaced its dictionary since, and the flag picks the
  // 4-pixel set; hence a third load.
  screen->Display(2, true);
  EXPECT_EQ(screen->loads, 3);
  EXPECT_EQ(screen->picture->GetWidth(), 4u);
}

TEST_F(ArcadeScreensTest, AnUnknownKindKeepsThePictureAndDrawsNoText) {
  screen->Display(2, false);
  NiTexture* before = screen->picture;
  // The kinds run from 0 to 8. Number 9 is still recorded and the screen still counts as
  // displayed; only the picture and the texts have nothing new to show.
  screen->Display(9, false);
  EXPECT_TRUE(IsRaceTransitionDisplayed());
  EXPECT_EQ(screen->kind, 9);
  EXPECT_EQ(screen->picture, before);
  EXPECT_EQ(Printed(), 0u);
  screen->Destroy();
  EXPECT_FALSE(IsRaceTransitionDisplayed());
  EXPECT_EQ(screen->kind, -1);
  EXPECT_EQ(screen->picture, nullptr);
  EXPECT_EQ(screen->dictionarySlot, -1);
  // Without a picture the screen is only black.
  screen->Display(9, false);
  // Destroy dropped the earlier picture, so this time the unknown kind has none to keep.
  EXPECT_EQ(screen->picture, nullptr);
  EXPECT_EQ(Printed(), 0u);
}

TEST_F(ArcadeScreensTest, OutlinedTextsArePrintedNineTimes) {
  screen->Display(0, false);  // two outlined texts, its picture missing
  // Two texts at nine prints each make 18. The missing picture does not hold the texts back.
  EXPECT_EQ(Printed(), 18u);
  screen->Display(7, false);  // nine plain texts
  // Nine again, but here from nine texts printed once each.
  EXPECT_EQ(Printed(), 9u);
  screen->Display(3, false);
  EXPECT_EQ(Printed(), 1u);
}

TEST_F(ArcadeScreensTest, TextsKeepTheirRowsAndShrinkTheirOffsetsInWideScreens) {
  int32_t count = 0;
  const RaceScreenText* controls = RaceScreenTexts(7, &count);
  ASSERT_EQ(count, 9);
  EXPECT_STREQ(controls[3].key, "RARC_ToCONT");
  // The offset is -150 from the centre: 320 - 150 * 0.75 = 207.5, where the full shape would put
  // it at 170. The row is used as it stands.
  EXPECT_FLOAT_EQ(320.0f + controls[3].offsetH * 0.75f, 207.5f);
  EXPECT_FLOAT_EQ(controls[3].y, 380.0f);
  const RaceScreenText* end = RaceScreenTexts(0, &count);
  ASSERT_EQ(count, 2);
  // The text stores an index into a table of scales, not a scale; the flag chooses between the
  // ordinary table and the Japanese one.
  EXPECT_FLOAT_EQ(RaceScreenScale(end[0].scale, false), 1.5f);
  EXPECT_FLOAT_EQ(RaceScreenScale(end[0].japaneseScale, true), 0.9f);
  // An unknown kind gives null and also sets the count to 0, so a loop over the count never
  // touches the null pointer.
  EXPECT_EQ(RaceScreenTexts(9, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(RaceScreenTexts(-1, &count), nullptr);
  const float japanese[5] = {0.3f, 0.4f, 0.45f, 0.9f, 1.3f};
  for (int32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(RaceScreenScale(i, true), japanese[i]);
}

TEST_F(ArcadeScreensTest, TheMainMenuSpacesOwnFontLettersLessAndPutsTheFactorBack) {
  const struct {
    int32_t kind, language;
    float factor;
  } cases[] = {{5, kLanguageRussian, 1.2f},
               {5, kLanguageJapanese, 1.2f},
               {5, kLanguageEnglishUS, 1.4f},
               {7, kLanguageJapanese, 1.4f},
               {2, kLanguageRussian, 1.4f}};
  // Only kind 5 in Russian or Japanese narrows the factor to 1.2. In the other cases the factor
  // passed in, 1.4, comes back unchanged.
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(RaceScreenWidthFactor(c.kind, c.language, 1.4f), c.factor)
        << c.kind << " " << c.language;
  CPreferences::s_record.textLanguage = kLanguageRussian;
  CTextFont::SetJapaneseWidthFactor(1.4f);
  screen->Display(5, false);
  Printed();
  // The factor is one static value that other text shares, so the narrower one may last only while
  // this screen draws.
  EXPECT_FLOAT_EQ(CTextFont::GetJapaneseWidthFactor(), 1.4f);
}

TEST_F(ArcadeScreensTest, TheBackButtonAsksOnlyOnSomeScreens) {
  const RaceScreenBack expected[] = {
      RaceScreenBack::kIgnored, RaceScreenBack::kAsks,         RaceScreenBack::kIgnored,
      RaceScreenBack::kIgnored, RaceScreenBack::kIgnored,      RaceScreenBack::kBumpsAndAsks,
      RaceScreenBack::kIgnored, RaceScreenBack::kBumpsAndAsks, RaceScreenBack::kIgnored};
  // The table is indexed by kind: 1 asks, 5 and 7 bump and ask, and the rest ignore the button.
  for (int32_t k = 0; k < kRaceScreenKinds; ++k)
    EXPECT_EQ(RaceScreenBackAction(k), expected[k]) << "kind " << k;
  // A kind outside the table falls back to asking, so an unexpected screen can still be left.
  EXPECT_EQ(RaceScreenBackAction(12), RaceScreenBack::kAsks);
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameArcade));
  Minigame* owner = GetCurrentMinigame();
  screen->Display(6, false);
  // The result tells the caller whether the press was used. An ignored one must leave the owner's
  // dialog shut.
  EXPECT_FALSE(screen->HandleBack(*owner));
  EXPECT_FALSE(owner->dialog.open);
  screen->Display(5, false);
  EXPECT_TRUE(screen->HandleBack(*owner));
  EXPECT_TRUE(owner->dialog.open);
  EXPECT_STREQ(owner->dialog.titleKey, "EXIT_QUESTION");
}
}  // namespace
