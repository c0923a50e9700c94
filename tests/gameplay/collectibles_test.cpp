/*
 * Checks the collectibles from the text list that defines them to the section that saves them. A
 * test feeds a list to the manager, which numbers the entries from 0 in reading order, and then
 * collects, maps or saves them by that index. What the manager tells the HUD, the scripts and the
 * player lands in globals through three fakes, and the tests compare those. The manager's state
 * and the globals both outlive a test, so SetUp clears them before each one.
 */
#include "gameplay/collectibles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_indices.h"

namespace {

int g_ballFlags = 0;
std::vector<std::vector<int32_t>> g_calls;
std::vector<std::string> g_texts;
std::vector<int32_t> g_removed;
std::vector<int32_t> g_legend;
int32_t g_nextBlip = 0;

// The HUD, the scripts and the player the collectibles tell, counting.
struct FakeCollectibleHud : HudService {
  void PrintSmallScriptText(const char* key, float, int32_t a, int32_t b) override {
    // One string holds the key and both numbers, so a test can compare the whole message at once,
    // as in \"COL_GNOMES 1/2\".
    g_texts.push_back(std::string(key) + " " + std::to_string(a) + "/" + std::to_string(b));
  }
  int32_t AddCollectibleBlip(int32_t, uint32_t, int32_t) override { return ++g_nextBlip; }
  void RemoveBlip(int32_t blip) override { g_removed.push_back(blip); }
  // Only the entry is kept and not whether it was switched on or off, so showing and hiding a kind
  // records the same number twice.
  void SetLegendEntry(int32_t entry, bool) override { g_legend.push_back(entry); }
};
struct FakeCollectibleScripts : ScriptService {
  // Copies the six values, so they can be compared after the call has returned.
  void CallCollectedCallback(int32_t, const int32_t* v) override { g_calls.emplace_back(v, v + 6); }
};
struct FakeCollectiblePeds : PedService {
  void SetRubberBandBallFlag() override { ++g_ballFlags; }
};

class CollectiblesTest : public ::testing::Test {
 protected:
  FakeCollectibleHud hud_;
  FakeCollectibleScripts scripts_;
  FakeCollectiblePeds peds_;
  ScopedService<HudService> hudGuard_{&hud_};
  ScopedService<ScriptService> scriptGuard_{&scripts_};
  ScopedService<PedService> pedGuard_{&peds_};

  void SetUp() override {
    ResetCollectiblesState();
    g_ballFlags = 0;
    g_calls.clear();
    g_texts.clear();
    g_removed.clear();
    g_legend.clear();
    // The first blip is then 101, which cannot be mistaken for the 0 of a collectible without a
    // blip.
    g_nextBlip = 100;
  }
  void TearDown() override { ResetCollectiblesState(); }
  static void Read(const std::string& text) {
    CCollectiblesMgr::ReadList(text.data(), static_cast<uint32_t>(text.size()));
  }
};

TEST_F(CollectiblesTest, BlocksByKindNameWithCaseAndEndWithoutCase) {
  // Outside a block, comments, blank lines and unknown words are passed over, so GnomeX01 is lost.
  // The second block gives Gnome01, #Gnome02 and Gnome03 the indices 0 to 2, its blank line takes
  // none, and Radio01 becomes 3.
  Read(
      "# comment\n\ngnome\nGnomeX01\nEND\n"
      "Gnome\nGnome01\n#Gnome02\n\nGnome03\nEnd\n"
      "Radio\nRadio01\n");  // no end: the file ends the block
  EXPECT_EQ(CCollectiblesMgr::Total(), 4);
  EXPECT_EQ(CCollectiblesMgr::GetTotalOfType(kCollectibleGnome), 3);
  EXPECT_EQ(CCollectiblesMgr::GetTotalOfType(kCollectibleRadio), 1);
  EXPECT_EQ(CCollectiblesMgr::FindByName(ComputeNameHash("GnomeX01")), -1)
      << "\"gnome\" starts no block";
  EXPECT_EQ(CCollectiblesMgr::FindByName(ComputeNameHash("#Gnome02")), 1)
      << "inside a block a # line names a collectible";
  const CVector g1 = CCollectiblesMgr::GetPosition(0);
  EXPECT_FLOAT_EQ(g1.x, 604.1f);
  EXPECT_FLOAT_EQ(CCollectiblesMgr::GetPosition(3).x, 648.74f) << "Radio01 from its table";
  EXPECT_TRUE(CCollectiblesMgr::IsAvailable(0));
  EXPECT_FALSE(CCollectiblesMgr::IsCollected(0));
  EXPECT_EQ(CCollectiblesMgr::GetObjectHandle(0), -1);
  EXPECT_TRUE(CCollectiblesMgr::IsGnome(0));
}

TEST_F(CollectiblesTest, TheLastRubberBandSetsTheBallFlagAndTheCallbackHearsEach) {
  // The indices are 0 and 1 for the two rubber bands and 2 for the gnome. The ball flag waits
  // until both 0 and 1 are collected, in whatever order the gnome comes between.
  Read("RubberBand\nRubBand01\nRubBand02\nend\nGnome\nGnome01\nend\n");
  CCollectiblesMgr::SetCollectedCallback(7);
  CCollectiblesMgr::SetObjectHandle(0, 55);
  CCollectiblesMgr::SetCollected(0, true);
  EXPECT_EQ(g_ballFlags, 0);
  CCollectiblesMgr::SetCollected(2, true);
  EXPECT_EQ(g_ballFlags, 0) << "a gnome is no rubber band";
  CCollectiblesMgr::SetCollected(1, true);
  EXPECT_EQ(g_ballFlags, 1);
  ASSERT_EQ(g_calls.size(), 3u);
  // The values carry the name's hash and the object handle 55 set above, so the handle has to be
  // set before collecting for the script to receive it.
  EXPECT_EQ(g_calls[0], (std::vector<int32_t>{
                            2, 1, 2, static_cast<int32_t>(ComputeNameHash("RubBand01")), 55, 0}));
  CCollectiblesMgr::SetCollected(1, false);
  EXPECT_FALSE(CCollectiblesMgr::IsCollected(1));
  EXPECT_EQ(g_calls.size(), 3u) << "clearing calls nothing";
}

TEST_F(CollectiblesTest, SmashingCollectsOnceWithItsMessage) {
  Read("Gnome\nGnome01\nGnome02\nend\n");
  // The first call collects, the second finds it already collected and the third finds no such
  // name. Only the first prints a message.
  CCollectiblesMgr::CollectByObjectId(ComputeNameHash("Gnome02"));
  CCollectiblesMgr::CollectByObjectId(ComputeNameHash("Gnome02"));
  CCollectiblesMgr::CollectByObjectId(ComputeNameHash("Nothing"));
  EXPECT_EQ(g_texts, (std::vector<std::string>{"COL_GNOMES 1/2"}));
  EXPECT_EQ(CCollectiblesMgr::CountCollectedOfType(kCollectibleGnome), 1);
}

TEST_F(CollectiblesTest, MapBlipsForTheUncollectedAndTheLegend) {
  Read("GG_Card\nGeekCard01\nGeekCard02\nend\nPumpkin\nPumpkin1\nend\n");
  // Collected before the map is switched on, so index 0 gets no blip and index 1 gets the first
  // one, 101. Switching the map off then has only that one to remove.
  CCollectiblesMgr::SetCollected(0, true);
  CCollectiblesMgr::SetMapEnabled(kCollectibleCard, true);
  EXPECT_EQ(CCollectiblesMgr::GetBlip(0), 0);
  EXPECT_EQ(CCollectiblesMgr::GetBlip(1), 101);
  CCollectiblesMgr::SetMapEnabled(kCollectibleCard, false);
  EXPECT_EQ(g_removed, (std::vector<int32_t>{101}));
  CCollectiblesMgr::SetMapEnabled(kCollectiblePumpkin, true);
  EXPECT_EQ(g_legend, (std::vector<int32_t>{7, 7})) << "pumpkins have no legend entry";
}

TEST_F(CollectiblesTest, TheSaveSectionRoundTripsAndRefusesADamagedOne) {
  Read("Gnome\nGnome01\nGnome02\nend\n");
  CCollectiblesMgr::SetCollected(1, true);
  CCollectiblesMgr::SetTypeAvailable(kCollectibleGnome, false);
  uint8_t section[kCollectiblesSectionSize];
  CCollectiblesMgr::WriteSaveData(section);
  EXPECT_EQ(section[0], 1);
  // The low byte comes first: 28 + 2 * 256 = 540.
  EXPECT_EQ(section[4] | section[5] << 8, 540);
  EXPECT_EQ(section[8], 200);
  ResetCollectiblesState();
  // The list is read again after the reset, so that the restored flags have their two gnomes to
  // land on.
  Read("Gnome\nGnome01\nGnome02\nend\n");
  ASSERT_TRUE(CCollectiblesMgr::ReadSaveData(section));
  EXPECT_TRUE(CCollectiblesMgr::IsCollected(1));
  EXPECT_FALSE(CCollectiblesMgr::IsCollected(0));
  EXPECT_FALSE(CCollectiblesMgr::IsAvailable(0));
  for (size_t at : {size_t{0}, size_t{4}, size_t{8}, size_t{412}, size_t{539}}) {
    uint8_t bad[kCollectiblesSectionSize];
    std::memcpy(bad, section, sizeof bad);
    // One flipped bit is enough for a refusal, from the first byte to byte 539, the last of the
    // 540. The section must be checked before it is applied: gnome 1 is marked in it and still has
    // to stay uncollected.
    bad[at] ^= 1;
    ResetCollectiblesState();
    Read("Gnome\nGnome01\nGnome02\nend\n");
    EXPECT_FALSE(CCollectiblesMgr::ReadSaveData(bad)) << at;
    EXPECT_FALSE(CCollectiblesMgr::IsCollected(1)) << "nothing restored";
  }
}

TEST_F(CollectiblesTest, KindsGiveTheirModels) {
  InitModelIndices();
  MI_Radio = 42;
  EXPECT_EQ(CCollectiblesMgr::GetModelForType(kCollectibleRadio), 42);
  EXPECT_EQ(CCollectiblesMgr::GetModelForType(kCollectibleArtifact), -1);
  EXPECT_EQ(CCollectiblesMgr::GetModelForType(9), -1);
  // The model indices are globals that outlive the test, so they are initialised again after the
  // 42.
  InitModelIndices();
}

}  // namespace
