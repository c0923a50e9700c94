#pragma once
// The town's landmarks heard from afar: the school clock tower's bell at the
// start and end of the school day and at lights-out, and the town clock's
// chime on the hour, each while the listener is in its part of town and its
// bank is resident; and the player's heartbeat. Main thread only.
#include <cstdint>
#include <string>

// Landmark state bits.
constexpr uint8_t kLandmarkBellPlayed = 0x01;
constexpr uint8_t kLandmarkSchoolBank = 0x02;
constexpr uint8_t kLandmarkChimePlayed = 0x04;
constexpr uint8_t kLandmarkTownBank = 0x08;
constexpr uint8_t kLandmarkInSchool = 0x10;
constexpr uint8_t kLandmarkInBusiness = 0x20;
constexpr uint8_t kLandmarkHeartBank = 0x40;
constexpr uint8_t kLandmarkHeartbeat = 0x80;

// 09:00-11:00 and 13:00-15:00.
bool IsClassPeriod();
// The town chime's cue for an hour 0-23: "Clock Tower " and the 12-hour dial.
std::string TownChimeCue(int32_t hour);

class LandmarkSounds {
 public:
  static LandmarkSounds& Get();
  void Update();
  void Reset() { *this = LandmarkSounds{}; }
  uint8_t State() const { return m_state; }
  // Bells and chimes struck since start-up (the summary).
  uint32_t Struck() const { return m_struck; }

 private:
  void UpdateSchoolClock();
  void UpdateTownClock();
  void UpdateHeartbeat();
  uint8_t m_state = 0;
  uint32_t m_struck = 0;
};
