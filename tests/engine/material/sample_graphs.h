/*
 * Fills a caller's shader builder with a small program graph: producer nodes offer the inputs and
 * uniforms, a consumer node takes the results, and library fragments are bound between them. Both
 * build functions follow one order: set the description from a descriptor's text, add the end
 * nodes, declare their resources, then fetch fragments and bind them. The descriptor only supplies
 * that text; the options themselves decide which fragments go in. A false return leaves the
 * builder partly filled, because nothing already added is taken out again.
 */
#pragma once
// Program graphs built by hand from the standard library's fragments, as the
// standard material wires them: a vertex program that transforms (rigid or
// skinned) and projects the position and passes a texture coordinate
// (copied or through the texture transform), and a pixel program that
// samples the base map. Shared by the writer's tests and benchmark.
#include <string>

#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_material_shader_builder.h"

namespace material_test {

// The defaults give the smallest graph: a rigid transform, a copied texture coordinate and no
// light pairs. BuildVertexGraph treats a transform other than 0 or 1 as skinned without indices,
// while the descriptor receives the raw number.
struct VertexGraphOptions {
  uint32_t transform = 0;  // 0 rigid, 1 skinned with indices, 2 without
  bool textureTransform = false;
  // Extra view-vector and reflection pairs, one per light the program
  // would light (the lighting fragments stand in for none yet).
  uint32_t perLightPairs = 0;
};

// Passes true, where the library test passes false and gets back the very node the library holds.
// The light loop below asks for the same names again and again and binds each result as a node of
// its own. A missing name comes back as null and adds nothing, so callers must check before
// binding.
inline NiMaterialNode* Fragment(NiMaterialShaderBuilder& b, const NiMaterialNodeLibrary& library,
                                const char* name) {
  NiMaterialNode* node = library.GetFragmentNode(name, true);
  if (node) b.AddNode(node);
  return node;
}

inline NiStandardVertexProgramDescriptor VertexDescriptorOf(const VertexGraphOptions& o) {
  NiStandardVertexProgramDescriptor d;
  d.m_kIdentifier = "NiStandardVertexProgramDescriptor";
  d.Set(NiStandardVertexProgramDescriptor::TRANSFORM, o.transform);
  d.Set(NiStandardVertexProgramDescriptor::OUTPUTUVCOUNT, 1);
  // The last argument follows the route of the one coordinate: 1 when it goes through the texture
  // transform, 0 when it is copied.
  d.SetOutputUVUsage(0, 0, o.textureTransform ? 1 : 0);
  d.Set(NiStandardVertexProgramDescriptor::POINTLIGHTCOUNT, o.perLightPairs);
  return d;
}

// Fills `b` with the vertex graph; false when a fragment is missing.
inline bool BuildVertexGraph(NiMaterialShaderBuilder& b, const NiMaterialNodeLibrary& library,
                             const VertexGraphOptions& o) {
  std::string dump;
  b.SetDescription(VertexDescriptorOf(o).ToString(dump).c_str());
  // The function keeps raw pointers and frees nothing, so it relies on the builder holding the
  // nodes once they are added.
  NiMaterialNode* in = new NiMaterialResourceProducerNode("VertexIn", "Vertex");
  NiMaterialNode* uniforms = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
  NiMaterialNode* out = new NiMaterialResourceConsumerNode("VertexOut", "Vertex");
  b.AddNode(in);
  b.AddNode(uniforms);
  b.AddNode(out);
  // The strings are type, semantic, label and variable name. The last one is what a binding by
  // string looks up, as "g_EyePos" and "g_World" are in the light loop.
  NiMaterialResource* position = in->AddOutputResource("float3", "Position", "Local", "Position");
  NiMaterialResource* uv = in->AddOutputResource("float2", "TexCoord", "", "UVSet0");
  NiMaterialResource* viewProj =
      uniforms->AddOutputResource("float4x4", "ViewProj", "", "g_ViewProj");
  NiMaterialResource* projected =
      out->AddInputResource("float4", "Position", "Proj", "PosProjected");
  NiMaterialResource* uvOut = out->AddInputResource("float2", "TexCoord", "", "UVSet0");

  // Both branches must leave a fragment here with an output called WorldPos, since projection and
  // the view vectors bind to it by that name without knowing which transform was chosen.
  NiMaterialNode* transform = nullptr;
  if (o.transform == 0) {
    transform = Fragment(b, library, "TransformPosition");
    if (!transform) return false;
    NiMaterialResource* world = uniforms->AddOutputResource("float4x4", "World", "", "g_World");
    if (!b.AddBinding(position, "Position", transform) || !b.AddBinding(world, "World", transform))
      return false;
  } else {
    const bool indices = o.transform == 1;
    transform = Fragment(
        b, library, indices ? "TransformSkinnedPosition" : "TransformSkinnedPositionNoIndices");
    if (!transform) return false;
    NiMaterialResource* weights =
        in->AddOutputResource("float4", "BlendWeight", "", "BlendWeights");
    // The array length has to match the fragment's own Bones input: 30 matrices when indices pick
    // the bones, 4 when the four weights go with Bones[0] to Bones[3] directly.
    NiMaterialResource* bones = uniforms->AddOutputResource("float4x3", "BoneMatrix3", "",
                                                            "g_BoneMatrix3", indices ? 30 : 4);
    NiMaterialResource* skinWorld =
        uniforms->AddOutputResource("float4x4", "SkinWorld", "", "g_SkinWorld");
    if (!b.AddBinding(position, "Position", transform) ||
        !b.AddBinding(weights, "BlendWeights", transform) ||
        !b.AddBinding(bones, "Bones", transform) ||
        !b.AddBinding(skinWorld, "SkinToWorldTransform", transform))
      return false;
    // Only the indexed fragment is given blend indices, so the vertex input is declared just for
    // that case.
    if (indices) {
      NiMaterialResource* blend = in->AddOutputResource("int4", "BlendIndices", "", "BlendIndices");
      if (!b.AddBinding(blend, "BlendIndices", transform)) return false;
    }
  }
  NiMaterialNode* project = Fragment(b, library, "ProjectPositionWorldToProj");
  if (!project || !b.AddBinding("WorldPos", transform, "WorldPosition", project) ||
      !b.AddBinding(viewProj, "ViewProjection", project) ||
      !b.AddBinding("ProjPos", project, projected))
    return false;

  // PosProjected is done by now; UVSet0 on the output still needs a source. It gets exactly one,
  // either here or in the plain copy at the end.
  if (o.textureTransform) {
    NiMaterialNode* apply = Fragment(b, library, "TexTransformApply");
    NiMaterialResource* texTransform =
        uniforms->AddOutputResource("float4x4", "TexTransformBase", "", "g_TexTransformBase");
    if (!apply || !b.AddBinding(uv, "TexCoord", apply) ||
        !b.AddBinding(texTransform, "TexTransform", apply) ||
        !b.AddBinding("TexCoordOut", apply, uvOut))
      return false;
  }
  // Each turn adds three fragments, so perLightPairs = 3 gives nine. They all start from the one
  // WorldPos output of the transform.
  for (uint32_t i = 0; i < o.perLightPairs; ++i) {
    NiMaterialNode* view = Fragment(b, library, "CalculateViewVector");
    NiMaterialNode* reflect = Fragment(b, library, "WorldReflect");
    NiMaterialNode* normal = Fragment(b, library, "TransformNormal");
    if (!view || !reflect || !normal) return false;
    // The shared resources are declared on the first turn only, and before the bindings below look
    // them up by name; a later turn would declare them a second time.
    if (i == 0) {
      in->AddOutputResource("float3", "Normal", "Local", "Normal");
      uniforms->AddOutputResource("float3", "EyePos", "", "g_EyePos");
      out->AddInputResource("float3", "TexCoord", "World", "WorldReflect");
    }
    // A rigid normal uses the g_World uniform. A skinned one uses the blended matrix that the
    // transform fragment puts out as SkinBoneTransform, so that it follows the same bones as the
    // position.
    if (!b.AddBinding("WorldPos", transform, "WorldPos", view) ||
        !b.AddBinding("g_EyePos", uniforms, "CameraPos", view) ||
        !b.AddBinding("Normal", in, "Normal", normal) ||
        !b.AddBinding(o.transform == 0 ? "g_World" : "SkinBoneTransform",
                      o.transform == 0 ? uniforms : transform, "World", normal) ||
        !b.AddBinding("WorldNrm", normal, "WorldNrm", reflect) ||
        !b.AddBinding("WorldViewVector", view, "WorldViewVector", reflect))
      return false;
    // The output has a single WorldReflect input, so only the last pair feeds it. With three
    // pairs, turns 0 and 1 leave their reflection unbound and turn 2 is connected.
    if (i + 1 == o.perLightPairs && !b.AddBinding("WorldReflect", reflect, "WorldReflect", out))
      return false;
  }
  if (!o.textureTransform && !b.AddBinding(uv, uvOut)) return false;
  return true;
}

// The pixel program: the base map sampled at the vertex program's first
// texture coordinate, written as the colour; `saturate` binds a literal to
// the sample's saturate input instead of leaving its default.
inline bool BuildPixelGraph(NiMaterialShaderBuilder& b, const NiMaterialNodeLibrary& library,
                            bool literalSaturate) {
  NiStandardPixelProgramDescriptor d;
  d.Set(NiStandardPixelProgramDescriptor::BASEMAPCOUNT, 1);
  d.Set(NiStandardPixelProgramDescriptor::APPLYMODE, 1);
  std::string dump;
  b.SetDescription(d.ToString(dump).c_str());
  NiMaterialNode* in = new NiMaterialResourceProducerNode("VertexOut", "Vertex");
  NiMaterialNode* uniforms = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
  // Added whether or not a literal is wanted; without literalSaturate the node simply has no
  // outputs.
  NiMaterialNode* statics = new NiMaterialResourceProducerNode("Statics", "Static");
  NiMaterialNode* out = new NiMaterialResourceConsumerNode("PixelOut", "Pixel");
  b.AddNode(in);
  b.AddNode(uniforms);
  b.AddNode(statics);
  b.AddNode(out);
  NiMaterialResource* uv = in->AddOutputResource("float2", "TexCoord", "", "UVSet0");
  NiMaterialResource* base = uniforms->AddOutputResource("sampler2D", "Base", "", "Base");
  NiMaterialResource* color = out->AddInputResource("float4", "Color", "", "Color");
  NiMaterialNode* sample = Fragment(b, library, "TextureRGBASample");
  if (!sample || !b.AddBinding(uv, "TexCoord", sample) || !b.AddBinding(base, "Sampler", sample) ||
      !b.AddBinding("ColorOut", sample, color))
    return false;
  if (literalSaturate) {
    // The constant's text is the literal itself, and the returned resource is bound like any other
    // output.
    NiMaterialResource* no = statics->AddOutputConstant("bool", "(false)");
    if (!b.AddBinding(no, "Saturate", sample)) return false;
  }
  return true;
}

}  // namespace material_test
