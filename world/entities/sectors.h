#pragma once
// The 36 x 36 grid of 50-unit sectors over -900..900, each with five lists
// of entity references, and the 16-bit query stamp that lets a walk over
// several sectors visit each entity once.
#include <cstdint>

#include "app/core/rect.h"
#include "world/entities/ptr_node.h"

class CEntity;

constexpr int32_t kSectorsX = 36;
constexpr int32_t kSectorsY = 36;
constexpr int32_t kSectorCount = kSectorsX * kSectorsY;
constexpr float kSectorSize = 50.0f;
constexpr float kWorldHalfSize = 900.0f;

// Record order of the lists.
enum SectorList : int32_t {
  kSectorListBuildings = 0,
  kSectorListObjects = 1,
  kSectorListVehicles = 2,
  kSectorListPeds = 3,
  kSectorListDummies = 4,
};
constexpr int32_t kSectorListCount = 5;

// Query flags selecting lists.
enum WorldListFlag : uint32_t {
  kWorldListBuildings = 0x1,
  kWorldListVehicles = 0x2,
  kWorldListPeds = 0x4,
  kWorldListObjects = 0x8,
  kWorldListDummies = 0x10,
};
// Walk order of the lists of one sector, with their flags.
inline constexpr struct {
  SectorList list;
  uint32_t flag;
} kSectorWalkOrder[kSectorListCount] = {
    {kSectorListBuildings, kWorldListBuildings}, {kSectorListVehicles, kWorldListVehicles},
    {kSectorListPeds, kWorldListPeds},           {kSectorListObjects, kWorldListObjects},
    {kSectorListDummies, kWorldListDummies},
};

class CSector {
 public:
  PtrNode* lists[kSectorListCount] = {};
  // The list an entity of that type goes into.
  PtrNode** ListForType(uint8_t type);
};

// Inclusive sector index range.
struct SectorRange {
  int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// Sector index of a coordinate, truncated toward zero and not clamped:
// (int)(c / 50 + 18), with values far outside (and NaN) held to +-1000.
int32_t GetSectorIndexUnclamped(float c);
// The sectors a rectangle touches, clamped to the grid; false when it
// touches none (beyond the grid, inside out, or NaN).
bool GetSectorRange(const CRect& rect, SectorRange& out);
// Sector (x, y); x and y must lie in 0..35.
CSector* GetSector(int32_t x, int32_t y);
CSector* GetSectorByIndex(int32_t index);

// Pushes `node` at the front of the list.
void PushPtrNode(PtrNode* node, PtrNode*& head);
// Takes every sector node of an entity's record chain off its list and
// returns the nodes and records to their pools; the chain is left empty.
void UnlinkSectorNodes(EntryInfoNode*& chain);
// The entity a node refers to; null (logged) when its pool slot is free.
CEntity* GetPtrNodeEntity(const PtrNode* node);
// The EntityRef of an entity that lives in an entity pool; false (logged)
// when it does not.
bool GetEntityRef(const CEntity* entity, uint32_t& out);

// Query stamp protocol: a walk first advances the stamp (0xFFFF clears every
// entity's stamp and restarts at 1), then visits an entity only when its
// stamp differs, writing the stamp into it.
uint16_t AdvanceQueryStamp();
uint16_t GetQueryStamp();
void SetQueryStamp(uint16_t stamp);
// Every sector list empty and the stamp back at 0 (the state reset; the
// nodes are the pools' to free).
void ResetSectors();
// True the first time the current walk meets the entity.
bool StampEntity(CEntity* entity);
