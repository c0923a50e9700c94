/*
 * Keeps effect definitions in one fixed-size pool per definition type and loads the effects file
 * into them. Counts come first: SetCounts checks them, sizes the pools and passes the key counts
 * to the interpolator store, and until then Allocate has nothing to give. The manager then takes
 * one effect record per "Effect" section, fills it through a loader and lists it in a table whose
 * index is the effect's id. Load errors go into one shared message that stops the load at the
 * first failure. Records refer to each other through intrusive links, so a record can be in only
 * one list at a time.
 */
#include "fx/effect_definition.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "fx/interpolator.h"
#include "platform/log.h"

EffectDefinitionStore g_effectDefinitionStore;
EffectDefinitionManager g_effectDefinitionManager;

namespace {
struct KindRow {
  const char* name;
  uint8_t runtimeKind;
  bool listMember;
};
// Look-ups index this by type number, so the macro's row order must follow the type numbers.
constexpr KindRow kKinds[kFxDefinitionTypeCount] = {
#define FX_KIND_ROW(n, id, name, kind, member) {name, kind, member},
    FX_DEFINITION_KINDS(FX_KIND_ROW)
#undef FX_KIND_ROW
};

char g_loadFailure[256];
bool g_loadFailed = false;

// The element size is handed back because the pool is kept as a void pointer, and RecordAt and
// IndexOf step through it in bytes.
template <int Type>
void CreatePool(int32_t capacity, void** records, uint32_t* size) {
  using T = typename FxDefinitionRecord<Type>::type;
  *records = new T[static_cast<size_t>(capacity)];
  *size = sizeof(T);
}

// The array must be deleted as the type it was created with, hence the cast back.
template <int Type>
void DestroyPool(void* records) {
  delete[] static_cast<typename FxDefinitionRecord<Type>::type*>(records);
}

// Turns a run-time type into a template argument: the fold compares it with each index and only
// the match creates a pool. With no match, records and size are left untouched.
template <int... Types>
void CreatePoolByType(int type, int32_t capacity, void** records, uint32_t* size,
                      std::integer_sequence<int, Types...>) {
  ((type == Types ? CreatePool<Types>(capacity, records, size) : void()), ...);
}

template <int... Types>
void DestroyPoolByType(int type, void* records, std::integer_sequence<int, Types...>) {
  ((type == Types ? DestroyPool<Types>(records) : void()), ...);
}

using AllTypes = std::make_integer_sequence<int, kFxDefinitionTypeCount>;
}  // namespace

const char* GetDefinitionTypeName(int type) {
  return type >= 0 && type < kFxDefinitionTypeCount ? kKinds[type].name : nullptr;
}

// The match is exact, case included; null and unknown names give -1.
int ParseDefinitionTypeName(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kFxDefinitionTypeCount; ++i)
    if (std::strcmp(kKinds[i].name, name) == 0) return i;
  return -1;
}

uint8_t GetDefinitionTypeRuntimeKind(int type) {
  return type >= 0 && type < kFxDefinitionTypeCount ? kKinds[type].runtimeKind : kFxNoKind;
}

bool IsDefinitionListMemberType(int type) {
  return type >= 0 && type < kFxDefinitionTypeCount && kKinds[type].listMember;
}

uint8_t GetDefinitionType(const FxDefinition* record) { return record->type; }

uint8_t GetDefinitionRuntimeKind(const FxDefinition* record) {
  return GetDefinitionTypeRuntimeKind(record->type);
}

// Only the first failure is kept, as later ones are usually its consequences. The text is cut to
// 255 characters, and the flag stays up until FxLoadFailClear.
void FxLoadFail(const char* format, ...) {
  if (g_loadFailed) return;
  g_loadFailed = true;
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_loadFailure, sizeof g_loadFailure, format, args);
  va_end(args);
}
bool FxLoadFailed() { return g_loadFailed; }
const char* FxLoadFailure() { return g_loadFailed ? g_loadFailure : ""; }
void FxLoadFailClear() {
  g_loadFailed = false;
  g_loadFailure[0] = 0;
}

// --- The store ---------------------------------------------------------------------------

EffectDefinitionStore::~EffectDefinitionStore() { Destroy(); }

// Every record pointer handed out earlier dies with its pool, including those in the manager's
// table.
void EffectDefinitionStore::Destroy() {
  for (int t = 0; t < kFxDefinitionTypeCount; ++t) {
    if (records_[t]) DestroyPoolByType(t, records_[t], AllTypes{});
    records_[t] = nullptr;
    capacity_[t] = used_[t] = 0;
    recordSize_[t] = 0;
  }
  keyTimeCount_ = keyValueCount_ = 0;
}

// The order is fixed: key times, key values, then one count per definition type in type order.
// SetCounts relies on it.
void DefinitionCountLoader::Load(Archive& archive) {
  for (int32_t& count : counts) archive.ReadInt(&count, "Int");
}

void DefinitionCountLoader::Save(Archive& archive) {
  for (int32_t count : counts) archive.WriteInt(count, "Int");
}

// If the file or its section is missing, SetCounts is not reached and the store stays as it was.
bool EffectDefinitionStore::LoadCounts(const char* path) {
  TextFileArchive* archive = OpenFileArchive(path, TextFileArchive::kModeRead);
  if (!archive) {
    plat::Log("effects: the count file '%s' cannot be read; no effect definitions are made", path);
    return false;
  }
  DefinitionCountLoader loader;
  const bool found = archive->LoadObject(&loader, "DEFINITIONS_COUNTS");
  CloseFileArchive(archive);
  if (!found) {
    plat::Log("effects: '%s' holds no DEFINITIONS_COUNTS section; no effect definitions are made",
              path);
    return false;
  }
  return SetCounts(loader.counts);
}

// The old pools go first, so refused counts leave the store empty rather than as it was. Both
// limit checks finish before any count is stored.
bool EffectDefinitionStore::SetCounts(const int32_t counts[21]) {
  Destroy();
  for (int i = 0; i < 2; ++i) {
    if (counts[i] > kMaxKeyStoreCount) {
      plat::Log(
          "effects: the count file asks for %d key %s, more than %d; no effect definitions "
          "are made",
          counts[i], i == 0 ? "times" : "values", kMaxKeyStoreCount);
      return false;
    }
  }
  for (int t = 0; t < kFxDefinitionTypeCount; ++t) {
    if (counts[2 + t] > kMaxDefinitionCapacity) {
      plat::Log(
          "effects: the count file asks for %d \"%s\" definitions, more than %d; no effect "
          "definitions are made",
          counts[2 + t], GetDefinitionTypeName(t), kMaxDefinitionCapacity);
      return false;
    }
  }
  // Negative counts pass the upper limits above and become 0 here.
  keyTimeCount_ = counts[0] > 0 ? counts[0] : 0;
  keyValueCount_ = counts[1] > 0 ? counts[1] : 0;
  for (int t = 0; t < kFxDefinitionTypeCount; ++t)
    capacity_[t] = counts[2 + t] > 0 ? counts[2 + t] : 0;
  // The effects file's closing read takes a record of its own.
  capacity_[static_cast<int>(FxDefType::Effect)] += 1;
  g_interpolatorStore.SetCounts(keyTimeCount_, keyValueCount_);
  CreatePools();
  return true;
}

// A type with no capacity keeps a null pool. A pool that already exists is kept, and only its used
// count returns to 0.
void EffectDefinitionStore::CreatePools() {
  for (int t = 0; t < kFxDefinitionTypeCount; ++t) {
    used_[t] = 0;
    if (records_[t] || capacity_[t] <= 0) continue;
    CreatePoolByType(t, capacity_[t], &records_[t], &recordSize_[t], AllTypes{});
  }
}

// Hands out records in order and returns null once the type's capacity is used up. RecordAt cannot
// fail here, because SetCounts creates a pool for each type with capacity.
FxDefinition* EffectDefinitionStore::Allocate(int type) {
  if (type < 0 || type >= kFxDefinitionTypeCount || used_[type] >= capacity_[type]) return nullptr;
  FxDefinition* record = RecordAt(used_[type]++, type);
  record->type = static_cast<uint8_t>(type);
  return record;
}

// The bound is the capacity, not the used count, so a slot not yet handed out can be reached too.
// The cast needs FxDefinition to sit at the start of each record type. With 48-byte records, index
// 3 is at byte 144.
FxDefinition* EffectDefinitionStore::RecordAt(int index, int type) const {
  if (type < 0 || type >= kFxDefinitionTypeCount || index < 0 || index >= capacity_[type] ||
      !records_[type])
    return nullptr;
  return reinterpret_cast<FxDefinition*>(static_cast<unsigned char*>(records_[type]) +
                                         static_cast<size_t>(index) * recordSize_[type]);
}

// Finds the pool by address range. The index is only unique within a type, so pair it with the
// record's type; null or a foreign pointer gives -1.
int EffectDefinitionStore::IndexOf(const FxDefinition* record) const {
  const auto* p = reinterpret_cast<const unsigned char*>(record);
  for (int t = 0; t < kFxDefinitionTypeCount; ++t) {
    const auto* base = static_cast<const unsigned char*>(records_[t]);
    if (!base) continue;
    const size_t bytes = static_cast<size_t>(capacity_[t]) * recordSize_[t];
    if (p >= base && p < base + bytes) return static_cast<int>((p - base) / recordSize_[t]);
  }
  return -1;
}

// --- Lists -------------------------------------------------------------------------------

void AppendDefinitionLink(FxDefinition** head, FxDefinition* member) {
  // Cleared first so that the member ends the list; whatever followed it before is cut off.
  member->link = nullptr;
  while (*head) head = &(*head)->link;
  *head = member;
}

FxDefinition* PopDefinitionLink(FxDefinition** head) {
  FxDefinition* first = *head;
  if (first) {
    *head = first->link;
    // Cut so that the popped record does not still lead into the list it left.
    first->link = nullptr;
  }
  return first;
}

// Each member is unlinked before its release, so no link is read from a released record. The head
// ends up null.
void ReleaseDefinitionList(FxDefinition** head) {
  while (FxDefinition* member = PopDefinitionLink(head)) g_effectDefinitionStore.Release(member);
}

int EffectDefinition::CountPrimitives() const {
  int n = 0;
  for (const FxDefinition* m = primitives; m; m = m->link) ++n;
  return n;
}

// The span is twice the Duration, so durations of 1.5 and 4 give 8; an empty list gives 0. The
// cast requires that the list hold only primitives.
float EffectDefinition::LongestPrimitiveSpan() const {
  float longest = 0.0f;
  for (const FxDefinition* m = primitives; m; m = m->link) {
    const float span = 2.0f * static_cast<const PrimitiveDefinition*>(m)->Duration;
    if (span > longest) longest = span;
  }
  return longest;
}

void EffectDefinition::ClearPrimitiveList() { ReleaseDefinitionList(&primitives); }

// Each key has one time and Dimension() consecutive values, and the caller's array must have room
// for them. With dimension 3 and IndexValues 10, key 2 uses values 16 to 18. If either range falls
// outside the store, the time and all values are 0.
void InterpolatorDefinition::GetKey(int i, float* time, float* values) const {
  const int dim = Dimension();
  const float* times = g_interpolatorStore.KeyTimes();
  const float* store = g_interpolatorStore.KeyValues();
  const bool inside = g_interpolatorStore.TimesInside(IndexTs + i, 1) &&
                      g_interpolatorStore.ValuesInside(IndexValues + i * dim, dim);
  *time = inside ? times[IndexTs + i] : 0.0f;
  for (int c = 0; c < dim; ++c) values[c] = inside ? store[IndexValues + i * dim + c] : 0.0f;
}

// --- The manager -------------------------------------------------------------------------

bool EffectDefinitionManager::LoadFile(const char* path) {
  FxLoadFailClear();
  TextFileArchive* archive = OpenFileArchive(path, TextFileArchive::kModeRead);
  if (!archive) {
    plat::Log("effects: the effects file '%s' cannot be read; no effects are loaded", path);
    return false;
  }
  const bool ok = LoadArchive(*archive);
  CloseFileArchive(archive);
  if (!ok)
    plat::Log("effects: '%s': %s; %d effects are loaded and the rest is not read", path,
              FxLoadFailure(), count_);
  return ok;
}

// A record is taken before each read, so the read that finds no further section also needs one.
// With 2 effects allowed the capacity is 3: the third record meets the end of the file and is
// given back, while a third section read into it is a failure. New effects are added after those
// already in the table.
bool EffectDefinitionManager::LoadArchive(Archive& archive) {
  FxLoadFailClear();
  for (;;) {
    auto* record = static_cast<EffectDefinition*>(
        count_ < kMaxEffects ? g_effectDefinitionStore.Allocate(0) : nullptr);
    if (!record) {
      // Running out of room is an error only if another section follows.
      if (archive.LoadObject(nullptr, "Effect"))
        FxLoadFail("more \"Effect\" sections than the %s allows (%d)",
                   count_ < kMaxEffects ? "count file" : "effect table",
                   count_ < kMaxEffects ? std::max(0, g_effectDefinitionStore.Capacity(0) - 1)
                                        : kMaxEffects);
      break;
    }
    table_[count_++] = record;
    EffectDefinitionLoader loader(record);
    const bool read = archive.LoadObject(&loader, "Effect");
    // The last record is the closing read's: a section read into it is one
    // more than the count file allows.
    if (read && !FxLoadFailed() &&
        g_effectDefinitionStore.Used(0) == g_effectDefinitionStore.Capacity(0))
      FxLoadFail("more \"Effect\" sections than the count file allows (%d)",
                 g_effectDefinitionStore.Capacity(0) - 1);
    // Both the normal end and a failure undo just this last record; effects read before it stay
    // loaded.
    if (!read || FxLoadFailed()) {
      record->ClearPrimitiveList();
      g_effectDefinitionStore.Release(record);
      table_[--count_] = nullptr;
      break;
    }
  }
  return !FxLoadFailed();
}

EffectId EffectDefinitionManager::FindDefinition(const char* name) const {
  if (!name) return kNoEffect;
  // The name's first 32 characters: copied by hand, as the formatter would
  // cost more than the look-up itself.
  char bounded[33];
  // At most 32 characters are counted, leaving the 33rd place for the terminator.
  const size_t length = strnlen(name, sizeof bounded - 1);
  std::memcpy(bounded, name, length);
  bounded[length] = '\0';
  return FindByKey(ComputeNameHash(bounded));
}

// The table index is the id; if two effects share a key, the earlier one is found.
EffectId EffectDefinitionManager::FindByKey(HashID key) const {
  for (int i = 0; i < count_; ++i)
    if (table_[i]->nameKey == key) return static_cast<EffectId>(i);
  return kNoEffect;
}

EffectDefinition* EffectDefinitionManager::GetDefinition(EffectId id) const {
  return id >= 0 && id < count_ ? table_[id] : nullptr;
}

// Primitives are released before their effect, whose record holds the list head. Ids given out
// earlier no longer resolve.
void EffectDefinitionManager::Clear() {
  for (int i = 0; i < count_; ++i) {
    table_[i]->ClearPrimitiveList();
    g_effectDefinitionStore.Release(table_[i]);
    table_[i] = nullptr;
  }
  count_ = 0;
}

// Works in place. The unsigned cast matters because tolower is undefined for negative values other
// than EOF.
void NameBufferToLower(char* name) {
  for (; *name; ++name) *name = static_cast<char>(std::tolower(static_cast<unsigned char>(*name)));
}
