/*
 * Holds the sector grid and turns world coordinates into sector indices and ranges. It also links
 * and unlinks the pool nodes that make up the sector lists, and runs the stamp by which a walk
 * tells entities it has already met. A walk calls AdvanceQueryStamp once, then StampEntity for
 * each entity found.
 */
#include "world/entities/sectors.h"

#include <cmath>

#include "platform/log.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/entities/sector_walk.h"
#include "world/entities/world.h"

uint16_t sectors_detail::g_queryStamp = 0;

namespace {
CSector g_sectors[kSectorCount];
// An alias, so the inline walk helpers and the functions here share one stamp.
uint16_t& g_queryStamp = sectors_detail::g_queryStamp;
}  // namespace

int32_t GetSectorIndexUnclamped(float c) {
  float f = c / kSectorSize + 18.0f;
  // NaN fails both comparisons below, and converting it to an integer is undefined, so it is
  // answered first.
  if (std::isnan(f)) return -1000;
  if (f < -1000.0f) f = -1000.0f;
  if (f > 1000.0f) f = 1000.0f;
  // Coordinate -900 gives 0, 0 gives 18 and 899 gives 35. Truncation also puts -920, at -0.4, into
  // sector 0.
  return static_cast<int32_t>(f);
}

bool GetSectorRange(const CRect& rect, SectorRange& out) {
  if (std::isnan(rect.left) || std::isnan(rect.right) || std::isnan(rect.top) ||
      std::isnan(rect.bottom))
    return false;
  int32_t x0 = GetSectorIndexUnclamped(rect.left);
  int32_t y0 = GetSectorIndexUnclamped(rect.bottom);
  int32_t x1 = GetSectorIndexUnclamped(rect.right);
  int32_t y1 = GetSectorIndexUnclamped(rect.top);
  // Low ends are raised only and high ends lowered only, so a rectangle off the grid comes out
  // inverted: a left edge at 900 gives x0 = 36 against x1 = 35, and the result is false.
  out.x0 = x0 < 0 ? 0 : x0;
  out.y0 = y0 < 0 ? 0 : y0;
  out.x1 = x1 > kSectorsX - 1 ? kSectorsX - 1 : x1;
  out.y1 = y1 > kSectorsY - 1 ? kSectorsY - 1 : y1;
  return out.x1 >= out.x0 && out.y1 >= out.y0;
}

CSector* GetSector(int32_t x, int32_t y) { return &g_sectors[y * kSectorsX + x]; }

CSector* GetSectorByIndex(int32_t index) {
  return index >= 0 && index < kSectorCount ? &g_sectors[index] : nullptr;
}

void PushPtrNode(PtrNode* node, PtrNode*& head) {
  // Links are stored as indices from PtrNodeBase, so the node and the head must both come from
  // that storage.
  node->SetNextIndex(head ? static_cast<uint32_t>(head - PtrNodeBase) : PtrNode::kEndIndex);
  head = node;
}

void UnlinkSectorNodes(EntryInfoNode*& chain) {
  EntryInfoNode* n = chain;
  chain = nullptr;
  while (n) {
    // Read before the record is deleted. The node likewise leaves its list before it returns to
    // the pool.
    EntryInfoNode* next = n->next;
    RemovePtrNode(n->node, *n->listHead);
    DeletePtrNode(n->node);
    CPools::DeleteEntryInfoNode(n);
    n = next;
  }
}

bool GetEntityRef(const CEntity* entity, uint32_t& out) {
  int32_t kind = -1, slot = -1;
  CPools::GetEntityPoolSlot(entity, kind, slot);
  if (kind < 0 || slot < 0) {
    plat::Log("world: entity %p of type %d lives in no entity pool; not linked",
              static_cast<const void*>(entity), entity ? entity->GetType() : -1);
    return false;
  }
  out = MakeEntityRef(kind, slot);
  return true;
}

uint16_t AdvanceQueryStamp() {
  // Stamps from long ago could match again after a wrap, hence the clearing; restarting at 1 keeps
  // 0 out of the stamps given here.
  if (g_queryStamp == 0xFFFF) {
    CWorld::ClearQueryStamps();
    g_queryStamp = 1;
  } else {
    ++g_queryStamp;
  }
  return g_queryStamp;
}

uint16_t GetQueryStamp() { return g_queryStamp; }
void SetQueryStamp(uint16_t stamp) { g_queryStamp = stamp; }

void ResetSectors() {
  for (CSector& s : g_sectors) s = CSector{};
  g_queryStamp = 0;
}

bool StampEntity(CEntity* entity) {
  if (entity->scanStamp == g_queryStamp) return false;
  entity->scanStamp = g_queryStamp;
  return true;
}
