#pragma once
// The fixed-function path of the OpenGL back end as generated GLSL 330: a
// vertex half (world or blended worlds, view and projection or screen
// positions, per-vertex lighting with material sources, texture coordinates
// chosen or generated per stage and their transforms) and a pixel half (the
// texture stages in order with cube and bump stages, the alpha test,
// specular and fog). Either half
// can stand beside a translated program in the other stage: it is then
// generated to meet that program's varyings.
#include <cstdint>
#include <string>

#include "platform/gpu_gl/hlsl_to_glsl.h"

namespace plat::gpu::gl {

// The uniforms of the generated halves, by slot (a half lacks some).
enum FixedUniform : uint32_t {
  kFfViewProj,
  kFfViewport,
  kFfScreen,
  kFfAlphaFunc,
  kFfAlphaRef,
  kFfFogMode,
  kFfFog,
  kFfFogColour,
  kFfView,
  kFfWorlds,
  kFfBlend,
  kFfIndexed,
  kFfIndexScale,
  kFfLighting,
  kFfAmbient,
  kFfMatDiffuse,
  kFfMatAmbient,
  kFfMatEmissive,
  kFfMatSource,
  kFfLightCount,
  kFfLightType,
  kFfLightDiffuse,
  kFfLightAmbient,
  kFfLightPos,
  kFfLightDir,
  kFfLightAtt,
  kFfLightSpot,
  kFfLightSpecular,
  kFfMatSpecular,
  kFfMatPower,
  kFfSpecular,
  kFfEye,
  kFfCoordIndex,
  kFfTexGen,
  kFfTexCount,
  kFfTexMatrix,
  kFfSetSize,
  kFfLocalViewer,
  kFfVertexFog,
  kFfStageCount,
  kFfStage,
  kFfColourArgs,
  kFfAlphaArgs,
  kFfStageConst,
  kFfTFactor,
  kFfCubeStages,
  kFfBump,
  kFfBumpL,
  kFfPointSprite,
  kFfProgramFogMode,
  kFfProgramFog,
  kFfProgramFogColour,
  kFfPointScale,
  kFfPointSize,
  kFfWrap,
  kFixedUniformCount
};
extern const char* const kFixedUniformNames[kFixedUniformCount];

// Texture stages the pixel half runs; stage i samples unit i ("u_tex<i>"),
// or unit kCubeUnit0 + i ("u_cube<i>") when its texture is a cube.
constexpr uint32_t kFixedStages = 8;
constexpr uint32_t kCubeUnit0 = 8;

// The vertex half: its own varyings when `pixel` is null, else the ones that
// pixel program reads. Empty, with the reason in `why`, when the program
// reads a varying the fixed-function path does not make.
std::string FixedVertexText(const ProgramInfo* pixel, std::string* why);
// The pixel half: its own varyings when `vertex` is null, else the diffuse
// and specular colours and texture sets that vertex program writes.
std::string FixedPixelText(const ProgramInfo* vertex);

// Cylindrical wrap: a geometry text that takes the vertex text's varyings
// (those of `vertexText`, which must be renamed as `renamedVertex` gives it)
// and moves each wrapped coordinate of a primitive's later vertices by whole
// units, so it lies within half a unit of the first's and the primitive
// interpolates the short way round: a triangle's second and third vertices,
// or with `lines` a line's second end. The texture set a varying carries
// ("v_TEXCOORD<n>", "v_uv<n>") picks its wrap bits from u_wrap[n]. Empty
// when the text has no such set.
std::string WrapGeometryText(const std::string& vertexText, std::string* renamedVertex,
                             bool lines = false);

// The vertex half's attribute location of a declared element, or -1:
// position 0, colour 1, texture set 0 at 2, normal 3, sets 1 to 7 at 4 to
// 10, blend weights 11, blend indices 12, the specular colour 13.
int FixedAttributeLocation(uint8_t usage, uint8_t usageIndex);

}  // namespace plat::gpu::gl
