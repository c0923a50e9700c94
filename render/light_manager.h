#pragma once
// The hand-placed lights of the game's areas, read at start-up from the
// prebuilt table file. Each frame the lights near the player in the current
// area are faded by distance and placed into a fixed pool of 4 point lights
// and 3 shadow-casting spots hung under the "Lights" root; after the frame
// they are taken down again. With shadow maps on in the display settings
// each spot has a shadow generator, switched on while it casts shadows.
#include <cstdint>
#include <vector>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_point3.h"
#include "engine/core/ni_shadow_generator.h"
#include "render/light_table.h"

class LightManager {
 public:
  static constexpr int32_t kPointLights = 4;
  static constexpr int32_t kShadowSlots = 3;
  static constexpr float kFadeBand = 5.0f;

  // One plane of a spot's frustum: inside where normal . p - distance >= 0.
  struct Plane {
    NiPoint3 normal;
    float distance = 0.0f;
  };
  struct ShadowSlot {
    NiPointer<NiSpotLight> light;
    NiShadowGeneratorPtr generator;  // null while shadow maps are off
    bool casting = false;            // this frame's light casts shadows
    Plane planes[6];
    uint32_t planeMask = 0;
  };

  static LightManager& Get();
  // Current area none; the table file read; the engine light pool made.
  void Initialise();
  // The lights taken down, every light record let go, the areas emptied
  // and the engine light pool released.
  void Shutdown();
  // The frame's selection (SelectLights).
  void Update();
  void SelectLights();
  // Every engine light under the "Lights" root switched off and taken
  // down with the objects it affected; no point light used.
  void RemoveLights();
  // Whether the sphere lies inside all six planes of a used shadow slot.
  bool IsBoundInShadowFrustum(const NiBound& bound) const;
  // The pools; each slot's generator made and registered with the shadow
  // manager when the display settings ask for shadows.
  void CreateActiveLights();
  // Reads "Graphics\gsa_info.dat"; a missing file leaves every area unlit.
  void InitGSA();
  // The table file's bytes read into the areas (what InitGSA does with them).
  void LoadTable(const uint8_t* data, size_t size);
  const LightArea* GetArea(int32_t code) const;
  int32_t GetCurrentArea() const { return m_iCurrentArea; }
  uint32_t GetLightsRead() const { return m_uiLightsRead; }
  uint32_t GetPointLightsUsed() const { return m_uiPointLightsUsed; }
  uint32_t GetShadowSlotsUsed() const { return m_uiShadowSlotsUsed; }
  // Area lights attached by the last selection, kept past RemoveLights.
  uint32_t GetLightsAttached() const { return m_uiLightsAttached; }
  // While on every light's dimmer is held to 2.5 (the selection follows
  // the cutscene's running).
  bool IsCutsceneLighting() const { return m_bCutsceneLighting; }
  NiPointLight* GetPointLight(int32_t i) const;
  const ShadowSlot* GetShadowSlot(int32_t i) const;

 private:
  struct Candidate {
    LightEntry* entry;
    float dimmer;
    float fade;
    float distance;
  };
  void ActivateLight(LightEntry& entry, float dimmer, float fade);
  void BuildShadowFrustum(ShadowSlot& slot);
  void AttachAffectedObjects();
  void SelectAreaLights();
  void SetUpShadowGenerator(NiShadowGenerator& generator, const GsaLightRecord& record);
  // Each generator on while its slot's light casts shadows this frame.
  void SwitchShadowGenerators();
  void ReleaseShadowGenerators();

  NiPointer<NiPointLight> m_aspPointLights[kPointLights];
  ShadowSlot m_akShadowSlots[kShadowSlots];
  std::vector<Candidate> m_kCandidates;
  uint32_t m_uiPointLightsUsed = 0;
  uint32_t m_uiShadowSlotsUsed = 0;
  uint32_t m_uiLightsAttached = 0;
  LightArea m_akAreas[kLightAreaCount];
  int32_t m_iCurrentArea = -1;
  uint32_t m_uiLightsRead = 0;
  bool m_bCutsceneLighting = false;
};
