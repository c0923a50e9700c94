/*
 * Prepares the device for one pass of a shader and recycles pass objects through a shared pool.
 * The pool hands out a pass with one reference, and the last DecRefCount empties it and puts it
 * back; the lock guards the pool, not a pass's own fields or reference count. Around a draw,
 * SetupRenderingPass applies render states and texture units, SetupShaderPrograms uploads
 * constants and binds programs, and PostProcessRenderingPass restores the render states.
 */
#include "engine/dx9/ni_d3d_shader_pass.h"

#include <mutex>

#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_index_buffer_manager.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"

namespace {

constexpr uint32_t kProjected = 256;

struct PassBlock {
  NiD3DShaderPass* passes = nullptr;
  uint32_t length = 0;
  PassBlock* next = nullptr;
};

// The blocks own the memory and the free list only points into them, so a pooled pass is not
// deleted by itself. When the list is as long as the allocated count, no pass is out and the
// blocks can go.
struct PassPool {
  std::vector<NiD3DShaderPass*> free;
  PassBlock* blocks = nullptr;
  uint32_t nextBlockSize = NiD3DShaderPass::FIRST_BLOCK;
  uint32_t allocated = 0;
  // Shutdown asked while passes were out: the last one back frees it all.
  bool closing = false;
};

std::recursive_mutex g_kPoolLock;
PassPool* g_pkPool = nullptr;

// The caller must hold the lock and know that every pass is back, because delete[] destroys all
// the passes of a block.
void FreePool() {
  for (PassBlock* b = g_pkPool->blocks; b;) {
    PassBlock* next = b->next;
    delete[] b->passes;
    delete b;
    b = next;
  }
  delete g_pkPool;
  g_pkPool = nullptr;
}

}  // namespace

// ---- the pool --------------------------------------------------------------

void NiD3DShaderPass::CreatePool() {
  std::lock_guard<std::recursive_mutex> hold(g_kPoolLock);
  if (!g_pkPool) g_pkPool = new PassPool;
  // Asking for the pool again cancels a shutdown that was waiting for passes to return.
  g_pkPool->closing = false;
}

void NiD3DShaderPass::DestroyPool() {
  std::lock_guard<std::recursive_mutex> hold(g_kPoolLock);
  if (!g_pkPool) return;
  if (g_pkPool->free.size() == g_pkPool->allocated)
    FreePool();
  else
    g_pkPool->closing = true;
}

uint32_t NiD3DShaderPass::GetPoolFreeCount() {
  std::lock_guard<std::recursive_mutex> hold(g_kPoolLock);
  return g_pkPool ? uint32_t(g_pkPool->free.size()) : 0;
}

uint32_t NiD3DShaderPass::GetPoolBlockCount() {
  std::lock_guard<std::recursive_mutex> hold(g_kPoolLock);
  uint32_t n = 0;
  for (const PassBlock* b = g_pkPool ? g_pkPool->blocks : nullptr; b; b = b->next) ++n;
  return n;
}

uint32_t NiD3DShaderPass::GetPoolNextBlockSize() {
  std::lock_guard<std::recursive_mutex> hold(g_kPoolLock);
  return g_pkPool ? g_pkPool->nextBlockSize : FIRST_BLOCK;
}

NiD3DShaderPass* NiD3DShaderPass::CreateNewPass() {
  NiD3DShaderPass* pass;
  {
    std::lock_guard<std::recursive_mutex> hold(g_kPoolLock);
    if (!g_pkPool) g_pkPool = new PassPool;
    PassPool& pool = *g_pkPool;
    // An empty free list adds a block of 8 passes, then 16, then 32, which makes 56 in all. Blocks
    // are added and not resized, so pointers to passes already handed out stay valid.
    if (pool.free.empty()) {
      auto* block = new PassBlock;
      block->length = pool.nextBlockSize;
      block->passes = new NiD3DShaderPass[block->length];
      for (uint32_t i = 0; i < block->length; ++i) pool.free.push_back(&block->passes[i]);
      block->next = pool.blocks;
      pool.blocks = block;
      pool.allocated += block->length;
      pool.nextBlockSize *= 2;
    }
    pass = pool.free.front();
    // The last entry fills the place of the first, so no other entry has to move.
    pool.free.front() = pool.free.back();
    pool.free.pop_back();
  }
  pass->IncRefCount();
  pass->m_bPooled = true;
  return pass;
}

void NiD3DShaderPass::DecRefCount() {
  if (m_uiRefCount > 1) {
    --m_uiRefCount;
    return;
  }
  m_uiRefCount = 0;
  if (!m_bPooled) {
    delete this;
    return;
  }
  // Emptied before it is listed, so that another thread cannot be handed the pass with its old
  // contents.
  Empty();
  std::lock_guard<std::recursive_mutex> hold(g_kPoolLock);
  if (!g_pkPool) return;
  std::vector<NiD3DShaderPass*>& free = g_pkPool->free;
  bool listed = false;
  // A pass listed twice could be given to two owners, so the whole free list is searched first.
  for (NiD3DShaderPass* p : free) listed = listed || p == this;
  if (!listed) free.push_back(this);
  // FreePool may destroy this very pass, so no member may be touched after it.
  if (g_pkPool->closing && free.size() == g_pkPool->allocated) FreePool();
}

// ---- one pass --------------------------------------------------------------

NiD3DShaderPass::NiD3DShaderPass()
    : m_kStages(NiDX9RenderStateManager::GetTextureStageCount(), nullptr) {}

NiD3DShaderPass::~NiD3DShaderPass() { Empty(); }

// The pooled mark stays set because the pass still belongs to its block, and the stage array keeps
// the width it has grown to.
void NiD3DShaderPass::Empty() {
  m_spPixelShader = nullptr;
  m_spVertexShader = nullptr;
  m_spPixelConstantMap = nullptr;
  m_spVertexConstantMap = nullptr;
  SetRenderStateList(nullptr);
  m_kPixelFile.clear();
  m_kPixelEntry.clear();
  m_kPixelTarget.clear();
  m_kVertexFile.clear();
  m_kVertexEntry.clear();
  m_kVertexTarget.clear();
  for (NiD3DTextureUnit*& stage : m_kStages) {
    if (stage) stage->RemoveReference();
    stage = nullptr;
  }
  m_uiStageCount = m_uiStagesSet = m_uiTexturedStages = 0;
  m_bSoftwareVP = false;
}

uint32_t NiD3DShaderPass::SetStage(uint32_t index, NiD3DTextureUnit* stage) {
  if (index >= NiDX9RenderStateManager::GetSamplerCount()) return 1;
  // Passes made before the device's stage count was known are narrower:
  // any index past the array grows it.
  if (index >= m_kStages.size()) m_kStages.resize(index + STAGE_GROWTH, nullptr);
  // The new unit gains its reference before the old one loses its own, so setting the same unit
  // again cannot destroy it in between.
  if (stage) stage->AddReference();
  if (m_kStages[index]) m_kStages[index]->RemoveReference();
  m_kStages[index] = stage;
  if (stage) {
    stage->SetStage(index);
    // The count grows only when units arrive in order: with 2 stages, setting index 2 makes it 3,
    // while setting index 4 leaves it at 2. Likewise, only clearing the last counted stage lowers
    // it.
    if (index == m_uiStageCount) m_uiStageCount = index + 1;
    ++m_uiStagesSet;
    if (stage->GetTexture()) ++m_uiTexturedStages;
  } else if (m_uiStageCount != 0 && index + 1 == m_uiStageCount) {
    --m_uiStageCount;
  }
  return 0;
}

bool NiD3DShaderPass::CanAddStages(uint32_t extraStages, uint32_t extraTextures) const {
  const uint32_t stages = NiDX9RenderStateManager::GetTextureStageCount();
  const uint32_t textures = NiDX9RenderStateManager::GetSimultaneousTextureCount();
  return m_uiStageCount + extraStages <= stages && m_uiTexturedStages + extraTextures <= textures &&
         m_uiStageCount + extraTextures <= textures;
}

void NiD3DShaderPass::SetRenderStateList(NiD3DRenderStateSet* list) {
  // Setting the list already held must change nothing, or it would be released while still in use.
  if (list == m_pkRenderStateList) return;
  if (m_pkRenderStateList) NiD3DRenderStateSet::Release(m_pkRenderStateList);
  m_pkRenderStateList = list;
}

NiD3DRenderStateSet* NiD3DShaderPass::GetOrCreateRenderStateList() {
  if (!m_pkRenderStateList) m_pkRenderStateList = NiD3DRenderStateSet::Acquire();
  return m_pkRenderStateList;
}

void NiD3DShaderPass::SetPixelShaderProgram(const char* file, const char* entry,
                                            const char* target) {
  m_kPixelFile = file ? file : "";
  m_kPixelEntry = entry ? entry : "";
  m_kPixelTarget = target ? target : "";
}

void NiD3DShaderPass::SetVertexShaderProgram(const char* file, const char* entry,
                                             const char* target) {
  m_kVertexFile = file ? file : "";
  m_kVertexEntry = entry ? entry : "";
  m_kVertexTarget = target ? target : "";
}

NiDX9RenderStateManager* NiD3DShaderPass::Cache() {
  NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent();
  return renderer ? renderer->GetRenderState() : nullptr;
}

uint32_t NiD3DShaderPass::SetupRenderingPass(const NiShader::DrawContext&) {
  NiDX9RenderStateManager* cache = Cache();
  // A vertex program's own choice of software processing takes the place of the pass's flag.
  if (cache)
    cache->SetSoftwareVertexProcessing(
        m_spVertexShader ? m_spVertexShader->GetSoftwareVertexProcessing() : m_bSoftwareVP);
  if (m_pkRenderStateList) m_pkRenderStateList->Apply();
  uint32_t result = 0, applied = 0;
  // Stops at the first empty slot, so a unit behind a gap is not applied: with units at 0, 1 and
  // 3, stages 0 and 1 are set and disabling starts from 2.
  for (; applied < m_kStages.size() && m_kStages[applied]; ++applied)
    result = m_kStages[applied]->ApplyToDevice() ? 0 : 1;
  if (applied < NiDX9RenderStateManager::GetSamplerCount())
    NiD3DTextureUnit::DisableStagesFrom(applied);
  return result;
}

uint32_t NiD3DShaderPass::SetupShaderPrograms(const NiShader::DrawContext& context) {
  NiDX9RenderStateManager* cache = Cache();
  if (!cache) return 0;
  if (m_spVertexConstantMap || m_spPixelConstantMap) {
    NiD3DShaderConstantMap::DrawArgs args;
    args.geometry = context.m_pkGeometry;
    args.skin = context.m_pkSkin;
    args.partition = static_cast<const NiD3DShaderConstantMap::Partition*>(context.m_pvPartition);
    args.bufferData = context.m_pvBufferData;
    args.properties = context.m_pkProperties;
    args.effects = context.m_pkEffects;
    args.world = context.m_pkWorld;
    args.bound = context.m_pkWorldBound;
    args.pass = context.m_uiPass;
    if (m_spVertexConstantMap && m_spVertexShader)
      m_spVertexConstantMap->SetShaderConstants(m_spVertexShader, args, false);
    if (m_spPixelConstantMap && m_spPixelShader)
      m_spPixelConstantMap->SetShaderConstants(m_spPixelShader, args, false);
  }
  if (m_spPixelShader)
    cache->SetPixelShader(m_spPixelShader->GetShaderHandle());
  else if (cache->GetPixelShader())
    cache->SetPixelShader(0);
  // With a vertex program, each stage reads the coordinate set of its own number, and only the
  // projection bit of its unit's transform flags is kept. The flags start at 0, so a stage without
  // a unit gets no projection. The return comes before the vertex layout is chosen, so this path
  // leaves the layout as it is.
  if (m_spVertexShader) {
    cache->SetVertexShader(m_spVertexShader->GetShaderHandle());
    const uint32_t stages = NiDX9RenderStateManager::GetTextureStageCount();
    for (uint32_t i = 0; i < stages; ++i) {
      uint32_t flags = 0;
      bool saved = false;
      if (NiD3DTextureUnit* stage = GetStage(i))
        stage->GetStateSet()->GetTextureStageState(d3dtss::TEXTURETRANSFORMFLAGS, flags, saved);
      cache->SetTextureStageState(i, d3dtss::TEXCOORDINDEX, i);
      cache->SetTextureStageState(i, d3dtss::TEXTURETRANSFORMFLAGS,
                                  (flags & kProjected) ? kProjected : 0);
    }
    return 0;
  }
  if (cache->GetVertexShader()) cache->SetVertexShader(0);
  // Without a vertex program the layout comes from the geometry's buffer data: a nonzero FVF code
  // is used first, otherwise the declaration.
  const auto* buffer = static_cast<const NiDX9GeometryRendererData*>(context.m_pvBufferData);
  if (buffer) {
    if (buffer->GetFVF())
      cache->SetFVF(buffer->GetFVF());
    else
      cache->SetDeclaration(buffer->GetDeclaration());
  }
  return 0;
}

uint32_t NiD3DShaderPass::PostProcessRenderingPass() {
  if (m_pkRenderStateList) m_pkRenderStateList->Restore();
  return 0;
}
