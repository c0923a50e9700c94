/*
 * Checks how text keys and string palettes are read from NIF bytes, saved, compared, cloned and
 * described. Some tests write a record by hand with NifBytes; File wraps it as the sole object of
 * a file and Load reads it into a stream the test holds. Where the bytes should survive a round
 * trip, SaveScene's output is compared with the input. Other tests build their objects in memory
 * through Keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/ni_text_keys.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

class TextKeysTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NiRegisterTextKeyLoaders();
  }
  // One object of the class with the body, as a file of the version.
  static std::vector<uint8_t> File(const char* className, const NifBytes& body,
                                   uint32_t version = NifVersion(20, 3, 0, 9),
                                   std::vector<std::string> strings = {}) {
    NifFileSpec spec;
    spec.version = version;
    if (version != NifVersion(20, 3, 0, 9))
      spec.headerLine = "Zuridoze File Format, Version 20.0.0.5";
    spec.classes = {className};
    spec.objects = {{0, body.Bytes()}};
    spec.strings = std::move(strings);
    spec.top = {0};
    return BuildNifFile(spec);
  }
  static NiObjectPtr Load(const std::vector<uint8_t>& bytes, NiStream& in) {
    // A refused file gives null, which the palette case UsesMoreThanItHolds expects. The stream
    // belongs to the caller, so it outlives this call.
    if (!in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size()))) return nullptr;
    return in.GetObjectAt(0);
  }
};

// Builds the object from literal pairs of time and text. The array goes to ReplaceKeys and is not
// used or freed here afterwards. The result is a raw pointer, which callers put in an NiPointer at
// once.
NiTextKeyExtraData* Keys(std::initializer_list<std::pair<float, const char*>> keys) {
  auto* data = new NiTextKeyExtraData;
  auto* array = new NiTextKey[keys.size()];
  uint32_t i = 0;
  for (const auto& [time, text] : keys) {
    array[i].m_fTime = time;
    array[i++].m_kText = text;
  }
  data->ReplaceKeys(array, uint32_t(keys.size()));
  return data;
}

TEST_F(TextKeysTest, KeysLoadInBothStringFormsAndSaveAsPooledStrings) {
  // Older files spell each text out; newer ones index the string table.
  NifBytes old;
  old.SizedText("clip").U32(2).F32(0).SizedText("start").F32(1.5f).SizedText("end");
  NifBytes pooled;
  // Name index 0, two keys, then time 0 with index 1 and time 1.5 with index 2: "clip", "start"
  // and "end" in the table given below.
  pooled.U32(0).U32(2).F32(0).U32(1).F32(1.5f).U32(2);
  struct Form {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  for (const Form& f : {Form{"inline", File("NiTextKeyExtraData", old, NifVersion(20, 0, 0, 5))},
                        Form{"pooled", File("NiTextKeyExtraData", pooled, NifVersion(20, 3, 0, 9),
                                            {"clip", "start", "end"})}}) {
    SCOPED_TRACE(f.name);
    NiStream in;
    NiObjectPtr loaded = Load(f.bytes, in);
    auto* keys = NiDynamicCast<NiTextKeyExtraData>(loaded);
    ASSERT_NE(keys, nullptr);
    EXPECT_STREQ(keys->GetName(), "clip");
    ASSERT_EQ(keys->GetNumKeys(), 2u);
    EXPECT_EQ(keys->GetKeys()[1].m_fTime, 1.5f);
    EXPECT_STREQ(keys->GetKeys()[1].m_kText, "end");
    // The inline file cannot match its saved bytes, since saving uses the string table. The
    // std::string makes this compare characters, not pointers.
    if (std::string(f.name) == "pooled") {
      EXPECT_EQ(SaveScene(keys), f.bytes);
    }
  }
}

TEST_F(TextKeysTest, NoKeysLoadWithoutAnArrayAndSaveBackAsNone) {
  NifBytes body;
  // A null link in the name's place means no name, and the key count of 0 ends the record.
  body.U32(kNifNullLink).U32(0);
  const std::vector<uint8_t> bytes = File("NiTextKeyExtraData", body);
  NiStream in;
  NiObjectPtr loaded = Load(bytes, in);
  auto* keys = NiDynamicCast<NiTextKeyExtraData>(loaded);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->GetNumKeys(), 0u);
  EXPECT_EQ(keys->GetKeys(), nullptr);
  EXPECT_EQ(SaveScene(keys), bytes);
}

TEST_F(TextKeysTest, EqualityIgnoresTheNameAndClonesShareTheTexts) {
  NiPointer<NiTextKeyExtraData> a = Keys({{0, "start"}, {2, "end"}});
  NiPointer<NiTextKeyExtraData> b = Keys({{0, "start"}, {2, "end"}});
  a->SetName("walk");
  b->SetName("run");
  EXPECT_TRUE(a->IsEqualTo(b));
  NiPointer<NiTextKeyExtraData> later = Keys({{0, "start"}, {3, "end"}});
  EXPECT_FALSE(a->IsEqualTo(later));
  NiPointer<NiTextKeyExtraData> fewer = Keys({{0, "start"}});
  EXPECT_FALSE(a->IsEqualTo(fewer));

  NiPointer<NiObject> copy = a->Clone();
  auto* clone = NiDynamicCast<NiTextKeyExtraData>(copy);
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->IsEqualTo(a));
  EXPECT_NE(clone->GetKeys(), a->GetKeys());
  // The casts compare addresses, not characters: the clone has its own key array, but its texts
  // point at the same characters.
  EXPECT_EQ(static_cast<const char*>(clone->GetKeys()[1].m_kText),
            static_cast<const char*>(a->GetKeys()[1].m_kText));
}

TEST_F(TextKeysTest, AKeyWithoutTextIsDescribedAsNull) {
  NiPointer<NiTextKeyExtraData> keys = Keys({{0.5f, "start"}, {1, nullptr}});
  NiViewerStringsArray lines;
  keys->AddDescriptionStrings(&lines);
  std::vector<std::string> got;
  for (uint32_t i = 0; i < lines.GetSize(); ++i) got.push_back(lines.GetAt(i));
  // The lines before these four are left out of the comparison, so a change to them does not break
  // the test.
  const std::vector<std::string> tail(got.end() - 4, got.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"--- NiTextKeyExtraData ---", "m_uiNumKeys = 2",
                                            "TextKey = Time = 0.5 : Text = start",
                                            "TextKey = Time = 1 : Text = NULL"}));
}

struct PaletteCase {
  const char* name;
  std::vector<uint8_t> chars;
  uint32_t used;
  bool loads;
  uint32_t offset;
  const char* at;  // null: no string there
};
void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class Palette : public TextKeysTest, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(Palette, LoadsItsBufferAndAnswersOffsetsInside) {
  const PaletteCase& c = GetParam();
  NifBytes body;
  body.U32(uint32_t(c.chars.size())).Raw(c.chars).U32(c.used);
  const std::vector<uint8_t> bytes = File("NiStringPalette", body);
  NiStream in;
  NiObjectPtr loaded = Load(bytes, in);
  if (!c.loads) {
    EXPECT_EQ(loaded, nullptr);
    return;
  }
  auto* palette = NiDynamicCast<NiStringPalette>(loaded);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->GetAllocatedLength(), c.chars.size());
  EXPECT_EQ(palette->GetUsedLength(), c.used);
  if (c.at)
    EXPECT_STREQ(palette->GetString(c.offset), c.at);
  else
    EXPECT_EQ(palette->GetString(c.offset), nullptr);
  // PastTheUsedPart uses 4 of its 9 bytes and skips this check; Empty, with 0 of 0, takes it.
  if (c.used == c.chars.size()) {
    EXPECT_EQ(SaveScene(palette), bytes);
  }
  // A second stream gives a separate object from the same bytes, so equality is tested by content
  // and not by identity.
  NiStream again;
  NiObjectPtr twin = Load(bytes, again);
  ASSERT_NE(twin, nullptr);
  EXPECT_TRUE(twin->IsEqualTo(palette));
}

const std::vector<uint8_t> kTwoNames = {'B', 'i', 'p', 0, 'H', 'a', 'n', 'd', 0};

// In kTwoNames, Bip starts at 0 and Hand at 4. With 4 bytes used, offset 4 is just past the end
// and gives null although Hand is stored there. The buffer a, b has no terminator, yet offset 1
// must read as "b", so a loaded palette has to end its text itself. The last case claims 10 used
// of 9 and must fail to load.
INSTANTIATE_TEST_SUITE_P(
    Table, Palette,
    ::testing::Values(PaletteCase{"Empty", {}, 0, true, 0, nullptr},
                      PaletteCase{"SecondName", kTwoNames, 9, true, 4, "Hand"},
                      PaletteCase{"FirstName", kTwoNames, 9, true, 0, "Bip"},
                      PaletteCase{"PastTheUsedPart", kTwoNames, 4, true, 4, nullptr},
                      PaletteCase{"UnterminatedTail", {'a', 'b'}, 2, true, 1, "b"},
                      PaletteCase{"UsesMoreThanItHolds", kTwoNames, 10, false, 0, nullptr}),
    [](const ::testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.name); });

}  // namespace
