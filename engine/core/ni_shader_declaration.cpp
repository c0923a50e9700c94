/*
 * Works out which vertex elements a geometry has to supply for its materials and puts them into a
 * declaration made by the renderer. BuildShaderDeclaration gathers the materials' element lists,
 * merges them so that the first claim on a semantic and usage index wins, sizes the declaration
 * from the result and fills it through SetEntry. ForKind takes its names from a shared table, so
 * CreateTable has to run before any default elements are built.
 */
#include "engine/core/ni_shader_declaration.h"

#include <algorithm>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_skin_instance.h"
#include "platform/log.h"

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

// Kinds 5 to 12 share TEXCOORD and differ by usage index, so kind 7 gives TEXCOORD with index 2,
// while kind 4 gives COLOR with index 0. An unknown kind leaves both outputs untouched.
bool ForKind(uint32_t kind, NiFixedString& semantic, uint32_t& usageIndex) {
  if (kind > 14) return false;
  semantic = g_semantics[kKindUsage[kind]];
  usageIndex = kind >= 5 && kind <= 12 ? kind - 5 : 0;
  return true;
}

// Only semantic and usage index make a duplicate; type, kind and stream do not count. The element
// already in the list stays as it is, so the order of merging is an order of priority.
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
  // Sixteen is just enough: position, weights, indices, normal, colour, eight texture sets,
  // binormal and tangent make 15, and the end marker is the last.
  list.reserve(kMaxMerged);  // one allocation, not one per growth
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
  // Binormal and tangent go in as a pair or not at all, and only when the model data reports a
  // method for them.
  if (data && data->GetNormalBinormalTangentMethod() && contains(14) && contains(13)) {
    add(14, NiShaderElement::TYPE_FLOAT3);
    add(13, NiShaderElement::TYPE_FLOAT3);
  }
  NiShaderElement end;
  end.m_uiUsageIndex = NiShaderElement::kEndOfList;
  list.push_back(end);
  return list;
}

bool BuildShaderDeclaration(NiGeometry& geometry) {
  NiShaderElementList scratch, merged;
  merged.reserve(kMaxMerged);  // one allocation, not one per growth
  bool anyAnswer = false, wantDefaults = false, defaultsMerged = false;
  // 1 answered, 2 asked for the defaults, 0 neither.
  auto ask = [&](NiMaterial* material, uint32_t extra) {
    // Refilled for each material so that nothing of the previous answer shows through. A shorter
    // list must be closed with kEndOfList, or the blank elements behind it would be merged too.
    scratch.assign(kMaxMerged, NiShaderElement());
    if (material->GetVertexInputSemantics(&geometry, extra, scratch)) {
      anyAnswer = true;
      MergeSemantics(merged, scratch);
      return 1;
    }
    return !scratch.empty() && scratch[0].m_uiUsageIndex == NiShaderElement::kWantDefaults ? 2 : 0;
  };
  const int32_t active = geometry.GetActiveMaterialIndex();
  // The active material is asked first so that its types and streams win where materials overlap.
  if (active >= 0 && uint32_t(active) < geometry.GetMaterialCount()) {
    NiMaterial* material = geometry.GetMaterialInstance(uint32_t(active))->m_spMaterial;
    if (material &&
        ask(material, geometry.GetMaterialInstance(uint32_t(active))->m_uiMaterialExtraData) == 2)
      wantDefaults = true;
  }
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer) return false;
  NiMaterial* fallback = renderer->GetDefaultMaterial();
  for (uint32_t i = 0; i < geometry.GetMaterialCount(); ++i) {
    const NiMaterialInstance* record = geometry.GetMaterialInstance(i);
    if (int32_t(i) == active || !record->m_spMaterial || record->m_spMaterial == fallback) continue;
    if (ask(record->m_spMaterial, record->m_uiMaterialExtraData) == 2) wantDefaults = true;
  }
  if (fallback) {
    geometry.AddMaterial(fallback);  // refused when it is there already
    if (ask(fallback, 0xFFFFFFFFu) == 2) {
      MergeSemantics(merged, GetDefaultSemantics(geometry));
      defaultsMerged = true;
    }
  }
  // The defaults wait until the materials have answered, so they only fill gaps. If the default
  // material already brought them in, merging them again adds nothing.
  if (wantDefaults) {
    MergeSemantics(merged, GetDefaultSemantics(geometry));
    defaultsMerged = true;
  }
  if (!anyAnswer && !defaultsMerged) return false;
  uint32_t streams = 0, perStream = 0;
  for (const NiShaderElement& e : merged) {
    // The highest stream number sizes the whole declaration, so an absurd one must stop here;
    // 0xFFFFFFFF + 1 would even wrap to 0.
    if (e.m_uiStream >= kMaxMerged) {
      plat::Log("shader declarations: a material asks for vertex stream %u; refused", e.m_uiStream);
      return false;
    }
    streams = std::max(streams, e.m_uiStream + 1);
  }
  // Every stream gets as many slots as the fullest one needs: three elements in stream 0 and one
  // in stream 1 make 2 streams of 3 slots.
  for (uint32_t s = 0; s < streams; ++s) {
    uint32_t n = 0;
    for (const NiShaderElement& e : merged) n += e.m_uiStream == s;
    perStream = std::max(perStream, n);
  }
  NiPointer<NiShaderDeclaration> declaration =
      renderer->CreateShaderDeclaration(perStream, streams);
  if (!declaration) return false;
  for (uint32_t s = 0; s < streams; ++s) {
    // Slots are numbered afresh in each stream, so its elements lie packed in merge order.
    uint32_t index = 0;
    for (const NiShaderElement& e : merged)
      if (e.m_uiStream == s)
        declaration->SetEntry(s, index++, e.m_uiKind, e.m_uiType, e.m_kSemantic, e.m_uiUsageIndex,
                              e.m_uiExtra);
  }
  geometry.SetShaderDecl(declaration);
  return true;
}

}  // namespace NiShaderSemantics

NiShaderDeclaration::NiShaderDeclaration(uint32_t maxElementsPerStream, uint32_t streams)
    : m_uiMaxElements(maxElementsPerStream), m_kStreams(streams) {
  for (Stream& s : m_kStreams) s.elements.resize(maxElementsPerStream);
}

NiShaderDeclaration::~NiShaderDeclaration() = default;

// Mind the argument order: the stream comes last here but first in the longer overload. The call
// goes through that virtual overload, so a subclass overriding it sees both forms.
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
  // An identical entry succeeds without marking the declaration modified, so setting the same
  // layout again does not count as a change.
  if (e.m_uiKind == kind && e.m_uiType == type && e.m_kSemantic == semantic &&
      e.m_uiUsageIndex == usageIndex && e.m_uiExtra == extra)
    return true;
  e.m_uiKind = kind;
  e.m_uiType = type;
  e.m_kSemantic = semantic;
  e.m_uiUsageIndex = usageIndex;
  e.m_uiExtra = extra;
  // This is a high-water mark: filling slot 4 first makes it 5, with slots 0 to 3 still blank.
  if (m_kStreams[stream].inUse < element + 1) m_kStreams[stream].inUse = element + 1;
  MarkAsModified();
  return true;
}

// The slot is blanked but not closed up: later elements keep their positions and inUse does not
// shrink, so a reader has to skip elements of kNoKind.
bool NiShaderDeclaration::RemoveEntry(uint32_t element, uint32_t stream) {
  if (element >= m_uiMaxElements || stream >= m_kStreams.size()) return false;
  NiShaderElement& e = m_kStreams[stream].elements[element];
  e.m_uiKind = NiShaderElement::kNoKind;
  e.m_uiType = NiShaderElement::TYPE_UNUSED;
  MarkAsModified();
  return true;
}
