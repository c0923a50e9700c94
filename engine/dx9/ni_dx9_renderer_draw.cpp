// The drawing entry points: a geometry's shader, the pass loop every draw
// goes through, triangle drawing, the batch queue, geometry precaching and
// saving the back buffer. Packing a geometry into device buffers belongs to
// the geometry path, which installs its packer; until it does nothing is
// packed and nothing drawn from a geometry.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/core/ni_file.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/dx9/ni_d3d_screen_shot.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"

using plat::gpu::Result;

// Turns geometry into device draw calls. Immediate draws run from the triangle entry point through
// the installed packer to DrawPrimitive, which takes the shader through its pipeline and passes,
// or to DrawSkinnedPrimitive when the hardware does the skinning. Batched geometry is packed too,
// but queued as nodes under one shader that holds until ReleaseBatch clears it. The nodes are
// recycled through this static free list, which renderers share. Precaching fills buffers ahead of
// drawing and follows the same choice between hardware and software skinning.
NiDX9Renderer::BatchNode* NiDX9Renderer::ms_pkFreeBatchNodes = nullptr;

namespace {
// A null geometry or a null name gives an empty string, so the result can go straight to a %s.
const char* NameOf(const NiGeometry* geometry) {
  const char* name = geometry ? static_cast<const char*>(geometry->GetName()) : nullptr;
  return name ? name : "";
}
bool IsVolatile(const NiGeometryData* data) {
  return data && data->GetConsistency() == NiGeometryData::VOLATILE;
}
}  // namespace

// Looks under the geometry's own states; AddToBatch calls FindShaderWith directly because a batch
// supplies its own.
NiShader* NiDX9Renderer::FindShaderFor(NiGeometry* geometry) {
  return geometry
             ? FindShaderWith(geometry, geometry->GetPropertyState(), geometry->GetEffectState())
             : nullptr;
}

// Tries the active material, then the renderer's default material, under the same states. The
// second try really switches the geometry's active material, so the old one has to be applied
// again before returning. Null means neither gave a shader.
NiShader* NiDX9Renderer::FindShaderWith(NiGeometry* geometry, const NiPropertyState* properties,
                                        const NiDynamicEffectState* effects) {
  // The active index is read inside the lambda, so the second call sees the default material that
  // was applied in between. A negative index gives null.
  auto ask = [&]() -> NiShader* {
    const int32_t active = geometry->GetActiveMaterialIndex();
    auto* instance =
        const_cast<NiMaterialInstance*>(geometry->GetMaterialInstance(uint32_t(active)));
    return active >= 0 && instance ? instance->UpdateShaderFromMaterial(
                                         geometry, geometry->GetSkinInstance(), properties, effects)
                                   : nullptr;
  };
  if (NiShader* shader = ask()) return shader;
  // The default material stands in for this one look-up only.
  NiMaterial* defaultMaterial = GetDefaultMaterial();
  if (!defaultMaterial) return nullptr;
  const NiMaterial* active = geometry->GetActiveMaterial();
  // The extra data is saved with the material because applying the material again takes both; all
  // ones is passed when there is no instance to read it from.
  uint32_t activeExtra = 0xFFFFFFFFu;
  if (const NiMaterialInstance* instance =
          geometry->GetMaterialInstance(uint32_t(geometry->GetActiveMaterialIndex())))
    activeExtra = instance->m_uiMaterialExtraData;
  geometry->ApplyAndSetActiveMaterial(defaultMaterial);
  NiShader* shader = ask();
  if (active) geometry->ApplyAndSetActiveMaterial(const_cast<NiMaterial*>(active), activeExtra);
  return shader;
}

// Draws one packed buffer with the geometry's shader, or with the renderer's default shader when
// there is no geometry. The context points at the caller's world transform and bound, which must
// therefore outlive the call.
void NiDX9Renderer::DrawPrimitive(NiGeometry* geometry, NiGeometryData* data,
                                  const NiSkinInstance* skin, const NiTransform& world,
                                  const NiBound& bound, NiDX9GeometryRendererData* buffer) {
  (void)data;
  NiShader* shader = geometry ? FindShaderFor(geometry) : m_spDefaultShader.Get();
  if (!shader) {
    NiDX9Diagnostic("DrawPrimitive> No shader found for object %s!\nUsing Error Shader!\n",
                    NameOf(geometry));
    shader = m_spErrorShader;
    if (!shader) return;
  }
  NiShader::DrawContext context;
  context.m_pkGeometry = geometry;
  context.m_pkSkin = skin;
  context.m_pvBufferData = buffer;
  context.m_pkProperties = GetCurrentPropertyState();
  context.m_pkEffects = GetCurrentEffectState();
  context.m_pkWorld = &world;
  context.m_pkWorldBound = &bound;
  // A non-zero result abandons the draw before any pass, and PostProcessPipeline is skipped with
  // it.
  if (shader->PreProcessPipeline(context) != 0) return;
  shader->UpdatePipeline(context);
  // A shader that reports no passes draws nothing, but its PostProcessPipeline below still runs.
  if (shader->FirstPass() != 0) {
    do {
      shader->SetupRenderingPass(context);
      shader->SetupTransformations(context);
      // The shader may hand back a different buffer, which replaces the packed one for this pass
      // and those after it; null keeps the current one. The draw below must therefore read the
      // buffer from the context, not from the parameter.
      if (void* prepared = shader->PrepareGeometryForRendering(context))
        context.m_pvBufferData = prepared;
      shader->SetupShaderPrograms(context);
      // Constants are committed after the transformations and programs are set up and before the
      // draw call, so that the draw sees this pass's values.
      if (NiDX9ShaderConstantManager* constants = GetShaderConstantManager())
        constants->CommitChanges();
      auto* draw = static_cast<NiDX9GeometryRendererData*>(context.m_pvBufferData);
      if (draw && m_spDevice) {
        if (draw->IsIndexed()) {
          const std::vector<uint16_t>& strips = draw->GetStripLengths();
          uint32_t start = 0;
          for (uint32_t i = 0; i < draw->GetPrimitiveGroupCount(); ++i) {
            // A strip shorter than a triangle draws nothing.
            const uint32_t n = strips.empty()   ? draw->GetTriangleCount()
                               : strips[i] >= 2 ? strips[i] - 2u
                                                : 0u;
            if (n)
              m_spDevice->DrawIndexedPrimitive(draw->GetPrimitiveType(),
                                               int32_t(draw->GetBaseVertexIndex()), 0,
                                               draw->GetVertexCount(), start, n);
            // A strip of k indices makes k - 2 triangles, so n + 2 steps to the next strip's first
            // index. Lengths 5 and 4 draw 3 triangles from index 0, then 2 from index 5.
            start += n + 2;
          }
        } else {
          m_spDevice->DrawPrimitive(draw->GetPrimitiveType(), draw->GetBaseVertexIndex(),
                                    draw->GetTriangleCount());
        }
      }
      shader->PostRender(context);
      ++context.m_uiPass;
    } while (shader->NextPass() != 0);
  }
  shader->PostProcessPipeline(context);
  // Reset once the draw is over so that the setting does not carry into the next geometry.
  if (m_spRenderState) m_spRenderState->SetNonUnitBoneScale(false);
}

void NiDX9Renderer::Do_RenderShape(NiTriShape* shape) { Do_RenderTriangles(shape); }
void NiDX9Renderer::Do_RenderTristrips(NiTriStrips* strips) { Do_RenderTriangles(strips); }

// Packs and draws one triangle geometry, returning quietly when the device is lost, there are no
// vertices or no buffer comes back.
void NiDX9Renderer::Do_RenderTriangles(NiTriBasedGeom* geometry) {
  if (m_bDeviceLost || !geometry) return;
  NiGeometryData* data = geometry->GetModelData();
  if (!data || data->GetVertexCount() == 0) return;
  const bool skinned = geometry->GetSkinInstance() != nullptr;
  if (skinned && IsHardwareSkinned(geometry, nullptr)) {
    // The packer's result is not needed here: hardware-skinned buffers hang on the skin's
    // partitions, as AddToBatch shows, not on the geometry as a whole.
    if (m_pfnGeometryPacker) m_pfnGeometryPacker(*this, *geometry, IsVolatile(data), true);
    DrawSkinnedPrimitive(geometry, data, geometry->GetSkinInstance());
    return;
  }
  // Without hardware skinning a skinned geometry is skinned into the
  // volatile packer's buffers.
  NiDX9GeometryRendererData* buffer =
      m_pfnGeometryPacker
          ? m_pfnGeometryPacker(*this, *geometry, IsVolatile(data) || skinned, false)
          : nullptr;
  if (!buffer) return;
  DrawPrimitive(geometry, data, nullptr, geometry->GetWorldTransform(), geometry->GetWorldBound(),
                buffer);
}

// Must come before the batch's first geometry, since AddToBatch picks the shader under these
// states.
void NiDX9Renderer::Do_BeginBatch(NiPropertyState* properties, NiDynamicEffectState* effects) {
  m_spBatchProperties = properties;
  m_spBatchEffects = effects;
}

void NiDX9Renderer::Do_BatchRenderShape(NiTriShape* shape) { AddToBatch(shape); }
void NiDX9Renderer::Do_BatchRenderStrips(NiTriStrips* strips) { AddToBatch(strips); }

// Packs a geometry at once and queues it for later drawing. If no shader is found the geometry is
// left out and the next one added tries again; once found, the shader serves later additions
// without another look-up.
void NiDX9Renderer::AddToBatch(NiTriBasedGeom* geometry) {
  if (!geometry) return;
  if (!m_spBatchShader) {
    // The first geometry picks the shader under the batch's states.
    m_spBatchShader = FindShaderWith(geometry, m_spBatchProperties, m_spBatchEffects);
    if (!m_spBatchShader) {
      NiDX9Diagnostic("AddToBatch> No shader found for object %s!\n", NameOf(geometry));
      return;
    }
  }
  NiGeometryData* data = geometry->GetModelData();
  if (!data || data->GetVertexCount() == 0) return;
  NiSkinInstance* skin = geometry->GetSkinInstance();
  // Hardware skinning is judged against the batch's shader, which will draw this geometry, whereas
  // Do_RenderTriangles passes null.
  const bool hardware = skin && IsHardwareSkinned(geometry, m_spBatchShader);
  NiDX9GeometryRendererData* buffer =
      m_pfnGeometryPacker
          ? m_pfnGeometryPacker(*this, *geometry, IsVolatile(data) || (skin && !hardware), hardware)
          : nullptr;
  // Takes a node from the free list, or allocates one when that is empty, and links it at the tail
  // so the queue keeps the order of addition. The whole node is overwritten, which also clears the
  // stale free-list link.
  auto append = [this](NiTriBasedGeom* g, const void* partition, NiDX9GeometryRendererData* b) {
    BatchNode* node = ms_pkFreeBatchNodes;
    if (node)
      ms_pkFreeBatchNodes = node->m_pkNext;
    else
      node = new BatchNode;
    *node = BatchNode{g, partition, b, nullptr};
    if (m_pkBatchTail)
      m_pkBatchTail->m_pkNext = node;
    else
      m_pkBatchHead = node;
    m_pkBatchTail = node;
  };
  if (hardware) {
    // A node per partition, in partition order.
    NiSkinPartition* partitions = skin->GetSkinPartition();
    // The partition buffers are read after the packer call above, which is what prepares them for
    // this draw.
    for (uint32_t i = 0; i < partitions->GetPartitionCount(); ++i) {
      NiSkinPartition::Partition* p = &partitions->GetPartitions()[i];
      append(geometry, p, static_cast<NiDX9GeometryRendererData*>(p->m_pkBuffData));
    }
    return;
  }
  append(geometry, nullptr, buffer);
}

// Moves the nodes to the free list instead of deleting them, so later batches can reuse them
// without allocating.
void NiDX9Renderer::ReleaseBatch() {
  while (m_pkBatchHead) {
    BatchNode* next = m_pkBatchHead->m_pkNext;
    m_pkBatchHead->m_pkNext = ms_pkFreeBatchNodes;
    ms_pkFreeBatchNodes = m_pkBatchHead;
    m_pkBatchHead = next;
  }
  m_pkBatchTail = nullptr;
  // The batch ends here until its flush draws it: the next one picks anew.
  m_spBatchShader = nullptr;
  m_spBatchProperties = nullptr;
  m_spBatchEffects = nullptr;
}

uint32_t NiDX9Renderer::GetBatchNodeCount() const {
  uint32_t count = 0;
  for (const BatchNode* n = m_pkBatchHead; n; n = n->m_pkNext) ++count;
  return count;
}

// Packs a geometry's buffers before its first draw. True means it was packed or needs no
// precaching; false means it is not triangle geometry, or that its shader, data or packer is
// missing or the packing failed.
bool NiDX9Renderer::PrecacheGeometry(NiGeometry* geometry, uint32_t bonesPerPartition,
                                     uint32_t bonesPerVertex) {
  auto* triangles = NiDynamicCast<NiTriBasedGeom>(geometry);
  if (!triangles) return false;
  // The shader itself is not used below; finding one is a condition for precaching.
  if (!FindShaderFor(triangles)) {
    NiDX9Diagnostic("PrecacheGeometry> No shader found for object %s!\n", NameOf(triangles));
    return false;
  }
  NiGeometryData* data = triangles->GetModelData();
  if (!data) return false;
  NiSkinInstance* skin = triangles->GetSkinInstance();
  const bool hardware = skin && IsHardwareSkinned(triangles, nullptr);
  // Software-skinned data is rewritten every frame.
  if (skin && !hardware) data->SetConsistency(NiGeometryData::VOLATILE);
  // Volatile data, including software-skinned data marked just above, is packed when drawn, so
  // there is nothing to prepare and this counts as success.
  if (IsVolatile(data)) return true;
  NiDX9GeometryPacker* packer = GetGeometryPacking();
  if (!packer) return false;
  // A declaration already on the geometry is kept. The cast below gives null if it is not the DX9
  // kind, and that null is passed on to the packer.
  if (!triangles->GetShaderDecl()) NiShaderSemantics::BuildShaderDeclaration(*triangles);
  auto* declaration = dynamic_cast<NiDX9ShaderDeclaration*>(triangles->GetShaderDecl());
  if (hardware)
    return packer->PrecacheSkinPartitions(triangles, data, skin, declaration, bonesPerPartition,
                                          bonesPerVertex);
  if (auto* list = dynamic_cast<NiTriShapeData*>(data))
    return packer->PrecacheTriangles(triangles, data, list->GetActiveTriangleCount(),
                                     list->GetTriangleCount(), list->GetTriList(), nullptr, 0,
                                     declaration);
  if (auto* strip = dynamic_cast<NiTriStripsData*>(data))
    return packer->PrecacheTriangles(triangles, data, strip->GetActiveTriangleCount(),
                                     strip->GetTriangleCount(), strip->GetStripLists(),
                                     strip->GetStripLengths(), strip->GetStripCount(), declaration);
  return false;
}

bool NiDX9Renderer::SaveScreenShot(const char* path, uint32_t format) {
  std::string name, why;
  const bool ready = NiPrepareScreenShot(path, format, m_spDevice != nullptr, &name, &why);
  // Reported before the result is tested, so a message is logged whether or not the preparation
  // succeeded.
  if (!why.empty()) NiDX9Diagnostic("NiDX9Renderer::SaveScreenShot> %s\n", why.c_str());
  if (!ready) return false;
  const plat::gpu::Handle back = m_spDevice->BackBuffer();
  plat::gpu::Image image;
  if (!back || m_spDevice->ReadBack(back, &image) != Result::kOk) return false;
  return NiWriteScreenShot(image, name, format);
}

// Writes a row-major matrix for column vectors, with the translation in the fourth column; the
// camera's view matrix keeps its translation in the last row instead. Scale multiplies the
// rotation but not the translation: no rotation, s = 2 and t = (5, 6, 7) give a first row of 2, 0,
// 0, 5.
void NiDX9Renderer::TransformToMatrix(const NiMatrix3& r, const NiPoint3& t, float s,
                                      float out[16]) {
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) out[row * 4 + col] = s * r.GetEntry(row, col);
  }
  out[3] = t.x;
  out[7] = t.y;
  out[11] = t.z;
  out[12] = out[13] = out[14] = 0.0f;
  out[15] = 1.0f;
}
