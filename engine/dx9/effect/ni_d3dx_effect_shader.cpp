/*
 * Draws geometry through the passes of one effect technique. Loading takes the effect from the
 * technique's file, finds the handle for the chosen implementation and builds a vertex declaration
 * from what its passes read. In a draw, PreProcessPipeline selects the technique and FirstPass
 * begins the effect; each pass then needs SetupTransformations, SetupShaderPrograms and PostRender
 * in that order, until NextPass ends the effect. Parameters go in before SetupShaderPrograms
 * because beginning the pass is what sends them. A lost device drops the effect, and a later load
 * fetches it again.
 */
#include "engine/dx9/effect/ni_d3dx_effect_shader.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_time_sync_controller.h"
#include "engine/dx9/effect/ni_d3dx_effect_file.h"
#include "engine/dx9/effect/ni_d3dx_effect_state_manager.h"
#include "engine/dx9/ni_d3d_shader_library.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"

NiClassRecord NiD3DXEffectShader::ms_RTTI("NiD3DXEffectShader", &NiD3DShader::ms_RTTI);
bool NiD3DXEffectShader::ms_bCullMode = true;
// Goes up only when BeginPass succeeds, so failed passes are not counted.
uint64_t NiD3DXEffectShader::ms_uiPassesDrawn = 0;

namespace {
// Begin without saving device, shader or sampler state.
constexpr uint32_t kBeginFlags = 7;
// Dynamic effect missing: defaults used, nothing to report.
constexpr uint32_t kDefaultsUsed = 96;
// A name's c_str() can be null, which a %s in the messages must not receive, so null becomes an
// empty string.
const char* NameOf(const NiD3DXEffectShader* s) {
  return s->GetName().c_str() ? s->GetName().c_str() : "";
}
}  // namespace

NiD3DXEffectShader::NiD3DXEffectShader() {
  // The effect's passes are its own; the base pass array stays empty.
  ReleasePasses();
}

NiD3DXEffectShader::~NiD3DXEffectShader() = default;

bool NiD3DXEffectShader::Initialize() {
  if (m_bInitialized) return true;
  if (!NiD3DShader::Initialize()) return false;
  // Cleared again after the base call: this shader counts as initialised only once it has both an
  // effect and a technique handle, and an unnamed shader stays uninitialised.
  m_bInitialized = false;
  if (GetName().c_str() && GetName().c_str()[0]) {
    LoadEffect();
    m_bInitialized = m_pkEffect && m_uiTechniqueHandle;
  }
  return m_bInitialized;
}

bool NiD3DXEffectShader::SetupGeometry(NiGeometry* geometry) {
  if (!geometry) return false;
  if (m_pkTechnique && m_pkTechnique->UsesTime()) {
    auto* controller = new NiTimeSyncController;
    controller->SetTarget(geometry);
    // The geometry and its ancestors are updated selectively for it.
    for (NiAVObject* o = geometry; o; o = o->GetParent())
      o->SetFlags(uint16_t(o->GetFlags() | NiAVObject::SELECTIVE_UPDATE));
  }
  // Tried again here in case no declaration could be built earlier; it does nothing when one
  // exists, and it comes before the base set-up so that the base finds it in place.
  BuildDeclaration();
  return NiD3DShader::SetupGeometry(geometry);
}

// The effect belongs to the file and is only borrowed here, so the file loads it just when it
// holds none. Each early return leaves the members as they were.
void NiD3DXEffectShader::LoadEffect() {
  if (!m_pkTechnique || !m_pkTechnique->GetFile()) return;
  NiD3DXEffectFile* file = m_pkTechnique->GetFile();
  if (!file->GetEffect()) file->LoadEffect(m_pkD3DRenderer);
  if (!file->GetEffect()) return;
  m_pkEffect = file->GetEffect();
  // Zeroed first, so a missing technique set or implementation leaves 0, which the other methods
  // read as not loaded.
  m_uiTechniqueHandle = 0;
  if (NiD3DXEffectTechniqueSet* set = file->FindTechniqueSet(m_pkTechnique->GetShaderName()))
    if (NiD3DXEffectTechnique* t = set->GetTechniqueAt(m_uiImplementation))
      m_uiTechniqueHandle = t->GetTechniqueHandle();
  BuildDeclaration();
}

void NiD3DXEffectShader::BuildDeclaration() {
  // An existing declaration is kept until DropEffect clears it, which makes repeated calls cheap.
  if (m_spShaderDecl || !m_pkEffect || !m_uiTechniqueHandle || !m_pkD3DRenderer) return;
  plat::fx::TechniqueDesc technique;
  if (!m_pkEffect->GetTechniqueDesc(m_uiTechniqueHandle, &technique)) return;
  // Every pass's vertex inputs, each usage and index once.
  std::vector<plat::fx::Semantic> inputs;
  plat::fx::PassDesc pass;
  for (uint32_t i = 0; i < technique.passes; ++i) {
    if (!m_pkEffect->GetPassDesc(m_pkEffect->GetPass(m_uiTechniqueHandle, i), &pass)) continue;
    for (const plat::fx::Semantic& s : pass.vertexInputs)
      if (std::find(inputs.begin(), inputs.end(), s) == inputs.end()) inputs.push_back(s);
  }
  if (inputs.empty()) return;
  // The position in this table is the usage number handed to MapSemanticToRegister, in Direct3D
  // 9's declaration usage order, so entries must not be moved: TEXCOORD, for example, is 5.
  static const char* const kUsages[] = {
      "POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
      "BINORMAL", "TESSFACTOR",  "POSITIONT",    "COLOR",  "FOG",   "DEPTH",    "SAMPLE"};
  NiShaderDeclaration* declaration =
      m_pkD3DRenderer->CreateShaderDeclaration(uint32_t(inputs.size()), 1);
  if (!declaration) return;
  // Advances only when an entry is accepted, which keeps entries packed: if the second of three
  // inputs cannot be mapped, the other two take entries 0 and 1.
  uint32_t next = 0;
  for (const plat::fx::Semantic& s : inputs) {
    uint32_t usage = 0;
    while (usage < std::size(kUsages) && s.usage != kUsages[usage]) ++usage;
    uint32_t reg = 0, type = 0, usageOut = 0;
    if (usage < std::size(kUsages) &&
        NiDX9ShaderDeclaration::MapSemanticToRegister(usage, s.index, reg, type, usageOut) &&
        declaration->SetEntry(next, reg, type, 0))
      ++next;
  }
  if (auto* d3d = NiDynamicCast<NiDX9ShaderDeclaration>(declaration))
    d3d->SetSoftwareVertexProcessing(m_bSoftwareVP);
  SetShaderDecl(declaration);
}

uint32_t NiD3DXEffectShader::PreProcessPipeline(const DrawContext& context) {
  const uint32_t result = NiD3DShader::PreProcessPipeline(context);
  if (ms_bCullMode && m_pkRenderState) {
    // Indexed by twice the stencil draw mode, plus one when left and right are swapped. The values
    // are Direct3D's cull modes: 1 none, 2 clockwise, 3 counter-clockwise. Mode 2 with a swap
    // gives index 5, so 3; mode 3 culls nothing either way. Without a stencil property mode 0 is
    // used.
    static const uint32_t kCull[8] = {3, 2, 3, 2, 2, 3, 1, 1};
    uint32_t mode = 0;
    if (context.m_pkProperties)
      if (const auto* stencil =
              static_cast<const NiStencilProperty*>((*context.m_pkProperties)[NiProperty::STENCIL]))
        mode = stencil->GetDrawMode();
    const uint32_t index = 2 * mode + (m_pkRenderState->GetLeftRightSwap() ? 1 : 0);
    m_pkRenderState->SetRenderState(d3drs::CULLMODE, kCull[index & 7]);
  }
  // Loads on demand, for instance when the effect was dropped and nothing has fetched it since.
  if (!m_pkEffect || !m_uiTechniqueHandle) LoadEffect();
  if (!m_pkEffect || !m_uiTechniqueHandle) {
    NiD3DXEffectMessage("NiD3DXEffectShader::PreProcessPipeline - %s - Effect failed to load\n",
                        NameOf(this));
    return result;
  }
  // Has to come before FirstPass, since Begin runs whichever technique is selected on the effect.
  m_pkEffect->SetTechnique(m_uiTechniqueHandle);
  return result;
}

// Prepares transforms and then hands every technique parameter its value for this geometry. A
// parameter that fails is reported and the rest are still set; the returned result comes from the
// base class alone, or is 0 for a pass with a vertex shader.
uint32_t NiD3DXEffectShader::SetupTransformations(const DrawContext& context) {
  uint32_t result = 0;
  if (m_pkRenderState) m_pkRenderState->SetSoftwareVertexProcessing(m_bSoftwareVP);
  const bool vertex = m_pkTechnique && m_pkTechnique->PassHasVertexShader(m_uiCurrentPass);
  const auto* partition = static_cast<const NiSkinPartition::Partition*>(context.m_pvPartition);
  if (vertex) {
    // The bone palette is computed on the first pass only, so later passes of the same partition
    // rely on that result.
    if (partition && m_uiCurrentPass == 0 && m_pkD3DRenderer && context.m_pkWorld)
      m_pkD3DRenderer->ComputeBonePalette(context.m_pkSkin, *context.m_pkWorld, false, m_uiBoneRows,
                                          m_uiWorldSpaceBones == 0);
    if (m_pkRenderState)
      m_pkRenderState->SetRenderState(
          d3drs::VERTEXBLEND,
          m_pkRenderState->GetVertexBlend(partition ? partition->m_usBonesPerVertex : 0));
    // A pass without a vertex shader takes the else branch instead, leaving transforms to the base
    // class.
    if (m_pkD3DRenderer && context.m_pkWorld)
      m_pkD3DRenderer->ApplyWorldTransform(*context.m_pkWorld, false);
  } else {
    result = NiD3DShader::SetupTransformations(context);
  }
  if (!m_pkEffect || !m_pkTechnique) return result;
  NiD3DShaderConstantMap::DrawArgs args;
  args.geometry = context.m_pkGeometry;
  args.skin = context.m_pkSkin;
  args.partition = partition;
  args.bufferData = context.m_pvBufferData;
  args.properties = context.m_pkProperties;
  args.effects = context.m_pkEffects;
  args.world = context.m_pkWorld;
  args.bound = context.m_pkWorldBound;
  args.pass = m_uiCurrentPass;
  for (NiD3DXEffectParameter* p : m_pkTechnique->GetParameters()) {
    const uint32_t r = p->SetParameter(m_pkEffect, args, vertex);
    if (r != 0 && r != kDefaultsUsed)
      NiD3DXEffectMessageLater(
          "NiD3DXEffectShader::SetupTransformations - %s - Parameter %s failed to be set on "
          "geometry with name \"%s\"\n",
          NameOf(this), p->GetName().c_str() ? p->GetName().c_str() : "",
          context.m_pkGeometry && context.m_pkGeometry->GetName().c_str()
              ? context.m_pkGeometry->GetName().c_str()
              : "");
  }
  return result;
}

uint32_t NiD3DXEffectShader::SetupShaderPrograms(const DrawContext& context) {
  NiD3DXEffectStateManager* manager =
      NiD3DXEffectStateManager::GetEffectStateManager(m_pkD3DRenderer);
  // Reset before BeginPass, whose texture calls raise it again, so that the value read below
  // describes this pass alone.
  if (manager) manager->SetHighestTextureStage(-1);
  if (m_pkEffect) {
    // A pass that begins sets every parameter: committing them again at once
    // would write the same registers with the same values.
    if (m_pkEffect->BeginPass(m_uiCurrentPass)) {
      ++ms_uiPassesDrawn;
    } else {
      NiD3DXEffectMessage(
          "NiD3DXEffectShader::SetupShaderPrograms - %s - ID3DXEffect::BeginPass "
          "failed\n",
          NameOf(this));
      if (!m_pkEffect->CommitChanges())
        NiD3DXEffectMessage(
            "NiD3DXEffectShader::SetupShaderPrograms - %s - "
            "ID3DXEffect::CommitChanges failed\n",
            NameOf(this));
    }
  }
  // Textures left above what the effect set would be sampled by its pass.
  if (manager && m_pkRenderState && m_pkD3DDevice) {
    const uint32_t stages = std::min<uint32_t>(m_pkD3DDevice->GetCaps().maxSimultaneousTextures,
                                               NiDX9RenderStateManager::MAX_STAGES);
    // Starts one above the highest stage set: with 2 as the highest and 8 stages, 3 to 7 are
    // cleared. If the effect set no texture, -1 + 1 starts the loop at 0 and all stages are
    // cleared.
    for (uint32_t s = uint32_t(manager->GetHighestTextureStage() + 1); s < stages; ++s)
      if (m_pkRenderState->GetTexture(s)) m_pkRenderState->SetTexture(s, 0);
  }
  return NiD3DShader::SetupShaderPrograms(context);
}

// Closes the pass SetupShaderPrograms began; this must happen before the next pass begins or the
// effect ends.
uint32_t NiD3DXEffectShader::PostRender(const DrawContext&) {
  if (m_pkEffect && !m_pkEffect->EndPass())
    NiD3DXEffectMessage("NiD3DXEffectShader::PostRender - %s - ID3DXEffect::EndPass failed\n",
                        NameOf(this));
  return 0;
}

// Returns the number of passes, 0 meaning there is nothing to draw. In that case the effect is
// ended here, as no pass follows for NextPass to finish.
uint32_t NiD3DXEffectShader::FirstPass() {
  m_uiPassCount = 0;
  if (m_pkEffect && !m_pkEffect->Begin(&m_uiPassCount, kBeginFlags))
    NiD3DXEffectMessage("NiD3DXEffectShader::FirstPass - %s - ID3DXEffect::Begin failed\n",
                        NameOf(this));
  m_uiCurrentPass = 0;
  if (m_uiPassCount == 0 && m_pkEffect) m_pkEffect->End();
  return m_uiPassCount;
}

// Returns how many passes remain, counting the one just entered. With three passes, FirstPass
// gives 3 and NextPass then gives 2, 1 and 0; the call that returns 0 also ends the effect.
uint32_t NiD3DXEffectShader::NextPass() {
  ++m_uiCurrentPass;
  if (m_uiCurrentPass >= m_uiPassCount) {
    m_uiCurrentPass = m_uiPassCount;
    if (m_pkEffect) m_pkEffect->End();
    return 0;
  }
  return m_uiPassCount - m_uiCurrentPass;
}

void NiD3DXEffectShader::OnDeviceLost() { HandleLostDevice(); }
void NiD3DXEffectShader::OnDeviceReset() { HandleResetDevice(); }

void NiD3DXEffectShader::HandleLostDevice() {
  // The file frees the effect itself; DropEffect then clears the pointer and handle that would
  // otherwise refer to it.
  if (m_pkTechnique && m_pkTechnique->GetFile()) m_pkTechnique->GetFile()->ReleaseEffect();
  DropEffect();
}

// Keeps the technique pointer, which LoadEffect needs to find the effect again. Clearing the
// declaration lets BuildDeclaration make a new one from the reloaded effect.
void NiD3DXEffectShader::DropEffect() {
  m_pkEffect = nullptr;
  m_uiTechniqueHandle = 0;
  m_spShaderDecl = nullptr;
  m_bInitialized = false;
}

// Stops at the first pass that settles the answer: one lacking the program for all, one having it
// for any. With programs in pass 0 but not pass 1, all is false and any is true. With no passes,
// all is true and any is false; without a technique both are false.
bool NiD3DXEffectShader::PassQuery(bool vertex, bool all) const {
  if (!m_pkTechnique) return false;
  const uint32_t n = m_pkTechnique->GetPassCapacity();
  for (uint32_t i = 0; i < n; ++i) {
    const bool has =
        vertex ? m_pkTechnique->PassHasVertexShader(i) : m_pkTechnique->PassHasPixelShader(i);
    if (all && !has) return false;
    if (!all && has) return true;
  }
  return all;
}

bool NiD3DXEffectShader::GetVertexShaderPresentAll() const { return PassQuery(true, true); }
bool NiD3DXEffectShader::GetVertexShaderPresentAny() const { return PassQuery(true, false); }
bool NiD3DXEffectShader::GetPixelShaderPresentAll() const { return PassQuery(false, true); }
bool NiD3DXEffectShader::GetPixelShaderPresentAny() const { return PassQuery(false, false); }
