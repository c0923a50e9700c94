#pragma once
// Stands in for liquids until it is built: records each call.

class CLiquidManager {
 public:
  static void Load(const char* fileName);
};
