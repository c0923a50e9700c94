#include "world/entities/poi_lists.h"

#include <cstring>
#include <memory>

#include "platform/log.h"
#include "world/entities/points_of_interest.h"

namespace {

struct Store {
  POIList lists[CPOIStore::kListCapacity];
  bool listUsed[CPOIStore::kListCapacity] = {};
  std::unique_ptr<CStaticPOI> pois[CPOIStore::kPoiCapacity];
  int16_t next[CPOIStore::kPoiCapacity] = {};
  int32_t current = -1;
};

Store& S() {
  static Store* s = new Store;
  return *s;
}

void FreeChain(uint16_t first) {
  Store& s = S();
  int32_t i = first == POIList::kNone ? -1 : first;
  // A chain can hold each POI once: the bound stops a corrupt link.
  for (int32_t guard = 0; i >= 0 && i < CPOIStore::kPoiCapacity && guard < CPOIStore::kPoiCapacity;
       ++guard) {
    const int32_t after = s.next[i];
    s.pois[i].reset();
    s.next[i] = -1;
    i = after;
  }
}

}  // namespace

POIList* CPOIStore::AddList(int32_t ipl, HashID nameKey, uint32_t value, uint8_t datTag) {
  Store& s = S();
  s.current = -1;
  for (int32_t i = 0; i < kListCapacity; ++i) {
    if (s.listUsed[i]) continue;
    s.listUsed[i] = true;
    s.lists[i] = POIList{ipl, nameKey, value, datTag, POIList::kNone};
    s.current = i;
    return &s.lists[i];
  }
  plat::Log("CPOIStore: all %d POI lists are taken; list of IPL %d refused", kListCapacity, ipl);
  return nullptr;
}

CStaticPOI* CPOIStore::AddPoi() {
  Store& s = S();
  if (s.current < 0) return nullptr;
  int32_t slot = -1;
  for (int32_t i = 0; i < kPoiCapacity && slot < 0; ++i)
    if (!s.pois[i]) slot = i;
  if (slot < 0) {
    plat::Log("CPOIStore: all %d POIs are taken; POI refused", kPoiCapacity);
    return nullptr;
  }
  s.pois[slot] = std::make_unique<CStaticPOI>();
  s.next[slot] = -2;
  POIList& list = s.lists[s.current];
  if (list.firstPoi == POIList::kNone) {
    list.firstPoi = static_cast<uint16_t>(slot);
  } else {
    int32_t last = list.firstPoi;
    while (s.next[last] >= 0) last = s.next[last];
    s.next[last] = static_cast<int16_t>(slot);
  }
  return s.pois[slot].get();
}

void CPOIStore::DeleteLists(int32_t ipl) {
  Store& s = S();
  for (int32_t i = 0; i < kListCapacity; ++i) {
    if (!s.listUsed[i] || s.lists[i].ipl != ipl) continue;
    FreeChain(s.lists[i].firstPoi);
    s.listUsed[i] = false;
    s.lists[i] = POIList{};
    if (s.current == i) s.current = -1;
  }
}

int32_t CPOIStore::GetListCount() {
  int32_t n = 0;
  for (bool used : S().listUsed) n += used ? 1 : 0;
  return n;
}

int32_t CPOIStore::GetPoiCount() {
  int32_t n = 0;
  for (const auto& p : S().pois) n += p ? 1 : 0;
  return n;
}

POIList* CPOIStore::GetList(int32_t index) {
  if (index < 0 || index >= kListCapacity || !S().listUsed[index]) return nullptr;
  return &S().lists[index];
}

CStaticPOI* CPOIStore::GetPoi(int32_t index) {
  if (index < 0 || index >= kPoiCapacity) return nullptr;
  return S().pois[index].get();
}

int32_t CPOIStore::NextPoi(int32_t index) {
  if (index < 0 || index >= kPoiCapacity || !S().pois[index]) return -1;
  const int32_t n = S().next[index];
  return n >= 0 ? n : -1;
}

void CPOIStore::ResetState() {
  Store& s = S();
  for (auto& p : s.pois) p.reset();
  for (int16_t& n : s.next) n = -1;
  for (int32_t i = 0; i < kListCapacity; ++i) {
    s.listUsed[i] = false;
    s.lists[i] = POIList{};
  }
  s.current = -1;
}

int32_t POISexFromName(const char* name) {
  static const char* const kNames[] = {"Both", "Male", "Female"};
  for (int32_t i = 0; name && i < 3; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return i;
  return -1;
}

int32_t POITypeFromName(const char* name) {
  static const char* const kNames[] = {
      "Sitting_Spot", "Spectator",     "Hang_Out", "Scenario",      "Brawl",          "Couple",
      "Harassment",   "Wall",          "Dorm",     "Back_Alley",    "School_Grounds", "Bathroom",
      "Vandalism",    "Sitting_Event", "Store",    "Specific_Event"};
  for (int32_t i = 0; name && i < 16; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return i;
  return -1;
}
