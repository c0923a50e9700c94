// The standard material's wiring operations: each adds a few fragments to
// the program's graph, links their inputs to values already there and hands
// back their outputs. Both program builders call them.
#include <cstdio>
#include <cstring>

#include "engine/core/ni_shader_constant_names.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_material_shader_builder.h"
#include "engine/material/ni_standard_material.h"
#include "platform/log.h"

namespace {

using Res = NiMaterialResource*;

// A null value or one with no type counts as no match, so callers can test the result of an
// earlier step without checking it first.
bool IsType(Res v, const char* type) {
  return v && v->GetType().Exists() && std::strcmp(v->GetType().c_str(), type) == 0;
}

// The fragment of `names` (float4, float3, float2, float) matching v's type.
const char* ByWidth(Res v, const char* const names[4]) {
  // The order here must match the order of every name table passed in: slot 0 is float4, slot 3 is
  // float. A null slot in `names` marks a width with no fragment, so WireNormalize, whose slot 3
  // is null, gets nullptr back for a float.
  static const char* const kTypes[] = {"float4", "float3", "float2", "float"};
  for (int i = 0; i < 4; ++i)
    if (names[i] && IsType(v, kTypes[i])) return names[i];
  return nullptr;
}

// Takes a null value or node and answers false, which lets callers pass the results of
// AddFragment, AddStatic, AddPredefined or Out straight in and have one test cover both the lookup
// and the binding. The graph needs no check of its own, since AddFragment gives no node without
// one.
bool Link(NiStandardGraphContext& c, Res v, NiMaterialNode* node, const char* input) {
  return v && node && c.graph->AddBinding(v, input, node);
}

Res Out(NiMaterialNode* node, const char* name) {
  return node ? node->GetOutputResourceByVariableName(name) : nullptr;
}

// The object names and types of lights by kind, unshadowed then shadowed.
const char* const kLightNames[2][3] = {{"Dir", "Point", "Spot"},
                                       {"ShadowDir", "ShadowPoint", "ShadowSpot"}};
// Indexed like kLightNames, first by shadowed (0 or 1), then by kind: 0 directional, 1 point, 2
// spot. The two tables must stay in step, because a constant is registered with the name from one
// and the type from the other.
const uint32_t kLightTypes[2][3] = {{3, 2, 4}, {6, 5, 7}};

Res AddObject(NiStandardGraphContext& c, const char* constant, uint32_t type, uint32_t index,
              const char* objectName) {
  uint32_t id = 0;
  // An unknown constant name yields null, which the Link around the call turns into a failure of
  // the whole operation.
  if (!NiShaderConstantNames::LookUpObjectMapping(constant, id)) return nullptr;
  return NiFragmentMaterialGenerator::AddObjectConstant(c.uniforms, id, type, index, objectName, 1);
}

}  // namespace

// Returns null when the context has no body or graph, or when the body has no fragment of that
// name; only the last case is logged. The node joins the graph before its inputs are linked, and
// an operation that later returns false leaves it there.
NiMaterialNode* NiStandardMaterial::AddFragment(Ctx& c, const char* name) const {
  if (!c.body || !c.graph) return nullptr;
  NiMaterialFragmentNode* node = c.body->FindFragment(name);
  if (!node) {
    plat::Log("material: no fragment %s", name);
    return nullptr;
  }
  c.graph->AddNode(node);
  return node;
}

// The text is the value in shader syntax, parentheses included, and must suit the type, as in
// "float3" with "(1.0, 1.0, 1.0)". Without a statics node the result is null, and Link reports it.
NiMaterialResource* NiStandardMaterial::AddStatic(Ctx& c, const char* type,
                                                  const char* text) const {
  return c.statics ? c.statics->AddOutputConstant(type, text) : nullptr;
}

NiMaterialResource* NiStandardMaterial::AddPredefined(Ctx& c, const char* name) const {
  uint32_t id = 0, registers = 0;
  if (!c.body || !NiShaderConstantNames::LookUpPredefinedMapping(name, id, registers))
    return nullptr;
  // The cast is needed because this method is const while the material is handed over as a mutable
  // reference. The lookup above supplies both the id and the register count.
  return c.body->AddPredefinedConstant(*const_cast<NiStandardMaterial*>(this), c.uniforms, id,
                                       registers, 1, 0);
}

// Replaces v with the normalized output, so the caller's variable moves on to the new value. A
// float or a null v fails before a node is added and leaves v as it was.
bool NiStandardMaterial::WireNormalize(Ctx& c, Res& v) const {
  static const char* const kNames[4] = {"NormalizeFloat4", "NormalizeFloat3", "NormalizeFloat2",
                                        nullptr};
  const char* name = ByWidth(v, kNames);
  if (!name) return false;
  NiMaterialNode* node = AddFragment(c, name);
  if (!Link(c, v, node, "VectorIn")) return false;
  v = Out(node, "VectorOut");
  return v != nullptr;
}

namespace {

// Add and multiply share their rules: a missing or mismatched operand
// leaves the other value as the result.
bool WireBinary(NiStandardGraphContext& c, const NiStandardMaterial& m, const char* const names[4],
                Res a, Res b, Res& out) {
  // With no first operand the second passes through, so a chain can start from null. If both are
  // null the result is false and out is null.
  if (!a) {
    out = b;
    return b != nullptr;
  }
  // True therefore does not mean a node was added: a float3 with a float4 gives back the float3
  // alone, and b is dropped.
  if (!b || !a->GetType().Exists() || !(a->GetType() == b->GetType()) || !ByWidth(a, names)) {
    out = a;
    return true;
  }
  NiMaterialNode* node = m.AddFragment(c, ByWidth(a, names));
  if (!Link(c, a, node, "V1") || !Link(c, b, node, "V2")) return false;
  out = Out(node, "Output");
  return out != nullptr;
}

}  // namespace

// Operands are taken by value and only out is a reference, so a caller may pass the same variable
// as operand and result, as WireTextureSample does.
bool NiStandardMaterial::WireAdd(Ctx& c, Res a, Res b, Res& out) const {
  static const char* const kNames[4] = {"AddFloat4", "AddFloat3", "AddFloat2", "AddFloat"};
  return WireBinary(c, *this, kNames, a, b, out);
}

bool NiStandardMaterial::WireMultiply(Ctx& c, Res a, Res b, Res& out) const {
  static const char* const kNames[4] = {"MultiplyFloat4", "MultiplyFloat3", "MultiplyFloat2",
                                        "MultiplyFloat"};
  return WireBinary(c, *this, kNames, a, b, out);
}

// Unlike WireAdd and WireMultiply this needs all three operands and works in float3 only. Each
// goes through WireTypeCast, so a plain float is widened by FloatToFloat3 before it reaches its
// input.
bool NiStandardMaterial::WireMultiplyAdd(Ctx& c, Res a, Res b, Res v3, Res& out) const {
  if (!a || !b || !v3) return false;
  NiMaterialNode* node = AddFragment(c, "MultiplyAddFloat3");
  if (!node) return false;
  if (!WireTypeCast(c, a, node->GetInputResourceByVariableName("V1")) ||
      !WireTypeCast(c, b, node->GetInputResourceByVariableName("V2")) ||
      !WireTypeCast(c, v3, node->GetInputResourceByVariableName("V3")))
    return false;
  out = Out(node, "Output");
  return out != nullptr;
}

bool NiStandardMaterial::WireLerp(Ctx& c, Res a, Res b, Res amount, Res& out) const {
  static const char* const kNames[4] = {"LerpFloat4", "LerpFloat3", "LerpFloat2", "LerpFloat"};
  // A mismatch is an error here, not a pass-through as in WireBinary. The null tests come first
  // because the type comparison dereferences both operands.
  if (!a || !b || !(a->GetType() == b->GetType()) || !ByWidth(a, kNames)) return false;
  NiMaterialNode* node = AddFragment(c, ByWidth(a, kNames));
  if (!Link(c, a, node, "V1") || !Link(c, b, node, "V2") || !Link(c, amount, node, "LerpAmount"))
    return false;
  out = Out(node, "Output");
  return out != nullptr;
}

bool NiStandardMaterial::WireScale(Ctx& c, Res v, Res s, Res& out) const {
  // No scale means no change: v is handed on and no node is added.
  if (!s) {
    out = v;
    return v != nullptr;
  }
  if (!IsType(s, "float")) return false;
  static const char* const kNames[4] = {"ScaleFloat4", "ScaleFloat3", "ScaleFloat2",
                                        "MultiplyFloat"};
  const char* name = ByWidth(v, kNames);
  if (!name) return false;
  const bool scalar = IsType(v, "float");
  NiMaterialNode* node = AddFragment(c, name);
  // A float v uses MultiplyFloat, whose second input is V2; the wider Scale fragments call theirs
  // Scale. The input name has to follow the fragment picked above.
  if (!Link(c, v, node, "V1") || !Link(c, s, node, scalar ? "V2" : "Scale")) return false;
  out = Out(node, "Output");
  return out != nullptr;
}

bool NiStandardMaterial::WireSaturate(Ctx& c, Res v, Res& out) const {
  static const char* const kNames[4] = {"SaturateFloat4", "SaturateFloat3", "SaturateFloat2",
                                        "SaturateFloat"};
  const char* name = ByWidth(v, kNames);
  if (!name) return false;
  NiMaterialNode* node = AddFragment(c, name);
  if (!Link(c, v, node, "V1")) return false;
  out = Out(node, "Output");
  return out != nullptr;
}

bool NiStandardMaterial::WireMultiplyScalarSatAdd(Ctx& c, Res a, Res b, Res s, Res& out) const {
  // One float3 operand is enough. The other, and the scalar, may be null, in which case their
  // inputs stay unlinked.
  if (!IsType(a, "float3") && !IsType(b, "float3")) return false;
  NiMaterialNode* node = AddFragment(c, "MultiplyScalarSatAddFloat3");
  if (!node) return false;
  if ((a && !Link(c, a, node, "V1")) || (b && !Link(c, b, node, "V2")) ||
      (s && !Link(c, s, node, "Scalar")))
    return false;
  out = Out(node, "Output");
  return out != nullptr;
}

// v is a copy, so color may be the very variable passed as v; WireTextureSample and
// HandleMaterialColors rely on this to swap a float4 for its color part in place.
bool NiStandardMaterial::WireSplitColorAndOpacity(Ctx& c, Res v, Res& color, Res& opacity) const {
  if (!IsType(v, "float4")) return false;
  NiMaterialNode* node = AddFragment(c, "SplitColorAndOpacity");
  if (!Link(c, v, node, "ColorAndOpacity")) return false;
  color = Out(node, "Color");
  opacity = Out(node, "Opacity");
  return color && opacity;
}

bool NiStandardMaterial::WireSplitRGBA(Ctx& c, Res v, Res& r, Res& g, Res& b, Res& a) const {
  if (!IsType(v, "float4")) return false;
  NiMaterialNode* node = AddFragment(c, "SplitRGBA");
  if (!Link(c, v, node, "ColorAndOpacity")) return false;
  r = Out(node, "Red");
  g = Out(node, "Green");
  b = Out(node, "Blue");
  a = Out(node, "Alpha");
  return r && g && b && a;
}

// Binds `from` to an input, adding a conversion fragment if the pair is in the table. The table is
// tried first: a float going to a float3 input passes through FloatToFloat3, and that node's
// output is what gets bound. Other pairs, equal types included, are bound directly if the graph
// accepts them.
bool NiStandardMaterial::WireTypeCast(Ctx& c, Res from, Res to) const {
  if (!from || !to) return false;
  static const struct {
    const char* from;
    const char* to;
    const char* fragment;
  } kCasts[] = {{"float", "float3", "FloatToFloat3"},
                {"float", "float4", "FloatToFloat4"},
                {"float4", "float", "Float4ToFloat"},
                {"float3", "float", "Float3ToFloat"}};
  for (const auto& cast : kCasts) {
    if (!IsType(from, cast.from) || !IsType(to, cast.to)) continue;
    NiMaterialNode* node = AddFragment(c, cast.fragment);
    if (!Link(c, from, node, "Input")) return false;
    return c.graph->AddBinding(Out(node, "Output"), to);
  }
  if (!c.graph->CanBindTypes(from->GetType(), to->GetType())) return false;
  return c.graph->AddBinding(from, to);
}

// The sample is scaled first, then combined with the earlier color: 0 multiplies, 1 adds, 2 lerps
// by the sample's alpha. Kinds 0 and 4 use the same RGBA fragment, but 4 hands back only the
// opacity. Kind 2 is the projected sample and 3 the cube.
bool NiStandardMaterial::WireTextureSample(Ctx& c, const char* texture, uint32_t index,
                                           uint32_t operation, uint32_t kind, Res coordinate,
                                           Res combine, Res scale, Res& color, Res& opacity) const {
  static const char* const kFragments[] = {"TextureRGBASample", "TextureRGBSample",
                                           "TextureRGBProjectSample", "TextureRGBCubeSample",
                                           "TextureRGBASample"};
  // Keeps the index inside the five entries of kFragments.
  if (kind > 4) return false;
  NiMaterialNode* node = AddFragment(c, kFragments[kind]);
  if (!node) return false;
  Res sampler = NiFragmentMaterialGenerator::AddTextureSampler(c.uniforms, texture,
                                                               kind == 3 ? 1 : 0, index, 0);
  if (!sampler) return false;
  if (!Link(c, coordinate, node, "TexCoord") || !Link(c, sampler, node, "Sampler") ||
      !Link(c, AddStatic(c, "bool", "(false)"), node, "Saturate"))
    return false;
  Res sampled = Out(node, "ColorOut");
  Res alpha = nullptr;
  // After the split, sampled is the color part and alpha is set. For kinds 1 to 3 alpha stays
  // null, so operation 2 fails there when there is something to combine, as WireLerp has no amount
  // to link.
  if ((kind == 0 || kind == 4) && IsType(sampled, "float4")) {
    if (!WireSplitColorAndOpacity(c, sampled, sampled, alpha)) return false;
  }
  // Clearing the color makes the scale and combine steps below skip themselves for an opacity-only
  // sample.
  if (kind == 4) sampled = nullptr;
  if (scale && sampled && !WireScale(c, sampled, scale, sampled)) return false;
  if (combine && sampled) {
    // Stays false for an operation above 2, which makes the call fail. With no combine value the
    // operation is not looked at.
    bool ok = false;
    switch (operation) {
      case 0:
        ok = WireMultiply(c, combine, sampled, sampled);
        break;
      case 1:
        ok = WireAdd(c, combine, sampled, sampled);
        break;
      case 2:
        ok = WireLerp(c, combine, sampled, alpha, sampled);
        break;
      default:
        break;
    }
    if (!ok) return false;
  }
  // Opacity is written for each kind, so it becomes null when the sample has no alpha. Color is
  // left untouched for kind 4, so the caller keeps the value it had.
  opacity = alpha;
  if (kind != 4) color = sampled;
  return true;
}

// Maps a flat kind number to a texture name, an index within that name and a transform name. Each
// row covers first up to first + count - 1: kind 10 falls in the row starting at 8 and gives
// "Shader" with index 2. Shadow rows have no transform.
NiStandardMapKind NiStandardMaterial::GetMapKind(uint32_t kind) {
  struct Row {
    uint32_t first, count;
    const char* texture;
    const char* transform;
  };
  static const Row kRows[] = {
      {0, 1, "Parallax", "TexTransformParallax"},
      {1, 1, "Base", "TexTransformBase"},
      {2, 1, "Normal", "TexTransformNormal"},
      {3, 1, "Dark", "TexTransformDark"},
      {4, 1, "Detail", "TexTransformDetail"},
      {5, 1, "Bump", "TexTransformBump"},
      {6, 1, "Gloss", "TexTransformGloss"},
      {7, 1, "Glow", "TexTransformGlow"},
      {8, 5, "Shader", "TexTransformShader"},
      {13, 3, "Decal", "TexTransformDecal"},
      {23, 8, "DirShadow", nullptr},
      {31, 8, "PointShadow", nullptr},
      {39, 8, "SpotShadow", nullptr},
  };
  for (const Row& r : kRows)
    if (kind >= r.first && kind < r.first + r.count)
      return {r.texture, kind - r.first, r.transform};
  // Reached by kinds 16 to 22 and from 47 up, which no row covers. Callers detect it by the null
  // texture.
  return {};
}

// The unnamed number plays no part; the sampler index comes from the kind alone.
bool NiStandardMaterial::WireMapSample(Ctx& c, uint32_t kind, uint32_t, uint32_t operation,
                                       uint32_t sampleKind, Res coordinate, Res combine, Res scale,
                                       Res& color, Res& opacity) const {
  const NiStandardMapKind map = GetMapKind(kind);
  if (!map.texture) return false;
  return WireTextureSample(c, map.texture, map.index, operation, sampleKind, coordinate, combine,
                           scale, color, opacity);
}

// Kind 0 wants no normals and succeeds with all three outputs null, 1 wants the normal, 2 the
// normal, binormal and tangent. Outputs are cleared first so that no stale value survives.
bool NiStandardMaterial::HandleTransformNormals(Ctx& c, uint32_t kind, Res world, Res& normal,
                                                Res& binormal, Res& tangent) {
  normal = binormal = tangent = nullptr;
  if (kind == 0) return true;
  if (kind > 2 || !c.input) return false;
  static const char* const kNames[] = {"Normal", "Binormal", "Tangent"};
  NiMaterialNode* node = AddFragment(c, kind == 1 ? "TransformNormal" : "TransformNBT");
  if (!node) return false;
  for (uint32_t i = 0; i < (kind == 1 ? 1u : 3u); ++i) {
    // One name serves as the vertex input's semantic and variable name and as the fragment's input
    // name, so kNames must match what both TransformNormal and TransformNBT declare.
    Res in = c.input->AddOutputResource("float3", kNames[i], "Local", kNames[i]);
    if (!Link(c, in, node, kNames[i])) return false;
  }
  if (!Link(c, world, node, "World")) return false;
  normal = Out(node, "WorldNrm");
  if (kind == 2) {
    binormal = Out(node, "WorldBinormal");
    tangent = Out(node, "WorldTangent");
  }
  return normal != nullptr;
}

// Adds nothing to the graph and reports success, so wiring carries on.
bool NiStandardMaterial::HandlePostWorldTransform(Ctx&, const NiMaterialDescriptor&, Res, Res) {
  return true;
}

bool NiStandardMaterial::HandleViewVector(Ctx& c, Res position, Res normal, Res binormal,
                                          Res tangent, bool tangentView, Res& view,
                                          Res& tangentViewOut) {
  NiMaterialNode* node = AddFragment(c, "CalculateViewVector");
  if (!Link(c, position, node, "WorldPos") ||
      !Link(c, AddPredefined(c, "EyePos"), node, "CameraPos"))
    return false;
  view = Out(node, "WorldViewVector");
  if (!view) return false;
  // Without a tangent view, tangentViewOut is left as the caller set it. With one, normal,
  // binormal and tangent must all be present, which means HandleTransformNormals has to run with
  // kind 2 first.
  if (!tangentView) return true;
  NiMaterialNode* toTangent = AddFragment(c, "WorldToTangent");
  if (!Link(c, view, toTangent, "VectorIn") || !Link(c, normal, toTangent, "WorldNormalIn") ||
      !Link(c, binormal, toTangent, "WorldBinormalIn") ||
      !Link(c, tangent, toTangent, "WorldTangentIn"))
    return false;
  tangentViewOut = Out(toTangent, "VectorOut");
  return tangentViewOut != nullptr;
}

// The normalize choice is fixed in the graph as a static bool, not read from a constant at run
// time.
bool NiStandardMaterial::HandleReflectionVector(Ctx& c, Res normal, bool normalize, Res view,
                                                Res& reflection) {
  NiMaterialNode* node = AddFragment(c, "WorldReflect");
  if (!Link(c, normal, node, "WorldNrm") || !Link(c, view, node, "WorldViewVector") ||
      !Link(c, AddStatic(c, "bool", normalize ? "(true)" : "(false)"), node, "NormalizeNormal"))
    return false;
  reflection = Out(node, "WorldReflect");
  return reflection != nullptr;
}

// Source mode 0 takes all colors from material constants, 1 takes the emissive from vertex colors,
// and 2 takes diffuse and ambient from them when lightingMode is 1. Any other lightingMode leaves
// diffuse and ambient null.
bool NiStandardMaterial::HandleMaterialColors(Ctx& c, bool specular, uint32_t sourceMode,
                                              uint32_t lightingMode, Res& diffuse,
                                              Res& specularColor, Res& specularPower, Res& ambient,
                                              Res& emissive, Res& opacity) {
  specularColor = specular ? AddPredefined(c, "MaterialSpecular") : nullptr;
  specularPower = specular ? AddPredefined(c, "MaterialPower") : nullptr;
  if (sourceMode > 2) return false;
  Res colors = nullptr;
  if ((sourceMode == 1 || (sourceMode == 2 && lightingMode == 1)) && c.input)
    colors = c.input->AddOutputResource("float4", "Color", "", "VertexColors");
  const bool lit = lightingMode == 1;
  emissive = sourceMode == 1 ? colors : AddPredefined(c, "MaterialEmissive");
  diffuse = ambient = nullptr;
  if (lit) {
    diffuse = sourceMode == 2 ? colors : AddPredefined(c, "MaterialDiffuse");
    ambient = sourceMode == 2 ? colors : AddPredefined(c, "MaterialAmbient");
  }
  opacity = nullptr;
  // A reference, so the split overwrites the chosen color with its color part. Opacity comes from
  // diffuse when there is one, otherwise from emissive: with source mode 1 and no lighting, it is
  // the vertex color's alpha.
  Res& split = diffuse ? diffuse : emissive;
  return WireSplitColorAndOpacity(c, split, split, opacity);
}

bool NiStandardMaterial::HandleShadingCoefficients(Ctx& c, Res emissive, Res diffuse, Res ambient,
                                                   Res specularColor, Res specularSum,
                                                   Res diffuseSum, Res ambientSum, Res& diffuseOut,
                                                   Res& specularOut) {
  NiMaterialNode* node = AddFragment(c, "ComputeShadingCoefficients");
  if (!node) return false;
  // Missing diffuse, specular or ambient colors become white and a missing emissive becomes black,
  // so the four material inputs are always linked.
  auto orWhite = [&](Res v) { return v ? v : AddStatic(c, "float3", "(1.0, 1.0, 1.0)"); };
  if (!Link(c, orWhite(diffuse), node, "MatDiffuse") ||
      !Link(c, orWhite(specularColor), node, "MatSpecular") ||
      !Link(c, orWhite(ambient), node, "MatAmbient") ||
      !Link(c, emissive ? emissive : AddStatic(c, "float3", "(0.0, 0.0, 0.0)"), node,
            "MatEmissive"))
    return false;
  // The light sums are optional: a null one leaves its input unlinked, as happens when no light
  // was wired.
  if ((diffuseSum && !Link(c, diffuseSum, node, "LightDiffuseAccum")) ||
      (specularSum && !Link(c, specularSum, node, "LightSpecularAccum")) ||
      (ambientSum && !Link(c, ambientSum, node, "LightAmbientAccum")) ||
      !Link(c, AddStatic(c, "bool", "(false)"), node, "Saturate"))
    return false;
  diffuseOut = Out(node, "Diffuse");
  specularOut = Out(node, "Specular");
  return diffuseOut && specularOut;
}

// Chains the lights through the three sums: each HandleLight links the current sums as inputs and
// replaces them with its outputs. With no lights the sums stay as passed in and the result is
// true.
bool NiStandardMaterial::HandleLights(Ctx& c, bool specular, uint32_t points, uint32_t directionals,
                                      uint32_t spots, uint32_t shadowBits, uint32_t technique,
                                      Res position, Res normal, Res view, Res power,
                                      Res& ambientSum, Res& diffuseSum, Res& specularSum) {
  const bool manager = NiShadowManager::GetShadowManager() != nullptr;
  // Points first, then directionals, then spots; kinds 1, 0, 2.
  const uint32_t order[3][2] = {{1, points}, {0, directionals}, {2, spots}};
  // Runs on across the three groups, since it selects the light's bit in shadowBits. With 2
  // points, 1 directional and shadowBits 5 (bits 0 and 2), the first point and the directional are
  // shadowed and the second point is not.
  uint32_t number = 0;
  for (const auto& group : order) {
    // Shadowed and plain lights are counted apart and restart for each kind, because each pairing
    // has its own object name. In the example above all three lights get index 0, under
    // ShadowPoint, Point and ShadowDir.
    uint32_t shadowed = 0, plain = 0;
    for (uint32_t i = 0; i < group[1]; ++i, ++number) {
      // The limit of 32 comes before the shift, as shifting a 32-bit value by 32 or more is
      // undefined. Without a shadow manager the bits are ignored and each light counts as plain.
      const bool hasShadow = manager && number < 32 && (shadowBits >> number & 1u);
      Res shadow = nullptr;
      const uint32_t index = hasShadow ? shadowed++ : plain++;
      // The shadow has to be wired before its light, because its output feeds the light's Shadow
      // input.
      if (hasShadow &&
          !HandleShadow(c, number, group[0], index, position, normal, technique, shadow))
        return false;
      if (!HandleLight(c, number, group[0], index, position, normal, view, power, ambientSum,
                       diffuseSum, specularSum, specular, shadow))
        return false;
    }
  }
  return true;
}

bool NiStandardMaterial::HandleShadow(Ctx& c, uint32_t, uint32_t kind, uint32_t index, Res position,
                                      Res, uint32_t technique, Res& shadow) {
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  if (!manager || kind > 2) return false;
  // The descriptor names the technique by the identifier of an active one.
  NiShadowTechnique* found = nullptr;
  // Empty slots are skipped and the first technique with the right identifier ends the search.
  for (uint32_t slot = 0; slot < NiShadowManager::MAX_ACTIVE_TECHNIQUES && !found; ++slot) {
    NiShadowTechnique* t = manager->GetActiveShadowTechniqueSlot(slot);
    if (t && t->GetTechniqueID() == technique) found = t;
  }
  // A technique names one reading fragment per light kind; an empty name means it cannot serve
  // this kind, and the call fails.
  if (!found || !found->GetReadShaderName(kind).Exists()) return false;
  NiMaterialNode* node = AddFragment(c, found->GetReadShaderName(kind).c_str());
  char text[16];
  std::snprintf(text, sizeof(text), "(%d)", int(kind));
  if (!Link(c, position, node, "WorldPos") ||
      !Link(c, AddStatic(c, "int", text), node, "LightType"))
    return false;
  const char* name = kLightNames[1][kind];
  const uint32_t type = kLightTypes[1][kind];
  // Dereferences node without a test, so it must only be used after the links above, which fail on
  // a null node.
  auto has = [&](const char* input) { return node->GetInputResourceByVariableName(input); };
  if (kind == 2 &&
      !Link(c, AddObject(c, "WorldDirection", type, index, name), node, "LightDirection"))
    return false;
  static const char* const kConstants[][2] = {{"WorldPosition", "LightPos"},
                                              {"TexSizeShadow", "ShadowMapSize"},
                                              {"ShadowBias", "ShadowBias"},
                                              {"ShadowVSMPowerEpsilon", "ShadowVSMPowerEpsilon"}};
  // These constants depend on the technique's fragment: one is added and linked only if the
  // fragment declares the input, but once declared it must resolve.
  for (const auto& k : kConstants)
    if (has(k[1]) && !Link(c, AddObject(c, k[0], type, index, name), node, k[1])) return false;
  // Point lights of a technique drawing cube maps read a cube; the rest
  // project the position into their map.
  static const uint32_t kFirstMap[3] = {23, 31, 39};
  // Turns kind and index into the flat map number GetMapKind expects: the second shadowed point
  // light gives 31 + 1 = 32, which comes back as "PointShadow" with index 1.
  const NiStandardMapKind map = GetMapKind(kFirstMap[kind] + index);
  if (!map.texture) return false;
  const bool cube = kind == 1 && found->GetFlagA();
  if (!cube && !Link(c, AddObject(c, "WorldToShadowMapMatrix", type, index, name), node,
                     "WorldToLightProjMat"))
    return false;
  // The last argument carries the shadowed light's type, where WireTextureSample passes 0.
  Res sampler = NiFragmentMaterialGenerator::AddTextureSampler(c.uniforms, map.texture,
                                                               cube ? 1 : 0, map.index, type);
  if (!Link(c, sampler, node, "ShadowMap")) return false;
  shadow = Out(node, "ShadowOut");
  return shadow != nullptr;
}

// The sums are both input and output. For the first light they may be null, and then the
// accumulator inputs stay unlinked.
bool NiStandardMaterial::HandleLight(Ctx& c, uint32_t, uint32_t kind, uint32_t index, Res position,
                                     Res normal, Res view, Res power, Res& ambientSum,
                                     Res& diffuseSum, Res& specularSum, bool specular, Res shadow) {
  if (kind > 2) return false;
  NiMaterialNode* node = AddFragment(c, "Light");
  if (!Link(c, position, node, "WorldPos") || !Link(c, normal, node, "WorldNrm")) return false;
  if ((ambientSum && !Link(c, ambientSum, node, "AmbientAccum")) ||
      (diffuseSum && !Link(c, diffuseSum, node, "DiffuseAccum")) ||
      (specular && specularSum && !Link(c, specularSum, node, "SpecularAccum")) ||
      !Link(c, AddStatic(c, "bool", specular ? "(true)" : "(false)"), node, "SpecularEnable") ||
      (shadow && !Link(c, shadow, node, "Shadow")))
    return false;
  char text[16];
  std::snprintf(text, sizeof(text), "(%d)", int(kind));
  if (!Link(c, AddStatic(c, "int", text), node, "LightType")) return false;
  // The shadow value itself decides between the shadowed and plain names, so index must have been
  // counted in the same group, as HandleLights does.
  const int s = shadow ? 1 : 0;
  const char* name = kLightNames[s][kind];
  const uint32_t type = kLightTypes[s][kind];
  struct Constant {
    const char* constant;
    const char* input;
    bool wanted;
  };
  // Directional lights skip attenuation, points skip direction, and spots take all seven
  // constants. A wanted constant that cannot be found fails the light.
  const Constant constants[] = {
      {"Ambient", "LightAmbient", true},
      {"Diffuse", "LightDiffuse", true},
      {"Specular", "LightSpecular", true},
      {"WorldPosition", "LightPos", true},
      {"Attenuation", "LightAttenuation", kind != 0},
      {"WorldDirection", "LightDirection", kind != 1},
      {"SpotAttenuation", "LightSpotAttenuation", kind == 2},
  };
  for (const Constant& k : constants)
    if (k.wanted && !Link(c, AddObject(c, k.constant, type, index, name), node, k.input))
      return false;
  if (specular && ((view && !Link(c, view, node, "WorldViewVector")) ||
                   (power && !Link(c, power, node, "SpecularPower"))))
    return false;
  // Replaced only now, after the old sums were linked as this node's inputs; doing it earlier
  // would cut the chain to the previous lights. Without specular, specularSum passes through
  // unchanged.
  ambientSum = Out(node, "AmbientAccumOut");
  diffuseSum = Out(node, "DiffuseAccumOut");
  if (specular) specularSum = Out(node, "SpecularAccumOut");
  return ambientSum && diffuseSum;
}
