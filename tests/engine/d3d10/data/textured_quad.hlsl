// A textured quad tinted by a constant and blended by its alpha.
Texture2D Base : register(t0);
SamplerState BaseSampler : register(s0);
cbuffer Tint { float4 tint; };

struct VertexIn {
  float3 position : POSITION;
  float2 uv : TEXCOORD0;
};
struct VertexOut {
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
};

VertexOut VS(VertexIn i) {
  VertexOut o;
  o.position = float4(i.position, 1);
  o.uv = i.uv;
  return o;
}

float4 PS(VertexOut i) : SV_Target { return Base.Sample(BaseSampler, i.uv) * tint; }
