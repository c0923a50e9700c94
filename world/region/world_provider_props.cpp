#include "world/entities/prop_anim.h"
#include "world/region/world_provider.h"

namespace {
CPropAnim* PropOf(CEntity* e) {
  return e && e->IsPropAnim() ? static_cast<CPropAnim*>(e) : nullptr;
}
}  // namespace

bool WorldProvider::PropModelLoaded(CEntity* prop) {
  const CPropAnim* p = PropOf(prop);
  return p && p->model.model != nullptr;
}

// Spawners keep no id of their own and nothing hands a prop one, so a
// prop's id is always the one it was created with.
HashID WorldProvider::PropUniqueId(CEntity* prop) {
  const CPropAnim* p = PropOf(prop);
  return p ? static_cast<HashID>(p->creationValue) : 0;
}
