#pragma once
// The high-score table of ten score games, five entries each (best first),
// with three-letter initials, and its section of the save block.
#include <cstdint>

constexpr int32_t kHighScoreGames = 10;
constexpr int32_t kHighScoreEntries = 5;
constexpr int32_t kHighScoreInitials = 3;
constexpr int32_t kHighScoreSectionSize = 1004;
// The text key that holds the player's arcade initials.
constexpr const char* kPlayerInitialsKey = "ARCADE_KEB";

struct HighScoreEntry {
  char16_t initials[kHighScoreInitials + 1] = {};
  uint32_t score = 0;
};

void ResetHighScoreTable();
bool IsHighScore(int32_t game, uint32_t score);
// False for a game or position outside the table.
bool GetHighScoreEntry(int32_t game, int32_t position, uint32_t* score, char16_t* initials);
bool HasTopScore(int32_t game, const char16_t* initials);
// The position 0-4 the entry went in at, or -1.
int32_t InsertHighScore(int32_t game, uint32_t score, const char16_t* initials);
// The player's initials (up to three characters, terminated).
void GetPlayerInitials(char16_t out[kHighScoreInitials + 1]);
// The first three 8-bit characters widened.
void WidenInitials(const char* text, char16_t out[kHighScoreInitials + 1]);
// The first three characters of a key's text.
void InitialsOfKey(const char* key, char16_t out[kHighScoreInitials + 1]);

// The save section, `section` pointing at its first byte.
void WriteMinigameSaveData(uint8_t* section);
// False (and the table untouched) for a section whose header or reserved
// words are not what this writer writes.
bool ReadMinigameSaveData(const uint8_t* section);

// A hash of every entry (the run's summary).
uint32_t HashHighScores();
