/*
 * Keeps weighted tables and use-counted model lists and makes the random choices from them. A
 * model list is filled by scanning the model table through the subclass's IsWanted; AddUse and
 * RemoveUse then keep its counts current, and these steer LeastUsed, which the vehicle and ped
 * choices call with their own accept tests. What a test must know about a model comes through one
 * shared table of function pointers, so SetModelListQueries has to run before lists are filled or
 * chosen from. Until then vehicle choices find nothing.
 */
#include "world/models/model_number_lists.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/core/frame_timer.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"

namespace {
ModelListQueries g_queries;

// An unset query answers `none`, so each caller passes the fallback that suits its own test.
template <typename T>
T Ask(T (*f)(int32_t), int32_t model, T none) {
  return f ? f(model) : none;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// " %d" at p: the value, or 0 when no number is there.
int32_t ReadInt(const char*& p) {
  while (*p && IsBlank(*p)) ++p;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  // With no digits strtol leaves end at p. The word is not consumed here; the next round of Parse
  // skips it.
  if (end == p) return 0;
  p = end;
  return static_cast<int32_t>(v);
}
}  // namespace

// Replaces the whole table: a member left null in the new one goes back to its fallback.
void SetModelListQueries(const ModelListQueries& queries) { g_queries = queries; }

// --- Weighted lists ------------------------------------------------------------

int32_t CObjectNumbersInfo::Count() const {
  const int32_t n = GetCount();
  return n < 0 ? 0 : (n > kObjectNumbersMax ? kObjectNumbersMax : n);
}

// Keeps weights dense: with weightCount 2, setting index 5 first writes zeros at 2, 3 and 4, and
// weightCount becomes 6. An index outside the array is ignored.
void CObjectNumbersInfo::SetWeight(int32_t i, uint8_t value) {
  if (i < 0 || i >= kObjectNumbersMax) return;
  while (weightCount < static_cast<uint32_t>(i)) weights[weightCount++] = 0;
  weights[i] = value;
  if (weightCount <= static_cast<uint32_t>(i)) weightCount = static_cast<uint32_t>(i) + 1;
}

void CObjectNumbersInfo::Parse(const char* text) {
  if (!text) return;
  const char* p = text;
  total = ReadInt(p);
  // Back to the start, because each round first skips a word and the first word is the total: "10
  // 3 7" gives total 10, then weights 3 and 7.
  p = text;
  for (int32_t i = 0; i < Count(); ++i) {
    // To the next blank, then the number after it.
    while (*p && !IsBlank(*p)) ++p;
    // Only the low byte is kept, so 300 is stored as 44. Past the end of the text ReadInt answers
    // 0.
    const uint8_t w = static_cast<uint8_t>(ReadInt(p) & 0xff);
    if (weightCount < static_cast<uint32_t>(kObjectNumbersMax)) weights[weightCount++] = w;
  }
}

void CObjectNumbersInfo::SetFromInts(const int32_t* values, int32_t count) {
  if (!values || count < 1) return;
  total = values[0];
  for (int32_t i = 0; i < Count() && i + 1 < count; ++i)
    SetWeight(i, static_cast<uint8_t>(values[i + 1] & 0xff));
}

void CObjectNumbersInfo::CopyFrom(const CObjectNumbersInfo& other) {
  total = other.total;
  // Runs to this list's own Count(), writing 0 where the other list has no weight, so old values
  // in that range do not survive.
  for (int32_t i = 0; i < Count(); ++i)
    SetWeight(i, static_cast<uint32_t>(i) < other.weightCount ? other.weights[i] : 0);
}

int32_t CObjectNumbersInfo::PickWeighted() const {
  if (total == 0) return -1;
  // In 64 bits: a large total times the draw does not overflow.
  const int64_t x = static_cast<int64_t>(total - 1) * plat::CRand() / plat::kCRandMax;
  // The first index whose running sum passes x wins. With total 10, weights 3, 2, 5 and x = 4, the
  // sums go 3, 5, so index 1 is returned. A weight of 0 can't win, since it does not raise the
  // sum.
  int64_t sum = 0;
  for (uint32_t i = 0; i < weightCount && i < static_cast<uint32_t>(kObjectNumbersMax); ++i) {
    sum += weights[i];
    if (sum > x) return static_cast<int32_t>(i);
  }
  return -1;
}

// --- Use-counted model lists -------------------------------------------------------

CObjectModelInfo::~CObjectModelInfo() {
  delete[] items;
  items = nullptr;
  capacity = itemCount = 0;
}

// Moves the items to a new zeroed block, cutting the list if it is smaller. With setCount the
// zeroed entries count as items too. When memory runs out the old list stays intact.
void CObjectModelInfo::Reserve(uint32_t newCapacity, bool setCount) {
  auto* fresh = new (std::nothrow) CObjectModelItem[newCapacity ? newCapacity : 1]();
  if (!fresh) {
    plat::Log("model list: no memory for %u models", newCapacity);
    return;
  }
  const uint32_t kept = itemCount < newCapacity ? itemCount : newCapacity;
  if (items && kept) std::memcpy(fresh, items, kept * sizeof(CObjectModelItem));
  delete[] items;
  items = fresh;
  capacity = newCapacity;
  itemCount = setCount ? newCapacity : kept;
}

void CObjectModelInfo::Append(int32_t modelIndex) {
  if (itemCount == capacity) Reserve(capacity ? capacity * 2 : 1, false);
  // Still full means Reserve failed; the model is dropped rather than written past the block.
  if (itemCount == capacity) return;
  items[itemCount++] = {modelIndex, 0};
}

void CObjectModelInfo::Fill(int32_t filter) {
  // Counting first lets one Reserve cover the whole scan. The second pass appends without looking
  // for duplicates, so filling a list twice with one filter lists its models twice; Rebuild
  // empties it first.
  uint32_t wanted = 0;
  for (int32_t i = 0; i < kNumModelInfos; ++i)
    if (IsWanted(i, filter)) ++wanted;
  if (wanted == 0) return;
  Reserve(itemCount + wanted, false);
  for (int32_t i = 0; i < kNumModelInfos; ++i)
    if (IsWanted(i, filter)) Append(i);
}

void CObjectModelInfo::Rebuild(int32_t filter) {
  useTotal = 0;
  delete[] items;
  items = nullptr;
  capacity = itemCount = 0;
  Fill(filter);
}

int32_t CObjectModelInfo::Find(int32_t modelIndex) const {
  for (uint32_t i = 0; i < itemCount; ++i)
    if (items[i].modelIndex == modelIndex) return static_cast<int32_t>(i);
  return -1;
}

void CObjectModelInfo::AddModel(int32_t modelIndex) {
  if (Find(modelIndex) < 0) Append(modelIndex);
}

// The item's count and useTotal move together; a model that is not on the list changes neither.
void CObjectModelInfo::AddUse(int32_t modelIndex) {
  const int32_t i = Find(modelIndex);
  if (i < 0) return;
  ++items[i].useCount;
  ++useTotal;
}

void CObjectModelInfo::RemoveUse(int32_t modelIndex) {
  const int32_t i = Find(modelIndex);
  if (i < 0) return;
  --items[i].useCount;
  --useTotal;
}

template <typename Accept>
int32_t CObjectModelInfo::LeastUsed(uint32_t end, Accept accept) const {
  if (end == 0 || end > itemCount) return -1;
  // The random start settles ties: only a strictly lower count replaces the best, so the first of
  // equals met wins. With uses 2, 0, 0, starting at item 2 picks item 2, while starting at item 0
  // picks item 1.
  const uint32_t start = static_cast<uint32_t>(plat::CRand()) % end;
  int32_t best = -1;
  // Items with 100 or more uses are therefore never chosen.
  int32_t bestUses = 100;
  for (uint32_t k = 0; k < end; ++k) {
    const CObjectModelItem& item = items[(start + k) % end];
    if (item.useCount < bestUses && accept(item)) {
      best = item.modelIndex;
      bestUses = item.useCount;
    }
  }
  return best;
}

// --- Vehicles ---------------------------------------------------------------------

bool CVehicleModelsInfo::IsWanted(int32_t modelIndex, int32_t type) const {
  return CModelInfo::IsVehicleModel(modelIndex) && modelIndex != MI_custombike &&
         Ask(g_queries.ambientType, modelIndex, -1) == type;
}

int32_t CVehicleModelsInfo::ChooseVehicleModel(int32_t excludedWhenUsed, int32_t excluded) const {
  // Read once before the search, as it is the same for every candidate; a model not on the list
  // counts as unused.
  const int32_t excludedUses = [&] {
    const int32_t i = Find(excludedWhenUsed);
    return i < 0 ? 0 : items[i].useCount;
  }();
  return LeastUsed(itemCount, [&](const CObjectModelItem& item) {
    // A limit of 0 or less bars the model, and so does an unset query.
    const int32_t limit = Ask(g_queries.ambientLimit, item.modelIndex, 0);
    if (limit <= 0 || item.useCount > limit || item.modelIndex == excluded) return false;
    return !(item.modelIndex == excludedWhenUsed && excludedUses > 0);
  });
}

// --- Peds -----------------------------------------------------------------------------

bool CPedModelsInfo::IsWanted(int32_t modelIndex, int32_t faction) const {
  return CModelInfo::IsPedModel(modelIndex) && Ask(g_queries.faction, modelIndex, -1) == faction;
}

namespace {
// Times are in milliseconds: a model last used at 200000 is ready again at 250000, or at 300000
// for the one slower model. A last use below 1 counts as no use, and one later than the present
// clock does not hold the model back.
bool RestedLongEnough(int32_t model) {
  const int32_t last = Ask(g_queries.lastUsedTime, model, 0);
  if (last < 1) return true;
  const int64_t now = CFrameTimer::m_gameTimeMs;
  if (now < last) return true;
  const int64_t rest = model == MI_DOgirl_Juno_EG ? 100000 : 50000;
  return now - last >= rest;
}
}  // namespace

// Status below 0 bars the model, 0 sets no cap, and a positive status caps the living peds of its
// group. A negative model fails too, so a search that found nothing can be passed straight in.
bool CPedModelsInfo::PassesUniqueCheck(int32_t model) const {
  if (model < 0) return false;
  const int32_t status = Ask(g_queries.uniqueStatus, model, 0);
  if (status < 0) return false;
  if (status > 0 && g_queries.livingInUniqueGroup &&
      g_queries.livingInUniqueGroup(model, status) >= status)
    return false;
  return true;
}

int32_t CPedModelsInfo::ChoosePedModel(int32_t sexFilter, int32_t bodySize,
                                       bool ignoreUnique) const {
  const int32_t chosen = LeastUsed(itemCount, [&](const CObjectModelItem& item) {
    const int32_t m = item.modelIndex;
    if (!RestedLongEnough(m)) return false;
    const int32_t status = Ask(g_queries.uniqueStatus, m, 0);
    if (!ignoreUnique && status < 0) return false;
    const bool female = g_queries.isFemale && g_queries.isFemale(m);
    if ((sexFilter == 1 && female) || (sexFilter == 2 && !female)) return false;
    if (bodySize != kAnyBodySize && Ask(g_queries.bodySize, m, 0) != bodySize) return false;
    if (!ignoreUnique && status > 0 && item.useCount >= status) return false;
    return true;
  });
  if (chosen < 0 || ignoreUnique) return chosen;
  // The group's living peds are counted for the winner alone. If it fails, the answer is -1; no
  // second candidate is tried.
  return PassesUniqueCheck(chosen) ? chosen : -1;
}

int32_t CPedModelsInfo::ChoosePedModelFiltered(bool flagA, bool flagB, bool ignoreUnique) const {
  // flagA off gives 1 whatever flagB says; flagA alone gives 2, and both together give 0.
  const int32_t sex = !flagA ? 1 : (flagB ? 0 : 2);
  return ChoosePedModel(sex, kAnyBodySize, ignoreUnique);
}

int32_t CPedModelsInfo::ChoosePedModelByStatsKey(uint32_t key) const {
  if (itemCount == 0) return -1;
  uint32_t end = itemCount - 1;
  for (uint32_t i = itemCount; i-- > 0;) {
    const int32_t m = items[i].modelIndex;
    if (Ask(g_queries.uniqueStatus, m, 0) != -1 && g_queries.hasStatsKeys &&
        g_queries.hasStatsKeys(m)) {
      end = i;
      break;
    }
  }
  // LeastUsed answers -1 for an empty range, so a list of one model needs this to be searched at
  // all.
  if (end == 0) end = 1;
  const int32_t chosen = LeastUsed(end, [&](const CObjectModelItem& item) {
    const int32_t status = Ask(g_queries.uniqueStatus, item.modelIndex, 0);
    // A negative status also ends here, since any use count from 0 up is at least that large.
    if (status != 0 && item.useCount >= status) return false;
    return g_queries.statsKeyMatches && g_queries.statsKeyMatches(item.modelIndex, key);
  });
  return PassesUniqueCheck(chosen) ? chosen : -1;
}
