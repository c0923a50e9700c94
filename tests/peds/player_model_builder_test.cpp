#include "peds/player_model_builder.h"

#include <gtest/gtest.h>

#include <memory>

#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "peds/clothing_inventory.h"
#include "peds/clothing_manager.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

HashID K(const char* name) { return ComputeNameHash(name); }

CClothingItem Piece(const char* name, uint8_t slot, uint8_t flags = 0) {
  CClothingItem item;
  item.Set(name, slot, 0, 0, flags);
  return item;
}

CClothingInventory Dressed() {
  CClothingInventory w;
  w.worn[kClothingHead] = Piece("cap", kClothingHead);
  w.worn[kClothingTorso] = Piece("tee", kClothingTorso, kClothingShortSleeve);
  w.worn[kClothingLeftWrist] = Piece("watch", kClothingLeftWrist);
  w.worn[kClothingRightWrist] = Piece("none", kClothingRightWrist);
  w.worn[kClothingLegs] = Piece("jeans", kClothingLegs);
  w.worn[kClothingFeet] = Piece("boots", kClothingFeet);
  return w;
}

TEST(PlayerModelBuilder, EachWornPieceNamesItsPartAndNoneLeavesItOut) {
  HashID keys[6];
  ChoosePlayerModelParts(Dressed(), false, keys);
  EXPECT_EQ(keys[kClothingHead], K("cap"));
  EXPECT_EQ(keys[kClothingTorso], K("tee"));
  EXPECT_EQ(keys[kClothingLeftWrist], K("watch"));
  EXPECT_EQ(keys[kClothingRightWrist], 0u);
  EXPECT_EQ(keys[kClothingLegs], K("jeans"));
  EXPECT_EQ(keys[kClothingFeet], K("boots"));
}

TEST(PlayerModelBuilder, ALongSleevedPieceRemovesBothWrists) {
  CClothingInventory w = Dressed();
  w.worn[kClothingTorso] = Piece("jumper", kClothingTorso, kClothingLongSleeve);
  HashID keys[6];
  ChoosePlayerModelParts(w, false, keys);
  EXPECT_EQ(keys[kClothingTorso], K("jumper"));
  EXPECT_EQ(keys[kClothingLeftWrist], 0u);
  EXPECT_EQ(keys[kClothingRightWrist], 0u);
}

TEST(PlayerModelBuilder, AHairHeadShowsTheWornHairAndACutsceneTakesTheCutsceneModels) {
  CClothingInventory w = Dressed();
  w.worn[kClothingHead] = Piece("hair", kClothingHead);
  w.hair = Piece("mohawk", kClothingHead);
  HashID keys[6];
  ChoosePlayerModelParts(w, false, keys);
  EXPECT_EQ(keys[kClothingHead], K("mohawk"));
  ChoosePlayerModelParts(w, true, keys);
  EXPECT_EQ(keys[kClothingHead], K("CS_mohawk"));
  EXPECT_EQ(keys[kClothingTorso], K("CS_tee"));
  EXPECT_EQ(keys[kClothingLegs], K("CS_jeans"));
}

TEST(PlayerModelBuilder, AnEmptySlotGivesNoPart) {
  HashID keys[6];
  ChoosePlayerModelParts(CClothingInventory{}, false, keys);
  for (HashID k : keys) EXPECT_EQ(k, 0u);
}

TEST(PlayerModelBuilder, TattoosAreTakenInWardrobeOrder) {
  CClothingInventory w;
  w.tattoos[0].nameKey = K("skull");
  w.tattoos[1].nameKey = K("rose");
  w.tattooCount = 2;
  HashID keys[40];
  ASSERT_EQ(ChoosePlayerTattoos(w, keys), 2);
  EXPECT_EQ(keys[0], K("skull"));
  EXPECT_EQ(keys[1], K("rose"));
}

TEST(PlayerModelBuilder, ATexturesRoleComesFromItsFileName) {
  const struct {
    const char* name;
    int32_t role;
  } cases[] = {{"tee_d.dds", 0}, {"TEE_D.DDS", 0}, {"tee_n.dds", 1},
               {"tee_N.tga", 1}, {"tee_s.dds", 2}, {"tee_S.dds", 2},
               {"tee.dds", -1},  {"tee_d", -1},    {"tee_x.dds", -1}};
  for (const auto& c : cases) EXPECT_EQ(ModelBuilder::TextureRole(c.name), c.role) << c.name;
  EXPECT_EQ(ModelBuilder::TextureRole(nullptr), -1);
}

class PlayerModelBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ResetButesTree();
    ResetPlayerModelBuilds();
  }
  void TearDown() override { CPools::ShutDown(); }
  ScopedService<AIService> noAi_;
  ScopedService<PedService> noPeds_;
};

TEST_F(PlayerModelBuildTest, NothingIsBuiltForAnEntityWithoutAPedModel) {
  CClothingManager catalogue;
  EXPECT_FALSE(catalogue.BuildPedModel(nullptr));
  std::unique_ptr<CPed> ped(new CPed(-1, kPedCreatedAmbient));
  EXPECT_FALSE(catalogue.BuildPedModel(ped.get()));
  EXPECT_EQ(PlayerModelBuilds(), 0);
}

}  // namespace
