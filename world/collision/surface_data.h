#pragma once
// Stands in for surface data until it is built: records each call.

class SurfaceDataMgr {
 public:
  static void Initialise();
  static void Shutdown();
};
