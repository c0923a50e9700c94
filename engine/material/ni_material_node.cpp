/*
 * Implements the graph nodes a shader program is generated from: finding, adding and copying a
 * node's input and output resources, and picking a fragment's code for a target. Resources are
 * looked up by address, which is how the edges of a graph refer to them, or by variable name.
 * GetFragmentNode finds a fragment in a library by name and can hand out a clone, whose resources
 * are its own while its code blocks stay shared with the library's node.
 */
#include "engine/material/ni_material_node.h"

#include <strings.h>

#include <cstring>

NiClassRecord NiMaterialNode::ms_RTTI("NiMaterialNode", nullptr);
NiClassRecord NiMaterialFragmentNode::ms_RTTI("NiMaterialFragmentNode", &NiMaterialNode::ms_RTTI);
NiClassRecord NiMaterialResourceProducerNode::ms_RTTI("NiMaterialResourceProducerNode",
                                                      &NiMaterialNode::ms_RTTI);
NiClassRecord NiMaterialResourceConsumerNode::ms_RTTI("NiMaterialResourceConsumerNode",
                                                      &NiMaterialNode::ms_RTTI);

namespace {

// Compares addresses, not contents, so a cloned resource is not found in the node it was cloned
// from. Null entries are skipped, and asking for null gives false.
bool Holds(const NiMaterialResourceSet& list, const NiMaterialResource* resource) {
  for (const NiMaterialResourcePtr& r : list)
    if (r && r.Get() == resource) return true;
  return false;
}

// The first match wins when two resources share a variable name.
NiMaterialResource* ByVariable(const NiMaterialResourceSet& list, const NiFixedString& name) {
  for (const NiMaterialResourcePtr& r : list)
    if (r && r->GetVariable() == name) return r;
  return nullptr;
}

// The new resource has no owner yet; the caller has to put it into a list of counted pointers.
NiMaterialResource* MakeResource(const NiFixedString& type, const NiFixedString& semantic,
                                 const NiFixedString& label, const NiFixedString& variable,
                                 uint32_t count, uint32_t source, uint32_t objectData,
                                 uint32_t extraData) {
  NiMaterialResource* r = new NiMaterialResource;
  r->SetType(type);
  r->SetSemantic(semantic);
  r->SetLabel(label);
  r->SetVariable(variable);
  r->SetCount(count);
  r->SetSource(source);
  r->SetObjectData(objectData);
  r->SetExtraData(extraData);
  return r;
}

// Whether a "/"-separated list holds the text anywhere, case ignored; an
// empty text matches only a list that is its own handle.
bool ListContains(const NiFixedString& list, const char* text) {
  if (text && list.c_str() == text) return true;
  if (!text || !*text || !list.Exists()) return false;
  const size_t n = std::strlen(text);
  // Tries each start that leaves enough characters. For "PS_3_0" in "ps_2_0/ps_3_0", 13 characters
  // against 6, starts 0 to 7 qualify and 7 matches.
  for (const char* at = list.c_str(); std::strlen(at) >= n; ++at)
    if (strncasecmp(at, text, n) == 0) return true;
  return false;
}

}  // namespace

bool NiMaterialNode::ContainsOutputResource(const NiMaterialResource* resource) const {
  return Holds(m_kOutputs, resource);
}

bool NiMaterialNode::ContainsInputResource(const NiMaterialResource* resource) const {
  return Holds(m_kInputs, resource);
}

NiMaterialNode* NiMaterialNode::Clone() const {
  NiMaterialNode* copy = new NiMaterialNode;
  copy->CopyMembers(*this);
  return copy;
}

// Appends without clearing first; Clone calls it on a fresh node. Resources are cloned because
// edges find them by address: shared ones would make two copies of a fragment indistinguishable in
// one graph. A null entry is copied as null, which keeps the indices equal in both nodes.
void NiMaterialNode::CopyMembers(const NiMaterialNode& other) {
  m_kType = other.m_kType;
  m_kName = other.m_kName;
  for (const NiMaterialResourcePtr& r : other.m_kInputs)
    m_kInputs.push_back(r ? r->Clone() : nullptr);
  for (const NiMaterialResourcePtr& r : other.m_kOutputs)
    m_kOutputs.push_back(r ? r->Clone() : nullptr);
}

NiMaterialResource* NiMaterialNode::GetInputResourceByVariableName(
    const NiFixedString& name) const {
  return ByVariable(m_kInputs, name);
}

NiMaterialResource* NiMaterialNode::GetOutputResourceByVariableName(
    const NiFixedString& name) const {
  return ByVariable(m_kOutputs, name);
}

NiMaterialResource* NiMaterialNode::AddInputResource(const NiFixedString& type,
                                                     const NiFixedString& semantic,
                                                     const NiFixedString& label,
                                                     const NiFixedString& variable, uint32_t count,
                                                     uint32_t source, uint32_t objectData,
                                                     uint32_t extraData) {
  NiMaterialResource* r =
      MakeResource(type, semantic, label, variable, count, source, objectData, extraData);
  m_kInputs.push_back(r);
  return r;
}

NiMaterialResource* NiMaterialNode::AddOutputResource(const NiFixedString& type,
                                                      const NiFixedString& semantic,
                                                      const NiFixedString& label,
                                                      const NiFixedString& variable, uint32_t count,
                                                      uint32_t source, uint32_t objectData,
                                                      uint32_t extraData) {
  // An output already present is returned as it stands; the type, count and other arguments of
  // this call are then ignored.
  if (NiMaterialResource* existing = ByVariable(m_kOutputs, variable)) return existing;
  NiMaterialResource* r =
      MakeResource(type, semantic, label, variable, count, source, objectData, extraData);
  m_kOutputs.push_back(r);
  return r;
}

NiMaterialResource* NiMaterialNode::AddOutputConstant(const NiFixedString& type,
                                                      const NiFixedString& defaultValue) {
  // With no variable to look up, each call adds a new output, even for the same type and value.
  NiMaterialResource* r = new NiMaterialResource;
  r->SetType(type);
  r->SetDefaultValue(defaultValue);
  r->SetSource(NiMaterialResource::SOURCE_STATIC);
  m_kOutputs.push_back(r);
  return r;
}

NiMaterialNode* NiMaterialFragmentNode::Clone() const {
  NiMaterialFragmentNode* copy = new NiMaterialFragmentNode;
  copy->CopyMembers(*this);
  return copy;
}

void NiMaterialFragmentNode::CopyMembers(const NiMaterialNode& other) {
  NiMaterialNode::CopyMembers(other);
  if (!other.IsKindOf(&NiMaterialFragmentNode::ms_RTTI)) return;
  const auto& fragment = static_cast<const NiMaterialFragmentNode&>(other);
  // Blocks are shared, not cloned. The shader builder recognises a function it has already written
  // by the block's address, so two clones of one fragment yield one definition.
  for (const NiFragmentCodeBlockPtr& block : fragment.m_kCodeBlocks) m_kCodeBlocks.push_back(block);
  m_kDescription = fragment.m_kDescription;
}

NiFragmentCodeBlock* NiMaterialFragmentNode::GetCodeBlock(
    const char* language, const char* platform, const std::vector<NiFixedString>& profiles) const {
  // Profiles form the outer loop, so their order outranks that of the blocks. With profiles
  // ps_3_0, ps_2_0 and a ps_2_0 block stored before a ps_3_0 one, the ps_3_0 block is returned. An
  // empty profile list gives null.
  for (const NiFixedString& profile : profiles)
    for (const NiFragmentCodeBlockPtr& block : m_kCodeBlocks)
      if (block && ListContains(block->GetPlatform(), platform) &&
          ListContains(block->GetLanguage(), language) &&
          ListContains(block->GetTarget(), profile.c_str()))
        return block;
  return nullptr;
}

NiMaterialResourceProducerNode::NiMaterialResourceProducerNode(const NiFixedString& name,
                                                               const NiFixedString& kind)
    : m_kKind(kind) {
  m_kName = name;
}

NiMaterialResourceConsumerNode::NiMaterialResourceConsumerNode(const NiFixedString& name,
                                                               const NiFixedString& kind)
    : m_kKind(kind) {
  m_kName = name;
}

NiMaterialNode* NiMaterialNodeLibrary::GetFragmentNode(const NiFixedString& name,
                                                       bool clone) const {
  // A node of another kind with the same name is passed over. Without clone, a change the caller
  // makes to the node shows up in later clones.
  for (const NiMaterialNodePtr& node : m_kNodes)
    if (node && node->GetName() == name && node->IsKindOf(&NiMaterialFragmentNode::ms_RTTI))
      return clone ? node->Clone() : node.Get();
  return nullptr;
}
