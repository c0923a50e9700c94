#pragma once
// What streaming and the model records ask of the animated-model system's
// packages: their groups, each group's name, reference count and loaded
// byte. The animated-model system fills this at start-up; until then every
// package reads as having no groups.
#include <cstdint>

struct AM_Hierarchy;

// Group names are at most this long, NUL included.
constexpr int32_t kAnimGroupNameSize = 32;

struct AnimGroupView {
  const char* name = nullptr;
  uint16_t* refCount = nullptr;
  uint8_t* loaded = nullptr;
};

struct AnimGroupHooks {
  int32_t (*groupCount)(const AM_Hierarchy* package) = nullptr;
  // False for an index outside the package.
  bool (*group)(AM_Hierarchy* package, int32_t localIndex, AnimGroupView* out) = nullptr;
  void (*addGroupRef)(AM_Hierarchy* package, int32_t localIndex) = nullptr;
  void (*releaseGroup)(AM_Hierarchy* package, int32_t localIndex, bool flag) = nullptr;
};

void SetAnimGroupHooks(const AnimGroupHooks& hooks);
const AnimGroupHooks& GetAnimGroupHooks();

// Null-safe forms of the hooks.
int32_t AnimPackageGroupCount(const AM_Hierarchy* package);
bool AnimPackageGroup(AM_Hierarchy* package, int32_t localIndex, AnimGroupView* out);
void AddAnimPackageGroupRef(AM_Hierarchy* package, int32_t localIndex);
void ReleaseAnimPackageGroup(AM_Hierarchy* package, int32_t localIndex, bool flag = false);
