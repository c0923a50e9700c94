#pragma once
// Stands in for rides until it is built: records each call.

class CRides {
 public:
  static void UpdateNearCamera();
  static void RenderMissed();
};
