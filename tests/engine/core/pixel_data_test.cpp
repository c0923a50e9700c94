/*
 * Exercises the mipmap layout, pixel formats, saving and loading, byte swapping and refusal of
 * damaged records of pixel data. Several tests build an image directly or through Gradient, which
 * fills it with a known byte pattern, and then check sizes, offsets or bytes. The file tests
 * assemble a record field by field with NifBytes, wrap it with BuildNifFile, and pass it to the
 * loader or compare it with what the saver wrote. The order of fields in those records has to
 * follow the layout of the file version being built.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using PF = NiPixelFormat;

class PixelDataTest : public EngineTest {};

// The longer side sets the count: it is halved, rounding down, until it reaches 1, so 3x5 goes 5,
// 2, 1 and has 3 levels. A zero on either side gives 0 levels even if the other is 16.
TEST_F(PixelDataTest, MipmapLevelCounts) {
  struct Case {
    uint32_t w, h, levels;
  };
  const Case cases[] = {{256, 64, 9}, {1, 1, 1}, {0, 16, 0}, {16, 0, 0}, {1024, 1, 11}, {3, 5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(NiPixelData::ComputeMipmapLevels(c.w, c.h), c.levels);
  }
}

TEST_F(PixelDataTest, FullChainHalvesEachSideDownToOne) {
  NiPointer<NiPixelData> p = new NiPixelData(256, 64, PF::RGBA32, 0);
  ASSERT_EQ(p->GetNumMipmapLevels(), 9u);
  // The height reaches 1 at level 6 and stays there while the width goes on halving, so a side is
  // clamped and does not drop to 0.
  const uint32_t heights[9] = {64, 32, 16, 8, 4, 2, 1, 1, 1};
  uint32_t offset = 0;
  for (uint32_t l = 0; l < 9; ++l) {
    EXPECT_EQ(p->GetWidth(l), 256u >> l);
    EXPECT_EQ(p->GetHeight(l), heights[l]);
    EXPECT_EQ(p->GetOffsetInBytes(l), offset);
    // Levels are packed without gaps: 256 x 64 x 4 puts level 1 at byte 65536. After the last
    // level the running sum must equal the size of one face.
    offset += 4 * p->GetWidth(l) * p->GetHeight(l);
  }
  EXPECT_EQ(p->GetFaceSizeInBytes(), offset);
  EXPECT_EQ(p->GetNumFaces(), 1u);
  EXPECT_EQ(p->GetRevisionID(), 1u);
}

TEST_F(PixelDataTest, LevelSizesFollowTheFormat) {
  struct Case {
    const char* what;
    NiPixelFormat format;
    uint32_t w, h, size, stride;
  };
  const NiPixelFormat fourBit(PF::FORMAT_PAL, 4, 0, true, -1, false,
                              {PF::COMP_INDEX, PF::REP_INDEX, 4});
  // Block formats round each side up to whole 4 x 4 blocks: 6x6 takes 2 x 2 blocks of 8 bytes, 32
  // in all, and 5x4 takes 2 x 1 blocks of 16, also 32. The stride is 0 wherever a pixel does not
  // fill whole bytes of its own, as with blocks and with four bits.
  const Case cases[] = {
      {"block 8 bytes, 6x6", PF::DXT1, 6, 6, 32, 0},
      {"block 16 bytes, 5x4", PF::DXT5, 5, 4, 32, 0},
      // Narrower or shorter than a block still takes a whole block.
      {"block 8 bytes, 2x2", PF::DXT1, 2, 2, 8, 0},
      {"block 8 bytes, 1x8", PF::DXT1, 1, 8, 16, 0},
      {"block 16 bytes, 3x1", PF::DXT3, 3, 1, 16, 0},
      {"block 16 bytes, 1x1", PF::DXT5, 1, 1, 16, 0},
      {"four bits", fourBit, 16, 16, 128, 0},
      {"32 bits", PF::RGBA32, 4, 2, 32, 4},
      {"24 bits", PF::RGB24, 3, 3, 27, 3},
      {"16 bits", PF::BGR565, 2, 2, 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NiPointer<NiPixelData> p = new NiPixelData(c.w, c.h, c.format, 1, 1);
    EXPECT_EQ(p->GetSizeInBytes(0), c.size);
    EXPECT_EQ(p->GetPixelStride(), c.stride);
  }
}

TEST_F(PixelDataTest, FormatsFromMasks) {
  struct Case {
    const char* what;
    uint8_t bits;
    uint32_t r, g, b, a;
    NiPixelFormat want;
  };
  // A mask gives the channel's place in a little-endian pixel, so red at 0xFF is the first byte in
  // memory and yields RGBA32, while blue at 0xFF yields BGRA32. An alpha mask of 0 yields a format
  // without alpha.
  const Case cases[] = {
      {"blue-green-red-alpha", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, PF::BGRA32},
      {"red-green-blue-alpha", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, PF::RGBA32},
      {"5-6-5", 16, 0xF800, 0x7E0, 0x1F, 0, PF::BGR565},
      {"4-4-4-4", 16, 0xF00, 0xF0, 0xF, 0xF000, PF::BGRA4444},
      {"24 bits", 24, 0xFF, 0xFF00, 0xFF0000, 0, PF::RGB24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(NiPixelFormat::CreateFromMasks(c.bits, c.r, c.g, c.b, c.a).Differs(c.want));
  }
  const NiPixelFormat redOnly = NiPixelFormat::CreateFromMasks(8, 0xFF, 0, 0, 0);
  EXPECT_EQ(redOnly.GetFormat(), uint32_t(PF::FORMAT_RGB));
  EXPECT_EQ(redOnly.GetNumComponents(), 1u);
  // bits and sign start at values the checks would reject, so the test fails if GetComponent
  // returns true without writing them.
  uint32_t comp = 0, rep = 0;
  uint8_t bits = 0;
  bool sign = true;
  EXPECT_TRUE(redOnly.GetComponent(0, comp, rep, bits, sign));
  EXPECT_EQ(comp, uint32_t(PF::COMP_RED));
  EXPECT_EQ(bits, 8);
  EXPECT_FALSE(sign);
  EXPECT_FALSE(redOnly.GetComponent(1, comp, rep, bits, sign));
  EXPECT_EQ(PF::RGBA32.GetNumComponents(), 4u);
}

TEST_F(PixelDataTest, DiffersAndMatchesWeighDifferentFields) {
  const NiPixelFormat base = PF::RGBA32;
  const NiPixelFormat hinted(PF::FORMAT_RGBA, 32, 0, true, 28, false, base.GetChannel(0),
                             base.GetChannel(1), base.GetChannel(2), base.GetChannel(3));
  const NiPixelFormat otherHint(PF::FORMAT_RGBA, 32, 0, true, 87, false, base.GetChannel(0),
                                base.GetChannel(1), base.GetChannel(2), base.GetChannel(3));
  const NiPixelFormat srgb(PF::FORMAT_RGBA, 32, 0, true, -1, true, base.GetChannel(0),
                           base.GetChannel(1), base.GetChannel(2), base.GetChannel(3));
  const NiPixelFormat bigEndian(PF::FORMAT_RGBA, 32, 0, false, -1, false, base.GetChannel(0),
                                base.GetChannel(1), base.GetChannel(2), base.GetChannel(3));
  struct Case {
    const char* what;
    NiPixelFormat other;
    bool differs, matches;
  };
  // Differs overlooks sRGB but weighs byte order; Matches does the reverse. Both accept a renderer
  // hint on one side when the other has none, -1. That allowance ends once both are set: 28
  // against 87 differs.
  const Case cases[] = {
      {"a hint against none", hinted, false, true},
      {"sRGB", srgb, false, false},
      {"byte order", bigEndian, true, true},
      {"other channels", PF::BGRA32, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(base.Differs(c.other), c.differs);
    EXPECT_EQ(base.Matches(c.other), c.matches);
  }
  EXPECT_TRUE(hinted.Differs(otherHint));
}

// The fill runs from level 0 of face 0 through the whole image, which relies on levels and faces
// lying in one contiguous block. As 7 is odd, values repeat only after 256 bytes, so neighbouring
// bytes differ and a swapped or misplaced one shows.
NiPointer<NiPixelData> Gradient(uint32_t w, uint32_t h, const NiPixelFormat& f, uint32_t levels,
                                uint32_t faces) {
  NiPointer<NiPixelData> p = new NiPixelData(w, h, f, levels, faces);
  uint8_t* bytes = p->GetPixels(0, 0);
  for (uint32_t i = 0; i < p->GetTotalSizeInBytes(); ++i) bytes[i] = uint8_t(i * 7 + 3);
  return p;
}

TEST_F(PixelDataTest, SaveLoadSaveIsByteExact) {
  NiPointer<NiPixelData> p = Gradient(8, 4, PF::BGRA32, 0, 6);
  const std::vector<uint8_t> first = SaveScene(p);
  NiObjectPtr loaded = LoadScene(first);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->IsEqualTo(p));
  EXPECT_EQ(SaveScene(loaded), first);
  auto* back = NiDynamicCast<NiPixelData>(loaded);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetNumFaces(), 6u);
  EXPECT_EQ(back->GetNumMipmapLevels(), 4u);
}

// The record as written by hand: format, palette link, levels, faces, pixels.
void FormatBytes(NifBytes& b, const NiPixelFormat& f) {
  b.U32(f.GetFormat()).U8(f.GetBitsPerPixel()).S32(f.GetRendererHint()).U32(0).U8(f.GetFlags());
  b.U32(0).U8(f.GetSRGB() ? 1 : 0);
  for (uint32_t i = 0; i < 4; ++i) {
    const NiPixelFormat::Channel& c = f.GetChannel(i);
    b.U32(c.component).U32(c.representation).U8(c.bits).U8(c.isSigned ? 1 : 0);
  }
}

TEST_F(PixelDataTest, WriterMatchesHandWrittenBytes) {
  NiPointer<NiPixelData> p = new NiPixelData(2, 1, PF::RGB24, 2, 1);
  const uint8_t pixels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::memcpy(p->GetPixels(), pixels, 9);
  NifFileSpec spec;
  spec.classes = {"NiPixelData"};
  NifBytes body;
  FormatBytes(body, PF::RGB24);
  body.U32(kNifNullLink).U32(2).U32(3);
  // Width, height and offset for each level: 2x1 at byte 0, then 1x1 at byte 6. The 6 + 3 bytes
  // make up the face size of 9.
  body.U32(2).U32(1).U32(0).U32(1).U32(1).U32(6);
  body.U32(9).U32(1);
  for (uint8_t v : pixels) body.U8(v);
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(p), BuildNifFile(spec));
}

std::vector<uint8_t> LegacyFile(uint32_t format, uint32_t bits, uint32_t r, uint32_t g, uint32_t b,
                                uint32_t a) {
  NifFileSpec spec;
  spec.version = NifVersion(10, 1, 0, 0);
  spec.headerLine = "Zuridoze File Format, Version 10.1.0.0";
  spec.classes = {"NiPixelData"};
  NifBytes body;
  body.U32(0);  // group
  body.U32(format).U32(r).U32(g).U32(b).U32(a).U32(bits).U32(0).U32(0).U32(0);
  body.U32(kNifNullLink).U32(1).U32(bits / 8);
  body.U32(1).U32(1).U32(0).U32(bits / 8);
  for (uint32_t i = 0; i < bits / 8; ++i) body.U8(uint8_t(i));
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  return BuildNifFile(spec);
}

TEST_F(PixelDataTest, OlderFilesRebuildTheFormatFromMasks) {
  struct Case {
    const char* what;
    uint32_t format, bits, r, g, b, a;
    uint32_t wantFormat;
    const NiPixelFormat* want;
  };
  // For format 1 at 32 bits the masks carry no weight: 1, 2, 3, 4 still give RGBA32. Format 0
  // depends on them, so 16 bits with masks 1, 2, 4 loads as FORMAT_UNKNOWN, and the load itself
  // still succeeds.
  const Case cases[] = {
      {"5-6-5", 0, 16, 0xF800, 0x7E0, 0x1F, 0, PF::FORMAT_RGB, &PF::BGR565},
      {"any 32-bit alpha masks", 1, 32, 1, 2, 3, 4, PF::FORMAT_RGBA, &PF::RGBA32},
      {"bump", 8, 16, 0, 0, 0, 0, PF::FORMAT_BUMP, &PF::BUMP16},
      {"unrecognised", 0, 16, 1, 2, 4, 0, PF::FORMAT_UNKNOWN, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NiObjectPtr loaded = LoadScene(LegacyFile(c.format, c.bits, c.r, c.g, c.b, c.a));
    auto* p = NiDynamicCast<NiPixelData>(loaded);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPixelFormat().GetFormat(), c.wantFormat);
    if (c.want) {
      EXPECT_FALSE(p->GetPixelFormat().Differs(*c.want));
    }
    EXPECT_EQ(p->GetNumFaces(), 1u);
  }
}

TEST_F(PixelDataTest, FilesBeforeSignFlagsDeriveThem) {
  NifFileSpec spec;
  spec.version = NifVersion(20, 0, 0, 5);
  spec.headerLine = "Zuridoze File Format, Version 20.0.0.5";
  spec.classes = {"NiPixelData"};
  NifBytes body;
  body.U32(PF::FORMAT_BUMPLUMA).U8(32).S32(-1).U32(0).U8(1).U32(0);
  // Each entry is component, representation and bits, with no sign byte in this version. The first
  // two differ only in component, yet one must come out signed and the other not, so width and
  // representation alone cannot decide it.
  const uint32_t comps[4][3] = {{5, 0, 8}, {9, 0, 8}, {0, 2, 32}, {19, 5, 0}};
  for (const auto& c : comps) body.U32(c[0]).U32(c[1]).U8(uint8_t(c[2]));
  body.U32(kNifNullLink).U32(0).U32(4).U32(0).U32(1);
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  NiObjectPtr pHeld = LoadScene(BuildNifFile(spec));
  auto* p = NiDynamicCast<NiPixelData>(pHeld);
  ASSERT_NE(p, nullptr);
  const bool want[4] = {true, false, true, false};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(p->GetPixelFormat().GetChannel(i).isSigned, want[i]);
}

TEST_F(PixelDataTest, SwapByteOrderTwiceRestoresAndMixedWidthsRefuse) {
  // Channels of 8 and 16 bits share no single unit to swap, so the call returns false and must
  // leave the little-endian flag as it was.
  const NiPixelFormat mixed(PF::FORMAT_RGBA, 24, 0, true, -1, false, {PF::COMP_RED, 0, 8},
                            {PF::COMP_GREEN, 0, 16});
  NiPointer<NiPixelData> refused = Gradient(2, 2, mixed, 1, 1);
  EXPECT_FALSE(refused->SwapByteOrder());
  EXPECT_TRUE(refused->GetPixelFormat().GetLittleEndian());

  NiPointer<NiPixelData> p = Gradient(4, 4, PF::BGR565, 0, 2);
  NiPointer<NiPixelData> before = new NiPixelData(*p);
  ASSERT_TRUE(p->SwapByteOrder());
  EXPECT_FALSE(p->GetPixelFormat().GetLittleEndian());
  EXPECT_EQ(p->GetPixels()[0], before->GetPixels()[1]);
  // Level 2 of face 1 is a single two-byte pixel at the very end of the data, so finding it
  // swapped shows that the pass goes beyond the first level and face.
  EXPECT_EQ(p->GetPixels(2, 1)[1], before->GetPixels(2, 1)[0]);
  EXPECT_FALSE(p->IsEqualTo(before));
  ASSERT_TRUE(p->SwapByteOrder());
  EXPECT_TRUE(p->IsEqualTo(before));
}

TEST_F(PixelDataTest, CubeFacesAreAllCompared) {
  NiPointer<NiPixelData> a = Gradient(4, 4, PF::RGBA32, 1, 6);
  NiPointer<NiPixelData> b = new NiPixelData(*a);
  EXPECT_TRUE(a->IsEqualTo(b));
  b->GetPixels(0, 1)[5] ^= 1;
  EXPECT_FALSE(a->IsEqualTo(b));
}

TEST_F(PixelDataTest, CorruptLevelsAreRefused) {
  struct Case {
    const char* what;
    uint32_t levels, offset1, faceSize, faces;
    uint32_t stride = 4;
  };
  // The face count 0x40000001 times 4 bytes is 0x100000004, which cut to 32 bits would be 4 and
  // agree with the bytes present, so the size check must not wrap. With two levels, the second
  // starts at 8 although the face ends at 4.
  const Case cases[] = {
      {"more levels than bytes", 0x10000000u, 0, 0, 1},
      {"offsets running backwards", 2, 8, 4, 1},
      {"pixels past the end", 1, 0, 4096, 1},
      {"faces past the end", 1, 0, 4, 0x40000001u},
      {"level sizes without faces", 1, 0, 4, 0},
      // A 1 x 1 level of four-byte pixels given two bytes, and pixels
      // claiming a stride their format does not have.
      {"a level smaller than its pixels", 1, 0, 2, 1},
      {"a stride not the format's", 1, 0, 4, 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NifFileSpec spec;
    spec.classes = {"NiPixelData"};
    NifBytes body;
    FormatBytes(body, PF::RGBA32);
    body.U32(kNifNullLink).U32(c.levels).U32(c.stride);
    // For the huge level count no table is written and only four bytes follow, so the count has to
    // be refused against what remains of the record.
    if (c.levels == 2) body.U32(1).U32(1).U32(0).U32(1).U32(1).U32(c.offset1);
    if (c.levels == 1) body.U32(1).U32(1).U32(0);
    if (c.levels <= 2) body.U32(c.faceSize).U32(c.faces);
    body.U32(0);
    spec.objects = {{0, body.Bytes()}};
    spec.top = {0};
    const std::vector<uint8_t> bytes = BuildNifFile(spec);
    NiStream s;
    EXPECT_FALSE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(s.GetErrorCode(), uint32_t(NiStream::CORRUPT_FILE));
  }
}

TEST_F(PixelDataTest, DescriptionLines) {
  NiPointer<NiPixelData> p = new NiPixelData(8, 2, PF::RGBA32, 2, 1);
  NiViewerStringsArray lines;
  p->AddDescriptionStrings(&lines);
  std::vector<std::string> text;
  for (uint32_t i = 0; i < lines.GetSize(); ++i) text.emplace_back(lines.GetAt(i));
  const std::vector<std::string> tail = {"--- NiPixelData ---", "Width = 8",
                                         "Height = 2",          "m_uiMipmapLevels = 2",
                                         "m_uiFaces = 1",       "TotalSizeInBytes = 80",
                                         "FaceSizeInBytes = 80"};
  // The subtraction below would step ahead of begin() if there were fewer lines than in tail.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(text.end() - long(tail.size()), text.end()), tail);
}

}  // namespace
