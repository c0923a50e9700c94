#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "camera/camera_manager.h"
#include "camera/camera_provider.h"
#include "peds/ped_provider.h"
#include "render/objects/rw_objects.h"
#include "render/point_lights.h"
#include "render/reflection_manager.h"
#include "render/render_provider.h"
#include "render/render_services.h"
#include "services/effect_service.h"
#include "services/shell_service.h"
#include "tools/lib/mirror_list_writer.h"
#include "render/world_render_lists.h"
#include "tests/support/anim_records.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_service.h"
#include "render/objects/entity_draw_test_control.h"
#include "tests/support/world_fixture.h"
#include "services/world_service.h"
#include "world/entities/occlusion.h"
#include "world/entities/prop_anim.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/streaming.h"

namespace {

// The camera sits at the origin looking along +y with z up; a box occluder
// 2 x 2 x 2 centred at (2, 10, 2) covers the screen area where (4, 20, 4)
// lands, and (12, 20, 4) lands clear of it.
class VisibilityScanTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ResetRenderState();
    ResetCameraState();
    ClearInterimEntityDraws();
    areaGuard_.emplace(&areas_);
    COcclusion::Init();
  }
  void TearDown() override {
    ClearInterimEntityDraws();
    ResetOcclusionState();
    WorldTest::TearDown();
    ResetRenderState();
    ResetCameraState();
  }

  // A drawable building in the world: its model has a render object, a
  // collision sphere of `radius`, a draw distance of `lod` and is fully
  // faded in.
  CBuilding* Place(float radius, const CVector& at, float lod = 200.0f) {
    const int32_t model = AddSphereModel(nextModel_, radius);
    auto* info = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(model));
    info->SetAtomic(RwMeshInstance::Create(("m" + std::to_string(nextModel_)).c_str()));
    info->SetLodDistance(lod);
    info->visibilityByte = 255;
    ++nextModel_;
    auto* b = new CBuilding;
    b->SetModelIndex(model, true);
    b->SetPositionXYZ(at.x, at.y, at.z);
    CWorld::Add(b);
    return b;
  }

  // A prop in the world with a sphere of radius 0.5; its model has its clump
  // when `withClump`, and its name begins with `prefix` (a proxy's with "px").
  CPropAnim* PlaceProp(const CVector& at, bool withClump, const char* prefix = "p") {
    const int32_t model = nextModel_++;
    CPAnimModelInfo* info =
        CModelInfo::AddPAnimModel(model, (prefix + std::to_string(model)).c_str());
    auto* key = new CColModel;
    key->SetBoundingBox(CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));
    key->boundingSphere.Set(0.5f, CVector());
    TestColModel& col = TestColModels()[key];
    col.bounds.boxMin = CVector(-0.5f, -0.5f, -0.5f);
    col.bounds.boxMax = CVector(0.5f, 0.5f, 0.5f);
    col.bounds.sphereRadius = 0.5f;
    info->SetColModel(key, true);
    if (withClump) info->clump = RwClumpModel::Create(("p" + std::to_string(model)).c_str());
    auto* prop = new CPropAnim(model, nullptr);
    prop->SetModelIndexNoCreate(model);
    prop->SetPositionXYZ(at.x, at.y, at.z);
    CWorld::Add(prop);
    return prop;
  }

  static bool Visible(const CEntity* e) {
    for (int32_t i = 0; i < GetVisibleEntityCount(); ++i)
      if (GetVisibleEntity(i) == e) return true;
    return false;
  }
  static bool DrawnAt(const CVector& at) { return DrawnAlpha(at) >= 0; }
  // The alpha the entity at `at` was drawn with, -1 when it was not drawn.
  static int DrawnAlpha(const CVector& at) {
    for (const RecordedEntityDraw& d : InterimEntityDraws())
      if ((d.position - at).Magnitude() < 1e-3f) return d.alpha;
    return -1;
  }
  static CSimpleModelInfo* Model(const CEntity* e) {
    return static_cast<CSimpleModelInfo*>(e->GetModelInfo());
  }
  static std::vector<const CEntity*> Fading() {
    std::vector<const CEntity*> out;
    CSortedEntityList& list = CWorldRenderLists::FadingList();
    for (auto* n = list.First(); n; n = list.Next(n)) out.push_back(static_cast<CEntity*>(n->item));
    return out;
  }
  void LookAlongY() {
    ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f)));
  }

  // The peds answer the camera's reads of the player.
  ScopedProvider<PedService, PedProvider> peds_;
  // The camera gives the occlusion its frame; the test sets the area.
  struct MainWorld : TestColWorld {
    int32_t CurrentArea() override { return 0; }
  } areas_;
  std::optional<ScopedService<WorldService>> areaGuard_;
  ScopedProvider<CameraService, CameraProvider> camera_;
  int32_t nextModel_ = 100;
};

TEST_F(VisibilityScanTest, EntityBehindAnOccluderIsNotDrawnOneBesideItIs) {
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f)));
  COcclusion::AddOccluder(2.0f, 10.0f, 2.0f, 2.0f, 2.0f, 2.0f, 0.0f, 0);
  CBuilding* behind = Place(0.5f, CVector(4.0f, 20.0f, 4.0f));
  CBuilding* beside = Place(0.5f, CVector(12.0f, 20.0f, 4.0f));

  VisibilityScan();
  ASSERT_EQ(COcclusion::GetActiveCount(), 1);
  EXPECT_FALSE(Visible(behind));
  EXPECT_TRUE(Visible(beside));
  EXPECT_EQ(GetVisibleEntityCount(), 1);

  RenderEntityList();
  EXPECT_FALSE(DrawnAt(behind->GetPosition()));
  EXPECT_TRUE(DrawnAt(beside->GetPosition()));
  EXPECT_EQ(InterimEntityDraws().size(), 1u);
}

TEST_F(VisibilityScanTest, WithoutACameraPoseNothingIsOccludedOrListed) {
  COcclusion::AddOccluder(2.0f, 10.0f, 2.0f, 2.0f, 2.0f, 2.0f, 0.0f, 0);
  Place(0.5f, CVector(4.0f, 20.0f, 4.0f));
  VisibilityScan();
  EXPECT_EQ(COcclusion::GetActiveCount(), 0);
  EXPECT_EQ(GetVisibleEntityCount(), 0);
}

TEST_F(VisibilityScanTest, OccluderFollowsTheCameraWhenItTurns) {
  COcclusion::AddOccluder(2.0f, 10.0f, 2.0f, 2.0f, 2.0f, 2.0f, 0.0f, 0);
  CBuilding* behind = Place(0.5f, CVector(4.0f, 20.0f, 4.0f));
  CBuilding* ahead = Place(0.5f, CVector(4.0f, -20.0f, 4.0f));
  // Looking the other way the box is behind the camera and hides nothing;
  // the building past it is out of view rather than hidden.
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, -1.0f, 0.0f)));
  VisibilityScan();
  EXPECT_EQ(COcclusion::GetActiveCount(), 0);
  EXPECT_TRUE(Visible(ahead));
  EXPECT_FALSE(Visible(behind));
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 5.0f, 0.0f)));
  VisibilityScan();
  EXPECT_FALSE(Visible(behind));
}

TEST_F(VisibilityScanTest, EntityInSeveralSectorsIsListedOnceAndFarOnesNotAtAll) {
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f)));
  // Straddles the sector edge at x = 0 and y = 0.
  CBuilding* wide = Place(6.0f, CVector(0.0f, 0.0f, 0.0f));
  CBuilding* far = Place(1.0f, CVector(600.0f, 600.0f, 0.0f));
  for (int32_t frame = 0; frame < 2; ++frame) {
    VisibilityScan();
    EXPECT_EQ(GetVisibleEntityCount(), 1);
    EXPECT_EQ(CWorldRenderLists::GetClassifiedCount(), 1);
    EXPECT_TRUE(Visible(wide));
    EXPECT_FALSE(Visible(far));
  }
}

TEST_F(VisibilityScanTest, EntitiesThatOutliveARenderResetAreStillListed) {
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f)));
  CBuilding* b = Place(0.5f, CVector(1.0f, 20.0f, 0.0f));
  VisibilityScan();
  ASSERT_TRUE(Visible(b));
  ResetRenderState();
  VisibilityScan();
  EXPECT_TRUE(Visible(b));
}

TEST_F(VisibilityScanTest, InvisibleOrObjectlessEntitiesAreNotListed) {
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f)));
  CBuilding* hidden = Place(0.5f, CVector(1.0f, 20.0f, 0.0f));
  hidden->SetFlag(kEfInvisible, true);
  auto* bare = new CBuilding;
  bare->SetModelIndexNoCreate(AddSphereModel(99, 0.5f));
  bare->SetPositionXYZ(2.0f, 20.0f, 0.0f);
  CWorld::Add(bare);
  VisibilityScan();
  EXPECT_EQ(GetVisibleEntityCount(), 0);
}

TEST_F(VisibilityScanTest, AListFromAnEarlierFrameIsNotDrawn) {
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f)));
  Place(0.5f, CVector(1.0f, 20.0f, 0.0f));
  VisibilityScan();
  ++CFrameTimer::m_frameCounter;
  RenderEntityList();
  EXPECT_TRUE(InterimEntityDraws().empty());
}

// A model that has just loaded starts at fade level 0 and comes in by 16
// each scan through the fading list before it is drawn as visible.
TEST_F(VisibilityScanTest, ANewModelFadesInThroughTheFadingList) {
  LookAlongY();
  CBuilding* b = Place(0.5f, CVector(1.0f, 20.0f, 0.0f));
  Model(b)->visibilityByte = 0;
  for (int scan = 1; scan < 16; ++scan) {
    VisibilityScan();
    ASSERT_FALSE(Visible(b)) << scan;
    ASSERT_EQ(Fading(), std::vector<const CEntity*>{b}) << scan;
    EXPECT_TRUE(b->GetFlag(kEfDistanceFade));
    EXPECT_EQ(Model(b)->visibilityByte, 16 * scan);
  }
  ClearInterimEntityDraws();
  RenderEntityList();
  RenderWorldList4();
  EXPECT_EQ(DrawnAlpha(b->GetPosition()), 240);
  VisibilityScan();
  EXPECT_EQ(Model(b)->visibilityByte, 255);
  EXPECT_TRUE(Visible(b));
  EXPECT_TRUE(Fading().empty());
}

// Draw distance 100: 10 units past it half the fade level is drawn; past the
// 20-unit margin nothing is listed.
TEST_F(VisibilityScanTest, PastItsDrawDistanceAModelFadesOutOverTwentyUnits) {
  LookAlongY();
  CBuilding* margin = Place(0.5f, CVector(0.0f, 110.0f, 0.0f), 100.0f);
  CBuilding* beyond = Place(0.5f, CVector(5.0f, 125.0f, 0.0f), 100.0f);
  CBuilding* inside = Place(0.5f, CVector(-5.0f, 90.0f, 0.0f), 100.0f);
  VisibilityScan();
  EXPECT_EQ(GetVisibleEntityCount(), 1);
  EXPECT_TRUE(Visible(inside));
  EXPECT_EQ(Fading(), std::vector<const CEntity*>{margin});
  RenderEntityList();
  RenderWorldList4();
  EXPECT_EQ(DrawnAlpha(margin->GetPosition()), 127);
  EXPECT_EQ(DrawnAlpha(inside->GetPosition()), 255);
  EXPECT_FALSE(DrawnAt(beyond->GetPosition()));
  EXPECT_EQ(InterimEntityDraws().size(), 2u);
}

// A building lit as a ped is: it takes the frame's point lights at its place.
struct LitBuilding : CBuilding {
  void SetupLighting() override {
    ++setUps;
    CEntityLighting::SetUp(GetPosition());
  }
  void Render() override {
    lightsWhileDrawn = CEntityLighting::Count();
    CBuilding::Render();
  }
  int setUps = 0;
  int lightsWhileDrawn = -1;
};

// Plain and faded, an entity's lighting is set up just before it draws and
// reset after, so the next entity starts unlit.
TEST_F(VisibilityScanTest, AnEntityDrawsLitByTheLightsThatReachItAndTheLightingIsResetAfter) {
  CPointLights::Clear();
  CPointLights::AddLight(0, CVector(1.0f, 21.0f, 1.0f), CVector(0, 0, 0), 8.0f, 1, 1, 1, 0, 1);
  CPointLights::AddLight(0, CVector(1.0f, 80.0f, 1.0f), CVector(0, 0, 0), 8.0f, 1, 1, 1, 0, 1);
  const int32_t model = AddSphereModel(nextModel_++, 0.5f);
  auto* info = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(model));
  info->SetAtomic(RwMeshInstance::Create("lit"));
  info->SetLodDistance(100.0f);
  info->visibilityByte = 255;
  auto* b = new LitBuilding;
  b->SetModelIndex(model, true);
  b->SetPositionXYZ(1.0f, 20.0f, 0.0f);
  CWorldRenderLists::DrawEntity(b);
  EXPECT_EQ(b->setUps, 1);
  EXPECT_EQ(b->lightsWhileDrawn, 1);
  EXPECT_EQ(CEntityLighting::Count(), 0);
  CWorldRenderLists::DrawEntityFaded(b, 50.0f);
  EXPECT_EQ(b->setUps, 2);
  EXPECT_EQ(b->lightsWhileDrawn, 1);
  EXPECT_EQ(CEntityLighting::Count(), 0);
  b->SetPositionXYZ(1.0f, 40.0f, 0.0f);
  CWorldRenderLists::DrawEntity(b);
  EXPECT_EQ(b->lightsWhileDrawn, 0) << "no light reaches it there";
  CPointLights::Clear();
  delete b;
}

TEST_F(VisibilityScanTest, AFadedAlphaOf32DrawsNothingAnd33Draws) {
  CBuilding* b = Place(0.5f, CVector(1.0f, 20.0f, 0.0f), 100.0f);
  struct Case {
    uint8_t level;
    int drawn;
  };
  for (const Case& c : {Case{32, -1}, Case{33, 33}, Case{255, 255}}) {
    ClearInterimEntityDraws();
    Model(b)->visibilityByte = c.level;
    CWorldRenderLists::DrawEntityFaded(b, 50.0f);
    EXPECT_EQ(DrawnAlpha(b->GetPosition()), c.drawn) << int(c.level);
  }
  b->SetFlag(kEfInvisible, true);
  ClearInterimEntityDraws();
  CWorldRenderLists::DrawEntityFaded(b, 50.0f);
  EXPECT_TRUE(InterimEntityDraws().empty());
}

// The early list is drawn before the visible list, farthest first; the
// fading list after it, farthest first too.
TEST_F(VisibilityScanTest, SortedListsAreDrawnFarthestFirst) {
  LookAlongY();
  CBuilding* earlyNear = Place(0.5f, CVector(0.0f, 10.0f, 0.0f));
  CBuilding* earlyFar = Place(0.5f, CVector(0.0f, 30.0f, 0.0f));
  CBuilding* plain = Place(0.5f, CVector(0.0f, 50.0f, 0.0f));
  CBuilding* lastNear = Place(0.5f, CVector(0.0f, 20.0f, 0.0f));
  CBuilding* lastFar = Place(0.5f, CVector(0.0f, 40.0f, 0.0f));
  Model(earlyNear)->flags |= 1u << 18;
  Model(earlyFar)->flags |= 1u << 18;
  lastNear->SetFlag(kEfDrawLast, true);
  Model(lastFar)->flags |= 1u << 6;
  VisibilityScan();
  EXPECT_EQ(GetVisibleEntityCount(), 1);
  EXPECT_EQ(CWorldRenderLists::EarlyList().Count(), 2);
  RenderEntityList();
  RenderWorldList4();
  std::vector<float> order;
  for (const RecordedEntityDraw& d : InterimEntityDraws()) order.push_back(d.position.y);
  EXPECT_EQ(order, (std::vector<float>{30.0f, 10.0f, 50.0f, 40.0f, 20.0f}));
  EXPECT_FALSE(lastNear->GetFlag(kEfDistanceFade));
  EXPECT_EQ(DrawnAlpha(lastFar->GetPosition()), 255);
  (void)plain;
}

// Looking straight down the ground rectangle under the view is scanned.
TEST_F(VisibilityScanTest, LookingStraightDownScansTheGroundUnderTheView) {
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 50.0f), CVector(0.0f, 0.0f, 0.0f)));
  CBuilding* below = Place(0.5f, CVector(2.0f, 3.0f, 0.0f));
  CBuilding* aside = Place(0.5f, CVector(600.0f, 0.0f, 0.0f));
  VisibilityScan();
  EXPECT_TRUE(Visible(below));
  EXPECT_FALSE(Visible(aside));
}

TEST_F(VisibilityScanTest, ModelsAreWantedWithinFiftyUnitsPastTheirDistance) {
  CBuilding* b = Place(0.5f, CVector(0.0f, 0.0f, 0.0f), 100.0f);
  struct Case {
    float distance;
    uint32_t flags;
    bool wanted;
  };
  const Case cases[] = {
      {140.0f, 0, true}, {151.0f, 0, false}, {125.0f, 1u << 5, true}, {131.0f, 1u << 5, false}};
  for (const Case& c : cases) {
    Model(b)->flags = c.flags;
    EXPECT_EQ(CWorldRenderLists::IsModelNeededAt(b, CVector(0.0f, c.distance, 0.0f)), c.wanted)
        << c.distance;
  }
}

// The occlusion reads the camera manager's pose and field of view.
TEST_F(VisibilityScanTest, CameraPlacementGivesTheOcclusionItsFrame) {
  struct Case {
    CVector at, lookAt;
    CVector right, up, forward;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{5, 5, 2}, {5, 5 - 3, 2}, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
      // Straight down: right is taken from world x.
      {{0, 0, 10}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(TheCamera.PlaceCamera(c.at, c.lookAt));
    OcclusionCamera got;
    ASSERT_TRUE(svc::Camera().OcclusionView(got));
    EXPECT_LT((got.position - c.at).Magnitude(), 1e-5f);
    EXPECT_LT((got.right - c.right).Magnitude(), 1e-5f);
    EXPECT_LT((got.up - c.up).Magnitude(), 1e-5f);
    EXPECT_LT((got.forward - c.forward).Magnitude(), 1e-5f);
    CVector z;
    TheCamera.GetCameraZAxis(&z);
    EXPECT_LT((z - c.forward).Magnitude(), 1e-5f);
    EXPECT_LT((*TheCamera.GetCameraPosition() - c.at).Magnitude(), 1e-5f);
  }
  TheCamera.zoomMode = 1;
  TheCamera.zoomFieldOfView = 30.0f;
  OcclusionCamera got;
  ASSERT_TRUE(svc::Camera().OcclusionView(got));
  EXPECT_FLOAT_EQ(got.fieldOfView, 30.0f);
}

TEST_F(VisibilityScanTest, BadPlacementIsRefusedAndKeepsThePose) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  OcclusionCamera got;
  EXPECT_FALSE(svc::Camera().OcclusionView(got));
  EXPECT_FALSE(TheCamera.PlaceCamera(CVector(1, 1, 1), CVector(1, 1, 1)));
  EXPECT_FALSE(TheCamera.PlaceCamera(CVector(nan, 0, 0), CVector(0, 1, 0)));
  EXPECT_FALSE(TheCamera.HasCameraPose());
  EXPECT_TRUE(LogMentions("camera: placement"));
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0, 0, 0), CVector(0, 1, 0)));
  EXPECT_FALSE(TheCamera.PlaceCamera(CVector(0, 0, 0), CVector(0, nan, 0)));
  ASSERT_TRUE(svc::Camera().OcclusionView(got));
  EXPECT_LT((got.forward - CVector(0, 1, 0)).Magnitude(), 1e-5f);
}

// A mirror of the main map's whose room (x -35..-5, y 0..29) lies in one
// grid cell: its view scans that cell alone, keeps to the heights its window
// allows and submits what it found while the mirror flag is up, and draws
// the overlays keeping their list for the main view.
TEST_F(VisibilityScanTest, TheMirrorViewScansItsRoomWithinItsHeightWindow) {
  struct Names : ShellService {
    const char* AreaName(int32_t code) override { return code == 0 ? "Main" : "INVALID"; }
  } names;
  ScopedService<ShellService> shell{&names};
  struct Overlays : EffectService {
    int32_t kept = 0, emptied = 0;
    void RenderOverlays(bool keep) override { ++(keep ? kept : emptied); }
  } overlays;
  ScopedService<EffectService> effects{&overlays};
  MirrorListLine line = DemoDormMirror();
  line.area = "Main";
  const std::string text = WriteMirrorList({line});
  ASSERT_EQ(g_ReflectionManager.ParseData(text.data(), text.size()), 1);
  g_ReflectionManager.CreateCamera();
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(-20.0f, 10.0f, 1.0f), CVector(-20.0f, 20.0f, 1.0f)));
  CBuilding* inRoom = Place(0.5f, CVector(-20.0f, 20.0f, 1.0f));
  CBuilding* tooHigh = Place(0.5f, CVector(-18.0f, 20.0f, 15.0f));
  CBuilding* elsewhere = Place(0.5f, CVector(100.0f, 100.0f, 1.0f));

  EXPECT_TRUE(g_ReflectionManager.Update());
  EXPECT_EQ(g_ReflectionManager.GetCurrentMirror(), 0);
  EXPECT_EQ(g_ReflectionManager.GetViewsDrawn(), 1u);
  EXPECT_EQ(overlays.kept, 1);
  EXPECT_EQ(overlays.emptied, 0);
  EXPECT_FALSE(g_ReflectionManager.IsRenderingMirror()) << "only while the view is built";
  EXPECT_TRUE(DrawnAt(inRoom->GetPosition()));
  EXPECT_FALSE(DrawnAt(tooHigh->GetPosition())) << "14 above the glass's centre, the window 10";
  EXPECT_FALSE(DrawnAt(elsewhere->GetPosition())) << "outside the room's cells";
  // The facing box stands 1.25 in front of the glass (its normal points
  // south, into the room), 0.2 in from its sides and 0.1 past its top and foot.
  EXPECT_FLOAT_EQ(g_ReflectionManager.GetFacingBoxMin().y, 28.0f - 1.25f);
  EXPECT_FLOAT_EQ(g_ReflectionManager.GetFacingBoxMax().y, 28.0f);
  EXPECT_FLOAT_EQ(g_ReflectionManager.GetFacingBoxMin().x, -23.8f);
  EXPECT_FLOAT_EQ(g_ReflectionManager.GetFacingBoxMax().z, 3.9f);

  // Out of the room no mirror is chosen, and the one rendered stays known.
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(-20.0f, 40.0f, 1.0f), CVector(-20.0f, 50.0f, 1.0f)));
  EXPECT_FALSE(g_ReflectionManager.Update());
  EXPECT_EQ(g_ReflectionManager.GetCurrentMirror(), -1);
  EXPECT_EQ(g_ReflectionManager.GetMirrorBeingRendered(), 0);
}

// A prop whose model has its clump is drawn wherever it is in view, however
// far (a simple model that far is past its draw distance), and not while its
// model is non-solid; without the clump it is only near.
TEST_F(VisibilityScanTest, PropsAreDrawnInViewAtAnyDistanceUnlessNonSolid) {
  struct Trees : ActionTreeService {
    bool nonSolid = false;
    bool PropAnimNonSolid(int32_t) override { return nonSolid; }
  } trees;
  ScopedService<ActionTreeService> treesGuard{&trees};
  LookAlongY();
  CPropAnim* far = PlaceProp(CVector(2.0f, 150.0f, 0.0f), true);
  CPropAnim* bare = PlaceProp(CVector(-2.0f, 20.0f, 0.0f), false);
  CPropAnim* behind = PlaceProp(CVector(0.0f, -20.0f, 0.0f), true);
  CBuilding* farBuilding = Place(0.5f, CVector(6.0f, 150.0f, 0.0f), 100.0f);

  VisibilityScan();
  EXPECT_TRUE(Visible(far));
  EXPECT_NE(far->rwObject, nullptr) << "made when first seen";
  EXPECT_FALSE(Visible(bare));
  EXPECT_FALSE(Visible(behind));
  EXPECT_FALSE(Visible(farBuilding));

  trees.nonSolid = true;
  VisibilityScan();
  EXPECT_FALSE(Visible(far));
  EXPECT_EQ(GetVisibleEntityCount(), 0);
}

// A proxy prop makes no render object, so the scan never asks for one: each
// try would reset the prop and end the node its tree plays.
TEST_F(VisibilityScanTest, AProxyPropIsNeverDrawnNorGivenARenderObject) {
  LookAlongY();
  CPropAnim* proxy = PlaceProp(CVector(0.0f, 10.0f, 0.0f), true, "px");
  CPropAnim* plain = PlaceProp(CVector(2.0f, 10.0f, 0.0f), true);
  ASSERT_TRUE(static_cast<CPAnimModelInfo*>(proxy->GetModelInfo())->IsProxy());
  for (int i = 0; i < 2; ++i) VisibilityScan();
  EXPECT_FALSE(Visible(proxy));
  EXPECT_EQ(proxy->rwObject, nullptr);
  EXPECT_TRUE(Visible(plain));
}

// A prop within 17.3 units keeps its animation group: one reference held and
// its release put off 20 seconds, scan after scan.
TEST_F(VisibilityScanTest, ANearPropKeepsItsAnimationGroup) {
  ResetAnimationState();
  AM_Manager::Initialise();
  ScopedProvider<AnimationService, AnimationProvider> animation;
  AM_Hierarchy* package = LoadTestHierarchy("P", {"door"});
  ASSERT_NE(package, nullptr);
  CStreaming::InitAnimGroupDirectory(1);
  ASSERT_TRUE(CStreaming::RegisterAnimPackage(package, 0));
  CStreaming::AddIdRange(static_cast<uint16_t>(kStreamFirstAnimGroup), 1);
  CStreamingInfo* info = CStreaming::GetInfo(kStreamFirstAnimGroup);
  ASSERT_NE(info, nullptr);
  info->loadState = STREAMSTATE_LOADED;
  LookAlongY();
  CPropAnim* prop = PlaceProp(CVector(0.0f, 10.0f, 0.0f), true);
  static_cast<CPAnimModelInfo*>(prop->GetModelInfo())->animGroupId = kStreamFirstAnimGroup;

  for (int i = 0; i < 3; ++i) VisibilityScan();
  EXPECT_EQ(package->groups[0].refCount, 1u);
  EXPECT_EQ(package->groups[0].releaseTimer, 20000u);
  package->groups[0].releaseTimer = 5000;
  prop->SetPositionXYZ(0.0f, 18.0f, 0.0f);
  VisibilityScan();
  EXPECT_EQ(package->groups[0].refCount, 1u);
  EXPECT_EQ(package->groups[0].releaseTimer, 5000u) << "too far to put its release off";
  CStreaming::ResetState();
  ResetAnimationState();
}

// The persistent entities' loading scan classifies what the main camera
// sees, as the frame's own scan does.
TEST_F(VisibilityScanTest, TheLoadingScanClassifiesWhatTheCameraSees) {
  LookAlongY();
  CBuilding* ahead = Place(0.5f, CVector(2.0f, 20.0f, 0.0f));
  RenderProvider provider;
  const uint64_t before = CWorldRenderLists::GetClassifiedTotal();
  provider.ScanWhileLoading();
  EXPECT_GT(CWorldRenderLists::GetClassifiedTotal(), before);
  EXPECT_TRUE(Visible(ahead));
}

}  // namespace

// Big buildings live in the world's own list, not the sectors': far off and
// inside their draw distance they are drawn; close up they give way to a
// detailed model once that is drawn whole, and with none are not drawn.
TEST_F(VisibilityScanTest, BigBuildingsAreDrawnFromTheirOwnListFarOff) {
  LookAlongY();
  struct Case {
    float distance;
    int detail;  // -1 none, 0 not loaded, 1 loaded and faded in
    bool drawn;
  };
  // Draw distance 500.
  const Case cases[] = {{400.0f, -1, true}, {100.0f, -1, false}, {100.0f, 0, true},
                        {100.0f, 1, false}, {510.0f, -1, false}, {600.0f, -1, false}};
  for (const Case& c : cases) {
    const int32_t detailModel = nextModel_ + 1;
    auto* b = new CBuilding;
    const int32_t model = AddSphereModel(nextModel_, 5.0f);
    auto* info = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(model));
    info->SetAtomic(RwMeshInstance::Create(("big" + std::to_string(nextModel_)).c_str()));
    info->SetLodDistance(500.0f);
    info->visibilityByte = 255;
    nextModel_ += 2;
    if (c.detail >= 0) {
      AddSphereModel(detailModel, 1.0f);
      auto* detail = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(detailModel));
      detail->visibilityByte = c.detail == 1 ? 255 : 0;
      if (c.detail == 1) {
        CStreaming::AddIdRange(static_cast<uint16_t>(detailModel), 1);
        CStreaming::GetInfo(detailModel)->loadState = STREAMSTATE_LOADED;
      }
      info->relatedModel = detailModel;
    }
    b->SetModelIndex(model, true);
    b->SetPositionXYZ(0.0f, c.distance, 0.0f);
    b->SetupAsBackground();
    // Not yet seen: tested whatever its stagger slot.
    b->SetFlag(kEfOffScreen, true);
    CWorld::Add(b);
    VisibilityScan();
    EXPECT_EQ(Visible(b), c.drawn) << c.distance << " " << c.detail;
    EXPECT_EQ(CWorldRenderLists::GetLastScanBigBuildings(), c.drawn ? 1 : 0) << c.distance;
    EXPECT_EQ(CWorldRenderLists::GetLastScanBigBuildingsWalked(), 1);
    // Never classified as a sector's entity.
    EXPECT_EQ(CWorldRenderLists::GetClassifiedCount(), 0);
    // Within 20 units past its distance it fades out through the fading list.
    EXPECT_EQ(Fading().size(), c.distance == 510.0f ? 1u : 0u) << c.distance;
    CWorld::Remove(b);
    delete b;
  }
}

// Once seen, a big building is taken as seen without a test on the frames
// of its stagger slot, and tested again on the other three.
TEST_F(VisibilityScanTest, ASeenBigBuildingIsTestedThreeFramesInFour) {
  LookAlongY();
  auto* b = new CBuilding;
  const int32_t model = AddSphereModel(nextModel_++, 5.0f);
  auto* info = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(model));
  info->SetAtomic(RwMeshInstance::Create("big"));
  info->SetLodDistance(1500.0f);
  info->visibilityByte = 255;
  b->SetModelIndex(model, true);
  b->SetPositionXYZ(0.0f, 400.0f, 0.0f);
  b->SetupAsBackground();
  CWorld::Add(b);
  VisibilityScan();
  ASSERT_TRUE(Visible(b));
  ASSERT_FALSE(b->GetFlag(kEfOffScreen));
  // Turned away: seen only on its own slot's frame, then tested and lost.
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, -1.0f, 0.0f)));
  int seen = 0;
  for (int frame = 0; frame < 4; ++frame) {
    ++CFrameTimer::m_frameCounter;
    const bool ownSlot = (CFrameTimer::m_frameCounter & 3u) == (b->salt & 3u);
    VisibilityScan();
    if (Visible(b)) {
      ++seen;
      EXPECT_TRUE(ownSlot) << frame;
    }
  }
  EXPECT_LE(seen, 1);
  EXPECT_TRUE(b->GetFlag(kEfOffScreen));
  CWorld::Remove(b);
  delete b;
}

// The start-up step puts each sector's big buildings first in its building
// list, keeping the order of both kinds.
TEST_F(VisibilityScanTest, FindingBigBuildingsPutsThemFirstInTheirSector) {
  CBuilding* built[4] = {};
  for (int i = 0; i < 4; ++i) {
    built[i] = Place(0.5f, CVector(10.0f + i, 10.0f, 0.0f));
    CWorld::Remove(built[i]);
    if (i == 1 || i == 3) built[i]->SetFlag(kEfBackground, true);
    // Straight into the sector, as a list read from an older world would hold it.
    built[i]->Add();
  }
  CWorldRenderLists::FindBigBuildings();
  std::vector<CEntity*> order;
  for (PtrNode* n = GetSector(18, 18)->lists[kSectorListBuildings]; n; n = GetNextPtrNode(n))
    order.push_back(GetPtrNodeEntity(n));
  // The sector list is pushed at the front: 3, 2, 1, 0 before the step.
  EXPECT_EQ(order, (std::vector<CEntity*>{built[3], built[1], built[2], built[0]}));
  for (CBuilding* b : built) b->Remove();
}

// The render layer counts the penny and dollar coins as lit models, and
// other models not (the lamp models' indices are the level's to name).
TEST_F(VisibilityScanTest, CoinsAreLitModelsAndOtherModelsAreNot) {
  RenderProvider render;
  struct Case {
    const char* name;
    bool lit;
  };
  for (const Case& c :
       {Case{"coin_penny", true}, Case{"coin_dollar", true}, Case{"coin_shilling", false}}) {
    CBuilding* b = Place(0.5f, CVector(1.0f, 20.0f, 0.0f));
    CModelInfo::RenameModel(b->modelIndex, c.name);
    EXPECT_EQ(render.IsLitModel(b), c.lit) << c.name;
  }
  // A later model of a coin's name is not the coin: the name answers the first.
  CBuilding* again = Place(0.5f, CVector(1.0f, 20.0f, 0.0f));
  CModelInfo::RenameModel(again->modelIndex, "coin_penny");
  EXPECT_FALSE(render.IsLitModel(again));
  EXPECT_FALSE(render.IsLitModel(nullptr));
}

namespace {
// The scan's sectors by the plain rule: every cell of the camera's triangles
// (the near and the far one past the level-of-detail range), each once.
std::set<CSector*>* g_cells = nullptr;
void CollectCell(CSector* s) { g_cells->insert(s); }

std::set<CSector*> CellsOfCamera(const WorldScanCamera& c) {
  const float f = c.farClip;
  const float wx = c.windowX * f, wy = c.windowY * f;
  const CVector far[4] = {{-wx, wy, f}, {wx, wy, f}, {wx, -wy, f}, {-wx, -wy, f}};
  const float s = 300.0f / f;
  const CVector lod0 = (c.ahead.z <= 0.0f ? far[0] : far[3]) * s;
  const CVector lod1 = (c.ahead.z <= 0.0f ? far[1] : far[2]) * s;
  const CVector pri0(0.2f * lod0.x, 0.2f * lod0.y, lod0.z);
  const CVector pri1(0.2f * lod1.x, 0.2f * lod1.y, lod1.z);
  auto world = [&](const CVector& v) {
    return c.position + c.left * v.x + c.up * v.y + c.ahead * v.z;
  };
  auto cell = [](float v) { return v * (1.0f / kSectorSize) + 18.0f; };
  std::set<CSector*> cells;
  g_cells = &cells;
  for (const auto& [a, b] : {std::pair{pri0, pri1}, std::pair{lod0, lod1}}) {
    const CVector p = c.position, q = world(a), r = world(b);
    const float points[6] = {cell(p.x), cell(p.y), cell(q.x), cell(q.y), cell(r.x), cell(r.y)};
    CWorldRenderLists::ForEachCellInPolygon(points, 3, &CollectCell);
  }
  g_cells = nullptr;
  return cells;
}
}  // namespace

// Where the near and the far triangle overlap, the walk skips what it has
// scanned: no sector of either may be left out by the skip, and none outside
// them is scanned, whichever way the camera looks.
TEST_F(VisibilityScanTest, TheCameraWalkScansEverySectorOfItsTrianglesAndNoOther) {
  // One small building in the middle of each sector around the camera.
  std::map<CSector*, CBuilding*> placed;
  for (int32_t y = 10; y <= 26; ++y)
    for (int32_t x = 10; x <= 26; ++x)
      placed[GetSector(x, y)] =
          Place(1.0f, CVector(float(x - 18) * 50.0f + 25.0f, float(y - 18) * 50.0f + 25.0f, 0.0f));
  struct View {
    float heading, pitch;
  };
  const View views[] = {{0.0f, 0.0f},   {37.0f, 0.0f},   {90.0f, -0.3f},
                        {145.0f, 0.2f}, {200.0f, -0.6f}, {290.0f, 0.0f}};
  for (const View& v : views) {
    const float h = v.heading * 3.14159265f / 180.0f;
    WorldScanCamera c;
    c.position = CVector(10.0f, -5.0f, 2.0f);
    c.ahead = CVector(std::sin(h) * std::cos(v.pitch), std::cos(h) * std::cos(v.pitch),
                      std::sin(v.pitch));
    c.left = CrossProduct(CVector(0.0f, 0.0f, 1.0f), c.ahead);
    c.left.Normalise();
    c.up = CrossProduct(c.ahead, c.left);
    c.farClip = 500.0f;
    std::set<CSector*> cells = CellsOfCamera(c);
    CVector player;
    if (svc::Peds().PlayerPosition(player))
      cells.insert(GetSector(int32_t(player.x / kSectorSize + 18.0f),
                             int32_t(player.y / kSectorSize + 18.0f)));
    CWorldRenderLists::BuildForCamera(c);
    SCOPED_TRACE("heading " + std::to_string(v.heading));
    ASSERT_TRUE(cells.count(GetSector(18, 17)));  // the camera's own
    EXPECT_EQ(CWorldRenderLists::GetClassifiedCount(), int32_t(cells.size()));
    const uint16_t stamp = placed[GetSector(18, 17)]->renderStamp;
    for (const auto& [sector, building] : placed)
      EXPECT_EQ(building->renderStamp == stamp, cells.count(sector) == 1);
  }
}
