/*
 * Runs a keyed text archive from both ends. Reads work on literal texts in memory, on files under
 * a temporary data root and on a text that begins at a sector of a larger file, while writes go to
 * a file whose bytes are then compared. A keyed read tests just the next line: a match takes the
 * line, a mismatch leaves it and gives the output its default, so calls must follow the file
 * order. Blocks, matrices and tokens move the same position forward. A written file appears when
 * its archive closes, so tests end the writer's scope before they look at the result.
 */
#include "app/core/text_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/text_archive_writer.h"

namespace {

// Lets the smart pointer close through CloseFileArchive, so a test that leaves early on a failed
// ASSERT still closes its archive. For a written file this close is also the moment the result
// appears under its name.
struct ArchiveDeleter {
  void operator()(TextFileArchive* a) const { CloseFileArchive(a); }
};
using ArchivePtr = std::unique_ptr<TextFileArchive, ArchiveDeleter>;

class TextArchiveTest : public TempDataRootTest {
 protected:
  // A read archive over `text` held by the test.
  TextFileArchive& Over(const std::string& text) {
    held_ = text;
    // The reset closes the archive of the former call, so a reference returned earlier is dead
    // from here on. Tests that need a second text bind a new reference to it.
    archive_.reset(OpenMemoryArchive(held_.data(), uint32_t(held_.size())));
    return *archive_;
  }
  // Declared before archive_ and so destroyed after it: the archive is opened over these bytes,
  // which have to stay in place until it is closed.
  std::string held_;
  ArchivePtr archive_;
};

TEST_F(TextArchiveTest, KeyedReadsFollowTheFileOrder) {
  TextFileArchive& a = Over("Speed 5\nMass 10\n");
  int32_t mass = 99, speed = 99;
  // The next line is Speed, so this read fails, overwrites the 99 with 0 and leaves the line where
  // it is for the Speed read below.
  EXPECT_FALSE(a.ReadInt(&mass, "Mass"));
  EXPECT_EQ(mass, 0);
  EXPECT_TRUE(a.ReadInt(&speed, "Speed"));
  EXPECT_EQ(speed, 5);
  EXPECT_TRUE(a.ReadInt(&mass, "Mass"));
  EXPECT_EQ(mass, 10);
  EXPECT_FALSE(a.ReadInt(&mass, "Mass"));  // the data has ended
  EXPECT_EQ(mass, 0);
}

TEST_F(TextArchiveTest, KeysMatchAsPrefixesAfterWhiteSpace) {
  TextFileArchive& a = Over("\t\t SpeedMax 5\nSpeedMax 7\nspeed 3\n");
  int32_t v = 99;
  // A matching key is enough for success. The tabs and the space are skipped, Speed matches the
  // first five letters of SpeedMax, and what is left starts with no digit, so the result is true
  // with a value of 0.
  EXPECT_TRUE(a.ReadInt(&v, "Speed"));  // value read from "Max 5"
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(a.ReadInt(&v, "SpeedMax"));
  EXPECT_EQ(v, 7);
  EXPECT_FALSE(a.ReadInt(&v, "Speed"));  // keys are case-sensitive
  EXPECT_TRUE(a.ReadInt(&v, "speed"));
  EXPECT_EQ(v, 3);
}

TEST_F(TextArchiveTest, ReadBoolTable) {
  // In these rows a value that starts with T, t or 1 after blanks gives true, and other values,
  // the empty one and 2 among them, give false. The read itself succeeds in each row, because its
  // result tells whether the key matched and not what the value was.
  struct Case {
    const char* value;
    bool expect;
  } cases[] = {{"TRUE", true}, {"true", true},  {"1", true}, {"F", false},
               {"0", false},   {"yes", false},  {"t", true}, {"false", false},
               {"", false},    {"  \tT", true}, {"2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TextFileArchive& a = Over(std::string("Flag ") + c.value + "\n");
    // Starts as the opposite of the expected value, so a read that wrote nothing would fail the
    // comparison.
    bool out = !c.expect;
    EXPECT_TRUE(a.ReadBool(&out, "Flag"));
    EXPECT_EQ(out, c.expect);
  }
  TextFileArchive& a = Over("Other 1\n");
  bool out = true;
  EXPECT_FALSE(a.ReadBool(&out, "Flag"));
  EXPECT_FALSE(out);
}

TEST_F(TextArchiveTest, ReadColourTable) {
  // Parts are divided by 255, so 51 gives 51 / 255 = 0.2. Reading stops at the first part that
  // does not parse: the row with x gives 0 in all three, not 1 / 255 and 2 / 255 in the last two.
  struct Case {
    const char* value;
    float r, g, b;
  } cases[] = {
      {"255, 128, 0", 1.0f, 128.0f / 255.0f, 0.0f},
      {"255,128,0", 1.0f, 128.0f / 255.0f, 0.0f},
      {"51", 0.2f, 0.0f, 0.0f},
      {"255 128 0", 1.0f, 0.0f, 0.0f},  // no comma: the rest is not read
      {"x, 1, 2", 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TextFileArchive& a = Over(std::string("Colour ") + c.value + "\n");
    // All four parts start at 9, which shows that missing parts are set to 0 and that alpha, for
    // which the line has no number, is set to 0 as well.
    ArchiveColour out{9, 9, 9, 9};
    EXPECT_TRUE(a.ReadColour(&out, "Colour"));
    EXPECT_FLOAT_EQ(out.r, c.r);
    EXPECT_FLOAT_EQ(out.g, c.g);
    EXPECT_FLOAT_EQ(out.b, c.b);
    EXPECT_EQ(out.a, 0.0f);
  }
  EXPECT_NEAR(128.0f / 255.0f, 0.502f, 0.001f);
}

TEST_F(TextArchiveTest, ReadStringTable) {
  // The size counts the terminator, so 4 leaves room for abc and 1 gives an empty string. The text
  // ends at the closing quote, at the end of the line or when the buffer is full, whichever comes
  // first.
  struct Case {
    const char* line;
    uint32_t size;
    const char* expect;
  } cases[] = {
      {"Name \"abcdef\"", 4, "abc"},
      {"Name \"abcdef\"", 64, "abcdef"},
      {"Name \"abc def\" trailing", 64, "abc def"},
      {"Name \"unterminated", 64, "unterminated"},
      {"Name \"\"", 64, ""},
      {"Name", 64, ""},
      {"Name   ", 64, ""},
      {"Name x", 64, ""},
      {"Name bare", 64, "are"},  // the first character is taken for the quote
      {"Name \"abc\"", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TextFileArchive& a = Over(std::string(c.line) + "\n");
    char buf[64];
    // Leaves no terminator anywhere in the buffer, so the string comparison can only end where the
    // read has put one.
    memset(buf, 'z', sizeof buf);
    EXPECT_TRUE(a.ReadString(buf, c.size, "Name"));
    EXPECT_STREQ(buf, c.expect);
  }
  TextFileArchive& a = Over("Other \"x\"\n");
  char buf[8] = "zzz";
  // A key that does not match empties the buffer too, so the caller never sees the old zzz.
  EXPECT_FALSE(a.ReadString(buf, sizeof buf, "Name"));
  EXPECT_STREQ(buf, "");
}

TEST_F(TextArchiveTest, NumberFormsTable) {
  TextFileArchive& a = Over(
      "Short 70000\n"
      "Char 300\n"
      "Pair 1, -2\n"
      "Quad 1, 2, 3\n"
      "Bytes 1, 2, 255, 256\n"
      "Float -1.5e2\n"
      "Unsigned 4000000000\n"
      "ULong -1\n"
      "Long -7\n"
      "Int 12abc\n"
      "Int2 abc\n"
      "Int3 99999999999\n"
      "Float2 .25\n");
  int16_t s = 0, pair[2] = {9, 9}, quad[4] = {9, 9, 9, 9};
  char c = 0;
  uint8_t bytes[4] = {};
  float f = 0;
  uint32_t u = 0, ul = 0;
  int32_t l = 0, i = 0;
  // Narrow outputs keep the low bits of the number instead of clamping it: 70000 - 65536 = 4464
  // here, 300 - 256 = 44 for the char, and 256 becomes 0 in the last of the four bytes.
  EXPECT_TRUE(a.ReadShort(&s, "Short"));
  EXPECT_EQ(s, int16_t(70000 & 0xFFFF));
  EXPECT_TRUE(a.ReadChar(&c, "Char"));
  EXPECT_EQ(uint8_t(c), 300 & 0xFF);
  EXPECT_TRUE(a.ReadShort2(pair, "Pair"));
  EXPECT_EQ(pair[0], 1);
  EXPECT_EQ(pair[1], -2);
  // The line has three numbers for four outputs. The fourth becomes 0 and does not keep the 9 it
  // was set to above.
  EXPECT_TRUE(a.ReadShort4(quad, "Quad"));
  EXPECT_EQ(quad[2], 3);
  EXPECT_EQ(quad[3], 0);  // missing part keeps its default
  EXPECT_TRUE(a.ReadBytes4(bytes, "Bytes"));
  EXPECT_EQ(bytes[2], 255);
  EXPECT_EQ(bytes[3], 0);
  EXPECT_TRUE(a.ReadFloat(&f, "Float"));
  EXPECT_EQ(f, -150.0f);
  EXPECT_TRUE(a.ReadUnsigned(&u, "Unsigned"));
  EXPECT_EQ(u, 4000000000u);
  // A minus sign is accepted for an unsigned value and wraps around: -1 becomes 2^32 - 1 =
  // 4294967295.
  EXPECT_TRUE(a.ReadULong(&ul, "ULong"));
  EXPECT_EQ(ul, 4294967295u);
  EXPECT_TRUE(a.ReadLong(&l, "Long"));
  EXPECT_EQ(l, -7);
  // The number ends at the first character that cannot belong to it, so 12abc gives 12.
  EXPECT_TRUE(a.ReadInt(&i, "Int"));
  EXPECT_EQ(i, 12);
  // A known value other than 0, so the next check shows that a text without digits writes 0 and
  // does not leave the output alone.
  i = 5;
  EXPECT_TRUE(a.ReadInt(&i, "Int2"));
  EXPECT_EQ(i, 0);
  // A full-width signed integer is clamped at its limit, unlike the narrow types above, which drop
  // their high bits.
  EXPECT_TRUE(a.ReadInt(&i, "Int3"));
  EXPECT_EQ(i, INT32_MAX);
  EXPECT_TRUE(a.ReadFloat(&f, "Float2"));
  EXPECT_EQ(f, 0.25f);
}

TEST_F(TextArchiveTest, IndexDefaultsToMinusOne) {
  TextFileArchive& a = Over("Slot 4\n");
  int32_t idx = 7;
  // A failed index read gives -1, where a failed ReadInt gives 0, so a missing index cannot be
  // mistaken for index 0.
  EXPECT_FALSE(a.ReadIndex(&idx, "Other"));
  EXPECT_EQ(idx, -1);
  EXPECT_TRUE(a.ReadIndex(&idx, "Slot"));
  EXPECT_EQ(idx, 4);
}

TEST_F(TextArchiveTest, NullOutputOnlySkipsTheLine) {
  TextFileArchive& a = Over("A 1\nB 2\n");
  // The key is tested even without an output: B fails while A is the next line, and each line can
  // be taken once only, as the last check shows.
  EXPECT_FALSE(a.ReadInt(nullptr, "B"));
  EXPECT_TRUE(a.ReadInt(nullptr, "A"));
  EXPECT_TRUE(a.ReadString(nullptr, 10, "B"));
  EXPECT_FALSE(a.ReadInt(nullptr, "B"));
}

// Loads its keys in the order in which Save writes them, since a keyed read looks no further than
// the next line. Neither result is checked, so a block that holds just First still loads and
// leaves Second at 0.
struct Pair : IArchivable {
  int32_t first = 0, second = 0;
  void Load(Archive& a) override {
    a.ReadInt(&first, "First");
    a.ReadInt(&second, "Second");
  }
  void Save(Archive& a) override {
    a.WriteInt(first, "First");
    a.WriteInt(second, "Second");
  }
};

TEST_F(TextArchiveTest, UnwantedBlocksAreSkippedWithTheirNestedBlocks) {
  TextArchiveWriter w;
  // ENDURANCE and BEGINNER start with END and BEGIN. A skip that matched its markers as prefixes,
  // as keys are matched, would count the depth wrongly and stop in the wrong place.
  w.BeginBlock("Outer").Int("ENDURANCE", 3).BeginBlock("Inner").Int("X", 1);
  w.BeginBlock("Deeper").Line("BEGINNER 2").EndBlock().EndBlock().Int("Y", 2).EndBlock();
  w.BeginBlock("Pair").Int("First", 7).Int("Second", 8).EndBlock();
  w.Int("After", 9);
  TextFileArchive& a = Over(w.Text());
  EXPECT_FALSE(a.LoadObject(nullptr, "Pair"));  // the next block is Outer
  // With a null object the whole block is passed over, both nested blocks included, so the
  // position is then at Pair.
  EXPECT_TRUE(a.LoadObject(nullptr, "Outer"));
  Pair p;
  EXPECT_TRUE(a.LoadObject(&p, "Pair"));
  EXPECT_EQ(p.first, 7);
  EXPECT_EQ(p.second, 8);
  int32_t after = 0;
  EXPECT_TRUE(a.ReadInt(&after, "After"));
  EXPECT_EQ(after, 9);
}

TEST_F(TextArchiveTest, RepeatedBlocksLoadUntilTheNameChanges) {
  TextArchiveWriter w;
  for (int i = 0; i < 3; ++i) w.BeginBlock("WeaponPedPair").Int("First", i).EndBlock();
  w.BeginBlock("Other").EndBlock();
  TextFileArchive& a = Over(w.Text());
  Pair p;
  // Serves as counter and as expected value at once, because block i holds First i. The loop ends
  // at Other, and that failed load leaves the block in place to be taken below.
  int n = 0;
  while (a.LoadObject(&p, "WeaponPedPair")) EXPECT_EQ(p.first, n++);
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(a.LoadObject(nullptr, "Other"));
  EXPECT_FALSE(a.LoadObject(nullptr, "Other"));
}

TEST_F(TextArchiveTest, TruncatedBlockWithoutEndStopsTheSkip) {
  // Two BEGIN lines and one END: the skip goes to depth 2, comes back to 1 and then runs out of
  // data, which makes it fail and log the reason.
  TextFileArchive& a = Over("Block\n\tBEGIN\n\t\tA 1\n\t\tInner\n\t\t\tBEGIN\n\t\t\tEND\n");
  EXPECT_FALSE(a.LoadObject(nullptr, "Block"));
  EXPECT_TRUE(LogMentions("without END"));
  int32_t v = 1;
  // The failed skip does not go back. It has used up the text, so even a key inside the block is
  // out of reach.
  EXPECT_FALSE(a.ReadInt(&v, "A"));
  // With an object the keys simply run out; the next block is not there.
  TextFileArchive& b = Over("Pair\n\tBEGIN\n\t\tFirst 4\n");
  Pair p;
  EXPECT_TRUE(b.LoadObject(&p, "Pair"));
  EXPECT_EQ(p.first, 4);
  EXPECT_FALSE(b.LoadObject(&p, "Pair"));
  EXPECT_FALSE(b.LoadObject(&p, ""));  // an empty name matches no block at the end
}

TEST_F(TextArchiveTest, LongLinesComeInPiecesOf256) {
  // The line is 302 characters long. Its first piece is 256 letters k and nothing else, and the
  // second has the other 300 - 256 = 44, a space and the 5, so it takes two reads to get past the
  // line.
  std::string key(300, 'k');
  TextFileArchive& a = Over(key + " 5\nNext 1\n");
  int32_t v = 0;
  EXPECT_TRUE(a.ReadInt(&v, std::string(256, 'k').c_str()));
  EXPECT_EQ(v, 0);  // the value sits on the rest of the line
  EXPECT_TRUE(a.ReadInt(&v, std::string(44, 'k').c_str()));
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(a.ReadInt(&v, "Next"));
}

TEST_F(TextArchiveTest, TokensSplitBySeparatorsAndSkipComments) {
  TextFileArchive& a = Over("12, 3.5 # not 99\n\t-4,,word#x\n# whole line\n  7");
  // Line ends are separators here, so tokens run on from line to line. A run of separators counts
  // as one, and the two commas after -4 give no empty token between them.
  a.SetSeparators(" ,\t\r\n");
  a.SetCommentsEnabled(true);
  int32_t i = 0;
  float f = 0;
  char tok[8];
  EXPECT_TRUE(a.ReadTokenInt(&i));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(a.ReadTokenFloat(&f));
  EXPECT_EQ(f, 3.5f);
  EXPECT_TRUE(a.ReadTokenInt(&i));
  EXPECT_EQ(i, -4);
  EXPECT_TRUE(a.ReadToken(tok, sizeof tok));
  EXPECT_STREQ(tok, "word#x");      // '#' only opens a comment between tokens
  EXPECT_TRUE(a.ReadTokenInt(&i));  // the last token ends with the data
  EXPECT_EQ(i, 7);
  EXPECT_FALSE(a.ReadToken(tok, sizeof tok));
  EXPECT_STREQ(tok, "");
}

TEST_F(TextArchiveTest, TokenEdgeCases) {
  TextFileArchive& a = Over("abcdefghijkl x 1e3 zz");
  a.SetSeparators(" ");
  char tok[5];
  int32_t i = 0;
  float f = 0;
  // Five bytes hold four letters and the terminator. The other eight letters are dropped with the
  // token, not kept for the next read, which therefore gets x.
  EXPECT_TRUE(a.ReadToken(tok, sizeof tok));
  EXPECT_STREQ(tok, "abcd");  // cut, but taken whole
  EXPECT_TRUE(a.ReadToken(tok, sizeof tok));
  EXPECT_STREQ(tok, "x");
  // Takes the whole token 1e3 but parses it as an integer, which stops at the e and gives 1, not
  // 1000.
  EXPECT_TRUE(a.ReadTokenInt(&i));
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(a.ReadTokenFloat(&f));  // "zz" is taken but does not parse
  EXPECT_FALSE(a.ReadToken(tok, sizeof tok));

  TextFileArchive& b = Over("a1b");
  // The letters a to o are fifteen separators and fill the set. The 1 that follows them does not
  // count as one, so it remains as the token between a and b.
  b.SetSeparators("abcdefghijklmno1");  // the sixteenth character is dropped
  EXPECT_TRUE(b.ReadToken(tok, sizeof tok));
  EXPECT_STREQ(tok, "1");
}

TEST_F(TextArchiveTest, FileReadsCrossChunkBoundaries) {
  // Puts the nine digits at offsets 4090 to 4098, on both sides of 4096, so a token cut by a chunk
  // boundary there has to come out whole.
  std::string text(4090, ' ');
  text += "123456789 5\n";
  std::string lines;
  // Gives about 25 KB of lines, 8 to 14 bytes each, so chunk boundaries can fall within keys,
  // values and line ends alike. The carriage return must not disturb the number before it.
  for (int i = 0; i < 2000; ++i)
    lines += "Key" + std::to_string(i) + " " + std::to_string(i) + "\r\n";
  Put("tokens.txt", text);
  Put("lines.txt", lines);
  ArchivePtr a(OpenFileArchive("tokens.txt", 0));
  ASSERT_NE(a, nullptr);
  a->SetSeparators(" \n");
  int32_t v = 0;
  EXPECT_TRUE(a->ReadTokenInt(&v));
  EXPECT_EQ(v, 123456789);
  EXPECT_TRUE(a->ReadTokenInt(&v));
  EXPECT_EQ(v, 5);
  EXPECT_FALSE(a->ReadTokenInt(&v));

  ArchivePtr b(OpenFileArchive("lines.txt", 0));
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(b->ReadInt(&v, ("Key" + std::to_string(i)).c_str())) << i;
    ASSERT_EQ(v, i);
  }
  // Key is a prefix of each line in the file, so a failure here can only mean that the data has
  // ended.
  EXPECT_FALSE(b->ReadInt(&v, "Key"));
}

TEST_F(TextArchiveTest, OpensOnlyTextNames) {
  Put("Config/FxDefCnt.ct", "Count 2\n");
  Put("Config/data.bin", "Count 2\n");
  Put("Config/Upper.DAT", "Count 3\n");
  // Mode 0 reads, mode 1 writes and mode 2 is refused. Letter case and the kind of slash do not
  // matter in a name. The .bin file exists and still does not open, and a name that climbs out of
  // the root with .. does not open for writing.
  struct Case {
    const char* name;
    int mode;
    bool opens;
  } cases[] = {
      {"Config\\FxDefCnt.ct", 0, true},  {"config/upper.dat", 0, true},
      {"Config\\data.bin", 0, false},    {"Config\\missing.dat", 0, false},
      {"Config\\FxDefCnt.ct", 2, false}, {"", 0, false},
      {"..\\escape.txt", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFileArchive* a = OpenFileArchive(c.name, c.mode);
    EXPECT_EQ(a != nullptr, c.opens);
    // Also reached with null, for the rows that do not open.
    CloseFileArchive(a);
  }
  EXPECT_EQ(OpenFileArchive(nullptr, 0), nullptr);
  CloseFileArchive(nullptr);
  DeleteArchive(nullptr);
  ArchivePtr a(OpenFileArchive("CONFIG\\UPPER.DAT", 0));
  ASSERT_NE(a, nullptr);
  int32_t n = 0;
  EXPECT_TRUE(a->ReadInt(&n, "Count"));
  EXPECT_EQ(n, 3);
}

TEST_F(TextArchiveTest, ReadsATextInsideAnArchiveFile) {
  // Fills sector 0, so the text starts at byte 2048, which is sector 1. The zero bytes added after
  // it fill the second sector up to 4096.
  std::string img(2048, 'x');
  img += "Count 3\nName \"pts\"\n";
  img.resize(4096, 0);
  Put("Dat/Trigger.IMG", img);
  FileHandle f = FileOpen("dat\\trigger.img", "rb");
  ASSERT_NE(f, nullptr);
  // Both values name the same place: the low 24 bits of 0x7000001 are 1.
  for (uint32_t sector : {1u, 0x7000001u}) {  // the sector is taken to 24 bits
    SCOPED_TRACE(sector);
    TextFileArchive* a = OpenFileArchiveAt(f, sector);
    ASSERT_NE(a, nullptr);
    int32_t n = 0;
    char name[8];
    EXPECT_TRUE(a->ReadInt(&n, "Count"));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(a->ReadString(name, sizeof name, "Name"));
    EXPECT_STREQ(name, "pts");
    // Frees the archive but leaves the handle open, because the next round opens another archive
    // on it.
    CloseArchiveKeepFile(a);
  }
  // The file is still the caller's, even after CloseFileArchive.
  TextFileArchive* a = OpenFileArchiveAt(f, 0);
  CloseFileArchive(a);
  EXPECT_TRUE(FileSeek(f, 0, kFileSeekStart));
  char c;
  EXPECT_EQ(FileRead(f, &c, 1), 1u);
  EXPECT_EQ(OpenFileArchiveAt(nullptr, 0), nullptr);
  FileClose(f);
}

TEST_F(TextArchiveTest, WritesTheDocumentedLines) {
  {
    ArchivePtr a(OpenFileArchive("out.txt", 1));
    ASSERT_NE(a, nullptr);
    Pair p;
    p.first = -3;
    p.second = 4;
    a->WriteInt(1, "Version");
    // Each block level costs two tabs: BEGIN and END stand one deeper than the name and the
    // contents two deeper. Pair is thus at two tabs, its BEGIN at three and its keys at four.
    a->BeginWriteBlock("Car");
    a->WriteFloat(1.5f, "Mass");
    a->WriteBool(true, "Driven");
    a->WriteBool(false, "Parked");
    a->WriteString("Red car", "Name");
    a->WriteUnsigned(4000000000u, "Id");
    a->WriteULong(7, "U");
    a->WriteLong(-7, "L");
    a->WriteIndex(-1, "Slot");
    a->SaveObject(p, "Pair");
    a->EndWriteBlock();
    EXPECT_FALSE(Exists("out.txt"));  // appears whole on close
  }
  // Written out by hand from the format rules.
  const char* expect =
      "Version 1\n"
      "Car\n"
      "\tBEGIN\n"
      "\t\tMass 1.500000\n"
      "\t\tDriven TRUE\n"
      "\t\tParked FALSE\n"
      "\t\tName \"Red car\"\n"
      "\t\tId 4000000000\n"
      "\t\tU 7\n"
      "\t\tL -7\n"
      "\t\tSlot -1\n"
      "\t\tPair\n"
      "\t\t\tBEGIN\n"
      "\t\t\t\tFirst -3\n"
      "\t\t\t\tSecond 4\n"
      "\t\t\tEND\n"
      "\tEND\n";
  EXPECT_EQ(Get("out.txt"), expect);

  // The fixture writer agrees with the same bytes.
  TextArchiveWriter w;
  w.Int("Version", 1).BeginBlock("Car").Float("Mass", 1.5f).Bool("Driven", true);
  w.Bool("Parked", false).String("Name", "Red car").Unsigned("Id", 4000000000u);
  w.Unsigned("U", 7).Int("L", -7).Int("Slot", -1);
  w.BeginBlock("Pair").Int("First", -3).Int("Second", 4).EndBlock().EndBlock();
  EXPECT_EQ(w.Text(), expect);

  // And it all reads back.
  ArchivePtr r(OpenFileArchive("out.txt", 0));
  ASSERT_NE(r, nullptr);
  int32_t version = 0, l = 0, slot = 0;
  float mass = 0;
  // Each starts as the opposite of what was written, so both reads have to store a value to pass.
  bool driven = false, parked = true;
  char name[16];
  uint32_t id = 0, u = 0;
  Pair p;
  EXPECT_TRUE(r->ReadInt(&version, "Version"));
  // Enters the block instead of loading it into an object, so the keys inside are read one by one
  // in the order written, and EndReadBlock then takes its END.
  EXPECT_TRUE(r->BeginReadBlock("Car"));
  EXPECT_TRUE(r->ReadFloat(&mass, "Mass"));
  EXPECT_TRUE(r->ReadBool(&driven, "Driven"));
  EXPECT_TRUE(r->ReadBool(&parked, "Parked"));
  EXPECT_TRUE(r->ReadString(name, sizeof name, "Name"));
  EXPECT_TRUE(r->ReadUnsigned(&id, "Id"));
  EXPECT_TRUE(r->ReadULong(&u, "U"));
  EXPECT_TRUE(r->ReadLong(&l, "L"));
  EXPECT_TRUE(r->ReadIndex(&slot, "Slot"));
  EXPECT_TRUE(r->LoadObject(&p, "Pair"));
  r->EndReadBlock();
  EXPECT_EQ(version, 1);
  EXPECT_EQ(mass, 1.5f);
  EXPECT_TRUE(driven);
  EXPECT_FALSE(parked);
  EXPECT_STREQ(name, "Red car");
  EXPECT_EQ(id, 4000000000u);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(l, -7);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(p.first, -3);
  EXPECT_EQ(p.second, 4);
}

TEST_F(TextArchiveTest, WrittenLinesAndIndentsAreBounded) {
  {
    ArchivePtr a(OpenFileArchive("deep.txt", 1));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 40; ++i) a->BeginWriteBlock("B");  // would be 80 tabs
    // The indent stops at 66 tabs, so the cut line holds these and 256 - 66 = 190 of the 400
    // letters. The value does not fit and is lost.
    a->WriteInt(1, std::string(400, 'k').c_str());
    for (int i = 0; i < 40; ++i) a->EndWriteBlock();
    a->WriteInt(2, "Last");
  }
  EXPECT_TRUE(LogMentions("indent deeper"));
  EXPECT_TRUE(LogMentions("cut to 256"));
  std::string text = Get("deep.txt");
  size_t start = 0;
  size_t longest = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line needs its line end too. The length compared with 256 leaves the line end out.
    ASSERT_NE(end, std::string::npos);
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  EXPECT_EQ(longest, 256u);
  EXPECT_NE(text.find(std::string(66, '\t') + "kkk"), std::string::npos);
  EXPECT_EQ(text.find(std::string(67, '\t')), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "Last 2\n");  // indent back to nothing
  // The block structure survived the capped indent.
  ArchivePtr r(OpenFileArchive("deep.txt", 0));
  ASSERT_NE(r, nullptr);
  // Skips from the outermost B over the 39 blocks within it. This works only if each BEGIN has its
  // END, whatever the indent.
  EXPECT_TRUE(r->LoadObject(nullptr, "B"));
  int32_t last = 0;
  EXPECT_TRUE(r->ReadInt(&last, "Last"));
  EXPECT_EQ(last, 2);
}

TEST_F(TextArchiveTest, MatrixAndVectorsRoundTrip) {
  CMatrix m;
  m.SetRotationZ(0.3f);
  m.position = CVector(10.5f, -2.25f, 1000.125f);
  {
    ArchivePtr a(OpenFileArchive("m.txt", 1));
    ASSERT_NE(a, nullptr);
    a->BeginWriteBlock("Cam");
    a->WriteMatrix(m, "Frame");
    a->WriteVector(CVector(1.5f, -2.0f, 0.125f), "Offset");
    // Parts are cut towards zero, so 1.9 becomes 1 and -2.7 becomes -2, and a part that is not a
    // number is written as 0.
    a->WriteIntVector(CVector(1.9f, -2.7f, NAN), "Cell");
    // Values beyond the 32-bit range are clamped to its ends. As a float the upper end rounds to
    // 2147483648, in the expected literal as well as in the value read back.
    a->WriteIntVector(CVector(1e20f, -1e20f, 0.0f), "Far");
    a->EndWriteBlock();
  }
  ArchivePtr r(OpenFileArchive("m.txt", 0));
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->BeginReadBlock("Cam"));
  CMatrix back;
  back.position = CVector(7, 7, 7);
  EXPECT_TRUE(r->ReadMatrix(&back, "Frame"));
  const CVector* want[] = {&m.right, &m.forward, &m.up, &m.position};
  const CVector* got[] = {&back.right, &back.forward, &back.up, &back.position};
  for (int i = 0; i < 4; ++i) {
    // Six decimals are written, so a sine or cosine can come back changed by half of the last
    // digit.
    EXPECT_NEAR(got[i]->x, want[i]->x, 1e-6f) << i;
    EXPECT_NEAR(got[i]->y, want[i]->y, 1e-6f) << i;
    EXPECT_NEAR(got[i]->z, want[i]->z, 1e-6f) << i;
  }
  CVector v(9, 9, 9), cell, far;
  EXPECT_TRUE(r->ReadVector(&v, "Offset"));
  // These can be compared exactly: they have few enough decimals to be written in full, and a
  // float holds them without rounding.
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -2.0f);
  EXPECT_EQ(v.z, 0.125f);
  EXPECT_TRUE(r->ReadVector(&cell, "Cell"));
  EXPECT_EQ(cell.x, 1.0f);
  EXPECT_EQ(cell.y, -2.0f);
  EXPECT_EQ(cell.z, 0.0f);
  EXPECT_TRUE(r->ReadVector(&far, "Far"));
  EXPECT_EQ(far.x, 2147483647.0f);
  EXPECT_EQ(far.y, -2147483648.0f);
  r->EndReadBlock();
}

TEST_F(TextArchiveTest, MatrixLinesByHand) {
  CMatrix m;
  m.position = CVector(1, 2, 3);
  {
    ArchivePtr a(OpenFileArchive("m.txt", 1));
    ASSERT_NE(a, nullptr);
    a->WriteMatrix(m, "Frame");
    a->WriteInt(1, "After");
  }
  const char* expect =
      "Frame\n"
      "\t1.000000, 0.000000, 0.000000,\n"
      "\t0.000000, 1.000000, 0.000000,\n"
      "\t0.000000, 0.000000, 1.000000,\n"
      "\t1.000000, 2.000000, 3.000000\n"
      "After 1\n";
  EXPECT_EQ(Get("m.txt"), expect);
  const float r[3] = {1, 0, 0}, f[3] = {0, 1, 0}, u[3] = {0, 0, 1}, p[3] = {1, 2, 3};
  TextArchiveWriter w;
  w.Matrix("Frame", r, f, u, p).Int("After", 1);
  EXPECT_EQ(w.Text(), expect);

  // Absent: identity; a null output skips the key line and the four after it.
  TextFileArchive& a = Over(expect);
  CMatrix out;
  // Spoils the matrix first, so the identity found after the failed read must have been written by
  // it.
  out.position = CVector(5, 5, 5);
  out.right = CVector(0, 0, 0);
  EXPECT_FALSE(a.ReadMatrix(&out, "Other"));
  EXPECT_EQ(out.right.x, 1.0f);
  EXPECT_EQ(out.position.z, 0.0f);
  EXPECT_TRUE(a.ReadMatrix(nullptr, "Frame"));
  int32_t after = 0;
  EXPECT_TRUE(a.ReadInt(&after, "After"));
  EXPECT_EQ(after, 1);
  // A partly written row keeps identity values for what does not parse.
  TextFileArchive& b = Over("M\n2\nx\n0, 0, 4\n1, 2\n");
  // The first row sets right.x to 2 and leaves the rest of right. The x changes nothing in
  // forward, the third row sets up.z to 4, and the last gives position 1, 2 and keeps 0 for z.
  EXPECT_TRUE(b.ReadMatrix(&out, "M"));
  EXPECT_EQ(out.right.x, 2.0f);
  EXPECT_EQ(out.right.y, 0.0f);
  EXPECT_EQ(out.forward.y, 1.0f);
  EXPECT_EQ(out.up.z, 4.0f);
  EXPECT_EQ(out.position.y, 2.0f);
  EXPECT_EQ(out.position.z, 0.0f);
}

TEST_F(TextArchiveTest, AFailedWriteKeepsTheOldFile) {
  Put("keep.txt", "Old 1\n");
  {
    ArchivePtr a(OpenFileArchive("keep.txt", 1));
    ASSERT_NE(a, nullptr);
    // Disarmed only after the scope has closed the archive, since data may reach the file as late
    // as that. The old content has to survive the whole sequence.
    plat::ArmFault(plat::Fault::kFileWrite, 1);
    a->WriteInt(2, "New");
  }
  plat::DisarmFault(plat::Fault::kFileWrite);
  EXPECT_EQ(Get("keep.txt"), "Old 1\n");
}

TEST_F(TextArchiveTest, ReadsAndWritesOnTheWrongModeDoNothing) {
  ArchivePtr w(OpenFileArchive("w.txt", 1));
  ASSERT_NE(w, nullptr);
  int32_t v = 5;
  EXPECT_FALSE(w->ReadInt(&v, "X"));
  EXPECT_FALSE(w->SkipBlock());
  char tok[4];
  EXPECT_FALSE(w->ReadToken(tok, sizeof tok));
  TextFileArchive& r = Over("X 1\n");
  r.WriteInt(3, "Y");  // ignored
  // The ignored write has not moved the reading position either, so X is still the next line.
  EXPECT_TRUE(r.ReadInt(&v, "X"));
  EXPECT_EQ(v, 1);
}

}  // namespace
