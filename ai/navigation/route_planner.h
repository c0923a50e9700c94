// Stands in for the route planner until it is built: records its updates
// and its clearing.
#pragma once

class RoutePlanner {
 public:
  static void Update();
  static void UpdateRequests();
  static void Clear();
};
