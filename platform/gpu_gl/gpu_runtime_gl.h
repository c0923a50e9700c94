#pragma once
// The second renderer's graphics run-time (platform/gpu_runtime.h) on
// OpenGL: one context per process, drawn into the SDL window when one is
// open, else an offscreen EGL context on Mesa. Every call is checked as the
// recording run-time checks it (platform/gpu_runtime_checked.h); what it
// accepts also reaches the call's GL object: buffers and textures (arrays,
// cube faces, levels, multisampled targets) get theirs, render-target and
// depth-stencil views a framebuffer per slice, clears clear them, copies from
// what GL drew read it back, and a swap chain's present shows its back buffer
// in the window.
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu_runtime.h"

namespace plat::gpu::rt {

// The OpenGL run-time library, under either library name; null (and why)
// when this build has no OpenGL back end, its module cannot be loaded or no
// context can be made. A loader for SetLibraryLoader.
std::shared_ptr<Library> LoadGlLibrary(const std::string& name, std::string* why);

// The shader-model 4 compiler of the OpenGL back end (glslang and
// SPIRV-Cross), for every run-time library (SetProgramCompiler): the module
// is loaded at the first compilation. False with a message without it.
bool CompileGlProgram(const ShaderSource& source, std::vector<uint8_t>* code,
                      std::string* messages);

}  // namespace plat::gpu::rt
