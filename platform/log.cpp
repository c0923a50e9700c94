#include "platform/log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace plat {
namespace {
std::mutex g_mutex;
std::deque<std::string> g_lines;
size_t g_count = 0;
bool g_muted = false;
// The same line over and over is printed once and then counted.
std::string g_lastPrinted;
size_t g_repeats = 0;
// A line that comes back after others is counted too, and its count printed
// at the next flush; the first lines printed are remembered for it.
constexpr size_t kRememberedLines = 256;
struct Printed {
  std::string line;
  size_t repeats = 0;
};
std::vector<Printed> g_printed;

void PrintRepeatsLocked() {
  if (g_repeats == 0) return;
  if (!g_muted) fprintf(stderr, "(last line repeated %zu more times)\n", g_repeats);
  g_repeats = 0;
}

// The counts of lines that came back, then every line may print again.
void PrintEarlierRepeatsLocked() {
  for (const Printed& p : g_printed)
    if (p.repeats > 0 && !g_muted)
      fprintf(stderr, "(repeated %zu more times: %s)\n", p.repeats, p.line.c_str());
  g_printed.clear();
}

// Reports the count of a run of repeats still pending when the program ends.
struct RepeatFlusher {
  ~RepeatFlusher() {
    std::lock_guard<std::mutex> lock(g_mutex);
    PrintRepeatsLocked();
    PrintEarlierRepeatsLocked();
  }
} g_repeatFlusher;
}  // namespace

void Log(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // An encoding error leaves the buffer unspecified; keep the line empty then.
  if (!fmt || vsnprintf(buf, sizeof buf, fmt, ap) < 0) buf[0] = 0;
  va_end(ap);
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_count;
  g_lines.emplace_back(buf);
  if (g_lines.size() > 256) g_lines.pop_front();
  if (g_repeats > 0 || !g_lastPrinted.empty()) {
    if (g_lastPrinted == buf) {
      ++g_repeats;
      return;
    }
    PrintRepeatsLocked();
  }
  for (Printed& p : g_printed)
    if (p.line == buf) {
      ++p.repeats;
      g_lastPrinted.clear();
      return;
    }
  if (g_printed.size() < kRememberedLines) g_printed.push_back({buf, 0});
  g_lastPrinted = buf;
  if (!g_muted) fprintf(stderr, "%s\n", buf);
}

void FatalExit(int status, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = fmt ? vsnprintf(buf, sizeof buf - 1, fmt, ap) : 0;
  va_end(ap);
  if (n < 0) n = 0;
  if (n > static_cast<int>(sizeof buf) - 2) n = static_cast<int>(sizeof buf) - 2;
  buf[n++] = '\n';
  fflush(stderr);
  ssize_t ignored = write(2, buf, static_cast<size_t>(n));
  (void)ignored;
  std::_Exit(status);
}

void FlushLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  PrintRepeatsLocked();
  PrintEarlierRepeatsLocked();
  // A later line equal to the last one is printed again, not counted.
  g_lastPrinted.clear();
  fflush(stderr);
}

void SetLogMuted(bool muted) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_muted = muted;
}

std::vector<std::string> RecentLogLines() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return {g_lines.begin(), g_lines.end()};
}

size_t LogLineCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_count;
}

void ClearLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  PrintRepeatsLocked();
  PrintEarlierRepeatsLocked();
  g_lastPrinted.clear();
  g_lines.clear();
  g_count = 0;
}
// A name as it can safely go into a log line: control bytes escaped, cut short.
std::string PrintableName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size() && out.size() < 200; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (out.size() >= 200) out += "...";
  return out;
}

}  // namespace plat
