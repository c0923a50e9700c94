/*
 * Two one-shot tracks that do their whole job in Start and then return false: one buys through the
 * shop manager and plays a menu sound, the other hands its stored amount to the manager as the
 * shop's new state.
 */
#include "acttree/controller/shop_tracks.h"

#include <cstddef>

#include "acttree/core/track.h"
#include "gameplay/shops.h"
#include "services/audio_service.h"

namespace {
// The front end's navigation sound for the input that bought.
constexpr int32_t kMenuInputSound = 11;
}  // namespace

PurchaseItemTrack::PurchaseItemTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool PurchaseItemTrack::Start(ActionContext* context) {
  m_context = context;
  CShopManager::Purchase();
  svc::Audio().PlayFrontEndSound(kMenuInputSound);
  return false;
}

ShopSetStateTrack::ShopSetStateTrack() : ContextTrack(sizeof(IntAmountTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool ShopSetStateTrack::Start(ActionContext* context) {
  m_context = context;
  // The amount goes on as stored, with no range check here.
  CShopManager::SetState(Image().Get<int32_t>(offsetof(IntAmountTrackImage, amount)));
  return false;
}
