#pragma once
// The OpenGL 3.3 core back end of the graphics device. Offscreen it draws
// through an EGL context on Mesa's surfaceless platform (the software
// rasteriser when no GPU is there), so tests and CI read back real pixels.
// Null when this build has no OpenGL back end or no context can be made.
#include <memory>
#include <string>

#include "platform/gpu.h"

namespace plat::gpu {

std::unique_ptr<System> CreateGlSystem(std::string* why = nullptr);

}  // namespace plat::gpu
