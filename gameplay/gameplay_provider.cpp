#include "gameplay/gameplay_provider.h"

#include "gameplay/collectibles.h"

void GameplayProvider::CollectCollectible(int32_t id) {
  CCollectiblesMgr::CollectByObjectId(static_cast<uint32_t>(id));
}
