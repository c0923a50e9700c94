#include "anim/am_manager.h"

#include "anim/am_manager_state.h"

#include "world/models/model_hooks.h"
#include "world/streaming/anim_group_hooks.h"
#include "platform/call_record.h"
#include "platform/log.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <deque>

std::deque<AM_AnimPackage> g_amPackages;
std::deque<AM_ModelDescription> g_amDescriptions;

namespace {
bool IsKnownPackage(const AM_AnimPackage* package) {
  for (const AM_AnimPackage& p : g_amPackages)
    if (&p == package) return true;
  return false;
}

bool IsKnownDescription(const AM_ModelDescription* description) {
  for (const AM_ModelDescription& d : g_amDescriptions)
    if (&d == description) return true;
  return false;
}

AM_AnimGroupEntry* GroupOf(AM_AnimPackage* package, int localIndex, const char* who) {
  if (!package || !IsKnownPackage(package)) {
    plat::Log("%s: unknown animation package; refused", who);
    return nullptr;
  }
  if (localIndex < 0 || localIndex >= package->GetGroupCount()) {
    plat::Log("%s: package %s has no group %d; refused", who, package->name, localIndex);
    return nullptr;
  }
  return &package->groups[static_cast<size_t>(localIndex)];
}
}  // namespace

void AM_Manager::AddAnimGroupRef(AM_AnimPackage* package, int localIndex) {
  plat::RecordCall("AM_Manager::AddAnimGroupRef");
  AM_AnimGroupEntry* group = GroupOf(package, localIndex, "AM_Manager::AddAnimGroupRef");
  if (!group) return;
  if (group->refCount == UINT16_MAX) {
    plat::Log("AM_Manager::AddAnimGroupRef: group %s is at its reference limit", group->name);
    return;
  }
  ++group->refCount;
}

void AM_Manager::ReleaseAnimGroup(AM_AnimPackage* package, int localIndex, bool) {
  plat::RecordCall("AM_Manager::ReleaseAnimGroup");
  AM_AnimGroupEntry* group = GroupOf(package, localIndex, "AM_Manager::ReleaseAnimGroup");
  if (!group) return;
  if (group->refCount == 0) {
    plat::Log("AM_Manager::ReleaseAnimGroup: group %s has no references; refused", group->name);
    return;
  }
  --group->refCount;
}

int AM_Manager::LoadModelDescription(const char* path, AM_ModelDescription** out, const void*) {
  if (out) *out = nullptr;
  if (!path || !out) return 22;
  for (AM_ModelDescription& d : g_amDescriptions) {
    if (strcasecmp(d.path, path) == 0) {
      *out = &d;
      return 0;
    }
  }
  return 29;
}

int AM_Manager::BindModelToClump(AM_ModelDescription* description, RwClumpModel* clump,
                                 bool bindSkin) {
  plat::RecordCall("AM_Manager::BindModelToClump");
  if (!description || !IsKnownDescription(description)) return 22;
  description->boundClump = clump;
  description->boundWithSkin = clump && bindSkin ? 1 : 0;
  return 0;
}

const AM_ModelSocket* FindModelSocket(const AM_ModelDescription* description, HashID key,
                                      int32_t* outIndex) {
  if (outIndex) *outIndex = -1;
  if (!description) return nullptr;
  for (size_t i = 0; i < description->sockets.size(); ++i) {
    if (description->sockets[i].nameKey == key) {
      if (outIndex) *outIndex = static_cast<int32_t>(i);
      return &description->sockets[i];
    }
  }
  return nullptr;
}

const AM_ModelSocket* GetModelSocket(const AM_ModelDescription* description, int32_t index) {
  if (!description || index < 0 || static_cast<size_t>(index) >= description->sockets.size())
    return nullptr;
  return &description->sockets[static_cast<size_t>(index)];
}

int AM_Manager::LoadHierarchy(bool, const char* name, AM_AnimPackage** outPackage, const void*) {
  plat::RecordCall("AM_Manager::LoadHierarchy");
  if (!name || !outPackage) return 22;
  g_amPackages.emplace_back();
  std::snprintf(g_amPackages.back().name, sizeof g_amPackages.back().name, "%s", name);
  *outPackage = &g_amPackages.back();
  return 0;
}

bool FindAnimationByName(const AM_AnimPackage* package, const char*, int* outIndex) {
  plat::RecordCall("FindAnimationByName");
  if (!package || !outIndex) return false;
  return false;  // the stand-in's packages hold no animations
}

void CompactAnimationMemory(bool) { plat::RecordCall("CompactAnimationMemory"); }

void ResetAnimationState() {
  g_amPackages.clear();
  g_amDescriptions.clear();
}

int AM_Manager::Initialise() {
  plat::RecordCall("AM_Manager::Initialise");
  return 0;
}
void AM_Manager::CacheHierarchy(const char*) { plat::RecordCall("AM_Manager::CacheHierarchy"); }
int AM_Manager::LoadModelList(const char*) {
  plat::RecordCall("AM_Manager::LoadModelList");
  return 0;
}
int AM_Manager::LoadModelFile(const char*) {
  plat::RecordCall("AM_Manager::LoadModelFile");
  return 0;
}
int AM_Manager::RegisterAnimation(AM_AnimPackage*, int, const void*) {
  plat::RecordCall("AM_Manager::RegisterAnimation");
  return 0;
}
int AM_Manager::CreateModel(AM_Model*, int, const void*, int, bool) {
  plat::RecordCall("AM_Manager::CreateModel");
  return 0;
}
void AM_Manager::Update() { plat::RecordCall("AM_Manager::Update"); }
void AM_Manager::EndFrame() { plat::RecordCall("AM_Manager::EndFrame"); }
void AM_Manager::Shutdown() { plat::RecordCall("AM_Manager::Shutdown"); }

namespace {
bool GroupView(AM_AnimPackage* package, int32_t local, AnimGroupView* out) {
  if (!package || local < 0 || local >= package->GetGroupCount()) return false;
  AM_AnimGroupEntry& g = package->groups[static_cast<size_t>(local)];
  out->name = g.name;
  out->refCount = &g.refCount;
  out->loaded = &g.loaded;
  return true;
}
}  // namespace

void InstallAnimationHooks() {
  AnimGroupHooks& g = GetAnimGroupHooks();
  g.groupCount = [](const AM_AnimPackage* p) { return p ? p->GetGroupCount() : 0; };
  g.group = GroupView;
  g.addGroupRef = [](AM_AnimPackage* p, int32_t local) { AM_Manager::AddAnimGroupRef(p, local); };
  g.releaseGroup = [](AM_AnimPackage* p, int32_t local, bool flag) {
    AM_Manager::ReleaseAnimGroup(p, local, flag);
  };
  ModelAnimationHooks m;
  m.loadModelDescription = [](const char* path, AM_ModelDescription** out) {
    return AM_Manager::LoadModelDescription(path, out, nullptr);
  };
  m.bindModelToClump = AM_Manager::BindModelToClump;
  m.findModelSocket = [](const AM_ModelDescription* description, HashID key) {
    int32_t index = -1;
    FindModelSocket(description, key, &index);
    return index;
  };
  SetModelAnimationHooks(m);
}
