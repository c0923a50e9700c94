// Requests and loading: the request list, the two read channels, conversion
// by kind, synchronous loading and removal under memory pressure.
#include "world/streaming/streaming.h"

#include <algorithm>
#include <cstring>

#include "anim/am_manager.h"
#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/frame_timer.h"
#include "app/interim_services.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "render/render_services.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_models.h"
#include "world/streaming/streaming_state.h"

using namespace streaming_detail;

uint8_t CStreaming::s_frontEndFlag = 0;
int32_t CStreaming::s_readErrorChannel = -1;
CStreamingChannel CStreaming::ms_channel[2];

namespace {

int32_t IdOfIndex(int32_t index) {
  return index >= 0 && index < kStreamRecordCount ? S().recordId[index] : -1;
}

int32_t IndexOfId(int32_t id) {
  const int32_t index = CStreaming::GetInfoIndex(id);
  return index >= 0 && index < kStreamRecordCount ? index : -1;
}

int32_t SlotOf(int32_t id) { return id - StreamingKindFirstId(GetStreamingKind(id)); }

int32_t TxdIdOfModel(int32_t model) {
  return StreamingIdForSlot(StreamingKind::Txd, stream_models::TxdSlot(model));
}

bool IsLoadedOrReading(const CStreamingInfo* info) {
  return info && (info->loadState == STREAMSTATE_LOADED || info->loadState == STREAMSTATE_READING);
}

// Off the request list, with the counters; PRIORITY is cleared.
void TakeOffRequestList(int32_t index) {
  State& s = S();
  CStreamingInfo& r = Rec(index);
  if (!r.InList()) return;
  if (s.numRequested > 0) --s.numRequested;
  if (r.flags & STREAMFLAGS_PRIORITY) {
    if (s.numPriorityRequested > 0) --s.numPriorityRequested;
    r.flags &= static_cast<uint8_t>(~STREAMFLAGS_PRIORITY);
  }
  ListRemove(index);
}

void PutAtLoadedHead(int32_t index) {
  CStreamingInfo& r = Rec(index);
  if (r.InList()) ListRemove(index);
  ListInsertAfter(kLoadedListHead, index);
}

// Gives an item up for good: it stays unloaded and requests of it are
// refused until ClearFailedItems.
void MarkFailed(int32_t id, const char* why) {
  const int32_t index = IndexOfId(id);
  if (index < 0) return;
  State& s = S();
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
  const uint8_t count = ++s.failures[index];
  if (count >= kConvertFailuresGiveUp) {
    MarkFailed(id, "its conversion keeps failing");
    return;
  }
  uint8_t again = static_cast<uint8_t>(flags & ~STREAMFLAGS_PRIORITY);
  if (hadPriority && count == 1) again |= STREAMFLAGS_PRIORITY;
  CStreaming::RequestModel(id, again);
}

bool ConvertWithHandler(StreamingKind kind, int32_t slot, const uint8_t* data, uint32_t bytes,
                        int tag) {
  const StreamedKindHandler& h = GetStreamedKindHandler(kind);
  if (!h.convert) return false;
  if (tag < 0) return h.convert(slot, data, bytes);
  ScopedMemoryTag scoped(tag);
  return h.convert(slot, data, bytes);
}

bool TxdHoldsDictionary(int32_t slot) {
  const StreamedKindHandler& h = GetStreamedKindHandler(StreamingKind::Txd);
  return h.holdsData && h.holdsData(slot);
}

AM_AnimGroupEntry* AnimGroupEntry(int32_t id, AM_AnimPackage** packageOut = nullptr,
                                  int32_t* localOut = nullptr) {
  int32_t local = -1;
  AM_AnimPackage* p = CStreaming::GetAnimGroupPackage(id, &local);
  if (!p || local < 0 || local >= p->GetGroupCount()) return nullptr;
  if (packageOut) *packageOut = p;
  if (localOut) *localOut = local;
  return &p->groups[static_cast<size_t>(local)];
}

// Whether a model's dependants allow it to be read now.
enum class DepsState { Ready, Waiting, Broken };

DepsState ModelDeps(int32_t model, uint8_t flags, bool requestMissing, int32_t* requested) {
  int32_t deps[5];
  deps[0] = TxdIdOfModel(model);
  stream_models::AnimGroupIds(model, deps + 1);
  if (deps[0] < 0) return DepsState::Broken;
  DepsState result = DepsState::Ready;
  for (int i = 0; i < 5; ++i) {
    const int32_t dep = deps[i];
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

bool ModelNamesGroup(int32_t id, int32_t group) {
  if (GetStreamingKind(id) != StreamingKind::Model || !stream_models::Exists(id)) return false;
  int32_t groups[4];
  stream_models::AnimGroupIds(id, groups);
  return groups[0] == group || groups[1] == group || groups[2] == group || groups[3] == group;
}

template <typename Pred>
bool AnyPendingModel(Pred pred) {
  for (uint16_t i = Rec(kRequestListHead).next; i != kRequestListTail && i != kStreamNoLink;
       i = Rec(i).next)
    if (pred(IdOfIndex(i))) return true;
  for (const CStreamingChannel& c : CStreaming::ms_channel)
    for (int32_t id : c.ids)
      if (id != -1 && pred(id)) return true;
  return false;
}

bool IssueChannelRead(int32_t channel) {
  CStreamingChannel& c = CStreaming::ms_channel[channel];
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
      if (info->loadState == STREAMSTATE_READING) info->loadState = STREAMSTATE_NOTLOADED;
    }
    MarkFailed(held, why);
  }
  c.state = kChannelIdle;
  c.pollCount = c.retryCount = 0;
  if (CStreaming::s_readErrorChannel == channel) CStreaming::s_readErrorChannel = -1;
  CFrameTimer::m_readFailurePause = 0;
}

bool ItemFitsBuffer(const CStreamingInfo& info) {
  const State& s = S();
  return s.buffer && info.size <= s.largestSectors;
}

}  // namespace

// --- Requests ------------------------------------------------------------------------

void CStreaming::RequestModel(int32_t id, uint8_t flags) {
  State& s = S();
  CStreamingInfo* r = GetInfo(id);
  if (!r) {
    LogIgnored("CStreaming::RequestModel: id %d has no record; ignored", id);
    return;
  }
  const int32_t index = RecordIndexOf(r);
  if (s.failures[index] == kFailedMark) {
    LogIgnored("CStreaming::RequestModel: %s (id %d) was given up; ignored", GetItemFileName(id), id);
    return;
  }
  const StreamingKind kind = GetStreamingKind(id);
  if (kind == StreamingKind::Model && !stream_models::Exists(id)) {
    LogIgnored("CStreaming::RequestModel: no model %d; ignored", id);
    return;
  }
  if (kind == StreamingKind::Model && TxdIdOfModel(id) < 0) {
    LogIgnored("CStreaming::RequestModel: model %d has no texture dictionary (slot %d); ignored", id,
               stream_models::TxdSlot(id));
    return;
  }

  const uint8_t state = r->loadState;
  if (state == STREAMSTATE_REQUESTED && (flags & STREAMFLAGS_PRIORITY) &&
      !(r->flags & STREAMFLAGS_PRIORITY))
    ++s.numPriorityRequested;
  if (state != STREAMSTATE_NOTLOADED && state != STREAMSTATE_REQUESTED)
    flags &= static_cast<uint8_t>(~STREAMFLAGS_PRIORITY);
  r->flags |= flags;

  if (state == STREAMSTATE_LOADED) {
    if ((r->flags & STREAMFLAGS_DONTFADE) && stream_models::IsSimpleOrTime(id))
      stream_models::SetVisibility(id, 255);
    if (r->InList()) {
      ListRemove(index);
      if (!(r->flags & STREAMFLAGS_NOT_IN_LIST)) ListInsertAfter(kLoadedListHead, index);
    }
    return;
  }
  if (state != STREAMSTATE_NOTLOADED) return;

  switch (kind) {
    case StreamingKind::Model: {
      RequestModel(TxdIdOfModel(id), flags);
      const int32_t tree = stream_models::ActionTreeIndex(id);
      if (tree >= 0 && !GetActionTreeBank(tree))
        RequestModel(StreamingIdForSlot(StreamingKind::ActionTree, tree), 0);
      int32_t groups[4];
      stream_models::AnimGroupIds(id, groups);
      for (int32_t g : groups) {
        if (g == -1) continue;
        if (GetStreamingKind(g) != StreamingKind::AnimGroup) {
          LogIgnored("CStreaming::RequestModel: model %d names %d as an animation group; ignored", id, g);
          continue;
        }
        RequestModel(g, flags);
      }
      break;
    }
    case StreamingKind::AnimGroup: {
      const int32_t slot = SlotOf(id);
      if (s.animRawBuffers[slot]) {
        ConvertBufferToObject(s.animRawBuffers[slot], id, false);
        return;
      }
      break;
    }
    case StreamingKind::Collision: {
      const StreamedKindHandler& h = GetStreamedKindHandler(kind);
      if (h.holdsData && h.holdsData(SlotOf(id))) {
        ConvertBufferToObject(nullptr, id, false);
        return;
      }
      break;
    }
    default:
      break;
  }
  if (r->loadState != STREAMSTATE_NOTLOADED) return;
  ListInsertAfter(kRequestListHead, index);
  ++s.numRequested;
  if (flags & STREAMFLAGS_PRIORITY) ++s.numPriorityRequested;
  r->flags = static_cast<uint8_t>(flags | (r->flags & STREAMFLAGS_SEASONAL));
  r->loadState = STREAMSTATE_REQUESTED;
}

void CStreaming::RequestTxd(int32_t slot, uint8_t flags) {
  const int32_t id = StreamingIdForSlot(StreamingKind::Txd, slot);
  if (id < 0) {
    LogIgnored("CStreaming::RequestTxd: texture dictionary slot %d; ignored", slot);
    return;
  }
  RequestModel(id, flags);
}

bool CStreaming::HasModelLoaded(int32_t id) {
  const CStreamingInfo* info = GetInfo(id);
  return info && info->loadState == STREAMSTATE_LOADED;
}

bool CStreaming::HasModelLoadedOrRequest(int32_t id, uint8_t flags) {
  const CStreamingInfo* info = GetInfo(id);
  if (!info) {
    LogIgnored("CStreaming::HasModelLoadedOrRequest: id %d has no record", id);
    return false;
  }
  if (info->loadState == STREAMSTATE_REQUESTED) return false;
  if (info->loadState != STREAMSTATE_LOADED) {
    RequestModel(id, flags | STREAMFLAGS_FORCE | STREAMFLAGS_DONTFADE);
    return false;
  }
  if (flags & STREAMFLAGS_MISSION) SetModelIsMission(id);
  if (flags & STREAMFLAGS_DONT_DELETE) SetModelIsDontDelete(id);
  return true;
}

namespace {
void HoldLoaded(int32_t id, uint8_t flag, const char* who) {
  CStreamingInfo* info = CStreaming::GetInfo(id);
  if (!info) {
    LogIgnored("%s: id %d has no record", who, id);
    return;
  }
  if (info->loadState != STREAMSTATE_LOADED) return;
  ListRemove(RecordIndexOf(info));
  info->flags |= flag;
}

// Clears one hold flag along a model's dependants.
void ReleaseHold(int32_t id, uint8_t clear, uint8_t other, const char* who, int depth) {
  CStreamingInfo* info = CStreaming::GetInfo(id);
  if (!info) {
    LogIgnored("%s: id %d has no record", who, id);
    return;
  }
  info->flags &= static_cast<uint8_t>(~clear);
  const bool vehicle = GetStreamingKind(id) == StreamingKind::Model &&
                       stream_models::Kind(id) == kStreamModelKindVehicle;
  if (!vehicle && !(info->flags & other)) {
    if (info->loadState != STREAMSTATE_LOADED)
      CStreaming::RemoveModel(id);
    else if (!info->InList())
      ListInsertAfter(kLoadedListHead, RecordIndexOf(info));
  }
  if (GetStreamingKind(id) != StreamingKind::Model || depth > 0 || !stream_models::Exists(id)) return;
  const int32_t txd = TxdIdOfModel(id);
  if (txd >= 0) ReleaseHold(txd, clear, other, who, depth + 1);
  int32_t groups[4];
  stream_models::AnimGroupIds(id, groups);
  for (int32_t g : groups)
    if (g != -1 && GetStreamingKind(g) == StreamingKind::AnimGroup) ReleaseHold(g, clear, other, who, depth + 1);
}
}  // namespace

void CStreaming::SetModelIsMission(int32_t id) {
  HoldLoaded(id, STREAMFLAGS_MISSION, "CStreaming::SetModelIsMission");
}

void CStreaming::SetModelIsDontDelete(int32_t id) {
  HoldLoaded(id, STREAMFLAGS_DONT_DELETE, "CStreaming::SetModelIsDontDelete");
}

void CStreaming::SetModelDeletable(int32_t id) {
  ReleaseHold(id, STREAMFLAGS_DONT_DELETE, STREAMFLAGS_MISSION, "CStreaming::SetModelDeletable", 0);
}

void CStreaming::SetModelNotNeededByMission(int32_t id) {
  ReleaseHold(id, STREAMFLAGS_MISSION, STREAMFLAGS_DONT_DELETE, "CStreaming::SetModelNotNeededByMission", 0);
}

void CStreaming::RemoveModel(int32_t id) {
  CStreamingInfo* info = GetInfo(id);
  if (!info) {
    LogIgnored("CStreaming::RemoveModel: id %d has no record; ignored", id);
    return;
  }
  const int32_t index = RecordIndexOf(info);
  if (info->loadState == STREAMSTATE_NOTLOADED) return;
  const StreamingKind kind = GetStreamingKind(id);
  if (info->loadState == STREAMSTATE_LOADED) {
    if (kind == StreamingKind::Model) {
      stream_models::DeleteRwObject(id);
      const int32_t tree = stream_models::ActionTreeIndex(id);
      if (tree >= 0 && ActTreeRefPoolUses(tree) == 0) {
        // Drop the tree with its last user; the state is cleared first so the
        // removal cannot come back here.
        info->loadState = STREAMSTATE_NOTLOADED;
        RemoveModel(StreamingIdForSlot(StreamingKind::ActionTree, tree));
        stream_models::ClearActionTreeBank(tree);
        info->loadState = STREAMSTATE_LOADED;
      }
    }
    const StreamedKindHandler& h = GetStreamedKindHandler(kind);
    if (h.remove) h.remove(SlotOf(id));
  }
  if (info->InList()) {
    if (info->loadState == STREAMSTATE_REQUESTED) {
      TakeOffRequestList(index);
    } else {
      ListRemove(index);
    }
  } else if (info->loadState == STREAMSTATE_READING) {
    for (CStreamingChannel& c : ms_channel)
      for (int32_t& slot : c.ids)
        if (slot == id) slot = -1;
  }
  info->loadState = STREAMSTATE_NOTLOADED;
}

void CStreaming::RemoveTxd(int32_t slot) {
  const int32_t id = StreamingIdForSlot(StreamingKind::Txd, slot);
  if (id < 0) {
    LogIgnored("CStreaming::RemoveTxd: texture dictionary slot %d; ignored", slot);
    return;
  }
  RemoveModel(id);
}

void CStreaming::RemoveAnimGroup(int32_t id) {
  if (GetStreamingKind(id) != StreamingKind::AnimGroup) {
    LogIgnored("CStreaming::RemoveAnimGroup: %d is not an animation group id; ignored", id);
    return;
  }
  RemoveModel(id);
}

// --- Choosing what to read -----------------------------------------------------------------

int32_t CStreaming::NextFileOnCd(uint32_t fromSector, bool priorityOnly) {
  State& s = S();
  for (;;) {
    int32_t best = -1, lowest = -1;
    uint32_t bestPos = 0, lowestPos = 0;
    bool restart = false;
    uint16_t i = Rec(kRequestListHead).next;
    while (i != kRequestListTail && i != kStreamNoLink) {
      const uint16_t next = Rec(i).next;
      CStreamingInfo& r = Rec(i);
      const int32_t id = IdOfIndex(i);
      if (priorityOnly && s.numPriorityRequested != 0 && !(r.flags & STREAMFLAGS_PRIORITY)) {
        i = next;
        continue;
      }
      if (GetStreamingKind(id) == StreamingKind::Model) {
        int32_t requested = -1;
        const DepsState deps = ModelDeps(id, r.flags, true, &requested);
        if (deps == DepsState::Broken) {
          LogIgnored("CStreaming: model %d cannot load: its texture dictionary or an animation "
                     "group cannot be had; request dropped", id);
          RemoveModel(id);
          restart = true;  // the removal may have changed the list around us
          break;
        }
        if (deps == DepsState::Waiting) {
          if (requested != -1) {
            restart = true;
            break;
          }
          i = next;
          continue;
        }
      }
      if (r.size == 0) {
        TakeOffRequestList(i);
        r.loadState = STREAMSTATE_LOADED;
        i = next;
        continue;
      }
      if (r.position >= fromSector && (best == -1 || r.position < bestPos)) {
        best = id;
        bestPos = r.position;
      }
      if (lowest == -1 || r.position < lowestPos) {
        lowest = id;
        lowestPos = r.position;
      }
      i = next;
    }
    if (restart) continue;
    if (best != -1) return best;
    if (lowest != -1) return lowest;
    if (s.numPriorityRequested != 0) {
      s.numPriorityRequested = 0;
      continue;
    }
    return -1;
  }
}

void CStreaming::RequestModelStream(int32_t channel) {
  State& s = S();
  if (channel < 0 || channel > 1) return;
  if (s.numRequested == 0) return;
  const uint32_t from = CdStreamGetReadEnd();
  int32_t id = NextFileOnCd(from, true);
  if (id == -1) return;
  for (;;) {
    CStreamingInfo* info = GetInfo(id);
    const StreamingKind kind = GetStreamingKind(id);
    const bool unneeded =
        !(info->flags & STREAMFLAGS_NEEDED) &&
        ((kind == StreamingKind::Txd && !IsTxdNeeded(SlotOf(id))) ||
         (kind == StreamingKind::AnimGroup && !IsAnimGroupNeeded(id)));
    if (!unneeded) break;
    const uint32_t after = info->position + info->size;
    RemoveModel(id);
    id = NextFileOnCd(after, true);
    if (id == -1) return;
  }

  CStreamingInfo* first = GetInfo(id);
  if (first->loadState != STREAMSTATE_REQUESTED) {
    // Loaded behind the request list's back (the collision store loads some
    // collision itself): it only leaves the list, or it would be chosen
    // again every frame and nothing else would be read.
    TakeOffRequestList(RecordIndexOf(first));
    return;
  }
  if (!ItemFitsBuffer(*first)) {
    const int32_t index = RecordIndexOf(first);
    TakeOffRequestList(index);
    first->loadState = STREAMSTATE_NOTLOADED;
    MarkFailed(id, s.buffer ? "it is larger than the streaming buffer" : "there is no streaming buffer");
    return;
  }

  CStreamingChannel& c = ms_channel[channel];
  uint32_t offset = 0;
  int taken = 0;
  bool havePed = false;
  for (int32_t cur = id; taken < kChannelItems && cur != -1;) {
    CStreamingInfo* info = GetInfo(cur);
    if (!info || info->loadState != STREAMSTATE_REQUESTED) break;
    // The run must be contiguous on disc; a seasonal variant stored
    // elsewhere is the usual case.
    if (info->position != first->position + offset) break;
    if (taken > 0 && s.numPriorityRequested != 0 && !(info->flags & STREAMFLAGS_PRIORITY)) break;
    if (GetStreamingKind(cur) == StreamingKind::Model) {
      if (stream_models::Kind(cur) == kStreamModelKindPed) {
        if (havePed) break;
        havePed = true;
      }
      if (ModelDeps(cur, info->flags, false, nullptr) != DepsState::Ready) break;
    }
    if (taken > 0 && offset + info->size > s.largestSectors) break;
    c.ids[taken] = cur;
    c.offsets[taken] = static_cast<int32_t>(offset);
    offset += info->size;
    info->loadState = STREAMSTATE_READING;
    TakeOffRequestList(RecordIndexOf(info));
    ++taken;
    cur = info->nextOnDisc;
  }
  for (int i = taken; i < kChannelItems; ++i) c.ids[i] = -1;
  if (taken == 0) return;
  c.firstSector = static_cast<int32_t>(first->position);
  c.sectorCount = static_cast<int32_t>(offset);
  c.pollCount = 0;
  c.retryCount = 0;
  c.errorCode = 0;
  if (IssueChannelRead(channel)) {
    c.state = kChannelReading;
  } else {
    // The reader refused the request: it goes through the retry path.
    c.state = kChannelError;
    c.errorCode = kCdStatusError;
    s_readErrorChannel = channel;
  }
}

// --- Reading and converting ---------------------------------------------------------------

bool CStreaming::ProcessLoadingChannel(int32_t channel) {
  if (channel < 0 || channel > 1) {
    LogIgnored("CStreaming::ProcessLoadingChannel: no channel %d", channel);
    return false;
  }
  CStreamingChannel& c = ms_channel[channel];
  const int status = CdStreamGetStatus(channel);
  if (status == kCdStatusReading) {
    if (++c.pollCount > kReadPollTimeout) {
      c.state = kChannelError;
      c.errorCode = kCdStatusError;
      c.retryCount = kReadRetriesBeforePause;
      s_readErrorChannel = channel;
    }
    return false;
  }
  if (status == kCdStatusQueued) return false;
  if (status != kCdStatusIdle) {
    c.errorCode = status;
    c.state = kChannelError;
    s_readErrorChannel = channel;
    return false;
  }
  c.state = kChannelIdle;
  const uint8_t* buffer = ChannelBuffer(channel);
  for (int i = 0; i < kChannelItems; ++i) {
    const int32_t id = c.ids[i];
    if (id == -1) continue;
    const CStreamingInfo* info = GetInfo(id);
    if (id < kStreamFirstActionTree) MakeSpaceForMemoryObject(info->size * kCdSectorSize, id);
    // Making space may have removed it.
    if (c.ids[i] == id)
      ConvertBufferToObject(buffer + static_cast<size_t>(c.offsets[i]) * kCdSectorSize, id, false);
    c.ids[i] = -1;
  }
  return true;
}

void CStreaming::LoadRequestedModels() {
  State& s = S();
  const int32_t cur = s.currentChannel;
  if (ms_channel[cur].state == kChannelReading) ProcessLoadingChannel(cur);
  if (s_readErrorChannel == -1) {
    if (ms_channel[cur].state == kChannelIdle) RequestModelStream(cur);
    s.currentChannel = 1 - cur;
  }
}

void CStreaming::RetryLoadFile(int32_t channel) {
  if (channel < 0 || channel > 1) {
    s_readErrorChannel = -1;
    return;
  }
  CStreamingChannel& c = ms_channel[channel];
  StopAllPadVibration();
  if (c.ids[0] == -1 && c.ids[1] == -1 && c.ids[2] == -1 && c.ids[3] == -1 &&
      c.state != kChannelReading) {
    // Nothing of ours is in that read any more (its items were removed).
    c.state = kChannelIdle;
    c.retryCount = 0;
    s_readErrorChannel = -1;
    CFrameTimer::m_readFailurePause = 0;
    return;
  }
  if (c.retryCount >= kReadRetriesBeforePause) CFrameTimer::m_readFailurePause = 1;
  if (c.state == kChannelReading) {
    if (ProcessLoadingChannel(channel)) {
      CFrameTimer::m_readFailurePause = 0;
      s_readErrorChannel = -1;
    }
    return;
  }
  if (c.state != kChannelError && c.state != kChannelIdle) return;
  int status = kCdStatusIdle;
  if (c.state == kChannelError) {
    ++c.retryCount;
    status = CdStreamGetStatus(channel);
    if (status == kCdStatusReading) status = CdStreamGetStatus(channel);
    // A read still with the reader cannot be re-issued or given up yet: its
    // bytes are still coming into our buffer.
    if (status == kCdStatusReading || status == kCdStatusQueued) return;
  }
  if (c.retryCount >= kReadRetriesGiveUp) {
    plat::Log("CStreaming: read of %d sectors at sector %d on channel %d failed %d times (error %d)",
              c.sectorCount, c.firstSector, channel, c.retryCount, c.errorCode);
    GiveUpChannel(channel, "its read keeps failing");
    return;
  }
  if (IssueChannelRead(channel)) {
    c.state = kChannelReading;
    c.pollCount = -600;
  } else {
    c.state = kChannelError;
  }
}

void CStreaming::FlushChannels() {
  for (int32_t ch = 0; ch < 2; ++ch) {
    if (ms_channel[ch].state != kChannelReading) continue;
    CdStreamSync(ch);
    ProcessLoadingChannel(ch);
  }
}

void CStreaming::FlushRequestList() {
  uint16_t i = Rec(kRequestListHead).next;
  while (i != kRequestListTail && i != kStreamNoLink) {
    const uint16_t next = Rec(i).next;
    RemoveModel(IdOfIndex(i));
    i = next;
  }
  FlushChannels();
}

namespace {

bool ConvertModel(const uint8_t* buffer, uint32_t bytes, int32_t id, CStreamingInfo* info) {
  const int32_t txdSlot = stream_models::TxdSlot(id);
  const int32_t txdId = StreamingIdForSlot(StreamingKind::Txd, txdSlot);
  int32_t groups[4];
  stream_models::AnimGroupIds(id, groups);
  AM_AnimPackage* packages[4] = {};
  int32_t locals[4] = {-1, -1, -1, -1};
  bool missing = txdId < 0 || !TxdHoldsDictionary(txdSlot);
  for (int i = 0; i < 4; ++i) {
    if (groups[i] == -1) continue;
    const AM_AnimGroupEntry* g = AnimGroupEntry(groups[i], &packages[i], &locals[i]);
    if (!g || !g->loaded) missing = true;
  }
  const uint8_t flags = info->flags;
  if (missing) {
    // Its dictionary or a group went away while it was read: ask again for
    // all of them (bounded, like any failed conversion).
    CStreaming::RemoveModel(id);
    if (txdId >= 0 && !TxdHoldsDictionary(txdSlot)) CStreaming::RemoveModel(txdId);
    RequestAgainAfterFailure(id, flags, false);
    return false;
  }
  CTxdStore::AddSlotRef(txdSlot);
  for (int i = 0; i < 4; ++i)
    if (packages[i]) AM_Manager::AddAnimGroupRef(packages[i], locals[i]);
  bool ok;
  {
    ScopedMemoryTag tag(kStreamTagModel);
    CTxdStore::MakeCurrent(txdSlot);
    const StreamedKindHandler& h = GetStreamedKindHandler(StreamingKind::Model);
    ok = h.convert && h.convert(id, buffer, bytes);
  }
  CTxdStore::ReleaseSlotRef(txdSlot);
  for (int i = 0; i < 4; ++i)
    if (packages[i]) AM_Manager::ReleaseAnimGroup(packages[i], locals[i], false);
  if (!ok) {
    CStreaming::RemoveModel(id);
    RequestAgainAfterFailure(id, flags, false);
    return false;
  }
  return true;
}

}  // namespace

bool CStreaming::ConvertBufferToObject(const uint8_t* buffer, int32_t id, bool priority) {
  State& s = S();
  CStreamingInfo* info = GetInfo(id);
  if (!info) {
    LogIgnored("CStreaming::ConvertBufferToObject: id %d has no record", id);
    return false;
  }
  const int32_t index = RecordIndexOf(info);
  const StreamingKind kind = GetStreamingKind(id);
  const int32_t slot = SlotOf(id);
  const uint32_t bytes = info->size * kCdSectorSize;
  const uint8_t flags = info->flags;
  // Only a dictionary gets its PRIORITY back with the new request.
  auto failed = [&](bool requestAgain) {
    RemoveModel(id);
    if (requestAgain) RequestAgainAfterFailure(id, flags, kind == StreamingKind::Txd && priority);
    return false;
  };

  switch (kind) {
    case StreamingKind::Model:
      if (!ConvertModel(buffer, bytes, id, info)) return false;
      break;
    case StreamingKind::Txd:
      if (!(flags & STREAMFLAGS_NEEDED) && !IsTxdNeeded(slot)) {
        RemoveModel(id);
        return false;
      }
      if (!ConvertWithHandler(kind, slot, buffer, bytes, kStreamTagTxd)) {
        // What the store took of it before failing goes with it.
        if (const auto unload = GetStreamedKindHandler(kind).remove) unload(slot);
        return failed(true);
      }
      break;
    case StreamingKind::Collision:
      if (!ConvertWithHandler(kind, slot, buffer, buffer ? bytes : 0, kStreamTagCol)) return failed(true);
      break;
    case StreamingKind::AnimGroup:
      if (!s.animRawBuffers[slot]) {
        // First read: keep the bytes; the group converts from them whenever
        // it is asked for.
        if (!buffer || bytes == 0) return failed(true);
        uint8_t* raw;
        {
          ScopedMemoryTag tag(kStreamTagAnimGroupRaw);
          raw = static_cast<uint8_t*>(MemAllocate(bytes));
        }
        if (!raw) {
          plat::Log("CStreaming: no memory to keep animation group %d (%u bytes)", id, bytes);
          return failed(true);
        }
        std::memcpy(raw, buffer, bytes);
        s.animRawBuffers[slot] = raw;
        s.animRawBytes[slot] = bytes;
        RemoveModel(id);
        return true;
      }
      if (!(flags & STREAMFLAGS_NEEDED) && !IsAnimGroupNeeded(id)) {
        RemoveModel(id);
        return false;
      }
      if (!ConvertWithHandler(kind, slot, s.animRawBuffers[slot], s.animRawBytes[slot], kStreamTagAnimGroup))
        return failed(true);
      break;
    case StreamingKind::Ipl:
      if (!ConvertWithHandler(kind, slot, buffer, bytes, kStreamTagIpl)) return failed(true);
      break;
    case StreamingKind::LipSync:
      if (!ConvertWithHandler(kind, slot, buffer, bytes, -1)) return failed(true);
      break;
    case StreamingKind::ActionTree:
      if (!ConvertWithHandler(kind, slot, buffer, bytes, -1)) return failed(true);
      break;
    case StreamingKind::Script:
      if (!ConvertWithHandler(kind, slot, buffer, bytes, kStreamTagScript)) return failed(true);
      break;
    case StreamingKind::None:
      return false;
  }

  if (kind == StreamingKind::Model && stream_models::IsSimpleOrTime(id) &&
      !(stream_models::Flags(id) & kModelFlagKeepsFade))
    stream_models::SetVisibility(id, (info->flags & STREAMFLAGS_DONTFADE) ? 255 : 0);
  const bool listed =
      (kind == StreamingKind::Model && stream_models::Kind(id) != kStreamModelKindVehicle) ||
      kind == StreamingKind::Txd || kind == StreamingKind::AnimGroup || kind == StreamingKind::Script;
  if (listed && !(info->flags & STREAMFLAGS_NOT_IN_LIST)) PutAtLoadedHead(index);
  info->loadState = STREAMSTATE_LOADED;
  s.failures[index] = 0;
  ++s.itemsConverted;
  return true;
}

void CStreaming::LoadAllRequestedModels(bool priorityOnly) {
  plat::RecordCall("CStreaming::LoadAllRequestedModels");
  State& s = S();
  if (s.loadAllRunning) return;
  s.loadAllRunning = true;
  FlushChannels();

  // A read in error is taken back into the request list: it is read here
  // with the others, with its own bounded attempts.
  for (int32_t ch = 0; ch < 2; ++ch) {
    CStreamingChannel& c = ms_channel[ch];
    if (c.state != kChannelError) continue;
    const int status = CdStreamGetStatus(ch);
    if (status == kCdStatusReading || status == kCdStatusQueued) CdStreamSync(ch);
    for (int32_t& id : c.ids) {
      if (id == -1) continue;
      const int32_t held = id;
      id = -1;
      CStreamingInfo* info = GetInfo(held);
      if (!info || info->loadState != STREAMSTATE_READING) continue;
      info->loadState = STREAMSTATE_NOTLOADED;
      RequestModel(held, info->flags);
    }
    c.state = kChannelIdle;
    c.retryCount = c.pollCount = 0;
    if (s_readErrorChannel == ch) s_readErrorChannel = -1;
    CFrameTimer::m_readFailurePause = 0;
  }

  int32_t budget = priorityOnly ? s.numPriorityRequested : 6 * s.numRequested;
  CStreamingChannel& c0 = ms_channel[0];
  uint8_t* buffer = ChannelBuffer(0);
  while (s.numRequested > 0 && budget > 0) {
    --budget;
    const int32_t id = NextFileOnCd(0, priorityOnly);
    if (id == -1) break;
    CStreamingInfo* info = GetInfo(id);
    const int32_t index = RecordIndexOf(info);
    const bool hadPriority = (info->flags & STREAMFLAGS_PRIORITY) != 0;
    TakeOffRequestList(index);
    const StreamingKind kind = GetStreamingKind(id);
    const int32_t slot = SlotOf(id);
    if (kind == StreamingKind::AnimGroup && s.animRawBuffers[slot]) {
      info->loadState = STREAMSTATE_NOTLOADED;
      ConvertBufferToObject(s.animRawBuffers[slot], id, false);
      continue;
    }
    if (info->loadState == STREAMSTATE_LOADED) continue;
    if (info->size == 0) {
      info->loadState = STREAMSTATE_LOADED;
      continue;
    }
    if (!ItemFitsBuffer(*info)) {
      info->loadState = STREAMSTATE_NOTLOADED;
      MarkFailed(id, buffer ? "it is larger than the streaming buffer" : "there is no streaming buffer");
      continue;
    }
    info->loadState = STREAMSTATE_READING;
    c0.ids[0] = id;
    bool read = false;
    for (int attempt = 0; attempt < kSyncReadAttempts && !read; ++attempt) {
      if (CdStreamRead(s.recordImage[index], 0, buffer, info->position, info->size)) {
        ++s.readsIssued;
        read = CdStreamSync(0) == kCdStatusIdle;
      } else {
        CdStreamSync(0);
      }
      CdStreamGetStatus(0);  // takes a reported error off the channel
    }
    if (!read) {
      c0.ids[0] = -1;
      info->loadState = STREAMSTATE_NOTLOADED;
      MarkFailed(id, "its read keeps failing");
      continue;
    }
    MakeSpaceForMemoryObject(info->size * kCdSectorSize, id);
    if (c0.ids[0] == id && ConvertBufferToObject(buffer, id, hadPriority) &&
        kind == StreamingKind::Model && stream_models::IsSimpleOrTime(id))
      stream_models::SetVisibility(id, 255);
    c0.ids[0] = -1;
  }
  s.loadAllRunning = false;
}

// --- Per frame -----------------------------------------------------------------------------

void CStreaming::Update() {
  plat::RecordCall("CStreaming::Update");
  State& s = S();
  if (s.updateCostMs > 0.0) plat::clock::AdvanceMs(s.updateCostMs);
  if (s_readErrorChannel != -1) {
    RetryLoadFile(s_readErrorChannel);
    return;
  }
  // Requests around the camera, far-away removal, collision and IPLs around
  // the player belong to the world's streaming sweeps, which come with the
  // world sectors.
  LoadRequestedModels();

  if (s.numRequested > 0 || ms_channel[0].state != kChannelIdle || ms_channel[1].state != kChannelIdle) {
    --s.busyCounter;
    if (!s.busy) s.busyCounter = 0;
    s.busy = true;
  } else {
    ++s.busyCounter;
    if (s.busyCounter > 5) s.busy = false;
  }

  // Requests without a keeping flag live only until the end of their frame.
  uint16_t i = Rec(kRequestListTail).prev;
  while (i != kRequestListHead && i != kStreamNoLink) {
    const uint16_t prev = Rec(i).prev;
    if (!(Rec(i).flags & STREAMFLAGS_KEEP_REQUEST)) RemoveModel(IdOfIndex(i));
    i = prev;
  }
}

void CStreaming::SetInterimUpdateCostMs(double ms) { S().updateCostMs = ms; }

bool CStreaming::IsStreamingBusy() {
  const State& s = S();
  return s.busyCounter > -200 && (s.busy || s.numRequested > 0);
}

// --- Memory ---------------------------------------------------------------------------------

bool CStreaming::IsTxdNeeded(int32_t slot) {
  return AnyPendingModel([slot](int32_t id) { return ModelNamesTxd(id, slot); });
}

bool CStreaming::IsAnimGroupNeeded(int32_t id) {
  if (const AM_AnimGroupEntry* g = AnimGroupEntry(id)) {
    if (g->refCount != 0) return true;
  }
  return AnyPendingModel([id](int32_t model) { return ModelNamesGroup(model, id); });
}

bool CStreaming::IsThereEnoughMemory(uint32_t bytes, int32_t id) {
  const bool txd = GetStreamingKind(id) == StreamingKind::Txd;
  uint64_t budget = 0;
  if (txd) {
    budget = bytes <= 6144 ? 32768 : static_cast<uint64_t>(bytes) * 155 / 100 + 50000;
    budget = std::min<uint64_t>(budget, 3145728);
  }
  if (id == kStreamFirstTxd) return StreamingTextureMemoryFree() >= bytes;
  if (!txd) return StreamingLargestFreeBlock() >= bytes;
  return StreamingLargestFreeBlock() >= bytes && StreamingTextureMemoryFree() >= budget;
}

void CStreaming::MakeSpaceForMemoryObject(uint32_t bytes, int32_t id) {
  const StreamingKind kind = GetStreamingKind(id);
  if (kind != StreamingKind::Model && kind != StreamingKind::Txd && kind != StreamingKind::ActionTree)
    return;
  while (!IsThereEnoughMemory(bytes, id)) {
    if (!DeleteLeastUsedModel(STREAMFLAGS_LOADSCENE)) {
      DeleteModelsFromSectors(bytes, id, false);
      return;
    }
  }
}

void CStreaming::MakeSpaceFor(uint32_t bytes) {
  plat::RecordCall("CStreaming::MakeSpaceFor");
  while (StreamingLargestFreeBlock() < bytes) {
    if (!DeleteLeastUsedModel(STREAMFLAGS_LOADSCENE)) {
      DeleteModelsFromSectors(bytes, -1, false);
      return;
    }
  }
}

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
        remove = CTxdStore::GetNumRefs(SlotOf(id)) <= 0 && !IsTxdNeeded(SlotOf(id));
        break;
      case StreamingKind::AnimGroup: {
        const AM_AnimGroupEntry* g = AnimGroupEntry(id);
        remove = (!g || g->refCount == 0) && !IsAnimGroupNeeded(id);
        break;
      }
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

void CStreaming::DeleteModelsFromSectors(uint32_t bytes, int32_t id, bool force) {
  if (!force && IsThereEnoughMemory(bytes, id)) return;
  // The sector sweeps that take render objects from world entities come with
  // the world sectors; what is left is the least-used removal.
  while (!IsThereEnoughMemory(bytes, id))
    if (!DeleteLeastUsedModel(0)) break;
}

void CStreaming::RemoveAllUnusedModels(bool) {
  for (int32_t id = 640; id < kStreamModelCount; ++id) {
    CStreamingInfo* info = GetInfo(id);
    if (!info || info->loadState != STREAMSTATE_LOADED) continue;
    if ((info->flags & STREAMFLAGS_DONT_DELETE) || stream_models::RefCount(id) != 0) continue;
    RemoveModel(id);
    info->flags &= STREAMFLAGS_SEASONAL;
  }
}

// --- Restart and shutdown ----------------------------------------------------------------

void CStreaming::ShutDownForRestart() {
  plat::RecordCall("CStreaming::ShutDownForRestart");
  for (int32_t id = 0; id < kStreamModelCount; ++id) {
    const CStreamingInfo* info = GetInfo(id);
    if (info && (info->flags & STREAMFLAGS_MISSION)) SetModelNotNeededByMission(id);
  }
  FlushRequestList();
  RemoveAllUnusedModels(true);
  s_frontEndFlag = 0;
  RequestWheelModels();
}

void CStreaming::RemoveAllStreamedModels() {
  plat::RecordCall("CStreaming::RemoveAllStreamedModels");
  FlushRequestList();
  for (int32_t id = 0; id < kStreamModelCount; ++id) {
    CStreamingInfo* info = GetInfo(id);
    if (!info || !stream_models::Exists(id)) continue;
    info->flags &= static_cast<uint8_t>(~STREAMFLAGS_NOT_IN_LIST);
    SetModelNotNeededByMission(id);
    SetModelDeletable(id);
    RemoveModel(id);
  }
  RemoveAllUnusedModels(true);
  RequestWheelModels();
}

void CStreaming::SetFrontEndFlag(bool on) {
  plat::RecordCall("CStreaming::SetFrontEndFlag");
  s_frontEndFlag = on ? 1 : 0;
}

// --- State queries -------------------------------------------------------------------------

int32_t CStreaming::GetRequestedCount() { return S().numRequested; }
int32_t CStreaming::GetPriorityRequestedCount() { return S().numPriorityRequested; }

bool CStreaming::IsOnLoadedList(int32_t id) {
  const CStreamingInfo* info = GetInfo(id);
  return info && info->InList() && info->loadState == STREAMSTATE_LOADED;
}

bool CStreaming::IsOnRequestList(int32_t id) {
  const CStreamingInfo* info = GetInfo(id);
  return info && info->InList() && info->loadState == STREAMSTATE_REQUESTED;
}

namespace {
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
  if (GetStreamingKind(id) != StreamingKind::AnimGroup) return nullptr;
  return S().animRawBuffers[id - kStreamFirstAnimGroup];
}

bool CStreaming::HasItemFailed(int32_t id) {
  const int32_t index = IndexOfId(id);
  return index >= 0 && S().failures[index] == kFailedMark;
}

void CStreaming::ClearFailedItems() {
  State& s = S();
  std::memset(s.failures, 0, sizeof s.failures);
}

uint32_t CStreaming::GetItemsConvertedCount() { return S().itemsConverted; }
uint32_t CStreaming::GetReadsIssuedCount() { return S().readsIssued; }
uint32_t CStreaming::GetFailedItemCount() { return S().failedItems; }

uint64_t CStreaming::HashState(uint64_t h) {
  const State& s = S();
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
