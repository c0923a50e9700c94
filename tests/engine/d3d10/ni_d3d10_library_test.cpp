// The device library loads on first use with every entry point it needs, or
// not at all; probe devices report failures with their numbered errors.
#include <gtest/gtest.h>

#include <string>

#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "platform/gpu_runtime_control.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace {

// Exercises loading the device library, the profiles read from it and the making of probe devices,
// with the recorder told which library or entry point to withhold. Each test begins with the
// recorder reset, no library loaded and a fresh error record, because all three are process-wide
// and would carry over from the test before.
class D3D10Library : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    NiD3D10ReleaseLibrary();
    NiD3D10CreateErrorRecord();
  }
  void TearDown() override {
    NiD3D10ReleaseLibrary();
    NiD3D10DestroyErrorRecord();
    rec::Reset();
  }
};

TEST_F(D3D10Library, LoadsOnceAndProfilesFollowIt) {
  // Profiles are null until the library is loaded, and again after it is released.
  EXPECT_EQ(NiD3D10GetVertexShaderProfile(nullptr), nullptr);
  ASSERT_TRUE(NiD3D10EnsureLibrary());
  const rt::Library* first = NiD3D10GetLibrary();
  ASSERT_TRUE(NiD3D10EnsureLibrary());
  EXPECT_EQ(NiD3D10GetLibrary(), first);
  EXPECT_STREQ(NiD3D10GetVertexShaderProfile(nullptr), "vs_4_0");
  EXPECT_STREQ(NiD3D10GetGeometryShaderProfile(nullptr), "gs_4_0");
  EXPECT_STREQ(NiD3D10GetPixelShaderProfile(nullptr), "ps_4_0");
  EXPECT_TRUE(NiD3D10ReleaseLibrary());
  EXPECT_EQ(NiD3D10GetLibrary(), nullptr);
  EXPECT_EQ(NiD3D10GetPixelShaderProfile(nullptr), nullptr);
}

TEST_F(D3D10Library, MissingLibraryIsErrorTwoAndALaterCallTriesAgain) {
  rec::SetLibraryMissing("D3D10.dll", true);
  EXPECT_FALSE(NiD3D10EnsureLibrary());
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error loading D3D10 library.\n");
  // The failure is not remembered: once the library can be found, the next call loads it.
  rec::SetLibraryMissing("D3D10.dll", false);
  EXPECT_TRUE(NiD3D10EnsureLibrary());
}

class D3D10LibraryEntry : public D3D10Library, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(D3D10LibraryEntry, AnyMissingEntryPointLetsTheLibraryGo) {
  // Runs once for each entry point, so that forgetting to check any one of them fails under that
  // entry point's name.
  rec::SetEntryMissing(NiD3D10GetEntryPointName(GetParam()), true);
  EXPECT_FALSE(NiD3D10LoadLibrary());
  EXPECT_EQ(NiD3D10GetLibrary(), nullptr);
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error loading D3D10 library.Library loaded but some "
               "procedure addresses not found; releasing library.\n");
  // Making a device needs the library. The entry point is still missing, so no device comes back
  // and the failure is warned about.
  EXPECT_EQ(NiD3D10CreateProbeDevice(nullptr, rt::DriverType::kReference, 0), nullptr);
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: D3D10 library failed to be loaded; device cannot be "
               "created.\n");
}
INSTANTIATE_TEST_SUITE_P(All, D3D10LibraryEntry, ::testing::Range(0u, NID3D10_ENTRY_POINT_COUNT),
                         [](const auto& info) {
                           return std::string(NiD3D10GetEntryPointName(info.param));
                         });

TEST_F(D3D10Library, ProbeDevices) {
  // Nothing loaded the library in this test, so the probe call has to do that itself.
  const auto reference = NiD3D10CreateProbeDevice(nullptr, rt::DriverType::kReference, 0);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->GetDriverType(), rt::DriverType::kReference);
  // A hardware device needs an adapter.
  EXPECT_EQ(NiD3D10CreateProbeDevice(nullptr, rt::DriverType::kHardware, 0), nullptr);
  EXPECT_EQ(NiD3D10GetLastErrorCode(), uint32_t(NID3D10ERROR_DEVICE_CREATION_FAILED));
  EXPECT_NE(std::string(NiD3D10GetLastErrorString()).find("Error HRESULT = 0x887A0004."),
            std::string::npos);
}

}  // namespace
