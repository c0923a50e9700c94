// Streaming ids and records: the sparse id-to-record table, the two lists,
// the reading of the image directories into the records, the animation
// package directory and the start-up and shutdown of the streaming layer.
#include "world/streaming/streaming_info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "app/core/file_mgr.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_models.h"
#include "world/streaming/streaming_state.h"
#include "services/animation_service.h"

using namespace streaming_detail;

// --- Kinds ------------------------------------------------------------------------------

namespace {
// The ids a kind owns, from `first` up to but not including `first + count`, with a name for log
// lines.
struct KindRange {
  int32_t first;
  int32_t count;
  const char* name;
};
// Rows are indexed by the numeric value of StreamingKind, so their order must match the
// enumeration; a swapped row would give one kind another's ids.
constexpr KindRange kKindRanges[kStreamingKindCount] = {
    {kStreamFirstModel, kStreamModelCount, "model"},
    {kStreamFirstTxd, kStreamTxdCount, "texture dictionary"},
    {kStreamFirstCol, kStreamColCount, "collision"},
    {kStreamFirstAnimGroup, kStreamAnimGroupCount, "animation group"},
    {kStreamFirstIpl, kStreamIplCount, "IPL"},
    {kStreamFirstLipSync, kStreamLipSyncCount, "lip-sync"},
    {kStreamFirstActionTree, kStreamActionTreeCount, "action tree"},
    {kStreamFirstScript, kStreamScriptCount, "script"},
};
}  // namespace

// A kind beyond the table has first id 0, so subtracting it leaves an id unchanged.
int32_t StreamingKindFirstId(StreamingKind kind) {
  const int k = static_cast<int>(kind);
  return k < kStreamingKindCount ? kKindRanges[k].first : 0;
}

int32_t StreamingKindIdCount(StreamingKind kind) {
  const int k = static_cast<int>(kind);
  return k < kStreamingKindCount ? kKindRanges[k].count : 0;
}

// The inverse of subtracting the first id, with a range check: dictionary slot 3 gives
// kStreamFirstTxd + 3, while a negative slot, or one equal to the kind's count, gives -1.
int32_t StreamingIdForSlot(StreamingKind kind, int32_t slot) {
  const int k = static_cast<int>(kind);
  if (k >= kStreamingKindCount || slot < 0 || slot >= kKindRanges[k].count) return -1;
  return kKindRanges[k].first + slot;
}

const char* StreamingKindName(StreamingKind kind) {
  const int k = static_cast<int>(kind);
  return k < kStreamingKindCount ? kKindRanges[k].name : "none";
}

// The flags are left as they are; Reset clears them by zeroing the whole table beforehand.
void CStreamingInfo::Init() {
  next = prev = kStreamNoLink;
  loadState = STREAMSTATE_NOTLOADED;
  nextOnDisc = -1;
  position = 0;
  size = 0;
}

// Each push needs a matching pop, or later allocations are charged to streaming.
void PushStreamingMemoryTag() { PushMemoryTag(MemoryTagName::kStreaming); }
void PopStreamingMemoryTag() { PopMemoryTag(); }

// --- Shared state ------------------------------------------------------------------------

namespace streaming_detail {

// The reader may still be writing into the streaming buffer: a read that
// timed out here is still in flight there. The buffer is freed only once
// both channels are done with it.
void FreeStreamingBuffer(uint8_t*& buffer) {
  // The pointer is taken by reference and nulled at the end, so a repeated call returns here.
  if (!buffer) return;
  if (CdStreamIsInitialised())
    for (int ch = 0; ch < 2; ++ch) CdStreamSync(ch);
  MemFreeAligned(buffer);
  buffer = nullptr;
}

// Reset frees the streaming buffer and the raw animation buffers, so those pointers must already
// be null when the constructor body runs.
State::State() { Reset(); }

// Serves both as the constructor's set-up and as a full reset, so it frees owned memory before
// clearing the tables that refer to it. Id ranges disappear too and must be added again
// afterwards.
void State::Reset() {
  std::memset(records, 0, sizeof records);
  // Zeroing alone is not enough: links need kStreamNoLink and nextOnDisc needs -1, because 0 is a
  // valid index and a valid id.
  for (CStreamingInfo& r : records) r.Init();
  // The sentinels: two empty lists.
  records[kLoadedListHead].next = kLoadedListTail;
  records[kLoadedListTail].prev = kLoadedListHead;
  records[kRequestListHead].next = kRequestListTail;
  records[kRequestListTail].prev = kRequestListHead;
  std::fill(std::begin(recordId), std::end(recordId), -1);
  std::memset(recordImage, 0, sizeof recordImage);
  std::memset(failures, 0, sizeof failures);
  std::memset(ranges, 0, sizeof ranges);
  rangeCount = 0;
  nextFreeRecord = 0;
  lastCreatedRange = -1;
  // GetInfoIndex turns away negative ids before it compares with the cache, so -1 can never count
  // as a hit.
  cacheId = cacheIndex = -1;
  // Keys are stored as id + 1, so 0 means empty even for id 0. The matching foundIndex values need
  // no clearing.
  std::fill(std::begin(foundKey), std::end(foundKey), 0);
  numRequested = numPriorityRequested = 0;
  requestIndex.Invalidate();
  regionColumn = regionRow = 0;
  requestLimit = false;
  currentChannel = 0;
  largestSectors = 0;
  FreeStreamingBuffer(buffer);
  animDirCreated = false;
  animPackages.clear();
  animFirstIds.clear();
  for (uint8_t*& raw : animRawBuffers) {
    if (raw) MemFree(raw);
    raw = nullptr;
  }
  std::memset(animRawBytes, 0, sizeof animRawBytes);
  std::fill(std::begin(actionTreeBanks), std::end(actionTreeBanks), nullptr);
  extraObjects.reset();
  busy = false;
  busyCounter = 0;
  loadAllRunning = false;
  initialised = false;
  itemsConverted = readsIssued = failedItems = 0;
  ignoredRequestLogs = 0;
  updateCostMs = 0.0;
  // Slots must be -1 rather than 0, since 0 would name a real item.
  for (CStreamingChannel& c : CStreaming::ms_channel) {
    for (int i = 0; i < kChannelItems; ++i) {
      c.ids[i] = -1;
      c.offsets[i] = 0;
    }
    c.state = kChannelIdle;
    c.pollCount = c.firstSector = c.sectorCount = c.retryCount = c.errorCode = 0;
  }
  CStreaming::s_readErrorChannel = -1;
}

State g_state;

// A pointer outside the record table gives -1, so GetIdFromInfo can be handed a pointer it does
// not know.
int32_t RecordIndexOf(const CStreamingInfo* info) {
  const CStreamingInfo* base = S().records;
  if (!info || info < base || info >= base + kStreamRecordCount) return -1;
  return static_cast<int32_t>(info - base);
}

// Places an unlinked record directly behind `head`. With H followed by A, inserting X gives H, X,
// A. The link from H is changed last because the steps before it still read the old one.
void ListInsertAfter(uint16_t head, int32_t index) {
  CStreamingInfo& r = Rec(index);
  CStreamingInfo& h = Rec(head);
  r.next = h.next;
  r.prev = head;
  Rec(h.next).prev = static_cast<uint16_t>(index);
  h.next = static_cast<uint16_t>(index);
  // The request index hears of a record only when it is inserted right behind the request list's
  // head, so requests must enter the list there.
  if (head == kRequestListHead) S().requestIndex.OnListed(index);
}

void ListRemove(int32_t index) {
  CStreamingInfo& r = Rec(index);
  if (!r.InList()) return;
  // Called for records of either list, and while the record's links are still intact.
  S().requestIndex.OnUnlisted(index);
  Rec(r.next).prev = r.prev;
  Rec(r.prev).next = r.next;
  // Clearing both links makes InList false, so a second removal returns early.
  r.next = r.prev = kStreamNoLink;
}

// The buffer is split evenly: with largestSectors at 100, channel 0 starts at sector 0 and channel
// 1 at sector 100. This relies on largestSectors being the per-channel figure, which Init restores
// after allocating.
uint8_t* ChannelBuffer(int32_t channel) {
  State& s = S();
  if (!s.buffer || channel < 0 || channel > 1) return nullptr;
  return s.buffer + static_cast<size_t>(channel) * s.largestSectors * kCdSectorSize;
}

void LogIgnored(const char* fmt, ...) {
  constexpr uint32_t kMaxLogged = 64;
  State& s = S();
  // Messages 1 to 64 are printed. The 65th call finds the counter at 64, prints the closing notice
  // and raises it to 65, after which calls end here.
  if (s.ignoredRequestLogs > kMaxLogged) return;
  if (s.ignoredRequestLogs++ == kMaxLogged) {
    plat::Log("CStreaming: further refusals are not logged");
    return;
  }
  char line[256];
  va_list args;
  va_start(args, fmt);
  // Messages longer than 255 characters are cut.
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  plat::Log("%s", line);
}

}  // namespace streaming_detail

// --- Id ranges ----------------------------------------------------------------------------

int32_t CStreaming::GetInfoIndex(int32_t id) {
  State& s = S();
  if (id < 0) return -1;
  if (id == s.cacheId) return s.cacheIndex;
  // Ids with the same remainder share a slot, so the stored key decides whether the entry belongs
  // to this id; a newer id simply replaces the older one.
  const int32_t slot = id % State::kFoundIdSlots;
  const uint32_t key = static_cast<uint32_t>(id) + 1u;
  if (s.foundKey[slot] == key) {
    s.cacheId = id;
    s.cacheIndex = s.foundIndex[slot];
    return s.cacheIndex;
  }
  // Last entry whose first id is at or below the id.
  int lo = 0, hi = s.rangeCount;
  // Ends with `lo` as the number of ranges that start at or below the id. For starts 0, 100 and
  // 300 and id 150, `lo` ends at 2, so the range starting at 100 is the one tested.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (s.ranges[mid].first <= id)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return -1;
  const CStreamingIdRange& r = s.ranges[lo - 1];
  // Misses are not cached, because AddIdRange may give the id a record later. Hits stay valid
  // until Reset, since a created id keeps its record index.
  if (id >= r.first + r.count) return -1;
  const int32_t index = id + r.delta;
  s.cacheId = id;
  s.cacheIndex = index;
  s.foundKey[slot] = key;
  s.foundIndex[slot] = index;
  return index;
}

CStreamingInfo* CStreaming::GetInfo(int32_t id) {
  const int32_t index = GetInfoIndex(id);
  if (index < 0 || index >= kStreamRecordCount) return nullptr;
  return &Rec(index);
}

int32_t CStreaming::GetIdFromInfo(const CStreamingInfo* info) {
  const int32_t index = RecordIndexOf(info);
  return index < 0 ? -1 : S().recordId[index];
}

namespace {
// Blank records for ids first.. at the next free record index.
void CreateRecords(int32_t firstId, int32_t count) {
  State& s = S();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = s.nextFreeRecord + i;
    CStreamingInfo& r = Rec(index);
    // Flags already on the record are carried over to its new id.
    const uint8_t flags = r.flags;
    r.Init();
    r.flags = flags;
    s.recordId[index] = firstId + i;
    s.recordImage[index] = 0;
    s.failures[index] = 0;
  }
  s.nextFreeRecord += count;
}
}  // namespace

// Gives records to the ids that have none yet and leaves existing ones in place. The new range is
// trimmed against its following and preceding neighbours, then either extends the preceding entry
// or becomes a new one. The table stays sorted and free of overlaps, as the search in GetInfoIndex
// requires.
void CStreaming::AddIdRange(uint16_t firstIn, uint16_t countIn) {
  State& s = S();
  s.requestIndex.Invalidate();  // records change hands
  // Signed 32-bit copies are used because the differences below can become zero or negative.
  int32_t first = firstIn;
  int32_t count = countIn;
  if (count == 0) return;
  if (first >= kStreamIdEnd) {
    plat::Log("CStreaming::AddIdRange: ids from %d lie past the last streaming id; refused", first);
    return;
  }
  if (first + count > kStreamIdEnd) {
    plat::Log("CStreaming::AddIdRange: range %d+%d cut at the last streaming id", first, count);
    count = kStreamIdEnd - first;
  }

  // Insertion position: the first entry starting at or after the new range.
  int p = 0;
  {
    int lo = 0, hi = s.rangeCount;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (s.ranges[mid].first < first)
        lo = mid + 1;
      else
        hi = mid;
    }
    p = lo;
  }

  // Overlap with the following entry: add what lies beyond it, keep what
  // lies before it.
  if (p < s.rangeCount && s.ranges[p].first < first + count) {
    // With 100 to 149 present and 80 to 179 added, the recursive call adds 150 to 179 and this
    // call keeps 80 to 99. The recursion changes the table only behind entry p, so p stays valid
    // afterwards.
    const int32_t nextFirst = s.ranges[p].first;
    const int32_t nextEnd = nextFirst + s.ranges[p].count;
    if (first + count > nextEnd)
      AddIdRange(static_cast<uint16_t>(nextEnd), static_cast<uint16_t>(first + count - nextEnd));
    count = nextFirst - first;
    // Nothing is left in front when both ranges start at the same id.
    if (count <= 0) return;
  }

  if (p > 0) {
    const CStreamingIdRange& prev = s.ranges[p - 1];
    const int32_t prevEnd = prev.first + prev.count;
    int32_t gap = first - prevEnd;
    // The new range starts inside the preceding one. With 100 to 149 present and 120 to 179 added,
    // `first` becomes 150 and `count` drops from 60 to 30.
    if (gap < 0) {
      if (first + count <= prevEnd) return;
      count -= prevEnd - first;
      first = prevEnd;
      gap = 0;
    }
    // Only the last created entry can grow, because its records end exactly at nextFreeRecord and
    // its delta stays correct. Ids in a small gap get records too, which saves a table entry: if
    // the entry ends before 150 and 155 to 174 is added, the gap is 5 and 25 records are made, for
    // ids 150 to 174.
    if (gap < 10 && p - 1 == s.lastCreatedRange) {
      const int32_t grow = gap + count;
      if (s.nextFreeRecord + grow > kStreamRecordCount) {
        plat::Log("CStreaming::AddIdRange: no records left for ids %d-%d; refused", first,
                  first + count - 1);
        return;
      }
      CreateRecords(prevEnd, grow);
      s.ranges[p - 1].count = static_cast<uint16_t>(prev.count + grow);
      return;
    }
  }

  // Both limits are tested before anything moves, so a refused range leaves the table and the
  // records unchanged.
  if (s.rangeCount >= kStreamMaxIdRanges) {
    plat::Log("CStreaming::AddIdRange: range table full at %d entries; ids %d-%d refused",
              kStreamMaxIdRanges, first, first + count - 1);
    return;
  }
  if (s.nextFreeRecord + count > kStreamRecordCount) {
    plat::Log("CStreaming::AddIdRange: no records left for ids %d-%d; refused", first,
              first + count - 1);
    return;
  }
  std::memmove(&s.ranges[p + 1], &s.ranges[p],
               static_cast<size_t>(s.rangeCount - p) * sizeof(CStreamingIdRange));
  s.ranges[p].first = static_cast<uint16_t>(first);
  s.ranges[p].count = static_cast<uint16_t>(count);
  // Must be computed before CreateRecords advances nextFreeRecord. With the next record at 500 and
  // `first` at 800 the delta is -300, so id 810 maps to record 510.
  s.ranges[p].delta = static_cast<int16_t>(s.nextFreeRecord - first);
  CreateRecords(first, count);
  // The position is remembered so that a range added next to it can extend this entry.
  s.lastCreatedRange = p;
  ++s.rangeCount;
}

int32_t CStreaming::GetNumIdRanges() { return S().rangeCount; }

// The pointer refers to the live table; a later AddIdRange may shift another entry into its place.
const CStreamingIdRange* CStreaming::GetIdRange(int32_t entry) {
  State& s = S();
  return entry >= 0 && entry < s.rangeCount ? &s.ranges[entry] : nullptr;
}

int32_t CStreaming::GetNextFreeRecord() { return S().nextFreeRecord; }

int32_t CStreaming::GetInfoIndexCacheId() { return S().cacheId; }

// --- Animation package directory ---------------------------------------------------------

void CStreaming::InitAnimGroupDirectory(int count) {
  State& s = S();
  if (s.animDirCreated) return;
  if (count < 0) {
    plat::Log("CStreaming::InitAnimGroupDirectory: %d packages; taken as 0", count);
    count = 0;
  }
  s.animPackages.assign(static_cast<size_t>(count), nullptr);
  s.animFirstIds.assign(static_cast<size_t>(count), kStreamFirstAnimGroup);
  s.animDirCreated = true;
}

// Packages should be registered in rising index order, because first ids are a running sum of the
// group counts before them and entries above `index` are not recomputed. If package 0 has 10
// groups, package 1 starts at kStreamFirstAnimGroup + 10. An occupied or out-of-range index is
// refused.
bool CStreaming::RegisterAnimPackage(AM_Hierarchy* package, int index) {
  State& s = S();
  if (!s.animDirCreated || !package || index < 0 ||
      static_cast<size_t>(index) >= s.animPackages.size() ||
      s.animPackages[static_cast<size_t>(index)])
    return false;
  s.animPackages[static_cast<size_t>(index)] = package;
  s.animFirstIds[0] = kStreamFirstAnimGroup;
  for (int i = 1; i <= index; ++i) {
    const AM_Hierarchy* p = s.animPackages[static_cast<size_t>(i - 1)];
    const int32_t groups = svc::Animation().PackageGroupCount(p);
    s.animFirstIds[static_cast<size_t>(i)] = s.animFirstIds[static_cast<size_t>(i - 1)] + groups;
  }
  return true;
}

// Returns a streaming id, not a slot. Names are compared without regard to case and over at most
// kAnimGroupNameSize characters; the first match in package order wins.
int32_t CStreaming::FindAnimGroupByName(const char* name) {
  State& s = S();
  if (!name) return -1;
  for (size_t i = 0; i < s.animPackages.size(); ++i) {
    AM_Hierarchy* p = s.animPackages[i];
    const int32_t count = svc::Animation().PackageGroupCount(p);
    for (int32_t g = 0; g < count; ++g) {
      AnimGroupView view;
      if (svc::Animation().PackageGroup(p, g, &view) && view.name &&
          strncasecmp(view.name, name, kAnimGroupNameSize) == 0)
        return s.animFirstIds[i] + g;
    }
  }
  return -1;
}

AM_Hierarchy* CStreaming::GetAnimGroupPackage(int32_t id, int32_t* localIndex) {
  State& s = S();
  if (id < 0) return nullptr;
  for (size_t i = 0; i < s.animPackages.size(); ++i) {
    AM_Hierarchy* p = s.animPackages[i];
    const int32_t count = svc::Animation().PackageGroupCount(p);
    // An empty package has the same first id as the one after it, so it must not claim that id.
    if (count <= 0) continue;
    const int32_t first = s.animFirstIds[i];
    if (id >= first && id < first + count) {
      if (localIndex) *localIndex = id - first;
      return p;
    }
  }
  return nullptr;
}

// The local index is added unchecked, so the caller must keep it within the package's group count.
int32_t CStreaming::GetAnimGroupStreamId(const AM_Hierarchy* package, int32_t localIndex) {
  State& s = S();
  for (size_t i = 0; i < s.animPackages.size(); ++i)
    if (s.animPackages[i] == package) return s.animFirstIds[i] + localIndex;
  return -1;
}

// --- Small item operations -------------------------------------------------------------

void CStreaming::SetCollisionSlotLoaded(int32_t slot, bool loaded) {
  CStreamingInfo* info = GetInfo(StreamingIdForSlot(StreamingKind::Collision, slot));
  if (!info) {
    LogIgnored("CStreaming::SetCollisionSlotLoaded: collision slot %d has no record", slot);
    return;
  }
  info->loadState = loaded ? STREAMSTATE_LOADED : STREAMSTATE_NOTLOADED;
}

// Exchanges the record's disc location with that of an extra entry. A record at 100 with 8 sectors
// and an entry at 500 with 12 trade both numbers, and a second call with the same arguments
// restores them.
void CStreaming::SwapItemLocation(int32_t id, int32_t extraIndex) {
  State& s = S();
  CStreamingInfo* info = GetInfo(id);
  uint32_t offset = 0, size = 0;
  if (!info || !s.extraObjects || !s.extraObjects->GetEntry(extraIndex, &offset, &size)) {
    LogIgnored("CStreaming::SwapItemLocation: id %d / extra entry %d refused", id, extraIndex);
    return;
  }
  // The entry's old values were copied out by GetEntry above, so overwriting it here loses
  // nothing.
  s.extraObjects->SetEntry(extraIndex, info->position, info->size);
  info->position = offset;
  info->size = size;
  s.requestIndex.Invalidate();
  // Flipped rather than set, so that swapping back also restores the flag.
  info->flags ^= STREAMFLAGS_WINTER;
}

void CStreaming::AddDirectoryEntryForItem(int id, const char* name) {
  State& s = S();
  const CStreamingInfo* info = GetInfo(id);
  if (!info) {
    LogIgnored("CStreaming::AddDirectoryEntryForItem: id %d has no record", id);
    return;
  }
  // A size of 0 means that no directory has given the item a location, so there is nothing to
  // record.
  if (info->size == 0 || !s.extraObjects || !name) return;
  s.extraObjects->AddEntry({info->position, info->size, ComputeNameHash(name)});
}

CDirectory* CStreaming::GetExtraObjectsDirectory() { return S().extraObjects.get(); }

// Also gives -1 while no extra directory exists, that is before Init and after Shutdown.
int32_t CStreaming::FindExtraObjectEntry(HashID key) {
  const CDirectory* extra = S().extraObjects.get();
  return extra ? extra->FindIndex(key) : -1;
}

// Only the pointer is kept; Init and Reset null these entries without freeing the banks.
void CStreaming::SetActionTreeBank(int32_t index, void* bank) {
  if (index < 0 || index >= kStreamActionTreeCount) {
    LogIgnored("CStreaming::SetActionTreeBank: tree %d out of range", index);
    return;
  }
  S().actionTreeBanks[index] = bank;
}

void* CStreaming::GetActionTreeBank(int32_t index) {
  if (index < 0 || index >= kStreamActionTreeCount) return nullptr;
  return S().actionTreeBanks[index];
}

// --- Start-up and shutdown -------------------------------------------------------------

bool CStreaming::IsInitialised() { return S().initialised; }

void CStreaming::ResetState() { S().Reset(); }

// The order matters: lists and records come first, then already loaded dictionaries, the extra
// directory, the image directories, the buffer sized from them, and finally the first requests.
// Model id ranges must be added separately, since only the other kinds get theirs here.
void CStreaming::Init() {
  State& s = S();
  // Setting the lists up again would orphan every record still on them.
  if (s.initialised) {
    plat::Log("CStreaming::Init: already initialised; ignored");
    return;
  }
  ActTreeRefPoolCreate();

  // The lists start empty; records made so far (model ranges) stay.
  s.records[kLoadedListHead].next = kLoadedListTail;
  s.records[kLoadedListHead].prev = kStreamNoLink;
  s.records[kLoadedListTail].prev = kLoadedListHead;
  s.records[kLoadedListTail].next = kStreamNoLink;
  s.records[kRequestListHead].next = kRequestListTail;
  s.records[kRequestListHead].prev = kStreamNoLink;
  s.records[kRequestListTail].prev = kRequestListHead;
  s.records[kRequestListTail].next = kStreamNoLink;
  s.requestIndex.Invalidate();
  // A single range covers every kind behind the models. Ids in it that already have records keep
  // them.
  AddIdRange(static_cast<uint16_t>(kStreamFirstTxd),
             static_cast<uint16_t>(kStreamIdEnd - kStreamFirstTxd));

  s.largestSectors = 0;
  s.numRequested = s.numPriorityRequested = 0;
  s_readErrorChannel = -1;
  for (CStreamingChannel& c : ms_channel) {
    for (int i = 0; i < kChannelItems; ++i) c.ids[i] = -1;
    c.state = kChannelIdle;
    c.pollCount = c.retryCount = c.errorCode = 0;
  }
  s.currentChannel = 0;
  s.itemsConverted = s.readsIssued = s.failedItems = 0;

  // Dictionaries loaded outside streaming count as loaded. Freed slots leave
  // holes, so every slot is looked at.
  {
    const auto holds = GetStreamedKindHandler(StreamingKind::Txd).holdsData;
    for (int32_t slot = 0; slot < kStreamTxdCount; ++slot) {
      if (CTxdStore::GetNumRefs(slot) < 0) continue;  // no such slot
      // A dictionary counts as present if either the texture store or the kind's handler holds it.
      if (!CTxdStore::GetDictionary(slot) && !(holds && holds(slot))) continue;
      CStreamingInfo* info = GetInfo(kStreamFirstTxd + slot);
      // Marked loaded without joining the loaded list; a record in another state is left alone.
      if (info && info->loadState == STREAMSTATE_NOTLOADED) info->loadState = STREAMSTATE_LOADED;
    }
  }

  // Must exist before LoadCdDirectory runs, which drops model files without a slot when there is
  // no extra directory.
  s.extraObjects = std::make_unique<CDirectory>(1600);
  std::fill(std::begin(s.actionTreeBanks), std::end(s.actionTreeBanks), nullptr);

  LoadCdDirectory();
  // For a short while this is the size of the whole buffer: a largest item of 300 sectors gives
  // 600, one half per channel. It is halved again below because ChannelBuffer and ItemFitsBuffer
  // expect the size of one channel.
  s.largestSectors *= 2;
  FreeStreamingBuffer(s.buffer);
  // When no directory supplied an item the buffer stays null, and ItemFitsBuffer then refuses
  // every item.
  if (s.largestSectors > 0) {
    ScopedMemoryTag tag(MemoryTagName::kStreamingBuffer);
    s.buffer = static_cast<uint8_t*>(
        MemAllocateAligned(static_cast<size_t>(s.largestSectors) * kCdSectorSize, 64));
    if (!s.buffer)
      plat::Log("CStreaming::Init: no memory for a %u-sector streaming buffer; nothing can be read",
                s.largestSectors);
  }
  s.largestSectors /= 2;

  MarkSeasonalItems();
  s.initialised = true;
  // Every dictionary is named by now, so the peds' seasonal ones can be found.
  stream_models::ForEachPedModel(stream_models::ResolvePedAltTxd);

  // Every lip-sync id is requested at start-up, without flags; the range ends where the action
  // trees begin.
  for (int32_t id = kStreamFirstLipSync; id < kStreamFirstActionTree; ++id) RequestModel(id, 0);
  for (int32_t id = kStreamFirstAnimGroup; id < kStreamFirstIpl; ++id) {
    const int32_t slot = id - kStreamFirstAnimGroup;
    // Raw data kept from an earlier run is dropped before the group is requested afresh.
    if (s.animRawBuffers[slot]) MemFree(s.animRawBuffers[slot]);
    s.animRawBuffers[slot] = nullptr;
    s.animRawBytes[slot] = 0;
    const CStreamingInfo* info = GetInfo(id);
    // Groups that no directory listed have size 0 and are not requested.
    if (info && info->size != 0) RequestModel(id, 0);
  }
  // The loaded-branch list is a fixed table that needs no set-up, and it
  // already holds the trees preloaded before streaming starts: emptying it
  // here would let a script delete a preloaded tree.
}

// Frees the memory and clears the animation directory, but leaves the records, lists and id ranges
// as they are; ResetState clears those too. With `initialised` false, Init may run again.
void CStreaming::Shutdown() {
  State& s = S();
  FreeStreamingBuffer(s.buffer);
  s.extraObjects.reset();
  s.animPackages.clear();
  s.animFirstIds.clear();
  s.animDirCreated = false;
  for (uint8_t*& raw : s.animRawBuffers) {
    if (raw) MemFree(raw);
    raw = nullptr;
  }
  std::memset(s.animRawBytes, 0, sizeof s.animRawBytes);
  s.initialised = false;
}
