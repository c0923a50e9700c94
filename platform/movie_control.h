#pragma once
// Test controls of the headless movie back end.
#include <string>
#include <vector>

#include "platform/movie.h"

namespace plat::movie {
// Completion polls a movie takes before it reports its end (default 1).
void SetPollsToComplete(int polls);
// What was asked, in order: "open:<path>", "poll", "close".
std::vector<std::string> Calls();
void Reset();
}  // namespace plat::movie
