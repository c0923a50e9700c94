/*
 * Keeps a set of small shader fragments as constant tables and builds from them the node library
 * that the blur material assembles its programs from. A fragment is data: an input table, an
 * output table and a code table, tied together by a row in kOwnRows. kOrder lists the fragment
 * names in library order, RowOf turns a name into a row from here or from the shadow writer's
 * table, and CreateVSMBlurNodeLibrary makes a node from what it finds. The tables here have static
 * lifetime, so pointers into them stay valid.
 */
#include "engine/material/ni_vsm_blur_library.h"

#include <cstring>

#include "engine/material/ni_shadow_write_library.h"

namespace {

constexpr const char* kPlatforms = "D3D10/DX9/Xenon/PS3";
constexpr const char* kV = "vs_1_1/ps_2_0/vs_4_0/ps_4_0";
constexpr const char* kP = "ps_2_0/ps_4_0";
constexpr const char* kB = "ps_2_0/vs_4_0/ps_4_0";
constexpr const char* kVertexPixel = "Vertex/Pixel";
constexpr const char* kPixel = "Pixel";

using Res = NiFragmentResourceRow;
using Code = NiFragmentCodeRow;

// The pieces join by literal concatenation, so the argument has to be a string literal and not a
// pointer constant such as kPixel.
#define DESC(text) "\n    " text "\n    "

// The second column holds the identifiers that the code text uses, so renaming V1 here means
// changing kMultiplyAddCode too. With V1 = (2, 2, 2), V2 = (0.5, 0.5, 0.5) and V3 = (1, 1, 1) the
// output is (2, 2, 2).
constexpr Res kMultiplyAddIn[] = {{"float3", "V1", "Color", "", "(1.0, 1.0, 1.0)", 1},
                                  {"float3", "V2", "Color", "", "(1.0, 1.0, 1.0)", 1},
                                  {"float3", "V3", "Scalar", "", "(1.0, 1.0, 1.0)", 1}};
constexpr Res kMultiplyAddOut[] = {{"float3", "Output", "Color", "", nullptr, 1}};
constexpr Code kMultiplyAddCode[] = {{kP, kPlatforms, "\n    Output = (V1 * V2) + V3;\n    "}};

// Equal to the first row of kDepthIn. BlurColor and WriteDepthToColor can share kDepthCode because
// that code reads only WorldPosProjected.
constexpr Res kBlurColorIn[] = {{"float4", "WorldPosProjected", "Position", "Proj", nullptr, 1}};
constexpr Res kDepthIn[] = {{"float4", "WorldPosProjected", "Position", "Proj", nullptr, 1},
                            {"float3", "WorldViewVector", "ViewVector", "World", nullptr, 1}};
constexpr Res kColorOut[] = {{"float4", "OutputColor", "Color", "", nullptr, 1}};
// This is the perspective divide: z = 5 with w = 10 gives 0.5. Assigning one float to a float4
// copies it to all four components, so alpha carries the depth as well.
constexpr Code kDepthCode[] = {{kP, kPlatforms,
                                "\n"
                                "    float Depth = WorldPosProjected.z / WorldPosProjected.w;\n"
                                "    OutputColor = Depth;\n"
                                "    "}};

// Expands to the braced list of a whole three-row table, so the sampling fragments differ only in
// coordinate type and sampler type. The code texts below depend on the names TexCoord, Sampler and
// Saturate fixed here.
#define SAMPLER_IN(T, SAMPLER)                                                                    \
  {                                                                                               \
    {T, "TexCoord", "TexCoord", "", nullptr, 1}, {SAMPLER, "Sampler", "Texture", "", nullptr, 1}, \
    {                                                                                             \
      "bool", "Saturate", "", "", "(false)", 1                                                    \
    }                                                                                             \
  }
constexpr Res kSample2In[] = SAMPLER_IN("float2", "sampler2D");
constexpr Res kSampleProjectIn[] = SAMPLER_IN("float3", "sampler2D");
constexpr Res kSampleCubeIn[] = SAMPLER_IN("float3", "samplerCUBE");
#undef SAMPLER_IN
constexpr Res kSampleOut[] = {{"float4", "ColorOut", "Color", "", nullptr, 1}};
constexpr Code kRGBASampleCode[] = {{kP, kPlatforms,
                                     "\n"
                                     "    ColorOut = tex2D(Sampler, TexCoord);\n"
                                     "    if (Saturate)\n"
                                     "        ColorOut = saturate(ColorOut);\n"
                                     "    "}};
// The xyzz swizzle puts z in the place of w, and tex2Dproj divides by w, so a float3 is enough for
// a projected lookup. A coordinate of (1, 2, 4) samples the texture at (0.25, 0.5).
constexpr Code kProjectSampleCode[] = {
    {kP, kPlatforms,
     "\n"
     "    ColorOut.rgb = tex2Dproj(Sampler, TexCoord.xyzz).rgb;\n"
     "    ColorOut.a = 1.0;\n"
     "    if (Saturate)\n"
     "        ColorOut.rgb = saturate(ColorOut.rgb);\n"
     "    "}};
// The coordinate is a direction from the centre of the cube, hence the float3 in kSampleCubeIn. It
// need not be normalized, since its length does not change which texel is hit.
constexpr Code kCubeSampleCode[] = {{kP, kPlatforms,
                                     "\n"
                                     "    ColorOut.rgb = texCUBE(Sampler, TexCoord).rgb;\n"
                                     "    ColorOut.a = 1.0;\n"
                                     "    if (Saturate)\n"
                                     "        ColorOut.rgb = saturate(ColorOut.rgb);\n"
                                     "    "}};
constexpr Code kRGBSampleCode[] = {{kP, kPlatforms,
                                    "\n"
                                    "    ColorOut.rgb = tex2D(Sampler, TexCoord).rgb;\n"
                                    "    ColorOut.a = 1.0;\n"
                                    "    if (Saturate)\n"
                                    "        ColorOut.rgb = saturate(ColorOut.rgb);\n"
                                    "    "}};

constexpr Res kTexTransformIn[] = {{"float2", "TexCoord", "TexCoord", "", nullptr, 1},
                                   {"float4x4", "TexTransform", "TexTransform", "", nullptr, 1}};
constexpr Res kTexTransformOut[] = {{"float2", "TexCoordOut", "TexCoord", "", nullptr, 1}};
// The coordinate is a row vector with w = 1, so the fourth row of the matrix adds the translation,
// and only x and y of the product are kept. With an identity matrix whose fourth row is (0.5, 0,
// 0, 1), the coordinate (0.25, 0.25) becomes (0.75, 0.25).
constexpr Code kTexTransformCode[] = {
    {kV, kPlatforms,
     "\n    TexCoordOut = mul(float4(TexCoord.x, TexCoord.y, 0.0, 1.0), TexTransform);\n    "}};
constexpr Res kProjectCoordsIn[] = {{"float3", "TexCoord", "TexCoord", "", nullptr, 1},
                                    {"float4x4", "TexTransform", "TexTransform", "", nullptr, 1}};
constexpr Res kProjectCoordsOut[] = {{"float4", "TexCoordOut", "TexCoord", "", nullptr, 1}};
// Unlike kTexTransformCode this keeps all four components. No divide happens here; w is passed on
// so that a later stage can do it.
constexpr Code kProjectCoordsCode[] = {
    {kV, kPlatforms, "\n    TexCoordOut = mul(float4(TexCoord, 1.0), TexTransform);\n    "}};

// Both blur directions share this table. MapSize is in texels and gives the step between taps,
// while KernelSize is the tap count as a float. InsertBlurSampler in the material links its values
// by these exact names, so a rename has to be made there too.
constexpr Res kBlurIn[] = {{"float2", "TexCoord", "TexCoord", "", nullptr, 1},
                           {"sampler2D", "Sampler", "Texture", "", nullptr, 1},
                           {"bool", "Saturate", "", "", "(false)", 1},
                           {"float2", "MapSize", "TexSizeBase", "", nullptr, 1},
                           {"float", "KernelSize", "", "", nullptr, 1}};
// A tent of at most sixteen taps one texel apart, starting half the kernel
// before the coordinate: the weights rise by 4 to the middle and fall by 4
// after it, and 1 / K^2 brings their sum to one for an even K.
#define BLUR_PAIR(N)                                               \
  "    if (" #N                                                    \
  ".0 <= KernelSize)\n"                                            \
  "    {\n"                                                        \
  "        ColorOut += tex2D(Sampler, Coord) * (Weight * Norm);\n" \
  "        Coord += Step;\n"                                       \
  "        Weight -= 4.0 * sign(Taken + 1.0 - HalfKernel);\n"      \
  "        ColorOut += tex2D(Sampler, Coord) * (Weight * Norm);\n" \
  "        Coord += Step;\n"                                       \
  "        Weight -= 4.0 * sign(Taken + 2.0 - HalfKernel);\n"      \
  "        Taken += 2.0;\n"                                        \
  "    }\n"
// Trace for KernelSize 4: HalfKernel is 2 and Norm is 1/16. The weights run 2, 6, 6, 2; the middle
// stays flat because sign(0 + 2 - 2) is 0. They add up to 16, which Norm brings to one. Coord
// starts two steps back, so the taps lie at offsets -2, -1, 0 and 1. The pairs for 2 and 4 run and
// the tests from 6 on fail. A size above sixteen would need more pairs here, since Norm would
// shrink while the tap count stayed at sixteen.
#define BLUR_BODY(STEP)                                                                 \
  "\n"                                                                                  \
  "    float HalfKernel = KernelSize * 0.5;\n"                                          \
  "    float Norm = 1.0 / (KernelSize * KernelSize);\n"                                 \
  "    float Weight = 2.0;\n"                                                           \
  "    float Taken = 0.0;\n"                                                            \
  "    float2 Step = " STEP                                                             \
  ";\n"                                                                                 \
  "    float2 Coord = TexCoord - Step * HalfKernel;\n"                                  \
  "    ColorOut = float4(0.0, 0.0, 0.0, 0.0);\n" BLUR_PAIR(2) BLUR_PAIR(4) BLUR_PAIR(6) \
      BLUR_PAIR(8) BLUR_PAIR(10) BLUR_PAIR(12) BLUR_PAIR(14) BLUR_PAIR(16) "    "
// The step is pasted into the shader text, so it too must be a string literal. On a map 512 texels
// wide it moves 1/512 in x and nothing in y.
constexpr Code kHorzBlurCode[] = {{kB, kPlatforms, BLUR_BODY("float2(1.0 / MapSize.x, 0.0)")}};
// Same taps and weights with the step turned to y. Because the filter splits by axis, a horizontal
// pass followed by this one covers a 4 by 4 area with 4 + 4 reads per pixel instead of 16.
constexpr Code kVertBlurCode[] = {{kB, kPlatforms, BLUR_BODY("float2(0.0, 1.0 / MapSize.y)")}};
#undef BLUR_BODY
#undef BLUR_PAIR

// A row here reaches the library only if its name also stands in kOrder, so a new fragment needs
// both entries. The position of a row in this table has no effect on the library.
constexpr NiFragmentRow kOwnRows[] = {
    {"MultiplyAddFloat3", kVertexPixel,
     DESC("This fragment multiplies two float3s and adds a third."), kMultiplyAddIn,
     kMultiplyAddOut, kMultiplyAddCode},
    {"BlurColor", kPixel, DESC("This fragment writes projected depth to a color."), kBlurColorIn,
     kColorOut, kDepthCode},
    {"WriteDepthToColor", kPixel,
     DESC("This fragment writes projected depth to all color component outputs."), kDepthIn,
     kColorOut, kDepthCode},
    {"TextureRGBASample", kPixel, DESC("This fragment samples a 2D texture."), kSample2In,
     kSampleOut, kRGBASampleCode},
    {"TextureRGBProjectSample", kPixel,
     DESC("This fragment samples the colour of a 2D texture through a projection."),
     kSampleProjectIn, kSampleOut, kProjectSampleCode},
    {"TextureRGBCubeSample", kPixel, DESC("This fragment samples the colour of a cube map."),
     kSampleCubeIn, kSampleOut, kCubeSampleCode},
    {"TextureRGBSample", kPixel, DESC("This fragment samples the colour of a 2D texture."),
     kSample2In, kSampleOut, kRGBSampleCode},
    {"TexTransformApply", kVertexPixel,
     DESC("This fragment applies a texture transform to a coordinate."), kTexTransformIn,
     kTexTransformOut, kTexTransformCode},
    {"ProjectTextureCoordinates", kVertexPixel,
     DESC("This fragment projects a coordinate through a texture transform."), kProjectCoordsIn,
     kProjectCoordsOut, kProjectCoordsCode},
    {"HorzBlurSample", kPixel,
     DESC("This fragment blurs a texture along its x axis with a tent filter."), kBlurIn,
     kSampleOut, kHorzBlurCode},
    {"VertBlurSample", kPixel,
     DESC("This fragment blurs a texture along its y axis with a tent filter."), kBlurIn,
     kSampleOut, kVertBlurCode},
};
#undef DESC

// Sets the order in which nodes are added. Names that kOwnRows lacks, such as TransformPosition,
// have to come from the shadow writer's table.
constexpr const char* kOrder[] = {"TransformPosition",
                                  "TransformSkinnedPosition",
                                  "TransformSkinnedPositionNoIndices",
                                  "ProjectPositionWorldToProj",
                                  "ProjectPositionWorldToViewToProj",
                                  "CalculateViewVector",
                                  "AddFloat4",
                                  "AddFloat3",
                                  "AddFloat2",
                                  "AddFloat",
                                  "MultiplyFloat4",
                                  "MultiplyFloat3",
                                  "MultiplyFloat2",
                                  "MultiplyFloat",
                                  "ScaleFloat4",
                                  "ScaleFloat3",
                                  "ScaleFloat2",
                                  "SaturateFloat4",
                                  "SaturateFloat3",
                                  "SaturateFloat2",
                                  "SaturateFloat",
                                  "LerpFloat4",
                                  "LerpFloat3",
                                  "LerpFloat2",
                                  "LerpFloat",
                                  "NormalizeFloat4",
                                  "NormalizeFloat2",
                                  "NormalizeFloat3",
                                  "MultiplyAddFloat3",
                                  "FloatToFloat3",
                                  "FloatToFloat4",
                                  "Float4ToFloat",
                                  "Float3ToFloat",
                                  "BlurColor",
                                  "WriteDepthToColor",
                                  "WriteVSMDepthToColor",
                                  "TeeFloat4",
                                  "TextureRGBASample",
                                  "TextureRGBProjectSample",
                                  "TextureRGBCubeSample",
                                  "TextureRGBSample",
                                  "TexTransformApply",
                                  "ProjectTextureCoordinates",
                                  "HorzBlurSample",
                                  "VertBlurSample"};

// The blur's own row of that name, else the directional shadow writer's.
const NiFragmentRow* RowOf(const char* name) {
  // Own rows are searched first, so a name found in both tables resolves to the one defined here.
  for (const NiFragmentRow& row : kOwnRows)
    if (std::strcmp(row.name, name) == 0) return &row;
  // A shared row counts only if it carries the directional flag. A row with the right name but
  // without that flag is passed over and the search goes on.
  for (const NiShadowWriteFragmentRow& row : GetShadowWriteFragmentRows())
    if ((row.libraries & SHADOW_WRITE_DIRECTIONAL) && std::strcmp(row.fragment.name, name) == 0)
      return &row.fragment;
  return nullptr;
}

}  // namespace

std::span<const NiFragmentRow> GetVSMBlurOwnFragmentRows() { return kOwnRows; }

NiMaterialNodeLibrary* CreateVSMBlurNodeLibrary() {
  NiMaterialNodeLibrary* library = new NiMaterialNodeLibrary(kVSMBlurLibraryVersion);
  // A name with no row is skipped silently, so a misspelling in kOrder leaves the library one node
  // short and gives no error here.
  for (const char* name : kOrder)
    if (const NiFragmentRow* row = RowOf(name)) library->AddNode(CreateFragmentFromRow(*row));
  return library;
}
