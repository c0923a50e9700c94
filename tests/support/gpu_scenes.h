#pragma once
// Five small scenes drawn through any graphics device, so the recording and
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
  kRegisterConstants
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

inline void DrawLit(gpu::Device& d) {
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
  EXPECT_EQ(d.SetMaterial(material), Result::kOk);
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

// Draws the scene and presents. Returns the back buffer read before present.
inline gpu::Image Draw(gpu::Device& d, Scene scene) {
  using gpu::Result;
  EXPECT_EQ(d.BeginScene(), Result::kOk);
  EXPECT_EQ(d.SetViewport(0, 0, kSize, kSize), Result::kOk);
  EXPECT_EQ(d.Clear(gpu::clear::kTarget | gpu::clear::kZBuffer, kClearColour, 1.0f, 0),
            Result::kOk);
  if (scene == Scene::kLit || scene == Scene::kSpot || scene == Scene::kSpecular) {
    EXPECT_EQ(d.SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone), Result::kOk);
    EXPECT_EQ(d.SetRenderState(gpu::rs::kZEnable, 0), Result::kOk);
    if (scene == Scene::kLit)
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
    const bool fixed =
        scene == Scene::kFixedFunction || scene == Scene::kFog || scene == Scene::kStages;
    // One stage runs a program, the other the fixed-function path.
    const bool fixedVertex = fixed || scene == Scene::kFixedVertexPixelProgram;
    const bool fixedPixel = fixed || scene == Scene::kVertexProgramFixedPixel;
    const bool textured = scene == Scene::kTexturedQuad || fixedPixel;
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
      vs = MakeProgram(d, kVertexProgram, "vs_2_0");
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
    }
    gpu::Handle texture = 0;
    if (textured) {
      // 2x2: red, green over blue, white; sampled by point.
      EXPECT_EQ(d.CreateTexture(2, 2, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &texture),
                Result::kOk);
      gpu::LockedRect lr;
      EXPECT_EQ(d.LockTexture(texture, 0, nullptr, 0, &lr), Result::kOk);
      const uint32_t texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
      for (int row = 0; row < 2; ++row)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + row * lr.pitch, texels[row], 8);
      EXPECT_EQ(d.UnlockTexture(texture, 0), Result::kOk);
      EXPECT_EQ(d.SetTexture(0, texture), Result::kOk);
      EXPECT_EQ(d.SetSamplerState(0, gpu::ss::kMagFilter, gpu::filter::kPoint), Result::kOk);
      EXPECT_EQ(d.SetSamplerState(0, gpu::ss::kMinFilter, gpu::filter::kPoint), Result::kOk);
      if (scene == Scene::kStages) SetLaterStages(d, texture);
    }
    std::vector<Vertex> vertices;
    if (scene == Scene::kTexturedQuad) {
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
    if (scene == Scene::kStages) {
      EXPECT_EQ(d.SetTexture(2, 0), Result::kOk);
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
