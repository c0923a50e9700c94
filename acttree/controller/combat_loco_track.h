#pragma once
// How an AI ped moves round its opponent in a fight: it takes a place among
// the opponent's attackers, picks a spot at its engagement range (a flanking
// spot for melee, one with a clear line of attack when ranged), walks there,
// waits, picks again and cuts off an opponent that runs, facing it all the
// while. Each update ends with one movement order towards the spot.
#include <cstdint>

#include "acttree/core/fight_track_images.h"
#include "acttree/controller/target_facing_tracks.h"
#include "app/core/vector.h"

class CombatLocoTrack : public PedDecisionTrack {
 public:
  // Move kinds of the destination.
  enum Kind : int32_t {
    kHold = 2,
    kRushUp = 3,
    kFaceHelper = 4,
    kAssist = 5,
    kAssistFront = 6,
    kShotSpot = 7,
    kFlank = 8,
    kAtRange = 9,
    kTooClose = 10,
    kApproach = 11,
    kIntercept = 12,
  };
  enum SubState : int32_t { kChoose = 0, kWalk = 1, kAtSpot = 2, kIntercepting = 3 };

  CombatLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  // The move order's speed towards a destination `d2` (squared) away, and
  // towards an opponent `d2` away with the second range boundary `b1`.
  static float SpeedByDistance(float d2);
  static float SpeedByApproach(float d2, float b1);

 private:
  CPed* m_opponent = nullptr;

  template <typename T>
  T Get(size_t off) const {
    return Image().Get<T>(static_cast<uint32_t>(off));
  }
  template <typename T>
  void Put(size_t off, T v) {
    Image().Set<T>(static_cast<uint32_t>(off), v);
  }
  CVector Vec(size_t off) const;
  void PutVec(size_t off, const CVector& v);

  bool AcquireOpponent();
  bool ClaimPlace();
  void EngagementRange();
  void Decide(float dt);
  void IssueMove();
  void SetDestination(const CVector& point, int32_t kind);
  bool SpotClear(const CVector& point);
  bool OffsetSpot(const CVector& offset, int32_t kind);
  bool KeepAtRange();
  void StartIntercepting();
  CVector InterceptionPoint();
  CVector Me() const;
};
