/*
 * Keeps the player's carried item counts in one array whose slots follow a consecutive range of
 * model numbers, and writes them to and reads them from a fixed-size save section. SetItemRange
 * has to run first, since it sets which model slot 0 stands for and zeroes every count; until then
 * the range is empty and lookups find nothing. The item calls accept a slot or a model number, cap
 * what they store and report changes to the HUD. GetCount and SetCount take a model only and touch
 * the raw value, with no cap and no message.
 */
#include "gameplay/player_items.h"

#include <algorithm>
#include <cstring>

#include "gameplay/stats.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/hud_service.h"
#include "services/pickup_facts.h"
#include "services/ped_service.h"
#include "world/models/model_info.h"

namespace {
struct State {
  int32_t firstModel = 0;
  int32_t count = 0;
  uint32_t counts[kPlayerItemsCapacity] = {};
  void Reset() { *this = State{}; }
};
State g_state;

// Low byte first whatever the host's byte order, so 396 is stored as 8C 01 00 00.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The subtraction is done in 64 bits so that extreme model numbers can't overflow. Unlike SlotOf,
// this covers the whole range, including slots past the saved ones.
int32_t IndexOf(int32_t model) {
  const int64_t i = int64_t(model) - int64_t(g_state.firstModel);
  return i >= 0 && i < g_state.count ? static_cast<int32_t>(i) : -1;
}
// The slots the rules address: the range, never past the 80 a save holds.
int32_t Slots() { return std::min(g_state.count, kPlayerItemsSavedCounts); }
// Numbers below 80 are taken as slots, larger ones as models. With a first model of 500 and 10
// items, both 3 and 503 give slot 3. A larger number outside the range falls back to slot 0, and
// -1 comes back for it only when the range is empty.
int32_t SlotOf(int32_t item) {
  if (item < kPlayerItemsSavedCounts) return item >= 0 && item < Slots() ? item : -1;
  const int64_t slot = int64_t(item) - g_state.firstModel;
  return slot >= 0 && slot < Slots() ? static_cast<int32_t>(slot) : (Slots() > 0 ? 0 : -1);
}
int32_t Count(int32_t slot) { return static_cast<int32_t>(g_state.counts[slot]); }
// A negative maximum means no cap. With a maximum of 10, a count of 12 becomes 10 and -3 becomes
// 0.
int32_t Limit(int32_t model, int64_t count) {
  const int32_t maximum = svc::ActionTrees().MaxCarried(model);
  float f = static_cast<float>(count);
  if (maximum >= 0 && f > static_cast<float>(maximum)) f = static_cast<float>(maximum);
  if (f < 0.0f) f = 0.0f;
  return static_cast<int32_t>(f);
}
bool IsModel(int32_t model, const char* name) {
  return model == CModelInfo::GetModelIndexByName(name);
}
constexpr int32_t kStatChocolates = 37, kStatFlowers = 39, kStatTickets = 230;
}  // namespace

// Returns the count after the call, or 0 when no slot matches. The statistics grow by the full
// amount asked for, even if the cap then keeps part of it out of the count.
int32_t CPlayerItems::AddItem(int32_t item, int32_t amount, bool notify, bool force) {
  const int32_t slot = SlotOf(item);
  if (slot < 0) return 0;
  const int32_t model = g_state.firstModel + slot;
  const int32_t old = Count(slot);
  if (IsModel(model, "ChocBox"))
    CStats::IncrementStat(kStatChocolates, amount);
  else if (IsModel(model, "FlowerGift"))
    CStats::IncrementStat(kStatFlowers, amount);
  else if (IsModel(model, "ticket"))
    CStats::IncrementStat(kStatTickets, amount);
  else if (IsModel(model, "BigSoda")) {
    // Drunk at once: the count never changes.
    if (svc::Peds().PlayerPhysicalState() != 0) svc::Peds().PlayerDrinksSoda();
    svc::Hud().InventoryMessage(model, 0, 1, false);
    return old;
  }
  // Summed in 64 bits, so the addition can't wrap before Limit cuts it down.
  const int32_t next = Limit(model, int64_t(old) + amount);
  g_state.counts[slot] = static_cast<uint32_t>(next);
  if (notify) svc::Hud().InventoryMessage(model, old, next, force);
  return next;
}

void CPlayerItems::SetItemCount(int32_t item, int32_t count) {
  const int32_t slot = SlotOf(item);
  if (slot < 0) return;
  const int32_t model = g_state.firstModel + slot;
  const int32_t old = Count(slot);
  const int32_t next = Limit(model, count);
  g_state.counts[slot] = static_cast<uint32_t>(next);
  svc::Hud().InventoryMessage(model, old, next, false);
}

int32_t CPlayerItems::GetItemCount(int32_t item) {
  const int32_t slot = SlotOf(item);
  return slot < 0 ? 0 : Count(slot);
}

void CPlayerItems::RemoveOneItem(int32_t item) {
  const int32_t slot = SlotOf(item);
  if (slot < 0 || Count(slot) <= 0) return;
  const int32_t old = Count(slot);
  g_state.counts[slot] = static_cast<uint32_t>(old - 1);
  svc::Hud().InventoryMessage(g_state.firstModel + slot, old, old - 1, false);
}

bool CPlayerItems::HasItem(int32_t item) { return GetItemCount(item) > 0; }

// Gives the lowest held slot of that type, not a model number; being below 80, it can be passed
// straight to the other item calls.
int32_t CPlayerItems::FindItemOfType(int32_t type) {
  for (int32_t slot = 0; slot < Slots(); ++slot) {
    if (Count(slot) <= 0) continue;
    PickupModelFacts facts;
    if (svc::ActionTrees().PickupModel(g_state.firstModel + slot, &facts) && facts.itemType == type)
      return slot;
  }
  return -1;
}

void CPlayerItems::SetItemRange(int32_t firstModel, int32_t lastModel) {
  g_state.firstModel = firstModel;
  // Both ends count: 500 to 509 gives 10. A last model below the first gives an empty range.
  const int64_t span = int64_t(lastModel) - int64_t(firstModel) + 1;
  g_state.count = static_cast<int32_t>(std::clamp<int64_t>(span, 0, kPlayerItemsCapacity));
  // Clears the whole array, not just the new range, because a slot now stands for another model.
  std::fill(std::begin(g_state.counts), std::end(g_state.counts), 0u);
}
int32_t CPlayerItems::FirstItemModel() { return g_state.firstModel; }
int32_t CPlayerItems::ItemRangeCount() { return g_state.count; }
bool CPlayerItems::IsItemModel(int32_t model) { return IndexOf(model) >= 0; }
uint32_t CPlayerItems::GetCount(int32_t model) {
  const int32_t i = IndexOf(model);
  return i >= 0 ? g_state.counts[i] : 0u;
}
void CPlayerItems::SetCount(int32_t model, uint32_t count) {
  const int32_t i = IndexOf(model);
  if (i >= 0) g_state.counts[i] = count;
}
void CPlayerItems::ClearItemCounts() {
  std::fill(g_state.counts, g_state.counts + g_state.count, 0u);
}
// Mixes byte by byte in FNV-1a fashion, with the range itself included, so equal counts under
// another first model hash differently.
uint64_t CPlayerItems::HashState(uint64_t hash) {
  const auto mix = [&hash](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  mix(static_cast<uint32_t>(g_state.firstModel));
  mix(static_cast<uint32_t>(g_state.count));
  for (int32_t i = 0; i < g_state.count; ++i) mix(g_state.counts[i]);
  return hash;
}

void WritePlayerItemsSaveSection(uint8_t* section) {
  std::memset(section, 0, kPlayerItemsSectionSize);
  PutU32(section, kPlayerItemsSectionVersion);
  PutU32(section + 4, kPlayerItemsSectionSize);
  PutU32(section + 8, kPlayerItemsSavedCounts);
  const int32_t n = std::min(g_state.count, kPlayerItemsSavedCounts);
  for (int32_t i = 0; i < n; ++i) PutU32(section + 12 + 4 * i, g_state.counts[i]);
}

// The counts are cleared before any check, so a rejected section leaves the player with nothing
// rather than the old items. The item range must already be set, as it decides how many counts are
// taken.
bool ReadPlayerItemsSaveSection(const uint8_t* section) {
  CPlayerItems::ClearItemCounts();
  if (GetU32(section) != kPlayerItemsSectionVersion ||
      GetU32(section + 4) != kPlayerItemsSectionSize ||
      GetU32(section + 8) != uint32_t(kPlayerItemsSavedCounts)) {
    plat::Log("%s: header is not version 1, size 396, 80 counts; items stay empty",
              kPlayerItemsSectionName);
    return false;
  }
  // The reserved words follow the 12-byte header and 80 counts, at offset 332. They are checked
  // before any count is copied, so a failure never leaves a partial load.
  const uint8_t* reserved = section + 12 + 4 * kPlayerItemsSavedCounts;
  for (int32_t i = 0; i < kPlayerItemsReservedWords; ++i)
    if (GetU32(reserved + 4 * i) != 0) {
      plat::Log("%s: reserved word %d is not zero; items stay empty", kPlayerItemsSectionName, i);
      return false;
    }
  const int32_t n = std::min(g_state.count, kPlayerItemsSavedCounts);
  for (int32_t i = 0; i < n; ++i) g_state.counts[i] = GetU32(section + 12 + 4 * i);
  return true;
}

void ResetPlayerItemsState() { g_state.Reset(); }
