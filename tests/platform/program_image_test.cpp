// Mapping the program's writable pages in leaves every byte as it was, and
// they stay writable.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/program_image.h"

namespace {

// Initialised data and zero-filled data, each spanning several pages.
uint32_t g_counted[8192] = {1, 2, 3, 4, 5, 6, 7, 8};
uint8_t g_zeroed[1 << 16];

TEST(ProgramImage, MappingInKeepsDataAndZeroFilledBytes) {
  for (size_t i = 8; i < std::size(g_counted); i += 97)
    g_counted[i] = static_cast<uint32_t>(i * 31);
  g_zeroed[12345] = 7;
  const std::vector<uint32_t> counted(std::begin(g_counted), std::end(g_counted));
  const std::vector<uint8_t> zeroed(std::begin(g_zeroed), std::end(g_zeroed));
  plat::MapProgramImage();
  plat::MapProgramImage();  // twice changes nothing either
  EXPECT_EQ(std::vector<uint32_t>(std::begin(g_counted), std::end(g_counted)), counted);
  EXPECT_EQ(std::vector<uint8_t>(std::begin(g_zeroed), std::end(g_zeroed)), zeroed);
  EXPECT_EQ(std::accumulate(std::begin(g_zeroed), std::end(g_zeroed), 0u), 7u);
  g_zeroed[std::size(g_zeroed) - 1] = 9;
  g_counted[std::size(g_counted) - 1] = 11;
  EXPECT_EQ(g_zeroed[std::size(g_zeroed) - 1], 9);
  EXPECT_EQ(g_counted[std::size(g_counted) - 1], 11u);
  g_zeroed[std::size(g_zeroed) - 1] = 0;
  g_counted[std::size(g_counted) - 1] = 0;
}

}  // namespace
