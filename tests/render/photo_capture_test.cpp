// Photo mode photographs the demo scene as the game draws it on the offscreen
// OpenGL device: the shot is read back through the device contract, kept in
// the gallery as JPEG and loaded back, its colours within JPEG's tolerance of
// the frame. Skips where the machine has no OpenGL.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "camera/camera_manager.h"
#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "hud/hud_photo.h"
#include "hud/photo_album.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/paths_control.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "story/save/save_game_mgr.h"
#include "tests/support/engine_libraries.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_scenes.h"

namespace gpu = plat::gpu;

namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;

class PhotoCaptureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NiAnimationLibraryInit();
    InstallScreenDeviceSystem();
    // mkdtemp writes the folder's name over the X's, so the template must be a writable array; if
    // it fails, the folder stays empty and TearDown removes nothing.
    char tmpl[] = "/tmp/zgame_photo_capture_XXXXXX";
    folder_ = mkdtemp(tmpl) ? tmpl : "";
    plat::SetSaveFolder(folder_);
    CFrameTimer::Initialise();
    CSaveGameMgr::Initialise();
    CSaveGameMgr::Process();
  }
  // Runs after a skip or a failed assertion too, so it puts back the globals the test may have
  // changed, whatever point it reached.
  void TearDown() override {
    TheCamera.active = 1;
    CFrameTimer::m_userPause = 0;
    ResetPhotoAlbumState();
    ResetSaveGameMgrState();
    plat::SetSaveFolder("");
    std::error_code ec;
    // With the error code passed in, a failed removal does not throw out of TearDown.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    NiAnimationLibraryShutdown();
    EngineTest::TearDown();
  }
  std::string folder_;
};

TEST_F(PhotoCaptureTest, TheDemoScenePhotographedLoadsBackWithItsColours) {
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
  ZelkoMain app;
  app.width = int32_t(kWidth);
  app.height = int32_t(kHeight);
  ASSERT_TRUE(app.CreateRenderer());
  app.GetRenderer()->SetDefaultMaterial(nullptr);
  ASSERT_TRUE(app.CreateScene());
  ASSERT_TRUE(app.CreateFrame());
  const std::vector<uint8_t> bytes = BuildDemoSceneBytes(6, 10, 4, true, true, true);
  NiNodePtr root;
  {
    NiStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
    // The smart pointer keeps the scene alive after the stream goes out of scope.
    root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
  }
  ASSERT_NE(root, nullptr);
  root->UpdateProperties();
  // World transforms are worked out here, so the update must come before the camera's is read
  // below.
  root->Update(0.0f);
  auto* camera = NiDynamicCast<NiCamera>(root->GetObjectByName(kDemoSceneCamera));
  ASSERT_NE(camera, nullptr);
  AddLitObject(root);
  app.GetCamera()->SetLocalTransform(camera->GetWorldTransform());
  app.GetCamera()->SetViewFrustum(camera->GetViewFrustum());
  app.GetCamera()->SetViewPort(camera->GetViewPort());
  ScreenBeginFrame();
  app.UpdateFrame();
  app.RenderFrame();
  app.RenderCloseObjects();
  EmptySceneRoots();
  ScreenPresent();

  gpu::Image frame;
  gpu::Device* d = ScreenDevice();
  // The reference frame is read before the photo is taken, so both come from the same drawn
  // picture.
  ASSERT_EQ(d->ReadBack(d->BackBuffer(), &frame), gpu::Result::kOk);

  HUDPhoto photo;
  TheCamera.active = kCameraSlotFirstPerson;
  photo.shutterRequested = true;
  photo.TakePhoto();
  ASSERT_EQ(photo.state, kPhotoReview);
  ASSERT_EQ(photo.still.width, kWidth);
  ASSERT_EQ(photo.still.height, kHeight);
  // The scene is let go before the app terminates, while the renderer its objects were drawn with
  // still exists.
  root = nullptr;
  app.Terminate();

  ASSERT_TRUE(CSaveGameMgr::CreateGallery(false));
  // The state is set by hand to go from review straight to writing, without any menu input.
  photo.state = kPhotoWrite;
  photo.SaveStep();
  ASSERT_EQ(photo.state, kPhotoWriteWait);
  EXPECT_FALSE(PhotoTextureExists()) << "the store lets its photo picture go";
  CreatePhotoTexture();
  gpu::Image back;
  ASSERT_TRUE(LoadPhotoPicture(0, kPhotoSide, &back));
  // The frame is 160 by 120 and the stored photo is square, so the frame is scaled to the same
  // side before bytes are compared one by one.
  const gpu::Image expected = ScalePicture(frame, kPhotoSide, kPhotoSide);
  ASSERT_EQ(back.rgba.size(), expected.rgba.size());
  double total = 0.0;
  size_t far = 0;
  for (size_t i = 0; i < back.rgba.size(); ++i) {
    // Every fourth byte is alpha, which JPEG does not store.
    if (i % 4 == 3) continue;
    const int diff = std::abs(int(back.rgba[i]) - int(expected.rgba[i]));
    total += diff;
    if (diff > 32) ++far;
  }
  // Three of each four bytes are colour: 16 bytes are 4 pixels and 12 channels.
  const double channels = double(back.rgba.size()) * 3.0 / 4.0;
  EXPECT_LT(total / channels, 6.0) << "mean difference per channel";
  // The mean catches a shift over the whole picture, while this share allows a few large errors,
  // as JPEG makes at sharp edges, but not a misplaced or flipped image.
  EXPECT_LT(double(far) / channels, 0.02) << "share of channels off by more than 32";
}

}  // namespace
