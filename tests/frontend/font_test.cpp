/*
 * Exercises the text system from its byte tables to its drawing state: glyph tables are encoded,
 * parsed, measured and refused, styles come from a layout archive, and string tables switch
 * language. Input bytes are built in memory or written under a temporary data root, then read back
 * through the code being tested. Fonts, styles and tables are reached through static calls, so
 * what one test loads would outlive it; the fixture resets that state on both sides of a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lib/texture_dictionary_writer.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "render/objects/txd_store.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"
#include "tools/lib/text_table_writer.h"

namespace {

// The data root is set up before the game state is reset, and teardown runs in the opposite order,
// so the reset happens while the root still stands.
class FontTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
};

TEST_F(FontTest, FontsBinWriterMatchesHandWrittenBytes) {
  FontsBinSpec spec;
  spec.named = {{"ab", 7}};
  spec.rects[0][0] = {1, 2, 3, 4};
  spec.advance[0] = 9;
  const std::vector<uint8_t> bytes = EncodeFontsBin(spec);
  // A 4-byte name count, 21 bytes per name (20 for the text, one for its glyph code), then eight
  // fonts of 2050 bytes: 256 rectangles of 8 bytes and 2 bytes more. With one name that makes 4 +
  // 21 + 16400 = 16425.
  ASSERT_EQ(bytes.size(), 4u + 21u + 8u * 2050u);
  // The count is stored low byte first, the name is padded with zeros to 20 bytes so that glyph
  // code 7 lands at offset 24, and the rectangle follows as four 16-bit values.
  const std::vector<uint8_t> head = {1, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0,   0,   0, 7, 1, 0, 2, 0, 3, 0, 4, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
  EXPECT_EQ(bytes[25 + 2048], 9);  // slot 0's fixed advance
}

TEST_F(FontTest, ReadsNamedGlyphsAndRectangles) {
  FontsBinSpec spec = GridFontsBin(16, 32);
  spec.named = {{"heart", 200}, {"cross", 1}, {std::string(20, 'L'), 5}};
  const std::vector<uint8_t> bytes = EncodeFontsBin(spec);
  // The read succeeds although one of the three names is refused: a bad name costs only its own
  // entry, not the file.
  EXPECT_TRUE(CTextFont::ReadFontsBin(bytes.data(), bytes.size()));
  EXPECT_EQ(CTextFont::FindNamedGlyph("heart"), 200);
  EXPECT_EQ(CTextFont::FindNamedGlyph("Heart"), 0);  // exact case
  EXPECT_EQ(CTextFont::FindNamedGlyph("cross"), 1);
  // A name filling its 20 bytes without a terminator is refused.
  EXPECT_EQ(CTextFont::NamedGlyphCount(), 2);
  EXPECT_TRUE(LogMentions("unterminated"));
  // The lookup by length gets 24 letters, more than a stored name can hold, and answers 0 just as
  // it does for an unknown name.
  EXPECT_EQ(CTextFont::FindNamedGlyph(u"LLLLLLLLLLLLLLLLLLLLLLLL", 24), 0);
  const GlyphRect& a = CTextFont::Slot(7).glyphs['A' + kCharGlyphOffset];
  // The grid has cells 16 wide and 32 high, so left 16 and top 64 put this letter in column 1 of
  // row 2.
  EXPECT_EQ(a.left, 16);
  EXPECT_EQ(a.top, 64);
  EXPECT_EQ(CTextFont::Slot(7).fixedAdvance, 16);
}

// Japanese and Russian letters take the width factor (1.4 at start-up) on
// their spacing; other languages never; a factor out of reason is refused.
TEST_F(FontTest, TheWidthFactorWidensJapaneseAndRussianSpacingOnly) {
  EXPECT_FLOAT_EQ(CTextFont::GetJapaneseWidthFactor(), 1.4f);
  CTextFont::SetJapaneseWidthFactor(0.0f);
  CTextFont::SetJapaneseWidthFactor(50.0f);
  EXPECT_FLOAT_EQ(CTextFont::GetJapaneseWidthFactor(), 1.4f);
  struct Case {
    int32_t language;
    float factor;
    float spacing;  // slot 0's spacing of 2, widened or not
  };
  const Case cases[] = {{kLanguageJapanese, 1.4f, 2.8f},
                        {kLanguageRussian, 1.4f, 2.8f},
                        {kLanguageJapanese, 1.0f, 2.0f},
                        {0, 1.4f, 2.0f},
                        {0, 1.0f, 2.0f}};
  for (const Case& c : cases) {
    CPreferences::s_record.textLanguage = c.language;
    CTextFont::SetJapaneseWidthFactor(c.factor);
    CTextFont::SetFont(0);
    // Without the proportional bit the width comes from the font's fixed advance, which gives the
    // test a known number to add the spacing to.
    CTextFont::State().flags &= uint8_t(~kTextProportional);
    const float advance = float(CTextFont::Slot(0).fixedAdvance);
    // The factor touches the spacing alone: for Japanese at 1.4 the sum is advance + 2 x 1.4, and
    // only then does the horizontal scale multiply it.
    EXPECT_FLOAT_EQ(CTextFont::GetGlyphWidth('A' + kCharGlyphOffset),
                    (advance + c.spacing) * CTextFont::State().scaleX)
        << c.language << " at " << c.factor;
  }
  CPreferences::s_record.textLanguage = 0;
}

TEST_F(FontTest, AShortOrMissingFontsBinIsRefusedForTheDefaultFont) {
  FontsBinSpec spec = GridFontsBin(16, 32);
  spec.named = {{"heart", 200}};
  std::vector<uint8_t> bytes = EncodeFontsBin(spec);
  // One missing byte at the very end fails the whole file. The name read from its start is not
  // kept either, and the rectangles stay empty.
  bytes.resize(bytes.size() - 1);
  EXPECT_FALSE(CTextFont::ReadFontsBin(bytes.data(), bytes.size()));
  EXPECT_EQ(CTextFont::NamedGlyphCount(), 0);
  EXPECT_EQ(CTextFont::Slot(0).glyphs['A' + kCharGlyphOffset].right, 0);
  // The first four bytes claim 0xFFFFFFFF names with a single byte left to hold them, so the count
  // has to be checked against the size before it is used.
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_FALSE(CTextFont::ReadFontsBin(huge, sizeof huge));
  EXPECT_FALSE(CTextFont::ReadFontsBin(nullptr, 0));
  // Start-up without the file: the default font, empty glyphs measuring
  // their letter spacing alone.
  CTextFont::Initialise();
  EXPECT_TRUE(LogMentions("fonts.bin"));
  EXPECT_FLOAT_EQ(CTextFont::GetStringWidth(u"abc", true), 3 * 2.0f * CTextFont::State().scaleX);
}

TEST_F(FontTest, StartUpLoadsTexturesFontsAndLineHeights) {
  textfixture::LoadFonts(root_);
  EXPECT_EQ(std::string(TextureName(CTextFont::Slot(0).texture)), "font3");
  // The reciprocal of a texture width of 256.
  EXPECT_FLOAT_EQ(CTextFont::Slot(0).invWidth, 1.0f / 256.0f);
  EXPECT_FLOAT_EQ(CTextFont::Slot(0).lineHeight, 36.0f);  // preset
  EXPECT_FLOAT_EQ(CTextFont::Slot(1).lineHeight, 32.0f);  // the 'b' glyph's height
  // Button glyphs without a picture are 28 x 28 boxes.
  EXPECT_EQ(CTextFont::Slot(0).glyphs[10].right, 28);
  // The default state: generic size 0.5 x the screen factors, proportional.
  CTextFont::SetDefaultStyle();
  EXPECT_FLOAT_EQ(CTextFont::State().scaleX, 0.5f * CPreferences::s_scale2D[kScale2DX]);
  EXPECT_TRUE(CTextFont::State().flags & kTextProportional);
  EXPECT_FLOAT_EQ(CTextFont::State().wrapLeftX, 592.0f);
}

TEST_F(FontTest, StylesComeFromTheFontLayoutArchive) {
  TextArchiveWriter layout;
  FontSetupSpec help;
  help.horizontal = "Right";
  help.xPos = -100;
  help.vertical = "Bottom";
  help.yPos = -20;
  help.justification = "Right";
  help.lineWidthNormal = 120.5f;
  help.dropShadow = true;
  help.red = 10;
  FontSetupSpec left;
  left.xPos = 10;  // left of 50: drawn at 50
  // Fixed styles are found by their block's name, not by their place in the file: SubtitleSmall is
  // style 0 and Help is style 3 although it comes second here.
  AppendFontSetup(&layout, "SubtitleSmall", left);
  AppendFontSetup(&layout, "Help", help);
  // Repeated Custom blocks add up instead of replacing one another, so two blocks give custom
  // styles 0 and 1, and index 2 answers null.
  AppendFontSetup(&layout, "Custom", left);
  AppendFontSetup(&layout, "Custom", help);
  std::filesystem::create_directories(root_ + "/Config/hdt");
  ASSERT_TRUE(layout.WriteTo(root_ + "/Config/hdt/font.HDT"));
  CTextFont::LoadFontSetups();
  const CFontSetup* s0 = CTextFont::GetFixedStyle(0);
  EXPECT_FLOAT_EQ(s0->x, 50.0f);
  const CFontSetup* h = CTextFont::GetFixedStyle(3);
  // Negative offsets count back from the last column and row: 639 - 100 = 539 and 479 - 20 = 459.
  EXPECT_FLOAT_EQ(h->x, 539.0f);
  EXPECT_FLOAT_EQ(h->y, 459.0f);
  EXPECT_EQ(h->justify, 1);
  EXPECT_NE(CTextFont::GetCustomStyle(1), nullptr);
  EXPECT_EQ(CTextFont::GetCustomStyle(2), nullptr);
  CTextFont::ApplyStyle(*h);
  EXPECT_EQ(CTextFont::State().justify, kJustifyRight);
  // The line width of 120.5 loses its fraction on the way into the state.
  EXPECT_FLOAT_EQ(CTextFont::State().wrapRightX, 120.0f);
  EXPECT_EQ(CTextFont::State().shadowSize, 2);
  EXPECT_EQ(CTextFont::State().shadowColour, (CColourRGBA{0, 0, 0, 128}));
  EXPECT_EQ(CTextFont::State().colour.r, 10);
  // Applying a style without a drop shadow has to clear the one Help left behind, since both write
  // to the same state.
  CTextFont::ApplyStyle(*s0);
  EXPECT_EQ(CTextFont::State().shadowSize, 0);
}

TEST_F(FontTest, ParameterPushesBeyondFiveAreIgnored) {
  for (int i = 0; i < 7; ++i) CTextFont::PushStringParam(u"s");
  char16_t out[32];
  // Seven placeholders meet seven pushes, so a sixth stored string would show up as a sixth
  // letter. The two placeholders without a parameter expand to nothing.
  CTextFont::ExpandText(out, 32, u"~a~~a~~a~~a~~a~~a~~a~");
  EXPECT_EQ(std::u16string(out), u"sssss");
}

}  // namespace

namespace {

TEST_F(FontTest, ExtraFontsLoadFromTheirOwnDictionariesAndUnload) {
  textfixture::LoadFonts(root_);
  WriteTextureDictionary("TXD/hand2.NFT", {{"hand2", 128, 128}, {"HAND2M", 128, 128}});
  // Whatever dictionary was current before is current again after.
  const int other = CTxdStore::FindOrAddSlot("somebody");
  CTxdStore::CreateEmptyDictionary(other);
  CTxdStore::MakeCurrent(other);
  CTextFont::LoadFontStyle(3);
  EXPECT_EQ(CTxdStore::GetCurrentSlot(), other);
  ASSERT_NE(CTextFont::Slot(3).texture, nullptr);
  EXPECT_EQ(std::string(TextureName(CTextFont::Slot(3).mask)), "HAND2M");
  EXPECT_FLOAT_EQ(CTextFont::Slot(3).lineHeight, 32.0f);
  // The dictionary is registered as hand2t, not under the file's own name; a negative index after
  // the unload shows that it went along with the texture.
  EXPECT_GE(CTxdStore::FindSlot("hand2t"), 0);
  CTextFont::UnloadFontStyle(3);
  EXPECT_EQ(CTextFont::Slot(3).texture, nullptr);
  EXPECT_LT(CTxdStore::FindSlot("hand2t"), 0);
  CTextFont::LoadFontStyle(42);  // no such slot: nothing happens
}

TEST_F(FontTest, ALanguageChangeReloadsEveryTableButTheCredits) {
  ASSERT_TRUE(WriteTextArchive(root_, "AMERICAN",
                               {{"general.bin", textfixture::Table({{"HI", u"Hello"}})},
                                {"M1.bin", textfixture::Table({{"M", u"Go"}})}}));
  ASSERT_TRUE(WriteTextArchive(root_, "FRENCH",
                               {{"general.bin", textfixture::Table({{"HI", u"Bonjour"}})},
                                {"M1.bin", textfixture::Table({{"M", u"Allez"}})}}));
  CTextDatabase::CreateArchiveDirectory();
  ASSERT_TRUE(CTextDatabase::LoadGeneral());
  ASSERT_TRUE(CTextDatabase::LoadMissionTableByName("M1"));
  char16_t out[32];
  TextValueToWide(CTextDatabase::Lookup("M"), out, 32);
  EXPECT_EQ(std::u16string(out), u"Go");
  CPreferences::s_record.textLanguage = 1;
  // No table name is passed, so the reload must remember that M1 was loaded: general and mission
  // text both turn French from this one call.
  CTextDatabase::ReloadAll();
  // Looked up afresh, because the value found before the reload belonged to the old table.
  TextValueToWide(CTextDatabase::Lookup("HI"), out, 32);
  EXPECT_EQ(std::u16string(out), u"Bonjour");
  TextValueToWide(CTextDatabase::Lookup("M"), out, 32);
  EXPECT_EQ(std::u16string(out), u"Allez");
  CPreferences::s_record.textLanguage = 0;
}

}  // namespace
