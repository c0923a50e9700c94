// The next item in disc order, as the streaming layer picks it from its
// index, against a plain walk of the request list over a long random run of
// requests and removals. Two archives make equal positions common.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/objects/txd_store.h"
#include "streaming_fixture.h"

namespace {

// The walk, for items that are not models: lowest position at or after
// `from`, else lowest overall, the earliest in list order among equals;
// items of no size are settled and never chosen. While only priority items
// may be chosen and none is left, everything may be chosen.
int32_t WalkChoice(uint32_t from, bool priorityOnly) {
  std::vector<int32_t> ids(20000);
  ids.resize(static_cast<size_t>(CStreaming::GetRequestListIds(ids.data(), 20000)));
  for (bool onlyPriority = priorityOnly && CStreaming::GetPriorityRequestedCount() != 0;;
       onlyPriority = false) {
    int32_t best = -1, lowest = -1;
    uint32_t bestPos = 0, lowestPos = 0;
    for (int32_t id : ids) {
      const CStreamingInfo* r = CStreaming::GetInfo(id);
      if (onlyPriority && !(r->flags & STREAMFLAGS_PRIORITY)) continue;
      if (r->size == 0) continue;
      if (r->position >= from && (best == -1 || r->position < bestPos)) {
        best = id;
        bestPos = r->position;
      }
      if (lowest == -1 || r->position < lowestPos) {
        lowest = id;
        lowestPos = r->position;
      }
    }
    if (best != -1) return best;
    if (lowest != -1 || !onlyPriority) return lowest;
  }
}

class RequestIndexTest : public StreamingTest {};

TEST_F(RequestIndexTest, PicksWhatAWalkOfTheListPicksOverALongRandomRun) {
  std::mt19937 rng(1214);
  std::vector<TestItem> first, second;
  for (int i = 0; i < 120; ++i)
    first.push_back({"a" + std::to_string(i) + ".nft", static_cast<uint32_t>(1 + rng() % 3)});
  for (int i = 0; i < 80; ++i)
    second.push_back({"b" + std::to_string(i) + ".nft", static_cast<uint32_t>(1 + rng() % 4)});
  WriteArchive(first, "Stream/world", 1);
  WriteArchive(second, "Stream/extra", 1);
  // Named before the directories are read but in neither archive: no size.
  for (int i = 0; i < 10; ++i) CTxdStore::FindOrAddSlot(("none" + std::to_string(i)).c_str());
  StartReader({"Stream/world.img", "Stream/extra.img"});
  InitStreaming();
  RecordConversions();

  std::vector<int32_t> ids;
  for (int i = 0; i < 120; ++i) ids.push_back(TxdId("a" + std::to_string(i)));
  for (int i = 0; i < 80; ++i) ids.push_back(TxdId("b" + std::to_string(i)));
  for (int i = 0; i < 10; ++i) ids.push_back(TxdId("none" + std::to_string(i)));
  for (int32_t id : ids) ASSERT_NE(CStreaming::GetInfo(id), nullptr);

  int mismatches = 0;
  for (int step = 0; step < 20000 && mismatches < 5; ++step) {
    const int32_t id = ids[rng() % ids.size()];
    switch (rng() % 6) {
      case 0:
      case 1:
        CStreaming::RequestModel(id, STREAMFLAGS_FORCE);
        break;
      case 2:
        CStreaming::RequestModel(
            id, rng() % 8 == 0 ? uint8_t{STREAMFLAGS_PRIORITY} : uint8_t{STREAMFLAGS_KEEP_REQUEST});
        break;
      case 3:
        CStreaming::RemoveModel(id);
        break;
      default: {
        const uint32_t from = rng() % 400;
        const bool priorityOnly = rng() % 3 == 0;
        const int32_t want = WalkChoice(from, priorityOnly);
        const int32_t got = CStreaming::NextFileOnCd(from, priorityOnly);
        if (got != want) {
          ADD_FAILURE() << "step " << step << ": from sector " << from << " the index picks " << got
                        << ", the walk " << want;
          ++mismatches;
        }
      }
    }
  }
  // Items of no size were settled on sight, never chosen.
  for (int i = 200; i < 210; ++i)
    EXPECT_NE(CStreaming::GetInfo(ids[static_cast<size_t>(i)])->loadState, STREAMSTATE_REQUESTED);
}

}  // namespace
