// The engine font and its NFF file: the writer against bytes written out by
// hand, the reader over every version, glyph look-up, measuring and texture
// coordinates, and refusals of bad files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/ui/ni_font.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nff_font_writer.h"
#include "tools/lib/ui_border_writer.h"

namespace {

// A version-3 font: name "Ab", height 16, cell height 16, metrics 14 and
// 18, flags 5, one glyph 'A' on texture 0 at (1, 2)-(11, 18), one 2 x 1
// texture of 32 bits.
const std::vector<uint8_t> kGoldenV3 = {
    0x4E, 0x46, 0x46, 0x00,                          // "NFF"
    0x03, 0x00, 0x00, 0x00,                          // version
    0x02, 0x00, 0x00, 0x00, 0x41, 0x62, 0x00,        // name
    0x10, 0x00, 0x00, 0x00,                          // height
    0x10, 0x00, 0x00, 0x00,                          // cell height
    0x0E, 0x00, 0x12, 0x00,                          // file metric, line height
    0x05, 0x00, 0x00, 0x00,                          // flags
    0x01, 0x00, 0x00, 0x00,                          // glyphs
    0x41, 0x00,                                      // code
    0x00,                                            // texture
    0x01, 0x00, 0x02, 0x00, 0x0B, 0x00, 0x12, 0x00,  // rectangle
    0x01, 0x00, 0x00, 0x00,                          // textures
    0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};

// The same font as kGoldenV3 in the writer's terms; the two must be changed together. A glyph is
// given as code, texture, left, top, right, bottom.
NffFontSpec GoldenSpec() {
  NffFontSpec spec;
  spec.name = "Ab";
  spec.height = 16;
  spec.charHeight = 16;
  spec.fileMetric = 14;
  spec.lineHeight = 18;
  spec.flags = 5;
  spec.glyphs.push_back({0x41, 0, 1, 2, 11, 18});
  spec.textures.push_back({2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8}});
  return spec;
}

class FontTest : public EngineTest {
 protected:
  // Returns the font even when it was refused, so that the caller can ask for its last error.
  // Because it returns a value it cannot use ASSERT, and a caller that needs a good font goes on
  // after a failure here.
  NiFontPtr Read(const std::vector<uint8_t>& bytes, bool expectOk = true) {
    NiMemStream stream(bytes.data(), uint32_t(bytes.size()));
    NiFontPtr font = new NiFont(nullptr);
    EXPECT_EQ(font->ReadFont(stream), expectOk);
    return font;
  }
};

TEST_F(FontTest, TheWriterMatchesTheHandWrittenBytes) {
  // Checking the writer against fixed bytes first lets the other tests build their files with it.
  // Otherwise the same mistake in writer and reader could cancel out.
  EXPECT_EQ(EncodeNffFont(GoldenSpec()), kGoldenV3);
  NiFontPtr font = Read(kGoldenV3);
  EXPECT_STREQ(font->GetName(), "Ab");
  EXPECT_EQ(font->GetHeight(), 16u);
  EXPECT_EQ(font->GetCharHeight(), 16u);
  EXPECT_EQ(font->GetFileMetric(), 14);
  EXPECT_EQ(font->GetLineHeight(), 18);
  EXPECT_EQ(font->GetFlags(), 5u);
  EXPECT_EQ(font->GetGlyphCount(), 1u);
  EXPECT_EQ(font->GetTextureCount(), 1u);
  ASSERT_EQ(font->GetNumTextures(), 1u);
  NiSourceTexture* texture = font->GetTexture(0);
  ASSERT_TRUE(texture && texture->GetSourcePixelData());
  // The pixels are the bytes 1 to 8 in file order, so index 5 holds 6.
  EXPECT_EQ(texture->GetSourcePixelData()->GetPixels(0, 0)[5], 6);
  const uint16_t* r = font->GetGlyphRect(font->FindGlyph('A'));
  EXPECT_EQ(std::vector<uint16_t>(r, r + 4), (std::vector<uint16_t>{1, 2, 11, 18}));
  float rect[4];
  font->GetGlyphTexCoords(uint16_t('A'), rect);
  // Texture coordinates are pixels divided by the texture's size, here 2 x 1: 1 / 2, 2 / 1, 11 / 2
  // and 18 / 1. The glyph is larger than its texture and the results are not clamped to 1.
  EXPECT_FLOAT_EQ(rect[0], 0.5f);
  EXPECT_FLOAT_EQ(rect[1], 2.0f);
  EXPECT_FLOAT_EQ(rect[2], 5.5f);
  EXPECT_FLOAT_EQ(rect[3], 18.0f);
  NiViewerStringsArray lines;
  font->AddDescriptionStrings(&lines);
  ASSERT_EQ(lines.GetSize(), 7u);
  EXPECT_STREQ(lines.GetAt(1), "m_acName = Ab");
  EXPECT_STREQ(lines.GetAt(6), "Num Textures = 1");
}

// Widths A 10, B 12, C 8 and a cell height of 16.
NffFontSpec AbcSpec(uint32_t version) {
  NffFontSpec spec;
  spec.version = version;
  spec.charHeight = 16;
  // Glyph 0 stands in for codes the font lacks, so its width of 4 is shared with no other glyph
  // and shows when a look-up has failed. Tests also rely on the order: B is glyph 2 and 0xE9 is
  // glyph 4.
  spec.glyphs = {{'?', 0, 0, 0, 4, 16},
                 {'A', 0, 0, 0, 10, 16},
                 {'B', 0, 10, 0, 22, 16},
                 {'C', 0, 22, 0, 30, 16},
                 {0xE9, 0, 30, 0, 36, 16}};
  spec.textures.push_back({64, 16, 32, std::vector<uint8_t>(64 * 16 * 4, 0)});
  return spec;
}

struct MeasureCase {
  const char* name;
  const char* text;
  uint8_t direction;
  float width, height;
};

class FontMeasure : public FontTest, public testing::WithParamInterface<MeasureCase> {};

TEST_P(FontMeasure, TextMeasuresByGlyphWidthsAndLines) {
  NiFontPtr font = Read(EncodeNffFont(AbcSpec(3)));
  // The bad_direction case expects these values back, which shows that an unknown direction writes
  // nothing.
  float w = -1, h = -1;
  font->MeasureText(GetParam().text, w, h, GetParam().direction);
  EXPECT_EQ(w, GetParam().width);
  EXPECT_EQ(h, GetParam().height);
}

// Directions 0 and 1 run across, 2 and 3 down. Across, "AB\nC" is max(10 + 12, 8) = 22 wide and 2
// x 16 high. Down, each line is a column 16 wide and each character takes 16 of height, so two
// columns of at most two characters give 32 x 32. An empty text still counts as one line, with no
// length.
INSTANTIATE_TEST_SUITE_P(Texts, FontMeasure,
                         testing::Values(MeasureCase{"AB_C_across", "AB\nC", 0, 22, 32},
                                         MeasureCase{"AB_C_down", "AB\nC", 2, 32, 32},
                                         MeasureCase{"empty_across", "", 1, 0, 16},
                                         MeasureCase{"empty_down", "", 3, 16, 0},
                                         MeasureCase{"unknown_is_glyph0", "Z", 0, 4, 16},
                                         MeasureCase{"bad_direction", "AB", 4, -1, -1}),
                         [](const testing::TestParamInfo<MeasureCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique within the suite.
                           return std::string(info.param.name);
                         });

TEST_F(FontTest, WideTextAndNullTextAndSingleCharacters) {
  NiFontPtr font = Read(EncodeNffFont(AbcSpec(3)));
  float w = -1, h = -1;
  font->MeasureWideText(u"ABC", w, h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 16);
  w = h = -1;
  // A null text returns without touching the results, so the width keeps the -1 set just before.
  font->MeasureText(nullptr, w, h);
  EXPECT_EQ(w, -1);
  font->MeasureChar('B', w, h);
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 16);
  // Nothing is compared: the call has only to return when it is given no place for the result.
  font->GetGlyphTexCoords(uint16_t('A'), nullptr);
}

TEST_F(FontTest, OldVersionsWidenTheirCodesAndConvertRectangles) {
  for (uint32_t version : {0u, 1u, 2u}) {
    NffFontSpec spec = AbcSpec(version);
    // A name is set in the spec so that the empty name read back shows that these versions do not
    // bring one.
    spec.name = "old";
    NiFontPtr font = Read(EncodeNffFont(spec));
    EXPECT_STREQ(font->GetName(), "") << version;
    // The line height and the file metric both come back as 16, the cell height that AbcSpec sets.
    EXPECT_EQ(font->GetLineHeight(), 16) << version;
    EXPECT_EQ(font->GetFileMetric(), 16) << version;
    EXPECT_EQ(font->GetNumTextures(), 1u) << version;
    const uint16_t* r = font->GetGlyphRect(font->FindGlyph('B'));
    EXPECT_EQ(r[0], 10);
    EXPECT_EQ(r[2], 22);
    EXPECT_EQ(r[3], 16);
    // Byte 0xE9 is stored as 0xFFE9, which 8-bit text finds.
    EXPECT_EQ(font->FindGlyph(0xFFE9), 4);
    EXPECT_EQ(font->FindGlyph(0x00E9), 0);
    float w = 0, h = 0;
    // The char is widened with its sign to 0xFFE9, the code the reader stored, and the glyph is 36
    // - 30 = 6 wide.
    font->MeasureChar(char(0xE9), w, h);
    EXPECT_EQ(w, 6);
  }
  // A version-3 glyph stored as 0x00E9 is not what 8-bit text asks for.
  NiFontPtr v3 = Read(EncodeNffFont(AbcSpec(3)));
  // Version 3 codes are kept as they stand in the file, so a caller with the 16-bit code finds the
  // glyph. The 8-bit path below looks for 0xFFE9 and gets glyph 0.
  EXPECT_EQ(v3->FindGlyph(0x00E9), 4);
  float w = 0, h = 0;
  v3->MeasureChar(char(0xE9), w, h);
  EXPECT_EQ(w, 4) << "glyph 0";
}

TEST_F(FontTest, ARepeatedCodeTakesTheLaterGlyph) {
  NffFontSpec spec = AbcSpec(3);
  // This becomes glyph 5, after the five of AbcSpec, and hides the 'A' at index 1.
  spec.glyphs.push_back({'A', 0, 40, 0, 41, 16});
  NiFontPtr font = Read(EncodeNffFont(spec));
  EXPECT_EQ(font->FindGlyph('A'), 5);
  // Codes 37 apart share a bucket and stay apart.
  EXPECT_EQ(font->FindGlyph('A' + 37), 0);
}

// One damaged file and the error it leaves. An error of 0 does not mean success: the font is still
// refused, but GetLastError has no code for the reason.
struct BadCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint32_t error;
};

std::vector<BadCase> BadFonts() {
  std::vector<uint8_t> wrongMagic = kGoldenV3;
  wrongMagic[0] = 'X';
  std::vector<uint8_t> newer = kGoldenV3;
  // The low byte of the version, raised to one past the newest that these tests read.
  newer[4] = 4;
  std::vector<uint8_t> longName = EncodeNffFont(GoldenSpec());
  // The low byte of the name's length. The whole file is 70 bytes, so a name of 200 cannot be in
  // it.
  longName[8] = 200;
  std::vector<uint8_t> manyGlyphs = kGoldenV3;
  // The count goes from 1 to 127. At 11 bytes a glyph that asks for 1397 bytes, with 35 left in
  // the file.
  manyGlyphs[31] = 0x7F;  // a glyph count far past the file
  std::vector<uint8_t> cut = kGoldenV3;
  cut.resize(cut.size() - 3);  // the texture's pixels cut short
  std::vector<uint8_t> hugeTexture = kGoldenV3;
  // The last 20 bytes are the texture's three sizes and 8 bytes of pixels, so this is the top byte
  // of the width, which becomes 0x40000002. At 4 bytes a pixel that is 0x100000008, which in 32
  // bits would wrap to 8, just what the file holds. The size check has to catch this.
  hugeTexture[hugeTexture.size() - 20 + 3] = 0x40;  // width far past the file
  return {{"wrong_magic", wrongMagic, NiFont::kErrorOpen},
          {"newer_version", newer, NiFont::kErrorVersion},
          {"empty", {}, NiFont::kErrorOpen},
          {"name_too_long", longName, 0},
          {"glyphs_past_the_end", manyGlyphs, 0},
          {"pixels_cut_short", cut, 0},
          {"texture_past_the_end", hugeTexture, 0}};
}

class FontBad : public FontTest, public testing::WithParamInterface<BadCase> {};
TEST_P(FontBad, IsRefusedWithItsError) {
  NiFontPtr font = Read(GetParam().bytes, false);
  EXPECT_EQ(font->GetLastError(), GetParam().error);
}
INSTANTIATE_TEST_SUITE_P(Files, FontBad, testing::ValuesIn(BadFonts()),
                         [](const testing::TestParamInfo<BadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(FontTest, CreateLoadsAFileAndAnswersNullForAMissingOne) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / ("font_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Fonts");
  const std::vector<uint8_t> bytes = EncodeNffFont(GridNffFont("Grid", 12));
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the font is loaded.
  std::ofstream(root / "Fonts" / "grid.nff", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The data root is shared by the whole process, so it is saved here and put back for the tests
  // that follow.
  const std::string before = plat::DataRoot();
  plat::SetDataRoot(root.string());
  {
    // The path is relative to the data root and written with a backslash, yet it must find the
    // file in the Fonts directory made above.
    NiFontPtr font = NiFont::Create(nullptr, "Fonts\\grid.nff");
    ASSERT_TRUE(font);
    EXPECT_STREQ(font->GetName(), "Grid");
    EXPECT_EQ(font->GetGlyphCount(), 95u);
    EXPECT_EQ(NiFont::Create(nullptr, "Fonts\\missing.nff"), nullptr);
    // Create gives only null for a missing file. Loading into a font of our own lets the test see
    // the error behind it.
    NiFontPtr probe = new NiFont(nullptr);
    EXPECT_FALSE(probe->LoadFromFile("Fonts\\missing.nff"));
    EXPECT_EQ(probe->GetLastError(), NiFont::kErrorOpen);
    EXPECT_TRUE(font->GetClassRecord() == &NiFont::ms_RTTI);
    EXPECT_STREQ(NiFont::ms_RTTI.GetName(), "NiFont");
  }
  plat::SetDataRoot(before);
  std::filesystem::remove_all(root);
}

// Every cut and every single changed byte of each version's file reads or
// is refused without reading past what it holds.
TEST_F(FontTest, EveryCutAndChangedByteIsReadSafely) {
  for (uint32_t version : {0u, 1u, 2u, 3u}) {
    NffFontSpec spec = AbcSpec(version);
    // A texture of 4 x 2 x 4 = 32 bytes keeps the file short, since the loops below read it again
    // for each byte. The glyph rectangles still reach to 36, well outside this texture.
    spec.textures[0] = {4, 2, 32, std::vector<uint8_t>(32, 7)};
    const std::vector<uint8_t> whole = EncodeNffFont(spec);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      std::vector<uint8_t> part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
      NiMemStream stream(part.data(), uint32_t(part.size()));
      NiFontPtr font = new NiFont(nullptr);
      // A short read leaves a field as it was (a texture count of 0, a
      // bits-per-pixel of 0): such a font reads, and its look-ups stay
      // inside what it holds.
      if (font->ReadFont(stream)) {
        float w = 0, h = 0, rect[4];
        font->MeasureText("ABC", w, h);
        font->GetGlyphTexCoords(uint16_t('A'), rect);
        EXPECT_LE(font->GetNumTextures(), 1u) << version << " cut at " << cut;
      }
    }
    for (size_t at = 0; at < whole.size(); ++at) {
      // Each byte is tried as zero, with all bits set and with the top bit alone, which pushes
      // counts and sizes to their extremes.
      for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80)}) {
        std::vector<uint8_t> changed = whole;
        changed[at] = value;
        NiMemStream stream(changed.data(), uint32_t(changed.size()));
        NiFontPtr font = new NiFont(nullptr);
        if (font->ReadFont(stream)) {
          float w = 0, h = 0, rect[4];
          // The text takes in a line feed, a byte that widens to 0xFFE9, and plain letters. No
          // result is compared, as a damaged font may measure anything: the calls have only to
          // return.
          font->MeasureText("ABC\n\xE9?", w, h);
          // 300 codes cover all 8-bit values and go round the 37 buckets more than eight times, so
          // damaged codes in any bucket are met.
          for (uint32_t code = 0; code < 300; ++code) font->GetGlyphTexCoords(uint16_t(code), rect);
        }
      }
    }
  }
}

// The demo tree's fonts, one a screen size, and the skin naming them.
TEST_F(FontTest, TheDemoTreesFontsAndSkinRead) {
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / ("demo_ui_" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left, so the files found below
  // come from this build.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  ASSERT_TRUE(BuildDemoUI(root.string()));
  const std::string before = plat::DataRoot();
  plat::SetDataRoot(root.string());
  for (const char* name : {"UIFontLow.nff", "UIFontMed.nff", "UIFontHigh.nff"}) {
    NiFontPtr font = NiFont::Create(nullptr, name);
    ASSERT_TRUE(font) << name;
    EXPECT_EQ(font->GetGlyphCount(), 95u);
    float w = 0, h = 0;
    font->MeasureText("Hello", w, h);
    EXPECT_GT(w, 0.0f);
    // The text is a single line, so its height is one cell, whichever of the three sizes is
    // loaded.
    EXPECT_EQ(h, float(font->GetCharHeight()));
  }
  plat::SetDataRoot(before);
  // These two checks use full paths, so they do not depend on the data root, which has already
  // been put back.
  EXPECT_TRUE(std::filesystem::exists(root / "UISkinFull.dds"));
  EXPECT_TRUE(std::filesystem::exists(root / "UISkinFull.bdr"));
  std::filesystem::remove_all(root);
}

}  // namespace
