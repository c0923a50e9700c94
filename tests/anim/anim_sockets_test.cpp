// The animated models' sockets as the rest of the game asks them: found by
// name, and what hangs on them (accessories, other models).
#include <gtest/gtest.h>

#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "render/objects/rw_objects.h"
#include "tests/support/anim_records.h"
#include "tests/support/world_fixture.h"
#include "world/entities/accessories.h"
#include "world/entities/object.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {

constexpr int32_t kHat = 71;

// The test's one ped is its holder object.
CEntity* g_ped = nullptr;
// Stands in for the ped service by comparing addresses only: a CPed pointer that is really the
// holder object's comes back as that object, and other pointers come back null. The tests pass
// CObject addresses cast to CPed, so the pointer must not be read as a ped here.
struct SocketPeds : PedService {
  CEntity* PedEntity(CPed* ped) override {
    return reinterpret_cast<CEntity*>(ped) == g_ped ? g_ped : nullptr;
  }
};

class AnimSocketsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ResetAnimationState();
    AM_Manager::Initialise();
    body_ = LoadTestModel("models\\body", {"Head", "Hand"});
    hat_ = LoadTestModel("models\\hat", {"Brim", "Top"});
    ASSERT_NE(body_, nullptr);
    ASSERT_NE(hat_, nullptr);
    ASSERT_EQ(AM_Manager::CreateRenObj(&holder_, -1, body_, true, false), 0);
    owner_.animModel = &holder_;
    hatInfo_ = CModelInfo::AddPAnimModel(kHat, "hat");
    ASSERT_NE(hatInfo_, nullptr);
    // Ties index kHat to the hat's sockets. The accessory test hands over just this index and a
    // clump, yet expects offset sockets of hat_.
    hatInfo_->amModel = hat_;
    g_ped = &owner_;
  }
  // The raw pointers are cleared before the instance is released and the animation state reset.
  // owner_ is a member and is destroyed after this method, so it must not still point at the
  // holder by then.
  void TearDown() override {
    g_ped = nullptr;
    hatInfo_->amModel = nullptr;
    owner_.animModel = nullptr;
    AM_Manager::ReleaseRenObj(&holder_, false);
    ResetAnimationState();
    WorldTest::TearDown();
  }
  ScopedProvider<AnimationService, AnimationProvider> animation_;
  SocketPeds peds_;
  // Declared after peds_, so it is destroyed before the service it points to.
  ScopedService<PedService> pedsGuard_{&peds_};
  AM_Model* body_ = nullptr;
  AM_Model* hat_ = nullptr;
  CPAnimModelInfo* hatInfo_ = nullptr;
  AM_RenObj holder_;
  CObject owner_;
};

TEST_F(AnimSocketsTest, APedsSocketIsFoundByItsName) {
  struct Case {
    const char* name;
    int32_t index;
  } cases[] = {{"Head", 0}, {"Hand", 1}, {"Foot", -1}};
  for (const Case& c : cases) {
    // No case expects 99, so the -1 for "Foot" must have been written by the call. The result is
    // true even then: it says that the ped was resolved, while the index says whether the socket
    // exists.
    int32_t index = 99;
    ASSERT_TRUE(svc::Animation().FindSocket(reinterpret_cast<CPed*>(&owner_),
                                            ComputeNameHash(c.name), &index))
        << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  int32_t index = 99;
  CObject stranger;
  // The stranger is not g_ped, so PedEntity gives null. Unlike a missing socket, this returns
  // false and leaves the index at 99.
  EXPECT_FALSE(svc::Animation().FindSocket(reinterpret_cast<CPed*>(&stranger), 1u, &index));
  EXPECT_EQ(index, 99);
}

// The accessory's own socket by its key (the first when it has none of that
// name) is put on the owner's socket; its handle takes it off again.
TEST_F(AnimSocketsTest, AnAccessoryHangsByItsOwnSocketOnTheOwners) {
  // "Top" is the hat's second socket, so its index is 1. "Nothing" is no socket of the hat and
  // falls back to index 0, "Brim".
  struct Case {
    const char* key;
    int32_t offset;
  } cases[] = {{"Top", 1}, {"Nothing", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    RwClumpModel* clump = RwClumpModel::Create("hat");
    ASSERT_NE(clump, nullptr);
    CAccessory accessory;
    accessory.modelIndex = kHat;
    accessory.rwObject = clump;
    const int32_t free = AM_Manager::FreeAttachmentCount();
    const uint32_t handle =
        svc::Animation().AttachAccessory(&accessory, &holder_, 1, ComputeNameHash(c.key));
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free - 1);
    const AM_Attachment* a = AM_Manager::AttachmentOfHandle(static_cast<int32_t>(handle));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->frame, RwBaseObject::GetFrame(clump));
    EXPECT_EQ(a->socket, GetModelSocket(body_, 1));
    EXPECT_EQ(a->offsetSocket, GetModelSocket(hat_, c.offset));
    svc::Animation().RemoveAttachment(handle);
    EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free);
    // The test destroys the clump itself, and the accessory goes out of scope after that, so it
    // has to let go of the clump first.
    accessory.rwObject = nullptr;
    RwClumpModel::Destroy(clump);
  }
  CAccessory bare;
  EXPECT_EQ(svc::Animation().AttachAccessory(&bare, &holder_, 1, 0u), 0u) << "no render object";
}

TEST_F(AnimSocketsTest, AModelHungOnTheOwnerAnswersForItsSocket) {
  CVector at;
  // Nothing hangs on the holder yet, so "Top" is not found although the hat model is loaded.
  EXPECT_FALSE(svc::Animation().AttachedModelSocket(&owner_, ComputeNameHash("Top"), at));
  AM_RenObj hung;
  ASSERT_EQ(AM_Manager::CreateRenObj(&hung, -1, hat_, true, false), 0);
  AM_Attachment* attachment = nullptr;
  ASSERT_EQ(AM_Manager::AttachModel(&holder_, 0, nullptr, &attachment, nullptr, &hung, nullptr), 0);
  EXPECT_TRUE(svc::Animation().AttachedModelSocket(&owner_, ComputeNameHash("Top"), at));
  EXPECT_FALSE(svc::Animation().AttachedModelSocket(&owner_, ComputeNameHash("Head"), at))
      << "the owner's own socket is not a hung model's";
  // The hung instance is a local while the holder lives on until TearDown, so the link between
  // them is undone before the instance is released.
  AM_Manager::DetachInstance(&holder_, &hung);
  AM_Manager::ReleaseRenObj(&hung, false);
}

}  // namespace
