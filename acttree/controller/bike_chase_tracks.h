#pragma once
// The tracks that make AI riders ride: escape along the road network from a
// pursuer, keep pace behind a leader (on a bike or on foot), ride up beside
// a victim to knock it off or take its bike, and dash at a target. Steering
// and speed go through the ped's movement order; the pace comes from the
// ped's statistics.
#include <cstdint>

#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/riding_kind_images.h"
#include "app/core/vector.h"

// The road node nearest `point` in `direction` (node class 0: road nodes);
// -1 when there are none.
int32_t FindRoadNodeTowards(const CVector& point, const CVector& direction);
// The node onwards from `node` away from `point`, not back to `previous`
// unless it is the only way; -1 for a node without links.
int32_t ChooseRoadNodeOnwards(int32_t node, const CVector& point, int32_t previous);

class FleeOnRoadOnBikeTrack : public ContextTrack {
 public:
  FleeOnRoadOnBikeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class FollowTargetOnBikeTrack : public ContextTrack {
 public:
  FollowTargetOnBikeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class FollowFocusOnBikeTrack : public ContextTrack {
 public:
  FollowFocusOnBikeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class FollowFocusTrack : public ContextTrack {
 public:
  FollowFocusTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class AttackOnBikeTrack : public ContextTrack {
 public:
  AttackOnBikeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class StealBikeTrack : public ContextTrack {
 public:
  StealBikeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class OnBikeDashTrack : public ContextTrack {
 public:
  OnBikeDashTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};
