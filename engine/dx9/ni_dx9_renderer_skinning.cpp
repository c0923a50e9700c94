// Skinned geometry drawn partition by partition with the bones blended on
// the device, the batch flush, and the transforms shaders ask for while
// they set up a pass: the world matrix, a skin's bone palette and the
// fixed-function blend matrices of one partition.
#include <cmath>

#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/dx9/ni_d3d_shader_interface.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"

namespace {

// Draws skinned geometry through a shader's passes and supplies the matrices that shaders need on
// the way. ComputeBonePalette fills a palette stored with the skin instance, and
// ApplyPartitionBlendMatrices later picks one partition's bones out of it, so the palette has to
// be computed first. EndBatch and DrawSkinnedPrimitive run the same shader sequence, one over the
// queued nodes and the other over the partitions of a single geometry. They share the render
// state's non-unit bone scale flag, which the palette code sets, the transform code reads and both
// draw paths clear when they finish.
const char* NameOf(const NiGeometry* geometry) {
  const char* name = geometry ? static_cast<const char*>(geometry->GetName()) : nullptr;
  return name ? name : "";
}

// Allows one percent either way, so rounding in composed transforms does not count as scaling.
bool NearUnit(float scale) { return scale >= 0.99f && scale <= 1.01f; }

// The device's row-vector matrix of a transform: the upper 3 x 3 is s R^T,
// the last row the translation.
void D3DMatrix(const NiTransform& t, float out[16]) {
  // The indices are swapped on reading: with scale 2, rotation entry (0, 1) is doubled and lands
  // in out[4], the start of the second row.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col)
      out[row * 4 + col] = t.m_fScale * t.m_Rotate.GetEntry(col, row);
    out[row * 4 + 3] = 0.0f;
  }
  out[12] = t.m_Translate.x;
  out[13] = t.m_Translate.y;
  out[14] = t.m_Translate.z;
  out[15] = 1.0f;
}

// One bone's palette slot: 4 rows as the device matrix or its transpose,
// or the transpose's first 3 rows.
void WriteBone(const NiTransform& b, bool transpose, uint32_t rows, float* out) {
  // This form writes 16 floats whatever rows says, so it needs a 4-row slot. ComputeBonePalette
  // ensures that by forcing the transposed form for 3 rows.
  if (!transpose) {
    D3DMatrix(b, out);
    return;
  }
  const float t[3] = {b.m_Translate.x, b.m_Translate.y, b.m_Translate.z};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col)
      out[row * 4 + col] = b.m_fScale * b.m_Rotate.GetEntry(row, col);
    // Transposed, the translation sits in the fourth column, at out[3], out[7] and out[11], which
    // is why 3 rows are enough to hold the whole transform.
    out[row * 4 + 3] = t[row];
  }
  if (rows == 4) {
    out[12] = out[13] = out[14] = 0.0f;
    out[15] = 1.0f;
  }
}

// The draw calls of one buffer data: one indexed call per index run (a
// strip's triangles are its length less 2), else one plain call.
void DrawRuns(plat::gpu::Device* device, const NiDX9GeometryRendererData& b,
              plat::gpu::Primitive primitive, uint32_t vertexCount) {
  // Buffer data that could not be packed draws nothing.
  if (!device || !b.AllStreamsValid()) return;
  if (!b.IsIndexed()) {
    device->DrawPrimitive(primitive, b.GetBaseVertexIndex(), b.GetTriangleCount());
    return;
  }
  // For strips, start moves on by the length of the strip just handled. Lengths 5 and 4 give 3
  // triangles from index 0, then 2 triangles from index 5.
  const std::vector<uint16_t>& strips = b.GetStripLengths();
  uint32_t start = 0;
  for (uint32_t i = 0; i < b.GetPrimitiveGroupCount(); ++i) {
    // A strip shorter than a triangle draws nothing.
    const uint32_t n = strips.empty() ? b.GetTriangleCount() : strips[i] >= 2 ? strips[i] - 2u : 0u;
    if (n)
      device->DrawIndexedPrimitive(primitive, int32_t(b.GetBaseVertexIndex()), 0, vertexCount,
                                   start, n);
    start += n + 2;
  }
}

}  // namespace

// Decides whether the bones are blended on the device or in software. The tests run from facts
// about the geometry to capabilities of the device, and the shader is looked at only when those
// have not settled the matter.
bool NiDX9Renderer::IsHardwareSkinned(NiGeometry* geometry, NiShader* shader) {
  if (!geometry) return false;
  const NiSkinInstance* skin = geometry->GetSkinInstance();
  NiSkinPartition* partitions = skin ? skin->GetSkinPartition() : nullptr;
  // Data already packed whole stays skinned in software.
  if (m_spGeometryPacking && m_spGeometryPacking->FindBufferData(geometry->GetModelData()))
    return false;
  if (!partitions || partitions->GetPartitionCount() == 0) return false;
  // A first partition that already has buffer data was packed for the device, so the geometry
  // stays on that path.
  if (partitions->GetPartitions()[0].m_pkBuffData) return true;
  if (m_uiRendFlags & CAPS_HARDWARESKINNING) return true;
  auto* d3d = dynamic_cast<NiD3DShaderInterface*>(shader ? shader : geometry->GetCurrentShader());
  if (!d3d) return false;
  // Vertex programs in every pass blend the bones themselves.
  if (m_uiVertexShaderVersion > 0 && d3d->GetVertexShaderPresentAll()) return true;
  const auto* declaration = dynamic_cast<const NiDX9ShaderDeclaration*>(d3d->GetShaderDecl());
  return m_bMixedVertexCapable && declaration && declaration->GetSoftwareVertexProcessing();
}

// With push false the matrix is only kept in m_afWorldMatrix and the device's own world transform
// stays as it was.
void NiDX9Renderer::ApplyWorldTransform(const NiTransform& world, bool push) {
  D3DMatrix(world, m_afWorldMatrix);
  if (push && m_spDevice) m_spDevice->SetTransform(plat::gpu::Transform::kWorld, m_afWorldMatrix);
  // Scaled matrices also scale the normals, which would upset lighting, so the device renormalises
  // them when the world or a bone scale leaves the 0.99 to 1.01 range. A scale of 2 turns it on;
  // 1.005 with unit bones leaves it off.
  if (m_spRenderState)
    m_spRenderState->SetRenderState(
        d3drs::NORMALIZENORMALS,
        NearUnit(world.m_fScale) && !m_spRenderState->GetNonUnitBoneScale() ? 0 : 1);
  // The camera's axes carried into the object's space.
  m_kModelRight = world.m_Rotate.TransposeTimesPoint(m_kWorldRight) * world.m_fScale;
  m_kModelUp = world.m_Rotate.TransposeTimesPoint(m_kWorldUp) * world.m_fScale;
}

// Fills the skin's palette with one matrix per bone, in bone order. With keepWorldApart the
// geometry's own transform goes to m_kSkinWorld for the shader to apply; otherwise it is
// multiplied into each bone.
void NiDX9Renderer::ComputeBonePalette(const NiSkinInstance* skin, const NiTransform& world,
                                       bool transpose, uint32_t rows, bool keepWorldApart) {
  if (!skin || !skin->GetSkinData() || (rows != 3 && rows != 4)) return;
  NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  const uint32_t frame = m_spVertexBufferManager ? m_spVertexBufferManager->GetFrameCount() : 0;
  // Three rows can hold the translation only in transposed form. Forcing it before the comparison
  // below means the stored layout is the one really written.
  if (rows == 3) transpose = true;
  // Reused only when laid out the same way: one skin drawn in a frame by a
  // shader that keeps the world apart and by one that bakes it in (or reads
  // the rows transposed) needs a palette each time.
  if (palette.m_uiFrame == frame && palette.m_uiRows == rows &&
      palette.m_bTransposed == transpose && palette.m_bWorldApart == keepWorldApart)
    return;
  palette.m_uiFrame = frame;
  palette.m_bTransposed = transpose;
  palette.m_bWorldApart = keepWorldApart;
  const NiSkinData* data = skin->GetSkinData();
  const uint32_t bones = data->GetBoneCount();
  // A row is four floats, or 16 bytes: 50 bones of 3 rows take 2400 bytes, which is 600 floats.
  const uint32_t bytes = bones * rows * 16;
  // Only grows.
  if (bytes > palette.m_uiCapacity) {
    palette.m_kPalette.assign(bytes / sizeof(float), 0.0f);
    palette.m_uiCapacity = bytes;
  }
  palette.m_uiBones = bones;
  palette.m_uiRows = rows;

  NiTransform rootWorld;
  if (const NiAVObject* root = skin->GetRootParent()) rootWorld = root->GetWorldTransform();
  NiTransform rootInverse;
  rootWorld.Invert(rootInverse);
  // Transforms apply from right to left: world space goes to the root parent's space, then to the
  // skin's.
  const NiTransform toSkin = data->GetRootParentToSkin() * rootInverse;
  const NiTransform all = world * toSkin;
  if (keepWorldApart) {
    palette.m_kSkinWorld.resize(16);
    D3DMatrix(all, palette.m_kSkinWorld.data());
  }
  // The geometry's world scale is not counted here, since the methods that set the normalising
  // state test it themselves.
  bool scaled = !NearUnit(toSkin.m_fScale);
  for (uint32_t i = 0; i < bones; ++i) {
    NiTransform boneWorld;
    if (const NiAVObject* bone = skin->GetBone(i)) boneWorld = bone->GetWorldTransform();
    scaled = scaled || !NearUnit(boneWorld.m_fScale);
    // Takes a vertex from skin space into the bone's space and on to the world, as the bone is
    // posed now.
    NiTransform b = boneWorld * data->GetBone(i).m_kSkinToBone;
    if (!keepWorldApart) b = all * b;
    WriteBone(b, transpose, rows, &palette.m_kPalette[size_t(i) * rows * 4]);
  }
  if (m_spRenderState) m_spRenderState->SetNonUnitBoneScale(scaled);
}

// Loads one partition's bones into the device's consecutive world matrix slots. The skin's palette
// must already hold 4-row, untransposed matrices, the form SetTransform takes.
void NiDX9Renderer::ApplyPartitionBlendMatrices(const NiSkinInstance* skin,
                                                const NiSkinPartition::Partition* partition,
                                                const NiTransform& world) {
  if (m_spRenderState)
    m_spRenderState->SetRenderState(
        d3drs::NORMALIZENORMALS,
        NearUnit(world.m_fScale) && !m_spRenderState->GetNonUnitBoneScale() ? 0 : 1);
  // Only the renderer's copy is updated, because the device's world slots are about to receive
  // bones.
  D3DMatrix(world, m_afWorldMatrix);
  if (!skin || !partition || partition->m_usBones > 4 || !m_spDevice) return;
  const NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  if (palette.m_uiRows != 4) return;
  for (uint32_t i = 0; i < partition->m_usBones && i < partition->m_pusBones.size(); ++i) {
    // A partition numbers its bones locally and m_pusBones maps them to the skin's. For a list of
    // 7 and 2, slot 0 gets the matrix at float 112 and slot 1 the one at float 32.
    const uint32_t bone = partition->m_pusBones[i];
    if (bone >= palette.m_uiBones) continue;
    m_spDevice->SetTransform(plat::gpu::Transform(uint32_t(plat::gpu::Transform::kWorld) + i),
                             &palette.m_kPalette[size_t(bone) * 16]);
  }
}

void NiDX9Renderer::PurgeSkinPalette(const NiSkinInstance* skin) {
  if (!skin) return;
  NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  palette.m_kPalette.clear();
  palette.m_kPalette.shrink_to_fit();
  // Has to drop to 0 together with the storage, as ComputeBonePalette allocates only when the
  // needed size exceeds it.
  palette.m_uiCapacity = 0;
  palette.m_kSkinWorld.clear();
  palette.m_kSkinWorld.shrink_to_fit();
}

// Draws the queued nodes with the batch's shader. Each way out releases the batch, so nodes are
// not carried over into the next one.
void NiDX9Renderer::EndBatch() {
  NiShader* shader = m_spBatchShader;
  if (!m_pkBatchHead || m_bDeviceLost || !shader) {
    ReleaseBatch();
    return;
  }
  // Properties and effects come from the batch and are the same for each node; geometry, skin,
  // partition, buffer and world transform are the node's own.
  auto contextOf = [this](const BatchNode* node) {
    NiShader::DrawContext c;
    c.m_pkGeometry = node->m_pkGeometry;
    c.m_pkSkin = node->m_pkGeometry->GetSkinInstance();
    c.m_pvPartition = node->m_pvPartition;
    c.m_pvBufferData = node->m_pkBuffer;
    c.m_pkProperties = m_spBatchProperties;
    c.m_pkEffects = m_spBatchEffects;
    c.m_pkWorld = &node->m_pkGeometry->GetWorldTransform();
    c.m_pkWorldBound = &node->m_pkGeometry->GetWorldBound();
    return c;
  };
  NiShader::DrawContext first = contextOf(m_pkBatchHead);
  // A non-zero result means the shader declines the batch, and nothing is drawn.
  if (shader->PreProcessPipeline(first) != 0) {
    ReleaseBatch();
    return;
  }
  shader->UpdatePipeline(first);
  const BatchNode* last = m_pkBatchHead;
  if (shader->FirstPass() != 0) {
    uint32_t pass = 0;
    do {
      first.m_uiPass = pass;
      // Pass state is set once and then serves all nodes: 3 nodes in 2 passes cost 2 of these
      // calls and up to 6 draws.
      shader->SetupRenderingPass(first);
      for (const BatchNode* node = m_pkBatchHead; node; node = node->m_pkNext) {
        const auto* partition = static_cast<const NiSkinPartition::Partition*>(node->m_pvPartition);
        // The default shader blends through the device's matrix slots and is bound by their
        // number. Other shaders are not held to this limit.
        if (shader == m_spDefaultShader && partition &&
            partition->m_usBones > m_uiMaxNumBlendMatrices) {
          NiDX9Diagnostic("EndBatch> Cannot render partition with %d bones without a shader!\n",
                          int(partition->m_usBones));
          continue;
        }
        NiShader::DrawContext c = contextOf(node);
        c.m_uiPass = pass;
        shader->SetupTransformations(c);
        // A shader that prepares nothing draws what the batch packed.
        if (void* prepared = shader->PrepareGeometryForRendering(c)) c.m_pvBufferData = prepared;
        shader->SetupShaderPrograms(c);
        if (NiDX9ShaderConstantManager* constants = GetShaderConstantManager())
          constants->CommitChanges();
        if (const auto* b = static_cast<const NiDX9GeometryRendererData*>(c.m_pvBufferData))
          DrawRuns(m_spDevice.get(), *b, b->GetPrimitiveType(), b->GetVertexCount());
        shader->PostRender(c);
        // Skipped nodes do not count, so the closing call below gets the context of the node drawn
        // last, or of the head when none was.
        last = node;
      }
      ++pass;
    } while (shader->NextPass() != 0);
  }
  // Waits until the passes are over, so that each pass still sees which data has changed.
  for (const BatchNode* node = m_pkBatchHead; node; node = node->m_pkNext)
    if (NiGeometryData* data = node->m_pkGeometry->GetModelData()) data->ClearRevisionBits();
  shader->PostProcessPipeline(contextOf(last));
  ReleaseBatch();
  if (m_spRenderState) m_spRenderState->SetNonUnitBoneScale(false);
}

// Draws one geometry at once, without the batch. Unlike EndBatch, it requires the shader to
// prepare each partition and has no packed buffer to fall back on.
void NiDX9Renderer::DrawSkinnedPrimitive(NiGeometry* geometry, NiGeometryData* data,
                                         const NiSkinInstance* skin) {
  NiSkinPartition* partitions = skin ? skin->GetSkinPartition() : nullptr;
  if (!geometry || !data || !partitions || partitions->GetPartitionCount() == 0) return;
  NiSkinPartition::Partition* parts = partitions->GetPartitions();
  const uint32_t count = partitions->GetPartitionCount();
  // Every partition is drawn as the first one is.
  const plat::gpu::Primitive primitive = parts[0].m_usStrips ? plat::gpu::Primitive::kTriangleStrip
                                                             : plat::gpu::Primitive::kTriangleList;
  NiShader* shader = FindShaderFor(geometry);
  if (!shader) {
    NiDX9Diagnostic("DrawSkinnedPrimitive> No shader found for object %s!\nUsing Error Shader!\n",
                    NameOf(geometry));
    shader = m_spErrorShader;
    if (!shader) return;
  }
  NiShader::DrawContext c;
  c.m_pkGeometry = geometry;
  c.m_pkSkin = skin;
  c.m_pvBufferData = parts[0].m_pkBuffData;
  c.m_pkProperties = GetCurrentPropertyState();
  c.m_pkEffects = GetCurrentEffectState();
  c.m_pkWorld = &geometry->GetWorldTransform();
  c.m_pkWorldBound = &geometry->GetWorldBound();
  if (shader->PreProcessPipeline(c) != 0) return;
  shader->UpdatePipeline(c);
  if (shader->FirstPass() != 0) {
    uint32_t pass = 0;
    do {
      c.m_uiPass = pass;
      // The partition loop leaves its last partition in the context, so each new pass goes back to
      // the first one's buffer before the pass is set up.
      c.m_pvPartition = nullptr;
      c.m_pvBufferData = parts[0].m_pkBuffData;
      shader->SetupRenderingPass(c);
      for (uint32_t i = 0; i < count; ++i) {
        const NiSkinPartition::Partition& p = parts[i];
        if (shader == m_spDefaultShader && p.m_usBones > m_uiMaxNumBlendMatrices) {
          NiDX9Diagnostic(
              "DrawSkinnedPrimitive> Cannot render partition with %d bones without a shader!\n",
              int(p.m_usBones));
          continue;
        }
        c.m_pvPartition = &p;
        c.m_pvBufferData = p.m_pkBuffData;
        shader->SetupTransformations(c);
        // A partition that cannot be prepared abandons the geometry.
        void* prepared = shader->PrepareGeometryForRendering(c);
        if (!prepared) return;
        c.m_pvBufferData = prepared;
        shader->SetupShaderPrograms(c);
        // Constants go to the device after the programs are set and before the draw that reads
        // them.
        if (NiDX9ShaderConstantManager* constants = GetShaderConstantManager())
          constants->CommitChanges();
        DrawRuns(m_spDevice.get(), *static_cast<const NiDX9GeometryRendererData*>(prepared),
                 primitive, p.m_usVertices);
        shader->PostRender(c);
      }
      // Cleared at the end of a pass, once the partitions have been prepared, so later passes do
      // not take the data as changed again.
      data->ClearRevisionBits();
      ++pass;
    } while (shader->NextPass() != 0);
  }
  shader->PostProcessPipeline(c);
  if (m_spRenderState) m_spRenderState->SetNonUnitBoneScale(false);
}
