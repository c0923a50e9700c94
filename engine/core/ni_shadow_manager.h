#pragma once
// The process-wide owner of dynamic shadows: the registered shadow
// techniques, the lights' shadow generators and which of them are active,
// the click generators that turn active generators into render clicks each
// frame, and the pools of shadow maps under one memory budget.
#include <cstdint>
#include <list>
#include <vector>

#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/core/ni_texture.h"

class NiShadowGenerator;
class NiShadowClickGenerator;
class NiMaterial;

// Draws one shadow map's casters; remembers the generator it draws for.
// The needs-rendering mark is the click's pending bit, cleared when it draws.
class NiShadowMap : public NiMemObject {
 public:
  enum : uint16_t {
    TYPE_MASK = 0x000F,
    TYPE_2D = 0,
    TYPE_CUBE = 1,
    FILTER_SHIFT = 8,
    FILTER_MASK = 0x0F00,
    CLAMP_SHIFT = 12,
    CLAMP_MASK = 0x3000,
  };
  static constexpr uint32_t CUBE_FACES = 6;

  uint16_t GetFlags() const { return m_usFlags; }
  void SetFlags(uint16_t flags) { m_usFlags = flags; }
  bool IsCubeMap() const { return (m_usFlags & TYPE_MASK) == TYPE_CUBE; }
  uint32_t GetFilterCode() const { return (m_usFlags & FILTER_MASK) >> FILTER_SHIFT; }
  void SetFilterCode(uint32_t code) {
    m_usFlags = uint16_t((m_usFlags & ~FILTER_MASK) | ((code << FILTER_SHIFT) & FILTER_MASK));
  }
  uint32_t GetClampCode() const { return (m_usFlags & CLAMP_MASK) >> CLAMP_SHIFT; }
  NiTexture* GetTexture() const { return m_spTexture; }
  // World space to the map's texture space, 4 x 4 in row layout; the
  // identity until the map's technique sets it.
  const float* GetWorldToShadowMap() const { return m_afWorldToShadowMap; }
  void SetWorldToShadowMap(const float matrix[16]) {
    for (int i = 0; i < 16; ++i) m_afWorldToShadowMap[i] = matrix[i];
  }
  // One click for a 2D map, six (one a face) for a cube map.
  uint32_t GetClickCount() const { return IsCubeMap() ? CUBE_FACES : 1; }
  NiShadowRenderClick* GetClick(uint32_t i = 0) const {
    return i < GetClickCount() ? m_aspClicks[i].Get() : nullptr;
  }
  uint32_t GetWidth() const { return m_spTexture ? m_spTexture->GetWidth() : 0; }
  uint32_t GetHeight() const { return m_spTexture ? m_spTexture->GetHeight() : 0; }

  void SetGenerator(NiShadowGenerator* generator);
  // Releases the clicks and the texture; the flags become 0.
  void Clear();
  void MarkNeedsRendering();
  bool NeedsRendering() const;

 private:
  friend class NiShadowManager;
  uint16_t m_usFlags = 0;
  NiTexturePtr m_spTexture;
  float m_afWorldToShadowMap[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  NiPointer<NiShadowRenderClick> m_aspClicks[CUBE_FACES];
  uint32_t m_uiByteSize = 0;
};

// Lets a shadow click draw only while its light reaches something the scene
// camera sees.
class NiShadowClickValidator : public NiRenderClickValidator {
 public:
  static NiClassRecord ms_RTTI;
  static constexpr uint32_t VISIBLE_ROOM = 1024;

  NiShadowClickValidator() : m_kVisible(VISIBLE_ROOM, 1), m_spCuller(nullptr) {}
  bool ValidateClick(NiRenderClick* click, uint32_t frameID) override;
  void SetCamera(NiCamera* camera) { m_spCamera = camera; }
  void SetCullingProcess(NiCullingProcess* process) { m_spCuller = process; }

 private:
  NiVisibleArray m_kVisible;
  NiCameraPtr m_spCamera;
  NiCullingProcessPtr m_spCuller;
};

// Makes the click that draws one shadow map; a game gives its own variant.
class NiShadowRenderClickFactory : public NiRefObject {
 public:
  virtual NiShadowRenderClick* CreateClick() { return new NiShadowRenderClick; }
};

class NiShadowManager : public NiMemObject {
 public:
  static constexpr uint32_t MAX_ACTIVE_TECHNIQUES = 4;
  static constexpr uint32_t MAX_KNOWN_TECHNIQUES = 16;
  static constexpr uint32_t DEFAULT_BUDGET = 64u * 1024u * 1024u;
  static constexpr uint32_t MAX_MAP_SIDE = 2048;
  using GeneratorList = std::list<NiShadowGenerator*>;
  using MapList = std::list<NiShadowMap*>;
  using ClickList = std::list<NiRenderClickPtr>;
  // Frees shadow maps until the needed bytes fit; true when they do.
  using PurgeCallback = bool (*)(uint32_t needed, GeneratorList& active, MapList& maps,
                                 MapList& cubeMaps, bool force);

  // Start-up: the manager, its three techniques, the default click
  // generator, and the shadow generator's loader. Shutdown undoes it all.
  static bool Initialize();
  static void Shutdown();
  static NiShadowManager* GetShadowManager() { return ms_pkManager; }

  bool RegisterShadowTechnique(NiShadowTechnique* technique, uint16_t slot, uint16_t id);
  NiShadowTechnique* GetActiveShadowTechnique(const NiFixedString& name) const;
  NiShadowTechnique* GetActiveShadowTechniqueSlot(uint32_t slot) const {
    return slot < MAX_ACTIVE_TECHNIQUES ? m_apkActiveTechniques[slot] : nullptr;
  }
  NiShadowTechnique* GetKnownShadowTechnique(const NiFixedString& name) const;

  bool AddShadowClickGenerator(NiShadowClickGenerator* generator);
  bool SetActiveShadowClickGenerator(const NiFixedString& name);
  NiShadowClickGenerator* GetActiveShadowClickGenerator() const;

  void AddShadowGenerator(NiShadowGenerator* generator);
  void RemoveShadowGenerator(NiShadowGenerator* generator);
  bool ActivateShadowGenerator(NiShadowGenerator* generator, bool on);
  const GeneratorList& GetShadowGenerators() const { return m_kGenerators; }
  GeneratorList& GetActiveShadowGenerators() { return m_kActiveGenerators; }
  uint32_t GetMaxActiveShadowGenerators() const { return m_uiMaxActiveGenerators; }
  void SetMaxActiveShadowGenerators(uint32_t n);

  bool GetActive() const { return m_bActive; }
  void SetActive(bool on, bool flag = false);
  bool AreShadowsSupported() const { return m_bSupported; }
  bool SetShaderVersions(uint32_t pixelMajor, uint32_t pixelMinor, uint32_t geometryMajor,
                         uint32_t geometryMinor, uint32_t vertexMajor, uint32_t vertexMinor);

  NiCamera* GetSceneCamera() const { return m_spSceneCamera; }
  void SetSceneCamera(NiCamera* camera);
  NiCullingProcess* GetCullingProcess() const { return m_spCuller; }
  void SetCullingProcess(NiCullingProcess* process);
  NiShadowClickValidator* GetValidator() const { return m_spValidator; }
  // By light kind (NiShadowTechnique::LightKind): what casters draw with.
  NiMaterialSwapProcessor* GetMaterialSwapProcessor(uint32_t kind) const {
    return kind < 3 ? m_aspSwapProcessors[kind].Get() : nullptr;
  }
  // Out-of-range kinds are refused.
  void SetMaterialSwapProcessor(uint32_t kind, NiMaterialSwapProcessor* processor) {
    if (kind < 3) m_aspSwapProcessors[kind] = processor;
  }
  // Null puts back the engine's own clicks; maps made before keep theirs.
  void SetShadowRenderClickFactory(NiShadowRenderClickFactory* factory) {
    m_spClickFactory = factory;
  }
  NiShadowRenderClickFactory* GetShadowRenderClickFactory() const { return m_spClickFactory; }
  // Makes the shadow-write material of a light kind; the material library
  // registers it at the engine's start. Without it the manager has none and
  // casters draw with their own materials.
  using WriteMaterialFactory = NiMaterial* (*)(uint32_t kind);
  static void SetWriteMaterialFactory(WriteMaterialFactory factory) {
    ms_pfnWriteMaterialFactory = factory;
  }
  NiMaterial* GetShadowWriteMaterial(uint32_t kind) const {
    return kind < 3 ? m_aspWriteMaterials[kind].Get() : nullptr;
  }

  ClickList& GenerateRenderClicks();
  ClickList& GetRenderClicks() { return m_kClicks; }
  // Joins the frame's clicks at the front or back, on a list node kept from
  // an earlier frame when there is one, so steady frames allocate nothing.
  void AddRenderClick(NiRenderClick* click, bool atFront);
  void RefreshAfterDeviceReset();

  NiShadowMap* RequestShadowMap(uint32_t width, uint32_t height,
                                const NiTexture::FormatPrefs& prefs, uint32_t clampCode,
                                uint32_t filterCode);
  // Six faces of one rendered cube map, each with its own click and camera.
  NiShadowMap* RequestShadowCubeMap(uint32_t size, const NiTexture::FormatPrefs& prefs,
                                    uint32_t clampCode, uint32_t filterCode);
  NiShadowMap* FindAvailableShadowMap(uint32_t width, uint32_t height,
                                      const NiTexture::FormatPrefs& prefs, bool exact);
  NiShadowMap* FindAvailableShadowCubeMap(uint32_t size, const NiTexture::FormatPrefs& prefs,
                                          bool exact);
  // Takes a map off the available list (it belongs to a generator now).
  void TakeShadowMap(NiShadowMap* map);
  void ReleaseShadowMap(NiShadowMap* map);
  void ReleaseShadowCubeMap(NiShadowMap* map) { ReleaseShadowMap(map); }
  void DestroyShadowMap(NiShadowMap* map);

  const MapList& GetAllShadowMaps() const { return m_kAllMaps; }
  const MapList& GetAvailableShadowMaps() const { return m_kAvailableMaps; }
  const MapList& GetAvailableShadowCubeMaps() const { return m_kAvailableCubeMaps; }
  uint32_t GetMemoryUsed() const { return m_uiMemoryUsed; }
  uint32_t GetMemoryBudget() const { return m_uiBudget; }
  void SetMemoryBudget(uint32_t bytes) { m_uiBudget = bytes; }
  void SetPurgeCallback(PurgeCallback f) { m_pfnPurge = f ? f : &DefaultPurge; }

  static uint32_t ShadowTextureSize(uint32_t width, uint32_t height, uint32_t faces,
                                    const NiTexture::FormatPrefs& prefs);
  static bool DefaultPurge(uint32_t needed, GeneratorList& active, MapList& maps, MapList& cubeMaps,
                           bool force);

 private:
  NiShadowManager();
  ~NiShadowManager();
  NiDepthStencilBuffer* FindCompatibleDepthBuffer(Ni2DBuffer* buffer) const;
  // The factory's click, else the engine's own.
  NiShadowRenderClick* CreateClick() const {
    return m_spClickFactory ? m_spClickFactory->CreateClick() : new NiShadowRenderClick;
  }
  // Makes the record a cube map of the size: its texture and six face
  // clicks. On failure the record is left cleared.
  bool SetUpCubeMap(NiShadowMap* map, uint32_t size, NiRenderer* renderer,
                    const NiTexture::FormatPrefs& prefs, uint32_t clampCode, uint32_t filterCode);

  static NiShadowManager* ms_pkManager;

  NiShadowTechnique* m_apkActiveTechniques[MAX_ACTIVE_TECHNIQUES] = {};
  NiShadowTechnique* m_apkKnownTechniques[MAX_KNOWN_TECHNIQUES] = {};
  static WriteMaterialFactory ms_pfnWriteMaterialFactory;
  NiPointer<NiMaterial> m_aspWriteMaterials[3];
  NiPointer<NiMaterialSwapProcessor> m_aspSwapProcessors[3];
  NiPointer<NiShadowClickValidator> m_spValidator;
  NiPointer<NiShadowRenderClickFactory> m_spClickFactory;
  MapList m_kAllMaps;
  MapList m_kAvailableMaps;
  MapList m_kAllCubeMaps;
  MapList m_kAvailableCubeMaps;
  std::vector<NiPointer<NiShadowClickGenerator>> m_kClickGenerators;
  int32_t m_iActiveClickGenerator = -1;
  uint32_t m_uiMemoryUsed = 0;
  uint32_t m_uiBudget = DEFAULT_BUDGET;
  PurgeCallback m_pfnPurge = &DefaultPurge;
  uint32_t m_uiMaxActiveGenerators = 8;
  bool m_bActive = true;
  bool m_bSupported = false;
  NiCameraPtr m_spSceneCamera;
  NiCullingProcessPtr m_spCuller;
  GeneratorList m_kGenerators;
  GeneratorList m_kActiveGenerators;
  ClickList m_kClicks;
  ClickList m_kSpareClicks;
};
