/*
 * Exercises the collision file store: naming slots, giving each a rectangle, a model range and a
 * two-word area mask, then loading and dropping collision by position, area and streaming state.
 * The fixture brings the store up over a fake area service, and its world helper adds a two-file
 * archive with the streaming layer on top. Some tests feed bytes straight to the store, while
 * others go through streaming requests and count the reads issued. A slot can hold its file's
 * bytes without being loaded, and many checks turn on that difference.
 */
#include "world/queries/col_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "app/core/cd_stream.h"
#include "tests/support/log_lines.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/models/model_test_support.h"
#include "tools/lib/col_areas_writer.h"
#include "tools/lib/col_file_writer.h"
#include "tools/lib/img_archive_writer.h"
#include "world/collision/builtin_col_models.h"
#include "world/queries/col_file.h"
#include "world/streaming/streaming.h"

namespace {

// Unknown names give -1. The codes are picked to reach both mask words: 0 and 5 are bits of word
// 0, while 40 is bit 40 - 32 = 8 of word 1.
int32_t AreaCode(const char* name) {
  static const std::map<std::string, int32_t> kAreas = {{"Main", 0}, {"School", 5}, {"Far", 40}};
  const auto it = kAreas.find(name);
  return it == kAreas.end() ? -1 : it->second;
}
int32_t g_area = 0;

// The areas by name, and the current one the test sets.
struct FakeAreas : WorldService {
  int32_t AreaCodeFromName(const char* name) override { return AreaCode(name); }
  int32_t CurrentArea() override { return g_area; }
};

// One collision model holding a single box. The corners of the box lie about 1.73 from (0, 0, 1),
// so the bounds of size 2 enclose it. Callers pass index 0 and rely on the name to tie the block
// to a registered model.
ColFileModel Block(const char* name, uint32_t index) {
  ColFileModel m;
  m.tag = kColTagCol3;
  m.versionA = 3;
  m.versionB = 3;
  m.name = name;
  m.modelIndex = index;
  m.bounds.Set(2, {0, 0, 1});
  m.boxMin = {-1, -1, 0};
  m.boxMax = {1, 1, 2};
  CColBox b;
  b.Set({-1, -1, 0}, {1, 1, 2}, 11, 0);
  m.boxes = {b};
  return m;
}

class ColStoreTest : public ModelTableTest {
 protected:
  FakeAreas areas_;
  // Swapped in after the table's set-up, which may register the game's own.
  ScopedService<WorldService> worldBefore_{&ServiceSlot<WorldService>::Get()};
  // Optional because the fake must go in during SetUp, not when the fixture is constructed.
  // Members are destroyed in reverse order, so this guard goes before worldBefore_, and both
  // outlast TearDown.
  std::optional<ScopedService<WorldService>> areasGuard_;
  // The fake areas are installed before the store is initialised, so area names resolve through
  // them from the start. g_area is a global and keeps the last test's value unless it is reset
  // here.
  void SetUp() override {
    ModelTableTest::SetUp();
    areasGuard_.emplace(&areas_);
    CColModel::InitialiseBuiltInModels();
    g_area = 0;
    CColStore::Initialise();
  }
  // Takes things down from the top: the store first, then streaming, the disc layer beneath it and
  // the model table. The base fixture, which was set up first, goes last.
  void TearDown() override {
    CColStore::Shutdown();
    CStreaming::Shutdown();
    CStreaming::ResetState();
    CdStreamShutdown();
    CModelInfo::ShutDown();
    ShutdownBuiltInColModels();
    ModelTableTest::TearDown();
  }
  // Word 0 holds areas 0 to 31 and word 1 holds areas 32 to 63. The slot pointer is used
  // unchecked, so pass a slot that exists.
  static uint32_t Mask(int32_t slot, int word) { return CColStore::GetSlot(slot)->areaMask[word]; }

  // An archive of two collision files: "near" (model 600, "wall") round the
  // origin and "far" (model 601, "shed") at (500, 500); the streaming layer
  // started over it.
  void StartWorld() {
    // The models are registered first so that the blocks' names have something to match. A failed
    // ASSERT here returns from this helper alone; the calling test carries on with near_ or far_
    // possibly still -1.
    CModelInfo::AddSimpleModel(600, "wall");
    CModelInfo::AddSimpleModel(601, "shed");
    ImgArchiveWriter writer;
    ASSERT_TRUE(writer.AddItem("near.col", WriteColFile({Block("wall", 0)}, true)));
    ASSERT_TRUE(writer.AddItem("far.col", WriteColFile({Block("shed", 0)}, true)));
    ASSERT_TRUE(writer.WriteFiles(root_ + "/Stream/world.dir", root_ + "/Stream/world.img"));
    // Both files are listed under Main, whose code 0 is also the current area after SetUp, so
    // position alone decides between them.
    Put("Coll/ColAreas.cfg", WriteColAreas({{"Main", {"near", "far"}}}));
    CdStreamInit(2, CdStreamMode::Synchronous);
    ASSERT_TRUE(CdStreamAddImage("Stream/world.img"));
    CStreaming::Init();
    near_ = CColStore::FindColSlot("near");
    far_ = CColStore::FindColSlot("far");
    // Slot 0 belongs to the generic entry, so a real file must have a slot above it.
    ASSERT_GT(near_, 0);
    ASSERT_GT(far_, 0);
    // CRect takes left, top, right, bottom, with top the larger y. The two rectangles are 480
    // units apart on each axis, so no test position is close to both.
    CColStore::IncludeRect(near_, CRect(-10, 10, 10, -10));
    CColStore::IncludeRect(far_, CRect(490, 510, 510, 490));
  }
  // False for an unknown model, for one without a collision model and for one whose data is gone,
  // so a true result shows that a load reached the model table.
  static bool HasData(const char* model) {
    const CBaseModelInfo* m = CModelInfo::GetModelInfoByName(model);
    return m && m->colModel && m->colModel->data;
  }
  int32_t near_ = -1, far_ = -1;
};

TEST_F(ColStoreTest, SlotsAreNamedByTheirKeyAndFoundWhateverTheCase) {
  EXPECT_EQ(CColStore::FindColSlot("GENERIC"), 0);
  const int32_t s = CColStore::AddColSlot("Yard_North");
  ASSERT_EQ(s, 1);
  EXPECT_EQ(CColStore::FindColSlot("yard_north"), s);
  EXPECT_EQ(CColStore::FindColSlot("yard_south"), -1);
  const CColSlot* slot = CColStore::GetSlot(s);
  // A fresh slot is in all areas, and its rectangle and model range are empty. The empty range is
  // written as last below first, which lets the first index included set both ends.
  EXPECT_EQ(slot->areaMask[0], 0xffffffffu);
  EXPECT_TRUE(slot->rect.IsEmpty());
  EXPECT_LT(slot->lastModel, slot->firstModel);
  // A slot whose key is 0xABCD.
  const_cast<CColSlot*>(slot)->nameKey = 0xABCD;
  EXPECT_STREQ(CColStore::GetSlotName(s), "0000ABCD");
  EXPECT_STREQ(CColStore::GetSlotName(42), "");
  // An empty rectangle widened once is that rectangle.
  CColStore::IncludeRect(s, CRect(1, 4, 3, 2));
  const CRect r = CColStore::GetBoundingRect(s);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 2);
}

TEST_F(ColStoreTest, TheFiveHundredAndFirstSlotIsRefused) {
  // Starts at 1 because the generic slot already holds index 0. The last pass fills index 499,
  // leaving no room for another.
  for (int i = 1; i < kColStoreSlots; ++i)
    ASSERT_EQ(CColStore::AddColSlot(("f" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(CColStore::AddColSlot("one_more"), -1);
  EXPECT_TRUE(LogMentions("all 500 slots are in use"));
}

TEST_F(ColStoreTest, AreasModelIndicesAndSlotsAreRangeChecked) {
  const int32_t s = CColStore::AddColSlot("a");
  // Naming one area first narrows the mask from all ones to bit 5. Without that, the areas added
  // below could not be seen in it.
  CColStore::ReadColAreas(reinterpret_cast<const uint8_t*>("School\n\ta\n"), 10);
  for (int32_t area : {-1, 64, 1000}) CColStore::AddAreaToSlot(s, area);
  CColStore::AddAreaToSlot(s, 63);
  CColStore::AddAreaToSlot(700, 3);
  CColStore::AddAreaToSlot(-2, 3);
  EXPECT_EQ(Mask(s, 0), 1u << 5);
  // Area 63 is bit 63 - 32 = 31 of the high word, the last one that fits.
  EXPECT_EQ(Mask(s, 1), 1u << 31);
  CColStore::IncludeModelIndex(s, 40000);
  CColStore::IncludeModelIndex(s, -3);
  EXPECT_LT(CColStore::GetLastModelIndex(s), CColStore::GetFirstModelIndex(s));
  // The higher index goes in first, so the second call has to lower the first index while leaving
  // the last at 900.
  CColStore::IncludeModelIndex(s, 900);
  CColStore::IncludeModelIndex(s, 700);
  EXPECT_EQ(CColStore::GetFirstModelIndex(s), 700);
  EXPECT_EQ(CColStore::GetLastModelIndex(s), 900);
}

TEST_F(ColStoreTest, TheAreaTableMarksTheSlotsOfEachArea) {
  for (const char* n : {"yard", "shed", "gym", "lonely", "unlisted"}) CColStore::AddColSlot(n);
  const std::string table =
      "; areas\n"
      "Main   trailing words\n"
      "\tyard\n"
      "   SHED more\n"
      "\n"
      "Nowhere\n"
      "\tgym\n"
      "\tno_such_file\n"
      "Far\n"
      "\tgym\n"
      "*\n"
      "School\n"
      "\tlonely\n";
  CColStore::ReadColAreas(reinterpret_cast<const uint8_t*>(table.data()),
                          static_cast<uint32_t>(table.size()));
  const auto slot = [](const char* n) { return CColStore::FindColSlot(n); };
  EXPECT_EQ(Mask(slot("yard"), 0), 1u);
  EXPECT_EQ(Mask(slot("yard"), 1), 0u);
  EXPECT_EQ(Mask(slot("shed"), 0), 1u);
  EXPECT_EQ(Mask(slot("gym"), 0), 0u);  // nothing from the unknown area
  // Far is area 40, which is bit 40 - 32 = 8 of the high word. The first area given to a slot
  // replaces its all-ones mask, hence the exact values here.
  EXPECT_EQ(Mask(slot("gym"), 1), 1u << 8);
  // The lonely entry comes after the "*" line, which ends the table, so its School heading has no
  // effect. Slots that no area lists stay in all of them.
  for (const char* everywhere : {"lonely", "unlisted", "generic"}) {
    EXPECT_EQ(Mask(slot(everywhere), 0), 0xffffffffu) << everywhere;
    EXPECT_EQ(Mask(slot(everywhere), 1), 0xffffffffu) << everywhere;
  }
}

TEST_F(ColStoreTest, AMissingAreaTablePutsEverySlotInEveryArea) {
  const int32_t s = CColStore::AddColSlot("yard");
  CColStore::ReadColAreas(reinterpret_cast<const uint8_t*>("Main\n\tyard\n"), 11);
  ASSERT_EQ(Mask(s, 0), 1u);
  // No table file exists yet, so this load has to undo the narrowing made just above. The later
  // one reads CRLF line ends and a space for indent.
  CColStore::LoadColAreas();
  EXPECT_EQ(Mask(s, 0), 0xffffffffu);
  EXPECT_EQ(Mask(s, 1), 0xffffffffu);
  EXPECT_TRUE(LogMentions("every collision file is in every area"));
  Put("Coll/ColAreas.cfg", "Main\r\n yard\r\n");
  CColStore::LoadColAreas();
  EXPECT_EQ(Mask(s, 0), 1u);
}

TEST_F(ColStoreTest, LoadingNeedsBytesAndAFailedReadLeavesTheSlotUnloaded) {
  const int32_t s = CColStore::AddColSlot("yard");
  // Nothing resident and no buffer: refused, not a zero-length copy.
  EXPECT_FALSE(CColStore::LoadCol(s, nullptr, 0));
  EXPECT_FALSE(CColStore::HasResidentData(s));
  EXPECT_FALSE(CColStore::IsSlotLoaded(s));
  // Damaged bytes: not loaded, and not kept, so streaming reads them again.
  std::vector<uint8_t> cut = WriteColFile({Block("wall", 0)});
  cut.resize(cut.size() - 3);
  EXPECT_FALSE(CColStore::LoadCol(s, cut.data(), static_cast<uint32_t>(cut.size())));
  EXPECT_FALSE(CColStore::IsSlotLoaded(s));
  EXPECT_FALSE(CColStore::HasResidentData(s));
  // Good bytes are kept; a second load uses them and ignores the buffer.
  CModelInfo::AddSimpleModel(600, "wall");
  const std::vector<uint8_t> good = WriteColFile({Block("wall", 0)});
  ASSERT_TRUE(CColStore::LoadCol(s, good.data(), static_cast<uint32_t>(good.size())));
  EXPECT_TRUE(CColStore::IsSlotLoaded(s));
  // The block itself carries index 0. The 600 comes from matching its name against the model
  // table.
  EXPECT_EQ(CColStore::GetFirstModelIndex(s), 600);
  EXPECT_EQ(CColStore::GetLastModelIndex(s), 600);
  // Removal takes the data off the model but keeps the file's bytes, which is what lets the next
  // load succeed with a one-byte length.
  CColStore::RemoveCol(s);
  EXPECT_FALSE(HasData("wall"));
  EXPECT_TRUE(CColStore::LoadCol(s, cut.data(), 1));
  EXPECT_TRUE(HasData("wall"));
}

TEST_F(ColStoreTest, SingleAreaComesFromEitherMaskWord) {
  CModelInfo::AddSimpleModel(600, "wall");
  const std::vector<uint8_t> file = WriteColFile({Block("wall", 0)});
  struct Case {
    const char* table;
    bool found;
    int32_t area;
  };
  const Case cases[] = {
      {"School\n\tyard\n", true, 5},
      {"Far\n\tyard\n", true, 40},                   // the high word holds 32-63
      {"Main\n\tyard\nSchool\n\tyard\n", false, 0},  // two groups of four bits
      {"", false, 0},                                // every area
  };
  for (const Case& c : cases) {
    // Each case needs a new store, since the area bits and rectangle of the previous one would
    // otherwise carry over.
    CColStore::Shutdown();
    CColStore::Initialise();
    const int32_t s = CColStore::AddColSlot("yard");
    CColStore::IncludeRect(s, CRect(0, 10, 10, 0));
    ASSERT_TRUE(CColStore::LoadCol(s, file.data(), static_cast<uint32_t>(file.size())));
    CColStore::ReadColAreas(reinterpret_cast<const uint8_t*>(c.table),
                            static_cast<uint32_t>(std::strlen(c.table)));
    // No case expects -7, so a match below proves that the call wrote the area.
    int32_t area = -7;
    // The point (10, 0) is a corner of the rectangle, so edges count as inside; x = 10.5 is
    // already out.
    EXPECT_EQ(CColStore::GetSingleAreaAt(CVector(10, 0, 0), area), c.found) << c.table;
    if (c.found) {
      EXPECT_EQ(area, c.area) << c.table;
    }
    EXPECT_FALSE(CColStore::GetSingleAreaAt(CVector(10.5f, 0, 0), area)) << c.table;
  }
}

TEST_F(ColStoreTest, LoadedAtCountsOnlyLoadedSlotsOfTheCurrentAreaAndHonoursExclusions) {
  CModelInfo::AddSimpleModel(600, "wall");
  const std::vector<uint8_t> file = WriteColFile({Block("wall", 0)});
  const int32_t s = CColStore::AddColSlot("yard");
  CColStore::IncludeRect(s, CRect(0, 10, 10, 0));
  CColStore::IncludeRect(0, CRect(-100, 100, 100, -100));  // slot 0 never counts
  CColStore::ReadColAreas(reinterpret_cast<const uint8_t*>("School\n\tyard\n"), 13);
  const CVector at(5, 5, 0);
  g_area = 5;
  EXPECT_FALSE(CColStore::IsCollisionLoadedAt(at));
  ASSERT_TRUE(CColStore::LoadCol(s, file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_TRUE(CColStore::IsCollisionLoadedAt(at));
  // This point is inside slot 0's rectangle but outside yard's, so a true result could come only
  // from slot 0.
  EXPECT_FALSE(CColStore::IsCollisionLoadedAt(CVector(-5, -5, 0)));
  g_area = 0;
  EXPECT_FALSE(CColStore::IsCollisionLoadedAt(at));
  g_area = 5;
  // Stops one short of the limit so that "YARD" takes the last place and the next name is refused.
  // It also shows that unrelated names do not hide the slot, and that matching ignores case.
  for (int i = 0; i < kColExclusionsMax - 1; ++i)
    EXPECT_TRUE(AddCollisionExclusion(("x" + std::to_string(i)).c_str()));
  EXPECT_TRUE(CColStore::IsCollisionLoadedAtExcluding(at));
  EXPECT_TRUE(AddCollisionExclusion("YARD"));
  EXPECT_FALSE(AddCollisionExclusion("eleventh"));
  EXPECT_TRUE(LogMentions("\"eleventh\" refused"));
  EXPECT_EQ(GetCollisionExclusionCount(), kColExclusionsMax);
  EXPECT_FALSE(CColStore::IsCollisionLoadedAtExcluding(at));
  EXPECT_TRUE(CColStore::IsCollisionLoadedAt(at));
  ClearCollisionExclusions();
  EXPECT_TRUE(CColStore::IsCollisionLoadedAtExcluding(at));
}

TEST_F(ColStoreTest, TheLastSlotIsMetAndAStoreMadeAgainStartsEmpty) {
  CModelInfo::AddSimpleModel(600, "wall");
  const std::vector<uint8_t> file = WriteColFile({Block("wall", 0)});
  // Fills the store so that the file sits in slot 499, where a search loop ending one early would
  // miss it.
  for (int i = 1; i < kColStoreSlots; ++i)
    ASSERT_EQ(CColStore::AddColSlot(("f" + std::to_string(i)).c_str()), i);
  const int32_t last = kColStoreSlots - 1;
  CColStore::IncludeRect(last, CRect(0, 10, 10, 0));
  const CVector at(5, 5, 0);
  ASSERT_TRUE(CColStore::LoadCol(last, file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_TRUE(CColStore::IsCollisionLoadedAt(at));
  // Far from its rectangle the last slot is let go.
  CColStore::LoadCollisionAround(1000, 1000, 0);
  EXPECT_FALSE(CColStore::IsSlotLoaded(last));
  EXPECT_FALSE(CColStore::IsCollisionLoadedAt(at));

  CColStore::Shutdown();
  CColStore::Initialise();
  EXPECT_FALSE(CColStore::IsCollisionLoadedAt(at));
  const int32_t s = CColStore::AddColSlot("yard");
  ASSERT_EQ(s, 1);
  CColStore::IncludeRect(s, CRect(0, 10, 10, 0));
  ASSERT_TRUE(CColStore::LoadCol(s, file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_TRUE(CColStore::IsCollisionLoadedAt(at));
}

TEST_F(ColStoreTest, AfterTheBoxesAreMadeMovingThePlayerLoadsAndUnloadsWithoutReads) {
  StartWorld();
  // A slot's streaming id is kStreamFirstCol plus its index, and the archive item is named after
  // the slot's key, not the text it was added with.
  EXPECT_STREQ(CStreaming::GetItemFileName(kStreamFirstCol + near_),
               (std::string(CColStore::GetSlotName(near_)) + ".col").c_str());
  const uint32_t readsBefore = CStreaming::GetReadsIssuedCount();
  // Reads each of the two files once, then leaves both unloaded with their bytes resident. The
  // moves below can therefore rebuild collision from memory.
  CColStore::GenerateAllBoundingBoxes();
  EXPECT_FALSE(CColStore::IsGenerating());
  EXPECT_EQ(CStreaming::GetReadsIssuedCount() - readsBefore, 2u);
  EXPECT_TRUE(CColStore::HasResidentData(near_));
  EXPECT_TRUE(CColStore::HasResidentData(far_));
  EXPECT_FALSE(CColStore::IsSlotLoaded(near_));
  EXPECT_FALSE(CColStore::IsSlotLoaded(far_));
  EXPECT_FALSE(HasData("wall"));

  const uint32_t reads = CStreaming::GetReadsIssuedCount();
  // x = 55 is 45 beyond near's right edge at 10, so it is inside the margin, while far begins at
  // 490.
  CColStore::LoadCollisionAround(55, 0, 0);  // within the 50-unit margin
  EXPECT_TRUE(CColStore::IsSlotLoaded(near_));
  EXPECT_FALSE(CColStore::IsSlotLoaded(far_));
  EXPECT_TRUE(HasData("wall"));
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstCol + near_)->loadState, STREAMSTATE_LOADED);
  CColStore::LoadCollisionAround(500, 500, 0);
  EXPECT_FALSE(CColStore::IsSlotLoaded(near_));
  EXPECT_TRUE(CColStore::IsSlotLoaded(far_));
  EXPECT_FALSE(HasData("wall"));
  EXPECT_TRUE(HasData("shed"));
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstCol + near_)->loadState, STREAMSTATE_NOTLOADED);
  EXPECT_EQ(CStreaming::GetReadsIssuedCount(), reads);
  // Near and then far were built, and near was dropped. Loads made while generating the boxes are
  // not in these counts.
  EXPECT_EQ(CColStore::GetStats().built, 2u);
  EXPECT_EQ(CColStore::GetStats().dropped, 1u);

  // Nothing moves while world streaming is off.
  CStreaming::s_frontEndFlag = 1;
  CColStore::LoadCollisionAround(0, 0, 0);
  EXPECT_TRUE(CColStore::IsSlotLoaded(far_));
  CStreaming::s_frontEndFlag = 0;
}

TEST_F(ColStoreTest, CollisionNeverReadIsRequestedThroughStreaming) {
  StartWorld();
  // Without resident bytes the store can only queue a request; the slot loads once streaming has
  // processed it.
  CColStore::LoadCollisionAround(0, 0, 0);
  EXPECT_FALSE(CColStore::IsSlotLoaded(near_));  // asked for, not yet read
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstCol + near_)->loadState, STREAMSTATE_REQUESTED);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_TRUE(CColStore::IsSlotLoaded(near_));
  EXPECT_TRUE(HasData("wall"));
  EXPECT_FALSE(CColStore::HasResidentData(far_));
}

TEST_F(ColStoreTest, RemoveAllCollisionKeepsMissionAndDontDeleteSlots) {
  StartWorld();
  // This slot has no archive item and is never loaded, so the removal also has to pass over a slot
  // with nothing in it.
  const int32_t third = CColStore::AddColSlot("third");
  ASSERT_GT(third, 0);
  for (int32_t s : {near_, far_}) CStreaming::RequestModel(kStreamFirstCol + s, 0);
  CStreaming::LoadAllRequestedModels(false);
  ASSERT_TRUE(CColStore::IsSlotLoaded(near_));
  ASSERT_TRUE(CColStore::IsSlotLoaded(far_));
  CStreaming::SetModelIsMission(kStreamFirstCol + near_);
  CColStore::RemoveAllCollision();
  EXPECT_TRUE(CColStore::IsSlotLoaded(near_));
  EXPECT_TRUE(HasData("wall"));
  EXPECT_FALSE(CColStore::IsSlotLoaded(far_));
  EXPECT_FALSE(HasData("shed"));
  EXPECT_TRUE(CColStore::HasResidentData(far_));  // the bytes stay

  // The roles are swapped: near loses its mission hold and far comes back with the don't-delete
  // flag, so each kind of protection is tested by itself.
  CStreaming::SetModelNotNeededByMission(kStreamFirstCol + near_);
  CStreaming::RequestModel(kStreamFirstCol + far_, STREAMFLAGS_DONT_DELETE);
  CStreaming::LoadAllRequestedModels(false);
  ASSERT_TRUE(CColStore::IsSlotLoaded(far_));
  CColStore::RemoveAllCollision();
  EXPECT_FALSE(CColStore::IsSlotLoaded(near_));
  EXPECT_TRUE(CColStore::IsSlotLoaded(far_));
}

}  // namespace

namespace {

TEST_F(ColStoreTest, EnsureInMemoryReadsOnlyWhatThePositionNeedsAndNeverReadsTwice) {
  StartWorld();
  // Unlike LoadCollisionAround, this finishes the read before returning, so the slot is loaded
  // with no separate streaming call.
  CColStore::EnsureCollisionIsInMemory(CVector(0, 0, 0));
  EXPECT_TRUE(CColStore::HasResidentData(near_));
  EXPECT_TRUE(CColStore::IsSlotLoaded(near_));
  EXPECT_FALSE(CColStore::HasResidentData(far_));
  const uint32_t reads = CStreaming::GetReadsIssuedCount();
  CColStore::EnsureCollisionIsInMemory(CVector(0, 0, 0));
  EXPECT_EQ(CStreaming::GetReadsIssuedCount(), reads);
}

}  // namespace
