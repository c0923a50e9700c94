#include "engine/dx9/ni_dx9_geometry_packer.h"

#include <algorithm>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"
#include "engine/dx9/ni_dx9_vertex_buffer_manager.h"

NiDX9GeometryPacker::~NiDX9GeometryPacker() = default;

NiDX9GeometryRendererData* NiDX9GeometryPacker::FindBufferData(const NiGeometryData* data) const {
  auto it = m_kBuffers.find(data);
  return it == m_kBuffers.end() ? nullptr : it->second.get();
}

NiDX9GeometryRendererData* NiDX9GeometryPacker::GetBufferData(const NiGeometryData* data) {
  if (!data) return nullptr;
  auto& slot = m_kBuffers[data];
  if (!slot)
    slot = std::make_unique<NiDX9GeometryRendererData>(m_kRenderer.GetD3DDevice(),
                                                       m_kRenderer.GetVertexBufferManager());
  return slot.get();
}

void NiDX9GeometryPacker::PurgeGeometryBuffers(const NiGeometryData* data) {
  m_kBuffers.erase(data);
}

uint32_t NiDX9GeometryPacker::VertexFormatKey(const NiGeometryData& data) {
  const uint32_t sets =
      std::min<uint32_t>(data.GetTextureSets(), NiDX9Renderer::GetTextureStageCount());
  uint32_t key = std::min(sets, 0xFFu) << 24;
  if (data.GetColors()) key |= NiDX9GeometryRendererData::VERTEX_COLORS;
  if (data.GetNormals()) {
    key |= NiDX9GeometryRendererData::VERTEX_NORMALS;
    if (data.GetNormalBinormalTangentMethod())
      key |= NiDX9GeometryRendererData::VERTEX_BINORMALS_TANGENTS;
  }
  return key;
}

bool NiDX9GeometryPacker::PackGeometryData(NiDX9GeometryRendererData* b, const NiGeometryData* d,
                                           const NiSkinInstance* skin,
                                           NiDX9ShaderDeclaration* declaration, bool force) {
  if (!b || !d) return false;
  const uint32_t streams = declaration ? declaration->GetStreamCount() : 1;
  // Complete means every stream of the layout asked for now: static data
  // given a declaration of another stream count is packed again.
  if (!force && b->AllStreamsValid() && b->GetStreamCount() == streams &&
      d->GetConsistency() == NiGeometryData::STATIC)
    return true;
  b->SetVertexFlags(VertexFormatKey(*d));

  // Index runs: a triangle list is one run, strips one run each.
  const uint16_t* indices = nullptr;
  uint32_t indexCount = 0, indexCapacity = 0, triangles = 0;
  std::vector<uint16_t> strips;
  plat::gpu::Primitive primitive = plat::gpu::Primitive::kTriangleList;
  if (const auto* list = dynamic_cast<const NiTriShapeData*>(d)) {
    triangles = list->GetActiveTriangleCount();
    indices = list->GetTriList();
    indexCount = 3u * list->GetActiveTriangleCount();
    indexCapacity = 3u * list->GetTriangleCount();
    // Never past the list the data holds.
    if (indexCapacity > list->GetTriListLength()) indexCapacity = list->GetTriListLength();
    indexCount = std::min(indexCount, indexCapacity);
  } else if (const auto* strip = dynamic_cast<const NiTriStripsData*>(d)) {
    triangles = strip->GetActiveTriangleCount();
    indices = strip->GetStripLists();
    primitive = plat::gpu::Primitive::kTriangleStrip;
    if (strip->GetStripLengths())
      strips.assign(strip->GetStripLengths(), strip->GetStripLengths() + strip->GetStripCount());
    indexCapacity = 0;
    for (uint16_t length : strips) indexCapacity += length;
    indexCount = indexCapacity;
  }

  uint32_t revision = d->GetDirtyFlags() & 0x0FFFu;
  NiDX9VertexBufferCache* manager = m_kRenderer.GetVertexBufferManager();
  if (skin && manager) {
    uint32_t& frame = m_kSkinFrames[skin];
    if (frame != manager->GetFrameCount() + 1) {
      frame = manager->GetFrameCount() + 1;
      revision |= 3;
    }
  }
  if (d->GetConsistency() == NiGeometryData::VOLATILE || force) revision = 0xFFF;
  if (b->AllStreamsValid()) {
    if (b->GetStreamCount() != streams) {
      b->SetStreamCount(streams);
      revision = 0xFFF;
    }
  } else {
    b->SetStreamCount(0);
    b->SetStreamCount(streams);
    b->SetBaseVertexIndex(0);
    revision = 0xFFF;
  }
  b->SetVertexCount(d->GetActiveVertexCount());
  b->SetTriangleCount(triangles);
  b->SetPrimitiveType(primitive);
  b->SetStripLengths(std::move(strips));

  if (revision & ~0x10u) {
    const uint32_t flags = revision & 0xF;
    bool packed = false;
    if (declaration) {
      packed = true;
      for (uint32_t i = 0; i < streams && packed; ++i)
        packed = declaration->PackUntransformedVB(d, skin, nullptr, flags, b, i) != nullptr;
    } else if (streams == 1 && manager) {
      packed = manager->PackUntransformedFVF(d, skin, flags, b) != nullptr;
    }
    if (!packed) return false;
  }
  if (indices && indexCapacity && (revision & 0x30)) {
    NiDX9IndexBufferManager* indexManager = m_kRenderer.GetIndexBufferManager();
    uint32_t bytes = 0;
    const plat::gpu::Handle ib =
        indexManager
            ? indexManager->PackBuffer(indices, indexCount, indexCapacity, b->GetIndexBuffer(),
                                       &bytes, plat::gpu::Pool::kManaged, 0)
            : 0;
    if (!ib) return false;
    if (ib != b->GetIndexBuffer()) b->ReleaseIndexBuffer();
    b->SetIndexBuffer(ib, indexCount);
  }
  return true;
}

bool NiDX9GeometryPacker::CreateBufferDataStreams(NiDX9GeometryRendererData* b,
                                                  const NiGeometryData* d,
                                                  const NiSkinPartition::Partition* partition,
                                                  NiDX9ShaderDeclaration* declaration) {
  NiDX9VertexBufferCache* manager = m_kRenderer.GetVertexBufferManager();
  if (!b || !d || !manager) return false;
  const uint32_t vertices = partition ? partition->m_usVertices : d->GetVertexCount();
  plat::gpu::Handle layout = 0;
  if (declaration) layout = declaration->GenerateVertexDeclaration();
  if (layout) {
    const uint32_t streams = declaration->GetStreamCount();
    b->SetStreamCount(0);
    b->SetStreamCount(streams);
    b->SetSharedDeclaration(layout);
    for (uint32_t i = 0; i < streams; ++i) b->SetStream(i, 0, declaration->GetVertexStride(i));
    if (m_kRenderer.GetSWVertexCapable())
      b->SetSoftwareVertexProcessing(declaration->GetSoftwareVertexProcessing());
  } else {
    if (partition && partition->m_usBones > 4) return false;
    const NiDX9FVFLayout fvf = NiDX9VertexBufferCache::ComputeFVFLayout(*d, partition);
    b->SetStreamCount(0);
    b->SetStreamCount(1);
    b->SetFVF(fvf.fvf);
    b->SetStream(0, 0, fvf.stride);
  }
  b->SetVertexFlags(VertexFormatKey(*d));
  for (uint32_t i = 0; i < b->GetStreamCount(); ++i) {
    if (!manager->CreateVertexBuffer(b, i, b->GetStride(i) * vertices)) {
      b->SetStreamCount(0);
      b->SetStreamCount(layout ? declaration->GetStreamCount() : 1);
      return false;
    }
  }
  return true;
}

NiDX9GeometryRendererData* NiDX9GeometryPacker::Pack(NiDX9Renderer& renderer, NiGeometry& geometry,
                                                     bool volatileData, bool hardwareSkinning) {
  (void)volatileData;  // the data's own consistency decides
  NiDX9GeometryPacker* packer = renderer.GetGeometryPacking();
  NiGeometryData* data = geometry.GetModelData();
  if (!packer || !data) return nullptr;
  NiDX9GeometryRendererData* buffer = packer->GetBufferData(data);
  auto* declaration = dynamic_cast<NiDX9ShaderDeclaration*>(geometry.GetShaderDecl());
  const NiSkinInstance* skin = hardwareSkinning ? nullptr : geometry.GetSkinInstance();
  return packer->PackGeometryData(buffer, data, skin, declaration, false) ? buffer : nullptr;
}
