#pragma once
// The speech tracks: what a ped (or a speaking prop) asks the speech manager
// to say, with which priority and where, and how long the speaker is held
// afterwards; holding or cutting its speech, clearing its queue, the social
// actions' lines with their subtitles, and the speech filter. The speech
// itself is the audio manager's, reached through its service.
#include <cstdint>

#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/social_kind_images.h"

class CEntity;

constexpr int32_t kSpeechHoldSlots = 5;

// A hold on a speaker after its line: what to do when it runs out.
struct SpeechHoldSlot {
  int32_t followUp = 0;  // 1 release the speaker, 2 stop its speech
  bool active = false;
  bool started = false;
  uint32_t endMs = 0;          // game time
  CEntity* speaker = nullptr;  // registered: nulled when the speaker goes
};

const SpeechHoldSlot& SpeechHold(int32_t slot);
// The speech manager's word on a line ended or given up: true lets the speaker go.
bool SpeechHoldSlotCallback(int32_t flag, int32_t slot);
// Every frame: expired holds end with their follow-up.
void UpdateSpeechHoldSlots();
// All holds and the social lines' frame marks back to none (tests and a new game).
void ResetSpeechTracks();

class SpeechTrack : public ContextTrack {
 public:
  SpeechTrack();
  bool Start(ActionContext* context) override;
};

class SpeechStartTrack : public ContextTrack {
 public:
  SpeechStartTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class RemoveAllQueuedSpeechTrack : public ContextTrack {
 public:
  RemoveAllQueuedSpeechTrack() : ContextTrack(sizeof(RemoveAllQueuedSpeechTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// A social action's line with its subtitle; the AI form for a ped talking to
// the player, the player form for the player's own actions.
class SocialSpeechEventTrack : public ContextTrack {
 public:
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 protected:
  SocialSpeechEventTrack(bool player, int32_t action);

 private:
  bool m_player;
};

class AISocialSpeechEventTrack : public SocialSpeechEventTrack {
 public:
  AISocialSpeechEventTrack();
};

class PlayerSocialSpeechEventTrack : public SocialSpeechEventTrack {
 public:
  PlayerSocialSpeechEventTrack();
};

class SoundClearSpeechFilterTrack : public ContextTrack {
 public:
  SoundClearSpeechFilterTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// The priority filters keep their context and change nothing audible.
class SpeechPriorityFilterTrack : public ContextTrack {
 public:
  SpeechPriorityFilterTrack();
  bool Start(ActionContext* context) override;
};

class SoundSetSpeechPriorityFilterTrack : public SpeechPriorityFilterTrack {};
class SoundAddSpeechPriorityFilterTrack : public SpeechPriorityFilterTrack {};
class SoundRemoveSpeechPriorityFilterTrack : public SpeechPriorityFilterTrack {};
