#pragma once
// What the rest of the game asks of the effect system and its particles (`fx/`).
// The bodies below are the neutral answers; `fx/fx_provider.h` answers the rest.
#include "services/service_slot.h"
#include "services/service_types.h"

namespace plat::gpu {
struct Image;
}

// The effect manager draws twice a frame: in the world, then over the screen.
enum class EffectPass { k2D, k3D };

// What walking on one collision surface spawns: effect ids (0xFFFF when the
// surface names an effect that does not exist), each with whether the
// surface has one at all.
struct SurfaceStepEffects {
  bool hasStep = false, hasSnowFootprint = false, hasLeavingFootprint = false;
  uint16_t step = 0xFFFF, snowFootprint = 0xFFFF, leavingFootprint = 0xFFFF;
  float slowSpeedMultiply = 1.0f;
};

// One flashlight beam for this frame, its values in the order the flash-light renderer
// takes them.
struct FlashlightBeam {
  float origin[3] = {0.0f, 0.0f, 0.0f};
  float direction[3] = {0.0f, 0.0f, 0.0f};
  float first = 1.0f;
  float second = 3.0f;
  float length = 6.0f;
  float scale = 1.0f;
  float colours[3][4] = {};
  float last = 1.0f;
  uint8_t flag = 0;
};

class EffectService {
 public:
  virtual ~EffectService() = default;

  // A ped's flashlight asks the flash-light renderer to draw its beam this frame.
  virtual void SubmitFlashlightBeam(const FlashlightBeam& /*beam*/) {}

  // The action trees' motion-blur track asks, of the trail registry (a
  // handle of -1 is no trail):
  virtual int32_t CreateTrail(int32_t /*segments*/, float /*width*/, uint32_t /*colour*/,
                              int32_t /*kind*/) {
    return -1;
  }
  virtual void SetTrailParameter(int32_t /*trail*/, int32_t /*parameter*/) {}
  virtual void SetTrailOrigin(int32_t /*trail*/, const CVector& /*at*/) {}
  virtual void AddTrailSegment(int32_t /*trail*/, const CVector& /*a*/, const CVector& /*b*/) {}
  virtual void ReleaseTrail(int32_t /*trail*/) {}

  // The action trees' melee collision track asks:
  // The effect of that name; -1 for none.
  virtual int32_t EffectIdByName(const char* /*name*/) { return -1; }
  // The falling leaves ask of their effect proxies:
  // Creates a proxy's effect; false when the effect system refuses.
  virtual bool CreateLeafProxy(int32_t /*proxy*/) { return true; }
  virtual void SetLeafProxyLocation(int32_t /*proxy*/, const CVector& /*position*/) {}
  virtual void KillLeafProxy(int32_t /*proxy*/) {}
  // A proxy whose effect asks to stay where it is.
  virtual bool LeafProxyHeld(int32_t /*proxy*/) { return false; }
  // The effects' leaf setting; false leaves the one kept.
  virtual bool LeafSetting(int16_t& /*setting*/) { return false; }
  // The ped-state conditions ask: the effect textures are loaded (no dictionary still loading).
  virtual bool EffectTexturesReady() { return false; }
  // Objects ask:
  // An object-data effect played at a spot.
  virtual void PlayObjectEffect(uint16_t /*effect*/, const CVector& /*at*/) {}
  // The attribute sets ask, binding effect names:
  // The effect definition id of a name; 0xFFFF for none.
  virtual uint16_t EffectDefinitionId(const char* /*name*/) { return 0xFFFF; }
  // The world's entities' effect keepers ask:
  // Makes the named effect: its id (0: none) and its definition.
  virtual int32_t CreateEffect(const char* /*name*/, uint32_t& /*definition*/) { return 0; }
  // The definition a name stands for (0: none).
  virtual uint32_t EffectDefinition(const char* /*name*/) { return 0; }
  virtual void StopEffect(int32_t /*effect*/) {}
  // The animated models ask, hanging a keeper's effect on a socket: the held effect of an id
  // (null: none).
  virtual void* HeldEffect(int32_t /*effect*/) { return nullptr; }

  // The world's weather effect asks:
  // The rain or snow effect of a weather type (1-4) with its rate and size; null: none.
  virtual void* CreateWeatherEffect(int32_t /*type*/, float /*rate*/, float /*size*/) {
    return nullptr;
  }
  // Lets an effect die out over `seconds`, or kills it at once.
  virtual void SlowKillEffect(void* /*effect*/, float /*seconds*/) {}
  virtual void KillEffect(void* /*effect*/) {}
  // Places the weather effect; `whiteMode` turns it white and half transparent.
  virtual void PlaceWeatherEffect(void* /*effect*/, const CVector& /*at*/, float /*strength*/,
                                  bool /*whiteMode*/) {}

  // The world's object data asks while it reads:
  // An effect name's id (0xFFFF: no effect of that name; the neutral answer is 0).
  virtual uint16_t EffectId(const char* /*name*/) { return 0; }
  // The shell asks, from start-up to shut-down and each frame:
  virtual void CreateEffectSystem() {}
  virtual void ShutdownEffectSystem() {}
  virtual void PrepareScreenEffectSlots() {}
  virtual void CreatePostEffectTarget() {}
  virtual void LoadEffectTextures(const char* /*path*/) {}
  virtual void LoadDefinitionCount(const char* /*path*/) {}
  virtual void LoadEffectStore(const char* /*path*/) {}
  virtual void LoadEffectDefinitions(const char* /*path*/) {}
  virtual void FinishEffectSetup() {}
  virtual void LoadCollisionStepEffects(const char* /*path*/) {}
  virtual void LoadInfoMarkerTextures() {}
  virtual void LoadZoomMasks() {}
  virtual void ReleaseScreenEffects() {}
  virtual void ResetImpactRings() {}
  virtual void ResetPostProcessDefaults() {}
  virtual void ResetEffects() {}
  virtual void UpdateEffects() {}
  virtual void UpdateGlowMarkers() {}
  virtual void RenderEffectPrimitives(RwCamera* /*camera*/) {}
  virtual void RenderEffects(EffectPass /*pass*/) {}
  // The mirror view asks: the world's effects drawn through its camera, the
  // effects' distances left as the main view set them.
  virtual void RenderMirrorEffects(RwCamera* /*camera*/) {}
  virtual void RenderInfoMarkers() {}
  // The screen props' overlays; `keep` holds the frame's list for the main view.
  virtual void RenderOverlays(bool /*keep*/) {}
  // Zero is no zoom; the shell never passes less.
  virtual void SetPostProcessZoom(int32_t /*level*/) {}
  // The player slot asks each frame: the screen blurs while the player is worn out.
  virtual void SetPlayerBlur(bool /*on*/, float /*factor*/) {}
  virtual void ApplyPostProcess() {}
  // The part uvRect (u0, v0, u1, v1) of this frame's scene drawn into the
  // photo's own texture, its pixels read into `picture`; null without the
  // post-process passes, when the caller takes the screen as it is.
  virtual NiTexture* RenderSceneToPhoto(const float* /*uvRect*/, plat::gpu::Image* /*picture*/) {
    return nullptr;
  }

  // Prop-anims ask:
  // A damage stage's effects; false leaves them to the prop-anim model record.
  virtual bool SpawnPropStageEffects(CPropAnim* /*prop*/, int32_t /*kind*/, const CVector& /*at*/,
                                     int32_t& /*result*/) {
    return false;
  }
  // The effect where a closing door removed a car.
  virtual void DoorwayEffect(const CVector& /*at*/) {}
  // Of the screen overlays: persistent tags are kept (the scripts started them).
  virtual bool ScreenEffectsActive() { return false; }
  // The start record kept for the prop's trigger; false: none.
  virtual bool ScreenStart(const CPropAnim* /*prop*/, PropScreenStart& /*out*/) { return false; }
  // A finished tag, kept past its prop.
  virtual void StoreTag(const CPropAnim* /*prop*/, const PropStoredTag& /*tag*/) {}
  // A screen prop near the camera this frame: its overlay is drawn.
  virtual void RegisterScreenProp(CPropAnim* /*prop*/) {}
  // A television prop made and gone; the last one gone ends the show.
  virtual void TelevisionMade() {}
  virtual void TelevisionGone() {}
  // The notice board has news: its prop's glow pulses.
  virtual void SetPulsingGlow(bool /*on*/) {}
  // The prop-play track asks: a ped has just finished the tag of the spot whose trigger has
  // that name key (the scripts read it for 4 seconds).
  virtual void AddJustFinishedTag(const CEntity* /*ped*/, HashID /*triggerKey*/) {}
  // The tagged-prop track asks: the faction territory a tag at the point falls in (1 nerds,
  // 2 jocks, 4 greasers, 5 preps; another faction than the excluded one); 0 none.
  virtual int32_t TagTerritory(const CVector& /*at*/, int32_t /*excluded*/) { return 0; }

  // The prop model records ask (and the effect names through EffectIdByName, above):
  // Makes the effect of an id at a transform; null: none made.
  virtual void* CreateEffectAt(int32_t /*id*/, const CMatrix& /*at*/) { return nullptr; }

  // The world's physical collision asks of the lights:
  // Whether the model has light effects, and their breaking (the effects, the light manager and
  // the break sound).
  virtual bool HasLightEffect(const CEntity* /*entity*/) { return false; }
  virtual void BreakLights(CEntity* /*entity*/) {}

  // The fire condition asks, of the fire manager:
  // The fires' positions and strengths (active above 0); how many were written.
  virtual int32_t ActiveFires(CVector* /*at*/, float* /*strength*/, int32_t /*max*/) { return 0; }

  // The prop conditions ask, of the fire manager:
  // An active fire is attached to the prop or within 1.0 of it.
  virtual bool PropOnFire(CEntity* /*prop*/) { return false; }

  // A weapon's effects ask, of effect instances that hang on an animated model's socket:
  // A new instance of the effect; null when it cannot be made or has no model.
  virtual void* CreateSocketEffect(int32_t /*effectId*/) { return nullptr; }
  // Hangs the instance's model on the socket; false leaves it unattached.
  virtual bool AttachEffectToSocket(void* /*effect*/, AM_RenObj* /*model*/, int32_t /*socket*/) {
    return false;
  }
  virtual void DetachEffect(void* /*effect*/) {}
  // The instance still runs (not killed, not expired).
  virtual bool EffectRunning(void* /*effect*/) { return false; }
  virtual void SetEffectParticleParam2(void* /*effect*/, float /*value*/) {}
  virtual void SetEffectFirstPerson(void* /*effect*/, bool /*on*/) {}
  // The effect id of a name key; 65535 for none.
  virtual uint16_t EffectIdByKey(HashID /*key*/) { return 0xFFFF; }
  // Places an instance and lets it run for the given seconds.
  virtual void PlaceEffect(void* /*effect*/, const CVector& /*at*/, const CVector& /*direction*/,
                           float /*seconds*/) {}
  // The effect's own duration in seconds.
  virtual float EffectDuration(uint16_t /*effectId*/) { return 0.0f; }
  // The script effects and the fires ask, of an instance they hold:
  // Moves it, or turns it to a direction.
  virtual void MoveEffect(void* /*effect*/, const CVector& /*at*/) {}
  virtual void TurnEffect(void* /*effect*/, const CVector& /*direction*/) {}
  // Its first, second and third particle levels.
  virtual void SetEffectParticleLevels(void* /*effect*/, float /*level1*/, float /*level2*/,
                                       float /*level3*/) {}

  // The locomotion footfall asks, of the surface step effects:
  virtual SurfaceStepEffects StepEffectsOf(int32_t /*surface*/) { return {}; }
  // Plays a footfall's effect at the foot and lets it run on its own; `speed` (0 to 1) raises
  // its emission from the surface's slow-speed multiply to the full rate.
  virtual void PlayStepEffect(uint16_t /*effect*/, const CVector& /*foot*/,
                              float /*slowSpeedMultiply*/, float /*speed*/) {}

  // The world's impacts (collisions, projectiles, the effect tracks) ask, of the impact ring:
  // Remembers the impact and plays its effect at the point, turned along the normal.
  virtual void AddImpact(int16_t /*effectId*/, const CVector& /*at*/, const CVector& /*normal*/) {}
  // The effect tracks ask, of the surface effect table: the impact (decal) type and the effect
  // a surface shows for an effect name key; -1 and 0xFFFF for none.
  virtual int16_t SurfaceImpactType(int32_t /*surface*/, HashID /*key*/) { return -1; }
  virtual uint16_t SurfaceEffectId(int32_t /*surface*/, HashID /*key*/) { return 0xFFFF; }
  // The remembered impacts of the effect inside the trigger.
  virtual int32_t CountImpactsInside(int16_t /*effectId*/, const Trigger* /*trigger*/) { return 0; }
  // The first-person weapon pass asks: the visible effects list cleared and the effects on the
  // camera drawn.
  virtual void RenderCameraEffects() {}
};

namespace svc {
inline EffectService& Effects() { return ServiceSlot<EffectService>::Get(); }
}  // namespace svc
