/*
 * Holds the standard material's shader fragments as constant tables and turns them into library
 * nodes. Each fragment is a row of kRows that refers to arrays of inputs, outputs (possibly none)
 * and code blocks, whose shader text uses the resources by variable name.
 * CreateStandardMaterialNodeLibrary walks kRows in order, CreateFragmentFromRow builds one node
 * per row, and AddResources fills in the inputs first and the outputs second. The tables are never
 * written, so every call yields an independent library, and changing a fragment means changing its
 * rows and its text together.
 */
#include "engine/material/ni_standard_material_library.h"

namespace {

// A slash-separated list that CreateFragmentFromRow hands to SetPlatform unchanged. The code
// blocks here use it except for the ps_2_0 blocks of the two percentage-closer readers, which name
// DX9 alone and leave the higher pixel targets to a second block.
constexpr const char* kPlatforms = "D3D10/DX9/Xenon/PS3";
// Vertex and pixel programs; pixel programs only.
constexpr const char* kVP = "vs_1_1/ps_2_0/vs_4_0/ps_4_0";
// Text that calls clip, tex2D, tex2Dproj or texCUBE needs a pixel-only list such as this one: clip
// exists in pixel programs alone, and the vs_1_1 target in kVP has no texture sampling.
constexpr const char* kP = "ps_2_0/ps_4_0";
// The fragment types, passed to SetType as plain text. kVertexPixel and kPixelVertex name the same
// two stages in opposite order, so code that compares these strings has to accept both spellings.
constexpr const char* kVertexPixel = "Vertex/Pixel";
constexpr const char* kPixel = "Pixel";
constexpr const char* kPixelVertex = "Pixel/Vertex";

using Res = NiFragmentResourceRow;
using Code = NiFragmentCodeRow;

// Position and normal transforms.

constexpr Res kTransformNormalIn[] = {
    {"float3", "Normal", "Normal", "Local", nullptr, 1},
    {"float4x4", "World", "WorldMatrix", "", nullptr, 1},
};
// The columns of a resource row are type, variable, semantic, label, default text and element
// count. The variable must be spelled exactly as in the code text, because the text declares none
// of its inputs or outputs itself; renaming one side alone leaves an undeclared name in the
// shader.
constexpr Res kTransformNormalOut[] = {{"float3", "WorldNrm", "Normal", "World", nullptr, 1}};
// Vectors are rows multiplied from the left, so the translation sits in the fourth row of World
// and the float3x3 cast drops it. A world matrix that only moves by (5, 0, 0) leaves the normal
// (0, 0, 1) as it is, while a uniform scale of 2 gives it length 2.
constexpr Code kTransformNormalCode[] = {
    {kVP, kPlatforms, "    WorldNrm = mul(Normal, (float3x3)World);"}};

// The same semantics and labels as TransformNormal, with binormal and tangent added. It is meant
// for geometry that carries the whole local frame, since none of the four inputs has a default.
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
// The three vectors go through the same 3x3 part, so they remain one consistent frame.
// WorldToTangent and CalculateNormalFromColor take world-space vectors under these same semantics
// and labels.
constexpr Code kTransformNBTCode[] = {{kVP, kPlatforms,
                                       "    WorldNrm = mul(Normal, (float3x3)World);\n"
                                       "    WorldBinormal = mul(Binormal, (float3x3)World);\n"
                                       "    WorldTangent = mul(Tangent, (float3x3)World);"}};

constexpr Res kTransformPositionIn[] = {
    {"float3", "Position", "Position", "Local", nullptr, 1},
    {"float4x4", "World", "WorldMatrix", "", nullptr, 1},
};
// The world position is a float4 although the local one is a float3: the projection fragments
// multiply it by a 4x4 matrix and need the w component.
constexpr Res kTransformPositionOut[] = {{"float4", "WorldPos", "Position", "World", nullptr, 1}};
// Setting w to 1 lets the translation row take effect, which the normal transforms avoid. With a
// matrix that only moves by (10, 0, 0), the position (1, 2, 3) becomes (11, 2, 3, 1).
constexpr Code kTransformPositionCode[] = {
    {kVP, kPlatforms, "    WorldPos = mul(float4(Position, 1.0), World);"}};

constexpr Res kWorldToTangentIn[] = {
    {"float3", "VectorIn", "", "World", nullptr, 1},
    {"float3", "WorldNormalIn", "Normal", "World", nullptr, 1},
    {"float3", "WorldBinormalIn", "Binormal", "World", nullptr, 1},
    {"float3", "WorldTangentIn", "Tangent", "World", nullptr, 1},
};
// The semantic is empty on both the input and the output because any world-space vector can be
// converted, for example a view vector. Only the label changes, from World to Tangent.
constexpr Res kWorldToTangentOut[] = {{"float3", "VectorOut", "", "Tangent", nullptr, 1}};
// The frame vectors are the rows of the matrix and the vector stands on the right, so each result
// component is a dot product: x with the tangent, y with the binormal, z with the normal. A vector
// equal to a unit normal comes out as (0, 0, 1). This is a true change of basis only if the three
// are perpendicular and of unit length, as nothing is normalized here.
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
// The skinned-position fragments share these outputs, so a graph can wire either one the same way.
// SkinBoneTransform carries the semantic WorldMatrix, which is also what the normal transforms ask
// for as their matrix input. It contains the blended bones alone; SkinToWorldTransform is applied
// only to WorldPos.
constexpr Res kSkinnedOut[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"float4x4", "SkinBoneTransform", "WorldMatrix", "", nullptr, 1},
};
// The fourth weight is computed, not read, so the weights add up to 1 whatever BlendWeights[3]
// contains: 0.5, 0.25 and 0.125 leave 0.125. Each blend index must be below 30, the size of Bones.
// The blended float4x3 is widened with a last column of 0, 0, 0, 1 so that it can serve as a 4x4
// matrix. The position passes through the bones first and through SkinToWorldTransform second;
// swapping the two would apply the bones in the wrong space.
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

// Without BlendIndices the bones are fixed, so the array has 4 entries where the indexed version
// has 30. Whoever fills Bones has to put the bones in the order of the vertex weights.
constexpr Res kSkinnedNoIndicesIn[] = {
    {"float3", "Position", "Position", "Local", nullptr, 1},
    {"float4", "BlendWeights", "BlendWeight", "Local", nullptr, 1},
    {"float4x3", "Bones", "SkinBoneMatrix", "World", nullptr, 4},
    {"float4x4", "SkinToWorldTransform", "WorldMatrix", "", nullptr, 1},
};
// Bone n goes with weight n, and the fourth weight is again the remainder of the other three.
// Apart from the indexing, the text matches TransformSkinnedPosition, so a change to the blending
// or to the matrix layout belongs in both.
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
// The label Proj tells this position apart from the World and View ones, which share the semantic
// Position.
constexpr Res kProjectWorldToProjOut[] = {{"float4", "ProjPos", "Position", "Proj", nullptr, 1}};
// One multiplication by the combined matrix is enough when nothing needs the position in view
// space. A graph that also wants fog needs ProjectPositionWorldToViewToProj, because CalculateFog
// reads a Position labelled View.
constexpr Code kProjectWorldToProjCode[] = {
    {kVP, kPlatforms, "    ProjPos = mul(WorldPosition, ViewProjection);"}};

constexpr Res kProjectViewIn[] = {
    {"float4", "WorldPosition", "Position", "World", nullptr, 1},
    {"float4x4", "ViewTransform", "ViewMatrix", "", nullptr, 1},
    {"float4x4", "ProjTransform", "ProjMatrix", "", nullptr, 1},
};
// Both stages of the transform are exposed, so the view position comes at no further cost once
// this fragment is in the graph.
constexpr Res kProjectViewOut[] = {
    {"float4", "ViewPos", "Position", "View", nullptr, 1},
    {"float4", "ProjPos", "Position", "Proj", nullptr, 1},
};
// The order matters: ProjPos is computed from ViewPos, so the first line must stay first. The
// result equals that of ProjectPositionWorldToProj when ViewProjection is the product of these two
// matrices in the same order.
constexpr Code kProjectViewCode[] = {{kVP, kPlatforms,
                                      "    ViewPos = mul(WorldPosition, ViewTransform);\n"
                                      "    ProjPos = mul(ViewPos, ProjTransform);"}};

// Spherical-harmonic lighting.

constexpr Res kSHIn[] = {
    {"float3", "WorldNormal", "Normal", "World", nullptr, 1},
    {"float3", "SHCoefficients", "SHCoefficients", "", nullptr, 9},
};
// The colour leaves as a float4 with alpha 1, so it can stand in where a colour with opacity is
// expected.
constexpr Res kSHOut[] = {{"float4", "DiffuseColorOut", "Color", "", nullptr, 1}};
// The coefficients go with the terms 1, x, y, z, xz, yz, xy, 3z²-1 and x²-y², in that order, and
// whoever fills the array must keep to it. No basis constants appear in the text, so they have to
// be multiplied into the coefficients beforehand. For the normal (0, 0, 1) the sum is c0 + c3 +
// 2·c7, and for (1, 0, 0) it is c0 + c1 - c7 + c8. The normal should have unit length, and the
// result is not clamped.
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
// The output has the semantic and label of the interpolated normal it replaces, so it fits the
// lighting fragments' normal input.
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
// The result is a complete texture coordinate, not an offset, and can replace TexCoord in the
// samples that follow.
constexpr Res kParallaxOut[] = {{"float2", "ParallaxOffsetUV", "TexCoord", "", nullptr, 1}};
// Subtracting half the scale centres the shift: with the default scale of 0.05 a height of 1 gives
// 0.025, 0.5 gives 0 and 0 gives -0.025. That amount is multiplied by the x and y of the eye
// vector, so looking straight along the normal, where both are 0, moves nothing. The eye vector
// must be in tangent space and is used at the length it arrives with.
constexpr Code kParallaxCode[] = {
    {kP, kPlatforms,
     "    float2 offset = Height * OffsetScale - 0.5 * OffsetScale;\n"
     "    ParallaxOffsetUV = TexCoord + offset * TangentSpaceEyeVec.xy;"}};

constexpr Res kBumpIn[] = {
    {"float2", "DuDv", "Color", "", nullptr, 1},
    {"float4", "BumpMatrix", "BumpMatrix", "", "(1.0, 1.0, 1.0, 1.0)", 1},
};
// An offset and not a coordinate: it has to be added to one, as the OffsetUV fragments do with
// their TexCoordOffset input.
constexpr Res kBumpOut[] = {{"float2", "BumpOffset", "UVSet", "", nullptr, 1}};
// BumpMatrix is a 2x2 matrix stored row by row in a float4, with the du/dv pair as a row vector on
// its left. With (2, 0, 0, 3) the pair (0.1, 0.2) gives the offset (0.2, 0.6). The default of four
// ones is not an identity: it puts du + dv into both components. The values are used as sampled,
// without being spread to -1 to 1.
constexpr Code kBumpCode[] = {
    {kP, kPlatforms,
     "    BumpOffset.x = DuDv.x * BumpMatrix[0] + DuDv.y * BumpMatrix[2];\n"
     "    BumpOffset.y = DuDv.x * BumpMatrix[1] + DuDv.y * BumpMatrix[3];"}};

// Texture coordinates.

constexpr Res kOffset2In[] = {
    {"float2", "TexCoordIn", "TexCoord", "", nullptr, 1},
    {"float2", "TexCoordOffset", "TexCoord", "", nullptr, 1},
};
// The variants for two, three and four components differ in their rows because a resource row
// fixes one type. The offset is a float2 in each of them.
constexpr Res kOffset2Out[] = {{"float2", "TexCoordOut", "UVSet", "", nullptr, 1}};
// Plain addition suits the two-component case only; adding a float2 to a wider coordinate would
// cut the coordinate down to two components, so the wider variants use kOffsetWideCode.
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
// Shared by the float3 and float4 variants, as the text never mentions the width. The whole
// coordinate is copied first so that z and w survive, and then x and y are overwritten: (0.2, 0.3,
// 4) with the offset (0.1, 0.1) gives (0.3, 0.4, 4). Reversing the two lines would lose the
// offset.
constexpr Code kOffsetWideCode[] = {{kVP, kPlatforms,
                                     "    TexCoordOut = TexCoordIn;\n"
                                     "    TexCoordOut.xy = TexCoordIn.xy + TexCoordOffset;"}};

constexpr Res kTexTransformIn[] = {
    {"float2", "TexCoord", "TexCoord", "", nullptr, 1},
    {"float4x4", "TexTransform", "TexTransform", "", nullptr, 1},
};
// The semantic is the same on both sides, so a transformed coordinate can go wherever a plain one
// is accepted.
constexpr Res kTexTransformOut[] = {{"float2", "TexCoordOut", "TexCoord", "", nullptr, 1}};
// The coordinate is extended to (x, y, 0, 1), so the translation is read from the fourth row of
// TexTransform and the third row has no effect. A matrix that moves by (0.5, 0) turns (0.25, 0.25)
// into (0.75, 0.25). No division by w follows, so a perspective matrix needs
// ProjectTextureCoordinates instead.
constexpr Code kTexTransformCode[] = {
    {kVP, kPlatforms,
     "    TexCoordOut = mul(float4(TexCoord.x, TexCoord.y, 0.0, 1.0), TexTransform).xy;"}};

constexpr Res kProjectTexIn[] = {
    {"float3", "TexCoord", "TexCoord", "", nullptr, 1},
    {"float4x4", "TexTransform", "TexTransform", "", nullptr, 1},
};
// All four components are kept, unlike in TexTransformApply, so that a perspective division can
// still be done when the texture is sampled.
constexpr Res kProjectTexOut[] = {{"float4", "TexCoordOut", "TexCoord", "", nullptr, 1}};
// The input is a float3, which lets a position, a normal or a reflection vector serve as the
// coordinate. With w set to 1 the translation of the matrix applies to it.
constexpr Code kProjectTexCode[] = {
    {kVP, kPlatforms, "    TexCoordOut = mul(float4(TexCoord, 1.0), TexTransform);"}};

// Texture samples.

constexpr Res kSample2In[] = {
    {"float2", "TexCoord", "TexCoord", "", nullptr, 1},
    {"sampler2D", "Sampler", "Texture", "", nullptr, 1},
    {"bool", "Saturate", "", "", "(true)", 1},
};
// Shared by the flat, projected and cube RGB samples, which makes them interchangeable as far as
// the fragments after them are concerned.
constexpr Res kSampleRGBOut[] = {{"float3", "ColorOut", "Color", "", nullptr, 1}};
// A separate row because the colour keeps its alpha; SplitColorAndOpacity takes a float4 of this
// semantic apart again.
constexpr Res kSampleRGBAOut[] = {{"float4", "ColorOut", "Color", "", nullptr, 1}};
// Saturate defaults to true, which limits the sample to 0 to 1. That changes nothing for ordinary
// 8-bit textures but cuts off values above 1 from a floating-point one, so such a texture needs
// Saturate set to false.
constexpr Code kSampleRGBCode[] = {{kP, kPlatforms,
                                    "    ColorOut = tex2D(Sampler, TexCoord).rgb;\n"
                                    "    if (Saturate)\n"
                                    "    {\n"
                                    "        ColorOut = saturate(ColorOut);\n"
                                    "    }"}};
// The same steps as the RGB sample without the .rgb swizzle, so the clamp covers alpha as well.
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
// tex2Dproj divides by the fourth component, and the swizzle xyzz puts z there: the coordinate (2,
// 1, 4) samples at (0.5, 0.25). The divisor therefore has to arrive in z and not in w, and a z of
// 1 makes this an ordinary sample.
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
// The coordinate is a direction from the cube's centre, and its length has no influence on which
// texel is read, so an unnormalized reflection vector will do.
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
// The semantic Fog is the one ApplyFog gives to its FogAmount input, where the value is used as
// the weight of the unfogged colour.
constexpr Res kFogOut[] = {{"float", "FogOut", "Fog", "", nullptr, 1}};
// FogRange chooses between depth along the view axis and a measured length for d. Type 1 falls off
// exponentially, type 2 with the square of d times the density, type 3 linearly; for other types
// the factor stays 1. With a density of 0.01 and d of 100, types 1 and 2 both give 1/e, about
// 0.37. With a start of 10, an end of 50 and d of 30, type 3 gives 20/40 = 0.5. Type 3 needs an
// end different from the start, as their difference is the divisor.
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
// The result has neither semantic nor label, so whoever wires it has to pick this output by its
// variable name or position.
constexpr Res kReflectOut[] = {{"float3", "WorldReflect", "", "", nullptr, 1}};
// reflect expects a vector travelling towards the surface, while the view vector points from the
// surface to the camera, hence the minus sign. The normal must have unit length for the formula to
// hold; NormalizeNormal can be turned off when it already has. The result is as long as the view
// vector was.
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
// The difference points from the surface to the camera, which is the direction that WorldReflect
// and Light expect. A camera at (0, 0, 10) and a position of (0, 0, 4) give (0, 0, 6).
constexpr Code kViewVectorCode[] = {
    {kVP, kPlatforms, "    WorldViewVector = CameraPos - WorldPos.xyz;"}};

constexpr Res kClipIn[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"float4", "WorldClipPlane", "ClippingPlane", "World", "(1.0, 0.0, 0.0, 0.0)", 1},
    {"bool", "InvertClip", "InvertClip", "", "(false)", 1},
};
// The answer is a float and not a bool, so it can be multiplied into other values or interpolated.
constexpr Res kClipOut[] = {{"float", "Scalar", "Scale", "World", nullptr, 1}};
// The plane is given as normal and distance, with the distance subtracted: for (0, 0, 1, 5) a
// point at z = 7 lies 2 above and gives 1. A point exactly on the plane does not count as above,
// so it gives 0, or 1 with InvertClip. A plane stored with the opposite sign for its distance
// would test the wrong half of space.
constexpr Code kClipCode[] = {
    {kVP, kPlatforms,
     "    float distance = dot(WorldClipPlane.xyz, WorldPos.xyz) - WorldClipPlane.w;\n"
     "    bool above = distance > 0.0;\n"
     "    if (InvertClip)\n"
     "    {\n"
     "        above = !above;\n"
     "    }\n"
     "    Scalar = above ? 1.0 : 0.0;"}};

// Lighting, shading, colour composition, arithmetic and shadow-map readers.

constexpr Res kLightIn[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"float3", "WorldNrm", "Normal", "World", nullptr, 1},
    {"int", "LightType", "LightType", "", "(0)", 1},
    {"bool", "SpecularEnable", "Specularity", "", "(false)", 1},
    {"float", "Shadow", "Shadow", "", "(1.0)", 1},
    {"float3", "WorldViewVector", "ViewVector", "World", "(0.0, 0.0, 0.0)", 1},
    {"float4", "LightPos", "LightPos", "World", "(0.0, 0.0, 0.0, 0.0)", 1},
    {"float3", "LightAmbient", "LightAmbient", "", "(1.0, 1.0, 1.0)", 1},
    {"float3", "LightDiffuse", "LightDiffuse", "", "(1.0, 1.0, 1.0)", 1},
    {"float3", "LightSpecular", "LightSpecular", "", "(1.0, 1.0, 1.0)", 1},
    {"float3", "LightAttenuation", "LightAttenuation", "", "(0.0, 1.0, 0.0)", 1},
    {"float3", "LightSpotAttenuation", "LightSpotAttenuation", "", "(-1.0, -1.0, 0.0)", 1},
    {"float3", "LightDirection", "LightDirection", "", "(1.0, 0.0, 0.0)", 1},
    {"float4", "SpecularPower", "Color", "Specular", "(1.0, 1.0, 1.0, 1.0)", 1},
    {"float3", "AmbientAccum", "Color", "Ambient", "(0.0, 0.0, 0.0)", 1},
    {"float3", "DiffuseAccum", "Color", "Diffuse", "(0.0, 0.0, 0.0)", 1},
    {"float3", "SpecularAccum", "Color", "Specular", "(0.0, 0.0, 0.0)", 1}};
// The sums are passed from light to light: each fragment's outputs have the semantics and labels
// of the next one's accumulator inputs, whose defaults are zero for the first light. Specular uses
// the half vector between the light and view directions, so WorldViewVector must have unit length.
// A dot product of 0.9 with a power of 10 gives about 0.35. Only SpecularPower.x is read. Without
// SpecularEnable the specular sum passes through unchanged.
constexpr Res kLightOut[] = {{"float3", "AmbientAccumOut", "Color", "Ambient", nullptr, 1},
                             {"float3", "DiffuseAccumOut", "Color", "Diffuse", nullptr, 1},
                             {"float3", "SpecularAccumOut", "Color", "Specular", nullptr, 1}};
// LightType 0 is directional, 1 a point light and 2 a spot. Type 0 has no distance, so Attenuate
// is just Shadow. Otherwise Shadow is divided by the polynomial, but by no less than 1: with (0,
// 1, 0) a distance of 4 gives a quarter and 0.5 gives full strength. A spot fades from the cosine
// in LightSpotAttenuation.x to the one in y, so 0.9 and 0.7 at a cosine of 0.8 give 0.5, then
// raised to z. Shadow and falloff dim the ambient part too. WorldNrm is expected to have unit
// length.
constexpr Code kLightCode[] = {
    {kVP, kPlatforms,
     "    float3 LightVector = -LightDirection;\n"
     "    float Distance = 0.0;\n"
     "    float DistanceSquared = 0.0;\n"
     "    if (LightType != 0)\n"
     "    {\n"
     "        LightVector = LightPos.xyz - WorldPos.xyz;\n"
     "        DistanceSquared = dot(LightVector, LightVector);\n"
     "        Distance = length(LightVector);\n"
     "        LightVector = normalize(LightVector);\n"
     "    }\n"
     "    float NdotL = dot(LightVector, WorldNrm);\n"
     "    float Intensity = max(0.0, NdotL);\n"
     "    float Attenuate = Shadow;\n"
     "    if (LightType != 0)\n"
     "    {\n"
     "        // A sum below 1 would brighten the light.\n"
     "        Attenuate = Shadow / max(1.0, LightAttenuation.x + LightAttenuation.y * Distance +\n"
     "            LightAttenuation.z * DistanceSquared);\n"
     "        if (LightType == 2)\n"
     "        {\n"
     "            float Spot = dot(-LightVector, LightDirection);\n"
     "            Spot = saturate((Spot - LightSpotAttenuation.y) /\n"
     "                (LightSpotAttenuation.x - LightSpotAttenuation.y));\n"
     "            Attenuate *= pow(Spot, LightSpotAttenuation.z);\n"
     "        }\n"
     "    }\n"
     "    DiffuseAccumOut = DiffuseAccum + LightDiffuse * Intensity * Attenuate;\n"
     "    AmbientAccumOut = AmbientAccum + LightAmbient * Attenuate;\n"
     "    SpecularAccumOut = SpecularAccum;\n"
     "    if (SpecularEnable)\n"
     "    {\n"
     "        // A multiplier, not a branch: compilers mistranslate the branch.\n"
     "        float Gate = NdotL > 0.0 ? 1.0 : 0.0;\n"
     "        float3 Half = normalize(LightVector + WorldViewVector);\n"
     "        SpecularAccumOut += pow(max(0.0, dot(WorldNrm, Half)), SpecularPower.x) * Attenuate "
     "*\n"
     "            Gate * LightSpecular;\n"
     "    }"}};
constexpr Res kApplyFogIn[] = {{"float3", "UnfoggedColor", "Color", "", "(0.0, 0.0, 0.0)", 1},
                               {"float3", "FogColor", "Color", "", "(0.0, 0.0, 0.0)", 1},
                               {"float", "FogAmount", "Fog", "", "(1.0)", 1}};
// The fogged colour has the same semantic as the unfogged one, so fog can be added to a graph or
// left out without changing what follows.
constexpr Res kApplyFogOut[] = {{"float3", "FoggedColor", "Color", "", nullptr, 1}};
// The fog colour comes first in the lerp, so FogAmount is the share of the original that remains,
// matching what CalculateFog returns. At 0.25 the result is a quarter of the colour and three
// quarters of the fog. Swapping the first two arguments would turn the fog inside out.
constexpr Code kApplyFogCode[] = {
    {kVP, kPlatforms, "    FoggedColor = lerp(FogColor, UnfoggedColor, FogAmount);"}};
constexpr Res kApplyAlphaTestIn[] = {
    {"float", "AlphaTestValue", "Alpha", "", "(1.0)", 1},
    {"float3", "AlphaTestFunction", "Function", "", "(0.0, 0.0, 0.0)", 1},
    {"float", "AlphaTestRef", "", "", "(0.0)", 1}};
// clip discards when its argument is negative, so each component of the function forbids one
// outcome: x = 1 rejects values above the reference, y = 1 values below it, z = 1 values equal to
// it. Thus (1, 0, 0) is less-or-equal, (1, 0, 1) less, (0, 1, 1) greater, (1, 1, 0) equal, (0, 0,
// 1) not equal and (1, 1, 1) never. The default of zeros keeps every pixel. With a reference of
// 0.5 and (0, 1, 0), a value of 0.4 gives clip(-0.1) and the pixel is dropped.
constexpr Code kApplyAlphaTestCode[] = {{kP, kPlatforms,
                                         "    float Delta = AlphaTestValue - AlphaTestRef;\n"
                                         "    clip(-Delta * AlphaTestFunction.x);\n"
                                         "    clip(Delta * AlphaTestFunction.y);\n"
                                         "    float Equal = Delta == 0.0 ? -1.0 : 0.0;\n"
                                         "    clip(Equal * AlphaTestFunction.z);"}};
constexpr Res kComputeShadingCoefficientsIn[] = {
    {"float3", "MatEmissive", "Color", "", "(0.0, 0.0, 0.0)", 1},
    {"float3", "MatDiffuse", "Color", "", "(0.0, 0.0, 0.0)", 1},
    {"float3", "MatAmbient", "Color", "", "(0.0, 0.0, 0.0)", 1},
    {"float3", "MatSpecular", "Color", "", "(0.0, 0.0, 0.0)", 1},
    {"float3", "LightSpecularAccum", "Color", "", "(0.0, 0.0, 0.0)", 1},
    {"float3", "LightDiffuseAccum", "Color", "", "(0.0, 0.0, 0.0)", 1},
    {"float3", "LightAmbientAccum", "Color", "", "(0.0, 0.0, 0.0)", 1},
    {"bool", "Saturate", "", "", "(true)", 1}};
// Diffuse and specular leave separately so that textures can be applied to the diffuse part before
// CompositeFinalRGBColor adds the highlight.
constexpr Res kComputeShadingCoefficientsOut[] = {{"float3", "Diffuse", "Color", "", nullptr, 1},
                                                  {"float3", "Specular", "Color", "", nullptr, 1}};
// Emissive is added without any light, while ambient, diffuse and specular are each multiplied by
// their own light sum, so without lights only the emissive colour remains. The clamp comes after
// the sum: an emissive part of 0.5 and a lit diffuse part of 0.8 give 1, not 1.3. To keep brighter
// values for later steps, Saturate must be false.
constexpr Code kComputeShadingCoefficientsCode[] = {
    {kVP, kPlatforms,
     "    Diffuse = MatEmissive + MatAmbient * LightAmbientAccum + MatDiffuse * "
     "LightDiffuseAccum;\n"
     "    Specular = MatSpecular * LightSpecularAccum;\n"
     "    if (Saturate)\n"
     "    {\n"
     "        Diffuse = saturate(Diffuse);\n"
     "        Specular = saturate(Specular);\n"
     "    }"}};
constexpr Res kSplitColorAndOpacityIn[] = {
    {"float4", "ColorAndOpacity", "Color", "", "(1.0, 1.0, 1.0, 1.0)", 1}};
// The first output is named like its semantic, Color, and the text assigns to it by that name.
// Opacity has its own semantic, which tells the two outputs apart.
constexpr Res kSplitColorAndOpacityOut[] = {{"float3", "Color", "Color", "", nullptr, 1},
                                            {"float", "Opacity", "Opacity", "", nullptr, 1}};
// The counterpart of CompositeFinalRGBAColor, which joins the two again. The default input of four
// ones splits into white and full opacity.
constexpr Code kSplitColorAndOpacityCode[] = {{kVP, kPlatforms,
                                               "    Color = ColorAndOpacity.rgb;\n"
                                               "    Opacity = ColorAndOpacity.a;"}};
constexpr Res kSplitRGBAIn[] = {
    {"float4", "ColorAndOpacity", "Color", "", "(1.0, 1.0, 1.0, 1.0)", 1}};
// Red, Green and Blue have an empty semantic, so they must be told apart by variable name; only
// Alpha is marked, as Opacity.
constexpr Res kSplitRGBAOut[] = {{"float", "Red", "", "", nullptr, 1},
                                 {"float", "Green", "", "", nullptr, 1},
                                 {"float", "Blue", "", "", nullptr, 1},
                                 {"float", "Alpha", "Opacity", "", nullptr, 1}};
// Meant for textures whose channels carry unrelated values, where each has to be wired on its own.
constexpr Code kSplitRGBACode[] = {{kVP, kPlatforms,
                                    "    Red = ColorAndOpacity.r;\n"
                                    "    Green = ColorAndOpacity.g;\n"
                                    "    Blue = ColorAndOpacity.b;\n"
                                    "    Alpha = ColorAndOpacity.a;"}};
constexpr Res kCompositeFinalRGBColorIn[] = {
    {"float3", "DiffuseColor", "Color", "", "(0.0, 0.0, 0.0)", 1},
    {"float3", "SpecularColor", "Color", "", "(0.0, 0.0, 0.0)", 1}};
// A plain float3 without opacity, which CompositeFinalRGBAColor can take as its FinalColor.
constexpr Res kCompositeFinalRGBColorOut[] = {{"float3", "OutputColor", "Color", "", nullptr, 1}};
// The sum is not clamped: a diffuse value of 0.9 and a specular one of 0.4 give 1.3. The zero
// defaults make a missing part harmless to the sum.
constexpr Code kCompositeFinalRGBColorCode[] = {
    {kVP, kPlatforms, "    OutputColor = DiffuseColor + SpecularColor;"}};
constexpr Res kCompositeFinalRGBAColorIn[] = {
    {"float3", "FinalColor", "Color", "", "(0.0, 0.0, 0.0)", 1},
    {"float", "FinalOpacity", "Color", "", "(1.0)", 1}};
constexpr Res kCompositeFinalRGBAColorOut[] = {{"float4", "OutputColor", "Color", "", nullptr, 1}};
// Colours above 1 pass through for a render target that can store them, while an opacity of 1.2 is
// cut to 1 so that blending gets a valid weight.
constexpr Code kCompositeFinalRGBAColorCode[] = {
    {kVP, kPlatforms, "    OutputColor = float4(FinalColor, saturate(FinalOpacity));"}};
// The arithmetic fragments come once per width because a resource row fixes one type; the text is
// the same in each family. Their operands have no semantic and no label, since the same operation
// serves colours, vectors and scalars alike. Neither operand of the Add family has a default, so
// both have to be wired.
constexpr Res kAddFloat4In[] = {{"float4", "V1", "", "", nullptr, 1},
                                {"float4", "V2", "", "", nullptr, 1}};
constexpr Res kAddFloat4Out[] = {{"float4", "Output", "", "", nullptr, 1}};
constexpr Code kAddFloat4Code[] = {{kVP, kPlatforms, "    Output = V1 + V2;"}};
constexpr Res kAddFloat3In[] = {{"float3", "V1", "", "", nullptr, 1},
                                {"float3", "V2", "", "", nullptr, 1}};
constexpr Res kAddFloat3Out[] = {{"float3", "Output", "", "", nullptr, 1}};
constexpr Code kAddFloat3Code[] = {{kVP, kPlatforms, "    Output = V1 + V2;"}};
constexpr Res kAddFloat2In[] = {{"float2", "V1", "", "", nullptr, 1},
                                {"float2", "V2", "", "", nullptr, 1}};
constexpr Res kAddFloat2Out[] = {{"float2", "Output", "", "", nullptr, 1}};
constexpr Code kAddFloat2Code[] = {{kVP, kPlatforms, "    Output = V1 + V2;"}};
constexpr Res kAddFloatIn[] = {{"float", "V1", "", "", nullptr, 1},
                               {"float", "V2", "", "", nullptr, 1}};
constexpr Res kAddFloatOut[] = {{"float", "Output", "", "", nullptr, 1}};
constexpr Code kAddFloatCode[] = {{kVP, kPlatforms, "    Output = V1 + V2;"}};
// Multiplication goes component by component, with no dot product or matrix involved: (1, 2, 3, 4)
// times (2, 2, 0, 1) gives (2, 4, 0, 4). The operands must have the same width; a vector times a
// float belongs to the Scale family.
constexpr Res kMultiplyFloat4In[] = {{"float4", "V1", "", "", nullptr, 1},
                                     {"float4", "V2", "", "", nullptr, 1}};
constexpr Res kMultiplyFloat4Out[] = {{"float4", "Output", "", "", nullptr, 1}};
constexpr Code kMultiplyFloat4Code[] = {{kVP, kPlatforms, "    Output = V1 * V2;"}};
constexpr Res kMultiplyFloat3In[] = {{"float3", "V1", "", "", nullptr, 1},
                                     {"float3", "V2", "", "", nullptr, 1}};
constexpr Res kMultiplyFloat3Out[] = {{"float3", "Output", "", "", nullptr, 1}};
constexpr Code kMultiplyFloat3Code[] = {{kVP, kPlatforms, "    Output = V1 * V2;"}};
constexpr Res kMultiplyFloat2In[] = {{"float2", "V1", "", "", nullptr, 1},
                                     {"float2", "V2", "", "", nullptr, 1}};
constexpr Res kMultiplyFloat2Out[] = {{"float2", "Output", "", "", nullptr, 1}};
constexpr Code kMultiplyFloat2Code[] = {{kVP, kPlatforms, "    Output = V1 * V2;"}};
constexpr Res kMultiplyFloatIn[] = {{"float", "V1", "", "", nullptr, 1},
                                    {"float", "V2", "", "", nullptr, 1}};
constexpr Res kMultiplyFloatOut[] = {{"float", "Output", "", "", nullptr, 1}};
constexpr Code kMultiplyFloatCode[] = {{kVP, kPlatforms, "    Output = V1 * V2;"}};
// The second operand is a float that multiplies every component of the first. There is no variant
// for a single float, because MultiplyFloat already does that.
constexpr Res kScaleFloat4In[] = {{"float4", "V1", "", "", nullptr, 1},
                                  {"float", "Scale", "", "", nullptr, 1}};
constexpr Res kScaleFloat4Out[] = {{"float4", "Output", "", "", nullptr, 1}};
constexpr Code kScaleFloat4Code[] = {{kVP, kPlatforms, "    Output = Scale * V1;"}};
constexpr Res kScaleFloat3In[] = {{"float3", "V1", "", "", nullptr, 1},
                                  {"float", "Scale", "", "", nullptr, 1}};
constexpr Res kScaleFloat3Out[] = {{"float3", "Output", "", "", nullptr, 1}};
constexpr Code kScaleFloat3Code[] = {{kVP, kPlatforms, "    Output = Scale * V1;"}};
constexpr Res kScaleFloat2In[] = {{"float2", "V1", "", "", nullptr, 1},
                                  {"float", "Scale", "", "", nullptr, 1}};
constexpr Res kScaleFloat2Out[] = {{"float2", "Output", "", "", nullptr, 1}};
constexpr Code kScaleFloat2Code[] = {{kVP, kPlatforms, "    Output = Scale * V1;"}};
// Each component is limited to 0 to 1 on its own, so (1.5, 0.5, -0.2, 1) becomes (1, 0.5, 0, 1).
// The proportions between colour channels can change when one of them is cut.
constexpr Res kSaturateFloat4In[] = {{"float4", "V1", "", "", nullptr, 1}};
constexpr Res kSaturateFloat4Out[] = {{"float4", "Output", "", "", nullptr, 1}};
constexpr Code kSaturateFloat4Code[] = {{kVP, kPlatforms, "    Output = saturate(V1);"}};
constexpr Res kSaturateFloat3In[] = {{"float3", "V1", "", "", nullptr, 1}};
constexpr Res kSaturateFloat3Out[] = {{"float3", "Output", "", "", nullptr, 1}};
constexpr Code kSaturateFloat3Code[] = {{kVP, kPlatforms, "    Output = saturate(V1);"}};
constexpr Res kSaturateFloat2In[] = {{"float2", "V1", "", "", nullptr, 1}};
constexpr Res kSaturateFloat2Out[] = {{"float2", "Output", "", "", nullptr, 1}};
constexpr Code kSaturateFloat2Code[] = {{kVP, kPlatforms, "    Output = saturate(V1);"}};
constexpr Res kSaturateFloatIn[] = {{"float", "V1", "", "", nullptr, 1}};
constexpr Res kSaturateFloatOut[] = {{"float", "Output", "", "", nullptr, 1}};
constexpr Code kSaturateFloatCode[] = {{kVP, kPlatforms, "    Output = saturate(V1);"}};
// V1 is returned at an amount of 0 and V2 at 1, and the default of 0.5 gives the midpoint. The
// amount is not clamped, so a value outside 0 to 1 extends beyond both ends: from 0 to 10, an
// amount of 1.5 gives 15. LerpAmount is a single float in every width and weights all components
// alike.
constexpr Res kLerpFloat4In[] = {{"float4", "V1", "", "", nullptr, 1},
                                 {"float4", "V2", "", "", nullptr, 1},
                                 {"float", "LerpAmount", "", "", "(0.5)", 1}};
constexpr Res kLerpFloat4Out[] = {{"float4", "Output", "", "", nullptr, 1}};
constexpr Code kLerpFloat4Code[] = {{kVP, kPlatforms, "    Output = lerp(V1, V2, LerpAmount);"}};
constexpr Res kLerpFloat3In[] = {{"float3", "V1", "", "", nullptr, 1},
                                 {"float3", "V2", "", "", nullptr, 1},
                                 {"float", "LerpAmount", "", "", "(0.5)", 1}};
constexpr Res kLerpFloat3Out[] = {{"float3", "Output", "", "", nullptr, 1}};
constexpr Code kLerpFloat3Code[] = {{kVP, kPlatforms, "    Output = lerp(V1, V2, LerpAmount);"}};
constexpr Res kLerpFloat2In[] = {{"float2", "V1", "", "", nullptr, 1},
                                 {"float2", "V2", "", "", nullptr, 1},
                                 {"float", "LerpAmount", "", "", "(0.5)", 1}};
constexpr Res kLerpFloat2Out[] = {{"float2", "Output", "", "", nullptr, 1}};
constexpr Code kLerpFloat2Code[] = {{kVP, kPlatforms, "    Output = lerp(V1, V2, LerpAmount);"}};
constexpr Res kLerpFloatIn[] = {{"float", "V1", "", "", nullptr, 1},
                                {"float", "V2", "", "", nullptr, 1},
                                {"float", "LerpAmount", "", "", "(0.5)", 1}};
constexpr Res kLerpFloatOut[] = {{"float", "Output", "", "", nullptr, 1}};
constexpr Code kLerpFloatCode[] = {{kVP, kPlatforms, "    Output = lerp(V1, V2, LerpAmount);"}};
// The length is taken over all components, including w in this width, so a position with w = 1
// should not go through here; a direction belongs in the float3 variant. A zero vector has no
// direction, so the input must not be zero. There is no variant for a single float.
constexpr Res kNormalizeFloat4In[] = {{"float4", "VectorIn", "", "", nullptr, 1}};
constexpr Res kNormalizeFloat4Out[] = {{"float4", "VectorOut", "", "", nullptr, 1}};
constexpr Code kNormalizeFloat4Code[] = {{kVP, kPlatforms, "    VectorOut = normalize(VectorIn);"}};
// The width that suits the results of TransformNormal, TransformNBT and CalculateViewVector, which
// arrive without unit length. Interpolation across a triangle also shortens unit vectors, so a
// pixel program may have to normalize them again.
constexpr Res kNormalizeFloat3In[] = {{"float3", "VectorIn", "", "", nullptr, 1}};
constexpr Res kNormalizeFloat3Out[] = {{"float3", "VectorOut", "", "", nullptr, 1}};
constexpr Code kNormalizeFloat3Code[] = {{kVP, kPlatforms, "    VectorOut = normalize(VectorIn);"}};
constexpr Res kNormalizeFloat2In[] = {{"float2", "VectorIn", "", "", nullptr, 1}};
constexpr Res kNormalizeFloat2Out[] = {{"float2", "VectorOut", "", "", nullptr, 1}};
constexpr Code kNormalizeFloat2Code[] = {{kVP, kPlatforms, "    VectorOut = normalize(VectorIn);"}};
// Unlike the basic arithmetic fragments, these inputs carry the semantics Color and Scalar and
// have defaults. With all three defaults the result is 1 times saturate(1 + 0), which is white.
constexpr Res kMultiplyScalarSatAddFloat3In[] = {
    {"float3", "V1", "Color", "", "(1.0, 1.0, 1.0)", 1},
    {"float3", "V2", "Color", "", "(1.0, 1.0, 1.0)", 1},
    {"float", "Scalar", "Scalar", "", "(0.0)", 1}};
constexpr Res kMultiplyScalarSatAddFloat3Out[] = {{"float3", "Output", "Color", "", nullptr, 1}};
// The scalar is added to V2 alone and the clamp is applied before the multiplication, so V1 can be
// darkened but never brightened as long as it is not negative. A sample of 0.8 raised by 0.5 is
// cut to 1 and leaves V1 unchanged; a sample of 0.2 raised by 0.5 multiplies it by 0.7.
constexpr Code kMultiplyScalarSatAddFloat3Code[] = {
    {kP, kPlatforms, "    Output = V1 * saturate(V2 + Scalar.xxx);"}};
constexpr Res kMultiplyAddFloat3In[] = {{"float3", "V1", "Color", "", "(1.0, 1.0, 1.0)", 1},
                                        {"float3", "V2", "Color", "", "(1.0, 1.0, 1.0)", 1},
                                        {"float3", "V3", "Scalar", "", "(1.0, 1.0, 1.0)", 1}};
// The result is marked as a colour, so it can feed the next step of a colour chain directly.
constexpr Res kMultiplyAddFloat3Out[] = {{"float3", "Output", "Color", "", nullptr, 1}};
constexpr Code kMultiplyAddFloat3Code[] = {{kP, kPlatforms, "    Output = (V1 * V2) + V3;"}};
// The conversions from here to Float3ToFloat change the number of components only. Each has a
// single input without a semantic and a default of ones.
constexpr Res kFloatToFloat3In[] = {{"float", "Input", "", "", "(1.0)", 1}};
constexpr Res kFloatToFloat3Out[] = {{"float3", "Output", "Color", "", nullptr, 1}};
// Repeating the value gives a grey: 0.3 becomes (0.3, 0.3, 0.3).
constexpr Code kFloatToFloat3Code[] = {{kP, kPlatforms, "    Output = Input.xxx;"}};
constexpr Res kFloatToFloat4In[] = {{"float", "Input", "", "", "(1.0)", 1}};
constexpr Res kFloatToFloat4Out[] = {{"float4", "Output", "Color", "", nullptr, 1}};
// The value goes into alpha as well, so 0.3 yields a grey with an opacity of 0.3, not an opaque
// one.
constexpr Code kFloatToFloat4Code[] = {{kP, kPlatforms, "    Output = Input.xxxx;"}};
constexpr Res kFloat4ToFloatIn[] = {{"float4", "Input", "", "", "(1.0, 1.0, 1.0, 1.0)", 1}};
constexpr Res kFloat4ToFloatOut[] = {{"float", "Output", "Color", "", nullptr, 1}};
// The first component is taken as it is and the others are dropped; it is no brightness average.
// (0.2, 0.9, 0.9, 1) gives 0.2, which suits a map that stores one value in its red channel.
constexpr Code kFloat4ToFloatCode[] = {{kP, kPlatforms, "    Output = Input.r;"}};
constexpr Res kFloat3ToFloatIn[] = {{"float3", "Input", "", "", "(1.0, 1.0, 1.0)", 1}};
constexpr Res kFloat3ToFloatOut[] = {{"float", "Output", "Color", "", nullptr, 1}};
// The same choice of the red channel as in Float4ToFloat, so a scalar read from an RGB sample
// equals the one read from an RGBA sample of the same texel.
constexpr Code kFloat3ToFloatCode[] = {{kP, kPlatforms, "    Output = Input.r;"}};
constexpr Res kShadowMapIn[] = {{"float4", "WorldPos", "Position", "World", nullptr, 1},
                                {"int", "LightType", "LightType", "", "(0)", 1},
                                {"sampler2D", "ShadowMap", "Texture", "", nullptr, 1},
                                {"float2", "ShadowMapSize", "", "", "(512,512)", 1},
                                {"float4x4", "WorldToLightProjMat", "", "", nullptr, 1},
                                {"float", "ShadowBias", "", "", "(0.005)", 1}};
// The shadow-map readers produce this same output, a factor with the semantic Shadow that Light
// takes as its Shadow input: 1 is fully lit and 0 fully shadowed.
constexpr Res kShadowMapOut[] = {{"float", "ShadowOut", "Shadow", "", nullptr, 1}};
// Only LightType 0 is handled, and other types give 0. The position is projected into the light's
// view and mapped from -1..1 to 0..1, with y flipped because texture rows run downwards: (0.5,
// 0.5) becomes (0.75, 0.25). Border is non-zero when UV lies outside the map, and such points
// count as lit. The bias keeps a surface from shadowing itself: at a depth of 0.5 and a bias of
// 0.005 a stored 0.497 is lit, a stored 0.49 is in shadow.
constexpr Code kShadowMapCode[] = {
    {kP, kPlatforms,
     "    ShadowOut = 0.0;\n"
     "    if (LightType == 0)\n"
     "    {\n"
     "        float4 Projected = mul(WorldPos, WorldToLightProjMat);\n"
     "        float2 UV = 0.5 * Projected.xy / Projected.w + float2(0.5, 0.5);\n"
     "        UV.y = 1.0 - UV.y;\n"
     "        float Depth = Projected.z / Projected.w;\n"
     "        float2 Border = saturate(UV) - UV;\n"
     "        float Stored = tex2D(ShadowMap, UV).r;\n"
     "        ShadowOut = (Stored > Depth - ShadowBias || any(Border)) ? 1.0 : 0.0;\n"
     "    }"}};
constexpr Res kVSMShadowMapIn[] = {{"float4", "WorldPos", "Position", "World", nullptr, 1},
                                   {"int", "LightType", "LightType", "", "(0)", 1},
                                   {"sampler2D", "ShadowMap", "Texture", "", nullptr, 1},
                                   {"float2", "ShadowMapSize", "", "", "(512,512)", 1},
                                   {"float4x4", "WorldToLightProjMat", "", "", nullptr, 1},
                                   {"float", "ShadowBias", "", "", "(0.005)", 1},
                                   {"float2", "ShadowVSMPowerEpsilon", "", "", "(10.0, 0.001)", 1}};
// Unlike the single-comparison reader, the value here can lie anywhere between 0 and 1, which
// gives soft shadow edges.
constexpr Res kVSMShadowMapOut[] = {{"float", "ShadowOut", "Shadow", "", nullptr, 1}};
// The map holds the mean depth in red and the mean squared depth in green. Points no deeper than
// the mean, or outside the map, stay at 1. Otherwise the variance and the distance to the mean
// give an upper bound on the lit share, raised to a power to darken light leaking through. Moments
// of (0.5, 0.2501) with an epsilon of 0.001 give a variance of 0.0011; at a depth of 0.51 the
// ratio is 0.0011/0.0012, about 0.92, and its tenth power about 0.42. The epsilon keeps the
// variance from being zero on flat surfaces.
constexpr Code kVSMShadowMapCode[] = {
    {kP, kPlatforms,
     "    ShadowOut = 0.0;\n"
     "    if (LightType == 0)\n"
     "    {\n"
     "        float4 Projected = mul(WorldPos, WorldToLightProjMat);\n"
     "        float2 UV = 0.5 * Projected.xy / Projected.w + float2(0.5, 0.5);\n"
     "        UV.y = 1.0 - UV.y;\n"
     "        float Depth = Projected.z / Projected.w;\n"
     "        float2 Border = saturate(UV) - UV;\n"
     "        float2 Moments = tex2D(ShadowMap, UV).rg;\n"
     "        ShadowOut = 1.0;\n"
     "        if (Depth - ShadowBias > Moments.x && !any(Border))\n"
     "        {\n"
     "            float Variance = min(1.0, max(0.0, Moments.y - Moments.x * Moments.x +\n"
     "                ShadowVSMPowerEpsilon.y));\n"
     "            float Offset = Depth - Moments.x;\n"
     "            ShadowOut = pow(Variance / (Variance + Offset * Offset), "
     "ShadowVSMPowerEpsilon.x);\n"
     "        }\n"
     "    }"}};
// The inputs are the same as those of ShadowMap, defaults included, so the two readers can be
// exchanged without rewiring. ShadowMapSize must match the real texture, since the step between
// samples and the blend fractions come from it.
constexpr Res kPCFShadowMapIn[] = {{"float4", "WorldPos", "Position", "World", nullptr, 1},
                                   {"int", "LightType", "LightType", "", "(0)", 1},
                                   {"sampler2D", "ShadowMap", "Texture", "", nullptr, 1},
                                   {"float2", "ShadowMapSize", "", "", "(512,512)", 1},
                                   {"float4x4", "WorldToLightProjMat", "", "", nullptr, 1},
                                   {"float", "ShadowBias", "", "", "(0.005)", 1}};
// A weighted average of comparisons, not of depths: averaging the depths first and comparing once
// would still give a hard edge.
constexpr Res kPCFShadowMapOut[] = {{"float", "ShadowOut", "Shadow", "", nullptr, 1}};
// Two blocks by target. ps_2_0 blends a 2x2 group by the position within the texel: a lit left
// column and a dark right one at a fraction of 0.25 give 0.75. The higher targets take 4x4 samples
// with outer weights 1 - F and F around two full ones, so each axis sums to 3 and the divisor is
// 9. With FX = 0.6 and only the first column lit, the result is 3 times 0.4 over 9, about 0.13.
// Step comes from the width for both axes, so the map must be square.
constexpr Code kPCFShadowMapCode[] = {
    {"ps_2_0", "DX9",
     "    ShadowOut = 0.0;\n"
     "    if (LightType == 0)\n"
     "    {\n"
     "        float4 Projected = mul(WorldPos, WorldToLightProjMat);\n"
     "        float2 UV = 0.5 * Projected.xy / Projected.w + float2(0.5, 0.5);\n"
     "        UV.y = 1.0 - UV.y;\n"
     "        float Depth = Projected.z / Projected.w;\n"
     "        float2 Border = saturate(UV) - UV;\n"
     "        float Step = 1.0 / ShadowMapSize.x;\n"
     "        float2 Fraction = frac(UV * ShadowMapSize);\n"
     "        ShadowOut = 1.0;\n"
     "        if (!any(Border))\n"
     "        {\n"
     "            Depth -= ShadowBias;\n"
     "            float S00 = Depth < tex2D(ShadowMap, UV).r ? 1.0 : 0.0;\n"
     "            float S10 = Depth < tex2D(ShadowMap, UV + float2(Step, 0.0)).r ? 1.0 : 0.0;\n"
     "            float S01 = Depth < tex2D(ShadowMap, UV + float2(0.0, Step)).r ? 1.0 : 0.0;\n"
     "            float S11 = Depth < tex2D(ShadowMap, UV + float2(Step, Step)).r ? 1.0 : 0.0;\n"
     "            ShadowOut = lerp(lerp(S00, S10, Fraction.x), lerp(S01, S11, Fraction.x), "
     "Fraction.y);\n"
     "        }\n"
     "    }"},
    {"ps_3_0/ps_4_0", kPlatforms,
     "    ShadowOut = 0.0;\n"
     "    if (LightType == 0)\n"
     "    {\n"
     "        float4 Projected = mul(WorldPos, WorldToLightProjMat);\n"
     "        float2 UV = 0.5 * Projected.xy / Projected.w + float2(0.5, 0.5);\n"
     "        UV.y = 1.0 - UV.y;\n"
     "        float Depth = Projected.z / Projected.w;\n"
     "        float2 Border = saturate(UV) - UV;\n"
     "        float Step = 1.0 / ShadowMapSize.x;\n"
     "        ShadowOut = 1.0;\n"
     "        if (!any(Border))\n"
     "        {\n"
     "            Depth -= ShadowBias;\n"
     "            float FX = frac(UV.x * ShadowMapSize.x);\n"
     "            float FY = frac(UV.y * ShadowMapSize.y);\n"
     "            float4 ColumnWeight = float4(1.0 - FX, 1.0, 1.0, FX);\n"
     "            float4 RowWeight = float4(1.0 - FY, 1.0, 1.0, FY);\n"
     "            float Sum = 0.0;\n"
     "            // Written out row by row: a loop compiles far slower.\n"
     "            float4 Row0 = float4(\n"
     "                Depth < tex2D(ShadowMap, UV + float2(0.0 * Step, 0.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(1.0 * Step, 0.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(2.0 * Step, 0.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(3.0 * Step, 0.0 * Step)).r ? 1.0 : "
     "0.0);\n"
     "            Sum += RowWeight.x * dot(ColumnWeight, Row0);\n"
     "            float4 Row1 = float4(\n"
     "                Depth < tex2D(ShadowMap, UV + float2(0.0 * Step, 1.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(1.0 * Step, 1.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(2.0 * Step, 1.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(3.0 * Step, 1.0 * Step)).r ? 1.0 : "
     "0.0);\n"
     "            Sum += RowWeight.y * dot(ColumnWeight, Row1);\n"
     "            float4 Row2 = float4(\n"
     "                Depth < tex2D(ShadowMap, UV + float2(0.0 * Step, 2.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(1.0 * Step, 2.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(2.0 * Step, 2.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(3.0 * Step, 2.0 * Step)).r ? 1.0 : "
     "0.0);\n"
     "            Sum += RowWeight.z * dot(ColumnWeight, Row2);\n"
     "            float4 Row3 = float4(\n"
     "                Depth < tex2D(ShadowMap, UV + float2(0.0 * Step, 3.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(1.0 * Step, 3.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(2.0 * Step, 3.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth < tex2D(ShadowMap, UV + float2(3.0 * Step, 3.0 * Step)).r ? 1.0 : "
     "0.0);\n"
     "            Sum += RowWeight.w * dot(ColumnWeight, Row3);\n"
     "            ShadowOut = Sum / (dot(RowWeight, float4(1.0, 1.0, 1.0, 1.0)) *\n"
     "                dot(ColumnWeight, float4(1.0, 1.0, 1.0, 1.0)));\n"
     "        }\n"
     "    }"}};
constexpr Res kSpotShadowMapIn[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"int", "LightType", "LightType", "", "(0)", 1},
    {"sampler2D", "ShadowMap", "Texture", "", nullptr, 1},
    {"float2", "ShadowMapSize", "", "", "(512,512)", 1},
    {"float3", "LightDirection", "LightDirection", "", "(1.0, 0.0, 0.0)", 1},
    {"float3", "LightPos", "Position", "Light", nullptr, 1},
    {"float", "CosOfCutoff", "", "", "(0.0)", 1},
    {"float4x4", "WorldToLightProjMat", "", "", nullptr, 1},
    {"float", "ShadowBias", "", "", "(0.0005)", 1}};
// Here 1 is the starting value, so a light that is not a spot counts as lit, while the directional
// readers give 0 for a type that is not theirs.
constexpr Res kSpotShadowMapOut[] = {{"float", "ShadowOut", "Shadow", "", nullptr, 1}};
// The cone is tested before the map is read: a point whose cosine to the light direction is at or
// below CosOfCutoff gets 0, so LightDirection must have unit length and point away from the light.
// Inside the cone the projection follows ShadowMap, but without a border test. Depth is clamped to
// 0 to 1 after the bias, so a point beyond the far end compares as 1 and stays lit against a
// cleared texel of 1. Equal depths count as lit.
constexpr Code kSpotShadowMapCode[] = {
    {kP, kPlatforms,
     "    ShadowOut = 1.0;\n"
     "    if (LightType == 2)\n"
     "    {\n"
     "        if (dot(LightDirection, normalize(WorldPos.xyz - LightPos)) <= CosOfCutoff)\n"
     "        {\n"
     "            ShadowOut = 0.0;\n"
     "        }\n"
     "        else\n"
     "        {\n"
     "            float4 Projected = mul(WorldPos, WorldToLightProjMat);\n"
     "            float3 T = Projected.xyz / Projected.w;\n"
     "            T.xy = 0.5 * T.xy + float2(0.5, 0.5);\n"
     "            T.y = 1.0 - T.y;\n"
     "            float Depth = clamp(T.z - ShadowBias, 0.0, 1.0);\n"
     "            float Stored = tex2D(ShadowMap, T.xy).r;\n"
     "            ShadowOut = Stored < Depth ? 0.0 : 1.0;\n"
     "        }\n"
     "    }"}};
constexpr Res kSpotVSMShadowMapIn[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"int", "LightType", "LightType", "", "(0)", 1},
    {"sampler2D", "ShadowMap", "Texture", "", nullptr, 1},
    {"float2", "ShadowMapSize", "", "", "(512,512)", 1},
    {"float3", "LightDirection", "LightDirection", "", "(1.0, 0.0, 0.0)", 1},
    {"float3", "LightPos", "Position", "Light", nullptr, 1},
    {"float", "CosOfCutoff", "", "", "(0.0)", 1},
    {"float4x4", "WorldToLightProjMat", "", "", nullptr, 1},
    {"float", "ShadowBias", "", "", "(0.0005)", 1},
    {"float2", "ShadowVSMPowerEpsilon", "", "", "(10.0, 0.001)", 1}};
// As with the other spot readers, 0 means either shadowed or outside the cone, and the two cases
// cannot be told apart from the result.
constexpr Res kSpotVSMShadowMapOut[] = {{"float", "ShadowOut", "Shadow", "", nullptr, 1}};
// The cone test of SpotShadowMap is followed by the variance estimate of VSMShadowMap. For a
// projected depth of 0.601 and a bias of 0.0005, Depth is 0.6005 and the value compared with the
// mean is 0.6. The offset in the estimate uses Depth with the bias taken off once, so for a point
// just past the test it is about the size of the bias and the result stays close to 1.
// ShadowVSMPowerEpsilon again holds the power in x and the smallest added variance in y.
constexpr Code kSpotVSMShadowMapCode[] = {
    {kP, kPlatforms,
     "    ShadowOut = 1.0;\n"
     "    if (LightType == 2)\n"
     "    {\n"
     "        if (dot(LightDirection, normalize(WorldPos.xyz - LightPos)) <= CosOfCutoff)\n"
     "        {\n"
     "            ShadowOut = 0.0;\n"
     "        }\n"
     "        else\n"
     "        {\n"
     "            float4 Projected = mul(WorldPos, WorldToLightProjMat);\n"
     "            float3 T = Projected.xyz / Projected.w;\n"
     "            T.xy = 0.5 * T.xy + float2(0.5, 0.5);\n"
     "            T.y = 1.0 - T.y;\n"
     "            float Depth = clamp(T.z - ShadowBias, 0.0, 1.0);\n"
     "            float2 Moments = tex2D(ShadowMap, T.xy).rg;\n"
     "            // The bias counts twice in this test.\n"
     "            if (Depth - ShadowBias > Moments.x)\n"
     "            {\n"
     "                float Variance = min(1.0, max(0.0, Moments.y - Moments.x * Moments.x +\n"
     "                    ShadowVSMPowerEpsilon.y));\n"
     "                float Offset = Depth - Moments.x;\n"
     "                ShadowOut = pow(Variance / (Variance + Offset * Offset), "
     "ShadowVSMPowerEpsilon.x);\n"
     "            }\n"
     "        }\n"
     "    }"}};
constexpr Res kShadowCubeMapIn[] = {{"float4", "WorldPos", "Position", "World", nullptr, 1},
                                    {"int", "LightType", "LightType", "", "(0)", 1},
                                    {"samplerCUBE", "ShadowMap", "Texture", "", nullptr, 1},
                                    {"float2", "ShadowMapSize", "", "", "(512,512)", 1},
                                    {"float3", "LightPos", "Position", "Light", nullptr, 1},
                                    {"float", "ShadowBias", "", "", "(0.0005)", 1}};
// This is the reader for LightType 1. It needs no matrix, because the direction from the light
// picks the texel in the cube map.
constexpr Res kShadowCubeMapOut[] = {{"float", "ShadowOut", "Shadow", "", nullptr, 1}};
// ShadowBias is a factor here, not an amount to subtract: the distance to the light is multiplied
// by it before the comparison, so the map must store distances scaled by the same factor. With
// 0.0005 a distance of 400 becomes 0.2; a stored 0.25 is lit and 0.15 is in shadow. A stored 0
// counts as nothing in the way. The z component is negated for the lookup, so the cube faces must
// be rendered with that orientation; the flip does not change the length.
constexpr Code kShadowCubeMapCode[] = {
    {kP, kPlatforms,
     "    ShadowOut = 1.0;\n"
     "    if (LightType == 1)\n"
     "    {\n"
     "        float3 Direction = WorldPos.xyz - LightPos;\n"
     "        Direction.z = -Direction.z;\n"
     "        float Scaled = length(Direction) * ShadowBias;\n"
     "        float Stored = texCUBE(ShadowMap, normalize(Direction)).r;\n"
     "        ShadowOut = (Stored == 0.0 || Stored > Scaled) ? 1.0 : 0.0;\n"
     "    }"}};
constexpr Res kSpotPCFShadowMapIn[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"int", "LightType", "LightType", "", "(0)", 1},
    {"sampler2D", "ShadowMap", "Texture", "", nullptr, 1},
    {"float2", "ShadowMapSize", "", "", "(512,512)", 1},
    {"float3", "LightDirection", "LightDirection", "", "(1.0, 0.0, 0.0)", 1},
    {"float3", "LightPos", "Position", "Light", nullptr, 1},
    {"float", "CosOfCutoff", "", "", "(0.0)", 1},
    {"float4x4", "WorldToLightProjMat", "", "", nullptr, 1},
    {"float", "ShadowBias", "", "", "(0.0005)", 1}};
// Inside the cone the value can lie between 0 and 1, but the cone's own edge stays hard, because
// that test yields 0 without filtering.
constexpr Res kSpotPCFShadowMapOut[] = {{"float", "ShadowOut", "Shadow", "", nullptr, 1}};
// The filters are those of PCFShadowMap, placed behind the cone test, with equal depths counting
// as lit. The ps_2_0 block samples from UV onwards. The other block first moves back by one texel
// on each axis, so its four samples per axis lie at -1, 0, 1 and 2 texels around the point. The
// shift by a whole texel leaves the fractions, and so the weights, unchanged. The divisor is again
// 3 times 3, and a square map is needed, as Step comes from the width alone.
constexpr Code kSpotPCFShadowMapCode[] = {
    {"ps_2_0", "DX9",
     "    ShadowOut = 1.0;\n"
     "    if (LightType == 2)\n"
     "    {\n"
     "        if (dot(LightDirection, normalize(WorldPos.xyz - LightPos)) <= CosOfCutoff)\n"
     "        {\n"
     "            ShadowOut = 0.0;\n"
     "        }\n"
     "        else\n"
     "        {\n"
     "            float4 Projected = mul(WorldPos, WorldToLightProjMat);\n"
     "            float3 T = Projected.xyz / Projected.w;\n"
     "            T.xy = 0.5 * T.xy + float2(0.5, 0.5);\n"
     "            T.y = 1.0 - T.y;\n"
     "            float Depth = clamp(T.z - ShadowBias, 0.0, 1.0);\n"
     "            float2 UV = T.xy;\n"
     "            float Step = 1.0 / ShadowMapSize.x;\n"
     "            float2 Fraction = frac(UV * ShadowMapSize);\n"
     "            float S00 = Depth <= tex2D(ShadowMap, UV).r ? 1.0 : 0.0;\n"
     "            float S10 = Depth <= tex2D(ShadowMap, UV + float2(Step, 0.0)).r ? 1.0 : 0.0;\n"
     "            float S01 = Depth <= tex2D(ShadowMap, UV + float2(0.0, Step)).r ? 1.0 : 0.0;\n"
     "            float S11 = Depth <= tex2D(ShadowMap, UV + float2(Step, Step)).r ? 1.0 : 0.0;\n"
     "            ShadowOut = lerp(lerp(S00, S10, Fraction.x), lerp(S01, S11, Fraction.x), "
     "Fraction.y);\n"
     "        }\n"
     "    }"},
    {"ps_3_0/ps_4_0", kPlatforms,
     "    ShadowOut = 1.0;\n"
     "    if (LightType == 2)\n"
     "    {\n"
     "        if (dot(LightDirection, normalize(WorldPos.xyz - LightPos)) <= CosOfCutoff)\n"
     "        {\n"
     "            ShadowOut = 0.0;\n"
     "        }\n"
     "        else\n"
     "        {\n"
     "            float4 Projected = mul(WorldPos, WorldToLightProjMat);\n"
     "            float3 T = Projected.xyz / Projected.w;\n"
     "            T.xy = 0.5 * T.xy + float2(0.5, 0.5);\n"
     "            T.y = 1.0 - T.y;\n"
     "            float Depth = clamp(T.z - ShadowBias, 0.0, 1.0);\n"
     "            float2 UV = T.xy - float2(1.0 / ShadowMapSize.x, 1.0 / ShadowMapSize.y);\n"
     "            float Step = 1.0 / ShadowMapSize.x;\n"
     "            float FX = frac(UV.x * ShadowMapSize.x);\n"
     "            float FY = frac(UV.y * ShadowMapSize.y);\n"
     "            float4 ColumnWeight = float4(1.0 - FX, 1.0, 1.0, FX);\n"
     "            float4 RowWeight = float4(1.0 - FY, 1.0, 1.0, FY);\n"
     "            float Sum = 0.0;\n"
     "            float4 Row0 = float4(\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(0.0 * Step, 0.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(1.0 * Step, 0.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(2.0 * Step, 0.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(3.0 * Step, 0.0 * Step)).r ? 1.0 : "
     "0.0);\n"
     "            Sum += RowWeight.x * dot(ColumnWeight, Row0);\n"
     "            float4 Row1 = float4(\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(0.0 * Step, 1.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(1.0 * Step, 1.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(2.0 * Step, 1.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(3.0 * Step, 1.0 * Step)).r ? 1.0 : "
     "0.0);\n"
     "            Sum += RowWeight.y * dot(ColumnWeight, Row1);\n"
     "            float4 Row2 = float4(\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(0.0 * Step, 2.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(1.0 * Step, 2.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(2.0 * Step, 2.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(3.0 * Step, 2.0 * Step)).r ? 1.0 : "
     "0.0);\n"
     "            Sum += RowWeight.z * dot(ColumnWeight, Row2);\n"
     "            float4 Row3 = float4(\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(0.0 * Step, 3.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(1.0 * Step, 3.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(2.0 * Step, 3.0 * Step)).r ? 1.0 : "
     "0.0,\n"
     "                Depth <= tex2D(ShadowMap, UV + float2(3.0 * Step, 3.0 * Step)).r ? 1.0 : "
     "0.0);\n"
     "            Sum += RowWeight.w * dot(ColumnWeight, Row3);\n"
     "            ShadowOut = Sum / (dot(RowWeight, float4(1.0, 1.0, 1.0, 1.0)) *\n"
     "                dot(ColumnWeight, float4(1.0, 1.0, 1.0, 1.0)));\n"
     "        }\n"
     "    }"}};

// A row holds the name, the type, the description, the inputs, the outputs and the code blocks.
// The order here is the order in which nodes enter the library. Names must be unique and stay
// stable, since graph-building code asks for fragments by name and gets nothing for a misspelt
// one. ApplyAlphaTest has an empty output list because its effect is to discard the pixel. Some
// arrays serve several rows, such as kSample2In, kSampleRGBOut, kSkinnedOut and kOffsetWideCode,
// so an edit to one of them changes every fragment that uses it.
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
    {"Light", kVertexPixel,
     "This fragment is responsible for adding one light's ambient, diffuse and\n"
     "specular contribution to the running sums.",
     kLightIn, kLightOut, kLightCode},
    {"ApplyFog", kPixelVertex,
     "This fragment is responsible for blending the colour towards the fog\n"
     "colour; a fog amount of 1 keeps the colour.",
     kApplyFogIn, kApplyFogOut, kApplyFogCode},
    {"ApplyAlphaTest",
     kPixel,
     "This fragment is responsible for discarding the pixel as the alpha test\n"
     "function says.",
     kApplyAlphaTestIn,
     {},
     kApplyAlphaTestCode},
    {"ComputeShadingCoefficients", kPixelVertex,
     "This fragment is responsible for combining the material colours with the\n"
     "light sums into a diffuse and a specular colour.",
     kComputeShadingCoefficientsIn, kComputeShadingCoefficientsOut,
     kComputeShadingCoefficientsCode},
    {"SplitColorAndOpacity", kPixelVertex,
     "This fragment is responsible for splitting a colour from its opacity.",
     kSplitColorAndOpacityIn, kSplitColorAndOpacityOut, kSplitColorAndOpacityCode},
    {"SplitRGBA", kPixelVertex,
     "This fragment is responsible for splitting a colour into its four\n"
     "components.",
     kSplitRGBAIn, kSplitRGBAOut, kSplitRGBACode},
    {"CompositeFinalRGBColor", kPixelVertex,
     "This fragment is responsible for adding the specular colour to the\n"
     "diffuse colour.",
     kCompositeFinalRGBColorIn, kCompositeFinalRGBColorOut, kCompositeFinalRGBColorCode},
    {"CompositeFinalRGBAColor", kPixelVertex,
     "This fragment is responsible for joining the final colour and its\n"
     "opacity; only the opacity is clamped.",
     kCompositeFinalRGBAColorIn, kCompositeFinalRGBAColorOut, kCompositeFinalRGBAColorCode},
    {"AddFloat4", kPixelVertex,
     "This fragment is responsible for adding two values of type float4.", kAddFloat4In,
     kAddFloat4Out, kAddFloat4Code},
    {"AddFloat3", kPixelVertex,
     "This fragment is responsible for adding two values of type float3.", kAddFloat3In,
     kAddFloat3Out, kAddFloat3Code},
    {"AddFloat2", kPixelVertex,
     "This fragment is responsible for adding two values of type float2.", kAddFloat2In,
     kAddFloat2Out, kAddFloat2Code},
    {"AddFloat", kPixelVertex, "This fragment is responsible for adding two values of type float.",
     kAddFloatIn, kAddFloatOut, kAddFloatCode},
    {"MultiplyFloat4", kPixelVertex,
     "This fragment is responsible for multiplying two values component by component of type "
     "float4.",
     kMultiplyFloat4In, kMultiplyFloat4Out, kMultiplyFloat4Code},
    {"MultiplyFloat3", kPixelVertex,
     "This fragment is responsible for multiplying two values component by component of type "
     "float3.",
     kMultiplyFloat3In, kMultiplyFloat3Out, kMultiplyFloat3Code},
    {"MultiplyFloat2", kPixelVertex,
     "This fragment is responsible for multiplying two values component by component of type "
     "float2.",
     kMultiplyFloat2In, kMultiplyFloat2Out, kMultiplyFloat2Code},
    {"MultiplyFloat", kPixelVertex,
     "This fragment is responsible for multiplying two values component by component of type "
     "float.",
     kMultiplyFloatIn, kMultiplyFloatOut, kMultiplyFloatCode},
    {"ScaleFloat4", kPixelVertex,
     "This fragment is responsible for scaling a value of type float4.", kScaleFloat4In,
     kScaleFloat4Out, kScaleFloat4Code},
    {"ScaleFloat3", kPixelVertex,
     "This fragment is responsible for scaling a value of type float3.", kScaleFloat3In,
     kScaleFloat3Out, kScaleFloat3Code},
    {"ScaleFloat2", kPixelVertex,
     "This fragment is responsible for scaling a value of type float2.", kScaleFloat2In,
     kScaleFloat2Out, kScaleFloat2Code},
    {"SaturateFloat4", kPixelVertex,
     "This fragment is responsible for clamping a value to 0 to 1 of type float4.",
     kSaturateFloat4In, kSaturateFloat4Out, kSaturateFloat4Code},
    {"SaturateFloat3", kPixelVertex,
     "This fragment is responsible for clamping a value to 0 to 1 of type float3.",
     kSaturateFloat3In, kSaturateFloat3Out, kSaturateFloat3Code},
    {"SaturateFloat2", kPixelVertex,
     "This fragment is responsible for clamping a value to 0 to 1 of type float2.",
     kSaturateFloat2In, kSaturateFloat2Out, kSaturateFloat2Code},
    {"SaturateFloat", kPixelVertex,
     "This fragment is responsible for clamping a value to 0 to 1 of type float.", kSaturateFloatIn,
     kSaturateFloatOut, kSaturateFloatCode},
    {"LerpFloat4", kPixelVertex,
     "This fragment is responsible for blending between two values of type float4.", kLerpFloat4In,
     kLerpFloat4Out, kLerpFloat4Code},
    {"LerpFloat3", kPixelVertex,
     "This fragment is responsible for blending between two values of type float3.", kLerpFloat3In,
     kLerpFloat3Out, kLerpFloat3Code},
    {"LerpFloat2", kPixelVertex,
     "This fragment is responsible for blending between two values of type float2.", kLerpFloat2In,
     kLerpFloat2Out, kLerpFloat2Code},
    {"LerpFloat", kPixelVertex,
     "This fragment is responsible for blending between two values of type float.", kLerpFloatIn,
     kLerpFloatOut, kLerpFloatCode},
    {"NormalizeFloat4", kVertexPixel,
     "This fragment is responsible for normalizing a vector of type float4.", kNormalizeFloat4In,
     kNormalizeFloat4Out, kNormalizeFloat4Code},
    {"NormalizeFloat3", kVertexPixel,
     "This fragment is responsible for normalizing a vector of type float3.", kNormalizeFloat3In,
     kNormalizeFloat3Out, kNormalizeFloat3Code},
    {"NormalizeFloat2", kVertexPixel,
     "This fragment is responsible for normalizing a vector of type float2.", kNormalizeFloat2In,
     kNormalizeFloat2Out, kNormalizeFloat2Code},
    {"MultiplyScalarSatAddFloat3", kPixel,
     "This fragment is responsible for raising a sampled colour by a scalar,\n"
     "clamping it and multiplying it into the current colour.",
     kMultiplyScalarSatAddFloat3In, kMultiplyScalarSatAddFloat3Out,
     kMultiplyScalarSatAddFloat3Code},
    {"MultiplyAddFloat3", kVertexPixel,
     "This fragment is responsible for multiplying two values and adding a\n"
     "third.",
     kMultiplyAddFloat3In, kMultiplyAddFloat3Out, kMultiplyAddFloat3Code},
    {"FloatToFloat3", kVertexPixel,
     "This fragment is responsible for repeating a float in three components.", kFloatToFloat3In,
     kFloatToFloat3Out, kFloatToFloat3Code},
    {"FloatToFloat4", kVertexPixel,
     "This fragment is responsible for repeating a float in four components.", kFloatToFloat4In,
     kFloatToFloat4Out, kFloatToFloat4Code},
    {"Float4ToFloat", kVertexPixel,
     "This fragment is responsible for keeping the first component of a\n"
     "float4.",
     kFloat4ToFloatIn, kFloat4ToFloatOut, kFloat4ToFloatCode},
    {"Float3ToFloat", kVertexPixel,
     "This fragment is responsible for keeping the first component of a\n"
     "float3.",
     kFloat3ToFloatIn, kFloat3ToFloatOut, kFloat3ToFloatCode},
    {"ShadowMap", kPixel,
     "This fragment is responsible for reading a directional light's depth\n"
     "map with a single comparison.",
     kShadowMapIn, kShadowMapOut, kShadowMapCode},
    {"VSMShadowMap", kPixel,
     "This fragment is responsible for reading a directional light's variance\n"
     "shadow map.",
     kVSMShadowMapIn, kVSMShadowMapOut, kVSMShadowMapCode},
    {"PCFShadowMap", kPixel,
     "This fragment is responsible for reading a directional light's depth\n"
     "map with percentage-closer filtering.",
     kPCFShadowMapIn, kPCFShadowMapOut, kPCFShadowMapCode},
    {"SpotShadowMap", kPixel,
     "This fragment is responsible for reading a spot light's depth map with\n"
     "a single comparison.",
     kSpotShadowMapIn, kSpotShadowMapOut, kSpotShadowMapCode},
    {"SpotVSMShadowMap", kPixel,
     "This fragment is responsible for reading a spot light's variance shadow\n"
     "map.",
     kSpotVSMShadowMapIn, kSpotVSMShadowMapOut, kSpotVSMShadowMapCode},
    {"ShadowCubeMap", kPixel,
     "This fragment is responsible for reading a point light's cube map of\n"
     "distances.",
     kShadowCubeMapIn, kShadowCubeMapOut, kShadowCubeMapCode},
    {"SpotPCFShadowMap", kPixel,
     "This fragment is responsible for reading a spot light's depth map with\n"
     "percentage-closer filtering.",
     kSpotPCFShadowMapIn, kSpotPCFShadowMapOut, kSpotPCFShadowMapCode},
};

// Creates one resource per row and hands it to the node, as an input or an output according to the
// flag. The order of the rows is preserved. An empty span, as for the outputs of ApplyAlphaTest,
// adds nothing.
void AddResources(NiMaterialFragmentNode* node, std::span<const NiFragmentResourceRow> rows,
                  bool inputs) {
  for (const NiFragmentResourceRow& row : rows) {
    // A new object for every row, even where two fragments share an array, so nodes never share a
    // resource. No pointer is kept here after the node has received it.
    NiMaterialResource* r = new NiMaterialResource;
    r->SetType(row.type);
    r->SetSemantic(row.semantic);
    r->SetLabel(row.label);
    r->SetVariable(row.variable);
    // A null default means the row states none, and the call is skipped so that the resource stays
    // as it was constructed. This is different from a default such as (0.0), which is a real
    // value. None of the output rows in this table has a default.
    if (row.defaultValue) r->SetDefaultValue(row.defaultValue);
    // The number of array elements: 1 for a plain value, 30 or 4 for Bones and 9 for
    // SHCoefficients. It must cover the highest index the code text uses.
    r->SetCount(row.count);
    if (inputs)
      node->AddInputResource(r);
    else
      node->AddOutputResource(r);
  }
}

}  // namespace

// Gives access to the table itself without building any nodes. The array has static storage, so
// the span stays valid for the whole run of the program.
std::span<const NiFragmentRow> GetStandardMaterialFragmentRows() { return kRows; }

// Works for any row of this shape, not just those of kRows, so other tables can be turned into
// nodes in the same way. The caller receives a newly allocated node and has to pass it on, as
// CreateStandardMaterialNodeLibrary does with AddNode.
NiMaterialFragmentNode* CreateFragmentFromRow(const NiFragmentRow& row) {
  NiMaterialFragmentNode* node = new NiMaterialFragmentNode;
  node->SetType(row.type);
  node->SetName(row.name);
  node->SetDescription(row.description);
  // Inputs are added before outputs; the flag is the only thing that separates the two calls, so
  // exchanging them would turn a fragment's results into its parameters.
  AddResources(node, row.inputs, true);
  AddResources(node, row.outputs, false);
  // One block per entry, in table order. Most fragments have a single block; the two
  // percentage-closer readers have two, whose targets do not overlap, so that a target matches at
  // most one of them.
  for (const NiFragmentCodeRow& code : row.blocks) {
    NiFragmentCodeBlock* block = new NiFragmentCodeBlock;
    // The language is the same for every block and therefore not a column of the table. Platform
    // and target come from the row and narrow down where the text may be used.
    block->SetLanguage(kStandardFragmentLanguage);
    block->SetPlatform(code.platform);
    block->SetTarget(code.target);
    block->SetText(code.text);
    node->AddCodeBlock(block);
  }
  return node;
}

// Builds the whole library anew on each call and returns it to the caller, so it is best called
// once and the result kept. Two calls give two libraries with separate nodes, and a change to a
// node in one does not show in the other.
NiMaterialNodeLibrary* CreateStandardMaterialNodeLibrary() {
  NiMaterialNodeLibrary* library = new NiMaterialNodeLibrary(kStandardMaterialLibraryVersion);
  // Each node goes straight from its creation into the library, and no other pointer to it remains
  // here.
  for (const NiFragmentRow& row : kRows) library->AddNode(CreateFragmentFromRow(row));
  return library;
}
