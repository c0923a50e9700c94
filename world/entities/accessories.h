#pragma once
// Stands in for accessories until they are built: records each call.

class CAccessoryManager {
 public:
  static void LoadPairs(const char* fileName);
  static void Initialise();
  static void Update();
  static void ShutDown();
};
