#pragma once
// The game's screen: which graphics back end the renderer draws through, and
// the application's background clears, the loading screen's plain quads,
// each displayed frame's present and the last frame as a PNG, all through
// the one device the renderer owns. The back end is chosen once at start-up;
// none (the default in tests) gives the renderer no device library, so no
// renderer is made and every call here does nothing. Main thread only.
#include <cstdint>
#include <string>

#include "platform/gpu.h"

class NiDX9Renderer;

enum class ScreenBackEnd : uint8_t {
  kNone,       // nothing drawn
  kRecording,  // the recording device
  kOffscreen,  // OpenGL offscreen (EGL)
  kWindow,     // OpenGL in the window system's window (platform/gpu_gl/window_sdl.h)
};

const char* ScreenBackEndName(ScreenBackEnd backEnd);
// Chooses the back end the renderer's device library loads. A back end that
// cannot start falls back to the recording one with a log line.
void SelectScreenBackEnd(ScreenBackEnd backEnd);
ScreenBackEnd SelectedScreenBackEnd();
// Installs the renderer's device library: the selected back end's device
// system, each device it makes counting the calls made of it.
void InstallScreenDeviceSystem();

// The renderer the screen draws through, held until replaced; null lets it
// go (its last frame is kept first when a picture was asked for).
void SetScreenRenderer(NiDX9Renderer* renderer);
NiDX9Renderer* ScreenRenderer();
// The renderer's device; null without one.
plat::gpu::Device* ScreenDevice();
// The back end's own device behind the counting one (tests read the
// recording device's record through it).
const plat::gpu::Device* ScreenBackEndDevice();

// What the renderer asked of its devices since the back end was selected:
// texture binds, draws and every call. The same on every back end for the
// same frames.
struct ScreenDeviceCalls {
  uint64_t textureBinds = 0;
  uint64_t draws = 0;
  uint64_t total = 0;
};
ScreenDeviceCalls GetScreenDeviceCalls();

// Begins the renderer's frame when none is open.
void ScreenBeginFrame();
// The bound target (the back buffer when none is) in one colour, depth too.
void ScreenClear(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// A plain quad in a space of spaceWidth x spaceHeight that covers the target,
// blended by its alpha.
void ScreenQuad(float left, float top, float right, float bottom, float spaceWidth,
                float spaceHeight, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Presents the renderer's ended frame; a frame that bound no on-screen
// target still shows its back buffer. False when nothing was shown.
bool ScreenDisplayFrame();
// Ends the renderer's frame and presents it; outside a frame (the loading
// screen's clears and quads) the back buffer is presented as it is.
void ScreenPresent();
// When on, the picture is kept: the last presented frame is read back when
// KeepScreenPicture is called (the end of play) or, failing that, when the
// renderer is let go, so it can be saved after the renderer is gone.
void KeepScreenPictureAtRelease(bool keep);
void KeepScreenPicture();
// The kept picture, else the last presented frame, as a PNG at `path`; false
// (with a log line) when there is none or it cannot be written.
bool SaveScreenPicture(const std::string& path);
// Lets the renderer and the device system go and returns to kNone.
void ResetScreenDevice();
