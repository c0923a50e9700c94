// The version number: the version file's second line is the major number,
// the minor is always 200; a missing file leaves 0.000.
#include "render/version_number.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_data_root.h"

namespace {

struct VersionCase {
  const char* name;
  std::string bytes;
  bool hasSecondLine;
  int32_t major;
};

class VersionBytesTest : public ::testing::TestWithParam<VersionCase> {};

// `major` starts at -1, so the rows that expect 0 without a second line also show that the parser
// writes the result when it returns false.
TEST_P(VersionBytesTest, TheSecondLineIsTheMajorNumber) {
  const VersionCase& c = GetParam();
  int32_t major = -1;
  EXPECT_EQ(
      ParseVersionBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &major),
      c.hasSecondLine);
  EXPECT_EQ(major, c.major);
}

// In "OnlySixteenBytesRead" the first line and its newline take 15 bytes, leaving room for the 4
// but not the 5. An 0xff byte ends the text, so a newline after it doesn't count. The "\xff" and
// "9" literals are separate because a hex escape would take in the 9 as another digit.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionBytesTest,
    ::testing::Values(VersionCase{"CrLf", "7\r\n3\r\n", true, 3},
                      VersionCase{"NoSecondLine", "7", false, 0},
                      VersionCase{"EndByteStopsTheFirstLine", "7\xff\n3\n", false, 0},
                      VersionCase{"EndByteEndsTheSecond",
                                  "\n12\xff"
                                  "9",
                                  true, 12},
                      VersionCase{"OnlySixteenBytesRead", "0123456789abcd\n45", true, 4},
                      VersionCase{"NotANumber", "1\nx\n", true, 0},
                      VersionCase{"HugeStaysInRange", "1\n99999999999999\n", true, 2147483647}),
    CaseName());

class VersionFileTest : public TempDataRootTest {
 protected:
  // The version outlives a test, so it is cleared here or the missing-file test could see an
  // earlier value.
  void TearDown() override {
    ResetVersionNumber();
    TempDataRootTest::TearDown();
  }
};

TEST_F(VersionFileTest, AFileGivesMajorDotTwoHundred) {
  Put("Config/version.cfg", "7\r\n3\r\n");
  ReadVersionFile("Config/version.cfg");
  // The minor number counts thousandths: 3 + 200 / 1000 = 3.2.
  EXPECT_FLOAT_EQ(GetVersionNumber(), 3.2f);
}

TEST_F(VersionFileTest, AMissingFileLeavesZero) {
  ReadVersionFile("Config/version.cfg");
  EXPECT_FLOAT_EQ(GetVersionNumber(), 0.0f);
}

TEST_F(VersionFileTest, AFileWithoutASecondLineIsMajorZeroWithALine) {
  Put("Config/version.cfg", "7\r");
  ReadVersionFile("Config/version.cfg");
  // The file was found, so the minor 200 still applies to major 0, unlike the plain zero of a
  // missing file.
  EXPECT_FLOAT_EQ(GetVersionNumber(), 0.2f);
  EXPECT_TRUE(LogMentions("has no second line"));
}

}  // namespace
