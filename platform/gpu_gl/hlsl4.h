#pragma once
// Shader-model 4 programs for the second renderer's run-time: HLSL text
// through glslang's HLSL front end to SPIR-V, reflected by SPIRV-Cross into
// the code's constant buffers (HLSL packing), textures, samplers and
// signatures; and the code's SPIR-V back to GLSL 330 for OpenGL, each
// constant buffer one std140 uniform block ("ps_b0") its members are moved
// into at each draw (GL 3.3 cannot declare HLSL's offsets), each texture
// with the sampler it is read through one sampler ("ps_t0_s1"), varyings
// named by semantic.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu_runtime.h"

namespace plat::gpu::gl {

// A rt::ProgramCompiler.
bool CompileModel4(const rt::ShaderSource& source, std::vector<uint8_t>* code,
                   std::string* messages);

struct Model4Glsl {
  std::string glsl;
  // A block's members sit at std140 offsets here: each move takes a
  // member's bytes from the buffer's offset to the block's.
  struct Move {
    uint32_t from = 0, to = 0, size = 0;
  };
  struct Block {
    std::string name;
    uint32_t bindPoint = 0;
    uint32_t bytes = 0;  // the block's size in GL
    std::vector<Move> moves;
  };
  std::vector<Block> blocks;
  struct Pair {
    std::string name;
    uint32_t texture = 0, sampler = 0;
  };
  std::vector<Pair> samplers;
};
// `inPrefix` and `outPrefix` start the names of the stage's varyings ("v_"
// from the vertex stage, "g_" from a geometry stage); `fixClip` turns the
// clip position to GL's (y over, depth -w..w) in the last stage before the
// rasteriser.
bool TranslateModel4(const rt::ProgramCode& code, const std::string& inPrefix,
                     const std::string& outPrefix, bool fixClip, Model4Glsl* out,
                     std::string* errors);

}  // namespace plat::gpu::gl
