#pragma once
// The placed points of interest: named lists of static POIs read from the
// placement files, each list and POI tagged with the IPL slot that made it so
// the slot's removal takes them again. POIs of a list are chained through a
// 16-bit next-index array (-2 ends a chain).
#include <cstdint>

#include "app/core/name_hash.h"

class Archive;
class CPOI;
class CStaticPOI;

struct POIList {
  static constexpr uint16_t kNone = 0xFFFF;
  static constexpr int32_t kNoDat = -2;

  int32_t ipl = -1;  // -1: read from a world data file
  HashID nameKey = 0;
  uint32_t value = 0;
  uint8_t datTag = 0;
  uint16_t firstPoi = kNone;
  int32_t areaCode = 0;
  int32_t owner = kNoDat;  // the script current when a world data file loaded it
};

class CPOIStore {
 public:
  static constexpr int32_t kListCapacity = 250;
  static constexpr int32_t kPoiCapacity = 490;

  // A new list that later POIs join; null (logged) when all lists are taken.
  static POIList* AddList(int32_t ipl, HashID nameKey, uint32_t value, uint8_t datTag);
  // A new POI at the end of the current list; null (logged) when there is no
  // current list or every POI is taken.
  static CStaticPOI* AddPoi();
  // Every list of the IPL and its POIs.
  static void DeleteLists(int32_t ipl);
  // `count` "POI" objects of a world data file, each a list; a list left
  // with no POI is dropped again.
  static void LoadDatLists(Archive& archive, int32_t count, uint8_t tag, int32_t owner);
  // The world data file's lists (the owner's only, unless `all`), each POI
  // switched off first.
  static void DeleteDatLists(uint8_t tag, bool all, int32_t owner);
  // The store's index of the POI; -1 when it holds none such.
  static int32_t IndexOf(const CPOI* poi);

  static int32_t GetListCount();
  static int32_t GetPoiCount();
  static POIList* GetList(int32_t index);  // null for a free or bad index
  static CStaticPOI* GetPoi(int32_t index);
  // One past the highest slot a POI has taken since the last reset: a walk
  // over every POI can stop there.
  static int32_t PoiSlotEnd();
  // The same for the lists: no list lies at or above it.
  static int32_t ListSlotEnd();
  // The POI after `index` in its list, -1 at the end.
  static int32_t NextPoi(int32_t index);

  static void ResetState();
};

// Sex and type names of the placement files: -1 when unknown.
int32_t POISexFromName(const char* name);
int32_t POITypeFromName(const char* name);
