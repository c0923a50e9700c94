#pragma once
// Stands in for objects until they are built: records each call.

class CObject {
 public:
  static void ProcessAll();
};
