#pragma once
// The race (kind 14): the player against script-chosen AI racers along one
// named path, with its checkpoints, laps, ranking, finish and timing, the
// course's extras (shortcuts, jumps, bottlenecks, electric gates, boost pads)
// and what the AI racers' track asks each frame.
#include <cstdint>
#include <vector>

#include "app/core/vector.h"
#include "audio/sfx_item.h"
#include "fx/effect_proxy.h"
#include "minigames/arcade/race_screens.h"
#include "minigames/framework/minigame.h"
#include "world/entities/safe_ref.h"

class CPed;
class CVehicle;

// A side path joining the main path: its path id and the main-path indices
// where it leaves and rejoins (-1 for an id the main path lacks).
struct CRaceShortcut {
  int32_t pathId = -1;
  int32_t startNode = -1;
  int32_t endNode = -1;
};

// Where a racer is heading: the target node on its current path, the lap,
// and the side path it drives (list 0 the main path, 1 a shortcut, 2 a jump
// path; index into that list).
struct CRaceProgress {
  int32_t target = 0;
  int32_t lap = 0;
  int32_t list = 0;
  int32_t index = -1;
  bool OnMain() const { return list == 0; }
  bool operator==(const CRaceProgress& o) const {
    return target == o.target && lap == o.lap && list == o.list && (list == 0 || index == o.index);
  }
};

struct CRaceRacer {
  SafeEntityRef ped;
  CRaceProgress progress;
  uint32_t finishTime = 0;
  uint32_t jumpPressTime = 0;
  float boostTimer = -1.0f;
  uint8_t boosting = 0;
  float boostFactor = 1.3f;
  float normalFactor = 1.0f;
  float catchUpDistance = 10.0f;
  float catchUpFactor = 1.3f;
  float slowDownDistance = 10.0f;
  float slowDownFactor = 0.7f;
  int32_t shortcutChance = 0;
  int32_t keptA = 0;
  int32_t keptB = 0;
  int32_t boostCooldown = 0;
  int32_t boostDuration = 0;
  int32_t boostChance = 0;
  float skill = 0.5f;
  uint32_t lastCatchUpTime = 0;
  uint32_t lastReentryTime = 0;
  uint32_t lastBoostPadTime = 0;
  int32_t lane = 0;
  int32_t side = 0;
  CPed* Ped() const;
};

struct CRaceNodePass {
  SafeEntityRef racer;
  uint32_t time = 0;
  int32_t lap = 0;
};

struct CRaceGate {
  CVector a, b;
};
struct CRaceBoostPad {
  float x = 0.0f, y = 0.0f, heading = 0.0f;
};

// The world probes the race makes; tests put their own in.
struct RaceWorld {
  // Ground below `from` down to `bottomZ`: its height and normal.
  bool (*ground)(const CVector& from, float bottomZ, float* z, CVector* normal) = nullptr;
  bool (*sightClear)(const CVector& from, const CVector& to) = nullptr;
};
RaceWorld& RaceWorldProbes();
void ResetRaceWorldProbes();

class CRace final : public Minigame {
 public:
  static constexpr int32_t kMaxGates = 10;
  static constexpr int32_t kMaxPads = 16;
  static constexpr int32_t kCatchUpMoves = 3;

  CRace();
  ~CRace() override;
  void Update() override;
  void Render() override;
  void Start() override { active = 1; }
  void End() override { active = 0; }

  bool SetupRace(int32_t pathId, int32_t laps, int32_t aiCount, bool arcadeMode);
  void AddRacer(CPed* ped);
  void RemoveRacer(CPed* ped);
  void StartRace();
  void CleanUpRace();
  CRaceRacer* FindRacer(const CPed* ped);
  int32_t FindRacerIndex(const CPed* ped) const;
  bool IsRacer(const CPed* ped) const { return FindRacerIndex(ped) >= 0; }
  int32_t GetPosition(const CPed* ped) const { return FindRacerIndex(ped) + 1; }
  CPed* GetRacerAt(int32_t index) const;
  bool HasRacerFinished(const CPed* ped) const;
  bool HasFinished() const { return finished_ >= expected_; }
  float GetDuration() const;
  float GetRaceTime(const CPed* ped) const;
  bool IsAnyRacerInRect(float left, float bottom, float right, float top) const;
  void RankRacers();
  // Racer a comes before racer b in the ranking.
  bool IsAhead(const CRaceRacer& a, const CRaceRacer& b) const;

  // The course's extras.
  void AddCheckpoints(int32_t id);
  void AddShortcutPath(int32_t pathId, int32_t startId, int32_t endId);
  void AddJumpPath(int32_t pathId, int32_t startId, int32_t endId);
  void AddJumpNode(int32_t pathId, int32_t node);
  void AddBottleneck(int32_t id);
  void AddGate(const CVector& a, const CVector& b);
  void AddBoostPad(float x, float y, float heading);
  const CRaceShortcut* FindRange(int32_t node, bool inclusive) const;
  bool IsJumpNode(int32_t pathId, int32_t node) const;
  bool IsBottleneck(int32_t node) const;
  int32_t MainIndexOfId(int32_t id) const;
  int32_t NodeIdAt(int32_t node) const;
  void StepGatePhase();
  // Zaps the ped's kart when it touches a live gate; true when it did.
  bool TestGateHit(CPed* ped);
  // Pushes the ped's moving vehicle along any pad under it; true when one did.
  bool TestBoostPads(CRaceRacer& racer);

  // What the AI racers' track asks each frame.
  bool UpdateRacer(CPed* ped);
  CVector GetSteeringTarget(CPed* ped, float blend);
  float GetSpeedFactor(CPed* ped);
  float GetGap(const CRaceRacer& racer, const CRaceRacer& player) const;
  float GetGapToPlayer(CPed* ped);
  void AdvanceRacer(CRaceRacer& racer, bool allowShortcut, bool groundCheck);
  bool IsBefore(const CRaceProgress& a, const CRaceProgress& b) const;

  // The reach test for a racer; on reaching, the split, the advance, the
  // ranking and the finish follow. True when it reached its target.
  bool ReachTarget(int32_t index);
  void WrongWayCheck();
  // The player's checkpoint markers and blip for its target.
  void UpdateMarkers();
  void UpdateGateEffects(bool playerInVehicle);
  // The live gates' sparks, each on its own sound, level with the player's vehicle.
  void UpdateGateSounds(bool playerInVehicle);
  // A one-shot race sound at a point, its level and pan for the player.
  void PlaySoundFor(const char* name, const CVector& at);
  const SFXItemHandle& GateSound(int32_t gate) const { return gateSound_[gate]; }
  // The wrecked karts' blasts (effect and sound), one in 16 frames each.
  int32_t WreckBlasts() const { return wreckBlasts_; }
  void UpdatePadEffects();
  int32_t MarkersPlaced() const { return markersPlaced_; }
  int32_t Blip() const { return blip_; }

  // Course reads.
  int32_t NodeCount(int32_t pathId) const;
  CVector NodePosition(int32_t pathId, int32_t index) const;
  int32_t NodeUnid(int32_t pathId, int32_t index) const;
  CVector ProgressPosition(const CRaceProgress& p) const;
  CRaceProgress NextOf(const CRaceProgress& p) const;
  CRaceProgress PreviousOf(const CRaceProgress& p) const;
  void Advance(CRaceProgress& p) const;
  void MoveToNextCheckpoint(CRaceProgress& p) const;
  bool IsCheckpoint(int32_t node) const;
  int32_t PathIdOf(const CRaceProgress& p) const;
  const CRaceShortcut* ShortcutOf(const CRaceProgress& p) const;

  const std::vector<CRaceRacer>& Racers() const { return racers_; }
  std::vector<CRaceRacer>& Racers() { return racers_; }
  const std::vector<int32_t>& Checkpoints() const { return checkpoints_; }
  const std::vector<int32_t>& Bottlenecks() const { return bottlenecks_; }
  int32_t Laps() const { return laps_; }
  int32_t Expected() const { return expected_; }
  int32_t FinishedCount() const { return finished_; }
  bool Running() const { return running_; }
  uint32_t StartTime() const { return startTime_; }
  bool Arcade() const { return arcade_; }
  // On: the arcade font style for the cabinet screens is loaded too.
  void SetArcade(bool on);
  // The cabinet screens between arcade races; while one shows the race stands still.
  int32_t DisplayTransition(int32_t screenKind, bool alternative);
  void DestroyTransition();
  const RaceTransitionScreen& Transition() const { return transition_; }
  bool MarkersEnabled() const { return markers_; }
  void SetFinishPointOnly(bool on) { finishPointOnly_ = on; }
  int32_t GateCount() const { return gateCount_; }
  int32_t PadCount() const { return padCount_; }
  // How often a pad's sound played (once a second at most a racer).
  int32_t PadSounds() const { return padSounds_; }
  int32_t GatePhase() const { return gatePhase_; }
  uint32_t GatePhaseStart() const { return gatePhaseStart_; }
  uint32_t WrongWayStart() const { return wrongWayStart_; }
  int32_t WrongWayShown() const { return wrongWayShown_; }
  int32_t MainPath() const { return mainPath_; }
  int32_t ShortcutCount() const { return static_cast<int32_t>(shortcuts_.size()); }
  int32_t JumpPathCount() const { return static_cast<int32_t>(jumps_.size()); }
  uint32_t LastRankingTime() const { return lastRanking_; }
  // The charging glow's scale at game time `now`.
  float ChargingScale(uint32_t now) const;

 private:
  void Finish(int32_t index);
  bool CatchUpMove(int32_t index, bool first);
  void HandleWreck(CRaceRacer& racer, bool ai);
  bool GroundUnder(const CVector& at, float above, float below) const;
  bool AnotherRacerNear(const CRaceRacer& self, const CVector& at) const;
  void UpdateLaneSide(CRaceRacer& racer);
  bool ChooseShortcut(CRaceRacer& racer);
  // The pool's nearest vehicle strictly within `range` of the point, `skip` aside.
  static CVehicle* NearestVehicle(const CVector& at, float range, const CVehicle* skip);
  bool OnRangeEdge(int32_t node) const;
  int32_t PlayerIndex() const;
  int32_t EffectiveNode(const CRaceProgress& p) const;
  void PlaceMarkers(const CVector& at, const CVector& direction, bool final);
  void StartWreckEffect(const CVector& at);
  void ShakeAfterBoost(uint32_t boostTime, bool arcadeCamera);
  void KillMarkers();
  void KillAllEffects();
  void RemoveBlip();
  // The course's node positions and ids, copied from the path network as
  // each path joins the race.
  struct CourseNodes {
    int32_t pathId = -1;
    std::vector<CVector> positions;
    std::vector<int32_t> ids;
  };
  void CachePath(int32_t pathId);
  const CourseNodes* FindCourse(int32_t pathId) const;

  std::vector<CourseNodes> course_;
  std::vector<CRaceRacer> racers_;
  std::vector<CRaceShortcut> shortcuts_;
  std::vector<CRaceShortcut> jumps_;
  std::vector<int32_t> checkpoints_;
  struct JumpNode {
    int32_t pathId, node;
  };
  std::vector<JumpNode> jumpNodes_;
  std::vector<CRaceNodePass> passes_;
  std::vector<int32_t> bottlenecks_;
  int32_t mainPath_ = -1;
  int32_t laps_ = 0;
  int32_t expected_ = 0;
  int32_t finished_ = 0;
  bool running_ = false;
  uint32_t startTime_ = 0;
  uint32_t lapStartTime_ = 0;
  uint32_t wrongWayStart_ = 0;
  uint32_t lastRanking_ = 0;
  uint32_t lastWrongWaySecond_ = 0;
  int32_t wrongWaySearch_ = 0;
  int32_t wrongWayShown_ = 0;
  bool markers_ = true;
  bool finishPointOnly_ = false;
  CRaceGate gates_[kMaxGates];
  int32_t gateCount_ = 0;
  int32_t gatePhase_ = 0;
  uint32_t gatePhaseStart_ = 0;
  CRaceBoostPad pads_[kMaxPads];
  int32_t padCount_ = 0;
  int32_t padSounds_ = 0;
  int32_t wreckBlasts_ = 0;
  bool arcade_ = false;
  EffectProxySetLocation waypoint_;
  EffectProxySetLocation beam_;
  EffectProxySetLocation gateFx_[kMaxGates][4];
  EffectProxySetLocation padFx_[kMaxPads];
  EffectProxySetLocation wreckFx_;
  SFXItemHandle gateSound_[kMaxGates];
  int32_t blip_ = -1;
  int32_t markersPlaced_ = 0;
  RaceTransitionScreen transition_;
};

// The current minigame as the race, or null.
CRace* CurrentRace();
Minigame* MakeRace();
