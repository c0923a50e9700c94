/*
 * Answers which liquid, if any, is at a point and how high its surface lies. Load reads volumes
 * from a text file, each tying a named trigger to a liquid type, and GetLiquidAt tests points
 * against those triggers.
 */
#include "world/region/liquids.h"

#include <cstring>

#include "app/core/file_mgr.h"
#include "app/core/text_archive.h"
#include "platform/log.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"
#include "services/world_service.h"

namespace {
struct Liquid {
  int32_t type;
  int32_t triggerSlot;
};
struct LiquidState {
  Liquid list[CLiquidManager::kMaxLiquids];
  int32_t count = 0;
};
LiquidState& S() {
  static LiquidState s;
  return s;
}

class LiquidLoader : public IArchivable {
 public:
  void Load(Archive& a) override {
    char trigger[32] = {}, type[32] = {};
    a.ReadString(trigger, sizeof trigger, "Trigger");
    char file[48];
    std::snprintf(file, sizeof file, "%s.dat", trigger);
    // The trigger's own file is loaded first so that the lookup by name can find it; "pool" loads
    // "pool.dat".
    DATManager::LoadDat(file, 1);
    slot = FindTriggerIndexByName(trigger);
    a.ReadString(type, sizeof type, "LiquidType");
    liquidType = CLiquidManager::TypeFromName(type);
  }
  void Save(Archive&) override {}
  int32_t slot = -1;
  int32_t liquidType = -1;
};
}  // namespace

void ResetLiquidState() { S().count = 0; }

// The result is the place in the table, except that ANY counts as WATER, 1. MUD gives 2; an
// unknown or null name gives -1. Case matters.
int32_t CLiquidManager::TypeFromName(const char* name) {
  static const char* const kTypes[] = {"ANY", "WATER", "MUD", "ACID", "NONE"};
  for (int32_t i = 0; i < 5; ++i)
    if (name && std::strcmp(name, kTypes[i]) == 0) return i == 0 ? 1 : i;
  return -1;
}

void CLiquidManager::Load(const char* fileName) {
  // Cleared before the file is opened, so a missing file leaves no volumes.
  S().count = 0;
  FileHandle file = fileName ? FileOpen(fileName, "r") : nullptr;
  if (!file) return;
  TextFileArchive archive(file, TextFileArchive::kModeRead, true);
  for (;;) {
    LiquidLoader loader;
    if (!archive.LoadObject(&loader, "LiquidVolume")) break;
    if (S().count >= kMaxLiquids) {
      plat::Log("liquids: more than %d volumes; the rest are ignored", kMaxLiquids);
      break;
    }
    S().list[S().count++] = {loader.liquidType, loader.slot};
  }
}

bool CLiquidManager::GetLiquidAt(float* outHeight, int32_t* outType, const CVector& p) {
  float height = -1000000.0f;
  int32_t type = -1;
  bool found = false;
  // Outdoors, a point at or below height 0 is in water with its surface at 0, and the volumes are
  // not searched. Elsewhere the first volume in file order that contains the point wins.
  if (p.z <= 0.0f && svc::World().CurrentAreaIsExterior()) {
    height = 0.0f, type = 1, found = true;
  } else {
    for (int32_t i = 0; i < S().count && !found; ++i) {
      const Trigger* t =
          S().list[i].triggerSlot >= 0 ? GetTriggerByIndex(S().list[i].triggerSlot) : nullptr;
      // Volumes whose trigger cannot be found are skipped.
      if (t && t->IsPointInside(p)) {
        height = t->GetTopHeight();
        type = S().list[i].type;
        found = true;
      }
    }
  }
  // Either output may be null. With no liquid they receive -1000000 and -1.
  if (outHeight) *outHeight = height;
  if (outType) *outType = type;
  return found;
}

int32_t CLiquidManager::GetCount() { return S().count; }
