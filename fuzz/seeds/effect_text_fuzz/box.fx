#include "common.fxh"
#if _DX9 && defined(ZURIDOZE)
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
#endif
float4 Rim : ATTRIBUTE <string desc = "rim"; float uimin = -1;> = {0, 1, 1, 1};
row_major float3x3 Tilt = {1, 2, 3, 4, 5, 6, 7, 8, 9};
float2 Offsets[3] : register(c12);
texture Base <string NTM = "base";>;
sampler2D BaseSampler = sampler_state { Texture = (Base); MinFilter = Linear; };
struct VsIn { float4 pos : POSITION; float3 n : NORMAL; };
float4 v(VsIn i) : POSITION { return mul(i.pos, WorldViewProj); }
float4 p(float2 uv : TEXCOORD0) : COLOR { return tex2D(BaseSampler, uv) + Rim; }
technique Box <string shadername = "EffectBox";> {
  pass Lit { VertexShader = compile vs_2_0 v(); PixelShader = compile ps_2_0 p(); }
  pass Rim < bool additive = true; > { AlphaBlendEnable = true; PixelShader = compile ps_3_0 p(); }
}
