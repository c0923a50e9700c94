/*
 * Holds the effect's HLSL source as one raw string. Both passes run the same vertex shader, so
 * their depths agree and the second pass can draw exactly over the first.
 */
#include "tools/lib/effect_box_fx.h"

namespace tools {

// The header's extern declaration gives this const array external linkage; without that include
// the name would be local to this file. BasePs keeps the light between 0.3 and 1, so faces turned
// from the light still show. RimPs grows toward the silhouette: at the default power of 2, a
// facing of 1 adds nothing, 0.5 adds a quarter of the colour and 0 adds all of it. The rim pass
// writes no depth and needs LessEqual, because its depths equal those the base pass has just
// written.
const char kEffectBoxFx[] = R"(// The checkered box: lit and textured, then a cyan rim added on top.
// Each pass names its cull mode: outside reflected passes the engine sets
// none for effects.
float4x4 WorldViewProj : WorldViewProj;
float4x4 World : World;
float3 EyePos : EyePos;
float3 LightDirection = {0.4, -0.5, -0.77};
float4 RimColour : ATTRIBUTE = {0, 1, 1, 1};
float RimPower : ATTRIBUTE = 2;
texture BaseMap <string NTM = "base";>;
sampler2D BaseSampler = sampler_state {
  Texture = <BaseMap>;
  MinFilter = Point;
  MagFilter = Point;
  AddressU = Wrap;
  AddressV = Wrap;
};

struct VsIn {
  float4 pos : POSITION;
  float2 uv : TEXCOORD0;
};
struct VsOut {
  float4 pos : POSITION;
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float3 toEye : TEXCOORD2;
};
struct PsIn {
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float3 toEye : TEXCOORD2;
};

VsOut BoxVs(VsIn i) {
  VsOut o;
  o.pos = mul(i.pos, WorldViewProj);
  float4 world = mul(i.pos, World);
  o.uv = i.uv;
  // The box shares its corners between faces and carries no normals: its
  // centre-out direction rounds it off, which is what a rim wants.
  o.normal = mul(float4(normalize(i.pos.xyz), 0), World).xyz;
  o.toEye = EyePos - world.xyz;
  return o;
}

float4 BasePs(PsIn i) : COLOR {
  float light = saturate(dot(normalize(i.normal), -LightDirection)) * 0.7 + 0.3;
  return float4(tex2D(BaseSampler, i.uv).rgb * light, 1);
}

float4 RimPs(PsIn i) : COLOR {
  float facing = saturate(dot(normalize(i.normal), normalize(i.toEye)));
  return RimColour * pow(1 - facing, RimPower);
}

technique EffectBox <string shadername = "EffectBox"; int implementation = 0;> {
  pass Base {
    VertexShader = compile vs_2_0 BoxVs();
    PixelShader = compile ps_2_0 BasePs();
    AlphaBlendEnable = false;
    ZWriteEnable = true;
    CullMode = CCW;
  }
  pass Rim {
    VertexShader = compile vs_2_0 BoxVs();
    PixelShader = compile ps_2_0 RimPs();
    AlphaBlendEnable = true;
    SrcBlend = One;
    DestBlend = One;
    ZWriteEnable = false;
    ZFunc = LessEqual;
    CullMode = CCW;
  }
}
)";

}  // namespace tools
