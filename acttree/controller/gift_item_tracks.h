#pragma once
// The tracks that hand items and gifts between the player and peds, open the
// save menu, end missions and tell a script its mission-critical ped is in
// trouble. Each acts once at its start.
#include "acttree/core/gift_item_track_images.h"
#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// "GiveItemToPlayer": a weapon's rounds or one item, by the model's name.
class GiveItemToPlayerTrack : public Track {
 public:
  GiveItemToPlayerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// "CreateGiftRewardPickup": no parameters; it ends at its first update.
class CreateGiftRewardPickupTrack : public Track {
 public:
  CreateGiftRewardPickupTrack() : Track(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext*) override { return true; }
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// Pays a gift of an item number: an owned item of that type (0-20), nothing
// (21) or the player's cash (22-24: 1, 5 and 10 units). False: not paid.
bool PayGift(int32_t item);

// "AcceptGift": the ped takes the gift it wants when the player can pay it.
class AcceptGiftTrack : public Track {
 public:
  AcceptGiftTrack() : Track(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "RemoveItem": the player pays a gift of the item number.
class RemoveItemTrack : public Track {
 public:
  RemoveItemTrack() : Track(sizeof(GiftWordTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "SetCanAcceptGift": whether the ped asks for a gift, and which.
class SetCanAcceptGiftTrack : public Track {
 public:
  SetCanAcceptGiftTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "SaveGameTrack": the save menu opens.
class SaveGameTrack : public Track {
 public:
  SaveGameTrack() : Track(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "EndMission": the primary or secondary mission fails as ended by its tree.
class EndMissionTrack : public Track {
 public:
  EndMissionTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "NotifyOnMissionCritical": the mission-critical ped's script callback runs.
class NotifyOnMissionCriticalTrack : public Track {
 public:
  NotifyOnMissionCriticalTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};
