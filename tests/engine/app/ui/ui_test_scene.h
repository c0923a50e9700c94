#pragma once
// A UI manager as the sample makes it, on a headless renderer of a chosen
// size, the demo skin under a temporary data root, and an input system fed
// from the platform's scripted input (keyboard and mouse). A font of even
// glyphs may stand in for the skin's low-resolution font.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/input/ni_input_system.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/app/ui/ni_ui_manager.h"
#include "engine/core/ni_headless_renderer.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/disk_file.h"
#include "platform/input_control.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nff_font_writer.h"
#include "tools/lib/ui_border_writer.h"

class UIScene : public EngineTest {
 protected:
  // width x height pixels; evenGlyph > 0 replaces the low-resolution font by
  // one whose every glyph is that wide and 16 high.
  // With `gamepad`, a pad is attached as user 0 and opened.
  void Start(uint32_t width, uint32_t height, uint16_t evenGlyph = 0, bool gamepad = false) {
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    plat::input::ResetInput();
    NiInputSystem::ResetProcessState();
    // One folder per process and test: other builds run these tests beside us.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised tests' names hold slashes
    root_ = std::filesystem::path(::testing::TempDir()) /
            ("ui_scene_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ASSERT_TRUE(BuildDemoUI(root_.string()));
    if (evenGlyph) {
      NffFontSpec spec;
      spec.name = "even";
      spec.height = spec.charHeight = 16;
      spec.fileMetric = spec.lineHeight = 16;
      for (uint16_t c = 32; c < 127; ++c)
        spec.glyphs.push_back({c, 0, uint16_t((c - 32) % 8 * evenGlyph), 0,
                               uint16_t((c - 32) % 8 * evenGlyph + evenGlyph), 16});
      spec.textures.push_back({128, 16, 32, std::vector<uint8_t>(128 * 16 * 4, 0xFF)});
      const std::vector<uint8_t> bytes = EncodeNffFont(spec);
      ASSERT_TRUE(
          plat::WriteFileAtomic((root_ / "UIFontLow.nff").string(), bytes.data(), bytes.size()));
    }
    dataRootBefore_ = plat::DataRoot();
    plat::SetDataRoot(root_.string());
    // The skin is a DDS file: the engine's own readers read it.
    NiImageConverter::SetImageConverter(new NiImageFileConverter);
    renderer_ = new NiHeadlessRenderer(width, height);
    if (gamepad) plat::input::ConnectGamepad(0, plat::input::GamepadCaps{});
    NiDI8InputSystem::DI8CreateParams params;
    params.m_hWnd = 1;
    input_ = CreateDI8InputSystem(&params);
    ASSERT_TRUE(input_);
    input_->OpenKeyboard();
    input_->OpenMouse();
    if (gamepad) ASSERT_TRUE(input_->OpenGamePad(8, 0));
    NiUIManager::Create();
    manager_ = NiUIManager::Get();
    ASSERT_TRUE(manager_);
    ASSERT_TRUE(manager_->Initialize(input_, "UISkinFull.dds", nullptr));
  }
  void TearDown() override {
    NiUIManager::Shutdown();
    NiUIManager::SetCursorPositionFunction(nullptr);
    input_ = nullptr;
    renderer_ = nullptr;
    NiImageConverter::SetImageConverter(new NiImageConverter);
    if (!dataRootBefore_.empty()) plat::SetDataRoot(dataRootBefore_);
    plat::input::ResetInput();
    NiInputSystem::ResetProcessState();
    std::filesystem::remove_all(root_);
    EngineTest::TearDown();
  }
  // One frame: the devices read, then the manager's input step.
  void Frame() {
    plat::clock::AdvanceMs(16.0);
    input_->UpdateAllDevices();
    manager_->UpdateInput();
  }
  // A UI rectangle of whole pixels.
  NiUIRect Pixels(float left, float top, float width, float height) const {
    const float w = manager_->GetScreenWidth(), h = manager_->GetScreenHeight();
    return NiUIRect{left / w, (left + width) / w, top / h, (top + height) / h};
  }

  std::filesystem::path root_;
  std::string dataRootBefore_;
  NiPointer<NiRenderer> renderer_;
  NiInputSystemPtr input_;
  NiUIManager* manager_ = nullptr;
};
