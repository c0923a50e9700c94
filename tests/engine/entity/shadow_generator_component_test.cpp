/*
 * Drives a shadow generator component through its entity's Update and checks what it builds for
 * the light that the scene root property points at. Settings go in by property name and stay in
 * the component; an update with a shadow manager running turns them into a generator, which the
 * light and the manager's list then show. Some changes are applied to that generator, others drop
 * it so that the next update builds anew. The manager is static state, so a test must initialize
 * it before expecting a generator.
 */
#include <gtest/gtest.h>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_shadow_generator_component.h"
#include "tests/engine/entity/entity_fixture.h"
#include "tests/engine/entity/root_source.h"

namespace {

class ShadowGeneratorComponentTest : public EntityTest {
 protected:
  // Runs after tests that never started the manager too. Without the shutdown, a manager left over
  // from one test would be found by the next, and the check that no generator appears before
  // Initialize could fail.
  void TearDown() override {
    NiShadowManager::Shutdown();
    EntityTest::TearDown();
  }
};

NiFixedString N(const char* text) { return NiFixedString(text); }

// An entity with a root source and a shadow component, ready to update. A null root stands for a
// scene still loading.
struct Lit {
  Held<NiGeneralEntity> entity;
  Held<RootSource> source;
  Held<NiShadowGeneratorComponent> shadow;
  explicit Lit(NiObject* root, const char* name = "Sun") {
    entity = new NiGeneralEntity(N(name), NiUniqueID{}, 2);
    source = new RootSource(root);
    shadow = new NiShadowGeneratorComponent;
    entity->AddComponent(source, false);
    entity->AddComponent(shadow, false);
  }
};

TEST_F(ShadowGeneratorComponentTest, StartsWithItsDefaultsAndABiasThatOnlyTheDefaultSets) {
  Held<NiShadowGeneratorComponent> c = new NiShadowGeneratorComponent;
  NiFixedStringSet names;
  c->GetPropertyNames(names);
  // The generator pointer comes last of the eleven, at index 10.
  ASSERT_EQ(names.GetSize(), 11u);
  EXPECT_TRUE(names.GetAt(10).Equals("Shadow Generator Pointer"));
  NiFixedString text;
  ASSERT_TRUE(c->GetValue(N("Shadow Technique"), text));
  EXPECT_TRUE(text.Equals("NiStandardShadowTechnique"));
  uint16_t size = 0;
  ASSERT_TRUE(c->GetValue(N("Size Hint"), size));
  EXPECT_EQ(size, 1024);
  ASSERT_TRUE(c->GetSemanticType(N("Size Hint"), text));
  EXPECT_TRUE(text.Equals("Shadow Map Size Hint"));
  struct Flag {
    const char* name;
    bool value;
  };
  for (const Flag& f : {Flag{"Cast Shadows", true}, Flag{"Static Shadows", false},
                        Flag{"Strictly Observe Size Hint", false}, Flag{"Render Backfaces", true},
                        Flag{"Use Default Depth Bias", true}}) {
    // Starting from the opposite value shows that GetValue wrote the result and did not just
    // return true.
    bool b = !f.value;
    ASSERT_TRUE(c->GetValue(N(f.name), b)) << f.name;
    EXPECT_EQ(b, f.value) << f.name;
  }
  // While the default bias is in use, the manual one is read-only and not serialized; switching
  // the default off makes it serializable.
  bool flag = false;
  ASSERT_TRUE(c->IsPropertyReadOnly(N("Depth Bias"), flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(c->IsPropertySerializable(N("Depth Bias"), flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(c->SetValue(N("Use Default Depth Bias"), false));
  ASSERT_TRUE(c->IsPropertySerializable(N("Depth Bias"), flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(c->IsPropertySerializable(N("Shadow Generator Pointer"), flag));
  EXPECT_FALSE(flag);
  NiFixedStringSet required;
  c->GetRequiredPropertyNames(required);
  ASSERT_EQ(required.GetSize(), 1u);
  EXPECT_TRUE(required.GetAt(0).Equals("Scene Root Pointer"));
}

TEST_F(ShadowGeneratorComponentTest, AMissingOrWrongSceneRootIsReportedOnEveryUpdate) {
  Held<NiGeneralEntity> bare = new NiGeneralEntity(N("Bare"), NiUniqueID{}, 1);
  Held<NiShadowGeneratorComponent> c = new NiShadowGeneratorComponent;
  // The false argument lets the component on although nothing here supplies the scene root it
  // requires; Update then finds the gap.
  bare->AddComponent(c, false);
  KeptErrors errors;
  bare->Update(nullptr, 0.0f, &errors, nullptr);
  // The failure does not silence later updates: this one looks again and adds a second report.
  bare->Update(nullptr, 0.0f, &errors, nullptr);
  ASSERT_EQ(errors.reports.size(), 2u);
  EXPECT_EQ(errors.reports[0].message, "Scene Root Pointer not found.");
  EXPECT_EQ(errors.reports[0].entity, "Bare");
  EXPECT_EQ(errors.reports[0].property, "Scene Root Pointer");
  // A node is a scene object but no light, so the property is found and its type is refused.
  Lit lit(new NiNode);
  lit.entity->Update(nullptr, 0.0f, &errors, nullptr);
  ASSERT_EQ(errors.reports.size(), 3u);
  EXPECT_EQ(errors.reports[2].message, "Scene Root Pointer not an NiDynamicEffect.");
  // A scene not loaded yet is no error.
  lit.source->SetRoot(nullptr);
  // The property exists here and holds null, unlike in the bare entity, where it is absent, so the
  // count stays at three.
  lit.entity->Update(nullptr, 0.0f, &errors, nullptr);
  EXPECT_EQ(errors.reports.size(), 3u);
}

TEST_F(ShadowGeneratorComponentTest, BuildsAGeneratorWithItsSettingsAndDropsItWhenTheRulesChange) {
  NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
  Lit lit(light);
  // With no manager the update builds nothing, yet the component stays ready and the same call
  // succeeds after Initialize.
  lit.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  EXPECT_EQ(lit.shadow->GetShadowGenerator(), nullptr);  // no shadow manager yet
  ASSERT_TRUE(NiShadowManager::Initialize());
  ASSERT_TRUE(lit.shadow->SetValue(N("Static Shadows"), true));
  ASSERT_TRUE(lit.shadow->SetValue(N("Size Hint"), uint16_t(512)));
  lit.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  NiShadowGenerator* g = lit.shadow->GetShadowGenerator();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(light->GetShadowGenerator(), g);
  EXPECT_TRUE(g->GetStatic());
  EXPECT_EQ(g->GetSizeHint(), 512);
  ASSERT_NE(g->GetShadowTechnique(), nullptr);
  EXPECT_TRUE(g->GetShadowTechnique()->GetName().Equals("NiStandardShadowTechnique"));
  EXPECT_EQ(g->GetDepthBias(),
            g->GetShadowTechnique()->GetDefaultDepthBias(0, NiShadowTechnique::DIRECTIONAL));
  NiObject* pointer = nullptr;
  ASSERT_TRUE(lit.shadow->GetValue(N("Shadow Generator Pointer"), pointer));
  EXPECT_EQ(pointer, g);
  ASSERT_EQ(NiShadowManager::GetShadowManager()->GetShadowGenerators().size(), 1u);

  // A manual bias is used once the default is off.
  ASSERT_TRUE(lit.shadow->SetValue(N("Use Default Depth Bias"), false));
  ASSERT_TRUE(lit.shadow->SetValue(N("Depth Bias"), 0.25f));
  lit.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  // The pointer is unchanged: a new bias is written to the existing generator on update.
  EXPECT_EQ(lit.shadow->GetShadowGenerator(), g);
  EXPECT_EQ(g->GetDepthBias(), 0.25f);

  // A new size hint makes a new generator.
  ASSERT_TRUE(lit.shadow->SetValue(N("Size Hint"), uint16_t(256)));
  // Setting the hint drops the generator at once, before an update, and detaches it from the
  // light. From here on g must not be used; the checks below fetch the generator afresh.
  EXPECT_EQ(lit.shadow->GetShadowGenerator(), nullptr);
  EXPECT_EQ(light->GetShadowGenerator(), nullptr);
  lit.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  ASSERT_NE(lit.shadow->GetShadowGenerator(), nullptr);
  EXPECT_EQ(lit.shadow->GetShadowGenerator()->GetSizeHint(), 256);

  // Casting off destroys it and the next update makes none.
  ASSERT_TRUE(lit.shadow->SetValue(N("Cast Shadows"), false));
  lit.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  EXPECT_EQ(lit.shadow->GetShadowGenerator(), nullptr);
  EXPECT_TRUE(NiShadowManager::GetShadowManager()->GetShadowGenerators().empty());
}

TEST_F(ShadowGeneratorComponentTest, ExclusionListsTrimAndWaitForScenesStillLoading) {
  ASSERT_TRUE(NiShadowManager::Initialize());
  NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
  Lit lit(light);
  NiPointer<NiNode> crateRoot = new NiNode;
  Lit crate(crateRoot.Get(), "Crate");
  Lit later(nullptr, "Later");
  // Starting non-null shows that reading index 7 of an empty list succeeds and writes null.
  NiEntityInterface* got = crate.entity;
  ASSERT_TRUE(lit.shadow->GetValue(N("Unaffected Casters"), got, 7));
  EXPECT_EQ(got, nullptr);
  ASSERT_TRUE(lit.shadow->SetValue(N("Unaffected Casters"),
                                   static_cast<NiEntityInterface*>(crate.entity), 0));
  // Writing index 2 of a one-entry list grows it to three and leaves a null at index 1.
  ASSERT_TRUE(lit.shadow->SetValue(N("Unaffected Casters"),
                                   static_cast<NiEntityInterface*>(later.entity), 2));
  uint32_t count = 0;
  ASSERT_TRUE(lit.shadow->GetElementCount(N("Unaffected Casters"), count));
  EXPECT_EQ(count, 3u);
  lit.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  NiShadowGenerator* g = lit.shadow->GetShadowGenerator();
  ASSERT_NE(g, nullptr);
  // Of the three entries only the crate has a scene: the gap is skipped and the later entity
  // waits. The changed flag stays set while one waits, which lets the next update look again.
  ASSERT_EQ(g->GetUnaffectedCasterNodeList().size(), 1u);
  EXPECT_TRUE(lit.shadow->GetFlags() & NiShadowGeneratorComponent::CASTERS_CHANGED);
  // The late scene arrives and the next update takes it without a change.
  NiPointer<NiNode> laterRoot = new NiNode;
  later.source->SetRoot(laterRoot);
  lit.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  EXPECT_EQ(g->GetUnaffectedCasterNodeList().size(), 2u);
  EXPECT_FALSE(lit.shadow->GetFlags() & NiShadowGeneratorComponent::CASTERS_CHANGED);
  // Nulling the last entry shortens the list.
  ASSERT_TRUE(
      lit.shadow->SetValue(N("Unaffected Casters"), static_cast<NiEntityInterface*>(nullptr), 2));
  // The list was crate, null, later. With index 2 nulled, both trailing nulls go and one entry is
  // left.
  ASSERT_TRUE(lit.shadow->GetElementCount(N("Unaffected Casters"), count));
  EXPECT_EQ(count, 1u);
  bool changed = false;
  ASSERT_TRUE(lit.shadow->SetElementCount(N("Unaffected Casters"), 0, changed));
  EXPECT_TRUE(changed);
  ASSERT_TRUE(lit.shadow->GetElementCount(N("Unaffected Casters"), count));
  EXPECT_EQ(count, 0u);
}

TEST_F(ShadowGeneratorComponentTest, AnInheritingCloneFollowsItsMasterSettingBySetting) {
  Held<NiShadowGeneratorComponent> master = new NiShadowGeneratorComponent;
  Held<NiEntityComponentInterface> clone = master->Clone(true);
  bool flag = true;
  ASSERT_TRUE(clone->IsPropertySerializable(N("Cast Shadows"), flag));
  EXPECT_FALSE(flag);
  // Setting the value it already has leaves it inherited.
  ASSERT_TRUE(clone->SetValue(N("Cast Shadows"), true));
  ASSERT_TRUE(clone->IsPropertyUnique(N("Cast Shadows"), flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(master->SetValue(N("Static Shadows"), true));
  ASSERT_TRUE(clone->GetValue(N("Static Shadows"), flag));
  EXPECT_TRUE(flag);
  // A value unlike the master's becomes the clone's own, which makes it resettable; the reset lets
  // the master's true show again.
  ASSERT_TRUE(clone->SetValue(N("Static Shadows"), false));
  ASSERT_TRUE(clone->CanResetProperty(N("Static Shadows"), flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(clone->ResetProperty(N("Static Shadows")));
  ASSERT_TRUE(clone->GetValue(N("Static Shadows"), flag));
  EXPECT_TRUE(flag);
  // Dropping the master keeps every inherited value as its own.
  clone->SetMasterComponent(nullptr);
  ASSERT_TRUE(master->SetValue(N("Static Shadows"), false));
  // False is the default and by now the master's value too, so true can only be the copy taken
  // when the master was dropped.
  ASSERT_TRUE(clone->GetValue(N("Static Shadows"), flag));
  EXPECT_TRUE(flag);
}

}  // namespace
