/*
 * Checks the matrices, viewports and camera values a renderer derives from the camera it is given.
 * The fixture owns a 640 by 480 renderer, sets cameras on it, and then reads back either the
 * renderer's own values or the device's recorded call text. Ordinary cameras are covered first,
 * then the screen-space camera, whose matrix and frustum depend on the target size. Matrices are
 * laid out for row vectors, so the translation sits in elements 12 to 14.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;

class CameraData : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer = NiDX9Renderer::Create(640, 480, 0, 1, 1);
    ASSERT_NE(renderer, nullptr);
  }
  void TearDown() override {
    // Let go before the base TearDown, the reverse of the order in SetUp.
    renderer = nullptr;
    Dx9Test::TearDown();
  }
  // Position and axes are fixed, with right, up and direction along x, y and z, so the view matrix
  // is a pure translation.
  void Camera(const NiFrustum& frustum, const NiRect& port = NiRect{}) {
    renderer->Do_SetCameraData(NiPoint3(1, 2, 3), NiPoint3(0, 0, 1), NiPoint3(0, 1, 0),
                               NiPoint3(1, 0, 0), frustum, port);
  }
  // The last viewport the device was given.
  std::string LastViewport() const {
    const std::string frame = plat::gpu::record::CurrentFrame(*renderer->GetD3DDevice());
    const size_t at = frame.rfind("SetViewport ");
    // Cuts out one line of the recorded text, or gives an empty string if no viewport was set.
    // Without a closing newline the count is merely very large, and substr stops at the end of the
    // text.
    return at == std::string::npos ? "" : frame.substr(at, frame.find('\n', at) - at);
  }
  NiDX9RendererPtr renderer;
};

TEST_F(CameraData, APerspectiveFrustum) {
  Camera(NiFrustum(-1, 1, 1, -1, 1, 100, false));
  // Points into the renderer, so after later Camera calls the same pointer shows the new matrix.
  // With near 1 and far 100 the depth scale is 100 / 99 and the depth shift is its negative.
  const float* m = renderer->GetProjectionMatrix();
  const float expected[16] = {
      1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100.0f / 99.0f, 1, 0, 0, -100.0f / 99.0f, 0};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
  // The view: camera x along right, y along up, z along the view.
  const float* v = renderer->GetViewMatrix();
  // The axes line up with the world's, so the translation is the negated position (1, 2, 3).
  EXPECT_FLOAT_EQ(v[12], -1.0f);
  EXPECT_FLOAT_EQ(v[13], -2.0f);
  EXPECT_FLOAT_EQ(v[14], -3.0f);
  EXPECT_FLOAT_EQ(renderer->GetNearDepth(), 1.0f);
  EXPECT_FLOAT_EQ(renderer->GetDepthRange(), 99.0f);

  // Mirrored: only the x scale and the x shift change sign.
  renderer->SetLeftRightSwap(true);
  // Left -1 and right 3 make a width of 4: the x scale is 2 / 4 = 0.5 and the shift is -(3 - 1) /
  // 4 = -0.5. The swap negates both.
  Camera(NiFrustum(-1, 3, 1, -1, 1, 100, false));
  EXPECT_FLOAT_EQ(m[0], -0.5f);
  EXPECT_FLOAT_EQ(m[8], 0.5f);
  // The test sets the camera again after changing the swap, since the projection is worked out
  // when the camera is set.
  renderer->SetLeftRightSwap(false);
  Camera(NiFrustum(-1, 3, 1, -1, 1, 100, false));
  EXPECT_FLOAT_EQ(m[0], 0.5f);
  EXPECT_FLOAT_EQ(m[8], -0.5f);
}

TEST_F(CameraData, AnOrthographicFrustum) {
  Camera(NiFrustum(0, 640, 480, 0, 0, 1, true));
  const float* m = renderer->GetProjectionMatrix();
  // The x range 0 to 640 maps to -1 to 1, giving scale 2 / 640 and shift -1. The depth range 0 to
  // 1 passes through unchanged.
  const float expected[16] = {2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
}

TEST_F(CameraData, ViewportsAreFractionsOfTheTarget) {
  struct Case {
    NiRect port;
    const char* viewport;
  };
  // Ports are left, right, top, bottom, with the vertical measured from the bottom. In the second
  // case x is 0.25 * 640 = 160, y is (1 - 0.5) * 480 = 240, and the size is 320 by 240.
  for (const Case& c : {Case{NiRect{0, 1, 1, 0}, "SetViewport 0 0 640 480"},
                        Case{NiRect{0.25f, 0.75f, 0.5f, 0}, "SetViewport 160 240 320 240"}}) {
    Camera(NiFrustum(-1, 1, 1, -1, 1, 100, false), c.port);
    EXPECT_EQ(LastViewport(), c.viewport);
  }
}

TEST_F(CameraData, TheQueryReadsTheCameraBack) {
  const NiFrustum frustum(-1, 1, 1, -1, 2, 50, false);
  const NiRect port{0.1f, 0.9f, 0.8f, 0.2f};
  renderer->Do_SetCameraData(NiPoint3(5, 6, 7), NiPoint3(0, 0, 1), NiPoint3(0, 1, 0),
                             NiPoint3(1, 0, 0), frustum, port);
  NiPoint3 location, dir, up, right;
  NiFrustum back;
  NiRect backPort;
  renderer->Do_GetCameraData(location, dir, up, right, back, backPort);
  // Exact comparison works because the query returns the stored inputs and does not recover them
  // from the matrices.
  EXPECT_EQ(location.x, 5.0f);
  EXPECT_EQ(location.z, 7.0f);
  EXPECT_EQ(dir.z, 1.0f);
  EXPECT_EQ(up.y, 1.0f);
  EXPECT_EQ(right.x, 1.0f);
  EXPECT_EQ(back.m_fFar, 50.0f);
  EXPECT_EQ(backPort.m_left, 0.1f);
  EXPECT_EQ(renderer->GetWorldRight().x, 1.0f);
  EXPECT_EQ(renderer->GetModelUp().y, 1.0f);
}

TEST_F(CameraData, TheScreenSpaceCamera) {
  NiDX9RendererPtr wide = NiDX9Renderer::Create(800, 600, 0, 2, 2);
  ASSERT_NE(wide, nullptr);
  wide->Do_SetScreenSpaceCameraData(nullptr);
  const float* m = wide->GetProjectionMatrix();
  // The frustum is one unit wide but moved right by half a pixel, 1 / 1600, which becomes -1 / 800
  // in clip space.
  EXPECT_FLOAT_EQ(m[12], -0.00125f);
  EXPECT_FLOAT_EQ(m[13], 1.0f / 600.0f);
  EXPECT_FLOAT_EQ(m[14], -1.0f / 9999.0f);
  EXPECT_FLOAT_EQ(m[15], 1.0f);
  const std::string frame = plat::gpu::record::CurrentFrame(*wide->GetD3DDevice());
  EXPECT_NE(frame.rfind("SetViewport 0 0 800 600"), std::string::npos);
  NiPoint3 location, dir, up, right;
  NiFrustum frustum;
  // Filled with values that are not expected, to show that the query overwrites them.
  NiRect port{0.3f, 0.3f, 0.3f, 0.3f};
  wide->Do_GetCameraData(location, dir, up, right, frustum, port);
  EXPECT_EQ(port.m_right, 1.0f);
  EXPECT_EQ(port.m_bottom, 0.0f);
  EXPECT_TRUE(frustum.m_bOrtho);
  EXPECT_FLOAT_EQ(frustum.m_fLeft, -0.5f + 1.0f / 1600.0f);
  // Up points to negative y because screen coordinates grow downwards.
  EXPECT_EQ(wide->GetWorldUp().y, -1.0f);
  EXPECT_FLOAT_EQ(wide->GetDepthRange(), 9999.0f);
}

// The screen camera is kept for the last target size: one renderer after
// another of another size, and back, each gets its own size's camera.
TEST_F(CameraData, TheScreenSpaceCameraFollowsTheTargetSize) {
  NiDX9RendererPtr wide = NiDX9Renderer::Create(800, 600, 0, 2, 2);
  ASSERT_NE(wide, nullptr);
  struct Case {
    NiDX9Renderer* r;
    float w, h;
  };
  // The order matters: the size changes, changes back, and then repeats, so both a rebuilt and a
  // kept camera are checked.
  for (const Case& c : {Case{renderer, 640, 480}, Case{wide, 800, 600}, Case{renderer, 640, 480},
                        Case{renderer, 640, 480}}) {
    SCOPED_TRACE(c.w);
    // An ordinary camera is set first, so that a matrix left over from the round before cannot
    // pass for the screen-space one.
    c.r->Do_SetCameraData(NiPoint3(1, 2, 3), NiPoint3(0, 0, 1), NiPoint3(0, 1, 0),
                          NiPoint3(1, 0, 0), NiFrustum(-1, 1, 1, -1, 1, 100, false), NiRect{});
    c.r->Do_SetScreenSpaceCameraData(nullptr);
    const float k = 1.0f / 9999.0f;
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, k, 0, -1.0f / c.w, 1.0f / c.h, -k, 1};
    const float* m = c.r->GetProjectionMatrix();
    // Compared exactly, so a kept camera must match a freshly computed one to the last bit.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;
    NiPoint3 location, dir, up, right;
    NiFrustum frustum;
    NiRect port;
    c.r->Do_GetCameraData(location, dir, up, right, frustum, port);
    EXPECT_EQ(frustum.m_fLeft, -0.5f + 1.0f / (2.0f * c.w));
    EXPECT_EQ(frustum.m_fRight, 0.5f + 1.0f / (2.0f * c.w));
    EXPECT_EQ(frustum.m_fTop, 0.5f - 1.0f / (2.0f * c.h));
    EXPECT_EQ(frustum.m_fBottom, -0.5f - 1.0f / (2.0f * c.h));
    EXPECT_EQ(frustum.m_fFar, 10000.0f);
    EXPECT_TRUE(frustum.m_bOrtho);
    const std::string frame = plat::gpu::record::CurrentFrame(*c.r->GetD3DDevice());
    const size_t at = frame.rfind("SetViewport ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(frame.substr(at, frame.find('\n', at) - at),
              "SetViewport 0 0 " + std::to_string(int(c.w)) + " " + std::to_string(int(c.h)));
  }
}

}  // namespace
