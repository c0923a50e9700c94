/*
 * Builds the text of the screen effects from string pieces, then writes the sources and their
 * compiled forms under a data root. Each effect is a comment, an include of the common text, its
 * own parameters and pixel program, and one or more techniques made by Technique.
 * WriteDemoPostProcessEffects walks the list from PostProcessEffectFiles, and ListedInclude
 * answers the compiler's include requests from that same list, so the compiled files come from the
 * texts in memory and not from what lies on disk.
 */
#include "tools/lib/post_process_fx.h"

#include "platform/disk_file.h"
#include "platform/effect.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "render/effect_compile.h"

namespace tools {

namespace {

// The shared half of every pass.
const char kCommon[] =
    R"(// The screen passes' shared half: the 2D layer's unit-square grid onto the
// whole bound target, and the scene the pass reads.
float gTime = 0;
texture gSceneTexture;
sampler2D SceneSampler = sampler_state {
  Texture = <gSceneTexture>;
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = 0;
  AddressU = Clamp;
  AddressV = Clamp;
};

struct ScreenIn {
  float3 pos : POSITION;
  float2 uv : TEXCOORD0;
};
struct ScreenOut {
  float4 pos : POSITION;
  float2 uv : TEXCOORD0;
};

ScreenOut ScreenVs(ScreenIn i) {
  ScreenOut o;
  o.pos = float4(i.pos.x * 2 - 1, 1 - i.pos.y * 2, 0, 1);
  o.uv = i.uv;
  return o;
}

float Luminance(float3 c) { return dot(c, float3(0.299, 0.587, 0.114)); }

// How far a point lies from the middle of the picture: 0 there, 1 at the
// corners.
float EdgeDistance(float2 uv) { return saturate(length((uv - 0.5) * float2(1.0, 0.75)) * 1.6); }
)";

// A technique of one pass that overwrites its target.
std::string Technique(const char* name, const char* pixel) {
  // ScreenVs comes from the common text, so this works only in a source that includes it. Depth,
  // blending, alpha test, fog and culling are switched off because state left by earlier drawing
  // could otherwise drop or mix the pixels of the pass.
  return std::string("technique ") + name + " {\n  pass P0 {\n" +
         "    VertexShader = compile vs_2_0 ScreenVs();\n" + "    PixelShader = compile ps_2_0 " +
         pixel + "();\n" +
         "    ZEnable = false;\n    ZWriteEnable = false;\n    AlphaBlendEnable = false;\n" +
         "    AlphaTestEnable = false;\n    FogEnable = false;\n    CullMode = None;\n  }\n}\n";
}

// Declares a texture and its sampler with the same filter and clamp settings as SceneSampler, so
// reads pushed past the border repeat the edge pixel instead of wrapping to the other side.
std::string Sampler(const char* texture, const char* sampler) {
  return std::string("texture ") + texture + ";\nsampler2D " + sampler +
         " = sampler_state {\n  Texture = <" + texture +
         ">;\n  MinFilter = Linear;\n  MagFilter = Linear;\n  MipFilter = 0;\n"
         "  AddressU = Clamp;\n  AddressV = Clamp;\n};\n";
}

// The comment must be a single line, as only its first line is behind the slashes. The include
// comes ahead of the body because the body uses SceneSampler and the helper functions declared
// there.
std::string Effect(const char* comment, const std::string& body) {
  return std::string("// ") + comment + "\n#include \"ScrFX_Common.fxh\"\n\n" + body;
}

// Gives a complete effect that copies the scene's colour and sets alpha to 1; two entries of the
// list differ only in the comment passed here.
std::string PassThru(const char* comment) {
  return Effect(comment, R"(float4 PassThruPs(float2 uv : TEXCOORD0) : COLOR {
  return float4(tex2D(SceneSampler, uv).rgb, 1);
}

)" + Technique("DefaultTechnique", "PassThruPs"));
}

}  // namespace

// The names are used as they stand for the files on disk, and the first one also has to match the
// include line that Effect writes.
std::vector<std::pair<std::string, std::string>> PostProcessEffectFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  files.emplace_back("ScrFX_Common.fxh", kCommon);
  // The sum is clamped at 1: a scene value of 0.8 with a glow of 0.9 at strength 0.3 gives 1.07
  // and is stored as 1.
  files.emplace_back("ScrFX_Combine.fxl",
                     Effect("The glow added back over the scene.",
                            Sampler("gGlowTexture", "GlowSampler") + R"(float gGlowStrength = 0.3;

float4 CombinePs(float2 uv : TEXCOORD0) : COLOR {
  float3 scene = tex2D(SceneSampler, uv).rgb;
  return float4(saturate(scene + tex2D(GlowSampler, uv).rgb * gGlowStrength), 1);
}

)" + Technique("DefaultTechnique", "CombinePs")));
  files.emplace_back("ScrFX_Glow.fxl", PassThru("Loaded with the others; no pass draws it."));
  // The amount kept rises from 0 at the threshold to 1 at full brightness: with 0.9, a luminance
  // of 0.95 keeps half the colour. Scaling the whole colour preserves its hue, and the floor of
  // 0.02 avoids a division by zero when the threshold is 1.
  files.emplace_back("ScrFX_Luminance.fxl",
                     Effect("The glow's bright pass: what stands above the threshold.",
                            R"(float gGlowThreshold = 0.9;

float4 BrightPs(float2 uv : TEXCOORD0) : COLOR {
  float3 c = tex2D(SceneSampler, uv).rgb;
  float over = saturate((Luminance(c) - gGlowThreshold) / max(1 - gGlowThreshold, 0.02));
  return float4(c * over, 1);
}

)" + Technique("DefaultTechnique", "BrightPs")));
  // Alpha 0 leaves the scene alone and alpha 1 multiplies it fully by the colour, so the default
  // of opaque white changes nothing.
  files.emplace_back("ScrFX_Modulate.fxl", Effect("A colour tint, as strong as the colour's alpha.",
                                                  R"(float4 gColor = {1, 1, 1, 1};

float4 ModulatePs(float2 uv : TEXCOORD0) : COLOR {
  float3 c = tex2D(SceneSampler, uv).rgb;
  return float4(lerp(c, c * gColor.rgb, gColor.a), 1);
}

)" + Technique("DefaultTechnique", "ModulatePs")));
  // No depth is read: the blur goes by the distance from the middle of the picture. EdgeDistance
  // is 0.8 halfway down the left edge, where smoothstep gives 0.5 and the mix is 0.235 at the
  // default strength; in the middle of the top edge it is 0.6 and the scene stays sharp. The four
  // diagonal reads are averaged to soften the half-size picture, and the default pixel size is
  // that of a 640 by 480 target.
  files.emplace_back(
      "ScrFX_DepthOfField.fxl",
      Effect("Depth of field: the blurred half-size scene toward the edges of the picture.",
             Sampler("gBlurTexture", "BlurSampler") +
                 R"(float4 gSceneTexturePixelSize = {0.0015625, 0.0020833, 0, 0};
float gBlurStrength = 0.47;

float4 FocusPs(float2 uv : TEXCOORD0) : COLOR {
  float3 scene = tex2D(SceneSampler, uv).rgb;
  float2 p = gSceneTexturePixelSize.xy;
  float3 blur = (tex2D(BlurSampler, uv + p).rgb + tex2D(BlurSampler, uv - p).rgb +
                 tex2D(BlurSampler, uv + float2(p.x, -p.y)).rgb +
                 tex2D(BlurSampler, uv + float2(-p.x, p.y)).rgb) * 0.25;
  float far = smoothstep(0.6, 1.0, EdgeDistance(uv)) * gBlurStrength;
  return float4(lerp(scene, blur, far), 1);
}

)" + Technique("DefaultTechnique", "FocusPs")));
  // The two sines add up to at most 2 and the cosine to 1, so at the default intensity a read
  // moves by no more than 0.01 across and 0.005 down in texture units. The movement comes from
  // gTime, which has to advance between frames.
  files.emplace_back("ScrFX_HeatHaze.fxl",
                     Effect("Heat shimmer: the scene pushed about by a moving ripple.",
                            R"(float gHeatIntensity = 0.005;

float4 HeatPs(float2 uv : TEXCOORD0) : COLOR {
  float2 ripple = float2(sin(uv.y * 47 + gTime * 5.3) + sin(uv.y * 23 - gTime * 3.1),
                         cos(uv.x * 39 + gTime * 4.7));
  return float4(tex2D(SceneSampler, uv + ripple * gHeatIntensity).rgb, 1);
}

)" + Technique("DefaultTechnique", "HeatPs")));
  // The offsets and weights have no defaults here, so they must be set before drawing. The sum is
  // not divided afterwards: weights that do not add up to 1 in a channel brighten or darken it.
  files.emplace_back("ScrFX_GaussianBlur.fxl",
                     Effect("The scene blurred into the half-size target.",
                            R"(float4 gSceneTextureSampleOffsets[13];
float4 gGaussianWeights[13];

float4 GaussianPs(float2 uv : TEXCOORD0) : COLOR {
  float3 sum = 0;
  for (int k = 0; k < 13; k++)
    sum += tex2D(SceneSampler, uv + gSceneTextureSampleOffsets[k].xy).rgb * gGaussianWeights[k].rgb;
  return float4(sum, 1);
}

)" + Technique("DefaultTechnique", "GaussianPs")));
  // The two techniques are meant as a pair, with the second reading the first one's result as its
  // scene. Weight falls from about 0.2 at the middle sample to 0.027 at either end, and the nine
  // add up to about 0.98. The scale is applied in the across pass alone, where the default of 2
  // times 0.5 leaves the brightness as it is.
  files.emplace_back("ScrFX_Bloom.fxl",
                     Effect("The glow's blur, across then down, at quarter size.",
                            R"(int BLUR_SAMPLES = 9;
float4 gHorizontalKernel[9];
float4 gVerticalKernel[9];
float gBloomScale = 2;

float Weight(int k) {
  float d = k - 4;
  return exp(-d * d / 8) / 5.01;
}

float4 AcrossPs(float2 uv : TEXCOORD0) : COLOR {
  float3 sum = 0;
  for (int k = 0; k < 9; k++)
    sum += tex2D(SceneSampler, uv + gHorizontalKernel[k].xy).rgb * Weight(k);
  return float4(sum * gBloomScale * 0.5, 1);
}

float4 DownPs(float2 uv : TEXCOORD0) : COLOR {
  float3 sum = 0;
  for (int k = 0; k < 9; k++)
    sum += tex2D(SceneSampler, uv + gVerticalKernel[k].xy).rgb * Weight(k);
  return float4(sum, 1);
}

)" + Technique("BloomHorizontalTechnique", "AcrossPs") +
                                Technique("BloomVerticalTechnique", "DownPs")));
  // Strength 0, the default, returns the scene unchanged. Above that the blur starts at an edge
  // distance of 0.2 and is full from 0.9, so the corners take the whole strength while the middle
  // stays sharp.
  files.emplace_back(
      "ScrFX_OutOfFocus.fxl",
      Effect("Zoom blur: the blurred half-size scene, strongest toward the edges.",
             Sampler("gBlurTexture", "BlurSampler") + Sampler("gBlurMaskTexture", "MaskSampler") +
                 R"(float gBlurStrength = 0;

float4 OutOfFocusPs(float2 uv : TEXCOORD0) : COLOR {
  float3 scene = tex2D(SceneSampler, uv).rgb;
  float3 blur = tex2D(BlurSampler, uv).rgb;
  float amount = saturate(gBlurStrength) * smoothstep(0.2, 0.9, EdgeDistance(uv));
  return float4(lerp(scene, blur, amount), 1);
}

)" + Technique("DefaultTechnique", "OutOfFocusPs")));
  // AccumulateTechnique mixes the new scene with the history, and DefaultTechnique copies the
  // history out. At strength 0.5 a frame's share halves with each later mix; at 1 the new scene no
  // longer enters at all.
  files.emplace_back("ScrFX_MotionBlur.fxl",
                     Effect("Motion blur: the scene mixed into the frames kept before.",
                            Sampler("gMotionBlurTexture", "HistorySampler") +
                                R"(float gMotionBlurStrength = 0;

float4 AccumulatePs(float2 uv : TEXCOORD0) : COLOR {
  float3 scene = tex2D(SceneSampler, uv).rgb;
  return float4(lerp(scene, tex2D(HistorySampler, uv).rgb, saturate(gMotionBlurStrength)), 1);
}

float4 HistoryPs(float2 uv : TEXCOORD0) : COLOR {
  return float4(tex2D(HistorySampler, uv).rgb, 1);
}

)" + Technique("AccumulateTechnique", "AccumulatePs") +
                                Technique("DefaultTechnique", "HistoryPs")));
  // The brightness is weighted by channel, so pure green becomes 0.587 times the colour. The
  // default of opaque white gives plain grey, and a lower alpha lets the original colours through.
  files.emplace_back("ScrFX_Monochrome.fxl",
                     Effect("The scene's brightness in one colour, as strong as its alpha.",
                            R"(float4 gColor = {1, 1, 1, 1};

float4 MonochromePs(float2 uv : TEXCOORD0) : COLOR {
  float3 c = tex2D(SceneSampler, uv).rgb;
  return float4(lerp(c, Luminance(c) * gColor.rgb, gColor.a), 1);
}

)" + Technique("DefaultTechnique", "MonochromePs")));
  // One strength drives the three parts: the shift, up to 0.015 of the picture each way at
  // strength 1, the mix towards the blurred scene, and the darkening, which leaves a corner at 0.4
  // of its brightness. The shift is not clamped, so it keeps growing above 1 while the other two
  // stop there. At 0 the scene passes through unchanged.
  files.emplace_back("ScrFX_Wobble.fxl",
                     Effect("Dizziness: the picture swims, blurs and darkens toward its edges.",
                            Sampler("gBlurTexture", "BlurSampler") + R"(float gWobbleSpeed = 0;
float gWobbleStrength = 0;

float4 WobblePs(float2 uv : TEXCOORD0) : COLOR {
  float t = gTime * gWobbleSpeed * 600;
  float2 swim = float2(sin(uv.y * 11 + t), cos(uv.x * 9 + t * 0.7)) * 0.015 * gWobbleStrength;
  float3 c = lerp(tex2D(SceneSampler, uv + swim).rgb, tex2D(BlurSampler, uv + swim).rgb,
                  saturate(gWobbleStrength));
  return float4(c * (1 - EdgeDistance(uv) * saturate(gWobbleStrength) * 0.6), 1);
}

)" + Technique("DefaultTechnique", "WobblePs")));
  files.emplace_back("ScrFX_PassThru.fxl", PassThru("The scene copied as it is (the photo)."));
  return files;
}

namespace {

// Includes from the list of files itself.
class ListedInclude : public plat::fx::IncludeHandler {
 public:
  explicit ListedInclude(const std::vector<std::pair<std::string, std::string>>& files)
      : files_(files) {}
  // Names must match exactly, with no folder part. An unlisted name returns false and leaves the
  // output untouched.
  bool Open(const std::string& name, std::string* bytes) override {
    for (const auto& [file, text] : files_)
      if (file == name) {
        *bytes = text;
        return true;
      }
    return false;
  }

 private:
  // A reference, not a copy: the list has to outlive this handler, so the caller declares it
  // first.
  const std::vector<std::pair<std::string, std::string>>& files_;
};

bool WriteWhole(const std::string& path, const std::string& bytes) {
  if (plat::WriteFileAtomic(path, bytes.data(), bytes.size())) return true;
  plat::Log("demo data: '%s' could not be written", path.c_str());
  return false;
}

}  // namespace

// Stops at the first file that cannot be written or compiled; what was written before it remains.
bool WriteDemoPostProcessEffects(const std::string& root) {
  const std::string folder = root + "/" + kPostProcessFolder;
  const std::string compiled = root + "/" + kCompiledEffectFolder;
  plat::EnsureFolder(folder);
  plat::EnsureFolder(compiled);
  const auto files = PostProcessEffectFiles();
  ListedInclude include(files);
  for (const auto& [name, text] : files) {
    if (!WriteWhole(folder + "/" + name, text)) return false;
    const size_t dot = name.rfind(".fxl");
    // The extension must end the name. "ScrFX_Glow.fxl" has it at 10 and is 14 long, so it goes on
    // to be compiled; the common ".fxh" has no match and is written as source only.
    if (dot == std::string::npos || dot + 4 != name.size()) continue;
    // The compiled file beside its source, so the game never reads a stale one.
    std::string bytes, errors;
    if (!MakeCompiledEffect(text, nullptr, &include, &bytes, &errors)) {
      plat::Log("demo data: '%s' does not compile (%s)", name.c_str(), errors.c_str());
      return false;
    }
    // Swaps the extension, so "ScrFX_Bloom.fxl" becomes "ScrFX_Bloom.fxb" in the compiled folder.
    if (!WriteWhole(compiled + "/" + name.substr(0, dot) + ".fxb", bytes)) return false;
  }
  return true;
}

}  // namespace tools
