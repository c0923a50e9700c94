/*
 * Turns a stream declaration's entries into a device vertex declaration and packs geometry arrays
 * into vertex streams of that same layout. GenerateVertexDeclaration walks the entries, works out
 * element offsets and per-stream strides, and keeps the device handle until the declaration is
 * marked modified. PackUntransformedVB calls it first, because the stride it packs with comes from
 * that generation, and then repeats the same walk over one stream so that attributes land at the
 * offsets the device was told. MapSemanticToRegister is a fixed table whose register numbers are
 * the ones the packing loop tests.
 */
#include "engine/dx9/ni_dx9_shader_declaration.h"

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::Handle;
using plat::gpu::Result;
using plat::gpu::VertexElement;

NiImplementRTTI(NiDX9ShaderDeclaration, NiD3DStreamDeclaration);

NiDX9ShaderDeclaration::~NiDX9ShaderDeclaration() { ReleaseDeclaration(); }

void NiDX9ShaderDeclaration::ReleaseDeclaration() {
  // Without a device the handle is simply forgotten. Zeroing it lets the destructor run after
  // MarkAsModified without releasing twice.
  if (m_uiDeclaration && GetDevice()) GetDevice()->Release(m_uiDeclaration);
  m_uiDeclaration = 0;
}

void NiDX9ShaderDeclaration::MarkAsModified() {
  NiD3DStreamDeclaration::MarkAsModified();
  ReleaseDeclaration();
}

namespace {

bool Used(const NiShaderElement& e) {
  return e.m_uiKind != NiShaderElement::kNoKind && e.m_uiType != NiShaderElement::TYPE_UNUSED;
}

uint8_t UsageOf(const NiFixedString& semantic) {
  // The position of the name in the table is itself the usage value, so the table order has to
  // agree with the device's usage numbering.
  for (uint32_t u = 0; u < NiShaderSemantics::kCount; ++u) {
    const NiFixedString* name = NiShaderSemantics::GetName(u);
    if (name && *name == semantic) return uint8_t(u);
  }
  return 0;
}

}  // namespace

Handle NiDX9ShaderDeclaration::GenerateVertexDeclaration() {
  if (!IsModified()) return m_uiDeclaration;
  ReleaseDeclaration();
  m_kElements.clear();
  for (uint32_t& stride : m_kStrides) stride = 0;
  // Room for every element and the end marker at once, not grown one by one.
  size_t elements = 1;
  for (uint32_t s = 0; s < GetStreamCount(); ++s) elements += GetElementsInUse(s);
  m_kElements.reserve(elements);
  for (uint32_t s = 0; s < GetStreamCount(); ++s) {
    uint32_t offset = 0;
    for (uint32_t i = 0; i < GetElementsInUse(s); ++i) {
      const NiShaderElement& e = GetElement(s, i);
      if (!Used(e)) continue;
      VertexElement v;
      v.stream = uint16_t(s);
      v.offset = uint16_t(offset);
      v.type = uint8_t(e.m_uiType);
      v.method = uint8_t(e.m_uiExtra);
      v.usage = UsageOf(e.m_kSemantic);
      v.usageIndex = uint8_t(e.m_uiUsageIndex);
      m_kElements.push_back(v);
      // Elements are packed tightly: three floats followed by two floats get offsets 0 and 12, and
      // the stream's stride becomes 20.
      offset += NiD3DPackerTable::GetDestSize(e.m_uiType);
    }
    m_kStrides[s] = offset;
  }
  if (m_kElements.empty()) return 0;
  VertexElement end;
  // Direct3D 9 ends an element list with an entry whose stream is 0xFF. The empty test above keeps
  // a list of nothing but this marker from reaching the device.
  end.stream = 0xFF;
  m_kElements.push_back(end);
  plat::gpu::Device* device = GetDevice();
  Handle made = 0;
  if (!device || device->CreateVertexDeclaration(m_kElements, &made) != Result::kOk || !made)
    return 0;
  m_uiDeclaration = made;
  ClearModified();
  return m_uiDeclaration;
}

bool NiDX9ShaderDeclaration::GetD3DDeclaration(Handle& declaration, uint32_t& streams) {
  declaration = GenerateVertexDeclaration();
  streams = GetStreamCount();
  return declaration != 0;
}

bool NiDX9ShaderDeclaration::MapSemanticToRegister(uint32_t usage, uint32_t usageIndex,
                                                   uint32_t& reg, uint32_t& type,
                                                   uint32_t& usageOut) {
  namespace decl = plat::gpu::decl;
  usageOut = usage;
  switch (usage) {
    case decl::kPosition:
      reg = 0, type = decl::kFloat3;
      return true;
    case decl::kBlendWeight:
      reg = 1, type = decl::kFloat3;
      return true;
    case decl::kBlendIndices:
      reg = 2, type = decl::kColor;
      return true;
    case decl::kNormal:
      reg = 3, type = decl::kFloat3;
      return true;
    case decl::kTexCoord:
      // Indices 0 to 7 take registers 5 to 12. An index of 8 would land on 13, which belongs to
      // the tangent.
      if (usageIndex > 7) return false;
      reg = 5 + usageIndex, type = decl::kFloat2;
      return true;
    case decl::kTangent:
      reg = 13, type = decl::kFloat3;
      return true;
    case decl::kBinormal:
      reg = 14, type = decl::kFloat3;
      return true;
    case decl::kColorUsage:
      reg = 4, type = decl::kColor;
      return true;
    default:
      return false;
  }
}

NiDX9GeometryRendererData* NiDX9ShaderDeclaration::PackUntransformedVB(
    const NiGeometryData* data, const NiSkinInstance* skin,
    const NiSkinPartition::Partition* partition, uint32_t flags,
    NiDX9GeometryRendererData* existing, uint32_t stream, void* dest) {
  if (!data || stream >= GetStreamCount()) return nullptr;
  const uint32_t count = partition ? partition->m_usVertices : data->GetVertexCount();
  if (count == 0) return existing;
  // Mapped vertices past the data would read outside its arrays.
  if (partition) {
    const auto& map = partition->m_pusVertexMap;
    if (map.present && map.values.size() < count) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
      if ((map.present ? map.values[i] : i) >= data->GetVertexCount()) return nullptr;
  } else if (count > 0xFFFF) {
    // The packer takes a 16-bit count, so 65536 vertices would reach it as 0.
    return nullptr;
  }
  const Handle declaration = GenerateVertexDeclaration();
  if (!declaration) return nullptr;
  const uint32_t stride = GetVertexStride(stream);
  NiDX9Renderer* renderer = GetRenderer();
  NiDX9VertexBufferManager* manager = renderer ? renderer->GetVertexBufferManager() : nullptr;
  if (existing) {
    existing->SetSharedDeclaration(declaration);
    if (stream >= existing->GetStreamCount()) existing->SetStreamCount(stream + 1);
    // The stream keeps the buffer it already has; only its stride is brought up to date.
    existing->SetStream(stream, existing->GetStream(stream), stride);
  }
  uint8_t* out = static_cast<uint8_t*>(dest);
  bool locked = false;
  if (!out) {
    if (!existing || !manager || stride == 0) return nullptr;
    bool made = false;
    out = static_cast<uint8_t*>(
        manager->LockStream(existing, stream, stride * count,
                            data->GetConsistency() != NiGeometryData::VOLATILE, &made));
    if (!out) return nullptr;
    // A buffer just made has no earlier contents to keep, so all four component groups are
    // written, whatever the caller asked for.
    if (made) flags = 0xF;
    locked = true;
  }
  const bool softwareSkin = skin && !partition;
  uint8_t* skinned[4] = {};  // positions, normals, binormals, tangents
  uint32_t offset = 0;
  for (uint32_t i = 0; i < GetElementsInUse(stream); ++i) {
    const NiShaderElement& e = GetElement(stream, i);
    if (!Used(e)) continue;
    uint8_t* at = out + offset;
    // The offset moves on before the flags are looked at, so a component that is not repacked
    // still keeps its place and the ones after it stay aligned with the declaration.
    offset += NiD3DPackerTable::GetDestSize(e.m_uiType);
    const uint32_t reg = e.m_uiKind;
    bool pack = true;
    if (reg == 0 || reg == 3 || reg == 13 || reg == 14) {
      pack = (flags & (reg == 0 ? 1u : 2u)) != 0;
      if (pack && softwareSkin && NiD3DPackerTable::GetDestSize(e.m_uiType) >= 12) {
        // The slots follow the argument order of SkinVertices, where binormals (register 14) come
        // before tangents (register 13).
        skinned[reg == 0 ? 0 : reg == 3 ? 1 : reg == 14 ? 2 : 3] = at;
        continue;
      }
    } else if (reg == 4) {
      pack = (flags & 4) != 0;
    } else if (reg >= 5 && reg <= 12) {
      pack = (flags & 8) != 0;
    }
    if (pack)
      NiD3DPackElement(uint16_t(count), data, partition, {int32_t(reg), uint8_t(e.m_uiType)},
                       stride, at);
  }
  if (softwareSkin && skinned[0]) {
    // The deformed vectors land as three floats each, so only elements of
    // at least that size were set aside for them.
    skin->SkinVertices(data->GetVertices(), data->GetNormals(), count, skinned[0], skinned[1],
                       skinned[2], skinned[3], stride);
  }
  // locked is set only on the path that has checked both manager and existing, so neither can be
  // null here.
  if (locked && !manager->UnlockVB(existing->GetStream(stream))) return nullptr;
  return existing;
}
