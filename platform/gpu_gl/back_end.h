#pragma once
// The OpenGL/SDL2 back end as the platform reaches it. The back end (every
// other file of this folder) is built as a module, game_gpu_gl.so beside the
// executable, so a run that draws nothing through it never maps SDL2, EGL,
// OpenGL, X11, glslang or libpng. A program that links the back end in (the
// tests, the benchmarks) is served from its own copy and loads nothing.
//
// The public entry points (gpu_gl.h, window_sdl.h, screenshot.h) stay where
// they were; back_end_loader.cpp forwards them through this table.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_runtime.h"
#include "platform/window.h"

struct SDL_Window;

namespace plat::gpu {

struct GlBackEnd {
  // Built from the same tree as its caller: a module left from an older
  // build is refused rather than called through a table of another shape.
  static constexpr uint32_t kVersion = 4;
  uint32_t version = kVersion;
  uint32_t size = sizeof(GlBackEnd);
  std::unique_ptr<System> (*createSystem)(std::string* why, Profile profile) = nullptr;
  std::unique_ptr<System> (*createWindowSystem)(const std::string& title, uint32_t width,
                                                uint32_t height, std::string* why) = nullptr;
  std::unique_ptr<System> (*createSystemOnWindow)(std::string* why) = nullptr;
  std::unique_ptr<WindowSystem> (*createSdlWindowSystem)(std::string* why) = nullptr;
  SDL_Window* (*openSdlWindow)() = nullptr;
  std::vector<uint8_t> (*encodePng)(const Image& image) = nullptr;
  std::shared_ptr<rt::Library> (*loadRuntimeLibrary)(const std::string& name,
                                                     std::string* why) = nullptr;
  bool (*compileModel4)(const rt::ShaderSource& source, std::vector<uint8_t>* code,
                        std::string* messages) = nullptr;
};

// The module's file name, looked for in the executable's own folder only.
inline constexpr char kGlBackEndModule[] = "game_gpu_gl.so";

// The table this process uses: its own copy when linked in, else the module,
// loaded on the first call; null (one log line, once) when the module is
// missing or unusable.
const GlBackEnd* GlBackEndInUse();
// Loads the module at `path` and checks its table; null with the reason in
// `why` otherwise. Nothing is logged.
const GlBackEnd* LoadGlBackEnd(const std::string& path, std::string* why);

// The back end's own entry points behind the table.
namespace gl {
std::unique_ptr<System> CreateGlSystem(std::string* why, Profile profile);
std::unique_ptr<System> CreateGlWindowSystem(const std::string& title, uint32_t width,
                                             uint32_t height, std::string* why);
std::unique_ptr<System> CreateGlSystemOnWindow(std::string* why);
std::unique_ptr<WindowSystem> CreateSdlWindowSystem(std::string* why);
SDL_Window* OpenSdlWindow();
std::vector<uint8_t> EncodePng(const Image& image);
std::shared_ptr<rt::Library> LoadGlRuntimeLibrary(const std::string& name, std::string* why);
// The GL calls this process's OpenGL devices have made (a program that links
// the back end in reads it: the benchmarks' calls per object).
uint64_t GlCallCount();
}  // namespace gl

}  // namespace plat::gpu

// The one symbol the module exports for the loader (and that a program
// linking the back end in defines).
extern "C" const plat::gpu::GlBackEnd* GameGlBackEnd();
