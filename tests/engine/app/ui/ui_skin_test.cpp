// The UI skin's border file: the writer against text written out by hand,
// sections and keys, rectangles in each space, colours and font files, and
// the lines that end a load.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/ui/ni_ui_skin.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_pixel_data.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/ui_border_writer.h"

namespace {

// Feeds border text to a skin with no file or texture: the caller gives the texture size that
// turns texel numbers into fractions, and "UI\\" is put before font names. The parsing tests go
// through this helper and read the result back by picture and space. The load tests at the end
// call Load instead, under a temporary data root and with an image converter of fixed size, so
// there the texture supplies the size.
bool Parse(NiUISkin& skin, const std::string& text, uint32_t w = 256, uint32_t h = 256) {
  return skin.ParseBorderText(text.data(), text.size(), w, h, "UI\\");
}

TEST(UISkin, ANewSkinHoldsWholeRectanglesAndWhite) {
  NiUISkin skin;
  const NiUISkin::Rect r = skin.GetOuterRect(NiUISkin::UI_GROUP, NiUISkin::kNormalized);
  EXPECT_EQ(r.left, 0.0f);
  EXPECT_EQ(r.right, 1.0f);
  EXPECT_EQ(r.bottom, 1.0f);
  EXPECT_EQ(skin.GetColor(NiUISkin::TEXT_ON_UI_HIGH).g, 1.0f);
  EXPECT_EQ(skin.GetFontFileName(1), "");
  // NUM_PICTURES is one past the last picture; the answer is an empty rectangle, unlike the whole
  // one an unset picture has.
  EXPECT_EQ(skin.GetOuterRect(NiUISkin::NUM_PICTURES, 0).right, 0.0f);
  EXPECT_STREQ(NiUISkin::GetPictureName(23), "KEYBOARD_BUTTON_WIDE");
  EXPECT_STREQ(NiUISkin::GetPictureName(42), "UI_MAX_HIGH");
}

TEST(UISkin, TheWriterMatchesTheHandWrittenText) {
  BorderFileSpec spec;
  spec.fonts[1] = "Med.nff";
  BorderRectSpec group;
  group.name = "UI_GROUP";
  group.x = 0;
  group.y = 64;
  group.width = 64;
  group.height = 64;
  group.hasInner = true;
  group.innerX = 8;
  group.innerY = 72;
  group.innerWidth = 48;
  group.innerHeight = 48;
  spec.rects.push_back(group);
  spec.colors.push_back({"TEXT_ON_UI_DOWN", 1.0f, 0.5f, 0.25f, 1.0f});
  // Only the font that was set gets a line under [FILES]; the other entries are left out. A
  // rectangle is written as x, y, width, height, outer then inner, and colours with four decimals.
  const std::string want =
      "# UI skin border file\n"
      "[FILES]\n"
      "TEXT_FOR_MED_RESOLUTION Med.nff\n"
      "[IMAGERECTS]\n"
      "UI_GROUP 0, 64, 64, 64, 8, 72, 48, 48\n"
      "[COLORS]\n"
      "TEXT_ON_UI_DOWN 1.0000, 0.5000, 0.2500, 1.0000\n";
  EXPECT_EQ(WriteBorderFile(spec), want);
  NiUISkin skin;
  skin.SetPixelSize(1.0f / 640.0f, 1.0f / 480.0f);
  ASSERT_TRUE(Parse(skin, want));
  // Position and size become edges over 256 texels: right (0 + 64) / 256 = 0.25, bottom (64 + 64)
  // / 256 = 0.5. The inner right edge is (8 + 48) / 256 = 0.21875.
  const NiUISkin::Rect o = skin.GetOuterRect(NiUISkin::UI_GROUP, NiUISkin::kNormalized);
  EXPECT_FLOAT_EQ(o.left, 0.0f);
  EXPECT_FLOAT_EQ(o.right, 0.25f);
  EXPECT_FLOAT_EQ(o.top, 0.25f);
  EXPECT_FLOAT_EQ(o.bottom, 0.5f);
  const NiUISkin::Rect i = skin.GetInnerRect(NiUISkin::UI_GROUP, NiUISkin::kNormalized);
  EXPECT_FLOAT_EQ(i.left, 0.03125f);
  EXPECT_FLOAT_EQ(i.right, 0.21875f);
  EXPECT_FLOAT_EQ(i.top, 0.28125f);
  EXPECT_FLOAT_EQ(i.bottom, 0.46875f);
  const NiUISkin::Rect t = skin.GetOuterRect(NiUISkin::UI_GROUP, NiUISkin::kTexels);
  EXPECT_FLOAT_EQ(t.right, 64.0f);
  EXPECT_FLOAT_EQ(t.bottom, 128.0f);
  // Screen space is texels times the pixel size set above: 64 / 640 = 0.1.
  const NiUISkin::Rect s = skin.GetOuterRect(NiUISkin::UI_GROUP, NiUISkin::kScreen);
  EXPECT_FLOAT_EQ(s.right, 0.1f);
  // Each border is the gap between outer and inner edges in texels: left 8 - 0, right 64 - 56, top
  // 72 - 64, bottom 128 - 120.
  const NiUISkin::Rect b = skin.GetBorderSizes(NiUISkin::UI_GROUP, NiUISkin::kTexels);
  EXPECT_FLOAT_EQ(b.left, 8.0f);
  EXPECT_FLOAT_EQ(b.right, 8.0f);
  EXPECT_FLOAT_EQ(b.top, 8.0f);
  EXPECT_FLOAT_EQ(b.bottom, 8.0f);
  EXPECT_EQ(skin.GetFontFileName(NiUISkin::TEXT_FOR_MED_RESOLUTION), "UI\\Med.nff");
  EXPECT_FLOAT_EQ(skin.GetColor(NiUISkin::TEXT_ON_UI_DOWN).b, 0.25f);
}

struct LineCase {
  const char* name;
  const char* text;
  bool ok;
};

class BorderLines : public testing::TestWithParam<LineCase> {};
TEST_P(BorderLines, LoadOrFail) {
  NiUISkin skin;
  EXPECT_EQ(Parse(skin, GetParam().text), GetParam().ok);
}
// Within a section, a line that is neither a header, a known key, a blank line nor a comment
// starting in the first column ends the load. Before the first section such lines are passed over,
// which is why [FILESX] fails in one case and not in the other. Numbers may be parted by commas,
// blanks or tabs.
INSTANTIATE_TEST_SUITE_P(
    Cases, BorderLines,
    testing::Values(
        LineCase{"lowercase_colors_header", "[colors]\nTEXT_ON_UI_HIGH 1 1 1 1\n", true},
        LineCase{"col_header", "[COL]\nTEXT_ON_UI_HIGH 1 1 1 1\n", true},
        LineCase{"filesx_inside_a_section", "[FILES]\n[FILESX]\n", false},
        LineCase{"filesx_before_any_section", "[FILESX]\nanything\n[FILES]\n", true},
        LineCase{"comment_anywhere", "# a\n[IMAGERECTS]\n# b\nUI_LABEL 0 0 4 4\n", true},
        LineCase{"indented_comment_in_a_section", "[IMAGERECTS]\n  # b\n", false},
        LineCase{"three_colour_numbers", "[COLORS]\nTEXT_ON_UI_HIGH 1, 1, 1\n", false},
        LineCase{"missing_rect_number", "[IMAGERECTS]\nUI_LABEL 1 2 3\n", false},
        LineCase{"empty_font_name", "[FILES]\nTEXT_FOR_LOW_RESOLUTION \t \n", false},
        LineCase{"unknown_key", "[IMAGERECTS]\nUI_NOTHING 1 2 3 4\n", false},
        LineCase{"crlf_lines", "[IMAGERECTS]\r\nUI_LABEL 1 2 3 4\r\n\r\n", true},
        LineCase{"lowercase_key", "[imagerects]\nui_label\t1,2,3,4\n", true}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// KEYBOARD_BUTTON is also the beginning of KEYBOARD_BUTTON_WIDE, so a reader that tried the short
// key first could take the wide line for it. The widths tell them apart: 128 / 256 = 0.5 and 64 /
// 256 = 0.25.
TEST(UISkin, TheLongerKeyboardNameComesFirst) {
  NiUISkin skin;
  ASSERT_TRUE(
      Parse(skin, "[IMAGERECTS]\nKEYBOARD_BUTTON_WIDE 0 0 128 64\nKEYBOARD_BUTTON 0 0 64 64\n"));
  EXPECT_FLOAT_EQ(skin.GetOuterRect(NiUISkin::KEYBOARD_BUTTON_WIDE, 0).right, 0.5f);
  EXPECT_FLOAT_EQ(skin.GetOuterRect(NiUISkin::KEYBOARD_BUTTON, 0).right, 0.25f);
}

// An inner rectangle needs all four of its numbers. With two, the 4 4 is not used, inner equals
// outer and the borders are zero.
TEST(UISkin, SixNumbersLeaveTheInnerRectangleEqual) {
  NiUISkin skin;
  ASSERT_TRUE(Parse(skin, "[IMAGERECTS]\nUI_LABEL 16 16 32 32 4 4\n"));
  const NiUISkin::Rect o = skin.GetOuterRect(NiUISkin::UI_LABEL, 0);
  const NiUISkin::Rect i = skin.GetInnerRect(NiUISkin::UI_LABEL, 0);
  EXPECT_EQ(o.left, i.left);
  EXPECT_EQ(o.bottom, i.bottom);
  EXPECT_EQ(skin.GetBorderSizes(NiUISkin::UI_LABEL, 1).left, 0.0f);
}

TEST(UISkin, ABadLineKeepsWhatCameBefore) {
  NiUISkin skin;
  EXPECT_FALSE(Parse(skin, "[IMAGERECTS]\nUI_LABEL 0 0 64 64\nBAD\nUI_GROUP 0 0 128 128\n"));
  EXPECT_FLOAT_EQ(skin.GetOuterRect(NiUISkin::UI_LABEL, 0).right, 0.25f);
  // UI_GROUP still has its initial right edge of 1; had its line been read, it would be 128 / 256
  // = 0.5.
  EXPECT_FLOAT_EQ(skin.GetOuterRect(NiUISkin::UI_GROUP, 0).right, 1.0f);
}

TEST(UISkin, ALineLongerThanTheBufferIsReadInParts) {
  NiUISkin skin;
  // The tail past 255 characters is a line of its own, and no key.
  std::string text = "[IMAGERECTS]\nUI_LABEL 0 0 4 4" + std::string(300, ' ') + "X\n";
  // The rectangle line has 16 characters, 300 blanks and the X. The first 255 read as a valid
  // UI_LABEL line, and the rest, blanks and X, fails. With 200 blanks the line fits whole.
  EXPECT_FALSE(Parse(skin, text));
  EXPECT_TRUE(Parse(skin, "[IMAGERECTS]\nUI_LABEL 0 0 4 4" + std::string(200, ' ') + "\n"));
}

TEST(UISkin, EveryCutOfTheDemoFileReadsSafely) {
  const std::string whole = WriteBorderFile(DemoBorderFile());
  // Results of the parse are ignored, since a cut may or may not leave valid text; what matters is
  // that reading stops at the given length. Cut 0 tries empty text.
  for (size_t cut = 0; cut <= whole.size(); cut += 7) {
    NiUISkin skin;
    // A cut inside a number still reads; one inside a key fails.
    Parse(skin, whole.substr(0, cut));
    // The bound is inclusive, so the index past the last picture is asked for too.
    for (uint32_t i = 0; i <= NiUISkin::NUM_PICTURES; ++i) skin.GetBorderSizes(i, 2);
  }
}

TEST(UISkin, TheDemoSkinReadsWhole) {
  NiUISkin skin;
  ASSERT_TRUE(Parse(skin, WriteBorderFile(DemoBorderFile())));
  // UI_MAX_HIGH is picture 42. With eight 32-texel cells to a row that is column 2 of row 5, so
  // its left edge is 2 x 32 = 64.
  EXPECT_FLOAT_EQ(skin.GetOuterRect(NiUISkin::UI_MAX_HIGH, 1).left, 64.0f);
  EXPECT_FLOAT_EQ(skin.GetBorderSizes(NiUISkin::UI_MAX_HIGH, 1).top, 8.0f);
  EXPECT_EQ(skin.GetFontFileName(2), "UI\\UIFontHigh.nff");
}

TEST(UISkin, TheBorderFileSitsBesideTheTexture) {
  EXPECT_EQ(NiUISkin::BorderFileName("..\\Data\\UISkinFull.dds"), "..\\Data\\UISkinFull.bdr");
  // The dot belongs to the folder, so nothing is cut off and .bdr is appended.
  EXPECT_EQ(NiUISkin::BorderFileName("a.b\\skin"), "a.b\\skin.bdr");
  EXPECT_EQ(NiUISkin::BorderFileName("skin"), "skin.bdr");
}

class UISkinLoad : public EngineTest {};
TEST_F(UISkinLoad, WithoutATextureOrRendererTheLoadFails) {
  NiUISkin skin;
  EXPECT_FALSE(skin.Load(nullptr));
  EXPECT_FALSE(skin.Load("UI\\missing.dds"));
}

// Any image the skin asks for is 256 x 128 texels.
class FixedImageConverter : public NiImageConverter {
 public:
  // The name is ignored, so a texture is made even for paths with no image on disk.
  NiPixelDataPtr ReadImageFile(const char*, NiPixelData*) override {
    return new NiPixelData(256, 128, NiPixelFormat::RGBA32, 1);
  }
};

TEST_F(UISkinLoad, TheTextureSizesTheRectanglesAndTheBorderFileSitsBesideIt) {
  // The process id keeps runs side by side out of each other's folder.
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / ("skin_load_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "UI");
  std::ofstream(root / "UI" / "Skin.bdr") << "[FILES]\nTEXT_FOR_LOW_RESOLUTION small.nff\n"
                                             "[IMAGERECTS]\nUI_LABEL 64 32 64 32\n";
  std::ofstream(root / "UI" / "Empty.bdr") << "";
  const std::string before = plat::DataRoot();
  plat::SetDataRoot(root.string());
  NiImageConverter::SetImageConverter(new FixedImageConverter);
  {
    // Both the image and the border file are available here, so the missing renderer alone makes
    // this load fail.
    NiUISkin noRenderer;
    EXPECT_FALSE(noRenderer.Load("UI\\Skin.dds"));
    NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer(640, 480);
    NiUISkin skin;
    ASSERT_TRUE(skin.Load("UI\\Skin.dds"));
    ASSERT_TRUE(skin.GetTexture());
    EXPECT_EQ(skin.GetTexture()->GetWidth(), 256u);
    const NiUISkin::Rect o = skin.GetOuterRect(NiUISkin::UI_LABEL, NiUISkin::kNormalized);
    EXPECT_FLOAT_EQ(o.left, 0.25f);
    // The height comes from the texture: (32 + 32) / 128 = 0.5, where a height of 256 would give
    // 0.25.
    EXPECT_FLOAT_EQ(o.bottom, 0.5f);
    EXPECT_GT(skin.GetPixelWidth(), 0.0f);
    EXPECT_FLOAT_EQ(skin.GetOuterRect(NiUISkin::UI_LABEL, NiUISkin::kScreen).right,
                    128.0f * skin.GetPixelWidth());
    EXPECT_EQ(skin.GetFontFileName(0), "UI\\small.nff");
    NiUISkin empty;
    EXPECT_FALSE(empty.Load("UI\\Empty.dds"));
    EXPECT_TRUE(empty.GetTexture()) << "the texture stays loaded";
    // The converter supplies an image here as well; it is the absent Missing.bdr that fails the
    // load.
    NiUISkin missing;
    EXPECT_FALSE(missing.Load("UI\\Missing.dds"));
  }
  // Converter and data root are shared by the whole process, so both are put back for the tests
  // that follow, after the skins and renderer above are gone.
  NiImageConverter::SetImageConverter(new NiImageConverter);
  plat::SetDataRoot(before);
  std::filesystem::remove_all(root);
}

}  // namespace
