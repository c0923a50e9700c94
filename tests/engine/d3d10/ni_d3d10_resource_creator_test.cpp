// The resource creator makes what the device accepts and reports what it
// refuses with the numbered error and the device's result.
#include <gtest/gtest.h>

#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_resource_creator.h"
#include "platform/gpu_runtime_control.h"

namespace rt = plat::gpu::rt;

namespace {

class D3D10ResourceCreator : public ::testing::Test {
 protected:
  // The record is reset before each test so that what an earlier test left in the runtime cannot
  // leak in. The error record has to exist before the first creator call, because the tests read
  // their messages back through it.
  void SetUp() override {
    plat::gpu::rt::record::Reset();
    NiD3D10CreateErrorRecord();
  }
  void TearDown() override {
    NiD3D10ReleaseLibrary();
    NiD3D10DestroyErrorRecord();
  }
};

TEST_F(D3D10ResourceCreator, ReportsTheResult) {
  auto device = NiD3D10CreateProbeDevice(nullptr, rt::DriverType::kReference, 0);
  ASSERT_TRUE(device);
  NiD3D10ResourceCreator creator(device);
  auto texture = creator.CreateTexture2D(64, 64, 1, 1, 28, 1, 0, rt::Usage::kDefault,
                                         rt::bind::kShaderResource, 0, 0, {});
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetDesc().width, 64u);
  // An immutable texture without data is an invalid description.
  EXPECT_FALSE(creator.CreateTexture2D(64, 64, 1, 1, 28, 1, 0, rt::Usage::kImmutable,
                                       rt::bind::kShaderResource, 0, 0, {}));
  // The refused call returns a null pointer and leaves the reason in the last error, with the
  // device's HRESULT appended in hex. 0x80070057 is E_INVALIDARG.
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error creating 2D texture resource.Error HRESULT = "
               "0x80070057.\n");
  const uint32_t words[4] = {1, 2, 3, 4};
  // Four 32-bit words fill the 16-byte buffer exactly. The pitches stay 0 because a buffer has no
  // rows or slices.
  const rt::SubresourceData data{words, 0, 0};
  EXPECT_TRUE(
      creator.CreateBuffer(16, rt::Usage::kImmutable, rt::bind::kVertexBuffer, 0, 0, &data));
  EXPECT_FALSE(
      creator.CreateBuffer(0, rt::Usage::kDefault, rt::bind::kVertexBuffer, 0, 0, nullptr));
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error creating buffer resource.Error HRESULT = "
               "0x80070057.\n");
  // Without a device there is no HRESULT to report, so this case ends in the warning text and not
  // in the error text.
  NiD3D10ResourceCreator none(nullptr);
  EXPECT_FALSE(none.CreateBuffer(16, rt::Usage::kDefault, rt::bind::kVertexBuffer, 0, 0, nullptr));
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: Can't call CreateBuffer without a valid device.\n");
}

}  // namespace
