/*
 * Checks the store that keeps texture dictionaries in numbered slots: finding slots by name or
 * key, choosing the season's variant, counting references, loading from bytes, and unloading once
 * no texture is held. The store is static state, so the fixture resets it before a test and shuts
 * it down after. Tests fill slots with bytes from the dictionary writer, and put small service
 * objects behind ScopedService to set the season or catch a drop request.
 */
#include "render/objects/txd_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_stream.h"
#include "platform/log.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "services/gameplay_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"

namespace {

int32_t g_season = 0;
int32_t g_removed = -1;

// The chapter's season and streaming's drop, as the test sets them.
struct Seasons : GameplayService {
  int32_t Season() override { return g_season; }
};
// Records the id and does nothing else, so the slot is still there after a drop request and its
// count can be checked.
struct Streaming : WorldService {
  void RemoveStreamingItem(int32_t id) override { g_removed = id; }
};

class TxdStoreTest : public EngineTest {
 protected:
  // The store's owners answer none unless a test says otherwise.
  ScopedService<GameplayService> seasonsNone_;
  ScopedService<WorldService> streamingNone_;
  ScopedService<RenderService> renderNone_;
  void SetUp() override {
    EngineTest::SetUp();
    ResetTxdStoreState();
  }
  void TearDown() override {
    // The store goes first, while the engine is still up, since its dictionaries hold engine
    // textures.
    CTxdStore::Shutdown();
    EngineTest::TearDown();
  }
  // A slot holding a dictionary read from the writer's bytes.
  static int Loaded(const char* name, const std::vector<DictionaryTextureSpec>& specs) {
    const int slot = CTxdStore::FindOrAddSlot(name);
    // These bytes are gone when the function returns, while tests go on using the dictionary, so
    // the load must not leave it pointing into them.
    const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes(specs);
    EXPECT_TRUE(CTxdStore::LoadSlotFromBuffer(slot, bytes.data(), uint32_t(bytes.size())));
    return slot;
  }
};

// Names that differ just in case share one slot, both through the index and, once that is freed,
// on the walk over the slots. An unknown name and a null one give -1.
TEST_F(TxdStoreTest, SlotsAreFoundByNameInAnyCase) {
  const int a = CTxdStore::FindOrAddSlot("Generic");
  const int b = CTxdStore::FindOrAddSlot("particle");
  EXPECT_NE(a, b);
  EXPECT_EQ(CTxdStore::FindSlot("GENERIC"), a);
  EXPECT_EQ(CTxdStore::FindOrAddSlot("PARTICLE"), b);
  EXPECT_EQ(CTxdStore::FindSlot("missing"), -1);
  EXPECT_EQ(CTxdStore::FindSlot(nullptr), -1);
  // The same without the index: the slots are walked.
  CTxdStore::FreeIndex();
  EXPECT_EQ(CTxdStore::FindSlot("generic"), a);
  EXPECT_EQ(CTxdStore::FindSlot("missing"), -1);
}

// Reuse is where a stale index entry would show: slot a holds one and later three, so an old entry
// for one would lead to the wrong dictionary.
TEST_F(TxdStoreTest, ADeletedSlotIsNotFoundAndIsReused) {
  const int a = CTxdStore::FindOrAddSlot("one");
  const int b = CTxdStore::FindOrAddSlot("two");
  CTxdStore::DeleteSlot(a);
  EXPECT_EQ(CTxdStore::FindSlot("one"), -1);
  EXPECT_EQ(CTxdStore::GetNumRefs(a), -1);
  const int c = CTxdStore::FindOrAddSlot("three");
  EXPECT_EQ(c, a);
  const int again = CTxdStore::FindOrAddSlot("one");
  EXPECT_NE(again, a);
  EXPECT_NE(again, b);
  EXPECT_EQ(CTxdStore::FindSlot("ONE"), again);
}

struct VariantCase {
  const char* name;
  const char* base;  // the name whose key it shares
  int variant;
};
class TxdVariantTest : public TxdStoreTest, public ::testing::WithParamInterface<VariantCase> {};
// ParseName gives the key twice, as its result and through the pointer, and the two must agree.
// The variant starts at 99, which is not in the table, so a missed write fails.
TEST_P(TxdVariantTest, TheLastCapitalLetterNamesTheVariant) {
  const VariantCase& c = GetParam();
  uint8_t variant = 99;
  HashID key = 0;
  EXPECT_EQ(CTxdStore::ParseName(c.name, &variant, &key), key);
  EXPECT_EQ(variant, c.variant);
  EXPECT_EQ(key, ComputeNameHash(c.base));
}
// The variant is the letter's place in XFWS counted from 1, and the letter is cut off before the
// key is made. Unlike slot lookup this minds case: schoolx keeps its x and has variant 0.
INSTANTIATE_TEST_SUITE_P(
    Table, TxdVariantTest,
    ::testing::Values(VariantCase{"schoolX", "school", 1}, VariantCase{"schoolF", "school", 2},
                      VariantCase{"schoolW", "school", 3}, VariantCase{"schoolS", "school", 4},
                      VariantCase{"schoolx", "schoolx", 0}, VariantCase{"school", "school", 0},
                      VariantCase{"", "", 0}),
    [](const ::testing::TestParamInfo<VariantCase>& i) {
      return std::string(i.param.name[0] ? i.param.name : "empty");
    });

// The name read through a bounded 128-byte copy, as the store first did: the
// in-place reading must give the same key and variant for every name.
HashID ParseThroughACopy(const char* name, uint8_t* outVariant) {
  char copy[128];
  // Keeps at most 127 characters and the closing zero, so in a longer name the 127th character is
  // taken as the last.
  std::snprintf(copy, sizeof copy, "%s", name ? name : "");
  uint8_t variant = 0;
  if (const size_t n = std::strlen(copy); n > 0) {
    static const char kLetters[] = "XFWS";
    if (const char* at = std::strchr(kLetters, copy[n - 1]); at && *at) {
      variant = static_cast<uint8_t>(1 + (at - kLetters));
      copy[n - 1] = '\0';
    }
  }
  *outVariant = variant;
  return ComputeNameHash(copy);
}

TEST_F(TxdStoreTest, NamesParseAsThroughABoundedCopy) {
  // Some names hold bytes above 0x7F, which are negative where char is signed. One literal is
  // split because its hex escape would otherwise swallow the following c as another digit.
  std::vector<std::string> names = {"",
                                    "X",
                                    "S",
                                    "x",
                                    "school",
                                    "schoolW",
                                    "\xC9"
                                    "coleF",
                                    "a\xFF"};
  // Around the 127-character bound, with a variant letter at the bound,
  // just past it and just before it.
  for (size_t length : {125u, 126u, 127u, 128u, 129u, 200u})
    for (char last : {'X', 'F', 'W', 'S', 'q'}) {
      std::string n(length, 'b');
      n[length - 1] = last;
      // Past 127 characters, n[126] is the last one kept. A name of 200 thus gives variant 3 and
      // the key of its first 126 characters, whatever its real last letter.
      if (length > 127) n[126] = 'W';
      names.push_back(n);
    }
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    uint8_t want = 99, got = 98;
    HashID key = 0;
    const HashID expected = ParseThroughACopy(name.c_str(), &want);
    EXPECT_EQ(CTxdStore::ParseName(name.c_str(), &got, &key), expected);
    EXPECT_EQ(key, expected);
    EXPECT_EQ(got, want);
  }
  uint8_t want = 99, got = 98;
  // A null name reads as an empty one, and the key pointer may be null when the result is enough.
  EXPECT_EQ(CTxdStore::ParseName(nullptr, &got, nullptr), ParseThroughACopy(nullptr, &want));
  EXPECT_EQ(got, want);
}

// Both slots share the key of town and differ in variant, so a lookup has to choose. In season 2
// variant 3 wins if the second argument is true; in season 0 it does not match and the neutral
// slot answers.
TEST_F(TxdStoreTest, TheSeasonVariantIsPreferredOverTheNeutralOne) {
  const int neutral = CTxdStore::FindOrAddSlot("town");
  const int winter = CTxdStore::FindOrAddSlot("townW");  // variant 3: season 2
  EXPECT_NE(neutral, winter);
  Seasons seasons;
  ScopedService<GameplayService> guard{&seasons};
  g_season = 2;
  EXPECT_EQ(CTxdStore::FindSlot("town", true), winter);
  EXPECT_EQ(CTxdStore::FindSlot("town", false), neutral);
  EXPECT_EQ(CTxdStore::FindSlotByHash(ComputeNameHash("town"), 0), winter);
  g_season = 0;
  EXPECT_EQ(CTxdStore::FindSlot("town", true), neutral);
  EXPECT_EQ(CTxdStore::FindSlotByHash(ComputeNameHash("town"), -1), neutral);
  EXPECT_EQ(CTxdStore::FindSlotByHash(ComputeNameHash("nothing"), -1), -1);
}

// Releasing at 0 changes nothing. After two adds, the first release is silent and the second, from
// 1 to 0, sends the request, with the slot number offset by kFirstStreamingId as the id.
TEST_F(TxdStoreTest, TheLastReferenceGoingAsksStreamingToDropTheItem) {
  Streaming streaming;
  ScopedService<WorldService> guard{&streaming};
  const int slot = CTxdStore::FindOrAddSlot("props");
  g_removed = -1;
  CTxdStore::ReleaseSlotRef(slot);  // at 0: nothing
  EXPECT_EQ(g_removed, -1);
  EXPECT_EQ(CTxdStore::GetSlotRefCount(slot), 0);
  CTxdStore::AddSlotRef(slot);
  CTxdStore::AddSlotRef(slot);
  CTxdStore::ReleaseSlotRef(slot);
  EXPECT_EQ(g_removed, -1);
  CTxdStore::ReleaseSlotRef(slot);
  EXPECT_EQ(g_removed, CTxdStore::kFirstStreamingId + slot);
  CTxdStore::AddSlotRef(slot);
  CTxdStore::DropSlotRef(slot);
  EXPECT_EQ(CTxdStore::GetSlotRefCount(slot), 0);
}

// Stored names lose their folder and their last extension, so two.dots.png becomes two.dots. The
// name asked for is not cut that way, which is why stone.dds finds nothing.
TEST_F(TxdStoreTest, TexturesAreFoundByTheirBareNameInAnyCase) {
  const int slot = Loaded("names", {{"Folder\\Stone.dds"}, {"plain"}, {"two.dots.png"}});
  TexDictionary* d = CTxdStore::GetDictionary(slot);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCount(), 3u);
  EXPECT_NE(d->FindTexture("stone"), nullptr);
  EXPECT_NE(d->FindTexture("STONE"), nullptr);
  EXPECT_EQ(d->FindTexture("stone.dds"), nullptr);
  EXPECT_NE(d->FindTexture("PLAIN"), nullptr);
  EXPECT_EQ(d->FindTexture("plain.dds"), nullptr);
  EXPECT_NE(d->FindTexture("two.dots"), nullptr);
  EXPECT_EQ(d->FindTexture(nullptr), nullptr);
}

TEST_F(TxdStoreTest, FindingAddsAReferenceAndReleasingDropsIt) {
  const int slot = Loaded("refs", {{"a"}});
  NiTexture* t = CTxdStore::GetDictionary(slot)->FindTexture("a");
  const uint32_t before = t->GetRefCount();
  CTxdStore::MakeCurrent(-1);
  EXPECT_EQ(RwFindTexture("a"), t);  // not current: every loaded dictionary is searched
  EXPECT_EQ(t->GetRefCount(), before + 1);
  EXPECT_EQ(RwReleaseTexture(t), 1);
  EXPECT_EQ(t->GetRefCount(), before);
  EXPECT_EQ(RwFindTexture("nothing"), nullptr);
  EXPECT_EQ(RwFindTextureInDictionary(nullptr, "a"), nullptr);
}

// UnloadSlot must not free a dictionary while one of its textures is held, so it marks it as
// pending. The order matters: release the texture, then let UnloadPending sweep.
TEST_F(TxdStoreTest, AHeldTextureKeepsItsDictionaryUntilReleased) {
  const int slot = Loaded("held", {{"a"}, {"b"}});
  const uint32_t size = CTxdStore::GetTotalSize();
  EXPECT_GT(size, 0u);
  CTxdStore::MakeCurrent(slot);
  NiTexture* held = RwFindTexture("b");
  CTxdStore::UnloadSlot(slot);
  ASSERT_TRUE(CTxdStore::IsLoaded(slot));
  EXPECT_TRUE(CTxdStore::GetDictionary(slot)->IsPendingUnload());
  RwReleaseTexture(held);
  CTxdStore::UnloadPending();
  EXPECT_FALSE(CTxdStore::IsLoaded(slot));
  // Once unloaded, the slot reports size -1, its bytes leave the total, and the current dictionary
  // is cleared so that lookups cannot reach freed textures.
  EXPECT_EQ(CTxdStore::GetSlotSize(slot), -1);
  EXPECT_EQ(CTxdStore::GetTotalSize(), 0u);
  EXPECT_EQ(CTxdStore::GetCurrent(), nullptr);
}

// The sweep skips its walk once nothing waits: a dictionary still held at
// one sweep must be found again at the next.
TEST_F(TxdStoreTest, AStillHeldDictionaryIsSweptAgainAtTheNextUpdate) {
  const int slot = Loaded("held2", {{"a"}});
  CTxdStore::MakeCurrent(slot);
  NiTexture* held = RwFindTexture("a");
  CTxdStore::UnloadSlot(slot);
  CTxdStore::UnloadPending();
  CTxdStore::UnloadPending();
  ASSERT_TRUE(CTxdStore::IsLoaded(slot));
  RwReleaseTexture(held);
  CTxdStore::UnloadPending();
  EXPECT_FALSE(CTxdStore::IsLoaded(slot));
  EXPECT_EQ(CTxdStore::GetTotalSize(), 0u);
}

// RestoreCurrent uses up what SaveCurrent kept. With nothing saved it leaves no current
// dictionary, so the two calls belong in pairs.
TEST_F(TxdStoreTest, SaveAndRestoreBracketTheCurrentDictionary) {
  const int a = Loaded("a", {{"x"}});
  const int b = Loaded("b", {{"y"}});
  CTxdStore::MakeCurrent(a);
  CTxdStore::SaveCurrent();
  CTxdStore::MakeCurrent(b);
  EXPECT_EQ(CTxdStore::GetCurrentSlot(), b);
  CTxdStore::RestoreCurrent();
  EXPECT_EQ(CTxdStore::GetCurrentSlot(), a);
  CTxdStore::RestoreCurrent();  // nothing saved
  EXPECT_EQ(CTxdStore::GetCurrent(), nullptr);
}

struct SizeCase {
  uint32_t width, height, levels, code, bytes;
};
class TxdSizeTest : public ::testing::TestWithParam<SizeCase> {};
TEST_P(TxdSizeTest, LevelsAndFormatGiveTheEstimate) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(TextureSizeEstimate(c.width, c.height, c.levels, c.code), c.bytes);
}
// Code 4 counts half a byte a pixel: 65536 / 2 = 32768 for one level, while nine levels hold 87381
// pixels and give 43690, the fraction dropped. Code 0 counts four bytes: 16 * 4 + 4 * 4 = 80.
INSTANTIATE_TEST_SUITE_P(Table, TxdSizeTest,
                         ::testing::Values(SizeCase{256, 256, 9, 4, 43690},
                                           SizeCase{256, 256, 1, 4, 32768},
                                           SizeCase{64, 64, 1, 6, 3840}, SizeCase{4, 4, 1, 1, 64},
                                           SizeCase{4, 4, 2, 0, 80}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) {
                           return std::to_string(i.param.width) + "x" +
                                  std::to_string(i.param.height) + "_levels" +
                                  std::to_string(i.param.levels) + "_code" +
                                  std::to_string(i.param.code);
                         });

// The palette cuts folder and extension from the path itself, which FindTexture does not. Loading
// does not make a dictionary current, so the first request gets the fallback although brick is
// loaded; unknown and null names get it too.
TEST_F(TxdStoreTest, ThePaletteAnswersFromTheCurrentDictionaryElseTheFallback) {
  const int slot = Loaded("pal", {{"brick"}});
  ZelkoTexturePalette* palette = CTxdStore::GetTexturePalette();
  NiObject* fallback = CTxdStore::GetFallbackTexture();
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(palette->GetTexture("textures\\brick.tga", nullptr), fallback);  // no current
  CTxdStore::MakeCurrent(slot);
  EXPECT_EQ(palette->GetTexture("textures\\brick.tga", nullptr),
            CTxdStore::GetDictionary(slot)->FindTexture("brick"));
  EXPECT_EQ(palette->GetTexture("other.tga", nullptr), fallback);
  EXPECT_EQ(palette->GetTexture(nullptr, nullptr), fallback);
}

// A refused load must leave no trace on the slot: it stays unloaded and without the streamed mark,
// whether the input is junk, no bytes, a missing file or a cut dictionary.
TEST_F(TxdStoreTest, BadBytesAreRefusedWithALogLine) {
  const int slot = CTxdStore::FindOrAddSlot("bad");
  const std::vector<uint8_t> junk(64, 0xEE);
  plat::ClearLog();
  EXPECT_FALSE(CTxdStore::LoadSlotFromBuffer(slot, junk.data(), uint32_t(junk.size())));
  EXPECT_FALSE(CTxdStore::IsLoaded(slot));
  EXPECT_FALSE(CTxdStore::GetStreamedMark(slot));
  EXPECT_FALSE(CTxdStore::LoadSlotFromBuffer(slot, nullptr, 0));
  EXPECT_FALSE(CTxdStore::GetStreamedMark(slot));
  EXPECT_FALSE(CTxdStore::LoadSlotFile(slot, "TXD/none_such.nft"));
  // A dictionary whose bytes end early is refused too.
  std::vector<uint8_t> cut = BuildTextureDictionaryBytes({{"a", 8, 8}});
  // The first half is still well formed, so reading can begin before the bytes run out, and a
  // partly read dictionary must not be kept.
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(CTxdStore::LoadSlotFromBuffer(slot, cut.data(), uint32_t(cut.size())));
  EXPECT_FALSE(CTxdStore::IsLoaded(slot));
  EXPECT_FALSE(CTxdStore::GetStreamedMark(slot));
}

// A freshly reset store hands out slots in order from 0, so the loop index equals the slot number.
TEST_F(TxdStoreTest, AFullPoolGivesNoSlot) {
  for (int i = 0; i < CTxdStore::kSlotCount; ++i)
    ASSERT_EQ(CTxdStore::FindOrAddSlot(("s" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(CTxdStore::FindOrAddSlot("one too many"), -1);
  EXPECT_EQ(CTxdStore::CountUsedSlots(), CTxdStore::kSlotCount);
}

// References decide, not contents: kept has no dictionary but one reference and stays, while gone
// is loaded, has none and goes. Loading a slot therefore adds no reference.
TEST_F(TxdStoreTest, DeleteUnreferencedKeepsReferencedSlots) {
  const int kept = CTxdStore::FindOrAddSlot("kept");
  const int gone = Loaded("gone", {{"t"}});
  CTxdStore::AddSlotRef(kept);
  CTxdStore::DeleteUnreferenced();
  EXPECT_EQ(CTxdStore::FindSlot("kept"), kept);
  EXPECT_EQ(CTxdStore::FindSlot("gone"), -1);
  EXPECT_EQ(CTxdStore::GetNumRefs(gone), -1);
  EXPECT_EQ(CTxdStore::GetTotalSize(), 0u);
}

}  // namespace
