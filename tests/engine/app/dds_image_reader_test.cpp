// DirectDraw surfaces through their reader: a hand-written header checked
// against the project's writer, compressed chains read as they are, cube
// maps, packed RGB widened to 8 bits a channel, byte-swapped files, and
// refusals of level tables the file cannot hold.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/app/support/ni_dds_image_reader.h"
#include "engine/core/ni_binary_stream.h"
#include "platform/log.h"
#include "tests/engine/app/image_refusal.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/image_file_writer.h"

namespace {

using PF = NiPixelFormat;
using Bytes = std::vector<uint8_t>;

// Written low byte first, so the bytes 44 58 54 35 spell the code in reading order.
constexpr uint32_t kDXT5 = 0x35545844;  // "DXT5"

// Appends v low byte first, or high byte first when big is set. The magic 0x20534444 gives 44 44
// 53 20 in the first case, "DDS " in the file, and 20 53 44 44 in the second.
void Put32(Bytes& b, uint32_t v, bool big = false) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * (big ? 3 - i : i))));
}

// The magic and the 124-byte header, field by field.
Bytes Header(uint32_t w, uint32_t h, uint32_t mipmaps, uint32_t pfFlags, uint32_t code,
             uint32_t bits, std::array<uint32_t, 4> masks, uint32_t caps1, uint32_t caps2,
             bool big = false, uint32_t flags = 0x1007, uint32_t depth = 0) {
  // The sizes add up to 128 bytes: 4 for the magic, then 7, 11 and 13 words of 4 bytes. Height
  // goes before width, and the colour masks start at byte 92 of the file, which the cut-off cases
  // below rely on.
  Bytes b;
  Put32(b, 0x20534444, big);
  for (uint32_t v : {124u, flags, h, w, 0u, depth, mipmaps}) Put32(b, v, big);
  for (int i = 0; i < 11; ++i) Put32(b, 0, big);
  for (uint32_t v :
       {32u, pfFlags, code, bits, masks[0], masks[1], masks[2], masks[3], caps1, caps2, 0u, 0u, 0u})
    Put32(b, v, big);
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

NiPixelDataPtr Read(const Bytes& file) {
  NiDdsImageReader reader;
  NiMemStream stream(file.data(), uint32_t(file.size()));
  return reader.ReadFile(stream, nullptr);
}

// The size is asked by level alone, since the faces of a cube have equal levels; the face only
// chooses where to read.
Bytes Level(const NiPixelData& data, uint32_t level = 0, uint32_t face = 0) {
  const uint8_t* p = data.GetPixels(level, face);
  return Bytes(p, p + data.GetSizeInBytes(level));
}

class DdsReaderTest : public EngineTest {};

// DXT5, 256 x 1 down to 1 x 1: nine levels of 16-byte blocks, read as stored.
TEST_F(DdsReaderTest, ACompressedChainIsReadAsStored) {
  Bytes levels;
  uint32_t total = 0;
  // Counts blocks of 4 x 4 texels, rounding up, so that widths 4, 2 and 1 still take one each. The
  // nine levels have 64 + 32 + 16 + 8 + 4 + 2 + 1 + 1 + 1 = 129 blocks, or 2064 bytes; the height
  // of 1 is one row of blocks throughout.
  for (uint32_t l = 0, w = 256; l < 9; ++l, w = std::max(w / 2, 1u)) total += (w + 3) / 4 * 16;
  // Steps of 7 make neighbouring blocks differ, so a level read from the wrong place does not
  // compare equal.
  for (uint32_t i = 0; i < total; ++i) levels.push_back(uint8_t(i * 7));
  const Bytes file = Cat(Header(256, 1, 9, 0x4, kDXT5, 0, {}, 0x401008, 0, false, 0x21007), levels);
  // The header built by hand vouches for the writer here; other tests then use the writer to make
  // their files.
  EXPECT_EQ(image_file::WriteDDS(kDXT5, 256, 1, 9, false, levels), file);
  NiPixelDataPtr image = Read(file);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::DXT5));
  ASSERT_EQ(image->GetNumMipmapLevels(), 9u);
  EXPECT_EQ(Level(*image, 8), Bytes(levels.end() - 16, levels.end()));
  EXPECT_EQ(Level(*image, 0), Bytes(levels.begin(), levels.begin() + 64 * 16));
}

TEST_F(DdsReaderTest, ACubeNeedsAllSixFaces) {
  Bytes faces;
  // Each face is one block filled with its own number, so reading face 5 as fives also proves the
  // order of the faces.
  for (uint8_t f = 0; f < 6; ++f) faces.insert(faces.end(), 16, f);
  const Bytes file = image_file::WriteDDS(kDXT5, 4, 4, 1, true, faces);
  NiPixelDataPtr cube = Read(file);
  ASSERT_TRUE(cube);
  ASSERT_EQ(cube->GetNumFaces(), 6u);
  EXPECT_EQ(Level(*cube, 0, 5), Bytes(16, 5));
  // The copy keeps the pixel bytes of all six faces, so the cleared flag is the only reason left
  // to refuse it.
  Bytes fiveFaces = file;
  // Caps 2 sits 108 bytes into the header: drop its 0x8000 (the last face).
  fiveFaces[4 + 108 + 1] &= uint8_t(~0x80);
  EXPECT_FALSE(Read(fiveFaces));
}

struct PackedCase {
  const char* name;
  uint32_t deviceFormat;
  Bytes pixels;  // one level, little-endian words
  uint32_t width;
  const PF* format;
  Bytes expected;
};

class DdsPackedTest : public DdsReaderTest, public ::testing::WithParamInterface<PackedCase> {};

TEST_P(DdsPackedTest, ChannelsWidenToEightBits) {
  const PackedCase& c = GetParam();
  NiPixelDataPtr image = Read(image_file::WriteDDS(c.deviceFormat, c.width, 1, 1, false, c.pixels));
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), *c.format));
  EXPECT_EQ(Level(*image), c.expected);
}

// Channels are scaled so that their largest value becomes 255. The bytes E1 80 are the word
// 0x80E1: alpha 0x80, then 111 000 01 for red 7, green 0 and blue 1, and blue is 1 x 255 / 3 = 85.
// In X8R8G8B8 the fourth byte, 9, is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, DdsPackedTest,
    ::testing::Values(
        // 5:6:5 white stays white; pure red 0xF800 is 255, 0, 0.
        PackedCase{
            "R5G6B5", 23, {0xFF, 0xFF, 0x00, 0xF8}, 2, &PF::RGB24, {255, 255, 255, 255, 0, 0}},
        // A8R3G3B2: red 7 reads 255, blue 1 reads 85, alpha 0x80 stays.
        PackedCase{"A8R3G3B2", 29, {0xE1, 0x80}, 1, &PF::RGBA32, {255, 0, 85, 0x80}},
        // X8R8G8B8: no alpha mask, so alpha is 255.
        PackedCase{"X8R8G8B8", 22, {1, 2, 3, 9}, 1, &PF::RGBA32, {3, 2, 1, 255}},
        PackedCase{"A8R8G8B8", 21, {1, 2, 3, 9}, 1, &PF::RGBA32, {3, 2, 1, 9}},
        // R8G8B8 (red mask 0xFF0000): B, G, R swapped to R, G, B.
        PackedCase{"R8G8B8", 20, {1, 2, 3}, 1, &PF::RGB24, {3, 2, 1}}),
    CaseName());

TEST_F(DdsReaderTest, AByteReversedMagicSwapsEveryNumber) {
  // The header's numbers, masks included, and the pixel word are all stored high byte first. Its
  // mipmap count of 0 still gives an image with one level.
  const Bytes file =
      Cat(Header(1, 1, 0, 0x40, 0, 16, {0xF800, 0x7E0, 0x1F, 0}, 0x1000, 0, true), {0xF8, 0x00});
  NiPixelDataPtr image = Read(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(Level(*image), (Bytes{255, 0, 0})) << "the big-endian word 0xF800 is red";
}

TEST_F(DdsReaderTest, FloatCodesNameTheirFormats) {
  NiPixelDataPtr image = Read(image_file::WriteDDS(116, 1, 1, 1, false, Bytes(16, 0)));
  ASSERT_TRUE(image);
  // Format number 116 takes 128 bits a pixel, so the single pixel fills all 16 bytes.
  EXPECT_EQ(image->GetPixelFormat().GetBitsPerPixel(), 128u);
  EXPECT_EQ(image->GetSizeInBytes(0), 16u);
}

struct RefusalCase {
  const char* name;
  Bytes file;
  const char* logged;  // null: refused without a word
};

class DdsRefusalTest : public DdsReaderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DdsRefusalTest, IsRefusedSafely) {
  ExpectImageRefused([&] { return Read(GetParam().file); }, GetParam().logged);
}

const std::array<uint32_t, 4> k565 = {0xF800, 0x7E0, 0x1F, 0};

// Several rows state sizes their bytes cannot meet. LevelsPastTheFile needs 256 x 256 blocks of 16
// bytes, 1 MiB, for its first level alone and has 100 bytes. A 4 x 4 image has three levels, 4, 2
// and 1, so 12 are too many. HugeFewBytes asks for 2^30 x 2^30 x 4 = 2^62 bytes, which is 0 in 32
// bits. FacesPastTheFile needs 6 x 16 = 96 bytes and has 16.
INSTANTIATE_TEST_SUITE_P(
    Table, DdsRefusalTest,
    ::testing::Values(
        RefusalCase{"BadMagic", Bytes(200, 0), nullptr},
        RefusalCase{"ShortHeader", Bytes{'D', 'D', 'S', ' ', 124, 0, 0, 0}, "inside its header"},
        // Cut inside the colour masks, or inside the four-character code's rest.
        RefusalCase{"CutInsideTheMasks",
                    [] {
                      Bytes b = Header(1, 1, 0, 0x40, 0, 16, k565, 0x1000, 0);
                      // Of the 128 bytes, 100 keep the first two masks, at 92 to 99, and lose the
                      // other two.
                      b.resize(100);
                      return b;
                    }(),
                    "inside its header"},
        RefusalCase{"CutAfterTheCode",
                    [] {
                      Bytes b = Header(4, 4, 0, 0x4, kDXT5, 0, {}, 0x1000, 0);
                      // The four-character code ends at byte 88, so it is still complete here;
                      // what is missing are the later header fields, which must be present even
                      // though a compressed image has no use for masks.
                      b.resize(96);
                      return b;
                    }(),
                    "inside its header"},
        RefusalCase{"NoWidthFlag",
                    Cat(Header(1, 1, 0, 0x40, 0, 16, k565, 0x1000, 0, false, 0x1003), Bytes(2, 0)),
                    nullptr},
        RefusalCase{
            "Volume",
            Cat(Header(1, 1, 0, 0x40, 0, 16, k565, 0x1000, 0, false, 0x801007, 4), Bytes(2, 0)),
            nullptr},
        RefusalCase{"UnknownCode",
                    Cat(Header(4, 4, 0, 0x4, 0x31495441, 0, {}, 0x1000, 0), Bytes(16, 0)), nullptr},
        RefusalCase{"EightBitRGB", Cat(Header(1, 1, 0, 0x40, 0, 8, k565, 0x1000, 0), Bytes(1, 0)),
                    nullptr},
        RefusalCase{"NoCaps", Cat(Header(1, 1, 0, 0x40, 0, 16, k565, 0, 0), Bytes(2, 0)), nullptr},
        RefusalCase{"LevelsPastTheFile",
                    Cat(Header(1024, 1024, 11, 0x4, kDXT5, 0, {}, 0x401008, 0), Bytes(100, 0)),
                    "need"},
        RefusalCase{"MoreLevelsThanTheChain",
                    Cat(Header(4, 4, 12, 0x4, kDXT5, 0, {}, 0x401008, 0), Bytes(1000, 0)),
                    "can hold"},
        RefusalCase{
            "HugeFewBytes",
            Cat(Header(0x40000000, 0x40000000, 1, 0x40, 0, 32, k565, 0x1000, 0), Bytes(4, 0)),
            "need"},
        RefusalCase{"NoPixels", Header(0, 4, 0, 0x40, 0, 16, k565, 0x1000, 0), "nothing to read"},
        RefusalCase{"NoRows", Header(4, 0, 0, 0x40, 0, 16, k565, 0x1000, 0), "nothing to read"},
        // A cube of six 4 x 4 faces with one face's bytes there.
        RefusalCase{"FacesPastTheFile",
                    Cat(Header(4, 4, 0, 0x4, kDXT5, 0, {}, 0x1000, 0xFE00), Bytes(16, 0)), "need"}),
    CaseName());

}  // namespace
