#pragma once
// The tracks that hand the player an item or a weapon by its model's name,
// and the gift reward pickup's, which does nothing.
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
