#pragma once
// HLSL programs for the OpenGL back end: shader-model 2 and 3 text goes
// through glslang's HLSL front end (DX9-compatible mode) to SPIR-V; a blob
// (the SPIR-V with its stage and version) goes through SPIRV-Cross to GLSL
// 330. The float constant registers become one `vec4` array per stage
// indexed by register number; each integer or bool constant declared at its
// `i` or `b` register becomes an `ivec4` or `uvec4` array of its own, named
// after the stage and register; samplers keep their `s` register as a unit,
// vertex inputs are found by semantic, and the varyings are named by
// semantic so the two stages meet.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gpu.h"

namespace plat::gpu::gl {

// Text -> blob. False with the compiler's messages in `errors`.
bool CompileHlsl(const ProgramText& text, std::vector<uint8_t>* blob, std::string* errors);

struct ProgramInfo {
  Stage stage = Stage::kVertex;
  uint32_t version = 0;
  std::string glsl;
  std::string constantArray;  // "vs_c" or "ps_c"; empty when no constant is read
  uint32_t constantRegisters = 0;
  struct Sampler {
    std::string name;
    uint32_t unit = 0;
  };
  std::vector<Sampler> samplers;
  // Integer and bool constants, one block per declaration ("vs_i1": the
  // vertex program's integer registers from i1), `count` registers long.
  struct RegisterBlock {
    std::string name;
    bool isBool = false;
    uint32_t start = 0;
    uint32_t count = 0;
  };
  std::vector<RegisterBlock> registerBlocks;
  struct Input {
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
    uint32_t location = 0;
    // Declared int: whole-number vertex data must reach it as integers,
    // the bits of a float read as an int are garbage.
    bool integer = false;
  };
  std::vector<Input> inputs;  // vertex programs
  // What passes between the stages: a vertex program's outputs, a pixel
  // program's inputs, named by semantic ("v_TEXCOORD1"). A semantic no
  // vertex element has keeps usage kUnknownUsage.
  static constexpr uint8_t kUnknownUsage = 0xFF;
  struct Varying {
    std::string name;
    uint8_t usage = kUnknownUsage;
    uint8_t usageIndex = 0;
    uint32_t components = 4;
  };
  std::vector<Varying> varyings;
  // A pixel program with a colour output tests its alpha through the
  // uniforms gpu_alpha_func (a comparison) and gpu_alpha_ref (0..1).
  bool alphaTested = false;
  // A pixel program below shader model 3 is fogged after its colour through
  // gpu_fog_mode (0 off, 1 to 3 the fog modes on the eye depth, 4 the vertex
  // stage's factor), gpu_fog (start, end, density) and gpu_fog_colour; the
  // factor comes from a second pixel text, FogFactorGlsl, linked beside it.
  bool fogged = false;
};

// GLSL: the uniforms gpu_alpha_func and gpu_alpha_ref and
// gpu_alpha_passes(alpha), the alpha test every pixel program runs last.
extern const char kAlphaTestGlsl[];

extern const char kFogGlsl[];
// The pixel text defining gpu_fog_factor(): the FOG output of `vertex` (1,
// no fog, when it writes none), or the fixed-function half's v_FOG0 when
// `vertex` is null.
std::string FogFactorGlsl(const ProgramInfo* vertex);

// Blob -> GLSL and what binding it needs. False with a message in `errors`.
bool TranslateBlob(std::span<const uint8_t> blob, ProgramInfo* out, std::string* errors);

// "TEXCOORD1" -> usage 5, index 1; false for a semantic no vertex element has.
bool ParseSemantic(const std::string& semantic, uint8_t* usage, uint8_t* index);

}  // namespace plat::gpu::gl
