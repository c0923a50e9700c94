#pragma once
// The stop signs ambient traffic halts at: the triggers of kind 3 that the
// area data file "StopSigns.dat" places, listed in pool order when scripts
// start. A vehicle that drives into a sign's area stops once and waits (an
// ambient driver 1.2 to 3.2 s, any other 0.8 s); it stops there again only
// after it has left every sign's area. Main thread only.
#include <cstdint>
#include <vector>

class CEntity;
class Trigger;

constexpr uint8_t kStopSignTriggerKind = 3;

class CStopSigns {
 public:
  // Loads the file through the area data loader and lists its triggers.
  static void Load(const char* fileName);
  // Lists the live triggers of kind 3 again (the file already loaded).
  static void BuildList();
  // True when the vehicle has just driven into a sign's area (the caller stops it).
  static bool CheckVehicle(CEntity* vehicle);
  static void Shutdown();

  static int32_t Count() { return static_cast<int32_t>(s_signs.size()); }
  // Vehicles stopped since the list was built.
  static int32_t Stops() { return s_stops; }

  static void ResetState();
  static uint64_t HashState(uint64_t hash);

 private:
  struct Entry {
    Trigger* trigger;
    CEntity* entity;  // cleared when the list is built; nothing else uses it
  };
  static std::vector<Entry> s_signs;
  static int32_t s_stops;
};
