// Stands in for the chapter information until it is built: keeps the
// chapter's season; records setting the chapter.
#pragma once
#include <cstdint>

class CChapterInfo {
 public:
  static void SetChapter(int);
  // The current chapter's season, 0-3 (2 is winter).
  static int32_t GetSeason() { return s_season; }
  static int32_t s_season;
};
