// The image files a source texture loads straight into the device: bytes
// written out by hand for each kind, the writers' files read back, the
// level chain, what is refused, and the direct-load path of a texture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_image_file.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "platform/paths_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"
#include "tools/lib/image_file_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends each word lowest byte first, the order all three file kinds use. The word 0x20534444
// comes out as 44 44 53 20, the letters "DDS" and a space.
void Words(Bytes& out, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
}

TEST(ImageFileBytes, HandWrittenTargaBitmapAndSurfaceRead) {
  // 2 x 2 true-colour Targa, 32 bits with 8 alpha bits, bottom row first.
  const Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8,
                     // bottom row: blue, green
                     0xFF, 0, 0, 0x80, 0, 0xFF, 0, 0xFF,
                     // top row: red, white
                     0, 0, 0xFF, 0x10, 0xFF, 0xFF, 0xFF, 0xFF};
  NiDX9ImageFile image;
  const char* reason = nullptr;
  // The extension is given in capitals here and in small letters below: its case does not matter
  // to the reader.
  ASSERT_TRUE(NiDX9ReadImageFile(tga.data(), tga.size(), ".TGA", &image, &reason)) << reason;
  EXPECT_EQ(image.format, d3dfmt::A8R8G8B8);
  EXPECT_EQ(image.levels, 2u);  // 2 x 2 and its 1 x 1 level
  // The file's second row comes first, since the image is kept top row first. Texels stay in the
  // file's byte order of blue, green, red, alpha.
  const Bytes top = {0, 0, 0xFF, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0, 0xFF, 0, 0xFF};
  EXPECT_EQ(Bytes(image.bits.begin(), image.bits.begin() + 16), top);
  // The 1 x 1 level: the rounded mean of the four.
  EXPECT_EQ(Bytes(image.bits.begin() + 16, image.bits.end()), (Bytes{0x80, 0x80, 0x80, 0xA4}));
  // 16 bytes for the 2 x 2 level and 4 for the 1 x 1. Halves round up in the mean: the alphas
  // 0x10, 0xFF, 0x80 and 0xFF add up to 654, a quarter of that is 163.5, and 164 is 0xA4.
  EXPECT_EQ(image.bits.size(), 20u);

  // 3 x 1 bitmap of 24 bits: rows padded to 12 bytes.
  Bytes bmp = {'B', 'M'};
  // File size 66, a reserved word, pixels from byte 54, then the 40-byte info header with width 3
  // and height 1.
  Words(bmp, {14 + 40 + 12, 0, 14 + 40, 40, 3, 1});
  // Two 16-bit fields, one plane and 24 bits a pixel, which Words cannot write.
  bmp.insert(bmp.end(), {1, 0, 24, 0});
  Words(bmp, {0, 12, 0, 0, 0, 0});
  // Nine bytes of colour, then three of padding that must not turn up as texels.
  bmp.insert(bmp.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0});
  ASSERT_TRUE(NiDX9ReadImageFile(bmp.data(), bmp.size(), ".bmp", &image, &reason)) << reason;
  EXPECT_EQ(image.format, d3dfmt::X8R8G8B8);
  EXPECT_EQ(image.levels, 1u);  // not a power of two
  // Each three-byte pixel gets an alpha of 255, although the format has no alpha to read.
  EXPECT_EQ(image.bits, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}));

  // 1 x 1 surface, X8R8G8B8.
  Bytes dds;
  // The magic, the header's size and flags, then height before width, and zeros for pitch, depth
  // and level count.
  Words(dds, {0x20534444, 124, 0x1007, 1, 1, 0, 0, 0});
  for (int i = 0; i < 11; ++i) Words(dds, {0});
  // The pixel format block, 32 bytes long: no four-letter code, 32 bits, the red, green and blue
  // masks and an alpha mask of 0. The surface caps follow. With the 8 and 11 words above, these 13
  // make 32 words, or 128 bytes.
  Words(dds, {32, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0x1000, 0, 0, 0, 0});
  ASSERT_EQ(dds.size(), 128u);
  dds.insert(dds.end(), {9, 8, 7, 6});
  ASSERT_TRUE(NiDX9ReadImageFile(dds.data(), dds.size(), ".dds", &image, &reason)) << reason;
  EXPECT_EQ(image.format, d3dfmt::X8R8G8B8);
  // The fourth byte stays 6: a surface's bits are taken as they are, while a bitmap's unused byte
  // is filled with 255.
  EXPECT_EQ(image.bits, (Bytes{9, 8, 7, 6}));
  // The writer puts out the same bytes.
  EXPECT_EQ(image_file::WriteDDS(d3dfmt::X8R8G8B8, 1, 1, 1, false, {9, 8, 7, 6}), dds);
}

// B, G, R, A texels whose bytes count up.
Bytes Texels(uint32_t w, uint32_t h, bool opaque) {
  // The first texel is 3, 10, 17, 24. As 7 is odd, a value comes back only after 256 bytes, so
  // swapped channels, rows or texels show up in a comparison.
  Bytes out(size_t(w) * h * 4);
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 7 + 3);
  // Files of 24 bits have no alpha and read back as 255, so texels meant for them must start out
  // that way.
  if (opaque)
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

// One row of the table: how the file is written, then the format and level count expected from the
// reader.
struct RoundTrip {
  const char* name;
  const char* extension;
  uint32_t width, height, bits;
  // Passed on to the Targa writer only; for a bitmap these two have no effect.
  bool packed, topFirst;
  uint32_t format, levels;
};
class ImageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ImageRoundTrip, TheWritersFilesReadBackTexelForTexel) {
  const RoundTrip& c = GetParam();
  // Only 32-bit files get texels with varying alpha.
  const Bytes texels = Texels(c.width, c.height, c.bits != 32);
  const Bytes file =
      std::string(c.extension) == ".tga"
          ? image_file::WriteTGA(c.width, c.height, c.bits, texels, c.packed, c.topFirst)
          : image_file::WriteBMP(c.width, c.height, c.bits, texels);
  NiDX9ImageFile image;
  const char* reason = nullptr;
  ASSERT_TRUE(NiDX9ReadImageFile(file.data(), file.size(), c.extension, &image, &reason)) << reason;
  EXPECT_EQ(image.format, c.format);
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  EXPECT_EQ(image.levels, c.levels);
  // At least, not exactly: where the size allows a level chain, the smaller levels follow the
  // first one.
  ASSERT_GE(image.bits.size(), texels.size());
  Bytes expected = texels;
  // This changes something only for the 32-bit bitmap, which is written with varying alpha but
  // read as a format without it.
  if (c.format == d3dfmt::X8R8G8B8)
    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
  EXPECT_EQ(Bytes(image.bits.begin(), image.bits.begin() + texels.size()), expected);
}

// Sizes that are powers of two get a full chain: 8 x 4 goes through 4 x 2 and 2 x 1 to 1 x 1, four
// levels. Others get one. Widths such as 5 also test row padding, since 15 bytes of a 24-bit
// bitmap row are filled up to 16.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageRoundTrip,
    ::testing::Values(
        RoundTrip{"Tga32", ".tga", 8, 4, 32, false, false, d3dfmt::A8R8G8B8, 4},
        RoundTrip{"Tga32TopFirst", ".tga", 8, 4, 32, false, true, d3dfmt::A8R8G8B8, 4},
        RoundTrip{"Tga24", ".tga", 5, 3, 24, false, false, d3dfmt::X8R8G8B8, 1},
        RoundTrip{"Tga32Packed", ".tga", 16, 16, 32, true, false, d3dfmt::A8R8G8B8, 5},
        RoundTrip{"Tga24PackedTopFirst", ".tga", 7, 2, 24, true, true, d3dfmt::X8R8G8B8, 1},
        RoundTrip{"Bmp24", ".bmp", 5, 3, 24, false, false, d3dfmt::X8R8G8B8, 1},
        RoundTrip{"Bmp32", ".bmp", 4, 4, 32, false, false, d3dfmt::X8R8G8B8, 3}),
    CaseName());

TEST(ImageFile, PackedRunsAndPalettesReadBack) {
  // Long runs of one texel pack into run packets.
  Bytes texels(64 * 4 * 4, 0x40);
  const Bytes tga = image_file::WriteTGA(64, 4, 32, texels, true, false);
  // 18 bytes of header, then packets. A run covers at most 128 texels, so 256 equal ones take two
  // packets of five bytes. Breaking the runs at each row of 64 would take four packets, 20 bytes,
  // and fail here.
  EXPECT_LT(tga.size(), 18u + 16u);
  NiDX9ImageFile image;
  // The reason is optional; a caller that does not want it passes null.
  ASSERT_TRUE(NiDX9ReadTGA(tga.data(), tga.size(), &image, nullptr));
  EXPECT_EQ(Bytes(image.bits.begin(), image.bits.begin() + texels.size()), texels);

  // An 8-bit bitmap's indices through its palette.
  const Bytes palette = {10, 20, 30, 0, 40, 50, 60, 0};
  const Bytes bmp = image_file::WriteBMP(3, 1, 8, {1, 0, 1}, palette);
  ASSERT_TRUE(NiDX9ReadBMP(bmp.data(), bmp.size(), &image, nullptr));
  // Index 1 picks the palette's second entry, 40, 50, 60. The entry's fourth byte is 0 in the file
  // but the texel's alpha is 255.
  EXPECT_EQ(image.bits, (Bytes{40, 50, 60, 255, 10, 20, 30, 255, 40, 50, 60, 255}));
}

// Hands the writer known bytes for all levels and faces and expects the same bytes back, whatever
// the format.
TEST(ImageFile, SurfacesKeepTheirLevelsFacesAndBlocks) {
  struct Case {
    uint32_t format, w, h, levels;
    bool cube;
    // The total over all levels and faces. Compressed kinds count whole 4 x 4 blocks, so a 2 x 2
    // DXT1 level still takes 8 bytes. DXT5 at 8 x 4 takes two blocks of 16, and its 4 x 2 level
    // one more.
    uint64_t bytes;
  } cases[] = {
      {d3dfmt::A8R8G8B8, 4, 4, 3, false, (16 + 4 + 1) * 4},
      {d3dfmt::DXT1, 2, 2, 1, false, 8},
      {d3dfmt::DXT5, 8, 4, 2, false, 32 + 16},
      {d3dfmt::R5G6B5, 4, 4, 1, true, 6 * 32},
      {d3dfmt::L8, 3, 5, 1, false, 15},
  };
  for (const Case& c : cases) {
    Bytes levels(c.bytes);
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = uint8_t(i);
    const Bytes file = image_file::WriteDDS(c.format, c.w, c.h, c.levels, c.cube, levels);
    NiDX9ImageFile image;
    const char* reason = nullptr;
    ASSERT_TRUE(NiDX9ReadDDS(file.data(), file.size(), &image, &reason)) << c.format << reason;
    EXPECT_EQ(image.format, c.format);
    EXPECT_EQ(image.levels, c.levels);
    EXPECT_EQ(image.faces, c.cube ? 6u : 1u);
    EXPECT_EQ(image.bits, levels);
    // The offset of the face after the last one is the length of all the data, which ties the
    // offset arithmetic to the bytes really there.
    EXPECT_EQ(image.LevelOffset(image.faces, 0), c.bytes);
  }
}

// `reason` is the reader's exact text. A file must therefore fail at the check its row is meant
// for, not at some earlier one.
struct Refusal {
  const char* name;
  const char* extension;
  Bytes file;
  const char* reason;
};
class ImageRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ImageRefusal, ABrokenFileIsRefusedWithItsReason) {
  const Refusal& c = GetParam();
  NiDX9ImageFile image;
  const char* reason = nullptr;
  EXPECT_FALSE(NiDX9ReadImageFile(c.file.data(), c.file.size(), c.extension, &image, &reason));
  // Fatal, so that the text is compared only when the reader has set one.
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, c.reason);
}

// This and the two below take their bytes by value, so the shared files they start from stay whole
// for the other rows.
Bytes Cut(Bytes b, size_t keep) {
  b.resize(keep);
  return b;
}
Bytes Poke(Bytes b, size_t at, uint8_t v) {
  // The checked access throws for an offset past the end, so a wrong offset in the table cannot
  // write outside the file.
  b.at(at) = v;
  return b;
}
// Overwrites four bytes, lowest first, as the header fields of bitmaps and surfaces are stored.
Bytes Poke32(Bytes b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
  return b;
}

const Bytes kTga = image_file::WriteTGA(4, 4, 32, Texels(4, 4, false), false, false);
// Four equal texels, so the byte after the 18-byte header starts a packet. The table sets it to
// 0x84, a run of five texels, one more than the image has.
const Bytes kPackedTga = image_file::WriteTGA(4, 1, 24, Bytes(16, 9), true, false);
const Bytes kBmp = image_file::WriteBMP(4, 4, 24, Texels(4, 4, true));
// The second pixel has index 3. With the colour count at offset 46 set to 1, only index 0 is
// inside the palette.
const Bytes kPaletteBmp = image_file::WriteBMP(2, 1, 8, {0, 3}, {1, 2, 3, 0, 4, 5, 6, 0});
// (16 + 4 + 1) texels of 4 bytes make 84. Three levels is the most a 4 x 4 surface has, so a count
// of four is refused.
const Bytes kDds = image_file::WriteDDS(d3dfmt::A8R8G8B8, 4, 4, 3, false, Bytes(84));
// Six faces of 2 x 2 texels at one byte each.
const Bytes kCube = image_file::WriteDDS(d3dfmt::L8, 2, 2, 1, true, Bytes(24));

// Each row damages one thing in a file that is otherwise good. The map row has one colour and a
// pixel with index 5. A header of 44 bytes has room for only one of the three bit-field masks
// after its first 40. 0xBE00 is the full cube mask 0xFE00 without one face. The unbacked rows
// claim sizes that are allowed, but 8192 x 8192 at 24 bits needs 201326592 bytes, far more than
// the file has.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageRefusal,
    ::testing::Values(
        Refusal{"NoKind", ".png", kTga, "not an image file kind read here"},
        Refusal{"TgaHeaderCut", ".tga", Cut(kTga, 10), "TGA header cut short"},
        Refusal{"TgaPixelsCut", ".tga", Cut(kTga, kTga.size() - 1), "TGA pixels cut short"},
        Refusal{"TgaKind", ".tga", Poke(kTga, 2, 4), "TGA kind not supported"},
        Refusal{"TgaDepth", ".tga", Poke(kTga, 16, 12), "TGA depth not supported"},
        Refusal{"TgaNoWidth", ".tga", Poke(Poke(kTga, 12, 0), 13, 0), "TGA size out of range"},
        Refusal{"TgaPacketPastTheImage", ".tga", Poke(kPackedTga, 18, 0x84),
                "TGA packet runs past the image"},
        Refusal{"TgaMapIndexOutside", ".tga",
                Bytes{0, 1, 1, 0, 0, 1, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 1, 2, 3, 5},
                "TGA colour index outside the map"},
        Refusal{"BmpMagic", ".bmp", Poke(kBmp, 0, 'X'), "not a BMP file"},
        Refusal{"BmpHeaderKind", ".bmp", Poke32(kBmp, 14, 20), "BMP header kind not supported"},
        Refusal{"BmpPixelsCut", ".bmp", Cut(kBmp, kBmp.size() - 1), "BMP pixels cut short"},
        Refusal{"BmpPackedRows", ".bmp", Poke32(kBmp, 30, 1), "BMP compression not supported"},
        Refusal{"BmpHugeWidth", ".bmp", Poke32(kBmp, 18, 0x7FFFFFFF), "BMP size out of range"},
        Refusal{"BmpNegativeWidth", ".bmp", Poke32(kBmp, 18, 0x80000000u), "BMP size out of range"},
        Refusal{"BmpPaletteIndexOutside", ".bmp", Poke32(kPaletteBmp, 46, 1),
                "BMP colour index outside the palette"},
        Refusal{"BmpBitFieldsCut", ".bmp", Poke32(Poke(Poke32(kBmp, 14, 44), 28, 32), 30, 3),
                "BMP bit fields cut short"},
        Refusal{"BmpLargeButUnbacked", ".bmp", Poke32(Poke32(kBmp, 18, 8192), 22, 8192),
                "BMP pixels cut short"},
        Refusal{"DdsMagic", ".dds", Poke(kDds, 0, 'X'), "not a DDS file"},
        Refusal{"DdsHeaderSize", ".dds", Poke32(kDds, 4, 100), "DDS header sizes wrong"},
        Refusal{"DdsLevelsCut", ".dds", Cut(kDds, kDds.size() - 1),
                "DDS file shorter than its levels"},
        Refusal{"DdsTooManyLevels", ".dds", Poke32(kDds, 28, 4), "DDS level count too large"},
        Refusal{"DdsVolume", ".dds", Poke32(kDds, 112, 0x200000),
                "DDS volume textures are not supported"},
        Refusal{"DdsFiveFaces", ".dds", Poke32(kCube, 112, 0xBE00),
                "DDS cube map without six square faces"},
        Refusal{"DdsUnknownCode", ".dds", Poke32(Poke32(kDds, 80, 0x4), 84, 0x31545844 + 1),
                "DDS format not supported"},
        Refusal{"DdsHugeSize", ".dds", Poke32(kDds, 16, 0x10000000), "DDS size out of range"},
        Refusal{"DdsLargeButUnbacked", ".dds", Poke32(Poke32(kDds, 12, 4096), 16, 4096),
                "DDS file shorter than its levels"}),
    CaseName());

// The direct-load path: files under a fresh data root, read straight into
// device textures, or handed back to the image converter.
class DirectLoad : public dx9_test::Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    // A writable array, not a pointer to a literal, because mkdtemp puts the name it chose in
    // place of the six X's.
    char tmpl[] = "/tmp/zgame_images_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    // The setting is static and outlives the test, so its old value is kept for TearDown to put
    // back.
    preload_ = NiSourceTexture::GetUsePreloading();
    NiSourceTexture::SetUsePreloading(false);
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
  }
  void TearDown() override {
    // The texture goes before the renderer, because the renderer data attached to it refers to a
    // texture of that renderer's device. The directory is removed after both.
    texture_ = nullptr;
    renderer_ = nullptr;
    NiSourceTexture::SetUsePreloading(preload_);
    plat::SetDataRoot("");
    std::filesystem::remove_all(root_);
    Dx9Test::TearDown();
  }
  void Write(const char* name, const Bytes& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // Load can open it.
    std::ofstream(root_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  NiDX9SourceTextureData* Load(const char* name, bool direct,
                               const NiTexture::FormatPrefs& prefs = NiTexture::FormatPrefs()) {
    // The member keeps the texture alive while a test uses the returned data, which is attached to
    // it. The next Load replaces the texture, so data from an earlier call must not be used after
    // it.
    texture_ = NiSourceTexture::CreateFromFile(name, prefs, direct);
    return NiDX9SourceTextureData::Create(texture_, renderer_);
  }
  std::string root_;
  bool preload_ = false;
  NiDX9RendererPtr renderer_;
  NiSourceTexturePtr texture_;
};

TEST_F(DirectLoad, AFileGoesStraightIntoADeviceTextureWithItsLevels) {
  const Bytes texels = Texels(8, 4, false);
  Write("Sky.tga", image_file::WriteTGA(8, 4, 32, texels, true, false));
  // The name differs from the written one in case, in both stem and extension, and must still find
  // the file.
  NiDX9SourceTextureData* data = Load("sky.TGA", true);
  ASSERT_NE(data, nullptr);
  // Failure too gives a non-null result, with an error image in it; this is what tells the two
  // apart.
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(texture_->GetRendererData(), data);
  EXPECT_EQ(data->GetWidth(), 8u);
  EXPECT_EQ(data->GetHeight(), 4u);
  EXPECT_EQ(data->GetNumMipmapLevels(), 4u);
  EXPECT_TRUE(data->IsMipmapped());
  // Levels of 8 x 4, 4 x 2, 2 x 1 and 1 x 1: 43 texels of 4 bytes, 172 in all.
  EXPECT_EQ(data->GetFormattedSize(), (32u + 8 + 2 + 1) * 4);
  plat::gpu::Device* device = renderer_->GetD3DDevice();
  plat::gpu::LockedRect locked;
  ASSERT_EQ(
      device->LockTexture(data->GetD3DTexture(), 0, nullptr, plat::gpu::lock::kReadOnly, &locked),
      plat::gpu::Result::kOk);
  const auto* bits = static_cast<const uint8_t*>(locked.bits);
  // Compared row by row, since the device's pitch may be larger than the 32 bytes of a row.
  for (uint32_t row = 0; row < 4; ++row)
    EXPECT_EQ(Bytes(bits + row * locked.pitch, bits + row * locked.pitch + 32),
              Bytes(texels.begin() + row * 32, texels.begin() + row * 32 + 32));
  device->UnlockTexture(data->GetD3DTexture(), 0);
}

TEST_F(DirectLoad, SurfacesOfCompressedAndCubeKindsLoad) {
  // Level sizes in 8-byte blocks: four blocks for 8 x 8, then one each for 4 x 4, 2 x 2 and 1 x 1.
  Write("block.dds", image_file::WriteDDS(d3dfmt::DXT1, 8, 8, 4, false, Bytes(32 + 8 + 8 + 8, 1)));
  NiDX9SourceTextureData* data = Load("block.dds", true);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(data->GetNumMipmapLevels(), 4u);

  Write("room.dds", image_file::WriteDDS(d3dfmt::A8R8G8B8, 4, 4, 1, true, Bytes(6 * 64, 7)));
  data = Load("room.dds", true);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
  // The size counts all six faces, each 4 x 4 texels of 4 bytes.
  EXPECT_EQ(data->GetFormattedSize(), 6u * 64);
}

TEST_F(DirectLoad, WhatTheDirectPathCannotTakeGoesToTheImageConverter) {
  // A well-formed surface of one block, so only the preferences asked for keep it off the direct
  // path.
  Write("bump.dds", image_file::WriteDDS(d3dfmt::DXT1, 4, 4, 1, false, Bytes(8)));
  // Three bytes, less than a Targa header.
  Write("broken.tga", Bytes{1, 2, 3});
  Write("good.tga", image_file::WriteTGA(2, 2, 24, Texels(2, 2, true), false, false));
  NiTexture::FormatPrefs bump;
  bump.m_ePixelLayout = 4;
  struct Case {
    const char* name;
    bool direct;
    NiTexture::FormatPrefs prefs;
  } cases[] = {
      {"bump.dds", true, bump},                        // a bump layout wants a bump format
      {"broken.tga", true, NiTexture::FormatPrefs()},  // refused by the reader
      {"good.tga", false, NiTexture::FormatPrefs()},   // not asked to load directly
      {"missing.bmp", true, NiTexture::FormatPrefs()},
  };
  // The last row names a file that was not written; it must end like the others, with data rather
  // than null.
  for (const Case& c : cases) {
    NiDX9SourceTextureData* data = Load(c.name, c.direct, c.prefs);
    ASSERT_NE(data, nullptr) << c.name;
    // The converter reads none of these kinds: the error image stands in.
    EXPECT_TRUE(data->IsReplacement()) << c.name;
  }
}

}  // namespace
