/*
 * Checks the stream records, equality, cloning and viewer text of several extra data classes. Most
 * tests describe the expected file by hand with a byte builder, wrap it as a one-object file and
 * compare it with what saving produces, or load it and inspect the result. Hand-made bytes also
 * allow input that the save calls here do not produce, such as negative lengths or a count far
 * larger than the data. In these records the leading number is an index into the file's string
 * table, which gives the object its name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_node.h"
#include "engine/core/ni_strings_extra_data.h"
#include "engine/core/ni_value_extra_data.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using ExtraDataKindsTest = EngineTest;

// Builds a whole file around one record: the object uses class 0 and is itself the single top
// object. A body starting with U32(0) takes its name from the first entry of strings.
std::vector<uint8_t> OneObjectFile(const char* cls, const NifBytes& body,
                                   std::vector<std::string> strings = {}) {
  NifFileSpec spec;
  spec.classes = {cls};
  spec.objects = {{0, body.Bytes()}};
  spec.strings = std::move(strings);
  spec.top = {0};
  return BuildNifFile(spec);
}

// The texts are copied into std::string so that the result does not depend on the local array,
// which is destroyed on return.
std::vector<std::string> Lines(const NiObject& o) {
  NiViewerStringsArray lines;
  o.AddDescriptionStrings(&lines);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < lines.GetSize(); ++i) out.emplace_back(lines.GetAt(i));
  return out;
}

TEST_F(ExtraDataKindsTest, VectorRecordAndEqualityIgnoreTheName) {
  NiPointer<NiVectorExtraData> v = new NiVectorExtraData(1.0f, -2.0f, 0.5f, 4.0f);
  v->SetName("v");
  NifBytes b;
  // The record is the name index followed by the four floats in constructor order.
  b.U32(0).F32(1.0f).F32(-2.0f).F32(0.5f).F32(4.0f);
  EXPECT_EQ(SaveScene(v), OneObjectFile("NiVectorExtraData", b, {"v"}));
  NiObjectPtr loaded = LoadScene(SaveScene(v));
  ASSERT_NE(loaded, nullptr);
  NiPointer<NiVectorExtraData> other = new NiVectorExtraData(1.0f, -2.0f, 0.5f, 4.0f);
  other->SetName("another");
  EXPECT_TRUE(v->IsEqualTo(other));
  EXPECT_TRUE(loaded->IsEqualTo(v));
  NiPointer<NiStringsExtraData> strings = new NiStringsExtraData;
  EXPECT_FALSE(v->IsEqualTo(strings));
  // NaN never equals itself, so comparing the floats makes even the same object unequal. A
  // shortcut on equal pointers or equal bytes would fail here.
  other->SetValue(1.0f, -2.0f, 0.5f, NAN);
  EXPECT_FALSE(other->IsEqualTo(other));
  EXPECT_EQ(Lines(*v).back(), "Vector = (1.000,-2.000,0.500,4.000)");
}

TEST_F(ExtraDataKindsTest, StringsKeepNullEntriesAndLoadEmptyOnesAsNull) {
  const char* const texts[3] = {"ab", nullptr, ""};
  NiPointer<NiStringsExtraData> s = new NiStringsExtraData(3, texts);
  s->SetName("s");
  NifBytes b;
  // A null entry and an empty text are both written as length 0 with no characters, so the file
  // cannot tell them apart.
  b.U32(0).U32(3).S32(2).Chars("ab").S32(0).S32(0);
  EXPECT_EQ(SaveScene(s), OneObjectFile("NiStringsExtraData", b, {"s"}));
  NifBytes negative;
  // A length of -5 must count as no text and consume no characters; otherwise the following length
  // would be read from the wrong place.
  negative.U32(0).U32(3).S32(2).Chars("ab").S32(-5).S32(0);
  NiObjectPtr loaded = LoadScene(OneObjectFile("NiStringsExtraData", negative, {"s"}));
  auto* back = NiDynamicCast<NiStringsExtraData>(loaded.Get());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetSize(), 3u);
  EXPECT_STREQ(back->GetValue(0), "ab");
  EXPECT_EQ(back->GetValue(1), nullptr);
  EXPECT_EQ(back->GetValue(2), nullptr);
  EXPECT_FALSE(back->IsEqualTo(s));  // "" against a null entry
  const std::vector<std::string> lines = Lines(*back);
  // Only the last four lines are compared: the size and one line for each of the three entries.
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"m_uiSize = 3", "m_ppcValue[i] = ab",
                                            "m_ppcValue[i] = NULL", "m_ppcValue[i] = NULL"}));
  NiObjectPtr clone = back->Clone();
  EXPECT_TRUE(clone->IsEqualTo(back));
}

TEST_F(ExtraDataKindsTest, AnEmptyListSavesOnlyItsCountAndATooLongOneIsRefused) {
  NiPointer<NiStringsExtraData> s = new NiStringsExtraData;
  s->SetName("e");
  NifBytes b;
  b.U32(0).U32(0);
  EXPECT_EQ(SaveScene(s), OneObjectFile("NiStringsExtraData", b, {"e"}));
  NifBytes lying;
  // The count claims a million entries while the data holds a single one-character text, so the
  // load has to fail instead of returning a partly filled list.
  lying.U32(0).U32(1000000).S32(1).Chars("x");
  const std::vector<uint8_t> file = OneObjectFile("NiStringsExtraData", lying, {"e"});
  NiStream stream;
  EXPECT_FALSE(stream.LoadFromBuffer(file.data(), uint32_t(file.size())));
}

TEST_F(ExtraDataKindsTest, SwitchStringsCloneOnlyAnIndexInRange) {
  const char* const texts[3] = {"a", "b", "c"};
  struct Case {
    int32_t index, cloned;
  };
  // With three strings the valid indices are 0 to 2. Cloning turns 5 and -3 into -1 and keeps 2,
  // while a save and load keeps all three values as they are.
  for (const Case c : {Case{5, -1}, Case{2, 2}, Case{-3, -1}}) {
    NiPointer<NiSwitchStringExtraData> s = new NiSwitchStringExtraData;
    s->SetData(3, texts);
    s->SetIndex(c.index);
    NiObjectPtr clone = s->Clone();
    EXPECT_EQ(static_cast<NiSwitchStringExtraData*>(clone.Get())->GetIndex(), c.cloned) << c.index;
    // Loading keeps whatever the file holds.
    NiObjectPtr loaded = LoadScene(SaveScene(s));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<NiSwitchStringExtraData*>(loaded.Get())->GetIndex(), c.index);
  }
  NiPointer<NiSwitchStringExtraData> s = new NiSwitchStringExtraData;
  s->SetName("w");
  s->SetData(1, texts);
  s->SetIndex(0);
  NifBytes b;
  // The switch index comes after the whole string list: name, count 1, length 1, the letter, then
  // index 0.
  b.U32(0).U32(1).S32(1).Chars("a").S32(0);
  EXPECT_EQ(SaveScene(s), OneObjectFile("NiSwitchStringExtraData", b, {"w"}));
  EXPECT_EQ(Lines(*s).back(), "m_iIndex = 0");
  NiPointer<NiStringsExtraData> plain = new NiStringsExtraData(1, texts);
  // Both objects hold the same single text, so it is the difference in class that makes them
  // unequal.
  EXPECT_FALSE(plain->IsEqualTo(s));
  // With no strings there is no valid index, so the clone has to report -1.
  NiPointer<NiSwitchStringExtraData> none = new NiSwitchStringExtraData;
  NiObjectPtr empty = none->Clone();
  EXPECT_EQ(static_cast<NiSwitchStringExtraData*>(empty.Get())->GetSize(), 0u);
  EXPECT_EQ(static_cast<NiSwitchStringExtraData*>(empty.Get())->GetIndex(), -1);
}

TEST_F(ExtraDataKindsTest, VertexWeightsReadNothingAndLeaveTheirOwnerOnceLinked) {
  NifFileSpec spec;
  spec.classes = {"NiNode", "NiVertWeightsExtraData"};
  NifBytes node;
  // Name, one extra data (object 1), no controller; the rest of a node.
  node.U32(kNifNullLink).U32(1).U32(1).U32(kNifNullLink).U16(0x0110);
  // Thirteen floats: three zeros, a 3 by 3 identity matrix and a final 1.
  node.F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(1);
  node.U32(0).U32(kNifNullLink).U32(0).U32(0);
  // Object 1 has an empty body, so its class must read no bytes at all. The node links to it, yet
  // ends up with no extra data because the object detaches itself once the links are resolved.
  spec.objects = {{0, node.Bytes()}, {1, {}}};
  spec.top = {0};
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  auto* n = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetExtraDataSize(), 0u);
}

}  // namespace
