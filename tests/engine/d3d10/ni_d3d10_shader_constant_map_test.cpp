// The second renderer's constant maps: entries, the register layout (one
// after another or by reflection), the buffer and what each draw writes
// into it.
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"
#include "platform/gpu_runtime_control.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace d3d10_test {
namespace {

namespace RW = NiD3D10RegisterWord;
using Map = NiD3D10ShaderConstantMap;
using MapEntry = NiD3DShaderConstantMapEntry;

class ConstantMapTest : public ConstantMapFixture {
 protected:
  // The buffer's bytes as floats.
  std::vector<float> Floats() const {
    // Without a buffer the result is empty, so callers check the size or use at() before they
    // index.
    std::vector<float> out;
    NiD3D10ConstantBuffer* cb = map->GetConstantBuffer();
    if (!cb || !cb->GetDataStream() || !cb->GetDataStream()->GetBuffer()) return out;
    const std::vector<uint8_t> bytes =
        plat::gpu::rt::record::SubresourceBytes(*cb->GetDataStream()->GetBuffer(), 0);
    // The division drops a trailing partial float, and the copy length is taken from the rounded
    // size so it cannot overrun.
    out.resize(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
  }
  // The same byte count goes in as total size and element size, which makes the entry a single
  // value and not an array. The vector dies on return, so values read back later must come from
  // storage the map holds itself.
  uint32_t AddConstant(const char* key, std::vector<float> values, uint32_t reg = 0) {
    return map->AddConstantEntry(key, 0x10000000u, 0, reg, 0, nullptr, uint32_t(values.size() * 4),
                                 uint32_t(values.size() * 4), values.data(), true);
  }
  // One word holds the start as register and component, the other the extent as whole registers,
  // left-over components and a full-row flag. Five floats from the start of the buffer are
  // register 0, component 0, then 1 whole register and 1 component. A null entry ends only this
  // helper, not the calling test.
  static void ExpectWords(const MapEntry* e, uint32_t reg, uint32_t component, uint32_t whole,
                          uint32_t components, bool full) {
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->m_bPlaced);
    EXPECT_EQ(e->m_uiRegister, RW::Make(reg, component, false)) << e->m_kKey.c_str();
    EXPECT_EQ(e->m_uiRegisterCount, RW::Make(whole, components, full)) << e->m_kKey.c_str();
  }
};

TEST_F(ConstantMapTest, ValuesLayOutOneAfterAnotherInRegisters) {
  ASSERT_EQ(AddConstant("f", {0.5f}), 0u);
  ASSERT_EQ(AddConstant("v", {1, 2, 3, 4}), 0u);
  std::vector<float> m(16);
  for (int i = 0; i < 16; ++i) m[i] = float(10 + i);
  ASSERT_EQ(AddConstant("m", m), 0u);
  // One register for the float, one for the vector and four for the matrix make 6 * 16 = 96 bytes.
  // The vector does not fit behind the float in register 0, so three floats there stay unused.
  EXPECT_EQ(map->LayoutBuffer(nullptr), 96u);
  ExpectWords(map->GetEntry("f"), 0, 0, 0, 1, true);
  ExpectWords(map->GetEntry("v"), 1, 0, 1, 0, true);
  // The entry was added as "m", so key lookup ignores case.
  ExpectWords(map->GetEntry("M"), 2, 0, 4, 0, true);

  EXPECT_EQ(map->UpdateBuffer(args), 0u);
  ASSERT_NE(map->GetConstantBuffer(), nullptr);
  EXPECT_EQ(map->GetConstantBuffer()->GetDataStream()->GetSize(), 96u);
  // Laid out without reflection, the buffer has no slot of its own and reports -1.
  EXPECT_EQ(map->GetConstantBuffer()->GetSlotIndex(), -1);
  const std::vector<float> f = Floats();
  ASSERT_EQ(f.size(), 24u);
  EXPECT_EQ(f[0], 0.5f);
  // Register 1 starts at float 4 and the matrix at float 8, in the same element order as it was
  // given.
  EXPECT_EQ(std::vector<float>(f.begin() + 4, f.begin() + 8), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<float>(f.begin() + 8, f.end()), m);
}

TEST_F(ConstantMapTest, SmallValuesShareARegisterUntilTheyWouldStraddleIt) {
  AddConstant("three", {1, 2, 3});
  AddConstant("one", {4});
  AddConstant("next", {5});
  AddConstant("two", {6, 7});
  AddConstant("three again", {8, 9, 10});
  // "three" and "one" fill register 0, "next" and "two" take three components of register 1. Only
  // one is left there, so "three again" moves to register 2. The last register counts just its
  // used 12 bytes, which gives 44 and not 48.
  EXPECT_EQ(map->LayoutBuffer(nullptr), 16u * 2 + 12);
  ExpectWords(map->GetEntry("three"), 0, 0, 0, 3, true);
  ExpectWords(map->GetEntry("one"), 0, 3, 0, 1, true);
  ExpectWords(map->GetEntry("next"), 1, 0, 0, 1, true);
  ExpectWords(map->GetEntry("two"), 1, 1, 0, 2, true);
  ExpectWords(map->GetEntry("three again"), 2, 0, 0, 3, true);
}

TEST_F(ConstantMapTest, ArraysOfNineFloatElementsTakeThreeRowsEach) {
  std::vector<float> data(27);
  for (int i = 0; i < 27; ++i) data[i] = float(i + 1);
  // 108 bytes in elements of 36 make three elements of nine floats.
  ASSERT_EQ(map->AddAttributeEntry("rows", 14, 0, 0, 0, nullptr, 108, 36, data.data(), true), 0u);
  // Nine rows take nine registers. Eight count in full and the last one only for its three floats,
  // so the layout is 140 bytes.
  EXPECT_EQ(map->LayoutBuffer(nullptr), 16u * 8 + 12);
  ExpectWords(map->GetEntry("rows"), 0, 0, 6, 3, false);
  EXPECT_EQ(map->UpdateBuffer(args), 0u);
  const std::vector<float> f = Floats();
  // The buffer itself holds 144 bytes, the 140 of the layout rounded up to a whole register.
  ASSERT_EQ(f.size(), 36u);
  // Element 1 is registers 3-5, three floats a row.
  EXPECT_EQ(f[12], 10.0f);
  // Each row skips the fourth float of its register, so source float 12, with the value 13, lands
  // at 4 * 4 = 16. The last one, source float 26, lands in register 8 at 8 * 4 + 2 = 34.
  EXPECT_EQ(f[16], 13.0f);
  EXPECT_EQ(f[34], 27.0f);
}

TEST_F(ConstantMapTest, AnOddSizedConstantIsAnUntypedBlockPlacedAtOnce) {
  ASSERT_EQ(AddConstant("odd", {1, 2, 3, 4, 5}), 0u);
  const MapEntry* e = map->GetEntry("odd");
  EXPECT_EQ(e->GetAttributeType(), 0u);
  // This is checked before any call to LayoutBuffer: adding the entry has already placed it.
  ExpectWords(e, 0, 0, 1, 1, true);
  AddConstant("first", {9});
  map->RemoveEntry("first");
  EXPECT_EQ(map->LayoutBuffer(nullptr), 20u);
}

TEST_F(ConstantMapTest, EntriesOutsideTheBufferNeedAVariableName) {
  const float one = 1.0f, two = 2.0f;
  map->AddConstantEntry("loose", 0x10000004u, 0, MapEntry::NOT_BOUND, 0, nullptr, 4, 4, &one, true);
  map->AddConstantEntry("named", 0x10000004u, 0, MapEntry::NOT_BOUND, 0, "named_var", 4, 4, &two,
                        true);
  // Only "named" takes room. "loose" is neither bound to a register nor tied to a variable, so it
  // stays unplaced.
  EXPECT_EQ(map->LayoutBuffer(nullptr), 4u);
  EXPECT_FALSE(map->GetEntry("loose")->m_bPlaced);
  ExpectWords(map->GetEntry("named"), 0, 0, 0, 1, true);
  // An unplaced entry is skipped and does not count as a failure. Float 0 then holds the 2 of
  // "named", not the 1 of "loose".
  EXPECT_EQ(map->UpdateBuffer(args), 0u);
  EXPECT_EQ(Floats().at(0), 2.0f);
}

// An empty variable name is no name, so such an entry outside the buffer is
// left out like one without; a bound entry that goes lays the buffer out
// again, one outside it does not.
TEST_F(ConstantMapTest, AnEmptyVariableNameIsNoneAndABoundEntryGoneLaysOutAgain) {
  const float one = 1.0f;
  map->AddConstantEntry("empty", 0x10000004u, 0, MapEntry::NOT_BOUND, 0, "", 4, 4, &one, true);
  EXPECT_FALSE(map->GetEntry("empty")->m_kVariableName.Exists());
  AddConstant("kept", {1});
  EXPECT_EQ(map->LayoutBuffer(nullptr), 4u) << "only the bound entry is laid out";
  ASSERT_TRUE(map->EnsureBuffer(nullptr, -1));
  EXPECT_TRUE(map->IsBufferValid());
  EXPECT_EQ(map->RemoveEntry("empty"), 0u);
  EXPECT_TRUE(map->IsBufferValid()) << "an entry outside the buffer changes nothing in it";
  EXPECT_EQ(map->RemoveEntry("kept"), 0u);
  EXPECT_FALSE(map->IsBufferValid());
}

TEST_F(ConstantMapTest, ResultCodesOfTheEntryOperations) {
  EXPECT_EQ(map->RemoveEntry("nothing"), 16u);
  EXPECT_EQ(AddConstant("c", {1}), 0u);
  const float one = 1.0f;
  const uint32_t flags = map->GetEntry("c")->m_uiFlags;
  // The flags are those of the existing entry, so the key alone causes the refusal, and "C"
  // clashes with "c" because case is ignored.
  EXPECT_EQ(map->AddEntry("C", flags, 0, 0, 0, nullptr, 4, 4, &one, true), 32u);
  EXPECT_EQ(map->AddEntry("k", 0x70000000u, 0, 0, 0, nullptr, 4, 4, &one, true), 64u);
  EXPECT_EQ(map->AddPredefinedEntry("NotAnEngineValue", 0, 0, nullptr), 64u);
  EXPECT_EQ(map->AddObjectEntry("NotALightValue", 0, nullptr, 0, 2), 64u);
  // None of the refused additions leaves an entry behind.
  EXPECT_EQ(map->GetEntryCount(), 1u);
  // A removed entry's slot is the next one filled.
  AddConstant("d", {2});
  map->RemoveEntry("c");
  AddConstant("e", {3});
  // "c" held slot 0 and "d" slot 1. Removing "c" does not move "d", so indices kept elsewhere,
  // such as those in operator entries, stay valid until a slot is reused.
  EXPECT_EQ(map->GetEntryAt(0)->m_kKey, NiFixedString("e"));
  EXPECT_EQ(map->GetEntryCount(), 2u);
  EXPECT_EQ(map->GetEntryAt(7), nullptr);
}

TEST_F(ConstantMapTest, ReflectionPlacesVariablesWhereTheProgramReadsThem) {
  using plat::gpu::rt::VariableClass;
  plat::gpu::rt::ConstantBufferDesc cb;
  cb.name = "$Globals";
  cb.size = 112;
  plat::gpu::rt::ShaderVariableDesc columns;
  columns.name = "normals";
  // Offsets are in bytes: 32 / 16 puts the variable at register 2. Its 44 bytes are two whole
  // registers and three floats, which is the extent checked below.
  columns.offset = 32;
  columns.size = 44;
  columns.variableClass = VariableClass::kMatrixColumns;
  columns.rows = columns.columns = 3;
  plat::gpu::rt::ShaderVariableDesc rows = columns;
  rows.name = "bones";
  rows.offset = 80;
  rows.size = 28;
  rows.variableClass = VariableClass::kMatrixRows;
  rows.rows = 4;
  rows.columns = 3;
  cb.variables = {columns, rows};
  std::vector<float> m(9, 1.0f);
  // The variable is looked up by the variable name when there is one and otherwise by the key, as
  // for "bones".
  map->AddAttributeEntry("n", 8, 0, 0, 0, "normals", 36, 36, m.data(), true);
  map->AddAttributeEntry("bones", 8, 0, 0, 0, nullptr, 36, 36, m.data(), true);
  // With reflection the result is the size the program declares, not the sum of the entries.
  EXPECT_EQ(map->LayoutBuffer(&cb), 112u);
  const MapEntry* n = map->GetEntry("n");
  ExpectWords(n, 2, 0, 2, 3, true);
  // A variable stored by columns needs its matrix transposed on the way in; one stored by rows
  // does not.
  EXPECT_TRUE(n->m_bTranspose);
  const MapEntry* b = map->GetEntry("bones");
  EXPECT_FALSE(b->m_bTranspose);
  EXPECT_FALSE(RW::FullRow(b->m_uiRegisterCount));

  // A variable the program lacks fails the whole layout.
  map->AddAttributeEntry("missing", 4, 0, 0, 0, nullptr, 4, 4, m.data(), true);
  EXPECT_EQ(map->LayoutBuffer(&cb), 0u);
}

TEST_F(ConstantMapTest, IntegerVariablesMustBeScalars) {
  plat::gpu::rt::ConstantBufferDesc cb;
  cb.size = 16;
  plat::gpu::rt::ShaderVariableDesc count;
  count.name = "count";
  count.size = 4;
  count.type = plat::gpu::rt::VariableType::kInt;
  cb.variables = {count};
  const uint32_t three = 3;
  map->AddAttributeEntry("count", 3, 0, 0, 0, nullptr, 4, 4, &three, true);
  // The variable keeps its default class here and is accepted. Below, only the class changes to
  // vector, and the layout fails with 0 although size and type still match.
  EXPECT_EQ(map->LayoutBuffer(&cb), 16u);
  cb.variables[0].variableClass = plat::gpu::rt::VariableClass::kVector;
  EXPECT_EQ(map->LayoutBuffer(&cb), 0u);
}

TEST_F(ConstantMapTest, AnEntryAddedAfterResolvingLaysOutAgainInOrder) {
  plat::gpu::rt::ShaderReflection reflection;
  plat::gpu::rt::ConstantBufferDesc other, globals;
  other.name = "Other";
  other.size = 16;
  globals.name = "$Globals";
  globals.size = 32;
  plat::gpu::rt::ShaderVariableDesc v;
  v.name = "tint";
  v.offset = 16;
  v.size = 16;
  v.variableClass = plat::gpu::rt::VariableClass::kVector;
  v.columns = 4;
  globals.variables = {v};
  reflection.constantBuffers = {other, globals};
  AddConstant("tint", {1, 2, 3, 4});
  ASSERT_TRUE(map->ResolveBuffer(&reflection));
  EXPECT_TRUE(map->IsBufferValid());
  // "$Globals" is second in the reflection's list, and the slot is that index. The variable's
  // offset of 16 puts "tint" in register 1, so its first value is float 4.
  EXPECT_EQ(map->GetConstantBuffer()->GetSlotIndex(), 1);
  ExpectWords(map->GetEntry("tint"), 1, 0, 1, 0, true);
  EXPECT_EQ(map->UpdateBuffer(args), 0u);
  EXPECT_EQ(Floats().at(4), 1.0f);

  AddConstant("more", {5});
  EXPECT_FALSE(map->IsBufferValid());
  // The update lays the buffer out again without reflection. The slot goes back to -1 and "tint"
  // moves from register 1 to register 0, so positions read before an entry was added must not be
  // reused.
  EXPECT_EQ(map->UpdateBuffer(args), 0u);
  EXPECT_EQ(map->GetConstantBuffer()->GetSlotIndex(), -1);
  ExpectWords(map->GetEntry("tint"), 0, 0, 1, 0, true);
  ExpectWords(map->GetEntry("more"), 1, 0, 0, 1, true);
  // The new layout needs 16 + 4 = 20 bytes, which the 32-byte buffer already holds.
  EXPECT_EQ(map->GetConstantBuffer()->GetDataStream()->GetSize(), 32u) << "never shrinks";

  map->SetBufferName("Missing");
  EXPECT_FALSE(map->ResolveBuffer(&reflection));
}

TEST_F(ConstantMapTest, AFailedEntryDoesNotStopTheOthers) {
  AddConstant("first", {1});
  // Nothing here supplies a light, so this entry has no value at the update. It sits between the
  // two constants to show that the loop goes on past it.
  map->AddPredefinedEntry("LightPosWS", 0, 0, nullptr);
  AddConstant("last", {7});
  EXPECT_EQ(map->UpdateBuffer(args), 1u);
  const MapEntry* last = map->GetEntry("last");
  const std::vector<float> f = Floats();
  // The position is read from the entry, since the failed one before it may take up room. A
  // register is four floats, so the index is register * 4 + component.
  const uint32_t at = RW::Register(last->m_uiRegister) * 4 + RW::Component(last->m_uiRegister);
  ASSERT_LT(at, f.size());
  EXPECT_EQ(f[at], 7.0f);
  EXPECT_EQ(f[0], 1.0f);
}

TEST_F(ConstantMapTest, AnEmptyMapMakesNoBufferAndSucceeds) {
  // Having nothing to write is success, unlike a layout that fails with 0 bytes.
  EXPECT_EQ(map->UpdateBuffer(args), 0u);
  EXPECT_EQ(map->GetConstantBuffer(), nullptr);
}

TEST_F(ConstantMapTest, ConstantBuffersHoldAStreamForShaderConstants) {
  NiD3D10ConstantBufferPtr cb;
  ASSERT_TRUE(NiD3D10ConstantBuffer::Create(64, NiD3D10DataStream::ACCESS_DYNAMIC, cb));
  EXPECT_EQ(cb->GetSlotIndex(), -1);
  EXPECT_EQ(cb->GetDataStream()->GetUsageMask(),
            uint32_t(NiD3D10DataStream::USAGE_SHADER_CONSTANT));
  EXPECT_FALSE(NiD3D10ConstantBuffer::Create(0, NiD3D10DataStream::ACCESS_DYNAMIC, cb));
  // A refused size still leaves an object in the pointer, only without a stream. Callers must go
  // by the return value and not by the pointer.
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->GetDataStream(), nullptr);
}

}  // namespace
}  // namespace d3d10_test
