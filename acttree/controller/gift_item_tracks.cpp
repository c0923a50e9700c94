/*
 * Carries out one exchange or game action per run, with parameters read from the track's image.
 * PayGift is the shared payment step, which takes an item or cash from the player and reports
 * whether it could. AcceptGiftTrack marks the ped's gift as received only on success, while
 * RemoveItemTrack ignores the result. SetCanAcceptGiftTrack sets the ped's wanted gift and whether
 * it asks for one.
 */
#include "acttree/controller/gift_item_tracks.h"

#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "gameplay/player_items.h"
#include "services/hud_service.h"
#include "services/story_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/models/model_info.h"

namespace {
constexpr int32_t kLastNamedModel = 12199;
}  // namespace

GiveItemToPlayerTrack::GiveItemToPlayerTrack() : Track(sizeof(GiveItemToPlayerTrackImage)) {
  Image().Set<int32_t>(offsetof(GiveItemToPlayerTrackImage, count), 1);
}

bool GiveItemToPlayerTrack::Start(ActionContext*) {
  using Img = GiveItemToPlayerTrackImage;
  const HashID key = Image().Get<uint32_t>(offsetof(Img, model));
  // A zero key skips the search, and a name that is not found also gives a negative model, so
  // nothing is handed over.
  const int32_t model = key ? CModelInfo::FindModelInRange(key, 0, kLastNamedModel) : -1;
  if (model < 0) return true;
  // The range starts out empty, with last below first. Weapon models are tested before items, and
  // count applies to them alone: an item model adds one item whatever count says.
  int32_t first = 0, last = -1;
  if (svc::Weapons().WeaponModelRange(&first, &last) && model >= first && model <= last) {
    if (CPed* player = svc::Peds().PlayerPed())
      svc::Weapons().AddAmmo(player, model, Image().Get<int32_t>(offsetof(Img, count)), true);
  } else if (CPlayerItems::IsItemModel(model)) {
    CPlayerItems::AddItem(model, 1, true, false);
  }
  return true;
}

namespace {
constexpr int32_t kLastItemGift = 20;
constexpr int32_t kFreeGift = 21;
constexpr int32_t kFirstCashGift = 22;
constexpr int32_t kCashGiftHundredths[] = {100, 500, 1000};
}  // namespace

bool PayGift(int32_t item) {
  if (item >= 0 && item <= kLastItemGift) {
    const int32_t slot = CPlayerItems::FindItemOfType(item);
    // A negative slot means the player owns no item of that type; nothing is removed and the gift
    // counts as unpaid.
    if (slot < 0) return false;
    CPlayerItems::RemoveOneItem(slot);
    return true;
  }
  if (item == kFreeGift) return true;
  // The 3 must match the length of kCashGiftHundredths. Item 23, for example, takes index 1 and
  // costs 500 hundredths.
  if (item >= kFirstCashGift && item < kFirstCashGift + 3) {
    const int32_t cash = kCashGiftHundredths[item - kFirstCashGift];
    CPed* player = svc::Peds().PlayerPed();
    // The order matters: money is spent only after HasMoney has agreed, so a player who is short
    // loses nothing.
    return player && svc::Peds().HasMoney(player, cash) && svc::Peds().SpendPlayerMoney(cash);
  }
  return false;
}

bool AcceptGiftTrack::Start(ActionContext* context) {
  if (!context || !context->Ped) return true;
  int32_t item = 0;
  if (!svc::Peds().DesiredGift(context->Ped, &item)) return true;
  // Payment comes first, so a ped whose gift can't be paid keeps waiting for it.
  if (PayGift(item)) svc::Peds().SetGiftReceived(context->Ped);
  return true;
}

bool RemoveItemTrack::Start(ActionContext* context) {
  if (context && (context->Ped || context->Object))
    PayGift(Image().Get<int32_t>(offsetof(GiftWordTrackImage, value)));
  return true;
}

SetCanAcceptGiftTrack::SetCanAcceptGiftTrack() : Track(sizeof(SetCanAcceptGiftTrackImage)) {
  Image().Set<uint8_t>(offsetof(SetCanAcceptGiftTrackImage, asks), 1);
}

bool SetCanAcceptGiftTrack::Start(ActionContext* context) {
  using Img = SetCanAcceptGiftTrackImage;
  if (!context || !context->Ped) return true;
  // Item 0 keeps the gift the ped already requires; the asking flag below is written either way.
  if (const int32_t item = Image().Get<int32_t>(offsetof(Img, item)); item != 0)
    svc::Peds().SetRequiredGift(context->Ped, item);
  svc::Peds().SetGiftRequired(context->Ped, Image().Get<uint8_t>(offsetof(Img, asks)) != 0);
  return true;
}

bool SaveGameTrack::Start(ActionContext*) {
  svc::Hud().OpenSaveMenu();
  return true;
}

EndMissionTrack::EndMissionTrack() : Track(sizeof(EndMissionTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool EndMissionTrack::Start(ActionContext*) {
  using Img = EndMissionTrackImage;
  const bool primary = Image().Get<uint8_t>(offsetof(Img, primary)) != 0;
  const bool secondary = Image().Get<uint8_t>(offsetof(Img, secondary)) != 0;
  // With neither flag set the story service is not called at all.
  if (primary || secondary) svc::Story().EndMissionFromTrack(primary, secondary);
  return false;
}

NotifyOnMissionCriticalTrack::NotifyOnMissionCriticalTrack()
    : Track(sizeof(NotifyOnMissionCriticalTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool NotifyOnMissionCriticalTrack::Start(ActionContext* context) {
  if (context && context->Ped)
    svc::Peds().NotifyMissionCritical(
        context->Ped,
        Image().Get<uint8_t>(offsetof(NotifyOnMissionCriticalTrackImage, onlyMode1)) != 0);
  return false;
}
