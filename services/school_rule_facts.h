#pragma once
// What the school-rule tracker reads of a ped, a stimulus, a crime rule and
// the school day, asked of the peds, the AI, the attribute sets and the
// story through their services.
#include <cstdint>

using HashID = uint32_t;

class CEntity;
class CPed;

// One "PunishmentButes" set: a crime rule, or one of the five state rules.
struct PunishmentRuleRecord {
  int32_t stimulusType = 87;
  int32_t cap = 0;
  uint8_t witnessed = 0;
  uint8_t highRisk = 0;
  int32_t victimFilter = 7;
  int32_t points = 0;
  const char* textKey = nullptr;  // null when the set names none
};

// A ped as the school rules see it. The flags are those of the ped's
// numbered flag array the scripts address.
struct SchoolRulePedFacts {
  CEntity* entity = nullptr;  // the ped as an entity
  int32_t faction = 12;
  int32_t points = 0;
  uint32_t punishmentTimer = 0;  // game ms; the pursuit goes on until it passes
  int32_t modelIndex = -1;
  HashID modelKey = 0;
  HashID statsKey = 0;          // the ped-statistics record's name key, 0 without one
  bool ownStatsRecord = false;  // the model has a statistics record of its own
  float position[3] = {0.0f, 0.0f, 0.0f};
  bool isPlayer = false;
  bool female = false;
  bool scenario = false;
  bool followsPlayer = false;  // the player is in its leader chain
  bool held = false;           // its main controller plays an "RCV" or "Held" node
  bool inStealthProp = false;  // the player hides in a stealth prop
  bool misconduct = false;     // on a skateboard (flag 87): misconduct inside the school
  bool trespassing = false;    // flag 102
  bool skipping = false;       // flag 103
  bool curfew = false;         // flag 104
  bool snowballsFree = false;  // flag 109
  bool rulesApply = false;     // flag 117
  bool late = false;           // the late-for-class field
  int32_t vehicleKind = -1;    // of the vehicle it uses, -1 for none
  int32_t lastHitWeapon = -1;  // model of the last weapon that hit it
  int32_t lastHitKind = 0;
  HashID lastHitAction = 0;     // name key of the action that hit it
  uint32_t lastDamageTime = 0;  // game ms
  int32_t heldWeapon = -1;      // model of the weapon object it holds
};

// What the tracker writes back after a ped's state walk.
struct SchoolRulePedStates {
  bool trespassing = false;
  bool skipping = false;
  bool curfew = false;
  bool late = false;
};

// A broadcast stimulus.
struct SchoolStimulusFacts {
  int32_t type = -1;
  CEntity* source = nullptr;
  CEntity* target = nullptr;
  CPed* sourcePed = nullptr;  // the source when it is a ped
  CPed* targetPed = nullptr;  // the target when it is a ped
  bool sourceIsVehicle = false;
  bool targetIsVehicle = false;
  CPed* sourceDriver = nullptr;  // seat 0 of a vehicle source
  int32_t targetModel = -1;      // of the target entity of any kind
  bool witnessed = false;
  bool punished = false;
};

// The school day and the missions, for class lateness, curfew and trespassing.
struct SchoolDayFacts {
  int32_t classMissionAvailable = -1;  // first available class mission, -1 none
  bool classMissionRepeatable = false;
  int32_t primarySlotMission = -1;
  bool classMissionRunning = false;
  int32_t nextClassPeriod = -1;  // from the current one on, of type 1 or 3
  int32_t nextClassType = 0;
  bool inNextClassPeriod = false;  // the clock lies within it
  int32_t startMinutes = 0;        // of the day
  int32_t endMinutes = 0;
  int32_t currentPeriodType = 0;
  bool curfew = false;
};
