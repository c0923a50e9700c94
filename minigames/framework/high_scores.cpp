/*
 * Keeps a ranked list of scores with initials for each game and converts it to and from a fixed
 * byte layout for saving. The functions share one table whose rows run from the highest score
 * down; InsertHighScore searches by that order and preserves it. Until ResetHighScoreTable or a
 * successful ReadMinigameSaveData has run, the table holds empty initials and zero scores.
 * Insertion also feeds a statistic and a mini-objective, but just when the initials given are the
 * player's own.
 */
#include "minigames/framework/high_scores.h"

#include <algorithm>
#include <cstring>

#include "frontend/text_database.h"
#include "gameplay/stats.h"
#include "peds/player_slot.h"

namespace {
HighScoreEntry g_table[kHighScoreGames][kHighScoreEntries];

// Each row must run from high to low, because InsertHighScore stops at the first score that is not
// greater than the new one.
constexpr uint32_t kDefaultScores[kHighScoreGames][kHighScoreEntries] = {
    {1010, 875, 723, 641, 320},
    {333, 224, 118, 85, 30},
    {69900, 29800, 10600, 8500, 1000},
    {3, 2, 1, 0, 0},
    {3, 2, 1, 0, 0},
    {1010, 875, 723, 641, 320},
    {3, 2, 1, 0, 0},
    {3, 2, 1, 0, 0},
    {3, 2, 1, 0, 0},
    {3, 2, 1, 0, 0}};
constexpr const char* kDefaultInitials[kHighScoreEntries] = {"JIM", "PET", "GRY", "ZOE", "EDN"};

// Byte offsets in the section: five header words take 20 bytes, 50 entries of 8 bytes of initials
// end at 420, 50 scores of 4 bytes end at 620, and 96 reserved words end at 1004, which is
// kHighScoreSectionSize. A change to a table dimension moves all of these.
constexpr int32_t kInitialsAt = 20;
constexpr int32_t kScoresAt = 420;
constexpr int32_t kReservedAt = 620;
constexpr int32_t kReservedWords = 96;
constexpr uint32_t kHeader[5] = {1, kHighScoreSectionSize, kHighScoreGames, kHighScoreEntries,
                                 kHighScoreInitials};

// Low byte first whatever the host's byte order, and p needs no alignment: 1004 is stored as EC 03
// 00 00.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// dest must hold four units. A null src gives empty initials. The tail is zeroed to the end
// because HashHighScores mixes all four units, so leftovers would change the hash.
void CopyInitials(char16_t* dest, const char16_t* src) {
  int32_t n = 0;
  for (; src && src[n] && n < kHighScoreInitials; ++n) dest[n] = src[n];
  for (; n <= kHighScoreInitials; ++n) dest[n] = 0;
}

// Null counts as empty, and two empty strings are equal. Comparison stops at the terminator or
// after three characters.
bool SameInitials(const char16_t* a, const char16_t* b) {
  for (int32_t i = 0; i < kHighScoreInitials; ++i) {
    const char16_t x = a ? a[i] : 0;
    const char16_t y = b ? b[i] : 0;
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

bool ValidGame(int32_t game) { return game >= 0 && game < kHighScoreGames; }

// Games 0 and 5 share one statistic, and games without one leave at the stat < 0 test. The larger
// of the old and new values is stored; the comparison is in float, which is exact for whole
// numbers up to 16777216.
void RaiseStatistic(int32_t game, uint32_t score) {
  int32_t stat = -1;
  if (game == 0 || game == 5) stat = 218;
  if (game == 1) stat = 221;
  if (game == 2) stat = 224;
  if (stat < 0) return;
  const float best =
      std::max(static_cast<float>(CStats::GetStatInt(stat)), static_cast<float>(score));
  CStats::SetStatInt(stat, static_cast<int32_t>(static_cast<int64_t>(best)));
}
}  // namespace

void ResetHighScoreTable() {
  for (int32_t g = 0; g < kHighScoreGames; ++g)
    for (int32_t e = 0; e < kHighScoreEntries; ++e) {
      char16_t initials[kHighScoreInitials + 1];
      WidenInitials(kDefaultInitials[e], initials);
      CopyInitials(g_table[g][e].initials, initials);
      g_table[g][e].score = kDefaultScores[g][e];
    }
}

// A tie counts: with the default 30 in last place of game 1, a score of 30 qualifies. This agrees
// with InsertHighScore, which puts an equal score above the old one.
bool IsHighScore(int32_t game, uint32_t score) {
  if (!ValidGame(game)) return false;
  for (const HighScoreEntry& e : g_table[game])
    if (score >= e.score) return true;
  return false;
}

bool GetHighScoreEntry(int32_t game, int32_t position, uint32_t* score, char16_t* initials) {
  if (!ValidGame(game) || position < 0 || position >= kHighScoreEntries) return false;
  const HighScoreEntry& e = g_table[game][position];
  if (score) *score = e.score;
  if (initials) CopyInitials(initials, e.initials);
  return true;
}

bool HasTopScore(int32_t game, const char16_t* initials) {
  return ValidGame(game) && SameInitials(g_table[game][0].initials, initials);
}

void WidenInitials(const char* text, char16_t out[kHighScoreInitials + 1]) {
  int32_t n = 0;
  // The step through uint8_t stops sign extension where char is signed: byte 0xE9 becomes 0x00E9,
  // not 0xFFE9.
  for (; text && text[n] && n < kHighScoreInitials; ++n)
    out[n] = static_cast<char16_t>(static_cast<uint8_t>(text[n]));
  for (; n <= kHighScoreInitials; ++n) out[n] = 0;
}

void InitialsOfKey(const char* key, char16_t out[kHighScoreInitials + 1]) {
  CopyInitials(out, key && key[0] ? CTextDatabase::Lookup(key) : nullptr);
}

void GetPlayerInitials(char16_t out[kHighScoreInitials + 1]) {
  InitialsOfKey(kPlayerInitialsKey, out);
}

int32_t InsertHighScore(int32_t game, uint32_t score, const char16_t* initials) {
  if (!ValidGame(game)) return -1;
  char16_t player[kHighScoreInitials + 1];
  GetPlayerInitials(player);
  // Without the test for empty player initials, an entry with no initials would match a player who
  // has none.
  const bool mine = player[0] != 0 && SameInitials(initials, player);
  // Done before the ranking, so a score that misses the table still counts for the statistic.
  if (mine) RaiseStatistic(game, score);
  // With game 1 at its defaults, a score of 118 stops at p = 2; the old 118 and 85 move down one
  // place and 30 drops out.
  int32_t p = 0;
  while (p < kHighScoreEntries && g_table[game][p].score > score) ++p;
  if (p == kHighScoreEntries) return -1;
  // Works from the last place upward; the other direction would copy entry p over all those below
  // it.
  for (int32_t i = kHighScoreEntries - 1; i > p; --i) g_table[game][i] = g_table[game][i - 1];
  CopyInitials(g_table[game][p].initials, initials);
  g_table[game][p].score = score;
  // Tested after the insertion so that this entry can be the one that completes the set: first
  // place in games 1 and 2, and in either 0 or 5.
  if (mine && !CPlayerSlot::IsMiniObjectiveComplete(0) && HasTopScore(1, player) &&
      HasTopScore(2, player) && (HasTopScore(0, player) || HasTopScore(5, player)))
    CPlayerSlot::SetMiniObjectiveComplete(0, true);
  return p;
}

void WriteMinigameSaveData(uint8_t* section) {
  for (int32_t i = 0; i < 5; ++i) Put32(section + 4 * i, kHeader[i]);
  for (int32_t g = 0; g < kHighScoreGames; ++g)
    for (int32_t e = 0; e < kHighScoreEntries; ++e) {
      // Game 2, entry 3 is n = 13, with its initials at 20 + 104 = 124 and its score at 420 + 52 =
      // 472.
      const int32_t n = g * kHighScoreEntries + e;
      const HighScoreEntry& entry = g_table[g][e];
      uint8_t* at = section + kInitialsAt + 8 * n;
      for (int32_t c = 0; c <= kHighScoreInitials; ++c) {
        const char16_t u = c < kHighScoreInitials ? entry.initials[c] : 0;
        at[2 * c] = static_cast<uint8_t>(u);
        at[2 * c + 1] = static_cast<uint8_t>(u >> 8);
      }
      Put32(section + kScoresAt + 4 * n, entry.score);
    }
  std::memset(section + kReservedAt, 0, 4 * kReservedWords);
}

bool ReadMinigameSaveData(const uint8_t* section) {
  for (int32_t i = 0; i < 5; ++i)
    if (Get32(section + 4 * i) != kHeader[i]) return false;
  // Both checks finish before the first entry is stored, so a refusal cannot leave the table half
  // loaded.
  for (int32_t w = 0; w < kReservedWords; ++w)
    if (Get32(section + kReservedAt + 4 * w) != 0) return false;
  for (int32_t g = 0; g < kHighScoreGames; ++g)
    for (int32_t e = 0; e < kHighScoreEntries; ++e) {
      const int32_t n = g * kHighScoreEntries + e;
      const uint8_t* at = section + kInitialsAt + 8 * n;
      char16_t initials[kHighScoreInitials + 1] = {};
      for (int32_t c = 0; c < kHighScoreInitials; ++c)
        initials[c] = static_cast<char16_t>(at[2 * c] | at[2 * c + 1] << 8);
      CopyInitials(g_table[g][e].initials, initials);
      g_table[g][e].score = Get32(section + kScoresAt + 4 * n);
    }
  return true;
}

// 32-bit FNV-1a over the values taken low byte first, so the result does not depend on the host's
// byte order or on struct padding.
uint32_t HashHighScores() {
  uint32_t h = 2166136261u;
  const auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
  };
  for (const auto& game : g_table)
    for (const HighScoreEntry& e : game) {
      for (char16_t c : e.initials) mix(c);
      mix(e.score);
    }
  return h;
}
