#include "gameplay/gameplay_provider.h"

#include "gameplay/collectibles.h"

// The world's placement files ask:
int32_t GameplayProvider::FindCollectible(uint32_t objectId, bool& available) {
  const int32_t index = CCollectiblesMgr::FindByObjectId(objectId);
  available = CCollectiblesMgr::IsAvailable(index) && !CCollectiblesMgr::IsCollected(index);
  return index;
}

#include "gameplay/chapter_info.h"

// The falling leaves ask:
int32_t GameplayProvider::Season() { return CChapterInfo::GetSeason(); }
void GameplayProvider::CollectCollectible(int32_t id) {
  CCollectiblesMgr::CollectByObjectId(static_cast<uint32_t>(id));
}
