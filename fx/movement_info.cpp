/*
 * Changes particle velocities by one of four rules: attraction to a point, gravity, friction or
 * jitter. Create takes an element from the shared store and Init attaches its curves; Update
 * samples them at a local time, and Apply works on a linked run of particles with the values last
 * sampled. The kind set in Init picks the derived type for the casts, so it has to match the
 * element Create took.
 */
#include "fx/movement_info.h"

#include <cfloat>
#include <cmath>

#include "fx/effect_element_store.h"
#include "fx/particle_system.h"

bool g_particleWorldCoordinates = false;

namespace {
constexpr float kPi = 3.1415927f;

// The quick normalisation: a zero vector stays zero.
CVector QuickNormalised(const CVector& v) {
  const float len2 = std::fabs(v.x * v.x + v.y * v.y + v.z * v.z);
  const float factor = len2 > 0.0f ? 1.0f / std::sqrt(len2) : FLT_MAX;
  return CVector(len2 > 0.0f ? v.x * factor : 0.0f, len2 > 0.0f ? v.y * factor : 0.0f,
                 len2 > 0.0f ? v.z * factor : 0.0f);
}

ValueOverTimeField DefinitionValue(const FxDefinition* def) {
  return static_cast<const SingleValueMovementDefinition*>(def)->value;
}
}  // namespace

bool MovementInfo::Init(const FxDefinition* def) {
  definition = def;
  kind = GetDefinitionRuntimeKind(def);
  bool ok = false;
  if (kind == static_cast<uint8_t>(FxElementKind::Attractor)) {
    auto* self = static_cast<AttractorMovementInfo*>(this);
    const auto* d = static_cast<const AttractorDefinition*>(def);
    ok = value_over_time::Instantiate(&self->AttractorPoint, d->AttractorPoint) &&
         value_over_time::Instantiate(&self->AttractorStrength, d->AttractorStrength);
    self->point = CVector();
    self->strength = 0.0f;
  } else if (kind == static_cast<uint8_t>(FxElementKind::Friction) ||
             kind == static_cast<uint8_t>(FxElementKind::Jitter) ||
             kind == static_cast<uint8_t>(FxElementKind::Gravity)) {
    auto* self = static_cast<SingleValueMovementInfo*>(this);
    ok = value_over_time::Instantiate(&self->curve, DefinitionValue(def));
    // Needs no real placement, as only the attractor reads it. An attractor instead starts with
    // strength 0, so applying it before its first Update changes nothing.
    if (ok) Update(0.0f, EffectPlacement{});
  }
  if (!ok) Release();
  return ok;
}

void MovementInfo::Update(float t, const EffectPlacement& placement) {
  if (kind == static_cast<uint8_t>(FxElementKind::Attractor)) {
    auto* self = static_cast<AttractorMovementInfo*>(this);
    self->strength = value_over_time::Evaluate1(&self->AttractorStrength, t) * kStrengthPerStep;
    float p[3] = {};
    value_over_time::Evaluate(&self->AttractorPoint, p, t);
    const CVector local(p[0], p[1], p[2]);
    self->point = g_particleWorldCoordinates ? placement.Apply(local) : local;
    return;
  }
  auto* self = static_cast<SingleValueMovementInfo*>(this);
  const float v = value_over_time::Evaluate1(&self->curve, t);
  // Gravity is a speed change per step: a curve value of 2 becomes 0.004448. Friction and jitter
  // are ratios and stay unscaled.
  self->value = kind == static_cast<uint8_t>(FxElementKind::Gravity) ? v * kStrengthPerStep : v;
}

// Returning the next particle lets a caller treat consecutive batches of one list. The loops also
// stop at the end of the list when count is too large. The time step is ignored, so the change is
// per call.
Particle* MovementInfo::Apply(Particle* first, int count, float /*dt*/) {
  Particle* p = first;
  switch (static_cast<FxElementKind>(kind)) {
    case FxElementKind::Attractor: {
      const auto* self = static_cast<const AttractorMovementInfo*>(this);
      for (int i = 0; i < count && p; ++i, p = p->next) {
        // d points away from the attractor with length 1, so the pull is the same at distance 1 or
        // 100; a particle exactly on the point gets none.
        const CVector d =
            QuickNormalised(CVector(p->position.x - self->point.x, p->position.y - self->point.y,
                                    p->position.z - self->point.z));
        p->velocity.x -= self->strength * d.x;
        p->velocity.y -= self->strength * d.y;
        p->velocity.z -= self->strength * d.z;
      }
      break;
    }
    case FxElementKind::Friction: {
      const float v = static_cast<const SingleValueMovementInfo*>(this)->value;
      for (int i = 0; i < count && p; ++i, p = p->next) p->velocity *= v;
      break;
    }
    case FxElementKind::Gravity: {
      const float v = static_cast<const SingleValueMovementInfo*>(this)->value;
      for (int i = 0; i < count && p; ++i, p = p->next) p->velocity.z -= v;
      break;
    }
    case FxElementKind::Jitter: {
      const float v = static_cast<const SingleValueMovementInfo*>(this)->value;
      for (int i = 0; i < count && p; ++i, p = p->next) {
        if (v <= 0.0f) continue;
        const CVector& vel = p->velocity;
        const float s = std::sqrt(vel.x * vel.x + vel.y * vel.y + vel.z * vel.z);
        const float c = g_effectRandom.NextFloat() * 2.0f * kPi - kPi;
        const float f = g_effectRandom.NextFloat() * 2.0f * kPi;
        // u has length 1, so s * v is the length of the push. At speed 2 with v 0.5, a push of
        // length 1 bends the path and the result is scaled back to speed 2.
        const CVector u(-std::cos(c) * std::sin(f), std::cos(c) * std::cos(f), std::sin(c));
        const CVector w(vel.x + s * v * u.x, vel.y + s * v * u.y, vel.z + s * v * u.z);
        const CVector n = QuickNormalised(w);
        p->velocity = CVector(n.x * s, n.y * s, n.z * s);
      }
      break;
    }
    default:
      // Steps over the run all the same, so the returned particle is right for the next batch.
      for (int i = 0; i < count && p; ++i) p = p->next;
      break;
  }
  return p;
}

void MovementInfo::Release() {
  if (kind == static_cast<uint8_t>(FxElementKind::Attractor)) {
    auto* self = static_cast<AttractorMovementInfo*>(this);
    value_over_time::Release(&self->AttractorPoint);
    value_over_time::Release(&self->AttractorStrength);
  } else if (kind != kFxNoKind) {
    value_over_time::Release(&static_cast<SingleValueMovementInfo*>(this)->curve);
  }
}

MovementInfo* MovementInfo::Create(const FxDefinition* def) {
  MovementInfo* info = nullptr;
  const auto kind = static_cast<FxElementKind>(GetDefinitionRuntimeKind(def));
  if (kind == FxElementKind::Attractor) {
    info = g_effectElementStore.TakeAs<AttractorMovementInfo>(kind);
  } else if (kind == FxElementKind::Friction || kind == FxElementKind::Jitter ||
             kind == FxElementKind::Gravity) {
    info = g_effectElementStore.TakeAs<SingleValueMovementInfo>(kind);
  }
  if (!info) return nullptr;
  // Init has released the curves when it fails, so only the element is left to return.
  if (!info->Init(def)) {
    g_effectElementStore.Return(info);
    return nullptr;
  }
  return info;
}

void MovementInfo::FreeList(MovementInfo** list) {
  // The head moves on before Return, because the element's next link must not be read once the
  // store has it back.
  while (MovementInfo* info = *list) {
    *list = info->next;
    info->Release();
    g_effectElementStore.Return(info);
  }
}
