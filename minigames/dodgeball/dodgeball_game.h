#pragma once
// A dodgeball match played in the world by nine ordinary peds: two teams of
// four and one neutral participant. The game object holds the teams, the
// players' flag words, the court, the one ball, the game flags and the
// winner, and enforces the rules that do not depend on tree data: the health
// budget that puts a player out, lead succession, the time limit with its
// tie-break and the end of the match. The trees and the dodgeball node types
// do the throwing, catching and turn-taking.
#include <cstdint>
#include <memory>

#include "acttree/nodes/action_context.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class ActionController;
class ActionNode;
class CEntity;
class CPed;
class Butes;
struct TrackRegistryEntry;

// Player flag bits; the trees address them by number.
enum DodgeballPlayerFlag : uint32_t {
  kDbIn = 0x1,
  kDbLead = 0x2,
  kDbTeamZero = 0x4,
  kDbNeutral = 0x8,
  kDbHoldsBall = 0x10,
  kDbTargeted = 0x20,
  kDbPassMarked = 0x40,
  kDbHasTurn = 0x80,
  kDbThrew = 0x100,
  kDbEndAction = 0x200,
  kDbBit12 = 0x1000,
  kDbBit13 = 0x2000,
  kDbSidelineShift = 14,
  kDbSidelineMask = 0xC000,
  kDbSidelineAssigned = 0x10000,
  kDbSlotShift = 17,
  kDbSlotMask = 0x60000,
};
// Bits 0-18 as a fresh player has them.
constexpr uint32_t kDbPlayerDefaults = kDbIn | kDbTeamZero | kDbBit12;

// Game flag bits; also tree data.
enum DodgeballGameFlag : uint32_t {
  kDbgStartFlag = 0x1,
  kDbgTeamOneTurn = 0x2,
  kDbgBit2 = 0x4,
  kDbgHelpAllowed = 0x8,
  kDbgPaused = 0x10,
  kDbgGameOver = 0x20,
  kDbgBallHit = 0x40,
  kDbgLateOut = 0x80,
  kDbgRunning = 0x100,
  kDbgTeamZeroWon = 0x200,
  kDbgHelpShown = 0x400,
};

constexpr int32_t kDbPlayers = 9;
constexpr int32_t kDbNeutralPlayer = 8;

// Indices into the court's sixteen vectors.
enum DodgeballCourtPoint : int32_t {
  kDbFarCorner = 0,
  kDbNearCorner = 1,
  kDbOuterFarCorner = 2,
  kDbOuterNearCorner = 3,
  kDbTeam0Start = 4,
  kDbTeam1Start = 8,
  kDbNeutralSpot = 12,
  kDbCentre = 13,
  kDbAcross = 14,  // N: from team 0's half towards team 1's
  kDbAlong = 15,   // X: from the near corner towards the far one
  kDbCourtPoints = 16,
};

struct DodgeballArena {
  CVector corner1, corner2, centre;
  float margin = 0.2f, frontSpacing = 0.2f, backSpacing = 0.2f, wingSpacing = 0.2f;
};

struct DodgeballCourt {
  CVector p[kDbCourtPoints];

  const CVector& Centre() const { return p[kDbCentre]; }
  const CVector& N() const { return p[kDbAcross]; }
  const CVector& X() const { return p[kDbAlong]; }
  // The near-minus-far corner vector along N and along X.
  float DepthN() const;
  float LengthX() const;
  CVector ToWorld(float u, float v, float height) const;
  // Court coordinates of a world point (u across, v along).
  void ToCourt(const CVector& point, float* u, float* v) const;
  // Into the rectangle of twice the court's extent, horizontally.
  void Clamp(CVector& point) const;
};
DodgeballCourt ComputeDodgeballCourt(const DodgeballArena& arena);

// Rules values out of the game's attribute set.
struct DodgeballRules {
  float outShare = 0.5f;
  float timeLimit = 60.0f;
  float serveAcross = 0.0f, serveAlong = 0.0f, serveHeight = 0.0f;
  float slotHealth[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
DodgeballRules ReadDodgeballRules(const Butes* gameButes);

struct DodgeballTeam {
  CPed* peds[4] = {};
  int32_t leadSlot = 0;
};

struct DodgeballPlayer {
  CPed* ped = nullptr;
  uint32_t flags = kDbPlayerDefaults;
  float duck = 0.0f;
  char treeFile[128] = {};
  char treeBank[32] = {};
  char aiFile[128] = {};
  char aiBank[32] = {};
  char spareFile[128] = {};
  char spareBank[32] = {};
  char personalityName[32] = {};
  char difficultyName[32] = {};
  const Butes* personality = nullptr;
  const Butes* difficulty = nullptr;
  int32_t savedWeaponModel = -1;
  uint32_t pickupTime = 0;
  CVector pathStart, pathEnd;
  float savedSpecialRate = 0.0f;
  char spareName[52] = {};
  // The ped's own trees as the match found them, put back as it ends (the
  // player's differ from its model's).
  char ownTree[64] = {};
  char ownTreeFile[64] = {};
  char ownOverride[64] = {};
  char ownOverrideFile[64] = {};
};

struct DodgeballPlayerNames {
  const char* treeFile = "";
  const char* treeBank = "";
  const char* aiFile = "DB_AI.act";
  const char* aiBank = "DBAI";
  const char* spareFile = "";
  const char* spareBank = "";
  const char* personality = "";
  const char* difficulty = "";
  const char* spareName = "";
};

class CDodgeballGame {
 public:
  // The court from the arena's named points (or the given arena in tests);
  // registers the node types.
  CDodgeballGame();
  explicit CDodgeballGame(const DodgeballArena& arena);
  ~CDodgeballGame();
  CDodgeballGame(const CDodgeballGame&) = delete;
  CDodgeballGame& operator=(const CDodgeballGame&) = delete;

  // Team 0 or 1 with slot 0..3, or team 2 slot 0 (the neutral player). Names
  // too long for their fields are cut, with one log line; false when the
  // team or slot names no player.
  bool SetPlayer(int32_t team, int32_t slot, CPed* ped, const DodgeballPlayerNames& names);
  // Every one of the nine has a ped.
  bool AllPlayersSet() const;
  void Start(bool startFlag);
  // The per-frame step; refused (logged once) until all nine are set.
  void Update();
  void End();
  void SetPaused(bool paused);
  void ShowHelp(bool show);

  bool IsRunning() const { return (flags_ & kDbgRunning) != 0; }
  int32_t GetWinner() const { return winner_; }
  int32_t AnimGroup() const { return animGroup_; }
  uint32_t GetGameFlags() const { return flags_; }
  void SetGameFlags(uint32_t f) { flags_ = f; }
  int32_t GetPlayerIndex(const CEntity* ped) const;
  DodgeballPlayer* GetPlayer(int32_t index);
  DodgeballPlayer* FindPlayer(const CEntity* ped);
  CPed* GetPlayerPed(int32_t index) const;
  uint32_t GetPlayerFlags(int32_t index) const;
  void SetPlayerFlags(int32_t index, uint32_t flags);
  float GetPlayerDuck(const CEntity* ped) const;
  int32_t GetTeamLeadIndex(int32_t index) const;
  int32_t GetOpposingLeadIndex(int32_t index) const;
  float GetLeadSpecialPoints(int32_t team) const;
  bool AreTeammates(const CEntity* a, const CEntity* b) const;
  int32_t GetFirstPlayerIn(int32_t index) const;
  bool IsFirstPlayerIn(int32_t index) const { return GetFirstPlayerIn(index) == index; }
  void SetTargetPlayer(int32_t index, int32_t target);
  void SetTeamLead(int32_t index);
  void ChangeLead(int32_t from, int32_t to, bool markOnly);
  void GetPlayerPositions(CVector* out, int32_t count) const;
  int32_t GetCourtArea(const CEntity* ped) const;
  // Copies at most 99 characters; a longer text is cut with one log line.
  void SetMessage(const char* text);
  const char* Message() const { return message_; }
  uint32_t messageTime = 0;
  // The points of interest the camera frames, written by the view track.
  uint32_t cameraViewFlags = 0;
  uint32_t StartTime() const { return startTime_; }
  CEntity* GetBall();
  CEntity* BallRef() const { return ball_.Get(); }
  void SetBall(CEntity* ball) { ball_.Set(ball); }
  bool IsBallInCourtArea(float uMin, float uMax, float vMin, float vMax);
  const DodgeballCourt& Court() const { return court_; }
  const DodgeballRules& Rules() const { return rules_; }
  void SetRules(const DodgeballRules& rules) { rules_ = rules; }
  // Each of players 0..count-1: what is left of its health budget (0: out).
  void GetOutFractions(float* values, int32_t count) const;
  void SetSlotHealth(int32_t index);

  // The ball's holder refreshed and the ball found (a serve when none).
  void UpdateBall();
  CEntity* FindLooseBall();
  // The loose ball or a held one kept; otherwise the world's projectiles
  // cleared and a fresh ball made over the centre.
  void CreateBall();
  void DropAllBalls();
  void ResetPositions();
  void RespawnBall();

  // The rules' part of the frame step: outs, succession, time limit, winner.
  void UpdateRules(uint32_t now);

  // The registry entries the game made, tracks then conditions.
  int32_t RegisteredTrackCount() const { return trackEntryCount_; }
  int32_t RegisteredConditionCount() const { return conditionEntryCount_; }

 private:
  void Construct(const DodgeballArena& arena);
  void RegisterNodeTypes();
  void UnregisterNodeTypes();
  bool RunTreeStep(float seconds);
  void PrepareParticipants();
  void PlacePlayers();
  void RestoreParticipants();
  void UnloadGameTree();
  void ShowHelpOnHud() const;
  // Drops the group's reference once, however often the game ends.
  void ReleaseAnimGroup();

  DodgeballTeam teams_[2];
  DodgeballPlayer players_[kDbPlayers];
  DodgeballCourt court_;
  DodgeballRules rules_;
  uint32_t flags_ = kDbgBit2;
  SafeEntityRef ball_;
  std::unique_ptr<ActionController> treeController_;
  ActionContext treeContext_;
  ActionNode* treeRoot_ = nullptr;
  TrackRegistryEntry** trackEntries_ = nullptr;
  int32_t trackEntryCount_ = 0;
  TrackRegistryEntry** conditionEntries_ = nullptr;
  int32_t conditionEntryCount_ = 0;
  char message_[100] = {};
  uint32_t startTime_ = 0;
  int32_t winner_ = -1;
  // The "DodgeBall" animation group's streaming id; -1 when there is none.
  int32_t animGroup_ = -1;
  bool animGroupReferenced_ = false;
  bool refusedStep_ = false;
};

// The one current game; null when none exists.
CDodgeballGame* CurrentDodgeballGame();
// Makes a game current; false (logged) when one already exists.
bool CreateDodgeballGame();
// The same over a given arena rather than the attribute set's points.
bool CreateDodgeballGame(const DodgeballArena& arena);
bool IsDodgeballGameRunning();
// The process-wide reset: any game deleted, its participants left as they are.
void ResetDodgeballState();
void ProcessDodgeball();
void EndDodgeballGame();
// The match's HUD line on (the weapon HUD off) or the reverse.
void EnableDodgeballHud(bool on);
// The match's camera made the active one, with changes then forbidden; off:
// the follow camera back and changes allowed.
void EnableDodgeballCamera(bool on);
void DestroyDodgeballGame();
// Into the doubled court rectangle; nothing while no game exists.
void ClampToCourt(CVector& point);
bool IsDuckingInDodgeball(const CEntity* entity);
// The position the game reads for an entity.
CVector DodgeballPosition(const CEntity* e);
