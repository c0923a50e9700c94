#pragma once
// The fighting brain of an AI ped: the Attack track watches the ped's target
// and presses the ped's attack, block and dodge buttons; Block holds the
// block button, Evade fires one dodge, and three one-shot tracks release,
// enable and disable the fight tokens of a combat record. None moves the
// body: the action tree plays the attacks when it sees the buttons.
// AttackProp and AttackVehicle walk the ped up to the prop or car its
// objective names.
#include <cstdint>

#include "acttree/controller/node_reference_tracks.h"
#include "acttree/core/fight_track_images.h"
#include "acttree/core/track.h"
#include "app/core/vector.h"

struct ActionContext;
class CEntity;
class CPed;

// Action-request slots the fighting tracks press.
constexpr int32_t kFightRequestAttack1 = 1;
constexpr int32_t kFightRequestAttack2 = 2;
constexpr int32_t kFightRequestDodge = 4;
constexpr int32_t kFightRequestTaunt = 11;
constexpr int32_t kFightRequestBlock = 12;

// Attacks and blocks the fighting tracks asked for since start-up, for the
// run summary.
struct FightRequestCounts {
  uint32_t attacks = 0;
  uint32_t blocks = 0;
};
FightRequestCounts& FightRequestsMade();

// The base of the fighting tracks: the context, the ped and its target.
class FightTrack : public Track {
 public:
  bool Start(ActionContext* context) override;
  bool End() override { return true; }

 protected:
  explicit FightTrack(uint32_t size);
  CPed* Ped() const;
  // The ped's target when it is a ped.
  CPed* TargetPed(CEntity** entity = nullptr) const;
  ActionContext* m_context = nullptr;
};

class AttackTrack : public FightTrack {
 public:
  static constexpr int32_t kLightCounterLimit = 130;
  static constexpr float kCounterResetChance = 0.75f;
  static constexpr float kDodgeDistance = 2.0f;
  static constexpr uint32_t kDodgeIntervalMs = 2000;
  static constexpr float kTauntChance = 0.005f;
  static constexpr float kFirstVariantChance = 0.8f;

  AttackTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

  int32_t NextAttackMs() const {
    return Image().Get<int32_t>(offsetof(AttackTrackImage, nextAttackMs));
  }
  int32_t LightCounter() const {
    return Image().Get<int32_t>(offsetof(AttackTrackImage, lightCounter));
  }
  uint32_t LastDodgeMs() const {
    return Image().Get<uint32_t>(offsetof(AttackTrackImage, lastDodgeMs));
  }
  bool OutOfReach() const { return Image().Get<uint8_t>(offsetof(AttackTrackImage, outOfReach)); }

 private:
  CPed* m_target = nullptr;
};

class BlockTrack : public FightTrack {
 public:
  BlockTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

class EvadeTrack : public FightTrack {
 public:
  EvadeTrack();
  bool Update(float dt) override;
};

class ReleaseFightTokenTrack : public FightTrack {
 public:
  ReleaseFightTokenTrack();
  bool Update(float dt) override;
};

class EnableFightTokensTrack : public FightTrack {
 public:
  EnableFightTokensTrack();
  bool Update(float dt) override;
};

class DisableFightTokensTrack : public FightTrack {
 public:
  DisableFightTokensTrack();
  bool Update(float dt) override;
};

// Keeps the ped's target in step with the threat its AI reports, telling the
// player's threat callbacks; a prefect, cop or teacher marks a seen threat
// with points as punishable and drops one with none. Runs while there is a
// threat.
class ManageTargetsTrack : public FightTrack {
 public:
  static constexpr uint32_t kCallbackSlice = 8;
  static constexpr int32_t kSeenPunishableFlag = 101;
  ManageTargetsTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Starts a grapple between the ped and its target ped: links the two, gives
// both the grapple kind and plays (or queues) each one's node. Acts once.
class SetTargetAsGrappleTargetTrack : public INodeReferenceTrack {
 public:
  SetTargetAsGrappleTargetTrack();
  ~SetTargetAsGrappleTargetTrack() override;
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
  // Both references at once; a single node cannot stand for both.
  bool Resolve() override;
  void Unbind() override;
  void Bind(ActionNode* parent) override;
  void SetTarget(ActionNode*, bool) override {}
  ActionNode* OwnNode() const { return m_own; }
  ActionNode* TargetNode() const { return m_theirs; }

 private:
  ActionNode* m_parent = nullptr;
  ActionNode* m_own = nullptr;
  ActionNode* m_theirs = nullptr;
};

// Runs while the current objective is to attack a vehicle: walks to the car
// and, touching it or with no route, faces its nearest point.
class AttackVehicleTrack : public FightTrack {
 public:
  static constexpr float kGiveUpDistance = 25.0f;
  static constexpr float kRangedGiveUpMargin = 5.0f;
  AttackVehicleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Runs while the current objective is to break a prop: locks on to it and
// walks to the objective's point on it, or else its nearest side.
class AttackPropTrack : public FightTrack {
 public:
  AttackPropTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};
