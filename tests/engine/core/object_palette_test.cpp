/*
 * Checks a palette that maps names to scene objects: a lookup asks its entries first, then
 * searches the scene below its root and remembers what it finds. GetEntered looks at the entries
 * alone, which lets the tests tell a remembered answer from a fresh search. The later tests send
 * palettes through saving, loading and cloning, where links must end at the new objects and
 * entries without a usable name or object must vanish. The small tree built in SetUp serves as the
 * scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/ni_av_object_palette.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

class ObjectPaletteTest : public EngineTest {
 protected:
  // root > arm > Hand, root > Head.
  void SetUp() override {
    EngineTest::SetUp();
    root = Named("root");
    arm = Named("arm");
    hand = Named("Hand");
    head = Named("Head");
    root->AttachChild(arm);
    arm->AttachChild(hand);
    root->AttachChild(head);
  }
  void TearDown() override {
    // Releases the tree while the engine is still up; the base class shuts down afterwards. arm,
    // hand and head must not be used from here on.
    root = nullptr;
    EngineTest::TearDown();
  }
  // Returns a node that no counted pointer holds yet, so the caller has to attach it or store it
  // in one.
  static NiNode* Named(const char* name) {
    auto* node = new NiNode;
    node->SetName(name);
    return node;
  }
  // Holds the tree alive; the plain pointers below are borrowed from it.
  NiNodePtr root;
  NiNode* arm = nullptr;
  NiNode* hand = nullptr;
  NiNode* head = nullptr;
};

TEST_F(ObjectPaletteTest, ANameIsFoundOnceAndAnsweredFromTheMapAfterwards) {
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette(root);
  // Asked before the first lookup, this shows that the entry made later comes from GetAVObject and
  // not from construction.
  EXPECT_EQ(palette->GetEntered("Hand"), nullptr);
  EXPECT_EQ(palette->GetAVObject("Hand"), hand);
  EXPECT_EQ(palette->GetEntered("Hand"), hand);
  // Renamed in the scene, it is still the palette's Hand: no second search.
  hand->SetName("Fist");
  EXPECT_EQ(palette->GetAVObject("Hand"), hand);
  EXPECT_EQ(palette->GetAVObject("root"), root.Get());  // the root itself counts
}

TEST_F(ObjectPaletteTest, MissingNamesAreSearchedEveryTimeAndNeverEntered) {
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette(root);
  // The second round would expose a miss that had been remembered as an entry.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(palette->GetAVObject("Tail"), nullptr);
  EXPECT_EQ(palette->GetCount(), 0u);
  hand->SetName("Tail");  // a later search finds what joined the scene
  EXPECT_EQ(palette->GetAVObject("Tail"), hand);
  // Without a root there is nothing to search, and a null name also gets null instead of a crash.
  NiPointer<NiDefaultAVObjectPalette> rootless = new NiDefaultAVObjectPalette;
  EXPECT_EQ(rootless->GetAVObject("Hand"), nullptr);
  EXPECT_EQ(rootless->GetAVObject(nullptr), nullptr);
}

TEST_F(ObjectPaletteTest, EnteringNullRemovesTheName) {
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette;
  // The name need not be the node's own. This palette has no root, so answers can come from its
  // entries alone.
  palette->SetAVObject("Grip", hand);
  palette->SetAVObject("Grip", head);  // replaces
  EXPECT_EQ(palette->GetAVObject("Grip"), head);
  EXPECT_EQ(palette->GetCount(), 1u);
  palette->SetAVObject("Grip", nullptr);
  EXPECT_EQ(palette->GetAVObject("Grip"), nullptr);
  EXPECT_EQ(palette->GetCount(), 0u);
}

TEST_F(ObjectPaletteTest, ThreeEntriesSaveAndLoadPointingAtTheLoadedObjects) {
  // The loader has to be registered before the load, which creates the palette from the class name
  // in the file.
  NiStream::RegisterLoader("NiDefaultAVObjectPalette", &NiDefaultAVObjectPalette::CreateObject);
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette(root);
  // These lookups do the filling: each success leaves an entry, giving the three that are saved.
  for (const char* name : {"Hand", "Head", "arm"}) ASSERT_NE(palette->GetAVObject(name), nullptr);
  NiStream out;
  // The order of insertion fixes the indices used after loading: the root is 0 and the palette 1.
  out.InsertObject(root);
  out.InsertObject(palette);
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(out.SaveToBuffer(buffer, size));
  std::vector<uint8_t> bytes(buffer, buffer + size);
  // The saved buffer belongs to the caller and goes back through NiMemFree once its bytes are
  // copied.
  NiMemFree(buffer);

  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), size));
  auto* loadedRoot = NiDynamicCast<NiNode>(in.GetObjectAt(0));
  auto* loaded = NiDynamicCast<NiDefaultAVObjectPalette>(in.GetObjectAt(1));
  ASSERT_NE(loadedRoot, nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetScene(), loadedRoot);
  EXPECT_EQ(loaded->GetCount(), 3u);
  for (const char* name : {"Hand", "Head", "arm"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(loaded->GetEntered(name), loadedRoot->GetObjectByName(name));
    // Needed beside the line above, which two null pointers would also satisfy.
    EXPECT_NE(loaded->GetEntered(name), nullptr);
  }
  EXPECT_TRUE(loaded->IsEqualTo(palette));
}

// Many names share buckets, and one entry's object stays out of the file:
// the file still reads back and saves the same.
TEST_F(ObjectPaletteTest, AFileReadsBackAndSavesTheSame) {
  NiStream::RegisterLoader("NiDefaultAVObjectPalette", &NiDefaultAVObjectPalette::CreateObject);
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette(root);
  for (int i = 0; i < 60; ++i) {
    NiNode* bone = Named(("bone" + std::to_string(i)).c_str());
    root->AttachChild(bone);
    palette->SetAVObject(bone->GetName(), bone);
  }
  // Neither attached to the root nor inserted in the stream, so its entry has no object in the
  // file to link to; the counted pointer keeps it alive meanwhile.
  NiNodePtr outside = Named("outside");
  palette->SetAVObject("outside", outside);
  auto save = [](NiObject* a, NiObject* b) {
    NiStream out;
    out.InsertObject(a);
    out.InsertObject(b);
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(out.SaveToBuffer(buffer, size));
    std::vector<uint8_t> bytes(buffer, buffer + size);
    NiMemFree(buffer);
    return bytes;
  };
  const std::vector<uint8_t> first = save(root, palette);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(first.data(), uint32_t(first.size())));
  auto* loaded = NiDynamicCast<NiDefaultAVObjectPalette>(in.GetObjectAt(1));
  ASSERT_NE(loaded, nullptr);
  // The 60 bones come back, and the 61st entry is gone.
  EXPECT_EQ(loaded->GetCount(), 60u);
  EXPECT_EQ(loaded->GetEntered("outside"), nullptr);
  // Equal bytes cover the order of the entries as well as their contents.
  EXPECT_EQ(save(in.GetObjectAt(0), loaded), first);
}

TEST_F(ObjectPaletteTest, AnEntryWithoutAnObjectOrANameIsDroppedOnLoad) {
  NiStream::RegisterLoader("NiDefaultAVObjectPalette", &NiDefaultAVObjectPalette::CreateObject);
  NifFileSpec spec;
  spec.classes = {"NiDefaultAVObjectPalette"};
  NifBytes body;
  // A palette's body is the link to its scene, the entry count, and then a sized name and an
  // object link for each entry.
  body.U32(kNifNullLink).U32(3);
  body.SizedText("gone").U32(kNifNullLink);  // no object
  body.U32(0).U32(0);                        // no name (the palette itself is no scene object)
  body.SizedText("self").U32(0);             // not a scene object
  spec.objects = {{0, body.Bytes()}};
  // The palette is object 0 and the sole top object, so link 0 in the entries above points back at
  // it.
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* loaded = NiDynamicCast<NiDefaultAVObjectPalette>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetCount(), 0u);
  EXPECT_EQ(loaded->GetScene(), nullptr);
}

// A name whose first byte is zero would save as no name: it is dropped on
// load, so the file the load gives saves and reads back the same.
TEST_F(ObjectPaletteTest, ANameStartingWithAZeroByteIsDroppedOnLoad) {
  NiStream::RegisterLoader("NiDefaultAVObjectPalette", &NiDefaultAVObjectPalette::CreateObject);
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette(root);
  for (const char* name : {"Hand", "Head", "arm"}) ASSERT_NE(palette->GetAVObject(name), nullptr);
  auto save = [](NiObject* a, NiObject* b) {
    NiStream out;
    out.InsertObject(a);
    out.InsertObject(b);
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(out.SaveToBuffer(buffer, size));
    std::vector<uint8_t> bytes(buffer, buffer + size);
    NiMemFree(buffer);
    return bytes;
  };
  std::vector<uint8_t> bytes = save(root, palette);
  // The palette's own copy of the name is the last one in the file.
  const std::string text("\x04\x00\x00\x00Hand", 8);
  const auto at = std::find_end(bytes.begin(), bytes.end(), text.begin(), text.end());
  ASSERT_NE(at, bytes.end());
  // Overwrites the H that follows the four length bytes. The length still says 4, so everything
  // after the name is read from the right place.
  at[4] = 0;
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* loaded = NiDynamicCast<NiDefaultAVObjectPalette>(in.GetObjectAt(1));
  ASSERT_NE(loaded, nullptr);
  // Head and arm remain.
  EXPECT_EQ(loaded->GetCount(), 2u);
  const std::vector<uint8_t> first = save(in.GetObjectAt(0), loaded);
  NiStream again;
  ASSERT_TRUE(again.LoadFromBuffer(first.data(), uint32_t(first.size())));
  EXPECT_EQ(save(again.GetObjectAt(0), again.GetObjectAt(1)), first);
}

TEST_F(ObjectPaletteTest, AClonedPaletteKeepsOnlyWhatWasClonedWithIt) {
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette(arm);
  palette->SetAVObject("Hand", hand);
  palette->SetAVObject("Head", head);  // outside the arm's subtree
  // The shared context remembers which copy belongs to which original. The arm is cloned first, so
  // the palette's clone can point its root and entries at those copies.
  NiCloningContext context;
  NiPointer<NiObject> armCopy = arm->Clone(context);
  NiPointer<NiObject> copy = palette->Clone(context);
  auto* clone = NiDynamicCast<NiDefaultAVObjectPalette>(copy);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetScene(), armCopy.Get());
  EXPECT_EQ(clone->GetCount(), 1u);
  NiAVObject* handCopy = clone->GetEntered("Hand");
  ASSERT_NE(handCopy, nullptr);
  // The entry has to lead into the cloned tree, not back to the original hand.
  EXPECT_NE(handCopy, hand);
  EXPECT_EQ(handCopy, static_cast<NiNode*>(armCopy.Get())->GetObjectByName("Hand"));
  EXPECT_EQ(clone->GetEntered("Head"), nullptr);

  // Cloned alone, the palette has neither root nor entries.
  NiPointer<NiObject> lone = palette->Clone();
  EXPECT_EQ(static_cast<NiDefaultAVObjectPalette*>(lone.Get())->GetScene(), nullptr);
  EXPECT_EQ(static_cast<NiDefaultAVObjectPalette*>(lone.Get())->GetCount(), 0u);
}

}  // namespace
