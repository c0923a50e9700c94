/*
 * Checks the two components that give an entity its translation, rotation and scale: one stores
 * the values, the other may take each from a source entity. Reads go by property name; the
 * follower asks its source at the time of the read, so plain following needs no Update. Following
 * an attachment point does: Update looks up the named node under the source's scene root and keeps
 * it, and later reads take that node's world transform. Changing the name or the source discards
 * the outcome of the look-up. The entity's checks on adding and removing components are tried here
 * too.
 */
#include <gtest/gtest.h>

#include "engine/core/ni_node.h"
#include "engine/entity/ni_general_component.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_inherited_transformation_component.h"
#include "engine/entity/ni_transformation_component.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

using TransformationTest = EntityTest;

// Makes a rotation about Z. Equal angles give equal matrices, so a value read back can be compared
// with a second call using the same angle.
NiMatrix3 Turned(float angle) {
  NiMatrix3 m;
  m.MakeZRotation(angle);
  return m;
}

TEST_F(TransformationTest, AFreshComponentListsItsThreeNamesWithTheirMetadata) {
  Held<NiTransformationComponent> t = new NiTransformationComponent;
  NiFixedStringSet names;
  t->GetPropertyNames(names);
  ASSERT_EQ(names.GetSize(), 3u);
  struct Row {
    const char* name;
    const char* type;
    const char* description;
  };
  // Kept in the order of GetPropertyNames, because index i picks both the row and the name.
  const Row rows[] = {{"Translation", "Point3", "The world-space position of the entity."},
                      {"Rotation", "Matrix3", "The world-space orientation of the entity."},
                      {"Scale", "Float", "The world-space scale of the entity."}};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_TRUE(names.GetAt(i).Equals(rows[i].name));
    NiFixedString text;
    bool flag = true;
    uint32_t count = 0;
    ASSERT_TRUE(t->GetPrimitiveType(NiFixedString(rows[i].name), text));
    EXPECT_TRUE(text.Equals(rows[i].type));
    ASSERT_TRUE(t->GetSemanticType(NiFixedString(rows[i].name), text));
    EXPECT_TRUE(text.Equals(rows[i].type));
    ASSERT_TRUE(t->GetDescription(NiFixedString(rows[i].name), text));
    EXPECT_TRUE(text.Equals(rows[i].description));
    ASSERT_TRUE(t->GetCategory(NiFixedString(rows[i].name), text));
    EXPECT_TRUE(text.Equals("Transformation"));
    ASSERT_TRUE(t->IsPropertySerializable(NiFixedString(rows[i].name), flag));
    EXPECT_TRUE(flag);
    // The flag is true from the check before, so false here was written by the call.
    ASSERT_TRUE(t->IsPropertyInheritable(NiFixedString(rows[i].name), flag));
    EXPECT_FALSE(flag);
    ASSERT_TRUE(t->GetElementCount(NiFixedString(rows[i].name), count));
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(t->SetDescription(NiFixedString(rows[i].name), NiFixedString("x")));
  }
  // The start values differ from the expected ones, so that a read which wrote nothing would fail.
  NiPoint3 p(9, 9, 9);
  float s = 0;
  ASSERT_TRUE(t->GetValue(NiFixedString("Translation"), p));
  EXPECT_EQ(p, NiPoint3(0, 0, 0));
  ASSERT_TRUE(t->GetValue(NiFixedString("Scale"), s));
  EXPECT_EQ(s, 1.0f);
  EXPECT_FALSE(t->SetName(NiFixedString("Other")));
  EXPECT_FALSE(t->SetTemplateID(NiUniqueID{}));
  EXPECT_EQ(t->GetTemplateID(), NiTransformationComponent::ms_kTemplateID);
  EXPECT_EQ(t->GetTemplateID().m_aucValue[0], 0x70);
  EXPECT_EQ(t->GetTemplateID().m_aucValue[15], 0xF2);
}

TEST_F(TransformationTest, TheWrongTypeOrIndexLeavesTheValueUntouched) {
  Held<NiTransformationComponent> t = new NiTransformationComponent;
  NiPoint3 p(7, 7, 7);
  float s = 5.0f;
  // Each property has one type and a single element, so a point read from Scale and a read at
  // index 1 are both refused, and the caller's variables keep their 7s and 5.
  EXPECT_FALSE(t->GetValue(NiFixedString("Scale"), p));
  EXPECT_EQ(p, NiPoint3(7, 7, 7));
  EXPECT_FALSE(t->GetValue(NiFixedString("Scale"), s, 1));
  EXPECT_EQ(s, 5.0f);
  EXPECT_FALSE(t->GetValue(NiFixedString("Nothing"), s));
  // A negative scale is kept as written.
  ASSERT_TRUE(t->SetValue(NiFixedString("Scale"), -2.0f));
  ASSERT_TRUE(t->GetValue(NiFixedString("Scale"), s));
  EXPECT_EQ(s, -2.0f);
}

TEST_F(TransformationTest, CloneCopiesTheValuesWhateverTheFlag) {
  Held<NiTransformationComponent> t = new NiTransformationComponent;
  t->SetValue(NiFixedString("Translation"), NiPoint3(1, 2, 3));
  // The three properties are not inheritable, so even an inheriting clone gets copies and no
  // master.
  for (bool inherit : {false, true}) {
    Held<NiEntityComponentInterface> c = t->Clone(inherit);
    NiPoint3 p;
    ASSERT_TRUE(c->GetValue(NiFixedString("Translation"), p));
    EXPECT_EQ(p, NiPoint3(1, 2, 3));
    EXPECT_EQ(c->GetMasterComponent(), nullptr);
  }
}

// A component that needs "Translation" from its entity.
class Needy : public NiEntityObject<NiEntityComponentInterface> {
 public:
  NiFixedString GetClassName() override { return "Needy"; }
  NiUniqueID GetTemplateID() override { return NiUniqueID{1}; }
  bool SetTemplateID(const NiUniqueID&) override { return false; }
  NiFixedString GetName() override { return "Needy"; }
  bool SetName(const NiFixedString&) override { return false; }
  void Update(NiEntityPropertyInterface*, float, NiEntityErrorReporter*, NiAssetManager*) override {
    ++updates;
  }
  void GatherVisible(NiEntityRenderingContext*, NiEntityErrorReporter*) override { ++gathers; }
  // Needy lists no property names and answers false to questions about any, so it cannot clash
  // with another component's names and only its requirement decides whether it can be attached.
  void GetPropertyNames(NiFixedStringSet&) override {}
  bool CanResetProperty(const NiFixedString&, bool&) override { return false; }
  bool ResetProperty(const NiFixedString&) override { return false; }
  bool MakePropertyUnique(const NiFixedString&, bool&) override { return false; }
  bool GetDisplayName(const NiFixedString&, NiFixedString&) override { return false; }
  bool SetDisplayName(const NiFixedString&, const NiFixedString&) override { return false; }
  bool GetPrimitiveType(const NiFixedString&, NiFixedString&) override { return false; }
  bool SetPrimitiveType(const NiFixedString&, const NiFixedString&) override { return false; }
  bool GetSemanticType(const NiFixedString&, NiFixedString&) override { return false; }
  bool SetSemanticType(const NiFixedString&, const NiFixedString&) override { return false; }
  bool GetDescription(const NiFixedString&, NiFixedString&) override { return false; }
  bool SetDescription(const NiFixedString&, const NiFixedString&) override { return false; }
  bool GetCategory(const NiFixedString&, NiFixedString&) override { return false; }
  bool IsPropertyReadOnly(const NiFixedString&, bool&) override { return false; }
  bool IsPropertyUnique(const NiFixedString&, bool&) override { return false; }
  bool IsPropertyInheritable(const NiFixedString&, bool&) override { return false; }
  bool IsAssetPath(const NiFixedString&, uint32_t, bool&) override { return false; }
  bool GetElementCount(const NiFixedString&, uint32_t&) override { return false; }
  bool SetElementCount(const NiFixedString&, uint32_t, bool&) override { return false; }
  bool IsCollection(const NiFixedString&, bool&) override { return false; }
  NiEntityComponentInterface* Clone(bool) override { return new Needy; }
  NiEntityComponentInterface* GetMasterComponent() override { return nullptr; }
  void SetMasterComponent(NiEntityComponentInterface*) override {}
  // AddComponent looks for a supplier of these names, and RemoveComponent refuses to take the
  // supplier away.
  void GetRequiredPropertyNames(NiFixedStringSet& names) override {
    names.Add(NiFixedString("Translation"));
  }
  int updates = 0;
  int gathers = 0;
};

TEST_F(TransformationTest, AttachAndDetachChecksFollowTheNamesAndTheRequirements) {
  Held<NiGeneralEntity> entity = new NiGeneralEntity;
  Held<Needy> needy = new Needy;
  EXPECT_FALSE(entity->AddComponent(needy));  // nothing supplies "Translation" yet
  Held<NiTransformationComponent> t = new NiTransformationComponent;
  ASSERT_TRUE(entity->AddComponent(t));
  EXPECT_FALSE(entity->AddComponent(t));  // its names are there already
  Held<NiInheritedTransformationComponent> other = new NiInheritedTransformationComponent;
  EXPECT_FALSE(entity->AddComponent(other));  // "Translation" twice
  // The component refused at the start is accepted now that t supplies the name.
  ASSERT_TRUE(entity->AddComponent(needy));
  EXPECT_FALSE(entity->RemoveComponent(t));  // needed
  EXPECT_EQ(entity->GetComponentCount(), 2u);
  // False skips the requirement check, so t goes although Needy still wants it. It does not make
  // an absent component removable: the same call then fails.
  EXPECT_TRUE(entity->RemoveComponent(t, false));
  EXPECT_EQ(entity->GetComponentCount(), 1u);
  EXPECT_FALSE(entity->RemoveComponent(t, false));  // not a member any more
}

TEST_F(TransformationTest, AFreshInheritedComponentWithoutASourceReadsItsOwnDefaults) {
  Held<NiInheritedTransformationComponent> c = new NiInheritedTransformationComponent;
  NiPoint3 p(5, 5, 5);
  NiMatrix3 m = Turned(1.0f);
  float s = 0;
  bool flag = false;
  ASSERT_TRUE(c->GetValue(NiFixedString("Translation"), p));
  ASSERT_TRUE(c->GetValue(NiFixedString("Rotation"), m));
  ASSERT_TRUE(c->GetValue(NiFixedString("Scale"), s));
  EXPECT_EQ(p, NiPoint3(0, 0, 0));
  EXPECT_EQ(m, NiMatrix3());
  EXPECT_EQ(s, 1.0f);
  for (const char* name : {"Inherit Translation", "Inherit Rotation", "Inherit Scale"}) {
    ASSERT_TRUE(c->GetValue(NiFixedString(name), flag));
    EXPECT_TRUE(flag) << name;
  }
  // Following a source makes the part read-only, so it is not stored.
  EXPECT_FALSE(c->SetValue(NiFixedString("Translation"), NiPoint3(1, 1, 1)));
  // The inherit flag alone decides this: no source is set, yet the part is read-only, refuses
  // values and is left out of what is serialized.
  ASSERT_TRUE(c->IsPropertyReadOnly(NiFixedString("Translation"), flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(c->IsPropertySerializable(NiFixedString("Translation"), flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(c->IsAnimated());
  NiFixedStringSet names;
  c->GetPropertyNames(names);
  // Three values, three inherit flags, the source entity and the attachment point name make eight.
  EXPECT_EQ(names.GetSize(), 8u);
  EXPECT_TRUE(names.GetAt(7).Equals("Attachment Point Name"));
}

// Entities as tables: a source with a transformation, a follower with an
// inherited one.
struct Pair {
  // The member initializers run before the constructor body, so all four objects exist when it
  // wires them together.
  Held<NiGeneralEntity> source = new NiGeneralEntity;
  Held<NiTransformationComponent> place = new NiTransformationComponent;
  Held<NiGeneralEntity> follower = new NiGeneralEntity;
  Held<NiInheritedTransformationComponent> follow = new NiInheritedTransformationComponent;
  Pair() {
    source->AddComponent(place);
    follower->AddComponent(follow);
    // The cast fixes the pointer type and with it the SetValue overload.
    follow->SetValue(NiFixedString("Source Entity"), static_cast<NiEntityInterface*>(source));
  }
};

TEST_F(TransformationTest, WithASourceAndNoAttachmentTheFollowerReadsTheSourcesOwnValues) {
  Pair pair;
  pair.place->SetValue(NiFixedString("Translation"), NiPoint3(4, 5, 6));
  pair.place->SetValue(NiFixedString("Rotation"), Turned(0.5f));
  pair.place->SetValue(NiFixedString("Scale"), 2.0f);
  NiPoint3 p;
  NiMatrix3 m;
  float s = 0;
  // No Update was called: the follower fetches each part from its source when read, and so sees
  // (4, 5, 6).
  ASSERT_TRUE(pair.follower->GetValue(NiFixedString("Translation"), p));
  ASSERT_TRUE(pair.follower->GetValue(NiFixedString("Rotation"), m));
  ASSERT_TRUE(pair.follower->GetValue(NiFixedString("Scale"), s));
  EXPECT_EQ(p, NiPoint3(4, 5, 6));
  EXPECT_EQ(m, Turned(0.5f));
  EXPECT_EQ(s, 2.0f);
  // Letting go of the rotation keeps the one it had, then stays put.
  ASSERT_TRUE(pair.follow->SetValue(NiFixedString("Inherit Rotation"), false));
  pair.place->SetValue(NiFixedString("Rotation"), Turned(1.5f));
  ASSERT_TRUE(pair.follower->GetValue(NiFixedString("Rotation"), m));
  EXPECT_EQ(m, Turned(0.5f));
  ASSERT_TRUE(pair.follow->SetValue(NiFixedString("Rotation"), Turned(2.0f)));
  ASSERT_TRUE(pair.follower->GetValue(NiFixedString("Rotation"), m));
  EXPECT_EQ(m, Turned(2.0f));
}

TEST_F(TransformationTest, TwoEntitiesFollowingEachOtherReadTheirOwnFields) {
  Held<NiGeneralEntity> a = new NiGeneralEntity, b = new NiGeneralEntity;
  Held<NiInheritedTransformationComponent> ca = new NiInheritedTransformationComponent;
  Held<NiInheritedTransformationComponent> cb = new NiInheritedTransformationComponent;
  a->AddComponent(ca);
  b->AddComponent(cb);
  ca->SetValue(NiFixedString("Source Entity"), static_cast<NiEntityInterface*>(b));
  cb->SetValue(NiFixedString("Source Entity"), static_cast<NiEntityInterface*>(a));
  // Reading a asks b, which asks a again. The chain has to end there and fall back on a
  // component's own field, which is still the origin and replaces the ones in p.
  NiPoint3 p(1, 1, 1);
  ASSERT_TRUE(a->GetValue(NiFixedString("Translation"), p));
  EXPECT_EQ(p, NiPoint3(0, 0, 0));
}

// The source's scene as a "Scene Root Pointer" its general component holds.
NiNode* Scene() {
  auto* root = new NiNode;
  root->SetName("root");
  root->SetTranslate(NiPoint3(10, 0, 0));
  auto* hand = new NiNode;
  hand->SetName("hand");
  hand->SetTranslate(NiPoint3(0, 3, 0));
  hand->SetScale(0.5f);
  root->AttachChild(hand);
  root->Update(0.0f);
  return root;
}

// What following a given name should yield: the world position, the scale and the number of errors
// after two updates.
struct AttachmentCase {
  const char* attachment;
  NiPoint3 expected;
  float scale;
  size_t reports;
};

TEST_F(TransformationTest, AnAttachmentPointIsFollowedInWorldSpaceOrTheRootWhenMissing) {
  // The first name exists, so the child's world values are expected without a report. The second
  // does not, so the root's own (10, 0, 0) and scale 1 serve instead, with one report.
  const AttachmentCase cases[] = {{"hand", NiPoint3(10, 3, 0), 0.5f, 0},
                                  {"foot", NiPoint3(10, 0, 0), 1.0f, 1}};
  for (const AttachmentCase& c : cases) {
    SCOPED_TRACE(c.attachment);
    // Declared before the entities, the local scene pointer is destroyed after them.
    NiPointer<NiNode> scene = Scene();
    Pair pair;
    Held<NiGeneralComponent> holder = new NiGeneralComponent;
    // The source gets the scene through a property on a general component, which is added here
    // before it is given a value.
    holder->AddProperty(NiSceneRootPointerName(), NiSceneRootPointerName(),
                        NiEntityProperty::GetTypeName(NiEntityProperty::PT_NIOBJECTPOINTER),
                        NiEntityProperty::GetTypeName(NiEntityProperty::PT_NIOBJECTPOINTER),
                        NiFixedString());
    holder->SetValue(NiSceneRootPointerName(), static_cast<NiObject*>(scene.Get()));
    ASSERT_TRUE(pair.source->AddComponent(holder));
    pair.follower->SetName("follower");
    pair.follow->SetValue(NiFixedString("Attachment Point Name"), NiFixedString(c.attachment));
    KeptErrors errors;
    pair.follower->Update(nullptr, 0.0f, &errors, nullptr);
    pair.follower->Update(nullptr, 0.0f, &errors, nullptr);  // found once, kept
    NiPoint3 p;
    float s = 0;
    ASSERT_TRUE(pair.follower->GetValue(NiFixedString("Translation"), p));
    ASSERT_TRUE(pair.follower->GetValue(NiFixedString("Scale"), s));
    EXPECT_EQ(p, c.expected);
    EXPECT_EQ(s, c.scale);
    // Two updates yield a single report for the missing name, because the root is kept as the
    // fallback and the name is not looked up anew.
    ASSERT_EQ(errors.reports.size(), c.reports);
    if (c.reports) {
      EXPECT_EQ(errors.reports[0].message,
                "The specified attachment point was not found; the base scene root will be used "
                "instead.");
      EXPECT_EQ(errors.reports[0].description, "foot");
      EXPECT_EQ(errors.reports[0].entity, "follower");
      EXPECT_EQ(errors.reports[0].property, "Attachment Point Name");
    }
    // A new name forgets the node; the next update finds it again.
    pair.follow->SetValue(NiFixedString("Attachment Point Name"), NiFixedString("hand"));
    // In the first case the name set is the one already there, and even so the node is forgotten.
    EXPECT_EQ(pair.follow->GetAttachmentNode(), nullptr);
  }
}

TEST_F(TransformationTest, ASourceRootThatIsNoSceneObjectStopsTheLookUp) {
  Pair pair;
  // A bare NiObject is not one of the scene classes, so there is no tree in it to search.
  NiPointer<NiObject> notAScene = new NiObject;
  Held<NiGeneralComponent> holder = new NiGeneralComponent;
  holder->AddProperty(NiSceneRootPointerName(), NiFixedString(),
                      NiEntityProperty::GetTypeName(NiEntityProperty::PT_NIOBJECTPOINTER),
                      NiFixedString(), NiFixedString());
  holder->SetValue(NiSceneRootPointerName(), notAScene.Get());
  pair.source->AddComponent(holder);
  pair.follow->SetValue(NiFixedString("Attachment Point Name"), NiFixedString("hand"));
  KeptErrors errors;
  pair.follower->Update(nullptr, 0.0f, &errors, nullptr);
  // The failure is recorded in a flag and, unlike a missing name, not reported.
  EXPECT_TRUE(pair.follow->GetFlags() &
              NiInheritedTransformationComponent::ATTACHMENT_LOOKUP_FAILED);
  EXPECT_TRUE(errors.reports.empty());
  // Setting the source, here to null, clears the flag, so an old failure does not carry over to
  // the next source.
  pair.follow->SetValue(NiFixedString("Source Entity"), static_cast<NiEntityInterface*>(nullptr));
  EXPECT_FALSE(pair.follow->GetFlags() &
               NiInheritedTransformationComponent::ATTACHMENT_LOOKUP_FAILED);
}

}  // namespace
