/*
 * Walks a ped along a managed path by keeping its place in the track's image and issuing one move
 * per update. Start loads the place from the ped's order, Update tests whether the current point
 * is reached, runs its actions or wait and moves on, and End writes the place back. Two positions
 * run side by side: the current point, which steering may push ahead of the ped, and the corner,
 * the point whose passing still has to be reported. Points that need no stop are steered past and
 * reported when the ped crosses a dividing plane there. IssueMove must steer before it checks the
 * corner, because the first steering call may set that corner up.
 */
#include "acttree/controller/path_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"

namespace {
using Img = PathTrackImage;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kPathMoveFlags = 0x20C1C;
constexpr float kArrivalRadius = 0.3f;
// The reach distance of a ped no script has given one.
constexpr float kReachDistance = 3.0f;
// Used when the ped has no order to read a speed from.
constexpr float kDefaultSpeed = 0.3f;
// The event's action argument carries the action's index for kEventAction and 0 for the other two.
constexpr int32_t kEventReached = 0;
constexpr int32_t kEventLeft = 1;
constexpr int32_t kEventAction = 2;
// Objective kinds: follow a path, and its bike form.
constexpr int32_t kFollowPathKind = 12;
constexpr int32_t kFollowPathOnBikeKind = 14;

// Drops the height, so that slopes and steps do not count in distances along the path.
CVector Flat(CVector v) {
  v.z = 0.0f;
  return v;
}

// A zero vector comes back unchanged, since it has no direction to normalise.
CVector Unit(CVector v) {
  if (v.MagnitudeSqr() > 0.0f) v.Normalise();
  return v;
}

CVector VecOf(const float (&f)[3]) { return CVector(f[0], f[1], f[2]); }

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

// A wait that ends `seconds` from now; never the "not waiting" zero.
uint32_t ResumeAfter(float seconds) {
  // Negative seconds count as none. At game time 10000 a wait of 2.5 gives 12500; at time 0 a wait
  // of 0 gives 1, because 0 in resumeMs means that no wait is running.
  const float ms = std::max(0.0f, seconds) * 1000.0f;
  return std::max<uint32_t>(1u, Now() + static_cast<uint32_t>(ms));
}
}  // namespace

// Both macros take the type and the offset from the same image member, so a field cannot be read
// or written with the wrong width.
#define PATH_FIELD(name) Field<decltype(Img::name)>(offsetof(Img, name))
#define SET_PATH_FIELD(name, v) SetField<decltype(Img::name)>(offsetof(Img, name), (v))

// An index of -1 means none. Until an order is loaded there is no path, and mode 1 (loop) with a
// forward step is the default.
PathTrack::PathTrack(uint32_t size) : ContextTrack(size) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  SET_PATH_FIELD(previous, -1);
  SET_PATH_FIELD(path, -1);
  SET_PATH_FIELD(corner, -1);
  SET_PATH_FIELD(mode, 1);
  SET_PATH_FIELD(step, 1);
}

CPed* PathTrack::Ped() const { return m_context ? m_context->Ped : nullptr; }

// Gives the origin when there is no ped or entity, which callers cannot tell from a real position
// there.
CVector PathTrack::PedPosition() const {
  CEntity* e = Ped() ? svc::Peds().PedEntity(Ped()) : nullptr;
  return e ? e->GetPosition() : CVector();
}

bool PathTrack::HasPath() const { return PointCount() > 0; }

int32_t PathTrack::PointCount() const {
  const int32_t path = PATH_FIELD(path);
  return path < 0 ? 0 : std::max(0, svc::AI().ManagedPathPointCount(path));
}

bool PathTrack::Point(int32_t index, PathWaypointFacts& out) const {
  return svc::AI().PathWaypoint(PATH_FIELD(path), index, &out);
}

CVector PathTrack::PointPosition(int32_t index) const {
  PathWaypointFacts p;
  return Point(index, p) ? VecOf(p.position) : CVector();
}

bool PathTrack::InVehicle() const { return Ped() && svc::Peds().CurrentVehicle(Ped()) != nullptr; }

// Mode 0 runs once, 1 loops, 2 goes back and forth and 3 stays on the point. Mode 0 increments the
// index even when it returns false, so a caller must not store it then. Mode 2 also rewrites the
// stored step, so a caller that is just looking ahead has to restore it.
bool PathTrack::NextIndex(int32_t& index) {
  const int32_t count = PointCount();
  if (count <= 0) return false;
  switch (PATH_FIELD(mode)) {
    case 0:
      ++index;
      return index < count;
    case 1:
      index = (index + 1) % count;
      return true;
    case 2: {
      int32_t step = PATH_FIELD(step);
      index += step;
      // With 4 points, stepping on from 3 gives 4, which turns into index 2 and step -1. With a
      // single point the two turns give 1, and the clamp below brings that back to 0.
      if (index >= count) {
        step = -1;
        index = count - 2;
      }
      if (index < 0) {
        index = 1;
        step = 1;
      }
      index = std::clamp(index, 0, count - 1);
      SET_PATH_FIELD(step, step);
      return true;
    }
    case 3:
      return true;
    default:
      return false;
  }
}

// Besides points with actions or a wait, the ends of a path count as stops where the traversal
// halts or turns round. A loop has no such end.
bool PathTrack::IsStopPoint(int32_t index) const {
  PathWaypointFacts p;
  if (Point(index, p) && (p.actionCount > 0 || p.waitSeconds > 0.0f)) return true;
  const int32_t last = PointCount() - 1;
  switch (PATH_FIELD(mode)) {
    case 0:
    case 3:
      return index == last;
    case 2:
      return index == last || index == 0;
    default:
      return false;
  }
}

void PathTrack::SetupCorner(int32_t previous, int32_t index) {
  // The next index is only looked at: the back-and-forth step stays as it was.
  const int32_t step = PATH_FIELD(step);
  int32_t next = index;
  const bool hasNext = NextIndex(next);
  SET_PATH_FIELD(step, step);
  // A stop has to be reached by distance, so it gets no plane that would report it in passing.
  if (IsStopPoint(index) || !hasNext) {
    SET_PATH_FIELD(corner, -1);
    return;
  }
  const CVector c = PointPosition(index);
  const CVector out = Unit(PointPosition(next) - c);
  CVector normal = out;
  if (previous >= 0) {
    const CVector in = Unit(PointPosition(previous) - c);
    const CVector s = in + out;
    // The sum of the two unit directions bisects the corner, and its perpendicular is the plane's
    // normal, flipped to face the way out. Arriving from the west and leaving north, in (-1,0) and
    // out (0,1) sum to (-1,1), and the flipped normal points north-east. On a nearly straight path
    // the sum almost vanishes and gives no reliable direction, so the way out itself serves as
    // normal.
    if (s.MagnitudeSqr() >= 0.05f) {
      normal = Unit(CVector(-s.y, s.x, 0.0f));
      if (DotProduct(normal, out) < 0.0f) normal = normal * -1.0f;
    }
  }
  SET_PATH_FIELD(corner, index);
  ObjectImage& i = Image();
  for (int k = 0; k < 3; ++k) {
    i.Set<float>(offsetof(Img, cornerPoint) + 4 * k, (&c.x)[k]);
    i.Set<float>(offsetof(Img, cornerNormal) + 4 * k, (&normal.x)[k]);
  }
}

void PathTrack::Event(int32_t event, int32_t point, int32_t action) {
  svc::AI().PathWaypointEvent(Ped(), event, PATH_FIELD(path), point, action);
}

// The corner was passed: it counts as reached and left, and the next one is set up.
void PathTrack::CheckCorner() {
  const int32_t corner = Corner();
  if (corner < 0) return;
  const ObjectImage& i = Image();
  CVector point, normal;
  for (int k = 0; k < 3; ++k) {
    (&point.x)[k] = i.Get<float>(offsetof(Img, cornerPoint) + 4 * k);
    (&normal.x)[k] = i.Get<float>(offsetof(Img, cornerNormal) + 4 * k);
  }
  // A negative product means the ped is still on the near side of the plane.
  if (DotProduct(normal, PedPosition() - point) < 0.0f) return;
  ReachPoint(corner);
  LeaveCorner(corner);
}

// The corner counts as left; the next one is set up from it.
void PathTrack::LeaveCorner(int32_t corner) {
  Event(kEventLeft, corner, 0);
  int32_t next = corner;
  if (NextIndex(next))
    SetupCorner(corner, next);
  else
    SET_PATH_FIELD(corner, -1);
}

// Steering can be a point ahead of the reports. If the corner is 4 and point 5 is reached, this
// sends reached 4, left 4, reached 5. LeaveCorner moves the corner on, which is what lets the loop
// progress.
void PathTrack::ReachPoint(int32_t index) {
  // Corners passed on the way count first, in order; a lap of the path at most.
  for (int32_t guard = PointCount(); Corner() >= 0 && Corner() != index && guard > 0; --guard) {
    const int32_t corner = Corner();
    Event(kEventReached, corner, 0);
    LeaveCorner(corner);
  }
  Event(kEventReached, index, 0);
}

// Reports the current point as left and makes the next one current. When the path is over, the
// place returns to point 0 and OnPathEnd runs before false is returned.
bool PathTrack::Advance() {
  const int32_t current = Current();
  Event(kEventLeft, current, 0);
  SET_PATH_FIELD(previous, current);
  int32_t next = current;
  if (NextIndex(next)) {
    SetupCorner(current, next);
    SET_PATH_FIELD(current, next);
    return true;
  }
  SET_PATH_FIELD(current, 0);
  OnPathEnd();
  return false;
}

// Degrees count anticlockwise from +Y: 0 gives (0,1) and 90 gives (-1,0). The intention speed is
// zeroed so that the ped turns without walking off.
void PathTrack::FaceHeading(float degrees) {
  CPed* ped = Ped();
  if (!ped) return;
  const float h = degrees * kPi / 180.0f;
  svc::Peds().SetMotionDirections(ped, CVector(-std::sin(h), std::cos(h), 0.0f));
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->IntentionSpeed = 0.0f;
}

void PathTrack::FacePointHeading() {
  PathWaypointFacts p;
  if (!Point(Current(), p)) return;
  FaceHeading(p.heading + (InVehicle() ? 180.0f : -90.0f));
}

// Picks a point on the segment from previous to current that lies a look-ahead distance from the
// ped, which rounds off corners. It also changes the place: once that point runs past a non-stop
// point, the next segment becomes current while the corner stays behind for CheckCorner to report.
CVector PathTrack::SteerPoint(float speed) {
  int32_t current = Current();
  CVector c = PointPosition(current);
  // With no previous point there is no segment yet. A stop is approached directly; any other point
  // becomes the start of the first segment, with its corner set up so that it is still reported.
  if (Previous() < 0) {
    if (IsStopPoint(current)) return c;
    SetupCorner(-1, current);
    SET_PATH_FIELD(previous, current);
    NextIndex(current);
    SET_PATH_FIELD(current, current);
    c = PointPosition(current);
  }
  const CVector from = PointPosition(Previous());
  const CVector ped = PedPosition();
  // At speed 0.3 this looks 3.9 units ahead on foot and 6.6 on a bike.
  const float ahead = speed * (svc::Peds().RidesBike(Ped()) ? 12.0f : 3.0f) + 3.0f;
  const CVector seg = Flat(c - from);
  const float len = seg.Magnitude();
  // The ped's progress along the segment as a fraction of its length. A zero-length segment counts
  // as finished, which also keeps the division by len further down from meeting zero.
  float t = len > 0.0f ? DotProduct(Flat(ped - from), seg) / (len * len) : 1.0f;
  CVector out;
  if (t >= 1.0f) {
    out = c;
  } else {
    const CVector onLine = from + (c - from) * std::max(t, 0.0f);
    const float h = Flat(ped - onLine).Magnitude();
    // The line is out of look-ahead range, where the square root below would get a negative
    // number, so the ped first heads for the nearest point on the segment.
    if (h > ahead) {
      out = onLine;
    } else {
      // Pythagoras gives the distance left along the line: looking 5 ahead from 3 to the side
      // leaves 4, or 0.4 of a segment 10 long.
      t = std::max(t, 0.0f) + std::sqrt(ahead * ahead - h * h) / len;
      out = t >= 1.0f ? c : from + (c - from) * t;
    }
  }
  // NextIndex's result can be ignored here: the last point of a mode 0 path is a stop, so the
  // index cannot run off the end.
  if (t >= 1.0f && !IsStopPoint(current)) {
    SET_PATH_FIELD(previous, current);
    NextIndex(current);
    SET_PATH_FIELD(current, current);
  }
  return out;
}

float PathTrack::DistanceToCurrent() const {
  return Flat(PointPosition(Current()) - PedPosition()).Magnitude();
}

bool PathTrack::ReachTest(float d) const {
  const bool vehicle = InVehicle();
  const bool lastOfOnce = Current() == PointCount() - 1 && PATH_FIELD(mode) == 0;
  float base = kReachDistance;
  svc::Peds().PathNodeReachedDistance(Ped(), &base);
  // A vehicle gets three times the distance, 9 instead of 3 by default, except at the final point
  // of a path run once.
  const float reach = base * (vehicle && !lastOfOnce ? 3.0f : 1.0f);
  if (d < reach) return true;
  if (!vehicle || d >= 3.0f || svc::Peds().FrameSliceDue(Ped(), 2) || Previous() < 0) return false;
  // A rider close by that is already nearer the way on than the way it came has passed it.
  int32_t next = Current();
  const int32_t step = PATH_FIELD(step);
  const bool hasNext = const_cast<PathTrack*>(this)->NextIndex(next);
  const_cast<PathTrack*>(this)->SetField<int32_t>(offsetof(Img, step), step);
  if (!hasNext) return false;
  const CVector c = PointPosition(Current());
  const CVector toPed = Unit(PedPosition() - c);
  return DotProduct(Unit(PointPosition(Previous()) - c), toPed) >
         DotProduct(Unit(PointPosition(next) - c), toPed);
}

// Everything is reset before the order is read, so a failed load leaves no path from an earlier
// run. Previous and corner start at -1, which sends SteerPoint through its first-segment case.
bool PathTrack::LoadPlace(ActionContext* context) {
  m_context = context;
  SET_PATH_FIELD(path, -1);
  SET_PATH_FIELD(previous, -1);
  SET_PATH_FIELD(corner, -1);
  SET_PATH_FIELD(current, 0);
  SET_PATH_FIELD(actionIndex, 0);
  SET_PATH_FIELD(mode, 1);
  SET_PATH_FIELD(step, 1);
  SET_PATH_FIELD(resumeMs, 0u);
  FollowPathFacts order;
  CPed* ped = Ped();
  if (!ped || !svc::AI().FollowPathOrder(ped, &order)) return false;
  SET_PATH_FIELD(path, order.path);
  SET_PATH_FIELD(current, std::max(0, order.point));
  SET_PATH_FIELD(mode, order.mode);
  SET_PATH_FIELD(step, order.step);
  SET_PATH_FIELD(resumeMs, order.resumeMs);
  return HasPath();
}

bool PathTrack::End() {
  CPed* ped = Ped();
  FollowPathFacts place;
  // The order is read again first, so that fields this track does not own, such as the speed, are
  // stored back unchanged.
  if (ped && svc::AI().FollowPathOrder(ped, &place)) {
    place.path = PATH_FIELD(path);
    place.point = Current();
    for (int k = 0; k < 3; ++k) place.words[k] = Image().Get<float>(offsetof(Img, words) + 4 * k);
    place.mode = PATH_FIELD(mode);
    place.step = PATH_FIELD(step);
    place.resumeMs = PATH_FIELD(resumeMs);
    svc::AI().StoreFollowPathOrder(ped, place);
  }
  SET_PATH_FIELD(resumeMs, 0u);
  return true;
}

// --- FollowPathTrack ---

FollowPathTrack::FollowPathTrack() : PathTrack(sizeof(FollowPathTrackImage)) {}

bool FollowPathTrack::Start(ActionContext* context) {
  Image().Set<int32_t>(offsetof(FollowPathTrackImage, actionsPending), 0);
  return LoadPlace(context);
}

// The kind is checked because another objective may have become current, and that one must not be
// removed.
void FollowPathTrack::OnPathEnd() {
  CPed* ped = Ped();
  int32_t kind = -1;
  if (ped && svc::AI().CurrentObjective(ped, &kind, nullptr) &&
      (kind == kFollowPathKind || kind == kFollowPathOnBikeKind))
    svc::AI().RemoveCurrentObjective(ped);
}

// Starts one action per call and sets a wait for its duration; Update calls again when the wait
// ends. With two actions the third call finds none, clears the action state and advances. Even an
// action of 0 seconds returns this way, as ResumeAfter does not give 0.
bool FollowPathTrack::NextAction() {
  const int32_t index = PATH_FIELD(actionIndex);
  int32_t kind = 0;
  float heading = 0.0f, seconds = 0.0f;
  if (svc::AI().PathWaypointAction(PATH_FIELD(path), Current(), index, &kind, &heading, &seconds)) {
    if (kind == 0) FaceHeading(heading - 90.0f);
    if (kind == 1)
      if (PedActionRequests* r = Ped() ? svc::Peds().ActionRequests(Ped()) : nullptr)
        r->IntentionSpeed = 0.0f;
    SET_PATH_FIELD(resumeMs, ResumeAfter(seconds));
    SET_PATH_FIELD(actionIndex, index + 1);
    Event(kEventAction, Current(), index);
    return true;
  }
  Image().Set<int32_t>(offsetof(FollowPathTrackImage, actionsPending), 0);
  SET_PATH_FIELD(resumeMs, 0u);
  SET_PATH_FIELD(actionIndex, 0);
  return Advance();
}

bool FollowPathTrack::Update(float) {
  const uint32_t resume = PATH_FIELD(resumeMs);
  if (resume != 0) {
    if (Now() < resume) return true;
    SET_PATH_FIELD(resumeMs, 0u);
    if (Image().Get<int32_t>(offsetof(FollowPathTrackImage, actionsPending))) return NextAction();
    // After a successful advance the update carries on, so the ped moves towards the new point in
    // the same frame.
    if (!Advance()) return false;
  }
  if (!HasPath()) return false;
  const float d = DistanceToCurrent();
  if (ReachTest(d)) {
    ReachPoint(Current());
    PathWaypointFacts p;
    Point(Current(), p);
    // Actions take precedence: a point that has both actions and a waiting time does not use the
    // waiting time.
    if (p.actionCount > 0) {
      Image().Set<int32_t>(offsetof(FollowPathTrackImage, actionsPending), 1);
      return NextAction();
    }
    if (p.waitSeconds > 0.0f) {
      SET_PATH_FIELD(resumeMs, ResumeAfter(p.waitSeconds));
      FacePointHeading();
      return true;
    }
    if (!Advance()) {
      if (InVehicle()) FacePointHeading();
      return false;
    }
  }
  const bool result = IssueMove();
  CPed* ped = Ped();
  if (InVehicle() && Current() == PointCount() - 1 && PATH_FIELD(mode) == 0) {
    CEntity* v = svc::Peds().CurrentVehicle(ped);
    const CVector speed =
        v && v->GetFlag(kEfPhysical) ? Flat(static_cast<CPhysical*>(v)->moveSpeed) : CVector();
    // The stopping distance grows with speed: 18 units at a move speed of 0.3, 9.5 at 0.15. This
    // has to follow IssueMove, so that the zero direction and speed are set after the move
    // request.
    if (d < speed.Magnitude() / 0.3f * 17.0f + 1.0f) {
      svc::Peds().SetMotionDirections(ped, CVector());
      if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->IntentionSpeed = 0.0f;
    }
  }
  return result;
}

bool FollowPathTrack::IssueMove() {
  CPed* ped = Ped();
  if (!ped || !HasPath()) return false;
  FollowPathFacts order;
  const float speed = svc::AI().FollowPathOrder(ped, &order) ? order.speed : kDefaultSpeed;
  const CVector steer = SteerPoint(speed);
  CVector anchor;
  const int32_t hold = svc::Peds().TetherHold(ped, steer, &anchor);
  // Corners are checked only while the ped may move, so none is reported while the tether holds
  // it. A held ped still returns true, which keeps the path running.
  if (hold == 0) {
    CheckCorner();
    return svc::Peds().MoveTo(ped, steer, kPathMoveFlags, speed, kArrivalRadius);
  }
  // The way on leaves the tether: stand, turned to what the tether is tied to.
  svc::Peds().StopMoving(ped);
  if (hold == 2) svc::Peds().SetMotionDirections(ped, Unit(Flat(anchor - PedPosition())));
  return true;
}
