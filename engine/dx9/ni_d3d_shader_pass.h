#pragma once
// One pass of a shader: the render states it sets for itself and restores
// after, up to one texture unit per stage, and optionally a vertex and a
// pixel program. Passes are recycled through a process-wide pool that grows
// in doubling blocks; a pooled pass whose last reference goes is emptied and
// handed back instead of being deleted.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ni_shader.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_program.h"

class NiD3DRenderStateSet;
class NiD3DTextureUnit;
class NiDX9RenderStateManager;

class NiD3DShaderPass {
 public:
  static constexpr uint32_t STAGE_GROWTH = 4;
  static constexpr uint32_t FIRST_BLOCK = 8;

  NiD3DShaderPass();
  virtual ~NiD3DShaderPass();
  NiD3DShaderPass(const NiD3DShaderPass&) = delete;
  NiD3DShaderPass& operator=(const NiD3DShaderPass&) = delete;

  // A pass from the pool with one reference, marked pooled (the pool is
  // made on first use when the library start-up has not made it).
  static NiD3DShaderPass* CreateNewPass();
  static void CreatePool();
  // Blocks go only once every pass is back; a pass still out keeps them
  // until it returns.
  static void DestroyPool();
  static uint32_t GetPoolFreeCount();
  static uint32_t GetPoolBlockCount();
  static uint32_t GetPoolNextBlockSize();

  void IncRefCount() { ++m_uiRefCount; }
  // The last reference deletes a pass made outside the pool and empties a
  // pooled one back into the pool.
  void DecRefCount();
  uint32_t GetRefCount() const { return m_uiRefCount; }
  bool IsPooled() const { return m_bPooled; }

  // 1 for an index at or past the sampler count (nothing changes), else 0.
  uint32_t SetStage(uint32_t index, NiD3DTextureUnit* stage);
  NiD3DTextureUnit* GetStage(uint32_t index) const {
    return index < m_kStages.size() ? m_kStages[index] : nullptr;
  }
  uint32_t GetStageCount() const { return m_uiStageCount; }
  uint32_t GetStagesSet() const { return m_uiStagesSet; }
  uint32_t GetTexturedStageCount() const { return m_uiTexturedStages; }
  uint32_t GetStageCapacity() const { return uint32_t(m_kStages.size()); }
  bool CanAddStages(uint32_t extraStages, uint32_t extraTextures) const;

  // The pass owns its list; a new one replaces (and frees) the old.
  NiD3DRenderStateSet* GetRenderStateList() const { return m_pkRenderStateList; }
  void SetRenderStateList(NiD3DRenderStateSet* list);
  // The list, made from the pool when the pass has none yet.
  NiD3DRenderStateSet* GetOrCreateRenderStateList();

  NiD3DPixelShader* GetPixelShader() const { return m_spPixelShader; }
  void SetPixelShader(NiD3DPixelShader* program) { m_spPixelShader = program; }
  NiD3DVertexShader* GetVertexShader() const { return m_spVertexShader; }
  void SetVertexShader(NiD3DVertexShader* program) { m_spVertexShader = program; }
  void SetPixelShaderProgram(const char* file, const char* entry, const char* target);
  void SetVertexShaderProgram(const char* file, const char* entry, const char* target);
  const std::string& GetPixelShaderProgramFile() const { return m_kPixelFile; }
  const std::string& GetVertexShaderProgramFile() const { return m_kVertexFile; }
  const std::string& GetPixelShaderProgramEntry() const { return m_kPixelEntry; }
  const std::string& GetVertexShaderProgramEntry() const { return m_kVertexEntry; }
  const std::string& GetPixelShaderProgramTarget() const { return m_kPixelTarget; }
  const std::string& GetVertexShaderProgramTarget() const { return m_kVertexTarget; }
  // The constants each program reads, set before every draw of the pass.
  NiD3DShaderConstantMap* GetVertexConstantMap() const { return m_spVertexConstantMap; }
  void SetVertexConstantMap(NiD3DShaderConstantMap* map) { m_spVertexConstantMap = map; }
  NiD3DShaderConstantMap* GetPixelConstantMap() const { return m_spPixelConstantMap; }
  void SetPixelConstantMap(NiD3DShaderConstantMap* map) { m_spPixelConstantMap = map; }
  bool GetSoftwareVertexProcessing() const { return m_bSoftwareVP; }
  void SetSoftwareVertexProcessing(bool on) { m_bSoftwareVP = on; }

  // Programs and their constants before the draw: 0.
  virtual uint32_t SetupShaderPrograms(const NiShader::DrawContext& context);
  // States and stages onto the device; the last stage's result (0 if none).
  virtual uint32_t SetupRenderingPass(const NiShader::DrawContext& context);
  // The pass's saved states back after the draw: 0.
  virtual uint32_t PostProcessRenderingPass();

 private:
  static NiDX9RenderStateManager* Cache();
  // Programs, lists, names and stages go; counts and flags are zeroed.
  void Empty();

  uint32_t m_uiStageCount = 0;
  uint32_t m_uiStagesSet = 0;
  uint32_t m_uiTexturedStages = 0;
  std::vector<NiD3DTextureUnit*> m_kStages;
  NiD3DRenderStateSet* m_pkRenderStateList = nullptr;
  std::string m_kPixelFile, m_kPixelEntry, m_kPixelTarget;
  NiD3DPixelShaderPtr m_spPixelShader;
  std::string m_kVertexFile, m_kVertexEntry, m_kVertexTarget;
  NiD3DVertexShaderPtr m_spVertexShader;
  NiPointer<NiD3DShaderConstantMap> m_spVertexConstantMap;
  NiPointer<NiD3DShaderConstantMap> m_spPixelConstantMap;
  bool m_bSoftwareVP = false;
  bool m_bPooled = false;
  uint32_t m_uiRefCount = 0;
};
