// What an entity takes from its prop-anim model: the door collision model
// while open, and socket transforms.
#include <gtest/gtest.h>

#include <optional>

#include "services/animation_service.h"
#include "tests/support/anim_records.h"
#include "tests/support/world_fixture.h"
#include "world/entities/entity_col_model.h"
#include "world/entities/prop_anim.h"
#include "world/models/panim_model_info.h"

namespace {

PropSocket g_socket;
bool g_haveSocket = false;

class PropAnimModelLinkTest : public WorldTest {
 protected:
  struct Sockets : AnimationService {
    bool DescriptionSocket(const AM_Model*, HashID, PropSocket* out) override {
      *out = g_socket;
      return g_haveSocket;
    }
    int32_t ModelSocketIndex(const AM_Model*, HashID) override { return g_haveSocket ? 0 : -1; }
  } sockets_;
  std::optional<ScopedService<AnimationService>> socketsGuard_;
  static constexpr int32_t kModel = 70;

  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kModel - 1, 0.5f);
    info_ = CModelInfo::AddPAnimModel(kModel, "gate");
    ASSERT_NE(info_, nullptr);
    info_->colModel = CModelInfo::GetModelInfo(kModel - 1)->colModel;
    g_haveSocket = false;
    g_socket = PropSocket{};
    socketsGuard_.emplace(&sockets_);
  }
  void TearDown() override {
    info_->colModel = nullptr;
    info_->doorColModel = nullptr;
    info_->amModel = nullptr;
    WorldTest::TearDown();
  }

  CPAnimModelInfo* info_ = nullptr;
  CColModel door_;
};

TEST_F(PropAnimModelLinkTest, OpenPropUsesItsModelsDoorCollisionModel) {
  auto* p = new CPropAnim(kModel, nullptr);
  ASSERT_NE(p, nullptr);
  p->SetModelIndexNoCreate(kModel);
  CColModel* solid = info_->colModel;
  EXPECT_EQ(p->GetColModel(), solid);
  p->SetOpen(true);
  EXPECT_EQ(p->GetColModel(), solid);  // no door model: the usual one
  info_->doorColModel = &door_;
  EXPECT_EQ(p->GetColModel(), &door_);
  p->SetOpen(false);
  EXPECT_EQ(p->GetColModel(), solid);
  delete p;

  // Only a prop-anim object can be open.
  auto* b = new CBuilding;
  b->SetModelIndexNoCreate(kModel);
  b->SetType(kEntityTypePropAnim);
  EXPECT_EQ(b->GetColModel(), solid);
  delete b;
}

// The inline collision-model read answers as GetColModel for every kind:
// a prop-anim open or shut, a building on a prop or a sphere model, a ped
// model with and without its own file, and no model at all.
TEST_F(PropAnimModelLinkTest, TheInlineCollisionModelIsTheEntitysOwn) {
  constexpr int32_t kPedModel = kModel + 1;
  CPedModelInfo* ped = CModelInfo::AddPedModel(kPedModel, "walker", false);
  ASSERT_NE(ped, nullptr);
  CColModel body;
  ped->pedColModel = &body;
  info_->doorColModel = &door_;
  auto* p = new CPropAnim(kModel, nullptr);
  ASSERT_NE(p, nullptr);
  p->SetModelIndexNoCreate(kModel);
  auto* b = new CBuilding;
  auto check = [&](const CEntity* e, const char* what) {
    EXPECT_EQ(EntityColModel(*e), e->GetColModel()) << what;
  };
  check(p, "prop shut");
  p->SetOpen(true);
  ASSERT_EQ(p->GetColModel(), &door_);
  check(p, "prop open");
  check(b, "no model");
  b->SetModelIndexNoCreate(kModel - 1);
  ASSERT_NE(b->GetColModel(), nullptr);
  check(b, "sphere model");
  b->SetModelIndexNoCreate(kModel);
  check(b, "building on a prop model");
  b->SetModelIndexNoCreate(kPedModel);
  ASSERT_EQ(b->GetColModel(), &body);
  check(b, "ped model without a file");
  ped->colModel = info_->colModel;
  check(b, "ped model with a file");
  ped->colModel = nullptr;
  ped->pedColModel = nullptr;
  delete b;
  delete p;
}

TEST_F(PropAnimModelLinkTest, PropWithoutAnimatedInstanceAsksItsModelForSockets) {
  info_->amModel = LoadTestModel("models\\wprops\\gate", {});
  auto* b = new CBuilding;
  b->SetModelIndexNoCreate(kModel);
  b->SetType(kEntityTypePropAnim);
  b->SetPositionXYZ(10.0f, 20.0f, 30.0f);
  CMatrix out;
  EXPECT_FALSE(b->GetSocketPosition(ComputeNameHash("Hinge"), out, false));
  g_haveSocket = true;
  g_socket.kind = 0;
  g_socket.position = CVector(1.0f, 2.0f, 3.0f);
  ASSERT_TRUE(b->GetSocketPosition(ComputeNameHash("Hinge"), out, false));
  EXPECT_FLOAT_EQ(out.position.x, 11.0f);
  EXPECT_FLOAT_EQ(out.position.y, 22.0f);
  EXPECT_FLOAT_EQ(out.position.z, 33.0f);
  g_socket.kind = 2;
  EXPECT_FALSE(b->GetSocketPosition(ComputeNameHash("Hinge"), out, false));
  delete b;
}

// A prop-anim has its instance slot from its construction, but no instance until its render
// object is made, and a proxy's never is: its sockets come from its model meanwhile.
TEST_F(PropAnimModelLinkTest, PropAnimWithoutItsInstanceMadeAsksItsModelForSockets) {
  info_->amModel = LoadTestModel("models\\wprops\\gate", {});
  auto* p = new CPropAnim(kModel, nullptr);
  p->SetModelIndexNoCreate(kModel);
  p->SetPositionXYZ(10.0f, 20.0f, 30.0f);
  CMatrix out;
  EXPECT_FALSE(p->GetSocketPosition(ComputeNameHash("Sign"), out, false));
  g_haveSocket = true;
  g_socket.position = CVector(0.0f, 0.0f, 1.5f);
  ASSERT_TRUE(p->GetSocketPosition(ComputeNameHash("Sign"), out, false));
  EXPECT_FLOAT_EQ(out.position.x, 10.0f);
  EXPECT_FLOAT_EQ(out.position.y, 20.0f);
  EXPECT_FLOAT_EQ(out.position.z, 31.5f);
  delete p;
}

}  // namespace
