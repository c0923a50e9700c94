/*
 * Holds the one table of animation group hooks and calls through it. While a hook is null, the
 * count is 0, the lookup false and the two reference calls do nothing. Only the count and the
 * lookup also check for a null package.
 */
#include "world/streaming/anim_group_hooks.h"

namespace {
AnimGroupHooks g_hooks;
}

void SetAnimGroupHooks(const AnimGroupHooks& hooks) { g_hooks = hooks; }
const AnimGroupHooks& GetAnimGroupHooks() { return g_hooks; }

int32_t AnimPackageGroupCount(const AM_Hierarchy* package) {
  const AnimGroupHooks& h = GetAnimGroupHooks();
  return package && h.groupCount ? h.groupCount(package) : 0;
}

bool AnimPackageGroup(AM_Hierarchy* package, int32_t localIndex, AnimGroupView* out) {
  const AnimGroupHooks& h = GetAnimGroupHooks();
  return package && out && h.group && h.group(package, localIndex, out);
}

void AddAnimPackageGroupRef(AM_Hierarchy* package, int32_t localIndex) {
  if (const auto add = GetAnimGroupHooks().addGroupRef) add(package, localIndex);
}

void ReleaseAnimPackageGroup(AM_Hierarchy* package, int32_t localIndex, bool flag) {
  if (const auto release = GetAnimGroupHooks().releaseGroup) release(package, localIndex, flag);
}
