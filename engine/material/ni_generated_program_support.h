#pragma once
// Small pieces the shadow-write and blur materials share: the transform
// kind of a skin, descriptor words as a program descriptor and back, a
// descriptor's program key, bindings by input name, vertex elements, and
// the stage-cache look-up that opens every program generation.
#include <cstdint>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_fragment_material.h"
#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_material_shader_builder.h"
#include "engine/material/ni_standard_material.h"

namespace generated_program {

// 0 rigid, 1 skinned with bone indices, 2 skinned without.
inline uint32_t TransformKind(const NiSkinInstance* skin) {
  const NiSkinPartition* partition = skin ? skin->GetSkinPartition() : nullptr;
  if (!partition) return 0;
  const bool indices = partition->GetPartitionCount() > 0 && partition->GetPartitions() &&
                       partition->GetPartitions()[0].m_pucBonePalette.present;
  return indices ? 1 : 2;
}

inline uint32_t Bits(const NiMaterialDescriptor& d, int word, int shift, int width) {
  return (d.m_aulWords[word] >> shift) & ((1u << width) - 1u);
}
inline void SetBits(NiMaterialDescriptor& d, int word, int shift, int width, uint32_t v) {
  const uint32_t mask = ((1u << width) - 1u) << shift;
  d.m_aulWords[word] = (d.m_aulWords[word] & ~mask) | ((v << shift) & mask);
}

template <class D>
D Load(const NiMaterialDescriptor& d) {
  D out;
  for (int i = 0; i < 4; ++i) out.m_aulDWords[i] = d.m_aulWords[i];
  return out;
}
template <class D>
void Store(const D& from, NiMaterialDescriptor& d) {
  for (int i = 0; i < 4; ++i) d.m_aulWords[i] = from.m_aulDWords[i];
}

inline NiFixedString KeyOf(const NiMaterialDescriptor& d) {
  char key[NiGPUProgramDescriptor::kKeyBuffer];
  NiGPUProgramDescriptor::GenerateKey(d.m_aulWords, key, sizeof(key));
  return key;
}

inline bool Link(NiStandardGraphContext& c, NiMaterialResource* v, NiMaterialNode* node,
                 const char* input) {
  return v && node && c.graph->AddBinding(v, input, node);
}

inline NiMaterialResource* Out(NiMaterialNode* node, const char* name) {
  return node ? node->GetOutputResourceByVariableName(name) : nullptr;
}

// Position, then the skin's blend weights (and indices) when it has
// partitions.
inline void AddPositionAndSkin(const NiSkinInstance* skin, NiShaderElementList& list) {
  auto add = [&list](uint32_t kind, uint32_t type) {
    NiShaderElement e;
    e.m_uiKind = kind;
    e.m_uiType = type;
    NiShaderSemantics::ForKind(kind, e.m_kSemantic, e.m_uiUsageIndex);
    list.push_back(e);
  };
  add(0, NiShaderElement::TYPE_FLOAT3);
  if (skin && skin->GetSkinPartition()) {
    add(1, NiShaderElement::TYPE_FLOAT3);
    if (TransformKind(skin) == 1) add(2, NiShaderElement::TYPE_UBYTE4);
  }
}

// The same elements as entries of a declaration; the next free entry.
inline uint32_t DeclarePositionAndSkin(NiShaderDeclaration& declaration, uint32_t transform) {
  uint32_t entry = 0;
  declaration.SetEntry(entry++, 0, NiShaderElement::TYPE_FLOAT3, 0);
  if (transform != 0) declaration.SetEntry(entry++, 1, 3, 0);  // four floats
  if (transform == 1) declaration.SetEntry(entry++, 2, NiShaderElement::TYPE_UBYTE4, 0);
  return entry;
}

// The opening of a generation: the material's body and stage cache, and
// the program the cache keeps under the key. `done` is true when the
// caller must return `found` (a kept program, or null for no cache or a
// key known to fail).
struct ProgramLookUp {
  NiFragmentMaterialGenerator* body = nullptr;
  NiGPUProgramCache* cache = nullptr;
  NiFixedString key;
  NiGPUProgram* found = nullptr;
  bool done = true;
  ProgramLookUp(NiFragmentMaterial& material, uint32_t type, const NiMaterialDescriptor& d,
                NiMaterialResourceSet& uniforms) {
    body = dynamic_cast<NiFragmentMaterialGenerator*>(material.GetBody());
    cache = dynamic_cast<NiGPUProgramCache*>(material.GetProgramCache(type));
    if (!body || !cache) return;
    key = KeyOf(d);
    bool failed = false;
    found = cache->RetrieveProgram(key, uniforms, failed);
    done = found || failed;
  }
};

// A program's graph with its producer and consumer nodes, named as the
// writer expects; a node given a null name is not made.
struct ProgramGraph {
  NiMaterialShaderBuilderPtr graph;
  NiMaterialNodePtr input, uniforms, statics, output;
  NiStandardGraphContext context;
  ProgramGraph(const ProgramLookUp& look, bool vertex) {
    graph = new NiMaterialShaderBuilder(look.cache);
    uniforms = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
    statics = new NiMaterialResourceProducerNode("Statics", "Static");
    if (vertex) {
      input = new NiMaterialResourceProducerNode("VertexIn", "Vertex");
      output = new NiMaterialResourceConsumerNode("VertexOut", "Vertex");
      for (NiMaterialNode* n : {input.Get(), uniforms.Get(), statics.Get(), output.Get()})
        graph->AddNode(n);
    } else {
      input = new NiMaterialResourceProducerNode("VertexOut", "Vertex");
      for (NiMaterialNode* n : {uniforms.Get(), statics.Get(), input.Get()}) graph->AddNode(n);
    }
    context.body = look.body;
    context.graph = graph;
    context.statics = statics;
    context.uniforms = uniforms;
    context.input = input;
    context.output = output;
  }
  // The pixel program's output node, added where the caller's order needs it.
  NiMaterialResource* AddPixelOutput() {
    output = new NiMaterialResourceConsumerNode("PixelOut", "Pixel");
    graph->AddNode(output);
    context.output = output;
    return output->AddInputResource("float4", "Color", "", "Color");
  }
};

}  // namespace generated_program
