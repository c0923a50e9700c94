#pragma once
// Streaming: every item the game loads on demand from "Stream/world.img" is
// named by a streaming id and described by a CStreamingInfo record. Callers
// request ids with flags; the per-frame update reads requested items on two
// reader channels in disc order and converts them by kind; at load points
// LoadAllRequestedModels reads until the request list is empty. Memory is
// freed on demand by removing the least recently used unreferenced items.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "world/streaming/streaming_info.h"

struct AM_Hierarchy;
struct PtrNode;
class CVector;
class CDirectory;

// One of the two read channels.
struct CStreamingChannel {
  int32_t ids[4];      // -1 for an empty slot
  int32_t offsets[4];  // sector offset of each item in the channel's buffer
  int32_t state;       // kChannelIdle, kChannelReading, kChannelError
  int32_t pollCount;   // times found still busy; -600 after a re-issued read
  int32_t firstSector;
  int32_t sectorCount;
  int32_t retryCount;
  int32_t errorCode;
};
constexpr int32_t kChannelIdle = 0;
constexpr int32_t kChannelReading = 1;
constexpr int32_t kChannelError = 3;
constexpr int32_t kChannelItems = 4;

// Retries before game time stops for a failing read, and the retries after
// which the read is given up and its items marked failed.
constexpr int32_t kReadRetriesBeforePause = 3000;
constexpr int32_t kReadRetriesGiveUp = 3060;
// Polls of a busy read before it counts as timed out.
constexpr int32_t kReadPollTimeout = 1000;
// Attempts of a synchronous read in LoadAllRequestedModels.
constexpr int32_t kSyncReadAttempts = 8;
// Conversion failures of one item before it is marked failed.
constexpr int32_t kConvertFailuresGiveUp = 4;

class CStreaming {
 public:
  // --- Start-up, shutdown, tables ------------------------------------------------
  static void Init();
  static void Shutdown();
  // Every table, list, counter and channel back to the state before Init;
  // frees what Init allocated. Tests and Init start from here.
  static void ResetState();
  static bool IsInitialised();

  static int32_t GetInfoIndex(int32_t id);
  // Null for an id without a record.
  static CStreamingInfo* GetInfo(int32_t id);
  static int32_t GetIdFromInfo(const CStreamingInfo* info);
  static void AddIdRange(uint16_t first, uint16_t count);
  static int32_t GetNumIdRanges();
  static const CStreamingIdRange* GetIdRange(int32_t entry);
  static int32_t GetNextFreeRecord();
  // The id the look-up cache holds, -1 while empty.
  static int32_t GetInfoIndexCacheId();

  static void LoadCdDirectory();
  static void LoadCdDirectory(const char* dirFileName, int32_t imageIndex);
  static void LoadCdDirectoryIPBFiles();
  static void LoadCdDirectoryIPB(const char* dirFileName);
  static void MarkSeasonalItems();
  static const char* GetItemFileName(int32_t id);

  // Animation package directory.
  static void InitAnimGroupDirectory(int count);
  static bool RegisterAnimPackage(AM_Hierarchy* package, int index);
  static int32_t FindAnimGroupByName(const char* name);
  static AM_Hierarchy* GetAnimGroupPackage(int32_t id, int32_t* localIndex);
  static int32_t GetAnimGroupStreamId(const AM_Hierarchy* package, int32_t localIndex);

  static void SetCollisionSlotLoaded(int32_t slot, bool loaded);
  static void SwapItemLocation(int32_t id, int32_t extraIndex);
  static void AddDirectoryEntryForItem(int id, const char* name);
  static CDirectory* GetExtraObjectsDirectory();
  // The extra directory's entry with that name key, or -1.
  static int32_t FindExtraObjectEntry(HashID key);
  static void SetActionTreeBank(int32_t index, void* bank);
  static void* GetActionTreeBank(int32_t index);

  // --- Requests ----------------------------------------------------------------------
  static void RequestModel(int32_t id, uint8_t flags);
  static void RequestTxd(int32_t slot, uint8_t flags);
  static bool HasModelLoadedOrRequest(int32_t id, uint8_t flags);
  static bool HasModelLoaded(int32_t id);
  static void SetModelIsMission(int32_t id);
  static void SetModelIsDontDelete(int32_t id);
  static void SetModelDeletable(int32_t id);
  static void SetModelNotNeededByMission(int32_t id);
  // The n-th special model (counted from the first special ped model).
  static void SetSpecialModelNotNeededByMission(int32_t n);
  static void RemoveModel(int32_t id);
  static void RemoveTxd(int32_t slot);
  static void RemoveAnimGroup(int32_t id);

  // --- Loading ---------------------------------------------------------------------------
  static void Update();
  static void LoadAllRequestedModels(bool priorityOnly);
  static void LoadRequestedModels();
  static bool ProcessLoadingChannel(int32_t channel);
  static void RequestModelStream(int32_t channel);
  static int32_t NextFileOnCd(uint32_t fromSector, bool priorityOnly);
  static void RetryLoadFile(int32_t channel);
  static void FlushChannels();
  static void FlushRequestList();
  static bool ConvertBufferToObject(const uint8_t* buffer, int32_t id, bool priority);

  // --- Memory ---------------------------------------------------------------------------
  static void MakeSpaceFor(uint32_t bytes);
  static bool IsThereEnoughMemory(uint32_t bytes, int32_t id);
  static void MakeSpaceForMemoryObject(uint32_t bytes, int32_t id);
  static bool DeleteLeastUsedModel(uint8_t protectMask);
  static bool IsTxdNeeded(int32_t slot);
  static bool IsAnimGroupNeeded(int32_t id);

  // The disable-world-streaming flag the front end and the outer loop set.
  static void SetFrontEndFlag(bool on);

  // --- State read by other parts and by tests ----------------------------------------------
  static int32_t GetRequestedCount();
  static int32_t GetPriorityRequestedCount();
  static bool IsOnLoadedList(int32_t id);
  static bool IsOnRequestList(int32_t id);
  // Ids on a list, from head to tail.
  static int32_t GetLoadedListIds(int32_t* out, int32_t capacity);
  static int32_t GetRequestListIds(int32_t* out, int32_t capacity);
  static const CStreamingChannel& GetChannel(int32_t channel);
  static uint32_t GetLargestItemSectors();
  static const uint8_t* GetAnimGroupRawBuffer(int32_t id);
  // An item whose reads or conversions were given up; requests of it are
  // refused until ClearFailedItems.
  static bool HasItemFailed(int32_t id);
  static void ClearFailedItems();
  static uint32_t GetItemsConvertedCount();  // successful conversions since Init
  static uint32_t GetReadsIssuedCount();
  static uint32_t GetFailedItemCount();
  static bool IsStreamingBusy();
  // A digest of the records, lists and counters, for the run's state hash.
  static uint64_t HashState(uint64_t seed);

  static uint8_t s_frontEndFlag;      // disable world streaming
  static int32_t s_readErrorChannel;  // -1 none
  static CStreamingChannel ms_channel[2];
};

// The read-error queries of the frame loop.
int32_t GetStreamingReadErrorChannel();
int32_t GetStreamingChannelRetryCount(int32_t channel);
