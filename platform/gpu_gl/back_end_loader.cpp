// The platform's side of the OpenGL/SDL2 back end: finds its table (linked
// in, else the module beside the executable, loaded on first use) and
// forwards the public entry points to it. Without a table each entry point
// answers as a build without the back end does.
#include <dlfcn.h>

#include "platform/disk_file.h"
#include "platform/gpu_gl/back_end.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_gl/screenshot.h"
#include "platform/gpu_gl/window_sdl.h"
#include "platform/log.h"
#include "platform/paths.h"

// Defined only where the back end is linked into the program itself.
extern "C" const plat::gpu::GlBackEnd* GameGlBackEnd() __attribute__((weak));

namespace plat::gpu {
namespace {

constexpr char kNoBackEnd[] = "the OpenGL back end cannot be loaded";

const GlBackEnd* FindBackEnd() {
  if (GameGlBackEnd) return GameGlBackEnd();
  std::string exe, why;
  const size_t slash = ExecutablePath(&exe) ? exe.rfind('/') : std::string::npos;
  if (slash == std::string::npos) {
    Log("gpu: the OpenGL back end is not loaded: the executable's folder is unknown");
    return nullptr;
  }
  const std::string path = exe.substr(0, slash + 1) + kGlBackEndModule;
  const GlBackEnd* table = LoadGlBackEnd(path, &why);
  if (!table) Log("gpu: the OpenGL back end is not loaded: %s", why.c_str());
  return table;
}

}  // namespace

const GlBackEnd* LoadGlBackEnd(const std::string& path, std::string* why) {
  // RTLD_NOW: a module missing a symbol is refused here, not mid-frame.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    if (why) *why = error ? error : "cannot open '" + PrintableName(path) + "'";
    return nullptr;
  }
  using Entry = const GlBackEnd* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(module, "GameGlBackEnd"));
  const GlBackEnd* table = entry ? entry() : nullptr;
  if (!table || table->version != GlBackEnd::kVersion || table->size != sizeof(GlBackEnd)) {
    if (why)
      *why = "'" + PrintableName(path) + "' " +
             (table ? "is from another build" : "has no back-end table");
    dlclose(module);
    return nullptr;
  }
  // Kept loaded for the rest of the run: its objects may outlive any caller.
  return table;
}

const GlBackEnd* GlBackEndInUse() {
  static const GlBackEnd* const table = FindBackEnd();
  return table;
}

std::unique_ptr<System> CreateGlSystem(std::string* why, Profile profile) {
  if (const GlBackEnd* b = GlBackEndInUse()) return b->createSystem(why, profile);
  if (why) *why = kNoBackEnd;
  return nullptr;
}

std::unique_ptr<System> CreateGlWindowSystem(const std::string& title, uint32_t width,
                                             uint32_t height, std::string* why) {
  if (const GlBackEnd* b = GlBackEndInUse())
    return b->createWindowSystem(title, width, height, why);
  if (why) *why = kNoBackEnd;
  return nullptr;
}

std::unique_ptr<System> CreateGlSystemOnWindow(std::string* why) {
  if (const GlBackEnd* b = GlBackEndInUse()) return b->createSystemOnWindow(why);
  if (why) *why = kNoBackEnd;
  return nullptr;
}

std::vector<uint8_t> EncodePng(const Image& image) {
  if (const GlBackEnd* b = GlBackEndInUse()) return b->encodePng(image);
  return {};
}

bool WritePng(const Image& image, const std::string& path) {
  const std::vector<uint8_t> bytes = EncodePng(image);
  if (bytes.empty()) {
    Log("screenshot: cannot encode a %ux%u image as PNG", image.width, image.height);
    return false;
  }
  if (!WriteFileAtomic(path, bytes.data(), bytes.size())) {
    Log("screenshot: cannot write '%s'", PrintableName(path).c_str());
    return false;
  }
  return true;
}

}  // namespace plat::gpu

namespace plat::gpu::rt {

std::shared_ptr<Library> LoadGlLibrary(const std::string& name, std::string* why) {
  if (const GlBackEnd* b = GlBackEndInUse()) return b->loadRuntimeLibrary(name, why);
  if (why) *why = kNoBackEnd;
  return nullptr;
}

bool CompileGlProgram(const ShaderSource& source, std::vector<uint8_t>* code,
                      std::string* messages) {
  if (const GlBackEnd* b = GlBackEndInUse()) return b->compileModel4(source, code, messages);
  if (messages) *messages = kNoBackEnd;
  return false;
}

}  // namespace plat::gpu::rt

namespace plat::window {

std::unique_ptr<WindowSystem> CreateSdlWindowSystem(std::string* why) {
  if (const gpu::GlBackEnd* b = gpu::GlBackEndInUse()) return b->createSdlWindowSystem(why);
  if (why) *why = gpu::kNoBackEnd;
  return nullptr;
}

SDL_Window* OpenSdlWindow() {
  if (const gpu::GlBackEnd* b = gpu::GlBackEndInUse()) return b->openSdlWindow();
  return nullptr;
}

}  // namespace plat::window
