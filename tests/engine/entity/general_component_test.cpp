/*
 * Exercises NiGeneralComponent, which keeps named property records whose elements can be read
 * through a typed GetValue or as raw bytes through GetBinaryValue. The earlier tests use one
 * component alone and cover defaults, matrix layout, collections and strings. The later ones link
 * a component to a master: a property is read from the master until the component writes it, and
 * from then on the component has a record of its own. A property has to be added before it can be
 * set, which is what the Add helper is for.
 */
#include <gtest/gtest.h>

#include "engine/entity/ni_general_component.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

using GeneralComponentTest = EntityTest;
using namespace NiEntityProperty;

// Uses the name as display name too, and one type name for both type arguments. A failed ASSERT in
// here only leaves the helper: the failure is recorded, but the calling test runs on.
void Add(NiGeneralComponent* c, const char* name, uint32_t type) {
  ASSERT_TRUE(c->AddProperty(NiFixedString(name), NiFixedString(name), GetTypeName(type),
                             GetTypeName(type), NiFixedString("about")));
}

TEST_F(GeneralComponentTest, EveryTypeStartsAtItsDefault) {
  Held<NiGeneralComponent> c = new NiGeneralComponent;
  // Each property is named after its type, so the reads below look it up by the type's text.
  for (uint32_t t = 0; t < TYPE_COUNT; ++t) Add(c, GetTypeText(t), t);
  // The variables start with values that differ from the defaults, so a GetValue that returned
  // true without writing anything would be noticed.
  float f = 9;
  bool b = true;
  int32_t i = 9;
  uint32_t u = 9;
  int16_t s = 9;
  uint16_t us = 9;
  NiFixedString str("x");
  NiPoint2 p2{9, 9};
  NiPoint3 p3(9, 9, 9);
  NiQuaternion q(0, 9, 9, 9);
  NiMatrix3 m;
  m.MakeZRotation(1.0f);
  NiColor rgb{9, 9, 9};
  NiColorA rgba{9, 9, 9, 9};
  // A marker that is not null and is never dereferenced; it has to be replaced by the null
  // default.
  NiObject* o = reinterpret_cast<NiObject*>(&f);
  NiEntityInterface* e = reinterpret_cast<NiEntityInterface*>(&f);
  EXPECT_TRUE(c->GetValue(NiFixedString("Float"), f) && f == 0.0f);
  EXPECT_TRUE(c->GetValue(NiFixedString("Boolean"), b) && !b);
  EXPECT_TRUE(c->GetValue(NiFixedString("Integer"), i) && i == 0);
  EXPECT_TRUE(c->GetValue(NiFixedString("Unsigned Integer"), u) && u == 0);
  EXPECT_TRUE(c->GetValue(NiFixedString("Short"), s) && s == 0);
  EXPECT_TRUE(c->GetValue(NiFixedString("Unsigned Short"), us) && us == 0);
  EXPECT_TRUE(c->GetValue(NiFixedString("String"), str) && str.Equals(""));
  EXPECT_TRUE(c->GetValue(NiFixedString("Point2"), p2) && p2.x == 0 && p2.y == 0);
  EXPECT_TRUE(c->GetValue(NiFixedString("Point3"), p3) && p3 == NiPoint3(0, 0, 0));
  EXPECT_TRUE(c->GetValue(NiFixedString("Quaternion"), q) && q == NiQuaternion(1, 0, 0, 0));
  EXPECT_TRUE(c->GetValue(NiFixedString("Matrix3"), m) && m == NiMatrix3());
  EXPECT_TRUE(c->GetValue(NiFixedString("Color (RGB)"), rgb) && rgb == (NiColor{0, 0, 0}));
  // Alpha starts at 1 while the three colours start at 0, so an untouched colour is opaque black.
  EXPECT_TRUE(c->GetValue(NiFixedString("Color (RGBA)"), rgba) && rgba == (NiColorA{0, 0, 0, 1}));
  EXPECT_TRUE(c->GetValue(NiFixedString("NiObject Pointer"), o) && o == nullptr);
  EXPECT_TRUE(c->GetValue(NiFixedString("Entity Pointer"), e) && e == nullptr);
  // Another type name holds bytes; element 0 has none yet.
  Add(c, "Blob", TYPE_COUNT);
  const void* data = &f;
  uint32_t size = 7;
  ASSERT_TRUE(c->GetBinaryValue(NiFixedString("Blob"), data, size));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  // Without stored bytes there is no float to hand out, so the typed read fails where the binary
  // read above succeeded with size 0.
  EXPECT_FALSE(c->GetValue(NiFixedString("Blob"), f));
  // The type is not consulted: a float property reads as its bytes.
  ASSERT_TRUE(c->GetBinaryValue(NiFixedString("Float"), data, size));
  EXPECT_EQ(size, 4u);
  // The name is already taken, and a second property of that name is refused.
  EXPECT_FALSE(c->AddProperty(NiFixedString("Float"), NiFixedString(), GetTypeName(0),
                              NiFixedString(), NiFixedString()));
}

TEST_F(GeneralComponentTest, AMatrixReadsBackUnchangedAndIsStoredTransposed) {
  Held<NiGeneralComponent> c = new NiGeneralComponent;
  Add(c, "M", PT_MATRIX3);
  NiMatrix3 m;
  // Nine different values, row by row from 1 to 9; a symmetric matrix would hide whether it was
  // transposed.
  float n = 1;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) m.m[r][col] = n++;
  ASSERT_TRUE(c->SetValue(NiFixedString("M"), m));
  NiMatrix3 back;
  ASSERT_TRUE(c->GetValue(NiFixedString("M"), back));
  EXPECT_EQ(back, m);
  const void* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(c->GetBinaryValue(NiFixedString("M"), data, size));
  // Nine floats of four bytes each. This has to stop the test on failure, since the loop below
  // reads nine floats.
  ASSERT_EQ(size, 36u);
  const float* f = static_cast<const float*>(data);
  // The bytes run down the columns: 1, 4, 7 are the first elements of the three rows. Whoever
  // reads the raw bytes has to swap rows and columns, as GetValue does.
  const float transposed[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(f[k], transposed[k]) << k;
}

TEST_F(GeneralComponentTest, CollectionsGrowWithGapsAndShrinkButNeverGrowByCount) {
  Held<NiGeneralComponent> c = new NiGeneralComponent;
  Add(c, "List", PT_INT);
  EXPECT_FALSE(c->SetValue(NiFixedString("List"), int32_t(5), 3));  // not a collection yet
  int32_t v = 0;
  EXPECT_FALSE(c->GetValue(NiFixedString("List"), v, 1));
  ASSERT_TRUE(c->SetCollectionFlag(NiFixedString("List"), true));
  // Writing index 3 stretches the list to 3 + 1 = 4 elements and leaves 1 and 2 unset.
  ASSERT_TRUE(c->SetValue(NiFixedString("List"), int32_t(5), 3));
  uint32_t count = 0;
  ASSERT_TRUE(c->GetElementCount(NiFixedString("List"), count));
  EXPECT_EQ(count, 4u);
  // A value the list does not hold, to show that a failed read leaves the output alone.
  v = 77;
  EXPECT_FALSE(c->GetValue(NiFixedString("List"), v, 1));  // a gap holds nothing
  EXPECT_FALSE(c->GetValue(NiFixedString("List"), v, 2));
  EXPECT_EQ(v, 77);
  ASSERT_TRUE(c->GetValue(NiFixedString("List"), v, 3));
  EXPECT_EQ(v, 5);
  bool changed = false;
  // Asking for more elements than there are succeeds but changes nothing, so the count stays 4.
  // Only a write at a higher index makes the list longer.
  ASSERT_TRUE(c->SetElementCount(NiFixedString("List"), 6, changed));
  ASSERT_TRUE(c->GetElementCount(NiFixedString("List"), count));
  EXPECT_EQ(count, 4u);
  // Cuts off indices 2 and 3, so the 5 stored at index 3 is gone.
  ASSERT_TRUE(c->SetElementCount(NiFixedString("List"), 2, changed));
  EXPECT_TRUE(changed);
  ASSERT_TRUE(c->GetElementCount(NiFixedString("List"), count));
  EXPECT_EQ(count, 2u);
  EXPECT_FALSE(c->GetValue(NiFixedString("List"), v, 3));
}

TEST_F(GeneralComponentTest, NullStringsAreElementsWithoutABuffer) {
  Held<NiGeneralComponent> c = new NiGeneralComponent;
  Add(c, "Name", PT_STRING);
  // A null string is a value like others: the read returns true and gives a string that does not
  // exist, which callers must tell apart from a failed read.
  ASSERT_TRUE(c->SetValue(NiFixedString("Name"), NiFixedString()));
  NiFixedString s("x");
  ASSERT_TRUE(c->GetValue(NiFixedString("Name"), s));
  EXPECT_FALSE(s.Exists());
  ASSERT_TRUE(c->SetValue(NiFixedString("Name"), NiFixedString("Bob")));
  ASSERT_TRUE(c->GetValue(NiFixedString("Name"), s));
  EXPECT_TRUE(s.Equals("Bob"));
  // Bytes written without their end are not read as text.
  ASSERT_TRUE(c->SetBinaryValue(NiFixedString("Name"), "abc", 3));
  EXPECT_FALSE(c->GetValue(NiFixedString("Name"), s));
}

TEST_F(GeneralComponentTest, AnInheritedPropertyIsCopiedOnWriteAndResetBringsTheMasterBack) {
  Held<NiGeneralComponent> master = new NiGeneralComponent;
  Add(master, "Speed", PT_FLOAT);
  master->SetValue(NiFixedString("Speed"), 3.0f);
  // The instance begins without records of its own and answers from the master, so nothing is
  // unique and there is nothing to reset.
  Held<NiEntityComponentInterface> instance = master->Clone(true);
  const NiFixedString speed("Speed");
  bool flag = true;
  ASSERT_TRUE(instance->IsPropertyUnique(speed, flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(instance->CanResetProperty(speed, flag));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(instance->ResetProperty(speed));
  // The definition of an inherited property belongs to the master: it can't be added again,
  // removed or made a collection here. Only its contents can be overridden.
  EXPECT_FALSE(instance->AddProperty(speed, speed, GetTypeName(0), speed, speed));
  EXPECT_FALSE(instance->RemoveProperty(speed));
  EXPECT_FALSE(instance->SetCollectionFlag(speed, true));
  ASSERT_TRUE(instance->SetValue(speed, 8.0f));
  ASSERT_TRUE(instance->IsPropertyUnique(speed, flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(instance->CanResetProperty(speed, flag));
  EXPECT_TRUE(flag);
  float v = 0;
  ASSERT_TRUE(master->GetValue(speed, v));
  EXPECT_EQ(v, 3.0f);  // the master's record is its own
  // Discards the instance's own record with 8, after which the read falls through to the master's
  // 3.
  ASSERT_TRUE(instance->ResetProperty(speed));
  ASSERT_TRUE(instance->GetValue(speed, v));
  EXPECT_EQ(v, 3.0f);
  // A description written on the instance is copied in too.
  ASSERT_TRUE(instance->SetDescription(speed, NiFixedString("mine")));
  NiFixedString text;
  ASSERT_TRUE(master->GetDescription(speed, text));
  EXPECT_TRUE(text.Equals("about"));
}

TEST_F(GeneralComponentTest, DroppingTheMasterKeepsEveryInheritedPropertyAsItsOwn) {
  Held<NiGeneralComponent> master = new NiGeneralComponent;
  for (const char* n : {"a", "b", "c"}) Add(master, n, PT_FLOAT);
  master->SetValue(NiFixedString("b"), 2.0f);
  Held<NiEntityComponentInterface> instance = master->Clone(true);
  // Before the link is cut, a, b and c are copied in, hence three own records. The later change of
  // b to 5 in the old master no longer arrives.
  instance->SetMasterComponent(nullptr);
  EXPECT_EQ(instance->GetMasterComponent(), nullptr);
  EXPECT_EQ(static_cast<NiGeneralComponent*>(instance.Get())->GetOwnPropertyCount(), 3u);
  master->SetValue(NiFixedString("b"), 5.0f);
  float v = 0;
  ASSERT_TRUE(instance->GetValue(NiFixedString("b"), v));
  EXPECT_EQ(v, 2.0f);
  // A new master drops own records it does not hold, keeping overrides.
  Held<NiGeneralComponent> other = new NiGeneralComponent;
  Add(other, "b", PT_FLOAT);
  // The new master holds only "b", so a and c are dropped. The own b stays as an override and
  // still reads 2, not the new master's default 0.
  instance->SetMasterComponent(other);
  EXPECT_EQ(static_cast<NiGeneralComponent*>(instance.Get())->GetOwnPropertyCount(), 1u);
  ASSERT_TRUE(instance->GetValue(NiFixedString("b"), v));
  EXPECT_EQ(v, 2.0f);
  // A master that already follows this component is refused.
  Held<NiEntityComponentInterface> follower = instance->Clone(true);
  // The follower already answers from this instance; accepting it as master would close a ring in
  // which a lookup never ends. The call keeps the present master.
  instance->SetMasterComponent(follower);
  EXPECT_EQ(instance->GetMasterComponent(), static_cast<NiEntityComponentInterface*>(other.Get()));
  NiFixedStringSet names;
  follower->GetPropertyNames(names);
  // The name "b" is known at more than one level of the chain but is listed once.
  EXPECT_EQ(names.GetSize(), 1u);
}

TEST_F(GeneralComponentTest, ACloneWithoutInheritanceCopiesTheRecordsAndSharesTheMaster) {
  Held<NiGeneralComponent> c = new NiGeneralComponent;
  c->SetName("Data");
  Add(c, "List", PT_FLOAT);
  c->SetCollectionFlag(NiFixedString("List"), true);
  c->SetValue(NiFixedString("List"), 2.5f, 2);
  Held<NiEntityComponentInterface> copy = c->Clone(false);
  EXPECT_TRUE(copy->GetName().Equals("Data"));
  uint32_t count = 0;
  float v = 0;
  ASSERT_TRUE(copy->GetElementCount(NiFixedString("List"), count));
  EXPECT_EQ(count, 3u);
  ASSERT_TRUE(copy->GetValue(NiFixedString("List"), v, 2));
  EXPECT_EQ(v, 2.5f);
  // Changes the source after cloning; the copy still reads 2.5, so the element bytes are not
  // shared.
  c->SetValue(NiFixedString("List"), 1.0f, 2);
  ASSERT_TRUE(copy->GetValue(NiFixedString("List"), v, 2));
  EXPECT_EQ(v, 2.5f);
  NiFixedString category;
  // The category that comes back is the component's name, so it depends on the clone having taken
  // over the name "Data".
  ASSERT_TRUE(copy->GetCategory(NiFixedString("List"), category));
  EXPECT_TRUE(category.Equals("Data"));
}

}  // namespace
