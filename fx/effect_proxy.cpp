/*
 * Carries a proxy's calls to the effect behind its handle, which is either a running instance or a
 * sleeping record. Tuning calls reach running instances alone, while placement calls also write to
 * the sleeping record and then let the manager decide again whether the effect sleeps. Killing
 * finishes the primitives, removes the handle and unbinds the proxy. The attached kind also drops
 * its animation attachment on unbinding. A free function at the end turns virtual screen points
 * into world points.
 */
#include "fx/effect_proxy.h"

#include <cmath>

#include "fx/particle_system.h"
#include "render/rw_camera.h"
#include "services/animation_service.h"

namespace {
template <class F>
void ForEachParticleSystem(EffectInstance* instance, F f) {
  // The kind check is what makes the downcast valid. The next link is read after the callback, so
  // the callback must not free the primitive.
  for (EffectPrimitive* p = instance->primitives; p; p = p->next)
    if (p->Kind() == static_cast<uint8_t>(FxElementKind::ParticleSystem))
      f(static_cast<ParticleSystemInstance*>(p));
}
}  // namespace

EffectProxy::~EffectProxy() {
  if (handle_) g_effectManager.DetachProxy(this);
}

void EffectProxy::Bind(EffectHandle* handle) {
  // The handle is set before the notification because EffectProxyAttach::OnBound reads it.
  handle_ = handle;
  OnBound();
}

void EffectProxy::Unbind() {
  if (!handle_) return;
  // The notification still sees the handle; clearing it afterwards means one notification per
  // binding, however often Unbind is called.
  OnUnbound();
  handle_ = nullptr;
}

EffectInstance* EffectProxy::TuningInstance() const {
  // A sleeping effect gives null, so a level, colour or hide mode set meanwhile is dropped, not
  // stored, and has to be set again after waking.
  if (!handle_ || !handle_->instance) return nullptr;
  handle_->instance->MarkKeepAwake();
  return handle_->instance;
}

void EffectProxy::KillEffect() {
  // Kept in a local because RemoveHandle can unbind this proxy and clear handle_. The comparison
  // below then fails, and the removed handle is not touched again.
  EffectHandle* handle = handle_;
  if (!handle) return;
  if (handle->instance) handle->instance->FinishAll();
  g_effectManager.RemoveHandle(handle);
  if (handle_ == handle) {
    // Removal waits for the update pass: the handle must not unbind this
    // proxy later, when it may hold another effect.
    handle->owner = nullptr;
    Unbind();
  }
}

void EffectProxy::SlowKill(float seconds) {
  if (!handle_) return;
  if (EffectInstance* instance = handle_->instance) {
    instance->MarkKeepAwake();
    instance->SetSlowKill(seconds);
  } else {
    // A sleeping effect has no instance to carry the countdown, so it is killed at once.
    KillEffect();
  }
}

void EffectProxy::SetParticleParam1(float level) {
  EffectInstance* instance = TuningInstance();
  if (!instance || instance->Has(kInstanceFinished)) return;
  ForEachParticleSystem(instance,
                        [level](ParticleSystemInstance* ps) { ps->SetSpeedLevel(level); });
}

void EffectProxy::SetParticleParam2(float level) {
  EffectInstance* instance = TuningInstance();
  if (!instance || instance->Has(kInstanceFinished)) return;
  ForEachParticleSystem(instance, [level](ParticleSystemInstance* ps) { ps->SetRateLevel(level); });
}

void EffectProxy::SetParticleParam3(float level) {
  EffectInstance* instance = TuningInstance();
  if (!instance || instance->Has(kInstanceFinished)) return;
  ForEachParticleSystem(instance, [level](ParticleSystemInstance* ps) { ps->SetSizeLevel(level); });
}

void EffectProxy::SetParticleColour(const uint8_t colour[4]) {
  EffectInstance* instance = TuningInstance();
  if (!instance || instance->Has(kInstanceFinished)) return;
  ForEachParticleSystem(instance,
                        [colour](ParticleSystemInstance* ps) { ps->SetColourOverride(colour); });
}

void EffectProxy::SetParticleVolume(float halfWidth, float depth, int partnerCount) {
  // Finished or not: the weather sets its volume once, whatever the state.
  EffectInstance* instance = TuningInstance();
  if (!instance) return;
  ForEachParticleSystem(instance, [halfWidth, depth, partnerCount](ParticleSystemInstance* ps) {
    ps->SetVolume(halfWidth, depth, partnerCount);
  });
}

void EffectProxy::SetHidden(int mode) {
  if (EffectInstance* instance = TuningInstance()) instance->SetHideMode(mode);
}

void EffectProxySetLocation::SetTransform(const EffectPlacement& transform) {
  if (!handle_) return;
  if (EffectInstance* instance = handle_->instance) {
    instance->placement = transform;
    // The placement must be written first, since the distance is measured from it. An effect found
    // fading out at its new place is hidden at once instead of fading there.
    g_effectManager.UpdateDistance(instance);
    if (instance->Has(kInstanceFadingOut)) instance->HideNow();
  } else if (handle_->dormant) {
    handle_->dormant->StorePlacement(transform);
  }
  // This can put the effect to sleep or wake it, so the instance pointer from above must not be
  // used afterwards.
  g_effectManager.UpdateDormancy(handle_);
}

void EffectProxySetLocation::SetPosition(const CVector& position, bool screen) {
  if (!handle_) return;
  CVector at = position;
  if (screen) ConvertVirtualScreenToWorld(at);
  if (EffectInstance* instance = handle_->instance) {
    // Rotation and scale go back to the defaults, so a direction has to be set after the position.
    // A sleeping effect keeps its orientation, as just its position is replaced.
    instance->placement = EffectPlacement{};
    instance->placement.translation = at;
    g_effectManager.UpdateDistance(instance);
    if (instance->Has(kInstanceFadingOut)) instance->HideNow();
  } else if (handle_->dormant) {
    handle_->dormant->position = at;
  }
  g_effectManager.UpdateDormancy(handle_);
}

void EffectProxySetLocation::SetDirection(const CVector& direction) {
  if (!handle_) return;
  if (EffectInstance* instance = handle_->instance) {
    OrientTransformAlong(instance->placement, direction);
  } else if (DormantEffect* dormant = handle_->dormant) {
    EffectPlacement placement;
    // The sleeping record holds a quaternion, so it is unpacked to a matrix, turned and packed
    // again.
    dormant->LoadPlacement(&placement);
    OrientTransformAlong(placement, direction);
    dormant->StorePlacement(placement);
  }
}

void EffectProxyAttach::OnBound() {
  if (handle_ && handle_->instance) handle_->instance->MarkKeepAwake();
}

EffectPlacement* EffectProxyAttach::GetPlacement() const {
  // The pointer leads into the instance itself, so fetch it again for each use: it is dead once
  // the effect sleeps or ends.
  return handle_ && handle_->instance ? &handle_->instance->placement : nullptr;
}

void EffectProxyAttach::Detach() {
  // Attachment 0 stands for none. Clearing both fields below makes a second Detach do nothing.
  if (attachment_ != 0 && owner_)
    svc::Animation().DetachEffect(owner_, static_cast<int32_t>(attachment_));
  attachment_ = 0;
  owner_ = nullptr;
}

void ConvertVirtualScreenToWorld(CVector& point) {
  // Screen fractions times depth: (320, 240, 10) becomes (5, 5, 10). At depth 0 every screen point
  // falls on the same spot.
  const CVector view(point.x * point.z / 640.0f, point.y * point.z / 480.0f, point.z);
  if (!g_pMainCamera) {
    point = view;
    return;
  }
  // The view matrix takes a world point p to p.x u + p.y v + p.z w + t.
  const RwViewMatrix& m = g_pMainCamera->viewMatrix;
  const CVector d(view.x - m.t.x, view.y - m.t.y, view.z - m.t.z);
  // The view axes are the columns, so a times the world point equals d. The full inverse by
  // cofactors, unlike a transpose, also holds for axes that are scaled or not at right angles.
  const float a[3][3] = {{m.u.x, m.v.x, m.w.x}, {m.u.y, m.v.y, m.w.y}, {m.u.z, m.v.z, m.w.z}};
  const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                    a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  // A matrix this close to singular can't be inverted, so the point is left in view space, as it
  // is without a camera.
  if (std::fabs(det) < 1e-12f) {
    point = view;
    return;
  }
  const float inv = 1.0f / det;
  const float r[3][3] = {
      {(a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv, (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv,
       (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv},
      {(a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv, (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv,
       (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv},
      {(a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv, (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv,
       (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv}};
  point = CVector(r[0][0] * d.x + r[0][1] * d.y + r[0][2] * d.z,
                  r[1][0] * d.x + r[1][1] * d.y + r[1][2] * d.z,
                  r[2][0] * d.x + r[2][1] * d.y + r[2][2] * d.z);
}
