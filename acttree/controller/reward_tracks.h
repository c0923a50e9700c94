#pragma once
// The tracks that choose and hand out a random reward to the player, and the
// one that tops a ped's health up to its armour bonus. The pending reward
// lives in the player slot between the first two.
#include "acttree/core/action_request_track_images.h"
#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// "RewardPlayer": picks the pending reward at Start and streams its model.
class RewardPlayerTrack : public Track {
 public:
  RewardPlayerTrack() : Track(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

// "GivePlayerReward": gives the pending reward at Start.
class GivePlayerRewardTrack : public Track {
 public:
  GivePlayerRewardTrack() : Track(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// "GiveArmorBonus": 4 health an update up to the armour-bonus health; the
// rest at the end.
class GiveArmorBonusTrack : public Track {
 public:
  GiveArmorBonusTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  ActionContext* m_context = nullptr;
};
