// The back end's one exported entry: its table, the same for every caller.
#include "platform/gpu_gl/back_end.h"

#include "platform/gpu_gl/hlsl4.h"

extern "C" const plat::gpu::GlBackEnd* GameGlBackEnd() {
  namespace gl = plat::gpu::gl;
  static const plat::gpu::GlBackEnd table = [] {
    plat::gpu::GlBackEnd t;
    t.createSystem = gl::CreateGlSystem;
    t.createWindowSystem = gl::CreateGlWindowSystem;
    t.createSystemOnWindow = gl::CreateGlSystemOnWindow;
    t.createSdlWindowSystem = gl::CreateSdlWindowSystem;
    t.openSdlWindow = gl::OpenSdlWindow;
    t.encodePng = gl::EncodePng;
    t.loadRuntimeLibrary = gl::LoadGlRuntimeLibrary;
    t.compileModel4 = gl::CompileModel4;
    return t;
  }();
  return &table;
}
