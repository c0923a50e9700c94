#pragma once
// A wrestler on the mat the scripts tested last: it closes in on or backs off
// from its opponent and, when its spot scores poorly against the mat's edges
// and corners, the opponent and the centre, picks the best of sixteen spots
// round it.
#include <cstdint>

#include "acttree/controller/target_facing_tracks.h"
#include "acttree/core/fight_track_images.h"
#include "app/core/vector.h"

class WrestleTrack : public PedDecisionTrack {
 public:
  static constexpr float kPoorScore = -0.7f;
  static constexpr uint32_t kKeepPickMs = 1000;
  WrestleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
  // The spot's score against the mat (when one was tested) and the opponent
  // (null for none), seen from the ped at `from`.
  float Score(const CVector& spot, const CVector& from, const CEntity* opponent) const;
};
