#pragma once
// The graph of one generated program and its writer: nodes in the order
// added, bindings between their variables (checked for type), and the HLSL
// text written from them, which the program cache compiles and keeps. The
// same graph always gives the same text.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/material/ni_material_node.h"

class NiMaterialShaderBuilder : public NiRefObject {
 public:
  explicit NiMaterialShaderBuilder(NiGPUProgramCache* cache);

  // Writes the program and returns what the cache makes of it; null without
  // writing when the graph has no binding, and null (logged) for a graph
  // that cannot be written: a cycle, a binding from a node outside the
  // graph, or a fragment with no code block for the cache. `uniforms` is
  // emptied and filled with the "Uniform" producers' outputs.
  virtual NiGPUProgram* Generate(const NiFixedString& programName, NiMaterialResourceSet& uniforms);
  virtual void Reset();
  virtual bool CanBindTypes(const NiFixedString& outputType, const NiFixedString& inputType) const;
  virtual bool ValidateBinding(const NiMaterialResourceBinding* binding) const;

  void AddNode(NiMaterialNode* node) { m_kNodes.push_back(node); }
  void SetDescription(const char* text) { m_kDescription = text ? text : ""; }
  const std::string& GetDescription() const { return m_kDescription; }
  const NiFixedString& GetPlatform() const { return m_kPlatform; }
  NiGPUProgramCache* GetProgramCache() const { return m_spCache; }
  uint32_t GetNodeCount() const { return uint32_t(m_kNodes.size()); }
  uint32_t GetBindingCount() const { return uint32_t(m_kBindings.size()); }
  NiMaterialResourceBinding* GetBinding(uint32_t i) const { return m_kBindings[i]; }

  NiMaterialNode* GetNodeContainingResource(const NiMaterialResource* resource) const;
  NiMaterialNode* GetNodeByName(const NiFixedString& name, uint32_t n = 0) const;
  NiMaterialResourceBinding* GetBindingToInput(const NiMaterialResource* resource,
                                               uint32_t n = 0) const;
  NiMaterialResourceBinding* GetBindingFromOutput(const NiMaterialResource* resource,
                                                  uint32_t n = 0) const;

  // True when a binding was added.
  bool AddBinding(NiMaterialResourceBinding* binding);
  bool AddBinding(NiMaterialResource* output, NiMaterialResource* input);
  bool AddBinding(const NiFixedString& outputVariable, NiMaterialNode* source,
                  const NiFixedString& inputVariable, NiMaterialNode* destination);
  bool AddBinding(NiMaterialResource* output, const NiFixedString& inputVariable,
                  NiMaterialNode* destination);
  bool AddBinding(const NiFixedString& outputVariable, NiMaterialNode* source,
                  NiMaterialResource* input);

  // The writer's steps, open for tests.
  enum class Side { kInput, kOutput };
  std::string WriteFunctionDefinition(const NiMaterialFragmentNode& fragment,
                                      const NiFragmentCodeBlock& block) const;
  std::string WriteStructMembers(const NiMaterialResourceSet& resources) const;
  std::string WriteFunctionCall(const NiMaterialFragmentNode& fragment, uint32_t call);
  std::string WriteOutputAssignments(const NiMaterialNode& consumer) const;
  static std::string WriteResourceDeclaration(const NiMaterialResource& resource);
  std::string GetInputVariableText(const NiMaterialResource* resource, Side side) const;
  void SetBindingVariables(const NiMaterialResource* output, const NiFixedString& text,
                           bool overwrite);
  // Dependency order; false when the nodes cannot all be ordered.
  bool OrderNodes(std::vector<NiMaterialNode*>& ordered) const;
  // The text of the whole program as Generate writes it; empty (logged)
  // when the graph cannot be written.
  std::string WriteProgram(NiMaterialResourceSet& uniforms);

 private:
  std::vector<NiMaterialNodePtr> m_kNodes;
  std::vector<NiMaterialResourceBindingPtr> m_kBindings;
  std::string m_kDescription;
  NiFixedString m_kPlatform;
  NiPointer<NiGPUProgramCache> m_spCache;
};
using NiMaterialShaderBuilderPtr = NiPointer<NiMaterialShaderBuilder>;
