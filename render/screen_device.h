#pragma once
// The game's graphics device until the renderer owns one: the application's
// background clears and the loading screen's plain quads reach it, each
// displayed frame presents it, and the last frame can be saved as a PNG.
// The back end is chosen once at start-up; none (the default in tests) makes
// every call do nothing. Main thread only.
#include <cstdint>
#include <string>

#include "platform/gpu.h"

enum class ScreenBackEnd : uint8_t {
  kNone,       // nothing drawn
  kRecording,  // the recording device
  kOffscreen,  // OpenGL offscreen (EGL)
  kWindow,     // OpenGL in the window system's window (platform/gpu_gl/window_sdl.h)
};

const char* ScreenBackEndName(ScreenBackEnd backEnd);
// Chooses the back end; the device is made at the first draw after the window
// exists, at the size the window was made with. A back end that cannot start
// falls back to the recording one with a log line.
void SelectScreenBackEnd(ScreenBackEnd backEnd);
ScreenBackEnd SelectedScreenBackEnd();
// The size the device's back buffer gets (the window's client size).
void SetScreenSize(int32_t width, int32_t height);

// Null until the device is made, and with kNone.
plat::gpu::Device* ScreenDevice();
void ScreenClear(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// A plain quad in a space of spaceWidth x spaceHeight that covers the target,
// blended by its alpha.
void ScreenQuad(float left, float top, float right, float bottom, float spaceWidth,
                float spaceHeight, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void ScreenPresent();
// The last presented frame as a PNG at `path`; false (with a log line) when
// there is none or it cannot be written.
bool SaveScreenPicture(const std::string& path);
// Releases the device and returns to kNone.
void ResetScreenDevice();
