/*
 * Holds the shader fragments for writing shadow maps as constant tables and builds one node
 * library each for point, spot and directional lights from them. A fragment is assembled from an
 * input array, an output array and a piece of HLSL text, and kRows ties these together with names,
 * stages and a bit mask of the libraries that take it. Build walks kRows once, turns the rows
 * whose mask matches into nodes and adds them in table order. The HLSL refers to its variables by
 * the names in the arrays, so text and arrays must change together. The tables are read-only, and
 * each build call makes its own library object.
 */
#include "engine/material/ni_shadow_write_library.h"

namespace {

// Slash-separated list. Every code row below carries this same list, so a platform added here
// reaches all fragments at once, and each HLSL text must then suit it.
constexpr const char* kPlatforms = "D3D10/DX9/Xenon/PS3";
// Usable in both stages; pixel programs only.
constexpr const char* kVP = "vs_1_1/ps_2_0/vs_4_0/ps_4_0";
constexpr const char* kP = "ps_2_0/ps_4_0";
// Stages are given as slash-separated text, like the platforms and profiles.
constexpr const char* kVertexPixel = "Vertex/Pixel";
// Names the same two stages as kVertexPixel in the other order. The strings are different values,
// so swapping one for the other changes a row's data even though the set of stages stays the same.
constexpr const char* kPixelVertex = "Pixel/Vertex";
constexpr const char* kPixel = "Pixel";
constexpr const char* kVertex = "Vertex";

// Short names for the mask column of kRows. They are combined with | and tested with &, so a row
// marked S | D goes into the spot and directional libraries but not the point one.
constexpr uint8_t P = SHADOW_WRITE_POINT;
constexpr uint8_t S = SHADOW_WRITE_SPOT;
constexpr uint8_t D = SHADOW_WRITE_DIRECTIONAL;
constexpr uint8_t ALL = SHADOW_WRITE_ALL;

using Res = NiFragmentResourceRow;
using Code = NiFragmentCodeRow;

// --- Position transforms and projections ----------------------------------------------

constexpr Res kTransformIn[] = {{"float3", "Position", "Position", "Local", nullptr, 1},
                                {"float4x4", "World", "WorldMatrix", "", nullptr, 1}};
// A float4 rather than a float3, because the projection fragments take a float4 world position and
// multiply it by a 4x4 matrix without adding a w themselves.
constexpr Res kWorldPosOut[] = {{"float4", "WorldPos", "Position", "World", nullptr, 1}};
// The vector is on the left of mul, so translation is read from the matrix's fourth row, and the
// appended 1.0 is what applies it. With a fourth row of (10, 0, 0, 1) and no rotation, (1, 2, 3)
// becomes (11, 2, 3, 1); a w of 0 would lose the move.
constexpr Code kTransformCode[] = {
    {kVP, kPlatforms,
     "\n"
     "    // Transform the position into world space for lighting, and projected \n"
     "    // space for display\n"
     "    WorldPos = mul( float4(Position, 1.0f), World );\n"
     "    "}};

// Bones is an array of 30 matrices, so the values in BlendIndices must lie in 0 to 29. Each matrix
// is a float4x3: the fourth column is left out here and put back by SKIN_TAIL.
constexpr Res kSkinnedIn[] = {{"float3", "Position", "Position", "Local", nullptr, 1},
                              {"int4", "BlendIndices", "BlendIndices", "", nullptr, 1},
                              {"float4", "BlendWeights", "BlendWeight", "Local", nullptr, 1},
                              {"float4x3", "Bones", "SkinBoneMatrix", "World", nullptr, 30},
                              {"float4x4", "SkinToWorldTransform", "WorldMatrix", "", nullptr, 1}};
// Shared by both skinning fragments. SkinBoneTransform is the blended bone matrix alone;
// SkinToWorldTransform is applied to WorldPos afterwards and is not part of it. A consumer that
// needs the full transform has to apply both.
constexpr Res kSkinnedOut[] = {{"float4", "WorldPos", "Position", "World", nullptr, 1},
                               {"float4x4", "SkinBoneTransform", "WorldMatrix", "", nullptr, 1}};
// Start of both skinning bodies. The fourth weight is derived, not read: weights 0.5, 0.25 and
// 0.125 give fWeight3 = 0.125, and BlendWeights[3] is ignored. This keeps the sum at 1, so the
// blend does not scale the vertex. ShortSkinBoneTransform is declared without a value, so the text
// placed after this macro must assign it before adding to it.
#define SKIN_HEAD                                                                     \
  "\n"                                                                                \
  "    // TransformSkinnedPosition *********************************************\n"   \
  "    // Transform the skinned position into world space\n"                          \
  "    // Composite the skinning transform which will take the vertex\n"              \
  "    // and normal to world space.\n"                                               \
  "    float fWeight3 = 1.0 - BlendWeights[0] - BlendWeights[1] - BlendWeights[2];\n" \
  "    float4x3 ShortSkinBoneTransform;\n"
// End of both skinning bodies. The 4x4 constructor fills row by row, so the added 0, 0, 0, 1
// become the fourth column and the matrix stays affine. Multiplying by the 4x3 matrix yields only
// three components, which is why w = 1.0 is supplied a second time before SkinToWorldTransform;
// without it that matrix's translation would not apply.
#define SKIN_TAIL                                                            \
  "    SkinBoneTransform = float4x4(ShortSkinBoneTransform[0], 0.0f, \n"     \
  "        ShortSkinBoneTransform[1], 0.0f, \n"                              \
  "        ShortSkinBoneTransform[2], 0.0f, \n"                              \
  "        ShortSkinBoneTransform[3], 1.0f);\n"                              \
  "\n"                                                                       \
  "    // Transform into world space.\n"                                     \
  "    WorldPos.xyz = mul(float4(Position, 1.0), ShortSkinBoneTransform);\n" \
  "    WorldPos = mul(float4(WorldPos.xyz, 1.0), SkinToWorldTransform);\n"
// The first bone uses = and the other three use +=, since the head leaves the matrix unset; the
// order of the lines therefore matters. A vertex bound to one bone with weights (1, 0, 0) gets
// fWeight3 = 0 and ends up with Bones[BlendIndices[0]] unchanged, though all four indices are
// still used for look-ups.
constexpr Code kSkinnedCode[] = {
    {kVP, kPlatforms,
     SKIN_HEAD "    ShortSkinBoneTransform  = Bones[BlendIndices[0]] * BlendWeights[0];\n"
               "    ShortSkinBoneTransform += Bones[BlendIndices[1]] * BlendWeights[1];\n"
               "    ShortSkinBoneTransform += Bones[BlendIndices[2]] * BlendWeights[2];\n"
               "    ShortSkinBoneTransform += Bones[BlendIndices[3]] * fWeight3;\n" SKIN_TAIL
               "    "}};

// The same inputs as kSkinnedIn without BlendIndices, and with an array of exactly four bones,
// because the code uses the fixed indices 0 to 3. The caller has to place the bones in the order
// of the vertex weights.
constexpr Res kSkinnedNoIndicesIn[] = {
    {"float3", "Position", "Position", "Local", nullptr, 1},
    {"float4", "BlendWeights", "BlendWeight", "Local", nullptr, 1},
    {"float4x3", "Bones", "SkinBoneMatrix", "World", nullptr, 4},
    {"float4x4", "SkinToWorldTransform", "WorldMatrix", "", nullptr, 1}};
// Differs from kSkinnedCode only in how a bone is chosen. Weight i goes with Bones[i], so all
// vertices drawn together share the same four bones. The outputs are those of the indexed version,
// which lets either fragment feed the same consumers.
constexpr Code kSkinnedNoIndicesCode[] = {
    {kVP, kPlatforms,
     SKIN_HEAD "    ShortSkinBoneTransform  = Bones[0] * BlendWeights[0];\n"
               "    ShortSkinBoneTransform += Bones[1] * BlendWeights[1];\n"
               "    ShortSkinBoneTransform += Bones[2] * BlendWeights[2];\n"
               "    ShortSkinBoneTransform += Bones[3] * fWeight3;\n" SKIN_TAIL "\n"
               "    "}};
#undef SKIN_HEAD
#undef SKIN_TAIL

// The matrix must already be view times projection, in that order, to suit the row-vector multiply
// in the code.
constexpr Res kProjectIn[] = {{"float4", "WorldPosition", "Position", "World", nullptr, 1},
                              {"float4x4", "ViewProjection", "ViewProjMatrix", "", nullptr, 1}};
constexpr Res kProjectOut[] = {{"float4", "ProjPos", "Position", "Proj", nullptr, 1}};
// No divide by w happens here. ProjPos stays in homogeneous form, and the depth writers that use w
// do the divide per pixel.
constexpr Code kProjectCode[] = {
    {kVP, kPlatforms, "\n    ProjPos = mul(WorldPosition, ViewProjection );\n    "}};

constexpr Res kProjectViewIn[] = {{"float4", "WorldPosition", "Position", "World", nullptr, 1},
                                  {"float4x4", "ViewTransform", "ViewMatrix", "", nullptr, 1},
                                  {"float4x4", "ProjTransform", "ProjMatrix", "", nullptr, 1}};
// Both outputs carry "Position" and are told apart by their fourth string, "View" or "Proj". A
// search that looks at the third string alone cannot separate them.
constexpr Res kProjectViewOut[] = {{"float4", "ViewPos", "Position", "View", nullptr, 1},
                                   {"float4", "ProjPos", "Position", "Proj", nullptr, 1}};
// ViewPos must be written first because the second line reads it back. The result equals that of
// kProjectCode when its matrix is the product of these two; this form is for graphs that also need
// the view-space position.
constexpr Code kProjectViewCode[] = {{kVP, kPlatforms,
                                      "\n"
                                      "    ViewPos = mul(WorldPosition, ViewTransform );\n"
                                      "    ProjPos = mul(ViewPos, ProjTransform );\n"
                                      "    "}};

// The camera position has a text default at the origin, while WorldPos has none and must come from
// another node.
constexpr Res kViewVectorIn[] = {
    {"float4", "WorldPos", "Position", "World", nullptr, 1},
    {"float3", "CameraPos", "CameraPosition", "World", "(0.0, 0.0, 0.0)", 1}};
constexpr Res kViewVectorOut[] = {{"float3", "WorldViewVector", "ViewVector", "World", nullptr, 1}};
// The vector runs from the position to the camera and is deliberately not of unit length: camera
// (0, 0, 10) and position (0, 0, 4) give (0, 0, 6). The point-light depth writer takes its
// distance from this length, so normalizing it on the way would turn each depth into 1. The float4
// WorldPos is cut to its xyz by the float3 result.
constexpr Code kViewVectorCode[] = {
    {kVP, kPlatforms, "\n    WorldViewVector = CameraPos - WorldPos;\n    "}};

// --- Arithmetic -------------------------------------------------------------------------

#define TWO_IN(T)                                                  \
  {                                                                \
    {T, "V1", "", "", nullptr, 1}, { T, "V2", "", "", nullptr, 1 } \
  }
// The output has the same name at each width, which is what lets one HLSL text serve several
// fragments below.
#define ONE_OUT(T)                      \
  {                                     \
    { T, "Output", "", "", nullptr, 1 } \
  }
// The arrays differ only in type, one per width from four components down to one. Their third and
// fourth strings are empty, as these fragments do not care what their values mean.
constexpr Res kTwo4[] = TWO_IN("float4");
constexpr Res kTwo3[] = TWO_IN("float3");
constexpr Res kTwo2[] = TWO_IN("float2");
constexpr Res kTwo1[] = TWO_IN("float");
constexpr Res kOut4[] = ONE_OUT("float4");
constexpr Res kOut3[] = ONE_OUT("float3");
constexpr Res kOut2[] = ONE_OUT("float2");
constexpr Res kOut1[] = ONE_OUT("float");
#undef TWO_IN
#undef ONE_OUT
// Used at all four widths, since HLSL adds component by component and the text names no
// components.
constexpr Code kAddCode[] = {{kVP, kPlatforms, "\n    Output = V1 + V2;\n    "}};
// Component by component, not a dot product: (1, 2) times (3, 4) gives (3, 8).
constexpr Code kMultiplyCode[] = {{kVP, kPlatforms, "\n    Output = V1 * V2;\n    "}};

// Only V1 takes the width; Scale stays a single float. There is no one-component version, as
// MultiplyFloat already covers it.
#define SCALE_IN(T)                                                         \
  {                                                                         \
    {T, "V1", "", "", nullptr, 1}, { "float", "Scale", "", "", nullptr, 1 } \
  }
constexpr Res kScale4[] = SCALE_IN("float4");
constexpr Res kScale3[] = SCALE_IN("float3");
constexpr Res kScale2[] = SCALE_IN("float2");
#undef SCALE_IN
// HLSL spreads the scalar over the vector, so Scale = 2 turns (1, 3) into (2, 6), including the w
// of a float4.
constexpr Code kScaleCode[] = {{kVP, kPlatforms, "\n    Output = Scale * V1;\n    "}};

constexpr Res kOne4[] = {{"float4", "V1", "", "", nullptr, 1}};
constexpr Res kOne3[] = {{"float3", "V1", "", "", nullptr, 1}};
constexpr Res kOne2[] = {{"float2", "V1", "", "", nullptr, 1}};
constexpr Res kOne1[] = {{"float", "V1", "", "", nullptr, 1}};
// Each component is clamped by itself: (1.5, -0.2) becomes (1, 0). The direction of a vector can
// therefore change.
constexpr Code kSaturateCode[] = {{kVP, kPlatforms, "\n    Output = saturate(V1);\n    "}};

// LerpAmount is a float at each width, so all components blend by the same amount. Its default of
// 0.5 gives the midpoint of V1 and V2.
#define LERP_IN(T)                                                  \
  {                                                                 \
    {T, "V1", "", "", nullptr, 1}, {T, "V2", "", "", nullptr, 1}, { \
      "float", "LerpAmount", "", "", "(0.5)", 1                     \
    }                                                               \
  }
constexpr Res kLerp4[] = LERP_IN("float4");
constexpr Res kLerp3[] = LERP_IN("float3");
constexpr Res kLerp2[] = LERP_IN("float2");
constexpr Res kLerp1[] = LERP_IN("float");
#undef LERP_IN
// Computes V1 + LerpAmount * (V2 - V1). From 2 to 6, an amount of 0.25 gives 3. The amount is not
// clamped, so 1.5 gives 8, beyond V2; put a saturate fragment in front when that must not happen.
constexpr Code kLerpCode[] = {{kVP, kPlatforms, "\n    Output = lerp(V1, V2, LerpAmount);\n    "}};

// The normalize fragments use VectorIn and VectorOut instead of V1 and Output, so bindings made by
// variable name must use these names.
constexpr Res kNormalizeIn4[] = {{"float4", "VectorIn", "", "", nullptr, 1}};
constexpr Res kNormalizeIn3[] = {{"float3", "VectorIn", "", "", nullptr, 1}};
constexpr Res kNormalizeIn2[] = {{"float2", "VectorIn", "", "", nullptr, 1}};
constexpr Res kNormalizeOut4[] = {{"float4", "VectorOut", "", "", nullptr, 1}};
constexpr Res kNormalizeOut3[] = {{"float3", "VectorOut", "", "", nullptr, 1}};
constexpr Res kNormalizeOut2[] = {{"float2", "VectorOut", "", "", nullptr, 1}};
// Divides by the length over all components: (3, 4) becomes (0.6, 0.8). In the float4 version w
// counts towards the length too. A zero vector has no direction and gives no usable result, so the
// input must not be zero.
constexpr Code kNormalizeCode[] = {
    {kVP, kPlatforms, "\n    VectorOut = normalize(VectorIn);\n    "}};

// V1 has no default, while V2 and V3 both have ones. The default for V3 is not neutral: with V2
// and V3 at these values the result is V1 + 1, so a plain multiply needs V3 set to zero.
constexpr Res kMultiplyAddIn[] = {{"float3", "V1", "", "", nullptr, 1},
                                  {"float3", "V2", "Color", "", "(1.0, 1.0, 1.0)", 1},
                                  {"float3", "V3", "Scalar", "", "(1.0, 1.0, 1.0)", 1}};
// Unlike kOut3, this is marked "Color". MultiplyAddFloat3 and FloatToFloat3 share it, so a change
// here affects both.
constexpr Res kColorOut3[] = {{"float3", "Output", "Color", "", nullptr, 1}};
// With V1 = 0.5, V2 = 0.5 and V3 = 0.25 a component becomes 0.5. The sum is not clamped and may go
// above 1.
constexpr Code kMultiplyAddCode[] = {{kP, kPlatforms, "\n    Output = (V1 * V2) + V3;\n    "}};

constexpr Res kScalarIn[] = {{"float", "Input", "", "", "(1.0)", 1}};
constexpr Res kColorOut4[] = {{"float4", "Output", "Color", "", nullptr, 1}};
constexpr Res kFloat4In[] = {{"float4", "Input", "", "", "(1.0, 1.0, 1.0, 1.0)", 1}};
constexpr Res kFloat3In[] = {{"float3", "Input", "", "", "(1.0, 1.0, 1.0)", 1}};
constexpr Res kColorOut1[] = {{"float", "Output", "Color", "", nullptr, 1}};
// HLSL lets a scalar be swizzled as if it were a one-component vector, so 0.3 becomes (0.3, 0.3,
// 0.3).
constexpr Code kToFloat3Code[] = {{kP, kPlatforms, "\n    Output = Input.rrr;\n    "}};
// The fourth component is filled too, so 0.3 also ends up as the alpha, not 1.
constexpr Code kToFloat4Code[] = {{kP, kPlatforms, "\n    Output = Input.rrrr;\n    "}};
// Serves both the float4 and the float3 input, as each has a red component. The others are
// dropped, not averaged: (0.2, 0.5, 0.9) gives 0.2.
constexpr Code kToFloatCode[] = {{kP, kPlatforms, "\n    Output = Input.r;\n    "}};

// --- Depth writers ---------------------------------------------------------------------

constexpr Res kDepthIn[] = {{"float4", "WorldPosProjected", "Position", "Proj", nullptr, 1},
                            {"float3", "WorldViewVector", "ViewVector", "World", nullptr, 1}};
// The point version needs no projected position because it stores a distance. WriteDepthToColor
// thus has fewer inputs in the point library than under the same name in the other two, and code
// that binds it must allow for that.
constexpr Res kPointDepthIn[] = {{"float3", "WorldViewVector", "ViewVector", "World", nullptr, 1}};
// Shared by all the depth writers. They put depth in x and fill what they do not use with 1; the
// variance version also uses y.
constexpr Res kDepthOut[] = {{"float4", "OutputColor", "Color", "", nullptr, 1}};
constexpr const char* kDepthDescription =
    "\n    This fragment writes projected depth to all color component outputs.\n    ";
// Distance from the light.
constexpr Code kPointDepthCode[] = {{kP, kPlatforms,
                                     "\n"
                                     "    float Depth = dot(WorldViewVector, WorldViewVector);\n"
                                     "    OutputColor.x = sqrt(Depth);\n"
                                     "    OutputColor.yzw = 1.0f;\n"
                                     "    "}};
// Projected depth.
constexpr Code kSpotDepthCode[] = {
    {kP, kPlatforms,
     "\n"
     "        \n"
     "    float Depth = WorldPosProjected.z / WorldPosProjected.w;    \n"
     "    OutputColor.x = Depth;\n"
     "    OutputColor.yzw = 1.0f;\n"
     "    "}};
// The arithmetic matches kSpotDepthCode and only the white space differs, so a change to one
// formula normally belongs in both. A perspective position with z = 8 and w = 10 gives 0.8; under
// an orthographic projection w is 1 and the divide changes nothing.
constexpr Code kDirectionalDepthCode[] = {
    {kP, kPlatforms,
     "\n"
     "    float Depth = WorldPosProjected.z / WorldPosProjected.w;\n"
     "    OutputColor.x = Depth;\n"
     "    OutputColor.yzw = 1.0f;\n"
     "    "}};
// Depth and squared depth, for a variance shadow map.
constexpr Code kVSMDepthCode[] = {{kP, kPlatforms,
                                   "\n"
                                   "    float Depth = WorldPosProjected.z / WorldPosProjected.w;\n"
                                   "            \n"
                                   "    OutputColor.x = Depth;\n"
                                   "    OutputColor.y = Depth * Depth;\n"
                                   "    OutputColor.zw = 1.0;\n"
                                   "    "}};

constexpr Res kTeeIn[] = {{"float4", "Input", "", "", nullptr, 1}};
// Both outputs have the type of the input, so each can go wherever the input could.
constexpr Res kTeeOut[] = {{"float4", "Output1", "", "", nullptr, 1},
                           {"float4", "Output2", "", "", nullptr, 1}};
constexpr Code kTeeCode[] = {
    {kVP, kPlatforms, "\n    Output1 = Input;\n    Output2 = Input;\n    "}};
// The same statements as kTeeCode with deeper indentation. Only the spot row uses it, and
// replacing it with kTeeCode would change that row's text though not its result.
constexpr Code kSpotTeeCode[] = {
    {kVP, kPlatforms, "\n      Output1 = Input;\n      Output2 = Input;\n    "}};
constexpr const char* kTeeDescription =
    "\n"
    "    This fragment splits and passes through a single float4 input into two \n"
    "    float4 outputs.\n"
    "    ";
// The spot counterpart of kTeeDescription, again different only in indentation.
constexpr const char* kSpotTeeDescription =
    "\n"
    "      This fragment splits and passes through a single float4 input into two \n"
    "      float4 outputs.\n"
    "    ";

// --- Base-map sampling and the alpha test ----------------------------------------------

#define SAMPLE_IN(T, SAMPLER)                                                                     \
  {                                                                                               \
    {T, "TexCoord", "TexCoord", "", nullptr, 1}, {SAMPLER, "Sampler", "Texture", "", nullptr, 1}, \
    {                                                                                             \
      "bool", "Saturate", "", "", "(true)", 1                                                     \
    }                                                                                             \
  }
// Saturate defaults to true, so samples are clamped to [0, 1] unless it is turned off, which
// matters for textures holding values outside that range. The coordinate type and the sampler type
// vary together with the sampling call in the code.
constexpr Res kSample2In[] = SAMPLE_IN("float2", "sampler2D");
// The third coordinate is the divisor for the projected look-up, not a depth or a slice.
constexpr Res kSampleProjectIn[] = SAMPLE_IN("float3", "sampler2D");
constexpr Res kSampleCubeIn[] = SAMPLE_IN("float3", "samplerCUBE");
#undef SAMPLE_IN
constexpr Res kSampleOut3[] = {{"float3", "ColorOut", "Color", "", nullptr, 1}};
constexpr Res kSampleOut4[] = {{"float4", "ColorOut", "Color", "", nullptr, 1}};
// The alpha of the texture is dropped; TextureRGBASample is the fragment that keeps it.
constexpr Code kRGBSampleCode[] = {{kP, kPlatforms,
                                    "\n"
                                    "    ColorOut.rgb = tex2D(Sampler, TexCoord).rgb;\n"
                                    "    if (Saturate)\n"
                                    "    {\n"
                                    "        ColorOut.rgb = saturate(ColorOut.rgb);\n"
                                    "    }\n"
                                    "    "}};
// The clamp covers all four components here, so opacity is limited to [0, 1] along with the
// colour.
constexpr Code kRGBASampleCode[] = {{kP, kPlatforms,
                                     "\n"
                                     "    ColorOut = tex2D(Sampler, TexCoord);\n"
                                     "    if (Saturate)\n"
                                     "    {\n"
                                     "        ColorOut = saturate(ColorOut);\n"
                                     "    }\n"
                                     "    "}};
// tex2Dproj divides by w, so the swizzle xyzz copies the third coordinate into w. TexCoord (2, 1,
// 4) is sampled at (0.5, 0.25). The third coordinate must not be zero.
constexpr Code kProjectSampleCode[] = {{kP, kPlatforms,
                                        "\n"
                                        "    float4 ProjTexCoord = TexCoord.xyzz;\n"
                                        "    ColorOut.rgb = tex2Dproj(Sampler, ProjTexCoord).rgb;\n"
                                        "    if (Saturate)\n"
                                        "    {\n"
                                        "        ColorOut.rgb = saturate(ColorOut.rgb);\n"
                                        "    }\n"
                                        "    "}};
// TexCoord is a direction from the centre of the cube. Its length does not affect which texel is
// found, so it need not be normalized first.
constexpr Code kCubeSampleCode[] = {{kP, kPlatforms,
                                     "\n"
                                     "    ColorOut.rgb = texCUBE(Sampler, TexCoord).rgb;\n"
                                     "    if (Saturate)\n"
                                     "    {\n"
                                     "        ColorOut.rgb = saturate(ColorOut.rgb);\n"
                                     "    }\n"
                                     "    "}};

// The default of all ones splits into white with full opacity.
constexpr Res kSplitIn[] = {{"float4", "ColorAndOpacity", "Color", "", "(1.0, 1.0, 1.0, 1.0)", 1}};
constexpr Res kSplitOut[] = {{"float3", "Color", "Color", "", nullptr, 1},
                             {"float", "Opacity", "Opacity", "", nullptr, 1}};
// The parts are copied unchanged, so colour that was multiplied by its alpha stays multiplied.
constexpr Code kSplitCode[] = {{kVP, kPlatforms,
                                "\n"
                                "    Color.rgb = ColorAndOpacity.rgb;\n"
                                "    Opacity = ColorAndOpacity.a;\n"
                                "    "}};

// The function is three factors, one for each of the clip calls in the code. With the default of
// all zeros each product is zero and no pixel is discarded.
constexpr Res kAlphaTestIn[] = {
    {"float", "AlphaTestValue", "Alpha", "", "(1.0)", 1},
    {"float3", "AlphaTestFunction", "Function", "", "(0.0, 0.0, 0.0)", 1},
    {"float", "AlphaTestRef", "Fog", "", "(0.0)", 1}};
// clip discards the pixel when its argument is below zero, so each factor of AlphaTestFunction
// switches one comparison on or off. fEqualTest is -1 only when value and reference match exactly:
// 0.5 against 0.5 with z = 1 gives -1 and the pixel goes, while with z = 0 it stays. The fragment
// writes no value; its whole effect is the discard.
constexpr Code kAlphaTestCode[] = {
    {kP, kPlatforms,
     "\n"
     "    // These tests will evaluate to less than 0 if they are true.\n"
     "    float fLessTest = (AlphaTestValue - AlphaTestRef);\n"
     "    float fGreaterTest = -fLessTest;\n"
     "    float fEqualTest = 0.0;\n"
     "    if (fLessTest == 0.0)\n"
     "        fEqualTest = -1.0;\n"
     "\n"
     "    // Clip if AlphaTestValue < AlphaTestRef for:\n"
     "    //  TEST_LESS \n"
     "    //  TEST_EQUAL \n"
     "    //  TEST_LESSEQUAL \n"
     "    clip(fGreaterTest * AlphaTestFunction.x);\n"
     "    \n"
     "    // Clip if AlphaTestValue > AlphaTestRef for:\n"
     "    //  TEST_EQUAL \n"
     "    //  TEST_GREATER \n"
     "    //  TEST_GREATEREQUAL \n"
     "    clip(fLessTest * AlphaTestFunction.y);\n"
     "    \n"
     "    // Clip if AlphaTestValue == AlphaTestRef for:\n"
     "    //  TEST_LESS \n"
     "    //  TEST_GREATER \n"
     "    //  TEST_NOTEQUAL \n"
     "    clip(fEqualTest * AlphaTestFunction.z);\n"
     "    "}};

// Puts a description on its own indented line. The text must be a string literal because the
// pieces are joined at compile time.
#define DESC(text) "\n    " text "\n    "

// The four conversions appear twice, the second time identical; a look-up
// by name finds the first.
#define CONVERSIONS                                                                               \
  {ALL,                                                                                           \
   {"FloatToFloat3", kVertexPixel, DESC("This fragment widens a scalar to a float3."), kScalarIn, \
    kColorOut3, kToFloat3Code}},                                                                  \
      {ALL,                                                                                       \
       {"FloatToFloat4", kVertexPixel, DESC("This fragment widens a scalar to a float4."),        \
        kScalarIn, kColorOut4, kToFloat4Code}},                                                   \
      {ALL,                                                                                       \
       {"Float4ToFloat", kVertexPixel, DESC("This fragment takes the red of a float4."),          \
        kFloat4In, kColorOut1, kToFloatCode}},                                                    \
  {                                                                                               \
    ALL, {                                                                                        \
      "Float3ToFloat", kVertexPixel, DESC("This fragment takes the red of a float3."), kFloat3In, \
          kColorOut1, kToFloatCode                                                                \
    }                                                                                             \
  }

// Row order is the order in which nodes are added. WriteDepthToColor and TeeFloat4 appear in
// several rows whose masks do not overlap, so each library gets one of each; overlapping masks
// would add two nodes of one name, and a look-up would find only the first. WriteVSMDepthToColor
// is left out for point lights. Of the 49 rows, 43 go to all libraries, which makes 45 nodes for
// point lights and 46 each for spot and directional.
constexpr NiShadowWriteFragmentRow kRows[] = {
    {ALL,
     {"TransformPosition", kVertexPixel,
      DESC("This fragment transforms a position from model space to world space."), kTransformIn,
      kWorldPosOut, kTransformCode}},
    {ALL,
     {"TransformSkinnedPosition", kVertexPixel,
      DESC("This fragment skins a position with up to four indexed bones and moves it to\n"
           "    world space."),
      kSkinnedIn, kSkinnedOut, kSkinnedCode}},
    {ALL,
     {"TransformSkinnedPositionNoIndices", kVertexPixel,
      DESC("This fragment skins a position with the first four bones and moves it to\n"
           "    world space."),
      kSkinnedNoIndicesIn, kSkinnedOut, kSkinnedNoIndicesCode}},
    {ALL,
     {"ProjectPositionWorldToProj", kVertexPixel,
      DESC("This fragment projects a world-space position with the view-projection matrix."),
      kProjectIn, kProjectOut, kProjectCode}},
    {ALL,
     {"ProjectPositionWorldToViewToProj", kVertexPixel,
      DESC("This fragment moves a world-space position to view space, then projects it."),
      kProjectViewIn, kProjectViewOut, kProjectViewCode}},
    {ALL,
     {"CalculateViewVector", kVertexPixel,
      DESC("This fragment computes the vector from a world position to the camera."), kViewVectorIn,
      kViewVectorOut, kViewVectorCode}},
    {ALL,
     {"AddFloat4", kPixelVertex, DESC("This fragment adds two float4s."), kTwo4, kOut4, kAddCode}},
    {ALL,
     {"AddFloat3", kPixelVertex, DESC("This fragment adds two float3s."), kTwo3, kOut3, kAddCode}},
    {ALL,
     {"AddFloat2", kPixelVertex, DESC("This fragment adds two float2s."), kTwo2, kOut2, kAddCode}},
    {ALL,
     {"AddFloat", kPixelVertex, DESC("This fragment adds two floats."), kTwo1, kOut1, kAddCode}},
    {ALL,
     {"MultiplyFloat4", kPixelVertex, DESC("This fragment multiplies two float4s."), kTwo4, kOut4,
      kMultiplyCode}},
    {ALL,
     {"MultiplyFloat3", kPixelVertex, DESC("This fragment multiplies two float3s."), kTwo3, kOut3,
      kMultiplyCode}},
    {ALL,
     {"MultiplyFloat2", kPixelVertex, DESC("This fragment multiplies two float2s."), kTwo2, kOut2,
      kMultiplyCode}},
    {ALL,
     {"MultiplyFloat", kPixelVertex, DESC("This fragment multiplies two floats."), kTwo1, kOut1,
      kMultiplyCode}},
    {ALL,
     {"ScaleFloat4", kPixelVertex, DESC("This fragment scales a float4 by a scalar."), kScale4,
      kOut4, kScaleCode}},
    {ALL,
     {"ScaleFloat3", kPixelVertex, DESC("This fragment scales a float3 by a scalar."), kScale3,
      kOut3, kScaleCode}},
    {ALL,
     {"ScaleFloat2", kPixelVertex, DESC("This fragment scales a float2 by a scalar."), kScale2,
      kOut2, kScaleCode}},
    {ALL,
     {"SaturateFloat4", kPixelVertex, DESC("This fragment clamps a float4 to [0, 1]."), kOne4,
      kOut4, kSaturateCode}},
    {ALL,
     {"SaturateFloat3", kPixelVertex, DESC("This fragment clamps a float3 to [0, 1]."), kOne3,
      kOut3, kSaturateCode}},
    {ALL,
     {"SaturateFloat2", kPixelVertex, DESC("This fragment clamps a float2 to [0, 1]."), kOne2,
      kOut2, kSaturateCode}},
    {ALL,
     {"SaturateFloat", kPixelVertex, DESC("This fragment clamps a float to [0, 1]."), kOne1, kOut1,
      kSaturateCode}},
    {ALL,
     {"LerpFloat4", kPixelVertex, DESC("This fragment blends two float4s."), kLerp4, kOut4,
      kLerpCode}},
    {ALL,
     {"LerpFloat3", kPixelVertex, DESC("This fragment blends two float3s."), kLerp3, kOut3,
      kLerpCode}},
    {ALL,
     {"LerpFloat2", kPixelVertex, DESC("This fragment blends two float2s."), kLerp2, kOut2,
      kLerpCode}},
    {ALL,
     {"LerpFloat", kPixelVertex, DESC("This fragment blends two floats."), kLerp1, kOut1,
      kLerpCode}},
    {ALL,
     {"NormalizeFloat4", kVertexPixel, DESC("This fragment normalizes a float4."), kNormalizeIn4,
      kNormalizeOut4, kNormalizeCode}},
    {ALL,
     {"NormalizeFloat2", kVertexPixel, DESC("This fragment normalizes a float2."), kNormalizeIn2,
      kNormalizeOut2, kNormalizeCode}},
    {ALL,
     {"NormalizeFloat3", kVertexPixel, DESC("This fragment normalizes a float3."), kNormalizeIn3,
      kNormalizeOut3, kNormalizeCode}},
    {ALL,
     {"MultiplyAddFloat3", kVertexPixel,
      DESC("This fragment multiplies two float3s and adds a third."), kMultiplyAddIn, kColorOut3,
      kMultiplyAddCode}},
    CONVERSIONS,
    {P,
     {"WriteDepthToColor", kPixel, kDepthDescription, kPointDepthIn, kDepthOut, kPointDepthCode}},
    {S, {"WriteDepthToColor", kPixel, kDepthDescription, kDepthIn, kDepthOut, kSpotDepthCode}},
    {D,
     {"WriteDepthToColor", kPixel, kDepthDescription, kDepthIn, kDepthOut, kDirectionalDepthCode}},
    {S | D,
     {"WriteVSMDepthToColor", kPixel, kDepthDescription, kDepthIn, kDepthOut, kVSMDepthCode}},
    {P | D, {"TeeFloat4", kVertexPixel, kTeeDescription, kTeeIn, kTeeOut, kTeeCode}},
    {S, {"TeeFloat4", kVertexPixel, kSpotTeeDescription, kTeeIn, kTeeOut, kSpotTeeCode}},
    {ALL,
     {"TextureRGBSample", kPixel, DESC("This fragment samples the colour of a 2D texture."),
      kSample2In, kSampleOut3, kRGBSampleCode}},
    {ALL,
     {"TextureRGBASample", kPixel,
      DESC("This fragment samples the colour and opacity of a 2D texture."), kSample2In,
      kSampleOut4, kRGBASampleCode}},
    {ALL,
     {"TextureRGBProjectSample", kPixel,
      DESC("This fragment samples the colour of a 2D texture through a projection."),
      kSampleProjectIn, kSampleOut3, kProjectSampleCode}},
    {ALL,
     {"TextureRGBCubeSample", kPixel, DESC("This fragment samples the colour of a cube map."),
      kSampleCubeIn, kSampleOut3, kCubeSampleCode}},
    {ALL,
     {"SplitColorAndOpacity", kPixelVertex,
      DESC("This fragment splits a float4 into its colour and its opacity."), kSplitIn, kSplitOut,
      kSplitCode}},
    {ALL,
     {"ApplyAlphaTest",
      kVertex,
      "\n"
      "    This fragment is responsible for alpha testing based on the alpha\n"
      "    reference value and alpha test function.\n"
      "    ",
      kAlphaTestIn,
      {},
      kAlphaTestCode}},
    CONVERSIONS,
};
#undef CONVERSIONS
#undef DESC

// Expects a single library bit. A mask with several bits would gather rows meant for different
// lights, such as three WriteDepthToColor nodes for all three bits. All the libraries are created
// with the same version number.
NiMaterialNodeLibrary* Build(uint8_t library) {
  NiMaterialNodeLibrary* out = new NiMaterialNodeLibrary(kShadowWriteLibraryVersion);
  // A row is taken when its mask shares a bit with the one asked for: S | D is kept for the spot
  // library and skipped for the point one. A new node is made per row on each call, so libraries
  // do not share nodes.
  for (const NiShadowWriteFragmentRow& row : kRows)
    if (row.libraries & library) out->AddNode(CreateFragmentFromRow(row.fragment));
  // Nothing here keeps the pointer, so the caller has to take charge of the new library.
  return out;
}

}  // namespace

// Gives a view of the table itself, without a copy; it stays valid as long as the program runs.
// Rows of all three libraries are included, so a reader interested in one light type must test the
// mask as Build does.
std::span<const NiShadowWriteFragmentRow> GetShadowWriteFragmentRows() { return kRows; }

// Builds a new library on every call, so a caller that needs it repeatedly should keep the result.
NiMaterialNodeLibrary* CreatePointShadowWriteNodeLibrary() { return Build(SHADOW_WRITE_POINT); }
NiMaterialNodeLibrary* CreateSpotShadowWriteNodeLibrary() { return Build(SHADOW_WRITE_SPOT); }
// Takes the same fragment names as the spot library. The two differ in the HLSL text or
// description of WriteDepthToColor and TeeFloat4, and only in white space.
NiMaterialNodeLibrary* CreateDirectionalShadowWriteNodeLibrary() {
  return Build(SHADOW_WRITE_DIRECTIONAL);
}
