#pragma once
// Recorded call sequences compared whole: a call inserted, dropped or moved
// fails the comparison, and the message shows where the two first part.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The calls from the first `from` at or after `start` up to and including
// the first `to` after it; empty when `from` is not there.
inline std::vector<std::string> CallsBetween(const std::vector<std::string>& calls,
                                             const std::string& from, const std::string& to,
                                             size_t start = 0) {
  auto first = std::find(calls.begin() + static_cast<std::ptrdiff_t>(std::min(start, calls.size())),
                         calls.end(), from);
  if (first == calls.end()) return {};
  auto last = std::find(first + 1, calls.end(), to);
  return {first, last == calls.end() ? last : last + 1};
}

inline ::testing::AssertionResult SameCalls(const std::vector<std::string>& actual,
                                            const std::vector<std::string>& expected) {
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  if (i == actual.size() && i == expected.size()) return ::testing::AssertionSuccess();
  auto at = [](const std::vector<std::string>& v, size_t k) {
    return k < v.size() ? "\"" + v[k] + "\"" : std::string("(end)");
  };
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "call " << i << " is " << at(actual, i) << ", expected " << at(expected, i) << " ("
          << actual.size() << " calls recorded, " << expected.size() << " expected)";
  if (i > 0) failure << "; after " << at(actual, i - 1);
  return failure;
}
