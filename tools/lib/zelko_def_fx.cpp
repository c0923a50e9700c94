/*
 * Builds the text of three shader effect files and writes each one under a data root. A text is a
 * fixed block of HLSL with technique blocks joined on as strings, so a pixel function that a
 * technique names has to exist in the block above it. In the world effect one list of technique
 * bits drives both the names and the choice of pixel function, paired by position. The three
 * writers take the same steps: make the folder, build the text, hand it to the atomic file write
 * and return its answer.
 */
#include "tools/lib/zelko_def_fx.h"

#include <filesystem>
#include <utility>

#include "platform/disk_file.h"
#include "render/technique_bits.h"

namespace tools {

namespace {

// The normal is transformed with w = 0, so World's translation does not reach it, and LitPs
// normalises it again because interpolation between vertices shortens it. A surface facing the sun
// squarely gets sun = 1 and light (1.35, 1.33, 1.30), ambient plus sun, so light can pass 1. PsIn
// repeats VsOut without the position, which a ps_2_0 shader cannot read; the semantics of the two
// must stay matched.
const char kPrelude[] =
    R"(// The world's effect family: textured, lit by one sun and an ambient term.
float4x4 WorldViewProj : WorldViewProj;
float4x4 World : World;
float3 SunDirection = {0.4, -0.5, -0.77};
float4 SunColour : ATTRIBUTE = {1, 0.96, 0.88, 1};
float4 AmbientColour : ATTRIBUTE = {0.35, 0.37, 0.42, 1};
texture BaseMap <string NTM = "base";>;
sampler2D BaseSampler = sampler_state {
  Texture = <BaseMap>;
  MinFilter = Linear;
  MagFilter = Linear;
  AddressU = Wrap;
  AddressV = Wrap;
};

struct VsIn {
  float4 pos : POSITION;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
};
struct VsOut {
  float4 pos : POSITION;
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float depth : TEXCOORD2;
};
struct PsIn {
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float depth : TEXCOORD2;
};

VsOut WorldVs(VsIn i) {
  VsOut o;
  o.pos = mul(i.pos, WorldViewProj);
  o.uv = i.uv;
  o.normal = mul(float4(i.normal, 0), World).xyz;
  o.depth = o.pos.z / o.pos.w;
  return o;
}

float4 LitPs(PsIn i) : COLOR {
  float sun = saturate(dot(normalize(i.normal), -SunDirection));
  float3 light = AmbientColour.rgb + SunColour.rgb * sun;
  return float4(tex2D(BaseSampler, i.uv).rgb * light, 1);
}

float4 UnlitPs(PsIn i) : COLOR {
  return float4(tex2D(BaseSampler, i.uv).rgb, 1);
}

float4 DepthPs(PsIn i) : COLOR {
  return float4(i.depth, i.depth, i.depth, 1);
}
)";

// The name goes in twice, as the technique's identifier and as its shadername string, so it has to
// be a valid identifier in the effect language.
void Technique(std::string& out, const std::string& name, const char* pixel) {
  out += "\ntechnique " + name + " <string shadername = \"" + name +
         "\"; int implementation = 0;> {\n  pass P0 {\n"
         "    VertexShader = compile vs_2_0 WorldVs();\n"
         "    PixelShader = compile ps_2_0 " +
         pixel +
         "();\n"
         "    AlphaBlendEnable = false;\n"
         "    ZWriteEnable = true;\n  }\n}\n";
}

// Vertex colours that are not lit draw their texture alone; the depth pass
// (the shadow maps' casters) writes the light's depth into the colour.
const char* PixelFor(uint32_t bits) {
  // Depth is tested first, so skin together with depth still writes depth; bits with neither flag
  // fall through to the lit shader.
  if (bits & technique::kDepth) return "DepthPs";
  if (bits & technique::kVertexColourNotLit) return "UnlitPs";
  return "LitPs";
}

}  // namespace

// The order here is the order of the techniques in the text: entry i gets name i + 2, after the
// two plain names. The list is built on the first call and lives until the program ends, so the
// reference stays valid.
const std::vector<uint32_t>& ZelkoDefTechniqueBits() {
  static const std::vector<uint32_t> kBits = {
      technique::kDepth,
      technique::kSkin | technique::kDepth,
      technique::kVertexColourNotLit,
      technique::kUnshadowedSlots[0],
      technique::kShadowedSlots[0],
  };
  return kBits;
}

std::vector<std::string> ZelkoDefShaderNames() {
  std::vector<std::string> names = {"ZelkoDef", "ZelkoDef_skin"};
  // One buffer serves the whole loop; each name is copied into a string before the next call
  // overwrites it.
  char technique[technique::kMaxTechniqueName];
  for (uint32_t bits : ZelkoDefTechniqueBits()) {
    BuildTechniqueName(bits, technique);
    names.push_back(std::string("ZelkoDef") + technique);
  }
  return names;
}

std::string ZelkoDefEffectText() {
  std::string text = kPrelude;
  const std::vector<std::string> names = ZelkoDefShaderNames();
  // Skinned geometry is drawn in its bind pose by the plain skin shader.
  Technique(text, names[0], "LitPs");
  Technique(text, names[1], "LitPs");
  const std::vector<uint32_t>& bits = ZelkoDefTechniqueBits();
  // i + 2 steps over the two plain names: kDepth at i = 0 takes names[2] and DepthPs,
  // kVertexColourNotLit at i = 2 takes names[4] and UnlitPs.
  for (size_t i = 0; i < bits.size(); ++i) Technique(text, names[i + 2], PixelFor(bits[i]));
  return text;
}

bool WriteZelkoDefEffect(const std::string& root) {
  std::error_code ec;
  // With an error code passed in, a failure here does not throw, and a folder that already exists
  // is no error. The caller judges success by the write's result alone.
  std::filesystem::create_directories(root + "/ShaderBinaries/Shaders", ec);
  const std::string text = ZelkoDefEffectText();
  return plat::WriteFileAtomic(root + "/" + kZelkoDefEffectFile, text.data(), text.size());
}

// Alpha comes from cMaterial and the texture here, where the world effect returns a fixed 1. The
// default cMaterial of all ones leaves the texture's colour as it is.
std::string ZelkoSkyEffectText() {
  std::string text =
      R"(// The sky dome: the layer's colour, with its texture when it has one.
float4x4 WorldViewProj : WorldViewProj;
float4 cMaterial : ATTRIBUTE = {1, 1, 1, 1};
texture BaseMap <string NTM = "base";>;
sampler2D BaseSampler = sampler_state {
  Texture = <BaseMap>;
  MinFilter = Linear;
  MagFilter = Linear;
  AddressU = Wrap;
  AddressV = Wrap;
};

struct VsIn {
  float4 pos : POSITION;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
};
struct VsOut {
  float4 pos : POSITION;
  float2 uv : TEXCOORD0;
};
struct PsIn {
  float2 uv : TEXCOORD0;
};

VsOut SkyVs(VsIn i) {
  VsOut o;
  o.pos = mul(i.pos, WorldViewProj);
  o.uv = i.uv;
  return o;
}

float4 TexturedPs(PsIn i) : COLOR {
  return tex2D(BaseSampler, i.uv) * cMaterial;
}

float4 PlainPs(PsIn i) : COLOR {
  return cMaterial;
}
)";
  // The pairs are spelled out because bare nested braces give the loop no type to deduce. The
  // leading std::string makes the + chain a string append; two character pointers cannot be added.
  for (const auto& [name, pixel] :
       {std::pair<const char*, const char*>{"ZelkoSky", "TexturedPs"},
        std::pair<const char*, const char*>{"ZelkoSkyNoTex", "PlainPs"}})
    text += std::string("\ntechnique ") + name + " <string shadername = \"" + name +
            "\"; int implementation = 0;> {\n  pass P0 {\n"
            "    VertexShader = compile vs_2_0 SkyVs();\n"
            "    PixelShader = compile ps_2_0 " +
            pixel + "();\n  }\n}\n";
  return text;
}

bool WriteZelkoSkyEffect(const std::string& root) {
  std::error_code ec;
  std::filesystem::create_directories(root + "/ShaderBinaries/Shaders", ec);
  const std::string text = ZelkoSkyEffectText();
  return plat::WriteFileAtomic(root + "/" + kZelkoSkyEffectFile, text.data(), text.size());
}

// Alpha is multiplied along with the colour: a vertex alpha of 0.5 over a texel alpha of 0.5 gives
// 0.25.
std::string ZelkoRwIm3DEffectText() {
  std::string text =
      R"(// Immediate-mode lines and triangles: each vertex's own colour, times the
// base texture when the batch has one. Blending, depth and culling come from
// the draw's render states, which the techniques ask the renderer to apply.
float4x4 WorldViewProj : WorldViewProj;
texture BaseMap <string NTM = "base";>;
sampler2D BaseSampler = sampler_state {
  Texture = <BaseMap>;
  MinFilter = Linear;
  MagFilter = Linear;
  AddressU = Wrap;
  AddressV = Wrap;
};

struct VsIn {
  float4 pos : POSITION;
  float4 colour : COLOR0;
  float2 uv : TEXCOORD0;
};
struct VsOut {
  float4 pos : POSITION;
  float4 colour : COLOR0;
  float2 uv : TEXCOORD0;
};
struct PsIn {
  float4 colour : COLOR0;
  float2 uv : TEXCOORD0;
};

VsOut Im3DVs(VsIn i) {
  VsOut o;
  o.pos = mul(i.pos, WorldViewProj);
  o.colour = i.colour;
  o.uv = i.uv;
  return o;
}

float4 TexturedPs(PsIn i) : COLOR {
  return tex2D(BaseSampler, i.uv) * i.colour;
}

float4 PlainPs(PsIn i) : COLOR {
  return i.colour;
}
)";
  for (const auto& [name, pixel] :
       {std::pair<const char*, const char*>{"ZelkoRwIm3D", "TexturedPs"},
        std::pair<const char*, const char*>{"ZelkoRwIm3DNoTex", "PlainPs"}})
    text += std::string("\ntechnique ") + name + " <string shadername = \"" + name +
            "\"; int implementation = 0; bool UsesNiRenderState = true;> {\n  pass P0 {\n"
            "    VertexShader = compile vs_2_0 Im3DVs();\n"
            "    PixelShader = compile ps_2_0 " +
            pixel + "();\n  }\n}\n";
  return text;
}

bool WriteZelkoRwIm3DEffect(const std::string& root) {
  std::error_code ec;
  std::filesystem::create_directories(root + "/ShaderBinaries/Shaders", ec);
  const std::string text = ZelkoRwIm3DEffectText();
  return plat::WriteFileAtomic(root + "/" + kZelkoRwIm3DEffectFile, text.data(), text.size());
}

}  // namespace tools
