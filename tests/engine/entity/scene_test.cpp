/*
 * Checks how a scene stores what it is given: entities by position, with null slots, growing
 * storage and counted references, and selection sets by unique name. Each test builds its objects
 * by hand on the shared fixture. The entity test ends by dropping the scene, to see its references
 * given back.
 */
#include <gtest/gtest.h>

#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_scene.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

using SceneTest = EntityTest;

NiFixedString N(const char* text) { return NiFixedString(text); }

TEST_F(SceneTest, EntitiesKeepTheirOrderTheirEmptySlotsAndTheirCount) {
  Held<NiGeneralEntity> a = new NiGeneralEntity(N("A"), NiUniqueID{}, 0);
  NiPointer<NiScene> scene = new NiScene(N("Main"), 0, 0);
  EXPECT_EQ(scene->GetEntityCapacity(), 0u);
  // Storage doubles when full: 1, 2, 4, then 8 at the fifth add, while the fourth still fits in 4.
  const uint32_t capacities[] = {1, 2, 4, 4, 8};
  for (uint32_t i = 0; i < 5; ++i) {
    scene->AddEntity(i == 1 ? nullptr : a.Get());
    EXPECT_EQ(scene->GetEntityCapacity(), capacities[i]) << i;
  }
  ASSERT_EQ(scene->GetEntityCount(), 5u);
  EXPECT_EQ(scene->GetEntityAt(0), a.Get());
  EXPECT_EQ(scene->GetEntityAt(1), nullptr);
  EXPECT_TRUE(scene->IsEntityInScene(a));
  // Four slots hold the entity, each with a reference of its own.
  EXPECT_EQ(a->GetRefCount(), 5u);
  scene = nullptr;
  EXPECT_EQ(a->GetRefCount(), 1u);
}

TEST_F(SceneTest, SelectionSetNamesAreUniqueWithTheirCase) {
  NiPointer<NiScene> scene = new NiScene(N("Main"), 0, 0);
  NiPointer<NiSceneSelectionSet> crates = new NiSceneSelectionSet(N("Crates"));
  crates->AddEntity(nullptr);
  EXPECT_EQ(crates->GetEntityCount(), 1u);
  EXPECT_TRUE(scene->AddSelectionSet(crates));
  NiPointer<NiSceneSelectionSet> again = new NiSceneSelectionSet(N("Crates"));
  EXPECT_FALSE(scene->AddSelectionSet(again));
  NiPointer<NiSceneSelectionSet> lower = new NiSceneSelectionSet(N("crates"));
  EXPECT_TRUE(scene->AddSelectionSet(lower));
  // The refused duplicate took no place, so the lower-case set is second.
  ASSERT_EQ(scene->GetSelectionSetCount(), 2u);
  EXPECT_EQ(scene->GetSelectionSetAt(1), lower.Get());
}

}  // namespace
