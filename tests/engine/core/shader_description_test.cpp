/*
 * Pins down how shader requirements, attributes and descriptions hold their values. Requirements
 * are checked for range widening and flag masks, attributes for the way a new value replaces the
 * type, string and range before it, and a description for holding implementations and attributes
 * by index.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/ni_shader_description.h"

namespace {

TEST(ShaderDescriptionTest, RequirementRangesStartEmptyAndWiden) {
  NiPointer<NiShaderRequirements> r = new NiShaderRequirements;
  // An empty range is stored inverted, so the first AddToRange sets both ends: after 5 it is 5 to
  // 5, and after 2 it is 2 to 5.
  EXPECT_EQ(r->GetMinimum(0), 0xFFFFFFFFu);
  EXPECT_EQ(r->GetMaximum(0), 0u);
  EXPECT_EQ(r->GetCount(), 0xFFFF);
  r->AddToRange(0, 5);
  EXPECT_EQ(r->GetMinimum(0), 5u);
  EXPECT_EQ(r->GetMaximum(0), 5u);
  r->AddToRange(0, 2);
  EXPECT_EQ(r->GetMinimum(0), 2u);
  EXPECT_EQ(r->GetMaximum(0), 5u);
  // SetFlag takes a bit number and SetFlags adds a mask: bit 5 is 0x20 and 0x2 is bit 1, so
  // clearing 0x20 leaves 0x2.
  r->SetFlag(5, true);
  r->SetFlags(0x2);
  EXPECT_TRUE(r->GetFlag(1) && r->GetFlag(5));
  r->ClearFlags(0x20);
  EXPECT_EQ(r->GetFlags(), 0x2u);
  r->SetName("");
  EXPECT_EQ(r->GetName(), nullptr);
}

TEST(ShaderDescriptionTest, ValueSizesByType) {
  const struct {
    uint32_t type, size;
  } cases[] = {{1, 1},  {2, 0},  {3, 4},   {4, 4},  {5, 8},  {6, 12}, {7, 16},
               {8, 36}, {9, 64}, {10, 16}, {11, 0}, {14, 0}, {99, 0}};
  for (const auto& c : cases) EXPECT_EQ(NiShaderAttribute::GetValueSize(c.type), c.size) << c.type;
}

TEST(ShaderDescriptionTest, AttributeTypesAndRanges) {
  NiPointer<NiShaderAttribute> a = new NiShaderAttribute;
  a->SetValueString("glow");
  EXPECT_STREQ(a->GetString(), "glow");
  EXPECT_TRUE(a->SetRangeUnsignedInt(1, 2));
  a->SetValueFloat(0.5f);
  EXPECT_EQ(a->GetType(), uint32_t(NiShaderAttribute::ATTRIB_FLOAT));
  EXPECT_EQ(a->GetString(), nullptr);
  EXPECT_TRUE(a->SetRangeFloat(0, 1));
  const float p[2] = {1, 2};
  a->SetValuePoint2(p);
  EXPECT_FALSE(a->SetRangeFloat(0, 1));
  const float rgb[3] = {0.1f, 0.2f, 0.3f};
  a->SetValueColor(rgb, false);
  float c[4];
  std::memcpy(c, a->GetValueBytes(), 16);
  EXPECT_EQ(c[3], 1.0f);
  const uint16_t values[3] = {1, 2, 3}, lo[3] = {0, 0, 0}, hi[3] = {9, 9, 9};
  a->SetValueArray(values, 3, 2, 3);
  // The last two arguments must match those given with the value: 2, 2 is refused against 2, 3.
  EXPECT_FALSE(a->SetRangeArray(lo, hi, 2, 2));
  EXPECT_TRUE(a->SetRangeArray(lo, hi, 2, 3));
  NiPointer<NiShaderAttribute> copy = new NiShaderAttribute;
  copy->SetName("copy");
  a->SetName("array");
  copy->CopyFrom(*a);
  EXPECT_STREQ(copy->GetName(), "array");
  EXPECT_EQ(copy->GetArray(), a->GetArray());
  EXPECT_TRUE(copy->HasArrayRange());
  EXPECT_EQ(copy->GetArrayCount(), 3u);
}

TEST(ShaderDescriptionTest, ImplementationsAndAttributesAreHeld) {
  NiPointer<NiShaderDescription> d = new NiShaderDescription;
  d->SetImplementationCount(2);
  d->SetImplementation(5, new NiShaderRequirements);
  // Index 5 works although the count was set to 2, and the gap below it reads as null.
  EXPECT_NE(d->GetImplementation(5), nullptr);
  EXPECT_EQ(d->GetImplementation(4), nullptr);
  d->AddAttribute(new NiShaderAttribute);
  EXPECT_EQ(d->GetAttributeCount(), 1u);
}

}  // namespace
