/*
 * Checks how CTextFont expands, measures, lays out and draws text. A string has its tokens
 * replaced from queued parameters, is split into lines under the current style, and is queued as
 * glyphs that reach the draw list when the queue is drawn. The tests read the results from the
 * last layout, the font state and the recorded draws. Style, parameter queues and draw list are
 * shared by the whole process, so the fixture resets them and loads the fonts for each test. The
 * program also replaces operator new, so that one test can show that printing allocates nothing.
 */
#include <gtest/gtest.h>

#include "frontend/front_end.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/core/allocation_count.h"
#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "gameplay/game_clock.h"
#include "platform/call_record.h"
#include "render/colour_rgba.h"
#include "render/render_services.h"
#include "tests/support/case_names.h"
#include "render/render_services_test_control.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"

// Counts every allocation of this test program while armed. AddressSanitizer
// keeps its own operator new, so there the count is not taken.
namespace {
// Armed only around the code being measured. Both values are atomic because operator new can be
// called from any thread.
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
}  // namespace
// GCC names AddressSanitizer with a macro, clang with a feature test.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXT_TEST_UNDER_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(TEXT_TEST_UNDER_ASAN)
// The allocation test checks this macro as well, so the counter is only tested where the
// replacement is really in place.
#define TEXT_TEST_COUNTS_ALLOCATIONS 1
// The replacement pairs malloc with free; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // The default array forms of new call this operator, so allocations made with new[] are counted
  // too.
  if (g_counting) ++g_allocations;
  // operator new must return a usable pointer even for size 0, while malloc(0) may return null,
  // which would be taken here for a lack of memory.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call the sized form, so it must be replaced too and release memory in the same
// way as the unsized one.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

// 16 x 32 cells, letter spacing 2: every character is 18 wide at scale 1;
// slot 0's line is 36 - 2 = 34 high.
constexpr float kAdvance = 18.0f;
constexpr float kLine = 34.0f;

class TextTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    textfixture::LoadFonts(root_);
    // Starts each test with an empty record, so that the glyph counts contain only its own draws.
    ClearInterimDrawList();
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // Copies the glyph draws in the order they were made. The record grows with each draw and is not
  // emptied by reading it, so a later call also returns the earlier glyphs.
  static std::vector<RecordedDraw> Glyphs() {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : InterimDrawList())
      if (d.kind == RecordedDraw::Kind::Glyph) out.push_back(d);
    return out;
  }
  // The capacity given to ExpandText is the real size of the buffer, terminator included. The
  // result is copied up to the first zero unit before the buffer goes away.
  static std::u16string Expand(const char16_t* src, size_t capacity = 256) {
    std::vector<char16_t> buf(capacity);
    CTextFont::ExpandText(buf.data(), capacity, src);
    return buf.data();
  }
};

// --- Expansion ------------------------------------------------------------------------------

struct ExpandCase {
  const char16_t* src;
  // Queued in this order before the expansion. Tokens take them first in, first out, so 1 and 5 in
  // "~z~:~z~" give "01:05".
  std::vector<float> numbers;
  const char16_t* want;
};
class ExpandTest : public TextTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandTest, GivesTheTableOutput) {
  // Every case must use up what it pushed: the second expansion would show any number left in the
  // queue.
  for (float n : GetParam().numbers) CTextFont::PushNumberParam(n);
  EXPECT_EQ(Expand(GetParam().src), GetParam().want);
  // The queues are empty afterwards.
  EXPECT_EQ(Expand(u"~i~"), u"");
}
// The z tokens pad with zeros and Z with spaces, to two places unless a digit follows. Money is
// given in cents, so 1250 prints as $12.50, and ~i~ cuts 3.9 to 3 without rounding. A token with
// no parameter left gives nothing, glyph and style tokens pass through for the layout, and an
// unclosed token drops the rest of the text. In the last case the queue holds five numbers, so the
// sixth is lost and the sixth token is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpandTest,
    ::testing::Values(ExpandCase{u"~z~", {7}, u"07"}, ExpandCase{u"~z4~", {7}, u"0007"},
                      ExpandCase{u"~Z3~", {7}, u"  7"}, ExpandCase{u"~$~", {1250}, u"$12.50"},
                      ExpandCase{u"~i~", {3.9f}, u"3"}, ExpandCase{u"~f~", {1.5f}, u"1.50"},
                      ExpandCase{u"a~n~b", {}, u"a\nb"}, ExpandCase{u"[~z~]", {}, u"[]"},
                      ExpandCase{u"~heart~ ~b~", {}, u"~heart~ ~b~"},
                      ExpandCase{u"x~unclosed", {}, u"x"}, ExpandCase{u"~z~:~z~", {1, 5}, u"01:05"},
                      ExpandCase{u"~i~~i~~i~~i~~i~~i~", {1, 2, 3, 4, 5, 6}, u"12345"}),
    CaseName());

struct TimeCase {
  int hours, minutes;
  const char16_t* want;
};
class TimeOfDayTest : public TextTest, public ::testing::WithParamInterface<TimeCase> {};
TEST_P(TimeOfDayTest, ShowsTwelveHourTime) {
  CGameClock::SetTime(GetParam().hours, GetParam().minutes);
  EXPECT_EQ(Expand(u"~tod~"), GetParam().want);
}
// Covers the edges of the twelve-hour clock: hour 0 shows as 12 am, hour 12 stays 12 but is pm,
// and 15 becomes 3. Minutes keep two digits while hours are not padded.
INSTANTIATE_TEST_SUITE_P(Table, TimeOfDayTest,
                         ::testing::Values(TimeCase{0, 5, u"12:05 am"},
                                           TimeCase{12, 30, u"12:30 pm"},
                                           TimeCase{15, 0, u"3:00 pm"},
                                           TimeCase{11, 59, u"11:59 am"}),
                         CaseName());

TEST_F(TextTest, StringParametersAndMarkedUtf8AreDecoded) {
  // The leading FF FF reads as the unit 0xFFFF and marks the rest as UTF-8 bytes, although the
  // pointer is typed as UTF-16.
  static const uint8_t kMarked[] = {0xFF, 0xFF, 'c', 'a', 'f', 0xC3, 0xA9, 0, 0, 0};
  CTextFont::PushStringParam(reinterpret_cast<const char16_t*>(kMarked));
  EXPECT_EQ(Expand(u"[~a~]"), u"[caf\u00e9]");
  // The parameter was used up by the first expansion, so the same token is now empty.
  EXPECT_EQ(Expand(u"[~a~]"), u"[]");
}

TEST_F(TextTest, ExpansionStopsAtTheCallersCapacity) {
  CTextFont::PushNumberParam(123456);
  // Six units hold five characters and the terminator, so the cut falls inside the inserted
  // number, after 123 of 123456.
  EXPECT_EQ(Expand(u"ab~i~cdef", 6), u"ab123");
  EXPECT_TRUE(LogMentions("longer than its 6-unit buffer"));
  // A capacity of 1 has room for the terminator only.
  EXPECT_EQ(Expand(u"abc", 1), u"");
}

// --- Measures and layout --------------------------------------------------------------------

TEST_F(TextTest, MeasuresGlyphsStringsAndLines) {
  EXPECT_FLOAT_EQ(CTextFont::GetGlyphWidth('A' + kCharGlyphOffset), kAdvance);
  // Without the flag the measure stops at the first space, giving "ab" or 36. With it the whole
  // string counts, space included: 5 times 18 is 90.
  EXPECT_FLOAT_EQ(CTextFont::GetStringWidth(u"ab cd", false), 2 * kAdvance);
  EXPECT_FLOAT_EQ(CTextFont::GetStringWidth(u"ab cd", true), 5 * kAdvance);
  // The spaces inside the colour token do not end the word, and the tokens themselves have no
  // width, so only a and b are counted.
  EXPECT_FLOAT_EQ(CTextFont::GetStringWidth(u"~b~a~c9 9 9~b", false), 2 * kAdvance);
  // A named glyph above 140 is a character glyph: heart (200) is glyph 308.
  EXPECT_FLOAT_EQ(CTextFont::GetStringWidth(u"~heart~", false), kAdvance);
  EXPECT_FLOAT_EQ(CTextFont::GetStringWidth(u"~nothing~", false), 0.0f);
  EXPECT_FLOAT_EQ(CTextFont::GetCharHeight(), kLine);
  // Characters beyond the glyph table measure nothing.
  EXPECT_FLOAT_EQ(CTextFont::GetGlyphWidth(0x4E00 + kCharGlyphOffset), 0.0f);
}

TEST_F(TextTest, RightJustifiedTextEndsAtXAndCentredIsCentred) {
  // The values used in these tests are 1 for right, 2 for centred and 3 for full justification.
  CTextFont::SetJustify(1);
  CTextFont::LayoutString(400.0f, 100.0f, u"ab cd");
  const TextLayout& right = CTextFont::LastLayout();
  ASSERT_EQ(right.count, 1);
  // The line is 90 wide, so it must start at 310. These checks come before the next layout because
  // LastLayout gives whichever one was made last.
  EXPECT_FLOAT_EQ(right.lines[0].x + right.widest, 400.0f);
  EXPECT_FLOAT_EQ(right.widest, 5 * kAdvance);
  CTextFont::SetJustify(2);
  CTextFont::LayoutString(320.0f, 100.0f, u"ab cd");
  const TextLayout& centre = CTextFont::LastLayout();
  EXPECT_FLOAT_EQ(centre.lines[0].x, 320.0f - 2.5f * kAdvance);
  const TextBox box = CTextFont::GetLastTextBox();
  // The two sides add up to twice the centre, 320, so the box is symmetrical about it. Above and
  // below the text it leaves a margin of 4.
  EXPECT_FLOAT_EQ(box.left + box.right, 640.0f);
  EXPECT_FLOAT_EQ(box.top, 96.0f);
  EXPECT_FLOAT_EQ(box.bottom, 104.0f + kLine);
  // An unknown justification changes nothing.
  CTextFont::SetJustify(4);
  EXPECT_EQ(CTextFont::State().justify, kJustifyCentre);
}

TEST_F(TextTest, AnOverLongWordGetsALineOfItsOwn) {
  // Forty characters are 720 wide and fit no line. The word is neither split nor allowed to pull
  // its neighbours onto its line, which gives three lines.
  const std::u16string text = u"a " + std::u16string(40, u'w') + u" b";
  EXPECT_EQ(CTextFont::CountLines(50.0f, 10.0f, text.c_str()), 3);
  const TextLayout& L = CTextFont::LastLayout();
  // The end is exclusive, and the spaces around the word belong to neither side, so the difference
  // is exactly the 40 letters.
  EXPECT_EQ(L.lines[1].end - L.lines[1].start, 40);
  EXPECT_FLOAT_EQ(L.lines[2].y, 10.0f + 2 * kLine);
}

// A word that ends exactly at the wrap limit stays on its line.
TEST_F(TextTest, AWordThatExactlyFillsTheLineDoesNotWrap) {
  CTextFont::State().wrapLeftX = 50.0f + 10 * kAdvance;  // ten characters a line
  // Ten characters are 180 wide and end exactly at the limit of 230. The eleven of the next string
  // would end at 248, so its second word moves down.
  EXPECT_EQ(CTextFont::CountLines(50.0f, 0.0f, u"aaaaa bbbb"), 1);
  EXPECT_EQ(CTextFont::CountLines(50.0f, 0.0f, u"aaaaa bbbbb"), 2);
  EXPECT_EQ(CTextFont::CountLines(50.0f, 0.0f, u"aaaaaaaaaa"), 1);
}

TEST_F(TextTest, FullJustificationSpreadsOnlyWrappedLines) {
  CTextFont::SetJustify(3);
  CTextFont::State().wrapLeftX = 50.0f + 10 * kAdvance;  // ten characters a line
  // The first eleven characters pass the limit of ten, so "dd" wraps. The lines are "aa bb cc",
  // "dd" and "ee ff", and only the first was closed by wrapping.
  CTextFont::LayoutString(50.0f, 0.0f, u"aa bb cc dd\nee ff");
  const TextLayout& L = CTextFont::LastLayout();
  ASSERT_EQ(L.count, 3);
  // "aa bb cc" is 8 wide: two spaces share the two left over.
  EXPECT_FLOAT_EQ(L.lines[0].gap, kAdvance);
  EXPECT_FLOAT_EQ(L.lines[1].gap, 0.0f);  // closed by the newline
  EXPECT_FLOAT_EQ(L.lines[2].gap, 0.0f);  // the end
}

TEST_F(TextTest, LayoutsStopAtThirtyLines) {
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += u"x\n";
  // The forty newlines ask for more lines than a layout can store. The rest is dropped with a log
  // line, and the count stays within the array.
  EXPECT_EQ(CTextFont::CountLines(50.0f, 0.0f, text.c_str()), kMaxLayoutLines);
  EXPECT_TRUE(LogMentions("more than 30 lines"));
}

// --- Queueing and drawing -------------------------------------------------------------------

TEST_F(TextTest, GlyphsDrawWithTheirTextureRectangles) {
  CTextFont::PrintString(100.0f, 50.0f, u"AB");
  EXPECT_TRUE(Glyphs().empty());  // queued, not drawn
  CTextFont::DrawQueuedText();
  const auto g = Glyphs();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].glyph, u'A');
  EXPECT_EQ(g[0].texture, "font3");
  EXPECT_FLOAT_EQ(g[0].left, 100.0f);
  // The glyph is drawn at its cell width of 16. The letter spacing of 2 only moves the next glyph,
  // which starts at 118.
  EXPECT_FLOAT_EQ(g[0].right, 116.0f);
  EXPECT_FLOAT_EQ(g[0].bottom, 50.0f + 32.0f);
  // 'A' is character 65, cell 33 of the 16-wide grid: column 1, row 2.
  EXPECT_FLOAT_EQ(g[0].u0, 16.0f / 256.0f);
  EXPECT_FLOAT_EQ(g[0].v0, 64.0f / 512.0f);
  EXPECT_FLOAT_EQ(g[1].left, 100.0f + kAdvance);
}

TEST_F(TextTest, ADropShadowDrawsOffsetBeforeTheGlyphsAndKeepsItsColour) {
  CTextFont::SetShadow(2, CColourRGBA{0, 0, 0, 200});
  SetTextColour(CColourRGBA{255, 255, 255, 255});
  CTextFont::PrintString(100.0f, 50.0f, u"A~c255 0 0~B");
  CTextFont::DrawQueuedText();
  const auto g = Glyphs();
  // All shadows come first and then all letters, so a shadow can never cover a neighbouring
  // letter: two and two make four.
  ASSERT_EQ(g.size(), 4u);
  EXPECT_FLOAT_EQ(g[0].left, 102.0f);
  EXPECT_FLOAT_EQ(g[0].top, 52.0f);
  EXPECT_EQ(g[0].colour, (CColourRGBA{0, 0, 0, 200}));
  EXPECT_EQ(g[1].colour, (CColourRGBA{0, 0, 0, 200}));  // the colour token leaves the shadow
  EXPECT_FLOAT_EQ(g[2].left, 100.0f);
  EXPECT_EQ(g[2].colour, (CColourRGBA{255, 255, 255, 255}));
  EXPECT_EQ(g[3].glyph, u'B');
  EXPECT_EQ(g[3].colour, (CColourRGBA{255, 0, 0, 255}));
}

TEST_F(TextTest, AnOutlineDrawsAllEightNeighbours) {
  CTextFont::SetFlag(kTextOutline, true);
  CTextFont::SetShadow(1, CColourRGBA{0, 0, 0, 255});
  CTextFont::PrintString(100.0f, 50.0f, u"A");
  CTextFont::DrawQueuedText();
  // Eight copies around the letter in the shadow colour, and the letter itself.
  EXPECT_EQ(Glyphs().size(), 9u);
}

TEST_F(TextTest, BoldDrawsThreeTimesAndItalicSlants) {
  CTextFont::SetFlag(kTextItalic, true);
  CTextFont::PrintString(100.0f, 50.0f, u"~b~A");
  CTextFont::DrawQueuedText();
  const auto g = Glyphs();
  ASSERT_EQ(g.size(), 3u);
  // The third copy lies 2 to the right of the first, which thickens the letter sideways.
  EXPECT_FLOAT_EQ(g[2].left, 102.0f);
  EXPECT_FLOAT_EQ(g[0].slant, 4.0f);
}

TEST_F(TextTest, AFontChangeDrawsTheFirstBatch) {
  CTextFont::PrintString(100.0f, 50.0f, u"A");
  // The waiting glyph needs the texture of its own font, so it has to be drawn before glyphs of
  // another font join the queue.
  CTextFont::SetFont(1);
  CTextFont::PrintString(100.0f, 150.0f, u"B");
  ASSERT_EQ(Glyphs().size(), 1u);  // the first print's batch, drawn at the change
  EXPECT_EQ(Glyphs()[0].texture, "font3");
  CTextFont::DrawQueuedText();
  ASSERT_EQ(Glyphs().size(), 2u);
  EXPECT_EQ(Glyphs()[1].texture, "font5");
}

TEST_F(TextTest, PrintingWithoutKeepingTheStyleIsRedAndLarge) {
  // The false argument drops the caller's style after printing, so anything printed next must set
  // its own colour and scale.
  CTextFont::PrintString(100.0f, 50.0f, u"A", false);
  EXPECT_EQ(CTextFont::State().colour, (CColourRGBA{200, 0, 0, 255}));
  EXPECT_FLOAT_EQ(CTextFont::State().scaleX,
                  CTextFont::GetFontSize(4) * CPreferences::s_scale2D[kScale2DX]);
}

TEST_F(TextTest, GlyphsOffScreenAndFontsWithoutTextureDrawNothing) {
  CTextFont::PrintString(700.0f, 50.0f, u"A");
  CTextFont::DrawQueuedText();
  EXPECT_TRUE(Glyphs().empty());
  CTextFont::SetFont(4);  // never loaded
  CTextFont::PrintString(100.0f, 50.0f, u"A");
  CTextFont::DrawQueuedText();
  EXPECT_TRUE(Glyphs().empty());
}

TEST_F(TextTest, ALineLongerThanAQueueIsCut) {
  const std::u16string text(600, u'x');
  // A limit this far out prevents wrapping, so the 600 characters stay on one line and meet the
  // size of the queue instead.
  CTextFont::State().wrapLeftX = 1e9f;
  CTextFont::PrintString(0.0f, 0.0f, text.c_str());
  EXPECT_TRUE(LogMentions("longer than a queue"));
  CTextFont::DrawQueuedText();
  EXPECT_GT(Glyphs().size(), 0u);
}

TEST_F(TextTest, ResetForFrameEmptiesTheQueueWithoutDrawing) {
  CTextFont::PrintString(100.0f, 50.0f, u"A");
  // The queue must be dropped here and not drawn, or the draw below would still find the glyph.
  CTextFont::ResetForFrame();
  CTextFont::DrawQueuedText();
  EXPECT_TRUE(Glyphs().empty());
  EXPECT_EQ(CTextFont::State().colour, (CColourRGBA{128, 128, 128, 255}));
}

// Counted twice: the game's own allocator everywhere, operator new outside
// AddressSanitizer builds (CI runs this test in a plain build too).
TEST_F(TextTest, PrintingAllocatesNothing) {
  // Recording is switched off so that the record's own storage cannot add to the counts.
  plat::SetCallRecording(false);
  // The strings are built before the count is armed, because joining them allocates.
  const std::u16string text =
      u"Some words that wrap ~c255 0 0~over ~b~several lines of the screen, " +
      std::u16string(60, u'y');
  CTextFont::PrintString(50.0f, 50.0f, text.c_str());  // first use settles any lazy state
  CTextFont::ResetForFrame();
  g_allocations = 0;
  const uint64_t gameBefore = MemAllocationCount();
  g_counting = true;
  // Each print fits the queue; a full queue would be drawn, and drawing is
  // the render layer's.
  for (int i = 0; i < 4; ++i) {
    CTextFont::PrintString(50.0f, 50.0f + 10.0f * float(i), text.c_str());
    CTextFont::ResetForFrame();
  }
  // Disarmed before the checks, since the test macros may allocate as well.
  g_counting = false;
  EXPECT_EQ(MemAllocationCount() - gameBefore, 0u);
#if defined(TEXT_TEST_COUNTS_ALLOCATIONS)
  EXPECT_EQ(g_allocations.load(), 0);
#endif
  // The checks above do not end the test when they fail, so recording is switched on again for
  // later tests in either case.
  plat::SetCallRecording(true);
}

}  // namespace

namespace {

TEST_F(TextTest, TheTitleTextDrawsNineCopiesAndFadesOut) {
  ASSERT_TRUE(WriteTextArchive(root_, "AMERICAN",
                               {{"general.bin", textfixture::Table({{"M_TITLE", u"Go"}})}}));
  // The directory is made after the archive has been written, so the title text can be found.
  CTextDatabase::CreateArchiveDirectory();
  TextArchiveWriter layout;
  FontSetupSpec title;
  title.xPos = 100;
  title.yPos = 200;
  title.justification = "Right";
  std::filesystem::create_directories(root_ + "/Config/hdt");
  for (const char* name : {"SubtitleSmall", "SubtitleLarge", "Tutorial", "Help", "MissionTitle"})
    AppendFontSetup(&layout, name, title);
  ASSERT_TRUE(layout.WriteTo(root_ + "/Config/hdt/font.HDT"));
  CTextFont::LoadFontSetups();
  // A fixed time step makes each draw take the same amount off the title's time, here 0.02.
  CFrameTimer::m_timeStep = 1.0f;

  CTextFont::SetTitleText("M_TITLE", 1.0f, 0.5f);
  CTextFont::DrawTitleText();
  auto g = Glyphs();
  ASSERT_EQ(g.size(), 18u);  // nine copies of two letters
  EXPECT_EQ(g.back().glyph, u'o');
  // The last glyph recorded is the one drawn on top, so this is the colour of the text itself and
  // not of the copies beneath it.
  EXPECT_EQ(g.back().colour, (CColourRGBA{166, 147, 63, 210}));
  EXPECT_FLOAT_EQ(CTextFont::GetTitleTimeLeft(), 0.98f);
  // Within the fade time the alpha falls.
  for (int i = 0; i < 40; ++i) CTextFont::DrawTitleText();
  // After 41 draws about 0.18 of the time is left, well within the fade time of 0.5.
  EXPECT_LT(Glyphs().back().colour.a, 210);
  for (int i = 0; i < 20; ++i) CTextFont::DrawTitleText();
  // The title needs 50 draws to run out and has had 61, so the remaining time must stop at zero
  // and not go negative.
  EXPECT_FLOAT_EQ(CTextFont::GetTitleTimeLeft(), 0.0f);
  // Without this the glyphs of the earlier draws would still be in the record and hide whether an
  // expired title draws anything.
  ClearInterimDrawList();
  CTextFont::DrawTitleText();
  EXPECT_TRUE(Glyphs().empty());
  // The frame's on-screen messages draw the title.
  CTextFont::SetTitleText("M_TITLE", 1.0f, 0.5f);
  DrawOnScreenMessages();
  EXPECT_EQ(Glyphs().size(), 18u);
}

}  // namespace
