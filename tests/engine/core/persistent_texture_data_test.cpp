/*
 * Compares the persistent texture data object with records written by hand, in both directions:
 * built or loaded objects are saved and matched byte for byte, and written files are loaded and
 * queried. The in-memory helpers and the byte helpers describe the same two-level palettized
 * image, so a change to one side needs the same change on the other. Version numbers decide which
 * optional fields a record carries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_persistent_src_texture_renderer_data.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using Persistent = NiPersistentSrcTextureRendererData;
using PersistentTextureDataTest = EngineTest;

// The pixel-format record of a palettized 8-bit format: format 2, 8 bits,
// no hint or extra data, little-endian, no tiling, not sRGB, one index
// channel and three empty ones.
void PaletteFormat(NifBytes& b, bool newest = true) {
  b.U32(2).U8(8).S32(0).U32(0).U8(1).U32(0);
  if (newest) b.U8(0);  // sRGB
  // Files before 20.3.0.4 carry no signed flag per channel.
  b.U32(16).U32(3).U8(8);
  if (newest) b.U8(0);
  // The three empty channels repeat the layout of the index channel above: two 32-bit words, a bit
  // count, and the signed flag only in newer files.
  for (int c = 0; c < 3; ++c) {
    b.U32(19).U32(5).U8(0);
    if (newest) b.U8(0);
  }
}

// The in-memory twin of PaletteFormat; the byte comparisons hold only while both describe the same
// format.
NiPixelFormat Pal8() {
  return NiPixelFormat(NiPixelFormat::FORMAT_PAL, 8, 0, true, 0, false,
                       {NiPixelFormat::COMP_INDEX, NiPixelFormat::REP_INDEX, 8, false});
}

// Two levels (4x4 and 2x2) over `faces` faces of 20 bytes; byte j is j.
NiPointer<Persistent> TwoLevels(uint32_t faces) {
  NiPointer<Persistent> d = new Persistent;
  d->SetPixelFormat(Pal8());
  // Makes room for the pixels, so it must come before the loop below writes them. At one byte per
  // pixel a face takes 16 + 4 = 20 bytes.
  d->AllocateData(2, faces, 20);
  d->SetPixelStride(1);
  d->SetLevel(0, 4, 4, 0);
  // The 2x2 level starts at byte 16, right behind the 4x4 level.
  d->SetLevel(1, 2, 2, 16);
  for (uint32_t j = 0; j < 20 * faces; ++j) d->GetPixels()[j] = uint8_t(j);
  return d;
}

// Writes the format, a null palette link, the level count and pixel stride, then width, height and
// offset for each level, the face size, the face count, the platform and the pixels of all faces.
NifBytes Record(uint32_t version, uint32_t faces, uint32_t platform) {
  NifBytes b;
  PaletteFormat(b, version >= NifVersion(20, 3, 0, 4));
  b.U32(kNifNullLink).U32(2).U32(1);
  b.U32(4).U32(4).U32(0).U32(2).U32(2).U32(16);
  b.U32(20);
  if (version >= NifVersion(20, 2, 0, 6)) b.U32(20);
  b.U32(faces).U32(platform);
  for (uint32_t j = 0; j < 20 * faces; ++j) b.U8(uint8_t(j));
  return b;
}

std::vector<uint8_t> File(uint32_t version, const NifBytes& body) {
  NifFileSpec spec;
  spec.version = version;
  if (version != NifVersion(20, 3, 0, 9))
    spec.headerLine = "Zuridoze File Format, Version 20.2.0.5";
  spec.classes = {"NiPersistentSrcTextureRendererData"};
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  return BuildNifFile(spec);
}

TEST_F(PersistentTextureDataTest, RecordMatchesTheHandWrittenBytesAndFacesFollowEachOther) {
  NiPointer<Persistent> d = TwoLevels(6);
  EXPECT_EQ(SaveScene(d), File(NifVersion(20, 3, 0, 9), Record(NifVersion(20, 3, 0, 9), 6, 0)));
  NiObjectPtr loaded =
      LoadScene(File(NifVersion(20, 3, 0, 9), Record(NifVersion(20, 3, 0, 9), 6, 0)));
  auto* back = NiDynamicCast<Persistent>(loaded.Get());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(d));
  // Faces lie one after another without gaps, so face 3 starts at 3 * 20 = 60. The fill pattern
  // makes its first byte 60 as well.
  EXPECT_EQ(back->GetFace(3) - back->GetPixels(), 60);
  EXPECT_EQ(back->GetFace(3)[0], 60u);
  EXPECT_EQ(back->GetWidth(1), 2u);
  back->GetFace(5)[1] ^= 0xFF;  // a difference in the last face counts
  EXPECT_FALSE(back->IsEqualTo(d));
}

TEST_F(PersistentTextureDataTest, AnOlderRecordHasNoSecondSizeWordButSavesOne) {
  // The last version before the second size word appears, and also one without the sRGB and signed
  // flags.
  const uint32_t old = NifVersion(20, 2, 0, 5);
  NiObjectPtr loaded = LoadScene(File(old, Record(old, 1, 3)));
  auto* back = NiDynamicCast<Persistent>(loaded.Get());
  ASSERT_NE(back, nullptr);
  // The absent word is filled from the face size, which is why saving at the current version
  // writes 20 twice. Platform 3 survives the trip.
  EXPECT_EQ(back->GetSecondSizeWord(), back->GetFaceSizeInBytes());
  EXPECT_EQ(SaveScene(back), File(NifVersion(20, 3, 0, 9), Record(NifVersion(20, 3, 0, 9), 1, 3)));
}

TEST_F(PersistentTextureDataTest, DescriptionNamesThePlatform) {
  struct Case {
    uint32_t platform;
    const char* text;
  };
  for (const Case c : {Case{0, "TargetPlatform = NI_ANY - Generic (default)"},
                       Case{3, "TargetPlatform = NI_DX9"}, Case{7, "TargetPlatform = UNKNOWN!"}}) {
    NiPointer<Persistent> d = TwoLevels(1);
    d->SetTargetPlatform(c.platform);
    NiViewerStringsArray lines;
    d->AddDescriptionStrings(&lines);
    EXPECT_STREQ(lines.GetAt(lines.GetSize() - 1), c.text);
    // The total is the third line from the end and the platform the last one, so a new line at the
    // end of the description would shift both checks.
    EXPECT_STREQ(lines.GetAt(lines.GetSize() - 3), "TotalSizeInBytes = 20");
  }
}

TEST_F(PersistentTextureDataTest, SixteenLevelsAreRefusedAndTheLoaderCanBeRegisteredAgain) {
  NifBytes b;
  PaletteFormat(b);
  b.U32(kNifNullLink).U32(16).U32(1);
  for (int l = 0; l < 16; ++l) b.U32(1).U32(1).U32(0);
  // The rest of the record is complete, down to its one pixel byte, so the level count of sixteen
  // is what makes the load fail.
  b.U32(1).U32(1).U32(1).U32(0).U8(0);
  const std::vector<uint8_t> file = File(NifVersion(20, 3, 0, 9), b);
  NiStream s;
  EXPECT_FALSE(s.LoadFromBuffer(file.data(), uint32_t(file.size())));
  NiStream::UnregisterLoader("NiPersistentSrcTextureRendererData");
  EXPECT_EQ(NiStream::GetLoader("NiPersistentSrcTextureRendererData"), nullptr);
  // The loader table is static state of NiStream, so the entry removed above is put back before
  // the lookup below calls it.
  Persistent::RegisterLoader();
  NiObjectPtr made = NiStream::GetLoader("NiPersistentSrcTextureRendererData")();
  EXPECT_EQ(made->GetClassRecord(), &Persistent::ms_RTTI);
}

TEST_F(PersistentTextureDataTest, PixelFormatQueries) {
  EXPECT_TRUE(Pal8().IsPalettized());
  EXPECT_FALSE(NiPixelFormat::RGBA32.IsPalettized());
  // FindChannel gives the channel's width in bits, and 0 if the format has no such channel.
  EXPECT_EQ(NiPixelFormat::RGBA32.FindChannel(NiPixelFormat::COMP_ALPHA), 8u);
  EXPECT_EQ(NiPixelFormat::RGB24.FindChannel(NiPixelFormat::COMP_ALPHA), 0u);
}

}  // namespace
