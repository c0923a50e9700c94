#include "services/gameplay_service.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/region/world_provider.h"

namespace {
// Buildings and objects, with the line test's see-through option.
constexpr uint32_t kMeleeSightFlags = 0x49;
}  // namespace

// What a melee swing may hit: drawn, shown in this chapter and not hidden.
bool WorldProvider::IsEntityVisible(CEntity* entity) {
  if (!entity || !entity->rwObject || entity->GetFlag(kEfInvisible)) return false;
  const CBaseModelInfo* info = entity->GetModelInfo();
  if (!info) return false;
  const int32_t chapter = svc::Gameplay().CurrentChapter();
  return chapter >= 0 && chapter < 8 && ((info->chapterMask >> chapter) & 1u);
}

bool WorldProvider::LineBlocked(const CVector& from, const CVector& to) {
  return !CWorld::IsLineOfSightClear(from, to, kMeleeSightFlags);
}
