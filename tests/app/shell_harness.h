#pragma once
// Puts every piece of process-wide state the shell touches back to its start
// and offers a start-up without the outer loop, so single frames can be run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace shelltest {

// The exception the test exit handler throws in place of leaving the process.
struct ExitCalled {
  int code;
};

void ResetEverything();

// Removes the folders this process made for the tests. A death-test child
// calls it before std::_Exit, which skips the destructors that would.
void RemoveProcessFolders();

// Start-up as WinMain does it, up to and including CGame::Initialise, without
// the outer loop. Recorded calls are cleared afterwards.
void StartUpWithoutLoop();
// The matching teardown.
void ShutDownHarness();

// Runs WinMain headless for `frames` front-end frames.
void RunWinMain(uint32_t frames, const char* commandLine = "");

// Index of the first name of `expected` not found, in order, in `calls`;
// expected.size() when all are there.
size_t FirstMissingInOrder(const std::vector<std::string>& calls,
                           const std::vector<std::string>& expected);
size_t CountOf(const std::vector<std::string>& calls, const std::string& name);
bool Contains(const std::vector<std::string>& calls, const std::string& name);
size_t IndexOf(const std::vector<std::string>& calls, const std::string& name, size_t from = 0);

// The steps the shell itself takes while `run` runs, in order
// (app/shell_trace.h): what the order tests compare whole.
std::vector<std::string> ShellStepsOf(const std::function<void()>& run);

// While alive, the recorders as the game's own run sets them (app/main.cpp):
// no call recorded and no call text written on the recording screen. A whole
// tour reads neither, and keeping them was most of a sanitized tour's time.
class RecordAsTheGame {
 public:
  RecordAsTheGame();
  ~RecordAsTheGame();
  RecordAsTheGame(const RecordAsTheGame&) = delete;
  RecordAsTheGame& operator=(const RecordAsTheGame&) = delete;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEverything(); }
  void TearDown() override { ResetEverything(); }
};

}  // namespace shelltest

#define EXPECT_IN_ORDER(calls, ...)                                                            \
  do {                                                                                         \
    const std::vector<std::string> expected_ = __VA_ARGS__;                                    \
    const size_t missing_ = shelltest::FirstMissingInOrder(calls, expected_);                  \
    EXPECT_EQ(missing_, expected_.size())                                                      \
        << "not found in order: " << (missing_ < expected_.size() ? expected_[missing_] : ""); \
  } while (0)
