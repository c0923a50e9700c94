#pragma once
// Whether any recent log line contains the text.
#include <string>
#include <string_view>

#include "platform/log.h"

inline bool LogMentions(std::string_view text) {
  for (const std::string& line : plat::RecentLogLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}
