// Line sets: rebuilt on the CPU every draw into their data's buffer, joined
// by the shared line index list, and drawn with the default shader's
// material whatever material the line set carries.
#include <cstring>

#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_d3d_shader_interface.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"
#include "engine/dx9/ni_dx9_vertex_buffer_manager.h"

namespace {
// Draws a line set in one go: it gets an index list from the vertex flags, finds a shader through
// the default shader's material, writes the vertices into a single interleaved stream and runs the
// shader's passes over it. The steps depend on their order, since the buffer's stride and counts
// are set before its stream is locked, and the stream must be unlocked before it is bound. An
// early return on a missing resource leaves the line set undrawn.
const char* NameOf(const NiGeometry* geometry) {
  const char* name = geometry ? static_cast<const char*>(geometry->GetName()) : nullptr;
  return name ? name : "";
}
}  // namespace

// Applies the default shader's material for the length of one look-up, then puts the previous
// material back with its extra data. Unlike FindShaderWith, it does not ask the geometry's own
// material first. The result is null if the material cannot be applied or the shader is not a
// NiD3DShaderInterface.
NiShader* NiDX9Renderer::FindDefaultShaderFor(NiGeometry* geometry) {
  NiMaterial* material = GetDefaultShaderMaterial();
  if (!geometry || !material) return nullptr;
  const NiMaterial* active = geometry->GetActiveMaterial();
  uint32_t activeExtra = 0xFFFFFFFFu;
  if (const NiMaterialInstance* instance =
          geometry->GetMaterialInstance(uint32_t(geometry->GetActiveMaterialIndex())))
    activeExtra = instance->m_uiMaterialExtraData;
  NiShader* shader = nullptr;
  if (geometry->ApplyAndSetActiveMaterial(material)) {
    const int32_t index = geometry->GetActiveMaterialIndex();
    auto* instance =
        const_cast<NiMaterialInstance*>(geometry->GetMaterialInstance(uint32_t(index)));
    if (index >= 0 && instance)
      shader = dynamic_cast<NiD3DShaderInterface*>(
          instance->UpdateShaderFromMaterial(geometry, geometry->GetSkinInstance(),
                                             GetCurrentPropertyState(), GetCurrentEffectState()));
  }
  // Nothing needs restoring when the default shader's material was already the active one.
  if (active && active != material)
    geometry->ApplyAndSetActiveMaterial(const_cast<NiMaterial*>(active), activeExtra);
  return shader;
}

void NiDX9Renderer::Do_RenderLines(NiLines* lines) {
  if (m_bDeviceLost || !lines || !m_spDevice) return;
  auto* data = static_cast<NiLinesData*>(lines->GetModelData());
  if (!data || data->GetVertexCount() == 0) return;
  const uint32_t m = data->GetVertexCount();
  // Local copies, because the draw context further down holds pointers to them until the last pass
  // is done.
  const NiTransform world = lines->GetWorldTransform();
  const NiBound bound = lines->GetWorldBound();
  NiDX9GeometryPacker* packer = GetGeometryPacking();
  NiDX9GeometryRendererData* buffer = packer ? packer->GetBufferData(data) : nullptr;
  NiDX9VertexBufferManager* vertices = GetVertexBufferManager();
  if (!buffer || !vertices || !m_spIndexBufferManager) return;

  // Data without flags joins vertex pairs, as its constructor lays them out.
  const uint8_t* flags = data->GetFlags();
  // Declared outside the block below because flags may point into it until the index list is
  // built. Four vertices get the flags 1, 0, 1, 0, which join 0 to 1 and 2 to 3.
  std::vector<uint8_t> pairs;
  if (!flags) {
    pairs.resize(m);
    for (uint32_t i = 0; i < m; i += 2) pairs[i] = 1;
    flags = pairs.data();
  }
  uint32_t indices = 0;
  const plat::gpu::Handle lineIndices = m_spIndexBufferManager->ResizeTempLineConnectivity(
      m, flags, &indices, 0, plat::gpu::Pool::kManaged);
  if (!lineIndices || indices == 0) return;

  const NiColorF* colours = data->GetColors();
  const NiPoint2* textures = data->GetTextureSets() ? data->GetTextures() : nullptr;
  // The vertex grows in the order the FVF layout requires: position at 0, colour at 12, then
  // texture coordinates. With both extras the stride is 12 + 4 + 8 = 24. The copy loop must follow
  // the same order.
  uint32_t fvf = NI_FVF_XYZ, stride = 12;
  if (colours) {
    fvf |= NI_FVF_DIFFUSE;
    stride += 4;
  }
  if (textures) {
    fvf |= 1u << NI_FVF_TEXSHIFT;
    stride += 8;
  }
  NiShader* shader = FindDefaultShaderFor(lines);
  if (!shader) {
    NiDX9Diagnostic("Do_RenderLines> No shader found for object %s!\nUsing Error Shader!\n",
                    NameOf(lines));
    shader = m_spErrorShader;
    if (!shader) return;
  }

  buffer->SetStreamCount(1);
  buffer->SetFVF(fvf);
  buffer->SetStream(0, buffer->GetStream(0), stride);
  buffer->SetVertexFlags((textures ? 1u << 24 : 0u) |
                         (colours ? NiDX9GeometryRendererData::VERTEX_COLORS : 0u));
  buffer->SetVertexCount(m);
  buffer->SetVertexCapacity(m);
  // Holds the number of lines here, two indices to a line.
  buffer->SetTriangleCount(indices / 2);
  buffer->SetPrimitiveType(plat::gpu::Primitive::kLineList);
  buffer->SetStripLengths({});
  buffer->SetBaseVertexIndex(0);
  auto* out = static_cast<uint8_t*>(vertices->LockStream(buffer, 0, m * stride, true, nullptr));
  // Without a locked stream there is nowhere to write, so the line set is skipped for this draw.
  if (!out) return;
  const NiPoint3* positions = data->GetVertices();
  for (uint32_t i = 0; i < m; ++i) {
    uint8_t* v = out + i * stride;
    const float xyz[3] = {positions ? positions[i].x : 0.0f, positions ? positions[i].y : 0.0f,
                          positions ? positions[i].z : 0.0f};
    std::memcpy(v, xyz, sizeof xyz);
    // Offset just past the position. It moves on by 4 when there is a colour, so texture
    // coordinates land at 16 with colours and at 12 without.
    uint32_t at = 12;
    if (colours) {
      const NiColorF& c = colours[i];
      const uint32_t packed = NiDX9VertexBufferManager::PackColor(c.r, c.g, c.b, c.a);
      std::memcpy(v + at, &packed, 4);
      at += 4;
    }
    if (textures) std::memcpy(v + at, &textures[i], 8);
  }
  if (!vertices->UnlockVB(buffer->GetStream(0))) return;

  NiShader::DrawContext context;
  context.m_pvBufferData = buffer;
  context.m_pkProperties = GetCurrentPropertyState();
  context.m_pkEffects = GetCurrentEffectState();
  context.m_pkWorld = &world;
  context.m_pkWorldBound = &bound;
  if (shader->PreProcessPipeline(context) == 0) {
    shader->UpdatePipeline(context);
    const uint32_t passes = shader->FirstPass();
    // Stream and indices are bound once, ahead of the passes, because this loop has no
    // PrepareGeometryForRendering step as DrawPrimitive does. The handle is read from the buffer
    // after the lock, so it is the stream that was just filled.
    m_spDevice->SetStreamSource(0, buffer->GetStream(0), 0, stride);
    m_spDevice->SetIndices(lineIndices);
    if (passes != 0) {
      do {
        shader->SetupRenderingPass(context);
        shader->SetupTransformations(context);
        shader->SetupShaderPrograms(context);
        if (NiDX9ShaderConstantManager* constants = GetShaderConstantManager())
          constants->CommitChanges();
        // The last argument counts lines, not indices: 8 indices draw 4 lines.
        m_spDevice->DrawIndexedPrimitive(plat::gpu::Primitive::kLineList, 0, 0, m, 0, indices / 2);
        shader->PostRender(context);
        ++context.m_uiPass;
      } while (shader->NextPass() != 0);
    }
    // Runs even when the shader had no passes, but not when PreProcessPipeline refused the draw.
    shader->PostProcessPipeline(context);
  }
}
