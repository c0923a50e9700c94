#pragma once
// The nodes of a generated program's graph: fragments (one HLSL function
// each, with the code blocks that implement it for given languages,
// platforms and profiles), the program's sources (producers) and sinks
// (consumers); the edges between their variables; and the versioned library
// fragments are cloned from.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/support/ni_material_resource.h"
#include "engine/core/ni_class_record.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"

class NiMaterialNode : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;

  NiMaterialNode() = default;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  bool IsKindOf(const NiClassRecord* record) const { return GetClassRecord()->IsKindOf(record); }
  virtual bool ContainsResource(const NiMaterialResource* resource) const {
    return ContainsInputResource(resource) || ContainsOutputResource(resource);
  }
  virtual bool ContainsOutputResource(const NiMaterialResource* resource) const;
  virtual bool ContainsInputResource(const NiMaterialResource* resource) const;
  // A new node of the same kind for fragments; a plain node otherwise.
  virtual NiMaterialNode* Clone() const;
  virtual void CopyMembers(const NiMaterialNode& other);

  const NiFixedString& GetType() const { return m_kType; }
  void SetType(const NiFixedString& type) { m_kType = type; }
  const NiFixedString& GetName() const { return m_kName; }
  void SetName(const NiFixedString& name) { m_kName = name; }

  uint32_t GetInputResourceCount() const { return uint32_t(m_kInputs.size()); }
  NiMaterialResource* GetInputResource(uint32_t i) const { return m_kInputs[i]; }
  uint32_t GetOutputResourceCount() const { return uint32_t(m_kOutputs.size()); }
  NiMaterialResource* GetOutputResource(uint32_t i) const { return m_kOutputs[i]; }
  NiMaterialResource* GetInputResourceByVariableName(const NiFixedString& name) const;
  NiMaterialResource* GetOutputResourceByVariableName(const NiFixedString& name) const;

  void AddInputResource(NiMaterialResource* resource) { m_kInputs.push_back(resource); }
  void AddOutputResource(NiMaterialResource* resource) { m_kOutputs.push_back(resource); }
  NiMaterialResource* AddInputResource(const NiFixedString& type, const NiFixedString& semantic,
                                       const NiFixedString& label, const NiFixedString& variable,
                                       uint32_t count = 1, uint32_t source = 0,
                                       uint32_t objectData = 0, uint32_t extraData = 0);
  // The output of that variable when there is one; nothing is added then.
  NiMaterialResource* AddOutputResource(const NiFixedString& type, const NiFixedString& semantic,
                                        const NiFixedString& label, const NiFixedString& variable,
                                        uint32_t count = 1, uint32_t source = 0,
                                        uint32_t objectData = 0, uint32_t extraData = 0);
  // A literal: type and default value, no variable, source 3.
  NiMaterialResource* AddOutputConstant(const NiFixedString& type,
                                        const NiFixedString& defaultValue);

 protected:
  NiFixedString m_kType;
  NiFixedString m_kName;
  NiMaterialResourceSet m_kInputs;
  NiMaterialResourceSet m_kOutputs;
};
using NiMaterialNodePtr = NiPointer<NiMaterialNode>;

// One implementation of a fragment's body; each list is "/"-separated.
class NiFragmentCodeBlock : public NiRefObject {
 public:
  const NiFixedString& GetLanguage() const { return m_kLanguage; }
  const NiFixedString& GetPlatform() const { return m_kPlatform; }
  const NiFixedString& GetTarget() const { return m_kTarget; }
  const std::string& GetText() const { return m_kText; }
  void SetLanguage(const NiFixedString& v) { m_kLanguage = v; }
  void SetPlatform(const NiFixedString& v) { m_kPlatform = v; }
  void SetTarget(const NiFixedString& v) { m_kTarget = v; }
  void SetText(const char* text) { m_kText = text ? text : ""; }

 private:
  NiFixedString m_kLanguage;
  NiFixedString m_kPlatform;
  NiFixedString m_kTarget;
  std::string m_kText;
};
using NiFragmentCodeBlockPtr = NiPointer<NiFragmentCodeBlock>;

class NiMaterialFragmentNode : public NiMaterialNode {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  NiMaterialNode* Clone() const override;
  void CopyMembers(const NiMaterialNode& other) override;

  void SetDescription(const char* text) { m_kDescription = text ? text : ""; }
  const std::string& GetDescription() const { return m_kDescription; }
  void AddCodeBlock(NiFragmentCodeBlock* block) { m_kCodeBlocks.push_back(block); }
  uint32_t GetCodeBlockCount() const { return uint32_t(m_kCodeBlocks.size()); }
  NiFragmentCodeBlock* GetCodeBlock(uint32_t i) const { return m_kCodeBlocks[i]; }
  // For the first profile any block serves, the first block whose platform,
  // language and target lists contain the platform, language and profile;
  // null when none does.
  NiFragmentCodeBlock* GetCodeBlock(const char* language, const char* platform,
                                    const std::vector<NiFixedString>& profiles) const;

 private:
  std::vector<NiFragmentCodeBlockPtr> m_kCodeBlocks;
  std::string m_kDescription;
};
using NiMaterialFragmentNodePtr = NiPointer<NiMaterialFragmentNode>;

// A program's sources ("VertexIn", "Uniforms", "Statics", the vertex
// program's results in a pixel program) and sinks; the kind tells the writer
// how their variables appear.
class NiMaterialResourceProducerNode : public NiMaterialNode {
 public:
  static NiClassRecord ms_RTTI;
  NiMaterialResourceProducerNode(const NiFixedString& name, const NiFixedString& kind);
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  const NiFixedString& GetKind() const { return m_kKind; }

 private:
  NiFixedString m_kKind;
};

class NiMaterialResourceConsumerNode : public NiMaterialNode {
 public:
  static NiClassRecord ms_RTTI;
  NiMaterialResourceConsumerNode(const NiFixedString& name, const NiFixedString& kind);
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  const NiFixedString& GetKind() const { return m_kKind; }

 private:
  NiFixedString m_kKind;
};

// One edge: an output variable of one node into an input of another, and
// the text the writer gives it.
class NiMaterialResourceBinding : public NiRefObject {
 public:
  NiMaterialResourceBinding(NiMaterialResource* output, NiMaterialNode* outputNode,
                            NiMaterialResource* input, NiMaterialNode* inputNode)
      : m_spOutput(output),
        m_spInput(input),
        m_spOutputNode(outputNode),
        m_spInputNode(inputNode) {}
  NiMaterialResource* GetOutputResource() const { return m_spOutput; }
  NiMaterialResource* GetInputResource() const { return m_spInput; }
  NiMaterialNode* GetOutputNode() const { return m_spOutputNode; }
  NiMaterialNode* GetInputNode() const { return m_spInputNode; }
  const NiFixedString& GetVariable() const { return m_kVariable; }
  void SetVariable(const NiFixedString& v) { m_kVariable = v; }

 private:
  NiMaterialResourcePtr m_spOutput;
  NiMaterialResourcePtr m_spInput;
  NiMaterialNodePtr m_spOutputNode;
  NiMaterialNodePtr m_spInputNode;
  NiFixedString m_kVariable;
};
using NiMaterialResourceBindingPtr = NiPointer<NiMaterialResourceBinding>;

class NiMaterialNodeLibrary : public NiRefObject {
 public:
  explicit NiMaterialNodeLibrary(uint16_t version) : m_usVersion(version) { m_kNodes.reserve(100); }
  uint16_t GetVersion() const { return m_usVersion; }
  void AddNode(NiMaterialNode* node) { m_kNodes.push_back(node); }
  uint32_t GetNodeCount() const { return uint32_t(m_kNodes.size()); }
  NiMaterialNode* GetNode(uint32_t i) const { return m_kNodes[i]; }
  // The first fragment of that name: a copy the caller owns with `clone`,
  // the library's own node without; null when absent.
  NiMaterialNode* GetFragmentNode(const NiFixedString& name, bool clone) const;

 private:
  std::vector<NiMaterialNodePtr> m_kNodes;
  uint16_t m_usVersion;
};
using NiMaterialNodeLibraryPtr = NiPointer<NiMaterialNodeLibrary>;
