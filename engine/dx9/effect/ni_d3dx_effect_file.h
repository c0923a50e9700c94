#pragma once
// An effect file: one effect and what the parser made of it, its parameters
// and its techniques grouped into technique sets by shader name. A technique
// set is what the engine knows as one shader: a name and up to one
// technique per implementation number. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_shader_description.h"
#include "engine/dx9/effect/ni_d3dx_effect_parameter.h"
#include "engine/dx9/effect/ni_d3dx_effect_shader.h"
#include "engine/dx9/ni_d3d_shader_library.h"
#include "platform/effect.h"

class NiD3DXEffectFile;
class NiD3DXEffectShader;
class NiDX9Renderer;

class NiD3DXEffectTechnique : public NiRefObject {
 public:
  NiD3DXEffectTechnique() = default;
  ~NiD3DXEffectTechnique() override;

  void Initialize(const NiD3DXEffectTechniqueDesc* desc);
  const std::string& GetName() const { return m_kName; }
  uint32_t GetImplementation() const { return m_uiImplementation; }
  plat::fx::Handle GetTechniqueHandle() const { return m_uiHandle; }
  NiD3DXEffectFile* GetFile() const { return m_pkFile; }
  void SetFile(NiD3DXEffectFile* file) { m_pkFile = file; }
  NiShaderRequirements* GetRequirements() const { return m_spRequirements; }
  const char* GetShaderName() const { return m_spRequirements->GetName(); }

  // Refreshes the handle and, when it changed, the per-pass program flags.
  void Rebind(plat::fx::Effect* effect);
  void ForgetHandle() { m_uiHandle = 0; }
  bool PassHasVertexShader(uint32_t pass) const {
    return pass < m_kVertex.size() && m_kVertex[pass];
  }
  bool PassHasPixelShader(uint32_t pass) const { return pass < m_kPixel.size() && m_kPixel[pass]; }
  uint32_t GetPassCapacity() const { return uint32_t(m_kVertex.size()); }
  // A time mapping among the parameters makes the technique use time.
  void AddParameter(NiD3DXEffectParameter* parameter);
  const std::vector<NiD3DXEffectParameter*>& GetParameters() const { return m_kParameters; }
  bool UsesTime() const { return m_bUsesTime; }
  bool UsesNiRenderState() const { return m_bUsesNiRenderState; }
  bool UsesNiLightState() const { return m_bUsesNiLightState; }
  bool SoftwareVPRequired() const { return m_bSoftwareVPRequired; }
  bool SoftwareVPFallback() const { return m_bSoftwareVPFallback; }
  // The technique's shader, made on the first validation that succeeds;
  // null while it does not validate.
  NiD3DXEffectShader* GetD3DShader(NiDX9Renderer* renderer);
  NiD3DXEffectShader* GetShader() const { return m_spShader; }
  bool ReleaseShader();

 private:
  std::string m_kName;
  uint32_t m_uiImplementation = 0;
  plat::fx::Handle m_uiHandle = 0;
  NiD3DXEffectFile* m_pkFile = nullptr;
  std::vector<NiD3DXEffectParameter*> m_kParameters;
  std::vector<bool> m_kVertex, m_kPixel;
  bool m_bUsesTime = false;
  bool m_bUsesNiRenderState = false;
  bool m_bUsesNiLightState = false;
  bool m_bSoftwareVPRequired = false;
  bool m_bSoftwareVPFallback = false;
  NiPointer<NiShaderRequirements> m_spRequirements;
  NiPointer<NiD3DXEffectShader> m_spShader;
};
using NiD3DXEffectTechniquePtr = NiPointer<NiD3DXEffectTechnique>;

class NiD3DXEffectTechniqueSet : public NiRefObject {
 public:
  explicit NiD3DXEffectTechniqueSet(const char* name) : m_kName(name ? name : "") {}
  const std::string& GetName() const { return m_kName; }
  // Stored at its implementation number; one already there is let go.
  void AddTechnique(NiD3DXEffectTechnique* technique);
  NiD3DXEffectTechnique* GetTechniqueAt(uint32_t implementation) const {
    return implementation < m_kTechniques.size() ? m_kTechniques[implementation].Get() : nullptr;
  }
  uint32_t GetImplementationCount() const { return uint32_t(m_kTechniques.size()); }
  // The implementation's shader, or the best one's (the first that
  // validates, kept) for an implementation the set does not have.
  NiD3DXEffectShader* GetTechnique(NiDX9Renderer* renderer, uint32_t implementation);
  // Built once, with a copy of every attribute description of the file.
  NiShaderDescription* GetShaderDesc(const NiD3DXEffectAttributeList* attributes);

 private:
  std::string m_kName;
  std::vector<NiD3DXEffectTechniquePtr> m_kTechniques;
  NiPointer<NiShaderDescription> m_spDescription;
  NiD3DXEffectTechnique* m_pkBest = nullptr;
};
using NiD3DXEffectTechniqueSetPtr = NiPointer<NiD3DXEffectTechniqueSet>;

class NiD3DXEffectFile {
 public:
  NiD3DXEffectFile() = default;
  ~NiD3DXEffectFile();
  NiD3DXEffectFile(const NiD3DXEffectFile&) = delete;
  NiD3DXEffectFile& operator=(const NiD3DXEffectFile&) = delete;

  void SetName(const char* name) { m_kName = name ? name : ""; }
  const std::string& GetName() const { return m_kName; }
  uint32_t GetLoadState() const { return m_uiLoadState; }
  void SetLoadState(uint32_t state) { m_uiLoadState = state; }
  // Takes the effect: false when it is the current one; otherwise the old
  // one goes, the new one is parsed and, made on a device, bound.
  bool SetEffect(std::unique_ptr<plat::fx::Effect> effect, bool onDevice);
  plat::fx::Effect* GetEffect() const { return m_pkEffect.get(); }
  bool IsDeviceBound() const { return m_bDeviceBound; }
  bool IsParsed() const { return m_bParsed; }
  bool Parse();
  bool Bind();
  void ReleaseEffect();
  // Loaded again through the factory for the renderer, then bound.
  void LoadEffect(NiDX9Renderer* renderer);

  NiD3DXEffectTechniqueSet* FindTechniqueSet(const char* name) const;
  // Every technique of every set: sets by name, techniques by implementation.
  std::vector<NiD3DXEffectTechnique*> GetTechniques() const;
  std::vector<NiD3DXEffectTechniqueSet*> GetTechniqueSets() const;
  const std::vector<std::unique_ptr<NiD3DXEffectParameter>>& GetParameters() const {
    return m_kParameters;
  }
  NiD3DXEffectAttributeList* GetAttributeList() { return &m_kAttributes; }

 private:
  void AddTechnique(NiD3DXEffectTechnique* technique);

  std::string m_kName;
  uint32_t m_uiLoadState = 0;
  std::map<std::string, NiD3DXEffectTechniqueSetPtr> m_kSets;
  std::vector<std::unique_ptr<NiD3DXEffectParameter>> m_kParameters;
  NiD3DXEffectAttributeList m_kAttributes;
  std::unique_ptr<plat::fx::Effect> m_pkEffect;
  bool m_bDeviceBound = false;
  bool m_bParsed = false;
};

// The library of effect files ("NiD3DXEffectShaderLib"): it owns its
// files, maps shader names to technique sets (the last file added wins a
// name) and describes every set, with the version ranges widened over them.
class NiD3DXEffectShaderLibrary : public NiD3DShaderLibrary {
 public:
  NiD3DXEffectShaderLibrary();
  ~NiD3DXEffectShaderLibrary() override;
  // False for null or a name already listed (any case); the caller keeps a
  // refused file.
  bool AddEffectFile(NiD3DXEffectFile* file);
  NiD3DXEffectFile* FindEffectFile(const char* name) const;
  NiD3DXEffectTechniqueSet* FindTechniqueSet(const char* shaderName) const;
  uint32_t GetFileCount() const { return uint32_t(m_kFiles.size()); }
  NiD3DXEffectFile* GetFileAt(uint32_t i) const {
    return i < m_kFiles.size() ? m_kFiles[i] : nullptr;
  }
  NiShader* GetShader(NiRenderer* renderer, const char* name, uint32_t implementation) override;
  bool ReleaseShader(NiShader* shader) override;
  bool ReleaseShader(const char* name, uint32_t implementation) override;
  void SetRenderer(NiDX9Renderer* renderer) override;
  // Vertex (0), pixel (1), user-version (2) and further-word (3) ranges.
  const NiShaderRequirements& GetRanges() const { return m_kRanges; }

 private:
  std::vector<NiD3DXEffectFile*> m_kFiles;
  // The files this library frees: those the effect factory did not list
  // when they were added (the factory frees its own).
  std::vector<NiD3DXEffectFile*> m_kOwnedFiles;
  std::map<std::string, NiD3DXEffectTechniqueSet*> m_kSets;
  NiShaderRequirements m_kRanges;
};
