/*
 * Builds small binary placement files with IpbWriter, reads them with ReadBinaryIpl and compares
 * the loader calls that come back. The two recorders implement the loader interfaces together and
 * return themselves from the loader getters they override, so calls from file, section and record
 * level land in one list in the order they were made. IplLoadContext carries the read position
 * from a paused call to the next, and its flags choose an unsliced load or the reading of world
 * data. Time comes from a fake clock that the recorder advances per instance, which makes the
 * pauses exact. The refusal test damages one value at a time and expects a log line and a context
 * that is not started.
 */
#include "world/region/ipl_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "platform/clock_control.h"
#include "platform/log.h"
#include "tests/support/log_lines.h"
#include "tools/lib/ipb_writer.h"

using namespace IplFileFormat;

// The recorders implement several loader interfaces that share member names
// on purpose; each override is the one its interface calls.
#ifdef __clang__
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

namespace {

// Records every call as a short line; instances advance the fake clock.
struct Recorder : IplLoader,
                  SectionLoader,
                  ObjectInstanceLoader,
                  TriggerLoader,
                  PropLoader,
                  PerimeterLoader,
                  RailLoader {
  std::vector<std::string> calls;
  // Microseconds of fake time one instance costs. At 0 the recorder does not move the clock, so
  // its instances use up none of the read's time budget.
  int64_t usPerInstance = 0;

  void Begin() override { calls.push_back("begin"); }
  void SectionCount(uint32_t n) override { calls.push_back("sections " + std::to_string(n)); }
  SectionLoader* GetSectionLoader(uint32_t) override { return this; }
  void SectionDone(uint32_t i, SectionLoader*) override {
    calls.push_back("done " + std::to_string(i));
  }
  void EndOfSections() override { calls.push_back("end of sections"); }
  void Finish() override { calls.push_back("finish"); }

  void BeginSection(uint32_t tag) override {
    // The tag's first letter sits in the highest byte, so shifting down from 24 spells it in
    // reading order; the fifth element ends the string. In the file the same word is
    // little-endian, and its letters are stored backwards.
    char t[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    calls.push_back(std::string("section ") + t);
  }
  void Count(SectionKind, uint32_t n) override { calls.push_back("count " + std::to_string(n)); }
  void End(SectionKind) override { calls.push_back("end"); }
  void EndOfSection() override { calls.push_back("end of section"); }
  ObjectInstanceLoader* GetInstanceLoader(uint32_t) override { return this; }
  TriggerLoader* GetTriggerLoader(uint32_t) override { return this; }
  PropLoader* GetPropLoader(uint32_t) override { return this; }
  PerimeterLoader* GetPerimeterLoader(uint32_t) override { return this; }
  RailLoader* GetRailLoader(uint32_t) override { return this; }

  void LoadInstance(const Instance& r) override {
    calls.push_back("inst " + std::to_string(r.modelIndex));
    // The clock moves after the record is logged, so the instance that uses up the budget is
    // itself complete and counts as read.
    plat::clock::AdvanceMicroseconds(usPerInstance);
  }
  void LoadSpecialInstance(const Instance& r, uint32_t a, uint32_t b) override {
    calls.push_back("spec " + std::to_string(r.modelIndex) + " " + std::to_string(a) + " " +
                    std::to_string(b));
  }
  // The Begin overloads differ only in their parameters: this one is the trigger's, the
  // six-parameter one the perimeter's and the four-parameter one the rail's. A changed signature
  // would no longer match its interface, and override turns that into a compile error.
  void Begin(const char* name, uint32_t len, uint32_t) override {
    calls.push_back("trig " + std::string(name) + " " + std::to_string(len));
  }
  void Heading(float h) override { calls.push_back("heading " + std::to_string(int(h))); }
  // The quotes make an empty name visible in the recorded line.
  void Prop(const char* name, uint32_t len) override {
    calls.push_back("prop '" + std::string(name) + "' " + std::to_string(len));
  }
  void Begin(const char* name, uint32_t, uint32_t, float, float, uint32_t p) override {
    calls.push_back("perm " + std::string(name) + " " + std::to_string(p));
  }
  void Begin(const char* name, uint32_t, uint32_t, uint32_t p) override {
    calls.push_back("rail " + std::string(name) + " " + std::to_string(p));
  }
};

class IplFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake clock is reset before the timer is initialised, so both start from the same point
    // in each test.
    plat::clock::Reset();
    CFrameTimer::Initialise();
    // Refused files write to the log on purpose. Muting has to leave the lines searchable, because
    // the refusal test looks for its message while the log is muted.
    plat::SetLogMuted(true);
    plat::ClearLog();
  }
  void TearDown() override {
    plat::ClearLog();
    plat::SetLogMuted(false);
  }
  static IpbInstance Inst(int32_t index) {
    IpbInstance r;
    r.modelIndex = index;
    return r;
  }
};

TEST(IpbBytes, WriterMatchesHandWrittenFile) {
  IpbWriter w;
  w.BeginSection("prop");
  w.Prop("ab");
  w.EndSection();
  // The header is 19 bytes: 13 of mark, copied without the string's terminator, and 6 that stay
  // zero. The section count then starts at offset 19, the first tag at 23, its record count at 27
  // and the first record at 31. The refusal test relies on these offsets.
  std::vector<uint8_t> expected(19, 0);
  const char mark[] = "IPB placement";
  std::memcpy(expected.data(), mark, sizeof mark - 1);
  const uint8_t tail[] = {1,   0,   0,   0,    // one section
                          'p', 'o', 'r', 'p',  // "prop" as a little-endian word
                          1,   0,   0,   0,    // one record
                          2,   'a', 'b'};      // length-prefixed name
  expected.insert(expected.end(), std::begin(tail), std::end(tail));
  EXPECT_EQ(w.Bytes(), expected);
}

TEST_F(IplFileTest, InstanceSectionPausesAfterTheBudgetAndResumesAtTheNextRecord) {
  IpbWriter w;
  w.BeginSection("inst");
  for (int i = 0; i < 6; ++i) w.Instance(Inst(100 + i));
  w.EndSection();
  const std::vector<uint8_t> bytes = w.Bytes();
  Recorder rec;
  // Three milliseconds per record: after two records, 6 ms, reading goes on; after the third, 9
  // ms, it pauses.
  rec.usPerInstance = 3000;
  IplLoadContext ctx;
  ASSERT_EQ(ReadBinaryIpl(rec, bytes.data(), bytes.size(), ctx), IplReadResult::kPaused);
  EXPECT_EQ(ctx.nextRecord, 3u);  // 9 ms after the third record
  EXPECT_EQ(ctx.recordCount, 6u);
  const std::vector<std::string> first = {"begin",    "sections 1", "section inst", "count 6",
                                          "inst 100", "inst 101",   "inst 102"};
  EXPECT_EQ(rec.calls, first);
  rec.calls.clear();
  // The same context, bytes and loader are passed again, since the context holds only the
  // position. The budget starts afresh with the call: if the 9 ms already spent still counted,
  // this call would pause after one record.
  ASSERT_EQ(ReadBinaryIpl(rec, bytes.data(), bytes.size(), ctx), IplReadResult::kDone);
  const std::vector<std::string> second = {
      "inst 103",       "inst 104", "inst 105",        "end",
      "end of section", "done 0",   "end of sections", "finish"};
  // The last record ends the section, so the second call completes.
  EXPECT_EQ(rec.calls, second);
}

TEST_F(IplFileTest, SecondCallDoesNotReadTagOrCountAgain) {
  IpbWriter w;
  w.BeginSection("inst");
  for (int i = 0; i < 7; ++i) w.Instance(Inst(i));
  w.EndSection();
  const std::vector<uint8_t> bytes = w.Bytes();
  Recorder rec;
  rec.usPerInstance = 3000;
  IplLoadContext ctx;
  EXPECT_EQ(ReadBinaryIpl(rec, bytes.data(), bytes.size(), ctx), IplReadResult::kPaused);
  rec.calls.clear();
  // Four records are left. At 3 ms each the call would pause again after record 5, with record 6
  // unread, so the instances are made free to let the second call finish.
  rec.usPerInstance = 0;
  EXPECT_EQ(ReadBinaryIpl(rec, bytes.data(), bytes.size(), ctx), IplReadResult::kDone);
  const std::vector<std::string> want = {"inst 3", "inst 4",         "inst 5", "inst 6",
                                         "end",    "end of section", "done 0", "end of sections",
                                         "finish"};
  EXPECT_EQ(rec.calls, want);
}

TEST_F(IplFileTest, WholeLoadIsNotSliced) {
  IpbWriter w;
  w.BeginSection("inst");
  for (int i = 0; i < 5; ++i) w.Instance(Inst(i));
  w.EndSection();
  const std::vector<uint8_t> bytes = w.Bytes();
  Recorder rec;
  // Five records of 5 ms make 25 ms, far past the 9 ms at which a sliced read pauses, and the read
  // still finishes in one call.
  rec.usPerInstance = 5000;
  IplLoadContext ctx;
  ctx.wholeLoad = true;
  EXPECT_EQ(ReadBinaryIpl(rec, bytes.data(), bytes.size(), ctx), IplReadResult::kDone);
}

TEST_F(IplFileTest, WithoutTheDatFlagReadingStopsAtTheFirstWorldDataSection) {
  IpbWriter w;
  w.BeginSection("spec");
  w.SpecialInstance(Inst(7), 1, 2);
  w.EndSection();
  // A section with an unknown tag and no count. The reader has to go straight on to the next tag;
  // reading a count here would consume the letters of the trigger section.
  w.BareSection("zzzz");
  w.BeginSection("trig");
  IpbTrigger t;
  t.name = "gate";
  w.Trigger(t);
  w.EndSection();
  w.BeginSection("prop");
  w.Prop("");
  w.EndSection();
  const std::vector<uint8_t> bytes = w.Bytes();
  Recorder rec;
  IplLoadContext ctx;
  // Stopping early is a success, not a refusal. The trigger section is opened and closed without
  // its count being read, and the prop section after it is never opened, though the reported
  // section count is still 4.
  EXPECT_EQ(ReadBinaryIpl(rec, bytes.data(), bytes.size(), ctx), IplReadResult::kDone);
  const std::vector<std::string> want = {
      "begin",  "sections 4",     "section spec",   "count 1",      "spec 7 1 2",
      "end",    "end of section", "done 0",         "section zzzz", "end of section",
      "done 1", "section trig",   "end of section", "done 2",       "end of sections",
      "finish"};
  EXPECT_EQ(rec.calls, want);

  // With the flag every section is read; a name of length 0 is empty.
  Recorder all;
  IplLoadContext dat;
  dat.worldData = true;
  EXPECT_EQ(ReadBinaryIpl(all, bytes.data(), bytes.size(), dat), IplReadResult::kDone);
  const std::vector<std::string> tail = {
      "section trig", "count 1",         "trig gate 4", "heading 0", "end", "end of section",
      "done 2",       "section prop",    "count 1",     "prop '' 0", "end", "end of section",
      "done 3",       "end of sections", "finish"};
  // Fewer calls than the tail has would make the subtraction below step back past the start of the
  // list, so the test stops here instead.
  ASSERT_GE(all.calls.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(all.calls.end() - static_cast<std::ptrdiff_t>(tail.size()),
                                     all.calls.end()),
            tail);
}

TEST_F(IplFileTest, BadFilesAreRefusedAtTheBadValue) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Ten bytes cannot hold even the 19-byte header.
  cases.push_back({"short header", std::vector<uint8_t>(10, 0)});
  {
    IpbWriter w;
    w.BeginSection("inst");
    w.Instance(Inst(1));
    w.EndSection();
    std::vector<uint8_t> b = w.Bytes();
    b[19] = 0xFF;  // section count far beyond the bytes
    cases.push_back({"section count", b});
    // A fresh copy of the good file, so each case has one damaged value and cannot be refused for
    // the previous one.
    b = w.Bytes();
    b[27] = 0x40;  // record count of 0x40000001
    cases.push_back({"record count", b});
    b = w.Bytes();
    // One byte short: the count is right, but the last record no longer fits.
    b.resize(b.size() - 1);
    cases.push_back({"truncated record", b});
  }
  {
    IpbWriter w;
    w.BeginSection("perm");
    w.Perimeter("p", 0, 0.0f, 0.0f, {});
    w.EndSection();
    std::vector<uint8_t> b = w.Bytes();
    // The record starts at 31 with a length byte and one letter, followed by three four-byte
    // values, so the point count occupies 45 to 48. Its second byte set to 0x10 gives 0x1000.
    b[46] = 0x10;  // point count of 4,096 beyond the bytes
    cases.push_back({"point count", b});
  }
  {
    IpbWriter w;
    w.BeginSection("prop");
    w.Prop("abc");
    w.EndSection();
    std::vector<uint8_t> b = w.Bytes();
    // Offset 31 is the length byte of the first name, which claims 200 characters where 3 follow.
    b[31] = 200;  // name length beyond the bytes
    cases.push_back({"name length", b});
  }
  for (const Case& c : cases) {
    // Cleared for each case, so an earlier case's message cannot satisfy the check below.
    plat::ClearLog();
    Recorder rec;
    IplLoadContext ctx;
    // Without this flag the reader would stop at the perimeter and prop sections before it reached
    // their bad values.
    ctx.worldData = true;
    // A copy that holds just the case's bytes: a read past the end then leaves the vector's
    // contents, where a memory checker can notice it.
    std::vector<uint8_t> exact(c.bytes);
    EXPECT_EQ(ReadBinaryIpl(rec, exact.data(), exact.size(), ctx), IplReadResult::kRefused)
        << c.what;
    EXPECT_TRUE(LogMentions("IPL: file refused")) << c.what;
    // A refusal leaves the context unstarted, so it does not look like a paused read waiting to be
    // resumed.
    EXPECT_FALSE(ctx.started) << c.what;
  }
}

TEST_F(IplFileTest, PerimeterAndRailCountsReachTheirLoaders) {
  IpbWriter w;
  w.BeginSection("perm");
  // The perimeter's count is of single floats, so these six arrive as 6. The rail's is of points
  // with three coordinates, so its six floats arrive as 2.
  w.Perimeter("yard", 1, 2.0f, 3.0f, {0, 0, 1, 0, 1, 1});
  w.EndSection();
  w.BeginSection("rail");
  w.Rail("line", 0, {0, 0, 0, 1, 1, 1});
  w.EndSection();
  const std::vector<uint8_t> bytes = w.Bytes();
  Recorder rec;
  IplLoadContext ctx;
  ctx.worldData = true;
  EXPECT_EQ(ReadBinaryIpl(rec, bytes.data(), bytes.size(), ctx), IplReadResult::kDone);
  // Only the presence of the two lines is checked, not their place among the other calls.
  EXPECT_NE(std::find(rec.calls.begin(), rec.calls.end(), "perm yard 6"), rec.calls.end());
  EXPECT_NE(std::find(rec.calls.begin(), rec.calls.end(), "rail line 2"), rec.calls.end());
}

}  // namespace

namespace {
struct SubRecorder : IplLoader,
                     SectionLoader,
                     PointLoader,
                     PathLoader,
                     PathPointsLoader,
                     PoiLoader,
                     PoiPointsLoader {
  // Section starts, counts and ends are not overridden here, so the list holds sub-loader calls
  // alone.
  std::vector<std::string> calls;
  SectionLoader* GetSectionLoader(uint32_t) override { return this; }
  PointLoader* GetPointLoader(uint32_t) override { return this; }
  PathLoader* GetPathLoader(uint32_t) override { return this; }
  PoiLoader* GetPoiLoader(uint32_t) override { return this; }
  void Begin(const char* name, uint32_t, uint32_t value) override {
    calls.push_back("point " + std::string(name) + " " + std::to_string(value));
  }
  // Takes a few entries from different places in the record instead of all of them. The expected
  // line n2n4n6 14 changes if a field before them is read with the wrong length.
  void Data(const PointData& d) override {
    calls.push_back(std::string("data ") + d.names[0] + d.names[2] + d.names2[1] + " " +
                    std::to_string(d.five[4]));
  }
  void Begin(const char* name, uint32_t, uint32_t, uint32_t, uint32_t p) override {
    calls.push_back("path " + std::string(name) + " " + std::to_string(p));
  }
  PathPointsLoader* GetPathPointsLoader(uint32_t) override { return this; }
  // Records only the last of the three values. The lane's two points end on 8 and 17, nine apart,
  // so a point read too short or too long would shift the second number.
  void Third(const uint32_t (&v)[3]) override { calls.push_back("third " + std::to_string(v[2])); }
  void Begin(const char* name, uint32_t, uint32_t, uint32_t p) override {
    calls.push_back("pois " + std::string(name) + " " + std::to_string(p));
  }
  PoiPointsLoader* GetPoiPointsLoader(uint32_t) override { return this; }
  // The array size is part of the parameter type, so index 13 is the last value. Seeing 13 there
  // shows that the whole run was read in step.
  void Values(const uint32_t (&v)[14]) override {
    calls.push_back("values " + std::to_string(v[13]));
  }
};

TEST_F(IplFileTest, PointsPathsAndPoisReachTheirSubLoaders) {
  IpbWriter w;
  w.BeginSection("pont");
  w.PointRecord("spot", 5, {1, 2, 3});
  w.EndSection();
  w.BeginSection("pthx");
  w.Path("lane", 0, 0, 2);
  w.EndSection();
  w.BeginSection("pois");
  w.PoiList("shops", 0, 1);
  w.EndSection();
  const std::vector<uint8_t> bytes = w.Bytes();
  SubRecorder rec;
  IplLoadContext ctx;
  ctx.worldData = true;
  ASSERT_EQ(ReadBinaryIpl(rec, bytes.data(), bytes.size(), ctx), IplReadResult::kDone);
  // The calls nest: a point's data follows its own Begin, and the path's two points come before
  // the next section's list.
  const std::vector<std::string> want = {"point spot 5", "data n2n4n6 14", "path lane 2", "third 8",
                                         "third 17",     "pois shops 1",   "values 13"};
  EXPECT_EQ(rec.calls, want);
}
}  // namespace
