#pragma once
// Locomotion modes with state of their own: the jump track walks a ped to
// its take-off point, turns it, presses the jump and walks it on from where
// it lands, a few tries at most; the rat track is a small animal's scurry:
// short runs inside its tether, off to food and a pause there, and away
// from the player.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"
#include "app/core/vector.h"

class JumpLocoTrack : public ContextTrack {
 public:
  JumpLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

  int32_t State() const;
  int32_t Attempts() const;
};

// Keeps a ped at its tether: walks it back at a speed that grows with the
// distance, smoothed over the last frames, catching up with a moving anchor.
class TetherLocoTrack : public ContextTrack {
 public:
  TetherLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  bool LastOrderSucceeded() const;
  // The speed the track asked for last.
  float LastSpeed() const { return m_lastSpeed; }

 private:
  void ClearRing();
  float m_lastSpeed = 0.0f;
};

class RatLocoTrack : public ContextTrack {
 public:
  static constexpr int32_t kRoam = 0;
  static constexpr int32_t kFlee = 1;
  static constexpr int32_t kGoToFood = 2;
  static constexpr int32_t kPause = 3;

  RatLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

  int32_t State() const;
  bool HasDestination() const;
  CVector Destination() const;

 private:
  void Refresh();
  void EnterState(int32_t state, bool keepDestination);
  void SetDestination(const CVector& at, bool held);
  bool SpotOk(const CVector& at) const;
  bool FindFood(CVector* at) const;
  bool MoveOrder();
  void StateStep(int32_t depth);
  void CommonStep();
  void Wobble();
};
