#pragma once
// Routes over the walkable triangles: a best-first search toward a goal
// triangle, a flee search away from a threat and a search for the nearest
// triangle of a walk class. One static planner with a fixed node pool
// serves one request at a time; a straight walk is tried first, so most
// routes are just a goal and a start. Routes are stacks: waypoint 0 is the
// final goal, the last waypoint the one nearest the ped.
#include <cstdint>

#include "ai/navigation/walkable_mesh_service.h"

struct PlannerNode {
  CColModel* mesh = nullptr;
  int32_t triangle = -1;
  CVector point;
  float g = 0.0f;
  float h = 0.0f;
  PlannerNode* parent = nullptr;
  int16_t entryEdge = -1;
  uint8_t depth = 1;

  WalkableLocation Location() const { return WalkableLocation{mesh, triangle, point}; }
};

enum NavRouteState : int32_t {
  kRouteFailed = 0,
  kRoutePartial = 1,
  kRouteComplete = 2,
};

constexpr int32_t kNavRouteCapacity = 50;

struct NavRoute {
  int32_t state = kRouteFailed;
  WalkableLocation waypoints[kNavRouteCapacity];
  int32_t count = 0;

  void Reset() { count = 0; }
  void PushWaypoint(const WalkableLocation& w);
  bool InsertFirst(const WalkableLocation& w);
  void PushChain(const PlannerNode* node);
  void PopLast() { count = count > 0 ? count - 1 : 0; }
  void RemoveFirst();
  void Append(const NavRoute& other);
  WalkableLocation* Last() { return count > 0 ? &waypoints[count - 1] : nullptr; }
  WalkableLocation* NextToLast() { return count >= 2 ? &waypoints[count - 2] : nullptr; }
  WalkableLocation* First() { return count > 0 ? &waypoints[0] : nullptr; }
  WalkableLocation* Second() { return count >= 2 ? &waypoints[1] : nullptr; }
  WalkableLocation* At(int32_t i) { return i > 0 && i < count ? &waypoints[i] : nullptr; }
  // The length of the path through the waypoints, from the last to the goal.
  float Length() const;
};

constexpr int32_t kPlannerNodePoolSize = 1000;
constexpr int32_t kPlannerOpenListSize = 200;
constexpr int32_t kPlannerDefaultDepth = 50;

class RoutePlanner {
 public:
  static bool PlanRouteFromPoint(NavRoute* route, const CVector& start, const CVector& goal,
                                 uint8_t walkFlags, MeshLocateHint* startHint, int32_t maxDepth,
                                 uint8_t surfaceClass, bool clearanceAtEnd,
                                 WalkableLocation* climb);
  static bool PlanRouteBetweenLocations(NavRoute* route, const WalkableLocation& start,
                                        const WalkableLocation& goal, uint8_t walkFlags,
                                        int32_t maxDepth, uint8_t surfaceClass, bool clearanceAtEnd,
                                        WalkableLocation* climb);
  static bool PlanRouteBetweenPoints(const CVector& start, const CVector& goal, uint8_t walkFlags,
                                     NavRoute* route, float reuseRadius);
  static bool PlanFleeRoute(NavRoute* route, const CVector& start, const CVector& threat,
                            float safeDistance, float fleeDistance, uint8_t walkFlags,
                            WalkableLocation* climb);
  // The nearest triangle of `walkClass` reachable from the location.
  static bool FindNearestOfClass(const WalkableLocation& from, uint8_t walkClass,
                                 WalkableLocation& out);

  static NavRoute& ScratchRoute();
  // Nodes used by the last search (for tests and the benchmark).
  static int32_t LastNodeCount();
};
