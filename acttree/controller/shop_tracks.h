#pragma once
// The walk-in shop's tracks, which the shopkeeper's conversation plays: one
// sets the shop's state, the other buys the item under the cursor.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/economy_track_images.h"
#include "acttree/core/kind_images.h"

// "PurchaseItem": the shop buys the selected item with its currency.
class PurchaseItemTrack : public ContextTrack {
 public:
  PurchaseItemTrack();
  bool Start(ActionContext* context) override;
};

// "ShopSetState": the shop's state word takes the parameter (0 off, 1 browsing, 2 leaving,
// 3 question).
class ShopSetStateTrack : public ContextTrack {
 public:
  ShopSetStateTrack();
  bool Start(ActionContext* context) override;
};
