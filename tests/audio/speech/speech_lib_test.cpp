/*
 * Tests the speech library alone, first the byte layout of its database and then how it picks
 * lines and queues requests. The fixture replaces the library's outside world with captureless
 * lambdas, which share their state with the tests through static members. A test writes packages
 * with Load, submits requests, calls Update and reads the samples that the play callback recorded.
 * Because the statics outlive each fixture object, SetUp has to put them back before the library
 * is used.
 */
#include "audio/speech/speech_lib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/streams/sound_stream.h"
#include "platform/log.h"
#include "tools/lib/speech_db_writer.h"

namespace {

// One package written out by hand: count 1; event 7, two lines, the
// run-time bytes, flags 0x04; lines (voice 3, group 1, sample 10) and
// (voice 4, group 0, sample 0x0102).
const Bytes kHandDatabase = {
    0x01, 0x00, 0x00, 0x00,                          //
    0x07, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00, 0x00,  //
    0x03, 0x01, 0x0A, 0x00,                          //
    0x04, 0x00, 0x02, 0x01,
};

// The writer's output is compared with bytes written by hand, and the parser then reads those same
// bytes, so a matching mistake in writer and parser cannot cancel out. Sample 0x0102 has two
// different bytes, stored as 0x02 then 0x01, so a swapped byte order would show.
TEST(SpeechDatabase, TheWriterAndTheHandBytesAgree) {
  SpeechPackage p;
  p.event = 7;
  p.flags = kSpeechStartAgain;
  p.lines = {{3, 1, 10}, {4, 0, 0x0102}};
  EXPECT_EQ(WriteSpeechDatabase({p}), kHandDatabase);
  std::vector<SpeechPackage> read;
  std::string why;
  ASSERT_TRUE(ParseSpeechDatabase(kHandDatabase.data(), kHandDatabase.size(), &read, &why));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].event, 7);
  EXPECT_EQ(read[0].flags, kSpeechStartAgain);
  ASSERT_EQ(read[0].lines.size(), 2u);
  EXPECT_EQ(read[0].lines[1].sample, 0x0102);
}

struct BadDb {
  const char* name;
  Bytes bytes;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const BadDb& c, std::ostream* os) { *os << c.name; }
class BadSpeechDatabase : public ::testing::TestWithParam<BadDb> {};
// A refusal has three parts: a false result, a reason in the string and an empty output vector.
// The last matters for SecondPackageMissing, where the first package is complete and could be read
// before the error is met.
TEST_P(BadSpeechDatabase, IsRefused) {
  std::vector<SpeechPackage> read;
  std::string why;
  EXPECT_FALSE(ParseSpeechDatabase(GetParam().bytes.data(), GetParam().bytes.size(), &read, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(read.empty());
}
// CountOverruns claims 65535 packages with three bytes behind the count. LinesPastTheEnd drops one
// byte, so the last line's sample keeps only its low half.
INSTANTIATE_TEST_SUITE_P(Cases, BadSpeechDatabase,
                         ::testing::Values(BadDb{"Empty", {}},
                                           BadDb{"CountOverruns", {0xFF, 0xFF, 0, 0, 1, 2, 3}},
                                           BadDb{"LinesPastTheEnd", Bytes(kHandDatabase.begin(),
                                                                          kHandDatabase.end() - 1)},
                                           BadDb{"SecondPackageMissing",
                                                 [] {
                                                   Bytes b = kHandDatabase;
                                                   b[0] = 2;
                                                   return b;
                                                 }()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A library over a database of the test's own, with a scripted random
// sequence, a hand-driven clock and a recording player.
class SpeechLibTest : public ::testing::Test {
 protected:
  static inline Bytes s_db;
  static inline std::vector<int32_t> s_random;
  // Counts draws and is wrapped by the script's length when used, so a short script repeats for as
  // long as the library asks.
  static inline size_t s_randomAt = 0;
  static inline int32_t s_now = 0;
  static inline std::vector<int32_t> s_played;
  // 0 lets a queued request play; the tests set 1 to hold requests in the queue across an Update.
  static inline int32_t s_canPlay = 0;
  static inline int s_completions = 0;

  SpeechLib lib_;
  void SetUp() override {
    s_random.clear();
    s_randomAt = 0;
    s_now = 0;
    s_played.clear();
    s_canPlay = 0;
    s_completions = 0;
    // The stream manager is shared by the whole process and one test suspends it, so each test
    // starts by resetting it.
    cSNDStreamManager::Get().Reset();
    SpeechLib::Callbacks c;
    c.load = [](const char*, uint8_t* buffer, uint32_t capacity, int32_t) -> int32_t {
      if (s_db.size() > capacity) return -1;
      std::memcpy(buffer, s_db.data(), s_db.size());
      return static_cast<int32_t>(s_db.size());
    };
    // The remainder keeps a scripted number inside 0 to n - 1: with the script {0, 1} and n = 2
    // the draws run 0, 1, 0, 1. Scripted numbers must not be negative, and an empty script draws 0
    // each time.
    c.random = [](int32_t n) -> int32_t {
      const int32_t r = s_random.empty() ? 0 : s_random[s_randomAt++ % s_random.size()];
      return r % n;
    };
    c.clock = []() -> int32_t { return s_now; };
    c.play = [](const SpeechRequest&, int32_t sample, const char*, SpeechUserRecord*) -> int32_t {
      s_played.push_back(sample);
      return 0;
    };
    c.canPlay = [](const SpeechRequest&, SpeechUserRecord*) -> int32_t { return s_canPlay; };
    lib_.SetCallbacks(c);
  }
  // The order matters: the load callback copies s_db, so the bytes must be written before
  // LoadDatabase runs. A failed ASSERT here returns from this helper only, and the calling test
  // goes on.
  void Load(const std::vector<SpeechPackage>& packages) {
    s_db = WriteSpeechDatabase(packages);
    ASSERT_TRUE(lib_.LoadDatabase(kSpeechDatabaseFile));
    lib_.BuildEventTable();
  }
  // Only these four properties are set. The control bits keep the defaults of SpeechRequest, which
  // the removal test relies on.
  static SpeechRequest Request(int32_t event, int32_t voice, int32_t priority = 10,
                               int32_t group = 0) {
    SpeechRequest r;
    r.SetEvent(event);
    r.SetVoice(voice);
    r.SetPriority(priority);
    r.SetLineGroup(group);
    return r;
  }
  static SpeechPackage Package(uint16_t event, std::vector<SpeechSample> lines, uint8_t flags = 0) {
    SpeechPackage p;
    p.event = event;
    p.flags = flags;
    p.lines = std::move(lines);
    return p;
  }
  // Submits and plays one request at once; the sample played or the error.
  int32_t SayNow(const SpeechRequest& r) {
    // Errors and samples share one return value, so callers compare with exact numbers. Reading
    // back() needs a line to have been played, so s_canPlay must be 0 and no other request may be
    // waiting ahead of this one.
    SpeechUserRecord user;
    const int32_t error = lib_.Submit(r, &user);
    if (error) return error;
    lib_.Update();
    return s_played.back();
  }
};

TEST_F(SpeechLibTest, ThreeMatchingLinesNeverRepeatTheLastChoice) {
  Load({Package(5, {{1, 0, 11}, {1, 0, 12}, {1, 0, 13}, {2, 0, 14}}, kSpeechStartAgain)});
  // The script offers the same index twice running in several places, which would repeat a line if
  // the last choice were not checked. Twelve calls on three lines also use them all up several
  // times, so the rule has to hold across each fresh start.
  s_random = {0, 0, 1, 1, 0, 2, 2, 1};
  int32_t last = -1;
  for (int i = 0; i < 12; ++i) {
    const int32_t sample = SayNow(Request(5, 1));
    ASSERT_GE(sample, 11) << i;
    ASSERT_LE(sample, 13) << i;
    EXPECT_NE(sample, last) << i;
    last = sample;
  }
}

TEST_F(SpeechLibTest, UsedUpLinesRepeatTheFirstOrStartAgainByTheFlag) {
  Load({Package(5, {{1, 0, 11}, {1, 0, 12}}),
        Package(6, {{1, 0, 21}, {1, 0, 22}}, kSpeechStartAgain)});
  // The last index starts at 0, so a first draw of line 0 is drawn again.
  s_random = {0, 1};
  // Draw 0 equals the starting last index and is thrown away, then draw 1 picks the second line,
  // sample 12. That leaves sample 11 as the only unplayed line for the next call.
  EXPECT_EQ(SayNow(Request(5, 1)), 12);
  EXPECT_EQ(SayNow(Request(5, 1)), 11);
  // Both played: the first played line answers and nothing is marked.
  EXPECT_EQ(SayNow(Request(5, 1)), 11);
  EXPECT_EQ(SayNow(Request(6, 1)), 22);
  EXPECT_EQ(SayNow(Request(6, 1)), 21);
  // Start again: the played bits go and a line other than the last is chosen.
  EXPECT_EQ(SayNow(Request(6, 1)), 22);
  // Sample 21 was played one call earlier, so a false answer here proves that starting again
  // cleared its played bit.
  EXPECT_FALSE(lib_.Played(21));
}

TEST_F(SpeechLibTest, SubmissionErrors) {
  Load({Package(5, {{1, 0, 11}}), Package(8, {})});
  SpeechUserRecord user;
  EXPECT_EQ(lib_.Submit(Request(6, 1), &user), kSpeechNoPackage);      // no package
  EXPECT_EQ(lib_.Submit(Request(8, 1), &user), kSpeechNoPackage);      // empty package
  EXPECT_EQ(lib_.Submit(Request(5, 2), &user), kSpeechNoLine);         // no line of that voice
  EXPECT_EQ(lib_.Submit(Request(5, 1, 10, 3), &user), kSpeechNoLine);  // nor that group
  EXPECT_EQ(lib_.Submit(Request(kSpeechEventAny, 1), &user), 0);       // no line needed
  lib_.Disable();
  EXPECT_EQ(lib_.Submit(Request(5, 1), &user), kSpeechDisabled);
  // The request for any event was accepted above, so a count of 0 shows that disabling also
  // empties the queue. The loop below needs that empty queue to fit exactly kSpeechQueueSize
  // requests.
  EXPECT_EQ(lib_.QueuedCount(), 0);
  lib_.Enable();
  for (int i = 0; i < kSpeechQueueSize; ++i)
    ASSERT_EQ(lib_.Submit(Request(kSpeechEventAny, 1), &user), 0);
  EXPECT_EQ(lib_.Submit(Request(kSpeechEventAny, 1), &user), kSpeechQueueFull);
}

TEST_F(SpeechLibTest, EqualPrioritiesPlayOldestFirstAndAHigherOneJumpsTheQueue) {
  Load({Package(5, {{1, 0, 11}}), Package(6, {{2, 0, 21}}), Package(7, {{3, 0, 31}})});
  SpeechUserRecord a, b, c;
  s_canPlay = 1;  // nothing may play yet
  ASSERT_EQ(lib_.Submit(Request(5, 1, 10), &a), 0);
  ASSERT_EQ(lib_.Submit(Request(6, 2, 10), &b), 0);
  lib_.Update();
  EXPECT_TRUE(s_played.empty());
  s_canPlay = 0;
  lib_.Update();
  EXPECT_EQ(s_played, (std::vector<int32_t>{11}));
  // The request of voice 2 is still waiting at priority 10, since one Update started just one
  // line. The newcomer at 20 is played before it, giving 31 and not 21.
  ASSERT_EQ(lib_.Submit(Request(7, 3, 20), &c), 0);
  lib_.Update();
  EXPECT_EQ(s_played, (std::vector<int32_t>{11, 31}));
}

TEST_F(SpeechLibTest, AnExpiredRequestIsDroppedAndItsCompletionCalled) {
  Load({Package(5, {{1, 0, 11}})});
  SpeechRequest r = Request(5, 1);
  // Submitted at clock 0, the request survives the Update at 499 and is dropped at 500, so
  // reaching the limit is enough. Playing is held back meanwhile, which leaves expiry as the only
  // way out of the queue.
  r.timeout = 500;
  r.completion = [](CEntity*, void*) {
    ++s_completions;
    return true;
  };
  SpeechUserRecord user;
  user.inUse = 1;
  ASSERT_EQ(lib_.Submit(r, &user), 0);
  s_now = 499;
  s_canPlay = 1;
  lib_.Update();
  EXPECT_EQ(lib_.QueuedCount(), 1);
  s_now = 500;
  lib_.Update();
  EXPECT_EQ(lib_.QueuedCount(), 0);
  EXPECT_EQ(s_completions, 1);
  // The test set this mark by hand before submitting, so a 0 here shows that dropping the request
  // also frees its user record.
  EXPECT_EQ(user.inUse, 0);
  EXPECT_TRUE(s_played.empty());
}

TEST_F(SpeechLibTest, NothingPlaysWhileTheStreamsAreSuspended) {
  Load({Package(5, {{1, 0, 11}})});
  SpeechUserRecord user;
  ASSERT_EQ(lib_.Submit(Request(5, 1), &user), 0);
  cSNDStreamManager::Get().Init();
  // The can-play callback still answers 0, so the suspended streams are the only thing holding the
  // line. The request stays queued and plays on the first Update after the reset lifts the
  // suspension.
  cSNDStreamManager::Get().SuspendForTransition(true);
  lib_.Update();
  EXPECT_TRUE(s_played.empty());
  EXPECT_EQ(lib_.QueuedCount(), 1);
  cSNDStreamManager::Get().Reset();
  lib_.Update();
  EXPECT_EQ(s_played.size(), 1u);
}

TEST_F(SpeechLibTest, RemovalsFindAndForget) {
  Load({Package(5, {{1, 0, 11}, {2, 1, 12}})});
  SpeechUserRecord a, b;
  s_canPlay = 1;
  SpeechRequest r = Request(5, 1);
  r.controlB |= 0x20;
  ASSERT_EQ(lib_.Submit(r, &a), 0);
  ASSERT_EQ(lib_.Submit(Request(5, 2, 10, 1), &b), 0);
  EXPECT_TRUE(lib_.FindQueued(nullptr, 0, 5, 1));
  EXPECT_FALSE(lib_.FindQueued(nullptr, 0, 6, -1));
  EXPECT_TRUE(lib_.HasLinesFor(5, 2));
  EXPECT_FALSE(lib_.HasLinesFor(5, 3));
  lib_.RemoveSpeaker(1, 2, -1);  // mode 2 wants bit 7 of B: the default has it
  EXPECT_EQ(lib_.QueuedCount(), 1);
  lib_.RemoveLine(2, 5, -1);
  EXPECT_EQ(lib_.QueuedCount(), 0);
}

}  // namespace
