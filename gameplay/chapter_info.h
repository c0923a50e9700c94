#pragma once
// The story's chapter and the season it falls in (season 2 is winter, season
// 1 the one with falling leaves). A change of season swaps the seasonal
// models: the ambient peds go, the seasonal models are unloaded and the peds'
// models turn to their winter or normal form. Main thread only.
#include <cstdint>

constexpr int32_t kChapterCount = 7;

class CChapterInfo {
 public:
  static constexpr int32_t kWinter = 2;
  // Applies a chapter: a new chapter clears the prop-state list and a new season swaps the
  // seasonal models (unless streaming start-up suppresses the reload) and has streaming flush
  // and reload what it holds. Chapters outside 0..6 read as season 0.
  static void SetChapter(int32_t chapter);
  static int32_t GetChapter() { return s_chapter; }
  // The current chapter's season, 0-3 (2 is winter).
  static int32_t GetSeason() { return s_season; }
  static int32_t SeasonOfChapter(int32_t chapter);
  // The seasonal models in their winter (true) or normal form; the same state does nothing.
  static void SetWinter(bool winter);
  static bool IsWinter() { return s_winter; }
  static void SetSuppressReload(bool suppress) { s_suppressReload = suppress; }
  static bool SuppressReload() { return s_suppressReload; }

  static void ResetState();
  static uint64_t HashState(uint64_t hash);

  static uint8_t s_chapter;
  // Kept with the chapter; tests set it alone to try a season.
  static int32_t s_season;
  static bool s_winter;
  static bool s_suppressReload;
};
