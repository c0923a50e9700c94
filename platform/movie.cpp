/*
 * Plays a movie as a countdown: opening a regular file arms it, each completion poll takes one
 * off, and the movie has ended at zero. The open flag, the countdown and the record of calls are
 * shared under one mutex.
 */
#include "platform/movie.h"

#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "platform/faults.h"
#include "platform/log.h"
#include "platform/movie_control.h"

namespace plat::movie {
namespace {
std::mutex g_mutex;
bool g_open = false;
int g_pollsToComplete = 1;
int g_pollsLeft = 0;
std::vector<std::string> g_calls;
constexpr size_t kMaxCalls = 1024;

// The caller holds g_mutex. A full record drops its oldest 512 entries at once, so it stays
// bounded without shifting on each call.
void Note(std::string call) {
  if (g_calls.size() >= kMaxCalls) g_calls.erase(g_calls.begin(), g_calls.begin() + kMaxCalls / 2);
  g_calls.push_back(std::move(call));
}
}  // namespace

bool Open(const std::string& path, WindowHandle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Note("open:" + path);
  // A second Open is recorded but leaves the running movie and its countdown alone.
  if (g_open) return false;
  struct stat st;
  if (TakeFault(Fault::kMovieRender) || path.empty() || stat(path.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    Log("movie: cannot render '%s'", PrintableName(path).c_str());
    return false;
  }
  g_open = true;
  g_pollsLeft = g_pollsToComplete;
  return true;
}

bool IsOpen() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_open;
}

bool PollComplete() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Note("poll");
  if (!g_open) return false;
  // With 2 polls set, the first gives false and the second true; later ones stay true until Close.
  if (g_pollsLeft > 0) --g_pollsLeft;
  return g_pollsLeft == 0;
}

void Close() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Note("close");
  g_open = false;
  g_pollsLeft = 0;
}

void SetPollsToComplete(int polls) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_pollsToComplete = polls < 1 ? 1 : polls;
}

std::vector<std::string> Calls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_calls;
}

void Reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_open = false;
  g_pollsToComplete = 1;
  g_pollsLeft = 0;
  g_calls.clear();
}

}  // namespace plat::movie
