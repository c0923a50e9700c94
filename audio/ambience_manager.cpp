/*
 * Keeps a background sound bed playing on the audio manager's second player and times the school's
 * spoken announcements. Initialise fills two tables from text files, one by area and one by
 * trigger. Update then picks the entry that fits the present place, hour and weather, and starts,
 * fades or replaces the stream to match. What the bed last asked for is held in m_current,
 * m_playing and m_currentFadeOut, and a replacement waits in m_pending until the old stream has
 * gone. Initialise must run before Update, or there are no entries to pick from.
 */
#include "audio/ambience_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/sound_conditions.h"
#include "audio/speech/speech_manager.h"
#include "audio/streams/sound_stream.h"
#include "audio/streams/stream_player.h"
#include "gameplay/game_clock.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/story_service.h"

namespace {

constexpr const char* kAreaAmbienceFile = "audio\\CONFIG\\AreaAmbi.txt";
constexpr const char* kTriggerAmbienceFile = "audio\\config\\Triggers.txt";
constexpr int32_t kVolumeFadeMs = 500;
constexpr int32_t kSwitchFadeMs = 500;
constexpr int32_t kDefaultFadeOutMs = 5000;
constexpr int32_t kCameraController3 = 3;
constexpr uint32_t kFireAlarmQuietMs = 2500;
constexpr uint32_t kFirstAnnouncementFrom = 90001;
constexpr uint32_t kFirstAnnouncementTo = 159999;
constexpr uint32_t kAnnouncementGapMs = 160000;
constexpr uint32_t kAnnouncerAboutMs = 5000;
// The character whose presence keeps the public address quiet.
uint32_t AnnouncerCharacterKey() {
  static const uint32_t key = ComputeNameHash("Principal");
  return key;
}
constexpr int32_t kOfficeLateHour = 13;

cSNDStreamPlayer& Player() { return cSNDAudioManager::SecondPlayer(); }

// One line of either file: the place's field is read by the caller.
bool ReadEntry(const ConfigLine& l, AmbienceEntry* e, ConfigReport& report) {
  // The fields are place, stream, volume, start time, end time, fade in and fade out, with
  // optional weather letters as an eighth.
  if (l.fields.size() < 7) {
    report.Refuse(l.number, "a field is missing");
    return false;
  }
  for (size_t i = 0; i < 2; ++i)
    if (l.fields[i].empty() || l.fields[i].size() > kConfigNameMax) {
      report.Refuse(l.number, "a name is empty or longer than 63 characters");
      return false;
    }
  char* end = nullptr;
  const float volume = std::strtof(l.fields[2].c_str(), &end);
  // The first test catches text with no number, the second catches leftovers as in 0.5x. The last
  // is needed because strtof also accepts inf and nan.
  if (end == l.fields[2].c_str() || *end || !std::isfinite(volume)) {
    report.Refuse(l.number, "volume \"" + l.fields[2] + "\" is not a number");
    return false;
  }
  if (!ReadConfigTime(l.fields[3].c_str(), &e->startHour, &e->startMinute) ||
      !ReadConfigTime(l.fields[4].c_str(), &e->endHour, &e->endMinute)) {
    report.Refuse(l.number, "a time is not hh:mm within the day");
    return false;
  }
  const std::string& in = l.fields[5];
  const std::string& out = l.fields[6];
  // rfind from position 0 tests for a prefix, and the number starts right behind it. A fade out
  // may be -1, meaning that the entry sets none: the bed is then cut when nothing follows it, or
  // faded over 5000 ms when another bed does.
  if (in.rfind("in:", 0) != 0 || out.rfind("out:", 0) != 0 ||
      !ReadConfigInt(in.c_str() + 3, 0, 600000, &e->fadeIn) ||
      !ReadConfigInt(out.c_str() + 4, -1, 600000, &e->fadeOut)) {
    report.Refuse(l.number, "the fades are not in:<ms> and out:<ms>");
    return false;
  }
  e->stream = HashSoundName(l.fields[1].c_str());
  e->volume = volume;
  e->letters = ParseWeatherLetters(l.fields.size() > 7 ? l.fields[7].c_str() : "");
  return true;
}

bool EntryNow(const AmbienceEntry& e) {
  return !e.Empty() && IsInTimeWindow(e.startHour, e.endHour, e.startMinute, e.endMinute) &&
         MatchesWeather(e.letters);
}

}  // namespace

bool IsOutdoorArea(int32_t area) { return area == 0 || area == 42 || area == 43; }

bool IsAnnouncementArea(int32_t area) {
  switch (area) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 9:
    case 14:
    case 15:
    case 17:
    case 18:
    case 23:
    case 38:
      return true;
    default:
      return false;
  }
}

cSNDAmbienceManager& cSNDAmbienceManager::Get() {
  static cSNDAmbienceManager m;
  return m;
}

// Assigning a new object brings back the initial value of every member, including the tables and
// any scripted ambience.
void cSNDAmbienceManager::Reset() { *this = cSNDAmbienceManager{}; }

void cSNDAmbienceManager::Initialise() {
  Reset();
  const std::string area = LoadConfigText(kAreaAmbienceFile);
  ReadAreaAmbience(area.data(), static_cast<uint32_t>(area.size()));
  const std::string triggers = LoadConfigText(kTriggerAmbienceFile);
  ReadTriggerAmbience(triggers.data(), static_cast<uint32_t>(triggers.size()));
  m_ambiencesStopped = false;
  m_announcementsStopped = false;
  m_areaAmbienceOn = true;
}

int32_t cSNDAmbienceManager::ReadAreaAmbience(const char* text, uint32_t size) {
  // The table is emptied first, so a second read replaces the old entries instead of adding to
  // them.
  for (auto& area : m_area)
    for (AmbienceEntry& e : area) e = AmbienceEntry{};
  ConfigReport report("AreaAmbi.txt");
  int32_t taken = 0;
  for (const ConfigLine& l : SplitConfigText(text, size, 0, report)) {
    AmbienceEntry e;
    if (!ReadEntry(l, &e, report)) continue;
    const int32_t area = FindSoundArea(l.fields[0].c_str(), false);
    if (area < 0 || area >= kAmbienceAreas) {
      report.Refuse(l.number, "unknown area \"" + l.fields[0] + "\"");
      continue;
    }
    AmbienceEntry* place = nullptr;
    // Entries take the first free slot, which keeps them in file order. Choose searches in that
    // order, so the earlier of two matching lines wins.
    for (AmbienceEntry& slot : m_area[area])
      if (slot.Empty()) {
        place = &slot;
        break;
      }
    if (!place) {
      report.Refuse(l.number, "a seventh entry for one area");
      continue;
    }
    *place = e;
    ++taken;
  }
  report.Log();
  return taken;
}

int32_t cSNDAmbienceManager::ReadTriggerAmbience(const char* text, uint32_t size) {
  m_triggerCount = 0;
  ConfigReport report("Triggers.txt");
  for (const ConfigLine& l : SplitConfigText(text, size, 5, report)) {
    AmbienceEntry e;
    if (!ReadEntry(l, &e, report)) continue;
    // Tested after the line has been parsed, so a faulty line is reported for its own fault even
    // when the table is full.
    if (m_triggerCount >= kTriggerAmbiences) {
      report.Refuse(l.number, "past the 200 entries");
      continue;
    }
    TriggerAmbience& t = m_triggers[m_triggerCount++];
    t.trigger = ComputeNameHash(l.fields[0].c_str());
    t.entry = e;
    cSNDAudioManager::RegisterTrigger(t.trigger);
  }
  report.Log();
  return m_triggerCount;
}

// A null or empty name changes nothing, so whatever was set before stays in force.
// ClearScriptedAmbience is the way to end it.
void cSNDAmbienceManager::SetScriptedAmbience(const char* stream, float volume, int32_t fadeIn,
                                              int32_t fadeOut) {
  if (!stream || !*stream) return;
  m_scripted = AmbienceEntry{};
  m_scripted.stream = HashSoundName(stream);
  m_scripted.volume = volume;
  m_scripted.fadeIn = fadeIn;
  m_scripted.fadeOut = fadeOut;
  m_scriptedSet = true;
}

// The player is not touched here. The next working pass of Update chooses again and fades or
// replaces the stream.
void cSNDAmbienceManager::ClearScriptedAmbience() {
  m_scriptedSet = false;
  m_scripted = AmbienceEntry{};
}

void cSNDAmbienceManager::RequestOfficeCall(bool on) {
  m_officeCallRequested = on;
  m_officeCallLate = false;
  // Zero makes the last announcement look long past. With the game time at 200000 ms the next one
  // is due as soon as the other conditions allow, without waiting out the gap.
  m_lastAnnouncement = 0;
}

void cSNDAmbienceManager::SetFireAlarm(bool on, uint32_t startMs) {
  // The announcement flag is cleared when the alarm is switched off. An alarm raised again without
  // that is not announced a second time.
  m_fireAlarmOn = on;
  if (on)
    m_fireAlarmStart = startMs;
  else
    m_fireAnnouncementMade = false;
}

// True from the moment a stream is requested until it has begun. Update leaves the player alone
// meanwhile, so that it does not ask again for something already on its way.
bool cSNDAmbienceManager::PlayerStarting() const {
  if (Player().Pending().state == kPlayerPlaying) return true;
  const cSNDStream* slot = cSNDStreamManager::Get().GetSlot(Player().GetSlot());
  return slot && slot->State() == kStreamStartRequested;
}
bool cSNDAmbienceManager::PlayerPlaying() const {
  return Player().Current().state == kPlayerPlaying;
}
// Both halves matter: an idle player with a request still waiting has not ended.
bool cSNDAmbienceManager::PlayerEnded() const {
  return Player().Current().state == kPlayerIdle && Player().Pending().state == 0;
}
// A stream emitter's stream took the player while the bed was silent (after
// a cutscene, between beds): waiting for it to end never ends, since the
// emitter asks again each frame, so the bed's request, which outranks it,
// goes in at once.
bool cSNDAmbienceManager::LowerStreamHolds() const {
  // Zero means that nobody holds the player, so it must not count as a lower priority.
  const int32_t priority = Player().GetPriority();
  return priority != 0 && priority < kStreamPriorityAmbience;
}

void cSNDAmbienceManager::StopPlayer() {
  // Only the bed: another user's stream on the player is not the bed's to stop.
  if (m_playing) Player().Stop(kStreamPriorityAmbience);
  // With the stream forgotten, the same bed counts as a new choice later and is started again, for
  // example after a cutscene.
  m_current = 0;
  m_currentFadeOut = -1;
  m_playing = false;
}

// The player takes fades as 16-bit numbers while the files allow up to 600000 ms, so 100000
// becomes 65535 and -1 becomes 0.
void cSNDAmbienceManager::Play(uint32_t stream, float volume, int32_t fadeIn, int32_t fadeOut) {
  const uint32_t locator = cSNDStreamManager::Get().Playlists().GetLocator(stream);
  Player().RequestPlay(stream, locator, volume, 1, kStreamPriorityAmbience,
                       static_cast<uint16_t>(std::clamp(fadeIn, 0, 0xFFFF)),
                       static_cast<uint16_t>(std::clamp(fadeOut, 0, 0xFFFF)));
  m_current = stream;
  m_currentVolume = volume;
  m_playing = true;
  // Stored unclamped, because Update tells a missing fade out by its negative value.
  m_currentFadeOut = fadeOut;
}

// Scripted ambience comes first and skips the time and weather tests, then triggers in file order,
// then the area's own entries. Null means silence. The pointer leads into this object's own
// tables, so it must not be kept across a reset or a new read.
const AmbienceEntry* cSNDAmbienceManager::Choose() const {
  if (m_scriptedSet) return &m_scripted;
  const int32_t area = cSNDBankManager::GameAreaCode();
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  for (int32_t i = 0; i < m_triggerCount; ++i) {
    const TriggerAmbience& t = m_triggers[i];
    if (!SoundTriggerHolds(t.trigger, listener, area)) continue;
    // A trigger that holds but is outside its hours or weather does not end the search. Later
    // triggers and the area still get their turn.
    if (EntryNow(t.entry)) return &t.entry;
  }
  if (area != 0 && area > 0 && area < kAmbienceAreas)
    for (const AmbienceEntry& e : m_area[area])
      if (EntryNow(e)) return &e;
  return nullptr;
}

void cSNDAmbienceManager::Update() {
  m_cameraController3 = svc::Camera().ActiveMode() == kCameraController3;
  if (m_ambiencesStopped) {
    StopPlayer();
    return;
  }
  if (cSNDAudioManager::IsPaused()) return;
  if (svc::Story().CutsceneRunning() || m_cameraController3 || !m_areaAmbienceOn) {
    StopPlayer();
    return;
  }
  // The counter runs 1, 2, 3, 4 and back to 1, so the work below is done on every fourth call that
  // gets this far. Pauses and cutscenes return earlier and do not advance it.
  if (++m_frameCounter > 4) m_frameCounter = 1;
  if (m_frameCounter != 4) return;
  // Ahead of the player checks, so that announcements keep their timing while a bed is starting or
  // being replaced.
  UpdateAnnouncements(CFrameTimer::m_gameTimeMs);
  if (PlayerStarting()) return;
  // While a replacement waits, nothing new is chosen. If the player walks on during the fade, the
  // waiting bed still starts first and the next working pass corrects it.
  if (m_pendingSwitch) {
    if (PlayerEnded() || LowerStreamHolds()) {
      Play(m_pending.stream, m_pending.volume, m_pending.fadeIn, m_pending.fadeOut);
      m_pendingSwitch = false;
    } else {
      Player().FadeOutStream(0, kSwitchFadeMs);
    }
    return;
  }
  const AmbienceEntry* chosen = Choose();
  if (!chosen) {
    if (PlayerPlaying()) {
      if (m_currentFadeOut < 0)
        Player().Stop(kStreamPriorityAmbience);
      else
        Player().FadeOutStream(kStreamPriorityAmbience, m_currentFadeOut);
    }
    m_current = 0;
    m_playing = false;
    return;
  }
  if (chosen->stream == m_current) {
    // The right bed is chosen but is no longer sounding, so it is started again. This is also what
    // repeats a stream that has run out.
    if (PlayerEnded() || LowerStreamHolds()) {
      Play(chosen->stream, chosen->volume, chosen->fadeIn, chosen->fadeOut);
      return;
    }
    if (chosen->volume != m_currentVolume)
      cSNDStreamManager::Get().FadeSlot(Player().GetSlot(), chosen->volume, kVolumeFadeMs);
    m_currentVolume = chosen->volume;
    return;
  }
  if (PlayerPlaying() && !LowerStreamHolds()) {
    // The old bed fades by its own setting or over 5000 ms. The new entry is copied, since by the
    // time it starts the choice may be a different one.
    Player().FadeOutStream(0, m_currentFadeOut < 0 ? kDefaultFadeOutMs : m_currentFadeOut);
    m_pending = *chosen;
    m_pendingSwitch = true;
    return;
  }
  Play(chosen->stream, chosen->volume, chosen->fadeIn, chosen->fadeOut);
}

void cSNDAmbienceManager::UpdateAnnouncements(uint32_t now) {
  if (m_announcementsStopped) {
    m_lastAnnouncement = now;
    return;
  }
  // While the announcer is about in person, the school is quiet; the next one comes 5 s
  // sooner once it is gone.
  if (svc::AI().CharacterPresent(AnnouncerCharacterKey())) {
    // Puts the last announcement 5000 ms into the past. If the character is last seen at 300000,
    // the mark is 295000 and the next one is due after 455000 instead of 460000.
    m_lastAnnouncement = now - kAnnouncerAboutMs;
    return;
  }
  const int32_t hour = CGameClock::GetHours();
  // Hours 7 to 17 count in full, so 17:59 is still inside. Outside them, or in another area, the
  // mark follows the clock and the whole gap has to pass after coming back.
  if (m_cameraController3 || hour < 7 || hour > 17 ||
      !IsAnnouncementArea(cSNDBankManager::GameAreaCode())) {
    m_lastAnnouncement = now;
    return;
  }
  if (m_fireAlarmOn) {
    // Holds back all announcements at first. An alarm started at 10000 is still quiet at 12500 and
    // is announced from 12501 on.
    if (now - m_fireAlarmStart <= kFireAlarmQuietMs) return;
    if (!m_fireAnnouncementMade) {
      cSNDSpeechManager::Get().RequestSpeechEvent(nullptr, nullptr, kSpeechFireAlarmPA);
      m_lastEvent = kSpeechFireAlarmPA;
    }
    m_fireAlarmOn = false;
    m_fireAnnouncementMade = true;
  }
  // The first announcement may come early, from 90001 ms, without the usual gap. One made at 90001
  // puts the next after 250001.
  const bool first =
      !m_announcedOnce && now >= kFirstAnnouncementFrom && now <= kFirstAnnouncementTo;
  if (!first && !(now > m_lastAnnouncement + kAnnouncementGapMs)) return;
  m_announcedOnce = true;
  int32_t event = kSpeechGeneralPA;
  if (m_officeCallRequested) {
    // Before 13 o'clock the call is mild. Once a strong one has been made, m_officeCallLate keeps
    // later calls strong, even at 8 the next morning, until RequestOfficeCall clears it.
    if (hour < kOfficeLateHour && !m_officeCallLate) {
      event = kSpeechOfficeCallMild;
    } else {
      m_officeCallLate = true;
      event = kSpeechOfficeCallStrong;
    }
  }
  cSNDSpeechManager::Get().RequestSpeechEvent(nullptr, nullptr, event);
  m_lastEvent = event;
  m_lastAnnouncement = now;
}

uint64_t cSNDAmbienceManager::Hash(uint64_t h) const {
  const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(m_current);
  mix(m_playing);
  // m_pending keeps its old contents after a switch, so it counts as 0 unless one is waiting.
  // Otherwise leftovers would change the hash.
  mix(m_pendingSwitch ? m_pending.stream : 0);
  mix(m_lastAnnouncement);
  mix(static_cast<uint64_t>(m_triggerCount));
  mix(m_scriptedSet);
  return h;
}
