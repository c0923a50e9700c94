#pragma once
// A rider escaping along a scripted path: the path track's walk of the
// points, paced by the distance to its pursuer (its focus), giving way to a
// pursuer closing in from the side when timid and cutting in ahead of one
// riding the same way when bold.
#include "acttree/controller/path_tracks.h"

class FleeOnPathOnBikeTrack : public PathTrack {
 public:
  FleeOnPathOnBikeTrack() : PathTrack(sizeof(PathTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  void OnPathEnd() override;
  bool IssueMove() override;
};
