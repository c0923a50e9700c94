#pragma once
// The engine's lights as fixed-function device lights: each light known to
// the device keeps one record, converted again only when the light's
// revision moves; before each fixed-function draw the manager sets lighting
// on or off, the material colour sources, at most eight enabled lights and
// the ambient sum of the ambient lights.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_ref_object.h"
#include "platform/gpu.h"

class NiDX9RenderStateManager;
class NiDynamicEffectState;
class NiLight;
class NiTexturingProperty;
class NiVertexColorProperty;

// One engine light's device record.
struct NiDX9LightEntry : public NiMemObject {
  plat::gpu::Light m_kD3DLight;
  // 0 until the first conversion.
  uint32_t m_uiRevID = 0;
  // The light's index among the 4,096 the manager hands out.
  uint32_t m_uiIndex = 0;
  bool m_bNotUsedInPass = false;
  bool m_bEnabled = false;
  // The device holds only kLightCount lights: an enabled light borrows one
  // of its slots while it stays enabled; -1 while it has none.
  int32_t m_iSlot = -1;

  // Whether anything changed since the last conversion.
  bool Update(const NiLight& light);
};

class NiDX9DeviceLightManager : public NiMemObject {
 public:
  static constexpr uint32_t INDEX_COUNT = 4096;
  static constexpr uint32_t MAX_ENABLED = 8;
  // Material colour sources (emissive, ambient and diffuse).
  static constexpr uint32_t MCS_MATERIAL = 0, MCS_COLOR1 = 1;

  NiDX9DeviceLightManager(NiDX9RenderStateManager* renderState, plat::gpu::Device* device);
  ~NiDX9DeviceLightManager();
  NiDX9DeviceLightManager(const NiDX9DeviceLightManager&) = delete;
  NiDX9DeviceLightManager& operator=(const NiDX9DeviceLightManager&) = delete;

  void ResetRenderStates();
  void SetState(const NiDynamicEffectState* effects, const NiTexturingProperty* texturing,
                const NiVertexColorProperty* vertexColor);
  void DisableAllLights();
  void RemoveLight(NiLight* light);
  void RemoveAllLights();

  // What the device was last given.
  bool GetLightsOn() const { return m_bLightsOn; }
  uint32_t GetMaterialSourceMode() const { return m_uiMaterialSourceMode; }
  uint32_t GetApplyMode() const { return m_uiApplyMode; }
  uint32_t GetLightCount() const { return uint32_t(m_kLights.size()); }
  uint32_t GetEnabledCount() const { return uint32_t(m_kEnabled.size()); }
  const NiDX9LightEntry* GetEntry(const NiLight* light) const;
  // Indices taken in the bitmap.
  uint32_t CountIndicesInUse() const;

 private:
  void UpdateLights(const NiDynamicEffectState* effects);
  // -1 after a full circle without a free index.
  int32_t AllocateIndex();
  void FreeIndex(uint32_t index);
  void Enable(NiDX9LightEntry& entry);
  void Disable(NiDX9LightEntry& entry);
  void SendLight(const NiDX9LightEntry& entry);
  void SetMaterialSources(uint32_t emissive, uint32_t ambient, uint32_t diffuse);

  std::unordered_map<const NiLight*, NiDX9LightEntry*> m_kLights;
  // Kept in enable order; its room stays between frames, so steady frames allocate nothing.
  std::vector<const NiLight*> m_kEnabled;
  plat::gpu::Device* m_pkDevice;
  NiDX9RenderStateManager* m_pkRenderState;
  // The effect state of the last light update; none (the marker) while
  // m_bHaveLastState is clear.
  const NiDynamicEffectState* m_pkLastState = nullptr;
  bool m_bHaveLastState = false;
  bool m_bLastLightsOn = false;
  bool m_bLightsOn = false;
  uint32_t m_uiApplyMode = 0;
  uint32_t m_uiMaterialSourceMode = 0;
  uint32_t m_uiNextIndex = 0;
  uint32_t m_auiIndexBits[INDEX_COUNT / 32] = {};
  // Device slots lent to enabled lights.
  bool m_abSlotTaken[plat::gpu::kLightCount] = {};
};
