// Interim: recording least forms until the subsystem lands.
#include "anim/am_manager.h"

#include "platform/call_record.h"

#include <cstdio>
#include <cstring>
#include <deque>

namespace {
std::deque<AM_AnimPackage> g_packages;
}

int AM_Manager::LoadHierarchy(bool, const char* name, AM_AnimPackage** outPackage, const void*) {
  plat::RecordCall("AM_Manager::LoadHierarchy");
  if (!name || !outPackage) return 22;
  g_packages.emplace_back();
  std::snprintf(g_packages.back().name, sizeof g_packages.back().name, "%s", name);
  *outPackage = &g_packages.back();
  return 0;
}

bool FindAnimationByName(const AM_AnimPackage* package, const char*, int* outIndex) {
  plat::RecordCall("FindAnimationByName");
  if (!package || !outIndex) return false;
  return false;  // the stand-in's packages hold no animations
}

void CompactAnimationMemory(bool) { plat::RecordCall("CompactAnimationMemory"); }

int InterimLoadedPackageCount() { return static_cast<int>(g_packages.size()); }
void ResetInterimAnimation() { g_packages.clear(); }

int AM_Manager::Initialise() { plat::RecordCall("AM_Manager::Initialise"); return 0; }
void AM_Manager::CacheHierarchy(const char*) { plat::RecordCall("AM_Manager::CacheHierarchy"); }
int AM_Manager::LoadModelList(const char*) { plat::RecordCall("AM_Manager::LoadModelList"); return 0; }
int AM_Manager::LoadModelFile(const char*) { plat::RecordCall("AM_Manager::LoadModelFile"); return 0; }
int AM_Manager::RegisterAnimation(AM_AnimPackage*, int, const void*) { plat::RecordCall("AM_Manager::RegisterAnimation"); return 0; }
int AM_Manager::CreateModel(AM_Model*, int, const void*, int, bool) { plat::RecordCall("AM_Manager::CreateModel"); return 0; }
void AM_Manager::Update() { plat::RecordCall("AM_Manager::Update"); }
void AM_Manager::EndFrame() { plat::RecordCall("AM_Manager::EndFrame"); }
void AM_Manager::Shutdown() { plat::RecordCall("AM_Manager::Shutdown"); }
