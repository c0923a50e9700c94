#pragma once
// Stands in for objects until it is built: records each call.

class CObject {
 public:
  static void ProcessAll();
};
