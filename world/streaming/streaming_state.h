#pragma once
// The streaming layer's global data, shared by its source files only.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/core/archive_dir.h"
#include "world/streaming/streaming.h"
#include "world/streaming/anim_group_view.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_request_index.h"

namespace streaming_detail {

struct State {
  CStreamingInfo records[kStreamRecordArraySize];
  // Id of each record index (records of gap ids included); -1 when unused.
  int32_t recordId[kStreamRecordCount];
  // Image each item was found in.
  uint8_t recordImage[kStreamRecordCount];
  // Conversion or read failures per record; kFailedMark once given up.
  uint8_t failures[kStreamRecordCount];

  CStreamingIdRange ranges[kStreamMaxIdRanges];
  int32_t rangeCount = 0;
  int32_t nextFreeRecord = 0;
  int32_t lastCreatedRange = -1;
  int32_t cacheId = -1;  // empty until a look-up succeeds
  int32_t cacheIndex = -1;
  // Ids found before, kept by their low bits, id + 1 (0: empty): a range
  // only ever grows or is added, so a found id keeps its record index until
  // the tables are reset.
  static constexpr int32_t kFoundIdSlots = 64;
  uint32_t foundKey[kFoundIdSlots] = {};
  int32_t foundIndex[kFoundIdSlots] = {};

  int32_t numRequested = 0;
  int32_t numPriorityRequested = 0;

  int32_t currentChannel = 0;
  uint32_t largestSectors = 0;  // L
  uint8_t* buffer = nullptr;    // 2 * L sectors

  // Animation package directory.
  bool animDirCreated = false;
  std::vector<AM_Hierarchy*> animPackages;
  std::vector<int32_t> animFirstIds;

  uint8_t* animRawBuffers[kStreamAnimGroupCount] = {};
  uint32_t animRawBytes[kStreamAnimGroupCount] = {};
  void* actionTreeBanks[kStreamActionTreeCount] = {};
  std::unique_ptr<CDirectory> extraObjects;

  bool busy = false;
  int32_t busyCounter = 0;
  bool loadAllRunning = false;
  bool initialised = false;

  uint32_t itemsConverted = 0;
  uint32_t readsIssued = 0;
  uint32_t failedItems = 0;
  uint32_t ignoredRequestLogs = 0;
  double updateCostMs = 0.0;

  CRequestIndex requestIndex;

  // Region streaming: the current region sector of the far-away sweep and
  // the request-limit flag.
  int32_t regionColumn = 0;
  int32_t regionRow = 0;
  bool requestLimit = false;

  State();
  void Reset();
};

constexpr uint8_t kFailedMark = 0xFF;

extern State g_state;
inline State& S() { return g_state; }

inline CStreamingInfo& Rec(int32_t index) { return S().records[index]; }
int32_t RecordIndexOf(const CStreamingInfo* info);
void ListInsertAfter(uint16_t head, int32_t index);
void ListRemove(int32_t index);
// The buffer of a read channel (L sectors), or null before Init.
uint8_t* ChannelBuffer(int32_t channel);
// Logs a refusal, at most a few dozen times per run.
void LogIgnored(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Shared by the request, reading and memory code (streaming_common.cpp).
int32_t IdOfIndex(int32_t index);
int32_t IndexOfId(int32_t id);
int32_t SlotOf(int32_t id);
int32_t TxdIdOfModel(int32_t model);
bool IsLoadedOrReading(const CStreamingInfo* info);
// Off the request list, with the counters; PRIORITY is cleared.
void TakeOffRequestList(int32_t index);
void PutAtLoadedHead(int32_t index);
// Gives an item up for good: it stays unloaded and requests of it are
// refused until ClearFailedItems.
void MarkFailed(int32_t id, const char* why);
// A conversion failed: the item is requested again with its flags, and given
// up after a few failures.
void RequestAgainAfterFailure(int32_t id, uint8_t flags, bool hadPriority);
// Runs the kind's converter under `tag`, or under the caller's tag for
// kKeepMemoryTag.
constexpr int kKeepMemoryTag = -1;
bool ConvertWithHandler(StreamingKind kind, int32_t slot, const uint8_t* data, uint32_t bytes,
                        int tag);
bool TxdHoldsDictionary(int32_t slot);
// The animation group of a streaming id; false when no package holds it.
bool AnimGroupOf(int32_t id, AnimGroupView* view, AM_Hierarchy** packageOut = nullptr,
                 int32_t* localOut = nullptr);
// Whether a model's dependants allow it to be read now.
enum class DepsState { Ready, Waiting, Broken };
DepsState ModelDeps(int32_t model, uint8_t flags, bool requestMissing, int32_t* requested);
bool ModelNamesTxd(int32_t id, int32_t slot);
bool ModelNamesGroup(int32_t id, int32_t group);
bool IssueChannelRead(int32_t channel);
// The channel's items leave it unloaded and given up; the channel is free.
void GiveUpChannel(int32_t channel, const char* why);
bool ItemFitsBuffer(const CStreamingInfo& info);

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

}  // namespace streaming_detail
