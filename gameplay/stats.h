#pragma once
// The player's career statistics: 260 stored counters (the distance ones hold
// float bits), the computed ones read from them, a display kind for every
// number, a snapshot scripts compare against, and their section of the save
// block (12,092 bytes in, 1,468 long). Main thread only.
#include <cstdint>

constexpr int32_t kStoredStatCount = 260;
// Separates the stored numbers from the computed 261..381.
constexpr int32_t kEndOfStoredStatsMarker = 260;
constexpr int32_t kStatCount = 382;
// The punishment points the player was charged in all.
constexpr int32_t kStatPunishmentPointsEarned = 154;
constexpr int32_t kStatSnapshotRows = 38;

constexpr uint32_t kStatsSectionVersion = 1;
constexpr uint32_t kStatsSectionSize = 1468;
constexpr int32_t kStatsReservedWords = 65;
constexpr const char* kStatsSectionName = "StatsSaveData";

enum StatDisplayKind : uint8_t {
  kStatInt = 0,
  kStatRatio = 1,
  kStatFloat = 2,
  kStatPct = 3,
  kStatDistance = 4,
  kStatMoney = 5,
  kStatTime = 6,
  kStatString = 7,
};

constexpr int32_t kStatLayoutCapacity = 442;

enum StatLayoutKind : uint16_t {
  kStatLayoutGroup = 0,
  kStatLayoutHeading = 1,
  kStatLayoutStat = 2,
};

// One line of the statistics screen.
struct StatLayoutEntry {
  int16_t stat;  // -1 for a group or heading
  uint16_t kind;
  uint32_t textKey;  // name key of the label
};

// What the player did this frame, as the player's update sees it, for the
// distance statistics. `moved` is the frame's moved distance.
struct StatTravelStep {
  bool inVehicle = false;
  bool hasVehicle = false;
  bool bikeClass = false;    // else car class
  int32_t vehicleType = -1;  // 6 mower, 7 go-kart, 8 moped
  int32_t vehicleModel = -1;
  bool swimming = false;
  bool skateboard = false;
  float moved = 0.0f;
};

class CStats {
 public:
  // Zeroes the values and the snapshot; tracking off. The display kinds are
  // fixed, so they need no setting up.
  static void Initialise();
  // Writes beyond the stored numbers are refused.
  static void SetStatInt(int32_t number, int32_t value);
  static void SetStatFloat(int32_t number, float value);
  // Completes the mini-objectives some counters lead to.
  static void IncrementStat(int32_t number, int32_t amount);
  static void AddStatFloat(int32_t number, float amount);
  // Stored value, or the computed integer; 0 for a number without one.
  static int32_t GetStatInt(int32_t number);
  // Stored bits as a float, or the computed float; 0 for a number without one.
  static float GetStatFloat(int32_t number);
  // The text key of a name statistic ("NONE" without a single winner); null
  // for any other number.
  static const char* GetStatString(int32_t number);
  // kStatInt outside 0..381.
  static StatDisplayKind GetDisplayKind(int32_t number);
  // The statistic's name; null outside 0..381.
  static const char* GetStatName(int32_t number);
  static int32_t GetSnapshotStat(int32_t row);
  static void UpdatePrincipalStats();
  // The row's statistic now minus its snapshot; 0 outside 0..37.
  static int32_t GetPrincipalDiff(int32_t row);
  // The frame's step: game time since the last step counts as time played
  // while tracking is on.
  static void UpdateTimers();
  static void SetTracking(bool on);
  static bool IsTracking();
  // The statistics screen that scripts build; entries past 442, and
  // statistics outside 0..381, are refused with one log line.
  static void AddLayoutGroup(const char* label);
  static void AddLayoutHeading(const char* label);
  static void AddLayoutStat(const char* label, int32_t number);
  static int32_t GetNumLayoutItems();
  static void ClearLayout();
  // Null outside the layout.
  static const StatLayoutEntry* GetLayoutEntry(int32_t entry);
  static bool IsLayoutGroup(int32_t entry);
  static bool IsLayoutHeading(int32_t entry);
  static bool IsLayoutStat(int32_t entry);
  // Formats a statistic entry's value by its display kind through the text
  // system into `text`; false for any other entry or when nothing formats.
  static bool FormatLayoutEntry(int32_t entry, char* text, int32_t size);
  // The frame's distance step (only while tracking, not under a black fade
  // nor during an area transition).
  static void UpdateTravel(const StatTravelStep& step);
  // The step as the player's frame gives it: what it rides, its water and board, how far it
  // (or its ride) moved.
  static void UpdatePlayerTravel();
  // Game time since the last step on the favourite-bike statistic of the
  // bike model; models outside the twelve are refused.
  static void AddBikeTime(int32_t vehicleModel);
  static void WriteSaveData(uint8_t* section);
  // Nothing is restored from a section whose header or reserved words are
  // wrong (false, one log line).
  static bool ReadSaveData(const uint8_t* section);
  // The stored statistics not at zero.
  static int32_t CountChangedStats();
  static uint64_t HashState(uint64_t hash);
};

// Percentage a / b clamped to 0..100; 0 when b is 0.
float StatPct(float a, float b);

// The game's per-frame call of the statistics' timers.
void UpdatePlayTimeStat();

// The statistics back to program start.
void ResetStatsState();
