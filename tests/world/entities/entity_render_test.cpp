/*
 * Checks what an entity does about drawing itself: whether it has a render object, which render
 * states and alpha it draws with, when the camera counts it as visible, and which animation step
 * it hands on. Draws land in a recorded list that the tests read back. Services are replaced by
 * small fakes that answer from test data or note what they are asked. A test typically sets up the
 * entity and the fakes' answers, calls the entity, and then reads the recorded draws, steps or
 * flags. Much of that data is global, so the fixtures clear it between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/case_names.h"
#include "render/objects/entity_draw_test_control.h"
#include "render/render_services.h"
#include "render/objects/rw_objects.h"
#include "tests/support/world_fixture.h"
#include "world/entities/object.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_indices.h"
#include "world/models/panim_model_info.h"

namespace {

class EntityRenderTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ResetRenderState();
    ClearInterimEntityDraws();
    // Model 40 is a box 2 units on each side, standing on z = 0. An entity's render object is made
    // from the model's atomic, so the atomic has to be set before a test creates one.
    model_ = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(
        AddModel(40, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 2.0f))));
    model_->SetAtomic(RwMeshInstance::Create("m40"));
  }
  void TearDown() override {
    ClearInterimEntityDraws();
    WorldTest::TearDown();
    ResetRenderState();
  }
  CSimpleModelInfo* model_ = nullptr;
};

TEST_F(EntityRenderTest, NothingDrawnWithoutARenderObject) {
  auto* b = new CBuilding;
  // SetModelIndexNoCreate gives the building its model but leaves rwObject null, so there is no
  // frame to return and Render has nothing to draw.
  b->SetModelIndexNoCreate(40);
  EXPECT_EQ(b->UpdateRwFrame(), nullptr);
  b->Render();
  EXPECT_TRUE(InterimEntityDraws().empty());
  delete b;
}

TEST_F(EntityRenderTest, SetModelIndexCreatesAndMinusOneDeletes) {
  auto* b = new CBuilding;
  // Placed before the render object exists, so the frame check below shows that creation itself
  // carries the position over.
  b->SetPositionXYZ(3.0f, 4.0f, 5.0f);
  const int32_t buildings = CBuilding::s_rwObjectCount;
  b->SetModelIndex(40, true);
  ASSERT_NE(b->rwObject, nullptr);
  EXPECT_EQ(model_->refCount, 1);
  EXPECT_EQ(CBuilding::s_rwObjectCount, buildings + 1);
  // The frame follows the placement.
  EXPECT_EQ(b->GetRwFrame()->transform.translation.y, 4.0f);
  b->SetFlag(kEfLit, true);
  b->SetModelIndex(-1, true);
  EXPECT_EQ(b->rwObject, nullptr);
  EXPECT_FALSE(b->GetFlag(kEfLit));
  EXPECT_EQ(model_->refCount, 0);
  EXPECT_EQ(CBuilding::s_rwObjectCount, buildings);
  delete b;
}

TEST_F(EntityRenderTest, OverlayModelRestoresItsStates) {
  model_->flags |= 0x80;
  auto* b = new CBuilding;
  b->SetModelIndex(40, true);
  // Values each state keeps as given, none of them the overlay's own.
  const int kept[][2] = {{kRsZWrite, 1},    {kRsZTest, 0},  {kRsVertexAlpha, 0}, {kRsSrcBlend, 9},
                         {kRsDestBlend, 9}, {kRsState7, 9}, {kRsFog, 1}};
  for (const auto& k : kept) RwSetRenderState(k[0], k[1]);
  b->Render();
  ASSERT_EQ(InterimEntityDraws().size(), 1u);
  for (const auto& k : kept) {
    // -1 is none of the kept values, so a state that could not be read back fails too.
    int v = -1;
    RwGetRenderState(k[0], &v);
    EXPECT_EQ(v, k[1]) << k[0];
  }
  EXPECT_FALSE(b->GetFlag(kEfInRender));
  delete b;
}

TEST_F(EntityRenderTest, AlphaTestedModelAndAlphaDrawnEntity) {
  model_->flags |= 0x20000;
  auto* b = new CBuilding;
  b->SetModelIndex(40, true);
  RwSetRenderState(kRsAlphaTestRef, 17);
  b->Render();
  int ref = 0;
  RwGetRenderState(kRsAlphaTestRef, &ref);
  EXPECT_EQ(ref, 17);
  b->SetFlag(kEfAlphaDrawn, true);
  b->SetAlpha(80);
  b->Render();
  ASSERT_EQ(InterimEntityDraws().size(), 2u);
  // The alpha of 80 reaches the recorded draw but must not stay on the mesh, which is back at 255
  // after Render.
  EXPECT_EQ(InterimEntityDraws()[1].alpha, 80);
  EXPECT_EQ(static_cast<RwMeshInstance*>(b->rwObject)->alpha, 255);
  delete b;
}

TEST_F(EntityRenderTest, SwayFromTheModelAndTheNoSwayList) {
  model_->swayPeriod = 2;
  model_->swayPhaseA = 64;
  // With these settings a phase unit is worth 1/128: 64 gives 0.5 and -32 gives -0.25.
  model_->swayPhaseB = -32;
  auto* b = new CBuilding;
  b->SetModelIndex(40, true);
  b->Render();
  ASSERT_EQ(InterimEntityDraws().size(), 1u);
  EXPECT_FLOAT_EQ(InterimEntityDraws()[0].swayX, 0.5f);
  EXPECT_FLOAT_EQ(InterimEntityDraws()[0].swayY, -0.25f);
  delete b;
  CSimpleModelInfo* still = CModelInfo::AddSimpleModel(738, "still");
  still->SetAtomic(RwMeshInstance::Create("still"));
  // This model asks for sway as model 40 did, so the zero below comes from its place on the
  // no-sway list.
  still->swayPeriod = 1;
  still->swayPhaseA = 64;
  auto* s = new CBuilding;
  s->SetModelIndex(738, true);
  s->Render();
  EXPECT_EQ(InterimEntityDraws().back().swayX, 0.0f);
  delete s;
}

TEST_F(EntityRenderTest, InvisibleEntityDrawsNothing) {
  auto* b = new CBuilding;
  b->SetModelIndex(40, true);
  b->SetFlag(kEfInvisible, true);
  const int32_t draws = CEntity::s_drawCount;
  b->Render();
  EXPECT_EQ(CEntity::s_drawCount, draws);
  EXPECT_TRUE(InterimEntityDraws().empty());
  delete b;
}

TEST_F(EntityRenderTest, MatrixChangesReachTheFrameOnUpdate) {
  CObject* o = MakeObject(40, CVector(1.0f, 2.0f, 3.0f));
  o->SetModelIndex(40, true);
  ASSERT_NE(o->GetRwFrame(), nullptr);
  // The entity matrix and the render frame hold separate copies. Writing one leaves the other at
  // its old value until UpdateRwFrame copies matrix to frame or UpdateFromRwFrame copies frame to
  // matrix, so the direction of the last call decides which survives.
  o->matrix->matrix.position = CVector(7.0f, 8.0f, 9.0f);
  EXPECT_EQ(o->GetRwFrame()->transform.translation.x, 1.0f);
  o->UpdateRwFrame();
  EXPECT_EQ(o->GetRwFrame()->transform.translation.x, 7.0f);
  // And back.
  o->GetRwFrame()->transform.translation = CVector(-1.0f, 0.0f, 0.0f);
  o->UpdateFromRwFrame();
  EXPECT_EQ(o->GetPosition().x, -1.0f);
}

// A camera that sees no sphere, with a view looking along +y.
struct BlindCamera : CameraService {
  bool IsSphereVisible(const CVector&, float) override { return false; }
  bool EntityView(EntityCameraView& v) override {
    if (!hasView) return false;
    v.matrix.SetIdentity();  // looking along +y
    v.nearClip = 1.0f;
    v.farClip = 100.0f;
    // Tangents of 1 open the view by 45 degrees to each side, so at depth 50 it reaches 50 units
    // left, right, up and down.
    v.tanHalfWidth = v.tanHalfHeight = 1.0f;
    return true;
  }
  bool hasView = false;
};

TEST_F(EntityRenderTest, CutsceneObjectIsAlwaysVisible) {
  BlindCamera camera;
  ScopedService<CameraService> guard{&camera};
  CObject* o = MakeObject(40, CVector());
  EXPECT_FALSE(o->IsVisibleInCamera());
  o->SetFlag(kEfCutsceneObject, true);
  EXPECT_TRUE(o->IsVisibleInCamera());
  EXPECT_TRUE(o->IsVisibleInCameraLoose());
  EXPECT_FALSE(o->IsOnScreen());  // no render object
}

TEST_F(EntityRenderTest, OscillatorBouncesOffOne) {
  g_worldOscillators = WorldOscillators{};
  g_worldOscillators.rate[0] = 0.5f;
  g_worldOscillators.value[0] = 0.9f;
  // 0.9 + 0.5 would pass 1, so the value stops at 1.0 and the rate turns round a little smaller,
  // from 0.5 to -0.49.
  UpdateWorldOscillators();
  EXPECT_EQ(g_worldOscillators.value[0], 1.0f);
  EXPECT_NEAR(g_worldOscillators.rate[0], -0.49f, 1e-6f);
  EXPECT_FLOAT_EQ(g_worldOscillators.phase[0], 0.02f);
  EXPECT_FLOAT_EQ(g_worldOscillators.phase[1], 0.04f);
  // By the end phase[1] has had 31 steps of 0.04, or 1.24 in all, so it passes the check below
  // only if it is brought back into range.
  for (int i = 0; i < 30; ++i) UpdateWorldOscillators();
  EXPECT_GE(g_worldOscillators.value[0], 0.0f);
  EXPECT_LE(g_worldOscillators.value[0], 1.0f);
  EXPECT_LE(g_worldOscillators.phase[1], 1.0f);
  g_worldOscillators = WorldOscillators{};
}

TEST_F(EntityRenderTest, FrameSliceDueOneInFour) {
  auto* b = new CBuilding;
  int due = 0;
  for (uint32_t f = 0; f < 64; ++f) {
    CFrameTimer::m_frameCounter = f;
    due += b->IsFrameSliceDue(4);
    EXPECT_TRUE(b->IsFrameSliceDue(1));
    EXPECT_TRUE(b->IsFrameSliceDue(0));
  }
  // 64 frames make sixteen rounds of four, so the count is 16 whichever slice the building falls
  // in. Slices of 1 and 0 are due in every frame, so 0 must not end in a division.
  EXPECT_EQ(due, 16);
  delete b;
}

}  // namespace

namespace {

struct BoxCase {
  CVector at;
  bool inside;
};

class BoxFrustumTest : public EntityRenderTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxFrustumTest, CornersAgainstTheView) {
  BlindCamera camera;
  camera.hasView = true;
  ScopedService<CameraService> guard{&camera};
  auto* b = new CBuilding;
  b->SetModelIndexNoCreate(40);
  b->SetPositionXYZ(GetParam().at.x, GetParam().at.y, GetParam().at.z);
  EXPECT_EQ(b->IsBoxInCameraFrustum(), GetParam().inside);
  delete b;
}

// The view runs along +y from 1 to 100, and the failing rows lie too far, behind, right, left and
// above. The last row has its origin at x 50.5, outside the 50 allowed at depth 50, but its box
// has corners at x 49.5 and depth 51, which are inside, and that is enough.
INSTANTIATE_TEST_SUITE_P(
    Views, BoxFrustumTest,
    ::testing::Values(BoxCase{{0.0f, 50.0f, 0.0f}, true}, BoxCase{{0.0f, 200.0f, 0.0f}, false},
                      BoxCase{{0.0f, -50.0f, 0.0f}, false}, BoxCase{{200.0f, 50.0f, 0.0f}, false},
                      BoxCase{{-200.0f, 50.0f, 0.0f}, false}, BoxCase{{0.0f, 50.0f, 90.0f}, false},
                      BoxCase{{50.5f, 50.0f, 0.0f}, true}),
    CaseName());

TEST_F(EntityRenderTest, SocketsNeedAnInstanceOrAProp) {
  auto* b = new CBuilding;
  b->SetModelIndexNoCreate(40);
  CMatrix out;
  EXPECT_FALSE(b->GetSocketPosition(ComputeNameHash("hand"), out, false));
  EXPECT_EQ(b->GetObjectClassKey(), 0);
  delete b;
}

}  // namespace

namespace {

// The steps the animated-model layer is handed, as the entity decided them.
std::vector<EntityAnimStep> g_animates;
std::vector<EntityAnimStep> g_poses;
std::vector<float> g_sphereRadii;
bool g_sphereVisible = true;
bool g_rhythmOn = false;
bool g_forcedView = false;
int32_t g_cameraMode = -1;
const CEntity* g_playerPed = nullptr;
const CEntity* g_talking = nullptr;
const CEntity* g_flashlight = nullptr;
int32_t g_pickupAnimations = 0;

class TestBike : public TestPed {
 public:
  TestBike() { SetType(kEntityTypeVehicle); }
  bool IsBike() const override { return true; }
};

// The subsystems above the entities, answering from the globals above.
struct StepAnimation : AnimationService {
  void Animate(CEntity*, const EntityAnimStep& s) override { g_animates.push_back(s); }
  void UpdatePose(CEntity*, const EntityAnimStep& s) override { g_poses.push_back(s); }
};
struct StepCamera : CameraService {
  bool IsSphereVisible(const CVector&, float r) override {
    g_sphereRadii.push_back(r);
    return g_sphereVisible;
  }
  bool ForcedViewSet() override { return g_forcedView; }
  int32_t ActiveMode() override { return g_cameraMode; }
};
struct StepPeds : PedService {
  bool IsPlayerPed(const CEntity* p) override { return p == g_playerPed; }
  bool InActiveConversation(const CEntity* p) override { return p == g_talking; }
  bool FlashlightOn(const CEntity* p) override { return p == g_flashlight; }
};
struct StepStory : StoryService {
  bool IsConversationParticipant(const CEntity* p) override { return p == g_talking; }
};
struct StepVehicles : VehicleService {
  float SeatHeight(const CEntity*) override { return 0.75f; }
};
struct StepMinigames : MinigameService {
  bool RhythmModeOn() override { return g_rhythmOn; }
};
struct StepAudio : AudioService {
  float ElapsedMs() override { return 2500.0f; }
};
struct StepGameplay : GameplayService {
  void AnimatePickup(CEntity*) override { ++g_pickupAnimations; }
};

class EntityAnimStepTest : public EntityRenderTest {
 protected:
  StepAnimation animation_;
  StepCamera camera_;
  StepPeds peds_;
  StepStory story_;
  StepVehicles vehicles_;
  StepMinigames minigames_;
  StepAudio audio_;
  StepGameplay gameplay_;
  ScopedService<AnimationService> animationGuard_{&animation_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<StoryService> storyGuard_{&story_};
  ScopedService<VehicleService> vehiclesGuard_{&vehicles_};
  ScopedService<MinigameService> minigamesGuard_{&minigames_};
  ScopedService<AudioService> audioGuard_{&audio_};
  ScopedService<GameplayService> gameplayGuard_{&gameplay_};
  void SetUp() override {
    EntityRenderTest::SetUp();
    g_animates.clear();
    g_poses.clear();
    g_sphereRadii.clear();
    g_sphereVisible = true;
    g_rhythmOn = g_forcedView = false;
    g_cameraMode = -1;
    g_playerPed = g_talking = g_flashlight = nullptr;
    g_pickupAnimations = 0;
    // The two values differ, so reading one in place of the other would change the expected step.
    CFrameTimer::m_timeStep = 1.0f;
    CFrameTimer::m_timeStepUnclamped = 2.0f;
  }
  // The clump is destroyed and the pointers are cleared before the entity goes, since animModel
  // may point at the fixture's own int, which is no model. A prop keeps its animModel. Objects and
  // props are not deleted here; other entities leave the world first and are then deleted.
  void TearDown() override {
    for (CEntity* e : animated_) {
      RwClumpModel::Destroy(static_cast<RwClumpModel*>(e->rwObject));
      e->rwObject = nullptr;
      if (!e->IsPropAnim()) e->animModel = nullptr;
      if (!e->IsObject() && !e->IsPropAnim()) {
        CWorld::Remove(e);
        delete e;
      }
    }
    EntityRenderTest::TearDown();
  }
  // Gives the entity an animated clump, as the animated-model layer would.
  template <class T>
  T* Animated(T* e) {
    e->rwObject = RwClumpModel::Create("root");
    // Gives a non-null animModel where the entity has none. It points at an int, so nothing may
    // read through it.
    if (!e->animModel) e->animModel = reinterpret_cast<AM_RenObj*>(&animModel_);
    animated_.push_back(e);
    return e;
  }
  // Each of the two calls must hand on exactly one step, so a test with several rounds clears both
  // lists before each. A failed ASSERT here leaves this helper but not the calling test.
  void Both(CEntity* e) {
    e->UpdateAnim();
    e->UpdateAnimPose();
    ASSERT_EQ(g_animates.size(), 1u);
    ASSERT_EQ(g_poses.size(), 1u);
  }
  int animModel_ = 0;
  std::vector<CEntity*> animated_;
};

TEST_F(EntityAnimStepTest, RhythmObjectsFollowTheAudioClock) {
  struct Case {
    bool rhythm;
    uint8_t kind;
    int32_t animTracks, poseTracks;
    float step;
  };
  // Only rhythm mode together with kind 4 follows the audio clock: the frame step is then 0 and
  // the time goes in as tracks, two for Animate and one for UpdatePose. Each other row drops one
  // of the two conditions.
  const Case cases[] = {{true, 4, 2, 1, 0.0f}, {true, 0, 0, 0, 0.04f}, {false, 4, 0, 0, 0.04f}};
  for (const Case& c : cases) {
    g_animates.clear();
    g_poses.clear();
    g_rhythmOn = c.rhythm;
    CObject* o = Animated(MakeObject(40, CVector()));
    o->objectKind = c.kind;
    Both(o);
    for (const EntityAnimStep* s : {&g_animates[0], &g_poses[0]}) {
      EXPECT_FLOAT_EQ(s->stepSeconds, c.step) << int(c.kind);
      EXPECT_TRUE(s->forced);
    }
    EXPECT_EQ(g_animates[0].timedTracks, c.animTracks);
    EXPECT_EQ(g_poses[0].timedTracks, c.poseTracks);
    if (c.animTracks) {
      EXPECT_FLOAT_EQ(g_animates[0].trackTime, 2.5f);
      EXPECT_FLOAT_EQ(GetRhythmAnimTime(), 2.5f);
    }
  }
}

TEST_F(EntityAnimStepTest, PropsHandOverTheirSphereButRidesDoNot) {
  // Both prop models share the shape of model 40.
  for (int32_t model : {61, 63})
    CModelInfo::AddPAnimModel(model, model == 61 ? "Squid" : "crate")
        ->SetColModel(model_->colModel, false);
  // MI_Squid is a global. Setting it to 61 makes that model a ride, and it goes back to -1 at the
  // end so that later tests do not inherit it.
  MI_Squid = 61;
  for (int32_t model : {61, 63}) {
    g_animates.clear();
    g_poses.clear();
    auto* p = new CPropAnim(model, nullptr);
    p->SetModelIndexNoCreate(model);
    p->SetPositionXYZ(5.0f, 0.0f, 0.0f);
    Animated(p);
    Both(p);
    CVector centre;
    p->GetBoundCentre(centre);
    for (const EntityAnimStep* s : {&g_animates[0], &g_poses[0]}) {
      // The crate hands over its bound centre and twice its bound radius. The ride says it has no
      // sphere, so its sphere fields are not looked at.
      EXPECT_EQ(s->hasBoundSphere, model != 61);
      if (model == 61) continue;
      EXPECT_FLOAT_EQ(s->sphereRadius, 2.0f * p->GetBoundRadius());
      EXPECT_FLOAT_EQ(s->sphereCentre.x, centre.x);
    }
    RwClumpModel::Destroy(static_cast<RwClumpModel*>(p->rwObject));
    p->rwObject = nullptr;
    // The prop is deleted inside the loop, so it must leave animated_, or TearDown would work on a
    // deleted entity.
    animated_.pop_back();
    delete p;
  }
  MI_Squid = -1;
}

TEST_F(EntityAnimStepTest, BikesMoveTheirRootDownByTheSeatHeight) {
  TestBike* bike = Animated(new TestBike);
  g_sphereVisible = false;  // forced all the same
  Both(bike);
  for (const EntityAnimStep* s : {&g_animates[0], &g_poses[0]}) {
    EXPECT_TRUE(s->hasRootOffset);
    EXPECT_FLOAT_EQ(s->rootOffset.z, -0.75f);
    EXPECT_TRUE(s->forced);
  }
}

TEST_F(EntityAnimStepTest, OffScreenRulesOfPedsAndTheCamera) {
  struct Case {
    const char* name;
    bool forcedView, talking, player;
    int32_t mode;
    bool offScreen, animForced, poseForced;
  };
  // Mode 2 forces just the pose, and just for the player, who stays flagged off screen; the last
  // two rows change the mode or the ped and lose it. A forced view or a conversation, by contrast,
  // puts the ped on screen and forces both steps.
  const Case cases[] = {
      {"unseen", false, false, false, -1, true, false, false},
      {"forced_view", true, false, false, -1, false, true, true},
      {"talking", false, true, false, -1, false, true, true},
      {"player_camera_mode_2", false, false, true, 2, true, false, true},
      {"player_other_mode", false, false, true, 1, true, false, false},
      {"other_ped_mode_2", false, false, false, 2, true, false, false},
  };
  g_sphereVisible = false;
  for (const Case& c : cases) {
    g_animates.clear();
    g_poses.clear();
    TestPed* ped = Animated(new TestPed);
    g_forcedView = c.forcedView;
    g_cameraMode = c.mode;
    g_talking = c.talking ? ped : nullptr;
    g_playerPed = c.player ? ped : nullptr;
    Both(ped);
    EXPECT_EQ(ped->GetFlag(kEfOffScreen), c.offScreen) << c.name;
    EXPECT_EQ(g_animates[0].forced, c.animForced) << c.name;
    EXPECT_EQ(g_poses[0].forced, c.poseForced) << c.name;
  }
}

TEST_F(EntityAnimStepTest, AnEntityBackInViewIsOnScreenAgain) {
  TestPed* ped = Animated(new TestPed);
  // Going back to false at the end shows that the flag follows the camera both ways and is not
  // kept from an earlier round.
  for (const bool visible : {false, true, false}) {
    g_animates.clear();
    g_poses.clear();
    g_sphereVisible = visible;
    Both(ped);
    EXPECT_EQ(ped->GetFlag(kEfOffScreen), !visible) << visible;
    EXPECT_EQ(g_animates[0].forced, visible) << visible;
  }
}

TEST_F(EntityAnimStepTest, PedsInTheConversationOrWithALitFlashlightAreSeen) {
  g_sphereVisible = false;
  auto* ped = new TestPed;
  EXPECT_FALSE(ped->IsVisibleInCamera());
  g_talking = ped;
  g_sphereRadii.clear();
  EXPECT_TRUE(ped->IsVisibleInCamera());
  // A talking ped counts as visible before the camera is asked, so no radius is recorded.
  EXPECT_TRUE(g_sphereRadii.empty());
  g_talking = nullptr;
  g_flashlight = ped;
  ped->IsVisibleInCamera();
  ASSERT_FALSE(g_sphereRadii.empty());
  EXPECT_FLOAT_EQ(g_sphereRadii.back(), 4.1509318f);
  delete ped;
}

TEST_F(EntityAnimStepTest, ALitPickupAnimatesBeforeDrawing) {
  CObject* o = MakeObject(40, CVector(1.0f, 2.0f, 3.0f));
  o->SetModelIndex(40, true);
  struct Case {
    bool lit, pickup;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    g_pickupAnimations = 0;
    o->SetFlag(kEfLit, c.lit);
    o->objectFlags = c.pickup ? kObjectPickup : 0;
    // Clears the dirty marks left by the setup and the row before, so IsDirty below reports
    // PreRender's work alone.
    RwTransformFrame::SyncDirtyFrames();
    // The frame is put at 1 and the matrix at 7, so x becomes 7 only when PreRender carries the
    // matrix over, which takes both the lit flag and the pickup flag.
    o->GetRwFrame()->transform.translation.x = 1.0f;
    o->matrix->matrix.position = CVector(7.0f, 8.0f, 9.0f);
    o->PreRender();
    const bool runs = c.lit && c.pickup;
    EXPECT_EQ(g_pickupAnimations, runs ? 1 : 0);
    EXPECT_EQ(RwTransformFrame::IsDirty(o->GetRwFrame()), runs);
    EXPECT_EQ(o->GetRwFrame()->transform.translation.x, runs ? 7.0f : 1.0f);
  }
}

}  // namespace
