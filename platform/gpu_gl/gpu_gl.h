#pragma once
// The OpenGL 3.3 core back end of the graphics device. Offscreen it draws
// through an EGL context on Mesa's surfaceless platform (the software
// rasteriser when no GPU is there), so tests and CI read back real pixels.
// Null when this build has no OpenGL back end, its module cannot be loaded
// (back_end.h) or no context can be made.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu.h"

namespace plat::gpu {

// `profile` kShaderModel2 makes the device report a shader-model-2 adapter
// (version 2.0 programs, its constant and target limits), so that path is
// drawn for real; any profile other than the two shader models is refused.
std::unique_ptr<System> CreateGlSystem(std::string* why = nullptr,
                                       Profile profile = Profile::kShaderModel3);
// The same drawing into a window made through SDL2 (its offscreen driver
// where there is no display); present shows the back buffer there.
std::unique_ptr<System> CreateGlWindowSystem(const std::string& title, uint32_t width,
                                             uint32_t height, std::string* why = nullptr);
// The same drawing into the window the installed SDL window system has open
// (platform/gpu_gl/window_sdl.h); the window stays that system's.
std::unique_ptr<System> CreateGlSystemOnWindow(std::string* why = nullptr);

}  // namespace plat::gpu
