/*
 * Checks the light component both on its own and inside an entity, where an entity update turns
 * its stored properties into an engine light. The tests write properties by name, run Update on
 * the owning entity, then inspect the light that GetLight returns. Property writes alone do not
 * build a light, so each check on a built light follows an update. Affected scenes come from
 * separate entities whose root can be supplied late, which shows what the component finishes at
 * once and what it leaves for a later update.
 */
#include <gtest/gtest.h>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_node.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_light_component.h"
#include "engine/entity/ni_transformation_component.h"
#include "tests/engine/entity/entity_fixture.h"
#include "tests/engine/entity/root_source.h"

namespace {

using LightComponentTest = EntityTest;

NiFixedString N(const char* text) { return NiFixedString(text); }

// An entity with a transformation and a light, the pair needed for an update that can place the
// light. The fixture keeps its own handles to both components so that tests can set properties
// directly.
struct LitEntity {
  Held<NiGeneralEntity> entity;
  Held<NiTransformationComponent> place;
  Held<NiLightComponent> light;
  LitEntity() {
    entity = new NiGeneralEntity(N("Lamp"), NiUniqueID{}, 2);
    place = new NiTransformationComponent;
    light = new NiLightComponent;
    entity->AddComponent(place, false);
    entity->AddComponent(light, false);
  }
};

// An entity that exposes the given object as its scene root. A null root stands for a scene that
// has not loaded; source stays reachable so that a test can supply the root later.
struct Scene {
  Held<NiGeneralEntity> entity;
  Held<RootSource> source;
  explicit Scene(NiObject* root) {
    entity = new NiGeneralEntity(N("Scene"), NiUniqueID{}, 1);
    source = new RootSource(root);
    entity->AddComponent(source, false);
  }
};

TEST_F(LightComponentTest, ANewLightIsAWhiteSpotWithItsDefaultCone) {
  Held<NiLightComponent> c = new NiLightComponent;
  NiFixedString type;
  ASSERT_TRUE(c->GetValue(N("Light Type"), type));
  EXPECT_TRUE(type.Equals("Spot"));
  struct F {
    const char* name;
    float value;
  };
  for (const F& f :
       {F{"Spot Angle (Outer)", 22.5f}, F{"Spot Angle (Inner)", 21.5f}, F{"Spot Exponent", 1.0f},
        F{"Dimmer", 1.0f}, F{"Attenuation (Constant)", 1.0f}, F{"Attenuation (Linear)", 0.0f}}) {
    // Starts at a value that no row expects, so a getter that returns true without writing fails
    // even for the row that expects 0.
    float v = -1;
    ASSERT_TRUE(c->GetValue(N(f.name), v)) << f.name;
    EXPECT_EQ(v, f.value) << f.name;
  }
  NiColor color{};
  ASSERT_TRUE(c->GetValue(N("Color (Diffuse)"), color));
  EXPECT_EQ(color, (NiColor{1, 1, 1}));
  ASSERT_TRUE(c->GetValue(N("Color (Ambient)"), color));
  EXPECT_EQ(color, (NiColor{0, 0, 0}));
  // Starts non-zero so that the zero result must have been written. With no update run, no
  // rotation has supplied a direction yet.
  NiPoint3 direction(1, 1, 1);
  ASSERT_TRUE(c->GetValue(N("Direction"), direction));
  EXPECT_EQ(direction, NiPoint3(0, 0, 0));
  NiFixedStringSet names;
  c->GetPropertyNames(names);
  ASSERT_EQ(names.GetSize(), 14u);
  uint32_t serializable = 0;
  for (uint32_t i = 0; i < names.GetSize(); ++i) {
    bool flag = false;
    ASSERT_TRUE(c->IsPropertySerializable(names.GetAt(i), flag));
    // Adds 1 for each name whose flag is true, so 12 of the 14 listed properties are serializable
    // and two are not.
    serializable += flag;
  }
  EXPECT_EQ(serializable, 12u);
  ASSERT_TRUE(c->GetSemanticType(N("Light Type"), type));
  EXPECT_TRUE(type.Equals("Light Type"));
  // The type is matched exactly.
  EXPECT_FALSE(c->SetValue(N("Light Type"), N("spot")));
  // "Spot Angle" sets the outer cone and opens the inner one.
  ASSERT_TRUE(c->SetValue(N("Spot Angle"), 30.0f));
  float v = 0;
  ASSERT_TRUE(c->GetValue(N("Spot Angle (Outer)"), v));
  EXPECT_EQ(v, 30.0f);
  ASSERT_TRUE(c->GetValue(N("Spot Angle (Inner)"), v));
  EXPECT_EQ(v, 0.0f);
  // "Spot Angle" can be written but not read back; its effect shows only through the outer and
  // inner names.
  EXPECT_FALSE(c->GetValue(N("Spot Angle"), v));
}

TEST_F(LightComponentTest, BuildsItsLightPlacesItAndChangesItsRevisionOnlyOnChange) {
  LitEntity lamp;
  NiMatrix3 turned;
  turned.MakeZRotation(1.0f);
  ASSERT_TRUE(lamp.place->SetValue(N("Translation"), NiPoint3(4, 5, 6)));
  ASSERT_TRUE(lamp.place->SetValue(N("Rotation"), turned));
  ASSERT_TRUE(lamp.light->SetValue(N("Light Type"), N("Directional")));
  ASSERT_TRUE(lamp.light->SetValue(N("Dimmer"), 0.5f));
  // The first update builds the light from the stored type and dimmer and places it from the
  // transformation.
  lamp.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  NiLight* light = lamp.light->GetLight();
  ASSERT_NE(NiDynamicCast<NiDirectionalLight>(light), nullptr);
  EXPECT_EQ(light->GetDimmer(), 0.5f);
  EXPECT_EQ(light->GetWorldTranslate(), NiPoint3(4, 5, 6));
  NiPoint3 direction;
  ASSERT_TRUE(lamp.light->GetValue(N("Direction"), direction));
  // The direction is the first column of the world rotation, so the turn about Z must show up here
  // rather than the zero of a new component.
  EXPECT_EQ(direction, turned.GetColumn(0));
  NiObject* root = nullptr;
  ASSERT_TRUE(lamp.light->GetValue(N("Scene Root Pointer"), root));
  EXPECT_EQ(root, light);
  // Taken after the first update, so building and placing the light are already counted in this
  // value.
  const uint32_t revision = light->GetRevisionID();
  // Writing 0.5 over 0.5 must leave the revision alone, even with an update after it.
  ASSERT_TRUE(lamp.light->SetValue(N("Dimmer"), 0.5f));
  lamp.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  EXPECT_EQ(light->GetRevisionID(), revision);
  ASSERT_TRUE(lamp.light->SetValue(N("Dimmer"), 0.25f));
  lamp.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  EXPECT_NE(light->GetRevisionID(), revision);
  // A new type drops the light; the next update builds one of that type.
  ASSERT_TRUE(lamp.light->SetValue(N("Light Type"), N("Spot")));
  EXPECT_EQ(lamp.light->GetLight(), nullptr);
  lamp.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  // The light is fetched again because the earlier pointer belongs to the dropped light. Cone and
  // dimmer come from the component's stored values: 22.5 is the untouched default and 0.25 the
  // last value written.
  auto* spot = NiDynamicCast<NiSpotLight>(lamp.light->GetLight());
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->GetSpotAngle(), 22.5f);
  EXPECT_EQ(spot->GetDimmer(), 0.25f);
}

TEST_F(LightComponentTest, AnUnknownTypeIsRefusedAndANewTypeRebuildsTheLight) {
  Held<NiGeneralEntity> e = new NiGeneralEntity(N("Lamp"), NiUniqueID{}, 1);
  Held<NiLightComponent> c = new NiLightComponent;
  e->AddComponent(c, false);
  // The refused name leaves the default type in place, which is why the update below still builds
  // a spot light.
  ASSERT_FALSE(c->SetValue(N("Light Type"), N("Neon")));
  KeptErrors errors;
  e->Update(nullptr, 0.0f, &errors, nullptr);
  // No transformation: three reports per update.
  ASSERT_EQ(errors.reports.size(), 3u);
  EXPECT_EQ(errors.reports[0].message, "Translation property not found.");
  EXPECT_EQ(errors.reports[0].entity, "Lamp");
  // The missing transformation is reported but does not stop the light from being built.
  EXPECT_NE(NiDynamicCast<NiSpotLight>(c->GetLight()), nullptr);
  ASSERT_TRUE(c->SetValue(N("Light Type"), N("Point")));
  e->Update(nullptr, 0.0f, &errors, nullptr);
  EXPECT_NE(NiDynamicCast<NiPointLight>(c->GetLight()), nullptr);
}

TEST_F(LightComponentTest, AffectedEntitiesTrimAndAttachScenesThatArriveLate) {
  LitEntity lamp;
  NiPointer<NiNode> ground = new NiNode;
  Scene loaded(ground.Get());
  Scene later(nullptr);
  // Writing index 3 of an empty list grows it to 4 entries, with 0 to 2 left empty. Clearing index
  // 3 then leaves nothing but empty entries at the end, so the count falls from 4 to 0.
  ASSERT_TRUE(lamp.light->SetValue(N("Affected Entities"),
                                   static_cast<NiEntityInterface*>(later.entity), 3));
  uint32_t count = 0;
  ASSERT_TRUE(lamp.light->GetElementCount(N("Affected Entities"), count));
  EXPECT_EQ(count, 4u);
  ASSERT_TRUE(
      lamp.light->SetValue(N("Affected Entities"), static_cast<NiEntityInterface*>(nullptr), 3));
  ASSERT_TRUE(lamp.light->GetElementCount(N("Affected Entities"), count));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(lamp.light->SetValue(N("Affected Entities"),
                                   static_cast<NiEntityInterface*>(loaded.entity), 0));
  ASSERT_TRUE(lamp.light->SetValue(N("Affected Entities"),
                                   static_cast<NiEntityInterface*>(later.entity), 1));
  lamp.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  NiLight* light = lamp.light->GetLight();
  ASSERT_EQ(light->GetAffectedNodeList().size(), 1u);
  // The flag stays set while an entry still has no scene root, so a later update tries again. Here
  // the entry for ground is attached and the one for later is waiting.
  EXPECT_TRUE(lamp.light->GetFlags() & NiLightComponent::AFFECTED_CHANGED);
  NiPointer<NiNode> late = new NiNode;
  later.source->SetRoot(late);
  lamp.entity->Update(nullptr, 0.0f, nullptr, nullptr);
  EXPECT_EQ(light->GetAffectedNodeList().size(), 2u);
  EXPECT_FALSE(lamp.light->GetFlags() & NiLightComponent::AFFECTED_CHANGED);
  // Emptying an entry detaches its scene at once.
  ASSERT_TRUE(
      lamp.light->SetValue(N("Affected Entities"), static_cast<NiEntityInterface*>(nullptr), 0));
  // No update runs between clearing the entry and this check. Entry 1 keeps its index although
  // entry 0 is now empty, as the clone's read of index 1 shows.
  ASSERT_EQ(light->GetAffectedNodeList().size(), 1u);
  EXPECT_EQ(light->GetAffectedNodeList()[0], late.Get());
  // A clone copies the list but builds its own light.
  Held<NiEntityComponentInterface> clone = lamp.light->Clone(false);
  NiEntityInterface* entry = nullptr;
  ASSERT_TRUE(clone->GetValue(N("Affected Entities"), entry, 1));
  EXPECT_EQ(entry, later.entity.Get());
  // Starts at the original's light, so the null result proves that the clone wrote its own answer
  // and does not share that light.
  NiObject* root = light;
  ASSERT_TRUE(clone->GetValue(N("Scene Root Pointer"), root));
  EXPECT_EQ(root, nullptr);
}

}  // namespace
