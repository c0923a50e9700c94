#include <gtest/gtest.h>

#include <vector>

#include "acttree/nodes/butes_tree.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "tests/support/scoped_service.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"

namespace {

TEST(PedBodyTest, WithoutAFightingSetThePedTakesTheDefaultPairs) {
  CPools::Initialise();
  ResetButesTree();
  {
    ScopedService<AIService> noAi;
    ScopedService<PedService> noPeds;
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    const int32_t bones[6] = {2, 11, 16, 2, 4, 7};
    const float radii[6] = {0.35f, 0.35f, 0.2f, 0.1f, 0.2f, 0.2f};
    for (int32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(ped->bodyPartBones[i], bones[i]) << i;
      EXPECT_FLOAT_EQ(ped->bodyPartRadii[i], radii[i]) << i;
    }
    CVector centre;
    float radius = 0.0f;
    ped->SetPositionXYZ(3.0f, 4.0f, 5.0f);
    ASSERT_TRUE(ped->GetBodyPartSphere(6, centre, radius));  // past the six: the ped itself
    EXPECT_FLOAT_EQ(centre.x, 3.0f);
    EXPECT_FLOAT_EQ(centre.z, 5.0f);
    delete ped;
  }
  CPools::ShutDown();
}

TEST(PedBodyTest, GeometryComesFromTheBodyParts) {
  CPools::Initialise();
  CColModel::InitialiseBuiltInModels();
  {
    ScopedService<AIService> noAi;
    ScopedService<PedService> noPeds;
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    ped->SetPositionXYZ(10.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(ped->GetWidth(), 0.7f);
    EXPECT_FLOAT_EQ(ped->GetRadius(), 0.35f);
    CVector nearest;
    ped->GetNearestBoundPoint(nearest, CVector(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(nearest.x, 10.0f);
    // Unposed, parts 1 and 2 stand on the standard ped spheres.
    CVector p1;
    float r1 = 0.0f;
    ASSERT_TRUE(ped->GetBodyPartSphere(1, p1, r1));
    const CVector far(10.0f, 20.0f, p1.z);
    EXPECT_NEAR(ped->GetDistanceFromPoint(far), (p1 - far).Magnitude() - r1, 0.5f);
    EXPECT_LT(ped->GetDistanceFromPoint(far), 20.0f);
    EXPECT_GT(ped->GetHeight(), 0.0f);
    CVector top;
    ASSERT_TRUE(ped->GetBodyPartPoint(3, top));  // above 2: the ped raised by part 0
    EXPECT_FLOAT_EQ(top.z, 0.35f);
    delete ped;
  }
  ShutdownBuiltInColModels();
  CPools::ShutDown();
}

// The ped asks the rendering layer for its lighting at its own place, and
// going away, lets the world markers that follow it go.
TEST(PedBodyTest, APedIsLitWhereItStandsAndItsMarkersForgetItWhenItGoes) {
  struct Recorder : RenderService {
    void SetupEntityLighting(const CVector& at) override { lit.push_back(at); }
    void ForgetMarkerOwner(const CEntity* e) override { forgotten.push_back(e); }
    std::vector<CVector> lit;
    std::vector<const CEntity*> forgotten;
  };
  CPools::Initialise();
  ResetButesTree();
  {
    ScopedService<AIService> noAi;
    ScopedService<PedService> noPeds;
    Recorder render;
    ScopedService<RenderService> guard(&render);
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    ped->SetPositionXYZ(3.0f, 4.0f, 5.0f);
    ped->SetupLighting();
    ASSERT_EQ(render.lit.size(), 1u);
    EXPECT_FLOAT_EQ(render.lit[0].y, 4.0f);
    const CEntity* self = ped->AsEntity();
    delete ped;
    EXPECT_EQ(render.forgotten, std::vector<const CEntity*>{self});
  }
  CPools::ShutDown();
}

}  // namespace
