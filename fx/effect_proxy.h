#pragma once
// Effect proxies: the handle by which game code owns and drives one effect.
// A proxy survives its effect: when the effect ends the manager clears the
// proxy's handle, and every operation on a proxy without one does nothing.
#include <cstdint>

#include "app/core/vector.h"
#include "fx/effect_manager.h"

class CEntity;

class EffectProxy {
 public:
  EffectProxy() = default;
  virtual ~EffectProxy();
  EffectProxy(const EffectProxy&) = delete;
  EffectProxy& operator=(const EffectProxy&) = delete;

  virtual void OnBound() = 0;
  virtual void OnUnbound() = 0;

  EffectHandle* GetHandle() const { return handle_; }
  void Bind(EffectHandle* handle);
  void Unbind();
  void KillEffect();
  void SlowKill(float seconds);
  void SetParticleParam1(float level);
  void SetParticleParam2(float level);
  void SetParticleParam3(float level);
  void SetParticleColour(const uint8_t colour[4]);
  // Every particle system of the effect kept in a box about the camera.
  void SetParticleVolume(float halfWidth, float depth, int partnerCount);
  void SetHidden(int mode);

 protected:
  friend class EffectManager;
  // The running instance, marked to keep awake; null with no handle or a
  // sleeping effect.
  EffectInstance* TuningInstance() const;
  EffectHandle* handle_ = nullptr;
};

class EffectProxySetLocation : public EffectProxy {
 public:
  ~EffectProxySetLocation() override = default;
  void OnBound() override {}
  void OnUnbound() override {}

  void SetTransform(const EffectPlacement& transform);
  // `screen`: the point is on the 640 × 480 virtual screen with a depth.
  void SetPosition(const CVector& position, bool screen = false);
  void SetDirection(const CVector& direction);
};

class EffectProxyAttach : public EffectProxySetLocation {
 public:
  ~EffectProxyAttach() override = default;
  void OnBound() override;
  void OnUnbound() override { Detach(); }

  void SetAttachment(CEntity* owner, uint32_t attachment) {
    owner_ = owner;
    attachment_ = attachment;
  }
  EffectPlacement* GetPlacement() const;
  void Detach();
  uint32_t Attachment() const { return attachment_; }

 private:
  uint32_t attachment_ = 0;
  CEntity* owner_ = nullptr;
};

// The virtual screen point (x, y on 640 × 480, z a depth) carried to the world.
void ConvertVirtualScreenToWorld(CVector& point);
