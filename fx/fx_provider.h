#pragma once
// The effects' answers to the effect service: start-up and shutdown of the
// effect system, the per-frame update and draw passes, effect names, and
// the effects that game code drives through proxies.
#include "services/effect_service.h"

class FxProvider : public EffectService {
 public:
  void CreateEffectSystem() override;
  void ShutdownEffectSystem() override;
  void LoadDefinitionCount(const char* path) override;
  void LoadEffectStore(const char* path) override;
  void LoadEffectDefinitions(const char* path) override;
  void ResetEffects() override;
  void UpdateEffects() override;
  void RenderEffects(EffectPass pass) override;

  int32_t EffectIdByName(const char* name) override;
  uint16_t EffectDefinitionId(const char* name) override;
  uint16_t EffectIdByKey(HashID key) override;
  uint16_t EffectId(const char* name) override;
  void PlayObjectEffect(uint16_t effect, const CVector& at) override;
};
