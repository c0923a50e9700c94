/*
 * Drives a sector reader through its public calls, on temporary images whose bytes follow from
 * sector and offset, so a buffer shows where its data came from. A test asks for a run with
 * CdStreamRead, waits with CdStreamSync or polls CdStreamGetStatus, then compares the buffer. A
 * hook runs as a read begins; together with Gate and CdStreamHoldReader it freezes the threads in
 * states that would otherwise pass too quickly to check. Reader, hook, log and data root are
 * shared by the process, so the fixture resets them around each test.
 */
#include "app/core/cd_stream.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths_control.h"
#include "platform/faults.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"

namespace {

// Sectors 0 to 127 exist: a run of 4 from 124 just fits, and one from 126 does not.
constexpr uint32_t kImageSectors = 128;

// The sum is cut to one byte: sector 1 starts with 132, sector 2 with 263 - 256 = 7. As 131 is
// odd, sectors less than 256 apart differ at the same offset, so no two sectors of the image can
// be confused.
uint8_t Expected(uint32_t sector, size_t byte) {
  return static_cast<uint8_t>(sector * 131u + byte * 7u + 1u);
}

std::vector<uint8_t> PatternBytes(uint32_t sectors) {
  std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * kCdSectorSize);
  for (uint32_t s = 0; s < sectors; ++s)
    for (size_t j = 0; j < kCdSectorSize; ++j)
      bytes[s * size_t{kCdSectorSize} + j] = Expected(s, j);
  return bytes;
}

// True when `buffer` holds sectors first..first+count-1 of the pattern.
bool HoldsSectors(const std::vector<uint8_t>& buffer, uint32_t first, uint32_t count) {
  // A buffer too small for the run counts as a mismatch and is not read past its end. A count of
  // zero holds for any buffer.
  if (buffer.size() < static_cast<size_t>(count) * kCdSectorSize) return false;
  for (uint32_t s = 0; s < count; ++s)
    for (size_t j = 0; j < kCdSectorSize; ++j)
      if (buffer[s * size_t{kCdSectorSize} + j] != Expected(first + s, j)) return false;
  return true;
}

// Works only on buffers made by Fresh, whose filler it looks for: one byte written with another
// value is enough to fail. An empty buffer counts as untouched.
bool Untouched(const std::vector<uint8_t>& buffer) {
  for (uint8_t b : buffer)
    if (b != 0xCD) return false;
  return true;
}

std::vector<uint8_t> Fresh(uint32_t sectors) {
  return std::vector<uint8_t>(static_cast<size_t>(sectors) * kCdSectorSize, 0xCD);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Missing parent folders are made first, as opening the stream would not create them. Truncation
  // matters when a test replaces the archive with a shorter one: no old tail may remain.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Linux lists one entry per thread of the process in this folder; the dot entries are skipped. If
// the folder cannot be opened the result is 0.
int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// A joined thread can stay listed for a moment after its join returns (seen
// under load): the count is read again until it is down to `atMost`, for at
// most two seconds.
int SettledThreadCount(int atMost) {
  int n = ThreadCount();
  for (int i = 0; i < 200 && n > atMost; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = ThreadCount();
  }
  // After 200 waits of 10 ms a count still above `atMost` is returned as it is, so the caller's
  // comparison fails instead of hiding a thread that stayed.
  return n;
}

// Aborts the test program if a scope does not finish: a hang becomes a
// failure instead of a stuck test run.
class Watchdog {
 public:
  explicit Watchdog(const char* what, int seconds = 60)
      : thread_([this, what, seconds] {
          std::unique_lock<std::mutex> lk(m_);
          // The predicate is tested before waiting and after each wake-up, so a scope that ends
          // before this thread gets here is not missed, and a spurious wake-up does not count as
          // the end. False means that the time ran out with done_ still unset.
          if (!cv_.wait_for(lk, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: '%s' did not finish\n", what);
            std::abort();
          }
        }) {}
  // Declared early in a test, the watchdog is destroyed after the locals that follow it and so
  // covers their clean-up too. It does not cover TearDown, which runs after the test body has
  // ended.
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lk(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  // Declared last because it starts running during construction: the mutex, the condition variable
  // and the flag it uses must already exist.
  std::thread thread_;
};

// Holds the thread that enters it until the test opens it.
class Gate {
 public:
  void Enter() {
    std::unique_lock<std::mutex> lk(m_);
    ++entered_;
    // Threads inside Enter and WaitEntered share one condition variable, so both kinds are woken;
    // notify_one could wake one whose condition is still false.
    cv_.notify_all();
    cv_.wait(lk, [this] { return open_; });
  }
  // Counts entries made so far, which never go down, so it returns at once if `n` threads came in
  // earlier.
  void WaitEntered(int n) {
    std::unique_lock<std::mutex> lk(m_);
    cv_.wait(lk, [&] { return entered_ >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> lk(m_);
    // The gate does not close again: later calls to Enter pass straight through, which lets
    // further reads use the same hook.
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int entered_ = 0;
  bool open_ = false;
};

// Starts a one-sector read on channel 0 that the read hook holds, runs `call`
// on another thread and lets the read finish a moment later; true when
// `call` returned only after the reader had left the read.
bool ReturnsOnlyAfterTheHeldRead(uint8_t* buffer, uint32_t sector, void (*call)()) {
  Gate gate;
  std::atomic<bool> hookDone{false};
  CdStreamSetReadHook([&](int, uint32_t, uint32_t) {
    gate.Enter();
    // Set after the gate, so it stays false for as long as the read is held.
    hookDone = true;
    return;
  });
  if (!CdStreamRead(0, 0, buffer, sector, 1)) return false;
  gate.WaitEntered(1);
  std::atomic<bool> readDoneAtReturn{false};
  std::thread caller([&] {
    call();
    // Sampled on this thread as soon as `call` returns. Sampled after the join it would tell
    // nothing, as the gate has been opened by then.
    readDoneAtReturn = hookDone.load();
  });
  // Gives a `call` that does not wait the time to return early and be caught. One that does wait
  // passes whatever the timing.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  gate.Open();
  caller.join();
  CdStreamSetReadHook({});  // the hook refers to this frame's locals
  return readDoneAtReturn.load();
}

class CdStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests in one process share the reader, so whatever an earlier one left running, hooked or
    // held is dropped before this one begins.
    CdStreamShutdown();
    CdStreamSetReadHook({});
    CdStreamReleaseReader();
    oldRoot_ = plat::DataRoot();
    // mkdtemp replaces the X characters in place, so it needs a writable array and not a string
    // literal.
    char tmpl[] = "/tmp/cdstream_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    plat::SetLogMuted(true);
    plat::ClearLog();
    WriteFile(root_ + "/Stream/world.img", PatternBytes(kImageSectors));
  }
  void TearDown() override {
    // The hook may refer to locals of the test body, which are gone by now. It is cleared before
    // the release, which could let a queued read begin and call it.
    CdStreamSetReadHook({});
    plat::DisarmAllFaults();
    CdStreamReleaseReader();
    CdStreamShutdown();
    plat::SetDataRoot(oldRoot_);
    std::filesystem::remove_all(root_);
    plat::ClearLog();
    plat::SetLogMuted(false);
  }

  // Starts the reader with the archive as image 0.
  void Start(CdStreamMode mode, int channels = 5) {
    // CdStreamInit leaves no image open after its own test read, so the archive must be added
    // before it can be read as image 0. The path differs from the file on disk in case and
    // slashes. A failed ASSERT here leaves this helper but not the test that called it.
    ASSERT_TRUE(CdStreamInit(channels, mode));
    ASSERT_TRUE(CdStreamAddImage("STREAM\\World.IMG"));
  }

  std::string root_;
  std::string oldRoot_;
};

// Tests on this fixture run once per mode, so they cannot count on seeing a queued or reading
// state: in synchronous mode the read is over when CdStreamRead returns.
class CdStreamModeTest : public CdStreamTest, public ::testing::WithParamInterface<CdStreamMode> {};

}  // namespace

// Beside the enum, where the test printer looks for it: names the cases.
static void PrintTo(CdStreamMode mode, std::ostream* os) {
  *os << (mode == CdStreamMode::Threaded ? "Threaded" : "Synchronous");
}

namespace {

INSTANTIATE_TEST_SUITE_P(Modes, CdStreamModeTest,
                         ::testing::Values(CdStreamMode::Threaded, CdStreamMode::Synchronous),
                         CaseName());

TEST_P(CdStreamModeTest, ReadsTheRequestedSectors) {
  Start(GetParam());
  EXPECT_EQ(CdStreamIsThreaded(), GetParam() == CdStreamMode::Threaded);
  struct Case {
    int channel;
    uint32_t first, count;
  };
  // Covers single sectors, runs in the middle, and one ending exactly at the end of the image (124
  // + 4 = 128). Channel 0 comes up twice to show that it can be used again.
  const Case cases[] = {{0, 0, 1}, {1, 5, 3}, {2, 124, 4}, {4, 17, 32}, {0, 127, 1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> buf = Fresh(c.count);
    ASSERT_TRUE(CdStreamRead(0, c.channel, buf.data(), c.first, c.count));
    EXPECT_EQ(CdStreamSync(c.channel), kCdStatusIdle);
    EXPECT_EQ(CdStreamGetStatus(c.channel), kCdStatusIdle);
    EXPECT_TRUE(HoldsSectors(buf, c.first, c.count)) << "sectors " << c.first << "+" << c.count;
    EXPECT_EQ(CdStreamGetReadEnd(), c.first + c.count);
  }
}

TEST_P(CdStreamModeTest, ReadEndFollowsTheLastRequest) {
  Start(GetParam());
  // The start-up test read of sector 0 is the last run asked for.
  EXPECT_EQ(CdStreamGetReadEnd(), 1u);
  std::vector<uint8_t> buf = Fresh(8);
  ASSERT_TRUE(CdStreamReadFromFirstImage(1, buf.data(), 100, 8));
  // Checked before the sync: the read end moves when a run is asked for, not when its data
  // arrives.
  EXPECT_EQ(CdStreamGetReadEnd(), 108u);
  EXPECT_EQ(CdStreamSync(1), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 100, 8));
}

TEST_P(CdStreamModeTest, ReadEndTable) {
  Start(GetParam());
  struct Case {
    int channel;
    void* buffer;
    uint32_t first, count;
    uint32_t readEnd;  // after the call
  };
  std::vector<uint8_t> buf = Fresh(8);  // holds the largest run below
  // The rows are one sequence and their order matters: the refused ones expect the 130 left by the
  // row before them. In the last row 0xFFFFFFFF + 2 wraps round to 1.
  const Case cases[] = {
      {0, buf.data(), 100, 8, 108},       {0, buf.data(), 3, 1, 4},
      {0, buf.data(), 126, 4, 130},        // past the end: still asked for
      {9, buf.data(), 50, 1, 130},         // bad channel: refused, untouched
      {0, nullptr, 50, 1, 130},            // no buffer: refused, untouched
      {0, buf.data(), 50, 0, 130},         // no sectors: refused, untouched
      {0, buf.data(), 0xFFFFFFFFu, 2, 1},  // wraps as a 32-bit sector number
  };
  for (const Case& c : cases) {
    CdStreamRead(0, c.channel, c.buffer, c.first, c.count);
    EXPECT_EQ(CdStreamGetReadEnd(), c.readEnd) << c.channel << " " << c.first << "+" << c.count;
    // Frees channel 0 and takes any error it holds, so the next row starts from an idle channel.
    // This is done after refused rows as well.
    CdStreamSync(0);
    CdStreamGetStatus(0);
  }
}

TEST_P(CdStreamModeTest, ReadPastTheEndIsAnErrorReportedOnce) {
  Start(GetParam());
  struct Case {
    uint32_t first, count;
  };
  // Straddling the end, at the end, far past it, and an offset above 4 GB.
  const Case cases[] = {{126, 4}, {128, 1}, {1000, 2}, {0xFFFFFFFFu, 1}, {0x00200000u, 1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> buf = Fresh(c.count);
    // The request is accepted even though the sectors do not exist; the range shows up when the
    // read is tried, so the error comes from sync and status. An offset cut to 32 bits could land
    // back inside the file and read wrong data without an error.
    ASSERT_TRUE(CdStreamRead(0, 3, buf.data(), c.first, c.count));
    EXPECT_EQ(CdStreamSync(3), kCdStatusError) << c.first;
    // Sync leaves the error for the status query, which reports it once.
    EXPECT_EQ(CdStreamGetStatus(3), kCdStatusError) << c.first;
    EXPECT_EQ(CdStreamGetStatus(3), kCdStatusIdle) << c.first;
  }
  EXPECT_TRUE(LogMentions("short read"));
}

TEST_P(CdStreamModeTest, TruncatedArchiveGivesError) {
  // Two and a half sectors: the third sector is cut short.
  std::vector<uint8_t> bytes = PatternBytes(3);
  bytes.resize(kCdSectorSize * 2 + kCdSectorSize / 2);
  WriteFile(root_ + "/Stream/world.img", bytes);
  Start(GetParam());
  std::vector<uint8_t> buf = Fresh(2);
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 0, 2));
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 0, 2));
  // A run is delivered whole or counts as an error: from sector 1 the first of the two sectors is
  // complete, yet the read fails; from sector 2 not even one is.
  for (uint32_t first : {1u, 2u}) {
    ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), first, 2));
    EXPECT_EQ(CdStreamSync(0), kCdStatusError);
    EXPECT_EQ(CdStreamGetStatus(0), kCdStatusError);
    EXPECT_EQ(CdStreamGetStatus(0), kCdStatusIdle);
  }
}

TEST_P(CdStreamModeTest, InjectedFaultsGiveErrorOnceThenReadsRecover) {
  Start(GetParam());
  for (plat::Fault fault : {plat::Fault::kFileRead, plat::Fault::kFileShortRead}) {
    std::atomic<int> calls{0};
    CdStreamSetReadHook([&](int channel, uint32_t first, uint32_t count) {
      ++calls;
      EXPECT_EQ(channel, 2);
      EXPECT_EQ(first, 10u);
      EXPECT_EQ(count, 4u);
      // Armed inside the hook, as this read begins, so the fault meets this read and not an
      // earlier file access.
      plat::ArmFault(fault, 1);
    });
    std::vector<uint8_t> buf = Fresh(4);
    ASSERT_TRUE(CdStreamRead(0, 2, buf.data(), 10, 4));
    EXPECT_EQ(CdStreamSync(2), kCdStatusError);
    EXPECT_EQ(CdStreamGetStatus(2), kCdStatusError);
    EXPECT_EQ(CdStreamGetStatus(2), kCdStatusIdle);
    // One call shows that a failed read is not tried again on its own; asking again is up to the
    // caller.
    EXPECT_EQ(calls.load(), 1);
    // Left in place, the hook would arm the fault again and the second read would fail too.
    CdStreamSetReadHook({});
    ASSERT_TRUE(CdStreamRead(0, 2, buf.data(), 10, 4));
    EXPECT_EQ(CdStreamSync(2), kCdStatusIdle);
    EXPECT_EQ(CdStreamGetStatus(2), kCdStatusIdle);
    EXPECT_TRUE(HoldsSectors(buf, 10, 4));
  }
}

TEST_P(CdStreamModeTest, NewRequestClearsAnUnreportedError) {
  Start(GetParam());
  std::vector<uint8_t> buf = Fresh(1);
  // Sector 500 lies past the end. Its error is seen by the sync but not taken by a status query,
  // so it is still pending when the next request comes.
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 500, 1));
  EXPECT_EQ(CdStreamSync(0), kCdStatusError);
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 7, 1));
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
  EXPECT_EQ(CdStreamGetStatus(0), kCdStatusIdle);
}

TEST_P(CdStreamModeTest, MalformedRequestsAreRefused) {
  Start(GetParam());
  std::vector<uint8_t> buf = Fresh(1);
  // With five channels the valid numbers are 0 to 4, so 5 is the first bad one. The extreme values
  // catch a range check that goes wrong at the limits of int.
  for (int channel : {-1, 5, 6, 1000, INT_MIN, INT_MAX}) {
    plat::ClearLog();
    EXPECT_FALSE(CdStreamRead(0, channel, buf.data(), 0, 1)) << channel;
    EXPECT_EQ(CdStreamGetStatus(channel), kCdStatusError) << channel;
    EXPECT_EQ(CdStreamSync(channel), kCdStatusError) << channel;
    EXPECT_TRUE(LogMentions("out of range")) << channel;
  }
  EXPECT_FALSE(CdStreamRead(0, 0, nullptr, 0, 1));
  EXPECT_FALSE(CdStreamRead(0, 0, buf.data(), 0, 0));
  EXPECT_TRUE(Untouched(buf));
  // On a valid channel a refused request leaves no error behind, unlike the bad channel numbers
  // above, whose status is an error.
  EXPECT_EQ(CdStreamGetStatus(0), kCdStatusIdle);
  // The refusals left the channel free.
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 3, 1));
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 3, 1));
}

TEST_P(CdStreamModeTest, ReadOfAnImageNotOpenIsAnError) {
  Start(GetParam());
  std::vector<uint8_t> buf = Fresh(1);
  // Only image 0 is open. Another number is not refused at the call, as a bad channel is: the
  // request is accepted and ends in an error.
  for (int file : {-1, 1, 7, 8, INT_MAX}) {
    ASSERT_TRUE(CdStreamRead(file, 1, buf.data(), 0, 1)) << file;
    EXPECT_EQ(CdStreamSync(1), kCdStatusError) << file;
    // Takes the error, so that the next file number has to produce one of its own.
    EXPECT_EQ(CdStreamGetStatus(1), kCdStatusError) << file;
  }
  CdStreamRemoveImages();
  EXPECT_EQ(CdStreamGetNumImages(), 0);
  ASSERT_TRUE(CdStreamRead(0, 1, buf.data(), 0, 1));
  EXPECT_EQ(CdStreamSync(1), kCdStatusError);
  EXPECT_TRUE(Untouched(buf));
}

TEST_P(CdStreamModeTest, MissingArchiveFailsInitButReadsStillFinish) {
  std::filesystem::remove(root_ + "/Stream/world.img");
  EXPECT_FALSE(CdStreamInit(5, GetParam()));
  EXPECT_TRUE(LogMentions("cannot open the streaming archive"));
  // A missing archive makes init return false but leaves the reader running without images. A bad
  // channel count, by contrast, leaves it not initialised.
  EXPECT_TRUE(CdStreamIsInitialised());
  EXPECT_EQ(CdStreamGetNumImages(), 0);
  EXPECT_EQ(CdStreamGetReadEnd(), 1u);  // the test run was asked for all the same
  EXPECT_FALSE(CdStreamAddImage("Stream\\world.img"));
  // Every request still ends, and with an error rather than a silent 0.
  std::vector<uint8_t> buf = Fresh(1);
  ASSERT_TRUE(CdStreamReadFromFirstImage(0, buf.data(), 0, 1));
  EXPECT_EQ(CdStreamSync(0), kCdStatusError);
  EXPECT_EQ(CdStreamGetStatus(0), kCdStatusError);
  EXPECT_EQ(CdStreamGetStatus(0), kCdStatusIdle);
  EXPECT_TRUE(Untouched(buf));
}

TEST_P(CdStreamModeTest, FailedTestReadFailsInit) {
  std::atomic<int> calls{0};
  // Set before init and kept through it, so it sees the start-up test read: channel 0, one sector
  // from sector 0.
  CdStreamSetReadHook([&](int channel, uint32_t first, uint32_t count) {
    ++calls;
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 1u);
    plat::ArmFault(plat::Fault::kFileRead, 1);  // this read fails
  });
  EXPECT_FALSE(CdStreamInit(5, GetParam()));
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(LogMentions("test read"));
  // The test image is closed again; the read end is that of the test run.
  EXPECT_EQ(CdStreamGetNumImages(), 0);
  EXPECT_EQ(CdStreamGetReadEnd(), 1u);
}

TEST_P(CdStreamModeTest, EmptyArchiveFailsInit) {
  // An empty file can be opened, so init fails at the test read of sector 0 and not at the
  // opening.
  WriteFile(root_ + "/Stream/world.img", {});
  EXPECT_FALSE(CdStreamInit(5, GetParam()));
  EXPECT_TRUE(LogMentions("test read"));
}

TEST_P(CdStreamModeTest, ChannelCountIsChecked) {
  for (int n : {0, -1, kCdMaxChannels + 1, INT_MIN}) {
    EXPECT_FALSE(CdStreamInit(n, GetParam())) << n;
    EXPECT_FALSE(CdStreamIsInitialised()) << n;
  }
  ASSERT_TRUE(CdStreamInit(1, GetParam()));
  ASSERT_TRUE(CdStreamAddImage("Stream/world.img"));
  std::vector<uint8_t> buf = Fresh(1);
  // With a single channel, number 1 is already out of range.
  EXPECT_FALSE(CdStreamRead(0, 1, buf.data(), 0, 1));
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 9, 1));
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 9, 1));
}

TEST_P(CdStreamModeTest, ImageTable) {
  WriteFile(root_ + "/Other/second.img", PatternBytes(4));
  Start(GetParam());
  ASSERT_TRUE(CdStreamAddImage("other\\SECOND.img"));
  EXPECT_EQ(CdStreamGetNumImages(), 2);
  // The names come back as they were passed in, not as the paths found on disk.
  EXPECT_STREQ(CdStreamGetImageName(0), "STREAM\\World.IMG");
  EXPECT_STREQ(CdStreamGetImageName(1), "other\\SECOND.img");
  EXPECT_EQ(CdStreamGetImageName(2), nullptr);
  EXPECT_EQ(CdStreamGetImageName(-1), nullptr);
  std::vector<uint8_t> buf = Fresh(2);
  ASSERT_TRUE(CdStreamRead(1, 0, buf.data(), 2, 2));
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 2, 2));
  // Both images hold the same pattern, so this run is what tells them apart: sectors 3 and 4 exist
  // in image 0, but the second image ends after sector 3.
  ASSERT_TRUE(CdStreamRead(1, 0, buf.data(), 3, 2));  // past the end of the small one
  EXPECT_EQ(CdStreamSync(0), kCdStatusError);

  // None of these failures takes up a slot: the next image that opens gets index 2.
  EXPECT_FALSE(CdStreamAddImage("Stream\\missing.img"));
  EXPECT_FALSE(CdStreamAddImage("Stream"));  // a folder
  EXPECT_FALSE(CdStreamAddImage("..\\world.img"));
  EXPECT_FALSE(CdStreamAddImage(nullptr));
  EXPECT_FALSE(CdStreamAddImage(""));
  WriteFile(root_ + "/x.img", PatternBytes(1));
  ASSERT_TRUE(CdStreamAddImage("x.img"));
  // The name is short on purpose: std::string commonly keeps short text inside the object, so a
  // table that moved its strings while growing would leave this pointer dangling.
  const char* shortName = CdStreamGetImageName(2);
  while (CdStreamGetNumImages() < kCdMaxImages) ASSERT_TRUE(CdStreamAddImage("Stream\\world.img"));
  EXPECT_STREQ(shortName, "x.img");  // still valid after the table grew
  // The same file may be added many times, so it is the full table that refuses this one and not a
  // duplicate name.
  EXPECT_FALSE(CdStreamAddImage("Stream\\world.img"));
  EXPECT_TRUE(LogMentions("image table full"));
  CdStreamRemoveImages();
  EXPECT_EQ(CdStreamGetNumImages(), 0);
  EXPECT_EQ(CdStreamGetImageName(0), nullptr);
}

TEST_P(CdStreamModeTest, SyncWhileHeldStillFinishes) {
  Start(GetParam());
  Watchdog dog("sync on a held reader");
  CdStreamHoldReader();
  EXPECT_TRUE(CdStreamIsReaderHeld());
  std::vector<uint8_t> buf = Fresh(2);
  ASSERT_TRUE(CdStreamRead(0, 4, buf.data(), 40, 2));
  // The hold stops the reader thread, not the request: sync gets the run read all the same and, as
  // checked below, leaves the hold in place.
  EXPECT_EQ(CdStreamSync(4), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 40, 2));
  EXPECT_TRUE(CdStreamIsReaderHeld());
  CdStreamReleaseReader();
  EXPECT_FALSE(CdStreamIsReaderHeld());
}

TEST_P(CdStreamModeTest, RemoveImagesWaitsForQueuedReads) {
  Start(GetParam());
  Watchdog dog("remove images");
  CdStreamHoldReader();
  std::vector<uint8_t> buf = Fresh(3);
  ASSERT_TRUE(CdStreamRead(0, 1, buf.data(), 60, 3));
  // In threaded mode the request is still queued behind the hold. The call has to see it finished
  // before the image is closed, or the read would have no file.
  CdStreamRemoveImages();
  EXPECT_EQ(CdStreamGetStatus(1), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 60, 3));
}

TEST_P(CdStreamModeTest, CallsBeforeInitAreRefused) {
  std::vector<uint8_t> buf = Fresh(1);
  // SetUp shut the reader down and this test does not start it, so the calls find nothing running.
  EXPECT_FALSE(CdStreamRead(0, 0, buf.data(), 0, 1));
  EXPECT_EQ(CdStreamGetStatus(0), kCdStatusError);
  EXPECT_EQ(CdStreamSync(0), kCdStatusError);
  EXPECT_TRUE(LogMentions("not running"));
  EXPECT_TRUE(Untouched(buf));
  CdStreamShutdown();  // harmless twice
}

TEST_P(CdStreamModeTest, InitAgainRestartsCleanly) {
  Start(GetParam());
  // Taken with the first reader running. The second start must end that reader before it adds its
  // own, so the count comes back to the same number. The image table starts afresh too, which is
  // why one image is expected and not two.
  const int threads = ThreadCount();
  Start(GetParam());
  EXPECT_EQ(SettledThreadCount(threads), threads);
  EXPECT_EQ(CdStreamGetNumImages(), 1);
  std::vector<uint8_t> buf = Fresh(1);
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 1, 1));
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 1, 1));
}

// ---- Synchronous mode ----

TEST_F(CdStreamTest, SynchronousModeReadsOnTheCallingThread) {
  Start(CdStreamMode::Synchronous);
  // A plain variable is enough, as the hook runs on this thread. The threaded test below needs an
  // atomic.
  std::thread::id reader;
  CdStreamSetReadHook([&](int, uint32_t, uint32_t) {
    reader = std::this_thread::get_id();
    return;
  });
  std::vector<uint8_t> buf = Fresh(2);
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 20, 2));
  // Done before the call returned: no queued or reading state to see.
  EXPECT_TRUE(HoldsSectors(buf, 20, 2));
  EXPECT_EQ(reader, std::this_thread::get_id());
  EXPECT_EQ(CdStreamGetStatus(0), kCdStatusIdle);
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
}

// ---- Threaded mode ----

TEST_F(CdStreamTest, StatusGoesQueuedThenReadingThenFinished) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("status sequence");
  Gate gate;
  std::atomic<std::thread::id> reader{};
  CdStreamSetReadHook([&](int, uint32_t, uint32_t) {
    reader = std::this_thread::get_id();
    gate.Enter();
    return;
  });
  // Held before the request is made, so the reader cannot take it and the queued state lasts long
  // enough to be checked.
  CdStreamHoldReader();
  std::vector<uint8_t> buf = Fresh(4);
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 30, 4));
  // Asked several times to show that a status query does not move a pending request along.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CdStreamGetStatus(0), kCdStatusQueued);
  CdStreamReleaseReader();
  // After this the read has begun and cannot finish until the gate opens, so the reading state is
  // fixed and `reader` has been set.
  gate.WaitEntered(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CdStreamGetStatus(0), kCdStatusReading);
  EXPECT_NE(reader.load(), std::this_thread::get_id());
  gate.Open();
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
  EXPECT_EQ(CdStreamGetStatus(0), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 30, 4));
}

TEST_F(CdStreamTest, StatusPollingAloneSeesTheReadFinish) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("polling");
  std::vector<uint8_t> buf = Fresh(1);
  ASSERT_TRUE(CdStreamRead(0, 2, buf.data(), 77, 1));
  int status;
  while ((status = CdStreamGetStatus(2)) == kCdStatusQueued || status == kCdStatusReading)
    std::this_thread::yield();
  EXPECT_EQ(status, kCdStatusIdle);
  // Compared straight after the poll, with no sync: an idle status must mean that the data is
  // already in the buffer.
  EXPECT_TRUE(HoldsSectors(buf, 77, 1));
}

TEST_F(CdStreamTest, ErrorFromTheReaderThreadIsReportedOnce) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("error once");
  std::vector<uint8_t> buf = Fresh(1);
  ASSERT_TRUE(CdStreamRead(0, 1, buf.data(), 9999, 1));
  int status;
  while ((status = CdStreamGetStatus(1)) == kCdStatusQueued || status == kCdStatusReading)
    std::this_thread::yield();
  EXPECT_EQ(status, kCdStatusError);
  EXPECT_EQ(CdStreamGetStatus(1), kCdStatusIdle);
  // The status query above has taken the error, so sync reports idle. In the other order, sync
  // first, the error would still be there for the query.
  EXPECT_EQ(CdStreamSync(1), kCdStatusIdle);
}

TEST_F(CdStreamTest, SecondRequestOnABusyChannelIsRefused) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("busy channel");
  Gate gate;
  CdStreamSetReadHook([&](int, uint32_t, uint32_t) {
    gate.Enter();
    return;
  });
  std::vector<uint8_t> a = Fresh(1), b = Fresh(1);
  CdStreamHoldReader();
  ASSERT_TRUE(CdStreamRead(0, 0, a.data(), 1, 1));
  EXPECT_FALSE(CdStreamRead(0, 0, b.data(), 2, 1));  // while queued
  // The refused run was still asked for; the caller asks again later.
  EXPECT_EQ(CdStreamGetReadEnd(), 3u);
  CdStreamReleaseReader();
  gate.WaitEntered(1);
  EXPECT_FALSE(CdStreamRead(0, 0, b.data(), 2, 1));  // while being read
  // Another channel is free all along.
  ASSERT_TRUE(CdStreamRead(0, 1, b.data(), 2, 1));
  // The gate stays open, so the read on channel 1 passes the same hook without a second Open.
  gate.Open();
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
  EXPECT_EQ(CdStreamSync(1), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(a, 1, 1));
  EXPECT_TRUE(HoldsSectors(b, 2, 1));
  // Once synced, the channel takes a new request.
  ASSERT_TRUE(CdStreamRead(0, 0, a.data(), 3, 1));
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(a, 3, 1));
}

TEST_F(CdStreamTest, AllFiveChannelsQueueAtOnce) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("five channels");
  std::mutex orderLock;
  std::vector<int> order;
  CdStreamSetReadHook([&](int channel, uint32_t, uint32_t) {
    std::lock_guard<std::mutex> lk(orderLock);
    order.push_back(channel);
    return;
  });
  // Held until the whole set is queued; otherwise the reader could finish early requests and their
  // channels would no longer be busy.
  CdStreamHoldReader();
  std::vector<std::vector<uint8_t>> bufs;
  for (int ch = 0; ch < 5; ++ch) bufs.push_back(Fresh(2));
  // Deliberately not in channel order, so serving the channels by number would show up in `order`.
  const int queueOrder[] = {3, 0, 4, 1, 2};
  for (int ch : queueOrder)
    ASSERT_TRUE(CdStreamRead(0, ch, bufs[ch].data(), static_cast<uint32_t>(ch * 10), 2));
  for (int ch = 0; ch < 5; ++ch) EXPECT_EQ(CdStreamGetStatus(ch), kCdStatusQueued);
  std::vector<uint8_t> extra = Fresh(1);
  for (int ch = 0; ch < 5; ++ch) EXPECT_FALSE(CdStreamRead(0, ch, extra.data(), 0, 1));
  CdStreamReleaseReader();
  for (int ch = 0; ch < 5; ++ch) {
    EXPECT_EQ(CdStreamSync(ch), kCdStatusIdle);
    EXPECT_TRUE(HoldsSectors(bufs[ch], static_cast<uint32_t>(ch * 10), 2)) << ch;
  }
  // Served in the order asked.
  EXPECT_EQ(order, std::vector<int>(std::begin(queueOrder), std::end(queueOrder)));
  // The ring wrapped cleanly: go round it again.
  for (int round = 0; round < 3; ++round) {
    for (int ch = 0; ch < 5; ++ch)
      ASSERT_TRUE(CdStreamRead(0, ch, bufs[ch].data(), static_cast<uint32_t>(ch + round), 2));
    for (int ch = 0; ch < 5; ++ch) {
      EXPECT_EQ(CdStreamSync(ch), kCdStatusIdle);
      EXPECT_TRUE(HoldsSectors(bufs[ch], static_cast<uint32_t>(ch + round), 2));
    }
  }
}

TEST_F(CdStreamTest, HeldReaderLeavesRequestsQueued) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("hold");
  std::atomic<int> calls{0};
  CdStreamSetReadHook([&](int, uint32_t, uint32_t) {
    ++calls;
    return;
  });
  CdStreamHoldReader();
  CdStreamHoldReader();  // not counted
  std::vector<uint8_t> buf = Fresh(1);
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 5, 1));
  // Gives a reader that ignored the hold time to start the read and be noticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(CdStreamGetStatus(0), kCdStatusQueued);
  EXPECT_TRUE(Untouched(buf));
  CdStreamReleaseReader();  // one release lets it go
  int status;
  // Polls instead of syncing: a sync would read the request itself and prove nothing about the
  // release.
  while ((status = CdStreamGetStatus(0)) == kCdStatusQueued || status == kCdStatusReading)
    std::this_thread::yield();
  EXPECT_EQ(status, kCdStatusIdle);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(HoldsSectors(buf, 5, 1));
}

TEST_F(CdStreamTest, HoldWaitsForTheReadInProgress) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("hold during a read");
  std::vector<uint8_t> buf = Fresh(1);
  // The lambda captures nothing, as the helper takes a plain function pointer. Hold may return
  // only when the reader has left the read, so no read is under way once the caller goes on.
  EXPECT_TRUE(ReturnsOnlyAfterTheHeldRead(buf.data(), 8, [] { CdStreamHoldReader(); }));
  EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
}

TEST_F(CdStreamTest, DeactivationDuringASyncDoesNotDeadlock) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("deactivation during sync");
  Gate gate;
  CdStreamSetReadHook([&](int channel, uint32_t, uint32_t) {
    // Only channel 0 stops at the gate, so the read for channel 1 can run on whichever thread
    // takes it.
    if (channel == 0) gate.Enter();
    return;
  });
  std::vector<uint8_t> a = Fresh(1), b = Fresh(1);
  ASSERT_TRUE(CdStreamRead(0, 0, a.data(), 11, 1));
  ASSERT_TRUE(CdStreamRead(0, 1, b.data(), 12, 1));
  gate.WaitEntered(1);
  // Someone waits for channel 1, which sits behind channel 0 ...
  std::atomic<int> synced{-1};
  std::thread waiter([&] { synced = CdStreamSync(1); });
  // ... when the window goes inactive and the reader is held.
  std::thread holder([] { CdStreamHoldReader(); });
  // Gives both threads time to block. Their order is not fixed, and the result must be the same
  // whichever gets there first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  gate.Open();
  holder.join();
  waiter.join();
  EXPECT_EQ(synced.load(), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(a, 11, 1));
  EXPECT_TRUE(HoldsSectors(b, 12, 1));
  EXPECT_TRUE(CdStreamIsReaderHeld());
  // Still held for requests nobody waits on.
  ASSERT_TRUE(CdStreamRead(0, 2, a.data(), 13, 1));
  EXPECT_EQ(CdStreamGetStatus(2), kCdStatusQueued);
  // The reader is still held, so it is this sync that gets the request read.
  EXPECT_EQ(CdStreamSync(2), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(a, 13, 1));
}

TEST_F(CdStreamTest, ManyRequestSyncCyclesNeverHang) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("100,000 request/sync cycles", 280);
  std::vector<std::vector<uint8_t>> bufs(5, Fresh(1));
  int failures = 0;
  for (int i = 0; i < 100000; ++i) {
    const int ch = i % 5;
    // Walks through the 128 sectors again and again, so each request stays inside the image.
    const uint32_t sector = static_cast<uint32_t>(i % kImageSectors);
    if (!CdStreamRead(0, ch, bufs[ch].data(), sector, 1)) {
      ++failures;
      break;
    }
    // Mix polling, a second queued channel and plain syncs.
    if (i % 3 == 0) CdStreamGetStatus(ch);
    if (i % 7 == 0) {
      const int other = (ch + 1) % 5;
      // `other` differs from `ch` and is asked for second, so syncing it first makes the earlier
      // request on `ch` be served on the way or waited for.
      if (!CdStreamRead(0, other, bufs[other].data(), sector, 1)) ++failures;
      if (CdStreamSync(other) != kCdStatusIdle) ++failures;
    }
    // The hold falls between request and sync, so the sync must end whether the reader had already
    // taken the request, was reading it or had left it queued.
    if (i % 11 == 0) CdStreamHoldReader();
    if (CdStreamSync(ch) != kCdStatusIdle) ++failures;
    if (i % 11 == 0) CdStreamReleaseReader();
    // Comparing buffers is slow, so it is done every 997 rounds. That step is not a multiple of 5,
    // so the checks still reach the five channels in turn.
    if (i % 997 == 0 && !HoldsSectors(bufs[ch], sector, 1)) ++failures;
    if (failures) break;
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(CdStreamTest, ShutdownJoinsTheReader) {
  const int before = ThreadCount();
  Start(CdStreamMode::Threaded);
  EXPECT_EQ(ThreadCount(), before + 1);
  // Created after the count above, because it adds a thread of its own. That is why `before + 1`
  // is expected again once the reader has gone.
  Watchdog dog("shutdown");
  std::vector<uint8_t> buf = Fresh(1);
  EXPECT_TRUE(ReturnsOnlyAfterTheHeldRead(buf.data(), 1, [] { CdStreamShutdown(); }));
  EXPECT_FALSE(CdStreamIsInitialised());
  EXPECT_EQ(SettledThreadCount(before + 1), before + 1);  // the watchdog's thread
  EXPECT_EQ(CdStreamGetStatus(0), kCdStatusError);
  EXPECT_TRUE(LogMentions("not running"));
}

TEST_F(CdStreamTest, ShutdownCancelsQueuedReadsWithoutWritingTheirBuffers) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("shutdown with queued reads");
  std::atomic<int> calls{0};
  CdStreamSetReadHook([&](int, uint32_t, uint32_t) {
    ++calls;
    return;
  });
  // Held so that neither request has begun when the shutdown comes.
  CdStreamHoldReader();
  std::vector<uint8_t> a = Fresh(2), b = Fresh(2);
  ASSERT_TRUE(CdStreamRead(0, 1, a.data(), 0, 2));
  ASSERT_TRUE(CdStreamRead(0, 2, b.data(), 2, 2));
  // Queued reads are dropped and not completed, so their buffers stay as they were. The shutdown
  // also ends the hold, or the next start would begin with a stopped reader.
  CdStreamShutdown();
  EXPECT_EQ(calls.load(), 0);
  EXPECT_TRUE(Untouched(a));
  EXPECT_TRUE(Untouched(b));
  EXPECT_TRUE(LogMentions("2 queued reads cancelled"));
  EXPECT_FALSE(CdStreamIsReaderHeld());
  // A new start works as before.
  Start(CdStreamMode::Threaded);
  ASSERT_TRUE(CdStreamRead(0, 1, a.data(), 6, 2));
  EXPECT_EQ(CdStreamSync(1), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(a, 6, 2));
}

// ---- A waiting caller reads what the reader has not taken ----

// Which thread read each request, in the order the reads began.
struct ReadLog {
  struct Entry {
    int channel;
    uint32_t first, count;
    std::thread::id thread;
  };
  std::mutex lock;
  std::vector<Entry> entries;
  // The hook keeps a pointer to this log, so no read may begin once the log is gone. It locks
  // because both the reader and a syncing caller can run it.
  CdStreamReadHook Hook() {
    return [this](int channel, uint32_t first, uint32_t count) {
      std::lock_guard<std::mutex> lk(lock);
      entries.push_back({channel, first, count, std::this_thread::get_id()});
    };
  }
  // Moves the entries out and leaves the log empty, so the next call returns only reads that began
  // since.
  std::vector<Entry> Take() {
    std::lock_guard<std::mutex> lk(lock);
    return std::move(entries);
  }
};

TEST_F(CdStreamTest, ASyncedRequestStillQueuedIsReadByTheCaller) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("caller reads its own request");
  ReadLog log;
  CdStreamSetReadHook(log.Hook());
  // Held, the reader cannot take it first.
  CdStreamHoldReader();
  std::vector<uint8_t> buf = Fresh(5);
  ASSERT_TRUE(CdStreamRead(0, 3, buf.data(), 40, 5));
  EXPECT_EQ(CdStreamGetStatus(3), kCdStatusQueued);
  // The reader is held, so sync takes the request off the queue and reads it on this thread. The
  // thread id in the log confirms it.
  EXPECT_EQ(CdStreamSync(3), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 40, 5));
  EXPECT_EQ(CdStreamGetStatus(3), kCdStatusIdle);
  const std::vector<ReadLog::Entry> reads = log.Take();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].channel, 3);
  EXPECT_EQ(reads[0].first, 40u);
  EXPECT_EQ(reads[0].count, 5u);
  EXPECT_EQ(reads[0].thread, std::this_thread::get_id());
  // The channel takes its next request as after any finished one.
  ASSERT_TRUE(CdStreamRead(0, 3, buf.data(), 7, 2));
  EXPECT_EQ(CdStreamSync(3), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 7, 2));
  EXPECT_TRUE(CdStreamIsReaderHeld());
}

TEST_F(CdStreamTest, TheCallerReadsTheQueueInOrderUpToItsOwnRequest) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("caller reads the queue in order");
  ReadLog log;
  CdStreamSetReadHook(log.Hook());
  CdStreamHoldReader();
  std::vector<uint8_t> a = Fresh(2), b = Fresh(3), c = Fresh(1);
  ASSERT_TRUE(CdStreamRead(0, 3, a.data(), 10, 2));
  ASSERT_TRUE(CdStreamRead(0, 1, b.data(), 20, 3));
  ASSERT_TRUE(CdStreamRead(0, 4, c.data(), 30, 1));
  // The queue holds channels 3, 1 and 4. The caller reads 3 first, because requests keep their
  // order, then its own, and stops before 4.
  EXPECT_EQ(CdStreamSync(1), kCdStatusIdle);
  const std::vector<ReadLog::Entry> reads = log.Take();
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].channel, 3);
  EXPECT_EQ(reads[1].channel, 1);
  for (const ReadLog::Entry& e : reads) EXPECT_EQ(e.thread, std::this_thread::get_id());
  EXPECT_TRUE(HoldsSectors(a, 10, 2));
  EXPECT_TRUE(HoldsSectors(b, 20, 3));
  // What was asked after the synced request is left for the reader.
  EXPECT_EQ(CdStreamGetStatus(3), kCdStatusIdle);
  EXPECT_EQ(CdStreamGetStatus(4), kCdStatusQueued);
  EXPECT_TRUE(Untouched(c));
  CdStreamReleaseReader();
  // By now the reader may have taken this request or this sync may read it; both must give the
  // same data.
  EXPECT_EQ(CdStreamSync(4), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(c, 30, 1));
}

TEST_F(CdStreamTest, ErrorsOfAReadTheCallerTookAreReportedAsTheReadersAre) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("caller read errors");
  struct Case {
    const char* name;
    uint32_t first, count;
    int fault;  // -1 none, else a plat::Fault armed for this read
    int status;
  };
  const Case cases[] = {
      {"whole", 3, 4, -1, kCdStatusIdle},
      {"past the end", 126, 4, -1, kCdStatusError},
      {"far past the end", 5000, 1, -1, kCdStatusError},
      {"read fails", 8, 2, static_cast<int>(plat::Fault::kFileRead), kCdStatusError},
      {"short read", 8, 2, static_cast<int>(plat::Fault::kFileShortRead), kCdStatusError},
  };
  // Stays in force through the whole table, so the reads fall to this thread and not to the
  // reader.
  CdStreamHoldReader();
  for (const Case& k : cases) {
    std::atomic<int> calls{0};
    std::atomic<bool> onCaller{false};
    const std::thread::id self = std::this_thread::get_id();
    CdStreamSetReadHook([&](int, uint32_t, uint32_t) {
      ++calls;
      onCaller = std::this_thread::get_id() == self;
      if (k.fault >= 0) plat::ArmFault(static_cast<plat::Fault>(k.fault), 1);
    });
    std::vector<uint8_t> buf = Fresh(k.count);
    ASSERT_TRUE(CdStreamRead(0, 2, buf.data(), k.first, k.count)) << k.name;
    EXPECT_EQ(CdStreamSync(2), k.status) << k.name;
    // Sync leaves an error for the status query, which reports it once.
    EXPECT_EQ(CdStreamSync(2), k.status) << k.name;
    EXPECT_EQ(CdStreamGetStatus(2), k.status) << k.name;
    EXPECT_EQ(CdStreamGetStatus(2), kCdStatusIdle) << k.name;
    EXPECT_EQ(calls.load(), 1) << k.name;
    EXPECT_TRUE(onCaller.load()) << k.name;
    if (k.status == kCdStatusIdle) EXPECT_TRUE(HoldsSectors(buf, k.first, k.count)) << k.name;
    CdStreamSetReadHook({});
    // A fault that is still armed would spoil the next case.
    plat::DisarmAllFaults();
  }
  // A read of an image that is not open.
  std::vector<uint8_t> buf = Fresh(1);
  // Only image 0 is open, and the reader is still held, so this error too comes from a read made
  // by the caller.
  ASSERT_TRUE(CdStreamRead(5, 2, buf.data(), 0, 1));
  EXPECT_EQ(CdStreamSync(2), kCdStatusError);
  EXPECT_TRUE(Untouched(buf));
}

TEST_F(CdStreamTest, TwoWaitersOnOneQueuedRequestShareOneRead) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("two waiters");
  Gate gate;
  std::atomic<int> calls{0};
  CdStreamSetReadHook([&](int, uint32_t, uint32_t) {
    ++calls;
    gate.Enter();
  });
  // With the reader stopped, one of the two waiters has to do the read.
  CdStreamHoldReader();
  std::vector<uint8_t> buf = Fresh(2);
  ASSERT_TRUE(CdStreamRead(0, 1, buf.data(), 50, 2));
  std::atomic<int> first{-1}, second{-1};
  std::thread a([&] { first = CdStreamSync(1); });
  gate.WaitEntered(1);  // one waiter has taken it and is reading
  // The status is the same whether the reader or a waiting caller does the reading.
  EXPECT_EQ(CdStreamGetStatus(1), kCdStatusReading);
  // The request is already taken, so this sync must wait for the other thread's result and not
  // read again. If it starts late it finds the channel finished and gets the same answer.
  std::thread b([&] { second = CdStreamSync(1); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  gate.Open();
  a.join();
  b.join();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(first.load(), kCdStatusIdle);
  EXPECT_EQ(second.load(), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 50, 2));
}

TEST_F(CdStreamTest, ShutdownWhileACallerReadsCancelsOnlyWhatNobodyTook) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("shutdown during a caller's read");
  Gate gate;
  std::atomic<int> calls{0};
  CdStreamSetReadHook([&](int, uint32_t, uint32_t) {
    ++calls;
    gate.Enter();
  });
  CdStreamHoldReader();
  std::vector<uint8_t> a = Fresh(2), b = Fresh(2);
  ASSERT_TRUE(CdStreamRead(0, 1, a.data(), 60, 2));
  ASSERT_TRUE(CdStreamRead(0, 2, b.data(), 62, 2));
  // The caller takes channel 1 on its way to channel 2 and is held there.
  std::atomic<int> synced{-1};
  std::thread caller([&] { synced = CdStreamSync(2); });
  gate.WaitEntered(1);
  std::atomic<bool> shutDown{false};
  std::thread stopper([&] {
    CdStreamShutdown();
    shutDown = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(shutDown.load());  // waits for the read in progress
  gate.Open();
  stopper.join();
  caller.join();
  // Channel 1 was being read and is completed; channel 2 had not begun, so it never reaches the
  // hook.
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(HoldsSectors(a, 60, 2));
  // The caller waits for a request that has been cancelled. It must get an error back and not wait
  // on for a read that will not come.
  EXPECT_EQ(synced.load(), kCdStatusError);
  EXPECT_TRUE(Untouched(b));
  EXPECT_TRUE(LogMentions("1 queued reads cancelled"));
  EXPECT_FALSE(CdStreamIsInitialised());
}

TEST_F(CdStreamTest, RemovingImagesWaitsForACallersRead) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("remove images during a caller's read");
  Gate gate;
  CdStreamSetReadHook([&](int, uint32_t, uint32_t) { gate.Enter(); });
  CdStreamHoldReader();
  std::vector<uint8_t> buf = Fresh(3);
  ASSERT_TRUE(CdStreamRead(0, 0, buf.data(), 70, 3));
  std::atomic<int> synced{-1};
  std::thread caller([&] { synced = CdStreamSync(0); });
  gate.WaitEntered(1);
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    CdStreamRemoveImages();
    removed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The caller's thread is still reading from the image, so the image must stay open even though
  // the reader itself is held and idle.
  EXPECT_FALSE(removed.load());
  gate.Open();
  remover.join();
  caller.join();
  EXPECT_EQ(synced.load(), kCdStatusIdle);
  EXPECT_TRUE(HoldsSectors(buf, 70, 3));
  EXPECT_EQ(CdStreamGetNumImages(), 0);
}

// Right after a sync the reader leaves new requests to the caller for a
// while; one the caller never syncs is still read, by the reader.
TEST_F(CdStreamTest, ARequestLeftToTheCallerIsStillReadByTheReader) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("a request nobody syncs after a sync");
  ReadLog log;
  CdStreamSetReadHook(log.Hook());
  std::vector<uint8_t> a = Fresh(1), b = Fresh(2);
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(CdStreamRead(0, 0, a.data(), static_cast<uint32_t>(round), 1));
    EXPECT_EQ(CdStreamSync(0), kCdStatusIdle);
    const uint32_t first = static_cast<uint32_t>(90 + round);
    // Follows directly on a sync and is itself only polled, so it is finished only if the reader
    // stops leaving it to the caller.
    ASSERT_TRUE(CdStreamRead(0, 1, b.data(), first, 2));
    int status;
    while ((status = CdStreamGetStatus(1)) == kCdStatusQueued || status == kCdStatusReading)
      std::this_thread::yield();
    EXPECT_EQ(status, kCdStatusIdle);
    EXPECT_TRUE(HoldsSectors(b, first, 2));
    const std::vector<ReadLog::Entry> reads = log.Take();
    // The first read may come from either thread, so its thread is not checked; the second must be
    // the reader's.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].channel, 1);
    EXPECT_NE(reads[1].thread, std::this_thread::get_id());
  }
}

// Requests synced, polled and left queued in every mix, with the reader free
// to take any of them: each is read exactly once, and in the order asked.
TEST_F(CdStreamTest, ReaderAndCallerNeverReadOneRequestTwice) {
  Start(CdStreamMode::Threaded);
  Watchdog dog("reader and caller share the queue", 280);
  ReadLog log;
  CdStreamSetReadHook(log.Hook());
  constexpr int kChannels = 3;
  std::vector<std::vector<uint8_t>> bufs(kChannels, Fresh(4));
  std::vector<uint32_t> firsts(kChannels, 0), counts(kChannels, 0);
  std::vector<ReadLog::Entry> asked;
  // A fixed seed repeats the same choices on each run; what varies is how the threads interleave.
  uint32_t rng = 12345;
  auto next = [&] {
    rng = rng * 1103515245u + 12345u;
    // The high half is used because the low bits of such a generator repeat after a short cycle.
    return rng >> 16;
  };
  int failures = 0;
  // A count of zero marks a channel with nothing outstanding. Otherwise the request is synced
  // before its buffer is compared, and the count is cleared so that it is not checked twice.
  auto settle = [&](int ch) {
    if (counts[ch] == 0) return;
    if (CdStreamSync(ch) != kCdStatusIdle) ++failures;
    if (!HoldsSectors(bufs[ch], firsts[ch], counts[ch])) ++failures;
    counts[ch] = 0;
  };
  for (int i = 0; i < 20000 && failures == 0; ++i) {
    const int ch = static_cast<int>(next() % kChannels);
    // A busy channel would refuse the new request, and the lines below overwrite the expected
    // range, so the old request has to be checked first.
    settle(ch);
    // The start is at most 123 and the count at most 4, so the last sector read is at most 126 and
    // no run leaves the image.
    firsts[ch] = next() % (kImageSectors - 4);
    counts[ch] = 1 + next() % 4;
    if (!CdStreamRead(0, ch, bufs[ch].data(), firsts[ch], counts[ch])) {
      ++failures;
      break;
    }
    // The thread is left empty, as either the reader or the caller may serve the request; the
    // comparison at the end ignores it.
    asked.push_back({ch, firsts[ch], counts[ch], {}});
    switch (next() % 6) {
      case 0:
        settle(ch);
        break;
      case 1:
        CdStreamGetStatus(ch);
        break;
      case 2:
        std::this_thread::yield();
        break;
      case 3:
        CdStreamHoldReader();
        // May pick a channel other than `ch`. Under the hold, the caller must then read the queue
        // itself up to that request, and leave later ones for the reader or a later sync.
        settle(static_cast<int>(next() % kChannels));
        CdStreamReleaseReader();
        break;
      default:
        break;  // left queued while other channels are asked
    }
  }
  // Drains what is still queued; without this, requests not yet read would be missing from the
  // log.
  for (int ch = 0; ch < kChannels; ++ch) settle(ch);
  EXPECT_EQ(failures, 0);
  const std::vector<ReadLog::Entry> reads = log.Take();
  // Equal lengths together with equal entries in the same positions show that no request was lost,
  // read twice or overtaken.
  ASSERT_EQ(reads.size(), asked.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < reads.size(); ++i)
    if (reads[i].channel != asked[i].channel || reads[i].first != asked[i].first ||
        reads[i].count != asked[i].count)
      ++mismatches;
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
