#pragma once
// What the rest of the game asks of the effect system and its particles (`fx/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class EffectService {
 public:
  virtual ~EffectService() = default;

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
};

namespace svc {
inline EffectService& Effects() { return ServiceSlot<EffectService>::Get(); }
}  // namespace svc
