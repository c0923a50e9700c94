// Which animation an entity's instance starts on.
#include <gtest/gtest.h>

#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/object.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/models/ped_model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/entities/world_collision.h"
#include "services/vehicle_service.h"

namespace {

// Distinct model indices, so the models registered by different tests do not share an entry.
constexpr int32_t kPed = 60;
constexpr int32_t kRat = 61;
constexpr int32_t kProp = 62;
constexpr int32_t kBareped = 63;
constexpr int32_t kBike = 64;

// A hierarchy whose directory holds a stray entry, both ped bases and a
// last one; none of them has key data.
struct EntityRoot : WorldTest {
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  void SetUp() override {
    WorldTest::SetUp();
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    // Entry 0 is deliberately no ped base. A result of 0 is then the general fallback, and can be
    // told from a match by name at 1 or 2.
    h->animations = new AM_Animation[4]();
    h->animationCount = 4;
    const char* names[] = {"Stray", "RAT_PED\\BASE", "C_PLAYER\\BASE", "Last"};
    for (uint32_t i = 0; i < 4; ++i) h->animations[i].nameKey = ComputeNameHash(names[i]);
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the animation state goes before the world it was set
    // up in.
    ResetAnimationState();
    WorldTest::TearDown();
  }
};

// A ped whose name has a base of its own gets that entry, even though the name differs in case
// from the directory's. Other peds share the player's base at entry 2. With neither base present
// the root is -1, and the call still returns true: the instance is made without a starting
// animation.
TEST_F(EntityRoot, APedStartsOnItsBaseByName) {
  struct Case {
    int32_t index;
    const char* name;
    bool hasBases;
    int32_t want;
  } cases[] = {
      {kPed, "Cher", true, 2},
      {kRat, "Rat_Ped", true, 1},
      {kBareped, "Cher", false, -1},
  };
  for (const Case& c : cases) {
    CPedModelInfo* info = CModelInfo::AddPedModel(c.index, c.name, true);
    ASSERT_NE(info, nullptr);
    // The keys are rewritten for each row, because the last row clears them.
    h->animations[1].nameKey = c.hasBases ? ComputeNameHash("RAT_PED\\BASE") : 0;
    h->animations[2].nameKey = c.hasBases ? ComputeNameHash("C_PLAYER\\BASE") : 0;
    CObject entity;
    entity.SetType(kEntityTypePed);
    // A root no row expects, so a call that leaves it unwritten fails the comparison.
    int32_t root = 99;
    EXPECT_TRUE(ChooseEntityRoot(&entity, info, model, &root)) << c.name;
    EXPECT_EQ(root, c.want) << c.name;
  }
}

TEST_F(EntityRoot, AProxyPropMakesNoInstanceAndIsReset) {
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kProp, "box");
  ASSERT_NE(info, nullptr);
  auto* prop = new CPropAnim(kProp, nullptr);
  ASSERT_NE(prop, nullptr);
  prop->SetModelIndexNoCreate(kProp);
  int32_t root = 99;
  EXPECT_TRUE(ChooseEntityRoot(prop, info, model, &root));
  EXPECT_EQ(root, -1);
  info->isProxy = 1;
  // Any value other than -1 would do. It makes the reset visible.
  prop->fadeTimer = 3.0f;
  // Only the proxy flag has changed since the call above, so false here means that no instance is
  // to be made, not that the lookup failed.
  EXPECT_FALSE(ChooseEntityRoot(prop, info, model, &root));
  EXPECT_EQ(prop->fadeTimer, -1.0f);  // reset
  delete prop;
}

TEST_F(EntityRoot, APropStartsOnItsIdleStageOnceTheStagesWereLookedUp) {
  struct Case {
    const char* what;
    const char* base;
    uint8_t idle;
    int32_t want;
  } cases[] = {
      {"stages looked up", "box", 3, 3},
      {"no idle animation", "box", 0xFF, -1},
      {"never looked up", "", 0, -1},
  };
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kProp, "box");
  ASSERT_NE(info, nullptr);
  auto* prop = new CPropAnim(kProp, nullptr);
  ASSERT_NE(prop, nullptr);
  for (const Case& c : cases) {
    // The lookup's results are written straight into the model info, so no animation package has
    // to be searched.
    std::snprintf(info->animBaseName, sizeof info->animBaseName, "%s", c.base);
    info->damageAnims[0] = c.idle;
    int32_t root = 99;
    EXPECT_TRUE(ChooseEntityRoot(prop, info, model, &root)) << c.what;
    EXPECT_EQ(root, c.want) << c.what;
  }
  delete prop;
}

// Class and type must both match. With class 1, type 3 leads to the police bike's base at entry 1
// and type 8 to the scooter's at entry 3. Type 5, or type 3 with class 0, falls back to entry 0,
// and so does a bike when no service can tell its type.
TEST_F(EntityRoot, ThePoliceBikeAndTheScooterStartOnTheirOwnBases) {
  h->animations[1].nameKey = ComputeNameHash("PROPS\\COPBIKE_BASE");
  h->animations[3].nameKey = ComputeNameHash("PROPS\\SCOOTER_BASE");
  CVehicleModelInfo* info = CModelInfo::AddVehicleModel(kBike, "bike", false);
  ASSERT_NE(info, nullptr);
  struct Case {
    const char* what;
    int32_t vehicleClass;
    int32_t type;
    bool hook;
    int32_t want;
  } cases[] = {
      {"police bike", 1, 3, true, 1},
      {"scooter", 1, 8, true, 3},
      {"other bike", 1, 5, true, 0},
      {"a car of type 3", 0, 3, true, 0},
      {"no vehicle owner yet", 1, 3, false, 0},
  };
  // Static because a member function of a local struct cannot use the enclosing function's
  // automatic variables.
  static int32_t s_type = 0;
  for (const Case& c : cases) {
    info->vehicleClass = c.vehicleClass;
    s_type = c.type;
    struct Types : VehicleService {
      int32_t VehicleType(const CEntity*) override { return s_type; }
    } types;
    // A null pointer leaves the service unset for the row without an owner. The guard is declared
    // after the object it installs, so it is destroyed first and never refers to one that has
    // gone.
    ScopedService<VehicleService> guard(c.hook ? &types : nullptr);
    CObject entity;
    entity.SetType(kEntityTypeVehicle);
    int32_t root = 99;
    EXPECT_TRUE(ChooseEntityRoot(&entity, info, model, &root)) << c.what;
    EXPECT_EQ(root, c.want) << c.what;
  }
}

TEST_F(EntityRoot, PropRecordsLookUpTheirDescriptionsAnimationsAndSockets) {
  InstallAnimationHooks();
  ScopedProvider<AnimationService, AnimationProvider> animation;
  AnimationService& hooks = svc::Animation();
  ASSERT_TRUE(ServiceSlot<AnimationService>::HasProvider());
  const HashID keys[3] = {ComputeNameHash("Last"), 12345, ComputeNameHash("Stray")};
  uint8_t out[3] = {};
  // One byte is written per key, in the order of the keys: "Last" is entry 3, the second key
  // matches no entry and gives 0xFF, and "Stray" is entry 0.
  hooks.FindModelAnimations(model, keys, 3, out);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0);
  // A description without a hierarchy finds nothing.
  AM_Model* bare = AM_Manager::TakeModel();
  hooks.FindModelAnimations(bare, keys, 3, out);
  // The slot held 3 from the call before, so this shows that a failed lookup overwrites the output
  // and does not leave it alone.
  EXPECT_EQ(out[0], 0xFF);

  model->socketOffsetCount = 1;
  model->socketOffsets = new AM_SocketOffSet[1];
  model->socketOffsets[0].nameKey = ComputeNameHash("FeetSync");
  model->socketOffsets[0].offsetPosition = CVector(1, 2, 3);
  // Four halves make a unit quaternion, since 4 x 0.25 = 1.
  model->socketOffsets[0].offsetRotation = AM_Quat{0.5f, 0.5f, 0.5f, 0.5f};
  PropSocket socket;
  ASSERT_TRUE(hooks.DescriptionSocket(model, ComputeNameHash("FeetSync"), &socket));
  EXPECT_EQ(socket.kind, 0);
  EXPECT_EQ(socket.position.z, 3.0f);
  EXPECT_EQ(socket.rotation.w, 0.5f);
  EXPECT_FALSE(hooks.DescriptionSocket(model, ComputeNameHash("Nowhere"), &socket));
}

TEST_F(EntityRoot, OtherEntitiesWithoutAnAnimationGroupStartOnEntry0) {
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kProp, "crate");
  ASSERT_NE(info, nullptr);
  // A plain object with a prop's model info gets entry 0, where a prop without an idle stage gets
  // -1. The entity decides here, not the model info.
  CObject object;
  int32_t root = 99;
  EXPECT_TRUE(ChooseEntityRoot(&object, info, model, &root));
  EXPECT_EQ(root, 0);
}

}  // namespace

namespace {

// A damaged prop plays its stage's animation on the track its instance has.
TEST_F(EntityRoot, APropsDamageStagePlaysOnItsTrack) {
  ScopedProvider<AnimationService, AnimationProvider> animation;
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kProp, "box");
  ASSERT_NE(info, nullptr);
  info->damageAnims[0] = 0;
  info->damageAnims[1] = 3;
  info->damageAnims[2] = 0xFF;
  auto* prop = new CPropAnim(kProp, nullptr);
  ASSERT_NE(prop->animModel, nullptr);
  // The prop already has its render object at this point, but no track. The query has to tell the
  // two apart and also accept a null prop.
  EXPECT_FALSE(svc::Animation().PropModelHasTrack(prop)) << "no instance yet";
  EXPECT_FALSE(svc::Animation().PropModelHasTrack(nullptr));
  ASSERT_EQ(AM_Manager::CreateRenObj(prop->animModel, 0, model, true, false), 0);
  AM_RenObj* r = prop->animModel;
  // The test needs a track in channel 0 whether or not creation started one, so one is started
  // only if it is missing.
  if (!r->GetAnimTrack(0)) ASSERT_EQ(AM_Manager::PlayAnim(r, 0, 0, 0, 1.0f, -1.0f), 0);
  ASSERT_TRUE(svc::Animation().PropModelHasTrack(prop));
  AM_AnimTrack* track = r->GetAnimTrack(0);
  ASSERT_NE(track, nullptr);
  svc::Animation().PlayPropDamageAnimation(prop, 1);
  // Stage 1 maps to animation 3. The pointer taken before the call is still used, so the stage has
  // to play on the existing track and not on a new one.
  EXPECT_EQ(track->layers[0].animation, &h->animations[3]);
  // A stage the package has no animation for leaves the track as it is.
  svc::Animation().PlayPropDamageAnimation(prop, 2);
  EXPECT_EQ(track->layers[0].animation, &h->animations[3]);
  // The instance is reached through the prop, so it is released while the prop still exists.
  AM_Manager::ReleaseRenObj(r, false);
  delete prop;
}

}  // namespace
