/*
 * Plays long sounds from the playlist data files through a fixed set of slots, loading each over
 * several frames. Preload and Play only look a stream up, let go of the slot's old one and record
 * where the new one lies. The manager's per-frame Update then drives StepLoad, which makes the
 * wave bank, reads the header, builds the sound bank and its cue, and starts it. The manager owns
 * the slots, the playlist table and the open data files the slots share. Init must run before a
 * slot can be fetched, and Reset undoes it.
 */
#include "audio/streams/sound_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/xact/qmxact.h"
#include "platform/log.h"
#include "services/audio_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "world/entities/entity.h"

namespace {

int32_t RealNow() { return static_cast<int32_t>(CFrameTimer::GetRealTimeMs()); }

// The name builds the path the index is loaded from, and dataFile is opened for streaming.
// DataFileFor later joins the two by resolved path, so both must lead to the same file apart from
// letter case.
struct PlaylistFile {
  const char* name;
  bool withoutIndex;
  const char* dataFile;
};
// Speech has no index of its own: its lines come from the conversations.
constexpr PlaylistFile kPlaylistFiles[kStreamPlaylistFiles] = {
    {"SPEECH", true, "\\Audio\\PLAYLIST\\Speech.bin"},
    {"AMBS", false, "\\Audio\\PLAYLIST\\Ambs.bin"},
    {"CUTS", false, "\\Audio\\PLAYLIST\\Cuts.bin"},
    {"MUSIC", false, "\\Audio\\PLAYLIST\\Music.bin"},
};

// Reads four bytes, lowest first, at any alignment: 00 08 00 00 gives 8 << 8, which is 2048.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool CutsceneDataLoaded() { return svc::Story().CutsceneRunning(); }

// The two races keep their music through an area change.
bool ArcadeRaceActive() {
  for (const char* name : {"ArcadeRace", "ArcadeRace3D"}) {
    const int32_t mission = svc::Story().FindMission(ComputeNameHash(name));
    if (mission >= 0 && svc::Story().IsMissionRunning(mission)) return true;
  }
  return false;
}

}  // namespace

// ---- fades ----

float StreamVolumeFade::Value(int32_t now, bool* over) {
  *over = false;
  if (now < startTime) return from;
  // A zero duration ends here, so the division below never sees zero. Otherwise the value is
  // linear: a fade from 1 to 0 starting at 1000 over 500 ms gives 0.5 at 1250.
  if (now >= startTime + duration || std::fabs(from - to) < 0.0001f) {
    *over = true;
    startTime = 0;
    return to;
  }
  return from + static_cast<float>(now - startTime) / static_cast<float>(duration) * (to - from);
}

void FadedVolume::Update(int32_t now) {
  if (!fade) return;
  bool over = false;
  volume = fade->Value(now, &over);
  if (over) fade = nullptr;
}

// ---- a slot ----

void cSNDStream::Construct() {
  // Does not free the banks, cue or header, so Reset calls StopNow first. The safe reference is
  // withdrawn before the pointer is cleared, because it is registered under the address of
  // m_entity.
  m_volume = FadedVolume{};
  m_fade = StreamVolumeFade{};
  m_positional = 0;
  m_position = CVector();
  if (m_entity) m_entity->RemoveSafeReference(&m_entity);
  m_entity = nullptr;
}

// Load step 8 matches no case in StepLoad, so nothing loads until Preload or Play sets step 0. A
// last volume of -1 is no real level, which makes the first ApplyVolume count as a change.
void cSNDStream::StartState(int32_t slot) {
  m_slot = slot;
  m_state = kStreamIdle;
  m_volume.volume = 0.0f;
  m_lastVolume = -1.0f;
  m_waveBank = m_soundBank = m_cue = -1;
  m_playlist = -1;
  m_headerOffset = -1;
  m_loadStep = 8;
  m_autoStart = 1;
  m_hold = 0;
  m_extra = 0;
  m_name[0] = '\0';
  m_key = 0;
}

// Only the two speech slots have a conversation line; a playlist past the table is refused.
bool cSNDStream::ConversationLine(PlaylistHit* hit) const {
  const int32_t channel = m_slot - kFirstSpeechSlot;
  if (channel < 0 || channel > 1) return false;
  int32_t playlist = -1;
  uint32_t offset = 0;
  if (!svc::Story().SpeechChannelLine(channel, &playlist, &offset)) return false;
  if (playlist < 0 || playlist >= cSNDStreamManager::Get().Playlists().Count()) {
    plat::Log("streams: speech channel %d's line names playlist %d, which is not loaded", channel,
              playlist);
    return false;
  }
  hit->playlist = playlist;
  hit->headerOffset = offset;
  return true;
}

// Looks by name, else by a non-zero key, else, if asked, by the slot's conversation line. When
// nothing is found the slot is untouched and its present stream goes on.
bool cSNDStream::Preload(const char* name, uint32_t key, float volume, int32_t category,
                         int32_t /*unused*/, bool fromConversation) {
  const PlaylistTable& table = cSNDStreamManager::Get().Playlists();
  PlaylistHit hit;
  bool found = false;
  if (name)
    found = table.FindByName(name, &hit);
  else if (key)
    found = table.FindByKey(key, &hit);
  else if (fromConversation)
    found = ConversationLine(&hit);
  if (!found) return false;
  m_lastVolume = -1.0f;
  m_volume.fade = nullptr;
  m_volume.category = category;
  m_volume.volume = volume;
  // Release clears the playlist number and the hold, so it must run before the new playlist is
  // stored, and a caller that wants a hold must set it after Preload returns.
  Release();
  m_loadStep = 0;
  m_playlist = hit.playlist;
  m_headerOffset = static_cast<int32_t>(hit.headerOffset);
  m_state = kStreamPreparing;
  return true;
}

bool cSNDStream::Play(const char* name, uint32_t key, float volume, int32_t category,
                      int32_t /*unused*/) {
  // The position is dropped only when a playing or paused stream is replaced. On an idle slot it
  // stays, which lets a caller set the position first and then call Play.
  if (m_state == kStreamPlaying || m_state == kStreamPaused) m_positional = 0;
  m_volume.fade = nullptr;
  m_stopWhenSilent = 0;
  m_volume.volume = volume;
  m_volume.category = category;
  const PlaylistTable& table = cSNDStreamManager::Get().Playlists();
  PlaylistHit hit;
  const bool found = name ? table.FindByName(name, &hit) : key && table.FindByKey(key, &hit);
  if (!found) return false;
  if (name) {
    std::snprintf(m_name, sizeof m_name, "%s", name);
    m_key = 0;
  } else {
    m_name[0] = '\0';
    m_key = key;
  }
  m_extra = hit.extra;
  m_lastVolume = -1.0f;
  Release();
  m_loadStep = 0;
  m_playlist = hit.playlist;
  m_headerOffset = static_cast<int32_t>(hit.headerOffset);
  m_state = kStreamStartRequested;
  return true;
}

// The cue, sound bank and wave bank go in the reverse of the order StepLoad makes them. The file
// is only forgotten, since the manager owns it and other slots may share it. The state is left to
// the callers to set.
void cSNDStream::Release() {
  if (m_cue != -1) QMXact_StopAndDestroyCue(m_soundBank, m_cue, plat::sound::kStopImmediate);
  m_cue = -1;
  if (m_soundBank != -1) QMXact_DestroySoundBank(m_soundBank);
  m_soundBank = -1;
  if (m_waveBank != -1) QMXact_DestroyWaveBank(m_waveBank);
  m_waveBank = -1;
  m_file = -1;
  // A read still in flight writes into the header: both wait for it.
  if (m_readStarted && m_read && !plat::GetOverlappedResult(m_read))
    cSNDStreamManager::Get().KeepUntilRead(m_header, m_read);
  else {
    delete[] m_header;
    delete m_read;
  }
  m_header = nullptr;
  m_read = nullptr;
  m_readStarted = false;
  m_playlist = -1;
  m_autoStart = 0;
  m_hold = 0;
}

void cSNDStream::StopNow() {
  m_state = kStreamIdle;
  Release();
  m_volume.volume = 0.0f;
  m_volume.fade = nullptr;
  m_volume.category = kStreamCategoryNone;
  m_stopWhenSilent = 0;
  m_positional = 0;
}

// Only a playing stream can fade; one that is loading, prepared or paused is cut at once. A fade
// already heading for silence is left as it is, so repeated calls do not stretch it.
void cSNDStream::StopWithFade(int32_t ms) {
  if (m_state != kStreamPlaying) {
    StopNow();
    return;
  }
  const int32_t now = RealNow();
  if (m_volume.fade) {
    if (m_fade.to != 0.0f) {
      // Down to silence at the rate of a full fade over `ms`.
      m_fade.from = m_volume.volume;
      m_fade.to = 0.0f;
      m_fade.startTime = now;
      // At volume 0.25 an `ms` of 2000 leaves a fade of 500 ms.
      m_fade.duration = static_cast<int32_t>(m_volume.volume * static_cast<float>(ms));
    }
  } else {
    FadeBetween(m_volume.volume, 0.0f, now, ms);
  }
  // Set last, because FadeBetween clears the flag. Without it the stream would play on in silence
  // once the fade ended, as after a plain FadeTo to 0.
  m_stopWhenSilent = 1;
}

// A cue is paused in any state, but only a playing stream becomes Paused. A prepared one keeps its
// state, and load step 5 holds it for as long as its cue is paused.
void cSNDStream::Pause() {
  if (m_cue != -1) QMXact_PauseCue(m_cue, 1);
  if (m_state == kStreamPlaying) m_state = kStreamPaused;
}

void cSNDStream::Resume() {
  if (m_cue != -1) QMXact_PauseCue(m_cue, 0);
  if (m_state == kStreamPaused) m_state = kStreamPlaying;
}

bool cSNDStream::CanPause() const {
  return m_state == kStreamPlaying || m_state == kStreamStartRequested ||
         m_state == kStreamPreparing || m_state == kStreamPrepared;
}

bool cSNDStream::IsHeld() const {
  return m_state == kStreamPaused ||
         (m_state == kStreamPrepared && m_cue != -1 && QMXact_IsCuePaused(m_cue));
}

void cSNDStream::SetPosition(const CVector& position, int32_t curve) {
  if (m_entity) m_entity->RemoveSafeReference(&m_entity);
  m_entity = nullptr;
  m_position = position;
  m_curve = curve;
  m_positional = 1;
}

void cSNDStream::SetEntity(CEntity* entity, int32_t curve) {
  if (m_entity) m_entity->RemoveSafeReference(&m_entity);
  m_entity = nullptr;
  m_position = CVector();
  m_curve = curve;
  m_positional = entity ? 1 : 0;
  if (entity && entity->AddSafeReference(&m_entity)) m_entity = entity;
}

void cSNDStream::FadeTo(float volume, int32_t start, int32_t ms) {
  FadeBetween(m_volume.volume, volume, start, ms);
}

// The fade points into this same object, so a slot must not be copied or moved while one runs. A
// new fade also cancels the stop an earlier StopWithFade had pending.
void cSNDStream::FadeBetween(float from, float to, int32_t start, int32_t ms) {
  m_fade = StreamVolumeFade{from, to, start, ms};
  m_volume.fade = &m_fade;
  m_stopWhenSilent = 0;
}

bool cSNDStream::IdLost() const {
  return (m_waveBank != -1 && QMXact_GetWaveBankStatus(m_waveBank) == kQMXactAbsent) ||
         (m_soundBank != -1 && QMXact_GetSoundBankStatus(m_soundBank) == kQMXactAbsent) ||
         (m_cue != -1 && QMXact_GetCueStatus(m_cue) == kQMXactAbsent);
}

// Advances at most one step per call; a wait is a plain return, and the same test runs again next
// frame. Steps 0 to 3 gather the banks, header and cue, 4 waits for the cue, 5 starts it and 6
// waits for its end. Unless an id is lost, a load that cannot proceed stays at its step until the
// slot is stopped or reused.
void cSNDStream::StepLoad() {
  if (IdLost()) {
    StopNow();
    return;
  }
  cSNDStreamManager& manager = cSNDStreamManager::Get();
  uint32_t state = 0;
  switch (m_loadStep) {
    case 0: {
      const int32_t file = manager.DataFileFor(m_playlist);
      if (file == -1) return;
      plat::sound::StreamingWaveBankParams params;
      params.file = file;
      // The waves begin right after the header: a header at 4096 puts them at 6144.
      params.offset = static_cast<uint32_t>(m_headerOffset) + kStreamHeaderSize;
      params.flags = 0;
      params.packetSize = kStreamPacketSize;
      m_waveBank = QMXact_CreateStreamingWaveBank(params);
      if (m_waveBank == -1) return;
      m_file = file;
      m_loadStep = 1;
      return;
    }
    case 1:
      if (!QMXact_GetWaveBankState(m_waveBank, &state) || state != plat::sound::kStatePrepared)
        return;
      m_header = new uint8_t[kStreamHeaderSize]();
      m_read = new plat::OverlappedRead;
      m_read->offset = static_cast<uint32_t>(m_headerOffset);
      m_readStarted = plat::StartOverlappedRead(m_file, m_header, kStreamHeaderSize, m_read);
      m_loadStep = 2;
      return;
    case 2:
      if (!m_header) return;
      // For a stream begun with Play this ends the start-requested state, during which the stream
      // player leaves the slot alone.
      m_state = kStreamPreparing;
      m_loadStep = 3;
      return;
    case 3: {
      if (!m_readStarted || !plat::GetOverlappedResult(m_read)) return;
      if (m_read->bytesRead != kStreamHeaderSize) return;  // held here until stopped
      // The header's last four bytes, at offset 2044, give the size of the sound bank at its
      // front, so a usable size runs from 1 to 2044.
      const uint32_t size = ReadU32(m_header + kStreamHeaderSize - 4);
      // The size must leave the header's own size word out of the bank.
      if (size == 0 || size > kStreamHeaderSize - 4) {
        plat::Log("audio: stream at %d of playlist %d has a header size of %u: not played",
                  m_headerOffset, m_playlist, size);
        // From now on the first test of this step returns, so the message is logged once and not
        // every frame. The read is over, so Release can delete the header directly.
        m_readStarted = false;
        return;
      }
      if (m_soundBank == -1) {
        auto* copy = new uint8_t[kStreamHeaderSize];
        std::memcpy(copy, m_header, kStreamHeaderSize);
        m_soundBank = QMXact_CreateSoundBank(copy, size, 0, kStreamSoundBankAttributes);
      }
      if (m_soundBank != -1 && m_cue == -1) m_cue = QMXact_PrepareCue(m_soundBank, 0);
      if (m_soundBank != -1 && m_cue != -1) m_loadStep = 4;
      return;
    }
    case 4:
      if (!QMXact_GetCueState(m_cue, &state) || !(state & plat::sound::kStatePrepared)) return;
      m_state = kStreamPrepared;
      // Release turned the automatic start off. With a hold it stays off, and step 5 waits for
      // AllowStart.
      if (!m_hold) m_autoStart = 1;
      if (QMXact_IsCuePaused(m_cue)) m_state = kStreamPaused;
      m_loadStep = 5;
      return;
    case 5:
      if (!m_autoStart || QMXact_IsCuePaused(m_cue)) return;
      ApplyVolume(m_volume.volume, -1);
      QMXact_SetCuePitch(m_cue, 0.0f);
      QMXact_PlayCue(m_cue, 0, 0);
      manager.CountStarted();
      m_state = kStreamPlaying;
      m_loadStep = 6;
      return;
    case 6:
      if (!QMXact_GetCueState(m_cue, &state) || !(state & plat::sound::kStateStopped)) return;
      StopNow();
      m_loadStep = 7;
      return;
    default:
      return;
  }
}

// The state is tested again after StepLoad, which may have started or stopped the stream. A paused
// stream's fade is not advanced, but it is timed by the real clock, so on resuming it jumps to
// where that clock has taken it.
void cSNDStream::Update() {
  if (m_state != kStreamIdle) StepLoad();
  if (m_state == kStreamPlaying) {
    m_volume.Update(RealNow());
    if (m_stopWhenSilent && !m_volume.fade && m_volume.volume < 0.000001f)
      StopNow();
    else
      ApplyVolume(m_volume.volume, -1);
  } else if (m_state == kStreamPaused && svc::Audio().AudioPaused()) {
    ApplyVolume(m_volume.volume, -1);
  }
}

void cSNDStream::ApplyVolume(float volume, int32_t category) {
  if (category == -1) category = m_volume.category;
  const float effective =
      category == kStreamCategoryNone ? 0.0f : svc::Audio().StreamCategoryVolume(volume, category);
  if (m_positional) {
    const CVector source = m_entity ? m_entity->GetPosition() : m_position;
    int32_t level = 0, azimuth = 0;
    if (m_cue != -1 && svc::Audio().StreamPositionLevel(source, m_curve, effective, level, azimuth))
      QMXact_SetCueLevelAtAzimuth(m_cue, level, azimuth, 0);
  } else if (m_cue != -1) {
    const bool reverb = m_slot >= 2 && !CutsceneDataLoaded();
    QMXact_SetCueReverbLevel(m_cue, reverb ? 1.0f : 0.0f);
  }
  if (std::fabs(effective - m_lastVolume) > 0.0001f) {
    m_lastVolume = effective;
    if (!m_positional && m_cue != -1)
      QMXact_SetCueLevel(m_cue, static_cast<int32_t>(effective * 1024.0f), 0);
  }
}

uint64_t cSNDStream::Hash(uint64_t h) const {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<uint32_t>(m_state));
  mix(static_cast<uint32_t>(m_loadStep));
  mix(static_cast<uint32_t>(m_playlist));
  mix(static_cast<uint32_t>(m_headerOffset));
  mix(m_locator);
  uint32_t bits = 0;
  std::memcpy(&bits, &m_volume.volume, sizeof bits);
  mix(bits);
  return h;
}

// ---- the manager ----

cSNDStreamManager& cSNDStreamManager::Get() {
  static cSNDStreamManager manager;
  return manager;
}

void cSNDStreamManager::AllocateSlots(int32_t count) {
  if (!m_slots) m_slots = new cSNDStream[static_cast<size_t>(count)];
  for (int32_t i = 0; i < count; ++i) m_slots[i].Construct();
  m_table.Clear();
}

void cSNDStreamManager::OpenPlaylistFiles() {
  for (int i = 0; i < kStreamPlaylistFiles; ++i) {
    // The media path is the data root's: the name's leading separator goes.
    const char* name = kPlaylistFiles[i].dataFile;
    while (*name == '\\') ++name;
    const char* full = FileMakeMediaPath(name);
    m_filePaths[i] = full ? full : "";
    m_files[i] = full ? plat::OpenOverlappedFile(full) : -1;
  }
}

void cSNDStreamManager::LoadPlaylist(const char* name, bool withoutIndex) {
  char index[128];
  std::snprintf(index, sizeof index, "audio\\PLAYLIST\\%s.BIN", name);
  m_table.Add(index, withoutIndex);
  // Reads here finish as they start: no pause is needed for them to land.
  Update();
  m_playlistsLoaded = 1;
}

// The slots are set up before the playlists because AllocateSlots empties the table and
// LoadPlaylist runs an Update over the slots. The order of loading gives the playlists the numbers
// that conversation lines use.
void cSNDStreamManager::Init() {
  if (m_initialised) return;
  AllocateSlots(kStreamSlots);
  OpenPlaylistFiles();
  for (int i = 0; i < kStreamSlots; ++i) {
    m_slotPointers[i] = &m_slots[i];
    m_slots[i].StartState(i);
  }
  for (const PlaylistFile& p : kPlaylistFiles) LoadPlaylist(p.name, p.withoutIndex);
  m_initialised = 1;
}

// An unknown playlist has an empty name and gives -1. Case is ignored because the two paths are
// spelled differently, as in AMBS.BIN and Ambs.bin.
int32_t cSNDStreamManager::DataFileFor(int32_t playlist) const {
  const char* name = m_table.GetName(playlist);
  if (!*name) return -1;
  const char* full = FileMakeMediaPath(name);
  if (!full) return -1;
  for (int i = 0; i < kStreamPlaylistFiles; ++i)
    if (m_files[i] != -1 && strcasecmp(m_filePaths[i].c_str(), full) == 0) return m_files[i];
  return -1;
}

void cSNDStreamManager::Update() {
  if (!m_slots) return;
  for (cSNDStream* slot : m_slotPointers)
    if (slot) slot->Update();
  if (CutsceneDataLoaded() || !svc::Shell().PlayerInputAllowed()) QMXact_EngineDoWork();
  DropFinishedOrphans();
  m_speechSlotBusy = m_slotPointers[2] && m_slotPointers[2]->IsPlaying() ? 1 : 0;
}

void cSNDStreamManager::PauseAll() {
  if (!m_initialised) return;
  for (cSNDStream* slot : m_slotPointers) slot->Pause();
}

void cSNDStreamManager::ResumeAll() {
  if (!m_initialised) return;
  if (CutsceneDataLoaded()) {
    m_slotPointers[2]->Resume();
    return;
  }
  for (cSNDStream* slot : m_slotPointers) slot->Resume();
}

void cSNDStreamManager::StopAll() {
  for (cSNDStream* slot : m_slotPointers)
    if (slot) slot->StopNow();
}

void cSNDStreamManager::KeepUntilRead(uint8_t* header, plat::OverlappedRead* read) {
  m_orphans.push_back({header, read});
}

// Headers whose slot moved on while their read was in flight.
void cSNDStreamManager::DropFinishedOrphans() {
  // The index moves on only when nothing is erased, since erasing shifts the next entry into this
  // place. A read that failed is no longer pending, so its buffers are freed too.
  for (size_t i = 0; i < m_orphans.size();) {
    if (plat::GetOverlappedResult(m_orphans[i].read) ||
        m_orphans[i].read->status != plat::kOverlappedPending) {
      delete[] m_orphans[i].header;
      delete m_orphans[i].read;
      m_orphans.erase(m_orphans.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

cSNDStream* cSNDStreamManager::GetSlot(int32_t n) {
  if (n < 0 || n >= kStreamSlots) return nullptr;
  return m_slotPointers[n];
}

void cSNDStreamManager::PreloadOnSlot(const char* name, float volume, int32_t slot, bool) {
  cSNDStream* s = GetSlot(slot);
  if (!s) return;
  const int32_t category = slot == 2 && CutsceneDataLoaded() ? 0 : 2;
  s->Preload(name, 0, std::min(volume, 1.0f), category, 0, false);
}

// Works before or after the cue is ready: only Release turns the automatic start off again, so a
// stream still loading starts when it reaches step 5.
void cSNDStreamManager::PlayPreloaded(int32_t slot) {
  cSNDStream* s = GetSlot(slot);
  if (!s) return;
  s->SetHold(false);
  s->AllowStart();
}

void cSNDStreamManager::StopSlot(int32_t slot) {
  cSNDStream* s = GetSlot(slot);
  if (s && (s->IsPlaying() || s->IsPaused() || s->IsPrepared())) s->StopNow();
}

void cSNDStreamManager::FadeSlot(int32_t slot, float volume, int32_t ms) {
  if (cSNDStream* s = GetSlot(slot)) s->FadeTo(volume, RealNow(), ms);
}

// Slot 0 is paused so that its music can continue later, while the other slots are stopped and
// lose their streams. An unforced call that leaves the slots alone for a cutscene still delays the
// music decision.
void cSNDStreamManager::SuspendForTransition(bool forced) {
  if (!m_slots) return;
  AudioService& audio = svc::Audio();
  if (!forced && audio.CurrentSoundArea() == 0) return;
  audio.DelayMusicDecision(1000);
  if (!(CutsceneDataLoaded() && svc::Story().CutsceneSecondFlag() && !forced)) {
    const bool keepMusic = ArcadeRaceActive() || (forced && audio.MusicDuringCutscenes());
    if (!keepMusic) m_slotPointers[0]->Pause();
    for (int i = 1; i < kStreamSlots; ++i) m_slotPointers[i]->StopNow();
    m_suspended = 1;
  }
}

// An unforced resume needs an area change noted beforehand, and that note is used up at the end.
void cSNDStreamManager::ResumeAfterTransition(bool forced) {
  if (!m_slots) return;
  AudioService& audio = svc::Audio();
  if (!forced && !m_areaChangeFlagged) return;
  audio.DelayMusicDecision(500);
  if (!(CutsceneDataLoaded() && !forced)) {
    const bool keepPaused =
        (forced && audio.MusicDuringCutscenes()) || audio.InteractiveMusicHoldsPlayer();
    if (!keepPaused) m_slotPointers[0]->Resume();
    m_suspended = 0;
  }
  m_areaChangeFlagged = false;
}

void cSNDStreamManager::Reset() {
  if (m_slots) {
    for (int i = 0; i < kStreamSlots; ++i) {
      // StopNow frees the banks and hands over unfinished reads. Construct then withdraws the
      // entity's reference to m_entity, which would otherwise point into deleted memory.
      m_slots[i].StopNow();
      m_slots[i].Construct();
    }
    delete[] m_slots;
  }
  m_slots = nullptr;
  for (cSNDStream*& p : m_slotPointers) p = nullptr;
  for (int i = 0; i < kStreamPlaylistFiles; ++i) {
    if (m_files[i] != -1) plat::CloseOverlappedFile(m_files[i]);
    m_files[i] = -1;
    m_filePaths[i].clear();
  }
  // A header still being read stays kept: the read writes into it later.
  DropFinishedOrphans();
  m_table.Clear();
  m_speechSlotBusy = m_playlistsLoaded = m_suspended = m_initialised = 0;
  m_areaChangeFlagged = false;
  m_streamsStarted = 0;
}

uint64_t cSNDStreamManager::Hash(uint64_t h) const {
  h = m_table.Hash(h);
  h = (h ^ m_streamsStarted) * 1099511628211ull;
  h = (h ^ (uint64_t{m_suspended} << 1 | m_speechSlotBusy)) * 1099511628211ull;
  for (const cSNDStream* slot : m_slotPointers)
    if (slot) h = slot->Hash(h);
  return h;
}
