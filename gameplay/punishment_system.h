#pragma once
// The school rules' tracker: the table of the 46 crime types the HUD's
// punishment messages name, the three alert levels of trouble points, the
// faction that answers offences in each area, and the switches scripts,
// conversations and minigames set. Offences arrive as stimuli and are
// matched against the "Punishment" attribute sets; each frame it decides
// who is trespassing, late, skipping class or out after curfew, charges
// them, and picks the most wanted offender. Main thread only.
#include <cstdint>

#include "services/school_rule_facts.h"

class CEntity;
class CStimulus;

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
  static void SetPunishmentScale(float scale);
  static float PunishmentScale();

  // The amount a ped with `points` may still be charged under `cap`.
  static int32_t LimitToCap(int32_t points, int32_t amount, int32_t cap);
  // What the pursuit does for a ped with these points.
  static PunishmentResponse ResponseForPoints(int32_t points);

  // The frame's pursuit choices and state walk.
  static void Update();
  // A stimulus the manager added, and one an authority witnessed.
  static void OnStimulus(CStimulus* stimulus);
  static void OnWitness(CStimulus* stimulus);
  // The first crime rule under "Punishment" the stimulus matches; false for none.
  static bool FindCrimeRule(const SchoolStimulusFacts& stimulus, PunishmentRuleRecord* rule);
  // Charges the ped (the rule's cap holds; the player sees the message when `show`); returns
  // the points charged.
  static int32_t ApplyPoints(CPed* ped, int32_t amount, const PunishmentRuleRecord* rule, bool show,
                             bool weaponViolence);
  // How far into the current class period the clock is, 0..1 (0 when no class is due);
  // `minutesOut` gets the minutes since its start while it runs.
  static float GetClassLateness(int32_t* minutesOut);
  static float ClassLateness(const SchoolDayFacts& day, int32_t nowMinutes, int32_t* minutesOut);
  static bool IsTrespassing(CPed* ped);
  static bool IsTrespassing(CPed* ped, const SchoolRulePedFacts& facts, int32_t area, bool daytime);
  // Whether the ped passes a rule's victim filter (0-6).
  static bool PassesVictimFilter(int32_t filter, const SchoolRulePedFacts& facts);
  static bool IsPunishableFaction(int32_t faction);
  static bool IsAuthorityFaction(int32_t faction);
  static void ConsiderMostWanted(CPed* ped);
  // The offender pursuit vehicles chase; null for none.
  static CPed* MostWanted();
  // A police vehicle with a driver sent after the most wanted ped (nothing without one).
  static void DispatchVehicle(CEntity* vehicle);
  // A pursuit vehicle of the model placed on a road 65 units from the player and sent;
  // false when none could be placed.
  static bool SpawnPursuitVehicle(int32_t model);
  static float PulseAngle();
  // The rules the last crime rule search counted.
  static int32_t CrimeRuleCount();

  static uint64_t HashState(uint64_t hash);
};

// The tracker back to program start.
void ResetPunishmentSystemState();
