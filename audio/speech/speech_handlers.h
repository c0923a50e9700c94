#pragma once
// The speech event handlers: for each of the 493 speech events, the handler
// that decides who speaks with which voice, which exact event is said, the
// priority, the waiting time and the control bits, or refuses. The kind
// table names each slot's handler; the manager's construction fills its
// handler table from it.
#include <cstdint>

#include "audio/speech/speech_manager.h"

enum class SpeechHandlerKind : uint8_t {
  kDefault,
  kMissionLine,
  kPlayer,
  kCarnival,
  kClass,
  kPaGeneral,
  kPaFireAlarm,
  kPaCharacter,
  kPaOffice,
  kBus,
  kMission4_03,
  kPlayerPlace,
  kPlayerLocked,
  kMakingOut,
  kMakingOutFinished,
  kAllyChatter,
  kChatter,
  kHelpRequired,
  kFightWatch,
  kFootStomped,
  kStinkBomb,
  kHumiliation,
  kBusting,
  kGreet,
  kTaunt,
  kClothesComment,
  kLaugh,
  kConversationStart,
  kConversationContinue,
  kConversationEnd,
  kBumped,
  kBumpVehicle,
  kFight,
  kFightComment,
  kFightSacked,
  kFightInitiate,
  kPain,
  kFlee,
  kChase,
  kVictimized,
  kCount,
};

// The handler kind of each speech event.
SpeechHandlerKind SpeechHandlerKindOf(int32_t event);
SpeechHandler SpeechHandlerOf(SpeechHandlerKind kind);

// The game's own voices and models the handlers name (model indices; -1
// none). The hot-girl models are the game's own numbers.
struct SpeechVoiceData {
  int32_t cameraModels[2] = {-1, -1};
  int32_t footStompVoices[2] = {-1, -1};  // female, other
  int32_t mission4_03Voice = -1;
  int32_t hotGirlModels[4] = {14, 25, 38, 39};
  // Pain voices: F1-F3, M1-M4, the three models that take F2 and the
  // voices that take M1 (eight) and M2 (one beside M2 itself).
  int32_t painFemale[3] = {-1, -1, -1};
  int32_t painMale[4] = {-1, -1, -1, -1};
  int32_t painF2Models[3] = {-1, -1, -1};
  int32_t painM1Voices[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t painM2Voice = -1;
};

SpeechVoiceData& SpeechVoices();

// The handlers' remembered times and speakers, back to the start of a run.
void ResetSpeechHandlerState();
