#include "acttree/controller/gift_item_tracks.h"

#include <cstddef>

#include "gameplay/player_items.h"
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
  const int32_t model = key ? CModelInfo::FindModelInRange(key, 0, kLastNamedModel) : -1;
  if (model < 0) return true;
  int32_t first = 0, last = -1;
  if (svc::Weapons().WeaponModelRange(&first, &last) && model >= first && model <= last) {
    if (CPed* player = svc::Peds().PlayerPed())
      svc::Weapons().AddAmmo(player, model, Image().Get<int32_t>(offsetof(Img, count)), true);
  } else if (CPlayerItems::IsItemModel(model)) {
    CPlayerItems::AddItem(model, 1, true, false);
  }
  return true;
}
