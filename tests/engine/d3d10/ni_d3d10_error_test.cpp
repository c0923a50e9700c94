// Numbered errors leave their message in the last-error string; warnings are
// composed only; without an error record nothing changes.
#include <gtest/gtest.h>

#include <string>

#include "engine/d3d10/ni_d3d10_error.h"

namespace {

class D3D10Error : public ::testing::Test {
 protected:
  // A fresh record for each test keeps the error code and text of one from being read by the next.
  void SetUp() override { NiD3D10CreateErrorRecord(); }
  void TearDown() override { NiD3D10DestroyErrorRecord(); }
};

TEST_F(D3D10Error, HResultDetailFollowsTheTextAtOnce) {
  // The formatted detail is joined to the table text with no space between them, and a newline
  // closes the message.
  NiD3D10ReportError(NID3D10ERROR_DEVICE_CREATION_FAILED, kNiD3D10HResultFormat, 0x80070057u);
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error creating D3D10 device.Error HRESULT = 0x80070057.\n");
  EXPECT_EQ(NiD3D10GetLastErrorCode(), 4u);
}

// A code outside the table gets the fallback text, a null detail adds nothing, and a detail that
// already ends in a newline does not get a second one.
TEST_F(D3D10Error, UnknownCodesAndEmptyDetails) {
  NiD3D10ReportError(99, "detail");
  EXPECT_STREQ(NiD3D10GetLastErrorString(), "NiD3D10Renderer ERROR: Missing error text.detail\n");
  const char* none = nullptr;
  // A missing detail must read as none; the format check cannot see that the pointer is null.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
  NiD3D10ReportError(NID3D10ERROR_DXGI_LIB_MISSING, none);
#pragma GCC diagnostic pop
  EXPECT_STREQ(NiD3D10GetLastErrorString(), "NiD3D10Renderer ERROR: Error loading DXGI library.\n");
  NiD3D10ReportError(NID3D10ERROR_DXGI_LIB_MISSING, "ends\n");
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error loading DXGI library.ends\n");
}

TEST_F(D3D10Error, TextTable) {
  EXPECT_STREQ(NiD3D10GetErrorText(0), "No error.");
  EXPECT_STREQ(NiD3D10GetErrorText(9), "Error creating render target view.");
  // 17 is the last code with a text of its own; 18 already falls through to the fallback.
  EXPECT_STREQ(NiD3D10GetErrorText(17), "Error obtaining buffer from swap chain.");
  EXPECT_STREQ(NiD3D10GetErrorText(18), "Missing error text.");
}

// Error strings stop at 255 characters and warnings at 1023. The cut warning still ends in its
// newline, so the 3000-character detail gives way and not the line end.
TEST_F(D3D10Error, LongMessagesAreCut) {
  const std::string longDetail(3000, 'x');
  NiD3D10ReportError(NID3D10ERROR_PRESENT_FAILED, "%s", longDetail.c_str());
  EXPECT_EQ(std::string(NiD3D10GetLastErrorString()).size(), 255u);
  NiD3D10Warning("%s", longDetail.c_str());
  const std::string warning = NiD3D10GetLastWarning();
  ASSERT_EQ(warning.size(), 1023u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(warning.rfind("NiD3D10Renderer WARNING: x", 0), 0u);
  EXPECT_EQ(warning.back(), '\n');
}

TEST_F(D3D10Error, WarningsLeaveTheErrorAlone) {
  NiD3D10ReportError(NID3D10ERROR_BUFFER_CREATION_FAILED, "first");
  // Compared by difference, because earlier warnings may already have been counted.
  const uint32_t before = NiD3D10GetWarningCount();
  NiD3D10Warning("Can't call %s without a valid device.", "ClearBuffer");
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: Can't call ClearBuffer without a valid device.\n");
  EXPECT_EQ(NiD3D10GetWarningCount(), before + 1);
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error creating buffer resource.first\n");
}

// Handles the record itself, without the fixture, because it needs to report an error after the
// record is gone. The last message outlives the record, while the code reads as 0 once there is
// none to hold it.
TEST(D3D10ErrorRecord, ErrorsWithoutARecordChangeNothing) {
  NiD3D10CreateErrorRecord();
  NiD3D10ReportError(NID3D10ERROR_SAMPLER_CREATION_FAILED, "kept");
  NiD3D10DestroyErrorRecord();
  NiD3D10ReportError(NID3D10ERROR_DEVICE_CREATION_FAILED, "lost");
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error creating sampler object.kept\n");
  EXPECT_EQ(NiD3D10GetLastErrorCode(), 0u);
}

}  // namespace
