#include "engine/core/ni_shader_declaration.h"

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_skin_instance.h"

NiImplementRTTI(NiShaderDeclaration, NiObject);

namespace {
const char* const kSemanticNames[NiShaderSemantics::kCount] = {
    "POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
    "BINORMAL", "TESSFACTOR",  "POSITIONT",    "COLOR",  "FOG",   "DEPTH",    "SAMPLE"};
NiFixedString g_semantics[NiShaderSemantics::kCount];

// Usage number of each data kind: position, blend weights, blend indices,
// normal, colour, eight texture sets, tangent, binormal.
constexpr uint32_t kKindUsage[15] = {0, 1, 2, 3, 10, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7};
}  // namespace

namespace NiShaderSemantics {

void CreateTable() {
  for (uint32_t i = 0; i < kCount; ++i) g_semantics[i] = kSemanticNames[i];
}

void ReleaseTable() {
  for (NiFixedString& s : g_semantics) s = nullptr;
}

const NiFixedString* GetName(uint32_t usage) {
  return usage < kCount ? &g_semantics[usage] : nullptr;
}

bool ForKind(uint32_t kind, NiFixedString& semantic, uint32_t& usageIndex) {
  if (kind > 14) return false;
  semantic = g_semantics[kKindUsage[kind]];
  usageIndex = kind >= 5 && kind <= 12 ? kind - 5 : 0;
  return true;
}

bool MergeSemantics(NiShaderElementList& list, const NiShaderElementList& source) {
  for (const NiShaderElement& e : source) {
    if (e.m_uiUsageIndex == NiShaderElement::kEndOfList) break;
    bool present = false;
    for (const NiShaderElement& have : list)
      if (have.m_kSemantic == e.m_kSemantic && have.m_uiUsageIndex == e.m_uiUsageIndex)
        present = true;
    if (present) continue;
    if (list.size() >= kMaxMerged) return false;
    list.push_back(e);
  }
  return true;
}

NiShaderElementList GetDefaultSemantics(const NiGeometry& geometry) {
  NiShaderElementList list;
  auto add = [&list](uint32_t kind, uint32_t type) {
    NiShaderElement e;
    e.m_uiKind = kind;
    e.m_uiType = type;
    ForKind(kind, e.m_kSemantic, e.m_uiUsageIndex);
    list.push_back(e);
  };
  const NiGeometryData* data = geometry.GetModelData();
  const NiSkinInstance* skin = geometry.GetSkinInstance();
  auto contains = [&](uint32_t kind) {
    return (data && data->ContainsVertexData(kind)) || (skin && skin->ContainsVertexData(kind));
  };
  add(0, NiShaderElement::TYPE_FLOAT3);
  if (skin && skin->GetSkinPartition()) {
    add(1, NiShaderElement::TYPE_FLOAT3);
    const NiSkinPartition* p = skin->GetSkinPartition();
    if (p->GetPartitionCount() > 0 && p->GetPartitions()[0].m_pucBonePalette.present)
      add(2, NiShaderElement::TYPE_UBYTE4);
  }
  if (contains(3)) add(3, NiShaderElement::TYPE_FLOAT3);
  if (contains(4)) add(4, NiShaderElement::TYPE_D3DCOLOR);
  for (uint32_t kind = 5; kind <= 12; ++kind)
    if (contains(kind)) add(kind, NiShaderElement::TYPE_FLOAT2);
  if (data && data->GetNormalBinormalTangentMethod() && contains(14) && contains(13)) {
    add(14, NiShaderElement::TYPE_FLOAT3);
    add(13, NiShaderElement::TYPE_FLOAT3);
  }
  NiShaderElement end;
  end.m_uiUsageIndex = NiShaderElement::kEndOfList;
  list.push_back(end);
  return list;
}

}  // namespace NiShaderSemantics

NiShaderDeclaration::NiShaderDeclaration(uint32_t maxElementsPerStream, uint32_t streams)
    : m_uiMaxElements(maxElementsPerStream), m_kStreams(streams) {
  for (Stream& s : m_kStreams) s.elements.resize(maxElementsPerStream);
}

NiShaderDeclaration::~NiShaderDeclaration() = default;

bool NiShaderDeclaration::SetEntry(uint32_t element, uint32_t kind, uint32_t type,
                                   uint32_t stream) {
  NiFixedString semantic;
  uint32_t usage = 0;
  if (!NiShaderSemantics::ForKind(kind, semantic, usage)) return false;
  return SetEntry(stream, element, kind, type, semantic, usage, 0);
}

bool NiShaderDeclaration::SetEntry(uint32_t stream, uint32_t element, uint32_t kind, uint32_t type,
                                   const NiFixedString& semantic, uint32_t usageIndex,
                                   uint32_t extra) {
  if (element >= m_uiMaxElements || stream >= m_kStreams.size()) return false;
  // Blend weights are always three floats.
  if (kind == 1) type = NiShaderElement::TYPE_FLOAT3;
  NiShaderElement& e = m_kStreams[stream].elements[element];
  if (e.m_uiKind == kind && e.m_uiType == type && e.m_kSemantic == semantic &&
      e.m_uiUsageIndex == usageIndex && e.m_uiExtra == extra)
    return true;
  e.m_uiKind = kind;
  e.m_uiType = type;
  e.m_kSemantic = semantic;
  e.m_uiUsageIndex = usageIndex;
  e.m_uiExtra = extra;
  if (m_kStreams[stream].inUse < element + 1) m_kStreams[stream].inUse = element + 1;
  MarkAsModified();
  return true;
}

bool NiShaderDeclaration::RemoveEntry(uint32_t element, uint32_t stream) {
  if (element >= m_uiMaxElements || stream >= m_kStreams.size()) return false;
  NiShaderElement& e = m_kStreams[stream].elements[element];
  e.m_uiKind = NiShaderElement::kNoKind;
  e.m_uiType = NiShaderElement::TYPE_UNUSED;
  MarkAsModified();
  return true;
}
