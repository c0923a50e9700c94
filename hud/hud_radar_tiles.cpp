#include <algorithm>

#include "gameplay/chapter_info.h"
#include "hud/hud_radar.h"
#include "platform/call_record.h"
#include "render/objects/txd_store.h"
#include "world/streaming/streaming.h"

namespace {
constexpr uint8_t kTileStreamFlags = 13;
constexpr int32_t kWinterSeason = 2;

int32_t SlotAt(const std::vector<int32_t>& table, size_t i) {
  return i < table.size() ? table[i] : -1;
}
}  // namespace

int32_t HUDRadar::TileDictionarySlot(int32_t index, bool interior) const {
  if (index < 0) return -1;
  if (interior) return SlotAt(tileSlots, size_t(index));
  return SlotAt(winter ? winterSlots : exteriorSlots, size_t(index) / 2);
}

TexDictionary* HUDRadar::GetTileDictionary(int32_t index, bool interior) const {
  const int32_t slot = TileDictionarySlot(index, interior);
  if (slot < 0 || !CTxdStore::IsLoaded(slot)) return nullptr;
  return CTxdStore::GetDictionary(slot);
}

void HUDRadar::RequestTile(int32_t column, int32_t row) {
  column = std::clamp(column, 0, tileCount - 1);
  row = std::clamp(row, 0, tileCount - 1);
  bool interior = false;
  if (viewMode != 0) {
    if (column < 7 || row < 2 || row > 18) return;
  } else {
    interior = currentLevel != 0;
  }
  const int32_t slot = TileDictionarySlot(column + tileCount * row, interior);
  if (slot >= 0) CStreaming::RequestTxd(slot, kTileStreamFlags);
}

void HUDRadar::ReleaseTile(int32_t column, int32_t row) {
  if (column < 0 || row < 0 || column >= tileCount || row >= tileCount) return;
  const bool interior = viewMode == 0 && currentLevel != 0;
  const int32_t slot = TileDictionarySlot(column + tileCount * row, interior);
  if (slot >= 0 && CTxdStore::IsLoaded(slot)) CStreaming::RemoveTxd(slot);
}

void HUDRadar::StreamTilesAround(int32_t column, int32_t row) {
  int32_t radius = 1;
  if (viewMode != 0) radius = int32_t(640.0f / std::max(mapScaleX, 1e-3f) * 0.5f + 3.0f);
  const bool outdoorHud = viewMode == 0 && currentLevel == 0;
  // What ReleaseTile does, with its tile table chosen once: most tiles are
  // let go every frame and few are loaded.
  const bool interior = viewMode == 0 && currentLevel != 0;
  const std::vector<int32_t>& table = interior ? tileSlots : winter ? winterSlots : exteriorSlots;
  const std::vector<uint32_t>& named = interior ? namedTileSlots
                                       : winter ? namedWinterSlots
                                                : namedExteriorSlots;
  // Two outdoor tiles share a slot.
  const int shift = interior ? 0 : 1;
  // Read once: letting a dictionary go or asking for one leaves the radar's
  // tables as they are.
  const int32_t count = tileCount;
  if (count <= 0) return;
  const int32_t* slots = table.data();
  const size_t size = table.size();
  // The named places, taken in order as the tiles go.
  const uint32_t* nextNamed = named.data();
  const uint32_t* const namedEnd = nextNamed + named.size();
  // Lets go of the tiles first..last (row by row, column by column) that
  // hold a slot, as a walk of each would: a slot two of them share is asked
  // again only while it is still loaded. Only named places can hold one.
  const auto release = [&](size_t first, size_t last) {
    const size_t end = std::min((last >> shift) + 1, size);
    // A place's tiles may lie on both sides of a place just walked.
    const size_t from = first >> shift;
    while (nextNamed != named.data() && nextNamed[-1] >= from) --nextNamed;
    while (nextNamed != namedEnd && *nextNamed < from) ++nextNamed;
    for (; nextNamed != namedEnd && *nextNamed < end; ++nextNamed) {
      const size_t i = *nextNamed;
      const int32_t slot = slots[i];
      const size_t tiles = shift ? std::min(last, 2 * i + 1) - std::max(first, 2 * i) + 1 : 1;
      for (size_t t = 0; t < tiles && CTxdStore::IsLoaded(slot); ++t) CStreaming::RemoveTxd(slot);
    }
  };
  const size_t width = size_t(count);
  // The rows far from the tile only let go, so each run of them is one walk.
  // Wide, as a far tile or a huge radius must not wrap the bounds.
  const int64_t last = count - 1;
  const auto nearFirst = int32_t(std::max<int64_t>(int64_t(row) - radius, 0));
  const auto nearLast = int32_t(std::min<int64_t>(int64_t(row) + radius, last));
  if (nearFirst > nearLast) {
    release(0, width * width - 1);
    return;
  }
  if (nearFirst > 0) release(0, width * size_t(nearFirst) - 1);
  // Past the columns asked for and those kept, a near row only lets go too.
  for (int32_t r = nearFirst; r <= nearLast; ++r) {
    const bool keptRow = outdoorHud && std::abs(r - row) <= 1;
    const int32_t reach = keptRow ? std::max(radius, 2) : radius;
    const auto lo = int32_t(std::max<int64_t>(int64_t(column) - reach, 0));
    const auto hi = int32_t(std::min<int64_t>(int64_t(column) + reach, last));
    const size_t first = width * size_t(r);
    if (lo > hi) {
      release(first, first + width - 1);
      continue;
    }
    if (lo > 0) release(first, first + size_t(lo) - 1);
    for (int32_t c = lo; c <= hi; ++c) {
      const int32_t dc = std::abs(c - column);
      if (dc <= radius) {
        RequestTile(c, r);
        continue;
      }
      // Kept as they are: a step sideways brings them back at once.
      if (keptRow && dc == 2) continue;
      const size_t i = (first + size_t(c)) >> shift;
      if (i >= size) continue;
      const int32_t slot = slots[i];
      if (slot >= 0 && CTxdStore::IsLoaded(slot)) CStreaming::RemoveTxd(slot);
    }
    if (hi < count - 1) release(first + size_t(hi) + 1, first + width - 1);
  }
  if (nearLast < count - 1) release(width * size_t(nearLast + 1), width * width - 1);
}

void HUDRadar::PreloadTilesAt(float x, float y, float z) {
  currentLevel = GetLevel(x, y, z);
  StreamTilesAround(TileColumn(x), TileRow(y));
}

void HUDRadar::ReleaseAllTiles() {
  for (int32_t slot : tileSlots)
    if (slot >= 0 && CTxdStore::IsLoaded(slot)) CStreaming::RemoveTxd(slot);
  for (int32_t slot : winter ? winterSlots : exteriorSlots)
    if (slot >= 0 && CTxdStore::IsLoaded(slot)) CStreaming::RemoveTxd(slot);
}

void HUDRadar::OnSeasonChange() {
  ReleaseAllTiles();
  winter = CChapterInfo::GetSeason() == kWinterSeason;
}
