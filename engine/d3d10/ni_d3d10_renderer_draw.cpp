// Shapes drawn by the second renderer: the geometry's shader (or the
// renderer's material's, or the error shader), its data for its skin
// instance, and the pipeline around the draws of each pass, skin partition
// and primitive record.
#include <algorithm>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_particles.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/d3d10/ni_d3d10_device_state.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_error_shader.h"
#include "engine/d3d10/ni_d3d10_geometry_data.h"
#include "engine/d3d10/ni_d3d10_geometry_packer.h"
#include "engine/d3d10/ni_d3d10_render_state_manager.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_shader.h"

namespace rt = plat::gpu::rt;

namespace {

// Turns a null geometry or a null name into an empty string, because the warnings below print the
// result with %s.
const char* NameOf(const NiGeometry* geometry) {
  const char* name = geometry ? static_cast<const char*>(geometry->GetName()) : nullptr;
  return name ? name : "";
}

// Looks at the class record before the static cast, so a shader made for another renderer comes
// back as null, just like no shader at all. RenderShape counts on that null to move on to its next
// choice.
NiD3D10ShaderInterface* AsD3D10Shader(NiShader* shader) {
  return shader && shader->GetClassRecord()->IsKindOf(&NiD3D10ShaderInterface::ms_RTTI)
             ? static_cast<NiD3D10ShaderInterface*>(shader)
             : nullptr;
}

}  // namespace

// The number tells RenderShape what it draws: 0 for triangle shapes, 1 for strips, 2 for
// particles, 3 for lines. Kinds below 2 may use the shader of their own material; 2 and 3 also
// pick the prepare call made on the shader.
void NiD3D10Renderer::Do_RenderShape(NiTriShape* shape) { DrawKind(shape, 0); }
void NiD3D10Renderer::Do_RenderTristrips(NiTriStrips* strips) { DrawKind(strips, 1); }
void NiD3D10Renderer::Do_RenderPoints(NiParticles* particles) { DrawKind(particles, 2); }
void NiD3D10Renderer::Do_RenderLines(NiLines* lines) { DrawKind(lines, 3); }

void NiD3D10Renderer::DrawKind(NiGeometry* geometry, uint32_t kind) {
  if (!m_spDevice) {
    NiD3D10Warning("Can't call RenderShape without a valid device.");
    return;
  }
  const NiGeometryData* model = geometry ? geometry->GetModelData() : nullptr;
  // A geometry with no model data or no active vertices is passed over without a warning, since
  // having nothing to draw is no error here.
  if (model && model->GetActiveVertexCount() != 0) RenderShape(geometry, kind);
}

namespace {
// Draws with `batch` active, keeping the geometry's own material to put back.
template <typename Draw>
void DrawInBatch(NiGeometry* geometry, NiPointer<NiMaterial>& batch, NiMaterial* current,
                 Draw draw) {
  if (!geometry) return;
  // A counted reference, so the geometry's material stays alive while another one is active on it.
  const NiPointer<NiMaterial> noted = const_cast<NiMaterial*>(geometry->GetActiveMaterial());
  // Stays at 0xFFFFFFFF when the geometry has no material instance at its active index; that is
  // also the value given below for materials applied without extra data.
  uint32_t notedExtra = 0xFFFFFFFFu;
  if (const NiMaterialInstance* instance =
          geometry->GetMaterialInstance(uint32_t(geometry->GetActiveMaterialIndex())))
    notedExtra = instance->m_uiMaterialExtraData;
  // `batch` is the renderer's own member, so the choice outlives this call. With it empty, a shape
  // with material X is drawn as it is and X becomes the batch material; a following shape with
  // material Y is drawn with X and then gets Y back. The current default is used only when both
  // the batch and the shape have none.
  if (batch) {
    geometry->ApplyAndSetActiveMaterial(batch, 0xFFFFFFFFu);
  } else if (noted) {
    batch = noted;
  } else if (current) {
    geometry->ApplyAndSetActiveMaterial(current, 0xFFFFFFFFu);
    batch = current;
  }
  draw();
  // A geometry that came in without a material has nothing to put back and keeps the one applied
  // above.
  if (noted) geometry->ApplyAndSetActiveMaterial(noted, notedExtra);
}
}  // namespace

void NiD3D10Renderer::Do_BatchRenderShape(NiTriShape* shape) {
  DrawInBatch(shape, m_spBatchMaterial, GetDefaultMaterial(), [&] { Do_RenderShape(shape); });
}

void NiD3D10Renderer::Do_BatchRenderStrips(NiTriStrips* strips) {
  DrawInBatch(strips, m_spBatchMaterial, GetDefaultMaterial(), [&] { Do_RenderTristrips(strips); });
}

NiD3D10ErrorShader* NiD3D10Renderer::GetErrorShader() const { return m_spErrorShader; }

// The map is keyed by model data, so one erase drops the entry that serves all skin instances
// using that model. FindOrCreateGeometryData starts a new one when the model is next drawn or
// precached.
void NiD3D10Renderer::PurgeGeometryDataImpl(NiGeometryData* data) { m_kGeometryData.erase(data); }

// One model can be drawn by several skin instances, so each map entry heads a linked list with one
// record per skin. The list is searched by owner, and a new record is made and added at its end
// when none fits.
NiD3D10GeometryData* NiD3D10Renderer::FindOrCreateGeometryData(NiGeometry* geometry) {
  NiGeometryData* model = geometry ? geometry->GetModelData() : nullptr;
  if (!model) return nullptr;
  const NiSkinInstance* skin = geometry->GetSkinInstance();
  // For a model not seen before, the index operator inserts an empty head, which is filled further
  // down.
  std::unique_ptr<NiD3D10GeometryData>& head = m_kGeometryData[model];
  NiD3D10GeometryData* last = nullptr;
  for (NiD3D10GeometryData* d = head.get(); d; d = d->GetNext()) {
    // Owners are compared as pointers and null is an owner too: unskinned geometries that share a
    // model share one record.
    if (d->GetOwner() == skin) return d;
    last = d;
  }
  // Remains 0 for a geometry of none of the classes tested below, unless a skin partition sets it.
  uint32_t topology = 0;
  // Particles are stored as a triangle list, although they are drawn through the point calls.
  if (NiDynamicCast<NiTriShape>(geometry) || NiDynamicCast<NiParticles>(geometry))
    topology = rt::topology::kTriangleList;
  else if (NiDynamicCast<NiTriStrips>(geometry))
    topology = rt::topology::kTriangleStrip;
  else if (NiDynamicCast<NiLines>(geometry))
    topology = rt::topology::kLineList;
  std::vector<uint32_t> records;
  const NiSkinPartition* partition = skin ? skin->GetSkinPartition() : nullptr;
  // `records` gets one entry per partition: its number of strips, or 1 for a partition without
  // strips. Strip counts of 3, 0 and 2 give records of 3, 1 and 2, so three partitions with six
  // draws between them.
  if (partition && partition->GetPartitionCount() > 0) {
    const NiSkinPartition::Partition* parts = partition->GetPartitions();
    for (uint32_t i = 0; i < partition->GetPartitionCount(); ++i)
      records.push_back(parts[i].m_usStrips > 0 ? parts[i].m_usStrips : 1u);
    // The first partition decides the topology for the whole record, replacing the one found from
    // the class. RenderShape sets it once, at partition 0.
    topology = parts[0].m_usStrips > 0 ? rt::topology::kTriangleStrip : rt::topology::kTriangleList;
  } else if (const auto* strips = NiDynamicCast<NiTriStripsData>(model)) {
    // Without skin partitions there is a single partition, with one primitive record per strip and
    // at least one.
    records.push_back(strips->GetStripCount() > 0 ? strips->GetStripCount() : 1u);
  } else {
    records.push_back(1);
  }
  auto* made = new NiD3D10GeometryData(skin, uint32_t(records.size()), records.data());
  made->SetTopology(topology);
  if (last)
    last->SetNext(made);
  else
    head.reset(made);
  return made;
}

// Builds a declaration only when the geometry has none yet. The result is null when the
// declaration it holds is not of this renderer's type, so callers must test it.
NiD3D10ShaderDeclaration* NiD3D10Renderer::EnsureShaderDeclaration(NiGeometry& geometry,
                                                                   NiD3D10GeometryData& data,
                                                                   bool points) {
  if (!geometry.GetShaderDecl()) {
    const uint32_t format = data.GetVertexFormat();
    // The changed format is in place only while the declaration is built. The one read before is
    // put back afterwards, so the data keeps describing its own vertices.
    if (points) data.SetVertexFormat(MakeVertexFormat(VertexFormatHasBit22(format), true, true, 1));
    NiShaderSemantics::BuildShaderDeclaration(geometry);
    data.SetVertexFormat(format);
  }
  return dynamic_cast<NiD3D10ShaderDeclaration*>(geometry.GetShaderDecl());
}

// Packs the buffers ahead of the first draw, using the same record that RenderShape will find
// later. It returns false when there is no model data or no usable declaration, and otherwise what
// the packer reports.
bool NiD3D10Renderer::PrecacheGeometry(NiGeometry* geometry) {
  NiD3D10GeometryData* data = FindOrCreateGeometryData(geometry);
  if (!data) return false;
  NiGeometryData* model = geometry->GetModelData();
  const bool particles = NiDynamicCast<NiParticles>(geometry) != nullptr;
  NiD3D10ShaderDeclaration* declaration = EnsureShaderDeclaration(*geometry, *data, particles);
  if (!declaration) return false;
  // No camera is asked for here, so particles are packed with two fixed vectors.
  if (particles)
    return NiD3D10PackParticlesData(*data, *model, *declaration, NiPoint3(0, 1, 0),
                                    NiPoint3(0, 0, 1), false);
  if (NiDynamicCast<NiLines>(geometry))
    return NiD3D10PackLinesData(*data, *model, *declaration, false);
  return NiD3D10PackTriShapeData(*data, *model, geometry->GetSkinInstance(), *declaration, false);
}

void NiD3D10Renderer::RenderShape(NiGeometry* geometry, uint32_t kind) {
  NiPropertyState* properties = GetCurrentPropertyState();
  if (!properties) {
    NiD3D10Warning(
        "No property state found for object %s; be sure UpdateProperties has been called on "
        "it.\n",
        NameOf(geometry));
    return;
  }
  NiD3D10ShaderInterface* shader = nullptr;
  // Particles and lines skip this step and go straight to the default material below.
  if (kind < 2) shader = AsD3D10Shader(geometry->GetShaderFromMaterial());
  if (!shader) {
    const NiMaterial* active = geometry->GetActiveMaterial();
    uint32_t activeExtra = 0xFFFFFFFFu;
    if (const NiMaterialInstance* instance =
            geometry->GetMaterialInstance(uint32_t(geometry->GetActiveMaterialIndex())))
      activeExtra = instance->m_uiMaterialExtraData;
    // The default material is made active just long enough to fetch its shader, then the
    // geometry's own is applied again with its extra data.
    if (NiMaterial* current = GetDefaultMaterial()) {
      geometry->ApplyAndSetActiveMaterial(current, 0xFFFFFFFFu);
      shader = AsD3D10Shader(geometry->GetShaderFromMaterial());
      if (active) geometry->ApplyAndSetActiveMaterial(const_cast<NiMaterial*>(active), activeExtra);
    }
    // The draw is counted and reported even if the renderer has no error shader either; in that
    // case nothing is drawn.
    if (!shader) {
      ++m_uiErrorDraws;
      NiD3D10Warning("No shader found for object %s; using Error Shader!\n", NameOf(geometry));
      shader = m_spErrorShader;
    }
  }
  if (!shader) return;

  const NiSkinInstance* skin = geometry->GetSkinInstance();
  const NiSkinPartition* skinPartition = skin ? skin->GetSkinPartition() : nullptr;
  // A shape without partitions counts as one, so the loop below still runs once per pass, with a
  // null partition.
  const uint32_t partitions =
      skinPartition && skinPartition->GetPartitionCount() ? skinPartition->GetPartitionCount() : 1;
  NiD3D10GeometryData* data = FindOrCreateGeometryData(geometry);
  if (!data) return;

  NiShader::DrawContext context;
  context.m_pkGeometry = geometry;
  context.m_pkSkin = skin;
  context.m_pvBufferData = data;
  context.m_pkProperties = properties;
  context.m_pkEffects = GetCurrentEffectState();
  context.m_pkWorld = &geometry->GetWorldTransform();
  context.m_pkWorldBound = &geometry->GetWorldBound();
  // Anything but 0 is a failure. The shape is then left before any pass, and PostProcessPipeline
  // is not called for it.
  if (shader->PreProcessPipeline(context) != 0) {
    NiD3D10Warning("Shader PreProcessPipeline step failed for object %s; skipping render.\n",
                   NameOf(geometry));
    return;
  }
  shader->UpdatePipeline(context);
  // A result of 0 means there is no pass to draw; PostProcessPipeline is still called after that.
  if (shader->FirstPass() != 0) {
    do {
      shader->SetupRenderingPass(context);
      for (uint32_t i = 0; i < partitions; ++i) {
        context.m_pvPartition = skinPartition && skinPartition->GetPartitionCount()
                                    ? &skinPartition->GetPartitions()[i]
                                    : nullptr;
        // Set again in every round, so each partition is prepared from the geometry's own record.
        context.m_pvBufferData = data;
        shader->SetupTransformations(context);
        // The result comes back as a void pointer and is cast unchecked, so these calls must
        // return a NiD3D10GeometryData or null.
        void* prepared = kind == 2   ? shader->PreparePointGeometry(context)
                         : kind == 3 ? shader->PrepareLineGeometry(context)
                                     : shader->PrepareGeometryForRendering(context);
        auto* draw = static_cast<NiD3D10GeometryData*>(prepared);
        shader->SetupShaderPrograms(context);
        // States and constants go out after the shader's setup calls and before the draws, so that
        // the draws see what those calls have set.
        if (m_pkRenderState) m_pkRenderState->CommitStates();
        if (m_pkConstantBuffers) m_pkConstantBuffers->Apply();
        // The shader may hand back other data than was found above, so the partition number is
        // checked against what is really drawn.
        if (!draw || i >= draw->GetPartitionCount()) continue;
        // Topology and input layout are set at the first partition of a pass and stay bound for
        // the later ones.
        if (i == 0) {
          m_spDevice->SetPrimitiveTopology(draw->GetTopology());
          m_spDevice->SetInputLayout(draw->GetSharedInputLayout());
        }
        draw->RefreshVertexBuffers();
        draw->RefreshIndexBuffers();
        // Primitive records are numbered through the whole record, not per partition: a partition
        // that starts at 3 and has 2 primitives draws records 3 and 4.
        const uint32_t first = draw->GetPartitionStart(i);
        for (uint32_t p = first; p < first + draw->GetPartitionPrimitiveCount(i); ++p) {
          NiD3D10DataStream* index = draw->GetIndexBuffer(p);
          // A record without an index stream binds this empty pointer, so the buffer of the
          // previous draw doesn't stay bound.
          static const std::shared_ptr<rt::Buffer> none;
          m_spDevice->SetIndexBuffer(index ? index->GetSharedBuffer() : none,
                                     draw->GetIndexFormat(p), draw->GetIndexOffset(p));
          const uint32_t* offsets = draw->GetVertexBufferOffsets(p);
          // The shorter list decides, because buffers, strides and offsets must cover the same
          // slots: 4 buffers with 3 strides bind 3.
          const uint32_t streams =
              uint32_t(std::min(draw->GetVertexBuffers().size(), draw->GetStrides().size()));
          if (offsets)
            m_spDevice->SetVertexBuffers(0, draw->GetVertexBuffers().first(streams),
                                         draw->GetStrides().first(streams), {offsets, streams});
          m_spDevice->DrawIndexed(draw->GetIndexCount(p), draw->GetStartIndex(p),
                                  draw->GetBaseVertex(p));
        }
      }
      shader->PostRender(context);
      ++context.m_uiPass;
    } while (shader->NextPass() != 0);
  }
  shader->PostProcessPipeline(context);
}
