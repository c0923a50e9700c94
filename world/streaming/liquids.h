#pragma once
// Stands in for liquids until they are built: records each call.

class CLiquidManager {
 public:
  static void Load(const char* fileName);
};
