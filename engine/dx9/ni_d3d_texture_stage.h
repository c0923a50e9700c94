#pragma once
// What a pass binds on one texture stage: the stage's texture-stage and
// sampler states (each either saved, restored after the pass, or plain), the
// texture and an optional texture-coordinate transform. Applying goes through
// the renderer's state cache, so a value the device already has costs no
// call. Units and state sets are reused through free lists; the unit list is
// guarded by a lock of its own.
#include <cstdint>
#include <mutex>

#include "engine/core/ni_fixed_string.h"
#include "platform/gpu.h"

class NiDX9Renderer;
class NiDX9RenderStateManager;
class NiTexture;
class NiGlobalShaderConstant;

class NiD3DStageStateSet {
 public:
  static constexpr uint32_t kStageStates = 33;
  static constexpr uint32_t kSamplerStates = 14;

  // From the set free list (pooled), or made when it is empty.
  static NiD3DStageStateSet* Acquire();
  // A pooled set is cleared and goes back; one made outside is left alone.
  static void Release(NiD3DStageStateSet* set);
  // Frees the free list (library shutdown).
  static void DestroyPool();
  static uint32_t GetPoolFreeCount();

  // States 33 and above (sampler indices 14 and above) are ignored.
  void SetTextureStageState(uint32_t state, uint32_t value, bool saved);
  bool GetTextureStageState(uint32_t state, uint32_t& value, bool& saved) const;
  void SetSamplerState(uint32_t index, uint32_t value, bool saved, bool marker);
  bool GetSamplerState(uint32_t index, uint32_t& value, bool& saved) const;
  void ClearTextureStageStates();
  void ClearSamplerStates();
  // Sends what differs from the cache; texture-stage states only below the
  // renderer's texture-stage count.
  uint32_t ApplyTextureStageStates(uint32_t stage) const;
  uint32_t ApplySamplerStates(uint32_t stage) const;
  uint32_t Apply(uint32_t stage) const;

  uint32_t GetSavedStageStateCount() const { return m_uiSavedStageCount; }
  uint32_t GetPlainStageStateCount() const { return m_uiPlainStageCount; }
  uint32_t GetSavedSamplerCount() const { return m_uiSavedSamplerCount; }
  uint32_t GetPlainSamplerCount() const { return m_uiPlainSamplerCount; }
  uint32_t GetMarkerCount() const { return m_uiMarkerCount; }
  bool IsPooled() const { return m_bPooled; }

  // Engine sampler index to the device's sampler-state number (13 -> 0).
  static uint32_t SamplerStateNumber(uint32_t index) { return index < 13 ? index + 1 : 0; }

  // The state cache the sets apply through (set by the renderer's start).
  static void SetStateCache(NiDX9RenderStateManager* cache) { ms_pkCache = cache; }

 private:
  friend class NiD3DTextureUnit;
  bool m_bPooled = false;
  uint32_t m_uiSavedStageCount = 0;
  uint32_t m_auiSavedStage[kStageStates] = {};
  bool m_abSavedStage[kStageStates] = {};
  uint32_t m_uiPlainStageCount = 0;
  uint32_t m_auiPlainStage[kStageStates] = {};
  bool m_abPlainStage[kStageStates] = {};
  uint64_t m_uiStageMask = 0;  // the states either list holds
  uint32_t m_uiSavedSamplerCount = 0;
  uint32_t m_auiSavedSampler[kSamplerStates] = {};
  bool m_abSavedSampler[kSamplerStates] = {};
  uint32_t m_uiPlainSamplerCount = 0;
  uint32_t m_auiPlainSampler[kSamplerStates] = {};
  bool m_abPlainSampler[kSamplerStates] = {};
  uint32_t m_uiMarkerCount = 0;
  bool m_abMarker[kSamplerStates] = {};

  static NiDX9RenderStateManager* ms_pkCache;
};

class NiD3DTextureUnit {
 public:
  // Top four bits: where the matrix comes from; low 28 bits: how the
  // coordinates are generated.
  enum MatrixSource : uint32_t { SOURCE_OWN = 0, SOURCE_GLOBAL = 1, SOURCE_OWN_GENERATED = 2 };
  static constexpr uint32_t kSourceShift = 28;
  static constexpr uint32_t kKindMask = 0x0FFFFFFFu;
  // The device's texture transform slot of stage 0; stage n is this plus n.
  static constexpr uint32_t kTextureTransform0 = 16;

  NiD3DTextureUnit();
  ~NiD3DTextureUnit();
  NiD3DTextureUnit(const NiD3DTextureUnit&) = delete;
  NiD3DTextureUnit& operator=(const NiD3DTextureUnit&) = delete;

  // Under the unit lock: a unit from the free list (or a new one), its
  // reference count up by one; pooled once out of the lock.
  static void Acquire(NiD3DTextureUnit*& out);
  static void Release(NiD3DTextureUnit* unit);
  static void DestroyPool();
  static uint32_t GetPoolFreeCount();

  // The renderer the units apply to; null forgets it.
  static void SetRenderer(NiDX9Renderer* renderer);
  static NiDX9Renderer* GetRenderer() { return ms_pkRenderer; }
  // How a texture becomes a device texture (the texture code's preparer):
  // the device texture, whether it has mipmaps, and whether its size is not
  // a power of two. Without one, units bind no texture.
  using PrepareTextureFunction = plat::gpu::Handle (*)(NiTexture* texture, bool& mipmapped,
                                                       bool& nonPowerOfTwo);
  static void SetTexturePreparer(PrepareTextureFunction function) { ms_pfnPrepare = function; }

  uint32_t GetStage() const { return m_uiStage; }
  void SetStage(uint32_t stage) { m_uiStage = stage; }
  NiTexture* GetTexture() const { return m_pkTexture; }
  void SetTexture(NiTexture* texture) { m_pkTexture = texture; }
  NiD3DStageStateSet* GetStateSet() const { return m_pkStateSet; }
  uint32_t GetTransformMode() const { return m_uiTransformMode; }
  void SetTransformMode(uint32_t mode) { m_uiTransformMode = mode; }
  void SetTransformEnabled(bool on) { m_bTransformEnabled = on; }
  bool GetTransformEnabled() const { return m_bTransformEnabled; }
  float* GetTransformMatrix() { return m_afTransform; }
  // The global constant the matrix is read from (source 1), by name.
  void SetGlobalConstant(const NiFixedString& name);
  const NiFixedString& GetGlobalConstantName() const { return m_kGlobalName; }
  uint32_t GetRefCount() const { return m_uiRefCount; }
  bool IsPooled() const { return m_bPooled; }
  // Holders beside the one that acquired it: the last to let go gives the
  // unit back (a unit made outside the pool is deleted).
  void AddReference() { ++m_uiRefCount; }
  void RemoveReference() {
    if (m_uiRefCount <= 1) {
      Release(this);
      return;
    }
    --m_uiRefCount;
  }

  // Where a generated pass's stage takes its texture: the source word
  // (high byte a source kind, low byte an instance) and the stage flag
  // word (map selector and coordinate-source bits).
  uint16_t GetSourceWord() const { return m_usSourceWord; }
  void SetSourceWord(uint16_t word) { m_usSourceWord = word; }
  uint32_t GetStageFlags() const { return m_uiStageFlags; }
  void SetStageFlags(uint32_t flags) { m_uiStageFlags = flags; }

  // Engine clamp and filter modes as sampler states of the set (plain).
  void SetClampMode(uint32_t mode);
  void SetFilterMode(uint32_t mode);

  bool ApplyToDevice();
  void ConfigureStage();
  // Textures off from stage `first` on, and the stages switched off.
  static void DisableStagesFrom(uint32_t first);
  static void SetCachedSamplerState(uint32_t stage, uint32_t index, uint32_t value);
  // The generator's matrix for kind and input; false for a kind it refuses.
  static bool GenerateTransform(uint32_t kind, const float input[16], float output[16]);

 private:
  void ReleaseGlobalConstant();
  void ApplyTransform();

  uint32_t m_uiStage = 0;
  NiTexture* m_pkTexture = nullptr;
  uint32_t m_uiSecondWord = 0;
  uint16_t m_usSourceWord = 0;
  uint32_t m_uiStageFlags = 0;
  NiD3DStageStateSet* m_pkStateSet = nullptr;
  uint32_t m_uiTransformMode = 0;
  NiFixedString m_kGlobalName;
  float m_afTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool m_bCleared0 = false, m_bCleared1 = false;
  bool m_bTransformEnabled = false;
  bool m_bPooled = false;
  uint32_t m_uiRefCount = 0;

  static NiDX9Renderer* ms_pkRenderer;
  static NiDX9RenderStateManager* ms_pkCache;
  static PrepareTextureFunction ms_pfnPrepare;
  static std::recursive_mutex ms_kLock;
};
