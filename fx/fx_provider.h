#pragma once
// The effects' answers to the effect service: start-up and shutdown of the
// effect system, the per-frame update and draw passes, effect names, and
// the effects that game code drives through proxies.
#include "fx/effect_proxy.h"
#include "services/effect_service.h"

class FxProvider : public EffectService {
 public:
  void CreateEffectSystem() override;
  void ShutdownEffectSystem() override;
  void LoadEffectTextures(const char* path) override;
  bool EffectTexturesReady() override;
  void RenderEffectPrimitives(RwCamera* camera) override;
  void LoadDefinitionCount(const char* path) override;
  void LoadEffectStore(const char* path) override;
  void LoadEffectDefinitions(const char* path) override;
  void ResetEffects() override;
  void UpdateEffects() override;
  void RenderEffects(EffectPass pass) override;
  void RenderMirrorEffects(RwCamera* camera) override;

  int32_t EffectIdByName(const char* name) override;
  uint16_t EffectDefinitionId(const char* name) override;
  uint16_t EffectIdByKey(HashID key) override;
  uint16_t EffectId(const char* name) override;
  void PlayObjectEffect(uint16_t effect, const CVector& at) override;

  // Effects the game holds by pointer: proxies of this provider's own.
  void* CreateSocketEffect(int32_t effectId) override;
  void* CreateEffectAt(int32_t id, const CMatrix& at) override;
  bool EffectRunning(void* effect) override;
  void SetEffectParticleParam2(void* effect, float value) override;
  void KillEffect(void* effect) override;
  void SlowKillEffect(void* effect, float seconds) override;
  bool AttachEffectToSocket(void* effect, AM_RenObj* model, int32_t socket) override;
  void DetachEffect(void* effect) override;
  void PlaceEffect(void* effect, const CVector& at, const CVector& direction,
                   float seconds) override;
  float EffectDuration(uint16_t effectId) override;
  // The entities' effect keepers hold theirs by id: the held proxy's place
  // plus one (fx_provider_keeper.cpp).
  int32_t CreateEffect(const char* name, uint32_t& definition) override;
  uint32_t EffectDefinition(const char* name) override;
  void StopEffect(int32_t effect) override;
  void* HeldEffect(int32_t effect) override;
  // The rain or snow around the player, a held proxy kept in a volume.
  void* CreateWeatherEffect(int32_t type, float rate, float size) override;
  void PlaceWeatherEffect(void* effect, const CVector& at, float strength, bool whiteMode) override;
  // A model's breakable lamps, and their breaking.
  bool HasLightEffect(const CEntity* entity) override;
  void BreakLights(CEntity* entity) override;
  // The falling leaves' 20 proxies, each making the "leaves" effect.
  bool CreateLeafProxy(int32_t proxy) override;
  void SetLeafProxyLocation(int32_t proxy, const CVector& position) override;
  void KillLeafProxy(int32_t proxy) override;
  // The first-person weapon pass draws every running effect again over its
  // own depth.
  void RenderCameraEffects() override;
  // The fire and prop conditions ask, of the fire manager:
  int32_t ActiveFires(CVector* at, float* strength, int32_t max) override;
  bool PropOnFire(CEntity* prop) override;
  void MoveEffect(void* effect, const CVector& at) override;
  void TurnEffect(void* effect, const CVector& direction) override;
  void SetEffectParticleLevels(void* effect, float level1, float level2, float level3) override;

  int32_t CreateTrail(int32_t segments, float width, uint32_t colour, int32_t kind) override;
  void SetTrailParameter(int32_t trail, int32_t parameter) override;
  void SetTrailOrigin(int32_t trail, const CVector& at) override;
  void AddTrailSegment(int32_t trail, const CVector& a, const CVector& b) override;
  void ReleaseTrail(int32_t trail) override;

  void FinishEffectSetup() override;
  void LoadCollisionStepEffects(const char* path) override;
  SurfaceStepEffects StepEffectsOf(int32_t surface) override;
  void PlayStepEffect(uint16_t effect, const CVector& foot, float slowSpeedMultiply,
                      float speed) override;
  void ResetImpactRings() override;
  void AddImpact(int16_t effectId, const CVector& at, const CVector& normal) override;
  int16_t SurfaceImpactType(int32_t surface, HashID key) override;
  uint16_t SurfaceEffectId(int32_t surface, HashID key) override;
  int32_t CountImpactsInside(int16_t effectId, const Trigger* trigger) override;

  // The screen post-process: its requests, its area settings and its chain.
  void ResetPostProcessDefaults() override;
  void PrepareScreenEffectSlots() override;
  void CreatePostEffectTarget() override;
  void ReleaseScreenEffects() override;
  void LoadZoomMasks() override;
  void SetPostProcessZoom(int32_t level) override;
  void SetPlayerBlur(bool on, float factor) override;
  void ApplyPostProcess() override;
  NiTexture* RenderSceneToPhoto(const float* uvRect, plat::gpu::Image* picture) override;

  // The screen props' overlays: tags kept past their props, the props near
  // the camera and their draw (`fx_provider_overlays.cpp`).
  bool ScreenEffectsActive() override;
  bool ScreenStart(const CPropAnim* prop, PropScreenStart& out) override;
  void StoreTag(const CPropAnim* prop, const PropStoredTag& tag) override;
  void RegisterScreenProp(CPropAnim* prop) override;
  void TelevisionMade() override;
  void TelevisionGone() override;
  void SetPulsingGlow(bool on) override;
  void AddJustFinishedTag(const CEntity* ped, HashID triggerKey) override;
  int32_t TagTerritory(const CVector& at, int32_t excluded) override;
  void RenderOverlays(bool keep) override;

 private:
  // A proxy the game holds until it kills it; one slow-killed is free again
  // once its effect has ended.
  // One hung on a socket lets go of the socket when its effect ends, so the
  // animation never writes into a freed instance's placement.
  struct HeldProxy : EffectProxyAttach {
    bool held = false;
    // The placement the animation writes, while it hangs on a socket.
    void* onSocket = nullptr;
    void OnUnbound() override;
    void LetGoOfSocket();
  };
  // The script effects (150 in an area, 200 free-standing) and the fires hold theirs here too.
  static constexpr int kHeldProxies = 448;
  HeldProxy* Take(int32_t effectId);
  HeldProxy* Held(void* effect);
  HeldProxy proxies_[kHeldProxies];
  static constexpr int kLeafProxies = 20;
  EffectProxySetLocation* LeafProxy(int32_t proxy);
  EffectProxySetLocation leafProxies_[kLeafProxies];
};
