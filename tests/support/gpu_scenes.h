#pragma once
// Small scenes drawn through any graphics device, so the recording and
// OpenGL back ends are checked on the same calls: a clear, a vertex-coloured
// triangle, a textured quad and a program whose constants sit in sparse
// registers (c4 in the pixel program, c10 in the vertex program), and the
// triangle again without programs: moved by the world transform and
// modulated by the texture's red texel, and that once more halfway into
// blue linear fog (eye depth 0.5 between 0 and 1); and the programs'
// triangle at a quarter alpha drawn twice: where it stands, under an alpha
// test it fails (greater than half), and moved right by c10 under one it
// passes (less than half), its alpha not written; and the yellow triangle
// lit without programs, facing a directional light of (1, 0.5, 0) under a
// quarter-grey ambient on a blue ambient material: (1, 0.5, 0.25). Every
// scene draws into a 64x64 back buffer cleared to kClearColour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/gpu.h"

namespace gpu_scenes {

namespace gpu = plat::gpu;

enum class Scene {
  kClear,
  kTriangle,
  kTexturedQuad,
  kSparseConstants,
  kFixedFunction,
  kFog,
  kProgramAlphaTest,
  kLit,
  kSpot,
  kSpecular,
  kStages,
  kVertexProgramFixedPixel,
  kFixedVertexPixelProgram,
  kRegisterConstants,
  kTextureTransform,
  kTexGen,
  kVertexBlend,
  kIndexedBlend,
  kMaterialSource,
  kStencil,
  kScissor,
  kDepthBias,
  kPointSprite,
  kColourMask,
  kMirror,
  kProgramFog,
  kCubeMap,
  kStretchRect,
  kDynamicTexture,
  kBump,
  kProgramVertexFog,
  kSphereMap,
  kPointScale,
  kCylinderWrap,
  kProgramWrap,
  kLineWrap,
};
inline const char* SceneName(Scene s) {
  switch (s) {
    case Scene::kClear:
      return "Clear";
    case Scene::kTriangle:
      return "Triangle";
    case Scene::kTexturedQuad:
      return "TexturedQuad";
    case Scene::kSparseConstants:
      return "SparseConstants";
    case Scene::kFixedFunction:
      return "FixedFunction";
    case Scene::kFog:
      return "Fog";
    case Scene::kProgramAlphaTest:
      return "ProgramAlphaTest";
    case Scene::kLit:
      return "Lit";
    case Scene::kSpot:
      return "Spot";
    case Scene::kSpecular:
      return "Specular";
    case Scene::kStages:
      return "Stages";
    case Scene::kVertexProgramFixedPixel:
      return "VertexProgramFixedPixel";
    case Scene::kFixedVertexPixelProgram:
      return "FixedVertexPixelProgram";
    case Scene::kRegisterConstants:
      return "RegisterConstants";
    case Scene::kTextureTransform:
      return "TextureTransform";
    case Scene::kTexGen:
      return "TexGen";
    case Scene::kVertexBlend:
      return "VertexBlend";
    case Scene::kIndexedBlend:
      return "IndexedBlend";
    case Scene::kMaterialSource:
      return "MaterialSource";
    case Scene::kStencil:
      return "Stencil";
    case Scene::kScissor:
      return "Scissor";
    case Scene::kDepthBias:
      return "DepthBias";
    case Scene::kPointSprite:
      return "PointSprite";
    case Scene::kColourMask:
      return "ColourMask";
    case Scene::kMirror:
      return "Mirror";
    case Scene::kProgramFog:
      return "ProgramFog";
    case Scene::kCubeMap:
      return "CubeMap";
    case Scene::kStretchRect:
      return "StretchRect";
    case Scene::kDynamicTexture:
      return "DynamicTexture";
    case Scene::kBump:
      return "Bump";
    case Scene::kProgramVertexFog:
      return "ProgramVertexFog";
    case Scene::kSphereMap:
      return "SphereMap";
    case Scene::kPointScale:
      return "PointScale";
    case Scene::kCylinderWrap:
      return "CylinderWrap";
    case Scene::kProgramWrap:
      return "ProgramWrap";
    case Scene::kLineWrap:
      return "LineWrap";
  }
  return "Unknown";
}

constexpr uint32_t kSize = 64;
constexpr uint32_t kClearColour = 0xFF4080C0;  // A R G B

struct Vertex {
  float x, y, z;
  uint32_t argb;
  float u, v;
};

inline const gpu::VertexElement kElements[] = {
    {0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
    {0, 12, gpu::decl::kColor, 0, gpu::decl::kColorUsage, 0},
    {0, 16, gpu::decl::kFloat2, 0, gpu::decl::kTexCoord, 0},
    {0xFF, 0, gpu::decl::kUnused, 0, 0, 0},
};

inline const char* kVertexProgram = R"(
float4x4 Transform : register(c0);
float4 Offset : register(c10);
struct VIN { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VOUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VOUT main(VIN i) {
  VOUT o;
  o.pos = mul(i.pos, Transform) + Offset;
  o.col = i.col;
  o.uv = i.uv;
  return o;
}
)";
// The vertex program again, writing a fog factor of a quarter.
inline const char* kFogVertexProgram = R"(
float4x4 Transform : register(c0);
float4 Offset : register(c10);
struct VIN { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VOUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; float fog : FOG; };
VOUT main(VIN i) {
  VOUT o;
  o.pos = mul(i.pos, Transform) + Offset;
  o.col = i.col;
  o.uv = i.uv;
  o.fog = 0.25;
  return o;
}
)";
inline const char* kColourProgram = R"(
float4 Tint : register(c4);
float4 main(float4 col : COLOR0) : COLOR { return col * Tint; }
)";
inline const char* kTextureProgram = R"(
sampler2D Tex : register(s0);
float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(Tex, uv); }
)";

// Integer and bool registers: red counts up a quarter per step of i1.x,
// green is full when b2 is set and blue when b0 is.
inline const char* kRegisterProgram = R"(
float4 Base : register(c0);
int4 Steps : register(i1);
bool UseGreen : register(b2);
bool UseBlue : register(b0);
float4 main(float4 col : COLOR0) : COLOR {
  float4 c = Base;
  for (int k = 0; k < Steps.x; ++k) c.r += 0.25;
  if (UseGreen) c.g = 1.0;
  if (UseBlue) c.b = 1.0;
  return c;
}
)";

// Two steps, green on, blue off: (0.5, 1, 0). The vertex files hold other
// values, which the pixel program must not read.
inline void SetRegisterConstants(gpu::Device& d) {
  using gpu::Result;
  const float base[4] = {0, 0, 0, 1};
  const int32_t steps[4] = {2, 0, 0, 0}, wrongSteps[4] = {4, 0, 0, 0};
  const int32_t bools[3] = {0, 0, 1}, wrongBools[3] = {1, 1, 0};
  EXPECT_EQ(d.SetConstants(gpu::ConstFile::kPixelFloat, 0, base, 1), Result::kOk);
  EXPECT_EQ(d.SetConstants(gpu::ConstFile::kPixelInt, 1, steps, 1), Result::kOk);
  EXPECT_EQ(d.SetConstants(gpu::ConstFile::kPixelBool, 0, bools, 3), Result::kOk);
  EXPECT_EQ(d.SetConstants(gpu::ConstFile::kVertexInt, 1, wrongSteps, 1), Result::kOk);
  EXPECT_EQ(d.SetConstants(gpu::ConstFile::kVertexBool, 0, wrongBools, 3), Result::kOk);
}

inline gpu::Handle MakeProgram(gpu::Device& d, const char* text, const char* profile) {
  std::vector<uint8_t> blob;
  std::string errors;
  const gpu::Result r = d.CompileProgram({text, "main", profile}, &blob, &errors);
  EXPECT_EQ(r, gpu::Result::kOk) << errors;
  gpu::Handle h = 0;
  EXPECT_EQ(d.CreateProgram(blob, &h), gpu::Result::kOk);
  return h;
}

inline void SetIdentityAndOffset(gpu::Device& d, float dx, float dy) {
  // Row vectors times the matrix, as the programs multiply.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float offset[4] = {dx, dy, 0, 0};
  EXPECT_EQ(d.SetConstants(gpu::ConstFile::kVertexFloat, 0, identity, 4), gpu::Result::kOk);
  EXPECT_EQ(d.SetConstants(gpu::ConstFile::kVertexFloat, 10, offset, 1), gpu::Result::kOk);
}

// A triangle with normals and vertex colours, drawn through its own
// declaration and buffer.
struct LitVertex {
  float x, y, z, nx, ny, nz;
  uint32_t argb;
};
inline void DrawLitTriangle(gpu::Device& d, const LitVertex (&vertices)[3]) {
  using gpu::Result;
  static const gpu::VertexElement kLitElements[] = {
      {0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
      {0, 12, gpu::decl::kFloat3, 0, gpu::decl::kNormal, 0},
      {0, 24, gpu::decl::kColor, 0, gpu::decl::kColorUsage, 0},
      {0xFF, 0, gpu::decl::kUnused, 0, 0, 0}};
  gpu::Handle declaration = 0, vb = 0;
  EXPECT_EQ(d.CreateVertexDeclaration(kLitElements, &declaration), Result::kOk);
  EXPECT_EQ(d.SetVertexDeclaration(declaration), Result::kOk);
  EXPECT_EQ(d.CreateVertexBuffer(sizeof vertices, gpu::usage::kWriteOnly, gpu::Pool::kManaged, &vb),
            Result::kOk);
  void* p = nullptr;
  EXPECT_EQ(d.LockBuffer(vb, 0, sizeof vertices, 0, &p), Result::kOk);
  if (p) std::memcpy(p, vertices, sizeof vertices);
  EXPECT_EQ(d.UnlockBuffer(vb), Result::kOk);
  EXPECT_EQ(d.SetStreamSource(0, vb, 0, sizeof(LitVertex)), Result::kOk);
  EXPECT_EQ(d.DrawPrimitive(gpu::Primitive::kTriangleList, 0, 1), Result::kOk);
  EXPECT_EQ(d.SetStreamSource(0, 0, 0, 0), Result::kOk);
  EXPECT_EQ(d.Release(vb), Result::kOk);
  EXPECT_EQ(d.Release(declaration), Result::kOk);
}

inline void DrawLit(gpu::Device& d, const gpu::Material* own = nullptr) {
  using gpu::Result;
  EXPECT_EQ(d.SetRenderState(gpu::rs::kLighting, 1), Result::kOk);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kAmbient, 0xFF404040), Result::kOk);
  gpu::Light light;
  light.type = gpu::light::kDirectional;
  const float diffuse[4] = {1, 0.5f, 0, 1};
  std::memcpy(light.diffuse, diffuse, sizeof diffuse);
  EXPECT_EQ(d.SetLight(0, light), Result::kOk);
  EXPECT_EQ(d.LightEnable(0, true), Result::kOk);
  gpu::Light off;  // a white light left disabled
  EXPECT_EQ(d.SetLight(1, off), Result::kOk);
  EXPECT_EQ(d.SetLight(gpu::kLightCount, off), Result::kInvalidCall);
  gpu::Material material;
  const float blue[4] = {0, 0, 1, 1};
  std::memcpy(material.ambient, blue, sizeof blue);
  EXPECT_EQ(d.SetMaterial(own ? *own : material), Result::kOk);
  DrawLitTriangle(d, {{-0.9f, -0.8f, 0.5f, 0, 0, -1, 0xFFFFFF00},
                      {-0.9f, 0.8f, 0.5f, 0, 0, -1, 0xFFFFFF00},
                      {0.0f, 0.0f, 0.5f, 0, 0, -1, 0xFFFFFF00}});
}

// One white triangle facing the viewer, its centre at (cx, 0), drawn with
// vertex colour as its diffuse material.
inline void DrawFacingTriangle(gpu::Device& d, float cx) {
  DrawLitTriangle(d, {{cx - 0.2f, -0.2f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                      {cx + 0.2f, -0.2f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                      {cx, 0.2f, 0.5f, 0, 0, -1, 0xFFFFFFFF}});
}

// Three triangles, each under a far spot light above its centre tilted away
// by 0, 0.3 and 0.5 radians: inside the inner cone (full), between the cones
// (0.58 with falloff 1) and outside the outer cone (dark).
inline void DrawSpot(gpu::Device& d) {
  using gpu::Result;
  EXPECT_EQ(d.SetRenderState(gpu::rs::kLighting, 1), Result::kOk);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kAmbient, 0), Result::kOk);
  EXPECT_EQ(d.SetMaterial(gpu::Material{}), Result::kOk);
  const float tilt[3] = {0.0f, 0.3f, 0.5f};
  const float centre[3] = {-0.6f, 0.0f, 0.6f};
  for (int i = 0; i < 3; ++i) {
    gpu::Light spot;
    spot.type = gpu::light::kSpot;
    const float white[4] = {1, 1, 1, 1};
    std::memcpy(spot.diffuse, white, sizeof white);
    spot.position[0] = centre[i];
    spot.position[2] = -1000.0f;
    spot.direction[0] = std::sin(tilt[i]);
    spot.direction[2] = std::cos(tilt[i]);
    spot.range = 1e6f;
    spot.attenuation0 = 1.0f;
    spot.theta = 0.4f;
    spot.phi = 0.8f;
    spot.falloff = 1.0f;
    EXPECT_EQ(d.SetLight(0, spot), Result::kOk);
    EXPECT_EQ(d.LightEnable(0, true), Result::kOk);
    DrawFacingTriangle(d, centre[i]);
  }
}

// A far camera and a directional light 0.6 radians off the view axis with
// no diffuse: the left triangle takes the specular highlight, cos(0.3)^8 of
// the material's (1, 0.5, 0); the right, with specular off, stays dark.
inline void DrawSpecular(gpu::Device& d) {
  using gpu::Result;
  // The camera 1,000 units back; the projection brings the depth to 0.5.
  const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1000, 1};
  const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1000, 1};
  EXPECT_EQ(d.SetTransform(gpu::Transform::kView, view), Result::kOk);
  EXPECT_EQ(d.SetTransform(gpu::Transform::kProjection, projection), Result::kOk);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kLighting, 1), Result::kOk);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kAmbient, 0), Result::kOk);
  gpu::Light light;
  light.type = gpu::light::kDirectional;
  const float none[4] = {0, 0, 0, 0}, white[4] = {1, 1, 1, 1};
  std::memcpy(light.diffuse, none, sizeof none);
  std::memcpy(light.specular, white, sizeof white);
  light.direction[0] = std::sin(0.6f);
  light.direction[2] = std::cos(0.6f);
  EXPECT_EQ(d.SetLight(0, light), Result::kOk);
  EXPECT_EQ(d.LightEnable(0, true), Result::kOk);
  gpu::Material material;
  const float orange[4] = {1, 0.5f, 0, 1};
  std::memcpy(material.specular, orange, sizeof orange);
  material.power = 8.0f;
  EXPECT_EQ(d.SetMaterial(material), Result::kOk);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kSpecularEnable, 1), Result::kOk);
  DrawFacingTriangle(d, -0.5f);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kSpecularEnable, 0), Result::kOk);
  DrawFacingTriangle(d, 0.5f);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(d.SetTransform(gpu::Transform::kView, identity), Result::kOk);
  EXPECT_EQ(d.SetTransform(gpu::Transform::kProjection, identity), Result::kOk);
}

// The fixed-function triangle's red texel through three more stages: the
// texture factor (blue) added, then modulated by the complement of the same
// texture on stage 2 (cyan), which leaves blue; a fourth stage writes the
// temporary register only, so blue stays.
inline void SetLaterStages(gpu::Device& d, gpu::Handle texture) {
  using gpu::Result;
  namespace tss = gpu::tss;
  namespace ta = gpu::ta;
  const struct {
    uint32_t stage, state, value;
  } kStates[] = {
      {1, tss::kColorOp, tss::kAdd},        {1, tss::kColorArg1, ta::kTFactor},
      {1, tss::kColorArg2, ta::kCurrent},   {1, tss::kAlphaOp, tss::kSelectArg2},
      {2, tss::kColorOp, tss::kModulate},   {2, tss::kColorArg1, ta::kTexture | ta::kComplement},
      {2, tss::kAlphaOp, tss::kSelectArg2}, {2, tss::kTexCoordIndex, 0},
      {3, tss::kColorOp, tss::kSelectArg1}, {3, tss::kColorArg1, ta::kTFactor},
      {3, tss::kAlphaOp, tss::kSelectArg1}, {3, tss::kAlphaArg1, ta::kTFactor},
      {3, tss::kResultArg, ta::kTemp},
  };
  for (const auto& s : kStates)
    EXPECT_EQ(d.SetTextureStageState(s.stage, s.state, s.value), Result::kOk);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kTextureFactor, 0xFF0000FF), Result::kOk);
  EXPECT_EQ(d.SetTexture(2, texture), Result::kOk);
  EXPECT_EQ(d.SetSamplerState(2, gpu::ss::kMagFilter, gpu::filter::kPoint), Result::kOk);
  EXPECT_EQ(d.SetSamplerState(2, gpu::ss::kMinFilter, gpu::filter::kPoint), Result::kOk);
}

inline uint32_t FloatBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Vertices through a declaration and buffer of their own, then both let go.
template <typename V>
inline void DrawThrough(gpu::Device& d, const gpu::VertexElement* elements, size_t count,
                        const std::vector<V>& vertices,
                        gpu::Primitive kind = gpu::Primitive::kTriangleList) {
  using gpu::Result;
  gpu::Handle declaration = 0, vb = 0;
  EXPECT_EQ(d.CreateVertexDeclaration(std::span(elements, count), &declaration), Result::kOk);
  EXPECT_EQ(d.SetVertexDeclaration(declaration), Result::kOk);
  const uint32_t bytes = uint32_t(vertices.size() * sizeof(V));
  EXPECT_EQ(d.CreateVertexBuffer(bytes, gpu::usage::kWriteOnly, gpu::Pool::kManaged, &vb),
            Result::kOk);
  void* p = nullptr;
  EXPECT_EQ(d.LockBuffer(vb, 0, bytes, 0, &p), Result::kOk);
  if (p) std::memcpy(p, vertices.data(), bytes);
  EXPECT_EQ(d.UnlockBuffer(vb), Result::kOk);
  EXPECT_EQ(d.SetStreamSource(0, vb, 0, sizeof(V)), Result::kOk);
  const uint32_t primitives = kind == gpu::Primitive::kPointList  ? uint32_t(vertices.size())
                              : kind == gpu::Primitive::kLineList ? uint32_t(vertices.size() / 2)
                                                                  : uint32_t(vertices.size() / 3);
  EXPECT_EQ(d.DrawPrimitive(kind, 0, primitives), Result::kOk);
  EXPECT_EQ(d.SetStreamSource(0, 0, 0, 0), Result::kOk);
  EXPECT_EQ(d.Release(vb), Result::kOk);
  EXPECT_EQ(d.Release(declaration), Result::kOk);
}

// The 2x2 texture of the textured quad: red, green over blue, white.
inline gpu::Handle MakeQuarters(gpu::Device& d, uint32_t usage = 0,
                                gpu::Pool pool = gpu::Pool::kManaged) {
  using gpu::Result;
  gpu::Handle texture = 0;
  EXPECT_EQ(d.CreateTexture(2, 2, 1, usage, gpu::fmt::kA8R8G8B8, pool, &texture), Result::kOk);
  gpu::LockedRect lr;
  EXPECT_EQ(d.LockTexture(texture, 0, nullptr, usage ? gpu::lock::kDiscard : 0, &lr), Result::kOk);
  const uint32_t texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
  if (lr.bits)
    for (int row = 0; row < 2; ++row)
      std::memcpy(static_cast<uint8_t*>(lr.bits) + row * lr.pitch, texels[row], 8);
  EXPECT_EQ(d.UnlockTexture(texture, 0), Result::kOk);
  return texture;
}

inline const gpu::VertexElement kPlainElements[] = {
    {0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
    {0, 12, gpu::decl::kColor, 0, gpu::decl::kColorUsage, 0},
    {0, 16, gpu::decl::kFloat2, 0, gpu::decl::kTexCoord, 0}};

// A quad over the whole target in one colour, wound clockwise on screen
// (or counter-clockwise), at depth z.
inline std::vector<Vertex> FullQuad(uint32_t argb, float z = 0.5f, bool clockwise = true) {
  std::vector<Vertex> v = {{-1, 1, z, argb, 0, 0}, {1, 1, z, argb, 1, 0},  {-1, -1, z, argb, 0, 1},
                           {1, 1, z, argb, 1, 0},  {1, -1, z, argb, 1, 1}, {-1, -1, z, argb, 0, 1}};
  if (!clockwise)
    for (size_t i = 0; i < v.size(); i += 3) std::swap(v[i + 1], v[i + 2]);
  return v;
}
inline std::vector<Vertex> LeftTriangle(uint32_t argb) {
  return {{-0.9f, -0.8f, 0.5f, argb, 0.25f, 0.25f},
          {-0.9f, 0.8f, 0.5f, argb, 0.25f, 0.25f},
          {0.0f, 0.0f, 0.5f, argb, 0.25f, 0.25f}};
}

// The device states' scenes, drawn without programs or lighting:
// - VertexBlend: the yellow triangle placed half by the world (identity)
//   and half by world 1 (one to the right): half a unit right.
// - IndexedBlend: the same through indices 3 and 1 (world 3 one to the
//   right, world 1 the identity, the world far off and unused).
// - Stencil: the triangle writes 1 to the stencil and no colour; a red
//   quad where the stencil equals 1, then in two-sided mode a green quad
//   wound the other way passes where only its own side's test would.
// - Scissor: a red quad kept to the left half.
// - DepthBias: a red quad, then a green one at the same depth under a
//   "less" test, brought nearer by the bias.
// - PointSprite: one 16-pixel point in the middle taking the 2x2 texture
//   across it.
// - ColourMask: the yellow triangle writing red (and alpha) only.
// - CubeMap: a triangle facing the camera coloured by a cube's -z face
//   (magenta) through its camera-space normal; the faces are filled through
//   system-memory textures copied across, as the engine fills them.
// - StretchRect: a red target copied onto the back buffer's top-left quarter.
// - SphereMap: two triangles facing the camera, their normals tilted up
//   right and down left, taking the 2x2 texture's green and blue quarters
//   through their sphere-map coordinates.
// - PointScale: a point of size 0.25 at distance 0.5 with C = 1: 64 pixels
//   times 0.25 times 2, a 32-pixel sprite of the 2x2 texture in the middle.
// - CylinderWrap: a quad whose u runs from 0.7 on the left to 0.1 on the
//   right with set 0 wrapped in u: the short way round, 0.7 to 1.1, so the
//   middle is in the texture's right half (green over white).
// - LineWrap: lines across rows 15 to 17 at v 0.25 whose u runs the same
//   way with set 0 wrapped in u: the middle takes the green texel (the
//   long way round, the red one).
inline void DrawStateScene(gpu::Device& d, Scene scene) {
  using gpu::Result;
  namespace rs = gpu::rs;
  EXPECT_EQ(d.SetRenderState(rs::kLighting, 0), Result::kOk);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float right[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
  const float far[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1};
  switch (scene) {
    case Scene::kVertexBlend:
    case Scene::kIndexedBlend: {
      struct BlendVertex {
        float x, y, z;
        uint32_t argb;
        float weight;
        uint8_t index[4];
      };
      static const gpu::VertexElement kBlend[] = {
          {0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
          {0, 12, gpu::decl::kColor, 0, gpu::decl::kColorUsage, 0},
          {0, 16, gpu::decl::kFloat1, 0, gpu::decl::kBlendWeight, 0},
          {0, 20, gpu::decl::kUByte4, 0, gpu::decl::kBlendIndices, 0}};
      const bool indexed = scene == Scene::kIndexedBlend;
      EXPECT_EQ(d.SetTransform(gpu::Transform::kWorld, indexed ? far : identity), Result::kOk);
      EXPECT_EQ(d.SetTransform(gpu::Transform::kWorld1, indexed ? identity : right), Result::kOk);
      EXPECT_EQ(d.SetTransform(gpu::Transform::kWorld3, right), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kVertexBlend, gpu::vertexblend::k1Weights), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kIndexedVertexBlendEnable, indexed ? 1 : 0), Result::kOk);
      std::vector<BlendVertex> v;
      for (const Vertex& t : LeftTriangle(0xFFFFFF00))
        v.push_back({t.x, t.y, t.z, t.argb, 0.5f, {3, 1, 0, 0}});
      DrawThrough(d, kBlend, std::size(kBlend), v);
      EXPECT_EQ(d.SetRenderState(rs::kVertexBlend, gpu::vertexblend::kDisable), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kIndexedVertexBlendEnable, 0), Result::kOk);
      EXPECT_EQ(d.SetTransform(gpu::Transform::kWorld, identity), Result::kOk);
      break;
    }
    case Scene::kStencil: {
      EXPECT_EQ(d.Clear(gpu::clear::kStencil, 0, 1.0f, 0), Result::kOk);
      const struct {
        uint32_t state, value;
      } kWrite[] = {{rs::kStencilEnable, 1},
                    {rs::kStencilFunc, gpu::cmp::kAlways},
                    {rs::kStencilPass, gpu::stencilop::kReplace},
                    {rs::kStencilRef, 1},
                    {rs::kColorWriteEnable, 0}};
      for (const auto& st : kWrite) EXPECT_EQ(d.SetRenderState(st.state, st.value), Result::kOk);
      DrawThrough(d, kPlainElements, std::size(kPlainElements), LeftTriangle(0xFFFFFF00));
      const struct {
        uint32_t state, value;
      } kTest[] = {{rs::kColorWriteEnable, 0xF},
                   {rs::kStencilFunc, gpu::cmp::kEqual},
                   {rs::kStencilPass, gpu::stencilop::kKeep}};
      for (const auto& st : kTest) EXPECT_EQ(d.SetRenderState(st.state, st.value), Result::kOk);
      DrawThrough(d, kPlainElements, std::size(kPlainElements), FullQuad(0xFFFF0000));
      const struct {
        uint32_t state, value;
      } kTwoSided[] = {{rs::kTwoSidedStencilMode, 1},
                       {rs::kStencilFunc, gpu::cmp::kNever},
                       {rs::kCcwStencilFunc, gpu::cmp::kEqual}};
      for (const auto& st : kTwoSided) EXPECT_EQ(d.SetRenderState(st.state, st.value), Result::kOk);
      DrawThrough(d, kPlainElements, std::size(kPlainElements), FullQuad(0xFF00FF00, 0.5f, false));
      EXPECT_EQ(d.SetRenderState(rs::kTwoSidedStencilMode, 0), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kStencilEnable, 0), Result::kOk);
      break;
    }
    case Scene::kScissor:
      EXPECT_EQ(d.SetScissorRect({0, 0, 32, 64}), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kScissorTestEnable, 1), Result::kOk);
      DrawThrough(d, kPlainElements, std::size(kPlainElements), FullQuad(0xFFFF0000));
      EXPECT_EQ(d.SetRenderState(rs::kScissorTestEnable, 0), Result::kOk);
      break;
    case Scene::kDepthBias:
      EXPECT_EQ(d.SetRenderState(rs::kZEnable, 1), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kZFunc, gpu::cmp::kLess), Result::kOk);
      DrawThrough(d, kPlainElements, std::size(kPlainElements), FullQuad(0xFFFF0000));
      EXPECT_EQ(d.SetRenderState(rs::kDepthBias, FloatBits(-0.01f)), Result::kOk);
      DrawThrough(d, kPlainElements, std::size(kPlainElements), FullQuad(0xFF00FF00));
      EXPECT_EQ(d.SetRenderState(rs::kDepthBias, 0), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kZEnable, 0), Result::kOk);
      break;
    case Scene::kPointSprite: {
      const gpu::Handle texture = MakeQuarters(d);
      EXPECT_EQ(d.SetTexture(0, texture), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kPointSize, FloatBits(16.0f)), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kPointSpriteEnable, 1), Result::kOk);
      DrawThrough(d, kPlainElements, std::size(kPlainElements),
                  std::vector<Vertex>{{0, 0, 0.5f, 0xFFFFFFFF, 0, 0}}, gpu::Primitive::kPointList);
      EXPECT_EQ(d.SetRenderState(rs::kPointSpriteEnable, 0), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kPointSize, FloatBits(1.0f)), Result::kOk);
      EXPECT_EQ(d.SetTexture(0, 0), Result::kOk);
      EXPECT_EQ(d.Release(texture), Result::kOk);
      break;
    }
    case Scene::kColourMask:
      EXPECT_EQ(d.SetRenderState(rs::kColorWriteEnable, 1 | 8), Result::kOk);
      DrawThrough(d, kPlainElements, std::size(kPlainElements), LeftTriangle(0xFFFFFF00));
      EXPECT_EQ(d.SetRenderState(rs::kColorWriteEnable, 0xF), Result::kOk);
      break;
    case Scene::kCubeMap: {
      gpu::Handle cube = 0;
      EXPECT_EQ(d.CreateCubeTexture(1, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &cube),
                Result::kOk);
      const uint32_t faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                 0xFFFFFFFF, 0xFFFFFF00, 0xFFFF00FF};
      for (uint32_t f = 0; f < 6; ++f) {
        gpu::Handle staging = 0, from = 0, to = 0;
        EXPECT_EQ(
            d.CreateTexture(1, 1, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kSystemMemory, &staging),
            Result::kOk);
        gpu::LockedRect lr;
        EXPECT_EQ(d.LockTexture(staging, 0, nullptr, 0, &lr), Result::kOk);
        if (lr.bits) std::memcpy(lr.bits, &faces[f], 4);
        EXPECT_EQ(d.UnlockTexture(staging, 0), Result::kOk);
        EXPECT_EQ(d.GetSurfaceLevel(staging, 0, &from), Result::kOk);
        EXPECT_EQ(d.GetCubeMapSurface(cube, f, 0, &to), Result::kOk);
        EXPECT_EQ(d.StretchRect(from, nullptr, to, nullptr, 0), Result::kOk);
        EXPECT_EQ(d.Release(staging), Result::kOk);
      }
      EXPECT_EQ(d.SetTexture(0, cube), Result::kOk);
      EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kTexCoordIndex, gpu::tci::kCameraSpaceNormal),
                Result::kOk);
      EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kColorOp, gpu::tss::kSelectArg1), Result::kOk);
      DrawLitTriangle(d, {{-0.9f, -0.8f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                          {-0.9f, 0.8f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                          {0.0f, 0.0f, 0.5f, 0, 0, -1, 0xFFFFFFFF}});
      EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kTexCoordIndex, 0), Result::kOk);
      EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kColorOp, gpu::tss::kModulate), Result::kOk);
      EXPECT_EQ(d.SetTexture(0, 0), Result::kOk);
      EXPECT_EQ(d.Release(cube), Result::kOk);
      break;
    }
    case Scene::kSphereMap: {
      const gpu::Handle texture = MakeQuarters(d);
      EXPECT_EQ(d.SetTexture(0, texture), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kLocalViewer, 0), Result::kOk);
      EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kTexCoordIndex, gpu::tci::kSphereMap),
                Result::kOk);
      EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kColorOp, gpu::tss::kSelectArg1), Result::kOk);
      const float nx = 0.6f, ny = 0.48f, nz = -0.64f;
      DrawLitTriangle(d, {{-0.9f, -0.8f, 0.5f, nx, ny, nz, 0xFFFFFFFF},
                          {-0.9f, 0.8f, 0.5f, nx, ny, nz, 0xFFFFFFFF},
                          {-0.1f, 0.0f, 0.5f, nx, ny, nz, 0xFFFFFFFF}});
      DrawLitTriangle(d, {{0.9f, -0.8f, 0.5f, -nx, -ny, nz, 0xFFFFFFFF},
                          {0.9f, 0.8f, 0.5f, -nx, -ny, nz, 0xFFFFFFFF},
                          {0.1f, 0.0f, 0.5f, -nx, -ny, nz, 0xFFFFFFFF}});
      EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kTexCoordIndex, 0), Result::kOk);
      EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kColorOp, gpu::tss::kModulate), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kLocalViewer, 1), Result::kOk);
      EXPECT_EQ(d.SetTexture(0, 0), Result::kOk);
      EXPECT_EQ(d.Release(texture), Result::kOk);
      break;
    }
    case Scene::kPointScale: {
      const gpu::Handle texture = MakeQuarters(d);
      EXPECT_EQ(d.SetTexture(0, texture), Result::kOk);
      const struct {
        uint32_t state, value;
      } kStates[] = {{rs::kPointSize, FloatBits(0.25f)},  {rs::kPointSpriteEnable, 1},
                     {rs::kPointScaleEnable, 1},          {rs::kPointScaleA, FloatBits(0.0f)},
                     {rs::kPointScaleB, FloatBits(0.0f)}, {rs::kPointScaleC, FloatBits(1.0f)}};
      for (const auto& st : kStates) EXPECT_EQ(d.SetRenderState(st.state, st.value), Result::kOk);
      DrawThrough(d, kPlainElements, std::size(kPlainElements),
                  std::vector<Vertex>{{0, 0, 0.5f, 0xFFFFFFFF, 0, 0}}, gpu::Primitive::kPointList);
      EXPECT_EQ(d.SetRenderState(rs::kPointScaleEnable, 0), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kPointSpriteEnable, 0), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kPointSize, FloatBits(1.0f)), Result::kOk);
      EXPECT_EQ(d.SetTexture(0, 0), Result::kOk);
      EXPECT_EQ(d.Release(texture), Result::kOk);
      break;
    }
    case Scene::kCylinderWrap: {
      const gpu::Handle texture = MakeQuarters(d);
      EXPECT_EQ(d.SetTexture(0, texture), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kWrap0, gpu::wrapcoord::kU), Result::kOk);
      const uint32_t w = 0xFFFFFFFF;
      DrawThrough(d, kPlainElements, std::size(kPlainElements),
                  std::vector<Vertex>{{-1, 1, 0.5f, w, 0.7f, 0},
                                      {1, 1, 0.5f, w, 0.1f, 0},
                                      {-1, -1, 0.5f, w, 0.7f, 1},
                                      {1, 1, 0.5f, w, 0.1f, 0},
                                      {1, -1, 0.5f, w, 0.1f, 1},
                                      {-1, -1, 0.5f, w, 0.7f, 1}});
      EXPECT_EQ(d.SetRenderState(rs::kWrap0, 0), Result::kOk);
      EXPECT_EQ(d.SetTexture(0, 0), Result::kOk);
      EXPECT_EQ(d.Release(texture), Result::kOk);
      break;
    }
    case Scene::kLineWrap: {
      const gpu::Handle texture = MakeQuarters(d);
      EXPECT_EQ(d.SetTexture(0, texture), Result::kOk);
      EXPECT_EQ(d.SetRenderState(rs::kWrap0, gpu::wrapcoord::kU), Result::kOk);
      std::vector<Vertex> lines;
      for (int row = 15; row <= 17; ++row) {
        // Through the pixel centres of the row.
        const float y = 1.0f - 2.0f * (float(row) + 0.5f) / float(kSize);
        lines.push_back({-1, y, 0.5f, 0xFFFFFFFF, 0.7f, 0.25f});
        lines.push_back({1, y, 0.5f, 0xFFFFFFFF, 0.1f, 0.25f});
      }
      DrawThrough(d, kPlainElements, std::size(kPlainElements), lines, gpu::Primitive::kLineList);
      EXPECT_EQ(d.SetRenderState(rs::kWrap0, 0), Result::kOk);
      EXPECT_EQ(d.SetTexture(0, 0), Result::kOk);
      EXPECT_EQ(d.Release(texture), Result::kOk);
      break;
    }
    case Scene::kStretchRect: {
      gpu::Handle target = 0;
      EXPECT_EQ(d.CreateRenderTarget(kSize, kSize, gpu::fmt::kA8R8G8B8, 0, &target), Result::kOk);
      EXPECT_EQ(d.SetRenderTarget(0, target), Result::kOk);
      EXPECT_EQ(d.Clear(gpu::clear::kTarget, 0xFFFF0000, 1.0f, 0), Result::kOk);
      EXPECT_EQ(d.SetRenderTarget(0, d.BackBuffer()), Result::kOk);
      const gpu::Rect quarter{0, 0, int32_t(kSize / 2), int32_t(kSize / 2)};
      EXPECT_EQ(d.StretchRect(target, nullptr, d.BackBuffer(), &quarter, gpu::filter::kPoint),
                Result::kOk);
      EXPECT_EQ(d.Release(target), Result::kOk);
      break;
    }
    default:
      break;
  }
}

// Draws the scene and presents. Returns the back buffer read before present.
inline gpu::Image Draw(gpu::Device& d, Scene scene) {
  using gpu::Result;
  EXPECT_EQ(d.BeginScene(), Result::kOk);
  EXPECT_EQ(d.SetViewport(0, 0, kSize, kSize), Result::kOk);
  EXPECT_EQ(d.Clear(gpu::clear::kTarget | gpu::clear::kZBuffer, kClearColour, 1.0f, 0),
            Result::kOk);
  const bool stateScene =
      scene == Scene::kVertexBlend || scene == Scene::kIndexedBlend || scene == Scene::kStencil ||
      scene == Scene::kScissor || scene == Scene::kDepthBias || scene == Scene::kPointSprite ||
      scene == Scene::kColourMask || scene == Scene::kCubeMap || scene == Scene::kStretchRect ||
      scene == Scene::kSphereMap || scene == Scene::kPointScale || scene == Scene::kCylinderWrap ||
      scene == Scene::kLineWrap;
  if (stateScene) {
    EXPECT_EQ(d.SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone), Result::kOk);
    EXPECT_EQ(d.SetRenderState(gpu::rs::kZEnable, 0), Result::kOk);
    DrawStateScene(d, scene);
  } else if (scene == Scene::kLit || scene == Scene::kSpot || scene == Scene::kSpecular ||
             scene == Scene::kMaterialSource) {
    EXPECT_EQ(d.SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone), Result::kOk);
    EXPECT_EQ(d.SetRenderState(gpu::rs::kZEnable, 0), Result::kOk);
    if (scene == Scene::kMaterialSource) {
      // The diffuse colour from a green material, not the yellow vertices.
      gpu::Material material;
      const float blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1};
      std::memcpy(material.ambient, blue, sizeof blue);
      std::memcpy(material.diffuse, green, sizeof green);
      EXPECT_EQ(d.SetRenderState(gpu::rs::kDiffuseMaterialSource, gpu::mcs::kMaterial),
                Result::kOk);
      DrawLit(d, &material);
      EXPECT_EQ(d.SetRenderState(gpu::rs::kDiffuseMaterialSource, gpu::mcs::kColor1), Result::kOk);
    } else if (scene == Scene::kLit)
      DrawLit(d);
    else if (scene == Scene::kSpot)
      DrawSpot(d);
    else
      DrawSpecular(d);
  } else if (scene != Scene::kClear) {
    gpu::Handle declaration = 0, vb = 0;
    EXPECT_EQ(d.CreateVertexDeclaration(kElements, &declaration), Result::kOk);
    EXPECT_EQ(d.SetVertexDeclaration(declaration), Result::kOk);
    EXPECT_EQ(d.SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone), Result::kOk);
    EXPECT_EQ(d.SetRenderState(gpu::rs::kZEnable, 0), Result::kOk);
    const bool moved = scene == Scene::kSparseConstants || scene == Scene::kVertexProgramFixedPixel;
    const bool fixed = scene == Scene::kFixedFunction || scene == Scene::kFog ||
                       scene == Scene::kStages || scene == Scene::kTextureTransform ||
                       scene == Scene::kTexGen || scene == Scene::kBump;
    const bool quad = scene == Scene::kTexturedQuad || scene == Scene::kMirror ||
                      scene == Scene::kDynamicTexture || scene == Scene::kProgramWrap;
    // One stage runs a program, the other the fixed-function path.
    const bool fixedVertex = fixed || scene == Scene::kFixedVertexPixelProgram;
    const bool fixedPixel = fixed || scene == Scene::kVertexProgramFixedPixel;
    const bool textured = quad || fixedPixel;
    gpu::Handle vs = 0, ps = 0;
    if (fixedVertex) {
      const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
      EXPECT_EQ(d.SetTransform(gpu::Transform::kWorld, world), Result::kOk);
      EXPECT_EQ(d.SetRenderState(gpu::rs::kLighting, 0), Result::kOk);
      const float start = 0.0f, end = 1.0f;
      uint32_t startBits = 0, endBits = 0;
      std::memcpy(&startBits, &start, 4);
      std::memcpy(&endBits, &end, 4);
      const bool fog = scene == Scene::kFog;
      EXPECT_EQ(d.SetRenderState(gpu::rs::kFogEnable, fog ? 1 : 0), Result::kOk);
      if (fog) {
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogVertexMode, gpu::fogmode::kLinear), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogStart, startBits), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogEnd, endBits), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogColor, 0xFF0000FF), Result::kOk);
      }
    } else {
      vs = MakeProgram(d, scene == Scene::kProgramVertexFog ? kFogVertexProgram : kVertexProgram,
                       "vs_2_0");
      EXPECT_EQ(d.SetProgram(gpu::Stage::kVertex, vs), Result::kOk);
      SetIdentityAndOffset(d, moved ? 0.5f : 0.0f, 0.0f);
    }
    if (!fixedPixel) {
      ps = scene == Scene::kRegisterConstants
               ? MakeProgram(d, kRegisterProgram, "ps_3_0")
               : MakeProgram(d, textured ? kTextureProgram : kColourProgram, "ps_2_0");
      EXPECT_EQ(d.SetProgram(gpu::Stage::kPixel, ps), Result::kOk);
      const float white[4] = {1, 1, 1, 1};
      const float half[4] = {0.5f, 1, 1, 1};           // halves red
      const float quarterAlpha[4] = {1, 1, 1, 0.25f};  // alpha 64 of 255
      const bool halved =
          scene == Scene::kSparseConstants || scene == Scene::kFixedVertexPixelProgram;
      EXPECT_EQ(d.SetConstants(gpu::ConstFile::kPixelFloat, 4,
                               halved                              ? half
                               : scene == Scene::kProgramAlphaTest ? quarterAlpha
                                                                   : white,
                               1),
                Result::kOk);
      if (scene == Scene::kProgramAlphaTest) {
        EXPECT_EQ(d.SetRenderState(gpu::rs::kAlphaTestEnable, 1), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kAlphaFunc, gpu::cmp::kGreater), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kAlphaRef, 128), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kColorWriteEnable, 7), Result::kOk);
      }
      if (scene == Scene::kRegisterConstants) SetRegisterConstants(d);
      if (scene == Scene::kProgramVertexFog) {
        // Vertex fog: the vertex program's factor of a quarter, into blue.
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogEnable, 1), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogVertexMode, gpu::fogmode::kLinear), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogColor, 0xFF0000FF), Result::kOk);
      }
      if (scene == Scene::kProgramFog) {
        // Clip w 1 is the eye depth: halfway between 0 and 2, into blue.
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogEnable, 1), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogTableMode, gpu::fogmode::kLinear), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogStart, FloatBits(0.0f)), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogEnd, FloatBits(2.0f)), Result::kOk);
        EXPECT_EQ(d.SetRenderState(gpu::rs::kFogColor, 0xFF0000FF), Result::kOk);
      }
    }
    gpu::Handle texture = 0, bump = 0;
    if (textured) {
      // 2x2: red, green over blue, white; sampled by point. The dynamic
      // one is written through a lock of the default pool.
      texture = scene == Scene::kDynamicTexture
                    ? MakeQuarters(d, gpu::usage::kDynamic, gpu::Pool::kDefault)
                    : MakeQuarters(d);
      EXPECT_EQ(d.SetTexture(0, texture), Result::kOk);
      if (scene == Scene::kMirror) {
        EXPECT_EQ(d.SetSamplerState(0, gpu::ss::kAddressU, gpu::address::kMirror), Result::kOk);
        EXPECT_EQ(d.SetSamplerState(0, gpu::ss::kAddressV, gpu::address::kMirror), Result::kOk);
      }
      if (scene == Scene::kBump) {
        // Stage 0 a bump map of one texel (du 0.5) moving stage 1's
        // coordinates half across the quarters: green for red.
        EXPECT_EQ(d.CreateTexture(1, 1, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &bump),
                  Result::kOk);
        gpu::LockedRect lr;
        EXPECT_EQ(d.LockTexture(bump, 0, nullptr, 0, &lr), Result::kOk);
        const uint32_t texel = 0xFF800000;
        if (lr.bits) std::memcpy(lr.bits, &texel, 4);
        EXPECT_EQ(d.UnlockTexture(bump, 0), Result::kOk);
        EXPECT_EQ(d.SetTexture(0, bump), Result::kOk);
        EXPECT_EQ(d.SetTexture(1, texture), Result::kOk);
        const struct {
          uint32_t stage, state, value;
        } kStates[] = {{0, gpu::tss::kColorOp, gpu::tss::kBumpEnvMap},
                       {0, gpu::tss::kBumpEnvMat00, FloatBits(1.0f)},
                       {1, gpu::tss::kColorOp, gpu::tss::kModulate},
                       {1, gpu::tss::kColorArg1, gpu::ta::kTexture},
                       {1, gpu::tss::kColorArg2, gpu::ta::kCurrent},
                       {1, gpu::tss::kAlphaOp, gpu::tss::kSelectArg2},
                       {1, gpu::tss::kTexCoordIndex, 0}};
        for (const auto& st : kStates)
          EXPECT_EQ(d.SetTextureStageState(st.stage, st.state, st.value), Result::kOk);
        EXPECT_EQ(d.SetSamplerState(1, gpu::ss::kMagFilter, gpu::filter::kPoint), Result::kOk);
        EXPECT_EQ(d.SetSamplerState(1, gpu::ss::kMinFilter, gpu::filter::kPoint), Result::kOk);
      }
      if (scene == Scene::kTextureTransform) {
        // Two coordinates through a matrix moving u by a half: the green texel.
        const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1};
        EXPECT_EQ(d.SetTransform(gpu::Transform::kTexture0, shift), Result::kOk);
        EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kTextureTransformFlags, gpu::ttf::kCount2),
                  Result::kOk);
      }
      if (scene == Scene::kTexGen) {
        // The camera-space position (x, y) to ((x + 1) / 2, (1 - y) / 2) through a
        // projected third coordinate of 2: each pixel takes the texel of its screen quarter.
        const float screen[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0};
        EXPECT_EQ(d.SetTransform(gpu::Transform::kTexture0, screen), Result::kOk);
        EXPECT_EQ(
            d.SetTextureStageState(0, gpu::tss::kTexCoordIndex, gpu::tci::kCameraSpacePosition),
            Result::kOk);
        EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kTextureTransformFlags,
                                         gpu::ttf::kCount3 | gpu::ttf::kProjected),
                  Result::kOk);
      }
      EXPECT_EQ(d.SetSamplerState(0, gpu::ss::kMagFilter, gpu::filter::kPoint), Result::kOk);
      EXPECT_EQ(d.SetSamplerState(0, gpu::ss::kMinFilter, gpu::filter::kPoint), Result::kOk);
      if (scene == Scene::kStages) SetLaterStages(d, texture);
    }
    std::vector<Vertex> vertices;
    if (scene == Scene::kMirror) {
      // Coordinates 0 to 2: the right half shows the texture mirrored.
      vertices = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},  {1, 1, 0.5f, 0xFFFFFFFF, 2, 0},
                  {-1, -1, 0.5f, 0xFFFFFFFF, 0, 2}, {1, 1, 0.5f, 0xFFFFFFFF, 2, 0},
                  {1, -1, 0.5f, 0xFFFFFFFF, 2, 2},  {-1, -1, 0.5f, 0xFFFFFFFF, 0, 2}};
    } else if (scene == Scene::kProgramWrap) {
      // The cylinder-wrap quad through programs: their first texture set wraps.
      EXPECT_EQ(d.SetRenderState(gpu::rs::kWrap0, gpu::wrapcoord::kU), Result::kOk);
      vertices = {{-1, 1, 0.5f, 0xFFFFFFFF, 0.7f, 0},  {1, 1, 0.5f, 0xFFFFFFFF, 0.1f, 0},
                  {-1, -1, 0.5f, 0xFFFFFFFF, 0.7f, 1}, {1, 1, 0.5f, 0xFFFFFFFF, 0.1f, 0},
                  {1, -1, 0.5f, 0xFFFFFFFF, 0.1f, 1},  {-1, -1, 0.5f, 0xFFFFFFFF, 0.7f, 1}};
    } else if (quad) {
      // Covers the whole target; texture row 0 at the top.
      vertices = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},  {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                  {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                  {1, -1, 0.5f, 0xFFFFFFFF, 1, 1},  {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1}};
    } else {
      // A triangle over the left half's middle, yellow (its texture
      // coordinates pick the red texel).
      vertices = {{-0.9f, -0.8f, 0.5f, 0xFFFFFF00, 0.25f, 0.25f},
                  {-0.9f, 0.8f, 0.5f, 0xFFFFFF00, 0.25f, 0.25f},
                  {0.0f, 0.0f, 0.5f, 0xFFFFFF00, 0.25f, 0.25f}};
    }
    const uint32_t bytes = uint32_t(vertices.size() * sizeof(Vertex));
    EXPECT_EQ(d.CreateVertexBuffer(bytes, gpu::usage::kWriteOnly, gpu::Pool::kManaged, &vb),
              Result::kOk);
    void* p = nullptr;
    EXPECT_EQ(d.LockBuffer(vb, 0, bytes, 0, &p), Result::kOk);
    if (p) std::memcpy(p, vertices.data(), bytes);
    EXPECT_EQ(d.UnlockBuffer(vb), Result::kOk);
    EXPECT_EQ(d.SetStreamSource(0, vb, 0, sizeof(Vertex)), Result::kOk);
    EXPECT_EQ(d.DrawPrimitive(gpu::Primitive::kTriangleList, 0, uint32_t(vertices.size() / 3)),
              Result::kOk);
    if (scene == Scene::kProgramAlphaTest) {
      SetIdentityAndOffset(d, 0.5f, 0.0f);
      EXPECT_EQ(d.SetRenderState(gpu::rs::kAlphaFunc, gpu::cmp::kLess), Result::kOk);
      EXPECT_EQ(d.DrawPrimitive(gpu::Primitive::kTriangleList, 0, 1), Result::kOk);
    }
    EXPECT_EQ(d.SetStreamSource(0, 0, 0, 0), Result::kOk);
    EXPECT_EQ(d.SetTexture(0, 0), Result::kOk);
    EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kTexCoordIndex, 0), Result::kOk);
    EXPECT_EQ(d.SetTextureStageState(0, gpu::tss::kTextureTransformFlags, 0), Result::kOk);
    EXPECT_EQ(d.SetRenderState(gpu::rs::kFogEnable, 0), Result::kOk);
    EXPECT_EQ(d.SetRenderState(gpu::rs::kWrap0, 0), Result::kOk);
    if (scene == Scene::kStages) {
      EXPECT_EQ(d.SetTexture(2, 0), Result::kOk);
    }
    if (scene == Scene::kBump) {
      EXPECT_EQ(d.SetTexture(1, 0), Result::kOk);
      EXPECT_EQ(d.Release(bump), Result::kOk);
    }
    for (gpu::Handle h : {vb, declaration, vs, ps, texture}) {
      if (h) {
        EXPECT_EQ(d.Release(h), Result::kOk);
      }
    }
  }
  EXPECT_EQ(d.EndScene(), Result::kOk);
  gpu::Image image;
  EXPECT_EQ(d.ReadBack(d.BackBuffer(), &image), Result::kOk);
  EXPECT_EQ(d.Present(), Result::kOk);
  return image;
}

inline gpu::PresentParams SmallTarget() {
  gpu::PresentParams p;
  p.width = kSize;
  p.height = kSize;
  p.backBufferFormat = gpu::fmt::kA8R8G8B8;
  return p;
}

}  // namespace gpu_scenes
