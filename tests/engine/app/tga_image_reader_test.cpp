// Targa files through their reader and through the converter's reader list:
// hand-written files for the layouts the format table gives, the project's
// writer checked against them, and refusals of files that lie about their
// size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/support/ni_image_file_converter.h"
#include "engine/app/support/ni_tga_image_reader.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"
#include "tests/engine/app/image_refusal.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/image_file_writer.h"

namespace {

using PF = NiPixelFormat;
using Bytes = std::vector<uint8_t>;

// The 18-byte header: id length, map type, image type, map first (2), map
// length (2), entry bits, x, y (2 each), width, height (2 each), depth, descriptor.
Bytes Header(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t descriptor,
             uint16_t mapFirst = 0, uint16_t mapLength = 0, uint8_t entryBits = 0) {
  return {0,
          uint8_t(mapLength ? 1 : 0),
          type,
          uint8_t(mapFirst),
          uint8_t(mapFirst >> 8),
          uint8_t(mapLength),
          uint8_t(mapLength >> 8),
          entryBits,
          0,
          0,
          0,
          0,
          uint8_t(w),
          uint8_t(w >> 8),
          uint8_t(h),
          uint8_t(h >> 8),
          depth,
          descriptor};
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The header with an identification field of `length` bytes announced.
Bytes WithId(Bytes header, uint8_t length) {
  header[0] = length;
  return header;
}

NiPixelDataPtr Read(const Bytes& file, NiPixelData* reuse = nullptr) {
  NiTgaImageReader reader;
  NiMemStream stream(file.data(), uint32_t(file.size()));
  return reader.ReadFile(stream, reuse);
}

Bytes Pixels(const NiPixelData& data) {
  const uint8_t* p = data.GetPixels(0);
  return Bytes(p, p + data.GetSizeInBytes(0));
}

class TgaReaderTest : public EngineTest {};

// Type 2, 24 bits, descriptor 0: stored bottom row first, B, G, R.
const Bytes kBottomUp24 = Cat(Header(2, 2, 2, 24, 0x00), {1, 2, 3, 4, 5, 6,  // file row 0
                                                          7, 8, 9, 10, 11, 12});

TEST_F(TgaReaderTest, BottomUpTrueColourRowsTurnOverAndSwapToRgb) {
  NiPixelDataPtr image = Read(kBottomUp24);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::RGB24));
  EXPECT_EQ(Pixels(*image), (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
  // The writer makes the same file from the picture top row first.
  image_file::TgaImageSpec spec;
  spec.width = spec.height = 2;
  spec.pixels = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(image_file::WriteTGAImage(spec), kBottomUp24);
}

// Type 10, 32 bits, top-down, 3 x 2: a raw packet of 2, then a repeat packet
// of 4 that runs from the first row into the second.
const Bytes kPacked32 =
    Cat(Header(10, 3, 2, 32, 0x28), {0x01, 1, 2, 3, 4, 5, 6, 7, 8,  // raw: two pixels
                                     0x83, 10, 20, 30, 40});        // repeat: four pixels

TEST_F(TgaReaderTest, ARepeatPacketRunsAcrossRows) {
  NiPixelDataPtr image = Read(kPacked32);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::RGBA32));
  EXPECT_EQ(Pixels(*image), (Bytes{3,  2,  1,  4,  7,  6,  5,  8,  30, 20, 10, 40,  // row 0
                                   30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40}));
  image_file::TgaImageSpec spec;
  spec.imageType = 10;
  spec.width = 3;
  spec.height = 2;
  spec.pixelDepth = 32;
  spec.descriptor = 0x28;
  spec.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 4; ++i) spec.pixels.insert(spec.pixels.end(), {10, 20, 30, 40});
  EXPECT_EQ(image_file::WriteTGAImage(spec), kPacked32);
}

// Colour-mapped, first index 5: index 5 is palette entry 0.
TEST_F(TgaReaderTest, TheMapsFirstIndexIsPaletteEntryZero) {
  const Bytes file =
      Cat(Header(1, 2, 1, 8, 0x20, 5, 2, 24), {10, 20, 30, 40, 50, 60,  // entries B, G, R
                                               5, 6});
  NiPixelDataPtr image = Read(file);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::PAL8));
  EXPECT_EQ(Pixels(*image), (Bytes{0, 1}));
  ASSERT_TRUE(image->GetPalette());
  const NiPalette::PaletteEntry* e = image->GetPalette()->GetEntries();
  EXPECT_EQ(e[0], (NiPalette::PaletteEntry{30, 20, 10, 255}));
  EXPECT_EQ(e[1], (NiPalette::PaletteEntry{60, 50, 40, 255}));
  EXPECT_EQ(image->GetPalette()->GetNumEntries(), 256u) << "every 8-bit index has an entry";

  image_file::TgaImageSpec spec;
  spec.imageType = 1;
  spec.colorMapFirst = 5;
  spec.colorMapLength = 2;
  spec.colorMapEntryBits = 24;
  spec.colorMap = {10, 20, 30, 40, 50, 60};
  spec.width = 2;
  spec.height = 1;
  spec.pixelDepth = 8;
  spec.descriptor = 0x20;
  spec.pixels = {5, 6};
  EXPECT_EQ(image_file::WriteTGAImage(spec), file);
}

struct LayoutCase {
  const char* name;
  Bytes file;
  const PF* format;
  Bytes pixels;
};

class TgaLayoutTest : public TgaReaderTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(TgaLayoutTest, ReadsAsTheTableSays) {
  NiPixelDataPtr image = Read(GetParam().file);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), *GetParam().format));
  EXPECT_EQ(Pixels(*image), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TgaLayoutTest,
    ::testing::Values(
        // Grey: v to v, v, v.
        LayoutCase{"Grey8",
                   Cat(Header(3, 2, 1, 8, 0x20), {0x11, 0xEE}),
                   &PF::RGB24,
                   {0x11, 0x11, 0x11, 0xEE, 0xEE, 0xEE}},
        // 5:5:5 lo 0xFF hi 0x7F: all ones; lo 0x1F hi 0x00: blue only.
        LayoutCase{"Plain555",
                   Cat(Header(2, 2, 1, 16, 0x20), {0xFF, 0x7F, 0x1F, 0x00}),
                   &PF::RGB24,
                   {0xF8, 0xF8, 0xF8, 0x00, 0x00, 0xF8}},
        // A 32-bit map of 16 entries and 4-bit indices: PALA4, one byte a pair.
        LayoutCase{"Mapped4",
                   Cat(Cat(Header(1, 2, 1, 4, 0x20, 0, 16, 32), Bytes(64, 0)), {0x21}),
                   &NiImageReader::PALA4,
                   {0x21}},
        // 16-bit indices through a 24-bit map: RGB24, unknown indices black.
        LayoutCase{"Mapped16",
                   Cat(Header(1, 2, 1, 16, 0x20, 0, 1, 24), {1, 2, 3, 0, 0, 9, 0}),
                   &PF::RGB24,
                   {3, 2, 1, 0, 0, 0}},
        // Index 4 below a map starting at 5 wraps to 255: black, never past
        // the palette.
        LayoutCase{"IndexBelowTheMap",
                   Cat(Header(1, 2, 1, 8, 0x20, 5, 1, 24), {10, 20, 30, 4, 5}),
                   &PF::PAL8,
                   {255, 0}},
        // Type 11: run-length grey.
        LayoutCase{"PackedGrey", Cat(Header(11, 3, 1, 8, 0x20), {0x82, 0x40}), &PF::RGB24,
                   Bytes(9, 0x40)}),
    CaseName());

struct RefusalCase {
  const char* name;
  Bytes file;
  const char* logged;  // null: refused without a word
};

class TgaRefusalTest : public TgaReaderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TgaRefusalTest, IsRefusedSafely) {
  ExpectImageRefused([&] { return Read(GetParam().file); }, GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TgaRefusalTest,
    ::testing::Values(
        RefusalCase{"ImageType4", Cat(Header(4, 1, 1, 24, 0), {1, 2, 3}), nullptr},
        RefusalCase{"ShortHeader", Bytes{0, 0, 2, 0, 0}, "inside its header"},
        RefusalCase{"RowsMissing", Cat(Header(2, 4, 4, 24, 0), {1, 2, 3}), "bytes of pixels"},
        RefusalCase{"HugeImageFewBytes", Cat(Header(10, 65535, 65535, 32, 0), {0xFF, 1, 2, 3, 4}),
                    "bytes of pixels"},
        // Two repeat packets cover six of the nine pixels, then the file ends.
        RefusalCase{"RunsEndEarly",
                    Cat(Header(10, 3, 3, 24, 0), {0x82, 1, 2, 3, 0x82, 1, 2, 3, 0x00}),
                    "pixels end at row"},
        RefusalCase{"MapPastTheEnd", Cat(Header(1, 1, 1, 8, 0, 0, 200, 24), {0}),
                    "runs past the file's end"},
        RefusalCase{"MapBeyondItsLimit", Cat(Header(1, 1, 1, 8, 0, 16380, 10, 8), Bytes(11, 0)),
                    nullptr},
        RefusalCase{"MappedWithoutAMap", Cat(Header(1, 1, 1, 8, 0), {0}), nullptr},
        RefusalCase{"ZeroWide", Header(2, 0, 5, 24, 0), "nothing to read"},
        RefusalCase{"ZeroHigh", Header(2, 5, 0, 24, 0), "nothing to read"},
        RefusalCase{"IdPastTheEnd", Cat(WithId(Header(2, 1, 1, 24, 0), 20), {1, 2, 3}),
                    "identification field"},
        RefusalCase{"PackedFourBit", Cat(Header(9, 2, 1, 4, 0, 0, 16, 24), Bytes(49, 0)),
                    "4-bit pixels"}),
    CaseName());

TEST_F(TgaReaderTest, FittingReuseDataIsFilled) {
  NiPixelDataPtr reuse = new NiPixelData(2, 2, PF::RGB24);
  NiPixelDataPtr image = Read(kBottomUp24, reuse);
  EXPECT_EQ(image, reuse);
  NiPixelDataPtr other = new NiPixelData(2, 2, PF::RGBA32);
  EXPECT_NE(Read(kBottomUp24, other), other);
}

class ConverterReaderListTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    NiInit(nullptr);
  }
  void TearDown() override {
    NiShutdown();
    TempDataRootTest::TearDown();
  }
};

TEST_F(ConverterReaderListTest, ReadersAreChosenByExtensionInAnyCase) {
  const std::string tga(kBottomUp24.begin(), kBottomUp24.end());
  Put("Textures/a.TGA", tga);
  Put("Textures/b.targa", tga);
  Put("Textures/c.png", tga);
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
  for (const char* name : {"Textures\\a.TGA", "textures/b.targa"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(converter->IsAnImageFile(name));
    NiPixelDataPtr image = converter->ReadImageFile(name, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(0), 2u);
    PF format;
    bool mipmapped = true;
    uint32_t w = 0, h = 0, faces = 0;
    EXPECT_TRUE(converter->ReadImageFileInfo(name, format, mipmapped, w, h, faces));
    EXPECT_TRUE(PF::Equals(format, PF::RGB24));
    EXPECT_FALSE(mipmapped);
    EXPECT_EQ(faces, 1u);
  }
  EXPECT_FALSE(converter->IsAnImageFile("Textures/c.png")) << "no reader takes .png";
  EXPECT_FALSE(converter->ReadImageFile("Textures/c.png", nullptr));
  EXPECT_FALSE(converter->IsAnImageFile("Textures/missing.tga"));
  EXPECT_FALSE(converter->IsAnImageFile(std::string(300, 'a').append(".tga").c_str()));
  // The scene-file reader is asked first, the Targa reader next.
  ASSERT_GE(converter->GetReaders().size(), 2u);
  EXPECT_TRUE(converter->GetReaders().front()->CanReadFile(".NIF"));
}

// A paletted picture reaches 32-bit colour through its palette.
TEST_F(TgaReaderTest, PaletteIndicesConvertThroughThePalette) {
  const Bytes file = Cat(Header(1, 2, 1, 8, 0x20, 0, 2, 32), {1, 2, 3, 4, 5, 6, 7, 8, 1, 0});
  NiPixelDataPtr image = Read(file);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::PALA8));
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
  ASSERT_TRUE(converter->CanConvertPixelData(PF::PALA8, PF::RGBA32));
  NiPixelDataPtr rgba = converter->ConvertPixelData(*image, PF::RGBA32, nullptr, false);
  ASSERT_TRUE(rgba);
  EXPECT_EQ(Pixels(*rgba), (Bytes{7, 6, 5, 8, 3, 2, 1, 4}));
}

}  // namespace
