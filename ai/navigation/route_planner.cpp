/*
 * Plans walking routes over triangle meshes. A request fills one shared planner, settles its two
 * ends on triangles and tries a direct walk; failing that, it searches outward triangle by
 * triangle, toward the goal or away from a threat. Searches mark triangles closed inside the mesh
 * data itself, so a search that has taken its first node must end in ResetPlanner before another
 * begins. Nodes link back to their parents and the route is written from that chain, goal at index
 * 0 and start at the end. The next request overwrites the planner's state, so requests must not
 * overlap.
 */
#include "ai/navigation/route_planner.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/walkable_walks.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"

namespace {

// Open entries and parent links point into the pool, so the pool must stay in place until the
// route has been copied out. The goal node lives outside the pool and joins the chain through its
// parent.
struct Planner {
  NavRoute scratch;
  NavRoute* route = nullptr;
  PlannerNode start, goal;
  WalkableLocation* climb = nullptr;
  CVector startPoint, goalPoint;
  int32_t maxDepth = -1;
  uint8_t walkFlags = 0;
  uint8_t surfaceClass = 0;
  uint8_t clearanceAtEnd = 0;
  PlannerNode pool[kPlannerNodePoolSize];
  int32_t nodeCount = 0;
  PlannerNode* open[kPlannerOpenListSize] = {};
  int32_t openCount = 0;
  int32_t lastNodeCount = 0;
};

Planner& P() {
  static Planner planner;
  return planner;
}

bool SameTriangle(const PlannerNode& a, const PlannerNode& b) {
  return a.mesh == b.mesh && a.triangle == b.triangle;
}

// The reference leads into the mesh's own data, not into the node, so a mark set here outlives the
// node and is seen by any mesh that points to the same data.
uint8_t& TriangleFlags(const PlannerNode& n) { return n.mesh->data->triangles[n.triangle].flags; }

bool ValidNode(const PlannerNode& n) {
  return n.mesh && n.mesh->data && n.mesh->data->triangles && n.triangle >= 0 &&
         n.triangle < n.mesh->data->numTriangles;
}

PlannerNode NodeFrom(const WalkableLocation& l, uint8_t depth) {
  PlannerNode n;
  n.mesh = l.mesh;
  n.triangle = l.triangle;
  n.point = l.point;
  n.depth = depth;
  return n;
}

// Reading the limit spends it: a negative or too large value gives the default, and the field goes
// back to -1, so a later search in the same request runs with the default.
int32_t DepthLimit() {
  Planner& p = P();
  const int32_t limit =
      p.maxDepth < 0 || p.maxDepth > kPlannerDefaultDepth ? kPlannerDefaultDepth : p.maxDepth;
  p.maxDepth = -1;
  return limit;
}

// Reopens the triangles of all pool nodes, those already taken from the open list included, which
// is why it walks the pool and not the list. It also clears the parent links, so a chain must be
// copied into the route before this runs.
void ResetPlanner() {
  Planner& p = P();
  for (int32_t i = 0; i < p.nodeCount; ++i) {
    PlannerNode& n = p.pool[i];
    if (ValidNode(n)) TriangleFlags(n) |= kTriangleOpen;
    n = PlannerNode{};
  }
  p.lastNodeCount = p.nodeCount;
  p.nodeCount = 0;
  p.openCount = 0;
}

// The first pool node, taken straight (not through the open list); its
// triangle is closed too, so no child steps back into it.
PlannerNode* PoolFirst(const PlannerNode& n) {
  // Setting the count to 1 forgets any earlier nodes; had they not been reset, their triangles
  // would stay closed for later searches.
  Planner& p = P();
  p.openCount = 0;
  p.nodeCount = 1;
  p.pool[0] = n;
  if (ValidNode(n)) TriangleFlags(n) &= static_cast<uint8_t>(~kTriangleOpen);
  return &p.pool[0];
}

bool PushNode(const PlannerNode& n) {
  Planner& p = P();
  // Both limits are tested before anything is written, so a refused node leaves its triangle open.
  // The pool count does not fall when a node is taken from the open list, so it limits the whole
  // search.
  if (p.openCount >= kPlannerOpenListSize || p.nodeCount >= kPlannerNodePoolSize) return false;
  PlannerNode* slot = &p.pool[p.nodeCount++];
  *slot = n;
  TriangleFlags(*slot) &= static_cast<uint8_t>(~kTriangleOpen);
  p.open[p.openCount++] = slot;
  return true;
}

// Adds the neighbours that can be stepped to and are still open. False means a list ran full;
// children pushed before that stay in.
bool ExpandNode(PlannerNode* n) {
  Planner& p = P();
  const WalkableLocation here = n->Location();
  const uint8_t hereClass = TriangleWalkClass(*n->mesh, n->triangle);
  CVector corners[3];
  TriangleWorld(*n->mesh, n->triangle, corners);
  for (int32_t i = 0; i < 3; ++i) {
    if (i == n->entryEdge) continue;
    WalkableLocation nb;
    if (!StepToNeighbour(here, i, p.walkFlags, p.surfaceClass, nb)) continue;
    // A triangle is closed as soon as it is pushed, so it gets one node per search and keeps the
    // first parent that reached it, even if a shorter way turns up later.
    if (!(nb.mesh->data->triangles[nb.triangle].flags & kTriangleOpen)) continue;
    PlannerNode child;
    child.mesh = nb.mesh;
    child.triangle = nb.triangle;
    child.parent = n;
    child.entryEdge = static_cast<int16_t>(CWalkableMeshQueryService::GetEdgeToward(nb, here));
    // Remembers which edge leads back to the parent, so that expanding the child skips it.
    child.depth = static_cast<uint8_t>(std::min(n->depth + 1, 255));
    // The child stands at the middle of the shared edge, not at the triangle's centre. Edge i runs
    // from corner i to the next, so edge 2 joins corners 2 and 0.
    child.point = (corners[i] + corners[i == 2 ? 0 : i + 1]) * 0.5f;
    child.g = n->g + (child.point - n->point).Magnitude();
    child.h = (child.point - p.goalPoint).Magnitude();
    // Stepping onto a climb triangle from another class costs 5 extra in the estimate, so a way
    // round that is slightly longer is preferred; going on from climb to climb adds nothing.
    if (TriangleWalkClass(*nb.mesh, nb.triangle) == kWalkClassClimb && hereClass != kWalkClassClimb)
      child.h += 5.0f;
    if (!PushNode(child)) return false;
  }
  return true;
}

// Picks with the open list's tie rules: the first entry keeps a tie it is
// part of, otherwise the tied entry at the highest position wins.
template <typename Better>
int32_t PickFirstKeeps(Better&& better) {
  // The open list must not be empty, since index 0 is returned regardless. With scores 5, 7, 5
  // where low is better, entry 0 keeps the tie; with 7, 5, 5 entry 1 takes the lead and then loses
  // the tie to entry 2.
  Planner& p = P();
  int32_t best = 0;
  for (int32_t i = 1; i < p.openCount; ++i) {
    const int32_t c = better(*p.open[i], *p.open[best]);
    if (c > 0 || (c == 0 && best != 0)) best = i;
  }
  return best;
}

// Gives 1 when a is the lower, so lower counts as better; PickHighestH swaps its arguments to turn
// that round.
int32_t Compare(float a, float b) { return a < b ? 1 : a > b ? -1 : 0; }

int32_t PickLowestF() {
  return PickFirstKeeps(
      [](const PlannerNode& a, const PlannerNode& b) { return Compare(a.g + a.h, b.g + b.h); });
}

int32_t PickNearest(const CVector& to) {
  return PickFirstKeeps([&](const PlannerNode& a, const PlannerNode& b) {
    return Compare(std::hypot(a.point.x - to.x, a.point.y - to.y),
                   std::hypot(b.point.x - to.x, b.point.y - to.y));
  });
}

int32_t PickHighestH() {
  return PickFirstKeeps(
      [](const PlannerNode& a, const PlannerNode& b) { return Compare(b.h, a.h); });
}

int32_t PickBestAligned(const CVector& start, const CVector& away) {
  Planner& p = P();
  CVector out = start - away;
  out.Normalise();
  int32_t best = 0;
  // Lies below any cosine, so the first entry is taken at once; the >= below then gives equal
  // directions to the later entry.
  float bestCos = -2.0f;
  for (int32_t i = 0; i < p.openCount; ++i) {
    CVector d = p.open[i]->point - start;
    d.Normalise();
    const float c = d.Dot(out);
    if (c >= bestCos) {
      bestCos = c;
      best = i;
    }
  }
  return best;
}

PlannerNode* TakeOpen(int32_t i) {
  Planner& p = P();
  PlannerNode* n = p.open[i];
  // The last entry fills the gap, so positions do not follow the order of pushing, and the tie
  // rules of the pickers work on this shuffled order.
  p.open[i] = p.open[--p.openCount];
  return n;
}

// Best-first search on travelled plus estimated distance. It remembers the triangle nearest the
// goal point, so running out of depth, nodes or neighbours can still give a partial route, unless
// nothing came nearer than the start triangle.
bool SearchToGoal() {
  Planner& p = P();
  PlannerNode* current = PoolFirst(p.start);
  const int32_t limit = DepthLimit();
  PlannerNode* best = nullptr;
  float bestDistance = 1000000.0f;
  for (;;) {
    const float d = CWalkableMeshQueryService::DistanceToTriangleEdges(
        *current->mesh, current->triangle, p.goalPoint);
    if (d < bestDistance) {
      bestDistance = d;
      best = current;
    }
    if (SameTriangle(*current, p.goal)) {
      if (current->depth >= limit - 1) break;
      // The goal keeps its exact point and hangs behind the node at the edge where its triangle
      // was entered, so the chain ends at the point asked for.
      p.goal.parent = current;
      p.route->state = kRouteComplete;
      return true;
    }
    if (!ExpandNode(current) || p.openCount == 0) break;
    const int32_t pick = PickLowestF();
    // The cheapest node decides: if it is too deep the search stops, even when shallower ones are
    // still open.
    if (p.open[pick]->depth >= limit) break;
    current = TakeOpen(pick);
  }
  if (best && !SameTriangle(*best, p.start)) {
    // Copies the node with its parent link, so PushChain works from the goal in both outcomes.
    p.goal = *best;
    p.route->state = kRoutePartial;
    return true;
  }
  p.route->state = kRouteFailed;
  return false;
}

// Spreads from a location, taking the open node nearest to it in plan, until a triangle of the
// wanted class comes up; the starting triangle counts too. Leaves `out` alone on failure.
bool NearestOfClass(const WalkableLocation& from, WalkableLocation& out) {
  Planner& p = P();
  PlannerNode* current = PoolFirst(NodeFrom(from, 0));
  const int32_t limit = DepthLimit();
  const CVector target = from.point;
  for (int32_t round = 0; round < 299; ++round) {
    if (TriangleWalkClass(*current->mesh, current->triangle) == p.surfaceClass) {
      CVector closest;
      const CMatrix m = MeshMatrix(*current->mesh);
      // The closest point is worked out in the mesh's own space, so the target is taken into it
      // and the result brought back to the world.
      ClosestPointOnTriangle2D(*current->mesh, current->triangle, InverseTransformPoint(m, target),
                               closest);
      out = WalkableLocation{current->mesh, current->triangle, TransformPoint(m, closest)};
      ResetPlanner();
      return true;
    }
    if (!ExpandNode(current)) continue;
    if (p.openCount == 0) break;
    const int32_t pick = PickNearest(target);
    if (p.open[pick]->depth >= limit) break;
    current = TakeOpen(pick);
  }
  ResetPlanner();
  if (p.route) p.route->state = kRouteFailed;
  return false;
}

bool Connected(const PlannerNode& a, const PlannerNode& b) {
  return a.mesh && b.mesh && a.mesh->entity && b.mesh->entity &&
         CWalkableMeshQueryService::AreMeshesConnected(a.mesh->entity->modelIndex,
                                                       b.mesh->entity->modelIndex);
}

// The shared request: locations given, or points located.
bool PlanRoute(NavRoute* route, const WalkableLocation* startLocation,
               const WalkableLocation* goalLocation, MeshLocateHint* startHint) {
  Planner& p = P();
  p.route = route ? route : &p.scratch;
  p.route->Reset();
  p.route->state = kRouteFailed;
  bool startSnapped = false, goalSnapped = false;
  // Kept because replacing the goal by one of the wanted class overwrites goalPoint, while a
  // snapped goal still needs the point first asked for.
  const CVector requestedGoal = p.goalPoint;
  if (startLocation && goalLocation) {
    // Connected reads the model index through the entity, so a location without one cannot be
    // planned for. The triangle index is not checked here and must be in range.
    if (!startLocation->mesh || !startLocation->mesh->entity || !goalLocation->mesh ||
        !goalLocation->mesh->entity)
      return false;
    p.start = NodeFrom(*startLocation, 1);
    p.goal = NodeFrom(*goalLocation, 1);
  } else {
    WalkableLocation at;
    MeshLocateHint goalHint;
    if (!CWalkableMeshQueryService::LocateWalkable(p.goalPoint, at, &goalHint, &goalSnapped))
      return false;
    if (IsTriangleBlocked(*at.mesh, at.triangle)) return false;
    p.goal = NodeFrom(at, 1);
    if (TriangleWalkClass(*at.mesh, at.triangle) == kWalkClassDrop) {
      const uint8_t keep = p.walkFlags;
      // A goal on a drop triangle is moved to the nearest triangle of class 0, with flags that
      // hold for this one search; the caller's flags are put back before a failure can return.
      p.walkFlags |= kWalkStayOnClass | kWalkDropDownOnly;
      p.surfaceClass = 0;
      WalkableLocation below;
      const bool found = NearestOfClass(at, below);
      p.walkFlags = keep;
      if (!found) return false;
      p.goal = NodeFrom(below, 1);
    }
    MeshLocateHint scratch;
    if (!CWalkableMeshQueryService::LocateWalkable(p.startPoint, at,
                                                   startHint ? startHint : &scratch, &startSnapped))
      return false;
    p.start = NodeFrom(at, 1);
  }
  if (p.surfaceClass != 0) {
    WalkableLocation replaced;
    if (TriangleWalkClass(*p.start.mesh, p.start.triangle) != p.surfaceClass) {
      if (!NearestOfClass(p.start.Location(), replaced)) return false;
      p.start = NodeFrom(replaced, 1);
    }
    if (TriangleWalkClass(*p.goal.mesh, p.goal.triangle) != p.surfaceClass) {
      if (!NearestOfClass(p.goal.Location(), replaced)) return false;
      p.goal = NodeFrom(replaced, 1);
      p.goalPoint = replaced.point;
    }
  }
  // Refuses unconnected meshes before the direct walk and the goal search, which saves filling the
  // pool for a goal that cannot be reached.
  if (!Connected(p.start, p.goal)) return false;
  if (goalSnapped) p.clearanceAtEnd = 0;
  if (WalkBetweenLocations(p.start.Location(), p.goal.Location(), p.walkFlags, p.surfaceClass,
                           p.clearanceAtEnd != 0, p.climb)) {
    p.route->state = kRouteComplete;
    // The null mesh and triangle -1 mark a waypoint that lies on no triangle. It goes in first
    // because index 0 is the far end of the route.
    if (goalSnapped) p.route->PushWaypoint(WalkableLocation{nullptr, -1, requestedGoal});
    p.route->PushWaypoint(p.goal.Location());
    if (startSnapped) p.route->PushWaypoint(p.start.Location());
    return true;
  }
  if (!SearchToGoal()) {
    ResetPlanner();
    return false;
  }
  // Must come before ResetPlanner, which wipes the parents the chain runs through.
  p.route->PushChain(&p.goal);
  ResetPlanner();
  if (startSnapped) p.route->PushWaypoint(p.start.Location());
  // A route already at capacity refuses the insert and simply ends at the goal on the mesh.
  if (goalSnapped) p.route->InsertFirst(WalkableLocation{nullptr, -1, requestedGoal});
  return true;
}

// First tries a direct walk to the point `flee` away from the start, straight away from the
// threat. Otherwise it searches outward and takes a node far enough from the start, or one beyond
// `safe` from the threat.
bool FleeSearch(const CVector& threat, float safe, float flee) {
  Planner& p = P();
  const int32_t limit = DepthLimit();
  WalkableLocation at;
  bool startSnapped = false;
  MeshLocateHint hint;
  if (!CWalkableMeshQueryService::LocateWalkable(p.startPoint, at, &hint, &startSnapped))
    return false;
  p.start = NodeFrom(at, 1);
  CVector away = p.startPoint - threat;
  away.Normalise();
  const CVector target = p.startPoint + away * flee;
  WalkableLocation far;
  MeshLocateHint farHint;
  if (CWalkableMeshQueryService::LocateWalkableExact(target, far, &farHint) &&
      WalkBetweenLocations(far, p.start.Location(), p.walkFlags, 0, true, p.climb)) {
    p.route->state = kRouteComplete;
    p.route->PushWaypoint(far);
    if (startSnapped) p.route->PushWaypoint(p.start.Location());
    return true;
  }
  p.surfaceClass = 0;
  const float s = std::hypot(p.startPoint.x - threat.x, p.startPoint.y - threat.y);
  // A start already at least `flee` from the threat gets no route.
  if (!(flee > s)) {
    p.route->state = kRouteFailed;
    return false;
  }
  p.goal = p.start;
  // With the goal point at the start, a node's h measures the distance from the start, so
  // PickHighestH drives the search outward.
  p.goalPoint = p.start.point;
  PlannerNode* current = PoolFirst(p.start);
  PlannerNode* farthest = nullptr;
  float farthestSqr = s * s;
  PlannerNode* chosen = nullptr;
  float threshold = s;
  do {
    if (!ExpandNode(current) || p.openCount == 0) break;
    const int32_t pick =
        SameTriangle(*current, p.start) ? PickBestAligned(p.start.point, threat) : PickHighestH();
    PlannerNode* n = p.open[pick];
    if (n->depth >= limit) break;
    const float d2 = (n->point - threat).MagnitudeSqr();
    if (d2 > farthestSqr) {
      farthest = n;
      farthestSqr = d2;
    }
    // With the threat 10 away, safe 20 and flee 30, a node 12 from the start is chosen and raises
    // the threshold to 12. The loop ends once a chosen node reaches 30, or earlier when the node
    // farthest from the threat is another one and more than 20 from it.
    if (n->h > threshold) {
      chosen = n;
      threshold = n->h;
    }
    if (farthest != chosen && farthestSqr > safe * safe) {
      chosen = farthest;
      break;
    }
    current = TakeOpen(pick);
  } while (threshold < flee);
  // A search that ran out early still uses the best node so far, and the route counts as complete.
  if (chosen) {
    p.route->state = kRouteComplete;
    p.goal = *chosen;
    p.route->PushChain(&p.goal);
    if (startSnapped) p.route->PushWaypoint(p.start.Location());
    ResetPlanner();
    return true;
  }
  p.route->state = kRouteFailed;
  ResetPlanner();
  return false;
}

}  // namespace

// --- Routes ------------------------------------------------------------------------

void NavRoute::PushWaypoint(const WalkableLocation& w) {
  // Chains are pushed from goal to start, so dropping index 0 gives up the goal end and keeps the
  // part nearest the start. Two waypoints too many lose the two nearest the goal.
  if (count >= kNavRouteCapacity) {
    RemoveFirst();
    state = kRoutePartial;
  }
  waypoints[count++] = w;
}

bool NavRoute::InsertFirst(const WalkableLocation& w) {
  if (count >= kNavRouteCapacity) return false;
  // The ranges overlap and move up by one, so the copy has to run from the back.
  std::copy_backward(waypoints, waypoints + count, waypoints + count + 1);
  waypoints[0] = w;
  ++count;
  return true;
}

void NavRoute::PushChain(const PlannerNode* node) {
  // The guard ends the walk even if the parent links formed a loop.
  for (int32_t guard = 0; node && guard < kPlannerNodePoolSize; ++guard, node = node->parent)
    PushWaypoint(node->Location());
}

void NavRoute::RemoveFirst() {
  if (count <= 0) return;
  std::copy(waypoints + 1, waypoints + count, waypoints);
  --count;
}

void NavRoute::Append(const NavRoute& other) {
  for (int32_t i = 0; i < other.count; ++i) {
    const WalkableLocation& w = other.waypoints[i];
    if (i == 0 && count > 0) {
      // Where the other route's goal is exactly this route's last point, the joint is stored once;
      // the slightest difference keeps both.
      const CVector& last = waypoints[count - 1].point;
      if (w.point.x == last.x && w.point.y == last.y && w.point.z == last.z) continue;
    }
    PushWaypoint(w);
  }
}

float NavRoute::Length() const {
  float length = 0.0f;
  // Sums the straight legs between waypoints; a route of one waypoint or none has length 0.
  for (int32_t i = count - 1; i > 0; --i)
    length += (waypoints[i].point - waypoints[i - 1].point).Magnitude();
  return length;
}

// --- Requests ---------------------------------------------------------------------------

bool RoutePlanner::PlanRouteFromPoint(NavRoute* route, const CVector& start, const CVector& goal,
                                      uint8_t walkFlags, MeshLocateHint* startHint,
                                      int32_t maxDepth, uint8_t surfaceClass, bool clearanceAtEnd,
                                      WalkableLocation* climb) {
  Planner& p = P();
  p.startPoint = start;
  p.goalPoint = goal;
  p.walkFlags = walkFlags;
  // Caps large depths; a negative one passes through and means the default.
  p.maxDepth = maxDepth > kPlannerDefaultDepth ? kPlannerDefaultDepth : maxDepth;
  p.surfaceClass = surfaceClass;
  p.clearanceAtEnd = clearanceAtEnd ? 1 : 0;
  p.climb = climb;
  return PlanRoute(route, nullptr, nullptr, startHint);
}

bool RoutePlanner::PlanRouteBetweenLocations(NavRoute* route, const WalkableLocation& start,
                                             const WalkableLocation& goal, uint8_t walkFlags,
                                             int32_t maxDepth, uint8_t surfaceClass,
                                             bool clearanceAtEnd, WalkableLocation* climb) {
  Planner& p = P();
  p.startPoint = start.point;
  p.goalPoint = goal.point;
  p.walkFlags = walkFlags;
  p.maxDepth = maxDepth > kPlannerDefaultDepth ? kPlannerDefaultDepth : maxDepth;
  p.surfaceClass = surfaceClass;
  p.clearanceAtEnd = clearanceAtEnd ? 1 : 0;
  p.climb = climb;
  return PlanRoute(route, &start, &goal, nullptr);
}

// Succeeds for a complete route alone: a partial one returns false but stays in the route for the
// caller to read. The snapped results are not used, so points off the mesh are not added as
// waypoints.
bool RoutePlanner::PlanRouteBetweenPoints(const CVector& start, const CVector& goal,
                                          uint8_t walkFlags, NavRoute* route, float) {
  WalkableLocation a, b;
  MeshLocateHint ha, hb;
  bool snapped = false;
  if (!CWalkableMeshQueryService::LocateWalkable(start, a, &ha, &snapped) ||
      !CWalkableMeshQueryService::LocateWalkable(goal, b, &hb, &snapped)) {
    NavRoute& r = route ? *route : P().scratch;
    // Planning has not begun at this point, so the route is emptied here, or it would keep the
    // waypoints of an earlier request.
    r.Reset();
    r.state = kRouteFailed;
    return false;
  }
  return PlanRouteBetweenLocations(route, a, b, walkFlags, kPlannerDefaultDepth, 0, true,
                                   nullptr) &&
         (route ? route->state : P().scratch.state) == kRouteComplete;
}

bool RoutePlanner::PlanFleeRoute(NavRoute* route, const CVector& start, const CVector& threat,
                                 float safeDistance, float fleeDistance, uint8_t walkFlags,
                                 WalkableLocation* climb) {
  Planner& p = P();
  p.route = route ? route : &p.scratch;
  p.route->Reset();
  p.route->state = kRouteFailed;
  p.startPoint = start;
  p.walkFlags = walkFlags;
  p.climb = climb;
  return FleeSearch(threat, safeDistance, fleeDistance);
}

bool RoutePlanner::FindNearestOfClass(const WalkableLocation& from, uint8_t walkClass,
                                      WalkableLocation& out) {
  Planner& p = P();
  if (!from.mesh || !from.mesh->data || from.triangle < 0 ||
      from.triangle >= from.mesh->data->numTriangles)
    return false;
  p.surfaceClass = walkClass;
  // Without a route, a failed search has no state to write and leaves the last request's route as
  // it was.
  p.route = nullptr;
  return NearestOfClass(from, out);
}

// Holds the result of requests made with a null route, until the next such request resets it.
NavRoute& RoutePlanner::ScratchRoute() { return P().scratch; }
// Counts the nodes of the last search that was reset; a request settled by a direct walk without
// searching leaves the older number.
int32_t RoutePlanner::LastNodeCount() { return P().lastNodeCount; }
