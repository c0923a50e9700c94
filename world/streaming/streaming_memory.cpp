// Removal under memory pressure, restart and shutdown, and state queries.
#include "world/streaming/streaming.h"

#include <algorithm>
#include <cstring>

#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/frame_timer.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_models.h"
#include "world/streaming/streaming_state.h"
#include "services/world_service.h"

using namespace streaming_detail;

// --- Memory ---------------------------------------------------------------------------------

bool CStreaming::IsTxdNeeded(int32_t slot) {
  // Reference counts do not show this need: a model still waiting to load names the dictionary but
  // has taken no reference on it yet.
  return AnyPendingModel([slot](int32_t id) { return ModelNamesTxd(id, slot); });
}

// A non-zero reference count settles it; otherwise the pending models are searched. An id that has
// no group view skips the count and rests on the pending models alone.
bool CStreaming::IsAnimGroupNeeded(int32_t id) {
  AnimGroupView g;
  if (AnimGroupOf(id, &g) && *g.refCount != 0) return true;
  return AnyPendingModel([id](int32_t model) { return ModelNamesGroup(model, id); });
}

bool CStreaming::IsThereEnoughMemory(uint32_t bytes, int32_t id) {
  const bool txd = GetStreamingKind(id) == StreamingKind::Txd;
  uint64_t budget = 0;
  if (txd) {
    // Texture budget for a dictionary of this size: 6144 bytes or fewer ask for 32768, 100000
    // bytes ask for 155000 + 50000 = 205000, and 2000000 bytes come to 3150000, which the next
    // line caps at 3145728. The 64-bit product keeps sizes above about 27 million from
    // overflowing.
    budget = bytes <= 6144 ? 32768 : static_cast<uint64_t>(bytes) * 155 / 100 + 50000;
    budget = std::min<uint64_t>(budget, 3145728);
  }
  // The first dictionary id is weighed against texture memory alone and by its plain byte count;
  // other dictionaries must pass both the heap test and the padded texture budget.
  if (id == kStreamFirstTxd) return StreamingTextureMemoryFree() >= bytes;
  if (!txd) return StreamingLargestFreeBlock() >= bytes;
  return StreamingLargestFreeBlock() >= bytes && StreamingTextureMemoryFree() >= budget;
}

// Evicts one item at a time and measures again. When nothing more can be evicted, the world is
// asked once and the method returns without measuring, so callers cannot take the space for
// granted. Other kinds return at once.
void CStreaming::MakeSpaceForMemoryObject(uint32_t bytes, int32_t id) {
  const StreamingKind kind = GetStreamingKind(id);
  if (kind != StreamingKind::Model && kind != StreamingKind::Txd &&
      kind != StreamingKind::ActionTree)
    return;
  while (!IsThereEnoughMemory(bytes, id)) {
    if (!DeleteLeastUsedModel(STREAMFLAGS_LOADSCENE)) {
      svc::World().DeleteModelsFromSectors(bytes, id, false);
      return;
    }
  }
}

// Weighs the main heap only, for a caller with no streamed item in hand; the -1 passed to the
// world stands for no id.
void CStreaming::MakeSpaceFor(uint32_t bytes) {
  while (StreamingLargestFreeBlock() < bytes) {
    if (!DeleteLeastUsedModel(STREAMFLAGS_LOADSCENE)) {
      svc::World().DeleteModelsFromSectors(bytes, -1, false);
      return;
    }
  }
}

// Walks from the tail, and since conversion puts items in at the head, the longest-listed come
// first. It removes the first item that is free to go and reports true, so callers loop for more.
// Any one bit shared with protectMask spares an item.
bool CStreaming::DeleteLeastUsedModel(uint8_t protectMask) {
  uint16_t i = Rec(kLoadedListTail).prev;
  while (i != kLoadedListHead && i != kStreamNoLink) {
    const uint16_t prev = Rec(i).prev;
    const CStreamingInfo& r = Rec(i);
    const int32_t id = IdOfIndex(i);
    if (r.flags & protectMask) {
      i = prev;
      continue;
    }
    bool remove = false;
    switch (GetStreamingKind(id)) {
      case StreamingKind::Model:
        remove = stream_models::RefCount(id) == 0;
        break;
      case StreamingKind::Txd:
        // Having no references is not enough: a pending model may be waiting for this dictionary,
        // and evicting it now would leave that model without it at conversion.
        remove = CTxdStore::GetNumRefs(SlotOf(id)) <= 0 && !IsTxdNeeded(SlotOf(id));
        break;
      case StreamingKind::AnimGroup: {
        AnimGroupView g;
        remove = (!AnimGroupOf(id, &g) || *g.refCount == 0) && !IsAnimGroupNeeded(id);
        break;
      }
      // Other kinds on the loaded list, such as scripts, are passed over and stay loaded.
      default:
        break;
    }
    if (remove) {
      RemoveModel(id);
      return true;
    }
    i = prev;
  }
  return false;
}

// --- Front end ---------------------------------------------------------------------------

void CStreaming::SetFrontEndFlag(bool on) { s_frontEndFlag = on ? 1 : 0; }

// --- State queries -------------------------------------------------------------------------

int32_t CStreaming::GetRequestedCount() { return S().numRequested; }
int32_t CStreaming::GetPriorityRequestedCount() { return S().numPriorityRequested; }

// Being loaded does not imply being listed: vehicle models and items flagged
// STREAMFLAGS_NOT_IN_LIST are loaded without being put on the list, and give false here.
bool CStreaming::IsOnLoadedList(int32_t id) {
  const CStreamingInfo* info = GetInfo(id);
  return info && info->InList() && info->loadState == STREAMSTATE_LOADED;
}

bool CStreaming::IsOnRequestList(int32_t id) {
  const CStreamingInfo* info = GetInfo(id);
  return info && info->InList() && info->loadState == STREAMSTATE_REQUESTED;
}

namespace {
// Counts the whole list even when it is longer than capacity. With capacity 2 and five items, two
// ids are written and 5 is returned; a null out gives just the count.
int32_t ListIds(uint16_t head, uint16_t tail, int32_t* out, int32_t capacity) {
  int32_t n = 0;
  for (uint16_t i = Rec(head).next; i != tail && i != kStreamNoLink; i = Rec(i).next) {
    if (out && n < capacity) out[n] = IdOfIndex(i);
    ++n;
  }
  return n;
}
}  // namespace

int32_t CStreaming::GetLoadedListIds(int32_t* out, int32_t capacity) {
  return ListIds(kLoadedListHead, kLoadedListTail, out, capacity);
}

int32_t CStreaming::GetRequestListIds(int32_t* out, int32_t capacity) {
  return ListIds(kRequestListHead, kRequestListTail, out, capacity);
}

const CStreamingChannel& CStreaming::GetChannel(int32_t channel) {
  return ms_channel[channel == 1 ? 1 : 0];
}

uint32_t CStreaming::GetLargestItemSectors() { return S().largestSectors; }

const uint8_t* CStreaming::GetAnimGroupRawBuffer(int32_t id) {
  // The kind test comes first because it keeps the subtraction below within the group array. The
  // result is null until the group's first read has been kept.
  if (GetStreamingKind(id) != StreamingKind::AnimGroup) return nullptr;
  return S().animRawBuffers[id - kStreamFirstAnimGroup];
}

bool CStreaming::HasItemFailed(int32_t id) {
  const int32_t index = IndexOfId(id);
  return index >= 0 && S().failures[index] == kFailedMark;
}

void CStreaming::ClearFailedItems() {
  State& s = S();
  // Clears the failure entry of every record, while the running total in failedItems stays as it
  // was.
  std::memset(s.failures, 0, sizeof s.failures);
}

uint32_t CStreaming::GetItemsConvertedCount() { return S().itemsConverted; }
uint32_t CStreaming::GetReadsIssuedCount() { return S().readsIssued; }
uint32_t CStreaming::GetFailedItemCount() { return S().failedItems; }

uint64_t CStreaming::HashState(uint64_t h) {
  const State& s = S();
  // FNV-1a step, fed low byte first so the result does not depend on the machine's byte order. The
  // caller's h is the seed, so hashes can be chained.
  auto mix = [&h](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ull;
    }
  };
  mix(static_cast<uint64_t>(s.nextFreeRecord), 4);
  mix(static_cast<uint64_t>(s.rangeCount), 4);
  mix(static_cast<uint64_t>(s.numRequested), 4);
  mix(s.itemsConverted, 4);
  mix(s.readsIssued, 4);
  mix(s.failedItems, 4);
  for (int32_t i = 0; i < s.nextFreeRecord; ++i) {
    const CStreamingInfo& r = s.records[i];
    // Blank records add nothing, and the index is mixed in for the others, so the same contents in
    // a different record still change the hash.
    if (r.size == 0 && r.loadState == 0 && r.flags == 0) continue;
    mix(static_cast<uint64_t>(i), 4);
    mix(r.loadState, 1);
    mix(r.flags, 1);
    mix(r.position, 4);
    mix(r.size, 4);
  }
  return h;
}

int32_t GetStreamingReadErrorChannel() { return CStreaming::s_readErrorChannel; }

int32_t GetStreamingChannelRetryCount(int32_t channel) {
  if (channel < 0 || channel > 1) return 0;
  return CStreaming::ms_channel[channel].retryCount;
}
