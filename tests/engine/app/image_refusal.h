#pragma once
// The image readers' refusal check: nothing is returned, and the reader says
// so in exactly one log line naming the fault; a file the format itself
// rules out (a wrong magic, an unknown layout) is refused without a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_pixel_data.h"
#include "platform/log.h"

template <typename Read>
void ExpectImageRefused(Read read, const char* logged) {
  plat::SetLogMuted(true);
  plat::ClearLog();
  EXPECT_FALSE(read());
  const std::vector<std::string> lines = plat::RecentLogLines();
  plat::ClearLog();
  plat::SetLogMuted(false);
  if (!logged) {
    EXPECT_TRUE(lines.empty()) << "refused with: " << lines.front();
    return;
  }
  ASSERT_EQ(lines.size(), 1u) << "one line, naming \"" << logged << "\"";
  EXPECT_NE(lines[0].find(logged), std::string::npos) << lines[0];
}
