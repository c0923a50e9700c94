#pragma once
// The window system on SDL2: one window (SDL's offscreen driver where there
// is no display), its close, focus, size and minimise events as queued
// messages, and the keyboard, mouse and game controllers (through SDL's
// controller database) fed into the input devices.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/input.h"
#include "platform/window.h"

struct SDL_Window;

namespace plat::window {

// Null (and why) when this build has no SDL, the back end's module cannot be
// loaded (back_end.h) or SDL's video cannot start.
std::unique_ptr<WindowSystem> CreateSdlWindowSystem(std::string* why = nullptr);

// The SDL window the installed SDL window system has open, or null; the
// OpenGL back end draws into it.
SDL_Window* OpenSdlWindow();

// Our keyboard's code (the PC's scan code set 1, extended keys with 0x80) of
// an SDL scan code; 0 when the key has none.
uint8_t KeyCodeOfSdlScancode(int scancode);

// A game controller's reading in SDL's controller order: buttons A, B, X, Y,
// back, guide, start, left stick, right stick, left shoulder, right shoulder,
// d-pad up, down, left, right; axes left x, left y, right x, right y (y down
// positive), left trigger, right trigger (0 .. 32767).
struct SdlPadReading {
  static constexpr int kButtons = 15;
  static constexpr int kAxes = 6;
  bool buttons[kButtons] = {};
  int16_t axes[kAxes] = {};
};
// The gamepad state that reading gives (sticks up positive, triggers 0-255).
input::GamepadState GamepadStateOf(const SdlPadReading& reading);

}  // namespace plat::window
