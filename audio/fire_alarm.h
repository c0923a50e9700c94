#pragma once
// The school's fire alarm: one bell indoors, or six outdoor bells across the
// campus heard by distance, switching as the listener goes in or out; the
// announcements learn when it starts. Main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "audio/sfx_item.h"

constexpr int kFireAlarmOutdoorPoints = 6;
extern const CVector kFireAlarmPoints[kFireAlarmOutdoorPoints];

class FireAlarm {
 public:
  static FireAlarm& Get();
  void Start();
  void Stop();
  void Update();
  void Reset();

  bool Active() const { return m_active; }
  bool Indoors() const { return m_indoorsBefore; }
  // Bells held now: the indoor one and the outdoor ones.
  int32_t Ringing() const;

 private:
  void StartOutdoorPoints();
  // The indoor bell, then one per outdoor point.
  SFXItemHandle m_handles[1 + kFireAlarmOutdoorPoints];
  bool m_active = false;
  int32_t m_bank = -1;
  int32_t m_indoorId = 0;
  int32_t m_outdoorId = 0;
  bool m_indoorsNow = false;
  bool m_indoorsBefore = false;
};
