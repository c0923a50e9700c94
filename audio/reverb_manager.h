#pragma once
// The room the listener hears: each area may list reverb entries, for the
// whole area or for one trigger, each for a time of day (revxbox.txt); the
// dizzy screen effect and the player's physical-state effect override the
// area with one of two fixed presets while they are on. Main thread only.
#include <cstdint>
#include <vector>

constexpr int kReverbPresets = 31;
constexpr int32_t kReverbDefault = 0;
constexpr int32_t kReverbHangar = 11;
constexpr int32_t kReverbSewerPipe = 22;
constexpr int32_t kReverbNone = 30;
// The state while the area is in charge, and after an override was applied.
constexpr uint8_t kReverbStateArea = 23;
constexpr uint8_t kReverbStateOverride = 32;

// The preset's number, names compared ignoring case; -1 for none.
int32_t FindReverbPreset(const char* name);
const char* ReverbPresetName(int32_t preset);

struct ReverbEntry {
  int32_t preset = -1;
  uint32_t trigger = 0;
  uint8_t startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;
};

struct ReverbPresetRecord {
  int32_t preset = kReverbNone;
};

class ReverbManager {
 public:
  static ReverbManager& Get();

  void LoadConfiguration();
  // The same from text; returns the entries taken.
  int32_t ReadConfiguration(const char* text, uint32_t size);
  void Reset();
  void Update();
  void EndOverride();
  void ClearLists();

  // What the screen effect tracks and the player slot publish each frame.
  void SetDizzy(bool on, float strength);
  void SetPhysicalEffect(bool on, float strength);

  const std::vector<ReverbEntry>& AreaEntries(int32_t area) const;
  const ReverbEntry* CurrentEntry() const { return m_current; }
  int32_t Override() const { return m_override; }
  uint8_t State() const { return m_state; }
  int32_t LastArea() const { return m_lastArea; }
  // Presets applied since start-up (the summary).
  uint32_t Applied() const { return m_applied; }
  uint64_t Hash(uint64_t h) const;

 private:
  void ApplyOverride(const ReverbPresetRecord& record, int32_t override);
  void ClearCurrent();

  ReverbPresetRecord m_dizzy{kReverbSewerPipe};
  ReverbPresetRecord m_strong{kReverbHangar};
  ReverbPresetRecord m_third{kReverbNone};
  uint8_t m_state = kReverbStateArea;
  int32_t m_override = 0;
  const ReverbEntry* m_current = nullptr;
  int32_t m_lastArea = -1;
  std::vector<ReverbEntry> m_areas[64];
  bool m_dizzyOn = false;
  float m_dizzyStrength = 0.0f;
  bool m_physicalOn = false;
  float m_physicalStrength = 0.0f;
  uint32_t m_applied = 0;
};
