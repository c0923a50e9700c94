#pragma once
// Diagnostic log lines. They go to stderr unless muted; the last lines are kept
// so tests can see that a refusal was reported. Every call is thread-safe; a
// line is never interleaved with another.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
// A name as it can safely go into a log line: control bytes escaped, cut short.
std::string PrintableName(std::string_view name);
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void SetLogMuted(bool muted);
// Prints the count of a run of repeated lines still pending and flushes
// stderr, so what a program prints next comes after every log line.
void FlushLog();
// Writes the line to stderr even when muted, without allocating, and ends the
// program at once with `status`: for failures nothing can carry on from.
[[noreturn]] void FatalExit(int status, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
std::vector<std::string> RecentLogLines();  // oldest first, at most 256
size_t LogLineCount();
void ClearLog();
}  // namespace plat
