/*
 * Exercises the UTF-8 and UTF-16 conversions in both directions, then the accessibility records.
 * The text tests are tables of input and expected output, and pin down how much bad input each
 * replacement character stands for. The accessibility test works on process-wide flags, so it
 * resets them before and after.
 */
#include "platform/system_control.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf, RoundTripsEveryRangeOfValidText) {
  // The rows need one to four UTF-8 bytes per character. The last passes its length, 3 + 1 + 6 =
  // 10, because a plain literal would stop at the NUL and leave "nul".
  const std::u16string cases[] = {
      u"",
      u"plain ascii",
      u"caf\u00e9 \u00fc\u00df",
      u"\u20ac \u30b2\u30fc\u30e0 \uffff",
      u"\U0001F600 and \U0010FFFF and \U00010000",
      std::u16string(u"nul\0inside", 10),
  };
  for (const std::u16string& c : cases) {
    const std::string utf8 = plat::ToUtf8(c);
    EXPECT_EQ(plat::FromUtf8(utf8), c) << utf8;
  }
  // A round trip would still pass if both directions shared a mistake, so the exact bytes are
  // checked too.
  EXPECT_EQ(plat::ToUtf8(u"\u00e9\u20ac\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Utf, LoneSurrogatesBecomeTheReplacementCharacter) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  // In the third row the first high surrogate is followed by another high one, so it alone is
  // replaced; the second pairs with \xDC00 and gives U+10000.
  const Case cases[] = {
      {u"a\xD800", "a\xEF\xBF\xBD"},
      {u"\xDC00z", "\xEF\xBF\xBDz"},
      {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::ToUtf8(c.in), c.out);
}

TEST(Utf, InvalidAndTruncatedSequencesBecomeOneReplacementEach) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  // A cut-off but so far valid sequence gives one replacement: E2 82 before 'A' becomes U+FFFD,
  // then 'A'. Bytes that cannot begin or continue a valid sequence get one each, so E0 80 AF gives
  // three. Literals are split because a hex escape would swallow a following 'A' or 'b'.
  const Case cases[] = {
      {"\x80", u"\xFFFD"},
      {"a\xBF"
       "b",
       u"a\xFFFD"
       u"b"},
      {"\xFF\xFE", u"\xFFFD\xFFFD"},
      // Truncated at the end, and truncated before more text: the text after
      // the broken sequence is kept.
      {"ok\xE2\x82", u"ok\xFFFD"},
      {"\xE2\x82"
       "A",
       u"\xFFFD"
       u"A"},
      {"\xE2"
       "A",
       u"\xFFFD"
       u"A"},
      {"\xF0\x9F\x98"
       "x",
       u"\xFFFD"
       u"x"},
      // Overlong forms of '/', '.' and NUL.
      {"\xC0\xAF", u"\xFFFD\xFFFD"},
      {"\xC0\xAE", u"\xFFFD\xFFFD"},
      {"\xC0\x80", u"\xFFFD\xFFFD"},
      {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
      {"\xF0\x80\x80\xAF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      // Surrogates written as UTF-8.
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
      {"\xED\x9F\xBF", u"\xD7FF"},
      // Past U+10FFFF.
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"\xF5\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    const std::u16string got = plat::FromUtf8(c.in);
    EXPECT_EQ(got, c.out) << "input bytes: " << c.in.size();
    for (char16_t u : got) {
      // Nothing decoded from bad bytes may come out as a path character.
      if (c.out.find(u'/') == std::u16string::npos) {
        EXPECT_NE(u, u'/');
      }
      if (c.out.find(u'\0') == std::u16string::npos) {
        EXPECT_NE(u, u'\0');
      }
    }
  }
}

TEST(Utf, MaxCharsCountsUnitsAndNeverSplitsAPair) {
  EXPECT_EQ(plat::FromUtf8("abcdef", 3), u"abc");
  EXPECT_EQ(plat::FromUtf8("abcdef", 0), u"");
  // The emoji needs two units and only one is left after 'a', so it is dropped whole.
  EXPECT_EQ(plat::FromUtf8("a\xF0\x9F\x98\x80", 2), u"a");
  EXPECT_EQ(plat::FromUtf8("a\xF0\x9F\x98\x80", 3), u"a\U0001F600");
  EXPECT_EQ(plat::FromUtf8("\x80\x80\x80", 2), u"\xFFFD\xFFFD");
}

TEST(Accessibility, RecordsAreRefusedWhenTheSizeIsWrong) {
  plat::accessibility::Reset();
  plat::accessibility::SetSystemFlags(1, 2, 3);
  plat::StickyKeys sticky;
  EXPECT_FALSE(plat::GetStickyKeys(&sticky));
  EXPECT_FALSE(plat::GetStickyKeys(nullptr));
  sticky.cbSize = sizeof sticky;
  ASSERT_TRUE(plat::GetStickyKeys(&sticky));
  EXPECT_EQ(sticky.dwFlags, 1u);
  plat::FilterKeys filter;
  // The other record's size must be refused, which relies on the two structs differing in size.
  filter.cbSize = sizeof(plat::StickyKeys);
  EXPECT_FALSE(plat::SetFilterKeys(filter));
  filter.cbSize = sizeof filter;
  filter.dwFlags = 9;
  EXPECT_TRUE(plat::SetFilterKeys(filter));
  uint32_t s = 0, t = 0, f = 0;
  plat::accessibility::SystemFlags(&s, &t, &f);
  EXPECT_EQ(f, 9u);
  plat::accessibility::Reset();
}

}  // namespace
