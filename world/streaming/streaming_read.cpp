// Choosing what to read next, the two read channels, conversion by kind,
// synchronous loading and the per-frame update.
#include "world/streaming/streaming.h"

#include <algorithm>
#include <cstring>

#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_models.h"
#include "world/streaming/streaming_state.h"
#include "services/world_service.h"
#include "services/animation_service.h"

using namespace streaming_detail;

// --- Choosing what to read -----------------------------------------------------------------

namespace {

// The whole request list in order: used while only priority items may be
// chosen, where which items count changes as the walk goes.
// What a listed item is for the choice of the next read. Checking it may
// have side effects: a model's missing dependants are requested, a model that
// cannot load is dropped, an item of no size is marked loaded.
enum class Visit { kRestart, kSkip, kCandidate };
// Decides whether a listed item can be read now. Callers must fetch the next link before calling,
// because a skipped item may have left the list, and must start over on kRestart, because links
// they hold may no longer be good.
Visit VisitRequested(int32_t index) {
  CStreamingInfo& r = Rec(index);
  const int32_t id = IdOfIndex(index);
  if (GetStreamingKind(id) == StreamingKind::Model) {
    int32_t requested = -1;
    // Passing true lets the check request missing dependants, and `requested` stays -1 if it asked
    // for nothing new.
    const DepsState deps = ModelDeps(id, r.flags, true, &requested);
    if (deps == DepsState::Broken) {
      LogIgnored(
          "CStreaming: model %d cannot load: its texture dictionary or an animation "
          "group cannot be had; request dropped",
          id);
      CStreaming::RemoveModel(id);
      return Visit::kRestart;  // the removal may have changed the list around us
    }
    // A new request changed the list, so the walk starts again and can choose the dependant
    // itself. If the dependants were already asked for, the model is merely passed over until they
    // arrive.
    if (deps == DepsState::Waiting) return requested != -1 ? Visit::kRestart : Visit::kSkip;
  }
  // There is nothing to read, so the item counts as loaded at once. A model waiting for it is
  // found ready on a later visit.
  if (r.size == 0) {
    TakeOffRequestList(index);
    r.loadState = STREAMSTATE_LOADED;
    return Visit::kSkip;
  }
  return Visit::kCandidate;
}

// One pass keeps two answers: the nearest item at or after fromSector, and the lowest of all for
// wrapping round. With items at 100, 300 and 500, starting from 200 gives 300, while starting from
// 600 finds nothing ahead and gives 100.
int32_t NextFileOnCdByWalk(uint32_t fromSector, bool priorityOnly) {
  State& s = S();
  for (;;) {
    int32_t best = -1, lowest = -1;
    uint32_t bestPos = 0, lowestPos = 0;
    bool restart = false;
    uint16_t i = Rec(kRequestListHead).next;
    while (i != kRequestListTail && i != kStreamNoLink) {
      // Taken before the visit, which may unlink this record.
      const uint16_t next = Rec(i).next;
      CStreamingInfo& r = Rec(i);
      const int32_t id = IdOfIndex(i);
      // The count is read afresh for each item because a visit can change it; once it reaches
      // zero, the rest of the walk accepts items without the flag.
      if (priorityOnly && s.numPriorityRequested != 0 && !(r.flags & STREAMFLAGS_PRIORITY)) {
        i = next;
        continue;
      }
      const Visit visit = VisitRequested(i);
      if (visit == Visit::kRestart) {
        restart = true;
        break;
      }
      if (visit == Visit::kSkip) {
        i = next;
        continue;
      }
      // The strict comparison leaves the earlier listed item in place when two have the same
      // position.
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
    // Whatever the broken-off pass had found is thrown away, as it may name an item that has since
    // been removed.
    if (restart) continue;
    if (best != -1) return best;
    if (lowest != -1) return lowest;
    // No item could be chosen although priority requests are still counted, for instance because
    // they wait for dependants. Clearing the count lets the next pass consider the whole list, and
    // since it is then zero this happens only once unless new ones are counted.
    if (s.numPriorityRequested != 0) {
      s.numPriorityRequested = 0;
      continue;
    }
    return -1;
  }
}

}  // namespace

// The same choice as a walk of the whole request list: the listed item at or
// after `fromSector` with the lowest position, else the lowest overall, the
// earliest in list order among equals. Items whose check has side effects
// are still visited in list order; the rest come from the disc-order index.
int32_t CStreaming::NextFileOnCd(uint32_t fromSector, bool priorityOnly) {
  State& s = S();
  CRequestIndex& index = s.requestIndex;
  for (;;) {
    if (priorityOnly && s.numPriorityRequested != 0) return NextFileOnCdByWalk(fromSector, true);
    // Repeated on each pass, because the visits of the previous pass may have changed the request
    // list that the index mirrors.
    index.Prepare();
    int32_t best = -1, lowest = -1;
    // Lower position wins, then list order: of two items at sector 400, the one requested earlier
    // in the list is chosen. This must match the walk above, or the two ways of choosing would
    // give different reads.
    auto better = [&](int32_t a, int32_t b) {  // record indices; b may be -1
      if (b == -1) return true;
      const uint32_t pa = Rec(a).position, pb = Rec(b).position;
      return pa != pb ? pa < pb : index.ListOrder(a) < index.ListOrder(b);
    };
    bool restart = false;
    for (int32_t i = index.FirstSpecial(); i != CRequestIndex::kNone;) {
      // Fetched before the visit for the same reason as in the walk: the visit may take this item
      // out.
      const int32_t next = index.NextSpecial(i);
      const CStreamingInfo& r = Rec(i);
      const Visit visit = VisitRequested(i);
      if (visit == Visit::kRestart) {
        restart = true;
        break;
      }
      if (visit == Visit::kSkip) {
        i = next;
        continue;
      }
      if (r.position >= fromSector && better(i, best)) best = i;
      if (better(i, lowest)) lowest = i;
      i = next;
    }
    if (restart) continue;
    // Plain items need no visit, so two lookups replace walking them: the first one from
    // fromSector, and the first from sector 0 for the wrap. Each then competes with the best
    // special item under the same ordering.
    const int32_t plainBest = index.FirstPlainFrom(fromSector);
    if (plainBest != CRequestIndex::kNone && better(plainBest, best)) best = plainBest;
    const int32_t plainLowest = index.FirstPlainFrom(0);
    if (plainLowest != CRequestIndex::kNone && better(plainLowest, lowest)) lowest = plainLowest;
    if (best != -1) return IdOfIndex(best);
    if (lowest != -1) return IdOfIndex(lowest);
    if (s.numPriorityRequested != 0) {
      s.numPriorityRequested = 0;
      continue;
    }
    return -1;
  }
}

// Gathers one run of neighbouring items, marks them as being read and issues a single read for all
// of them. The channel must be idle on entry, because its ids and offsets are overwritten.
void CStreaming::RequestModelStream(int32_t channel) {
  State& s = S();
  if (channel < 0 || channel > 1) return;
  if (s.numRequested == 0) return;
  // The search begins where the last read ended, which favours moving forward on the disc over
  // seeking back.
  const uint32_t from = CdStreamGetReadEnd();
  int32_t id = NextFileOnCd(from, true);
  if (id == -1) return;
  for (;;) {
    CStreamingInfo* info = GetInfo(id);
    const StreamingKind kind = GetStreamingKind(id);
    // A dictionary or group is usually requested for some model; if no pending model wants it any
    // more, reading it would be wasted. STREAMFLAGS_NEEDED marks those wanted for their own sake.
    const bool unneeded = !(info->flags & STREAMFLAGS_NEEDED) &&
                          ((kind == StreamingKind::Txd && !IsTxdNeeded(SlotOf(id))) ||
                           (kind == StreamingKind::AnimGroup && !IsAnimGroupNeeded(id)));
    if (!unneeded) break;
    // Worked out before the removal, so the search goes on just behind the dropped item: position
    // 1000 and size 20 continue from 1020.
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
  // The first item has to be tested here, since the size test in the loop below applies only from
  // the second item on. Without it, an oversized item would be read past the end of the buffer.
  if (!ItemFitsBuffer(*first)) {
    const int32_t index = RecordIndexOf(first);
    TakeOffRequestList(index);
    first->loadState = STREAMSTATE_NOTLOADED;
    MarkFailed(
        id, s.buffer ? "it is larger than the streaming buffer" : "there is no streaming buffer");
    return;
  }

  CStreamingChannel& c = ms_channel[channel];
  uint32_t offset = 0;
  int taken = 0;
  bool havePed = false;
  // Follows nextOnDisc for as long as items can share the read. If the first lies at sector 1000
  // with 8 sectors, the second must start at 1008; if that has 4, the third must start at 1012.
  // The first item to miss a test ends the run and stays requested.
  for (int32_t cur = id; taken < kChannelItems && cur != -1;) {
    CStreamingInfo* info = GetInfo(cur);
    if (!info || info->loadState != STREAMSTATE_REQUESTED) break;
    // The run must be contiguous on disc; a seasonal variant stored
    // elsewhere is the usual case.
    if (info->position != first->position + offset) break;
    // While priority requests are outstanding, a neighbour without the flag would only lengthen
    // the read they wait for.
    if (taken > 0 && s.numPriorityRequested != 0 && !(info->flags & STREAMFLAGS_PRIORITY)) break;
    if (GetStreamingKind(cur) == StreamingKind::Model) {
      // A run holds at most one ped model.
      if (stream_models::Kind(cur) == kModelInfoPed) {
        if (havePed) break;
        havePed = true;
      }
      // Passing false only looks: dependants are not requested from here, so the request list is
      // not changed by the check. A model that is not ready would fail its conversion after the
      // read.
      if (ModelDeps(cur, info->flags, false, nullptr) != DepsState::Ready) break;
    }
    // With a limit of 100 sectors and 60 taken, an item of 50 ends the run at 60 instead of
    // overrunning the buffer.
    if (taken > 0 && offset + info->size > s.largestSectors) break;
    c.ids[taken] = cur;
    c.offsets[taken] = static_cast<int32_t>(offset);
    offset += info->size;
    info->loadState = STREAMSTATE_READING;
    TakeOffRequestList(RecordIndexOf(info));
    ++taken;
    cur = info->nextOnDisc;
  }
  // Entries left from an earlier, longer run would otherwise be converted again from the wrong
  // bytes.
  for (int i = taken; i < kChannelItems; ++i) c.ids[i] = -1;
  // The first item itself can fail a test above; the channel then stays idle and nothing is
  // issued.
  if (taken == 0) return;
  // The span is kept in the channel because a retry issues the read again from the channel number
  // alone.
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
  // Handles one poll of the channel. True means the read has finished and its items were dealt
  // with, even if some failed to convert; false means still waiting, or now in error.
  const int status = CdStreamGetStatus(channel);
  if (status == kCdStatusReading) {
    // Each poll that finds the read under way counts towards the timeout. On timeout the retry
    // count starts at the pause threshold, so the first retry already raises the read-failure
    // pause.
    if (++c.pollCount > kReadPollTimeout) {
      c.state = kChannelError;
      c.errorCode = kCdStatusError;
      c.retryCount = kReadRetriesBeforePause;
      s_readErrorChannel = channel;
    }
    return false;
  }
  // Waiting in the reader's queue does not count towards the timeout.
  if (status == kCdStatusQueued) return false;
  if (status != kCdStatusIdle) {
    c.errorCode = status;
    c.state = kChannelError;
    s_readErrorChannel = channel;
    return false;
  }
  // Set before the items are converted: should a conversion lead back into FlushChannels, this
  // channel is no longer taken for a running read and processed twice.
  c.state = kChannelIdle;
  const uint8_t* buffer = ChannelBuffer(channel);
  for (int i = 0; i < kChannelItems; ++i) {
    const int32_t id = c.ids[i];
    if (id == -1) continue;
    const CStreamingInfo* info = GetInfo(id);
    // Sizes are in sectors, hence the multiplication. Space is made just before each item, so the
    // measurement includes what the earlier items of the run have taken.
    if (id < kStreamFirstActionTree) MakeSpaceForMemoryObject(info->size * kCdSectorSize, id);
    // Making space may have removed it.
    if (c.ids[i] == id)
      ConvertBufferToObject(buffer + static_cast<size_t>(c.offsets[i]) * kCdSectorSize, id, false);
    c.ids[i] = -1;
  }
  return true;
}

void CStreaming::LoadRequestedModels() {
  // Works on one channel per call and alternates, so one can read while the other is converted. A
  // finished read is converted and the next one issued in the same call. While an error stands,
  // nothing new is issued and the turn does not pass on.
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
  // One step of recovery per call; Update calls this instead of its normal work until
  // s_readErrorChannel is -1 again. An error goes from re-issued read to polling, then either to
  // success or, after too many tries, to giving the items up.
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
    // The read was issued again earlier; if it is still running, the next call polls it once more.
    // The pause and the error are lifted only when it has completed.
    if (ProcessLoadingChannel(channel)) {
      CFrameTimer::m_readFailurePause = 0;
      s_readErrorChannel = -1;
    }
    return;
  }
  if (c.state != kChannelError && c.state != kChannelIdle) return;
  int status = kCdStatusIdle;
  if (c.state == kChannelError) {
    // The count rises on each call in the error state, including those that return below because
    // the reader still holds the read.
    ++c.retryCount;
    status = CdStreamGetStatus(channel);
    if (status == kCdStatusReading) status = CdStreamGetStatus(channel);
    // A read still with the reader cannot be re-issued or given up yet: its
    // bytes are still coming into our buffer.
    if (status == kCdStatusReading || status == kCdStatusQueued) return;
  }
  if (c.retryCount >= kReadRetriesGiveUp) {
    plat::Log(
        "CStreaming: read of %d sectors at sector %d on channel %d failed %d times (error %d)",
        c.sectorCount, c.firstSector, channel, c.retryCount, c.errorCode);
    GiveUpChannel(channel, "its read keeps failing");
    return;
  }
  if (IssueChannelRead(channel)) {
    c.state = kChannelReading;
    // Starting below zero gives a re-issued read 600 more polls before it times out than a first
    // read, which starts at 0.
    c.pollCount = -600;
  } else {
    c.state = kChannelError;
  }
}

// Waits for both channels and converts what they bring. A channel in error is left as it is, for
// the retry path or LoadAllRequestedModels to deal with.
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
    // Saved first because RemoveModel unlinks the record.
    const uint16_t next = Rec(i).next;
    RemoveModel(IdOfIndex(i));
    i = next;
  }
  FlushChannels();
}

namespace {

// Checks that everything the model leans on is still present, holds it with references while the
// handler runs, then lets go. On failure the model is removed and requested again with its old
// flags, within the failure limit.
bool ConvertModel(const uint8_t* buffer, uint32_t bytes, int32_t id, CStreamingInfo* info) {
  const int32_t txdSlot = stream_models::TxdSlot(id);
  const int32_t txdId = StreamingIdForSlot(StreamingKind::Txd, txdSlot);
  int32_t groups[4];
  stream_models::AnimGroupIds(id, groups);
  AM_Hierarchy* packages[4] = {};
  int32_t locals[4] = {-1, -1, -1, -1};
  // These were ready when the read was issued, but may have been evicted since.
  bool missing = txdId < 0 || !TxdHoldsDictionary(txdSlot);
  for (int i = 0; i < 4; ++i) {
    if (groups[i] == -1) continue;
    AnimGroupView g;
    // Also fills in the package and local index through which the group is held and released
    // below.
    if (!AnimGroupOf(groups[i], &g, &packages[i], &locals[i]) || !*g.loaded) missing = true;
  }
  // Copied now because RemoveModel works on this same record and the new request needs the flags
  // as they were.
  const uint8_t flags = info->flags;
  if (missing) {
    // Its dictionary or a group went away while it was read: ask again for
    // all of them (bounded, like any failed conversion).
    CStreaming::RemoveModel(id);
    if (txdId >= 0 && !TxdHoldsDictionary(txdSlot)) CStreaming::RemoveModel(txdId);
    RequestAgainAfterFailure(id, flags, false);
    return false;
  }
  // The references keep the dictionary and groups from being evicted if the conversion itself has
  // to free memory, since DeleteLeastUsedModel takes only those without any.
  CTxdStore::AddSlotRef(txdSlot);
  for (int i = 0; i < 4; ++i)
    if (packages[i]) svc::Animation().AddPackageGroupRef(packages[i], locals[i]);
  bool ok;
  {
    ScopedMemoryTag tag(MemoryTagName::kModel);
    CTxdStore::MakeCurrent(txdSlot);
    const StreamedKindHandler& h = GetStreamedKindHandler(StreamingKind::Model);
    // Without a converter the model counts as failed.
    ok = h.convert && h.convert(id, buffer, bytes);
  }
  // Released before the result is looked at, so success and failure both give back exactly what
  // was taken.
  CTxdStore::ReleaseSlotRef(txdSlot);
  for (int i = 0; i < 4; ++i)
    if (packages[i]) svc::Animation().ReleasePackageGroup(packages[i], locals[i], false);
  if (!ok) {
    CStreaming::RemoveModel(id);
    RequestAgainAfterFailure(id, flags, false);
    return false;
  }
  return true;
}

}  // namespace

// Hands an item's bytes to the converter of its kind and settles its record. False means it is not
// loaded: dropped as unneeded, or failed and perhaps requested again. True is also returned when
// an animation group's bytes were merely kept. A null buffer is accepted for collision, which may
// already be in memory.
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
    // Removal comes first so that the new request starts from an unloaded record; the flags come
    // from the copy taken above.
    RemoveModel(id);
    if (requestAgain) RequestAgainAfterFailure(id, flags, kind == StreamingKind::Txd && priority);
    return false;
  };

  switch (kind) {
    case StreamingKind::Model:
      if (!ConvertModel(buffer, bytes, id, info)) return false;
      break;
    case StreamingKind::Txd:
      // The model that wanted this dictionary may have gone while it was being read. It is dropped
      // without a new request, so it does not count as a failure.
      if (!(flags & STREAMFLAGS_NEEDED) && !IsTxdNeeded(slot)) {
        RemoveModel(id);
        return false;
      }
      if (!ConvertWithHandler(kind, slot, buffer, bytes,
                              TagValue(MemoryTagName::kTextureDictionary))) {
        // What the store took of it before failing goes with it.
        if (const auto unload = GetStreamedKindHandler(kind).remove) unload(slot);
        return failed(true);
      }
      break;
    case StreamingKind::Collision:
      if (!ConvertWithHandler(kind, slot, buffer, buffer ? bytes : 0,
                              TagValue(MemoryTagName::kCollision)))
        return failed(true);
      break;
    case StreamingKind::AnimGroup:
      if (!s.animRawBuffers[slot]) {
        // First read: keep the bytes; the group converts from them whenever
        // it is asked for.
        if (!buffer || bytes == 0) return failed(true);
        uint8_t* raw;
        {
          ScopedMemoryTag tag(MemoryTagName::kAnimGroupRaw);
          raw = static_cast<uint8_t*>(MemAllocate(bytes));
        }
        if (!raw) {
          plat::Log("CStreaming: no memory to keep animation group %d (%u bytes)", id, bytes);
          return failed(true);
        }
        std::memcpy(raw, buffer, bytes);
        s.animRawBuffers[slot] = raw;
        s.animRawBytes[slot] = bytes;
        // Keeping the bytes does not load the group: its record goes back to unloaded, and the
        // next request converts from the kept copy without a read. The copy is needed because the
        // channel buffer is reused by later reads.
        RemoveModel(id);
        return true;
      }
      if (!(flags & STREAMFLAGS_NEEDED) && !IsAnimGroupNeeded(id)) {
        RemoveModel(id);
        return false;
      }
      // Uses the kept bytes and their stored size, whatever buffer was passed in.
      if (!ConvertWithHandler(kind, slot, s.animRawBuffers[slot], s.animRawBytes[slot],
                              TagValue(MemoryTagName::kAnimatedModel)))
        return failed(true);
      break;
    case StreamingKind::Ipl:
      if (!ConvertWithHandler(kind, slot, buffer, bytes, TagValue(MemoryTagName::kCollision)))
        return failed(true);
      break;
    case StreamingKind::LipSync:
      if (!ConvertWithHandler(kind, slot, buffer, bytes, kKeepMemoryTag)) return failed(true);
      break;
    case StreamingKind::ActionTree:
      if (!ConvertWithHandler(kind, slot, buffer, bytes, kKeepMemoryTag)) return failed(true);
      // Must follow the conversion, as the prop-anim models take their nodes from the tree it has
      // just loaded.
      stream_models::BindActionTreeBank(slot);
      break;
    case StreamingKind::Script:
      if (!ConvertWithHandler(kind, slot, buffer, bytes, TagValue(MemoryTagName::kScripts)))
        return failed(true);
      break;
    case StreamingKind::None:
      return false;
  }

  // Starts the model invisible at 0 or fully visible at 255, depending on STREAMFLAGS_DONTFADE.
  // Models flagged kModelFlagKeepsFade keep the value they have.
  if (kind == StreamingKind::Model && stream_models::IsSimpleOrTime(id) &&
      !(stream_models::Flags(id) & kModelFlagKeepsFade))
    stream_models::SetVisibility(id, (info->flags & STREAMFLAGS_DONTFADE) ? 255 : 0);
  // Only listed items can be found by DeleteLeastUsedModel. Vehicles, collision, IPLs, lip-sync
  // files and action trees stay off the list and so are not evicted that way.
  const bool listed =
      (kind == StreamingKind::Model && stream_models::Kind(id) != kModelInfoVehicle) ||
      kind == StreamingKind::Txd || kind == StreamingKind::AnimGroup ||
      kind == StreamingKind::Script;
  if (listed && !(info->flags & STREAMFLAGS_NOT_IN_LIST)) PutAtLoadedHead(index);
  // Reached only after a successful conversion. Clearing the failure entry gives the item its full
  // number of attempts the next time it is loaded.
  info->loadState = STREAMSTATE_LOADED;
  s.failures[index] = 0;
  ++s.itemsConverted;
  return true;
}

void CStreaming::LoadAllRequestedModels(bool priorityOnly) {
  State& s = S();
  // A conversion or a world call made from the loop below may lead back here; the inner call
  // returns at once, as channel 0 and its buffer are in use.
  if (s.loadAllRunning) return;
  s.loadAllRunning = true;
  FlushChannels();

  // A read in error is taken back into the request list: it is read here
  // with the others, with its own bounded attempts.
  for (int32_t ch = 0; ch < 2; ++ch) {
    CStreamingChannel& c = ms_channel[ch];
    if (c.state != kChannelError) continue;
    const int status = CdStreamGetStatus(ch);
    // The read must be over before the buffer is used again, or its late bytes would land on top
    // of another item's.
    if (status == kCdStatusReading || status == kCdStatusQueued) CdStreamSync(ch);
    for (int32_t& id : c.ids) {
      if (id == -1) continue;
      const int32_t held = id;
      id = -1;
      CStreamingInfo* info = GetInfo(held);
      // Items removed while the channel was in error are no longer marked as being read and must
      // not be requested anew.
      if (!info || info->loadState != STREAMSTATE_READING) continue;
      info->loadState = STREAMSTATE_NOTLOADED;
      RequestModel(held, info->flags);
    }
    c.state = kChannelIdle;
    c.retryCount = c.pollCount = 0;
    if (s_readErrorChannel == ch) s_readErrorChannel = -1;
    CFrameTimer::m_readFailurePause = 0;
  }

  // Bounds the loop, because conversions can request more items or ask for failed ones again. Ten
  // requests allow 60 rounds; with priorityOnly, three priority requests allow just three.
  int32_t budget = priorityOnly ? s.numPriorityRequested : 6 * s.numRequested;
  CStreamingChannel& c0 = ms_channel[0];
  uint8_t* buffer = ChannelBuffer(0);
  while (s.numRequested > 0 && budget > 0) {
    --budget;
    const int32_t requestedBefore = s.numRequested;
    const int32_t id = NextFileOnCd(0, priorityOnly);
    if (id == -1) {
      // The walk marks items of no size loaded as it meets them; a model it
      // passed over for such a dictionary can be read now, so walk again.
      if (s.numRequested > 0 && s.numRequested < requestedBefore) continue;
      break;
    }
    CStreamingInfo* info = GetInfo(id);
    const int32_t index = RecordIndexOf(info);
    const bool hadPriority = (info->flags & STREAMFLAGS_PRIORITY) != 0;
    TakeOffRequestList(index);
    const StreamingKind kind = GetStreamingKind(id);
    const int32_t slot = SlotOf(id);
    // The bytes were kept by an earlier read, so the group converts straight from them. On a
    // group's first read it goes on below like other items, and only its bytes are kept.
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
      MarkFailed(
          id, buffer ? "it is larger than the streaming buffer" : "there is no streaming buffer");
      continue;
    }
    info->loadState = STREAMSTATE_READING;
    // Entering the item in the channel lets its removal be noticed: if making space drops it, the
    // entry no longer matches and the conversion below is skipped.
    c0.ids[0] = id;
    bool read = false;
    for (int attempt = 0; attempt < kSyncReadAttempts && !read; ++attempt) {
      // Reads one item at a time at the start of channel 0's buffer and waits for it, up to
      // kSyncReadAttempts times. Only accepted reads are counted.
      if (CdStreamRead(s.recordImage[index], 0, buffer, info->position, info->size)) {
        ++s.readsIssued;
        read = CdStreamSync(0) == kCdStatusIdle;
      } else {
        // A refused read still syncs, so the channel has settled before the next attempt.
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
    // hadPriority lets a dictionary that fails to convert get its priority back. A model loaded
    // this way is made fully visible at once, replacing the 0 that the conversion may have set for
    // a fade.
    if (c0.ids[0] == id && ConvertBufferToObject(buffer, id, hadPriority) &&
        kind == StreamingKind::Model && stream_models::IsSimpleOrTime(id))
      stream_models::SetVisibility(id, 255);
    c0.ids[0] = -1;
  }
  // The loop ends by its condition or by break and never returns from inside, so the guard is
  // always released.
  s.loadAllRunning = false;
}

// --- Per frame -----------------------------------------------------------------------------

void CStreaming::Update() {
  State& s = S();
  if (s.updateCostMs > 0.0) plat::clock::AdvanceMs(s.updateCostMs);
  // While a read is in error the whole frame goes to recovery: no world update, no new reads, and
  // requests without a keeping flag survive until normal work resumes.
  if (s_readErrorChannel != -1) {
    RetryLoadFile(s_readErrorChannel);
    return;
  }
  // Runs before the reads are chosen, so that any requests it makes can be read in this same
  // frame.
  svc::World().UpdateWorldStreaming();
  LoadRequestedModels();

  if (s.numRequested > 0 || ms_channel[0].state != kChannelIdle ||
      ms_channel[1].state != kChannelIdle) {
    // Becoming busy sets the counter to 0 and each further busy frame lowers it, so it measures
    // how long the spell has lasted. Idle frames raise it, and busy ends once it passes 5: from -3
    // that takes nine idle frames.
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
    // Read before RemoveModel takes the record off the list.
    const uint16_t prev = Rec(i).prev;
    if (!(Rec(i).flags & STREAMFLAGS_KEEP_REQUEST)) RemoveModel(IdOfIndex(i));
    i = prev;
  }
}

bool CStreaming::IsStreamingBusy() {
  const State& s = S();
  // A long spell stops being reported: the counter starts at 0 and reaches -200 after 200 further
  // busy frames, and from then on this gives false even though requests remain.
  return s.busyCounter > -200 && (s.busy || s.numRequested > 0);
}
