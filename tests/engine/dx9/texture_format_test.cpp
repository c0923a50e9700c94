/*
 * Checks two ways of picking a texture format from a table indexed by slot: one goes by the
 * preferences alone, the other also by the source format and by what the installed image converter
 * says it can make. Both return a pointer out of the table they were given, so each test turns the
 * answer back into a slot by comparing addresses, with -1 for a null answer. The converter is set
 * through a static call, so the tests that replace it must put a default one back when they end.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ni_image_converter.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_texture_data.h"
#include "tests/support/engine_scope.h"

namespace {

// A table holding the standard format of the listed slots.
class Table {
 public:
  // Slots that are not listed keep a null pointer, which is how a table says that a format is not
  // available.
  Table(std::initializer_list<uint32_t> slots) {
    for (uint32_t slot : slots) {
      formats_[slot] = std::make_unique<NiPixelFormat>();
      NiDX9SlotTextureFormat(slot, *formats_[slot]);
      pointers_[slot] = formats_[slot].get();
    }
  }
  // The formats belong to this object, so an answer picked from the table is valid only while the
  // Table lives.
  NiDX9TextureData::FormatTable Get() const { return pointers_; }
  // The slot an answer came from; -1 for none.
  int32_t SlotOf(const NiPixelFormat* chosen) const {
    for (uint32_t s = 0; s < NI_DX9_TEXTURE_FORMAT_SLOTS; ++s)
      if (chosen && chosen == pointers_[s]) return int32_t(s);
    return -1;
  }

 private:
  std::unique_ptr<NiPixelFormat> formats_[NI_DX9_TEXTURE_FORMAT_SLOTS];
  const NiPixelFormat* pointers_[NI_DX9_TEXTURE_FORMAT_SLOTS] = {};
};

NiTexture::FormatPrefs Prefs(uint32_t layout, uint32_t alpha) {
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = layout;
  prefs.m_eAlphaFmt = alpha;
  return prefs;
}

// An expected value of -1 means that no format may be chosen.
struct ChooseCase {
  const char* name;
  uint32_t layout, alpha;
  std::vector<uint32_t> slots;
  int32_t expected;
};

class ChooseFormat : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(ChooseFormat, PicksBySlotOrder) {
  const ChooseCase& c = GetParam();
  std::unique_ptr<NiPixelFormat> formats[NI_DX9_TEXTURE_FORMAT_SLOTS];
  const NiPixelFormat* slots[NI_DX9_TEXTURE_FORMAT_SLOTS] = {};
  for (uint32_t slot : c.slots) {
    formats[slot] = std::make_unique<NiPixelFormat>();
    // Stops the case at once if a slot has no standard format, since the choice would otherwise
    // run on a half-filled entry.
    ASSERT_TRUE(NiDX9SlotTextureFormat(slot, *formats[slot])) << slot;
    slots[slot] = formats[slot].get();
  }
  const NiPixelFormat* chosen =
      NiDX9TextureData::ChooseTextureFormat(Prefs(c.layout, c.alpha), slots);
  int32_t slot = -1;
  // Compares addresses, not contents, so an equal format that is not the table's own entry would
  // count as no slot.
  for (uint32_t s = 0; s < NI_DX9_TEXTURE_FORMAT_SLOTS; ++s)
    if (chosen && chosen == slots[s]) slot = int32_t(s);
  EXPECT_EQ(slot, c.expected);
}

// The first two cases differ only in slot 2: with slots 1, 2 and 5 the answer is 2, and without it
// the same preferences give 5. The three binary alpha cases shorten the list in the same way and
// walk through 3, 4 and 5. The two refused cases offer slots 2 and 5, so their -1 comes from the
// preferences and not from an empty table.
INSTANTIATE_TEST_SUITE_P(
    Formats, ChooseFormat,
    ::testing::Values(ChooseCase{"DefaultPrefersX8R8G8B8", 6, 3, {1, 2, 5}, 2},
                      ChooseCase{"DefaultWithoutX8TakesA8R8G8B8", 6, 3, {1, 5}, 5},
                      ChooseCase{"SixteenBitBinaryAlphaA1R5G5B5", 1, 1, {3, 4, 5}, 3},
                      ChooseCase{"SixteenBitBinaryAlphaA4R4G4B4", 1, 1, {4, 5}, 4},
                      ChooseCase{"SixteenBitBinaryAlphaA8R8G8B8", 1, 1, {5}, 5},
                      ChooseCase{"SixteenBitNoAlphaR5G6B5", 1, 0, {0, 1, 2}, 1},
                      ChooseCase{"PalettizedFallsToCompressed", 0, 0, {1, 8}, 8},
                      ChooseCase{"PalettizedSmoothAlphaDxt3", 5, 2, {8, 9, 4}, 9},
                      ChooseCase{"PalettizedWithoutCompressionSixteenBit", 0, 0, {0, 1}, 1},
                      ChooseCase{"BumpPrefersX8L8V8U8", 4, 0, {11, 12, 13}, 13},
                      ChooseCase{"BumpWithoutLumaV8U8", 4, 0, {11, 12}, 11},
                      ChooseCase{"BumpAlphaL6V5U5", 4, 1, {11, 12}, 12},
                      ChooseCase{"SingleChannelAlphaA8", 7, 2, {14, 15}, 15},
                      ChooseCase{"SingleChannelL8", 7, 0, {14, 15}, 14},
                      ChooseCase{"HalfSingleFallsToTwoChannel", 8, 0, {17, 21}, 17},
                      ChooseCase{"FloatFourChannelFallsToHalf", 14, 0, {18}, 18},
                      ChooseCase{"UnknownAlphaRefused", 2, 7, {2, 5}, -1},
                      ChooseCase{"UnknownLayoutRefused", 15, 0, {2, 5}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A converter that can make some formats: by slot of the target.
class SlotConverter : public NiImageConverter {
 public:
  explicit SlotConverter(std::set<uint32_t> slots) : slots_(std::move(slots)) {}
  // Ignores the source and reads the slot from the target's extra data, so it relies on the
  // standard formats carrying their slot number there.
  bool CanConvertPixelData(const NiPixelFormat&, const NiPixelFormat& to) override {
    return slots_.count(to.GetExtraData()) != 0;
  }

 private:
  std::set<uint32_t> slots_;
};

struct ClosestCase {
  const char* name;
  NiPixelFormat source;
  uint32_t layout, alpha;
  std::set<uint32_t> convertible;
  int32_t expected;
};

class ClosestFormat : public EngineTest, public ::testing::WithParamInterface<ClosestCase> {
 protected:
  void TearDown() override {
    // The converter would outlast the test, so a default one replaces it before the engine scope
    // closes.
    NiImageConverter::CreateDefault();
    EngineTest::TearDown();
  }
};

TEST_P(ClosestFormat, FollowsTheSourceAndTheConverter) {
  const ClosestCase& c = GetParam();
  // Must be set before the search, which takes no converter argument.
  NiImageConverter::SetImageConverter(new SlotConverter(c.convertible));
  // Holds the same twenty slots as kAll, without 6 and 7, so in these cases the converter limits
  // the choice and not the table.
  Table table({0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
  const NiPixelFormat* chosen =
      NiDX9TextureData::FindClosestPixelFormat(c.source, Prefs(c.layout, c.alpha), table.Get());
  EXPECT_EQ(table.SlotOf(chosen), c.expected);
}

const std::set<uint32_t> kAll = {0,  1,  2,  3,  4,  5,  8,  9,  10, 11,
                                 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

NiPixelFormat Float16x1() {
  NiPixelFormat f;
  NiDX9PixelFormatFromD3DFormat(d3dfmt::R16F, f);
  return f;
}

// The R16F pair shows the order of the search: with every slot convertible the answer is 14, and
// once the converter leaves 14 out the source's own slot 16 is taken. In the same way BGR24 asking
// for layout 3 gives 8, but falls to 2 when only 1, 2 and 5 can be made.
INSTANTIATE_TEST_SUITE_P(
    Formats, ClosestFormat,
    ::testing::Values(
        ClosestCase{"RgbCompressedGivesDxt1", NiPixelFormat::BGR24, 3, 0, kAll, 8},
        ClosestCase{
            "RgbCompressedWithoutCompressorGives32", NiPixelFormat::BGR24, 3, 0, {1, 2, 5}, 2},
        ClosestCase{"RgbSixteenBitGivesR5G6B5", NiPixelFormat::BGR24, 1, 0, kAll, 1},
        ClosestCase{"Dxt5ThirtyTwoBitGivesA8R8G8B8", NiPixelFormat::DXT5, 2, 2, kAll, 5},
        ClosestCase{"Dxt5SmoothAlphaWithoutA8R8G8B8", NiPixelFormat::DXT5, 2, 2, {3, 4}, 4},
        ClosestCase{"Dxt5CompressedStays", NiPixelFormat::DXT5, 3, 2, kAll, 10},
        ClosestCase{"HalfFloatStaysR16F", Float16x1(), 2, 0, {5, 16, 17, 18, 19}, 16},
        ClosestCase{"OneChannelTakesL8First", Float16x1(), 2, 0, kAll, 14},
        ClosestCase{"BumpLumaSourceGivesX8L8V8U8", NiPixelFormat::BUMPLUMA32, 4, 0, kAll, 13},
        ClosestCase{"BumpSourceGivesV8U8", NiPixelFormat::BUMP16, 4, 0, kAll, 11},
        ClosestCase{"NothingConvertible", NiPixelFormat::BGR24, 2, 0, {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
