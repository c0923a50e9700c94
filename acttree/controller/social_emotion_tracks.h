#pragma once
// The buttons the action trees press on a ped's social record: set its
// emotion towards its target or the player, ask it to socialise with its
// target, set how long it waits for an answer, end its exchange and count a
// kiss. The record itself is the AI's, reached through its service.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/social_kind_images.h"
#include "world/entities/safe_ref.h"

class SetEmotionTowardsTargetTrack : public ContextTrack {
 public:
  SetEmotionTowardsTargetTrack();
  bool Start(ActionContext* context) override;
};

class SetEmotionTowardsPlayerTrack : public ContextTrack {
 public:
  SetEmotionTowardsPlayerTrack();
  bool Start(ActionContext* context) override;
};

class SetWantsToSocializeWithTargetTrack : public ContextTrack {
 public:
  SetWantsToSocializeWithTargetTrack();
  bool Start(ActionContext* context) override;
};

class SetSocialWaitTimeTrack : public ContextTrack {
 public:
  SetSocialWaitTimeTrack();
  bool Start(ActionContext* context) override;
};

class StopSocializingTrack : public ContextTrack {
 public:
  StopSocializingTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class IncKissCountTrack : public ContextTrack {
 public:
  IncKissCountTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// Presses the greeting the ped chooses, for as long as the node runs.
class GreetTrack : public ContextTrack {
 public:
  GreetTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Walks the teacher to the player while a way there exists.
class TeacherTrack : public ContextTrack {
 public:
  TeacherTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Gives a conversation participant the status and mood the tree names.
class PedSetConversationStanceTrack : public ContextTrack {
 public:
  PedSetConversationStanceTrack();
  bool Start(ActionContext* context) override;
};

// Marks the ped's model as the player's sweetheart in the unlocks, or clears its bit.
class RegisterAsGirlfriendTrack : public ContextTrack {
 public:
  RegisterAsGirlfriendTrack();
  bool Start(ActionContext* context) override;
};

// Runs while the ped waits for its partner in an exchange.
class SocializeTrack : public ContextTrack {
 public:
  SocializeTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Runs until the ped's own social action has taken effect.
class SocializeActionCompleteTrack : public ContextTrack {
 public:
  SocializeActionCompleteTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// The player begins an exchange: with its grapple partner or target when the
// node ends, or with whoever it picks itself at once.
class PlayerSocializingTrack : public ContextTrack {
 public:
  PlayerSocializingTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  SafeEntityRef m_partner;
};
