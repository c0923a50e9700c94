#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "camera/camera_manager.h"
#include "camera/camera_provider.h"
#include "peds/ped_provider.h"
#include "render/objects/rw_objects.h"
#include "render/render_services.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_service.h"
#include "render/objects/entity_draw_test_control.h"
#include "tests/support/world_fixture.h"
#include "services/world_service.h"
#include "world/entities/occlusion.h"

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

  // A drawable building in the world: its model has a render object and a
  // collision sphere of `radius`.
  CBuilding* Place(float radius, const CVector& at) {
    const int32_t model = AddSphereModel(nextModel_, radius);
    auto* info = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(model));
    info->SetAtomic(RwMeshInstance::Create(("m" + std::to_string(nextModel_)).c_str()));
    ++nextModel_;
    auto* b = new CBuilding;
    b->SetModelIndex(model, true);
    b->SetPositionXYZ(at.x, at.y, at.z);
    CWorld::Add(b);
    return b;
  }

  static bool Visible(const CEntity* e) {
    for (int32_t i = 0; i < GetVisibleEntityCount(); ++i)
      if (GetVisibleEntity(i) == e) return true;
    return false;
  }
  static bool DrawnAt(const CVector& at) {
    for (const RecordedEntityDraw& d : InterimEntityDraws())
      if ((d.position - at).Magnitude() < 1e-3f) return true;
    return false;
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
  // Looking the other way the box is behind the camera and hides nothing.
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, -1.0f, 0.0f)));
  VisibilityScan();
  EXPECT_EQ(COcclusion::GetActiveCount(), 0);
  EXPECT_TRUE(Visible(behind));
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

}  // namespace
