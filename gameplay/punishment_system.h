#pragma once
// The school rules' tracker: the table of the 46 crime types the HUD's
// punishment messages name, the three alert levels of trouble points, the
// faction that answers offences in each area, and the switches scripts,
// conversations and minigames set. Main thread only.
#include <cstdint>

constexpr int32_t kCrimeTypeCount = 46;
// The last punishment type when there is none.
constexpr int32_t kNoPunishmentType = 46;
constexpr int32_t kPunishmentAreaCount = 64;
// The punishment faction of an area where nobody answers.
constexpr int32_t kNoPunishmentFaction = 15;
constexpr int32_t kDefaultAlertLevels[3] = {100, 200, 300};

// What a ped's points ask of the pursuit.
struct PunishmentResponse {
  bool pursue = false;      // above alert level 1
  bool mostWanted = false;  // considered for the most wanted offender
  int32_t responders = 0;   // authority peds on foot
  int32_t vehicles = 0;     // police cars and bikes
};

class CPunishmentSystem {
 public:
  // The crime type's text key; null outside 0..45.
  static const char* CrimeTypeKey(int32_t type);
  // The index of a text key (exact and case-sensitive); -1 when absent.
  static int32_t FindCrimeType(const char* key);

  // Every switch and table back to its defaults; the last type none.
  static void Reset();

  // Levels 2 and 3 take the second and third value; level 1 keeps its own.
  static void SetAlertLevels(int32_t level1, int32_t level2, int32_t level3);
  static void ResetAlertLevels();
  // Level 1, 2 or 3; 0 for any other.
  static int32_t AlertLevel(int32_t level);

  // Areas 0..63 and factions 0..14 only; others are refused.
  static void SetAreaPedType(int32_t area, int32_t faction);
  static void ResetAreaPedTypes();
  // kNoPunishmentFaction outside 0..63.
  static int32_t AreaPedType(int32_t area);

  // Ignored for -1 (and for anything outside the table).
  static void SetLastPunishmentType(int32_t type);
  static int32_t LastPunishmentType();

  static void SetDisabled(bool on);
  static bool IsDisabled();
  static void SetRespondToPlayerOnly(bool on);
  static bool RespondsToPlayerOnly();
  // Also starts the state walk again.
  static void SetHighRisk(bool on);
  static bool IsHighRisk();
  static int32_t UpdateCursor();
  static void SetClassSkipCount(int32_t count);
  static int32_t ClassSkipCount();

  // The amount a ped with `points` may still be charged under `cap`.
  static int32_t LimitToCap(int32_t points, int32_t amount, int32_t cap);
  // What the pursuit does for a ped with these points.
  static PunishmentResponse ResponseForPoints(int32_t points);

  static uint64_t HashState(uint64_t hash);
};

// The tracker back to program start.
void ResetPunishmentSystemState();
