#pragma once
// Stands in for the door manager until it is built: records each call.

class CDoorManager {
 public:
  static void Reset();
};
