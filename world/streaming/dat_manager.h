#pragma once
// Stands in for the world data-file manager until it is built: records each call.

class DATManager {
 public:
  static void Initialise();
  static void RemoveAll();
  static void Shutdown();
};
