/*
 * Checks the full-screen diary, which on opening hides the other HUD components, pauses the game
 * and loads its font and picture, and on closing undoes all of this. Some tests use the manager's
 * own diary and others a local one, but both act on the same global pause flag, font slots and
 * texture store. Dictionaries are written to disk before the diary opens, because opening is when
 * they are looked up. The record tests check the stored layout and how the picture position is
 * read back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/core/binary_table.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "hud/hud_diary.h"
#include "render/objects/txd_store.h"
#include "tests/hud/hud_fixture.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {

class DiaryTest : public hudfixture::HudTest {
 protected:
  HUDDiary* Diary() { return HUDManager::Get<HUDDiary>(kHudDiary); }
  static void PressClose() {
    // Up in previous and down in current makes this a fresh press; the diary acts on it at its
    // next Render.
    g_pads[0].previous.actions[HUDDiary::kCloseControl] = 0.0f;
    g_pads[0].current.actions[HUDDiary::kCloseControl] = 1.0f;
  }
};

TEST_F(DiaryTest, OpeningHidesTheRestAndPausesAndClosingRestoresExactlyThoseShown) {
  HUDDiary* diary = Diary();
  ASSERT_NE(diary, nullptr);
  // The state is noted per kind because components that were hidden before must stay hidden after
  // closing. The diary itself is left out of the comparison, and so are kinds without a component.
  std::vector<bool> before;
  for (int kind = 0; kind < kHudKindCount; ++kind)
    before.push_back(HUDManager::GetComponent(kind) && HUDManager::GetComponent(kind)->IsVisible());
  ASSERT_TRUE(HUDManager::GetComponent(kHudRadar)->IsVisible());
  diary->SetVisible(true);
  EXPECT_TRUE(CFrameTimer::m_userPause);
  EXPECT_FALSE(HUDManager::GetComponent(kHudRadar)->IsVisible());
  EXPECT_FALSE(HUDManager::GetComponent(kHudText)->IsVisible());
  diary->SetVisible(false);
  EXPECT_FALSE(CFrameTimer::m_userPause);
  for (int kind = 0; kind < kHudKindCount; ++kind)
    if (kind != kHudDiary && HUDManager::GetComponent(kind))
      EXPECT_EQ(HUDManager::GetComponent(kind)->IsVisible(), before[size_t(kind)]) << kind;
}

TEST_F(DiaryTest, TheHandwritingFontComesAndGoesExceptInJapaneseAndRussian) {
  // Without this file the font slot would stay empty in English and German too, and the rows could
  // not tell the languages apart.
  ASSERT_TRUE(WriteTextureDictionary("TXD/hand2.NFT", {{"hand2", 16, 16}, {"HAND2M", 16, 16}}));
  struct Row {
    int32_t language;
    bool handwriting;
  };
  for (const Row& r : {Row{kLanguageEnglishUS, true}, Row{kLanguageJapanese, false},
                       Row{kLanguageRussian, false}, Row{kLanguageGerman, true}}) {
    CPreferences::s_record.textLanguage = r.language;
    HUDDiary diary;
    diary.SetVisible(true);
    EXPECT_EQ(CTextFont::Slot(HUDDiary::kHandwritingFont).texture != nullptr, r.handwriting)
        << r.language;
    // Closing must leave the slot empty in each language, whether or not opening had filled it.
    diary.SetVisible(false);
    EXPECT_EQ(CTextFont::Slot(HUDDiary::kHandwritingFont).texture, nullptr) << r.language;
  }
  CPreferences::s_record.textLanguage = kLanguageEnglishUS;
}

TEST_F(DiaryTest, APictureMissingLeavesTheTextAndTheCloseInputWorking) {
  HUDDiary* diary = Diary();
  diary->SetVisible(true);
  EXPECT_EQ(diary->picture, nullptr);
  // This first Render has no close press and must leave the diary open, although it has no picture
  // to draw.
  diary->Render();
  EXPECT_TRUE(diary->IsVisible());
  PressClose();
  diary->Render();
  EXPECT_FALSE(diary->IsVisible());
  EXPECT_EQ(diary->dictionarySlot, -1);
  EXPECT_FALSE(CFrameTimer::m_userPause);
}

TEST_F(DiaryTest, ThePictureFillsTheScreenFromItsPosition) {
  ASSERT_TRUE(WriteTextureDictionary("TXD/beadiary.NFT", {{"Bea_diary", 8, 8}}));
  HUDDiary* diary = Diary();
  diary->picturePosition = {12.0f, 34.0f};
  diary->SetVisible(true);
  ASSERT_NE(diary->picture, nullptr);
  // The slot is noted now because closing sets the diary's own copy to -1, and the check after
  // closing still needs to ask about this dictionary.
  const int slot = diary->dictionarySlot;
  EXPECT_GE(CTxdStore::GetNumRefs(slot), 1);
  diary->Render();
  EXPECT_TRUE(diary->IsVisible());
  diary->SetVisible(false);
  EXPECT_EQ(diary->picture, nullptr);
  EXPECT_FALSE(CTxdStore::IsLoaded(slot));
}

TEST(DiaryRecord, TheWriterLaysTheFieldsWhereTheReaderTakesThem) {
  DiaryRecordSpec spec;
  spec.pictureX = -5, spec.pictureY = 7;
  spec.points[0][0] = 1, spec.points[0][1] = 2, spec.points[1][0] = 3, spec.points[1][1] = 4;
  spec.width = 200, spec.height = 100;
  // Coordinates are signed 16-bit values in little-endian order: -5 is 0xFFFB and becomes FB FF,
  // 200 is 0x00C8 and becomes C8 00.
  const std::vector<uint8_t> want = {
      0xFB, 0xFF, 0x07, 0x00, 0x01, 0x00, 0x02, 0x00,  // picture (-5, 7), point (1, 2)
      0x03, 0x00, 0x04, 0x00, 0xC8, 0x00, 0x64, 0x00,  // point (3, 4), 200 x 100
      'L',  'e',  'f',  't',  0,    0,    0,    0,     // horizontal anchor
      'T',  'o',  'p',  0,    0,    0,    0,    0};    // vertical anchor
  EXPECT_EQ(BuildDiaryRecord(spec), want);
}

TEST_F(DiaryTest, ThePicturePositionIsTakenWithoutAnchorOrScale) {
  DiaryRecordSpec spec;
  spec.pictureX = 30, spec.pictureY = 40;
  // An anchor other than the left would shift an anchored position, so reading back exactly 30 and
  // 40 shows that the picture ignores it.
  spec.anchorH = "Right";
  const std::vector<uint8_t> table = BuildHtb({{"Diary", BuildDiaryRecord(spec)}});
  HtbArchive* a = LoadHtbArchiveFromMemory(table.data(), uint32_t(table.size()));
  ASSERT_NE(a, nullptr);
  HUDDiary diary;
  EXPECT_TRUE(a->LoadRecord(&diary, "Diary"));
  // The archive is gone before the position is read, so the diary must hold the values itself.
  DeleteHtbArchive(a);
  EXPECT_FLOAT_EQ(diary.picturePosition.x, 30.0f);
  EXPECT_FLOAT_EQ(diary.picturePosition.y, 40.0f);
}

}  // namespace
