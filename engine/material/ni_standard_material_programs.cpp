// The standard material's vertex and pixel programs: a program cache
// look-up first; on a miss the program's graph is built from the wiring
// operations in a fixed order and handed to the cache to compile.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/ni_shader_constant_names.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_material_shader_builder.h"
#include "engine/material/ni_standard_material.h"

namespace {

using Res = NiMaterialResource*;
using VD = NiStandardVertexProgramDescriptor;
using PD = NiStandardPixelProgramDescriptor;

// A null resource or one without a type name gives false, so strcmp is reached only with a real
// string.
bool IsType(Res v, const char* type) {
  return v && v->GetType().Exists() && std::strcmp(v->GetType().c_str(), type) == 0;
}

// A null resource or node makes this fail instead of crash. The handlers rely on that: they pass
// the results of AddFragment, Out, AddPredefined and AddStatic straight in, and one missing piece
// ends the whole && or || chain with a failed build.
bool Link(NiStandardGraphContext& c, Res v, NiMaterialNode* node, const char* input) {
  return v && node && c.graph->AddBinding(v, input, node);
}

// Passes a null node through as a null resource, which Link and Emit then turn into a failure. The
// caller can therefore read an output before it has checked the fragment.
Res Out(NiMaterialNode* node, const char* name) {
  return node ? node->GetOutputResourceByVariableName(name) : nullptr;
}

// A program output (an input of the output node) fed from v.
bool Emit(NiStandardGraphContext& c, Res v, const char* type, const char* semantic,
          const char* label, const char* name) {
  // The null test comes before AddInputResource, so a missing value never leaves a declared but
  // unfed output on the output node.
  if (!v || !c.output) return false;
  Res in = c.output->AddInputResource(type, semantic, label, name);
  return c.graph->AddBinding(v, in);
}

// A program input (an output of the input node).
Res Input(NiStandardGraphContext& c, const char* type, const char* semantic, const char* name) {
  return c.input ? c.input->AddOutputResource(type, semantic, "", name) : nullptr;
}

// A vertex-stream input of the type and semantic its fragment input asks.
bool LinkStream(NiStandardGraphContext& c, NiMaterialNode* node, const char* name) {
  Res in = node ? node->GetInputResourceByVariableName(name) : nullptr;
  if (!in || !c.input) return false;
  // Type and semantic are copied from the fragment's own input, so the vertex stream follows the
  // fragment when its declaration changes. Only the variable name has to match between this call
  // and the fragment.
  Res stream = c.input->AddOutputResource(in->GetType(), in->GetSemantic(), "Local", name);
  return c.graph->AddBinding(stream, in);
}

// The cache key comes from the descriptor's raw words alone. Anything that changes the generated
// graph must therefore be encoded in the descriptor, or two different programs would share one
// cache entry.
NiFixedString KeyOf(const NiMaterialDescriptor& d) {
  char key[NiGPUProgramDescriptor::kKeyBuffer];
  NiGPUProgramDescriptor::GenerateKey(d.m_aulWords, key, sizeof(key));
  return key;
}

// Copies the four raw words into a typed descriptor whose named fields can be read with Get. The
// vertex and pixel descriptors are both views of the same four words, so D has to match the
// program being built: VD fields read from a pixel descriptor would be meaningless.
template <class D>
D Load(const NiMaterialDescriptor& d) {
  D out;
  for (int i = 0; i < 4; ++i) out.m_aulDWords[i] = d.m_aulWords[i];
  return out;
}

// The numbers are the object types that HandleProjectedCoordinates passes: 8 for the environment
// map, 10 for light maps and 9 for shadow maps. A type outside these gives null, which
// HandleProjectTextureCoordinates treats as nothing to project rather than as an error.
const char* ObjectNameOf(uint32_t objectType) {
  switch (objectType) {
    case 8:
      return "EnvironmentMap";
    case 9:
      return "ProjectedShadowMap";
    case 10:
      return "ProjectedLightMap";
    default:
      return nullptr;
  }
}

// An unknown constant name yields null, so the Link that receives this result fails the build. The
// index tells apart several objects of one type, such as the second projected light.
Res AddObject(NiStandardGraphContext& c, const char* constant, uint32_t type, uint32_t index,
              const char* objectName) {
  uint32_t id = 0;
  if (!NiShaderConstantNames::LookUpObjectMapping(constant, id)) return nullptr;
  return NiFragmentMaterialGenerator::AddObjectConstant(c.uniforms, id, type, index, objectName, 1);
}

// Map kinds are numbered by their place in this table: 0 parallax, 1 base, 2 normal, 3 dark, 4
// detail, 5 bump, 6 gloss, 7 glow, 8-12 custom, then 13-15 for decals. The handlers pass the same
// numbers to WireMapSample and MapOutput counts in this order, so reordering the table would shift
// the coordinates of the maps behind the change.
bool PixelHasKind(const PD& p, uint32_t kind) {
  static const PD::Field kFields[13] = {
      PD::PARALLAXMAPCOUNT, PD::BASEMAPCOUNT,     PD::NORMALMAPCOUNT,   PD::DARKMAPCOUNT,
      PD::DETAILMAPCOUNT,   PD::BUMPMAPCOUNT,     PD::GLOSSMAPCOUNT,    PD::GLOWMAPCOUNT,
      PD::CUSTOMMAP00COUNT, PD::CUSTOMMAP01COUNT, PD::CUSTOMMAP02COUNT, PD::CUSTOMMAP03COUNT,
      PD::CUSTOMMAP04COUNT};
  if (kind < 13) return p.Get(kFields[kind]) != 0;
  // Decals share one count field, so presence depends on the position: with a count of 2, kinds 13
  // and 14 are present and 15 is not. Kinds of 16 and above are absent.
  return kind < 16 && kind - 13 < p.Get(PD::DECALMAPCOUNT);
}

// The coordinate output a present map of kind 0-15 reads: the UV-set field
// at its sampler index (the present maps before it); -1 when absent.
int MapOutput(const PD& p, uint32_t kind) {
  if (!PixelHasKind(p, kind)) return -1;
  uint32_t sampler = 0;
  // Absent maps take no sampler index. With base (1), dark (3) and glow (7) present, glow finds
  // two maps before it and so reads the UV-set field of sampler 2.
  for (uint32_t k = 0; k < kind; ++k) sampler += PixelHasKind(p, k) ? 1 : 0;
  return p.GetUVSetForMap(sampler);
}

// Gives null when the map is absent or its output lies outside the plain coordinates, so a
// projected coordinate is never handed to an ordinary map. The Link that gets the null then fails
// the build.
Res MapCoordinate(const PD& p, uint32_t kind, Res* coords, uint32_t plain) {
  const int o = MapOutput(p, kind);
  return o >= 0 && uint32_t(o) < plain ? coords[o] : nullptr;
}

// Size of the coordinate arrays in both programs. The vertex side passes it as the capacity its
// handlers check, and the pixel side tests plain + extra against it before filling its array.
constexpr uint32_t kMaxCoordinates = 12;

}  // namespace

// Chooses the fragment by the transform field: 0 rigid, 1 skinned with bone indices, 2 skinned
// without them. Besides the world position it hands back the matrix used, which
// HandleTransformNormals needs so that normals follow the same transform as the position. Both
// results are cleared first, so a failure leaves no stale resource behind.
bool NiStandardMaterial::HandleTransformPosition(Ctx& c, uint32_t transform, Res& position,
                                                 Res& world) {
  position = world = nullptr;
  static const char* const kFragments[] = {"TransformPosition", "TransformSkinnedPosition",
                                           "TransformSkinnedPositionNoIndices"};
  // This also guards the index into kFragments, which has three entries.
  if (transform > 2) return false;
  NiMaterialNode* node = AddFragment(c, kFragments[transform]);
  if (!node || !LinkStream(c, node, "Position")) return false;
  if (transform == 0) {
    world = AddPredefined(c, "World");
    if (!Link(c, world, node, "World")) return false;
    position = Out(node, "WorldPos");
    return position != nullptr;
  }
  // Both skinned variants need BlendWeights, but only variant 1 has a BlendIndices input to feed.
  if ((transform == 1 && !LinkStream(c, node, "BlendIndices")) ||
      !LinkStream(c, node, "BlendWeights"))
    return false;
  // The palette is as long as the fragment's bone array.
  Res bonesIn = node->GetInputResourceByVariableName("Bones");
  // The look-up fills id and registers for the bone palette. The element count comes from the
  // fragment's Bones input instead, so the constant and the shader array cannot differ in length.
  uint32_t id = 0, registers = 0;
  if (!bonesIn || !NiShaderConstantNames::LookUpPredefinedMapping("SkinBoneMatrix3", id, registers))
    return false;
  Res bones =
      c.body->AddPredefinedConstant(*this, c.uniforms, id, registers, bonesIn->GetCount(), 0);
  if (!bones || !c.graph->AddBinding(bones, bonesIn) ||
      !Link(c, AddPredefined(c, "SkinWorld"), node, "SkinToWorldTransform"))
    return false;
  position = Out(node, "WorldPos");
  // For skinned geometry the matrix comes out of the fragment rather than from the World constant,
  // so the normals take the bone transform too.
  world = Out(node, "SkinBoneTransform");
  return position && world;
}

// Projects the world position in one step with ViewProj, or in two steps through View and Proj
// when the view-space position is wanted as well. The second form exists for fog: HandleVertexFog
// links the view position, and view stays null in the one-step form.
bool NiStandardMaterial::HandleViewProjectionTransform(Ctx& c, bool viewPosition, Res position,
                                                       Res& projected, Res& view) {
  projected = view = nullptr;
  NiMaterialNode* node = AddFragment(
      c, viewPosition ? "ProjectPositionWorldToViewToProj" : "ProjectPositionWorldToProj");
  if (!Link(c, position, node, "WorldPosition")) return false;
  if (viewPosition) {
    if (!Link(c, AddPredefined(c, "View"), node, "ViewTransform") ||
        !Link(c, AddPredefined(c, "Proj"), node, "ProjTransform"))
      return false;
    view = Out(node, "ViewPos");
  } else if (!Link(c, AddPredefined(c, "ViewProj"), node, "ViewProjection")) {
    return false;
  }
  projected = Out(node, "ProjPos");
  // The view position is demanded only when it was asked for, as the one-step fragment does not
  // produce it.
  return projected && (!viewPosition || view);
}

// Wires the geometric part of the vertex program and hands the intermediate values on to lighting,
// reflection, projection and fog. The caller's needView and needViewPosition request values for
// use inside the program, while the descriptor's output fields decide what is also exported to the
// pixel program.
bool NiStandardMaterial::SetupTransformPipeline(Ctx& c, Res posProjected,
                                                const NiMaterialDescriptor& d, bool needView,
                                                bool needViewPosition, Res& position,
                                                Res& viewPosition, Res& normal, Res& view) {
  const VD v = Load<VD>(d);
  Res world = nullptr, binormal = nullptr, tangent = nullptr, projected = nullptr;
  // The order follows the data: the normals need the world matrix, the post-world step must see
  // position and normal before projection, and the projected position is bound to the output last.
  // The || chain stops at the first failure.
  if (!HandleTransformPosition(c, v.Get(VD::TRANSFORM), position, world) ||
      !HandleTransformNormals(c, v.Get(VD::NORMAL), world, normal, binormal, tangent) ||
      !HandlePostWorldTransform(c, d, position, normal) ||
      !HandleViewProjectionTransform(c, needViewPosition, position, projected, viewPosition) ||
      !c.graph->AddBinding(projected, posProjected))
    return false;
  // The TexCoord outputs carry no index in their semantic. They are added in the order position,
  // normal, binormal, tangent, world view, tangent view, which is also the order in which
  // GeneratePixelProgram adds its inputs. Keep the two sequences in step when adding an output.
  if (v.Get(VD::OUTPUTWORLDPOS) && !Emit(c, position, "float4", "TexCoord", "", "WorldPos"))
    return false;
  if (v.Get(VD::OUTPUTWORLDNBT) && v.Get(VD::NORMAL) != 0) {
    if (!Emit(c, normal, "float3", "TexCoord", "", "WorldNormal")) return false;
    // Only normal mode 2 exports a binormal and a tangent. In the other non-zero modes the normal
    // goes out alone.
    if (v.Get(VD::NORMAL) == 2 && (!Emit(c, binormal, "float3", "TexCoord", "", "WorldBinormal") ||
                                   !Emit(c, tangent, "float3", "TexCoord", "", "WorldTangent")))
      return false;
  }
  const bool worldView = v.Get(VD::OUTPUTWORLDVIEW) != 0;
  const bool tangentView = v.Get(VD::OUTPUTTANGENTVIEW) != 0;
  // The view vector costs extra instructions, so it is built only when it is exported or when the
  // caller needs it for specular light or a reflection. On this early return, view keeps the null
  // it was given.
  if (!worldView && !tangentView && !needView) return true;
  Res tangentSpace = nullptr;
  if (!HandleViewVector(c, position, normal, binormal, tangent, tangentView, view, tangentSpace))
    return false;
  if (worldView && !Emit(c, view, "float3", "TexCoord", "", "WorldView")) return false;
  if (tangentView && !Emit(c, tangentSpace, "float3", "TexCoord", "", "TangentSpaceView"))
    return false;
  return true;
}

// Computes a fog factor per vertex and exports it under the Fog semantic, which HandlePixelFog
// reads back as FogDepth. With a non-zero fogType the view position must exist, which is why the
// caller asks SetupTransformPipeline for it whenever fog is on. Type 2 differs from the other
// non-zero types only in setting FogRange to true.
bool NiStandardMaterial::HandleVertexFog(Ctx& c, Res viewPosition, uint32_t fogType) {
  if (fogType == 0) return true;
  NiMaterialNode* node = AddFragment(c, "CalculateFog");
  if (!node) return false;
  return Emit(c, Out(node, "FogOut"), "float", "Fog", "", "FogOut") &&
         Link(c, AddStatic(c, "int", "(3)"), node, "FogType") &&
         Link(c, AddStatic(c, "bool", fogType == 2 ? "(true)" : "(false)"), node, "FogRange") &&
         Link(c, AddPredefined(c, "FogDensity"), node, "FogDensity") &&
         Link(c, AddPredefined(c, "FogNearFar"), node, "FogStartEnd") &&
         Link(c, viewPosition, node, "ViewPosition");
}

// Fills outputs with the unprojected coordinates, one per usage entry in the descriptor, and sets
// count to one past the highest slot written. It has to run before HandleProjectedCoordinates,
// which appends at count.
bool NiStandardMaterial::HandleTextureCoordinates(Ctx& c, const NiMaterialDescriptor& d,
                                                  Res* outputs, uint32_t capacity,
                                                  uint32_t& count) {
  const VD v = Load<VD>(d);
  const uint32_t n = v.Get(VD::OUTPUTUVCOUNT);
  if (n > VD::kOutputUVs) return false;
  uint32_t sets[VD::kOutputUVs] = {}, flags[VD::kOutputUVs] = {}, largest = 0;
  for (uint32_t i = 0; i < n; ++i) {
    v.GetOutputUVUsage(i, sets[i], flags[i]);
    if (sets[i] > largest) largest = sets[i];
  }
  count = 0;
  if (n == 0) return true;
  Res inputs[8] = {};
  // An input is declared for each set from 0 up to the largest one used, including sets in between
  // that no usage reads. If only set 2 is used, sets 0, 1 and 2 are all declared.
  for (uint32_t set = 0; set <= largest; ++set)
    inputs[set] =
        Input(c, "float2", "TexCoord", NiFragmentMaterialGenerator::GetUVSetName(set).c_str());
  bool used[8] = {};
  uint32_t plain = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (!flags[i] && !used[sets[i]]) used[sets[i]] = true, ++plain;
  // Untransformed usages keep their own index, and transformed ones are numbered from the count of
  // distinct untransformed sets. For usages (set 0, plain), (set 1, plain), (set 0, transformed),
  // plain is 2, the slots are 0, 1 and 2, and count ends as 3.
  uint32_t next = plain, total = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t slot = flags[i] ? next++ : i;
    if (slot >= capacity) return false;
    if (!HandleTextureTransform(c, inputs[sets[i]], outputs[slot],
                                NiFragmentMaterialGenerator::GetUVSetName(i).c_str(), slot,
                                flags[i] != 0))
      return false;
    if (slot + 1 > total) total = slot + 1;
  }
  count = total;
  return true;
}

// Without a transform the vertex input itself becomes the output and no node is added. Otherwise a
// TexTransform matrix constant is declared, named after the usage so that each transformed usage
// has its own, and the coordinate is passed through it.
bool NiStandardMaterial::HandleTextureTransform(Ctx& c, Res input, Res& output, const char* name,
                                                uint32_t index, bool transform) {
  if (!input) return false;
  if (!transform) {
    output = input;
    return true;
  }
  NiMaterialNode* node = AddFragment(c, "TexTransformApply");
  char variable[64];
  std::snprintf(variable, sizeof(variable), "%s_TexTransform", name);
  Res matrix = c.uniforms ? c.uniforms->AddOutputResource("float4x4", "TexTransform", "", variable,
                                                          1, 2, 0, index)
                          : nullptr;
  if (!Link(c, input, node, "TexCoord") || !Link(c, matrix, node, "TexTransform")) return false;
  output = Out(node, "TexCoordOut");
  return output != nullptr;
}

// Appends the projected coordinates behind the plain ones in a fixed order: environment map, light
// maps, shadow maps. The pixel program finds them by the same arithmetic. With 2 plain
// coordinates, an environment map, one light and one shadow, they sit at 2, 3 and 4.
bool NiStandardMaterial::HandleProjectedCoordinates(Ctx& c, Res* outputs, uint32_t capacity,
                                                    Res position, Res normal, Res reflection,
                                                    uint32_t envType, uint32_t lightCount,
                                                    uint32_t lightTypes, uint32_t shadowCount,
                                                    uint32_t shadowTypes, uint32_t& count) {
  auto append = [&](uint32_t objectType, uint32_t mode, uint32_t index) {
    Res coordinate = nullptr;
    if (!HandleProjectTextureCoordinates(c, position, normal, reflection, objectType, mode, index,
                                         coordinate))
      return false;
    // A null coordinate after a successful call means this object needs none, so no slot is used
    // up. Running out of capacity, by contrast, is a failure.
    if (!coordinate) return true;
    if (count >= capacity) return false;
    outputs[count++] = coordinate;
    return true;
  };
  if (!append(8, envType, 0)) return false;
  // Each light has one bit in the type mask, and a set bit selects mode 2 instead of 1. A mask of
  // binary 10 makes light 0 mode 1 and light 1 mode 2. The shift binds tighter than the &, so the
  // expression tests bit i.
  for (uint32_t i = 0; i < lightCount; ++i)
    if (!append(10, (lightTypes >> i & 1u) ? 2 : 1, i)) return false;
  for (uint32_t i = 0; i < shadowCount; ++i)
    if (!append(9, (shadowTypes >> i & 1u) ? 2 : 1, i)) return false;
  return true;
}

// The mode picks what gets projected: 1 and 2 the position, 3 the normalised reflection, 4 the
// normal, 5 the reflection as it stands. Modes 1 and 2 are wired alike here; they differ only
// later, when the pixel program chooses how to sample. Mode 0, a missing source or an unknown
// object type succeeds with a null coordinate, so callers must tell that apart from failure.
bool NiStandardMaterial::HandleProjectTextureCoordinates(Ctx& c, Res position, Res normal,
                                                         Res reflection, uint32_t objectType,
                                                         uint32_t mode, uint32_t index,
                                                         Res& coordinate) {
  coordinate = nullptr;
  if (mode > 5) return false;
  if (mode == 0) return true;
  Res source = nullptr;
  if (mode == 1 || mode == 2) {
    source = position;
  } else if (mode == 3) {
    if (reflection && !WireNormalize(c, reflection)) return false;
    source = reflection;
  } else {
    source = mode == 4 ? normal : reflection;
  }
  const char* objectName = ObjectNameOf(objectType);
  if (!source || !objectName) return true;
  NiMaterialNode* node = AddFragment(c, "ProjectTextureCoordinates");
  if (!Link(c, source, node, "TexCoord") ||
      !Link(c, AddObject(c, "WorldProjectionTransform", objectType, index, objectName), node,
            "TexTransform"))
    return false;
  coordinate = Out(node, "TexCoordOut");
  return coordinate != nullptr;
}

// Looks in the cache first and otherwise wires a graph in the order geometry, reflection,
// lighting, texture coordinates, fog. Each step returns false on failure, which abandons the graph
// before anything is compiled. The caller gets null when no program can be had.
NiGPUProgram* NiStandardMaterial::GenerateVertexProgram(const NiMaterialDescriptor& d,
                                                        NiMaterialResourceSet& uniforms) {
  auto* body = dynamic_cast<NiFragmentMaterialGenerator*>(GetBody());
  auto* cache = dynamic_cast<NiGPUProgramCache*>(GetProgramCache(PROGRAM_VERTEX));
  // A body or cache of another class gives null without marking the descriptor as failed, since
  // nothing has been tried for it yet.
  if (!body || !cache) return nullptr;
  const NiFixedString key = KeyOf(d);
  bool failed = false;
  if (NiGPUProgram* found = cache->RetrieveProgram(key, uniforms, failed)) return found;
  // The cache reports through failed that this key is known not to work, so the costly build is
  // not repeated on each request.
  if (failed) return nullptr;

  const VD v = Load<VD>(d);
  NiMaterialShaderBuilderPtr graph = new NiMaterialShaderBuilder(cache);
  std::string description;
  graph->SetDescription(v.ToString(description).c_str());
  NiMaterialNodePtr input = new NiMaterialResourceProducerNode("VertexIn", "Vertex");
  NiMaterialNodePtr uniformNode = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
  NiMaterialNodePtr statics = new NiMaterialResourceProducerNode("Statics", "Static");
  NiMaterialNodePtr output = new NiMaterialResourceConsumerNode("VertexOut", "Vertex");
  for (NiMaterialNode* n : {input.Get(), uniformNode.Get(), statics.Get(), output.Get()})
    graph->AddNode(n);
  // The position output is declared before any other, and SetupTransformPipeline binds it once the
  // projected position exists.
  Res posProjected = output->AddInputResource("float4", "Position", "World", "PosProjected");
  Ctx c;
  c.body = body;
  c.graph = graph;
  c.statics = statics;
  c.uniforms = uniformNode;
  c.input = input;
  c.output = output;

  auto build = [&]() -> bool {
    const uint32_t points = v.Get(VD::POINTLIGHTCOUNT), spots = v.Get(VD::SPOTLIGHTCOUNT),
                   directionals = v.Get(VD::DIRLIGHTCOUNT);
    const bool lights = points + spots + directionals > 0;
    const bool lightsOnly = v.Get(VD::VERTEXLIGHTSONLY) != 0;
    const bool specular = v.Get(VD::SPECULAR) != 0;
    const uint32_t env = v.Get(VD::ENVMAPTYPE), fog = v.Get(VD::FOGTYPE);
    // Environment types 3 and 5 are the ones that look up by reflection. HandleEnvironmentAndGlow
    // uses the same test on the pixel side, so the two must change together.
    const bool reflect = env == 3 || env == 5;
    Res position = nullptr, viewPosition = nullptr, normal = nullptr, view = nullptr,
        reflection = nullptr;
    // A view vector is requested for reflections and for specular light, and a view position only
    // for fog. Leaving out either request would hand a null resource to a later step that needs
    // it.
    if (!SetupTransformPipeline(c, posProjected, d, reflect || (lights && specular), fog != 0,
                                position, viewPosition, normal, view))
      return false;
    if (reflect && !HandleReflectionVector(c, normal, true, view, reflection)) return false;

    if (v.Get(VD::APPLYMODE)) {
      const uint32_t source = v.Get(VD::AMBDIFFEMISSIVE), lighting = v.Get(VD::LIGHTINGMODE);
      if (lights || lightsOnly) {
        Res diffuse = nullptr, specularColor = nullptr, power = nullptr, ambient = nullptr,
            emissive = nullptr, opacity = nullptr;
        // Material colours are needed here only when the vertex program finishes the lighting.
        // Otherwise it exports bare light sums and the pixel program applies the material.
        if (lightsOnly && !HandleMaterialColors(c, specular, source, lighting, diffuse,
                                                specularColor, power, ambient, emissive, opacity))
          return false;
        Res ambientSum = nullptr, diffuseSum = nullptr, specularSum = nullptr;
        // Light is summed only in lighting mode 1. In other modes the three sums stay null, so the
        // lights-only path shades without them and the other path exports no sums.
        if (lighting == 1) {
          ambientSum = AddPredefined(c, "AmbientLight");
          if ((normal && !WireNormalize(c, normal)) || (view && !WireNormalize(c, view)))
            return false;
          if (!HandleLights(c, specular, points, directionals, spots, 0, 0, position, normal, view,
                            power, ambientSum, diffuseSum, specularSum))
            return false;
        }
        if (lightsOnly) {
          Res lit = nullptr, shine = nullptr;
          if (!HandleShadingCoefficients(c, emissive, diffuse, ambient, specularColor, specularSum,
                                         diffuseSum, ambientSum, lit, shine))
            return false;
          // Lit colour and opacity travel together in one DiffuseAccum output.
          // GeneratePixelProgram splits them again with WireSplitColorAndOpacity, which saves a
          // separate interpolator for the opacity.
          NiMaterialNode* compose = AddFragment(c, "CompositeFinalRGBAColor");
          if (!Link(c, lit, compose, "FinalColor") ||
              (opacity && !Link(c, opacity, compose, "FinalOpacity")))
            return false;
          Res composed = Out(compose, "OutputColor");
          if (!composed ||
              !Emit(c, composed, composed->GetType().c_str(), "TexCoord", "", "DiffuseAccum"))
            return false;
          if (specular && !Emit(c, shine, shine ? shine->GetType().c_str() : "", "TexCoord", "",
                                "SpecularAccum"))
            return false;
        } else {
          const struct {
            Res value;
            const char* name;
          } sums[] = {{diffuseSum, "DiffuseAccum"},
                      {ambientSum, "AmbientAccum"},
                      {specularSum, "SpecularAccum"}};
          // Sums that were never started are skipped rather than treated as errors. The output
          // type is taken from the value itself.
          for (const auto& s : sums)
            if (s.value && !Emit(c, s.value, s.value->GetType().c_str(), "TexCoord", "", s.name))
              return false;
        }
      } else if ((v.Get(VD::VERTEXCOLORS) && source == 1) || (source == 2 && lighting == 1)) {
        if (!Emit(c, Input(c, "float4", "Color", "VertexColors"), "float4", "Color", "",
                  "VertexColors"))
          return false;
      }
    }

    Res coords[kMaxCoordinates] = {};
    uint32_t count = 0;
    // The plain coordinates must come first because this call sets count and the next one
    // continues from it. The normal and reflection used for projection are the ones left by the
    // lighting steps above.
    if (!HandleTextureCoordinates(c, d, coords, kMaxCoordinates, count) ||
        !HandleProjectedCoordinates(c, coords, kMaxCoordinates, position, normal, reflection, env,
                                    v.Get(VD::PROJLIGHTMAPCOUNT), v.Get(VD::PROJLIGHTMAPTYPES),
                                    v.Get(VD::PROJSHADOWMAPCOUNT), v.Get(VD::PROJSHADOWMAPTYPES),
                                    count))
      return false;
    // Outputs are named by slot, and the pixel program rebuilds the same names from the same
    // indices. An unfilled slot below count fails the program instead of leaving a gap in that
    // numbering.
    for (uint32_t i = 0; i < count; ++i)
      if (!coords[i] || !Emit(c, coords[i], coords[i]->GetType().c_str(), "TexCoord", "",
                              NiFragmentMaterialGenerator::GetUVSetName(i).c_str()))
        return false;
    return HandleVertexFog(c, viewPosition, fog);
  };

  // A failed wiring step and a failed compile end the same way: the descriptor is marked as failed
  // and null is returned.
  NiGPUProgram* program = build() ? graph->Generate(key, uniforms) : nullptr;
  if (!program) body->MarkProgramFailed(*this, PROGRAM_VERTEX, d);
  return program;
}

// Samples the height at the original coordinate, then replaces the caller's coordinate with the
// shifted one. Since coordinate is a reference into the coordinate array, it must run before the
// other maps are sampled, or they would not follow the offset.
bool NiStandardMaterial::HandleParallaxMap(Ctx& c, Res& coordinate, Res tangentView) {
  Res height = nullptr, unused = nullptr;
  if (!WireMapSample(c, 0, 0, 0, 1, coordinate, nullptr, nullptr, height, unused)) return false;
  NiMaterialNode* node = AddFragment(c, "CalculateParallaxOffset");
  if (!Link(c, coordinate, node, "TexCoord") || !Link(c, height, node, "Height") ||
      !Link(c, AddPredefined(c, "ParallaxOffset"), node, "OffsetScale") ||
      (tangentView && !Link(c, tangentView, node, "TangentSpaceEyeVec")))
    return false;
  coordinate = Out(node, "ParallaxOffsetUV");
  return coordinate != nullptr;
}

// Replaces the interpolated normal with the one read from the map, so lights and environment wired
// afterwards use the perturbed normal. Binormal and tangent are linked only if present. The node
// name matters too: HandleEnvironmentAndGlow looks up CalculateNormalFromColor to learn whether
// this step ran.
bool NiStandardMaterial::HandleNormalMap(Ctx& c, Res coordinate, uint32_t type, Res& normal,
                                         Res binormal, Res tangent) {
  NiMaterialNode* sample = AddFragment(c, "TextureRGBASample");
  Res sampler = NiFragmentMaterialGenerator::AddTextureSampler(c.uniforms, "Normal", 0, 0, 0);
  if (!Link(c, coordinate, sample, "TexCoord") || !Link(c, sampler, sample, "Sampler") ||
      !Link(c, AddStatic(c, "bool", "(false)"), sample, "Saturate"))
    return false;
  Res color = Out(sample, "ColorOut");
  if (!color) return false;
  NiMaterialNode* node = AddFragment(c, "CalculateNormalFromColor");
  char text[16];
  // Static values are given as bracketed text, so type 1 becomes "(1)". The longest possible int,
  // "(-2147483648)", takes 13 characters plus the terminator and fits the 16-byte buffer.
  std::snprintf(text, sizeof(text), "(%d)", int(type));
  if (!Link(c, color, node, "NormalMap") || !Link(c, normal, node, "WorldNormalIn") ||
      (binormal && !Link(c, binormal, node, "WorldBinormalIn")) ||
      (tangent && !Link(c, tangent, node, "WorldTangentIn")) ||
      !Link(c, AddStatic(c, "int", text), node, "NormalMapType"))
    return false;
  normal = Out(node, "WorldNormalOut");
  return normal != nullptr;
}

bool NiStandardMaterial::HandleDarkMap(Ctx& c, Res coordinate, Res& color) {
  Res unused = nullptr;
  return WireMapSample(c, 3, 0, 1, 1, coordinate, color, nullptr, color, unused);
}

bool NiStandardMaterial::HandleBaseMap(Ctx& c, Res coordinate, Res& color, Res& opacity,
                                       bool alphaOnly) {
  Res alpha = nullptr;
  if (!WireMapSample(c, 1, 0, 0, alphaOnly ? 4 : 0, coordinate, color, nullptr, color, alpha))
    return false;
  // Opacity is changed only if the sample produced an alpha. Without one, whatever came from the
  // material or the vertex program stands.
  return !alpha || WireMultiply(c, opacity, alpha, opacity);
}

bool NiStandardMaterial::HandleDetailMap(Ctx& c, Res coordinate, Res& color) {
  Res unused = nullptr;
  return WireMapSample(c, 4, 0, 0, 1, coordinate, color, AddStatic(c, "float", "(2.0)"), color,
                       unused);
}

bool NiStandardMaterial::HandleGlossMap(Ctx& c, Res coordinate, Res& gloss) {
  Res unused = nullptr;
  return WireMapSample(c, 6, 0, 0, 1, coordinate, gloss, nullptr, gloss, unused);
}

// Turns the sampled map into a coordinate offset through the BumpMatrix constant. The offset does
// not touch the coordinate array; only HandleEnvironmentMap uses it, so a bump map has no effect
// without an environment map.
bool NiStandardMaterial::HandleBumpMap(Ctx& c, Res coordinate, Res& offset) {
  Res duDv = nullptr, unused = nullptr;
  if (!WireMapSample(c, 5, 0, 0, 1, coordinate, nullptr, nullptr, duDv, unused)) return false;
  NiMaterialNode* node = AddFragment(c, "CalculateBumpOffset");
  if (!Link(c, duDv, node, "DuDv") || !Link(c, AddPredefined(c, "BumpMatrix"), node, "BumpMatrix"))
    return false;
  offset = Out(node, "BumpOffset");
  return offset != nullptr;
}

bool NiStandardMaterial::HandleGlowMap(Ctx& c, Res coordinate, Res& diffuse) {
  Res unused = nullptr;
  return WireMapSample(c, 7, 0, 1, 1, coordinate, diffuse, nullptr, diffuse, unused);
}

bool NiStandardMaterial::HandleCustomMaps(Ctx&) { return true; }

// Adds the reflection to specular rather than to diffuse, so it reaches the final composite as
// SpecularColor. The optional bump offset shifts the coordinate first, and gloss is fed into the
// sample to scale the reflection.
bool NiStandardMaterial::HandleEnvironmentMap(Ctx& c, uint32_t type, Res coordinate, Res& diffuse,
                                              Res& specular, Res bumpOffset, Res gloss) {
  (void)diffuse;
  if (bumpOffset) {
    static const char* const kOffsets[][2] = {
        {"float2", "OffsetUVFloat2"}, {"float3", "OffsetUVFloat3"}, {"float4", "OffsetUVFloat4"}};
    const char* fragment = nullptr;
    // The offset fragment must match the width of the coordinate, which depends on how the
    // coordinate was made. A type other than these three fails the build.
    for (const auto& o : kOffsets)
      if (IsType(coordinate, o[0])) fragment = o[1];
    if (!fragment) return false;
    NiMaterialNode* node = AddFragment(c, fragment);
    if (!Link(c, coordinate, node, "TexCoordIn") || !Link(c, bumpOffset, node, "TexCoordOffset"))
      return false;
    coordinate = Out(node, "TexCoordOut");
  }
  uint32_t kind = 0;
  // Reduces the environment type to a sampling kind: 1 and 3 share kind 1, 2 has kind 2, and 4 and
  // 5 share kind 3. HandleProjectedLightMap passes the same kind 2 for perspective projectors.
  switch (type) {
    case 1:
    case 3:
      kind = 1;
      break;
    case 2:
      kind = 2;
      break;
    case 4:
    case 5:
      kind = 3;
      break;
    default:
      return true;
  }
  Res reflected = nullptr, unused = nullptr;
  if (!WireTextureSample(c, "EnvironmentMap", 0, 0, kind, coordinate, gloss, nullptr, reflected,
                         unused))
    return false;
  return WireAdd(c, specular, reflected, specular);
}

// Decal i is map kind 13 + i, as in PixelHasKind. Decals are wired in index order with the running
// colour as both input and result, so a later decal lies over an earlier one.
bool NiStandardMaterial::HandleDecalMap(Ctx& c, Res coordinate, uint32_t index, Res& color) {
  Res unused = nullptr;
  return WireMapSample(c, 13 + index, 0, 2, 0, coordinate, color, nullptr, color, unused);
}

// With clipping, a plane test on the world position yields a scalar that goes into the sample.
// Without it the scalar stays null. The pixel descriptor must therefore ask for the world position
// whenever a projector is clipped, because a null position fails the Link.
bool NiStandardMaterial::HandleProjectedLightMap(Ctx& c, Res coordinate, uint32_t index,
                                                 bool perspective, bool clipped, Res position,
                                                 Res& color) {
  Res scalar = nullptr;
  if (clipped) {
    NiMaterialNode* node = AddFragment(c, "ClippingPlaneTest");
    if (!Link(c, position, node, "WorldPos") ||
        !Link(c, AddObject(c, "WorldClippingPlane", 10, index, "ProjLightMap"), node,
              "WorldClipPlane"))
      return false;
    scalar = Out(node, "Scalar");
  }
  Res unused = nullptr;
  return WireTextureSample(c, "ProjectedLight", index, 1, perspective ? 2 : 1, coordinate, color,
                           scalar, color, unused);
}

// Differs from the light map in two ways: the plane test is inverted, and the sample and scalar
// are combined through WireMultiplyScalarSatAdd instead of inside WireTextureSample. The two
// projector types therefore cannot simply share one handler.
bool NiStandardMaterial::HandleProjectedShadowMap(Ctx& c, Res coordinate, uint32_t index,
                                                  bool perspective, bool clipped, Res position,
                                                  Res& color) {
  Res scalar = nullptr;
  if (clipped) {
    NiMaterialNode* node = AddFragment(c, "ClippingPlaneTest");
    if (!Link(c, position, node, "WorldPos") ||
        !Link(c, AddObject(c, "WorldClippingPlane", 9, index, "ProjShadowMap"), node,
              "WorldClipPlane") ||
        !Link(c, AddStatic(c, "bool", "(true)"), node, "InvertClip"))
      return false;
    scalar = Out(node, "Scalar");
  }
  Res sampler =
      NiFragmentMaterialGenerator::AddTextureSampler(c.uniforms, "ProjectedShadow", 0, index, 0);
  NiMaterialNode* sample =
      AddFragment(c, perspective ? "TextureRGBProjectSample" : "TextureRGBSample");
  if (!Link(c, coordinate, sample, "TexCoord") || !Link(c, sampler, sample, "Sampler"))
    return false;
  return WireMultiplyScalarSatAdd(c, color, Out(sample, "ColorOut"), scalar, color);
}

// Applies the maps that shape coordinates, normal and base colour, in an order that affects the
// image: parallax, normal, dark, projected lights, base, detail, decals, projected shadows, gloss.
// v.color starts out null and each colour map passes it along. Bump, environment and glow wait for
// HandleEnvironmentAndGlow because they act on the lit colour or the specular sum.
bool NiStandardMaterial::HandlePixelTextures(Ctx& c, const NiMaterialDescriptor& d,
                                             NiStandardPixelValues& v, Res* coords, uint32_t plain,
                                             uint32_t extra, uint32_t& textureCount) {
  const PD p = Load<PD>(d);
  (void)extra;
  uint32_t handled = 0;
  auto coordinate = [&](uint32_t kind) { return MapCoordinate(p, kind, coords, plain); };
  // The offset coordinate replaces its entry: every map on it is offset.
  if (PixelHasKind(p, 0)) {
    // The array index is needed here, not just the resource, because HandleParallaxMap writes the
    // shifted coordinate back into that entry.
    const int o = MapOutput(p, 0);
    if (o < 0 || uint32_t(o) >= plain || !HandleParallaxMap(c, coords[o], v.tangentView))
      return false;
    ++handled;
  }
  if (PixelHasKind(p, 2)) {
    if (!HandleNormalMap(c, coordinate(2), p.Get(PD::NORMALMAPTYPE), v.normal, v.binormal,
                         v.tangent))
      return false;
    ++handled;
  }
  if (PixelHasKind(p, 3)) {
    if (!HandleDarkMap(c, coordinate(3), v.color)) return false;
    ++handled;
  }
  // Must agree with the environment part of extra in GeneratePixelProgram. With a normal map the
  // environment coordinate is made per pixel and takes no slot, so the projected lights start
  // directly at plain.
  const uint32_t env = p.Get(PD::ENVMAPTYPE) != 0 && !p.Get(PD::NORMALMAPCOUNT) ? 1 : 0;
  const uint32_t lights = p.Get(PD::PROJLIGHTMAPCOUNT);
  for (uint32_t i = 0; i < lights; ++i) {
    if (!HandleProjectedLightMap(
            c, coords[plain + env + i], i, (p.Get(PD::PROJLIGHTMAPTYPES) >> i & 1u) != 0,
            (p.Get(PD::PROJLIGHTMAPCLIPPED) >> i & 1u) != 0, v.position, v.color))
      return false;
    ++handled;
  }
  if (PixelHasKind(p, 1)) {
    if (!HandleBaseMap(c, coordinate(1), v.color, v.opacity, p.Get(PD::BASEMAPALPHAONLY) != 0))
      return false;
    ++handled;
  } else if (!v.color && p.Get(PD::APPLYMODE)) {
    // Without an apply mode there is nothing to colour: the program fails.
    v.color = AddStatic(c, "float3", "(1.0f, 1.0f, 1.0f)");
  }
  if (PixelHasKind(p, 4)) {
    if (!HandleDetailMap(c, coordinate(4), v.color)) return false;
    ++handled;
  }
  // The bound of 3 matches the decal kinds 13 to 15; kind 16 would count as absent and have no
  // coordinate.
  for (uint32_t i = 0; i < p.Get(PD::DECALMAPCOUNT) && i < 3; ++i) {
    if (!HandleDecalMap(c, coordinate(13 + i), i, v.color)) return false;
    ++handled;
  }
  if (!HandleCustomMaps(c)) return false;
  for (uint32_t i = 0; i < p.Get(PD::PROJSHADOWMAPCOUNT); ++i) {
    // Shadow coordinates follow the environment and light entries. With plain 2, env 1 and lights
    // 2, the first shadow reads coords[5].
    if (!HandleProjectedShadowMap(
            c, coords[plain + env + lights + i], i, (p.Get(PD::PROJSHADOWMAPTYPES) >> i & 1u) != 0,
            (p.Get(PD::PROJSHADOWMAPCLIPPED) >> i & 1u) != 0, v.position, v.color))
      return false;
    ++handled;
  }
  if (PixelHasKind(p, 6)) {
    if (!HandleGlossMap(c, coordinate(6), v.gloss)) return false;
    ++handled;
  }
  textureCount = handled;
  return true;
}

// Runs after lighting and adds what must not be lit again: the reflection goes to specular and the
// glow map to the lit colour. Bump comes first because its offset moves the environment
// coordinate, and gloss must already have been sampled by HandlePixelTextures.
bool NiStandardMaterial::HandleEnvironmentAndGlow(Ctx& c, const NiMaterialDescriptor& d,
                                                  NiStandardPixelValues& v, Res& color,
                                                  Res& specular, Res* coords, uint32_t plain,
                                                  uint32_t extra, uint32_t& textureCount) {
  const PD p = Load<PD>(d);
  Res bumpOffset = nullptr;
  if (PixelHasKind(p, 5)) {
    if (!HandleBumpMap(c, MapCoordinate(p, 5, coords, plain), bumpOffset)) return false;
    ++textureCount;
  }
  if (const uint32_t env = p.Get(PD::ENVMAPTYPE)) {
    Res coordinate = nullptr;
    if (v.normal && c.graph->GetNodeByName("CalculateNormalFromColor")) {
      // The perturbed normal makes the coordinate here.
      Res reflection = nullptr;
      if ((env == 3 || env == 5) && !HandleReflectionVector(c, v.normal, false, v.view, reflection))
        return false;
      if (!HandleProjectTextureCoordinates(c, nullptr, v.normal, reflection, 8, env, 0, coordinate))
        return false;
    } else if (extra > 0) {
      // The environment entry is the first projected coordinate, so it sits at plain. It is used
      // when no normal map has changed the normal.
      coordinate = coords[plain];
    }
    // Once an environment type is set, a missing coordinate is an error and fails the program; the
    // map is not silently dropped.
    if (!coordinate ||
        !HandleEnvironmentMap(c, env, coordinate, color, specular, bumpOffset, v.gloss))
      return false;
    ++textureCount;
  }
  if (PixelHasKind(p, 7)) {
    if (!HandleGlowMap(c, MapCoordinate(p, 7, coords, plain), color)) return false;
    ++textureCount;
  }
  return true;
}

bool NiStandardMaterial::HandlePixelFog(Ctx& c, const NiMaterialDescriptor& d, Res color,
                                        Res& out) {
  // Out starts as the unfogged colour, so each early return leaves a usable result. Because color
  // is passed by value, the caller may give the same variable for both.
  out = color;
  const PD p = Load<PD>(d);
  const NiFixedString& platform = c.graph->GetPlatform();
  const char* name = platform.Exists() ? platform.c_str() : "";
  NiGPUProgramCache* cache = c.graph->GetProgramCache();
  const NiFixedString profile = cache ? cache->GetShaderProfile() : NiFixedString();
  // Below shader model 3 the device's fixed-function fog applies after
  // the program.
  if (std::strcmp(name, "DX9") == 0 &&
      !(profile.Exists() && std::strcmp(profile.c_str(), "ps_3_0") == 0))
    return true;
  if (std::strcmp(name, "PS3") == 0 || !p.Get(PD::FOGENABLED)) return true;
  NiMaterialNode* node = AddFragment(c, "ApplyFog");
  if (!Link(c, Input(c, "float", "Fog", "FogDepth"), node, "FogAmount") ||
      !Link(c, color, node, "UnfoggedColor") ||
      !Link(c, AddPredefined(c, "FogColor"), node, "FogColor"))
    return false;
  out = Out(node, "FoggedColor");
  return out != nullptr;
}

// Opacity reaches the final colour through a separate link in the caller, so the node here is
// added for its effect and none of its outputs is linked on. On platforms other than D3D10, or
// with the test off in the descriptor, nothing is added.
bool NiStandardMaterial::HandleAlphaTest(Ctx& c, const NiMaterialDescriptor& d, Res opacity) {
  const NiFixedString& platform = c.graph->GetPlatform();
  if (!platform.Exists() || std::strcmp(platform.c_str(), "D3D10") != 0) return true;
  if (!Load<PD>(d).Get(PD::ALPHATEST)) return true;
  // Only where no alpha-test render state exists.
  NiMaterialNode* node = AddFragment(c, "ApplyAlphaTest");
  Link(c, AddPredefined(c, "AlphaTestFunction"), node, "AlphaTestFunction");
  Link(c, AddPredefined(c, "AlphaTestRef"), node, "AlphaTestRef");
  Link(c, opacity, node, "AlphaTestValue");
  return true;
}

// Mirrors GenerateVertexProgram: cache look-up, graph, compile. The wiring goes inputs, material
// colours, textures, lights, shading, environment and glow, fog, opacity. The descriptor has to
// agree with the one the vertex program was built from, since the inputs declared here are matched
// to that program's outputs.
NiGPUProgram* NiStandardMaterial::GeneratePixelProgram(const NiMaterialDescriptor& d,
                                                       NiMaterialResourceSet& uniforms) {
  auto* body = dynamic_cast<NiFragmentMaterialGenerator*>(GetBody());
  auto* cache = dynamic_cast<NiGPUProgramCache*>(GetProgramCache(PROGRAM_PIXEL));
  if (!body || !cache) return nullptr;
  const NiFixedString key = KeyOf(d);
  bool failed = false;
  if (NiGPUProgram* found = cache->RetrieveProgram(key, uniforms, failed)) return found;
  if (failed) return nullptr;

  const PD p = Load<PD>(d);
  NiMaterialShaderBuilderPtr graph = new NiMaterialShaderBuilder(cache);
  std::string description;
  graph->SetDescription(p.ToString(description).c_str());
  NiMaterialNodePtr uniformNode = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
  NiMaterialNodePtr statics = new NiMaterialResourceProducerNode("Statics", "Static");
  NiMaterialNodePtr input = new NiMaterialResourceProducerNode("VertexOut", "Vertex");
  NiMaterialNodePtr output = new NiMaterialResourceConsumerNode("PixelOut", "Pixel");
  for (NiMaterialNode* n : {uniformNode.Get(), statics.Get(), input.Get(), output.Get()})
    graph->AddNode(n);
  // Declared to mirror the first vertex output. No step below reads it, so the returned resource
  // is dropped.
  input->AddOutputResource("float4", "Position", "World", "PosProjected");
  Res color0 = output->AddInputResource("float4", "Color", "", "Color0");
  Ctx c;
  c.body = body;
  c.graph = graph;
  c.statics = statics;
  c.uniforms = uniformNode;
  c.input = input;
  c.output = output;

  auto build = [&]() -> bool {
    NiStandardPixelValues v;
    // Interpolating unit vectors across a triangle shortens them, so each direction is normalised
    // again before lighting or reflection uses it.
    auto normalized = [&](const char* type, const char* name, Res& out) {
      out = Input(c, type, "TexCoord", name);
      return WireNormalize(c, out);
    };
    if (p.Get(PD::WORLDPOSITION)) v.position = Input(c, "float4", "TexCoord", "WorldPos");
    if ((p.Get(PD::WORLDNORMAL) || p.Get(PD::WORLDNBT)) &&
        !normalized("float3", "WorldNormal", v.normal))
      return false;
    if (p.Get(PD::WORLDNBT) && (!normalized("float3", "WorldBinormal", v.binormal) ||
                                !normalized("float3", "WorldTangent", v.tangent)))
      return false;
    if (p.Get(PD::WORLDVIEW) && !normalized("float3", "WorldView", v.view)) return false;
    if (p.Get(PD::PARALLAXMAPCOUNT) && !normalized("float3", "TangentSpaceView", v.tangentView))
      return false;

    const bool apply = p.Get(PD::APPLYMODE) != 0;
    const bool perVertex = p.Get(PD::PERVERTEXLIGHTING) != 0;
    const bool specular = p.Get(PD::SPECULAR) != 0;
    const uint32_t points = p.Get(PD::POINTLIGHTCOUNT), spots = p.Get(PD::SPOTLIGHTCOUNT),
                   directionals = p.Get(PD::DIRLIGHTCOUNT);
    const bool pixelLights = points + spots + directionals > 0;
    Res ambientSum = nullptr, diffuseSum = nullptr, specularSum = nullptr;
    if (apply && !perVertex) {
      if (p.Get(PD::APPLYAMBIENT)) ambientSum = AddPredefined(c, "AmbientLight");
      if (!HandleMaterialColors(c, specular, p.Get(PD::AMBDIFFEMISSIVE), p.Get(PD::LIGHTINGMODE),
                                v.diffuse, v.specularColor, v.specularPower, v.ambient, v.emissive,
                                v.opacity))
        return false;
      // HandleMaterialColors supplies an emissive colour along with the others. Clearing it here
      // keeps it out of the shading step when this pass should not add it.
      if (!p.Get(PD::APPLYEMISSIVE)) v.emissive = nullptr;
    } else if (apply) {
      // The vertex program has already lit and coloured the surface. Its accumulated colour is
      // split into the starting diffuse sum and the opacity, and the pixel lights, if any, add to
      // these sums.
      if (!WireSplitColorAndOpacity(c, Input(c, "float4", "TexCoord", "DiffuseAccum"), diffuseSum,
                                    v.opacity))
        return false;
      if (pixelLights) ambientSum = Input(c, "float4", "TexCoord", "AmbientAccum");
      if (specular) specularSum = Input(c, "float3", "TexCoord", "SpecularAccum");
    }

    // Plain coordinates up to the largest output a present map reads, then
    // the projected ones the vertex program made.
    int largest = -1;
    // Finds the highest output that a present map reads. If the base map reads output 0 and the
    // dark map output 1, largest is 1 and plain is 2. With no maps largest stays -1 and plain
    // becomes 0.
    for (uint32_t kind = 0; kind < 16; ++kind)
      if (MapOutput(p, kind) > largest) largest = MapOutput(p, kind);
    const uint32_t plain = uint32_t(largest + 1);
    const uint32_t extra = p.Get(PD::PROJSHADOWMAPCOUNT) + p.Get(PD::PROJLIGHTMAPCOUNT) +
                           (p.Get(PD::ENVMAPTYPE) && !p.Get(PD::NORMALMAPCOUNT) ? 1 : 0);
    // Checked before the array is touched, because the loop below writes plain + extra entries
    // into a fixed array of 12.
    if (plain + extra > kMaxCoordinates) return false;
    Res coords[kMaxCoordinates] = {};
    for (uint32_t i = 0; i < plain + extra; ++i)
      coords[i] = Input(c, i < plain ? "float2" : "float4", "TexCoord",
                        NiFragmentMaterialGenerator::GetUVSetName(i).c_str());

    uint32_t textures = 0;
    // Textures come before lights because the normal map replaces v.normal; the other way round,
    // the lights would shade with the unperturbed normal.
    if (!HandlePixelTextures(c, d, v, coords, plain, extra, textures) ||
        !HandleLights(c, specular, points, directionals, spots, p.Get(PD::SHADOWMAPFORLIGHT),
                      p.Get(PD::SHADOWTECHNIQUE), v.position, v.normal, v.view, v.specularPower,
                      ambientSum, diffuseSum, specularSum))
      return false;

    Res color = nullptr, shine = nullptr;
    if (apply) {
      Res lit = nullptr;
      if (!perVertex || pixelLights) {
        // In lighting mode 0 the diffuse and ambient sums are dropped just before shading, even if
        // the steps above filled them. The specular sum is still passed on.
        if (p.Get(PD::LIGHTINGMODE) == 0) diffuseSum = ambientSum = nullptr;
        if (!HandleShadingCoefficients(c, v.emissive, v.diffuse, v.ambient, v.specularColor,
                                       specularSum, diffuseSum, ambientSum, lit, shine))
          return false;
      } else {
        // With all lighting done per vertex, the material is already part of the sums, so they are
        // taken as they are. Shading them again would apply the material twice.
        lit = diffuseSum;
        shine = specularSum;
      }
      // Light and texture colour are multiplied when both exist; otherwise the one that exists is
      // used. If neither does, color stays null and the check below fails the program.
      if (lit && v.color) {
        if (!WireMultiply(c, lit, v.color, color)) return false;
      } else {
        color = lit ? lit : v.color;
      }
    } else {
      color = v.color;
    }
    if (!color) return false;
    // Gloss scales the specular light before the reflection is added. The reflection gets gloss
    // through its own sample, so multiplying after that step would apply it to the reflection
    // twice.
    if (shine && v.gloss && !WireMultiply(c, shine, v.gloss, shine)) return false;
    if (!HandleEnvironmentAndGlow(c, d, v, color, shine, coords, plain, extra, textures))
      return false;

    NiMaterialNode* rgb = AddFragment(c, "CompositeFinalRGBColor");
    if (!Link(c, color, rgb, "DiffuseColor") || (shine && !Link(c, shine, rgb, "SpecularColor")))
      return false;
    Res result = Out(rgb, "OutputColor");
    // Fog is applied to the finished RGB colour, before opacity is joined to it, so it leaves the
    // alpha value alone.
    if (!result || !HandlePixelFog(c, d, result, result)) return false;
    NiMaterialNode* rgba = AddFragment(c, "CompositeFinalRGBAColor");
    if (!Link(c, result, rgba, "FinalColor")) return false;
    // Without an opacity there is nothing to test or link, and FinalOpacity is left unbound.
    if (v.opacity &&
        (!HandleAlphaTest(c, d, v.opacity) || !Link(c, v.opacity, rgba, "FinalOpacity")))
      return false;
    return c.graph->AddBinding(Out(rgba, "OutputColor"), color0);
  };

  NiGPUProgram* program = build() ? graph->Generate(key, uniforms) : nullptr;
  if (!program) body->MarkProgramFailed(*this, PROGRAM_PIXEL, d);
  return program;
}
