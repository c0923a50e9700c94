#pragma once
// Stands in for rides until they are built: records each call.

class CRides {
 public:
  static void UpdateNearCamera();
  static void RenderMissed();
};
