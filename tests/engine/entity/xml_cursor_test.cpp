/*
 * Checks a cursor that writes, prints, parses and reads XML. Writing nests BeginElement,
 * WriteValue and EndElement; reading starts with Parse and EnterRootElement, then steps through
 * children and siblings and reads the element the cursor stands on. The cursor keeps a stack of
 * levels, and even a step that finds nothing occupies one, so enters and EndElement have to
 * balance. Create comes before either use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/ni_memory.h"
#include "engine/entity/ni_xml_cursor.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

using XmlCursorTest = EntityTest;

// The vector's range makes the string, so nothing rests on a closing zero. EXPECT is used because
// ASSERT can only return from a void function.
std::string Printed(const NiXmlCursor& cursor) {
  std::vector<char> text;
  EXPECT_TRUE(cursor.Print(text));
  return std::string(text.begin(), text.end());
}

// One element holding a text, ready to read.
struct Holding {
  NiXmlCursor cursor;
  // The text goes in as raw markup, so a caller can pass child elements as well. The local doc
  // ends with the constructor, so the cursor has to hold its own copy of what later reads need.
  explicit Holding(const char* text) {
    cursor.Create("value.xml");
    const std::string doc = std::string("<V>") + text + "</V>";
    EXPECT_TRUE(cursor.Parse(doc.data(), doc.size()));
    EXPECT_NE(cursor.EnterRootElement("V"), nullptr);
  }
};

TEST_F(XmlCursorTest, WritersGiveTheirExactTextForms) {
  NiXmlCursor c;
  c.Create("x.xml");
  ASSERT_TRUE(c.AddDeclaration());
  ASSERT_TRUE(c.BeginElement("R"));
  // The argument's type picks the WriteValue overload, which is why the integers below are cast to
  // an exact width.
  auto write = [&](auto value) {
    EXPECT_TRUE(c.BeginElement("V"));
    EXPECT_TRUE(c.WriteValue(value));
    EXPECT_TRUE(c.EndElement());
  };
  write(1.0f);
  write(0.1f);
  write(true);
  write(false);
  write(int32_t(-7));
  write(uint32_t(4000000000u));
  write(int16_t(-1));
  write(uint16_t(65535));
  write("text");
  write(NiPoint2{1.0f, 2.0f});
  write(NiPoint3(1, 2, 3));
  write(NiQuaternion(1, 0, 0, 0.5f));
  write(NiColor{1, 0, 0});
  write(NiColorA{0, 0, 0, 1});
  NiMatrix3 m;
  // A matrix is written as three ROW children, not as one text; a fresh one is the identity.
  write(m);
  ASSERT_TRUE(c.EndElement());
  EXPECT_EQ(Printed(c),
            "<?xml version=\"1.0\" ?>\n"
            "<R>\n"
            "    <V>1.0000000000000000</V>\n"
            "    <V>0.1000000014901161</V>\n"
            "    <V>TRUE</V>\n"
            "    <V>FALSE</V>\n"
            "    <V>-7</V>\n"
            "    <V>4000000000</V>\n"
            "    <V>-1</V>\n"
            "    <V>65535</V>\n"
            "    <V>text</V>\n"
            "    <V>1.0000000000000000, 2.0000000000000000</V>\n"
            "    <V>1.0000000000000000, 2.0000000000000000, 3.0000000000000000</V>\n"
            "    <V>1.0000000000000000, 0.0000000000000000, 0.0000000000000000, "
            "0.5000000000000000</V>\n"
            "    <V>1.0000000000000000, 0.0000000000000000, 0.0000000000000000</V>\n"
            "    <V>0.0000000000000000, 0.0000000000000000, 0.0000000000000000, "
            "1.0000000000000000</V>\n"
            "    <V>\n"
            "        <ROW>1.0000000000000000, 0.0000000000000000, 0.0000000000000000</ROW>\n"
            "        <ROW>0.0000000000000000, 1.0000000000000000, 0.0000000000000000</ROW>\n"
            "        <ROW>0.0000000000000000, 0.0000000000000000, 1.0000000000000000</ROW>\n"
            "    </V>\n"
            "</R>\n");
}

struct ReadCase {
  const char* text;
  bool ok;
  double expect;  // the value read, as a double
};

TEST_F(XmlCursorTest, NumberReadersFollowTheirScanRules) {
  // A leading 0 means octal and 0x hexadecimal, so 010 reads as 8. Text after the number is
  // ignored; without a number the read fails and v keeps its 99.
  const ReadCase ints[] = {
      {"010", true, 8}, {"0x10", true, 16}, {"-3 trailing", true, -3}, {"abc", false, 0}};
  for (const ReadCase& r : ints) {
    Holding h(r.text);
    int32_t v = 99;
    EXPECT_EQ(h.cursor.ReadValue(v), r.ok) << r.text;
    EXPECT_EQ(v, r.ok ? int32_t(r.expect) : 99) << r.text;
  }
  // A negative number wraps into the unsigned type: -1 becomes 65536 - 1 = 65535.
  Holding minus("-1");
  uint16_t u = 0;
  ASSERT_TRUE(minus.cursor.ReadValue(u));
  EXPECT_EQ(u, 65535);
  for (const char* text : {"true", "False", "TRUE"}) {
    Holding h(text);
    bool b = false;
    EXPECT_TRUE(h.cursor.ReadValue(b)) << text;
  }
  Holding yes("yes");
  bool b = false;
  EXPECT_FALSE(yes.cursor.ReadValue(b));
  struct PointCase {
    const char* text;
    bool ok;
  };
  // Two numbers are needed and a third is ignored. A space may follow the comma but not precede
  // it. On failure x keeps its 9, even where a first number was readable.
  for (const PointCase& p : {PointCase{"1.5", false}, PointCase{"1.5, 2, 7", true},
                             PointCase{"1,2", true}, PointCase{"1 ,2", false}}) {
    Holding h(p.text);
    NiPoint2 v{9, 9};
    EXPECT_EQ(h.cursor.ReadValue(v), p.ok) << p.text;
    if (!p.ok) EXPECT_EQ(v.x, 9.0f) << p.text;
  }
  Holding empty("");
  float f = 4.0f;
  // Empty text is no float but is accepted as a string, one that does not exist and that replaces
  // the old value.
  EXPECT_FALSE(empty.cursor.ReadValue(f));
  NiFixedString s("x");
  EXPECT_TRUE(empty.cursor.ReadValue(s));
  EXPECT_FALSE(s.Exists());
}

TEST_F(XmlCursorTest, EveryValueReadsBackAsWritten) {
  NiXmlCursor c;
  c.Create("x.xml");
  ASSERT_TRUE(c.BeginElement("R"));
  NiMatrix3 m;
  // At 16 decimals 3e-7 still has ten significant digits, and nine are enough to restore a float
  // exactly.
  const float entries[9] = {0.1f, -2.5f, 3e-7f, 4.0f, 5.5f, -6.25f, 7.0f, 8.125f, 1e20f};
  for (int i = 0; i < 9; ++i) m.SetEntry(i / 3, i % 3, entries[i]);
  const float f = 0.3333333f;
  const NiQuaternion q(0.25f, -0.5f, 0.75f, 1.0f / 3.0f);
  auto put = [&](auto value) {
    c.BeginElement("V");
    c.WriteValue(value);
    c.EndElement();
  };
  put(f);
  put(q);
  put(m);
  put(int16_t(-32768));
  ASSERT_TRUE(c.EndElement());
  const std::string text = Printed(c);
  NiXmlCursor r;
  r.Create("x.xml");
  ASSERT_TRUE(r.Parse(text.data(), text.size()));
  ASSERT_NE(r.EnterRootElement("R"), nullptr);
  ASSERT_NE(r.EnterFirstChildElement(), nullptr);
  float gotF = 0;
  ASSERT_TRUE(r.ReadValue(gotF));
  EXPECT_EQ(gotF, f);
  ASSERT_NE(r.NextSiblingElement(), nullptr);
  NiQuaternion gotQ;
  ASSERT_TRUE(r.ReadValue(gotQ));
  EXPECT_EQ(gotQ, q);
  ASSERT_NE(r.NextSiblingElement(), nullptr);
  NiMatrix3 gotM;
  ASSERT_TRUE(r.ReadValue(gotM));
  EXPECT_EQ(gotM, m);
  ASSERT_NE(r.NextSiblingElement(), nullptr);
  int16_t gotS = 0;
  ASSERT_TRUE(r.ReadValue(gotS));
  EXPECT_EQ(gotS, -32768);
  EXPECT_EQ(r.NextSiblingElement(), nullptr);
  EXPECT_TRUE(r.EndElement());
  // A matrix needs three child elements, of any name.
  Holding two("<A>1,0,0</A><B>0,1,0</B>");
  EXPECT_FALSE(two.cursor.ReadValue(gotM));
  Holding named("<A>1,2,3</A><B>4,5,6</B><C>7,8,9</C>");
  ASSERT_TRUE(named.cursor.ReadValue(gotM));
  EXPECT_EQ(gotM.GetEntry(2, 0), 7.0f);
}

TEST_F(XmlCursorTest, Base64PutsTheLastBitsOnTheRight) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  // A last group of one or two bytes is set against the low end, with no = padding. For a, 0x61,
  // the 12 bits are 000001 100001, giving Bh, where standard Base64 gives YQ==.
  for (const Case& k : {Case{"", ""}, Case{"a", "Bh"}, Case{"ab", "GFi"}, Case{"abc", "YWJj"},
                        Case{"abcd", "YWJjBk"}}) {
    uint32_t length = 99;
    // The result is allocated for the caller, who frees it with NiMemFree. A limit of 0 encodes
    // everything; the 3 used further down stops after three bytes.
    char* text = NiXmlCursor::EncodeBase64(reinterpret_cast<const uint8_t*>(k.bytes),
                                           uint32_t(std::strlen(k.bytes)), 0, length);
    EXPECT_STREQ(text, k.text);
    EXPECT_EQ(length, std::strlen(k.text));
    uint8_t out[16] = {};
    uint32_t size = 99;
    ASSERT_TRUE(NiXmlCursor::DecodeBase64(text, length, out, size)) << k.text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), k.bytes);
    NiMemFree(text);
  }
  uint32_t length = 0;
  char* capped = NiXmlCursor::EncodeBase64(reinterpret_cast<const uint8_t*>("abcd"), 4, 3, length);
  EXPECT_STREQ(capped, "YWJj");
  NiMemFree(capped);
  struct Bad {
    const char* text;
    uint32_t kept;
  };
  // A lone last character holds six bits, too few for a byte. An = sign, a space and bytes above
  // 127 are refused too. The size counts the bytes of whole groups decoded before the bad one, so
  // YWJjB gives 3, while the buffer's first byte ends as 0.
  for (const Bad& b :
       {Bad{"YWJjB", 3}, Bad{"YW=j", 0}, Bad{"YWJj YWJj", 3}, Bad{"\xC3\xA9xx", 0}}) {
    uint8_t out[16] = {0xFF};
    uint32_t size = 99;
    EXPECT_FALSE(NiXmlCursor::DecodeBase64(b.text, uint32_t(std::strlen(b.text)), out, size))
        << b.text;
    EXPECT_EQ(size, b.kept) << b.text;
    EXPECT_EQ(out[0], 0) << b.text;
  }
  // Raw data through an element: the buffer is the caller's either way.
  Holding h("AAECAD");
  uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(h.cursor.ReadBinary(data, size));
  // AAEC gives 0, 1, 2 and the short group AD gives 3 in its low bits.
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(data[3], 3);
  NiMemFree(data);
}

TEST_F(XmlCursorTest, NavigationPushesEvenWhatItDoesNotFind) {
  NiXmlCursor none;
  EXPECT_FALSE(none.BeginElement("A"));
  EXPECT_FALSE(none.EndElement());
  EXPECT_EQ(none.EnterChildElement("A"), nullptr);
  EXPECT_FALSE(none.AddDeclaration());
  Holding h("<A x=\"1\" y=\"2\"/><B/>");
  EXPECT_EQ(h.cursor.EnterChildElement("Missing"), nullptr);
  // Depth counts V and the level pushed for the missing child, so EndElement is needed to return
  // to V.
  EXPECT_EQ(h.cursor.GetDepth(), 2u);
  EXPECT_TRUE(h.cursor.EndElement());
  ASSERT_NE(h.cursor.EnterChildElement("A"), nullptr);
  EXPECT_EQ(h.cursor.GetAttributeCount(), 2u);
  EXPECT_STREQ(h.cursor.GetAttribute("y"), "2");
  EXPECT_EQ(h.cursor.GetAttribute("z"), nullptr);
  EXPECT_TRUE(h.cursor.HasNoChildren());
  // A sibling step replaces the top level instead of adding one, so a single EndElement later
  // returns to V, even after the step that finds nothing.
  ASSERT_NE(h.cursor.NextSiblingElement(), nullptr);
  EXPECT_STREQ(h.cursor.GetElementName(), "B");
  EXPECT_EQ(h.cursor.NextSiblingElement(), nullptr);
  EXPECT_TRUE(h.cursor.EndElement());
  EXPECT_STREQ(h.cursor.GetElementName(), "V");
}

TEST_F(XmlCursorTest, TooDeepANestingIsRefusedBeforeParsing) {
  std::string deep;
  // Three hundred balanced levels are well formed, so the refusal comes from the depth alone.
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  NiXmlCursor c;
  c.Create("deep.xml");
  EXPECT_FALSE(c.Parse(deep.data(), deep.size()));
  // Tags in a comment or a quoted value are not nesting. The same cursor can parse again after the
  // refused text.
  std::string ok = "<!-- <a><a><a> --><a x=\"<b>\"><b/></a>";
  EXPECT_TRUE(c.Parse(ok.data(), ok.size()));
  std::string broken = "<a><b></a>";
  EXPECT_FALSE(c.Parse(broken.data(), broken.size()));
  // Tags that never close end the count at once; the parser makes what
  // it makes of them, and no element comes of it.
  const std::string open(100000, '<');
  c.Parse(open.data(), open.size());
  EXPECT_EQ(c.EnterRootElement("a"), nullptr);
}

}  // namespace
