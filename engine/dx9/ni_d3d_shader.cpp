/*
 * Carries a geometry through its passes: state set-up for the object, then transforms, vertex
 * buffers and programs for each pass, then clean-up. m_kPasses holds a reference on each pass, and
 * m_uiCurrentPass, set by FirstPass and advanced by NextPass, decides which work is done only once
 * per object. FirstPass must therefore run before the per-pass methods. PreProcessPipeline and
 * PostProcessPipeline form a pair, the second restoring saved states that the first applied.
 * Losing the device clears m_bInitialized, which makes PreProcessPipeline refuse to draw until the
 * shader is initialised again.
 */
#include "engine/dx9/ni_d3d_shader.h"

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_transform.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_library.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_light_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"

NiClassRecord NiD3DShader::ms_RTTI("NiD3DShader", &NiD3DShaderInterface::ms_RTTI);

namespace {

// Missing geometry or model data counts as not volatile.
bool IsVolatileData(const NiGeometry* geometry) {
  const NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
  return data && data->GetConsistency() == NiGeometryData::VOLATILE;
}

}  // namespace

NiD3DShader::NiD3DShader() = default;

// The state list and the pass references sit behind raw pointers, so they are given up explicitly
// here.
NiD3DShader::~NiD3DShader() {
  if (m_pkD3DRenderer) m_pkD3DRenderer->ReleaseD3DShader(this);
  m_bInitialized = false;
  SetRenderStateList(nullptr);
  ReleasePasses();
  m_spShaderDecl = nullptr;
}

// Leaves the old renderer's list before joining the new one. The base call comes last because
// m_pkD3DRenderer must still name the old renderer while it is being left; setting the same
// renderer again does not link the shader twice.
void NiD3DShader::SetD3DRenderer(NiDX9Renderer* renderer) {
  if (renderer != m_pkD3DRenderer) {
    if (m_pkD3DRenderer) m_pkD3DRenderer->ReleaseD3DShader(this);
    if (renderer) renderer->LinkShaderAtHead(this);
  }
  NiD3DShaderInterface::SetD3DRenderer(renderer);
}

// The shader owns the list it is given and releases the one it replaces. Without the early return,
// setting the same list again would release it and then keep the pointer.
void NiD3DShader::SetRenderStateList(NiD3DRenderStateSet* list) {
  if (list == m_pkRenderStateList) return;
  if (m_pkRenderStateList) NiD3DRenderStateSet::Release(m_pkRenderStateList);
  m_pkRenderStateList = list;
}

void NiD3DShader::SetCurrentPass(NiD3DShaderPass* pass) {
  if (pass == m_pkCurrentPass) return;
  // The new reference is taken before the old one is dropped, so dropping the old pass cannot free
  // the new one.
  if (pass) pass->IncRefCount();
  if (m_pkCurrentPass) m_pkCurrentPass->DecRefCount();
  m_pkCurrentPass = pass;
}

// Drops the current-pass reference first, then the list's own. A pass that something else still
// references survives.
void NiD3DShader::ReleasePasses() {
  SetCurrentPass(nullptr);
  for (NiD3DShaderPass* pass : m_kPasses)
    if (pass) pass->DecRefCount();
  m_kPasses.clear();
  m_uiPassCount = 0;
  m_uiCurrentPass = 0;
}

// Takes a reference of its own; the caller keeps whatever it held. An uncounted pass sits in
// m_kPasses beyond m_uiPassCount, so FirstPass and NextPass do not count it as one to draw.
void NiD3DShader::AppendPass(NiD3DShaderPass* pass, bool counted) {
  if (!pass) return;
  pass->IncRefCount();
  m_kPasses.push_back(pass);
  if (counted) ++m_uiPassCount;
}

namespace {

// Gives SetupGeometry the sizes for the cache; a null map counts as 0.
uint32_t CountAttributeEntries(const NiD3DShaderConstantMap* map) {
  if (!map) return 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < map->GetEntryCount(); ++i) {
    const NiD3DShaderConstantMapEntry* entry = map->GetEntryAtIndex(i);
    if (entry && entry->IsKind(NiD3DShaderConstantMapEntry::SCM_ATTRIBUTE)) ++count;
  }
  return count;
}

// Pre-fills a row with the geometry's extra data that the map's attribute
// entries name, so the first draw finds them without a search.
void FillAttributeRow(NiSCMExtraData* cache, uint32_t row, const NiD3DShaderConstantMap* map,
                      const NiGeometry* geometry) {
  if (!map) return;
  for (uint32_t i = 0; i < map->GetEntryCount(); ++i) {
    const NiD3DShaderConstantMapEntry* entry = map->GetEntryAtIndex(i);
    if (!entry || !entry->IsKind(NiD3DShaderConstantMapEntry::SCM_ATTRIBUTE)) continue;
    // Extra data the geometry lacks is skipped, so its entry is simply not pre-filled.
    if (NiExtraData* extra = geometry->GetExtraData(entry->m_kKey))
      cache->AddEntry(entry->m_uiRegister, 0, row, extra, false);
  }
}

}  // namespace

bool NiD3DShader::SetupGeometry(NiGeometry* geometry) {
  if (!geometry) return true;
  const NiFixedString name(SCMExtraDataName());
  // The old cache goes even when no new one is needed, since its rows were laid out for the
  // constant maps of an earlier set-up.
  geometry->RemoveExtraData(name);
  // These are sums over the passes, not maxima: two passes with 2 and 1 vertex attribute entries
  // ask for 3.
  uint32_t vertexTotal = 0, pixelTotal = 0;
  for (const NiD3DShaderPass* pass : m_kPasses) {
    if (!pass) continue;
    vertexTotal += CountAttributeEntries(pass->GetVertexConstantMap());
    pixelTotal += CountAttributeEntries(pass->GetPixelConstantMap());
  }
  if (vertexTotal == 0 && pixelTotal == 0) return true;
  NiPointer<NiSCMExtraData> cache = new NiSCMExtraData(name, vertexTotal, pixelTotal, 0);
  for (const NiD3DShaderPass* pass : m_kPasses) {
    if (!pass) continue;
    FillAttributeRow(cache, NiD3DShaderProgram::PROGRAM_PIXEL, pass->GetPixelConstantMap(),
                     geometry);
    FillAttributeRow(cache, NiD3DShaderProgram::PROGRAM_VERTEX, pass->GetVertexConstantMap(),
                     geometry);
  }
  geometry->AddExtraData(name, cache);
  return true;
}

uint32_t NiD3DShader::PreProcessPipeline(const DrawContext& context) {
  // Refuses before any state is touched, so a failed call leaves nothing to undo.
  if (!m_bInitialized) return 0xFFFFFFFFu;
  if (m_bUsesPropertyStates && m_pkRenderState)
    m_pkRenderState->ApplyPropertyState(context.m_pkProperties);
  if (m_bUsesLights && m_pkD3DRenderer) {
    if (NiDX9DeviceLightManager* lights = m_pkD3DRenderer->GetLightManager()) {
      const NiTexturingProperty* texturing = nullptr;
      const NiVertexColorProperty* vertexColor = nullptr;
      // Without a property state both pointers stay null and the light manager is still told about
      // the effects.
      if (const NiPropertyState* state = context.m_pkProperties) {
        texturing = static_cast<const NiTexturingProperty*>((*state)[NiProperty::TEXTURING]);
        vertexColor = static_cast<const NiVertexColorProperty*>((*state)[NiProperty::VERTEX_COLOR]);
      }
      lights->SetState(context.m_pkEffects, texturing, vertexColor);
    }
  }
  // Applied after the property states, so where both set the same state the shader's list wins.
  // PostProcessPipeline restores its saved entries.
  if (m_pkRenderStateList) m_pkRenderStateList->Apply();
  return 0;
}

// A failure code from an UpdatePasses override stops here; the caller gets 0 either way.
uint32_t NiD3DShader::UpdatePipeline(const DrawContext& context) {
  UpdatePasses(context);
  return 0;
}

// The base shader's passes do not depend on the object, so there is nothing to rebuild.
// PostProcessPipeline calls EndObject as the hook for per-object clean-up.
uint32_t NiD3DShader::UpdatePasses(const DrawContext&) { return 0; }
uint32_t NiD3DShader::EndObject(const DrawContext&) { return 0; }

uint32_t NiD3DShader::SetupRenderingPass(const DrawContext& context) {
  return m_pkCurrentPass ? m_pkCurrentPass->SetupRenderingPass(context) : 0;
}

// The indices passed to GetEntry are swapped to transpose the rotation, and the translation lands
// in the last row. With no rotation, scale 2 and translation (5, 0, 0), m[0] is 2 and m[12] is 5,
// so the point (1, 0, 0) goes to x = 1 * 2 + 5 = 7.
void NiD3DShader::WorldMatrix(const NiTransform& world, float m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      // Row-vector layout: row r is the image of axis r.
      m[r * 4 + c] = world.m_Rotate.GetEntry(c, r) * world.m_fScale;
  m[12] = world.m_Translate.x;
  m[13] = world.m_Translate.y;
  m[14] = world.m_Translate.z;
  m[15] = 1.0f;
}

// A skin partition needs its blend matrices on every pass, because other partitions' bones may
// have replaced them. An object without one needs its world matrix only on pass 0.
uint32_t NiD3DShader::SetupTransformations(const DrawContext& context) {
  const auto* partition = static_cast<const NiSkinPartition::Partition*>(context.m_pvPartition);
  if (partition) {
    // Hardware skinning: the palette once a frame, then this partition's
    // bones as the blend matrices.
    if (m_uiCurrentPass == 0 && m_pkD3DRenderer && context.m_pkWorld)
      m_pkD3DRenderer->ComputeBonePalette(context.m_pkSkin, *context.m_pkWorld, false, 4, false);
    if (m_pkRenderState)
      m_pkRenderState->SetRenderState(
          d3drs::VERTEXBLEND, m_pkRenderState->GetVertexBlend(partition->m_usBonesPerVertex));
    if (m_pkD3DRenderer && context.m_pkWorld)
      m_pkD3DRenderer->ApplyPartitionBlendMatrices(context.m_pkSkin, partition, *context.m_pkWorld);
    return 0;
  }
  // Later passes draw with the world matrix and blend state set on pass 0.
  if (m_uiCurrentPass != 0) return 0;
  // Set for zero bones, so a blend count left by a skinned object does not carry over to this one.
  if (m_pkRenderState)
    m_pkRenderState->SetRenderState(d3drs::VERTEXBLEND, m_pkRenderState->GetVertexBlend(0));
  if (m_pkD3DRenderer && context.m_pkWorld) {
    m_pkD3DRenderer->ApplyWorldTransform(*context.m_pkWorld, true);
  } else if (m_pkD3DDevice && context.m_pkWorld) {
    // With a device but no renderer, the matrix is built and sent directly.
    float m[16];
    WorldMatrix(*context.m_pkWorld, m);
    m_pkD3DDevice->SetTransform(plat::gpu::Transform::kWorld, m);
  }
  return 0;
}

void* NiD3DShader::PrepareGeometryForRendering(const DrawContext& context) {
  NiGeometry* geometry = context.m_pkGeometry;
  // The context's buffer is the starting point and stays in use when nothing is packed. Packing
  // runs on pass 0, and on later passes only for a partition of volatile data.
  auto* buffer = static_cast<NiDX9GeometryRendererData*>(context.m_pvBufferData);
  const auto* partition = static_cast<const NiSkinPartition::Partition*>(context.m_pvPartition);
  if (geometry && m_pkD3DRenderer &&
      (m_uiCurrentPass == 0 || (partition && IsVolatileData(geometry)))) {
    // A declaration made now changes the layout the data was packed in
    // before (the fixed-function one), so that pack is redone.
    const bool fresh =
        !geometry->GetShaderDecl() && NiShaderSemantics::BuildShaderDeclaration(*geometry);
    // Fetched after the build above, so a declaration made there is picked up. One of another
    // class gives null, and then no repack is forced.
    auto* declaration = NiDynamicCast<NiDX9ShaderDeclaration>(geometry->GetShaderDecl());
    NiGeometryData* data = geometry->GetModelData();
    NiDX9GeometryPacker* packer = m_pkD3DRenderer->GetGeometryPacking();
    // A partition into its own buffer data; whole geometry into the data's,
    // with software skinning when it has a skin and no partition.
    if (partition && data && packer && partition->m_pkBuffData) {
      auto* packed = static_cast<NiDX9GeometryRendererData*>(partition->m_pkBuffData);
      buffer = packer->PackSkinPartitionData(packed, data, context.m_pkSkin, partition, declaration,
                                             fresh && declaration)
                   ? packed
                   : nullptr;
    } else if (!partition && data && packer) {
      NiDX9GeometryRendererData* packed = packer->GetBufferData(data);
      buffer = packer->PackGeometryData(packed, data, geometry->GetSkinInstance(), declaration,
                                        fresh && declaration)
                   ? packed
                   : nullptr;
    }
  }
  // A failed pack has set the buffer to null: no stream is bound and the caller receives null.
  if (buffer && m_pkD3DDevice) {
    for (uint32_t i = 0; i < buffer->GetStreamCount(); ++i)
      m_pkD3DDevice->SetStreamSource(i, buffer->GetStream(i), 0, buffer->GetStride(i));
    m_pkD3DDevice->SetIndices(buffer->GetIndexBuffer());
  }
  return buffer;
}

uint32_t NiD3DShader::SetupShaderPrograms(const DrawContext& context) {
  const uint32_t result = m_pkCurrentPass ? m_pkCurrentPass->SetupShaderPrograms(context) : 0;
  // The declaration belongs to the geometry, not to a pass, so it is set once and later passes
  // keep it. A zero handle leaves the current one in place.
  if (m_uiCurrentPass == 0 && context.m_pkGeometry && m_pkRenderState) {
    if (auto* declaration =
            NiDynamicCast<NiDX9ShaderDeclaration>(context.m_pkGeometry->GetShaderDecl()))
      if (const plat::gpu::Handle handle = declaration->GenerateVertexDeclaration())
        m_pkRenderState->SetDeclaration(handle);
  }
  return result;
}

uint32_t NiD3DShader::PostProcessPipeline(const DrawContext& context) {
  // Restored before EndObject, so an override there works on the states as they stand after the
  // restore.
  if (m_pkRenderStateList) m_pkRenderStateList->Restore();
  EndObject(context);
  return 0;
}

// Fills the list with the declaration's elements, stream by stream, and closes it with an end
// marker. Without a declaration the list holds a single kWantDefaults element and the result is
// false, so the list is not empty on either path.
bool NiD3DShader::GetVertexInputSemantics(NiShaderElementList& list) {
  list.clear();
  if (!m_spShaderDecl) {
    NiShaderElement refused;
    refused.m_uiUsageIndex = NiShaderElement::kWantDefaults;
    list.push_back(refused);
    return false;
  }
  // The cap spans all streams and leaves out the end marker, so the list reaches at most 16.
  // Streams of 10 and 8 elements give 10 + 5, and the last 3 are left out.
  constexpr uint32_t kMax = 15;
  for (uint32_t s = 0; s < m_spShaderDecl->GetStreamCount(); ++s)
    for (uint32_t e = 0; e < m_spShaderDecl->GetElementsInUse(s) && list.size() < kMax; ++e) {
      NiShaderElement element = m_spShaderDecl->GetElement(s, e);
      // Written into the copy so that the flattened list still tells which stream an element came
      // from.
      element.m_uiStream = s;
      list.push_back(element);
    }
  NiShaderElement end;
  end.m_uiUsageIndex = NiShaderElement::kEndOfList;
  list.push_back(end);
  return true;
}

// Returns the number of passes to draw, 0 meaning none; the uncounted pass at the end of the list
// is not included.
uint32_t NiD3DShader::FirstPass() {
  m_uiCurrentPass = 0;
  SetCurrentPass(GetPass(0));
  return m_uiPassCount;
}

// Finishes the current pass and returns how many remain, counting the one just made current. With
// 3 passes FirstPass returns 3 and the following calls return 2, 1 and 0.
uint32_t NiD3DShader::NextPass() {
  if (m_pkCurrentPass) m_pkCurrentPass->PostProcessRenderingPass();
  ++m_uiCurrentPass;
  if (m_uiCurrentPass >= m_uiPassCount) {
    // Held at the count when the passes run out. The last pass stays current, and referenced,
    // until FirstPass or ReleasePasses changes it.
    m_uiCurrentPass = m_uiPassCount;
    return 0;
  }
  SetCurrentPass(GetPass(m_uiCurrentPass));
  return m_uiPassCount - m_uiCurrentPass;
}

// Only the programs' device data is dropped. The passes and program objects stay, which lets
// HandleResetDevice rebuild from them.
void NiD3DShader::HandleLostDevice() {
  for (NiD3DShaderPass* pass : m_kPasses) {
    if (!pass) continue;
    if (NiD3DPixelShader* p = pass->GetPixelShader()) p->DestroyRendererData();
    if (NiD3DVertexShader* v = pass->GetVertexShader()) v->DestroyRendererData();
  }
  m_bInitialized = false;
}

// Without a renderer nothing is recreated and m_bInitialized keeps its value.
void NiD3DShader::HandleResetDevice() {
  if (!m_pkD3DRenderer) return;
  for (NiD3DShaderPass* pass : m_kPasses) {
    if (!pass) continue;
    if (NiD3DPixelShader* p = pass->GetPixelShader()) p->RecreateRendererData();
    if (NiD3DVertexShader* v = pass->GetVertexShader()) v->RecreateRendererData();
  }
  m_bInitialized = true;
}

bool NiD3DShader::RecreateDeviceObjects() {
  // A shader never initialised comes up the ordinary way.
  if (!m_pkD3DRenderer) return Initialize();
  HandleResetDevice();
  return m_bInitialized;
}

// Null passes are skipped, so an empty pass list answers true here and false in
// GetVertexShaderPresentAny. A pass not yet counted is examined too.
bool NiD3DShader::GetVertexShaderPresentAll() const {
  for (NiD3DShaderPass* pass : m_kPasses)
    if (pass && !pass->GetVertexShader()) return false;
  return true;
}

bool NiD3DShader::GetVertexShaderPresentAny() const {
  for (NiD3DShaderPass* pass : m_kPasses)
    if (pass && pass->GetVertexShader()) return true;
  return false;
}

// True for an empty list as well, so true does not prove that a pixel shader exists;
// GetPixelShaderPresentAny does.
bool NiD3DShader::GetPixelShaderPresentAll() const {
  for (NiD3DShaderPass* pass : m_kPasses)
    if (pass && !pass->GetPixelShader()) return false;
  return true;
}

bool NiD3DShader::GetPixelShaderPresentAny() const {
  for (NiD3DShaderPass* pass : m_kPasses)
    if (pass && pass->GetPixelShader()) return true;
  return false;
}
