// A cutscene's files read from their bytes: names and facial weight sets,
// chunks in their order inside the load buffer, subtitle lines and the
// separate-file name list; every table limit refused with a log line.
#include "story/cutscenes/cutscene_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "tests/support/case_names.h"
#include "tools/lib/cutscene_file_writer.h"

namespace {

// Copies the characters only, with no terminator, so text chunks hold exactly what the test spells
// out.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Every test starts with an empty log, because many of them check the exact number of lines
// logged.
class CutsceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    // Muting does not stop the counting: the refusal tests still read their lines back through
    // LogLineCount and RecentLogLines.
    plat::ClearLog();
  }
  void TearDown() override { plat::SetLogMuted(false); }
};

TEST_F(CutsceneFileTest, WriterMatchesTheOneFileLayoutByteForByte) {
  // The name count is four bytes, low byte first, and each name then fills a 64-byte field padded
  // with zeros. One name therefore ends at byte 68.
  std::vector<uint8_t> expected = {0x01, 0x00, 0x00, 0x00, 'C', 'S', '_', 'P', 'L', 'A', 'Y'};
  expected.resize(4 + 64, 0);
  // A chunk starts with a four-byte tag, zero included, and a 64-byte name field, so its size
  // starts at byte 4 + 64 + 4 + 64 = 136. Two bytes of data bring the file to 142.
  const std::vector<uint8_t> tag = {'D', 'A', 'T', 0, 'c', 'a', 'm'};
  expected.insert(expected.end(), tag.begin(), tag.end());
  expected.resize(4 + 64 + 4 + 64, 0);
  for (uint8_t b : {0x02, 0x00, 0x00, 0x00, 0xAB, 0xCD}) expected.push_back(b);
  const std::vector<uint8_t> bytes = BuildCutsceneFile({"CS_PLAY"}, {{"DAT", "cam", {0xAB, 0xCD}}});
  EXPECT_EQ(bytes, expected);

  CutsceneOneFile file;
  // Parsing the hand-written bytes rather than the writer's keeps the reader's check independent
  // of the writer.
  ASSERT_TRUE(ParseCutsceneFile(expected.data(), expected.size(), &file, "golden"));
  ASSERT_EQ(file.names.size(), 1u);
  EXPECT_EQ(file.names[0], "CS_PLAY");
  ASSERT_EQ(file.chunks.size(), 1u);
  EXPECT_EQ(file.chunks[0].kind, CutsceneChunkKind::Dat);
  EXPECT_EQ(file.chunks[0].name, "cam");
  EXPECT_EQ(file.chunks[0].size, 2u);
  // The pointer is compared, not the bytes: a chunk's data points into the caller's buffer and is
  // not copied. The buffer must outlive the parsed file.
  EXPECT_EQ(file.chunks[0].data, expected.data() + expected.size() - 2);
}

TEST_F(CutsceneFileTest, FacialSetsMarkTheObjectsTheyStartAndNamesAreLowerCased) {
  std::vector<CutsceneObjectInfo> objects;
  // Four names give three objects. "f_a" adds none of its own but sets the facial flag on "a", the
  // object before it.
  ASSERT_TRUE(BuildCutsceneObjects({"A", "f_a", "b", "CS_Play_w"}, &objects, "names"));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].name, "a");
  EXPECT_TRUE(objects[0].hasFacialWeights);
  EXPECT_EQ(objects[1].name, "b");
  EXPECT_FALSE(objects[1].hasFacialWeights);
  // Names are lower-cased except for a closing "_w", which comes out as "_W", so the wide variant
  // of an object keeps a distinct name.
  EXPECT_EQ(objects[2].name, "cs_play_W");
}

TEST_F(CutsceneFileTest, ChunksComeInOrderAndHierarchiesAndModelsRepeat) {
  // The tags come in the order subtitles, hierarchies, models, data. Hierarchies and models may
  // repeat as long as each kind stays together.
  const std::vector<uint8_t> bytes = BuildCutsceneFile({"a"}, {{"SUB", "s", Bytes("x\n{1}{2}K\n")},
                                                               {"HXD", "a.hxd", {1}},
                                                               {"HXD", "b.hxd", {2}},
                                                               {"MXD", "a.mxd", {3, 4}},
                                                               {"MXD", "b.mxd", {}},
                                                               {"DAT", "cam", {5}}});
  CutsceneOneFile file;
  ASSERT_TRUE(ParseCutsceneFile(bytes.data(), bytes.size(), &file, "order"));
  ASSERT_EQ(file.chunks.size(), 6u);
  EXPECT_EQ(file.chunks[2].name, "b.hxd");
  // The second model has no bytes. A chunk of size zero is accepted and still takes its place in
  // the list.
  EXPECT_EQ(file.chunks[4].size, 0u);
  EXPECT_EQ(plat::LogLineCount(), 0u);
}

// One malformed file and a piece of the message it must cause. The text is matched as a substring,
// so the rest of the log line may be reworded freely.
struct BadCutsceneCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* logged;
};
class BadCutsceneFileTest : public CutsceneFileTest,
                            public ::testing::WithParamInterface<BadCutsceneCase> {};

// Exactly one line is demanded, so a refusal must stop at the first fault it finds and not report
// the same file twice.
TEST_P(BadCutsceneFileTest, IsRefusedWithALogLine) {
  const BadCutsceneCase& c = GetParam();
  CutsceneOneFile file;
  EXPECT_FALSE(ParseCutsceneFile(c.bytes.data(), c.bytes.size(), &file, "bad"));
  ASSERT_EQ(plat::LogLineCount(), 1u);
  EXPECT_NE(plat::RecentLogLines().back().find(c.logged), std::string::npos)
      << plat::RecentLogLines().back();
}

std::vector<uint8_t> ChunkPastTheBuffer() {
  std::vector<uint8_t> b = BuildCutsceneFile({"a"}, {{"DAT", "cam", {1, 2, 3}}});
  // The file ends with a four-byte size and three bytes of data, so the low byte of the size lies
  // seven bytes from the end.
  b[b.size() - 7] = 4;  // claims one byte more than there is
  return b;
}
// Each chunk is well formed by itself, which leaves their number, one over the limit of ten, as
// the reason for refusal.
std::vector<uint8_t> ElevenHierarchies() {
  std::vector<CutsceneChunkSpec> chunks(11, CutsceneChunkSpec{"HXD", "h", {0}});
  return BuildCutsceneFile({"a"}, chunks);
}
std::vector<uint8_t> SixtyOneNames() {
  return BuildCutsceneFile(std::vector<std::string>(61, "n"), {});
}
// A small valid file grown with zeros to one byte over the limit, so its length is tested and not
// its chunks.
std::vector<uint8_t> TooBig() {
  std::vector<uint8_t> b = BuildCutsceneFile({"a"}, {{"DAT", "cam", {}}});
  b.resize(kCutsceneLoadBufferBytes + 1, 0);
  return b;
}

// Cases built by hand stop at a chosen place. "NamesPastTheEnd" announces two names, which need
// 128 bytes, and holds one byte. "ShortChunkHeader" has no names and four bytes of tag where a
// header takes 4 + 64 + 4 = 72. The "unexpected" cases cover a tag that is not known, a known one
// that comes too late and a subtitle chunk that comes twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCutsceneFileTest,
    ::testing::Values(
        BadCutsceneCase{"Empty", {}, "too short"},
        BadCutsceneCase{"SixtyOneNames", SixtyOneNames(), "61 names"},
        BadCutsceneCase{"NamesPastTheEnd", {2, 0, 0, 0, 'a'}, "run past"},
        BadCutsceneCase{"ChunkPastTheBuffer", ChunkPastTheBuffer(), "114688-byte buffer"},
        BadCutsceneCase{"LargerThanTheBuffer", TooBig(), "load buffer"},
        BadCutsceneCase{"ElevenHierarchies", ElevenHierarchies(), "more than 10 hierarchies"},
        BadCutsceneCase{"ModelBeforeHierarchy",
                        BuildCutsceneFile({}, {{"MXD", "m", {}}, {"HXD", "h", {}}}), "unexpected"},
        BadCutsceneCase{"TwoSubtitleChunks",
                        BuildCutsceneFile({}, {{"SUB", "s", {}}, {"SUB", "s", {}}}), "unexpected"},
        BadCutsceneCase{"UnknownTag", BuildCutsceneFile({}, {{"XYZ", "s", {}}}), "unexpected"},
        BadCutsceneCase{"ShortChunkHeader", {0, 0, 0, 0, 'S', 'U', 'B', 0}, "chunk header"}),
    CaseName());

TEST_F(CutsceneFileTest, MoreThanThirtyObjectsAreRefused) {
  std::vector<std::string> names;
  // obj0 to obj30 are 31 objects, one more than allowed.
  for (int i = 0; i < 31; ++i) names.push_back("obj" + std::to_string(i));
  names.push_back("f_obj1");
  std::vector<CutsceneObjectInfo> objects;
  EXPECT_FALSE(BuildCutsceneObjects(names, &objects, "many"));
  // A refusal leaves the list empty, not filled with the first thirty.
  EXPECT_TRUE(objects.empty());
  ASSERT_EQ(plat::LogLineCount(), 1u);
  // Without obj0 there are 30 objects and one facial set, 31 names in all. This passes, so the
  // limit counts objects and not names.
  names.erase(names.begin());
  EXPECT_TRUE(BuildCutsceneObjects(names, &objects, "thirty"));
  EXPECT_EQ(objects.size(), 30u);
}

TEST_F(CutsceneFileTest, SubtitleLinesAfterTheFirstUpToAnEmptyLine) {
  // The writer puts a line of its own before the subtitles, and the reader skips it. After the two
  // real lines come one that does not match, the empty line that ends the reading, and a subtitle
  // behind it that must not appear.
  const std::string text = BuildCutsceneSubtitles({{0, 45, "CUT_A"}, {45, 90, "CUT_B"}}) +
                           "not a subtitle\n\n{1}{2}AFTER\n";
  std::vector<CutsceneSubtitle> subs;
  ASSERT_TRUE(ParseCutsceneSubtitles(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                     &subs, "subs"));
  // Two subtitles and the zero record make three. Dropping the unmatched line instead would change
  // the index of every subtitle after it.
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[1].startFrame, 45);
  EXPECT_EQ(subs[1].endFrame, 90);
  EXPECT_STREQ(subs[1].key, "CUT_B");
  EXPECT_EQ(subs[2].endFrame, 0) << "a line that does not match leaves a zero record";
  EXPECT_STREQ(subs[2].key, "");
}

// 23 characters is the longest key taken, and one more refuses the whole text instead of cutting
// the key short.
TEST_F(CutsceneFileTest, ASubtitleKeyOfMoreThan23CharactersIsRefused) {
  const std::string ok = BuildCutsceneSubtitles({{0, 1, std::string(23, 'K')}});
  const std::string bad = BuildCutsceneSubtitles({{0, 1, std::string(24, 'K')}});
  std::vector<CutsceneSubtitle> subs;
  EXPECT_TRUE(
      ParseCutsceneSubtitles(reinterpret_cast<const uint8_t*>(ok.data()), ok.size(), &subs, "ok"));
  EXPECT_EQ(std::string(subs[0].key), std::string(23, 'K'));
  EXPECT_FALSE(ParseCutsceneSubtitles(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(),
                                      &subs, "bad"));
  // The list still held the good subtitle from the call before, so this shows that a failed parse
  // empties it.
  EXPECT_TRUE(subs.empty());
  ASSERT_EQ(plat::LogLineCount(), 1u);
  EXPECT_NE(plat::RecentLogLines().back().find("23 characters"), std::string::npos);
}

// The first line holds the count and each name has a line of its own. Case and the "f_" prefix are
// kept here, since BuildCutsceneObjects is what interprets them.
TEST_F(CutsceneFileTest, TheNameListGivesItsCountOfNames) {
  const std::string text = BuildCutsceneNames({"CS_PLAY", "f_CS_PLAY", "prop"});
  std::vector<std::string> names;
  ASSERT_TRUE(ParseCutsceneNames(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &names,
                                 "inf"));
  EXPECT_EQ(names, (std::vector<std::string>{"CS_PLAY", "f_CS_PLAY", "prop"}));
  // Three names are announced and two follow, so the list is refused rather than returned short.
  const std::string shortList = "3\na\nb\n";
  EXPECT_FALSE(ParseCutsceneNames(reinterpret_cast<const uint8_t*>(shortList.data()),
                                  shortList.size(), &names, "short"));
  const std::string many = "61\n";
  EXPECT_FALSE(ParseCutsceneNames(reinterpret_cast<const uint8_t*>(many.data()), many.size(),
                                  &names, "many"));
  // The two refusals log one line each and the good list logs none.
  EXPECT_EQ(plat::LogLineCount(), 2u);
}

}  // namespace
