// Requests: asking for items, holding them for missions, removing them.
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

using namespace streaming_detail;

uint8_t CStreaming::s_frontEndFlag = 0;
int32_t CStreaming::s_readErrorChannel = -1;
CStreamingChannel CStreaming::ms_channel[2];

// --- Requests ------------------------------------------------------------------------

void CStreaming::RequestModel(int32_t id, uint8_t flags) {
  State& s = S();
  CStreamingInfo* r = GetInfo(id);
  if (!r) {
    LogIgnored("CStreaming::RequestModel: id %d has no record; ignored", id);
    return;
  }
  const int32_t index = RecordIndexOf(r);
  // While the failed mark stands, repeated requests end here and cannot put the item back on the
  // request list.
  if (s.failures[index] == kFailedMark) {
    LogIgnored("CStreaming::RequestModel: %s (id %d) was given up; ignored", GetItemFileName(id),
               id);
    return;
  }
  const StreamingKind kind = GetStreamingKind(id);
  if (kind == StreamingKind::Model && !stream_models::Exists(id)) {
    LogIgnored("CStreaming::RequestModel: no model %d; ignored", id);
    return;
  }
  if (kind == StreamingKind::Model && TxdIdOfModel(id) < 0) {
    LogIgnored("CStreaming::RequestModel: model %d has no texture dictionary (slot %d); ignored",
               id, stream_models::TxdSlot(id));
    return;
  }

  const uint8_t state = r->loadState;
  // A queued item is not queued again, so its first priority request has to be counted here. The
  // record's own flag keeps a second one from counting twice.
  if (state == STREAMSTATE_REQUESTED && (flags & STREAMFLAGS_PRIORITY) &&
      !(r->flags & STREAMFLAGS_PRIORITY))
    ++s.numPriorityRequested;
  // The priority count covers queued items only, so the bit is dropped for an item that is past
  // the queue.
  if (state != STREAMSTATE_NOTLOADED && state != STREAMSTATE_REQUESTED)
    flags &= static_cast<uint8_t>(~STREAMFLAGS_PRIORITY);
  r->flags |= flags;

  if (state == STREAMSTATE_LOADED) {
    if ((r->flags & STREAMFLAGS_DONTFADE) && stream_models::IsSimpleOrTime(id))
      stream_models::SetVisibility(id, 255);
    // A listed item moves to the head of the loaded list. One that is off the list, such as a held
    // item, stays off, and NOT_IN_LIST takes an item off without putting it back.
    if (r->InList()) {
      ListRemove(index);
      if (!(r->flags & STREAMFLAGS_NOT_IN_LIST)) ListInsertAfter(kLoadedListHead, index);
    }
    return;
  }
  if (state != STREAMSTATE_NOTLOADED) return;

  switch (kind) {
    case StreamingKind::Model: {
      // What the model depends on is requested first. As each request is inserted right after the
      // list head, a model with one group and a tree, none of them loaded, gives the order model,
      // group, tree, dictionary.
      RequestModel(TxdIdOfModel(id), flags);
      const int32_t tree = stream_models::ActionTreeIndex(id);
      // The tree is requested with flags 0: unlike the dictionary and the groups, it does not take
      // over the model's priority or holds.
      if (tree >= 0 && !GetActionTreeBank(tree))
        RequestModel(StreamingIdForSlot(StreamingKind::ActionTree, tree), 0);
      int32_t groups[4];
      stream_models::AnimGroupIds(id, groups);
      for (int32_t g : groups) {
        if (g == -1) continue;
        if (GetStreamingKind(g) != StreamingKind::AnimGroup) {
          LogIgnored("CStreaming::RequestModel: model %d names %d as an animation group; ignored",
                     id, g);
          continue;
        }
        RequestModel(g, flags);
      }
      break;
    }
    case StreamingKind::AnimGroup: {
      const int32_t slot = SlotOf(id);
      // The group's raw data is still in memory, so it is converted at once and no read is queued.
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
  // The state is read again because the calls above run other requests; an item that has left
  // NOTLOADED must not be linked or counted twice.
  if (r->loadState != STREAMSTATE_NOTLOADED) return;
  ListInsertAfter(kRequestListHead, index);
  ++s.numRequested;
  if (flags & STREAMFLAGS_PRIORITY) ++s.numPriorityRequested;
  // This assigns and does not merge: a mission bit left from an earlier load is lost unless this
  // request carries it, and only the seasonal bit survives.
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

// Made to be called until it returns true. A queued item is left as it is, flags included; other
// unloaded ones go through RequestModel. Holds are set only once the item is loaded, since the
// setters do nothing before that.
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
// Takes a loaded item off its list and marks it, so a walk of the loaded list no longer meets it.
// An item that is not loaded yet gets no mark.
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
  const bool vehicle =
      GetStreamingKind(id) == StreamingKind::Model && stream_models::Kind(id) == kModelInfoVehicle;
  // The item is freed only when the other hold is clear too: with MISSION and DONT_DELETE both
  // set, releasing one keeps it off the list. A freed item goes back on the loaded list, or is
  // removed if it was not loaded, which also cancels a pending request. Vehicles only lose the
  // flag.
  if (!vehicle && !(info->flags & other)) {
    if (info->loadState != STREAMSTATE_LOADED)
      CStreaming::RemoveModel(id);
    else if (!info->InList())
      ListInsertAfter(kLoadedListHead, RecordIndexOf(info));
  }
  // Only a model passes the release on, one level deep, to its dictionary and animation groups;
  // its action tree is not included.
  if (GetStreamingKind(id) != StreamingKind::Model || depth > 0 || !stream_models::Exists(id))
    return;
  const int32_t txd = TxdIdOfModel(id);
  if (txd >= 0) ReleaseHold(txd, clear, other, who, depth + 1);
  int32_t groups[4];
  stream_models::AnimGroupIds(id, groups);
  for (int32_t g : groups)
    if (g != -1 && GetStreamingKind(g) == StreamingKind::AnimGroup)
      ReleaseHold(g, clear, other, who, depth + 1);
}
}  // namespace

void CStreaming::SetModelIsMission(int32_t id) {
  HoldLoaded(id, STREAMFLAGS_MISSION, "CStreaming::SetModelIsMission");
}

void CStreaming::SetModelIsDontDelete(int32_t id) {
  HoldLoaded(id, STREAMFLAGS_DONT_DELETE, "CStreaming::SetModelIsDontDelete");
}

void CStreaming::SetModelDeletable(int32_t id) {
  // Clears the don't-delete hold, while a mission hold can still keep the item;
  // SetModelNotNeededByMission swaps the two.
  ReleaseHold(id, STREAMFLAGS_DONT_DELETE, STREAMFLAGS_MISSION, "CStreaming::SetModelDeletable", 0);
}

void CStreaming::SetModelNotNeededByMission(int32_t id) {
  ReleaseHold(id, STREAMFLAGS_MISSION, STREAMFLAGS_DONT_DELETE,
              "CStreaming::SetModelNotNeededByMission", 0);
}

void CStreaming::SetSpecialModelNotNeededByMission(int32_t n) {
  const int32_t first = stream_models::FirstSpecialModel();
  if (first < 0 || n < 0) {
    LogIgnored("CStreaming::SetSpecialModelNotNeededByMission: no special model %d; ignored", n);
    return;
  }
  // Special models are numbered from the first one's id: if that is 100, n = 3 releases id 103.
  SetModelNotNeededByMission(first + n);
}

// Brings an item back to NOTLOADED from any state: loaded data is given up, a queued item leaves
// the request list, and one being read is taken out of the channels. The final state is written
// last because the steps before it choose by the old one.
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
        info->loadState = STREAMSTATE_LOADED;
      }
    }
    const StreamedKindHandler& h = GetStreamedKindHandler(kind);
    if (h.remove) h.remove(SlotOf(id));
    // Records must not keep nodes of a tree that is gone, however it went.
    if (kind == StreamingKind::ActionTree) stream_models::ClearActionTreeBank(SlotOf(id));
  }
  if (info->InList()) {
    if (info->loadState == STREAMSTATE_REQUESTED) {
      TakeOffRequestList(index);
    } else {
      ListRemove(index);
    }
  } else if (info->loadState == STREAMSTATE_READING) {
    // Both channels are searched and each slot with this id becomes -1; slots of other items in
    // the same read are kept.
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
  // The kind is checked first, so a wrong id cannot unload a model or a dictionary through this
  // call.
  if (GetStreamingKind(id) != StreamingKind::AnimGroup) {
    LogIgnored("CStreaming::RemoveAnimGroup: %d is not an animation group id; ignored", id);
    return;
  }
  RemoveModel(id);
}
