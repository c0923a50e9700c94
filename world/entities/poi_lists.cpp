/*
 * Keeps points of interest in fixed slot arrays and groups them into lists. A list holds the slot
 * of its first POI, and a parallel array of links strings the rest together. AddList makes its
 * list current and AddPoi appends to the current one, so a list must be filled before the next is
 * added. LoadDatLists drives both from a text archive, while DeleteLists and DeleteDatLists free
 * whole chains and leave their slots for reuse. The store owns the POIs, so pointers handed out
 * die with their list.
 */
#include "world/entities/poi_lists.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/core/text_archive.h"
#include "platform/log.h"
#include "services/ped_service.h"
#include "world/entities/points_of_interest.h"

namespace {

struct Store {
  POIList lists[CPOIStore::kListCapacity];
  bool listUsed[CPOIStore::kListCapacity] = {};
  std::unique_ptr<CStaticPOI> pois[CPOIStore::kPoiCapacity];
  // Slot of the following POI in the same list; any negative value ends the chain.
  int16_t next[CPOIStore::kPoiCapacity] = {};
  int32_t current = -1;
  // No POI lies at or above this slot.
  int32_t slotEnd = 0;
  int32_t listEnd = 0;
};

// Built on first use and never deleted, so no destructor runs over it at exit.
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
    // The link is read before the slot is cleared, since it is the only way to the rest of the
    // chain.
    const int32_t after = s.next[i];
    if (s.pois[i]) s.pois[i]->SetActive(false);
    s.pois[i].reset();
    s.next[i] = -1;
    i = after;
  }
}

}  // namespace

POIList* CPOIStore::AddList(int32_t ipl, HashID nameKey, uint32_t value, uint8_t datTag) {
  Store& s = S();
  // Cleared first so that a refused list leaves none current; AddPoi then turns its POIs away
  // instead of adding them to the list before.
  s.current = -1;
  for (int32_t i = 0; i < kListCapacity; ++i) {
    if (s.listUsed[i]) continue;
    s.listUsed[i] = true;
    s.lists[i] = POIList{ipl, nameKey, value, datTag, POIList::kNone};
    s.listEnd = std::max(s.listEnd, i + 1);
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
  s.slotEnd = std::max(s.slotEnd, slot + 1);
  // Marks the end of the chain. A slot never used before holds 0, which would read as a link to
  // POI 0.
  s.next[slot] = -2;
  POIList& list = s.lists[s.current];
  if (list.firstPoi == POIList::kNone) {
    list.firstPoi = static_cast<uint16_t>(slot);
  } else {
    // The walk to the end keeps POIs in the order added: slots 3, 7 and 9 give firstPoi 3, next[3]
    // = 7, next[7] = 9 and next[9] = -2.
    int32_t last = list.firstPoi;
    while (s.next[last] >= 0) last = s.next[last];
    s.next[last] = static_cast<int16_t>(slot);
  }
  return s.pois[slot].get();
}

// Lists read by LoadDatLists carry IPL -1, so passing -1 removes all of them whatever their tag or
// owner.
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

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

// A name of one of the tables: empty keeps the default, an unknown one is -1.
bool ReadNamed(Archive& a, const char* key, int32_t* out, int32_t (*lookup)(const char*)) {
  char name[64] = {};
  if (!a.ReadString(name, sizeof name, key)) return false;
  if (name[0]) *out = lookup(name);
  return true;
}

int32_t FactionFromName(const char* name) { return svc::Peds().FindFaction(name); }

// False when not one of the POI's lines was there: the list has run out.
bool ReadDatPoi(Archive& a, CStaticPOI& poi) {
  bool any = ReadNamed(a, "GENDER", &poi.gender, POISexFromName);
  char name[33] = {};
  if (a.ReadString(name, sizeof name, "NAME")) {
    any = true;
    if (name[0]) poi.nameKey = ComputeNameHash(name);
  }
  // `|=` evaluates its right side even when `any` is already true, so the key is still read; `||`
  // would skip it.
  any |= ReadNamed(a, "TYPE", &poi.type, POITypeFromName);
  any |= ReadNamed(a, "PEDTYPE", &poi.pedType, FactionFromName);
  int32_t max = 0;
  if (a.ReadInt(&max, "MAX")) {
    any = true;
    // Clamped to fit int8_t: 200 becomes 127 and -3 becomes 0.
    poi.maximum = static_cast<int8_t>(max < 0 ? 0 : (max > 127 ? 127 : max));
  }
  CVector at;
  if (a.ReadVector(&at, "POIPOINT")) {
    any = true;
    poi.SetPosition(at);
  }
  CVector ypr;
  if (a.ReadVector(&ypr, "YAWPITCHROLL")) {
    any = true;
    // Only the first of the three angles is used; 90 becomes about 1.571 radians.
    poi.facing = ypr.x * kDegreesToRadians;
    poi.SetHeading(poi.facing);
  }
  struct PeriodKey {
    const char* key;
    int32_t first, last;
  };
  static constexpr PeriodKey kPeriods[] = {
      {"MORNING", 0, 1},     {"EARLYCLASS", 2, 2}, {"LUNCH", 3, 4},         {"LATECLASS", 5, 5},
      {"AFTERNOON", 6, 6},   {"EVENING", 7, 7},    {"SLIGHTLYTIRED", 8, 8}, {"TIRED", 9, 9},
      {"MORETIRED", 10, 10}, {"TOOTIRED", 11, 11}};
  for (const PeriodKey& k : kPeriods) {
    bool on = false;
    if (!a.ReadBool(&on, k.key)) continue;
    any = true;
    // One key can cover several periods: LUNCH sets 3 and 4. An absent key leaves its periods as
    // they were.
    for (int32_t p = k.first; p <= k.last; ++p) poi.periods[p] = on;
  }
  any |= a.ReadBool(&poi.useRadius, "USERADIUS");
  any |= a.ReadFloat(&poi.radius, "RADIUS");
  any |= a.ReadBool(&poi.ignorePopulation, "IGNOREPOPULATION");
  int32_t limit = 0;
  if (a.ReadInt(&limit, "OVERRIDELIMIT")) {
    any = true;
    poi.overrideLimit = static_cast<uint8_t>(limit & 0xFF);
  }
  return any;
}

// One "POI" object: the list and its POIs.
class DatListReader : public IArchivable {
 public:
  DatListReader(uint8_t tag, int32_t owner) : tag_(tag), owner_(owner) {}
  void Load(Archive& a) override {
    char name[33] = {};
    a.ReadString(name, sizeof name, "NAME");
    int32_t area = 0;
    a.ReadInt(&area, "AREACODE");
    POIList* list = CPOIStore::AddList(-1, ComputeNameHash(name), 0, tag_);
    if (list) {
      list->areaCode = area;
      list->owner = owner_;
      index_ = S().current;
    }
    int32_t count = 0;
    if (!a.ReadInt(&count, "NPOIPOINTS") || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
      // Reading into a scratch POI means the failed read that ends a list takes no slot, and a
      // fresh one each pass carries nothing over from the POI before.
      CStaticPOI scratch;
      // A full store: the POI's lines are read and dropped.
      if (!ReadDatPoi(a, scratch)) {
        // A count past the POIs there are (a huge one would spin here) ends the list.
        plat::Log("world data: POI list \"%s\" holds %d of its %d POIs", name, i, count);
        return;
      }
      if (CStaticPOI* poi = list ? CPOIStore::AddPoi() : nullptr) poi->CopySettingsFrom(scratch);
    }
  }
  void Save(Archive&) override {}
  int32_t index_ = -1;

 private:
  uint8_t tag_;
  int32_t owner_;
};

}  // namespace

void CPOIStore::LoadDatLists(Archive& archive, int32_t count, uint8_t tag, int32_t owner) {
  for (int32_t i = 0; i < count; ++i) {
    DatListReader reader(tag, owner);
    if (!archive.LoadObject(&reader, "POI")) {
      plat::Log("world data: POI list %d of %d missing; the rest is not read", i, count);
      return;
    }
    Store& s = S();
    // A list that got no POIs gives its slot back. index_ is still -1 when AddList refused the
    // list.
    if (reader.index_ >= 0 && s.lists[reader.index_].firstPoi == POIList::kNone) {
      s.listUsed[reader.index_] = false;
      s.lists[reader.index_] = POIList{};
      if (s.current == reader.index_) s.current = -1;
    }
  }
}

void CPOIStore::DeleteDatLists(uint8_t tag, bool all, int32_t owner) {
  Store& s = S();
  for (int32_t i = 0; i < kListCapacity; ++i) {
    POIList& l = s.lists[i];
    // `all` lifts the owner test but not the tag test.
    if (!s.listUsed[i] || l.ipl != -1 || l.datTag != tag || (!all && l.owner != owner)) continue;
    FreeChain(l.firstPoi);
    s.listUsed[i] = false;
    l = POIList{};
    if (s.current == i) s.current = -1;
  }
}

int32_t CPOIStore::IndexOf(const CPOI* poi) {
  // Without this test a null pointer would match the first empty slot.
  if (!poi) return -1;
  Store& s = S();
  for (int32_t i = 0; i < kPoiCapacity; ++i)
    if (s.pois[i].get() == poi) return i;
  return -1;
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

// An upper bound for loops over GetPoi: deletions do not lower it, and slots below it can be
// empty.
int32_t CPOIStore::PoiSlotEnd() { return S().slotEnd; }
int32_t CPOIStore::ListSlotEnd() { return S().listEnd; }

CStaticPOI* CPOIStore::GetPoi(int32_t index) {
  if (index < 0 || index >= kPoiCapacity) return nullptr;
  return S().pois[index].get();
}

int32_t CPOIStore::NextPoi(int32_t index) {
  if (index < 0 || index >= kPoiCapacity || !S().pois[index]) return -1;
  const int32_t n = S().next[index];
  // Folds the -2 end mark into the same -1 that a bad index gives.
  return n >= 0 ? n : -1;
}

// The one place where slotEnd and listEnd drop back to 0.
void CPOIStore::ResetState() {
  Store& s = S();
  for (auto& p : s.pois) p.reset();
  for (int16_t& n : s.next) n = -1;
  for (int32_t i = 0; i < kListCapacity; ++i) {
    s.listUsed[i] = false;
    s.lists[i] = POIList{};
  }
  s.current = -1;
  s.slotEnd = 0;
  s.listEnd = 0;
}

// The position in the table is the value stored in the POI, so the order matters. The match is
// exact, case included: "Female" gives 2 and "female" gives -1.
int32_t POISexFromName(const char* name) {
  static const char* const kNames[] = {"Both", "Male", "Female"};
  for (int32_t i = 0; name && i < 3; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return i;
  return -1;
}

// The bound of 16 must follow the table's length. Sitting_Spot is 0, Dorm 8 and Specific_Event 15;
// a null name gives -1.
int32_t POITypeFromName(const char* name) {
  static const char* const kNames[] = {
      "Sitting_Spot", "Spectator",     "Hang_Out", "Scenario",      "Brawl",          "Couple",
      "Harassment",   "Wall",          "Dorm",     "Back_Alley",    "School_Grounds", "Bathroom",
      "Vandalism",    "Sitting_Event", "Store",    "Specific_Event"};
  for (int32_t i = 0; name && i < 16; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return i;
  return -1;
}
