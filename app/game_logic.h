#pragma once
// Where the player continues after a knock-out, an arrest or sleep: restart
// points registered per area, hour and reason, the restart itself after the
// fade to black, the area-name table and the zone tests. What it needs of
// the clock, the player, the scripts and the HUD it asks their services.
#include <cstdint>

#include "app/core/vector.h"

class Trigger;

constexpr int32_t kRestartPointCount = 60;
constexpr int32_t kAreaNameCount = 64;
extern const CVector kUnsetPosition;  // (9999, 9999, 9999)

struct RestartPoint {
  CVector position = kUnsetPositionValue();
  float heading = 0.0f;  // degrees
  int32_t area = -1;
  int32_t firstHour = 0;
  int32_t endHour = 24;
  CVector altPosition = kUnsetPositionValue();
  float altHeading = 0.0f;
  int32_t altArea = -1;
  int32_t interiorArea = -1;
  CVector cameraPosition = kUnsetPositionValue();

  static constexpr CVector kUnsetPositionValue() { return CVector(9999.0f, 9999.0f, 9999.0f); }
  bool IsUsed() const;
};

enum RestartList : int32_t { kRestartKnockOut = 0, kRestartArrest = 1, kRestartAsleep = 2 };

enum RestartReason : uint8_t {
  kRestartNone = 0,
  kRestartKnockedOut = 1,
  kRestartArrested = 2,
  kRestartStay = 3,
  kRestartMissionArrested = 4,
  kRestartMissionKnockOutA = 5,
  kRestartMissionKnockOutB = 6,
  kRestartSlept = 7,
};
extern uint8_t g_RestartReason;

struct RestartOverride {
  uint8_t set = 0;
  CVector position;
  float heading = 0.0f;
  int32_t area = 0;
};

// Where RestartPlayer asks the frame to put the player.
struct PlayerMoveRequest {
  CVector position;
  float heading = 0.0f;  // radians
  CVector cameraPosition;
  int32_t area = 0;
};
extern PlayerMoveRequest g_PlayerMoveRequest;

// The zones are world-data triggers: zone 0-5 carnival, business,
// industrial, poor, rich, school.
constexpr int32_t kZoneCount = 6;
const char* GetZoneTriggerName(int32_t zone);
// The loaded trigger of that name, or null.
Trigger* FindZoneTrigger(const char* name);
// Inside the zone's outline (heights do not matter); false without it.
bool IsInZone(int32_t zone, const CVector& position);

class CGameLogic {
 public:
  RestartPoint lists[3][kRestartPointCount];
  RestartPoint defaults[3];
  RestartPoint spare;
  RestartOverride arrestOverride;
  RestartOverride knockOutOverride;
  uint8_t wakeUpInBed = 0;
  uint8_t waiting = 0;
  uint8_t placeAtGround = 0;
  uint8_t minigameMessage = 0;

  void Init();
  void Clear();
  void Update();

  // Negative areas and bad lists are refused (false, logged); a full list
  // ignores the point (false).
  bool AddRestartPoint(int32_t list, const CVector& position, float heading, int32_t area,
                       int32_t firstHour, int32_t endHour, const CVector& altPosition,
                       float altHeading, int32_t altArea);
  bool AddInteriorRestartPoint(int32_t list, int32_t interiorArea, const CVector& position,
                               float heading, int32_t area, int32_t firstHour, int32_t endHour,
                               const CVector& altPosition, float altHeading, int32_t altArea);
  void RemoveRestartPoint(int32_t list, const CVector& position);
  void SetRestartPointCameraPos(int32_t list, const CVector& position, const CVector& camera);
  bool SetDefaultPoint(int32_t list, const CVector& position, float heading, int32_t area,
                       int32_t firstHour, int32_t endHour, const CVector& altPosition,
                       float altHeading, int32_t altArea);
  void SetDefaultCameraPos(int32_t list, const CVector& camera);
  bool SetMissionOverride(bool arrest, const CVector& position, float heading, int32_t area);
  void ResetRespawnOverrides();

  int32_t OnPlayerDown(bool busted, bool previouslyBusted, bool asleep);
  static void SetMissionRestartReason(bool arrested, bool asleep, bool knockedOut);
  int32_t RestartPlayer(bool forced, CVector* position);
  // The list's first point for the hour and the player's place, or -1.
  int32_t FindRestartPoint(int32_t list, int32_t hour, const CVector& player) const;

  struct Placement {
    CVector position;
    float heading = 0.0f;  // radians
    int32_t area = 0;
    CVector cameraPosition;
  };
  Placement ChoosePlacement(uint8_t reason);
};
extern CGameLogic g_GameLogic;

// "INVALID" for codes outside 0-63.
const char* GetAreaName(int32_t code);
int32_t GetAreaCodeFromName(const char* name);
bool IsExteriorArea(int32_t code);

void ResetGameLogicState();
