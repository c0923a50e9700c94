/*
 * Runs the game's sound each frame and gives the rest of the game its calls for effects, loops,
 * volumes, pausing and cutscene audio. Update samples the clock, settles the pause state, steps
 * the banks, emitters, effect queue, streams, speech and music in turn, and sweeps the loops last.
 * Effects become items made by one queue, while streamed sound goes through two players and the
 * stream manager. Plain state sits in g, and the handles that watch items sit outside it.
 * Initialise creates the queue, and without it effect calls return null or do nothing. Loops
 * played through a caller's handle must be refreshed every frame or the sweep stops them.
 */
#include "audio/audio_manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/preferences.h"
#include "audio/bank_manager.h"
#include "audio/ambience_manager.h"
#include "audio/banks/sound_script.h"
#include "audio/bike_sounds.h"
#include "audio/car_sounds.h"
#include "audio/crowd_sound.h"
#include "audio/fight_crowd.h"
#include "audio/rat_sounds.h"
#include "audio/skateboard_sounds.h"
#include "audio/emitter_queue.h"
#include "audio/fire_alarm.h"
#include "audio/landmark_sounds.h"
#include "audio/positional_loops.h"
#include "audio/positional_stream_queue.h"
#include "audio/reverb_manager.h"
#include "audio/vehicle_banks.h"
#include "audio/speech/speech_manager.h"
#include "audio/streams/interactive_music.h"
#include "audio/streams/sound_stream.h"
#include "audio/xact/speaker_levels.h"
#include "audio/volume_rules.h"
#include "audio/xact/qmxact.h"
#include "audio/xact/qmxact_internal.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "services/ped_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "world/entities/entity.h"
#include "world/entities/object.h"
#include "world/entities/object_data.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world_collision.h"
#include "world/region/ipl_loaders.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"

namespace {

// Size in bytes of the temporary buffer that receives the settings file.
constexpr uint32_t kSettingsCapacity = 114688;
constexpr const char* kSettingsFile = "audio\\xact\\VRNQSTL.xgs";
constexpr int32_t kSFXQueueMemoryTag = 46;
// The cutscene's stream slot; the slot after it is the second speech slot.
constexpr int32_t kCutsceneSlot = 2;
// Each try that does not finish sleeps 5 ms, so 200 tries come to about 1000 ms.
constexpr int kCutsceneSlotTries = 200;

// The manager's own watch on a loop, kept beside the caller's handle. PlayLoop3D and PlayLoop2D
// set the mark; SweepLoops clears it, and stops the loop if it was already clear.
struct LoopEntry {
  SFXItemHandle handle;
  bool refreshed = false;
};

// One registered trigger key with its index, which is -1 until SetTriggerIndex gives it one.
struct TriggerPair {
  uint32_t key;
  int32_t index;
};

// Reset as a whole by assigning a fresh Manager, so anything it points to, such as the queue, has
// to be deleted beforehand.
struct Manager {
  bool listenerOnPlayer = true;
  bool listenerOnCamera = false;
  bool speechDisabled = false;
  bool musicDuringCutscenes = false;
  bool paused = false;
  bool scriptPause = false;
  bool minigamePause = false;
  int32_t pointSoundCount = 0;
  // The first pointSoundCount places are in use. Entries are added at the end and not removed
  // singly, so an index handed out stays good until the whole state is reset.
  int32_t pointSounds[kPointSoundTableSize] = {};
  // Milliseconds taken off the elapsed clock for time spent at a time scale of about zero.
  int32_t frozenOffset = 0;
  // The last elapsed time given out, repeated while the time scale is about zero.
  int32_t lastReported = 0;
  bool cutsceneAudio = false;
  int32_t speakerMode = 0;
  float frameSeconds = 0.02f;
  int32_t triggerCount = 0;
  // Kept in ascending key order without duplicates, because the lookups are binary searches.
  TriggerPair triggers[kTriggerIndexMapSize] = {};
  SFXQueue* queue = nullptr;
  bool initialised = false;
  // Real time in milliseconds, sampled at the start of Update, so readers within one frame agree.
  int32_t now = 0;
  // Counts only time the application spent deactivated; script, minigame and menu pauses do not
  // add to it.
  int32_t totalPaused = 0;
  int32_t pauseStart = 0;
  bool pauseAccountingPending = false;
  // Set when the deactivation itself did the pausing, so that reactivation does not end a pause
  // that was there before.
  bool pausedByDeactivation = false;
  // Counts items that really got a sound instance, not every request.
  uint32_t effectsStarted = 0;
};
Manager g;
// Handles outlive a reset of the manager's plain fields: they are cleared
// through the handle operations, never by overwriting them.
SFXItemHandle g_playerLoop;
LoopEntry g_loops[kLoopSoundEntries];
// Loops that objects and props start keep only a number: the slot behind it
// watches the item, and the generation tells a reused slot from the old one,
// so the number reads as silent once its item is released.
struct ObjectLoopSlot {
  SFXItemHandle handle;
  uint32_t generation = 0;
};
// The slot number plus one has to fit the low byte of a loop number, so the pool may hold at most
// 255 items.
ObjectLoopSlot g_objectLoops[kSFXItemPool];
cSNDStreamPlayer g_musicPlayer;
cSNDStreamPlayer g_secondPlayer;

int32_t RealNow() { return static_cast<int32_t>(CFrameTimer::GetRealTimeMs()); }

// Only lets go of the items; it does not stop them, so a caller that wants silence stops the queue
// first. The slots keep their generations, so loop numbers given out earlier stay stale when a
// slot is reused.
void ClearLoops() {
  for (LoopEntry& e : g_loops) {
    e.handle.Clear();
    e.refreshed = false;
  }
  for (ObjectLoopSlot& slot : g_objectLoops) slot.handle.Clear();
}

LoopEntry* LoopEntryOf(const SFXItem* item) {
  for (LoopEntry& e : g_loops)
    if (item && e.handle.Get() == item) return &e;
  return nullptr;
}

// An entry whose item has been released reads as empty and counts as free. Null means that the
// table is full.
LoopEntry* FreeLoopEntry() {
  for (LoopEntry& e : g_loops)
    if (!e.handle.Get()) return &e;
  return nullptr;
}

// The stop has to come first, because after Clear the handle no longer leads to the item.
void StopAndClear(SFXItemHandle* handle) {
  if (SFXItem* item = handle->Get()) item->Stop();
  handle->Clear();
}

// Hashed once and kept. PlaySFX and StartPlayerLoop both refuse this sound.
int32_t BarrelHitId() {
  static const int32_t id = cSNDAudioManager::GetSoundId("BRLHIT01");
  return id;
}

// Accepts null, so callers can pass on a failed play unchecked. An item without an instance makes
// no sound and is not counted.
void CountStarted(const SFXItem* item) {
  if (item && item->Instance()) ++g.effectsStarted;
}

}  // namespace

// ---- start-up and shutdown ----

void cSNDAudioManager::InitialiseBankManager() {
  VolumeTable::Init();
  BankManager().InitBankArray();
  BankManager().LoadTriggerBankFile();
  Emitters().Construct();
  cSNDAmbienceManager::Get().Initialise();
  ReverbManager::Get().LoadConfiguration();
}

void cSNDAudioManager::Initialise() {
  // A second call does nothing until ResetAudioManagerState has cleared the flag.
  if (g.initialised) return;
  std::vector<uint8_t> settings(kSettingsCapacity);
  const int32_t size = FileLoadWhole(kSettingsFile, settings.data(), kSettingsCapacity, "rb");
  // The error is shown only when the file was read and the engine then refused it. In either
  // failure the set-up below still runs, so the queue and managers exist even with no engine.
  if (size >= 1 && !QMXact_Initialise(settings.data(), static_cast<uint32_t>(size))) {
    // The log is the fallback for when the shell did not show the message.
    if (!svc::Shell().ShowSystemError("SOUND_INIT_FAILED_MSG"))
      plat::Log("audio: the sound engine could not be made (SOUND_INIT_FAILED_MSG)");
  }
  // The platform's engine always has a room to send to.
  if (QMXact_HasEngine()) QMXact_SetReverbAvailable(true);
  g.listenerOnPlayer = true;
  g.listenerOnCamera = false;
  g_playerLoop.Clear();
  ClearLoops();
  g.speechDisabled = false;
  g.musicDuringCutscenes = false;
  (void)kSFXQueueMemoryTag;
  // A queue that already exists is kept, not replaced.
  if (!g.queue) g.queue = new SFXQueue;
  cSNDBankManager& banks = BankManager();
  banks.LoadStaticBanks();
  banks.LoadAreaBankFile();
  banks.LoadMissionBankFile();
  banks.LoadWeatherBankFile();
  cSNDStreamManager::Get().Init();
  g_musicPlayer.Init(0);
  g_secondPlayer.Init(1);
  InteractiveMusic::Get().Init();
  // Music drives this player from here on; ambience uses the second one.
  InteractiveMusic::Get().AttachPlayer(&g_musicPlayer);
  Emitters().LoadTriggerEmitters();
  cSNDSpeechManager::Get().Initialise();
  ReverbManager::Get().Reset();
  if (GetOutputMode() != 1) SetOutputMode(1);
  g.speakerMode = 1;
  g.initialised = true;
}

bool cSNDAudioManager::IsInitialised() { return g.initialised; }

// Undoes what scripts may have changed: disabled music or speech, a scripted stream, closer sounds
// and the listener's place.
void cSNDAudioManager::ResetScriptState() {
  InteractiveMusic& music = InteractiveMusic::Get();
  music.SetDisabled(false);
  if (music.scriptedStream) music.StopScriptedStream(0);
  g.speechDisabled = false;
  SetCloserSounds(false);
  g.listenerOnPlayer = true;
  g.listenerOnCamera = false;
}

// Silences the world for a restart but keeps the queue, the banks and the engine, so play can go
// on without another Initialise. Shutdown is the one that frees them.
void cSNDAudioManager::ShutDownForRestart() {
  Emitters().StopAll();
  BikeSoundManager::Get().StopAll();
  CarSoundManager::Get().StopAll();
  PositionalLoops::Get().StopAll();
  CPositionalStreamQueue::Get().Reset();
  RatSounds::Get().StopAll();
  SkateboardSounds::Get().Release();
  FireAlarm::Get().Stop();
  if (g.queue) g.queue->StopAll();
  ResetScriptState();
  InteractiveMusic::Get().DropCurrentState();
}

// Whatever may still hold queue items stops first, then the handles are cleared, and only then is
// the queue deleted.
void cSNDAudioManager::Shutdown() {
  Emitters().Destroy();
  CrowdSound::Get().Reset();
  FightCrowd::Get().Reset();
  BikeSoundManager::Get().StopAll();
  CarSoundManager::Get().StopAll();
  PositionalLoops::Get().StopAll();
  RatSounds::Get().StopAll();
  SkateboardSounds::Get().Release();
  FireAlarm::Get().Stop();
  if (g.queue) g.queue->StopAll();
  cSNDStreamManager::Get().StopAll();
  ResetScriptState();
  g.cutsceneAudio = false;
  ClearLoops();
  g_playerLoop.Clear();
  delete g.queue;
  // Later effect calls test this pointer and return early instead of using the deleted queue.
  g.queue = nullptr;
  cSNDSpeechManager::Get().Shutdown();
  ReverbManager::Get().ClearLists();
  BankManager().Shutdown();
}

// ---- frame ----

namespace {
// True while either race mission runs. A negative result from FindMission means the mission is not
// known and is passed over.
bool ArcadeRaceActive() {
  for (const char* name : {"ArcadeRace", "ArcadeRace3D"}) {
    const int32_t m = svc::Story().FindMission(ComputeNameHash(name));
    if (m >= 0 && svc::Story().IsMissionRunning(m)) return true;
  }
  return false;
}
}  // namespace

void cSNDAudioManager::Update() {
  // Sampled before all else, because the pause accounting below and GetElapsedTime both read it.
  g.now = RealNow();
  // Adds the length of a finished deactivation. If the last sample before it was 5000 and this one
  // is 8000, totalPaused grows by 3000.
  if (g.pauseAccountingPending) {
    g.totalPaused += g.now - g.pauseStart;
    g.pauseAccountingPending = false;
  }
  // Any one reason is enough to pause, so sound comes back only when the last of them has ended.
  const bool condition = g.scriptPause || g.minigamePause || svc::Hud().FrontEndPaused() ||
                         CFrameTimer::m_userPause || CFrameTimer::m_inactiveWindowPause;
  // Acts only on the frame where the result changes, so overlapping reasons cause one pause and
  // one resume.
  if (condition != g.paused) {
    if (condition)
      Pause();
    else
      Resume();
    g.paused = condition;
  }
  // A time step of 1.0 stands for 0.02 seconds and 1.5 for 0.03. Doppler pitch in PlayLoop3D uses
  // this value.
  g.frameSeconds = 0.02f * CFrameTimer::m_timeStep;
  SetSFXFrameSeconds(g.frameSeconds);
  UpdateListenerOrientation();
  BankManager().Update();
  // A cutscene silences the world's emitters and starts none; so does a held stop.
  Emitters().SetStopped(svc::Story().CutsceneRunning() || g.cutsceneAudio ||
                        Emitters().HeldStopped());
  if (!g.paused) Emitters().Update();
  Emitters().Streams().Update();
  // Held during a cutscene, whose start stopped the second player; an update here could start the
  // ambience on it again.
  if (!svc::Story().CutsceneRunning()) cSNDAmbienceManager::Get().Update();
  ReverbManager::Get().Update();
  PositionalLoops::Get().Update();
  RatSounds::Get().Scan();
  RatSounds::Get().Update();
  SkateboardSounds::Get().Update();
  FightCrowd::Get().Update();
  CrowdSound::Get().Update();
  if (!g.paused) {
    FireAlarm::Get().Update();
    LandmarkSounds::Get().Update();
  }
  if (g.queue) g.queue->Update();
  if (!g.paused) {
    // Stopped ambiences hold the vehicles' banks too, but for the arcade races.
    if (!cSNDAmbienceManager::Get().AmbiencesStopped() || ArcadeRaceActive())
      VehicleBanks::Update();
    BikeSoundManager::Get().Update();
    CarSoundManager::Get().Update();
  }
  SoundScriptSystem::Get().Update();
  g_musicPlayer.Update();
  g_secondPlayer.Update();
  cSNDStreamManager::Get().Update();
  cSNDSpeechManager::Get().Library().Update();
  cSNDSpeechManager::Get().Update();
  InteractiveMusic::Get().Update();
  QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
  // Comes after the managers above, so loops they refreshed this frame survive. It runs on paused
  // frames too: a loop nobody refreshes then is stopped, and its next PlayLoop call starts it
  // anew.
  SweepLoops();
}

// Halts effects, streams and sound scripts separately, since each has its own pause. It sets the
// flag itself because ActivateApplication calls it outside Update.
void cSNDAudioManager::Pause() {
  QMXact_PauseAll();
  cSNDStreamManager::Get().PauseAll();
  SoundScriptSystem::Get().PauseAll(1);
  g.paused = true;
}

void cSNDAudioManager::Resume() {
  QMXact_ResumeAll();
  cSNDStreamManager::Get().ResumeAll();
  SoundScriptSystem::Get().PauseAll(0);
  g.paused = false;
}

bool cSNDAudioManager::IsPaused() { return g.paused; }
bool cSNDAudioManager::SpeechDisabled() { return g.speechDisabled; }
void cSNDAudioManager::SetSpeechDisabled(bool on) { g.speechDisabled = on; }
cSNDStreamPlayer& cSNDAudioManager::MusicPlayer() { return g_musicPlayer; }
cSNDStreamPlayer& cSNDAudioManager::SecondPlayer() { return g_secondPlayer; }
bool cSNDAudioManager::MusicDuringCutscenes() { return g.musicDuringCutscenes; }
void cSNDAudioManager::SetMusicDuringCutscenes(bool on) { g.musicDuringCutscenes = on; }
// Only records the wish; the next Update weighs it with the other reasons and does the pausing.
void cSNDAudioManager::SetScriptPause(bool on) { g.scriptPause = on; }
void cSNDAudioManager::SetMinigamePause(bool on) { g.minigamePause = on; }
bool cSNDAudioManager::MinigamePause() { return g.minigamePause; }

void cSNDAudioManager::ActivateApplication(bool active) {
  if (!active) {
    // Uses the sample from the last Update, so the time away is measured from the last frame that
    // ran.
    g.pauseStart = g.now;
    g.pausedByDeactivation = false;
    // When sound is already paused it is left alone and the mark stays false, so coming back will
    // not resume it.
    if (QMXact_HasEngine() && !g.paused) {
      Pause();
      g.pausedByDeactivation = true;
    }
    return;
  }
  // g.now still holds the sample from the last Update, so the time away cannot be measured here.
  // The next Update adds it after sampling the clock.
  g.pauseAccountingPending = true;
  if (g.pausedByDeactivation) Resume();
  g.pausedByDeactivation = false;
}

// ---- clock and listener ----

int32_t cSNDAudioManager::GetElapsedTime() {
  // Gives milliseconds without deactivated or frozen time. With now 10000 and totalPaused 2000 it
  // returns 8000. A call at 11000 with the time scale at zero sets the offset to 1000 and returns
  // 8000 again; at 11500, running once more, it returns 8500. The offset moves only when this is
  // called during the freeze.
  if (CFrameTimer::m_timeScale >= 0.000001f) {
    g.lastReported = g.now - g.totalPaused - g.frozenOffset;
    return g.lastReported;
  }
  g.frozenOffset = g.now - g.totalPaused - g.lastReported;
  return g.lastReported;
}

void cSNDAudioManager::ResetElapsedTime() {
  g.now = RealNow();
  // Taking the present time as the offset makes the clock read zero now: now - 0 - now.
  g.frozenOffset = g.now;
  g.lastReported = 0;
  g.totalPaused = 0;
  g.pauseStart = 0;
}

CVector cSNDAudioManager::GetListenerPosition() {
  // Without a player ped this falls through to the camera even when the listener is set to the
  // player, and without a camera frame to a default vector.
  if (g.listenerOnPlayer)
    if (CEntity* player = svc::Peds().PlayerPedEntity()) return player->GetPosition();
  CVector position, first, third;
  if (svc::Camera().MainCameraFrame(position, first, third)) return position;
  return CVector();
}

void cSNDAudioManager::SetListenerOnPlayer(bool onPlayer) {
  g.listenerOnPlayer = onPlayer;
  g.listenerOnCamera = !onPlayer;
}

float cSNDAudioManager::GetFrameSeconds() { return g.frameSeconds; }

// ---- sound ids and triggers ----

int32_t cSNDAudioManager::GetSoundId(const char* cueName) {
  // A null name is hashed as an empty one instead of being read.
  return static_cast<int32_t>(HashSoundName(cueName ? cueName : ""));
}

// Adding an id twice gives back its first index. A full table gives -1.
int32_t cSNDAudioManager::AddSoundIdToTable(int32_t soundId) {
  for (int32_t i = 0; i < g.pointSoundCount; ++i)
    if (g.pointSounds[i] == soundId) return i;
  if (g.pointSoundCount >= kPointSoundTableSize) return -1;
  g.pointSounds[g.pointSoundCount] = soundId;
  return g.pointSoundCount++;
}

int32_t cSNDAudioManager::GetSoundIdFromTable(int32_t index) {
  // A bad index gives 0, unlike AddSoundIdToTable, which reports failure as -1.
  if (index < 0 || index >= g.pointSoundCount) return 0;
  return g.pointSounds[index];
}

namespace {
// The place of the key, or where it would go, in the sorted pairs.
int32_t LowerBound(uint32_t key) {
  // With keys 10, 20 and 30, key 20 gives 1, 25 gives 2 and 40 gives 3. The last equals the count,
  // so callers check the range before reading the pair.
  int32_t lo = 0, hi = g.triggerCount;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (g.triggers[mid].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}
int32_t FindTrigger(uint32_t key) {
  const int32_t at = LowerBound(key);
  return at < g.triggerCount && g.triggers[at].key == key ? at : -1;
}
}  // namespace

void cSNDAudioManager::RegisterTrigger(uint32_t key) {
  const int32_t at = LowerBound(key);
  // Registering a key again keeps the index it already has.
  if (at < g.triggerCount && g.triggers[at].key == key) return;
  // Tested before the shift below, which needs one free place at the end of the array.
  if (g.triggerCount >= kTriggerIndexMapSize) {
    plat::Log("audio: the trigger map holds %d triggers; %08x not registered", kTriggerIndexMapSize,
              key);
    return;
  }
  // Opens a gap by moving the tail up one place, from the back because the ranges overlap. To put
  // 20 into 10, 30, the 30 moves from place 1 to place 2 and 20 takes place 1.
  std::move_backward(g.triggers + at, g.triggers + g.triggerCount, g.triggers + g.triggerCount + 1);
  g.triggers[at] = {key, -1};
  ++g.triggerCount;
}

// Returns the key's place in the table, or -1 for an unregistered key, which is not added. A later
// registration of a smaller key shifts that place, so it should not be stored.
int32_t cSNDAudioManager::SetTriggerIndex(uint32_t key, int32_t index) {
  const int32_t at = FindTrigger(key);
  if (at >= 0) g.triggers[at].index = index;
  return at;
}

// Gives -1 both for an unknown key and for one that has no index yet.
int32_t cSNDAudioManager::GetTriggerIndex(uint32_t key) {
  const int32_t at = FindTrigger(key);
  return at >= 0 ? g.triggers[at].index : -1;
}

// ---- options ----

int32_t cSNDAudioManager::GetVolumeLevel(int32_t kind) {
  // SetVolumeLevel writes the categories of a group together, so reading one of them is enough.
  const int32_t category = kind == 1 ? 1 : (kind >= 3 && kind <= 5) ? 4 : 2;
  // The added 0.05 keeps the truncation from dropping a level when the float lies just under a
  // tenth: 0.7 becomes 7.5 and then 7.
  return static_cast<int32_t>((GetCategoryVolume(category) + 0.05f) * 10.0f);
}

void cSNDAudioManager::SetVolumeLevel(int32_t kind, int32_t level) {
  // Levels are tenths, so 10 is a volume of 1.0 and 7 is 0.7.
  const float volume = static_cast<float>(level) / 10.0f;
  PreferencesRecord& prefs = CPreferences::s_record;
  // Kinds 0 and 2 are one setting, and so are 3 to 5. Any other kind beyond 1 changes neither the
  // volumes nor the preferences.
  if (kind == 0 || kind == 2) {
    SetCategoryVolume(2, volume);
    SetCategoryVolume(0, volume);
    prefs.volumeCategories0And2 = level;
  } else if (kind == 1) {
    SetCategoryVolume(1, volume);
    prefs.volumeCategory1 = static_cast<uint8_t>(level);
  } else if (kind >= 3 && kind <= 5) {
    SetCategoryVolume(4, volume);
    SetCategoryVolume(5, volume);
    SetCategoryVolume(3, volume);
    prefs.volumeCategories3To5 = level;
  }
}

void cSNDAudioManager::SetSpeakerMode(int32_t mode) {
  // The output mode is set only when it differs, but the device layout below is set on every call.
  if (GetOutputMode() != mode) SetOutputMode(mode);
  // The device too: levels for six speakers need an output of six channels.
  QMXact_SetSpeakerLayout(mode);
  g.speakerMode = mode;
}

int32_t cSNDAudioManager::GetSpeakerMode() { return GetOutputMode(); }

// ---- area change ----

void cSNDAudioManager::StopSoundsForAreaChange() {
  // When the bank manager is already on the game's area there is no change to make, and the sounds
  // play on.
  if (BankManager().CurrentArea() == cSNDBankManager::GameAreaCode()) return;
  cSNDSpeechManager::Get().StopAllAndClear();
  cSNDStreamManager::Get().SuspendForTransition(false);
  CarSoundManager::Get().StopAll();
  BikeSoundManager::Get().StopAll();
  Emitters().StopAll();
  if (g.queue) g.queue->StopAll();
}

// ---- cutscenes ----

void cSNDAudioManager::StartCutsceneAudio(const char* name, float volume) {
  // Frees the second player, which carries the ambience.
  g_secondPlayer.Stop(0);
  // Makes Update hold the emitters stopped even while the story does not yet report a running
  // cutscene.
  g.cutsceneAudio = true;
  cSNDSpeechManager::Get().StopAllAndClear();
  FireAlarm::Get().Stop();
  Emitters().StopAll();
  // StopAll ends what is playing; this keeps new emitter sounds from starting until the cutscene
  // audio ends.
  Emitters().SetStopped(true);
  cSNDStreamManager& streams = cSNDStreamManager::Get();
  streams.SuspendForTransition(true);
  // The speech slots stop at once; a slot that will not idle is left after a second.
  for (int tries = 0; tries < kCutsceneSlotTries; ++tries) {
    cSNDStream* a = streams.GetSlot(kCutsceneSlot);
    cSNDStream* b = streams.GetSlot(kCutsceneSlot + 1);
    // A slot that does not exist counts as idle. The test is repeated after the stream update so
    // that slots which stop at once cost no sleep.
    if ((!a || a->IsIdle()) && (!b || b->IsIdle())) break;
    if (a) a->StopNow();
    if (b) b->StopNow();
    streams.Update();
    if ((!a || a->IsIdle()) && (!b || b->IsIdle())) break;
    plat::SleepMs(5);
  }
  // Drops any entity left from the slot's earlier use before the cutscene's stream goes on it.
  if (cSNDStream* slot = streams.GetSlot(kCutsceneSlot)) slot->SetEntity(nullptr, 0);
  // With a null or empty name the world is still silenced, but nothing is preloaded.
  if (name && *name) streams.PreloadOnSlot(name, volume, kCutsceneSlot, false);
}

void cSNDAudioManager::EndCutsceneAudio() {
  cSNDStreamManager::Get().StopSlot(kCutsceneSlot);
  cSNDStreamManager::Get().ResumeAfterTransition(true);
  g.cutsceneAudio = false;
  // Lets emitters play at once. The next Update works the flag out again, so a cutscene still
  // running or a held stop silences them once more.
  Emitters().SetStopped(false);
}

bool cSNDAudioManager::CutsceneAudio() { return g.cutsceneAudio; }

// ---- sound-effect plays ----

SFXItem* cSNDAudioManager::PlaySFX(int32_t soundId, const CVector* position, int32_t curve,
                                   const CVector* follow, int32_t, int32_t marker1, int32_t marker2,
                                   int32_t marker3, SFXUpdateCallback callback, CEntity* entity,
                                   int32_t category, bool flat, float volumeScale, int32_t) {
  // An id of -1 stands for no sound. Callers have to expect null from here, and also for a sound
  // beyond the distance limit.
  if (!g.queue || soundId == -1 || soundId == BarrelHitId()) return nullptr;
  // Without a position the sound plays at full volume, and the distance limit, flat and
  // volumeScale have no effect.
  if (!position) {
    SFXItem* item =
        g.queue->Create2D(soundId, kFullVolume, -1, follow, callback, entity, curve, category);
    CountStarted(item);
    return item;
  }
  SFXPlayParams params;
  // This exact triple of markers starts the sound silent and skips the distance limit, so it is
  // created however far away it is.
  if (marker1 == 125 && marker2 == 126 && marker3 == 127) {
    params.volume = 0;
    params.flags |= kPlayVolumeGiven;
  } else {
    const float distance = (*position - GetListenerPosition()).Magnitude();
    if (distance > kMaxSoundDistance) return nullptr;
    // The volume for the distance is scaled and then cut to a whole number: 81 at a scale of 0.5
    // gives 40.
    params.volume = static_cast<int32_t>(
        static_cast<float>(VolumeTable::GetVolume(distance, curve)) * volumeScale);
    params.distance = distance;
    params.flags |= kPlayVolumeGiven | kPlayDistanceGiven;
  }
  // With flat false the sound is declared unoccluded here and its occlusion test is turned off
  // below. With flat true neither is done.
  if (!flat) {
    params.occluded = 0;
    params.flags |= kPlayOccludedGiven;
  }
  params.pan = GetPanAngle(*position);
  params.position = *position;
  params.flags |= kPlayPanGiven | kPlayPositionGiven;
  SFXItem* item = g.queue->Create3D(soundId, params, follow, callback, entity, curve, category);
  if (item && !flat) item->SetOcclusionTest(false);
  CountStarted(item);
  return item;
}

SFXItem* cSNDAudioManager::PlaySFXAtLocation(int32_t soundId, int32_t volume, int32_t pan,
                                             const CVector* follow) {
  // Volume and pan are used just as given. No position or distance is passed on, so the distance
  // limit of PlaySFX does not apply.
  if (!g.queue) return nullptr;
  SFXPlayParams params;
  params.volume = volume;
  params.pan = pan;
  params.occluded = 0;
  params.flags = kPlayVolumeGiven | kPlayPanGiven | kPlayOccludedGiven;
  SFXItem* item = g.queue->Create3D(soundId, params, follow, nullptr, nullptr, 1, 4);
  if (item) item->SetManual(true);
  CountStarted(item);
  return item;
}

SFXItem* cSNDAudioManager::PlaySFXAt(int32_t soundId, CEntity* entity, const CVector& position,
                                     int32_t curve) {
  (void)entity;
  // Marker 120 is not part of the silent-start triple, so volume follows distance as usual.
  return PlaySFX(soundId, &position, curve, nullptr, 0, 120, 0, 0, nullptr, nullptr,
                 kUnscaledCategory, true, 1.0f);
}

SFXItem* cSNDAudioManager::PlayImpactSFX(int32_t soundId, const CVector& position, int32_t,
                                         int32_t curve, int32_t level) {
  // Higher levels are quieter: up to 1 gives 1.0, 2 gives 0.7, 3 gives 0.35, and 4 gives 0.17
  // because 140 >> 3 is cut to 17. From 5 the scale is 0, yet an item is still created and
  // returned.
  float scale = 1.0f;
  if (level >= 5)
    scale = 0.0f;
  else if (level >= 2)
    scale = static_cast<float>(140 >> (level - 1)) / 100.0f;
  SFXItem* item = PlaySFX(soundId, &position, curve, nullptr, 0, 0, 0, 0, nullptr, nullptr,
                          kUnscaledCategory, false, scale);
  if (item) item->SetManual(true);
  return item;
}

void cSNDAudioManager::PlayStreetLightBreak(const CVector& position) {
  // Two sounds: this one has no position and plays at full volume wherever the light is, while the
  // next fades with distance.
  PlaySFX(GetSoundId("STREETLITE_HACK"), nullptr, 1, nullptr, 0, 0, 0, 0, nullptr, nullptr, 4, true,
          1.0f);
  PlaySFX(GetSoundId("STREETLITE_BRK"), &position, 0, nullptr, 0, 0, 0, 0, nullptr, nullptr,
          kUnscaledCategory, true, 1.0f);
}

namespace {
struct FrontEndSound {
  const char* cue;
  int32_t category;
};
// The kind number is the index, so entries must keep their order. Kinds 16 to 19 repeat the cues
// of 14 and 15 under categories 2 and 1, so they are heard at those categories' volumes.
constexpr FrontEndSound kFrontEndSounds[kFrontEndSoundKinds] = {
    {"ButtonUp", 4},       {"ButtonDown", 4},     {"EndOfLine", 4},   {"Generic_Pickup", 4},
    {"Health_Pickup", 4},  {"Generic_Pickup", 4}, {"WeaponUp", 4},    {"Cash_Pickup", 4},
    {"Generic_Pickup", 4}, {"Generic_Pickup", 4}, {"Gift_Pickup", 4}, {"Health_Pickup", 4},
    {"NavUp", 4},          {"NavDwn", 4},         {"NavUpXX", 4},     {"NavDwnXX", 4},
    {"NavUpXX", 2},        {"NavDwnXX", 2},       {"NavUpXX", 1},     {"NavDwnXX", 1},
    {"NavInvalid", 4},     {"WeaponArm", 4},      {"WeaponUp", 4},    {"WeaponDown", 4},
    {"BuyItem", 4},        {"CantBuyItem", 4},    {"Razor", 4},       {"Scissor", 4},
    {"Generic_Pickup", 4}, {"Tutorial", 4},       {"RollOver", 4},    {"Select", 4},
    {"Back", 4},           {"Trophy", 4},         {"Quit", 4},
};
}  // namespace

SFXItem* cSNDAudioManager::PlayFrontEndSound(int32_t kind) {
  if (kind < 0 || kind >= kFrontEndSoundKinds) return nullptr;
  // Kinds 3, 5, 8 and 9 come with the player's pickup remark: speech is not
  // built, so only the sound plays.
  const FrontEndSound& s = kFrontEndSounds[kind];
  return PlaySFX(GetSoundId(s.cue), nullptr, 1, nullptr, 0, 0, 0, 0, nullptr, nullptr, s.category,
                 true, 1.0f);
}

namespace {

// Surface material number -> footstep surface code; 0 for any other number.
constexpr int8_t kSurfaceCodes[67] = {
    0,  20, 72, 70, 71, 73, 28, 21, 23, 22, 24, 25, 26, 27, 35, 13, 62, 0,  0, 30, 34, 38, 39,
    0,  36, 32, 1,  74, 40, 41, 90, 43, 3,  0,  2,  4,  5,  6,  53, 51, 52, 7, 8,  75, 76, 80,
    31, 0,  0,  10, 11, 12, 0,  37, 0,  0,  33, 60, 61, 9,  63, 0,  0,  0,  0, 0,  81};
// The same code that the table gives for material 3.
constexpr int32_t kFixedSurfaceCode = 70;

bool IsFixedSurfacePed(const CEntity* entity) {
  // Paws sound the same on every surface.
  const int32_t model = entity->modelIndex;
  return model >= 0 &&
         (model == MI_Dog_Pitbull || model == MI_Dog_Pitbull2 || model == MI_Dog_Pitbull3);
}

int32_t SoundIdOf(const char* name) { return cSNDAudioManager::GetSoundId(name); }
}  // namespace

// Paw models come first, then the special surfaces, then the material table. Zero is the answer
// for no entity, no surface or a material outside the table; material 1, for example, gives 20.
int32_t cSNDAudioManager::GetSurfaceCode(CEntity* entity) {
  if (!entity) return 0;
  if (entity->IsPed() && IsFixedSurfacePed(entity)) return kFixedSurfaceCode;
  int32_t special = 0;
  int32_t material = 0;
  if (!svc::Peds().FootstepSurface(entity, &special, &material)) return 0;
  switch (special) {
    case 1:
      // The code depends on height: 90 below z = 0, otherwise 42.
      return entity->GetPosition().z < 0.0f ? 90 : 42;
    case 2:
      return 73;
    case 3:
      return 81;
    default:
      break;
  }
  // Each code is one byte, so sizeof equals the number of entries; a wider element type would
  // break this check.
  if (material < 0 || material >= static_cast<int32_t>(sizeof kSurfaceCodes)) return 0;
  return kSurfaceCodes[material];
}

SFXItem* cSNDAudioManager::PlayFootstep(CEntity* entity, int32_t soundId, int32_t curve) {
  if (!entity) return nullptr;
  // Written before the play below so that the sound's script can read the surface of this step.
  SoundScriptSystem::Get().m_globalRegisters[kFootstepSurfaceRegister] =
      static_cast<int8_t>(GetSurfaceCode(entity));
  if (entity == svc::Peds().PlayerPedEntity() && svc::Peds().PlayerInSockFeet(entity)) {
    // Only these six sounds change to the sock step; any other sound id passes through as it is.
    static const char* const kShod[] = {"Walk", "P_Walk", "F_Walk", "Run", "P_Run", "Fast_Run"};
    for (const char* name : kShod)
      if (SoundIdOf(name) == soundId) {
        soundId = SoundIdOf("S_Walk");
        break;
      }
  }
  // Both cases replace the caller's curve, and dodgeball wins over stealth.
  if (svc::Minigames().DodgeballRunning())
    curve = 10;
  else if (entity->IsPed() && svc::Peds().HasStealthBehaviour(entity))
    curve = 3;
  const CVector at = entity->GetPosition();
  return PlaySFX(soundId, &at, curve, nullptr, 0, 0, 0, 0, nullptr, nullptr, kUnscaledCategory,
                 true, 1.0f);
}

// Compares name hashes, so the id has to come from GetSoundId.
bool cSNDAudioManager::IsMovementSound(int32_t soundId) {
  static const char* const kNames[] = {
      "Walk",          "S_Walk",       "P_Walk",         "F_Walk",
      "Run",           "P_Run",        "Fast_Run",       "Run_Stop",
      "Jump",          "SkateOllieUp", "SkateOllieLand", "SkateLand",
      "SkateFall",     "Bodyfall",     "BikeJumpLand",   "BikeJumpLndSoft",
      "SledgeHamrHit", "Scuff"};
  for (const char* n : kNames)
    if (GetSoundId(n) == soundId) return true;
  return false;
}

// ---- loops ----

void cSNDAudioManager::PlayLoop3D(SFXItemHandle* handle, int32_t soundId, const CVector& position,
                                  int32_t curve, int32_t volume, int32_t pitchValue,
                                  bool occlusionTest, bool doppler) {
  if (!handle || !g.queue) return;
  // A different sound on the same handle ends the old loop, and the new one starts further down in
  // this same call.
  if (handle->Get() && handle->Get()->GetSoundId() != soundId) StopAndClear(handle);
  if (SFXItem* item = handle->Get()) {
    LoopEntry* entry = LoopEntryOf(item);
    // A loop without an entry would escape the sweep, so it is stopped here. The caller's next
    // call starts it again.
    if (!entry) {
      StopAndClear(handle);
      return;
    }
    item->SetPosition(position);
    volume = std::min(volume, kFullVolume);
    float pitch = PitchValueToSemitones(pitchValue);
    if (doppler) {
      const float distance = item->GetListenerDistance();
      // Positive when the sound came nearer: from 10.0 to 9.5 gives 1.0. It needs the distance
      // stored last time, so the new one is stored only afterwards.
      const float change = (item->GetDistance() - distance) * 2.0f;
      pitch += DopplerSemitones(change, g.frameSeconds);
      item->SetDistance(distance);
    }
    item->SetVolume(volume);
    item->PanCues(volume, item->StepPan());
    item->SetPitch(pitch);
    item->SetCuesPitch(pitch);
    entry->refreshed = true;
    return;
  }
  // With no free entry nothing starts and the handle stays empty, so the caller's next call simply
  // tries again.
  LoopEntry* entry = FreeLoopEntry();
  if (!entry) return;
  SFXPlayParams params;
  params.volume = volume;
  params.position = position;
  params.occluded = 0;
  params.pan = GetPanAngle(position);
  params.flags = kPlayVolumeGiven | kPlayPositionGiven | kPlayOccludedGiven | kPlayPanGiven;
  SFXItem* item = g.queue->Create3D(soundId, params, nullptr, nullptr, nullptr, curve, 4);
  if (!item) return;
  item->SetOcclusionTest(occlusionTest);
  // Stores a starting distance, so the first refresh does not see a false jump and bend the pitch.
  if (doppler) item->SetDistance(item->GetListenerDistance());
  // Two handles watch the item, one for the sweep and one for the caller, who can then refresh it.
  SFXItemHandle::Set(&entry->handle, item);
  SFXItemHandle::Set(handle, item);
  // Carries the new loop through the coming sweep; it must be refreshed before the one after that.
  entry->refreshed = true;
  CountStarted(item);
}

void cSNDAudioManager::PlayLoop3DAtDistanceVolume(SFXItemHandle* handle, int32_t soundId,
                                                  const CVector& position, int32_t curve,
                                                  int32_t pitchValue, bool occlusionTest,
                                                  bool doppler) {
  if (!handle) return;
  SFXItem* item = handle->Get();
  if (!item) {
    // The target volume can only be asked of an existing item, so the loop starts at volume 1 and
    // gets its proper level on the next call.
    PlayLoop3D(handle, soundId, position, curve, 1, pitchValue, occlusionTest, doppler);
    return;
  }
  if (!LoopEntryOf(item)) {
    StopAndClear(handle);
    return;
  }
  // Moved before the distance is measured, or the volume would lag one call behind the position.
  item->SetPosition(position);
  const int32_t volume = static_cast<int32_t>(
      ApplyCategoryVolume(static_cast<float>(item->TargetVolume(item->GetListenerDistance())), 4));
  PlayLoop3D(handle, soundId, position, curve, volume, pitchValue, occlusionTest, doppler);
}

void cSNDAudioManager::PlayLoop2D(SFXItemHandle* handle, int32_t soundId, int32_t pan,
                                  int32_t curve, int32_t volume, int32_t pitchValue) {
  // Refreshed and swept like PlayLoop3D, but the caller gives the pan, and there is no position,
  // Doppler or occlusion test.
  if (!handle || !g.queue) return;
  if (handle->Get() && handle->Get()->GetSoundId() != soundId) StopAndClear(handle);
  if (SFXItem* item = handle->Get()) {
    LoopEntry* entry = LoopEntryOf(item);
    if (!entry) {
      StopAndClear(handle);
      return;
    }
    volume = std::min(volume, kFullVolume);
    const float pitch = PitchValueToSemitones(pitchValue);
    item->SetVolume(volume);
    item->SetPan(pan);
    item->PanCues(volume, pan);
    item->SetPitch(pitch);
    item->SetCuesPitch(pitch);
    entry->refreshed = true;
    return;
  }
  LoopEntry* entry = FreeLoopEntry();
  if (!entry) return;
  SFXPlayParams params;
  params.volume = volume;
  params.pan = pan;
  params.occluded = 0;
  params.flags = kPlayVolumeGiven | kPlayOccludedGiven | kPlayPanGiven;
  // Create3D serves here because its parameters carry a chosen volume and pan.
  SFXItem* item = g.queue->Create3D(soundId, params, nullptr, nullptr, nullptr, curve, 4);
  if (!item) return;
  item->SetManual(true);
  SFXItemHandle::Set(&entry->handle, item);
  SFXItemHandle::Set(handle, item);
  entry->refreshed = true;
  CountStarted(item);
}

void cSNDAudioManager::StartPlayerLoop(int32_t soundId) {
  if (soundId == -1 || soundId == BarrelHitId() || !g.queue) {
    g_playerLoop.Clear();
    return;
  }
  // Held by its own handle and not in g_loops, so the sweep leaves it alone and it needs no
  // refresh each frame.
  SFXItem* item = g.queue->Create2D(soundId, kFullVolume, -1, nullptr, nullptr, nullptr, 1, 4);
  SFXItemHandle::Set(&g_playerLoop, item);
  CountStarted(item);
}

void cSNDAudioManager::StopPlayerLoop() { StopAndClear(&g_playerLoop); }

void cSNDAudioManager::SweepLoops() {
  // A loop needs a refresh between every two sweeps. One that starts and is not refreshed again
  // passes the first sweep, which clears its mark, and is stopped by the second.
  for (LoopEntry& e : g_loops) {
    if (!e.handle.Get()) continue;
    if (e.refreshed) {
      e.refreshed = false;
    } else {
      StopAndClear(&e.handle);
    }
  }
}

SFXQueue* cSNDAudioManager::Queue() { return g.queue; }
uint32_t cSNDAudioManager::EffectsStarted() { return g.effectsStarted; }

// ---- the game's hooks ----

void PlayObjectSound(uint32_t sound, const CVector& at, uint8_t sizeClass) {
  // The size class is used as the distance curve.
  cSNDAudioManager::PlaySFXAt(static_cast<int32_t>(sound), nullptr, at, sizeClass);
}
void PlayNamedSound(const char* name, const CVector& at) {
  cSNDAudioManager::PlaySFXAt(cSNDAudioManager::GetSoundId(name), nullptr, at, 0);
}
// A prop plays its object-data record's hit or break sound, as objects do,
// with the record's second size class.
void PlayPropRecordSound(const CPropAnim* prop, bool hit, const CVector& at) {
  const CObjectDataRecord* r = CObjectData::GetRecord(prop->modelIndex);
  if (!r) return;
  const uint32_t sound = hit ? r->hitSound : r->breakSound;
  // A sound of 0 means the record has none. The second size class is the upper four bits, so 0x52
  // gives 5.
  if (sound != 0) PlayObjectSound(sound, at, static_cast<uint8_t>(r->sizeClasses >> 4));
}

namespace {
// Object loop numbers: the slot in the low byte (1-based), the generation above.
ObjectLoopSlot* ObjectLoopOf(int32_t number) {
  // Number 773 is 3 * 256 + 5, which means slot 4 at generation 3. Number 0 wraps round to a huge
  // index and fails the range check, so it can stand for no loop.
  const uint32_t n = static_cast<uint32_t>(number);
  const uint32_t index = (n & 0xFF) - 1;
  if (index >= static_cast<uint32_t>(kSFXItemPool)) return nullptr;
  ObjectLoopSlot& slot = g_objectLoops[index];
  // The generation rejects a number whose slot has been reused, and the handle rejects one whose
  // item is gone.
  if (slot.generation != (n >> 8) || !slot.handle.Get()) return nullptr;
  return &slot;
}
}  // namespace

bool IsObjectLoopPlaying(int32_t number) { return ObjectLoopOf(number) != nullptr; }

// Returns 0 when nothing was started, and otherwise the number that StopObjectLoop and
// IsObjectLoopPlaying take.
int32_t StartObjectLoop(uint32_t sound, const CVector& at, uint8_t sizeClass, int32_t) {
  SFXItem* item = cSNDAudioManager::PlaySFXAt(static_cast<int32_t>(sound), nullptr, at, sizeClass);
  if (!item) return 0;
  if (!item->Instance()) {  // no resident bank holds it: nothing to keep
    item->Stop();
    return 0;
  }
  for (int32_t i = 0; i < kSFXItemPool; ++i) {
    ObjectLoopSlot& slot = g_objectLoops[i];
    if (slot.handle.Get()) continue;
    // Kept to 24 bits so that it fits above the slot byte. It wraps to 1 because 0 marks a slot
    // that has not been used.
    slot.generation = (slot.generation + 1) & 0xFFFFFF;
    if (slot.generation == 0) slot.generation = 1;
    SFXItemHandle::Set(&slot.handle, item);
    // From generation 0x800000 the number turns negative and is still valid, so callers should
    // compare it with 0 rather than test its sign.
    return static_cast<int32_t>((slot.generation << 8) | static_cast<uint32_t>(i + 1));
  }
  item->Stop();  // cannot happen while slots match the pool; never leave it unowned
  return 0;
}
void StopObjectLoop(int32_t number) {
  if (ObjectLoopSlot* slot = ObjectLoopOf(number)) {
    // ObjectLoopOf only returns slots with a live item, so Get needs no check here. A stale number
    // is ignored.
    slot->handle.Get()->Stop();
    slot->handle.Clear();
  }
}

void AudioRestartReset() { cSNDAudioManager::ShutDownForRestart(); }

void ShutdownAudio() {
  if (QMXact_HasEngine())
    QMXact_Shutdown();
  else
    cSNDAudioManager::Shutdown();
}

void ReleaseAudioBankRecords() { BankManager().Reset(); }

// Puts the audio state back to how it was before start-up. Whatever holds items lets go first,
// then the queue is deleted and the item pool reset.
void ResetAudioManagerState() {
  BikeSoundManager::Get().StopAll();
  BikeSoundManager::Get().Destroy();
  CarSoundManager::Get().StopAll();
  CarSoundManager::Get().Destroy();
  ResetCarSoundState();
  Emitters().Destroy();
  Emitters().Construct();
  FireAlarm::Get().Stop();
  FireAlarm::Get().Reset();
  PositionalLoops::Get().StopAll();
  RatSounds::Get().StopAll();
  SkateboardSounds::Get().Release();
  CrowdSound::Get().Reset();
  FightCrowd::Get().Reset();
  LandmarkSounds::Get().Reset();
  cSNDAmbienceManager::Get().Reset();
  ReverbManager::Get().ClearLists();
  ReverbManager::Get() = ReverbManager{};
  if (g.queue) g.queue->StopAll();
  ClearLoops();
  g_playerLoop.Clear();
  // The pointer stays set until g is replaced below, so nothing in between may use the queue.
  delete g.queue;
  ResetSFXItems();
  cSNDStreamManager::Get().Reset();
  g_musicPlayer = cSNDStreamPlayer{};
  g_secondPlayer = cSNDStreamPlayer{};
  cSNDSpeechManager::Get().Reset();
  InteractiveMusic::Get().Clear();
  BankManager().Reset();
  // Also clears initialised, so a later Initialise runs in full.
  g = Manager{};
  ResetVolumeRules();
}

uint64_t HashAudioManagerState(uint64_t h) {
  // Each step depends on the hash so far, so adding, dropping or reordering a value changes the
  // result even for equal state.
  const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(g.initialised);
  mix(static_cast<uint64_t>(g.pointSoundCount));
  mix(static_cast<uint64_t>(g.triggerCount));
  mix(g.effectsStarted);
  mix(static_cast<uint64_t>(SFXItemsInUse()));
  // Going through 32 bits keeps a negative area from filling the upper half of the 64-bit value
  // with ones.
  mix(static_cast<uint64_t>(static_cast<uint32_t>(BankManager().CurrentArea())));
  h = cSNDStreamManager::Get().Hash(h);
  h = g_musicPlayer.Hash(h);
  h = g_secondPlayer.Hash(h);
  h = cSNDSpeechManager::Get().Hash(h);
  h = InteractiveMusic::Get().Hash(h);
  h = Emitters().Hash(h);
  h = cSNDAmbienceManager::Get().Hash(h);
  h = ReverbManager::Get().Hash(h);
  h = CPositionalStreamQueue::Get().Hash(h);
  mix(FireAlarm::Get().Active());
  mix(static_cast<uint64_t>(CrowdSound::Get().Mix()));
  mix(LandmarkSounds::Get().State());
  mix(LandmarkSounds::Get().Struck());
  mix(static_cast<uint64_t>(CarSoundManager::Get().Attached()));
  mix(static_cast<uint64_t>(BikeSoundManager::Get().Attached()));
  return h;
}
