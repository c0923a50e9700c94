// What a prop-anim takes from its model record: the door shape while it is
// open, and the model's sockets.
#include <gtest/gtest.h>

#include "services/animation_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/door.h"
#include "world/entities/door_manager.h"
#include "world/entities/prop_anim.h"
#include "world/region/triggers.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {

constexpr int32_t kDoor = 70;

// Each test gets a fresh model record, with closed_ as its ordinary collision shape, and then
// edits that record's fields directly. The record holds bare pointers to test objects, so the
// tests set the door shape and Butes back to null when done. TearDown does the same for amModel,
// which some tests aim at a static int, before WorldTest::TearDown can reach the record.
class PropModelWiringTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    info_ = CModelInfo::AddPAnimModel(kDoor, "door_prop");
    ASSERT_NE(info_, nullptr);
    info_->SetColModel(&closed_, false);
  }
  void TearDown() override {
    if (info_) info_->amModel = nullptr;
    WorldTest::TearDown();
  }
  // The caller owns the returned prop and must delete it.
  CPropAnim* Make() {
    auto* p = new CPropAnim(kDoor, nullptr);
    p->SetModelIndexNoCreate(kDoor);
    return p;
  }

  CPAnimModelInfo* info_ = nullptr;
  CColModel closed_, open_;
};

// The door shape needs both conditions at once: the record has one and the prop is open. An open
// prop whose record has none still answers with closed_, not null.
TEST_F(PropModelWiringTest, AnOpenPropCollidesWithItsModelsDoorShape) {
  struct Case {
    bool hasDoorShape;
    bool open;
    bool expectDoorShape;
  };
  const Case cases[] = {
      {true, false, false}, {true, true, true}, {false, true, false}, {false, false, false}};
  CPropAnim* p = Make();
  for (const Case& c : cases) {
    info_->doorColModel = c.hasDoorShape ? &open_ : nullptr;
    p->SetOpen(c.open);
    EXPECT_EQ(p->GetColModel(), c.expectDoorShape ? &open_ : &closed_)
        << c.hasDoorShape << " " << c.open;
  }
  info_->doorColModel = nullptr;
  delete p;
}

// SetupCollision runs while the prop is open, so the link is made to open_. By the time of the
// delete, GetColModel answers closed_ again; cleanup that unlinked only the current shape would
// leave open_ owned by a deleted prop. Hence both owners are checked.
TEST_F(PropModelWiringTest, APropLinkedToItsDoorShapeWhileOpenLeavesNoLinkBehind) {
  TestColModels()[&closed_];
  TestColModels()[&open_];
  info_->doorColModel = &open_;
  CPropAnim* p = Make();
  p->SetOpen(true);
  p->SetupCollision();
  EXPECT_EQ(TestColModels()[&open_].owner, p);
  // Closed again before it goes: the door shape must still forget it.
  p->SetOpen(false);
  delete p;
  EXPECT_EQ(TestColModels()[&open_].owner, nullptr);
  EXPECT_EQ(TestColModels()[&closed_].owner, nullptr);
  info_->doorColModel = nullptr;
}

// The record has a door shape here, yet a building with the same model index still gets closed_.
// Choosing the door shape is the prop-anim's doing, not something the record imposes on its users.
TEST_F(PropModelWiringTest, AnotherEntityOfThePropModelKeepsTheModelsShape) {
  info_->doorColModel = &open_;
  CEntity* e = new CBuilding;
  e->SetModelIndexNoCreate(kDoor);
  EXPECT_EQ(e->GetColModel(), &closed_);
  delete e;
  info_->doorColModel = nullptr;
}

TEST_F(PropModelWiringTest, APropWithoutAnimatedModelAsksItsModelForTheSocket) {
  static int dummyDescription = 0;
  // Only a non-null address is needed, as the stub below never looks at the model it is given.
  info_->amModel = reinterpret_cast<AM_Model*>(&dummyDescription);
  struct Sockets : AnimationService {
    bool DescriptionSocket(const AM_Model*, HashID key, PropSocket* out) override {
      if (key != ComputeNameHash("handle")) return false;
      out->kind = 0;
      out->position = CVector(0.0f, 1.0f, 0.5f);
      return true;
    }
  } sockets;
  ScopedService<AnimationService> animation{&sockets};
  CPropAnim* p = Make();
  // The socket offset (0, 1, 0.5) is in model space. With the prop unrotated at (10, 20, 0) it
  // comes out at (10, 21, 0.5).
  p->SetPositionXYZ(10.0f, 20.0f, 0.0f);
  // Without its animated-model instance the prop falls back on the record.
  AM_RenObj* instance = p->animModel;
  p->animModel = nullptr;
  CMatrix at;
  ASSERT_TRUE(p->GetSocketPosition(ComputeNameHash("handle"), at, false));
  EXPECT_FLOAT_EQ(at.position.x, 10.0f);
  EXPECT_FLOAT_EQ(at.position.y, 21.0f);
  EXPECT_FLOAT_EQ(at.position.z, 0.5f);
  EXPECT_FALSE(p->GetSocketPosition(ComputeNameHash("hinge"), at, false));
  // The instance goes back before the delete, so the destructor finds the prop as it was built.
  p->animModel = instance;
  delete p;
}

// A global, because a member function of a class local to the test cannot use the test's own local
// variables.
CEntity* g_lockerPlayer = nullptr;

// The player stands 2 units from the prop and the stub answers for the "FeetSync" socket in both
// rounds. Only the class key changes, so it alone decides between no highlight for DOOR and one
// for LOCKER.
TEST_F(PropModelWiringTest, ALockerHighlightsByItsModelsOwnButes) {
  // No data-record hooks: the class comes from the model's Butes.
  ScopedService<ActionTreeService> noData;
  struct LockerPeds : PedService {
    CEntity* PlayerAsDoorUser() override { return g_lockerPlayer; }
  } peds;
  ScopedService<PedService> pedsGuard{&peds};
  static int dummyDescription = 0;
  info_->amModel = reinterpret_cast<AM_Model*>(&dummyDescription);
  struct Sockets : AnimationService {
    bool DescriptionSocket(const AM_Model*, HashID key, PropSocket* out) override {
      out->kind = 0;
      return key == ComputeNameHash("FeetSync");
    }
  } sockets;
  ScopedService<AnimationService> animation{&sockets};
  PropButes butes;
  // The record keeps a pointer to this local, so changing butes.classKey in the loop takes effect
  // without setting it again. It must be cleared before the test returns.
  info_->propButes = &butes;
  auto* player = new TestPed;
  player->SetPositionXYZ(12.0f, 20.0f, 0.0f);
  g_lockerPlayer = player;
  CPropAnim* p = Make();
  p->SetPositionXYZ(10.0f, 20.0f, 0.0f);
  p->animModel = nullptr;  // the record answers for the socket
  for (const char* cls : {"DOOR", "LOCKER"}) {
    butes.classKey = ComputeNameHash(cls);
    // Emptied each round so that the count covers this class only.
    PropAnimDoors::ClearHighlights();
    PropAnimDoors::UpdateLocker(p);
    const bool locker = std::string(cls) == "LOCKER";
    ASSERT_EQ(PropAnimDoors::GetHighlightCount(), locker ? 1 : 0) << cls;
    if (locker) {
      EXPECT_EQ(PropAnimDoors::GetHighlight(0)->colour, kLockerColour);
      EXPECT_FLOAT_EQ(PropAnimDoors::GetHighlight(0)->scale, 0.33f);
    }
  }
  PropAnimDoors::ClearHighlights();
  info_->propButes = nullptr;
  g_lockerPlayer = nullptr;
  delete p;
  delete player;
}

// Both ways of creating a prop must fill in a null collision model on the record itself, not just
// on the new entity. The built-in models have to exist first, since the shared empty one is among
// them.
TEST_F(PropModelWiringTest, APropModelWithoutCollisionSharesTheEmptyModelBeforeItIsPlaced) {
  CColModel::InitialiseBuiltInModels();
  info_->SetColModel(nullptr, false);
  Trigger trigger(0);
  trigger.position = CVector(10.0f, 20.0f, 0.0f);
  CEntity* e = CreatePropAnimFromTrigger(&trigger, 0, kDoor, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(info_->colModel, GetEmptyColModel());
  EXPECT_EQ(e->GetColModel(), GetEmptyColModel());
  CWorld::RemoveAndDelete(e);
  // A prop made from a frame transform gets it too.
  info_->SetColModel(nullptr, false);
  CMatrix at;
  at.SetIdentity();
  e = CreatePropAnim(kDoor, 0, at, 0, nullptr, 0, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(info_->colModel, GetEmptyColModel());
  delete e;
  // The record lets go of the empty model before the built-in models are shut down, so it is not
  // left pointing at one of them.
  info_->SetColModel(nullptr, false);
  ShutdownBuiltInColModels();
}

}  // namespace
