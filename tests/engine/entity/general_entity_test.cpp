/*
 * Tests NiGeneralEntity, an ordered list of components that answers property calls by passing them
 * to the first component that knows the name. The tests cover lookup order, removal, updating and
 * gathering, and the two ways to get a master: cloning with inheritance and ReplaceMasterEntity.
 * With a master, entity and components are linked in parallel, each component to its counterpart
 * in the master entity. Components are paired by template id, so the tests that relink give each
 * one a distinct id.
 */
#include <gtest/gtest.h>

#include "engine/entity/ni_general_component.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_transformation_component.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

using GeneralEntityTest = EntityTest;

// A general component named `name` of template `id` with one float property.
NiGeneralComponent* Component(const char* name, uint8_t id, const char* property = nullptr,
                              float value = 0.0f) {
  // Returned as a bare pointer; the callers put it into a Held at once, and that keeps it alive.
  auto* c = new NiGeneralComponent;
  c->SetName(name);
  c->SetTemplateID(NiUniqueID{id});
  if (property) {
    c->AddProperty(NiFixedString(property), NiFixedString(property),
                   NiEntityProperty::GetTypeName(NiEntityProperty::PT_FLOAT), NiFixedString(),
                   NiFixedString());
    c->SetValue(NiFixedString(property), value);
  }
  return c;
}

// Joins the component names in list order, so one string comparison checks both which components
// are there and where.
std::string Order(NiEntityInterface* e) {
  std::string s;
  for (uint32_t i = 0; i < e->GetComponentCount(); ++i)
    s += e->GetComponentAt(i)->GetName().c_str();
  return s;
}

TEST_F(GeneralEntityTest, TheFirstComponentThatKnowsANameAnswersForTheEntity) {
  Held<NiGeneralEntity> e = new NiGeneralEntity;
  Held<NiTransformationComponent> first = new NiTransformationComponent;
  Held<NiTransformationComponent> second = new NiTransformationComponent;
  // The differing x values show which of the two components gave the answer.
  first->SetValue(NiFixedString("Translation"), NiPoint3(1, 0, 0));
  second->SetValue(NiFixedString("Translation"), NiPoint3(2, 0, 0));
  ASSERT_TRUE(e->AddComponent(first, false));
  ASSERT_TRUE(e->AddComponent(second, false));  // clashing names, unchecked
  NiPoint3 p;
  ASSERT_TRUE(e->GetValue(NiFixedString("Translation"), p));
  EXPECT_EQ(p, NiPoint3(1, 0, 0));
  NiFixedStringSet names;
  e->GetPropertyNames(names);
  EXPECT_EQ(names.GetSize(), 6u);  // each component's names, twice over
  ASSERT_TRUE(e->RemoveComponentAt(0, false));
  ASSERT_TRUE(e->GetValue(NiFixedString("Translation"), p));
  EXPECT_EQ(p, NiPoint3(2, 0, 0));
  // With the first component gone, the write goes to the second one; the entity stores no value
  // itself.
  ASSERT_TRUE(e->SetValue(NiFixedString("Translation"), NiPoint3(3, 0, 0)));
  ASSERT_TRUE(second->GetValue(NiFixedString("Translation"), p));
  EXPECT_EQ(p, NiPoint3(3, 0, 0));
  // An entity has no property records of its own, so a property can only be added to one of its
  // components.
  EXPECT_FALSE(e->AddProperty(NiFixedString("x"), NiFixedString(), NiFixedString(), NiFixedString(),
                              NiFixedString()));
  // An index past the end gives null or false.
  EXPECT_EQ(e->GetComponentAt(5), nullptr);
  EXPECT_FALSE(e->RemoveComponentAt(5));
}

TEST_F(GeneralEntityTest, RemovingMovesTheLastComponentIntoThePlace) {
  Held<NiGeneralEntity> e = new NiGeneralEntity;
  for (const char* n : {"A", "B", "C"}) {
    // The letter serves as name, template id and property name, so each component can be looked up
    // in all three ways.
    Held<NiGeneralComponent> c = Component(n, uint8_t(n[0]), n);
    ASSERT_TRUE(e->AddComponent(c));
  }
  EXPECT_EQ(Order(e), "ABC");
  // Taking A out of "ABC" moves C into slot 0 and gives "CB". Indices don't survive a removal, so
  // a loop that removes by index has to look at the same slot again.
  ASSERT_TRUE(e->RemoveComponent(e->GetComponentAt(0)));
  EXPECT_EQ(Order(e), "CB");
  EXPECT_NE(e->FindComponentByTemplateID(NiUniqueID{'B'}), nullptr);
  EXPECT_EQ(e->FindComponentByTemplateID(NiUniqueID{'A'}), nullptr);
  bool flag = false;
  EXPECT_TRUE(e->IsComponentProperty(NiFixedString("B"), flag));
  EXPECT_TRUE(flag);
  // Cleared so that the true left by the previous call can't be mistaken for this call's result.
  flag = false;
  EXPECT_FALSE(e->IsComponentProperty(NiFixedString("A"), flag));
  EXPECT_FALSE(flag);
  e->RemoveAllComponents();
  EXPECT_EQ(e->GetComponentCount(), 0u);
}

// Records how often it is called and which owner Update was given, in place of doing any work.
struct Counting : NiGeneralComponent {
  int updates = 0, gathers = 0;
  NiEntityPropertyInterface* owner = nullptr;
  void Update(NiEntityPropertyInterface* o, float, NiEntityErrorReporter*,
              NiAssetManager*) override {
    ++updates;
    owner = o;
  }
  void GatherVisible(NiEntityRenderingContext*, NiEntityErrorReporter*) override { ++gathers; }
};

TEST_F(GeneralEntityTest, AHiddenEntityGathersNothingButStillUpdates) {
  Held<NiGeneralEntity> e = new NiGeneralEntity;
  Held<Counting> c = new Counting;
  e->AddComponent(c);
  e->SetHidden(true);
  e->Update(nullptr, 1.0f, nullptr, nullptr);
  e->GatherVisible(nullptr, nullptr);
  EXPECT_EQ(c->updates, 1);
  EXPECT_EQ(c->gathers, 0);
  // The entity was updated with a null parent but passes itself on as the parent of its
  // components.
  EXPECT_EQ(c->owner, static_cast<NiEntityPropertyInterface*>(e.Get()));
  e->SetHidden(false);
  e->GatherVisible(nullptr, nullptr);
  EXPECT_EQ(c->gathers, 1);
}

TEST_F(GeneralEntityTest, CloningWithInheritanceMakesTheSourceTheMaster) {
  Held<NiGeneralEntity> source = new NiGeneralEntity;
  source->SetTemplateID(NiUniqueID{9});
  Held<NiGeneralComponent> c = Component("Data", 1, "Speed", 4.0f);
  source->AddComponent(c);
  source->SetHidden(true);

  Held<NiEntityInterface> empty = Held<NiGeneralEntity>(new NiGeneralEntity)->Clone("e", true);
  EXPECT_EQ(empty->GetComponentCount(), 0u);

  Held<NiEntityInterface> clone = source->Clone(NiFixedString("Copy"), true);
  EXPECT_TRUE(clone->GetName().Equals("Copy"));
  EXPECT_EQ(clone->GetMasterEntity(), static_cast<NiEntityInterface*>(source.Get()));
  EXPECT_EQ(clone->GetTemplateID(), NiUniqueID{9});
  // The clone takes over the template id but not the hidden flag.
  EXPECT_FALSE(clone->GetHidden());
  ASSERT_EQ(clone->GetComponentCount(), 1u);
  // The link is made at both levels: the cloned component has the source's component as its
  // master, which is how the value 4 is read without being copied.
  EXPECT_EQ(clone->GetComponentAt(0)->GetMasterComponent(),
            static_cast<NiEntityComponentInterface*>(c.Get()));
  float v = 0;
  bool unique = true;
  ASSERT_TRUE(clone->GetValue(NiFixedString("Speed"), v));
  EXPECT_EQ(v, 4.0f);
  ASSERT_TRUE(clone->IsPropertyUnique(NiFixedString("Speed"), unique));
  EXPECT_FALSE(unique);
  // The master's change shows through until the clone writes its own.
  c->SetValue(NiFixedString("Speed"), 5.0f);
  ASSERT_TRUE(clone->GetValue(NiFixedString("Speed"), v));
  EXPECT_EQ(v, 5.0f);

  // Without inheritance neither the entity nor its components get a master.
  Held<NiEntityInterface> copy = source->Clone(NiFixedString("Plain"), false);
  EXPECT_EQ(copy->GetMasterEntity(), nullptr);
  EXPECT_EQ(copy->GetComponentAt(0)->GetMasterComponent(), nullptr);
}

TEST_F(GeneralEntityTest, ReplacingTheMasterRelinksByTemplateAndAddsWhatIsMissing) {
  Held<NiGeneralEntity> master = new NiGeneralEntity;
  Held<NiGeneralComponent> m1 = Component("One", 1, "a", 1.0f);
  Held<NiGeneralComponent> m2 = Component("Two", 2, "b", 2.0f);
  master->AddComponent(m1);
  master->AddComponent(m2);
  Held<NiGeneralEntity> e = new NiGeneralEntity;
  // Has the template id of m1 but no properties, so "a" can only come from the master after
  // relinking. The stray has an id that the master does not know.
  Held<NiGeneralComponent> own1 = Component("One", 1);
  Held<NiGeneralComponent> stray = Component("Stray", 7, "z");
  e->AddComponent(own1);
  e->AddComponent(stray);
  // Component 1 finds its partner m1 and is linked to it, 7 has no partner and is removed, and 2
  // exists only in the master, so an instance of it is added. That turns "OneStray" into "OneTwo".
  e->ReplaceMasterEntity(master);
  EXPECT_EQ(Order(e), "OneTwo");
  EXPECT_EQ(e->GetMasterEntity(), static_cast<NiEntityInterface*>(master.Get()));
  EXPECT_EQ(own1->GetMasterComponent(), static_cast<NiEntityComponentInterface*>(m1.Get()));
  EXPECT_EQ(e->GetComponentAt(1)->GetMasterComponent(),
            static_cast<NiEntityComponentInterface*>(m2.Get()));
  float v = 0;
  ASSERT_TRUE(e->GetValue(NiFixedString("b"), v));
  EXPECT_EQ(v, 2.0f);
  // Without a master, every component keeps what it inherited as its own.
  e->ReplaceMasterEntity(nullptr);
  EXPECT_EQ(e->GetMasterEntity(), nullptr);
  bool unique = false;
  // own1 never had a record for "a"; it is unique now because the value was copied in when the
  // master went away.
  ASSERT_TRUE(e->IsPropertyUnique(NiFixedString("a"), unique));
  EXPECT_TRUE(unique);
}

}  // namespace
