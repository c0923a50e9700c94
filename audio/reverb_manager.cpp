/*
 * Chooses the reverb for the listener and passes it to QMXact. The configuration text is read into
 * one list of entries per area; each Update then either applies an effect override or looks for
 * the first entry of the current area whose time and trigger fit. SetDizzy and SetPhysicalEffect
 * only store what the next Update reads. m_current points into the area lists, so it must be
 * cleared whenever they change.
 */
#include "audio/reverb_manager.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/sound_conditions.h"
#include "audio/xact/qmxact.h"

namespace {

constexpr const char* kReverbFile = "audio\\CONFIG\\revxbox.txt";
constexpr float kStrongFrom = 0.8f;
constexpr int kAreas = 64;

// A name's place is its preset number, so the order must agree with the header's constants:
// "Hangar" is 11, "SewerPipe" 22 and "None" 30.
constexpr const char* kPresetNames[kReverbPresets] = {
    "Default",         "Generic",    "PaddedCell",    "Room",
    "Bathroom",        "LivingRoom", "StoneRoom",     "Auditorium",
    "ConcertHall",     "Cave",       "Arena",         "Hangar",
    "CarpetedHallway", "Hallway",    "StoneCorridor", "Alley",
    "Forest",          "City",       "Mountains",     "Quarry",
    "Plain",           "ParkingLot", "SewerPipe",     "Underwater",
    "SmallRoom",       "MediumRoom", "LargeRoom",     "MediumHall",
    "LargeHall",       "Plate",      "None"};

// Lets AreaEntries return a reference even for an area out of range.
const std::vector<ReverbEntry> kNoEntries;

}  // namespace

int32_t FindReverbPreset(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < kReverbPresets; ++i)
    if (strcasecmp(kPresetNames[i], name) == 0) return i;
  return -1;
}

const char* ReverbPresetName(int32_t preset) {
  return preset >= 0 && preset < kReverbPresets ? kPresetNames[preset] : "none";
}

ReverbManager& ReverbManager::Get() {
  static ReverbManager m;
  return m;
}

void ReverbManager::ClearLists() {
  // Its entry is about to be destroyed, so the pointer must go too.
  m_current = nullptr;
  for (auto& list : m_areas) list.clear();
}

void ReverbManager::LoadConfiguration() {
  const std::string text = LoadConfigText(kReverbFile);
  ReadConfiguration(text.data(), static_cast<uint32_t>(text.size()));
}

// Replaces the lists entirely. A bad line is reported and skipped, and the rest are still read.
int32_t ReverbManager::ReadConfiguration(const char* text, uint32_t size) {
  ClearLists();
  ConfigReport report("revxbox.txt");
  int32_t taken = 0;
  for (const ConfigLine& l : SplitConfigText(text, size, 8, report)) {
    if (l.fields.size() < 4) {
      report.Refuse(l.number, "a field is missing");
      continue;
    }
    for (const std::string& f : l.fields)
      if (f.size() > kConfigNameMax) {
        report.Refuse(l.number, "a field is longer than 63 characters");
        // Leaves both the field loop and this line's handling; a continue here would only move on
        // to the next field.
        goto next;
      }
    {
      ReverbEntry e;
      size_t at = 1;
      // The second field is a preset, or else a trigger with the preset after it.
      e.preset = FindReverbPreset(l.fields[1].c_str());
      // With a trigger the fields are area, trigger, preset, start, end, so at becomes 2 and the
      // times are fields 3 and 4; without one they are fields 2 and 3. An entry whose preset name
      // is unknown is still kept, with preset -1.
      if (e.preset < 0 && l.fields.size() >= 5) {
        e.trigger = ComputeNameHash(l.fields[1].c_str());
        e.preset = FindReverbPreset(l.fields[2].c_str());
        at = 2;
      }
      if (!ReadConfigTime(l.fields[at + 1].c_str(), &e.startHour, &e.startMinute) ||
          !ReadConfigTime(l.fields[at + 2].c_str(), &e.endHour, &e.endMinute)) {
        report.Refuse(l.number, "a time is not hh:mm within the day");
        continue;
      }
      const int32_t area = FindSoundArea(l.fields[0].c_str(), false);
      if (area < 0 || area >= kAreas) {
        report.Refuse(l.number, "unknown area \"" + l.fields[0] + "\"");
        continue;
      }
      // Done only once the whole line has been accepted, so a refused line registers no trigger.
      if (e.trigger) cSNDAudioManager::RegisterTrigger(e.trigger);
      m_areas[area].push_back(e);
      ++taken;
    }
  next:;
  }
  report.Log();
  return taken;
}

const std::vector<ReverbEntry>& ReverbManager::AreaEntries(int32_t area) const {
  return area >= 0 && area < kAreas ? m_areas[area] : kNoEntries;
}

// Puts the choice of reverb back to its starting state but keeps the loaded lists and the count of
// applied presets.
void ReverbManager::Reset() {
  m_override = 0;
  QMXact_ResetReverb();
  m_state = kReverbStateArea;
  m_dizzy = ReverbPresetRecord{kReverbSewerPipe};
  m_strong = ReverbPresetRecord{kReverbHangar};
  m_third = ReverbPresetRecord{kReverbNone};
  m_current = nullptr;
  m_lastArea = -1;
  m_dizzyOn = m_physicalOn = false;
  m_dizzyStrength = m_physicalStrength = 0.0f;
}

// Forgetting the current entry makes the next Update apply the area's reverb afresh. If an effect
// is still switched on, that Update starts an override again instead.
void ReverbManager::EndOverride() {
  m_state = kReverbStateArea;
  m_override = 0;
  QMXact_ResetReverb();
  m_current = nullptr;
}

void ReverbManager::SetDizzy(bool on, float strength) {
  m_dizzyOn = on;
  m_dizzyStrength = strength;
}

void ReverbManager::SetPhysicalEffect(bool on, float strength) {
  m_physicalOn = on;
  m_physicalStrength = strength;
}

// Leaves m_current alone; the code that ends an override clears it, so that the area's preset is
// sent again.
void ReverbManager::ApplyOverride(const ReverbPresetRecord& record, int32_t override) {
  QMXact_SetReverbType(&record, record.preset);
  ++m_applied;
  m_state = kReverbStateOverride;
  m_override = override;
}

void ReverbManager::ClearCurrent() {
  m_current = nullptr;
  QMXact_ResetReverb();
}

void ReverbManager::Update() {
  const bool on = m_dizzyOn || m_physicalOn;
  float strength = 0.0f;
  // With both effects on, the stronger one decides.
  if (m_dizzyOn && m_physicalOn)
    strength = std::max(m_dizzyStrength, m_physicalStrength);
  else if (on)
    strength = m_dizzyOn ? m_dizzyStrength : m_physicalStrength;
  if (on && m_override == 0) {
    if (strength < kStrongFrom)
      ApplyOverride(m_dizzy, 1);
    else
      ApplyOverride(m_strong, 2);
    return;
  }
  if (m_override != 0) {
    // This pass only resets the reverb; the area's entry is applied on the next Update.
    if (!on) {
      m_state = kReverbStateArea;
      m_override = 0;
      QMXact_ResetReverb();
      m_current = nullptr;
      return;
    }
    // A preset is sent only when the strength crosses 0.8: going from 0.5 to 0.85 switches from
    // m_dizzy to m_strong once, and staying at 0.85 sends nothing more.
    if (m_override == 1 && strength >= kStrongFrom) {
      ApplyOverride(m_strong, 2);
      return;
    }
    if (m_override == 2 && strength < kStrongFrom) {
      ApplyOverride(m_dizzy, 1);
      return;
    }
  }
  // An override is in force and unchanged, so the area is not consulted.
  if (m_state != kReverbStateArea) {
    m_lastArea = -1;
    return;
  }
  const int32_t area = cSNDBankManager::GameAreaCode();
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  const ReverbEntry* match = nullptr;
  // The first fitting entry wins, in file order, so a trigger's entry has to come before a
  // whole-area entry for the same hours to be heard.
  for (const ReverbEntry& e : AreaEntries(area)) {
    if (!IsInTimeWindow(e.startHour, e.endHour, e.startMinute, e.endMinute)) continue;
    if (e.trigger != 0 && !SoundTriggerHolds(e.trigger, listener)) continue;
    match = &e;
    break;
  }
  if (match) {
    if (match == m_current) {
      m_lastArea = area;
    } else if (m_current) {
      // A change of entry takes two updates: this one resets the reverb, and the next finds no
      // current entry and applies the new one.
      ClearCurrent();
    } else {
      // An entry with an unknown preset means no reverb. It still becomes current, so the reset is
      // not repeated each update.
      if (match->preset < 0)
        QMXact_ResetReverb();
      else
        QMXact_SetReverbType(match, match->preset);
      ++m_applied;
      m_current = match;
      m_lastArea = area;
    }
    return;
  }
  if (m_current) ClearCurrent();
  m_lastArea = area;
}

uint64_t ReverbManager::Hash(uint64_t h) const {
  const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(m_state);
  mix(static_cast<uint64_t>(m_override));
  // The added 1 separates preset 0, mixed as 1, from no entry, mixed as 0.
  mix(m_current ? static_cast<uint64_t>(m_current->preset) + 1 : 0);
  mix(m_applied);
  return h;
}
