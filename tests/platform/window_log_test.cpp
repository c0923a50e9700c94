/*
 * Covers the window layer without a window system, then the log. Window tests register a class,
 * create or post, and read the state back; they share global state, so each starts and ends with a
 * reset. Log tests look at the kept lines and the running count, or capture stderr to check how
 * repeats are folded together.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/window_control.h"
#include "platform/log.h"
#include "platform/window.h"

namespace {

TEST(Window, ClassPointersStayValidAsMoreClassesAreRegistered) {
  plat::window::Reset();
  ASSERT_TRUE(plat::window::RegisterWindowClass({"first", 3, 1, 0}));
  // The pointer is held across a hundred more registrations, so storage that moves its elements as
  // it grows would leave it dangling.
  const plat::WindowClass* first = plat::window::RegisteredClass("first");
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(plat::window::RegisterWindowClass({"c" + std::to_string(i), 0, 0, 0}));
  // A duplicate name is refused and must not overwrite the first entry: style stays 3, not 0.
  EXPECT_FALSE(plat::window::RegisterWindowClass({"first", 0, 0, 0}));
  EXPECT_EQ(first, plat::window::RegisteredClass("first"));
  EXPECT_EQ(first->name, "first");
  EXPECT_EQ(first->style, 3u);
  plat::window::Reset();
}

TEST(Window, QueueKeepsOrderAndDispatchTracksActivation) {
  plat::window::Reset();
  std::vector<uint32_t> seen;
  plat::window::SetWindowProc([&seen](const plat::Message& m) {
    seen.push_back(m.id);
    return int64_t{0};
  });
  plat::window::Post({0, plat::kMsgKeyDown, 65, 0});
  // SetActive queues a message of its own, in order with the posted ones, which is why three are
  // pending after two posts.
  plat::window::SetActive(false);
  plat::window::Post({0, plat::kMsgKeyUp, 65, 0});
  EXPECT_EQ(plat::window::Pending(), 3u);
  plat::Message m;
  while (plat::window::Peek(&m)) plat::window::Dispatch(m);
  EXPECT_EQ(seen,
            (std::vector<uint32_t>{plat::kMsgKeyDown, plat::kMsgActivateApp, plat::kMsgKeyUp}));
  EXPECT_FALSE(plat::window::IsActive());
  EXPECT_FALSE(plat::window::Peek(&m));
  plat::window::Reset();
}

TEST(Window, ThePlaceIsWhereItWasMadeOrLastPut) {
  plat::window::Reset();
  ASSERT_TRUE(plat::window::RegisterWindowClass(plat::WindowClass{"placed"}));
  const plat::WindowHandle main = plat::window::Create("placed", "placed", 320, 200, false, 1);
  int x = -1, y = -1, w = 0, h = 0;
  ASSERT_TRUE(plat::window::GetPlace(main, &x, &y, &w, &h));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  ASSERT_TRUE(plat::window::Place(main, 10, 20, 640, 480));
  // A zero width rejects the whole call, so the position stays at 10, 20 as well as the size.
  EXPECT_FALSE(plat::window::Place(main, 1, 2, 0, 480)) << "a refused size moves nothing";
  ASSERT_TRUE(plat::window::GetPlace(main, &x, &y, &w, &h));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_FALSE(plat::window::GetPlace(main + 1, &x, &y, &w, &h)) << "not the main window";
  plat::window::Reset();
  EXPECT_FALSE(plat::window::GetPlace(main, &x, &y, &w, &h));
}

TEST(Log, KeepsTheLast256LinesAndCutsLongOnes) {
  // Muting does not stop recording: lines are still kept and counted.
  plat::SetLogMuted(true);
  plat::ClearLog();
  for (int i = 0; i < 300; ++i) plat::Log("line %d", i);
  auto lines = plat::RecentLogLines();
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines.front(), "line 44");
  EXPECT_EQ(lines.back(), "line 299");
  EXPECT_EQ(plat::LogLineCount(), 300u);
  const std::string huge(5000, 'x');
  plat::Log("%s", huge.c_str());
  EXPECT_EQ(plat::RecentLogLines().back().size(), 1023u);
  plat::ClearLog();
  plat::SetLogMuted(false);
}

TEST(Log, TakesLinesFromManyThreads) {
  plat::SetLogMuted(true);
  plat::ClearLog();
  std::vector<std::thread> threads;
  // Four threads of 500 lines make 2000, so a lost update would show in the count. The order is
  // not checked, as the threads may interleave. t is captured by value because the loop changes
  // it.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) plat::Log("t%d %d", t, i);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(plat::LogLineCount(), 2000u);
  EXPECT_EQ(plat::RecentLogLines().size(), 256u);
  plat::ClearLog();
  plat::SetLogMuted(false);
}

}  // namespace

TEST(Log, RepeatedIdenticalLinesArePrintedOnceAndCounted) {
  plat::SetLogMuted(false);
  // Clearing can print a pending count, so it has to happen before the capture starts or that text
  // would end up in the expected output.
  plat::ClearLog();
  ::testing::internal::CaptureStderr();
  // The first line is printed and the other 999 are held back until a different line arrives,
  // which reports them before itself.
  for (int i = 0; i < 1000; ++i) plat::Log("table full; entry %d dropped", 7);
  plat::Log("something else");
  plat::Log("something else");
  plat::ClearLog();  // reports a pending count too
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "table full; entry 7 dropped\n(last line repeated 999 more times)\n"
            "something else\n(last line repeated 1 more times)\n");
}

TEST(Log, FlushingPrintsThePendingCountAndTheNextEqualLineAgain) {
  plat::SetLogMuted(false);
  plat::ClearLog();
  ::testing::internal::CaptureStderr();
  plat::Log("texture missing");
  plat::Log("texture missing");
  // Flushing also forgets which line was last, so the same text afterwards is printed again
  // instead of being counted.
  plat::FlushLog();
  plat::FlushLog();  // nothing pending: prints nothing
  plat::Log("texture missing");
  plat::ClearLog();
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "texture missing\n(last line repeated 1 more times)\ntexture missing\n");
}

// A line that comes back after others is printed once; its count follows at
// the next flush, in the order the lines were first printed.
TEST(Log, ALineThatComesBackLaterIsCountedAndReportedAtTheFlush) {
  plat::SetLogMuted(false);
  plat::ClearLog();
  ::testing::internal::CaptureStderr();
  // Ids 7 and 8 print once each; the later two 7s and one 8 are only counted. "done" does not
  // force those counts out, unlike a run of the same line, so they appear after it.
  for (const char* line :
       {"id 7 missing", "id 8 missing", "id 7 missing", "id 7 missing", "id 8 missing", "done"})
    plat::Log("%s", line);
  plat::FlushLog();
  plat::Log("id 7 missing");  // after a flush it prints again
  plat::ClearLog();
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "id 7 missing\nid 8 missing\ndone\n(repeated 2 more times: id 7 missing)\n"
            "(repeated 1 more times: id 8 missing)\nid 7 missing\n");
  EXPECT_EQ(plat::LogLineCount(), 0u);
}
