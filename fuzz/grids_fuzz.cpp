// The road and sidewalk network reader over arbitrary text, then the searches
// over whatever it kept.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ai/paths/path_network.h"
#include "app/game_state.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"

namespace {

// Never destroyed, so the exit handler can still remove the folder.
const std::string& FuzzRoot() {
  static const std::string* root = [] {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/grids_fuzz_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* kept = new std::string(made ? made : "/tmp/grids_fuzz_failed");
    if (made) std::atexit([] { std::filesystem::remove_all(FuzzRoot()); });
    return kept;
  }();
  return *root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    plat::SetDataRoot(FuzzRoot());
    std::filesystem::create_directories(FuzzRoot() + "/CONFIG");
    ResetAllGameState();
    return true;
  }();
  (void)once;
  // The loader takes a file name, so the input goes through the disk. Opening with "wb" cuts off
  // the previous input's bytes, and an empty input leaves an empty file.
  if (FILE* f = std::fopen((FuzzRoot() + "/CONFIG/GRIDS.dat").c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CPathNetwork::Reset();
  CPathNetwork::LoadGrids("GRIDS.dat");
  const int32_t total = CPathNetwork::TotalNodes();
  if (total < 0 || total > kMaxPathNodes) __builtin_trap();
  // The cursor may equal kMaxLinkSlots, which means every slot is taken; only going past it is an
  // error.
  if (CPathNetwork::LinkCursor() < 0 || CPathNetwork::LinkCursor() > kMaxLinkSlots)
    __builtin_trap();
  for (int32_t i = 0; i < total; ++i) {
    CPathNode* n = CPathNetwork::Node(i);
    for (int32_t k = 0; k < n->GetLinkCount(); ++k) {
      (void)n->GetNeighbour(k);
      (void)n->GetRoadLinkInfo(k);
    }
    (void)n->ChooseNextNode(nullptr, nullptr);
    (void)n->ChooseNeighbourAwayFrom(CVector(), nullptr);
  }
  for (int32_t grid = 0; grid < 2; ++grid) {
    (void)CPathNetwork::FindNearestNode(nullptr, 0, 0, 0, grid, 1e6f, true, true, false);
    (void)CPathNetwork::FindNearestNodeFacing(0, 0, 0, grid, 1, 0);
    CPathNode* list[16];
    int16_t count = 0;
    float cost = 0.0f;
    // Two nodes are needed for distinct ends: with a total of 5 the route runs from node 0 to node
    // 4. When skipped, count stays 0 and passes the check below.
    if (total > 1)
      CPathNetwork::FindRoute(grid, CVector(), 0, CVector(), total - 1, 0.0f, nullptr, list, &count,
                              16, &cost);
    if (count < 0 || count > 16) __builtin_trap();
  }
  // Searches mark nodes with a route cost and must put each back to kNoRouteCost, or a later
  // search would start from stale costs. Checked once, after the searches of both grids.
  for (int32_t i = 0; i < total; ++i)
    if (CPathNetwork::Node(i)->routeCost != kNoRouteCost) __builtin_trap();
  (void)CPathNetwork::GetRoadDensity(0, 0);
  plat::ClearLog();
  return 0;
}
