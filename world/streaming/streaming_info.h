#pragma once
// Streaming ids, their kinds, and the 16-byte record that describes each
// streamed item: where it lies in the streaming image, its load state, its
// request flags and the list it is threaded on.
#include <cstdint>

// Id ranges of the streamed kinds. The slot of an item in its owner's table
// is the id minus the first id of its kind.
constexpr int32_t kStreamFirstModel = 0;
constexpr int32_t kStreamFirstTxd = 12200;
constexpr int32_t kStreamFirstCol = 22200;
constexpr int32_t kStreamFirstAnimGroup = 22700;
constexpr int32_t kStreamFirstIpl = 23280;
constexpr int32_t kStreamFirstLipSync = 23380;
constexpr int32_t kStreamFirstActionTree = 23873;
constexpr int32_t kStreamFirstScript = 23993;
constexpr int32_t kStreamIdEnd = 24068;  // one past the last script id

constexpr int32_t kStreamModelCount = kStreamFirstTxd - kStreamFirstModel;               // 12,200
constexpr int32_t kStreamTxdCount = kStreamFirstCol - kStreamFirstTxd;                   // 10,000
constexpr int32_t kStreamColCount = kStreamFirstAnimGroup - kStreamFirstCol;             // 500
constexpr int32_t kStreamAnimGroupCount = kStreamFirstIpl - kStreamFirstAnimGroup;       // 580
constexpr int32_t kStreamIplCount = kStreamFirstLipSync - kStreamFirstIpl;               // 100
constexpr int32_t kStreamLipSyncCount = kStreamFirstActionTree - kStreamFirstLipSync;    // 493
constexpr int32_t kStreamActionTreeCount = kStreamFirstScript - kStreamFirstActionTree;  // 120
constexpr int32_t kStreamScriptCount = kStreamIdEnd - kStreamFirstScript;                // 75

enum class StreamingKind : uint8_t {
  Model,
  Txd,
  Collision,
  AnimGroup,
  Ipl,
  LipSync,
  ActionTree,
  Script,
  None,  // outside every range
};
constexpr int kStreamingKindCount = 8;

// The kind of an id; None for ids outside 0..24,067.
constexpr StreamingKind GetStreamingKind(int32_t id) {
  if (id < 0 || id >= kStreamIdEnd) return StreamingKind::None;
  if (id < kStreamFirstTxd) return StreamingKind::Model;
  if (id < kStreamFirstCol) return StreamingKind::Txd;
  if (id < kStreamFirstAnimGroup) return StreamingKind::Collision;
  if (id < kStreamFirstIpl) return StreamingKind::AnimGroup;
  if (id < kStreamFirstLipSync) return StreamingKind::Ipl;
  if (id < kStreamFirstActionTree) return StreamingKind::LipSync;
  if (id < kStreamFirstScript) return StreamingKind::ActionTree;
  return StreamingKind::Script;
}
// First id and id count of a kind (0 for None).
int32_t StreamingKindFirstId(StreamingKind kind);
int32_t StreamingKindIdCount(StreamingKind kind);
// The id of slot `slot` of a kind, or -1 when the slot lies outside the
// kind's range (so a bad slot never names a neighbouring kind's item).
int32_t StreamingIdForSlot(StreamingKind kind, int32_t slot);
const char* StreamingKindName(StreamingKind kind);

// Request flags.
enum StreamingFlags : uint8_t {
  STREAMFLAGS_DONT_DELETE = 0x01,
  STREAMFLAGS_MISSION = 0x02,
  STREAMFLAGS_FORCE = 0x04,
  STREAMFLAGS_PRIORITY = 0x08,
  STREAMFLAGS_DONTFADE = 0x10,
  STREAMFLAGS_LOADSCENE = 0x20,
  STREAMFLAGS_WINTER = 0x40,
  STREAMFLAGS_SPRING = 0x80,
};
constexpr uint8_t STREAMFLAGS_SEASONAL = STREAMFLAGS_WINTER | STREAMFLAGS_SPRING;
// Flags that keep a request alive past the end of its frame.
constexpr uint8_t STREAMFLAGS_KEEP_REQUEST =
    STREAMFLAGS_DONT_DELETE | STREAMFLAGS_MISSION | STREAMFLAGS_FORCE | STREAMFLAGS_PRIORITY;
// Flags of items that something holds on to explicitly.
constexpr uint8_t STREAMFLAGS_NOT_IN_LIST = STREAMFLAGS_DONT_DELETE | STREAMFLAGS_MISSION;
// Flags that let an unneeded dictionary or animation group load anyway.
constexpr uint8_t STREAMFLAGS_NEEDED =
    STREAMFLAGS_DONT_DELETE | STREAMFLAGS_MISSION | STREAMFLAGS_FORCE;

// Load states.
enum StreamingLoadState : uint8_t {
  STREAMSTATE_NOTLOADED = 0,
  STREAMSTATE_LOADED = 1,
  STREAMSTATE_REQUESTED = 2,
  STREAMSTATE_READING = 3,
  STREAMSTATE_FINISHING = 4,  // reserved; nothing enters it
};

constexpr uint16_t kStreamNoLink = 0xFFFF;

// One streamed item. Links are record indices into the record array.
struct CStreamingInfo {
  uint16_t next;  // kStreamNoLink when on no list
  uint16_t prev;
  uint8_t loadState;   // StreamingLoadState
  uint8_t flags;       // StreamingFlags
  int16_t nextOnDisc;  // id of the item stored right after this one; -1 none
  uint32_t position;   // in 2,048-byte sectors
  uint32_t size;       // in sectors; 0 when the image holds no such item

  bool InList() const { return next != kStreamNoLink; }
  // Blank record: on no list, not loaded, no place in the image. The flags
  // stay: seasonal bits survive every reset.
  void Init();
};
static_assert(sizeof(CStreamingInfo) == 16, "streaming records are 16 bytes");

// Record storage: 17,200 records followed by the four list sentinels.
constexpr int32_t kStreamRecordCount = 17200;
constexpr uint16_t kLoadedListHead = 17200;
constexpr uint16_t kLoadedListTail = 17201;
constexpr uint16_t kRequestListHead = 17202;
constexpr uint16_t kRequestListTail = 17203;
constexpr int32_t kStreamRecordArraySize = kStreamRecordCount + 4;

// Id-range table: sorted by first id, at most 100 entries.
struct CStreamingIdRange {
  uint16_t first;
  uint16_t count;
  int16_t delta;  // record index = id + delta
};
static_assert(sizeof(CStreamingIdRange) == 6, "id-range entries are 6 bytes");
constexpr int32_t kStreamMaxIdRanges = 100;

// The streaming buffer holds two of the largest item; an entry larger than
// this (16 MiB) cannot be real data and would make the buffer unaffordable.
constexpr uint32_t kStreamMaxItemSectors = 8192;
// A directory larger than this (1 Mi entries, 32 MiB) is refused unread.
constexpr int64_t kStreamMaxDirectoryBytes = int64_t{1} << 25;

// The streaming tag around streaming-owned allocations made by other subsystems.
void PushStreamingMemoryTag();
void PopStreamingMemoryTag();
