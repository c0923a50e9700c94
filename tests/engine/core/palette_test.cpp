/*
 * Checks how a palette compares, copies, reports to the renderer and travels through a stream.
 * Palettes are built either directly from entry arrays or from records written by hand, which are
 * then wrapped into a whole file, loaded and in one case saved again. Revision numbers and a
 * counter of deleted renderer data make visible what Assign did inside.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_palette.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using Entry = NiPalette::PaletteEntry;

class PaletteTest : public EngineTest {};

// Stands in for data a renderer attaches to a palette. Each deletion raises the caller's counter,
// so the int must outlive the object.
class CountedData : public NiPalette::RendererData {
 public:
  explicit CountedData(int* deleted) : m_deleted(deleted) {}
  ~CountedData() override { ++*m_deleted; }

 private:
  int* m_deleted;
};

TEST_F(PaletteTest, EqualityLooksAtFlagCountAndEveryByte) {
  const Entry a[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  // Differs from `a` in the very last byte only, so a comparison that stops early would miss it.
  const Entry b[2] = {{1, 2, 3, 4}, {5, 6, 7, 9}};
  NiPointer<NiPalette> pa = new NiPalette(true, 2, a);
  NiPointer<NiPalette> pb = new NiPalette(true, 2, b);
  NiPointer<NiPalette> pa2 = new NiPalette(true, 2, a);
  NiPointer<NiPalette> pNoAlpha = new NiPalette(false, 2, a);
  EXPECT_FALSE(pa->IsEqualTo(pb));
  EXPECT_TRUE(pa->IsEqualTo(pa2));
  EXPECT_FALSE(pa->IsEqualTo(pNoAlpha));
  // A count of zero with no array and the default constructor must give equal palettes.
  NiPointer<NiPalette> e1 = new NiPalette(false, 0, nullptr);
  NiPointer<NiPalette> e2 = new NiPalette;
  EXPECT_TRUE(e1->IsEqualTo(e2));
}

TEST_F(PaletteTest, ConstructionWithEntriesIsOfferedToTheRenderer) {
  // The palette is never handed this renderer, so the renderer has to exist before the palette is
  // constructed for the offer to reach it.
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  const Entry e[1] = {{1, 2, 3, 4}};
  NiPointer<NiPalette> p = new NiPalette(false, 1, e);
  NiPointer<NiPalette> empty = new NiPalette;
  uint32_t calls = 0;
  for (const auto& c : renderer->GetCalls())
    if (c.kind == NiHeadlessRenderer::CALL_MAKE_PALETTE_DATA) {
      ++calls;
      EXPECT_EQ(c.object, p.Get());
    }
  // Only the palette with entries was offered; the empty one caused no call.
  EXPECT_EQ(calls, 1u);
  EXPECT_EQ(p->GetRevisionID(), 1u);
}

TEST_F(PaletteTest, AssignCopiesAndDropsRendererDataExceptOntoItself) {
  int deleted = 0;
  const Entry e[3] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
  NiPointer<NiPalette> p = new NiPalette(false, 3, e);
  p->SetRendererData(new CountedData(&deleted));
  // Raises the revision from 1 to 2. A real assignment sets it back to 1, so the 2 seen after the
  // self-assignment shows that nothing was reset.
  p->MarkAsChanged();
  p->Assign(*p);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(p->GetRevisionID(), 2u);

  const Entry f[3] = {{9, 9, 9, 9}, {8, 8, 8, 8}, {7, 7, 7, 7}};
  NiPointer<NiPalette> other = new NiPalette(true, 3, f);
  // Remembered to show that with three entries on both sides the contents are overwritten in
  // place, so the address stays the same.
  const Entry* array = p->GetEntries();
  p->Assign(*other);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(p->GetRendererData(), nullptr);
  EXPECT_EQ(p->GetEntries(), array);  // same count: the array is kept
  EXPECT_TRUE(p->GetHasAlpha());
  EXPECT_EQ(p->GetRevisionID(), 1u);
  EXPECT_TRUE(p->IsEqualTo(other));
}

// The record written from its field table: alpha flag, count, entries.
TEST_F(PaletteTest, HandWrittenRecordReadsAndIsWrittenBackByteForByte) {
  NifBytes body;
  // One byte for the flag, four for the count, then four bytes for each of the two entries, in the
  // same order as the members of Entry.
  body.U8(1).U32(2).U8(30).U8(20).U8(10).U8(255).U8(1).U8(2).U8(3).U8(4);
  NifFileSpec spec;
  spec.classes = {"NiPalette"};
  // The first number picks the class from `classes`; `top` then names this object as the one to
  // load.
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiObjectPtr loaded = LoadScene(bytes);
  auto* p = NiDynamicCast<NiPalette>(loaded.Get());
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->GetHasAlpha());
  ASSERT_EQ(p->GetNumEntries(), 2u);
  EXPECT_EQ(p->GetEntries()[0], (Entry{30, 20, 10, 255}));
  EXPECT_EQ(p->GetEntries()[1], (Entry{1, 2, 3, 4}));
  // Compares the whole file, header included, and not just the palette record.
  EXPECT_EQ(SaveScene(p), bytes);
}

TEST_F(PaletteTest, BigEndianFilesDoNotSwapEntries) {
  // The builder's byte order and `spec.endian` must agree. Only the 32-bit count is affected:
  // entries are single bytes, so 1, 2, 3, 4 come back in the same order.
  NifBytes body(true);
  body.U8(0).U32(1).U8(1).U8(2).U8(3).U8(4);
  NifFileSpec spec;
  spec.endian = 0;
  spec.classes = {"NiPalette"};
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  auto* p = NiDynamicCast<NiPalette>(loaded.Get());
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->GetNumEntries(), 1u);
  EXPECT_EQ(p->GetEntries()[0], (Entry{1, 2, 3, 4}));
}

TEST_F(PaletteTest, ACountPastTheFileIsRefused) {
  NifBytes body;
  // Claims a million entries but supplies one byte, so the load has to fail instead of reading on
  // past the buffer.
  body.U8(0).U32(1000000).U8(1);
  NifFileSpec spec;
  spec.classes = {"NiPalette"};
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  NiStream stream;
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  EXPECT_FALSE(stream.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
}

TEST_F(PaletteTest, PixelDataCopiesItsPaletteAndLinksIt) {
  const Entry e[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  NiPixelDataPtr pixels = new NiPixelData(4, 4, NiPixelFormat::PAL8, 1);
  pixels->SetPalette(new NiPalette(false, 2, e));
  NiPixelDataPtr copy = new NiPixelData(*pixels);
  ASSERT_NE(copy->GetPalette(), nullptr);
  // The copy constructor duplicates the palette: a different object with equal contents, so
  // changing one image's palette leaves the other's alone.
  EXPECT_NE(copy->GetPalette(), pixels->GetPalette());
  EXPECT_TRUE(copy->GetPalette()->IsEqualTo(pixels->GetPalette()));
  // Saving and loading must bring the palette along as a linked object, since equality is checked
  // on the pixel data that refers to it.
  NiObjectPtr loaded = LoadScene(SaveScene(pixels));
  auto* back = NiDynamicCast<NiPixelData>(loaded.Get());
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->GetPalette(), nullptr);
  EXPECT_TRUE(back->IsEqualTo(pixels));
}

}  // namespace
