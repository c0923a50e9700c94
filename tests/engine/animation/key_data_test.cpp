/*
 * Checks the key data classes through saving, loading, comparison, replacement and range copies.
 * EveryClass builds one object per class from typed key arrays, and several tests share it as
 * their sample set. Other tests write records word by word with NifBytes and BuildNifFile, so that
 * loading is checked against a known layout and not only against the saver. Key arrays are created
 * through the row of NiKeyOperationTable for their content and type, and that same row has to
 * delete them when no data object has taken them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/ni_key_data.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using C = NiKeyContent;
using T = NiKeyType;

class KeyDataTest : public EngineTest {
 protected:
  // The key data loaders are registered after the base setup and before any test body, as nearly
  // every test loads a stream holding these classes.
  void SetUp() override {
    EngineTest::SetUp();
    NiRegisterKeyDataLoaders();
  }

  static std::vector<uint8_t> Save(NiObject* top) { return SaveScene(top); }
  static NiPointer<NiObject> LoadOne(const std::vector<uint8_t>& bytes) { return LoadScene(bytes); }
};

// Indexing the result steps by sizeof(K), so K must be the exact key type the array was made with;
// a base type would land in the middle of a key.
template <class K>
K* Keys(NiKey* keys) {
  return static_cast<K*>(keys);
}

// Builds float keys of any type from (time, value) pairs. Type-specific fields such as tension
// keep their defaults, and a caller that changes them must fill the derived values again. The
// caller owns the array until it hands it to a data object.
NiKey* FloatKeys(T type, std::initializer_list<std::pair<float, float>> values) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(C::FLOAT, type);
  NiKey* keys = row.NewArray(uint32_t(values.size()));
  uint32_t i = 0;
  for (const auto& [time, value] : values) {
    // The array may hold a larger key type than NiFloatKey, so the step is the row's key size and
    // not the size of the pointer's type.
    NiFloatKey* k = NiKeyAt<NiFloatKey>(keys, i++, row.KeySize);
    k->m_fTime = time;
    k->m_fValue = value;
  }
  // Some rows have no derived values to fill and leave this entry null.
  if (row.FillDerived) row.FillDerived(keys, uint32_t(values.size()), row.KeySize);
  return keys;
}

// One object of every class, each with keys of a type that has derived or
// type-specific fields.
std::vector<NiPointer<NiObject>> EveryClass() {
  // Other tests pick objects by position: 0 is float, 1 position, 2 rotation, 3 colour, 4 bool and
  // 5 transform. Adding a class anywhere but at the end shifts those indices.
  std::vector<NiPointer<NiObject>> all;
  NiPointer<NiFloatData> f = new NiFloatData;
  NiKey* tcb = FloatKeys(T::TCB, {{0, 1}, {1, 3}, {2, 2}});
  Keys<NiTCBFloatKey>(tcb)[1].m_fTension = 0.5f;
  // FloatKeys derived its values with the default tension, so they are stale after the change to
  // 0.5.
  NiKeyOperationTable::Row(C::FLOAT, T::TCB).FillDerived(tcb, 3, sizeof(NiTCBFloatKey));
  f->ReplaceKeys(tcb, 3, T::TCB);
  all.push_back(f.Get());

  NiPointer<NiPosData> p = new NiPosData;
  NiKey* pos = NiKeyOperationTable::Row(C::POS, T::BEZIER).NewArray(2);
  Keys<NiBezPosKey>(pos)[1].m_fTime = 1;
  Keys<NiBezPosKey>(pos)[1].m_kValue = NiPoint3(1, 2, 3);
  Keys<NiBezPosKey>(pos)[0].m_kOutTan = NiPoint3(0, 1, 0);
  // Derived values depend on times, values and tangents, so this comes after all of them are set.
  NiKeyOperationTable::Row(C::POS, T::BEZIER).FillDerived(pos, 2, sizeof(NiBezPosKey));
  p->ReplaceKeys(pos, 2, T::BEZIER);
  all.push_back(p.Get());

  NiPointer<NiRotData> r = new NiRotData;
  NiKey* rot = NiKeyOperationTable::Row(C::ROT, T::TCB).NewArray(2);
  Keys<NiTCBRotKey>(rot)[0].m_kValue = NiQuaternion(1, 0, 0, 0);
  Keys<NiTCBRotKey>(rot)[1].m_fTime = 1;
  Keys<NiTCBRotKey>(rot)[1].m_kValue = NiQuaternion(0.6f, 0, 0.8f, 0);
  Keys<NiTCBRotKey>(rot)[1].m_fBias = -0.5f;
  NiKeyOperationTable::Row(C::ROT, T::TCB).FillDerived(rot, 2, sizeof(NiTCBRotKey));
  r->ReplaceKeys(rot, 2, T::TCB);
  all.push_back(r.Get());

  NiPointer<NiColorData> c = new NiColorData;
  NiKey* col = NiKeyOperationTable::Row(C::COLOR, T::LINEAR).NewArray(1);
  Keys<NiColorKey>(col)[0].m_kValue = NiColorRGBA{0.25f, 0.5f, 0.75f, 1};
  c->ReplaceKeys(col, 1, T::LINEAR);
  all.push_back(c.Get());

  NiPointer<NiBoolData> b = new NiBoolData;
  NiKey* bools = NiKeyOperationTable::Row(C::BOOL, T::STEP).NewArray(2);
  Keys<NiBoolKey>(bools)[1].m_fTime = 0.5f;
  Keys<NiBoolKey>(bools)[1].m_ucValue = 1;
  b->ReplaceKeys(bools, 2, T::STEP);
  all.push_back(b.Get());

  NiPointer<NiTransformData> t = new NiTransformData;
  NiKey* euler = NiKeyOperationTable::Row(C::ROT, T::EULER).NewArray(1);
  // The three axes have separate key counts and types: two linear keys, an empty channel with a
  // null array, and one step key. The empty one covers the case where a channel has nothing to
  // save.
  const uint32_t counts[3] = {2, 0, 1};
  NiKey* const arrays[3] = {FloatKeys(T::LINEAR, {{0, 0}, {1, 1.5f}}), nullptr,
                            FloatKeys(T::STEP, {{0, -1}})};
  const T types[3] = {T::LINEAR, T::NONE, T::STEP};
  Keys<NiEulerRotKey>(euler)->SetEulerChannels(counts, arrays, types);
  t->ReplaceRotKeys(euler, 1, T::EULER);
  t->ReplaceScaleKeys(FloatKeys(T::LINEAR, {{0, 1}, {2, 2}}), 2, T::LINEAR);
  all.push_back(t.Get());
  return all;
}

TEST_F(KeyDataTest, EveryClassSavesAndLoadsBackEqual) {
  for (const NiPointer<NiObject>& object : EveryClass()) {
    SCOPED_TRACE(object->GetClassRecord()->GetName());
    const std::vector<uint8_t> bytes = Save(object);
    NiPointer<NiObject> loaded = LoadOne(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsEqualTo(object));
    // Equal bytes go further than IsEqualTo, which passes over some derived fields.
    EXPECT_EQ(Save(loaded), bytes);
  }
}

TEST_F(KeyDataTest, OldNamesLoadAsTheirClasses) {
  struct Case {
    const char* fileName;
    const NiClassRecord* record;
  };
  const Case cases[] = {{"NiVisData", &NiBoolData::ms_RTTI},
                        {"NiKeyframeData", &NiTransformData::ms_RTTI}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    NifFileSpec spec;
    spec.classes = {c.fileName};
    NifBytes body;
    // A zero count ends a key list with no type after it. Bool data has one such list; transform
    // data has three, for rotation, position and scale, hence two more zeros.
    body.U32(0);
    if (c.record == &NiTransformData::ms_RTTI) body.U32(0).U32(0);
    spec.objects = {{0, body.Bytes()}};
    spec.top = {0};
    NiPointer<NiObject> loaded = LoadOne(BuildNifFile(spec));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassRecord(), c.record);
  }
}

// Hand-written records: the bool data of a file before typed bool keys
// (group, count, two records without a type), and transform data with
// only scale keys.
TEST_F(KeyDataTest, HandWrittenRecordsLoad) {
  {
    NifFileSpec spec;
    spec.version = NifVersion(10, 1, 0, 103);
    spec.headerLine = "Zuridoze File Format, Version 10.1.0.103";
    spec.classes = {"NiBoolData"};
    NifBytes body;
    body.U32(0).U32(2).F32(0).U8(0).F32(1).U8(7);
    spec.objects = {{0, body.Bytes()}};
    spec.top = {0};
    NiPointer<NiObject> loaded = LoadOne(BuildNifFile(spec));
    ASSERT_NE(loaded, nullptr);
    auto* data = static_cast<NiBoolData*>(loaded.Get());
    EXPECT_EQ(data->GetType(), T::STEP);
    ASSERT_EQ(data->GetNumKeys(), 2u);
    // The file holds 7, and loading turns any such nonzero byte into 1.
    EXPECT_EQ(Keys<NiBoolKey>(data->GetKeys())[1].m_ucValue, 1);
  }
  {
    NiPointer<NiTransformData> t = new NiTransformData;
    t->ReplaceScaleKeys(FloatKeys(T::LINEAR, {{0, 2}}), 1, T::LINEAR);
    NifFileSpec spec;
    spec.classes = {"NiTransformData"};
    NifBytes body;
    // No rotation keys, no position keys, then one scale key: count 1, type 1 for linear, time 0,
    // value 2.
    body.U32(0).U32(0).U32(1).U32(1).F32(0).F32(2);
    spec.objects = {{0, body.Bytes()}};
    spec.top = {0};
    const std::vector<uint8_t> hand = BuildNifFile(spec);
    EXPECT_EQ(Save(t), hand);
    NiPointer<NiObject> loaded = LoadOne(hand);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsEqualTo(t));
  }
}

// A rotation with a component small enough to be snapped, whose neighbour's
// dot product changes sign when it is: the keys read from the file must save
// back to bytes that read back to the same keys.
TEST_F(KeyDataTest, SnappedRotationsKeepTheirSideThroughASave) {
  NifFileSpec spec;
  spec.classes = {"NiRotData"};
  NifBytes body;
  // Two linear keys follow, each a time and then w, x, y, z.
  body.U32(2).U32(uint32_t(T::LINEAR));
  body.F32(0).F32(1).F32(1e-5f).F32(0).F32(0);
  // The dot product with the first key is -1e-9 + 1e-10, which is negative. Once w is snapped to 0
  // only 1e-10 is left, which is positive.
  body.F32(1).F32(-1e-9f).F32(1e-5f).F32(1).F32(0);
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  NiPointer<NiObject> loaded = LoadOne(BuildNifFile(spec));
  ASSERT_NE(loaded, nullptr);
  const NiQuaternion& second =
      Keys<NiRotKey>(static_cast<NiRotData*>(loaded.Get())->GetKeys())[1].m_kValue;
  // The rotation keeps its sign, so the side was chosen after snapping. Chosen before, it would
  // have been negated, and the saved keys would flip back on the next load.
  EXPECT_EQ(second, NiQuaternion(0, 1e-5f, 1, 0));
  const std::vector<uint8_t> first = Save(loaded);
  NiPointer<NiObject> again = LoadOne(first);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(again), first);
}

TEST_F(KeyDataTest, BadRecordsAreRefused) {
  struct Case {
    const char* name;
    const char* className;
    std::vector<uint32_t> words;
  };
  // The words follow the record layout, count first and then key type. The position case claims
  // 0x40000000 keys with one word left, so the count has to be checked against the data before it
  // is used. In the Euler case the outer type is known, and the bad type 7 belongs to the first
  // channel.
  const Case cases[] = {
      {"unknown key type", "NiFloatData", {1, 9, 0, 0}},
      {"type its content lacks", "NiBoolData", {1, uint32_t(T::LINEAR), 0, 0}},
      {"count beyond the data", "NiPosData", {0x40000000, 1, 0}},
      {"euler channel of unknown type", "NiRotData", {1, uint32_t(T::EULER), 1, 7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NifFileSpec spec;
    spec.classes = {c.className};
    NifBytes body;
    for (uint32_t w : c.words) body.U32(w);
    spec.objects = {{0, body.Bytes()}};
    spec.top = {0};
    const std::vector<uint8_t> bytes = BuildNifFile(spec);
    NiStream in;
    EXPECT_FALSE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(in.GetErrorCode(), NiStream::CORRUPT_FILE);
  }
}

TEST_F(KeyDataTest, ReplaceRulesPerClass) {
  NiPointer<NiFloatData> f = new NiFloatData;
  NiKey* none = NiKeyOperationTable::Row(C::FLOAT, T::LINEAR).NewArray(1);
  // Float data drops the keys when the type is NONE, so the array still belongs to the test and is
  // deleted below.
  f->ReplaceKeys(none, 1, T::NONE);
  EXPECT_EQ(f->GetNumKeys(), 0u);
  EXPECT_EQ(f->GetKeys(), nullptr);
  NiKeyOperationTable::Row(C::FLOAT, T::LINEAR).DeleteArray(none);

  NiPointer<NiRotData> r = new NiRotData;
  NiKey* rot = NiKeyOperationTable::Row(C::ROT, T::LINEAR).NewArray(1);
  // Rotation data behaves differently: it keeps an array of type NONE, with the plain rotation key
  // size.
  r->ReplaceKeys(rot, 1, T::NONE);
  EXPECT_EQ(r->GetKeys(), rot);
  EXPECT_EQ(r->GetType(), T::NONE);
  EXPECT_EQ(r->GetKeySize(), sizeof(NiRotKey));
  // The NONE row frees nothing: take the array back before it goes.
  r->ReplaceKeys(nullptr, 0, T::LINEAR);
  NiKeyOperationTable::Row(C::ROT, T::LINEAR).DeleteArray(rot);
}

TEST_F(KeyDataTest, RangesAndEnds) {
  NiPointer<NiFloatData> f = new NiFloatData;
  f->ReplaceKeys(FloatKeys(T::LINEAR, {{0, 0}, {1, 10}, {1.5f, 15}, {3, 30}}), 4, T::LINEAR);
  // Keys from 1 to 2 are those at 1 and 1.5, and their times are shifted by the start to 0 and
  // 0.5.
  NiPointer<NiFloatData> part = f->CopyKeyRange(1, 2);
  ASSERT_EQ(part->GetNumKeys(), 2u);
  EXPECT_EQ(Keys<NiFloatKey>(part->GetKeys())[1].m_fTime, 0.5f);
  EXPECT_EQ(f->CopyKeyRange(3.5f, 4)->GetNumKeys(), 0u);
  // A key already sits at 0, so only the end gets one. Time 1 lies after the last key at 0.5, so
  // the new key repeats that key's value, 15.
  part->EnsureKeysAtStartAndEnd(0, 1);
  ASSERT_EQ(part->GetNumKeys(), 3u);
  EXPECT_FLOAT_EQ(Keys<NiFloatKey>(part->GetKeys())[2].m_fValue, 15.0f);

  NiPointer<NiTransformData> t = new NiTransformData;
  // With no keys there is no value to repeat at the ends, so nothing is added.
  t->EnsureKeysAtStartAndEnd(0, 1);
  EXPECT_EQ(t->GetNumRotKeys() + t->GetNumPosKeys() + t->GetNumScaleKeys(), 0u);
}

TEST_F(KeyDataTest, PositionDataIgnoreDerivedCoefficients) {
  std::vector<NiPointer<NiObject>> a = EveryClass(), b = EveryClass();
  auto* pb = static_cast<NiPosData*>(b[1].Get());
  // m_kA is worked out from the other fields, so a difference there doesn't count; the tangent
  // changed below is real key data and does.
  Keys<NiBezPosKey>(pb->GetKeys())[0].m_kA = NiPoint3(5, 5, 5);
  EXPECT_TRUE(a[1]->IsEqualTo(b[1]));
  Keys<NiBezPosKey>(pb->GetKeys())[0].m_kInTan = NiPoint3(5, 5, 5);
  EXPECT_FALSE(a[1]->IsEqualTo(b[1]));
  EXPECT_FALSE(a[0]->IsEqualTo(a[1]));
  NiPointer<NiObject> emptyA = new NiColorData, emptyB = new NiColorData;
  EXPECT_TRUE(emptyA->IsEqualTo(emptyB));
}

TEST_F(KeyDataTest, DescriptionsCountTheKeys) {
  const std::vector<NiPointer<NiObject>> all = EveryClass();
  struct Case {
    size_t index;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {0, {"--- NiFloatData ---", "m_uiNumKeys = 3"}},
      {5,
       {"--- NiTransformData ---", "m_uiNumRotKeys = 1", "m_uiNumPosKeys = 0",
        "m_uiNumScaleKeys = 2"}},
  };
  for (const Case& c : cases) {
    NiViewerStringsArray strings;
    all[c.index]->AddDescriptionStrings(&strings);
    ASSERT_GE(strings.GetSize(), c.tail.size());
    // Base classes add their lines first, so only the tail is compared.
    const size_t first = strings.GetSize() - c.tail.size();
    for (size_t i = 0; i < c.tail.size(); ++i)
      EXPECT_STREQ(strings.GetAt(uint32_t(first + i)), c.tail[i].c_str());
  }
}

}  // namespace
