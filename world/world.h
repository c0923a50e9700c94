#pragma once
// Stands in for the world and its sectors until it is built: records each call.

class CWorld {
 public:
  static void Initialise();
  static void Process();
  static void ShutDownForRestart();
  static void ShutDown();
  static void RemoveAndDelete(void* entity);
};
void UpdateWorldOscillators();
