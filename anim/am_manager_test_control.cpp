/*
 * Takes hierarchy and model records straight from the manager's pools and fills in their names,
 * groups and sockets by hand, starting the manager when it is not yet initialised; an empty pool
 * gives null.
 */
#include "anim/am_manager_test_control.h"

#include <cstdio>

AM_Hierarchy* InterimCreateAnimPackage(const char* name, const std::vector<const char*>& groups) {
  if (!AM_Manager::IsInitialised()) AM_Manager::Initialise();
  AM_Hierarchy* h = AM_Manager::TakeHierarchy();
  if (!h) return nullptr;
  std::snprintf(h->path, sizeof h->path, "%s", name ? name : "");
  h->stateFlags = kHierarchyFlagLoaded;
  if (!groups.empty()) {
    // The trailing parentheses zero every group, so all fields but the name start empty.
    h->groups = new AM_AnimGroup[groups.size()]();
    h->groupCount = static_cast<uint32_t>(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
      std::snprintf(h->groups[i].name, sizeof h->groups[i].name, "%s", groups[i] ? groups[i] : "");
  }
  return h;
}

AM_Model* InterimAddModelDescription(const char* path,
                                     const std::vector<const char*>& socketNames) {
  if (!AM_Manager::IsInitialised()) AM_Manager::Initialise();
  AM_Model* m = AM_Manager::TakeModel();
  if (!m) return nullptr;
  std::snprintf(m->name, sizeof m->name, "%s", path ? path : "");
  if (!socketNames.empty()) {
    // Array new, because AM_Model::FreeTables releases this table with delete[].
    m->socketOffsets = new AM_SocketOffSet[socketNames.size()];
    m->socketOffsetCount = static_cast<uint32_t>(socketNames.size());
    for (size_t i = 0; i < socketNames.size(); ++i) {
      m->socketOffsets[i].nameKey = ComputeNameHash(socketNames[i]);
      // Sockets are found by name key alone, so joint 0 serves for all of them.
      m->socketOffsets[i].jointIndex = 0;
    }
  }
  return m;
}

int InterimLoadedPackageCount() { return AM_Manager::HierarchiesInUse(); }
