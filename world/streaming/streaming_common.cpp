// Helpers that the request, reading and memory code of the streaming layer
// share: record/id mapping, list moves, failure marks and channel upkeep.
#include "world/streaming/streaming.h"

#include <algorithm>
#include <cstring>

#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/frame_timer.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_models.h"
#include "world/streaming/streaming_state.h"
#include "services/animation_service.h"

namespace streaming_detail {

// A record that no id range has claimed also gives -1, because Reset fills recordId with -1.
int32_t IdOfIndex(int32_t index) {
  return index >= 0 && index < kStreamRecordCount ? S().recordId[index] : -1;
}

// Returns either -1 or a valid index into the record table, so callers can use it on failures and
// recordImage without another range check.
int32_t IndexOfId(int32_t id) {
  const int32_t index = CStreaming::GetInfoIndex(id);
  return index >= 0 && index < kStreamRecordCount ? index : -1;
}

int32_t SlotOf(int32_t id) { return id - StreamingKindFirstId(GetStreamingKind(id)); }

// Gives -1 when the model's slot lies outside the dictionary range; ModelDeps treats that as
// Broken.
int32_t TxdIdOfModel(int32_t model) {
  return StreamingIdForSlot(StreamingKind::Txd, stream_models::TxdSlot(model));
}

// READING counts as loaded because the item already sits in a channel and needs no second request.
// A null record gives false.
bool IsLoadedOrReading(const CStreamingInfo* info) {
  return info && (info->loadState == STREAMSTATE_LOADED || info->loadState == STREAMSTATE_READING);
}

// Off the request list, with the counters; PRIORITY is cleared.
void TakeOffRequestList(int32_t index) {
  State& s = S();
  CStreamingInfo& r = Rec(index);
  // InList does not tell the two lists apart, so callers must pass a record of the request list;
  // one on the loaded list would lower the request count too.
  if (!r.InList()) return;
  if (s.numRequested > 0) --s.numRequested;
  // Clearing the bit together with the count keeps the two in step, so a record lowers the
  // priority count only once per request.
  if (r.flags & STREAMFLAGS_PRIORITY) {
    if (s.numPriorityRequested > 0) --s.numPriorityRequested;
    r.flags &= static_cast<uint8_t>(~STREAMFLAGS_PRIORITY);
  }
  ListRemove(index);
}

void PutAtLoadedHead(int32_t index) {
  CStreamingInfo& r = Rec(index);
  // Inserting a record that is still linked would leave its old neighbours pointing at it, so it
  // is unlinked first.
  if (r.InList()) ListRemove(index);
  ListInsertAfter(kLoadedListHead, index);
}

// Gives an item up for good: it stays unloaded and requests of it are
// refused until ClearFailedItems.
void MarkFailed(int32_t id, const char* why) {
  const int32_t index = IndexOfId(id);
  if (index < 0) return;
  State& s = S();
  // The test makes failedItems count an item once and keeps the log to one line per item, however
  // often it is reported.
  if (s.failures[index] != kFailedMark) {
    s.failures[index] = kFailedMark;
    ++s.failedItems;
    plat::Log("CStreaming: %s %d (%s) given up: %s", StreamingKindName(GetStreamingKind(id)), id,
              CStreaming::GetItemFileName(id), why);
  }
}

// A conversion failed: the item is requested again with its flags, and given
// up after a few failures. Only the first retry keeps PRIORITY, so an item
// that keeps failing cannot hold every other read back.
void RequestAgainAfterFailure(int32_t id, uint8_t flags, bool hadPriority) {
  const int32_t index = IndexOfId(id);
  if (index < 0) return;
  State& s = S();
  if (s.failures[index] == kFailedMark) return;
  // With a limit of 4, failures one to three request the item again and the fourth marks it
  // failed.
  const uint8_t count = ++s.failures[index];
  if (count >= kConvertFailuresGiveUp) {
    MarkFailed(id, "its conversion keeps failing");
    return;
  }
  // TakeOffRequestList clears PRIORITY in the record, so the caller reports the earlier state in
  // hadPriority and the bit is rebuilt from that.
  uint8_t again = static_cast<uint8_t>(flags & ~STREAMFLAGS_PRIORITY);
  if (hadPriority && count == 1) again |= STREAMFLAGS_PRIORITY;
  CStreaming::RequestModel(id, again);
}

bool ConvertWithHandler(StreamingKind kind, int32_t slot, const uint8_t* data, uint32_t bytes,
                        int tag) {
  const StreamedKindHandler& h = GetStreamedKindHandler(kind);
  if (!h.convert) return false;
  // A negative tag runs the conversion under whatever memory tag is current; otherwise the scoped
  // tag covers the allocations made until the handler returns.
  if (tag < 0) return h.convert(slot, data, bytes);
  ScopedMemoryTag scoped(tag);
  return h.convert(slot, data, bytes);
}

bool TxdHoldsDictionary(int32_t slot) {
  const StreamedKindHandler& h = GetStreamedKindHandler(StreamingKind::Txd);
  return h.holdsData && h.holdsData(slot);
}

// The outputs are optional and are written only on success, so a false result leaves the caller's
// variables as they were.
bool AnimGroupOf(int32_t id, AnimGroupView* view, AM_Hierarchy** packageOut, int32_t* localOut) {
  int32_t local = -1;
  AM_Hierarchy* p = CStreaming::GetAnimGroupPackage(id, &local);
  AnimGroupView v;
  if (!p || !svc::Animation().PackageGroup(p, local, &v)) return false;
  if (view) *view = v;
  if (packageOut) *packageOut = p;
  if (localOut) *localOut = local;
  return true;
}

// Checks the dictionary first, then up to four animation groups, and requests at most one missing
// item per call; the caller asks again until the result is Ready. If the dictionary is loaded, one
// group is already requested and the next is absent, the first group sets Waiting and the loop
// goes on to request the absent one. Broken overrides an earlier Waiting.
DepsState ModelDeps(int32_t model, uint8_t flags, bool requestMissing, int32_t* requested) {
  int32_t deps[5];
  deps[0] = TxdIdOfModel(model);
  stream_models::AnimGroupIds(model, deps + 1);
  if (deps[0] < 0) return DepsState::Broken;
  DepsState result = DepsState::Ready;
  for (int i = 0; i < 5; ++i) {
    const int32_t dep = deps[i];
    // Only the group entries may be -1, meaning unused; the dictionary is mandatory.
    if (i > 0 && dep == -1) continue;
    if (i > 0 && GetStreamingKind(dep) != StreamingKind::AnimGroup) return DepsState::Broken;
    const CStreamingInfo* info = CStreaming::GetInfo(dep);
    if (!info || CStreaming::HasItemFailed(dep)) return DepsState::Broken;
    if (IsLoadedOrReading(info)) continue;
    if (info->loadState == STREAMSTATE_REQUESTED) {
      result = DepsState::Waiting;
      continue;
    }
    if (!requestMissing) return DepsState::Waiting;
    CStreaming::RequestModel(dep, flags);
    const CStreamingInfo* after = CStreaming::GetInfo(dep);
    // The request was refused, so waiting for this item would never end.
    if (after->loadState == STREAMSTATE_NOTLOADED) return DepsState::Broken;
    if (requested) *requested = dep;
    return DepsState::Waiting;
  }
  return result;
}

bool ModelNamesTxd(int32_t id, int32_t slot) {
  return GetStreamingKind(id) == StreamingKind::Model && stream_models::Exists(id) &&
         stream_models::TxdSlot(id) == slot;
}

// The group must be a real id: -1 would match a model that has an unused entry.
bool ModelNamesGroup(int32_t id, int32_t group) {
  if (GetStreamingKind(id) != StreamingKind::Model || !stream_models::Exists(id)) return false;
  int32_t groups[4];
  stream_models::AnimGroupIds(id, groups);
  return groups[0] == group || groups[1] == group || groups[2] == group || groups[3] == group;
}

bool IssueChannelRead(int32_t channel) {
  CStreamingChannel& c = CStreaming::ms_channel[channel];
  // The whole read uses the image of the item in slot 0, so all items of a channel must come from
  // the same image.
  const int32_t index = IndexOfId(c.ids[0]);
  const int image = index >= 0 ? S().recordImage[index] : 0;
  if (!CdStreamRead(image, channel, ChannelBuffer(channel), static_cast<uint32_t>(c.firstSector),
                    static_cast<uint32_t>(c.sectorCount)))
    return false;
  ++S().readsIssued;
  return true;
}

// The channel's items leave it unloaded and given up; the channel is free.
void GiveUpChannel(int32_t channel, const char* why) {
  CStreamingChannel& c = CStreaming::ms_channel[channel];
  for (int32_t& id : c.ids) {
    if (id == -1) continue;
    const int32_t held = id;
    id = -1;
    if (CStreamingInfo* info = CStreaming::GetInfo(held)) {
      // Only an item still marked READING falls back to unloaded; another state is left alone.
      if (info->loadState == STREAMSTATE_READING) info->loadState = STREAMSTATE_NOTLOADED;
    }
    MarkFailed(held, why);
  }
  c.state = kChannelIdle;
  c.pollCount = c.retryCount = 0;
  // The error mark may belong to the other channel, whose failure must stay visible.
  if (CStreaming::s_readErrorChannel == channel) CStreaming::s_readErrorChannel = -1;
  CFrameTimer::m_readFailurePause = 0;
}

// largestSectors is the room of one channel, not of the whole buffer, so an item of exactly that
// size still fits. Without a buffer nothing fits.
bool ItemFitsBuffer(const CStreamingInfo& info) {
  const State& s = S();
  return s.buffer && info.size <= s.largestSectors;
}

}  // namespace streaming_detail
