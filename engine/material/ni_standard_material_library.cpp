#include "engine/material/ni_standard_material_library.h"

namespace {

constexpr const char* kPlatforms = "D3D10/DX9/Xenon/PS3";
// Vertex and pixel programs; pixel programs only.
constexpr const char* kVP = "vs_1_1/ps_2_0/vs_4_0/ps_4_0";
constexpr const char* kP = "ps_2_0/ps_4_0";
constexpr const char* kVertexPixel = "Vertex/Pixel";
constexpr const char* kPixel = "Pixel";

using Res = NiFragmentResourceRow;
using Code = NiFragmentCodeRow;

// Position and normal transforms.

constexpr Res kTransformNormalIn[] = {
    {"float3", "Normal", "Normal", "Local", nullptr, 1},
    {"float4x4", "World", "WorldMatrix", "", nullptr, 1},
};
constexpr Res kTransformNormalOut[] = {{"float3", "WorldNrm", "Normal", "World", nullptr, 1}};
constexpr Code kTransformNormalCode[] = {
    {kVP, kPlatforms, "    WorldNrm = mul(Normal, (float3x3)World);"}};

constexpr Res kTransformNBTIn[] = {
    {"float3", "Normal", "Normal", "Local", nullptr, 1},
    {"float3", "Binormal", "Binormal", "Local", nullptr, 1},
    {"float3", "Tangent", "Tangent", "Local", nullptr, 1},
    {"float4x4", "World", "WorldMatrix", "", nullptr, 1},
};
constexpr Res kTransformNBTOut[] = {
    {"float3", "WorldNrm", "Normal", "World", nullptr, 1},
    {"float3", "WorldBinormal", "Binormal", "World", nullptr, 1},
    {"float3", "WorldTangent", "Tangent", "World", nullptr, 1},
};
constexpr Code kTransformNBTCode[] = {{kVP, kPlatforms,
                                       "    WorldNrm = mul(Normal, (float3x3)World);\n"
                                       "    WorldBinormal = mul(Binormal, (float3x3)World);\n"
                                       "    WorldTangent = mul(Tangent, (float3x3)World);"}};

constexpr Res kTransformPositionIn[] = {
    {"float3", "Position", "Position", "Local", nullptr, 1},
    {"float4x4", "World", "WorldMatrix", "", nullptr, 1},
};
constexpr Res kTransformPositionOut[] = {{"float4", "WorldPos", "Position", "World", nullptr, 1}};
constexpr Code kTransformPositionCode[] = {
    {kVP, kPlatforms, "    WorldPos = mul(float4(Position, 1.0), World);"}};

constexpr Res kWorldToTangentIn[] = {
    {"float3", "VectorIn", "", "World", nullptr, 1},
    {"float3", "WorldNormalIn", "Normal", "World", nullptr, 1},
    {"float3", "WorldBinormalIn", "Binormal", "World", nullptr, 1},
    {"float3", "WorldTangentIn", "Tangent", "World", nullptr, 1},
};
constexpr Res kWorldToTangentOut[] = {{"float3", "VectorOut", "", "Tangent", nullptr, 1}};
constexpr Code kWorldToTangentCode[] = {
    {kVP, kPlatforms,
     "    float3x3 toTangent = float3x3(WorldTangentIn, WorldBinormalIn, WorldNormalIn);\n"
     "    VectorOut = mul(toTangent, VectorIn);"}};

constexpr Res kSkinnedIn[] = {
    {"float3", "Position", "Position", "Local", nullptr, 1},
    {"int4", "BlendIndices", "BlendIndices", "", nullptr, 1},
    {"float4", "BlendWeights", "BlendWeight", "Local", nullptr, 1},
    {"float4x3", "Bones", "SkinBoneMatrix", "World", nullptr, 30},
    {"float4x4", "SkinToWorldTransform", "WorldMatrix", "", nullptr, 1},
};
constexpr Res kSkinnedOut[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"float4x4", "SkinBoneTransform", "WorldMatrix", "", nullptr, 1},
};
constexpr Code kSkinnedCode[] = {
    {kVP, kPlatforms,
     "    float lastWeight = 1.0 - BlendWeights[0] - BlendWeights[1] - BlendWeights[2];\n"
     "    float4x3 blended = Bones[BlendIndices[0]] * BlendWeights[0];\n"
     "    blended += Bones[BlendIndices[1]] * BlendWeights[1];\n"
     "    blended += Bones[BlendIndices[2]] * BlendWeights[2];\n"
     "    blended += Bones[BlendIndices[3]] * lastWeight;\n"
     "    SkinBoneTransform = float4x4(float4(blended[0], 0.0), float4(blended[1], 0.0),\n"
     "        float4(blended[2], 0.0), float4(blended[3], 1.0));\n"
     "    float3 skinned = mul(float4(Position, 1.0), blended);\n"
     "    WorldPos = mul(float4(skinned, 1.0), SkinToWorldTransform);"}};

constexpr Res kSkinnedNoIndicesIn[] = {
    {"float3", "Position", "Position", "Local", nullptr, 1},
    {"float4", "BlendWeights", "BlendWeight", "Local", nullptr, 1},
    {"float4x3", "Bones", "SkinBoneMatrix", "World", nullptr, 4},
    {"float4x4", "SkinToWorldTransform", "WorldMatrix", "", nullptr, 1},
};
constexpr Code kSkinnedNoIndicesCode[] = {
    {kVP, kPlatforms,
     "    float lastWeight = 1.0 - BlendWeights[0] - BlendWeights[1] - BlendWeights[2];\n"
     "    float4x3 blended = Bones[0] * BlendWeights[0];\n"
     "    blended += Bones[1] * BlendWeights[1];\n"
     "    blended += Bones[2] * BlendWeights[2];\n"
     "    blended += Bones[3] * lastWeight;\n"
     "    SkinBoneTransform = float4x4(float4(blended[0], 0.0), float4(blended[1], 0.0),\n"
     "        float4(blended[2], 0.0), float4(blended[3], 1.0));\n"
     "    float3 skinned = mul(float4(Position, 1.0), blended);\n"
     "    WorldPos = mul(float4(skinned, 1.0), SkinToWorldTransform);"}};

constexpr Res kProjectWorldToProjIn[] = {
    {"float4", "WorldPosition", "Position", "World", nullptr, 1},
    {"float4x4", "ViewProjection", "ViewProjMatrix", "", nullptr, 1},
};
constexpr Res kProjectWorldToProjOut[] = {{"float4", "ProjPos", "Position", "Proj", nullptr, 1}};
constexpr Code kProjectWorldToProjCode[] = {
    {kVP, kPlatforms, "    ProjPos = mul(WorldPosition, ViewProjection);"}};

constexpr Res kProjectViewIn[] = {
    {"float4", "WorldPosition", "Position", "World", nullptr, 1},
    {"float4x4", "ViewTransform", "ViewMatrix", "", nullptr, 1},
    {"float4x4", "ProjTransform", "ProjMatrix", "", nullptr, 1},
};
constexpr Res kProjectViewOut[] = {
    {"float4", "ViewPos", "Position", "View", nullptr, 1},
    {"float4", "ProjPos", "Position", "Proj", nullptr, 1},
};
constexpr Code kProjectViewCode[] = {{kVP, kPlatforms,
                                      "    ViewPos = mul(WorldPosition, ViewTransform);\n"
                                      "    ProjPos = mul(ViewPos, ProjTransform);"}};

// Spherical-harmonic lighting.

constexpr Res kSHIn[] = {
    {"float3", "WorldNormal", "Normal", "World", nullptr, 1},
    {"float3", "SHCoefficients", "SHCoefficients", "", nullptr, 9},
};
constexpr Res kSHOut[] = {{"float4", "DiffuseColorOut", "Color", "", nullptr, 1}};
constexpr Code kSHCode[] = {{kVP, kPlatforms,
                             "    float3 n = WorldNormal;\n"
                             "    float3 color = SHCoefficients[0];\n"
                             "    color += SHCoefficients[1] * n.x;\n"
                             "    color += SHCoefficients[2] * n.y;\n"
                             "    color += SHCoefficients[3] * n.z;\n"
                             "    color += SHCoefficients[4] * n.x * n.z;\n"
                             "    color += SHCoefficients[5] * n.y * n.z;\n"
                             "    color += SHCoefficients[6] * n.x * n.y;\n"
                             "    color += SHCoefficients[7] * (3.0 * n.z * n.z - 1.0);\n"
                             "    color += SHCoefficients[8] * (n.x * n.x - n.y * n.y);\n"
                             "    DiffuseColorOut = float4(color, 1.0);"}};

// Normal map, parallax and bump offset.

constexpr Res kNormalFromColorIn[] = {
    {"float4", "NormalMap", "Color", "", nullptr, 1},
    {"float3", "WorldNormalIn", "Normal", "World", nullptr, 1},
    {"float3", "WorldBinormalIn", "Binormal", "World", nullptr, 1},
    {"float3", "WorldTangentIn", "Tangent", "World", nullptr, 1},
    {"int", "NormalMapType", "NormalMapType", "", "(0)", 1},
};
constexpr Res kNormalFromColorOut[] = {{"float3", "WorldNormalOut", "Normal", "World", nullptr, 1}};
constexpr Code kNormalFromColorCode[] = {
    {kP, kPlatforms,
     "    NormalMap = NormalMap * 2.0 - 1.0;\n"
     "    if (NormalMapType == 1)\n"
     "    {\n"
     "        NormalMap.b = sqrt(1.0 - NormalMap.r * NormalMap.r - NormalMap.g * NormalMap.g);\n"
     "    }\n"
     "    else if (NormalMapType == 2)\n"
     "    {\n"
     "        NormalMap.rg = NormalMap.ag;\n"
     "        NormalMap.b = sqrt(1.0 - NormalMap.r * NormalMap.r - NormalMap.g * NormalMap.g);\n"
     "    }\n"
     "    WorldNormalOut = normalize(NormalMap.r * WorldTangentIn +\n"
     "        NormalMap.g * WorldBinormalIn + NormalMap.b * WorldNormalIn);"}};

constexpr Res kParallaxIn[] = {
    {"float2", "TexCoord", "TexCoord", "", nullptr, 1},
    {"float2", "Height", "Color", "", nullptr, 1},
    {"float", "OffsetScale", "ParallaxOffsetScale", "", "(0.05)", 1},
    {"float3", "TangentSpaceEyeVec", "ViewVector", "Tangent", "(1.0, 0.0, 0.0)", 1},
};
constexpr Res kParallaxOut[] = {{"float2", "ParallaxOffsetUV", "TexCoord", "", nullptr, 1}};
constexpr Code kParallaxCode[] = {
    {kP, kPlatforms,
     "    float2 offset = Height * OffsetScale - 0.5 * OffsetScale;\n"
     "    ParallaxOffsetUV = TexCoord + offset * TangentSpaceEyeVec.xy;"}};

constexpr Res kBumpIn[] = {
    {"float2", "DuDv", "Color", "", nullptr, 1},
    {"float4", "BumpMatrix", "BumpMatrix", "", "(1.0, 1.0, 1.0, 1.0)", 1},
};
constexpr Res kBumpOut[] = {{"float2", "BumpOffset", "UVSet", "", nullptr, 1}};
constexpr Code kBumpCode[] = {
    {kP, kPlatforms,
     "    BumpOffset.x = DuDv.x * BumpMatrix[0] + DuDv.y * BumpMatrix[2];\n"
     "    BumpOffset.y = DuDv.x * BumpMatrix[1] + DuDv.y * BumpMatrix[3];"}};

// Texture coordinates.

constexpr Res kOffset2In[] = {
    {"float2", "TexCoordIn", "TexCoord", "", nullptr, 1},
    {"float2", "TexCoordOffset", "TexCoord", "", nullptr, 1},
};
constexpr Res kOffset2Out[] = {{"float2", "TexCoordOut", "UVSet", "", nullptr, 1}};
constexpr Code kOffset2Code[] = {
    {kVP, kPlatforms, "    TexCoordOut = TexCoordIn + TexCoordOffset;"}};

constexpr Res kOffset3In[] = {
    {"float3", "TexCoordIn", "TexCoord", "", nullptr, 1},
    {"float2", "TexCoordOffset", "TexCoord", "", nullptr, 1},
};
constexpr Res kOffset3Out[] = {{"float3", "TexCoordOut", "UVSet", "", nullptr, 1}};
constexpr Res kOffset4In[] = {
    {"float4", "TexCoordIn", "TexCoord", "", nullptr, 1},
    {"float2", "TexCoordOffset", "TexCoord", "", nullptr, 1},
};
constexpr Res kOffset4Out[] = {{"float4", "TexCoordOut", "UVSet", "", nullptr, 1}};
constexpr Code kOffsetWideCode[] = {{kVP, kPlatforms,
                                     "    TexCoordOut = TexCoordIn;\n"
                                     "    TexCoordOut.xy = TexCoordIn.xy + TexCoordOffset;"}};

constexpr Res kTexTransformIn[] = {
    {"float2", "TexCoord", "TexCoord", "", nullptr, 1},
    {"float4x4", "TexTransform", "TexTransform", "", nullptr, 1},
};
constexpr Res kTexTransformOut[] = {{"float2", "TexCoordOut", "TexCoord", "", nullptr, 1}};
constexpr Code kTexTransformCode[] = {
    {kVP, kPlatforms,
     "    TexCoordOut = mul(float4(TexCoord.x, TexCoord.y, 0.0, 1.0), TexTransform).xy;"}};

constexpr Res kProjectTexIn[] = {
    {"float3", "TexCoord", "TexCoord", "", nullptr, 1},
    {"float4x4", "TexTransform", "TexTransform", "", nullptr, 1},
};
constexpr Res kProjectTexOut[] = {{"float4", "TexCoordOut", "TexCoord", "", nullptr, 1}};
constexpr Code kProjectTexCode[] = {
    {kVP, kPlatforms, "    TexCoordOut = mul(float4(TexCoord, 1.0), TexTransform);"}};

// Texture samples.

constexpr Res kSample2In[] = {
    {"float2", "TexCoord", "TexCoord", "", nullptr, 1},
    {"sampler2D", "Sampler", "Texture", "", nullptr, 1},
    {"bool", "Saturate", "", "", "(true)", 1},
};
constexpr Res kSampleRGBOut[] = {{"float3", "ColorOut", "Color", "", nullptr, 1}};
constexpr Res kSampleRGBAOut[] = {{"float4", "ColorOut", "Color", "", nullptr, 1}};
constexpr Code kSampleRGBCode[] = {{kP, kPlatforms,
                                    "    ColorOut = tex2D(Sampler, TexCoord).rgb;\n"
                                    "    if (Saturate)\n"
                                    "    {\n"
                                    "        ColorOut = saturate(ColorOut);\n"
                                    "    }"}};
constexpr Code kSampleRGBACode[] = {{kP, kPlatforms,
                                     "    ColorOut = tex2D(Sampler, TexCoord);\n"
                                     "    if (Saturate)\n"
                                     "    {\n"
                                     "        ColorOut = saturate(ColorOut);\n"
                                     "    }"}};
constexpr Res kSampleProjectIn[] = {
    {"float3", "TexCoord", "TexCoord", "", nullptr, 1},
    {"sampler2D", "Sampler", "Texture", "", nullptr, 1},
    {"bool", "Saturate", "", "", "(true)", 1},
};
constexpr Code kSampleProjectCode[] = {{kP, kPlatforms,
                                        "    ColorOut = tex2Dproj(Sampler, TexCoord.xyzz).rgb;\n"
                                        "    if (Saturate)\n"
                                        "    {\n"
                                        "        ColorOut = saturate(ColorOut);\n"
                                        "    }"}};
constexpr Res kSampleCubeIn[] = {
    {"float3", "TexCoord", "TexCoord", "", nullptr, 1},
    {"samplerCUBE", "Sampler", "Texture", "", nullptr, 1},
    {"bool", "Saturate", "", "", "(true)", 1},
};
constexpr Code kSampleCubeCode[] = {{kP, kPlatforms,
                                     "    ColorOut = texCUBE(Sampler, TexCoord).rgb;\n"
                                     "    if (Saturate)\n"
                                     "    {\n"
                                     "        ColorOut = saturate(ColorOut);\n"
                                     "    }"}};

// Fog factor, reflection, view vector and clipping.

constexpr Res kFogIn[] = {
    {"int", "FogType", "FogType", "", nullptr, 1},
    {"float", "FogDensity", "FogDensity", "", "(1.0)", 1},
    {"float4", "ViewPosition", "Position", "View", nullptr, 1},
    {"bool", "FogRange", "FogRange", "", "(false)", 1},
    {"float2", "FogStartEnd", "FogStartEnd", "", "(0.0, 1.0)", 1},
};
constexpr Res kFogOut[] = {{"float", "FogOut", "Fog", "", nullptr, 1}};
constexpr Code kFogCode[] = {
    {kVP, kPlatforms,
     "    float d = ViewPosition.z;\n"
     "    if (FogRange)\n"
     "    {\n"
     "        d = length(ViewPosition);\n"
     "    }\n"
     "    FogOut = 1.0;\n"
     "    if (FogType == 1)\n"
     "    {\n"
     "        FogOut = 1.0 / exp(d * FogDensity);\n"
     "    }\n"
     "    else if (FogType == 2)\n"
     "    {\n"
     "        FogOut = 1.0 / exp((d * FogDensity) * (d * FogDensity));\n"
     "    }\n"
     "    else if (FogType == 3)\n"
     "    {\n"
     "        FogOut = saturate((FogStartEnd.y - d) / (FogStartEnd.y - FogStartEnd.x));\n"
     "    }"}};

constexpr Res kReflectIn[] = {
    {"float3", "WorldNrm", "Normal", "World", nullptr, 1},
    {"float3", "WorldViewVector", "ViewVector", "World", nullptr, 1},
    {"bool", "NormalizeNormal", "NormalizeNormal", "", "(true)", 1},
};
constexpr Res kReflectOut[] = {{"float3", "WorldReflect", "", "", nullptr, 1}};
constexpr Code kReflectCode[] = {{kVP, kPlatforms,
                                  "    float3 n = WorldNrm;\n"
                                  "    if (NormalizeNormal)\n"
                                  "    {\n"
                                  "        n = normalize(n);\n"
                                  "    }\n"
                                  "    WorldReflect = reflect(-WorldViewVector, n);"}};

constexpr Res kViewVectorIn[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"float3", "CameraPos", "CameraPosition", "World", "(0.0, 0.0, 0.0)", 1},
};
constexpr Res kViewVectorOut[] = {{"float3", "WorldViewVector", "ViewVector", "World", nullptr, 1}};
constexpr Code kViewVectorCode[] = {
    {kVP, kPlatforms, "    WorldViewVector = CameraPos - WorldPos.xyz;"}};

constexpr Res kClipIn[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"float4", "WorldClipPlane", "ClippingPlane", "World", "(1.0, 0.0, 0.0, 0.0)", 1},
    {"bool", "InvertClip", "InvertClip", "", "(false)", 1},
};
constexpr Res kClipOut[] = {{"float", "Scalar", "Scale", "World", nullptr, 1}};
constexpr Code kClipCode[] = {
    {kVP, kPlatforms,
     "    float distance = dot(WorldClipPlane.xyz, WorldPos.xyz) - WorldClipPlane.w;\n"
     "    bool above = distance > 0.0;\n"
     "    if (InvertClip)\n"
     "    {\n"
     "        above = !above;\n"
     "    }\n"
     "    Scalar = above ? 1.0 : 0.0;"}};

const NiFragmentRow kRows[] = {
    {"TransformNormal", kVertexPixel,
     "This fragment is responsible for applying the world transform to the\n"
     "normal. The result is not normalized.",
     kTransformNormalIn, kTransformNormalOut, kTransformNormalCode},
    {"TransformNBT", kVertexPixel,
     "This fragment is responsible for applying the world transform to the\n"
     "normal, binormal and tangent. None is normalized.",
     kTransformNBTIn, kTransformNBTOut, kTransformNBTCode},
    {"TransformPosition", kVertexPixel,
     "This fragment is responsible for applying the world transform to the\n"
     "position.",
     kTransformPositionIn, kTransformPositionOut, kTransformPositionCode},
    {"WorldToTangent", kVertexPixel,
     "This fragment is responsible for taking a world-space vector into\n"
     "tangent space.",
     kWorldToTangentIn, kWorldToTangentOut, kWorldToTangentCode},
    {"TransformSkinnedPosition", kVertexPixel,
     "This fragment is responsible for blending the bone matrices a vertex\n"
     "names and applying them and the skin-to-world transform to the position.",
     kSkinnedIn, kSkinnedOut, kSkinnedCode},
    {"TransformSkinnedPositionNoIndices", kVertexPixel,
     "This fragment is responsible for blending the first four bone matrices\n"
     "and applying them and the skin-to-world transform to the position.",
     kSkinnedNoIndicesIn, kSkinnedOut, kSkinnedNoIndicesCode},
    {"ProjectPositionWorldToProj", kVertexPixel,
     "This fragment is responsible for applying the view-projection matrix\n"
     "to the world position.",
     kProjectWorldToProjIn, kProjectWorldToProjOut, kProjectWorldToProjCode},
    {"ProjectPositionWorldToViewToProj", kVertexPixel,
     "This fragment is responsible for applying the view and then the\n"
     "projection matrix to the world position.",
     kProjectViewIn, kProjectViewOut, kProjectViewCode},
    {"9thOrderSphericalHarmonicLighting", kVertexPixel,
     "This fragment is responsible for computing the diffuse colour from nine\n"
     "spherical-harmonic coefficients.",
     kSHIn, kSHOut, kSHCode},
    {"CalculateNormalFromColor", kPixel,
     "This fragment is responsible for turning a normal-map colour into a\n"
     "normalized world-space normal.",
     kNormalFromColorIn, kNormalFromColorOut, kNormalFromColorCode},
    {"CalculateParallaxOffset", kPixel,
     "This fragment is responsible for offsetting the texture coordinates by\n"
     "the height map along the tangent-space eye vector.",
     kParallaxIn, kParallaxOut, kParallaxCode},
    {"CalculateBumpOffset", kPixel,
     "This fragment is responsible for turning a bump map's du/dv values into\n"
     "a texture-coordinate offset through the bump matrix.",
     kBumpIn, kBumpOut, kBumpCode},
    {"OffsetUVFloat2", kVertexPixel,
     "This fragment is responsible for offsetting a two-component texture\n"
     "coordinate.",
     kOffset2In, kOffset2Out, kOffset2Code},
    {"OffsetUVFloat3", kVertexPixel,
     "This fragment is responsible for offsetting the first two components of\n"
     "a three-component texture coordinate.",
     kOffset3In, kOffset3Out, kOffsetWideCode},
    {"OffsetUVFloat4", kVertexPixel,
     "This fragment is responsible for offsetting the first two components of\n"
     "a four-component texture coordinate.",
     kOffset4In, kOffset4Out, kOffsetWideCode},
    {"TexTransformApply", kVertexPixel,
     "This fragment is responsible for applying a texture transform to a\n"
     "texture coordinate.",
     kTexTransformIn, kTexTransformOut, kTexTransformCode},
    {"ProjectTextureCoordinates", kVertexPixel,
     "This fragment is responsible for applying a projection to a texture\n"
     "coordinate.",
     kProjectTexIn, kProjectTexOut, kProjectTexCode},
    {"TextureRGBSample", kPixel,
     "This fragment is responsible for sampling the colour of a texture.", kSample2In,
     kSampleRGBOut, kSampleRGBCode},
    {"TextureRGBASample", kPixel,
     "This fragment is responsible for sampling the colour and alpha of a\n"
     "texture.",
     kSample2In, kSampleRGBAOut, kSampleRGBACode},
    {"TextureRGBProjectSample", kPixel,
     "This fragment is responsible for sampling the colour of a projected\n"
     "texture.",
     kSampleProjectIn, kSampleRGBOut, kSampleProjectCode},
    {"TextureRGBCubeSample", kPixel,
     "This fragment is responsible for sampling the colour of a cube map.", kSampleCubeIn,
     kSampleRGBOut, kSampleCubeCode},
    {"CalculateFog", kVertexPixel,
     "This fragment is responsible for the share of the unfogged colour that\n"
     "remains at the view position (1 is no fog).",
     kFogIn, kFogOut, kFogCode},
    {"WorldReflect", kVertexPixel,
     "This fragment is responsible for reflecting the view vector about the\n"
     "world normal.",
     kReflectIn, kReflectOut, kReflectCode},
    {"CalculateViewVector", kVertexPixel,
     "This fragment is responsible for the world-space vector from the\n"
     "position to the camera. It is not normalized.",
     kViewVectorIn, kViewVectorOut, kViewVectorCode},
    {"ClippingPlaneTest", kVertexPixel,
     "This fragment is responsible for telling whether the position lies\n"
     "above the clipping plane (1) or not (0).",
     kClipIn, kClipOut, kClipCode},
};

void AddResources(NiMaterialFragmentNode* node, std::span<const NiFragmentResourceRow> rows,
                  bool inputs) {
  for (const NiFragmentResourceRow& row : rows) {
    NiMaterialResource* r = new NiMaterialResource;
    r->SetType(row.type);
    r->SetSemantic(row.semantic);
    r->SetLabel(row.label);
    r->SetVariable(row.variable);
    if (row.defaultValue) r->SetDefaultValue(row.defaultValue);
    r->SetCount(row.count);
    if (inputs)
      node->AddInputResource(r);
    else
      node->AddOutputResource(r);
  }
}

}  // namespace

std::span<const NiFragmentRow> GetStandardMaterialFragmentRows() { return kRows; }

NiMaterialFragmentNode* CreateFragmentFromRow(const NiFragmentRow& row) {
  NiMaterialFragmentNode* node = new NiMaterialFragmentNode;
  node->SetType(row.type);
  node->SetName(row.name);
  node->SetDescription(row.description);
  AddResources(node, row.inputs, true);
  AddResources(node, row.outputs, false);
  for (const NiFragmentCodeRow& code : row.blocks) {
    NiFragmentCodeBlock* block = new NiFragmentCodeBlock;
    block->SetLanguage(kStandardFragmentLanguage);
    block->SetPlatform(code.platform);
    block->SetTarget(code.target);
    block->SetText(code.text);
    node->AddCodeBlock(block);
  }
  return node;
}

NiMaterialNodeLibrary* CreateStandardMaterialNodeLibrary() {
  NiMaterialNodeLibrary* library = new NiMaterialNodeLibrary(kStandardMaterialLibraryVersion);
  for (const NiFragmentRow& row : kRows) library->AddNode(CreateFragmentFromRow(row));
  return library;
}
