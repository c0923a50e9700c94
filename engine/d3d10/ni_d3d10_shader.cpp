/*
 * Runs the steps that draw one shape with a multi-pass shader. FirstPass selects the pass that the
 * setup steps work on, and NextPass closes it and moves on, so the current pass and its index are
 * state shared by nearly every method here. Work that does not change between passes, such as bone
 * matrices, the model transform and vertex packing, is done at pass 0 only. Programs, constants
 * and the input layout are set again for each pass.
 */
#include "engine/d3d10/ni_d3d10_shader.h"

#include "engine/core/ni_camera.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_transform.h"
#include "engine/d3d10/ni_d3d10_device_state.h"
#include "engine/d3d10/ni_d3d10_geometry_data.h"
#include "engine/d3d10/ni_d3d10_geometry_packer.h"
#include "engine/d3d10/ni_d3d10_render_state_manager.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_vertex_packing.h"
#include "engine/dx9/ni_d3d_shader_library.h"

NiClassRecord NiD3D10ShaderInterface::ms_RTTI("NiD3D10ShaderInterface", &NiShader::ms_RTTI);
NiClassRecord NiD3D10Shader::ms_RTTI("NiD3D10Shader", &NiD3D10ShaderInterface::ms_RTTI);

NiD3D10ShaderInterface::NiD3D10ShaderInterface() = default;
NiD3D10ShaderInterface::~NiD3D10ShaderInterface() { m_spDeclaration = nullptr; }

NiD3D10Shader::NiD3D10Shader() = default;

// The current pass is a borrowed pointer into the pass list, so it is cleared before the list lets
// its references go.
NiD3D10Shader::~NiD3D10Shader() {
  for (auto& maps : m_akMaps) maps.clear();
  m_pkCurrentPass = nullptr;
  m_kPasses.clear();
  m_spRenderStateGroup = nullptr;
}

// Only stores the settings; SetupTransformations hands them to UpdateBoneMatrices at the next
// first pass.
void NiD3D10Shader::SetBoneParameters(bool transpose, uint32_t rows, bool worldSpace) {
  m_bBoneTranspose = transpose;
  m_uiBoneRows = rows;
  m_bBoneWorldSpace = worldSpace;
}

void NiD3D10Shader::AddConstantMap(uint32_t programType, NiD3D10ShaderConstantMap* map) {
  // A stage number above 2 or a null map is dropped without a report. An accepted map is held by a
  // smart pointer.
  if (programType < 3 && map) m_akMaps[programType].emplace_back(map);
}

NiD3D10ShaderPass::DrawArgs NiD3D10Shader::ArgsOf(const DrawContext& c, uint32_t pass) {
  NiD3D10ShaderPass::DrawArgs args;
  args.geometry = c.m_pkGeometry;
  args.skin = c.m_pkSkin;
  // The context carries the partition untyped, so whoever fills it must store exactly this type;
  // the cast checks nothing.
  args.partition = static_cast<const NiD3DShaderConstantMap::Partition*>(c.m_pvPartition);
  args.bufferData = c.m_pvBufferData;
  args.properties = c.m_pkProperties;
  args.effects = c.m_pkEffects;
  args.world = c.m_pkWorld;
  args.bound = c.m_pkWorldBound;
  args.pass = pass;
  return args;
}

uint32_t NiD3D10Shader::PreProcessPipeline(const DrawContext& context) {
  // After ReleaseDeviceObjects this stays false until the shader is initialized or recreated, and
  // the caller gets the skip value instead of a state change.
  if (!IsInitialized()) return PIPELINE_SKIP;
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  NiD3D10RenderStateManager* states = renderer ? renderer->GetRenderStateManager() : nullptr;
  if (states) {
    // Property states go first and the shader's own group second, so the group has the last word
    // where both set the same state.
    if (m_bUsesPropertyState) states->ApplyProperties(context.m_pkProperties);
    if (m_spRenderStateGroup) states->ApplyRenderStateGroup(m_spRenderStateGroup);
  }
  return 0;
}

uint32_t NiD3D10Shader::SetupRenderingPass(const DrawContext& context) {
  return m_pkCurrentPass ? m_pkCurrentPass->ApplyRenderState(ArgsOf(context, m_uiCurrentPass)) : 0;
}

// Returns the number of passes, 0 for a shader without any; the current pass is then null and the
// later steps check for that.
uint32_t NiD3D10Shader::FirstPass() {
  m_uiCurrentPass = 0;
  m_pkCurrentPass = m_kPasses.empty() ? nullptr : m_kPasses[0].Get();
  return uint32_t(m_kPasses.size());
}

uint32_t NiD3D10Shader::NextPass() {
  // The finished pass gets its PostRender with its own index, so this must come before the
  // increment.
  if (m_pkCurrentPass) m_pkCurrentPass->PostRender(m_uiCurrentPass);
  ++m_uiCurrentPass;
  if (m_uiCurrentPass < m_kPasses.size()) {
    m_pkCurrentPass = m_kPasses[m_uiCurrentPass];
    // Counts the passes left, the new current one included: with three passes FirstPass returns 3
    // and the NextPass calls return 2, 1 and 0.
    return uint32_t(m_kPasses.size()) - m_uiCurrentPass;
  }
  m_pkCurrentPass = nullptr;
  return 0;
}

uint32_t NiD3D10Shader::SetupTransformations(const DrawContext& context) {
  if (m_uiCurrentPass != 0) return 0;
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  // Bones are updated only for a skinned shape drawn by partition, and before the model transform
  // is set.
  if (context.m_pvPartition && context.m_pkSkin && context.m_pkWorld)
    UpdateBoneMatrices(context.m_pkSkin, *context.m_pkWorld, m_bBoneTranspose, m_uiBoneRows,
                       m_bBoneWorldSpace);
  if (renderer && context.m_pkWorld) renderer->SetModelTransform(*context.m_pkWorld);
  return 0;
}

uint32_t NiD3D10Shader::SetupShaderPrograms(const DrawContext& context) {
  if (!m_pkCurrentPass) return 0;
  // Each pass starts the shape's attribute data from the beginning again, because the map updates
  // below read from that same extra data.
  if (const char* name = NiD3D10ShaderConstantMapSCMDataName())
    if (auto* scm = NiDynamicCast<NiSCMExtraData>(
            NiD3DShaderConstantMap::FindExtraData(context.m_pkGeometry, name)))
      scm->Rewind();
  const NiD3D10ShaderPass::DrawArgs args = ArgsOf(context, m_uiCurrentPass);
  m_pkCurrentPass->ApplyShaders(args);
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  NiD3D10ConstantBufferBindings* bindings =
      renderer ? renderer->GetConstantBufferBindings() : nullptr;
  // The order must match the stage numbers of m_akMaps: 0 vertex, 1 pixel, 2 geometry.
  NiD3D10ShaderProgram* programs[3] = {m_pkCurrentPass->GetVertexShader(),
                                       m_pkCurrentPass->GetPixelShader(),
                                       m_pkCurrentPass->GetGeometryShader()};
  uint32_t result = 0;
  for (uint32_t stage = 0; stage < 3; ++stage) {
    // Maps of a stage without a program in this pass are neither updated nor bound.
    if (!programs[stage]) continue;
    for (NiD3D10ShaderConstantMapPtr& map : m_akMaps[stage]) {
      // The update comes before the buffer is fetched, since the first update may be what creates
      // it.
      result |= map->UpdateBuffer(args);
      NiD3D10ConstantBuffer* cb = map->GetConstantBuffer();
      if (bindings && cb)
        bindings->SetConstantBuffer(
            programs[stage], cb->GetDataStream(), cb->GetSlotIndex(),
            map->GetBufferName().Exists() ? map->GetBufferName().c_str() : nullptr);
    }
  }
  // The pass's own constant buffers follow the shader-wide ones, and the results of both are
  // merged bit by bit.
  return m_pkCurrentPass->ApplyConstantBuffers(args) | result;
}

// Shared body of the three prepare calls; kind 2 packs particles, 3 packs lines and any other
// value packs a triangle shape.
void* NiD3D10Shader::PrepareWith(const DrawContext& context, uint32_t kind) {
  auto* data = static_cast<NiD3D10GeometryData*>(context.m_pvBufferData);
  NiGeometry* geometry = context.m_pkGeometry;
  NiGeometryData* model = geometry ? geometry->GetModelData() : nullptr;
  // Without buffer data or model data nothing can be packed, so the pointer goes back as it came,
  // possibly null.
  if (!data || !model) return data;
  NiD3D10ShaderDeclaration* declaration =
      NiD3D10Renderer::EnsureShaderDeclaration(*geometry, *data, kind == 2);
  // The shader's own declaration is the fallback when the renderer yields none for this shape.
  if (!declaration) declaration = dynamic_cast<NiD3D10ShaderDeclaration*>(GetShaderDeclaration());
  // Later passes reuse the vertices packed at pass 0.
  if (declaration && m_uiCurrentPass == 0) {
    if (kind == 2) {
      NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
      NiPoint3 location, dir, up, right;
      NiFrustum frustum;
      NiRect port;
      if (renderer) renderer->Do_GetCameraData(location, dir, up, right, frustum, port);
      const NiMatrix3& rotate = geometry->GetWorldTransform().m_Rotate;
      NiD3D10PackParticlesData(*data, *model, *declaration, rotate * right, rotate * up, false);
    } else if (kind == 3) {
      NiD3D10PackLinesData(*data, *model, *declaration, false);
    } else {
      NiD3D10PackTriShapeData(*data, *model, context.m_pkSkin, *declaration, false);
    }
  }
  // Direct3D 10 matches an input layout against a vertex shader's signature, so the layout is
  // selected in every pass, even when packing was skipped.
  if (NiD3D10VertexShader* vs = m_pkCurrentPass ? m_pkCurrentPass->GetVertexShader() : nullptr)
    data->SelectInputLayout(vs->GetInputSignature().data(), vs->GetInputSignature().size());
  return data;
}

void* NiD3D10Shader::PrepareGeometryForRendering(const DrawContext& context) {
  return PrepareWith(context, 0);
}
void* NiD3D10Shader::PreparePointGeometry(const DrawContext& context) {
  return PrepareWith(context, 2);
}
void* NiD3D10Shader::PrepareLineGeometry(const DrawContext& context) {
  return PrepareWith(context, 3);
}

void NiD3D10Shader::ReleaseDeviceObjects() {
  for (NiD3D10ShaderPassPtr& pass : m_kPasses) {
    if (!pass) continue;
    if (NiD3D10ShaderProgram* p = pass->GetVertexShader()) p->ReleaseShader();
    if (NiD3D10ShaderProgram* p = pass->GetGeometryShader()) p->ReleaseShader();
    if (NiD3D10ShaderProgram* p = pass->GetPixelShader()) p->ReleaseShader();
  }
  // Clearing the flag makes PreProcessPipeline skip this shader while its programs are released.
  // The passes themselves stay in place for RecreateDeviceObjects.
  m_bInitialized = false;
}

void NiD3D10Shader::RecreateDeviceObjects() {
  // Without a renderer the flag is left as it was, so a released shader goes on being skipped.
  if (!NiD3D10Renderer::GetRenderer()) return;
  for (NiD3D10ShaderPassPtr& pass : m_kPasses) {
    if (!pass) continue;
    if (NiD3D10ShaderProgram* p = pass->GetVertexShader()) p->RecreateShader();
    if (NiD3D10ShaderProgram* p = pass->GetGeometryShader()) p->RecreateShader();
    if (NiD3D10ShaderProgram* p = pass->GetPixelShader()) p->RecreateShader();
  }
  m_bInitialized = true;
}
