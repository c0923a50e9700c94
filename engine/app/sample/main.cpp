// engine_sample [engine options]: the engine's sample application on the
// demo tree's engine scene; "-test" steps fixed time, takes a screenshot
// every 2 s and quits after 10 s. GAME_SCREENSHOT=<file> keeps the last
// frame as a PNG. Prints its summary line last.
#include <memory>
#include <optional>
#include <string>

#include "engine/app/sample/engine_sample.h"
#include "engine/core/ni_init.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/environment.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/gpu_runtime.h"
#include "platform/gpu_runtime_control.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_gl/screenshot.h"
#include "platform/log.h"

namespace {

// The recording device when asked to stay headless, else OpenGL offscreen
// (the recording device when no context can be made).
std::unique_ptr<plat::gpu::System> LoadSystem() {
  if (plat::EnvironmentValue("HEADLESS")) return plat::gpu::CreateRecordingSystem();
  std::string why;
  if (std::unique_ptr<plat::gpu::System> gl = plat::gpu::CreateGlSystem(&why)) return gl;
  plat::Log("sample: no offscreen device (%s); drawing to the recording device", why.c_str());
  return plat::gpu::CreateRecordingSystem();
}

// The second renderer's run-time the same way: OpenGL unless headless, the
// recording one when OpenGL cannot start (said once).
std::shared_ptr<plat::gpu::rt::Library> LoadRuntime(const std::string& name, std::string* why) {
  namespace rt = plat::gpu::rt;
  if (plat::EnvironmentValue("HEADLESS")) return rt::LoadRecordingLibrary(name, why);
  std::string reason;
  if (std::shared_ptr<rt::Library> gl = rt::LoadGlLibrary(name, &reason)) return gl;
  static bool told = false;
  if (!told)
    plat::Log("sample: no OpenGL run-time (%s); drawing to the recording run-time", reason.c_str());
  told = true;
  return rt::LoadRecordingLibrary(name, why);
}

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
  // Nothing in the run reads the recording devices' call text.
  plat::gpu::SetCallTextKept(false);
  plat::gpu::rt::record::SetCallTextKept(false);
  NiDX9Renderer::SetSystemLoader(&LoadSystem);
  plat::gpu::rt::SetLibraryLoader(&LoadRuntime);
  NiRegisterEngineLibraries();
  NiInit(nullptr);
  const int status = RunEngineSample(line.c_str());
  NiShutdown();
  return status;
}
