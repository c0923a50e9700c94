// Font strings: keeping and widening the text, the extent line by line and
// the glyph rectangles of the screen form, worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/ui/ni_font_string.h"
#include "tests/engine/app/ui/ui_test_font.h"
#include "tests/support/engine_scope.h"

namespace {

// Every test gets a fresh copy of the same font and colour, so the expected widths and texel
// offsets can be added up from the glyph table in SetUp.
class FontStringTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Glyph 0 is the blank (4 wide); A 10, B 12, C 8, a 6, b 7; 16 high. The
    // texture is 64 wide so that texel fractions come back whole.
    font_ = MakeTestFont({{' ', 4}, {'A', 10}, {'B', 12}, {'C', 8}, {'a', 6}, {'b', 7}, {13, 5}},
                         16, 12);
  }
  void TearDown() override {
    // The fixture object is destroyed only after TearDown, so its reference to the font is dropped
    // here, while the engine is still up.
    font_ = nullptr;
    EngineTest::TearDown();
  }
  NiFontPtr font_;
  // Red has a green part of 0 and opaque white has 1, so reading m_kColor.g alone tells whether
  // the string's colour was applied.
  const NiColorA red_{1.0f, 0.0f, 0.0f, 1.0f};
};

// One text with its expected measures. The test indexes widths by line number, so it must hold at
// least as many entries as lines says.
struct ExtentCase {
  const char* name;
  const char* text;
  uint32_t lines;
  std::vector<float> widths;
  float width, height;
};

void PrintTo(const ExtentCase& c, std::ostream* os) { *os << c.name; }

class FontStringExtent : public FontStringTest, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(FontStringExtent, IsMeasuredLineByLine) {
  const ExtentCase& c = GetParam();
  NiFontStringPtr s = new NiFontString(font_, 0, 64, c.text, red_, 0);
  EXPECT_EQ(s->GetLineCount(), c.lines);
  for (uint32_t i = 0; i < c.lines; ++i) EXPECT_FLOAT_EQ(s->GetLineWidth(i), c.widths[i]) << i;
  // No case expects -1, so a GetExtent that left its outputs alone would fail.
  float w = -1, h = -1;
  s->GetExtent(w, h);
  EXPECT_FLOAT_EQ(w, c.width);
  EXPECT_FLOAT_EQ(h, c.height);
}

// The width is that of the widest line and the height is 16 a line. TwoLines gives max(22, 8) = 22
// and 2 x 16 = 32, and an empty line adds no width but still its 16. ReturnAmongLines is 10 + 4 +
// 12 = 26 with the blank's width, ReturnInOneLine 10 + 5 + 12 = 27.
INSTANTIATE_TEST_SUITE_P(
    Texts, FontStringExtent,
    ::testing::Values(ExtentCase{"Empty", "", 1, {0}, 0, 16},
                      ExtentCase{"OneLine", "AB", 1, {22}, 22, 16},
                      ExtentCase{"TwoLines", "AB\nC", 2, {22, 8}, 22, 32},
                      ExtentCase{"EmptyMiddleLine", "a\n\nb", 3, {6, 0, 7}, 7, 48},
                      // In a text of several lines a carriage return is a blank.
                      ExtentCase{"ReturnAmongLines", "A\rB\nC", 2, {26, 8}, 26, 32},
                      // In one line it is measured as itself.
                      ExtentCase{"ReturnInOneLine", "A\rB", 1, {27}, 27, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte 0xE9 is -23 as a signed char and becomes 0xFFE9 in 16 bits, not 0x00E9. The length
// counts the closing zero, hence 3 for two characters.
TEST_F(FontStringTest, WideningExtendsTheSign) {
  NiFontStringPtr s = new NiFontString(font_, 0, 8, "A\xE9", red_, 0);
  EXPECT_EQ(s->GetWideText()[0], u'A');
  EXPECT_EQ(s->GetWideText()[1], char16_t(0xFFE9));
  EXPECT_EQ(s->GetWideText()[2], 0);
  EXPECT_EQ(s->GetLength(), 3u);
}

TEST_F(FontStringTest, TheSameTextAgainChangesNothingButKeepsNewFlags) {
  NiScreenFontStringPtr s = new NiScreenFontString(font_, 0, 16, "AB", red_, 0, 0);
  EXPECT_FALSE(s->IsModified());  // filled when made
  s->SetText("AB", NiFontString::COLORED);
  EXPECT_FALSE(s->IsModified());
  EXPECT_EQ(s->GetFlags(), uint32_t(NiFontString::COLORED));
  // Called without flags, SetText keeps those set earlier, so COLORED survives the change of text.
  s->SetText("ABC");
  EXPECT_TRUE(s->IsModified());
  EXPECT_EQ(s->GetFlags(), uint32_t(NiFontString::COLORED));
}

TEST_F(FontStringTest, ALongerTextGrowsTheBuffers) {
  NiFontStringPtr s = new NiFontString(font_, 0, 4, "AB", red_, 0);
  EXPECT_EQ(s->GetCapacity(), 4u);
  s->SetText("ABCABC");  // 7 with its end: the capacity becomes 8
  EXPECT_EQ(s->GetCapacity(), 8u);
  EXPECT_STREQ(s->GetText(), "ABCABC");
  EXPECT_EQ(s->GetLength(), 7u);
  float w, h;
  s->GetExtent(w, h);
  // Twice 10 + 12 + 8, so the whole new text is measured and not just the four places of the first
  // buffer.
  EXPECT_FLOAT_EQ(w, 60.0f);
}

// The expected lists fill this by position, top before left in both the pixel and the texel pair.
// Reordering the fields would silently change what those lists mean.
struct Rect {
  int16_t top, left;
  uint16_t width, height, texTop, texLeft;
};

// Copies the rectangles out, so a list stays valid after the string is refilled. A string without
// a screen texture gives an empty list, the same as one without glyphs.
std::vector<Rect> Rects(NiScreenFontString& s) {
  std::vector<Rect> out;
  NiScreenTexture* t = s.GetScreenTexture();
  if (!t) return out;
  for (uint16_t i = 0; i < t->GetNumScreenRects(); ++i) {
    const auto& r = t->GetScreenRects()[i];
    out.push_back(
        {r.m_sPixTop, r.m_sPixLeft, r.m_usPixWidth, r.m_usPixHeight, r.m_usTexTop, r.m_usTexLeft});
  }
  return out;
}

void ExpectRects(NiScreenFontString& s, const std::vector<Rect>& want) {
  const std::vector<Rect> got = Rects(s);
  // A wrong count leaves the function here, before the loop could index past the end of the
  // shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].top, want[i].top) << i;
    EXPECT_EQ(got[i].left, want[i].left) << i;
    EXPECT_EQ(got[i].width, want[i].width) << i;
    EXPECT_EQ(got[i].height, want[i].height) << i;
    EXPECT_EQ(got[i].texTop, want[i].texTop) << i;
    EXPECT_EQ(got[i].texLeft, want[i].texLeft) << i;
  }
}

TEST_F(FontStringTest, GlyphsAreLaidFromTheTopLeftCorner) {
  // Texture: blank 0-4, A 4-14, B 14-26, C 26-34, a 34-40, b 40-47, CR 47-52.
  NiScreenFontStringPtr s = new NiScreenFontString(font_, 0, 16, "AB\nC", red_, 100, 50);
  // B starts at 100 + 10 = 110. The line feed takes no rectangle of its own: it puts C back at 100
  // and one cell lower, at 50 + 16 = 66.
  ExpectRects(*s, {{50, 100, 10, 16, 0, 4}, {50, 110, 12, 16, 0, 14}, {66, 100, 8, 16, 0, 26}});
  // Without the colour flag the glyphs are opaque white.
  EXPECT_FLOAT_EQ(s->GetScreenTexture()->GetScreenRects()[0].m_kColor.g, 1.0f);
}

TEST_F(FontStringTest, ACentredStringStartsHalfItsLineLeftAndHalfItsHeightUp) {
  // A 40-pixel line: 10 + 12 + 8 + 6 + 4.
  NiScreenFontStringPtr s = new NiScreenFontString(
      font_, NiFontString::CENTERED | NiFontString::COLORED, 16, "ABCa ", red_, 100, 50);
  ASSERT_FLOAT_EQ(s->GetLineWidth(0), 40.0f);
  const std::vector<Rect> got = Rects(*s);
  ASSERT_FALSE(got.empty());
  // Half of the 40-pixel line is taken from 100, and half of the 16-pixel height from 50.
  EXPECT_EQ(got[0].left, 80);
  EXPECT_EQ(got[0].top, 42);
  EXPECT_FLOAT_EQ(s->GetScreenTexture()->GetScreenRects()[0].m_kColor.g, 0.0f);
  // Each later line is centred on its own width.
  s->SetText("ABCa \nC");
  // SetText only marks the string as modified, so it must be drawn before the new rectangles are
  // read.
  s->Draw(nullptr);
  const std::vector<Rect> two = Rects(*s);
  // Five glyphs from the first line, its trailing blank included, and one from the second.
  ASSERT_EQ(two.size(), 6u);
  EXPECT_EQ(two[0].top, 50 - 16);
  EXPECT_EQ(two[5].left, 100 - 4);
  EXPECT_EQ(two[5].top, 50);
}

TEST_F(FontStringTest, AReturnIsDrawnWithItsOwnGlyph) {
  // Drawing and measuring differ here: B is placed at 10 + 5 = 15, while the extent of the same
  // text counts the return as a 4-pixel blank.
  NiScreenFontStringPtr s = new NiScreenFontString(font_, 0, 16, "A\rB\nC", red_, 0, 0);
  // The 8-bit text keeps the return: the glyph of code 13 at 47.
  ExpectRects(
      *s,
      {{0, 0, 10, 16, 0, 4}, {0, 10, 5, 16, 0, 47}, {0, 15, 12, 16, 0, 14}, {16, 0, 8, 16, 0, 26}});
}

TEST_F(FontStringTest, TheRectanglesAreRebuiltOnlyAfterAChange) {
  NiScreenFontStringPtr s = new NiScreenFontString(font_, 0, 16, "AB", red_, 5, 5);
  EXPECT_EQ(s->GetFillCount(), 1u);
  s->Draw(nullptr);
  // Setting the position it already has is not a change, so the count stays at the one fill made
  // by the constructor.
  s->SetPosition(5, 5);
  s->Draw(nullptr);
  EXPECT_EQ(s->GetFillCount(), 1u);
  s->SetPosition(6, 5);
  s->Draw(nullptr);
  EXPECT_EQ(s->GetFillCount(), 2u);
  EXPECT_EQ(Rects(*s)[0].left, 6);
  s->SetText("C");
  s->Draw(nullptr);
  EXPECT_EQ(s->GetFillCount(), 3u);
  EXPECT_EQ(Rects(*s).size(), 1u);
}

TEST_F(FontStringTest, AStringWithoutTextHasNoScreenTexture) {
  NiScreenFontStringPtr s = new NiScreenFontString(font_, 0, 16, nullptr, red_, 0, 0);
  EXPECT_EQ(s->GetScreenTexture(), nullptr);
  // A null text has not even a closing zero to count, so the length is 0.
  EXPECT_EQ(s->GetLength(), 0u);
  s->SetText("A");
  s->Draw(nullptr);
  ASSERT_NE(s->GetScreenTexture(), nullptr);
  EXPECT_EQ(Rects(*s).size(), 1u);
}

TEST_F(FontStringTest, ALineLongerThanTheSharedBufferIsMeasuredInPart) {
  std::string text(3000, 'A');
  text += "\nB";
  NiFontStringPtr s = new NiFontString(font_, 0, 8, text.c_str(), red_, 0);
  EXPECT_EQ(s->GetLineCount(), 2u);
  // The line is cut to what the buffer holds besides its closing zero, at 10 pixels a glyph. The
  // second line still begins after the line feed, not where the buffer ran out. The sum holds only
  // while the buffer is no longer than the 3000 characters given.
  EXPECT_FLOAT_EQ(s->GetLineWidth(0), 10.0f * (NiFontString::kLineBufferSize - 1));
  EXPECT_FLOAT_EQ(s->GetLineWidth(1), 12.0f);
}

TEST_F(FontStringTest, AnswersItsClassRecord) {
  NiScreenFontStringPtr s = new NiScreenFontString(font_, 0, 16, "A", red_, 0, 0);
  // The screen form answers with the name of the plain one, so this name cannot tell the two
  // apart.
  EXPECT_STREQ(s->GetClassRecord()->GetName(), "NiFontString");
}

}  // namespace
