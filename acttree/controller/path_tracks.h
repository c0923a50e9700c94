#pragma once
// Scripted routes: a ped with a follow-path order walks (or rides) the named
// path's points in order, once, in a loop, back and forth or holding at one,
// stops where a point carries a waiting time or actions, and reports each
// point to the order. The place on the path lives in the track while it runs
// and goes back into the order at its end, so a path resumes where it was
// left.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"
#include "app/core/vector.h"

class CPed;
struct PathWaypointFacts;

class PathTrack : public ContextTrack {
 public:
  bool End() override;

  virtual void OnPathEnd() = 0;
  virtual bool IssueMove() = 0;

  int32_t Current() const { return Field<int32_t>(offsetof(PathTrackImage, current)); }
  int32_t Previous() const { return Field<int32_t>(offsetof(PathTrackImage, previous)); }
  int32_t Corner() const { return Field<int32_t>(offsetof(PathTrackImage, corner)); }

  // Moves `index` on by the traversal mode; false when the path cannot go on.
  bool NextIndex(int32_t& index);
  bool IsStopPoint(int32_t index) const;

 protected:
  explicit PathTrack(uint32_t size);
  // Loads the place on the path from the order; false without a path.
  bool LoadPlace(ActionContext* context);
  CPed* Ped() const;
  CVector PedPosition() const;
  int32_t PointCount() const;
  bool Point(int32_t index, PathWaypointFacts& out) const;
  CVector PointPosition(int32_t index) const;
  bool InVehicle() const;
  bool HasPath() const;

  void SetupCorner(int32_t previous, int32_t index);
  void CheckCorner();
  void LeaveCorner(int32_t corner);
  void ReachPoint(int32_t index);
  bool Advance();
  void FaceHeading(float degrees);
  void FacePointHeading();
  CVector SteerPoint(float speed);
  float DistanceToCurrent() const;
  bool ReachTest(float d) const;
  void Event(int32_t event, int32_t point, int32_t action);

  template <class T>
  T Field(uint32_t offset) const {
    return Image().Get<T>(offset);
  }
  template <class T>
  void SetField(uint32_t offset, T v) {
    Image().Set<T>(offset, v);
  }
};

class FollowPathTrack : public PathTrack {
 public:
  FollowPathTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  void OnPathEnd() override;
  bool IssueMove() override;

 private:
  bool NextAction();
};
