/*
 * Moves a cursor along the points of a path, forwards or backwards by the sign of its speed. The
 * cursor is a segment number plus a distance into it, where segment k runs from point k-1 to point
 * k. Direction, length and angles are cached per segment, so a change of segment must be followed
 * by RecomputeSegment before they are read. With fewer than two points the segment is 0 and
 * movement and position queries do nothing.
 */
#include "ai/paths/path_reference.h"

#include <cmath>

#include "ai/paths/path_manager.h"
#include "app/core/general_maths.h"

PathReference::PathReference(Path* path, IPathOwner* owner) : path_(path) {
  // The owner is recorded only alongside a path, so the destructor removes just what was added
  // here.
  if (path_) {
    owner_ = owner;
    if (owner_) owner_->AddReference(this);
  }
  direction_ = CVector(0.0f, 0.0f, 0.0f);
  Reset();
}

PathReference::~PathReference() {
  if (path_ && owner_) owner_->RemoveReference(this);
}

// Clearing both pointers keeps the destructor from calling back into the owner.
void PathReference::Detach() {
  path_ = nullptr;
  owner_ = nullptr;
}

int32_t PathReference::PointCount() const { return path_ ? path_->GetNumPoints() : 0; }

void PathReference::Reset() {
  speed_ = 0.0f;
  distance_ = 0.0f;
  atEnd_ = 0;
  if (PointCount() >= 2) {
    segment_ = 1;
    RecomputeSegment();
  } else {
    segment_ = 0;
    direction_ = CVector(0.0f, 0.0f, 0.0f);
    heading_ = elevation_ = length_ = 0.0f;
  }
}

void PathReference::RecomputeSegment() {
  const PathPoint* a = path_->GetPoint(static_cast<int32_t>(segment_) - 1);
  const PathPoint* b = path_->GetPoint(static_cast<int32_t>(segment_));
  if (!a || !b) return;
  const CVector d(b->position.x - a->position.x, b->position.y - a->position.y,
                  b->position.z - a->position.z);
  length_ = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Coincident points give a zero direction instead of a division by zero.
  direction_ = length_ > 0.0f ? CVector(d.x / length_, d.y / length_, d.z / length_)
                              : CVector(0.0f, 0.0f, 0.0f);
  heading_ = direction_.x == 0.0f ? (direction_.y >= 0.0f ? 1.5707964f : -1.5707964f)
                                  : std::atan2(direction_.y, direction_.x);
  elevation_ = GetElevationAngle(direction_);
}

bool PathReference::SetSpeed(float speed) {
  if (PointCount() < 2) return false;
  speed_ = speed;
  return true;
}

void PathReference::Advance(float dt, bool& reached) {
  reached = false;
  const int32_t n = PointCount();
  if (n < 2 || (atEnd_ && speed_ == 0.0f)) return;
  if (speed_ > 0.0f) {
    if (!(distance_ < length_)) return;
    float c = distance_ + speed_ * dt;
    if (c > length_) {
      // With n points the last segment is n-1.
      if (static_cast<int32_t>(segment_) < n - 1) {
        // Carries the overshoot over: length 10, distance 9, speed 4 and dt 0.5 give 11, so 1 into
        // the next segment. Subtract before RecomputeSegment replaces length_.
        c -= length_;
        ++segment_;
        atEnd_ = 0;
      } else {
        c = length_;
        atEnd_ = 1;
        speed_ = 0.0f;
      }
      RecomputeSegment();
      reached = true;
    }
    distance_ = c;
  } else if (speed_ < 0.0f) {
    if (!(distance_ > 0.0f)) return;
    float c = distance_ + speed_ * dt;
    if (c < 0.0f) {
      if (segment_ > 1) {
        --segment_;
        // Must run first, since c is negative and counts back from the earlier segment's end: -1
        // with length 10 becomes 9.
        RecomputeSegment();
        c = length_ + c;
        atEnd_ = 0;
      } else {
        RecomputeSegment();
        speed_ = 0.0f;
        atEnd_ = 1;
        c = 0.0f;
      }
      reached = true;
    }
    distance_ = c;
  }
}

bool PathReference::GetPosition(CVector& out) const {
  if (PointCount() < 2) return false;
  const PathPoint* a = path_->GetPoint(static_cast<int32_t>(segment_) - 1);
  if (!a) return false;
  out = CVector(a->position.x + direction_.x * distance_, a->position.y + direction_.y * distance_,
                a->position.z + direction_.z * distance_);
  return true;
}

bool PathReference::GetAngles(CVector& out) const {
  if (PointCount() < 2) return false;
  out = CVector(0.0f, elevation_, heading_);
  return true;
}

int32_t PathReference::GetPathIndex() const {
  PathManager* m = PathManager::Get();
  return path_ && m ? m->FindPathIndexByHash(path_->nameKey) : -1;
}

int32_t PathReference::GetLastPointIndex() const {
  if (atEnd_) return PointCount() - 1;
  // The segment's start point, or -1 when segment_ is 0.
  return static_cast<int32_t>(segment_) - 1;
}
