// The text code's small helpers: the UTF-8 mark, the vertical scale's
// limits and the per-language font-style corrections.
#include "story/tracks/text_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/case_names.h"

namespace {

// Checks three helpers that work only on their arguments: one tests a string's first unit, one
// clamps a scale, and one changes a style's metrics in place. The clamp and the language
// corrections run from tables whose rows carry a name for the test and the expected result.
// Separate tests cover what the tables leave out: NaN, a factor other than 1, and repeated calls.
TEST(TextMeasureTest, OnlyAFirstUnitOf0xFFFFMarksUtf8) {
  const char16_t empty[] = {0};
  // One below the mark, so a test for "large" first units would fail here.
  const char16_t almost[] = {0xFFFE, 'a', 0};
  const char16_t marked[] = {0xFFFF, 0};
  EXPECT_FALSE(IsUtf8Text(nullptr));
  EXPECT_FALSE(IsUtf8Text(empty));
  EXPECT_FALSE(IsUtf8Text(almost));
  EXPECT_TRUE(IsUtf8Text(marked));
}

struct ScaleCase {
  const char* name;
  float scale;
  float expected;
};
class ClampTextScaleYTest : public ::testing::TestWithParam<ScaleCase> {};
TEST_P(ClampTextScaleYTest, StaysBetweenSixAndEightTenthsOfTheFactor) {
  // With a factor of 1 the limits are 0.6 and 0.8 themselves.
  EXPECT_FLOAT_EQ(ClampTextScaleY(GetParam().scale, 1.0f), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, ClampTextScaleYTest,
                         ::testing::Values(ScaleCase{"Below", 0.5f, 0.6f},
                                           ScaleCase{"Inside", 0.7f, 0.7f},
                                           ScaleCase{"Above", 1.0f, 0.8f},
                                           ScaleCase{"AtLow", 0.6f, 0.6f},
                                           ScaleCase{"AtHigh", 0.8f, 0.8f}),
                         CaseName());

TEST(TextMeasureTest, ANaNScalePassesAndTheBoundsFollowTheFactor) {
  // NaN compares false with both limits and equals nothing, itself included, hence isnan rather
  // than an equality check.
  EXPECT_TRUE(std::isnan(ClampTextScaleY(std::numeric_limits<float>::quiet_NaN(), 1.0f)));
  // The lower limit scales to 0.6 * 0.75 = 0.45, which 0.1 is raised to.
  EXPECT_FLOAT_EQ(ClampTextScaleY(0.1f, 0.75f), 0.6f * 0.75f);
}

struct LanguageCase {
  const char* name;
  int32_t index;
  int32_t language;
  int32_t second;
  float widthAdded;
  float yAdded;
};
class AdjustForLanguageTest : public ::testing::TestWithParam<LanguageCase> {};
TEST_P(AdjustForLanguageTest, ChangesTheNamedStylesOnce) {
  const LanguageCase& c = GetParam();
  // Three different starting values, so a correction added to the wrong field shows up.
  FontStyleMetrics style{c.index, 100.0f, 200.0f, 300.0f};
  AdjustFontStyleForLanguage(&style, c.language, c.second);
  EXPECT_FLOAT_EQ(style.lineWidthNormal, 200.0f + c.widthAdded);
  EXPECT_FLOAT_EQ(style.lineWidthWidescreen, 300.0f + c.widthAdded);
  EXPECT_FLOAT_EQ(style.y, 100.0f + c.yAdded);
}
// In these rows language 1 is French, 2 German, 3 Italian and 4 Spanish; a second value of 1 also
// asks for the French corrections. For style 2 French wins over German: 200 becomes 215. Style 3
// has no French change, so German still applies: widths 260 and 360, y 90. Style -1 matches no
// correction and stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustForLanguageTest,
    ::testing::Values(LanguageCase{"FrenchTutorial", 2, 1, 1, 15, 0},
                      LanguageCase{"FrenchHelp", 3, 1, 1, 0, 0},
                      LanguageCase{"SecondFrenchBeatsGermanTutorial", 2, 2, 1, 15, 0},
                      LanguageCase{"GermanHelpWithSecondFrench", 3, 2, 1, 60, -10},
                      LanguageCase{"GermanMissionTitle", 4, 2, 0, 0, -40},
                      LanguageCase{"GermanHelpR", 6, 2, 0, 0, -10},
                      LanguageCase{"SpanishTutorial", 2, 4, 0, 20, -25},
                      LanguageCase{"SpanishSubtitleSmall", 0, 4, 0, 0, 0},
                      LanguageCase{"SpanishHelpC", 7, 4, 0, 0, 0},
                      LanguageCase{"SpanishCustom", -1, 4, 0, 0, 0},
                      LanguageCase{"ItalianHelp", 3, 3, 0, 0, 0}),
    CaseName());

// The function keeps no record of earlier calls: German help adds 60 each time, so two calls give
// 120. Callers must apply it once to fresh metrics.
TEST(TextMeasureTest, EachCallAddsAgain) {
  FontStyleMetrics style{kFontStyleHelp, 0.0f, 0.0f, 0.0f};
  AdjustFontStyleForLanguage(&style, 2, 0);
  AdjustFontStyleForLanguage(&style, 2, 0);
  EXPECT_FLOAT_EQ(style.lineWidthNormal, 120.0f);
}

}  // namespace
