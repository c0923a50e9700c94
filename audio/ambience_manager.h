#pragma once
// The ambience bed: a scripted ambience when a script set one, else the
// ambience of a trigger the listener stands in, else that of the current
// area, each for its hours and seasons or rain; cross-faded on the second
// stream player. Beside it, the school's public-address announcements and
// the fire-alarm state they share. Main thread only.
#include <cstdint>

constexpr int kAmbienceAreas = 64;
constexpr int kAmbiencesPerArea = 6;
constexpr int kTriggerAmbiences = 200;
constexpr uint8_t kTimeUnset = 255;
constexpr float kEmptyAmbienceVolume = -1000.0f;

// Public-address speech events.
constexpr int32_t kSpeechFireAlarmPA = 293;
constexpr int32_t kSpeechGeneralPA = 296;
constexpr int32_t kSpeechOfficeCallMild = 297;
constexpr int32_t kSpeechOfficeCallStrong = 298;

struct AmbienceEntry {
  uint32_t stream = 0;
  float volume = kEmptyAmbienceVolume;
  uint8_t startHour = kTimeUnset, startMinute = kTimeUnset;
  uint8_t endHour = kTimeUnset, endMinute = kTimeUnset;
  int32_t fadeIn = 0;
  int32_t fadeOut = 0;
  uint8_t letters = 0;
  bool Empty() const { return volume < 0.0f; }
};

struct TriggerAmbience {
  uint32_t trigger = 0;
  AmbienceEntry entry;
};

bool IsOutdoorArea(int32_t area);
bool IsAnnouncementArea(int32_t area);

class cSNDAmbienceManager {
 public:
  static cSNDAmbienceManager& Get();

  void Initialise();
  // The two files' readers over text; each returns the entries taken.
  int32_t ReadAreaAmbience(const char* text, uint32_t size);
  int32_t ReadTriggerAmbience(const char* text, uint32_t size);
  void Update();
  void Reset();

  void SetScriptedAmbience(const char* stream, float volume, int32_t fadeIn, int32_t fadeOut);
  void ClearScriptedAmbience();
  void StopAmbiences(bool on) { m_ambiencesStopped = on; }
  bool AmbiencesStopped() const { return m_ambiencesStopped; }
  void StopAnnouncements(bool on) { m_announcementsStopped = on; }
  void RequestOfficeCall(bool on);
  void SetAreaAmbienceOn(bool on) { m_areaAmbienceOn = on; }

  // The fire alarm's share of the state.
  bool FireAlarmOn() const { return m_fireAlarmOn; }
  void SetFireAlarm(bool on, uint32_t startMs);

  const AmbienceEntry& AreaEntry(int32_t area, int32_t i) const { return m_area[area][i]; }
  int32_t TriggerCount() const { return m_triggerCount; }
  const TriggerAmbience& Trigger(int32_t i) const { return m_triggers[i]; }
  uint32_t CurrentStream() const { return m_current; }
  bool Playing() const { return m_playing; }
  uint32_t LastAnnouncement() const { return m_lastAnnouncement; }
  // The last announcement's speech event (0 before the first).
  int32_t LastAnnouncementEvent() const { return m_lastEvent; }
  uint64_t Hash(uint64_t h) const;

 private:
  const AmbienceEntry* Choose() const;
  void Play(uint32_t stream, float volume, int32_t fadeIn, int32_t fadeOut);
  void StopPlayer();
  void UpdateAnnouncements(uint32_t now);
  bool PlayerStarting() const;
  bool PlayerPlaying() const;
  bool PlayerEnded() const;
  bool LowerStreamHolds() const;

  bool m_ambiencesStopped = false;
  bool m_announcementsStopped = false;
  bool m_officeCallRequested = false;
  bool m_officeCallLate = false;
  uint32_t m_lastAnnouncement = 0;
  bool m_announcedOnce = false;
  bool m_cameraController3 = false;
  float m_currentVolume = 0.0f;
  AmbienceEntry m_scripted;
  bool m_scriptedSet = false;
  int32_t m_frameCounter = 0;
  uint32_t m_current = 0;
  int32_t m_currentFadeOut = -1;
  bool m_playing = false;
  AmbienceEntry m_area[kAmbienceAreas][kAmbiencesPerArea];
  TriggerAmbience m_triggers[kTriggerAmbiences];
  int32_t m_triggerCount = 0;
  bool m_pendingSwitch = false;
  AmbienceEntry m_pending;
  bool m_areaAmbienceOn = false;
  bool m_fireAlarmOn = false;
  bool m_fireAnnouncementMade = false;
  uint32_t m_fireAlarmStart = 0;
  int32_t m_lastEvent = 0;
};
