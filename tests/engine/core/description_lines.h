#pragma once
// An object's description lines as text, for tests that look for one line.
#include <string>
#include <vector>

#include "engine/core/ni_object.h"

inline std::vector<std::string> DescriptionLines(const NiObject* o) {
  NiViewerStringsArray lines;
  o->AddDescriptionStrings(&lines);
  std::vector<std::string> text;
  for (uint32_t i = 0; i < lines.GetSize(); ++i) text.emplace_back(lines.GetAt(i));
  return text;
}

inline bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}
