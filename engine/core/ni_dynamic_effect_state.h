#pragma once
// The lights and texture effects that reach one object, gathered by the
// effect passes: the lights, the projected lights and shadows (each list
// ascending by effect index, an index listed once), and the one environment
// map and fog map. Shared between objects until one needs a change (copy on
// first change). Entries are counted references, so a state never outlives
// an effect it lists.
#include <vector>

#include "engine/core/ni_ref_object.h"

class NiDynamicEffect;

class NiDynamicEffectState : public NiRefObject {
 public:
  using EffectList = std::vector<NiPointer<NiDynamicEffect>>;

  NiDynamicEffectState();
  ~NiDynamicEffectState() override;

  // A new state with the same lists, entries and flag.
  NiPointer<NiDynamicEffectState> Copy() const;
  // Null does nothing; lights join the light list, texture effects go by
  // texture type (any texture type marks the state as having texture
  // effects, even one no list takes).
  void AddEffect(NiDynamicEffect* effect);
  // Lights and projected maps leave by effect index, the two single maps
  // only when they hold this very effect.
  void RemoveEffect(NiDynamicEffect* effect);

  bool HasTextureEffects() const { return m_bMultiTexture; }
  const EffectList& GetLights() const { return m_kLights; }
  const EffectList& GetProjLights() const { return m_kProjLights; }
  const EffectList& GetProjShadows() const { return m_kProjShadows; }
  NiDynamicEffect* GetEnvironmentMap() const;
  NiDynamicEffect* GetFogMap() const;

 private:
  void RecomputeTextureFlag();

  bool m_bMultiTexture = false;
  EffectList m_kLights;
  EffectList m_kProjLights;
  EffectList m_kProjShadows;
  NiPointer<NiDynamicEffect> m_spEnvMap;
  NiPointer<NiDynamicEffect> m_spFogMap;
};
using NiDynamicEffectStatePtr = NiPointer<NiDynamicEffectState>;
