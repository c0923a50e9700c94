/*
 * Follows a directional light's world direction through update, save, load and clone. The
 * direction is stored state that Update derives from the world rotation, so each test's order of
 * rotating, updating and reading matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_node.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

using DirectionalLightTest = EngineTest;

void ExpectNear(const NiPoint3& a, const NiPoint3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-6f);
  EXPECT_NEAR(a.y, b.y, 1e-6f);
  EXPECT_NEAR(a.z, b.z, 1e-6f);
}

TEST_F(DirectionalLightTest, TheDirectionIsTheWorldImageOfTheModelXAxis) {
  NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
  EXPECT_EQ(light->GetEffectType(), NiDynamicEffect::DIR_LIGHT);
  light->Update(0.0f);
  ExpectNear(light->GetWorldDirection(), {1, 0, 0});
  // x onto y: the rotation whose first column is (0, 1, 0).
  light->SetRotate(NiMatrix3({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
  NiNodePtr parent = new NiNode;
  parent->SetScale(3.0f);
  parent->AttachChild(light);
  parent->Update(0.0f);
  // Not scaled, not normalised: the rotation's column alone.
  ExpectNear(light->GetWorldDirection(), {0, 1, 0});
}

TEST_F(DirectionalLightTest, EveryWorldUpdateMovesTheRevisionByOne) {
  NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
  // Taken as a starting point, so the test does not depend on the revision a new light begins
  // with.
  const uint32_t before = light->GetRevisionID();
  light->Update(0.0f);
  light->Update(0.0f);
  EXPECT_EQ(light->GetRevisionID(), before + 2);
}

TEST_F(DirectionalLightTest, ALoadedLightWaitsForItsUpdateAndACloneKeepsTheDirection) {
  NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
  light->SetRotate(NiMatrix3({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}));
  NiObjectPtr loaded = LoadScene(SaveScene(light));
  auto* back = NiDynamicCast<NiDirectionalLight>(loaded.Get());
  ASSERT_NE(back, nullptr);
  // The loaded rotation sends x to z, yet the direction still has its starting value, because
  // loading does not work it out.
  ExpectNear(back->GetWorldDirection(), {1, 0, 0});
  EXPECT_TRUE(back->IsEqualTo(light));
  // The direction must be current before cloning: the clone gets no update of its own and is
  // expected to carry (0, 0, 1) over.
  light->Update(0.0f);
  NiObjectPtr clone = light->Clone();
  ExpectNear(static_cast<NiDirectionalLight*>(clone.Get())->GetWorldDirection(), {0, 0, 1});
}

}  // namespace
