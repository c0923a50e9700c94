// Placement files reaching the classes that own what they place: prop-anims,
// rails, occluders and points of interest are made by their owners and go
// again with the slot that made them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/cd_stream.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/ipb_writer.h"
#include "world/collision/builtin_col_models.h"
#include "world/queries/col_store.h"
#include "world/region/placement_hooks.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rail.h"
#include "world/entities/rail_prop.h"
#include "world/region/area_transitions.h"
#include "world/region/ipl_loaders.h"
#include "world/region/ipl_store.h"
#include "world/models/model_info.h"
#include "world/entities/occlusion.h"
#include "world/models/panim_model_info.h"
#include "world/region/dat_manager.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "world/region/triggers.h"

namespace {

constexpr int32_t kBuildingModel = 600;
constexpr int32_t kPropModel = 610;

// Sets up the stores together with the real owners of placed things, so a test can follow a record
// from its bytes to the object it makes and through the removal of its slot.
class IplWiringTest : public WorldTest {
 protected:
  // The world's own answers to the placement loaders.
  struct PlacementWorld : TestColWorld {
    // Passes the question on to the free function of the same name. The leading :: is needed, as
    // the plain name would find this member and not the function.
    int32_t TriggerPropModel(const TriggerRecord* trigger) override {
      return ::TriggerPropModel(static_cast<const Trigger*>(trigger));
    }
  } placementWorld_;
  // Declared after the world it points to, so it is built later and destroyed earlier and never
  // refers to a dead object.
  ScopedService<WorldService> placementGuard_{&placementWorld_};
  void SetUp() override {
    WorldTest::SetUp();
    CdStreamShutdown();
    CStreaming::ResetState();
    ResetStreamedKindHandlers();
    CColModel::InitialiseBuiltInModels();
    CColStore::Initialise();
    CIplStoreI::Initialise();
    DATManager::Initialise();
    COcclusion::Init();
    CPOIStore::ResetState();
    AddModel(kBuildingModel, CVector(-1, -1, 0), CVector(1, 1, 2));
    // These models are registered as prop-anims, unlike the building model above. The kind of
    // model decides which class an instance record becomes.
    ASSERT_NE(CModelInfo::AddPAnimModel(kPropModel, "crate_prop"), nullptr);
    ASSERT_NE(CModelInfo::AddPAnimModel(kRailPropModel, "rail_prop"), nullptr);
  }
  void TearDown() override {
    // Removing the slots comes first, while the pools that hold their props, rails and triggers
    // still exist.
    CIplStoreI::ResetState();
    CPOIStore::ResetState();
    RailPools::ShutDown();
    DATManager::Shutdown();
    CColStore::ResetState();
    CStreaming::Shutdown();
    CStreaming::ResetState();
    ResetStreamedKindHandlers();
    CdStreamShutdown();
    ResetAreaState();
    // Occluders stay when their slot is removed, so the table is emptied here to keep them out of
    // the next test.
    COcclusion::Init();
    ShutdownBuiltInColModels();
    WorldTest::TearDown();
  }

  // Measures the bytes, then places them: the second load reads the world
  // data sections too.
  int32_t Place(const std::vector<uint8_t>& bytes, const char* name = "yard") {
    // Uses EXPECT because a function that returns a value cannot use gtest's fatal checks. A
    // failure here is reported and the test goes on.
    const int32_t s = CIplStoreI::AddIplSlot(name);
    EXPECT_GT(s, 0);
    EXPECT_TRUE(CIplStoreI::LoadIpl(s, bytes.data(), static_cast<uint32_t>(bytes.size()), true));
    // Reads the slot's kept copy. The caller's bytes are often a temporary that is gone after this
    // call, and later reloads work from the same copy.
    EXPECT_TRUE(CIplStoreI::LoadIpl(s, nullptr, 0, true));
    return s;
  }

  static int32_t Props() { return CPools::GetPropAnimPool()->GetNoOfUsedSpaces(); }
  // Returns the prop at the lowest pool index, or null if there is none, so it suits tests that
  // place a single one.
  static CPropAnim* FirstProp() {
    CPool* pool = CPools::GetPropAnimPool();
    for (int32_t i = 0; i < pool->GetCapacity(); ++i)
      if (auto* e = static_cast<CPropAnim*>(pool->GetAt(i))) return e;
    return nullptr;
  }
};

TEST_F(IplWiringTest, APropAnimRecordPlacesAPropThatGoesWithItsSlot) {
  IpbWriter w;
  w.BeginSection("inst");
  IpbInstance r;
  r.modelIndex = kPropModel;
  r.area = 0.0f;
  r.x = 40, r.y = 30, r.z = 2;
  // A quarter turn about the vertical.
  r.qz = -std::sqrt(0.5f), r.qw = std::sqrt(0.5f);
  w.Instance(r);
  // The same record is reused with another model, so position and turn are equal and just the kind
  // of the model separates the two results.
  r.modelIndex = kBuildingModel;
  w.Instance(r);
  w.EndSection();
  const int32_t s = Place(w.Bytes());
  ASSERT_EQ(Props(), 1);
  CPropAnim* prop = FirstProp();
  EXPECT_EQ(prop->iplIndex, s);
  EXPECT_EQ(prop->modelIndex, kPropModel);
  // An instance that no trigger asked for is tied to trigger 0 and not to null.
  EXPECT_EQ(prop->trigger, GetTriggerByIndex(0));
  EXPECT_FLOAT_EQ(prop->GetPosition().x, 40.0f);
  EXPECT_FLOAT_EQ(prop->GetPosition().y, 30.0f);
  // The file stores the turn the other way round: a negative qz with these values comes out as a
  // heading of plus 90 degrees.
  EXPECT_NEAR(prop->GetHeading(), 1.5707964f, 1e-4f);
  EXPECT_EQ(CPools::GetBuildingPool()->GetNoOfUsedSpaces(), 1);

  CIplStoreI::RemoveIpl(s);
  EXPECT_EQ(Props(), 0);
  EXPECT_EQ(CPools::GetBuildingPool()->GetNoOfUsedSpaces(), 0);
}

TEST_F(IplWiringTest, OccludersReachTheOcclusionTableOnceWithTheSlotsArea) {
  IpbWriter w;
  w.BeginSection("inst");
  IpbInstance r;
  r.modelIndex = kBuildingModel;
  r.area = 14.0f;
  w.Instance(r);
  w.EndSection();
  w.BeginSection("occl");
  // The writer takes raw 32-bit words, so a float's bits are copied over unchanged. An argument
  // such as 5 is converted to float first and gives 0x40A00000, not the integer 5.
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  const uint32_t position[3] = {bits(5), bits(6), bits(1)};
  const uint32_t volume[4] = {bits(10), bits(4), bits(8), bits(90)};
  w.Occlusion(position, volume);
  w.EndSection();
  const int32_t s = Place(w.Bytes());
  // Place has already loaded the slot twice, so a count of 1 shows that measuring and placing do
  // not both add the volume.
  ASSERT_EQ(COcclusion::GetOccluderCount(), 1);
  // Placing again (or after a removal) adds no second volume.
  CIplStoreI::RemoveIpl(s);
  ASSERT_TRUE(CIplStoreI::LoadIpl(s, nullptr, 0, true));
  EXPECT_EQ(COcclusion::GetOccluderCount(), 1);
}

TEST_F(IplWiringTest, TheOccluderTakesTheVolumeAndArea) {
  IpbWriter w;
  w.BeginSection("inst");
  IpbInstance r;
  r.modelIndex = kBuildingModel;
  // An occlusion record has no area of its own; the occluder takes the 14 from the instances of
  // its file.
  r.area = 14.0f;
  w.Instance(r);
  w.EndSection();
  w.BeginSection("occl");
  const uint32_t position[3] = {0, 0, 0};
  const float sizes[4] = {10, 4, 8, 90};
  uint32_t volume[4];
  std::memcpy(volume, sizes, sizeof volume);
  w.Occlusion(position, volume);
  w.EndSection();
  Place(w.Bytes());
  ASSERT_EQ(COcclusion::GetOccluderCount(), 1);
  const COccluder* placed = nullptr;
  // Searches the whole table, so the test does not rely on where the one occluder was put.
  for (int32_t i = 0; i < COcclusion::kMaxOccluders; ++i)
    if (const COccluder* o = COcclusion::GetOccluder(i)) placed = o;
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->areaCode, 14);
  EXPECT_EQ(placed->length, 10.0f);
  EXPECT_EQ(placed->width, 4.0f);
  EXPECT_EQ(placed->height, 8.0f);
  // The record's position is the base; the occluder stands on it.
  EXPECT_EQ(placed->centre.z, 4.0f);
}

TEST_F(IplWiringTest, APoiRecordMakesAStaticPoiTaggedWithItsSlot) {
  IpbWriter w;
  // This record is written field by field, so the order of the calls below is the layout the
  // loader reads. Moving one would shift every field after it.
  w.BeginSection("pois");
  w.Name("yard_pois");
  w.U32(3);
  w.U32(1);
  w.Name("Female"), w.Name("bench_1"), w.Name("Spectator"), w.Name("Jocks");
  w.U32(2);
  for (float f : {12.0f, 13.0f, 1.0f}) w.F32(f);
  // The first number is the facing in degrees, which the loader turns into the 1.5707964 radians
  // checked below.
  for (float f : {90.0f, 0.0f, 0.0f}) w.F32(f);
  for (int i = 0; i < 14; ++i) w.U32(0);
  w.RecordDone();
  w.EndSection();
  const int32_t s = Place(w.Bytes());
  ASSERT_EQ(CPOIStore::GetListCount(), 1);
  ASSERT_EQ(CPOIStore::GetPoiCount(), 1);
  const POIList* list = CPOIStore::GetList(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ipl, s);
  EXPECT_EQ(list->nameKey, ComputeNameHash("yard_pois"));
  const CStaticPOI* poi = CPOIStore::GetPoi(list->firstPoi);
  ASSERT_NE(poi, nullptr);
  EXPECT_EQ(poi->ipl, s);
  // The names in the record become numbers: "Female" gives gender 2 and "Spectator" gives type 1.
  EXPECT_EQ(poi->gender, 2);
  EXPECT_EQ(poi->type, 1);
  EXPECT_EQ(poi->nameKey, ComputeNameHash("bench_1"));
  EXPECT_FLOAT_EQ(poi->GetPosition().x, 12.0f);
  EXPECT_NEAR(poi->facing, 1.5707964f, 1e-6f);
  // -1 ends the list's chain, so the list holds this one point and no other.
  EXPECT_EQ(CPOIStore::NextPoi(list->firstPoi), -1);

  CIplStoreI::RemoveIpl(s);
  EXPECT_EQ(CPOIStore::GetListCount(), 0);
  EXPECT_EQ(CPOIStore::GetPoiCount(), 0);
}

TEST_F(IplWiringTest, APlacedPoiKeepsItsValueForTheFirstFourTypesOnly) {
  const float position[3] = {1.0f, 2.0f, 0.0f};
  const float second[3] = {};
  const uint32_t values[14] = {};
  const struct {
    const char* type;
    uint8_t kept;
  } cases[] = {{"Sitting_Spot", 9}, {"Spectator", 9}, {"Hang_Out", 9},  {"Scenario", 9},
               {"Brawl", 0},        {"Store", 0},     {"NoSuchType", 0}};
  // The list for slot 1 is made before any point, since the points added below name that slot.
  AddPlacedPoiList(1, ComputeNameHash("spots"), 0);
  for (const auto& c : cases) {
    const char* const names[4] = {"Both", "spot", c.type, ""};
    // The value passed is 9 each time, so a stored 0 can only come from the type having no use for
    // it.
    AddPlacedPoi(1, names, 9, position, second, values);
    // Nothing is removed in this loop, so the newest point is at the count minus one.
    const CStaticPOI* poi = CPOIStore::GetPoi(CPOIStore::GetPoiCount() - 1);
    ASSERT_NE(poi, nullptr);
    EXPECT_EQ(poi->typeValue, c.kept) << c.type;
  }
}

TEST_F(IplWiringTest, ARailRecordPlacesARailPropAndItsPointsGoWithIt) {
  IpbWriter w;
  w.BeginSection("rail");
  // Three points and the "BLNC" prefix, which marks the prop as one to grab. With the single point
  // of the next rail the pool should hold 4.
  w.Rail("BLNC_fence", 0, {0, 0, 1, 0, 10, 1, 5, 10, 1});
  w.Rail("stairs", 0, {20, 20, 0});
  w.EndSection();
  const std::vector<uint8_t> bytes = w.Bytes();
  const int32_t s = Place(bytes);
  ASSERT_EQ(Props(), 2);
  ASSERT_NE(RailPools::ListPool(), nullptr);
  EXPECT_EQ(RailPools::ListPool()->GetNoOfUsedSpaces(), 2);
  EXPECT_EQ(RailPools::PointPool()->GetNoOfUsedSpaces(), 4);
  int32_t grabbing = 0;
  CPool* pool = CPools::GetPropAnimPool();
  for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
    auto* p = static_cast<CPropAnim*>(pool->GetAt(i));
    if (!p) continue;
    EXPECT_EQ(p->iplIndex, s);
    EXPECT_EQ(p->modelIndex, kRailPropModel);
    // The prop holds its rail by number and not by pointer, so the list has to be looked up
    // through the pools.
    RailPointList* rail = RailPools::RailOfNumber(p->railIndex);
    ASSERT_NE(rail, nullptr);
    // Every point lies within the rail's radius of the prop, as the rail
    // checks measure it.
    int32_t points = 0;
    // The walk uses a cursor kept in the rail itself, so two walks over the same rail must not be
    // nested. The radius includes a margin of 3, which is taken off before comparing.
    for (RailPoint* q = rail->GetFirstPoint(); q; q = rail->GetNextPoint(), ++points)
      EXPECT_LE((q->AsVector() - p->GetPosition()).Magnitude(), rail->GetRadius() - 3.0f + 1e-4f);
    if (p->GetPropFlag(kPropRailGrab)) {
      ++grabbing;
      EXPECT_EQ(points, 3);
      // It stands at the centre of the rail's box, facing from the first
      // point to the last.
      EXPECT_FLOAT_EQ(p->GetPosition().x, 2.5f);
      EXPECT_FLOAT_EQ(p->GetPosition().y, 5.0f);
      EXPECT_FLOAT_EQ(p->GetPosition().z, 1.0f);
      // From (0, 0) to (5, 10) the rail runs 5 across for 10 forward, so the heading is -atan(5 /
      // 10), about -0.46. Heading 0 points along +y.
      EXPECT_NEAR(p->GetHeading(), -std::atan(0.5f), 1e-5f);
      // The farthest point is a corner of the box, sqrt(31.25) or about 5.59 from the centre, plus
      // the margin of 3.
      EXPECT_NEAR(rail->GetRadius(), std::sqrt(2.5f * 2.5f + 5.0f * 5.0f) + 3.0f, 1e-4f);
    } else {
      EXPECT_EQ(points, 1);
      EXPECT_FLOAT_EQ(p->GetPosition().x, 20.0f);
      // A lone point is its own centre, so just the margin is left.
      EXPECT_FLOAT_EQ(rail->GetRadius(), 3.0f);
    }
  }
  EXPECT_EQ(grabbing, 1);

  // Reloading the slot many times never uses up the few rail lists.
  for (int i = 0; i < 30; ++i) {
    // Each round makes two lists and four points again, so any that a removal failed to free would
    // add up over the 30 rounds.
    CIplStoreI::RemoveIpl(s);
    ASSERT_TRUE(CIplStoreI::LoadIpl(s, nullptr, 0, true));
  }
  EXPECT_EQ(Props(), 2);
  CIplStoreI::RemoveIpl(s);
  EXPECT_EQ(Props(), 0);
  EXPECT_EQ(RailPools::ListPool()->GetNoOfUsedSpaces(), 0);
  EXPECT_EQ(RailPools::PointPool()->GetNoOfUsedSpaces(), 0);
}

TEST_F(IplWiringTest, ARailWithoutItsModelOrPointsIsRefused) {
  // Drops the models that SetUp registered, the rail model among them, and puts back only the
  // building model.
  CModelInfo::ShutDown();
  CModelInfo::Initialise();
  AddModel(kBuildingModel, CVector(-1, -1, 0), CVector(1, 1, 2));
  IpbWriter w;
  w.BeginSection("rail");
  w.Rail("fence", 0, {0, 0, 1, 0, 10, 1});
  w.EndSection();
  // Place still expects both loads to succeed: a rail that cannot be made is skipped and does not
  // fail its file.
  Place(w.Bytes());
  EXPECT_EQ(Props(), 0);
  // With the model back, the missing points are the one remaining reason for the refusal below.
  ASSERT_NE(CModelInfo::AddPAnimModel(kRailPropModel, "rail_prop"), nullptr);
  EXPECT_EQ(CreatePlacedRail(1, "empty", 0, nullptr, 0), nullptr);
  EXPECT_EQ(Props(), 0);
}

}  // namespace

namespace {

TEST_F(IplWiringTest, ATriggerPropStandsAtItsTriggerTurnedByItsHeading) {
  auto* perimeter = new Perimeter(-1);
  ASSERT_NE(perimeter, nullptr);
  perimeter->placementModel = kPropModel;
  auto* trigger = new Trigger(-1);
  ASSERT_NE(trigger, nullptr);
  trigger->perimeter = perimeter;
  trigger->position = CVector(8.0f, 9.0f, 1.0f);
  trigger->heading = 1.5707964f;
  // The trigger is built by hand here and reaches the prop maker directly, with no file or slot
  // involved.
  CEntity* e = CreatePlacedTriggerProp(trigger, true);
  ASSERT_NE(e, nullptr);
  auto* prop = static_cast<CPropAnim*>(e);
  EXPECT_EQ(trigger->linkedEntity, e);
  EXPECT_EQ(prop->GetPropFlag(kPropUserAllowed), 1);
  EXPECT_FLOAT_EQ(prop->GetPosition().x, 8.0f);
  EXPECT_FLOAT_EQ(prop->GetPosition().y, 9.0f);
  EXPECT_NEAR(prop->GetHeading(), 1.5707964f, 1e-4f);
  // The prop has to leave the world before it is deleted, or the world would keep pointing at
  // freed memory.
  CWorld::Remove(e);
  delete e;
  // Deleting the prop clears the trigger's link, so the trigger does not keep a dangling pointer
  // and can be given a prop again.
  EXPECT_EQ(trigger->linkedEntity, nullptr);
}

}  // namespace

namespace {

// World-data triggers with a placement model, as the area's trigger-prop
// pass finds them.
Trigger* PropTrigger(uint8_t area, const CVector& at, uint8_t flags = 0, uint8_t tag = 2) {
  // Makes a trigger that by default qualifies for a prop. The arguments let a test break one
  // condition at a time: area, flags or tag.
  auto* perimeter = new Perimeter(-1);
  EXPECT_NE(perimeter, nullptr);
  perimeter->placementModel = kPropModel;
  auto* trigger = new Trigger(-1);
  EXPECT_NE(trigger, nullptr);
  trigger->perimeter = perimeter;
  trigger->position = at;
  trigger->areaCode = area;
  // Adds to the flags that the constructor set and does not replace them.
  trigger->flags |= flags;
  trigger->datTag = tag;
  return trigger;
}

TEST_F(IplWiringTest, TheAreaSceneLoadMakesTheCurrentAreasTriggerPropsOnce) {
  CStreaming::Init();
  Trigger* here = PropTrigger(0, CVector(5, 5, 0));
  // This trigger and the two after it each differ from the first in one respect: another area, the
  // mission flag, or the tag of triggers that came from placement files. A prop on any of them
  // points to the rule that failed.
  const Trigger* elsewhere = PropTrigger(5, CVector(6, 6, 0));
  const Trigger* mission = PropTrigger(0, CVector(7, 7, 0), Trigger::kFlagMissionSpecific);
  const Trigger* placed = PropTrigger(0, CVector(8, 8, 0), 0, kIplTriggerTag);
  AreaTransitionManager::LoadAreaScene(CVector(0, 0, 0));
  ASSERT_NE(here->linkedEntity, nullptr);
  EXPECT_EQ(elsewhere->linkedEntity, nullptr);
  EXPECT_EQ(mission->linkedEntity, nullptr);
  EXPECT_EQ(placed->linkedEntity, nullptr);
  EXPECT_FLOAT_EQ(here->linkedEntity->GetPosition().x, 5.0f);
  EXPECT_EQ(Props(), 1);
  // The first trigger already has its linked prop, so a second load of the scene must not make
  // another on top of it.
  AreaTransitionManager::LoadAreaScene(CVector(0, 0, 0));
  EXPECT_EQ(Props(), 1);
}

TEST_F(IplWiringTest, TheActionTreesOfPropsRoundTheDestinationAreAskedFor) {
  CStreaming::Init();
  // Adds a prop to the world at the given x and then sets the action tree it names. The tree is
  // set by hand, as the model used here is a bare one.
  const auto place = [](float x, int16_t tree) {
    CMatrix m;
    m.position = CVector(x, 0, 0);
    auto* prop = static_cast<CPropAnim*>(CreatePropAnim(kPropModel, 0, m, 0, nullptr, 0, nullptr));
    EXPECT_NE(prop, nullptr);
    if (!prop) return;
    CWorld::Add(prop);
    prop->treeIndex = tree;
  };
  place(10, 3);   // near
  place(40, -1);  // names no tree
  place(300, 4);  // far
  // Looks at the load state alone: no image is open in this test, so a request stays a request and
  // is never completed.
  const auto requested = [](int32_t tree) {
    return CStreaming::GetInfo(kStreamFirstActionTree + tree)->loadState == STREAMSTATE_REQUESTED;
  };
  AreaTransitionManager::RequestPropActionTreesAround(CVector(0, 0, 0));
  EXPECT_TRUE(requested(3));
  EXPECT_FALSE(requested(4));
  // The entry may carry further flags. Masking first and comparing with the whole mask demands
  // these three and ignores the rest.
  const uint8_t keep = STREAMFLAGS_DONT_DELETE | STREAMFLAGS_MISSION | STREAMFLAGS_DONTFADE;
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstActionTree + 3)->flags & keep, keep);
}

}  // namespace
