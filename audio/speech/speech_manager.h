#pragma once
// The speech manager: turns a wish that someone say something into a speech
// request (the event's handler decides voice, priority and waiting), filters
// it, hands it to the speech library, answers the library's question whether
// its best request may play now and plays the chosen line on one of two
// speech channels, each a speech stream slot. A channel keeps its line at the
// speaker, calls the request's callback exactly once and shows the subtitle.
// Main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "audio/speech/speech_events.h"
#include "audio/speech/speech_lib.h"
#include "world/entities/safe_ref.h"

class CEntity;
class cSNDStream;

constexpr int kSpeechUserRecords = 16;
constexpr int kSpeechChannels = 2;
constexpr int kSpeechFirstStreamSlot = 2;
constexpr uint32_t kSpeechFilterOff = 0xFFFFFF2Fu;
constexpr int32_t kLipSyncStreamingBase = 23380;

// The events the manager itself asks for.
constexpr int32_t kSpeechPlayerIdleFirst = speech_event::kPlayerIdleFirst;
constexpr int32_t kSpeechPlayerIdleLast = speech_event::kPlayerIdleLast;
constexpr int32_t kSpeechPlayerIdleShiver = speech_event::kPlayerIdleShiver;
constexpr int32_t kSpeechPlayerGetCollectible = speech_event::kPlayerGetCollectible;
constexpr int32_t kSpeechPlayerGetWeapon = speech_event::kPlayerGetWeapon;
constexpr int32_t kSpeechPlayerOffice = speech_event::kPlayerOffice;
constexpr int32_t kSpeechPlayerInfirmary = speech_event::kPlayerInfirmary;

// The manager's own codes beside the library's.
enum SpeechManagerError : int32_t {
  kSpeechNoUserRecord = -8,
  kSpeechFiltered = -13,
  kSpeechEventOutOfRange = -14,
  kSpeechNoHandler = -15,
  kSpeechSpeakerBusy = -18,
  kSpeechCannotSpeak = -19,
  kSpeechLowerPlaying = -20,
};

enum SpeechChannelState : int32_t {
  kSpeechChannelIdle = 0,
  kSpeechChannelLoading = 1,
  kSpeechChannelPreparing = 2,
  kSpeechChannelPlaying = 3,
  kSpeechChannelStopping = 4,
};

// Decides a request for an event: true submits it.
using SpeechHandler = bool (*)(CEntity* ped, CEntity* other, SpeechRequest* request);

struct SpeechChannel {
  int32_t state = kSpeechChannelIdle;
  float volume = 0.0f;
  uint8_t kind = 0;
  SafeEntityRef speaker;
  SpeechRequest request;
  int32_t lipSync = 0;
  int32_t sample = 0;
  int32_t deadline = 0;  // game ms
  int32_t lipSyncEvent = -1;

  bool Busy() const { return state != kSpeechChannelIdle; }
  bool BusyNotStopping() const { return Busy() && state != kSpeechChannelStopping; }
};

class cSNDSpeechManager {
 public:
  static cSNDSpeechManager& Get();

  cSNDSpeechManager();

  SpeechRequest RequestSpeechEvent(CEntity* ped, CEntity* other, int32_t event,
                                   SpeechCompletion callback = nullptr, void* data = nullptr,
                                   bool notFollowing = false, bool positional = false,
                                   int32_t value = -1, const CVector* position = nullptr);
  SpeechRequest RequestScriptedLine(int32_t event, int32_t lineGroup, CEntity* ped, int32_t kind,
                                    SpeechCompletion callback, void* data, bool keep,
                                    bool notFollowing, bool plain);
  void RequestEvent(CEntity* ped, int32_t event, int32_t lineGroup, SpeechCompletion callback,
                    void* data, bool keep, bool notFollowing, bool positional, int32_t value,
                    const CVector* position);
  int32_t Submit(const SpeechRequest& request, CEntity* ped, int32_t kind);
  int32_t MayPlay(const SpeechRequest& request, const SpeechUserRecord* user);
  int32_t PlayLine(const SpeechRequest& request, int32_t sample, const char* text,
                   SpeechUserRecord* user);

  // False for the missions whose pass has no success line of the player's.
  bool MissionSuccessLineAllowed(int32_t mission) const;

  void StopPedSpeech(CEntity* ped, int32_t mode, int32_t priorityLimit);
  void StopLine(CEntity* ped, int32_t event, int32_t lineGroup);
  bool IsPedSpeaking(CEntity* ped, int32_t event, int32_t lineGroup);
  bool IsPlayingLine(CEntity* ped, int32_t event, int32_t lineGroup) const;
  bool IsLinePreloaded(int32_t channel, int32_t event, int32_t lineGroup, CEntity* ped);
  bool CanRequest(CEntity* ped, int32_t event) const;
  void StopAll();
  void StopAllAndClear();
  void Update();
  // Installs the library's callbacks and loads the speech database.
  void Initialise();
  // The library's callbacks alone, with the given file loader.
  using SpeechLoader = int32_t (*)(const char* path, uint8_t* buffer, uint32_t capacity,
                                   int32_t flags);
  void InstallCallbacks(SpeechLoader load);
  void Shutdown();
  void DropCallbacks(CEntity* ped);
  void ResetFilter() { m_filter = kSpeechFilterOff; }
  void SetFilter(uint32_t word) { m_filter = word; }
  uint32_t Filter() const { return m_filter; }
  void PlayerGotCollectible();
  void PlayerGotWeapon(int32_t weaponModel);
  // The event number a lip-sync archive entry's name carries from its ninth
  // character; counts the entries.
  int32_t RegisterLipFile(const char* name);
  void ArmArrivalComment(const CVector& position);

  // The handler table: one slot per speech event, filled from the kind
  // table at construction.
  void BuildHandlerTable();
  void SetHandler(int32_t event, SpeechHandler handler);
  SpeechHandler Handler(int32_t event) const;
  void SetMissionLineHandler(SpeechHandler handler) { m_missionLineHandler = handler; }
  // The twelve weapon models the player remarks on (game data).
  void SetWeaponModels(const int32_t* models, int count);

  // The handlers' shared steps.
  void ApplySituation(CEntity* speaker, CEntity* other, SpeechRequest* request) const;
  int32_t ChooseClothingComment(CEntity* speaker, bool greeting) const;
  bool ChooseConversationOpener(CEntity* speaker, bool privateKind, SpeechRequest* request) const;
  int32_t ChoosePainVoice(CEntity* speaker) const;
  bool CanSpeakNow(CEntity* speaker, const SpeechRequest& request);

  SpeechLib& Library() { return m_lib; }
  int32_t LastResult() const { return m_lastResult; }
  int32_t CurrentChannel() const { return m_current; }
  const SpeechChannel& Channel(int32_t n) const { return m_channels[n & 1]; }
  bool ChannelIdle(int32_t n) const;
  CEntity* SpeakingPed() const { return m_speakingPed.Get(); }
  // The player's speaking mark: from its line's loading until the channel is idle again.
  bool PlayerSpeaking() const { return m_playerSpeaking; }
  // How long the last subtitle shows, in ms (0: until replaced).
  uint32_t LastSubtitleMs() const { return m_lastSubtitleMs; }
  bool ArrivalArmed() const { return m_arrivalArmed; }
  int32_t LipFiles() const { return m_lipFiles; }
  // Lines started and subtitles shown since construction (the run's summary).
  uint32_t LinesPlayed() const { return m_linesPlayed; }
  uint32_t SubtitlesShown() const { return m_subtitlesShown; }
  // Requests that reached the filter, accepted or not: tells a caller whether its handler let
  // the request through.
  uint32_t Submissions() const { return m_submissions; }
  bool SetChannelState(int32_t channel, int32_t state);
  // Everything back to construction (tests and the restart of a run).
  void Reset();
  uint64_t Hash(uint64_t h) const;

 private:
  SpeechUserRecord* TakeUserRecord();
  bool Admits(const SpeechChannel& c, const SpeechRequest& r) const;
  void StartChannel(int32_t channel, const SpeechRequest& r, int32_t sample,
                    SpeechUserRecord* user);
  void UpdateChannel(int32_t channel);
  void PlaceStream(int32_t channel, bool lineTest);
  void ShowSubtitle(int32_t channel);
  cSNDStream* Slot(int32_t channel) const;
  bool SlotIdle(int32_t channel) const;
  bool Blocked() const;
  static int32_t Now();

  SpeechLib m_lib;
  SpeechHandler m_handlers[kSpeechEvents] = {};
  SpeechHandler m_missionLineHandler = nullptr;
  SpeechUserRecord m_records[kSpeechUserRecords];
  SafeEntityRef m_recordSpeakers[kSpeechUserRecords];
  uint8_t m_nextRecord = 0;
  SpeechChannel m_channels[kSpeechChannels];
  int32_t m_current = 0;
  SafeEntityRef m_speakingPed;
  uint32_t m_filter = kSpeechFilterOff;
  int32_t m_lastResult = 0;
  bool m_arrivalArmed = false;
  CVector m_arrivalPosition;
  int32_t m_arrivalTime = 0;
  int32_t m_lastWeaponComment = 0;
  bool m_weaponCommented = false;
  int32_t m_weaponModels[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t m_lipFiles = 0;
  float m_level2D = 90.0f;
  uint32_t m_linesPlayed = 0;
  uint32_t m_subtitlesShown = 0;
  uint32_t m_lastSubtitleMs = 0;
  bool m_playerSpeaking = false;
  uint32_t m_submissions = 0;
};
