// A ped's animation groups as the action trees, the social reactions and the
// scripts ask them.
#include <gtest/gtest.h>

#include <string>

#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "tests/support/anim_records.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/object.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// The object that plays the ped. Its address is cast to CPed* and serves only as a handle in this
// file: GroupPeds compares it and never reads it as a ped.
CEntity* g_ped = nullptr;
struct GroupPeds : PedService {
  CEntity* PedEntity(CPed* ped) override {
    return reinterpret_cast<CEntity*>(ped) == g_ped ? g_ped : nullptr;
  }
  // Records the last call only, so a test can see which ped and group were passed on.
  void HoldPedAnimGroup(CPed* ped, int32_t group) override {
    holder = ped;
    held = group;
  }
  CPed* holder = nullptr;
  int32_t held = -1;
};

// Sets up two packages, one with a single group and one with two, and a ped whose package is the
// second. The ped's groups are reached through owner_.animModel, then instance_.model, then
// model_.hierarchy, so a test can cut the chain at any link.
class AnimGroupsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ResetAnimationState();
    AM_Manager::Initialise();
    other_ = LoadTestHierarchy("Other", {"Sit"});
    package_ = LoadTestHierarchy("Peds", {"Walk", "Humiliations"});
    ASSERT_NE(other_, nullptr);
    ASSERT_NE(package_, nullptr);
    CStreaming::ResetState();
    CStreaming::InitAnimGroupDirectory(2);
    // Slot order decides the stream ids. "Other" in slot 0 takes the first id for its one group,
    // so Walk is the first id plus 1 and Humiliations the first id plus 2.
    ASSERT_TRUE(CStreaming::RegisterAnimPackage(other_, 0));
    ASSERT_TRUE(CStreaming::RegisterAnimPackage(package_, 1));
    CStreaming::Init();
    model_.hierarchy = package_;
    instance_.model = &model_;
    owner_.animModel = &instance_;
    g_ped = &owner_;
  }
  void TearDown() override {
    // The links are cut before the managers are reset, so no fixture member still points at a
    // package by the time the members are destroyed.
    g_ped = nullptr;
    owner_.animModel = nullptr;
    instance_.model = nullptr;
    model_.hierarchy = nullptr;
    CStreaming::ResetState();
    ResetAnimationState();
    WorldTest::TearDown();
  }
  CPed* Ped() { return reinterpret_cast<CPed*>(&owner_); }
  // Group 1 of the ped's package comes after the other package's one group.
  static int32_t StreamId(int32_t local) { return kStreamFirstAnimGroup + 1 + local; }
  CStreamingInfo* Info(int32_t local) { return CStreaming::GetInfo(StreamId(local)); }

  ScopedProvider<AnimationService, AnimationProvider> animation_;
  GroupPeds peds_;
  // Must stay declared after peds_, whose address it takes: members are destroyed in reverse
  // order, so the guard goes while peds_ still exists.
  ScopedService<PedService> pedsGuard_{&peds_};
  AM_Hierarchy* other_ = nullptr;
  AM_Hierarchy* package_ = nullptr;
  AM_Model model_;
  AM_RenObj instance_;
  CObject owner_;
};

TEST_F(AnimGroupsTest, GroupsAreFoundByNameInThePedsOwnPackage) {
  package_->groups[1].flags |= kGroupResident;
  struct Case {
    const char* name;
    int32_t want;
    bool resident;
  } cases[] = {
      {"walk", 0, false},
      {"HUMILIATIONS", 1, true},
      {"Sit", -1, false},  // the other package's
      {"Run", -1, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the call has to write it even when the
    // group is not found.
    bool resident = !c.resident;
    EXPECT_EQ(svc::Animation().FindAnimGroup(Ped(), c.name, &resident), c.want) << c.name;
    EXPECT_EQ(resident, c.resident) << c.name;
  }
  bool resident = true;
  EXPECT_EQ(svc::Animation().FindAnimGroup(Ped(), nullptr, &resident), -1);
  // Breaks the chain at its first link: the ped is still known but has no model instance to look
  // in.
  owner_.animModel = nullptr;
  EXPECT_EQ(svc::Animation().FindAnimGroup(Ped(), "Walk", &resident), -1);
  EXPECT_FALSE(resident);
  EXPECT_EQ(svc::Animation().FindAnimGroup(nullptr, "Walk", &resident), -1);
}

TEST_F(AnimGroupsTest, StreamingStatesOfTheGroupsItem) {
  struct Case {
    uint8_t state;
    bool requestedOrReading;
    bool onItsWay;  // loaded as well
  } cases[] = {
      {STREAMSTATE_NOTLOADED, false, false}, {STREAMSTATE_LOADED, false, true},
      {STREAMSTATE_REQUESTED, true, true},   {STREAMSTATE_READING, true, true},
      {STREAMSTATE_FINISHING, true, true},
  };
  ASSERT_NE(Info(1), nullptr);
  for (const Case& c : cases) {
    // Written straight into the item, so every state is tested without running the streamer.
    Info(1)->loadState = c.state;
    EXPECT_EQ(svc::Animation().AnimGroupStreaming(package_, 1), c.requestedOrReading)
        << int(c.state);
    // Differs from the check above for one state only: a loaded group counts here but not as
    // requested or reading.
    EXPECT_EQ(svc::Animation().PedAnimGroupStreaming(Ped(), 1), c.onItsWay) << int(c.state);
    // The other group's item is untouched.
    EXPECT_FALSE(svc::Animation().PedAnimGroupStreaming(Ped(), 0)) << int(c.state);
  }
  // The package has groups 0 and 1, so 2 is just past its end.
  EXPECT_FALSE(svc::Animation().AnimGroupStreaming(package_, 2));
  EXPECT_FALSE(svc::Animation().AnimGroupStreaming(nullptr, 0));
  EXPECT_FALSE(svc::Animation().PedAnimGroupStreaming(Ped(), -1));
}

TEST_F(AnimGroupsTest, ARequestAsksStreamingAddsAReferenceAndSetsTheReleaseTime) {
  ASSERT_FALSE(CStreaming::IsOnRequestList(StreamId(1)));
  const int32_t before = CStreaming::GetRequestedCount();
  svc::Animation().RequestAnimGroup(Ped(), 1, 20);
  EXPECT_TRUE(CStreaming::IsOnRequestList(StreamId(1)));
  EXPECT_EQ(package_->groups[1].refCount, 1);
  // The request takes seconds and the timer holds milliseconds: 20 becomes 20000.
  EXPECT_EQ(package_->groups[1].releaseTimer, 20000u);
  EXPECT_FALSE(CStreaming::IsOnRequestList(StreamId(0)));
  // Asked again with the timer running: the timer's reference goes first.
  svc::Animation().RequestAnimGroup(Ped(), 1, 5);
  // Still one reference: the running timer's is dropped and a new one added, 1 - 1 + 1. Without
  // the drop, each repeated request would leave a reference behind.
  EXPECT_EQ(package_->groups[1].refCount, 1);
  EXPECT_EQ(package_->groups[1].releaseTimer, 5000u);
  // Groups the package does not have ask for nothing.
  svc::Animation().RequestAnimGroup(Ped(), 2, 20);
  svc::Animation().RequestAnimGroup(Ped(), -1, 20);
  // Four requests add one item: the second found the group already listed, and the last two named
  // no group.
  EXPECT_EQ(CStreaming::GetRequestedCount(), before + 1);
}

TEST_F(AnimGroupsTest, HoldingIsThePedsAndAScriptsReleaseDropsOneReference) {
  svc::Animation().HoldAnimGroup(Ped(), 1);
  EXPECT_EQ(peds_.holder, Ped());
  EXPECT_EQ(peds_.held, 1);

  AM_Manager::AddAnimGroupRef(package_, 1);
  AM_Manager::AddAnimGroupRef(package_, 1);
  // Takes a stream id, not a package and an index, so the id must be mapped back to group 1 of the
  // ped's package. Of the two references added above, one remains.
  svc::Animation().ReleaseAnimGroup(StreamId(1));
  EXPECT_EQ(package_->groups[1].refCount, 1);
  EXPECT_EQ(package_->groups[0].refCount, 0);
  svc::Animation().ReleaseAnimGroup(StreamId(5));  // no package has it
  svc::Animation().ReleaseAnimGroup(-1);
  EXPECT_EQ(package_->groups[1].refCount, 1);
}

}  // namespace
