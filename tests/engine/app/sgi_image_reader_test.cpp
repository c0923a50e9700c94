// SGI images through their reader: a hand-written run-length file and the
// project's writer checked against it, the channel layouts, two-byte
// samples, and refusals of files whose tables point past their data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/support/ni_sgi_image_reader.h"
#include "engine/core/ni_binary_stream.h"
#include "platform/log.h"
#include "tests/engine/app/image_refusal.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/image_file_writer.h"

namespace {

using PF = NiPixelFormat;
using Bytes = std::vector<uint8_t>;

// Builds the fixed 512-byte header: twenty bytes are written and resize fills the rest with zeros.
// Two-byte values go high byte first, so a width of 60000 (0xEA60) becomes EA 60. Nothing is
// checked, which lets the refusal cases ask for impossible values.
Bytes Header(uint8_t storage, uint8_t bytesPerChannel, uint16_t w, uint16_t h, uint16_t channels) {
  Bytes b = {0x01,
             0xDA,
             storage,
             bytesPerChannel,
             0,
             3,
             uint8_t(w >> 8),
             uint8_t(w),
             uint8_t(h >> 8),
             uint8_t(h),
             uint8_t(channels >> 8),
             uint8_t(channels),
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0xFF};
  b.resize(512, 0);
  return b;
}

// The first argument is taken by value and extended, so shared constants passed in stay unchanged
// and calls can be nested.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes table entries high byte first: 560 is 0x230 and becomes 00 00 02 30.
Bytes BE32(std::initializer_list<uint32_t> values) {
  Bytes b;
  for (uint32_t v : values)
    b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  return b;
}

// The stream is built over the bytes of the file, which outlive it because it is local to this
// call. A null result means the reader refused the file.
NiPixelDataPtr Read(const Bytes& file) {
  NiSgiImageReader reader;
  NiMemStream stream(file.data(), uint32_t(file.size()));
  return reader.ReadFile(stream, nullptr);
}

// Copies the first mipmap level, so the result compares as a plain list of bytes.
Bytes Pixels(const NiPixelData& data) {
  const uint8_t* p = data.GetPixels(0);
  return Bytes(p, p + data.GetSizeInBytes(0));
}

class SgiReaderTest : public EngineTest {};

// 2 x 2, three one-byte channels, run-length: the bottom row (stored first)
// has two different samples a channel (a copy packet), the top row one
// sample twice (a repeat packet). Rows start after the two tables at 560.
const Bytes kPacked = Cat(
    Cat(Cat(Header(1, 1, 2, 2, 3), BE32({560, 564, 567, 571, 574, 578})), BE32({4, 3, 4, 3, 4, 3})),
    {0x82, 1, 4, 0, 0x02, 10, 0,  // red: bottom, top
     0x82, 2, 5, 0, 0x02, 20, 0,  // green
     0x82, 3, 6, 0, 0x02, 30, 0});

TEST_F(SgiReaderTest, PackedRowsFillFromTheBottom) {
  NiPixelDataPtr image = Read(kPacked);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::RGB24));
  // Each channel has its own rows, bottom then top. For red, 0x82 copies 1 and 4 into the bottom
  // row and 0x02 repeats 10 across the top one. The image interleaves the channels and starts with
  // the top row, so 10, 20, 30 comes first and 1, 2, 3 follows after six bytes.
  EXPECT_EQ(Pixels(*image), (Bytes{10, 20, 30, 10, 20, 30, 1, 2, 3, 4, 5, 6}));
  image_file::SgiImageSpec spec;
  spec.runLength = true;
  spec.width = spec.height = 2;
  spec.pixels = {10, 20, 30, 10, 20, 30, 1, 2, 3, 4, 5, 6};
  // The writer takes its samples top row first and must give the same file byte for byte, tables
  // included. Channel count and sample size are left at the spec's defaults, which therefore have
  // to match the header of kPacked.
  EXPECT_EQ(image_file::WriteSGIImage(spec), kPacked);
}

struct LayoutCase {
  const char* name;
  uint16_t channels;
  uint8_t bytesPerChannel;
  bool runLength;
  // One entry per sample even when a sample takes two bytes in the file, so a 2 x 1 picture with
  // four channels has eight entries.
  Bytes pixels;  // the writer's samples, top row first
  const PF* format;
  Bytes expected;
};

class SgiLayoutTest : public SgiReaderTest, public ::testing::WithParamInterface<LayoutCase> {};

// Goes through the project's writer instead of hand-written bytes; the test above ties that writer
// to a known file. A single row keeps row order out of these cases.
TEST_P(SgiLayoutTest, ReadsAsTheChannelsSay) {
  const LayoutCase& c = GetParam();
  image_file::SgiImageSpec spec;
  spec.channels = c.channels;
  spec.bytesPerChannel = c.bytesPerChannel;
  spec.runLength = c.runLength;
  spec.width = 2;
  spec.height = 1;
  spec.pixels = c.pixels;
  NiPixelDataPtr image = Read(image_file::WriteSGIImage(spec));
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), *c.format));
  EXPECT_EQ(Pixels(*image), c.expected);
}

// A grey sample is spread over three colours, so 7, 9 becomes 7, 7, 7, 9, 9, 9, and a second
// channel becomes alpha: 7, 100 gives 7, 7, 7, 100. Two-byte samples come back as one byte each.
INSTANTIATE_TEST_SUITE_P(
    Table, SgiLayoutTest,
    ::testing::Values(
        LayoutCase{"Grey", 1, 1, false, {7, 9}, &PF::RGB24, {7, 7, 7, 9, 9, 9}},
        LayoutCase{
            "GreyAlpha", 2, 1, true, {7, 100, 9, 200}, &PF::RGBA32, {7, 7, 7, 100, 9, 9, 9, 200}},
        LayoutCase{"RgbaTwoByte",
                   4,
                   2,
                   false,
                   {1, 2, 3, 4, 5, 6, 7, 8},
                   &PF::RGBA32,
                   {1, 2, 3, 4, 5, 6, 7, 8}},
        LayoutCase{
            "RgbTwoBytePacked", 3, 2, true, {1, 2, 3, 1, 2, 3}, &PF::RGB24, {1, 2, 3, 1, 2, 3}}),
    CaseName());

struct RefusalCase {
  const char* name;
  Bytes file;
  const char* logged;  // null: refused without a word
};

class SgiRefusalTest : public SgiReaderTest, public ::testing::WithParamInterface<RefusalCase> {};

// The read is passed as a callable, so it takes place under the control of ExpectImageRefused and
// not before it.
TEST_P(SgiRefusalTest, IsRefusedSafely) {
  ExpectImageRefused([&] { return Read(GetParam().file); }, GetParam().logged);
}

// Sizes decide most cases. VerbatimShort needs 4 x 4 x 3 = 48 bytes and has 10. TablesPastTheEnd
// needs twelve rows of two four-byte entries, 96 bytes, and has 10. With one row and one channel
// the tables take 8 bytes, so data starts at 520: offset 12 lies before it and 100000 after it.
// PacketPastTheData has a correct offset and length, so only the packet's own count can give it
// away.
INSTANTIATE_TEST_SUITE_P(
    Table, SgiRefusalTest,
    ::testing::Values(
        RefusalCase{"Storage2", Cat(Header(2, 1, 1, 1, 3), Bytes(3, 0)), nullptr},
        RefusalCase{"FiveChannels", Cat(Header(0, 1, 1, 1, 5), Bytes(5, 0)), nullptr},
        RefusalCase{"NoChannelsOfAHugePicture", Header(1, 1, 60000, 60000, 0), "no channels"},
        RefusalCase{"ThreeBytesAChannel", Cat(Header(0, 3, 1, 1, 1), Bytes(3, 0)), nullptr},
        RefusalCase{"BadMagic", Bytes(600, 0), nullptr},
        RefusalCase{"ShortHeader", Bytes{0x01, 0xDA, 0, 1, 0}, "inside its header"},
        RefusalCase{"NoRows", Cat(Header(0, 1, 4, 0, 3), Bytes(12, 0)), "nothing to read"},
        RefusalCase{"VerbatimShort", Cat(Header(0, 1, 4, 4, 3), Bytes(10, 0)), "has only"},
        RefusalCase{"TablesPastTheEnd", Cat(Header(1, 1, 4, 4, 3), Bytes(10, 0)),
                    "row tables run past"},
        // The one row points before the data and far past it.
        RefusalCase{"OffsetBeforeTheData",
                    Cat(Cat(Header(1, 1, 1, 1, 1), BE32({12, 2})), {0x01, 5}), "point outside"},
        RefusalCase{"OffsetPastTheData",
                    Cat(Cat(Header(1, 1, 1, 1, 1), BE32({100000, 2})), {0x01, 5}), "point outside"},
        // A copy packet of 100 samples with two there.
        RefusalCase{"PacketPastTheData",
                    Cat(Cat(Header(1, 1, 1, 1, 1), BE32({520, 3})), {0xE4, 5, 6}),
                    "point outside"}),
    CaseName());

}  // namespace
