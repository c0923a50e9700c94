#include "app/shell_trace.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace shell_trace {
namespace {
struct State {
  std::mutex lock;
  // Read without the lock first: the game never switches the trace on, and
  // its steps should not each take a lock for nothing.
  std::atomic<bool> on{false};
  std::vector<std::string> steps;
} g_state;
}  // namespace

void Note(std::string_view call) {
  if (!g_state.on.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> hold(g_state.lock);
  // The callee's text without its argument lists: "GetMoviePlayer().Play(x)"
  // is "GetMoviePlayer.Play".
  std::string name;
  int depth = 0;
  for (const char c : call) {
    if (c == '(') ++depth;
    if (depth == 0 && c != ' ') name += c;
    if (c == ')' && depth > 0) --depth;
  }
  g_state.steps.push_back(std::move(name));
}

void SetOn(bool on) {
  std::lock_guard<std::mutex> hold(g_state.lock);
  g_state.on = on;
}

void Clear() {
  std::lock_guard<std::mutex> hold(g_state.lock);
  g_state.steps.clear();
}

std::vector<std::string> Steps() {
  std::lock_guard<std::mutex> hold(g_state.lock);
  return g_state.steps;
}
}  // namespace shell_trace
