/*
 * Pins the collision area list byte for byte: CRLF line ends, tab-indented file names, a closing
 * asterisk line.
 */
#include "tools/lib/col_areas_writer.h"

#include <gtest/gtest.h>

TEST(ColAreasWriter, WritesTheTableByHand) {
  EXPECT_EQ(WriteColAreas({{"Main", {"yard", "shed"}}, {"School", {}}}),
            "; collision files by area\r\nMain\r\n\tyard\r\n\tshed\r\nSchool\r\n*\r\n");
}
