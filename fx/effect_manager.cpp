/*
 * Runs the effects from creation to removal. A handle stands for one effect and holds either a
 * live instance with its primitives or a small dormant record. CreateEffect puts handles on one
 * list; Update steps the instances at a fixed rate and removes finished handles, and Render draws
 * them and from time to time refreshes distance fading and dormancy. Ending is mostly two-stage:
 * something is marked finished first, and its records return to the element store when its list is
 * next swept.
 */
#include "fx/effect_manager.h"

#include <cmath>
#include <new>

#include "camera/camera_manager.h"
#include "fx/effect_element_store.h"
#include "fx/effect_lights.h"
#include "fx/effect_primitives.h"
#include "fx/effect_proxy.h"
#include "fx/motion_blur_trails.h"
#include "fx/particle_renderer.h"
#include "fx/particle_system.h"
#include "render/im3d.h"

EffectManager g_effectManager;

CVector EffectCameraPosition() { return TheCamera.GetCameraTransform().position; }
bool EffectCameraSees(const CVector& centre, float radius) {
  return TheCamera.IsPointVisible(centre, radius);
}
bool EffectMirrorActive() { return false; }

namespace {
// Distance inside which a faded effect may come back, a little short of the fade distance so that
// an effect at the border does not flicker. For 50 it is max(47.5, 45) = 47.5, for 200 it is
// max(190, 195) = 195; the gap never exceeds 5 for distances above zero.
float FadeInDistance(float fade) {
  const float a = 0.95f * fade, b = fade - 5.0f;
  return a > b ? a : b;
}
EffectElementStore& Store() { return g_effectElementStore; }
}  // namespace

// --- Placement ---------------------------------------------------------------------------

CVector EffectPlacement::ApplyDirection(const CVector& v) const {
  // The scale is included, so a unit direction comes out with the length of the scale.
  return CVector((rotation[0][0] * v.x + rotation[0][1] * v.y + rotation[0][2] * v.z) * scale,
                 (rotation[1][0] * v.x + rotation[1][1] * v.y + rotation[1][2] * v.z) * scale,
                 (rotation[2][0] * v.x + rotation[2][1] * v.y + rotation[2][2] * v.z) * scale);
}

CVector EffectPlacement::Apply(const CVector& p) const {
  CVector r = ApplyDirection(p);
  r += translation;
  return r;
}

namespace {
CVector Normalised(const CVector& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector is returned unchanged, which avoids dividing by zero.
  return len > 0.0f ? CVector(v.x / len, v.y / len, v.z / len) : v;
}
CVector Cross(const CVector& a, const CVector& b) {
  return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
}  // namespace

// Turns the placement so that its second column points along the direction, keeping the third
// column as close to its old heading as it can. The direction must not be zero. From the identity,
// direction (1,0,0) gives x = (0,-1,0), y = (1,0,0) and z = (0,0,1).
void OrientTransformAlong(EffectPlacement& t, const CVector& direction) {
  const CVector y = Normalised(direction);
  CVector reference(t.rotation[0][2], t.rotation[1][2], t.rotation[2][2]);
  const float nearUp = DistanceSquared(y, reference);
  const CVector down(-reference.x, -reference.y, -reference.z);
  // A direction nearly parallel to the reference, either way, would make the cross product almost
  // zero. The limit 0.01 is a squared distance, so it means within 0.1 of it; the old second
  // column then serves as reference.
  if (nearUp < 0.01f || DistanceSquared(y, down) < 0.01f)
    reference = CVector(t.rotation[0][1], t.rotation[1][1], t.rotation[2][1]);
  // Crossed so the three columns stay a rotation (never a mirror image,
  // which a sleeping effect's quaternion could not hold).
  const CVector x = Normalised(Cross(y, reference));
  const CVector z = Normalised(Cross(x, y));
  const CVector columns[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    t.rotation[0][c] = columns[c].x;
    t.rotation[1][c] = columns[c].y;
    t.rotation[2][c] = columns[c].z;
  }
}

// Converts the rotation to a quaternion stored as x, y, z, w. The scale is not stored, and
// LoadPlacement sets it to 1.
void DormantEffect::StorePlacement(const EffectPlacement& p) {
  const float(&m)[3][3] = p.rotation;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  float x, y, z, w;
  // Each branch derives s from a component that is large enough to divide by. A quarter turn about
  // z has trace 1, so s is about 2.83 and both w and z come to about 0.707. A half turn about z
  // has trace -1 and takes the last branch, with s = 4, z = 1 and w = 0.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    w = 0.25f * s;
    x = (m[2][1] - m[1][2]) / s;
    y = (m[0][2] - m[2][0]) / s;
    z = (m[1][0] - m[0][1]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
    w = (m[2][1] - m[1][2]) / s;
    x = 0.25f * s;
    y = (m[0][1] + m[1][0]) / s;
    z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
    w = (m[0][2] - m[2][0]) / s;
    x = (m[0][1] + m[1][0]) / s;
    y = 0.25f * s;
    z = (m[1][2] + m[2][1]) / s;
  } else {
    const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
    w = (m[1][0] - m[0][1]) / s;
    x = (m[0][2] + m[2][0]) / s;
    y = (m[1][2] + m[2][1]) / s;
    z = 0.25f * s;
  }
  orientation[0] = x;
  orientation[1] = y;
  orientation[2] = z;
  orientation[3] = w;
  position = p.translation;
}

// The inverse of StorePlacement; the formulas hold only for a quaternion of unit length.
void DormantEffect::LoadPlacement(EffectPlacement* p) const {
  const float x = orientation[0], y = orientation[1], z = orientation[2], w = orientation[3];
  p->rotation[0][0] = 1.0f - 2.0f * (y * y + z * z);
  p->rotation[0][1] = 2.0f * (x * y - z * w);
  p->rotation[0][2] = 2.0f * (x * z + y * w);
  p->rotation[1][0] = 2.0f * (x * y + z * w);
  p->rotation[1][1] = 1.0f - 2.0f * (x * x + z * z);
  p->rotation[1][2] = 2.0f * (y * z - x * w);
  p->rotation[2][0] = 2.0f * (x * z - y * w);
  p->rotation[2][1] = 2.0f * (y * z + x * w);
  p->rotation[2][2] = 1.0f - 2.0f * (x * x + y * y);
  p->translation = position;
  p->scale = 1.0f;
}

// --- Primitives --------------------------------------------------------------------------

void EffectPrimitive::Start() {
  // Start times and durations are measured from this moment.
  start.SetNow();
  flags = static_cast<uint8_t>(flags & ~(kPrimitiveFinished | 6));
}

uint8_t EffectPrimitive::Kind() const { return GetDefinitionRuntimeKind(definition); }

void EffectPrimitive::Step(const EffectPlacement& placement) {
  // The runtime kind, read from the definition, selects the class to cast to, so the definition
  // must be set and must match the type the record was built as. Other kinds have no step.
  switch (static_cast<FxElementKind>(Kind())) {
    case FxElementKind::ParticleSystem:
      static_cast<ParticleSystemInstance*>(this)->Update(placement);
      break;
    case FxElementKind::Light:
      static_cast<LightPrimitive*>(this)->Update();
      break;
    case FxElementKind::SpawnEffect:
      static_cast<SpawnEffectPrimitive*>(this)->Update(placement);
      break;
    case FxElementKind::HeatHaze:
      static_cast<HeatHazePrimitive*>(this)->Update(placement);
      break;
    case FxElementKind::MotionBlur:
      static_cast<MotionBlurPrimitive*>(this)->Update(placement);
      break;
    case FxElementKind::Sound:
      static_cast<SoundPrimitive*>(this)->Update(placement);
      break;
    default:
      break;
  }
}

// The primitive's index in its definition's list, found by comparing definition pointers. The live
// list cannot give it, as it is in another order and loses finished entries.
int EffectPrimitive::ListPosition() const {
  if (!owner || !owner->definition) return -1;
  int position = 0;
  for (const FxDefinition* d = owner->definition->primitives; d; d = d->link, ++position)
    if (d == definition) return position;
  return -1;
}

namespace {
// Takes a record of the primitive's kind and starts it; null (the record
// ended and returned) when either fails.
template <class T, class Def>
EffectPrimitive* StartPrimitive(EffectInstance* instance, const FxDefinition* d,
                                FxElementKind kind) {
  void* record = Store().Take(static_cast<int>(kind));
  if (!record) return nullptr;
  T* p = new (record) T{};
  // Set before Start because a failed Start goes through End, which needs the definition to find
  // the kind.
  p->definition = static_cast<const PrimitiveDefinition*>(d);
  p->owner = instance;
  if (!p->Start(static_cast<const Def*>(d))) {
    EffectPrimitive::End(p);
    Store().Return(p);
    return nullptr;
  }
  return p;
}
}  // namespace

// All or nothing: if one primitive cannot be made, those already made are ended and freed, and the
// instance is left with an empty list. An empty definition list succeeds.
bool EffectPrimitive::StartList(EffectInstance* instance, const FxDefinition* list) {
  bool ok = true;
  for (const FxDefinition* d = list; d; d = d->link) {
    EffectPrimitive* made = nullptr;
    switch (static_cast<FxElementKind>(GetDefinitionRuntimeKind(d))) {
      case FxElementKind::ParticleSystem:
        made = StartPrimitive<ParticleSystemInstance, ParticleSystemDefinition>(
            instance, d, FxElementKind::ParticleSystem);
        break;
      case FxElementKind::Light:
        made = StartPrimitive<LightPrimitive, LightDefinition>(instance, d, FxElementKind::Light);
        break;
      case FxElementKind::SpawnEffect:
        made = StartPrimitive<SpawnEffectPrimitive, SpawnEffectDefinition>(
            instance, d, FxElementKind::SpawnEffect);
        break;
      case FxElementKind::HeatHaze:
        made = StartPrimitive<HeatHazePrimitive, HeatHazeDefinition>(instance, d,
                                                                     FxElementKind::HeatHaze);
        break;
      case FxElementKind::MotionBlur:
        made = StartPrimitive<MotionBlurPrimitive, MotionBlurDefinition>(instance, d,
                                                                         FxElementKind::MotionBlur);
        break;
      case FxElementKind::Sound:
        made =
            StartPrimitive<SoundPrimitive, PlaySoundDefinition>(instance, d, FxElementKind::Sound);
        break;
      default:
        // A kind that is not a primitive, such as ColorSize, leaves made null and so fails the
        // whole list.
        break;
    }
    if (!made) {
      // The loop goes on after a failure; the primitives it still starts are swept up below with
      // the rest.
      ok = false;
      continue;
    }
    // Pushed at the front, so the live list runs in reverse definition order.
    made->next = instance->primitives;
    instance->primitives = made;
  }
  if (!ok) EndAndFreeList(&instance->primitives);
  return ok;
}

// Lets the concrete class give up what it holds, then marks the primitive finished. The record is
// not returned to the store here; that is left to the caller.
void EffectPrimitive::End(EffectPrimitive* primitive) {
  switch (static_cast<FxElementKind>(primitive->Kind())) {
    case FxElementKind::ParticleSystem:
      static_cast<ParticleSystemInstance*>(primitive)->End();
      break;
    case FxElementKind::Light:
      static_cast<LightPrimitive*>(primitive)->End();
      break;
    case FxElementKind::SpawnEffect:
      static_cast<SpawnEffectPrimitive*>(primitive)->End();
      break;
    case FxElementKind::HeatHaze:
      static_cast<HeatHazePrimitive*>(primitive)->End();
      break;
    case FxElementKind::MotionBlur:
      static_cast<MotionBlurPrimitive*>(primitive)->End();
      break;
    case FxElementKind::Sound:
      static_cast<SoundPrimitive*>(primitive)->End();
      break;
    default:
      break;
  }
  primitive->Finish();
}

void EffectPrimitive::EndAndFreeList(EffectPrimitive** list) {
  // The next pointer is taken before the record is returned, since Return writes its own link into
  // the record's first word.
  while (EffectPrimitive* p = *list) {
    *list = p->next;
    End(p);
    Store().Return(p);
  }
}

// --- Instances ---------------------------------------------------------------------------

bool EffectInstance::Start(const EffectDefinition* def) {
  flags = 0;
  fade = 1.0f;
  detail = 1.0f;
  definition = def;
  primitives = nullptr;
  // On failure StartList has already released the primitives, so the caller only has to return the
  // instance record.
  if (!EffectPrimitive::StartList(this, def->primitives)) return false;
  // An effect with a bounded span must not go dormant, because waking starts its primitives from
  // the beginning and it would play again.
  if (def->LongestPrimitiveSpan() < 1000000.0f) flags |= kInstanceKeepAwake;
  return true;
}

// Only marks. The primitives keep their records until they are swept or the handle is released.
void EffectInstance::FinishAll() {
  if (Has(kInstanceFinished)) return;
  for (EffectPrimitive* p = primitives; p; p = p->next) p->Finish();
  flags |= kInstanceFinished;
}

void EffectInstance::Step() {
  // The low eight bits of flags hold the slow-kill countdown in steps, with zero meaning none is
  // running.
  int countdown = SlowKillCountdown();
  if (countdown != 0) {
    --countdown;
    flags = static_cast<uint16_t>((flags & ~0xFF) | countdown);
    if (countdown == 0 && !Has(kInstanceFinished)) FinishAll();
    // The counts 9 down to 0 span ten steps, the time fade needs to run from 1 to 0 at 0.1 a step.
    // The bit is set again on each of them, so a distance update that clears it cannot stop the
    // fade for good.
    if (countdown < 10) flags |= kInstanceFadingOut;
  }
  if (Has(kInstanceFadingOut)) {
    if (fade != 0.0f) {
      fade -= 0.1f;
      if (fade <= 0.0f) {
        fade = 0.0f;
        flags |= kInstanceFadedOut;
        if (definition->Has(kEffectFlagKillWhenFaded)) FinishAll();
      }
    }
  } else if (fade != 1.0f) {
    fade += 0.1f;
    if (fade > 1.0f) fade = 1.0f;
  }
  bool cleanUp = false;
  for (EffectPrimitive* p = primitives; p; p = p->next) {
    if (p->Finished()) {
      cleanUp = true;
      continue;
    }
    // Time since the primitive's own start. With StartTime 2 and Duration 3 it waits until 2
    // seconds, steps until 5 and is then finished; while t is negative nothing happens to it.
    const float t = p->start.Elapsed() - p->definition->StartTime;
    if (t >= 0.0f && p->definition->Duration <= t) {
      p->Finish();
      cleanUp = true;
    } else if (t >= 0.0f) {
      p->Step(placement);
    }
  }
  // Removal waits until the walk is over, as it unlinks and frees the records being walked.
  if (cleanUp) RemoveFinishedPrimitives();
  flags |= kInstanceStepped;
  previousPosition = placement.translation;
}

void EffectInstance::RemoveFinishedPrimitives() {
  // Walking with a pointer to the link lets the head and the inner entries be unlinked the same
  // way.
  EffectPrimitive** link = &primitives;
  while (EffectPrimitive* p = *link) {
    if (p->Finished()) {
      *link = p->next;
      EffectPrimitive::End(p);
      Store().Return(p);
    } else {
      link = &p->next;
    }
  }
  // An instance with no primitives left is finished, which makes Update remove its handle.
  if (!primitives) flags |= kInstanceFinished;
}

int EffectInstance::SetSlowKill(float seconds) {
  // 8.5 seconds correspond to 255 steps, or 30 a second. A quarter of a second gives 7.5, cut to
  // 7, and 10 seconds gives 300, held to 255 so that it fits the low byte. The minimum is 1
  // because 0 would mean no countdown.
  int steps = static_cast<int>(seconds / 8.5f * 255.0f);
  if (steps < 1) steps = 1;
  if (steps > 255) steps = 255;
  const int current = SlowKillCountdown();
  // A running countdown can be shortened but not lengthened. The requested number of steps is
  // returned either way.
  if (current == 0 || steps < current) flags = static_cast<uint16_t>((flags & ~0xFF) | steps);
  return steps;
}

// Starts a fade-in: with both fade bits clear, Step raises fade by 0.1 at a time until it reaches
// 1.
void EffectInstance::ResetFade() {
  flags = static_cast<uint16_t>(flags & ~(kInstanceFadedOut | kInstanceFadingOut));
  fade = 0.0f;
}

EffectPrimitive* EffectInstance::PrimitiveForListPosition(int position) const {
  const FxDefinition* d = definition ? definition->primitives : nullptr;
  for (int i = 0; d && i < position; ++i) d = d->link;
  // A negative position skips the loop and leaves d on the first entry, hence the separate test.
  // Null also comes back when the primitive at that position has already been removed.
  if (!d || position < 0) return nullptr;
  for (EffectPrimitive* p = primitives; p; p = p->next)
    if (p->definition == d) return p;
  return nullptr;
}

void EffectInstance::SetHideMode(int mode) {
  if (Has(kInstanceFinished)) return;
  for (EffectPrimitive* p = primitives; p; p = p->next) p->SetHideMode(mode);
}

void EffectInstance::ReleasePrimitives() { EffectPrimitive::EndAndFreeList(&primitives); }

// Goes straight to the faded-out state without the gradual fade in Step.
void EffectInstance::HideNow() {
  fade = 0.0f;
  flags |= kInstanceFadedOut | kInstanceFadingOut;
  if (definition->Has(kEffectFlagKillWhenFaded)) FinishAll();
}

// --- Handles -----------------------------------------------------------------------------

bool EffectHandle::Activate(const EffectDefinition* def) {
  auto* fresh = Store().TakeAs<EffectInstance>(FxElementKind::EffectInstance);
  if (!fresh) return false;
  // Counted before Start and taken back if Start fails, so the new instance is part of the live
  // count while its primitives are being made.
  g_effectManager.IncrementLiveCount();
  if (!fresh->Start(def)) {
    Store().Return(fresh);
    g_effectManager.DecrementLiveCount();
    return false;
  }
  instance = fresh;
  return true;
}

// Frees whichever of the two forms the handle holds, but not the handle record itself. Only an
// instance lowers the live count, because MakeDormant already lowered it for a sleeping effect.
void EffectHandle::Release() {
  if (instance) {
    instance->ReleasePrimitives();
    Store().Return(instance);
    instance = nullptr;
    g_effectManager.DecrementLiveCount();
  } else if (dormant) {
    Store().Return(dormant);
    dormant = nullptr;
  }
}

void EffectHandle::MakeDormant() {
  auto* sleeping = Store().TakeAs<DormantEffect>(FxElementKind::DormantEffect);
  // With no dormant record free the effect stays a live instance, and a later dormancy pass can
  // try again.
  if (!sleeping) return;
  g_effectManager.DecrementLiveCount();
  sleeping->StorePlacement(instance->placement);
  sleeping->definition = instance->definition;
  // The primitives and their progress are given up; only the definition, position and rotation
  // survive the sleep.
  instance->ReleasePrimitives();
  Store().Return(instance);
  instance = nullptr;
  dormant = sleeping;
}

void EffectHandle::Wake() {
  auto* fresh = Store().TakeAs<EffectInstance>(FxElementKind::EffectInstance);
  if (!fresh) return;
  // If this fails the handle keeps its dormant record and the live count is untouched, so the
  // effect can be woken later.
  if (!fresh->Start(dormant->definition)) {
    Store().Return(fresh);
    return;
  }
  // Must be read before the dormant record goes back to the store.
  dormant->LoadPlacement(&fresh->placement);
  // Keeps the first step from seeing a jump from the fresh instance's initial position.
  fresh->previousPosition = fresh->placement.translation;
  Store().Return(dormant);
  dormant = nullptr;
  instance = fresh;
  g_effectManager.IncrementLiveCount();
  // Comes after Start, which sets fade to 1; the woken effect is to fade in from 0.
  fresh->ResetFade();
}

void EffectHandle::Finish() {
  if (instance) {
    instance->FinishAll();
  } else if (dormant) {
    // A dormant record without a definition is the sign for Update to remove the handle, and
    // UpdateDormancy leaves it asleep.
    dormant->definition = nullptr;
  }
}

// --- The manager -------------------------------------------------------------------------

void EffectManager::Reset() {
  processing_ = false;
  distanceUpdatesAllowed_ = true;
  liveCount_ = 0;
  firstRenderPending_ = true;
  stepTimer_.Reset();
  // Forgets the list without returning its records to the store; KillAll is the call that releases
  // them.
  handles_ = nullptr;
  handleCount_ = 0;
  distanceTimer_.Reset();
  systemsDrawn_ = 0;
}

void EffectManager::ResetTimers() {
  stepTimer_.SetNow();
  distanceTimer_.SetNow();
}

void EffectManager::CreateEffect(const EffectId* id, EffectProxy* proxy, uint8_t group) {
  // With no effect asked for, the proxy is left as it was. The failures below clear its handle
  // instead.
  if (!id || *id == kNoEffect) return;
  auto* handle = Store().TakeAs<EffectHandle>(FxElementKind::EffectHandle);
  const EffectDefinition* def = g_effectDefinitionManager.GetDefinition(*id);
  // The checks run left to right, so Activate is reached only with a handle, a definition and room
  // in the budget. A failed Activate has cleaned up after itself, leaving just the handle to
  // return.
  if (!handle || !def || !WithinBudget(def->Importance()) || !handle->Activate(def)) {
    if (handle) Store().Return(handle);
    if (proxy) proxy->handle_ = nullptr;
    return;
  }
  handle->group = group;
  handle->owner = proxy;
  if (proxy) proxy->Bind(handle);
  ++handleCount_;
  handle->next = handles_;
  handles_ = handle;
}

// Does nothing when the handle is not on the list. The caller adjusts the count.
void EffectManager::Unlink(EffectHandle* handle) {
  for (EffectHandle** link = &handles_; *link; link = &(*link)->next) {
    if (*link == handle) {
      *link = handle->next;
      handle->next = nullptr;
      return;
    }
  }
}

void EffectManager::Update() {
  // Done on each call, even when no step is due, because the point-light list is rebuilt per
  // frame.
  g_effectLightManager.UpdateAll();
  // While this is set, RemoveHandle only marks effects, so a step that ends an effect cannot pull
  // a handle out from under the walk below.
  processing_ = true;
  const float elapsed = stepTimer_.Elapsed();
  if (elapsed < kStepSeconds) {
    processing_ = false;
    return;
  }
  // The unused part of a step is carried over: after 1.5 steps one pass runs and half a step stays
  // on the timer. After 5 steps only two passes run and the rest is dropped, so a long stall does
  // not cause a burst of catching up.
  int n = static_cast<int>(elapsed / kStepSeconds);
  float remainder = elapsed - static_cast<float>(n) * kStepSeconds;
  if (n > 2) {
    n = 2;
    remainder = 0.0f;
  }
  stepTimer_.SetNow();
  stepTimer_.Rewind(remainder);
  for (int pass = 0; pass < n; ++pass) {
    EffectHandle** link = &handles_;
    while (EffectHandle* handle = *link) {
      bool remove = false;
      if (EffectInstance* instance = handle->instance) {
        // A faded-out instance stands still unless its definition asks for updates, but it is
        // still removed once finished.
        if (!(instance->Has(kInstanceFadedOut) &&
              !instance->definition->Has(kEffectFlagUpdateWhenFaded)))
          instance->Step();
        remove = instance->Has(kInstanceFinished);
      } else if (handle->dormant && !handle->dormant->definition) {
        remove = true;
      }
      if (!remove) {
        // Advances only when the handle stays; after a removal the link already points to the next
        // one.
        link = &handle->next;
        continue;
      }
      // Unlinked before the proxy hears: its callback may create effects.
      *link = handle->next;
      --handleCount_;
      if (handle->owner) handle->owner->Unbind();
      handle->Release();
      Store().Return(handle);
    }
    g_motionBlurTrails.Update();
  }
  processing_ = false;
}

void EffectManager::UpdateDistance(EffectInstance* instance) {
  const EffectDefinition* def = instance->definition;
  const CVector& at = instance->placement.translation;
  const float d2 = DistanceSquared(EffectCameraPosition(), at);
  const float f = def->FadeDistance;
  const float s = FadeInDistance(f);
  // Being out of the camera's view counts as out of range too.
  const bool inRange = d2 < f * f && EffectCameraSees(at, def->MaxRadius);
  const bool mirror = EffectMirrorActive();
  bool fading = false;
  float detail = 0.0f;
  // Hidden at once, as there is nothing in view to fade.
  if (!inRange && !mirror) {
    instance->HideNow();
    // Detail stays 0 on the fading paths.
    fading = true;
  } else if (inRange && instance->Has(kInstanceFadingOut) && d2 >= s * s) {
    fading = true;
  } else {
    const float d = std::sqrt(d2);
    const float high = def->HightDetailDistance, low = def->LowDetailDistance;
    // The second test gives full detail when the two distances leave no band between them, which
    // also keeps the division below from having a zero divisor.
    if (d <= high || low <= high) {
      detail = 1.0f;
    } else if (d >= low) {
      detail = 0.0f;
    } else {
      // With high 20 and low 60, a distance of 30 gives 1 - 10 / 40 = 0.75.
      detail = 1.0f - (d - high) / (low - high);
    }
  }
  // Over budget, the effect stays but runs at the lowest detail, which switches off lights whose
  // minimum detail is above 0.
  if (!WithinBudget(def->Importance())) detail = 0.0f;
  if (!mirror) {
    instance->detail = detail;
    if (fading) {
      instance->flags |= kInstanceFadingOut;
    } else {
      instance->flags = static_cast<uint16_t>(instance->flags & ~kInstanceFadingOut);
    }
  } else {
    instance->flags = static_cast<uint16_t>(instance->flags & ~kInstanceFadingOut);
    if (detail > instance->detail) instance->detail = detail;
  }
  // The two bits are cleared together, otherwise Update would go on skipping the instance and
  // Render would not draw it.
  if (!instance->Has(kInstanceFadingOut))
    instance->flags = static_cast<uint16_t>(instance->flags & ~kInstanceFadedOut);
}

void EffectManager::UpdateDormancy(EffectHandle* handle) {
  if (EffectInstance* instance = handle->instance) {
    // Only fully faded effects sleep, so nothing disappears abruptly. Finished ones are left for
    // Update to remove.
    if (instance->Has(kInstanceFadedOut) && !instance->Has(kInstanceKeepAwake) &&
        !instance->Has(kInstanceFinished))
      handle->MakeDormant();
    return;
  }
  DormantEffect* dormant = handle->dormant;
  if (!dormant || !dormant->definition) return;
  const float s = FadeInDistance(dormant->definition->FadeDistance);
  // The same shorter distance as in UpdateDistance, so an effect at the border does not switch
  // between sleeping and waking.
  if (DistanceSquared(EffectCameraPosition(), dormant->position) < s * s &&
      EffectCameraSees(dormant->position, dormant->definition->MaxRadius))
    handle->Wake();
}

void EffectManager::DrawInstance(EffectInstance* instance) {
  // Only particle systems that are not hidden are drawn here; other kinds are passed over.
  for (EffectPrimitive* p = instance->primitives; p; p = p->next)
    if (p->Kind() == static_cast<uint8_t>(FxElementKind::ParticleSystem) && p->HideMode() == 0) {
      ++systemsDrawn_;
      g_particleRenderer.DrawParticleSystem(static_cast<ParticleSystemInstance*>(p));
    }
}

void EffectManager::Render(uint8_t group) {
  // Group 0 restarts the count, and the draws of other groups add to it.
  if (group == 0) systemsDrawn_ = 0;
  const bool due = !firstRenderPending_ && distanceUpdatesAllowed_ &&
                   distanceTimer_.Elapsed() > kDistanceSeconds;
  if (due) distanceTimer_.SetNow();
  // Remembered so that the caller's mode can be restored at the end.
  const bool wasImmediate = RwIm3DIsImmediate();
  RwIm3DSetImmediate(group != 0);
  g_particleRenderer.SetRenderStates();
  for (EffectHandle* handle = handles_; handle; handle = handle->next) {
    // Groups fall into two classes, zero and non-zero: a call with group 2 also draws handles of
    // group 1.
    if ((group == 0) != (handle->group == 0)) continue;
    if (EffectInstance* instance = handle->instance) {
      // Comes before the draw test so that the fade bits it changes count in this frame.
      if (due) UpdateDistance(instance);
      if (!instance->Has(kInstanceFinished) && !instance->Has(kInstanceFadedOut) &&
          EffectCameraSees(instance->placement.translation, instance->definition->MaxRadius))
        DrawInstance(instance);
    }
    // Has to come last, since it may free the instance that was just drawn.
    if (due) UpdateDormancy(handle);
  }
  if (group == 0) g_motionBlurTrails.Render();
  RwIm3DSetImmediate(wasImmediate);
  firstRenderPending_ = false;
}

// Draws the live effects of all groups, with no camera test and no distance or dormancy update.
void EffectManager::DrawAllParticleSystems() {
  for (EffectHandle* handle = handles_; handle; handle = handle->next) {
    EffectInstance* instance = handle->instance;
    if (instance && !instance->Has(kInstanceFinished) && !instance->Has(kInstanceFadedOut))
      DrawInstance(instance);
  }
}

void EffectManager::RemoveHandle(EffectHandle* handle) {
  if (!handle) return;
  // During Update the handle is only marked, and a pass of Update removes it later.
  if (processing_) {
    handle->Finish();
    return;
  }
  bool listed = false;
  // Compares addresses without reading the handle passed in, so one that has already left the list
  // is ignored.
  for (EffectHandle* h = handles_; h; h = h->next) listed = listed || h == handle;
  if (!listed) return;
  Unlink(handle);
  --handleCount_;
  if (handle->owner) handle->owner->Unbind();
  handle->Release();
  Store().Return(handle);
}

void EffectManager::KillAll() {
  ResetTimers();
  // The list is taken whole first: an effect a proxy makes while it hears of
  // its end is not killed again and again.
  EffectHandle* list = handles_;
  handles_ = nullptr;
  handleCount_ = 0;
  while (EffectHandle* handle = list) {
    // Read first, because returning the handle overwrites the record's first word.
    list = handle->next;
    if (handle->owner) handle->owner->Unbind();
    handle->Release();
    Store().Return(handle);
  }
}

// Cuts the tie from both sides; the effect itself runs on without an owner.
void EffectManager::DetachProxy(EffectProxy* proxy) {
  for (EffectHandle* h = handles_; h; h = h->next)
    if (h->owner == proxy) h->owner = nullptr;
  proxy->handle_ = nullptr;
}

// Moves the running effect to another proxy without restarting it; nothing happens when the first
// proxy has none.
void EffectManager::TransferProxy(EffectProxy* from, EffectProxy* to) {
  EffectHandle* handle = from->handle_;
  if (!handle) return;
  from->handle_ = nullptr;
  handle->owner = to;
  to->Bind(handle);
}
