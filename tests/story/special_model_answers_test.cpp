// What region streaming asks of the story for a cutscene's special model: its peds removed, and
// the texture dictionary of its name or else the generic one.
#include <gtest/gtest.h>

#include "peds/ped.h"
#include "render/objects/txd_store.h"
#include "services/ped_service.h"
#include "story/story_provider.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"

namespace {

constexpr int32_t kModel = 120;

class SpecialModelAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    CModelInfo::Initialise();
    ResetTxdStoreState();
  }
  void TearDown() override {
    // The peds a test leaves go before their pool, so no ped list keeps them.
    if (CPool* pool = CPools::GetPedPool())
      for (int32_t slot = 0; slot < pool->GetSize(); ++slot)
        if (auto* ped = static_cast<CPed*>(pool->GetAt(slot))) delete ped;
    CTxdStore::Shutdown();
    CModelInfo::ShutDown();
    CPools::ShutDown();
  }
  CPed* Ped(int32_t model) {
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ped->modelIndex = static_cast<int16_t>(model);
    return ped;
  }
  int32_t PedsOf(int32_t model) const {
    int32_t n = 0;
    CPool* pool = CPools::GetPedPool();
    for (int32_t slot = 0; slot < pool->GetSize(); ++slot)
      if (auto* ped = static_cast<CPed*>(pool->GetAt(slot)); ped && ped->modelIndex == model) ++n;
    return n;
  }
  StoryProvider story_;
};

TEST_F(SpecialModelAnswersTest, ThePedsOfTheModelGoAndOthersStay) {
  Ped(kModel);
  Ped(kModel + 1);
  Ped(kModel);
  ASSERT_EQ(PedsOf(kModel), 2);
  story_.RemovePedsOfModel(kModel);
  EXPECT_EQ(PedsOf(kModel), 0);
  EXPECT_EQ(PedsOf(kModel + 1), 1);
  story_.RemovePedsOfModel(-1);
  EXPECT_EQ(PedsOf(kModel + 1), 1);
}

TEST_F(SpecialModelAnswersTest, TheModelTakesTheDictionaryOfItsNameOrKeepsItsOwn) {
  ASSERT_NE(CModelInfo::AddPedModel(kModel, "cs_ped", true), nullptr);
  CBaseModelInfo* info = CModelInfo::GetModelInfo(kModel);
  const int32_t generic = CTxdStore::FindOrAddSlot("generic");
  const int32_t own = CTxdStore::FindOrAddSlot("cs_ped");
  EXPECT_EQ(story_.SpecialModelTxdSlot("cs_ped"), own);
  EXPECT_EQ(story_.SpecialModelTxdSlot("generic"), generic);
  EXPECT_EQ(story_.SpecialModelTxdSlot("cs_none"), -1);
  EXPECT_EQ(story_.SpecialModelTxdSlot(nullptr), -1);
  story_.SetSpecialModelTxd(kModel, own);
  EXPECT_EQ(info->txdSlot, own);
  story_.SetSpecialModelTxd(kModel, -1);
  EXPECT_EQ(info->txdSlot, own);
  story_.SetSpecialModelTxd(kModel + 5, generic);  // no record: nothing
}

}  // namespace
