// The projectile slots and the projectile entity: the slot table's reuse,
// fuses, the world's edges, removal while the world walks its lists, the
// near-point search, kept trails, and the flight steps (gravity, thrust,
// falling time scale, frisbee levelling).
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "acttree/nodes/butes_tree.h"
#include "app/core/memory_heap.h"
#include "peds/ped.h"
#include "services/render_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "world/collision/col_model.h"
#include "world/models/model_indices.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/world_fixture.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "weapons/projectile.h"
#include "weapons/projectile_butes.h"
#include "weapons/projectile_slots.h"

namespace {

// Both models get the same 0.1 sphere, so where a test treats them differently, the model id or
// the model's settings decide and not the shape.
constexpr int32_t kModel = 20;
constexpr int32_t kOtherModel = 21;

// Stands in for the effect service and keeps the released trail ids in order, so a test can read
// which trail the table gave up.
struct TrailRecord : EffectService {
  std::vector<int32_t> released;
  void ReleaseTrail(int32_t trail) override { released.push_back(trail); }
};

// The slot table is static, so it outlives a test. The fixture clears it on both sides and starts
// the clock at 1000, the launch time that the tests' later times are counted from.
class ProjectileTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kModel, 0.1f);
    AddSphereModel(kOtherModel, 0.1f);
    CFrameTimer::m_gameTimeMs = 1000;
    CProjectileSlots::ResetState();
    butes_ = std::make_unique<ProjectileButes>();
    // Neutral settings. With a default fuse of 0, a throw that names no fuse has none; tests that
    // want other values write them before they throw.
    Set<float>(projectile_fields::kTrailWidth, 0.0f);
    Set<int32_t>(projectile_fields::kDefaultFuse, 0);
  }
  void TearDown() override {
    // A removal while this is set only marks the entity and leaves the delete to the world, so it
    // is cleared before RemoveAll has to delete for real.
    CWorld::ms_processing = 0;
    CProjectileSlots::RemoveAll();
    CProjectileSlots::ResetState();
    // The projectiles were thrown with a raw pointer to these settings, so the settings go after
    // them.
    butes_.reset();
    WorldTest::TearDown();
  }
  // Writes straight into the settings' image at a byte offset. The offset carries no type, so T
  // has to be the field's own type. A write after a throw can still count: the search test clears
  // kDetonatable on a projectile already in flight.
  template <class T>
  void Set(uint32_t offset, T v) {
    butes_->Image().Set<T>(offset, v);
  }
  // Throws with no launcher. The entity belongs to its slot, so callers don't delete it, and the
  // result is null when the projectile pool is full.
  CProjectile* Throw(const CVector& at, const CVector& v = CVector(0.0f, 0.1f, 0.0f),
                     int32_t fuse = 0, int32_t elapsed = 0, int32_t model = kModel) {
    // The order differs here: AddProjectile takes the elapsed time before the fuse, while Throw
    // takes the fuse first.
    return CProjectileSlots::AddProjectile(nullptr, model, at, v, butes_.get(), 1.0f, 0.0f, elapsed,
                                           fuse, CVector(), CVector(), nullptr, false);
  }
  std::unique_ptr<ProjectileButes> butes_;
};

TEST_F(ProjectileTest, TheSlotIndexIsTheHandleAndA33rdReplacesTheOldest) {
  // The slots are stamped 1000 to 1031 except slot 5, which gets 500. The oldest is therefore
  // neither the first nor the last in the table, and a reuse that went by position instead of time
  // would pick the wrong one.
  for (int32_t i = 0; i < CProjectileSlots::kSlotCount; ++i) {
    // Slot 5 is the oldest.
    CFrameTimer::m_gameTimeMs = i == 5 ? 500 : 1000 + static_cast<uint32_t>(i);
    CProjectile* p = Throw(CVector(static_cast<float>(i), 0.0f, 5.0f));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->slotIndex, i);
    EXPECT_EQ(CProjectileSlots::GetProjectile(i), p);
  }
  CProjectile* old = static_cast<CProjectile*>(CProjectileSlots::GetProjectile(5));
  ASSERT_NE(old, nullptr);
  CProjectile* p = Throw(CVector(50.0f, 0.0f, 5.0f));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->slotIndex, 5);
  EXPECT_EQ(CProjectileSlots::s_impacts, 0u);  // the oldest went without its impact
  // The way back from entity to slot has to follow the reuse too.
  EXPECT_EQ(CProjectileSlots::FindSlotOfEntity(p), 5);
}

TEST_F(ProjectileTest, AnAreaChangeSparesOnlyProjectilesWhosePickupSettingsKeepThem) {
  plat::SetLogMuted(true);
  StartTreeSystemWithoutArchive();
  // Whether a model is kept is found through a chain: the model's ObjectButes hold a name, and
  // that name picks the PickupButes under PickupData. The tree holds one such chain for each
  // model, and the two PickupButes differ only in the byte at 45, which is patched to 0 for the
  // kept one.
  ActTreeWriter w;
  const int kept = w.AddTemplate("PickupButes", {ActPatch::U8(45, 0)});
  const int cleared = w.AddTemplate("PickupButes", {});
  const int keptObject = w.AddTemplate("ObjectButes", {ActPatch::Text(92, "Kept")});
  const int clearedObject = w.AddTemplate("ObjectButes", {ActPatch::Text(92, "Cleared")});
  w.SetRoot(ActNodeSpec::Bank("GlobalsBank")
                .Add(ActNodeSpec::Playable("Globals")
                         .Add(ActNodeSpec::Bank("PickupData")
                                  .Add(ActNodeSpec::Leaf("Kept").Plays(kept))
                                  .Add(ActNodeSpec::Leaf("Cleared").Plays(cleared)))
                         .Add(ActNodeSpec::Bank("Items")
                                  .Add(ActNodeSpec::Leaf("kept").Plays(keptObject))
                                  .Add(ActNodeSpec::Leaf("cleared").Plays(clearedObject)))));
  const std::vector<uint8_t> bytes = w.Build();
  ASSERT_NE(LoadActionTreeFromBuffer(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr),
            nullptr);
  // The order counts: the tree is loaded, the settings are built from it, and only then can item()
  // look them up.
  BuildGlobalButes();
  // Finds an ObjectButes by its hashed path under Items. The type's hash is part of the lookup,
  // which is what the cast relies on; the assert below stops the test if either one is not found.
  auto item = [](const char* name) {
    return static_cast<ObjectButes*>(
        FindButes(HashIDPath{ComputeNameHash("Items"), ComputeNameHash(name)},
                  ComputeNameHash("ObjectButes")));
  };
  CBaseModelInfo* keptInfo = CModelInfo::GetModelInfo(kModel);
  CBaseModelInfo* clearedInfo = CModelInfo::GetModelInfo(kOtherModel);
  ASSERT_TRUE(keptInfo && clearedInfo && item("kept") && item("cleared"));
  keptInfo->objectButes = item("kept");
  clearedInfo->objectButes = item("cleared");
  CProjectile* stays = Throw(CVector(1.0f, 1.0f, 5.0f));
  CProjectile* goes =
      Throw(CVector(2.0f, 1.0f, 5.0f), CVector(0.0f, 0.1f, 0.0f), 0, 0, kOtherModel);
  ASSERT_TRUE(stays && goes);
  // A model with no settings of its own goes too.
  EXPECT_TRUE(CProjectileSlots::KeptAtAreaChange(kModel));
  EXPECT_FALSE(CProjectileSlots::KeptAtAreaChange(kOtherModel));
  EXPECT_FALSE(CProjectileSlots::KeptAtAreaChange(22));
  CProjectileSlots::RemoveForAreaChange();
  EXPECT_EQ(CProjectileSlots::FindSlotOfEntity(stays), stays->slotIndex);
  EXPECT_EQ(CProjectileSlots::s_impacts, 0u);
  // The table is counted instead of asking for goes, because the removal ends that entity's life
  // and its pointer must not be read again.
  int32_t left = 0;
  for (int32_t i = 0; i < CProjectileSlots::kSlotCount; ++i)
    if (CProjectileSlots::GetProjectile(i)) ++left;
  EXPECT_EQ(left, 1);
  // The models point into the built settings, so they let go before the tree is reset and shut
  // down. The projectiles go before it as well.
  keptInfo->objectButes = clearedInfo->objectButes = nullptr;
  CProjectileSlots::RemoveAll();
  ResetButesTree();
  ShutdownActionTrees();
  plat::SetLogMuted(false);
}

// Centre (0, 0, 5), radius 4: the three lie about 1.41, exactly 4 and 8 away, so the middle one
// settles whether the bound itself counts.
TEST_F(ProjectileTest, ClearingAnAreaTakesOnlyTheProjectilesInsideItWithoutImpact) {
  CProjectile* inside = Throw(CVector(1.0f, 1.0f, 5.0f));
  CProjectile* edge = Throw(CVector(0.0f, 4.0f, 5.0f));
  CProjectile* outside = Throw(CVector(8.0f, 0.0f, 5.0f));
  ASSERT_NE(inside, nullptr);
  ASSERT_NE(edge, nullptr);
  ASSERT_NE(outside, nullptr);
  // The slots are noted beforehand, since an entity that the clearing takes can't be asked for its
  // slot afterwards.
  const int32_t insideSlot = inside->slotIndex, edgeSlot = edge->slotIndex;
  const int32_t outsideSlot = outside->slotIndex;
  CProjectileSlots::RemoveInRange(CVector(0.0f, 0.0f, 5.0f), 4.0f);
  EXPECT_EQ(CProjectileSlots::GetProjectile(insideSlot), nullptr);
  // As the clearing's other lists: strictly inside the radius.
  EXPECT_EQ(CProjectileSlots::GetProjectile(edgeSlot), edge);
  EXPECT_EQ(CProjectileSlots::GetProjectile(outsideSlot), outside);
  EXPECT_EQ(CProjectileSlots::s_impacts, 0u);
}

TEST_F(ProjectileTest, TheModelsSetTurnsAThrownProjectileAndRaisesAPlacedOne) {
  // The reference: the same throw without model settings. The launch turn depends on the velocity,
  // so both throws use the default one and differ only by the model's turn.
  CProjectile* plain = Throw(CVector(0.0f, 0.0f, 5.0f));
  ASSERT_NE(plain, nullptr);
  const CMatrix launched = plain->GetMatrix();
  // These settings live on the stack, so the model's pointer to them is taken back before the
  // first assert, which could leave the test early.
  ObjectButes set;
  set.Image().Set<int32_t>(64, 90);  // degrees about z
  set.Image().Set<float>(68, 0.25f);
  CModelInfo::GetModelInfo(kModel)->objectButes = &set;
  CProjectile* turned = Throw(CVector(0.0f, 0.0f, 5.0f));
  CProjectile* placed =
      CProjectileSlots::AddPlacedProjectile(kModel, CVector(1.0f, 2.0f, 3.0f), CVector());
  CModelInfo::GetModelInfo(kModel)->objectButes = nullptr;
  ASSERT_NE(turned, nullptr);
  ASSERT_NE(placed, nullptr);
  // A quarter turn about the model's own up axis, after the launch's turn.
  CMatrix quarter;
  quarter.SetEulerRotation(0.0f, 0.0f, 1.5707964f);
  // The quarter turn stands on the right, so it acts in the model's own axes and the launch turn
  // is applied over it. 1.5707964 is 90 degrees in radians.
  const CMatrix expected = launched * quarter;
  const CMatrix& m = turned->GetMatrix();
  for (const auto& [got, want] :
       {std::pair{m.right, expected.right}, {m.forward, expected.forward}}) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
  }
  // Guards against a comparison that passes because nothing turned: a quarter turn moves a unit
  // axis by about 1.41, more than its own length of 1.
  EXPECT_GT((m.right - launched.right).Magnitude(), launched.right.Magnitude());  // it turned
  // The placed height of 3 plus the set's 0.25.
  EXPECT_NEAR(placed->GetPosition().z, 3.25f, 1e-6f);
  EXPECT_NEAR(placed->GetPosition().x, 1.0f, 1e-6f);
}

// An armed projectile that has landed hurts the peds standing at it with its model as the weapon
// and the landed-harm kind; one standing off it is spared, and every ped until it has landed.
// The model gets one collision sphere of the radius about its origin.
void GiveSphere(int32_t model, float radius) {
  auto* col = new CColModel;
  col->data = new CColData;
  col->data->spheres = static_cast<CColSphere*>(MemAllocate(sizeof(CColSphere)));
  // MemAllocate gives raw memory, so the sphere is constructed in place before it is written to.
  new (col->data->spheres) CColSphere();
  col->data->spheres[0].Set(radius, CVector());
  col->data->numSpheres = 1;
  col->hasParts = 1;
  // Nothing here derives the bounds from the sphere, so they are set by hand to enclose it: for a
  // radius of 0.1, a cube from -0.1 to 0.1 on each axis.
  col->SetBoundingBox(CVector(-radius, -radius, -radius), CVector(radius, radius, radius));
  col->boundingSphere.Set(radius, CVector());
  CModelInfo::GetModelInfo(model)->SetColModel(col, true);
}

TEST_F(ProjectileTest, AnArmedLandedProjectileHurtsThePedsAtIt) {
  constexpr int32_t kPedModel = 30;
  AddSphereModel(kPedModel, 0.5f);
  GiveSphere(kModel, 0.1f);
  CPed* at = new CPed(kPedModel, 0);
  CPed* off = new CPed(kPedModel, 0);
  ASSERT_TRUE(at && off);
  at->SetPosition(CVector(10.0f, 10.0f, 1.0f));
  off->SetPosition(CVector(10.6f, 10.0f, 1.0f));  // 0.4 off: beyond 0.1 + 0.231
  CWorld::Add(at);
  CWorld::Add(off);
  // 0.2 beside the first ped and 0.05 above it, about 0.206 in all and so within 0.331. The second
  // ped is 0.4 away on the other side.
  CProjectile* p = Throw(CVector(10.2f, 10.0f, 1.05f));
  ASSERT_NE(p, nullptr);
  CProjectileSlot* slot = CProjectileSlots::GetInfo(p->slotIndex);
  // Armed and landed are set by hand, one after the other, to show that armed alone does no harm.
  // No flight or real landing is needed.
  slot->armed = true;
  p->ProcessCollision(0);
  EXPECT_EQ(at->actionTree.actionState.hitWeapon, -1) << "not landed yet";
  slot->landed = true;
  // The harm alone: the collision step would add the projectile's own contact with the ped.
  p->HarmNearbyPeds();
  EXPECT_EQ(at->actionTree.actionState.hitWeapon, kModel);
  EXPECT_EQ(at->actionTree.actionState.hitKind, 3);
  EXPECT_EQ(off->actionTree.actionState.hitWeapon, -1);
  // The test made these peds, so it takes them out of the world's lists before deleting them. The
  // projectile is left to TearDown.
  for (CPed* ped : {at, off}) {
    CWorld::Remove(ped);
    delete ped;
  }
}

// Notes the model of each marker request and drops the position, so the list shows both who asked
// and how often.
struct MarkerRecord : RenderService {
  std::vector<int32_t> models;
  void RequestThrownItemMarker(int32_t model, const CVector&) override { models.push_back(model); }
};

// A bag or a paper roll asks for its marker each pass only once it lies at rest; other thrown
// things never do.
TEST_F(ProjectileTest, AThrownBagOrPaperRollAtRestAsksForItsMarker) {
  // The model ids are globals, so they are saved and put back at the end. With the roll at -1,
  // which neither thrown model has, a request can come only through the bag's id.
  const int32_t savedBag = MI_poobag, savedRoll = MI_W_TPRoll;
  MI_poobag = kModel;
  MI_W_TPRoll = -1;
  MarkerRecord markers;
  ScopedService<RenderService> guard{&markers};
  CProjectile* bag = Throw(CVector(10.0f, 10.0f, 5.0f));
  CProjectile* other =
      Throw(CVector(20.0f, 10.0f, 5.0f), CVector(0.0f, 0.1f, 0.0f), 0, 0, kOtherModel);
  ASSERT_TRUE(bag && other);
  bag->ProcessCollision(0);
  EXPECT_TRUE(markers.models.empty()) << "still flying";
  // Both are put to rest, so the other projectile's silence comes from its model and not from
  // still being in flight.
  for (CProjectile* p : {bag, other}) p->SetFlag(kEfStatic, true);
  bag->ProcessCollision(0);
  other->ProcessCollision(0);
  EXPECT_EQ(markers.models, std::vector<int32_t>{kModel});
  MI_poobag = savedBag;
  MI_W_TPRoll = savedRoll;
}

TEST_F(ProjectileTest, AFullProjectilePoolMakesNothing) {
  // The pool holds 35: three spare entities fill it past the slots.
  std::vector<CProjectile*> extra;
  for (int32_t i = 0; i < 35; ++i) extra.push_back(new CProjectile(kModel, 0));
  EXPECT_EQ(Throw(CVector(0.0f, 0.0f, 5.0f)), nullptr);
  // A throw that fails must not leave its slot claimed.
  EXPECT_FALSE(CProjectileSlots::GetInfo(0)->active);
  // These were made without a slot, so RemoveAll would not find them.
  for (CProjectile* p : extra) delete p;
}

// A fuse or default of 0 means none. The stored value is the time left that the slot should hold
// after the throw.
struct FuseCase {
  const char* name;
  int32_t fuse, defaultFuse, elapsed;
  int32_t stored;
};
class FuseTest : public ProjectileTest, public ::testing::WithParamInterface<FuseCase> {};

TEST_P(FuseTest, TheFuseCountsFromTheElapsedTime) {
  // Set before the throw, because the slot's fuse is worked out at launch.
  Set<int32_t>(projectile_fields::kDefaultFuse, GetParam().defaultFuse);
  ASSERT_NE(Throw(CVector(0.0f, 0.0f, 5.0f), CVector(0.0f, 0.1f, 0.0f), GetParam().fuse,
                  GetParam().elapsed),
            nullptr);
  EXPECT_EQ(CProjectileSlots::GetInfo(0)->fuse, GetParam().stored);
}

// The elapsed time comes off the given fuse: 3000 - 1000 leaves 2000, and 200 - 700 leaves -500,
// which is kept as it is. 500 - 500 would give 0, which means no fuse, so 1 is stored instead.
// With neither a fuse nor a default, 0 stays 0 whatever has elapsed.
INSTANTIATE_TEST_SUITE_P(Fuses, FuseTest,
                         ::testing::Values(FuseCase{"Given", 3000, 0, 1000, 2000},
                                           FuseCase{"EqualToElapsedIsOneMs", 500, 0, 500, 1},
                                           FuseCase{"DefaultWhenNoneGiven", 0, 4000, 0, 4000},
                                           FuseCase{"NoneStaysNone", 0, 0, 700, 0},
                                           FuseCase{"PastIsNegative", 200, 0, 700, -500}),
                         [](const auto& info) { return std::string(info.param.name); });

// Thrown at 1000 with a fuse of 3000, it is still there at 4000 and goes off at 4001: the fuse has
// to be exceeded, not just reached. Going off counts one impact and frees the slot.
TEST_F(ProjectileTest, AFusedProjectileDetonatesOnlyAfterItsFuse) {
  ASSERT_NE(Throw(CVector(0.0f, 0.0f, 5.0f), CVector(0.0f, 0.1f, 0.0f), 3000), nullptr);
  CFrameTimer::m_gameTimeMs = 1000 + 3000;
  CProjectileSlots::Update();
  EXPECT_TRUE(CProjectileSlots::GetInfo(0)->active);
  CFrameTimer::m_gameTimeMs = 1000 + 3001;
  CProjectileSlots::Update();
  EXPECT_FALSE(CProjectileSlots::GetInfo(0)->active);
  EXPECT_EQ(CProjectileSlots::s_impacts, 1u);
  EXPECT_EQ(CProjectileSlots::GetProjectile(0), nullptr);
}

TEST_F(ProjectileTest, WithoutAFuseAProjectileNeverExpires) {
  ASSERT_NE(Throw(CVector(0.0f, 0.0f, 5.0f)), nullptr);
  // Beyond the largest signed 32-bit value as well, so a clock read as signed would show up here.
  CFrameTimer::m_gameTimeMs = 4000000000u;
  CProjectileSlots::Update();
  EXPECT_TRUE(CProjectileSlots::GetInfo(0)->active);
}

struct EdgeCase {
  const char* name;
  CVector at;
  bool stays;
};
class EdgeTest : public ProjectileTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeTest, LeavingTheWorldSquareOrFallingBelowItRemovesSilently) {
  // No speed, and gravity off below, so the projectile is judged at the very place the case names;
  // otherwise the one at -29.9 could sink during the step.
  CProjectile* p = Throw(GetParam().at, CVector(0.0f, 0.0f, 0.0f));
  ASSERT_NE(p, nullptr);
  p->physFlagsA &= static_cast<uint8_t>(~kPhysAGravity);
  CProjectileSlots::ProcessCollisions();
  // The slot is asked and not p, which may be gone after the step.
  EXPECT_EQ(CProjectileSlots::GetInfo(0)->active, GetParam().stays);
  EXPECT_EQ(CProjectileSlots::s_impacts, 0u);
}

// The sides are pinned closely: 900 is already out and 899 still in. For the floor the cases show
// only that it lies between -29.9 and -30.5.
INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeTest,
    ::testing::Values(EdgeCase{"XAtTheEdge", CVector(900.0f, 0.0f, 5.0f), false},
                      EdgeCase{"YAtTheFarEdge", CVector(0.0f, -900.0f, 5.0f), false},
                      EdgeCase{"Inside", CVector(899.0f, 10.0f, 5.0f), true},
                      EdgeCase{"JustAboveTheFloor", CVector(0.0f, 0.0f, -29.9f), true},
                      EdgeCase{"BelowTheFloor", CVector(0.0f, 0.0f, -30.5f), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectileTest, RemovingWhileTheWorldProcessRunsLeavesTheDeleteToIt) {
  CProjectile* p = Throw(CVector(0.0f, 0.0f, 5.0f));
  ASSERT_NE(p, nullptr);
  // Plays the world walking its lists, when deleting an entity would pull it out from under the
  // walk. The slot is freed at once, while the entity is hidden and marked for removal.
  CWorld::ms_processing = 1;
  CProjectileSlots::RemoveProjectile(0, false);
  EXPECT_FALSE(CProjectileSlots::GetInfo(0)->active);
  EXPECT_EQ(CProjectileSlots::GetProjectile(0), nullptr);
  EXPECT_TRUE(p->GetFlag(kEfInvisible));
  EXPECT_TRUE(p->GetFlag(kEfToBeRemoved));
  EXPECT_GE(CPools::GetProjectilePool()->GetIndex(p), 0);  // still in its pool
  // From here the test does the world's part: it ends the walk, then removes and deletes the
  // marked entity.
  CWorld::ms_processing = 0;
  CWorld::Remove(p);
  delete p;
  // An inactive slot: nothing more.
  CProjectileSlots::RemoveProjectile(0, true);
  EXPECT_EQ(CProjectileSlots::s_impacts, 0u);
}

TEST_F(ProjectileTest, DetonatingNearAPointTakesEveryMatchingProjectileInRange) {
  ASSERT_NE(Throw(CVector(1.0f, 0.0f, 5.0f)), nullptr);
  ASSERT_NE(Throw(CVector(2.0f, 0.0f, 5.0f)), nullptr);
  ASSERT_NE(Throw(CVector(0.0f, 2.5f, 5.0f)), nullptr);
  ASSERT_NE(Throw(CVector(0.5f, 0.0f, 5.0f), CVector(0.0f, 0.1f, 0.0f), 0, 0, kOtherModel),
            nullptr);
  ASSERT_NE(Throw(CVector(20.0f, 0.0f, 5.0f)), nullptr);  // out of range
  // Slot 3 is nearer, at 0.5, but has the other model, so slot 0 at distance 1 is the answer. The
  // limit of 1e11 lets any practical speed through.
  EXPECT_EQ(CProjectileSlots::FindProjectileNear(CVector(0.0f, 0.0f, 5.0f), 3.0f, 1e11f, kModel,
                                                 nullptr, false),
            0);
  CProjectileSlots::DetonateNear(CVector(0.0f, 0.0f, 5.0f), 3.0f, kModel, nullptr);
  // Slots 0, 1 and 2, at 1, 2 and 2.5, lie within 3 and have the right model. Slot 3 fails on its
  // model and slot 4 on its distance.
  EXPECT_EQ(CProjectileSlots::s_impacts, 3u);
  EXPECT_TRUE(CProjectileSlots::GetInfo(3)->active);
  EXPECT_TRUE(CProjectileSlots::GetInfo(4)->active);
}

TEST_F(ProjectileTest, TheSearchSkipsFastProjectilesAndOthersOwners) {
  CProjectile* p = Throw(CVector(1.0f, 0.0f, 5.0f), CVector(0.0f, 1.0f, 0.0f));
  ASSERT_NE(p, nullptr);
  const CVector at(0.0f, 0.0f, 5.0f);
  // The projectile moves at 1, so a limit of 0.5 hides it and one of 2 does not. A model of -1
  // accepts any model, and a null owner any owner.
  EXPECT_EQ(CProjectileSlots::FindProjectileNear(at, 3.0f, 0.5f, -1, nullptr, false), -1);
  EXPECT_EQ(CProjectileSlots::FindProjectileNear(at, 3.0f, 2.0f, -1, nullptr, false), 0);
  // Any entity that did not launch it will do as the wrong owner; here the projectile itself is
  // passed.
  EXPECT_EQ(CProjectileSlots::FindProjectileNear(at, 3.0f, 2.0f, -1, p, false), -1);
  // The last argument asks for detonatable projectiles only, and the settings are read at the
  // search, so this write after the throw takes effect.
  Set<uint8_t>(projectile_fields::kDetonatable, 0);
  EXPECT_EQ(CProjectileSlots::FindProjectileNear(at, 3.0f, 2.0f, -1, nullptr, true), -1);
}

TEST_F(ProjectileTest, AFullKeptTrailTableReleasesTheOneThatExpiresFirst) {
  TrailRecord trails;
  ScopedService<EffectService> guard(&trails);
  // At clock 1000 the trails 100 to 131 expire at 2000 to 2031, except 107 at 1010. The trail that
  // has to make room is therefore neither the first nor the last one added.
  for (int32_t i = 0; i < CProjectileSlots::kSlotCount; ++i)
    CProjectileSlots::KeepTrail(100 + i, i == 7 ? 10 : 1000 + i, CVector());
  int32_t count = 0;
  CProjectileSlots::KeptTrails(&count);
  EXPECT_EQ(count, 32);
  CProjectileSlots::KeepTrail(999, 1000, CVector());
  ASSERT_EQ(trails.released.size(), 1u);
  EXPECT_EQ(trails.released[0], 107);
  CProjectileSlots::KeepTrail(0, 1000, CVector());  // id 0: nothing
  CProjectileSlots::KeptTrails(&count);
  EXPECT_EQ(count, 32);
  CFrameTimer::m_gameTimeMs += 1020;  // past every expiry but the newest ones
  CProjectileSlots::UpdateKeptTrails();
  CProjectileSlots::KeptTrails(&count);
  // At 2020 the trails that expired from 2000 to 2019 are overdue, while 121 to 131 still have
  // time left. The check asks only that some have gone.
  EXPECT_LT(count, 32);
}

TEST_F(ProjectileTest, GravityIsTheBaseTimesTheFactorScaledByTheTimeScale) {
  Set<float>(projectile_fields::kGravityFactor, 0.5f);
  CProjectile* p = Throw(CVector(0.0f, 0.0f, 5.0f), CVector(0.0f, 0.0f, 0.0f));
  ASSERT_NE(p, nullptr);
  // The factor of 0.5 gives 0.004, so the base is 0.008.
  EXPECT_FLOAT_EQ(p->GetGravity(), 0.004f);
  // The two scales multiply to 1, so one step changes the speed by exactly the gravity, 0.004.
  // Leaving out the projectile's scale would give 0.008, and leaving out the time step 0.002.
  p->stepScale = 0.5f;
  CFrameTimer::m_timeStep = 2.0f;
  p->ApplyGravity();
  EXPECT_FLOAT_EQ(p->moveSpeed.z, -0.004f);
}

struct ThrustCase {
  const char* name;
  uint32_t sinceStart;
  float expectedGain;  // the share of full thrust
};
class ThrustTest : public ProjectileTest, public ::testing::WithParamInterface<ThrustCase> {};

// Full thrust lasts for the fade-start share of the thrust time, 0.5 of 1000 ms, then falls evenly
// to nothing at 1000 ms. At 750 ms the share is 250 / 500 = 0.5, so the speed gains 0.1 * 0.5 =
// 0.05.
TEST_P(ThrustTest, ThrustFadesFromItsFadeStartToItsEnd) {
  Set<int32_t>(projectile_fields::kThrustTime, 1000);
  Set<float>(projectile_fields::kThrustFadeStart, 0.5f);
  Set<float>(projectile_fields::kThrustFactor, 0.1f);
  // No lift and an unchanged launch speed, so the gain along x is the thrust alone.
  Set<float>(projectile_fields::kLiftFactor, 0.0f);
  Set<float>(projectile_fields::kLaunchSpeedFactor, 1.0f);
  CProjectile* p = Throw(CVector(0.0f, 0.0f, 5.0f), CVector(1.0f, 0.0f, 0.0f));
  ASSERT_NE(p, nullptr);
  // Launching with thrust also pushes the speed downwards, so the plain speed is put back before
  // measuring.
  p->moveSpeed = CVector(1.0f, 0.0f, 0.0f);
  CFrameTimer::m_gameTimeMs = 1000 + GetParam().sinceStart;
  p->ApplyThrust();
  EXPECT_NEAR(p->moveSpeed.x, 1.0f + 0.1f * GetParam().expectedGain, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Times, ThrustTest,
                         ::testing::Values(ThrustCase{"Full", 400, 1.0f},
                                           ThrustCase{"AtTheFadeStart", 500, 1.0f},
                                           ThrustCase{"Half", 750, 0.5f},
                                           ThrustCase{"Spent", 1000, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectileTest, AThrustProjectileLeavesSlowerAndLowerByItsLaunchFactor) {
  Set<int32_t>(projectile_fields::kThrustTime, 1000);
  Set<float>(projectile_fields::kLaunchSpeedFactor, 0.5f);
  CProjectile* p = Throw(CVector(0.0f, 0.0f, 5.0f), CVector(2.0f, 0.0f, 0.0f));
  ASSERT_NE(p, nullptr);
  // 2.0 times the launch factor of 0.5. The downward part grows with that reduced speed: 0.05 *
  // 1.0 = 0.05.
  EXPECT_FLOAT_EQ(p->moveSpeed.x, 1.0f);
  EXPECT_FLOAT_EQ(p->moveSpeed.z, -0.05f * 0.5f * 2.0f);
  EXPECT_EQ(CProjectileSlots::GetInfo(0)->thrustTime, 1000);
}

TEST_F(ProjectileTest, AFallingProjectileDriftsAtItsFallingTimeScale) {
  Set<uint8_t>(projectile_fields::kFallingTimeScaleEnabled, 1);
  Set<float>(projectile_fields::kFallingTimeScale, 0.25f);
  CProjectile* p = Throw(CVector(0.0f, 0.0f, 5.0f));
  ASSERT_NE(p, nullptr);
  // The speed is set by hand and the update called directly, so no flight step alters it first. A
  // fall of 0.2 is fast enough for the slow scale and one of 0.05 is not, and the second call
  // shows that the scale goes back to 1.
  p->moveSpeed.z = -0.2f;
  p->UpdateFallTimeScale();
  EXPECT_EQ(p->stepScale, 0.25f);
  p->moveSpeed.z = -0.05f;
  p->UpdateFallTimeScale();
  EXPECT_EQ(p->stepScale, 1.0f);
}

TEST_F(ProjectileTest, ASettledFrisbeeLiesFlat) {
  // The throw picks this static flag up, so it is up for this one throw only; left set, it would
  // mark later throws too.
  CProjectileSlots::s_pendingFrisbee = true;
  CProjectile* p = Throw(CVector(0.0f, 0.0f, 5.0f), CVector(0.3f, 0.4f, 0.2f));
  CProjectileSlots::s_pendingFrisbee = false;
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(CProjectileSlots::GetInfo(0)->frisbee);
  EXPECT_FALSE(p->physFlagsA & kPhysAGravity);  // a frisbee throw flies on its lift
  CMatrix tilted = p->GetMatrix();
  // The tilted axes are unit length and square to each other: 0.36 + 0.64 = 1 and 0.48 - 0.48 = 0.
  tilted.up = CVector(0.0f, 0.6f, 0.8f);
  tilted.forward = CVector(0.0f, 0.8f, -0.6f);
  p->SetMatrix(tilted, true);
  // Coming to rest is what levels it. Up becomes z, and forward (0, 0.8, -0.6) loses its height
  // and is brought back to unit length as (0, 1, 0), so the heading is kept.
  p->SetIsStatic(true);
  const CMatrix& m = p->GetMatrix();
  EXPECT_NEAR(m.up.z, 1.0f, 1e-5f);
  EXPECT_NEAR(m.forward.z, 0.0f, 1e-5f);
  EXPECT_NEAR(m.forward.y, 1.0f, 1e-5f);
}

TEST_F(ProjectileTest, AnUprightModelFacesItsThrowLevel) {
  // Straight up: the fixed axes.
  CProjectile* p = Throw(CVector(0.0f, 0.0f, 5.0f), CVector(0.0f, 0.0f, 1.0f));
  ASSERT_NE(p, nullptr);
  // A vertical throw is parallel to the world's up, so the two give no sideways axis to build
  // from; forward takes z and up takes y instead.
  EXPECT_NEAR(p->GetMatrix().forward.z, 1.0f, 1e-5f);
  EXPECT_NEAR(p->GetMatrix().up.y, 1.0f, 1e-5f);
}

TEST_F(ProjectileTest, TheLaunchAxesAreUnitAndSquareWhateverTheSpeed) {
  struct Case {
    const char* name;
    CVector velocity;
  };
  // The speeds are 13, about 0.06 and about 9.5, so an axis left unscaled anywhere would miss the
  // unit length clearly.
  const Case cases[] = {{"fast level", CVector(12.0f, -5.0f, 0.0f)},
                        {"slow rising", CVector(0.05f, 0.02f, 0.03f)},
                        {"steep", CVector(-3.0f, 1.0f, 9.0f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProjectile* p = Throw(CVector(0.0f, 0.0f, 5.0f), c.velocity);
    ASSERT_NE(p, nullptr);
    const CMatrix& m = p->GetMatrix();
    EXPECT_NEAR(m.right.Magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(m.forward.Magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(m.up.Magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(m.right.Dot(m.forward), 0.0f, 1e-5f);
    EXPECT_NEAR(m.up.Dot(m.forward), 0.0f, 1e-5f);
    // Two unit vectors have a dot product of 1 only when they point the same way, so this checks
    // the direction apart from the speed.
    CVector along = c.velocity;
    along.Normalise();
    EXPECT_NEAR(m.forward.Dot(along), 1.0f, 1e-5f);
  }
}

// Knows the driver of one vehicle and answers null for any other, so the stranger's car counts as
// driven by no one.
struct DriverRecord : VehicleService {
  const CEntity* vehicle = nullptr;
  CEntity* driver = nullptr;
  CEntity* Driver(const CEntity* v) override { return v == vehicle ? driver : nullptr; }
};

// A thrower's own throw leaves its hand inside its body: for 200 ms it flies through its
// thrower, and it never meets the vehicle its thrower drives. Anyone else it meets at once.
TEST_F(ProjectileTest, AThrowPassesThroughItsThrowerAtFirstAndTheCarItDrivesAlways) {
  constexpr int32_t kPedModel = 30;
  AddSphereModel(kPedModel, 0.5f);
  CPed* thrower = new CPed(kPedModel, 0);
  CPed* other = new CPed(kPedModel, 0);
  ASSERT_TRUE(thrower && other);
  // Plain test entities serve as the cars, with only their type changed.
  TestPed car;
  car.SetType(kEntityTypeVehicle);
  TestPed strangersCar;
  strangersCar.SetType(kEntityTypeVehicle);
  DriverRecord drivers;
  drivers.vehicle = &car;
  drivers.driver = thrower;
  ScopedService<VehicleService> guard{&drivers};
  CProjectile* p = CProjectileSlots::AddProjectile(
      thrower, kModel, CVector(0.0f, 0.0f, 5.0f), CVector(0.0f, 0.1f, 0.0f), butes_.get(), 1.0f,
      0.0f, 0, 0, CVector(), CVector(), nullptr, false);
  ASSERT_NE(p, nullptr);
  // Thrown at 1000, it passes through its thrower up to 199 ms, and 200 is already outside. The
  // driven car is tried at 5000 ms to show that it has no such time limit.
  const struct {
    const char* name;
    const CEntity* other;
    uint32_t afterMs;
    bool through;
  } cases[] = {{"its thrower at once", thrower, 0, true},
               {"its thrower at 199 ms", thrower, 199, true},
               {"its thrower at 200 ms", thrower, 200, false},
               {"another ped at once", other, 0, false},
               {"the car its thrower drives, later", &car, 5000, true},
               {"another's car", &strangersCar, 0, false},
               {"nothing", nullptr, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameTimer::m_gameTimeMs = 1000 + c.afterMs;
    EXPECT_EQ(p->PassesThrough(c.other), c.through);
  }
  // The projectile is still in its slot and goes in TearDown. Its thrower may go first, because
  // the slot then reads the launcher as no one.
  delete thrower;
  delete other;
}

// The same in flight: a throw from inside its thrower's body flies on through it, while one
// thrown at it a moment later bounces off; with no thrower the ball meets the ped at once.
TEST_F(ProjectileTest, AThrowFromInsideItsThrowerFliesOnAndLaterBouncesOffIt) {
  constexpr int32_t kPedModel = 30;
  AddSphereModel(kPedModel, 0.5f);
  GiveSphere(kPedModel, 0.5f);
  GiveSphere(kModel, 0.1f);
  const struct {
    const char* name;
    bool ownThrow;
    uint32_t afterMs;
    bool bounces;
  } cases[] = {{"its own throw at once", true, 0, false},
               {"its own throw after 250 ms", true, 250, true},
               {"a stranger's throw at once", false, 0, true}};
  // Each case makes its own ped and projectile, since a bounce changes the speed that the next
  // case would start from.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPed* ped = new CPed(kPedModel, 0);
    ASSERT_NE(ped, nullptr);
    ped->SetPosition(CVector(10.0f, 10.0f, 1.0f));
    CWorld::Add(ped);
    CFrameTimer::m_gameTimeMs = 1000;
    // The start is 0.3 from the ped's centre, well inside the joint radius of 0.5 + 0.1, and heads
    // for the centre. Flying on keeps the y speed positive, while a bounce turns it negative.
    CProjectile* p = CProjectileSlots::AddProjectile(
        c.ownThrow ? ped : nullptr, kModel, CVector(10.0f, 9.7f, 1.0f), CVector(0.0f, 0.15f, 0.0f),
        butes_.get(), 1.0f, 0.0f, 0, 0, CVector(), CVector(), nullptr, false);
    ASSERT_NE(p, nullptr);
    p->physFlagsA &= static_cast<uint8_t>(~kPhysAGravity);
    // The clock is moved without stepping the flight, so at 250 ms the ball is still inside the
    // ped but past the 200 ms of grace.
    CFrameTimer::m_gameTimeMs = 1000 + c.afterMs;
    p->ProcessCollision(1);
    EXPECT_EQ(p->moveSpeed.y < 0.0f, c.bounces);
    CProjectileSlots::RemoveAll();
    CWorld::Remove(ped);
    delete ped;
  }
}

// The world's collision response credits the launcher through the slot: one deleted since
// the throw is credited as no one.
TEST_F(ProjectileTest, TheCollisionRecordLosesALauncherDeletedSinceTheThrow) {
  constexpr int32_t kPedModel = 30;
  AddSphereModel(kPedModel, 0.5f);
  CPed* thrower = new CPed(kPedModel, 0);
  ASSERT_NE(thrower, nullptr);
  CProjectile* p = CProjectileSlots::AddProjectile(
      thrower, kModel, CVector(0.0f, 0.0f, 5.0f), CVector(0.0f, 0.1f, 0.0f), butes_.get(), 1.0f,
      0.0f, 0, 0, CVector(), CVector(), nullptr, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(CProjectileSlots::CollisionInfo(p->slotIndex)->launcher, thrower);
  delete thrower;
  // The record is fetched anew after the delete. Code that credits a hit has to do the same and
  // not hold on to a launcher pointer from an earlier fetch.
  EXPECT_EQ(CProjectileSlots::CollisionInfo(p->slotIndex)->launcher, nullptr);
}

}  // namespace
