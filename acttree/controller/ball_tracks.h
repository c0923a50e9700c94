#pragma once
// The ball games: tracks that give a ped a game of catch, a pass or a catch
// to make with its target ped, or a while with the slingshot, and the pass
// itself, which holds the pass button for its hold time and then lets go.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"

// PlayCatchObjective, PassBallObjective and ReceiveBallObjective: one class a kind.
class BallObjectiveTrack : public ContextTrack {
 public:
  bool Start(ActionContext* context) override;

 protected:
  explicit BallObjectiveTrack(int32_t kind);

 private:
  int32_t m_kind;
};

class PlayCatchObjectiveTrack : public BallObjectiveTrack {
 public:
  PlayCatchObjectiveTrack() : BallObjectiveTrack(19) {}
};

class PassBallObjectiveTrack : public BallObjectiveTrack {
 public:
  PassBallObjectiveTrack() : BallObjectiveTrack(20) {}
};

class ReceiveBallObjectiveTrack : public BallObjectiveTrack {
 public:
  ReceiveBallObjectiveTrack() : BallObjectiveTrack(21) {}
};

class SlingerObjectiveTrack : public ContextTrack {
 public:
  SlingerObjectiveTrack();
  bool Start(ActionContext* context) override;
};

class PassBallTrack : public ContextTrack {
 public:
  PassBallTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};
