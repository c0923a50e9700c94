/*
 * Keeps particles inside a box that follows the camera, and passes them between linked systems.
 * Step runs after a system's update and wraps particles that left the box, or in mode 1 hands them
 * to a partner. Expire works the other way and gives a secondary's dying particle back to its
 * primary. A hand-over copies position and velocity into a parked particle of the receiver, so no
 * particle changes lists and batch counts stay right.
 */
#include "fx/particle_volume.h"

#include <cmath>

#include "camera/camera_manager.h"
#include "fx/particle_system.h"

namespace {
CVector Flattened(CVector v) {
  v.z = 0.0f;
  v.NormaliseQuick();
  return v;
}
// An overshoot past a bound, folded into one period.
float Fold(float overshoot, float period) {
  // An overshoot of 25 with a period of 20 folds to 5. A period of zero or less is passed over
  // because fmod cannot divide by it.
  if (overshoot <= period || period <= 0.0f) return overshoot;
  return std::fmod(overshoot, period);
}
// An exact comparison works because Park writes this very constant and clears the velocity.
bool Parked(const Particle* p) { return p->position.z == kParkedHeight; }
void Park(Particle* p) {
  p->position = CVector(kParkedHeight, kParkedHeight, kParkedHeight);
  p->velocity = CVector();
}
void HandOver(Particle* p, ParticleSystemInstance* partner) {
  if (!partner) return;
  Particle* q = ParticleVolume::FindParked(partner);
  // With no parked particle to receive it, the particle stays with its own system.
  if (!q) return;
  q->position = p->position;
  q->velocity = p->velocity;
  Park(p);
}
}  // namespace

ParticleVolumeFrame ParticleVolumeFrame::FromCamera() {
  const CameraTransform& camera = TheCamera.GetCameraTransform();
  ParticleVolumeFrame f;
  f.origin = camera.position;
  f.x = Flattened(camera.side);
  f.z = Flattened(camera.forward);
  return f;
}

CVector ParticleVolumeFrame::ToLocal(const CVector& p) const {
  const CVector d = p - origin;
  // Local y is height above the camera, taken from world z. ToWorld undoes this as long as x and z
  // are perpendicular unit vectors.
  return CVector(d.Dot(x), d.z, d.Dot(z));
}

CVector ParticleVolumeFrame::ToWorld(const CVector& local) const {
  return origin + x * local.x + CVector(0.0f, 0.0f, local.y) + z * local.z;
}

VolumeWrap WrapIntoVolume(CVector* local, float w, float d) {
  VolumeWrap crossed;
  if (local->x > w) {
    // With w = 10, x = 12 comes back in at -8. Height is not bounded.
    local->x = -w + Fold(local->x - w, 2.0f * w);
    crossed.side = true;
  } else if (local->x < -w) {
    local->x = w - Fold(-local->x - w, 2.0f * w);
    crossed.side = true;
  }
  if (local->z > d) {
    local->z = Fold(local->z - d, d);
    crossed.far = true;
  } else if (local->z < 0.0f) {
    local->z = d - Fold(-local->z, d);
    // Falling behind the camera counts as a side crossing; only passing the far end sets far.
    crossed.side = true;
  }
  return crossed;
}

Particle* ParticleVolume::FindParked(ParticleSystemInstance* system) {
  if (!system) return nullptr;
  for (Particle* p = system->head; p; p = p->next)
    if (Parked(p)) return p;
  return nullptr;
}

void ParticleVolume::Step(ParticleSystemInstance* system) {
  if (mode != 0 && mode != 1) return;
  const ParticleVolumeFrame frame = ParticleVolumeFrame::FromCamera();
  for (Particle* p = system->head; p; p = p->next) {
    if (Parked(p)) continue;
    CVector local = frame.ToLocal(p->position);
    const VolumeWrap crossed = WrapIntoVolume(&local, halfWidth, depth);
    if (!crossed.side && !crossed.far) continue;
    if (mode == 0) {
      p->position = frame.ToWorld(local);
      continue;
    }
    // The wrapped position is stored first, so the partner receives it, or the particle carries on
    // from there if the partner has no room. A particle parked by this hand-over is not offered to
    // partnerB.
    if (crossed.side) {
      p->position = frame.ToWorld(local);
      HandOver(p, partnerA);
    }
    // The far side's wrap is not kept: the particle goes over as it was.
    if (crossed.far && !Parked(p)) HandOver(p, partnerB);
  }
}

void ParticleVolume::Expire(Particle* p) {
  if ((mode != 2 && mode != 3) || !p || Parked(p)) return;
  Particle* q = FindParked(primary);
  if (!q) return;
  q->position = p->position;
  // The expiring particle is not parked, since the caller returns it to the pool next.
  q->velocity = p->velocity;
  if (mode != 3) return;
  const ParticleVolumeFrame frame = ParticleVolumeFrame::FromCamera();
  CVector local = frame.ToLocal(q->position);
  const VolumeWrap crossed = WrapIntoVolume(&local, halfWidth, depth);
  if (crossed.side || crossed.far) q->position = frame.ToWorld(local);
}

void ParticleVolume::Release() {
  partnerA = partnerB = primary = nullptr;
  mode = 0;
}
