#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/case_names.h"
#include "render/objects/entity_draw_test_control.h"
#include "render/render_services.h"
#include "render/objects/rw_objects.h"
#include "tests/support/world_fixture.h"

namespace {

class EntityRenderTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ResetRenderState();
    ClearInterimEntityDraws();
    model_ = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(
        AddModel(40, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 2.0f))));
    model_->SetAtomic(RwAtomic::Create("m40"));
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
  b->SetModelIndexNoCreate(40);
  EXPECT_EQ(b->UpdateRwFrame(), nullptr);
  b->Render();
  EXPECT_TRUE(InterimEntityDraws().empty());
  delete b;
}

TEST_F(EntityRenderTest, SetModelIndexCreatesAndMinusOneDeletes) {
  auto* b = new CBuilding;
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
  for (int s : {kRsZWrite, kRsZTest, kRsVertexAlpha, kRsSrcBlend, kRsDestBlend, kRsState7, kRsFog})
    RwSetRenderState(s, 9);
  b->Render();
  ASSERT_EQ(InterimEntityDraws().size(), 1u);
  for (int s :
       {kRsZWrite, kRsZTest, kRsVertexAlpha, kRsSrcBlend, kRsDestBlend, kRsState7, kRsFog}) {
    int v = 0;
    RwGetRenderState(s, &v);
    EXPECT_EQ(v, 9) << s;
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
  EXPECT_EQ(InterimEntityDraws()[1].alpha, 80);
  EXPECT_EQ(static_cast<RwAtomic*>(b->rwObject)->alpha, 255);
  delete b;
}

TEST_F(EntityRenderTest, SwayFromTheModelAndTheNoSwayList) {
  model_->swayPeriod = 2;
  model_->swayPhaseA = 64;
  model_->swayPhaseB = -32;
  auto* b = new CBuilding;
  b->SetModelIndex(40, true);
  b->Render();
  ASSERT_EQ(InterimEntityDraws().size(), 1u);
  EXPECT_FLOAT_EQ(InterimEntityDraws()[0].swayX, 0.5f);
  EXPECT_FLOAT_EQ(InterimEntityDraws()[0].swayY, -0.25f);
  delete b;
  CSimpleModelInfo* still = CModelInfo::AddSimpleModel(738, "still");
  still->SetAtomic(RwAtomic::Create("still"));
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
  o->matrix->matrix.position = CVector(7.0f, 8.0f, 9.0f);
  EXPECT_EQ(o->GetRwFrame()->transform.translation.x, 1.0f);
  o->UpdateRwFrame();
  EXPECT_EQ(o->GetRwFrame()->transform.translation.x, 7.0f);
  // And back.
  o->GetRwFrame()->transform.translation = CVector(-1.0f, 0.0f, 0.0f);
  o->UpdateFromRwFrame();
  EXPECT_EQ(o->GetPosition().x, -1.0f);
}

TEST_F(EntityRenderTest, CutsceneObjectIsAlwaysVisible) {
  EntityCameraHooks hooks;
  hooks.isSphereVisible = [](const CVector&, float) { return false; };
  SetEntityCameraHooks(hooks);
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
  UpdateWorldOscillators();
  EXPECT_EQ(g_worldOscillators.value[0], 1.0f);
  EXPECT_NEAR(g_worldOscillators.rate[0], -0.49f, 1e-6f);
  EXPECT_FLOAT_EQ(g_worldOscillators.phase[0], 0.02f);
  EXPECT_FLOAT_EQ(g_worldOscillators.phase[1], 0.04f);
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
  EntityCameraHooks hooks;
  hooks.isSphereVisible = [](const CVector&, float) { return false; };
  hooks.getCameraView = [](EntityCameraView* v) {
    v->matrix.SetIdentity();  // looking along +y
    v->nearClip = 1.0f;
    v->farClip = 100.0f;
    v->tanHalfWidth = v->tanHalfHeight = 1.0f;
    return true;
  };
  SetEntityCameraHooks(hooks);
  auto* b = new CBuilding;
  b->SetModelIndexNoCreate(40);
  b->SetPositionXYZ(GetParam().at.x, GetParam().at.y, GetParam().at.z);
  EXPECT_EQ(b->IsBoxInCameraFrustum(), GetParam().inside);
  delete b;
}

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
