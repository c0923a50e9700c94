#pragma once
// Blend factors and operations as both graphics back ends number them (the
// factors 1 ZERO to 11 SRC_ALPHA_SATURATE, the operations 1 ADD to 5 MAX),
// as GL takes them. Included after the GL header.
#include <cstdint>

namespace plat::gpu::gl {

// Anything else is ONE.
inline GLenum GlBlendFactor(uint32_t b) {
  static const GLenum kMap[] = {GL_ONE,
                                GL_ZERO,
                                GL_ONE,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_DST_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA_SATURATE};
  return b < 12 ? kMap[b] : GL_ONE;
}

// Anything else is ADD.
inline GLenum GlBlendOp(uint32_t op) {
  switch (op) {
    case 2:
      return GL_FUNC_SUBTRACT;
    case 3:
      return GL_FUNC_REVERSE_SUBTRACT;
    case 4:
      return GL_MIN;
    case 5:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

}  // namespace plat::gpu::gl
