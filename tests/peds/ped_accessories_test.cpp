// The accessories a ped wears: its container taken when it is made and filled from the pairs,
// knocked off by a hit, drawn in its alpha, and given back when it goes.
#include <gtest/gtest.h>

#include "anim/am_model.h"
#include "app/core/name_hash.h"
#include "app/core/random_generator.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "render/objects/rw_objects.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/accessories.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

constexpr int32_t kKid = 20, kHat = 30;

// Both ends of a test clear the accessory manager and the streaming table, so pairs, live counts
// and load states from one test don't leak into the next.
class PedAccessoriesTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CAccessoryManager::ResetState();
    AddSphereModel(kKid, 0.5f);
    AddSphereModel(kHat, 0.1f);
    CStreaming::ResetState();
    // Ids are registered before the hat's record is fetched. Only the hat is marked loaded, the
    // kid's model stays as the reset left it.
    CStreaming::AddIdRange(0, 100);
    CStreaming::GetInfo(kHat)->loadState = STREAMSTATE_LOADED;
    // A fixed seed keeps draws from this generator the same from run to run.
    g_randomGenerator.SetSeed(7);
  }
  void TearDown() override {
    // Accessories are shut down while the world and its streaming table are still up, the reverse
    // of the order in SetUp.
    CAccessoryManager::ShutDown();
    CAccessoryManager::ResetState();
    CStreaming::ResetState();
    WorldTest::TearDown();
  }
  // A sure pair of the hat on the kid's model.
  static void PairHatWithKid() {
    // A probability of 100 and all seasons leave neither chance nor the time of year to decide. A
    // failed ASSERT here returns only from this helper, so each caller checks the count of worn
    // accessories itself.
    AccessoryPedPair p;
    p.pedModel = kKid;
    p.accessoryModel = kHat;
    p.pedSocket = static_cast<uint16_t>(AccessorySocketNames::AddName("Head"));
    p.accessorySocket = static_cast<uint16_t>(AccessorySocketNames::AddName("Root"));
    p.probability = 100;
    p.seasonFlags = kAccessoryAllSeasons;
    ASSERT_TRUE(CAccessoryManager::AddPair(p));
  }
  ScopedProvider<PedService, PedProvider> peds_;
};

}  // namespace

TEST_F(PedAccessoriesTest, APedWearsItsPairsAccessoryFromItsConstructionUntilItGoes) {
  PairHatWithKid();
  CPed* kid = new CPed(kKid, kPedCreatedAmbient);
  // The control ped: with model -1 it still gets a container, but no pair can fill it.
  CPed* other = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(kid, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(kid->accessories, nullptr);
  EXPECT_EQ(svc::Peds().AccessoryContainer(kid->AsEntity()), kid->accessories);
  ASSERT_EQ(kid->accessories->Count(), 1);
  CAccessory* hat = kid->accessories->GetAccessory(0);
  EXPECT_EQ(hat->owner, kid->AsEntity());
  EXPECT_EQ(hat->accessoryModel, kHat);
  ASSERT_NE(other->accessories, nullptr);
  EXPECT_EQ(other->accessories->Count(), 0) << "no pair names its model";
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 1);
  delete kid;
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 0) << "the worn hat goes with its ped";
  delete other;
}

TEST_F(PedAccessoriesTest, AHitKnocksAWornAccessoryOffByItsChance) {
  PairHatWithKid();
  CPed* kid = new CPed(kKid, kPedCreatedAmbient);
  ASSERT_NE(kid, nullptr);
  ASSERT_EQ(kid->accessories->Count(), 1);
  CAccessory* hat = kid->accessories->GetAccessory(0);
  // A chance of zero or less must leave the hat on. The 1.0 further down is a fraction, not a
  // percentage like the pair's 100.
  for (float none : {0.0f, -1.0f}) svc::Peds().KnockAccessories(kid, none);
  EXPECT_EQ(kid->accessories->Count(), 1);
  svc::Peds().KnockAccessories(kid, 1.0f);
  EXPECT_EQ(kid->accessories->Count(), 0);
  // The pointer may still be read after the container let go of the hat, because a dropped
  // accessory stays live.
  EXPECT_EQ(hat->owner, nullptr) << "dropped into the world";
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 1) << "it lies there until it is cleared";
  svc::Peds().KnockAccessories(nullptr, 1.0f);
  // The dropped hat has no owner by now, so it is left to the manager's ShutDown in TearDown.
  delete kid;
}

TEST_F(PedAccessoriesTest, AWornAccessoryTakesThePedsAlphaWhileThePedIsDrawn) {
  PairHatWithKid();
  CPed* kid = new CPed(kKid, kPedCreatedAmbient);
  ASSERT_NE(kid, nullptr);
  ASSERT_EQ(kid->accessories->Count(), 1);
  CAccessory* hat = kid->accessories->GetAccessory(0);
  // The hat may come without a render object, so it is given a clump whose alpha can be read. The
  // type is asserted next because the static_cast does not check it.
  if (!hat->rwObject) hat->AttachRwObject(RwClumpModel::Create());
  ASSERT_EQ(hat->rwObject->type, RwObjectType::Clump);
  auto* hatBody = static_cast<RwClumpModel*>(hat->rwObject);
  kid->SetAttachmentsAlpha(90);
  EXPECT_EQ(hatBody->alpha, 90);
  // Going back up to 255 shows that a lower alpha does not stick to the hat once the ped is opaque
  // again.
  kid->SetAttachmentsAlpha(255);
  EXPECT_EQ(hatBody->alpha, 255);
  delete kid;
}

TEST_F(PedAccessoriesTest, TheAccessoriesFindThePedsBodyAndItsSocketsByName) {
  CPed* kid = new CPed(kKid, kPedCreatedAmbient);
  ASSERT_NE(kid, nullptr);
  PedService& peds = svc::Peds();
  EXPECT_EQ(peds.PedAnimModel(kid->AsEntity()), kid->animModel);
  EXPECT_EQ(peds.PedAnimModel(nullptr), nullptr);
  EXPECT_EQ(peds.AccessoryContainer(nullptr), nullptr);
  // A body without a description has no sockets.
  EXPECT_EQ(peds.FindPedSocket(kid->AsEntity(), ComputeNameHash("Head")), -1);
  AM_Model desc;
  AM_SocketOffSet sockets[2];
  sockets[0].nameKey = ComputeNameHash("Spine");
  sockets[1].nameKey = ComputeNameHash("Head");
  desc.socketOffsets = sockets;
  desc.socketOffsetCount = 2;
  const AM_Model* had = kid->animModel->model;
  // The ped borrows a description that lives on this test's stack, so the old one must be put back
  // before the ped is deleted. The answer is the index of the matching entry: "Head" is the
  // second, hence 1.
  kid->animModel->model = &desc;
  EXPECT_EQ(peds.FindPedSocket(kid->AsEntity(), ComputeNameHash("Head")), 1);
  EXPECT_EQ(peds.FindPedSocket(kid->AsEntity(), ComputeNameHash("Tail")), -1);
  kid->animModel->model = const_cast<AM_Model*>(had);
  // The socket array is on the stack too, so the description lets go of it before its own
  // destructor runs.
  desc.socketOffsets = nullptr;
  desc.socketOffsetCount = 0;
  delete kid;
}
