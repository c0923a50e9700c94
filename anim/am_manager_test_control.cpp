#include "anim/am_manager_test_control.h"

#include <cstdio>

#include "anim/am_manager_state.h"

AM_AnimPackage* InterimCreateAnimPackage(const char* name, const std::vector<const char*>& groups) {
  g_amPackages.emplace_back();
  AM_AnimPackage& package = g_amPackages.back();
  std::snprintf(package.name, sizeof package.name, "%s", name ? name : "");
  for (const char* group : groups) {
    AM_AnimGroupEntry entry;
    std::snprintf(entry.name, sizeof entry.name, "%s", group ? group : "");
    package.groups.push_back(entry);
  }
  return &package;
}

AM_ModelDescription* InterimAddModelDescription(const char* path,
                                                const std::vector<const char*>& socketNames) {
  g_amDescriptions.emplace_back();
  AM_ModelDescription& d = g_amDescriptions.back();
  std::snprintf(d.path, sizeof d.path, "%s", path ? path : "");
  for (const char* socket : socketNames) {
    AM_ModelSocket s;
    s.nameKey = ComputeNameHash(socket);
    d.sockets.push_back(s);
  }
  return &d;
}

int InterimLoadedPackageCount() { return static_cast<int>(g_amPackages.size()); }
