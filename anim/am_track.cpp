/*
 * Plays keyframed animations for an AM_RenObj: each track mixes two layers into one pose and
 * carries a fade weight for the whole track. SetLayerAnimation starts a layer, Update moves the
 * fade and the layer clocks and queues events, and sampling then fills a pose and adds up root
 * displacement. Clocks and sampling lean on each other: AdvanceLayer records previousTime, from
 * which displacement is measured, and both sides use kLayerSampled to hold a layer's time still.
 * The track pool, the event queue and the scratch poses are shared by all tracks.
 */
#include <cmath>
#include <cstring>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"

namespace {

struct TrackPool {
  AM_AnimTrack* tracks = nullptr;
  ZQ::List<AM_AnimTrack*> used;
  ZQ::List<AM_AnimTrack*> free;
  AM_PoseBuffer scratch[2];
};
TrackPool g_pool;
AM_PendingEvents g_events;
TypeIdSlot g_trackType;

float LayerWeight(const AM_AnimTrack& t, int32_t layer) {
  return layer == 0 ? 1.0f - t.mix : t.mix;
}

void TakeGroupRef(AM_Animation* a) {
  if (a && a->hierarchy && a->groupIndex < a->hierarchy->groupCount)
    a->hierarchy->AddGroupRef(a->groupIndex);
}
void DropGroupRef(AM_Animation* a) {
  if (a && a->hierarchy) a->hierarchy->ReleaseGroup(a->groupIndex, false);
}

void QueueEvent(const AM_Animation* a, const AM_AnimEvent* e) {
  // A full queue drops the event: twenty per instance and frame is the budget.
  if (g_events.count >= kMaxPendingEvents) return;
  g_events.events[g_events.count] = e;
  g_events.animations[g_events.count] = a;
  ++g_events.count;
}

// Event times are fractions of the duration and must be in ascending order, since both loops stop
// at the first event beyond the current time. The window leaves out previousTime and takes in
// time: with a duration of 2.0, an event at 0.25 is due at 0.5 and fires on the step from 0.4 to
// 0.5, but not again from 0.5 to 0.6.
void FireEvents(const AM_AnimLayer& l) {
  const AM_Animation* a = l.animation;
  if (!a->events || a->eventCount == 0) return;
  if (l.speed >= 0.0f) {
    for (uint16_t i = 0; i < a->eventCount; ++i) {
      const float t = a->duration * a->events[i].time;
      if (t > l.time) break;
      if (l.previousTime < t) QueueEvent(a, &a->events[i]);
    }
  } else {
    for (int32_t i = a->eventCount - 1; i >= 0; --i) {
      const float t = a->duration * a->events[i].time;
      if (t < l.time) break;
      if (l.previousTime > t) QueueEvent(a, &a->events[i]);
    }
  }
}

CVector JointTranslation(const AM_PoseBuffer& pose, int32_t joint) {
  if (joint < 0 || static_cast<uint32_t>(joint) >= pose.jointCount) return CVector();
  const float* t = pose.keys[joint].translation;
  return CVector(t[0], t[1], t[2]);
}

void ZeroFrameTranslation(AM_RenObj* instance) {
  if (instance->frame) instance->frame->transform.translation = CVector();
}

// q = (w, x, y, z).
void QuatMul(float out[4], const float a[4], const float b[4]) {
  // The product is built in a temporary because out may be one of the inputs, as with the root's
  // rotation in StripMover.
  const float r[4] = {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
                      a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
                      a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
                      a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
  std::memcpy(out, r, sizeof r);
}
void QuatInverse(float out[4], const float q[4]) {
  const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  const float s = n > 0.0f ? 1.0f / n : 0.0f;
  out[0] = q[0] * s;
  out[1] = -q[1] * s;
  out[2] = -q[2] * s;
  out[3] = -q[3] * s;
}
CVector Rotate(const float q[4], const CVector& v) {
  AM_InterpKey k;
  std::memcpy(k.rotation, q, 16);
  NiTransform t;
  ApplyInterpKey(k, t);
  const NiPoint3 p = t.m_Rotate * NiPoint3(v.x, v.y, v.z);
  return CVector(p.x, p.y, p.z);
}

// The root is re-expressed relative to the mover: M^-1 x R.
void StripMover(AM_PoseBuffer& pose, int32_t root, int32_t mover) {
  if (mover < 0 || root < 0 || static_cast<uint32_t>(mover) >= pose.jointCount ||
      static_cast<uint32_t>(root) >= pose.jointCount)
    return;
  AM_InterpKey& r = pose.keys[root];
  // The mover's key must stay as sampled, because SampleLayer still takes the displacement from it
  // after this call.
  const AM_InterpKey& m = pose.keys[mover];
  float inv[4];
  QuatInverse(inv, m.rotation);
  const CVector d(r.translation[0] - m.translation[0], r.translation[1] - m.translation[1],
                  r.translation[2] - m.translation[2]);
  const CVector t = Rotate(inv, d);
  QuatMul(r.rotation, inv, r.rotation);
  r.translation[0] = t.x;
  r.translation[1] = t.y;
  r.translation[2] = t.z;
}

CVector TranslationAtKey(const AM_Animation* a, int32_t joint, int32_t key) {
  CVector t;
  if (a->hierarchy) GetJointTranslationAtKey(a->hierarchy, a->ownIndex, joint, &t, key);
  return t;
}

// The joint a layer's root delta follows: the animation's mover where it has
// one, else its root.
bool FollowsMover(const AM_Animation* a) {
  const AM_Hierarchy* h = a->hierarchy;
  return (a->flags & kAnimMoverJoint) && h && h->jointCount > 0;
}
int32_t RootDeltaJoint(const AM_Animation* a) {
  return FollowsMover(a) ? static_cast<int32_t>(a->hierarchy->jointCount) - 1 : RootJointIndex(a);
}

// Root displacement of a layer since its previous time, continuous across a
// loop wrap. `kept` is what the layer's last sampling gave the joint (or
// nothing); it stands in for sampling the previous time again when it was
// taken then, for this model.
CVector RootDelta(AM_RenObj* instance, const AM_AnimLayer& l, const CVector& p,
                  const AM_RootSample* kept = nullptr) {
  const AM_Animation* a = l.animation;
  const bool mover = FollowsMover(a);
  const int32_t j = RootDeltaJoint(a);
  CVector q;
  // The times are compared exactly, which works because AdvanceLayer copies time into previousTime
  // unchanged. The keyData test refuses a sample taken from other keys.
  if (kept && kept->animation == a && kept->model == instance->model &&
      kept->keyData == a->keyData && kept->time == l.previousTime)
    q = CVector(kept->translation[0], kept->translation[1], kept->translation[2]);
  else
    AM_Manager::SampleJoint(a, l.previousTime, j, instance->model, &q, nullptr);
  CVector delta(p.x - q.x, p.y - q.y, p.z - q.z);
  // After a forward wrap the way covered is the rest up to the end plus the stretch from the
  // start. On a path from 0 to 2.0, with q at 1.9 and p at 0.1, that is 2.0 - 1.9 + 0.1 = 0.2,
  // where the plain difference would be -1.8.
  if (l.time < l.previousTime && (l.flags & kLayerLooping)) {
    CVector e = TranslationAtKey(a, j, -1);
    if (mover) e -= TranslationAtKey(a, j, 0);
    delta = CVector(e.x - q.x + p.x, e.y - q.y + p.y, e.z - q.z + p.z);
  }
  // Without a mover the height stays in the pose, where SampleLayer pins only the root's x and y;
  // a z delta as well would apply the rise twice.
  if (!mover) delta.z = 0.0f;
  return delta;
}

constexpr HashID kTurnModel = 0x06B6F323;
constexpr HashID kTurnAnimUp = 0x23F12AD6;
constexpr HashID kTurnAnimDown = 0x044A81D7;

// Displacement and rotation of the mover since the previous time, in the frame the mover had then.
// rootRotation is overwritten, not accumulated, and stays untouched on the early returns, a loop
// wrap included.
CVector TurnDelta(AM_RenObj* instance, const AM_AnimLayer& l, AM_PoseBuffer& pose,
                  float rootRotation[4]) {
  const AM_Animation* a = l.animation;
  const int32_t mover = a->hierarchy ? static_cast<int32_t>(a->hierarchy->jointCount) - 1 : -1;
  // A hierarchy without joints has no mover to turn.
  if (mover < 0 || static_cast<uint32_t>(mover) >= pose.jointCount) return CVector();
  CVector tp;
  float rp[4] = {1, 0, 0, 0};
  AM_Manager::SampleJoint(a, l.previousTime, mover, instance->model, &tp, rp);
  const CVector tc = JointTranslation(pose, mover);
  float rc[4];
  std::memcpy(rc, pose.keys[mover].rotation, sizeof rc);
  if (l.time < l.previousTime && (l.flags & kLayerLooping)) {
    CVector e = TranslationAtKey(a, mover, -1);
    e -= TranslationAtKey(a, mover, 0);
    return CVector(e.x - tp.x + tc.x, e.y - tp.y + tc.y, e.z - tp.z + tc.z);
  }
  // For this model and these two animations the turn does not end at the sampled rotation: its z
  // component is the previous sample's, moved by 1.333 per second of frame time. With rp[3] at
  // 0.5, the upward case and 30 ms, s is about 0.54 and k is -1, so rc[3] becomes -0.54 and rc[0]
  // about 0.84.
  if (instance->model && instance->model->nameKey == kTurnModel &&
      (a->nameKey == kTurnAnimUp || a->nameKey == kTurnAnimDown)) {
    const float ms = static_cast<float>(GetTimeStepInMs());
    float z, k;
    if (a->nameKey == kTurnAnimUp) {
      const float s = std::fabs(rp[3]) + ms * 0.001f * 1.333f;
      if (s < 1.0f) {
        z = s;
        k = s > 0.7f ? 1.0f : -1.0f;
      } else {
        z = 1.0f;
        k = 1.0f;
      }
    } else {
      const float s = std::fabs(rp[3]) - ms * 0.001f * 1.333f;
      if (s > 0.0f) {
        z = s;
        k = s > 0.7f ? 1.0f : -1.0f;
      } else {
        z = 0.0f;
        k = -1.0f;
      }
    }
    // A quaternion and its negation are the same rotation, so with x and y at zero k only picks
    // the sign of the pair, not a different turn.
    rc[3] = k * z;
    rc[0] = -k * std::sqrt(std::fmax(0.0f, 1.0f - (k * z) * (k * z)));
  }
  float inv[4];
  QuatInverse(inv, rp);
  if (rootRotation) QuatMul(rootRotation, inv, rc);
  const CVector d(tc.x - tp.x, tc.y - tp.y, tc.z - tp.z);
  const CVector turned = Rotate(inv, CVector(d.x, d.y, 0.0f));
  return CVector(turned.x, turned.y, d.z);
}

}  // namespace

AM_PendingEvents& PendingAnimEvents() { return g_events; }

bool AM_AnimTrack::ms_reuseRootSample = true;

TypeId AM_AnimTrack::GetTypeId() { return g_trackType.Get(); }

// Each reference is dropped as its layer is cleared, so a repeated call drops nothing twice; Alloc
// and Free both reset a track and rely on that. The next link is not touched.
void AM_AnimTrack::Reset() {
  weight = 1.0f;
  fadeRemaining = fadeDuration = 0.0f;
  weightSet = nullptr;
  mix = 0.0f;
  channel = 0;
  for (AM_AnimLayer& l : layers) {
    DropGroupRef(l.animation);
    l = AM_AnimLayer{};
  }
}

void AM_AnimTrack::CopyFrom(const AM_AnimTrack& other) {
  for (int i = 0; i < 2; ++i) {
    // The new reference is taken before the old one is dropped, so a group used by both does not
    // lose its last reference in between. SetLayerAnimation keeps the same order.
    TakeGroupRef(other.layers[i].animation);
    DropGroupRef(layers[i].animation);
    layers[i] = other.layers[i];
  }
  weightSet = other.weightSet;
  weight = other.weight;
  fadeRemaining = other.fadeRemaining;
  fadeDuration = other.fadeDuration;
  mix = other.mix;
  channel = other.channel;
}

void AM_AnimTrack::Release() { AM_AnimTrackPool::Free(this); }

AM_AnimTrack* AM_AnimTrack::Clone() const {
  AM_AnimTrack* t = AM_AnimTrackPool::Alloc();
  if (t) t->CopyFrom(*this);
  return t;
}

float AM_AnimTrack::GetLayerDuration(int32_t layer) const {
  if (layer < 0 || layer >= 2 || !layers[layer].animation) return -1.0f;
  return layers[layer].animation->duration;
}

// An index outside the hierarchy empties the layer instead of keeping the old animation. The fade
// belongs to the whole track, so starting either layer sets it anew for both. Flag 0x1 skips the
// fade, and a negative fadeTime asks for the animation's default.
void AM_AnimTrack::SetLayerAnimation(AM_Hierarchy* hierarchy, int32_t animIndex, uint32_t flags,
                                     float newMix, int32_t layer, float speed, float fadeTime) {
  if (layer < 0 || layer >= 2) return;
  AM_Animation* a =
      hierarchy && animIndex >= 0 && static_cast<uint32_t>(animIndex) < hierarchy->animationCount
          ? &hierarchy->animations[animIndex]
          : nullptr;
  AM_AnimLayer& l = layers[layer];
  TakeGroupRef(a);
  DropGroupRef(l.animation);
  l.animation = a;
  float f = (flags & 0x1) ? 0.0f : fadeTime;
  if (f < 0.0f) f = a ? a->defaultFadeTime : 0.0f;
  if (f != 0.0f) {
    fadeRemaining = fadeDuration = -f;
    weight = 0.0f;
  } else {
    fadeRemaining = fadeDuration = 0.0f;
    weight = 1.0f;
  }
  l.time = speed < 0.0f ? (a ? a->duration : 0.0f) : 0.0f;
  l.speed = speed;
  // kLayerSampled is left out so that AdvanceLayer holds the start time once and the opening frame
  // can be sampled before the clock moves.
  l.flags =
      kLayerPlaying | ((flags & 0x2) ? kLayerLooping : 0u) | ((flags & 0x8) ? kLayerFlag8 : 0u);
  if (layer == 1) mix = newMix;
}

void AM_AnimTrack::AdvanceLayer(AM_AnimLayer& l, float dt, bool fireEvents) {
  const AM_Animation* a = l.animation;
  if (!a) return;
  const float step = l.speed * dt;
  if (l.flags & kLayerPlaying) l.previousTime = l.time;
  if (l.previousTime < 0.0f) l.time = l.previousTime = 0.0f;
  if (a->duration < 0.001f) {
    l.time = 0.0f;
    l.flags &= ~kLayerPlaying;
    return;
  }
  // A layer whose flag is clear, because it was just started or had no share in the mix, is held
  // for this call and moves from the next one on.
  if (!(l.flags & kLayerSampled)) {
    if (l.flags & kLayerPlaying) l.flags |= kLayerSampled;
    return;
  }
  if (!(l.flags & kLayerPlaying)) return;
  l.time += step;
  // Events must be queued before the wrap below, while time may still lie past the end: stepping
  // from 1.95 to 2.05 with a duration of 2.0 catches an event due at 2.0, which the wrapped time
  // of 0.05 would miss.
  if (fireEvents) FireEvents(l);
  const bool rootMotion = a->flags & kAnimRootMotion;
  if (l.time < 0.0f) {
    if (l.flags & kLayerLooping) {
      l.time += a->duration;
      if (l.time < 0.0f) l.time = a->duration;
      if (rootMotion) l.flags &= ~kLayerSampled;
    } else {
      l.time = 0.0f;
      l.flags &= ~kLayerPlaying;
    }
  } else if (l.time > a->duration) {
    if (l.flags & kLayerLooping) {
      l.time -= a->duration;
      if (l.time > a->duration) l.time = 0.0f;
      if (rootMotion) l.flags &= ~kLayerSampled;
    } else {
      l.time = a->duration;
      l.flags &= ~kLayerPlaying;
    }
  }
}

bool AM_AnimTrack::Update(float dt) {
  // A fade in keeps both fade fields negative, so subtracting dt / fadeDuration raises the weight:
  // with a fade of 0.2 and a dt of 0.05 it goes from 0 to 0.25 while fadeRemaining goes from -0.2
  // to -0.15. Positive fields fade out.
  if (fadeRemaining < 0.0f) {
    if (weight == 1.0f) {
      fadeRemaining = fadeDuration = 0.0f;
    } else {
      weight -= dt / fadeDuration;
      fadeRemaining += dt;
      if (weight > 1.0f || fadeRemaining > 0.0f) {
        weight = 1.0f;
        fadeRemaining = fadeDuration = 0.0f;
      }
    }
  } else if (fadeRemaining > 0.0f) {
    if (weight < 0.001f) {
      fadeRemaining = fadeDuration = 0.0f;
      // False reports that the track has faded out. Its layers are not advanced on that call, and
      // the track is not freed here.
      return false;
    }
    weight -= dt / fadeDuration;
    fadeRemaining -= dt;
    if (weight < 0.0f || fadeRemaining < 0.0f) {
      weight = fadeRemaining = fadeDuration = 0.0f;
      return false;
    }
  }
  for (int32_t i = 0; i < 2; ++i) {
    const bool fire = LayerWeight(*this, i) > 0.0f && weight > 0.0f;
    AdvanceLayer(layers[i], dt, fire);
  }
  return true;
}

bool AM_AnimTrack::SampleLayer(AM_RenObj* instance, AM_PoseBuffer& pose, CVector* rootMotion,
                               float rootRotation[4], int32_t layer) {
  AM_AnimLayer& l = layers[layer];
  const AM_Animation* a = l.animation;
  if (!instance || !instance->model || !instance->model->hierarchy || !a) return false;
  const float w = LayerWeight(*this, layer);
  // Clearing the flag makes the next AdvanceLayer hold the layer, so while advancing and sampling
  // alternate, a layer without a share keeps its time.
  if (w < 0.001f) {
    l.flags &= ~kLayerSampled;
    return false;
  }
  // Copied out first, because the slot is refilled below before RootDelta reads the old sample.
  const AM_RootSample kept = l.rootSample;
  l.rootSample = AM_RootSample{};
  // Kept only where SampleJoint would give the same bits: an interpolated
  // time past the start, and the joint within the pose.
  if (AM_Manager::SampleAnimation(pose, a, l.time, instance->model) &&
      (a->flags & kAnimRootMotion)) {
    const int32_t j = RootDeltaJoint(a);
    if (j >= 0 && static_cast<uint32_t>(j) < pose.jointCount) {
      l.rootSample.animation = a;
      l.rootSample.model = instance->model;
      l.rootSample.keyData = a->keyData;
      l.rootSample.time = l.time;
      // This has to happen before the steps below pin the root's x and y and scale its z, or the
      // kept value would no longer match what SampleJoint returns.
      std::memcpy(l.rootSample.translation, pose.keys[j].translation,
                  sizeof l.rootSample.translation);
    }
  }
  const AM_Hierarchy* h = instance->model->hierarchy;
  const int32_t root = RootJointIndex(a);
  const bool hasMover = a->flags & kAnimMoverJoint;
  if (hasMover || (instance->flags & kRenObjRootLocked)) {
    if (instance->flags & kRenObjRootLocked) {
      ZeroFrameTranslation(instance);
      l.flags |= kLayerSampled;
      return true;
    }
    StripMover(pose, root, static_cast<int32_t>(h->jointCount) - 1);
  }
  CVector delta;
  if ((a->flags & kAnimTurning) && hasMover) {
    delta = TurnDelta(instance, l, pose, rootRotation);
  } else if (a->flags & kAnimRootMotion) {
    delta =
        RootDelta(instance, l,
                  JointTranslation(pose, hasMover ? static_cast<int32_t>(h->jointCount) - 1 : root),
                  AM_AnimTrack::ms_reuseRootSample ? &kept : nullptr);
    // The root's horizontal travel now leaves through the delta, so its x and y in the pose go
    // back to the first key; otherwise the motion would show twice. A root of -1 fails the
    // unsigned comparison.
    if (!hasMover && static_cast<uint32_t>(root) < pose.jointCount && a->keyData) {
      CVector first;
      GetJointTranslationAtKey(h, a->ownIndex, root, &first, 0);
      pose.keys[root].translation[0] = first.x;
      pose.keys[root].translation[1] = first.y;
    }
  }
  // Both layers add into one vector, so each delta is scaled by its share, and the caller must
  // clear rootMotion beforehand. The track's own weight is not applied here.
  if (w < 1.0f) delta *= w;
  if (rootMotion) *rootMotion += delta;
  const AM_Model* m = instance->model;
  if (h->restTranslations && m->jointTranslations && a->groupIndex < h->groupCount &&
      static_cast<uint32_t>(root) < m->jointTranslationCount &&
      static_cast<uint32_t>(root) < pose.jointCount) {
    // The root height is scaled by the length of the model's root offset against the group's
    // reference: with a reference of 1.0 and an offset 0.9 long, a z of 1.0 becomes 0.9. A
    // reference near zero is skipped, as it would blow up the ratio.
    const float r = h->groups[a->groupIndex].referenceLength;
    if (std::fabs(r) >= 0.001f) {
      const CVector& mt = m->jointTranslations[root];
      const float len = std::sqrt(mt.x * mt.x + mt.y * mt.y + mt.z * mt.z);
      pose.keys[root].translation[2] *= len / r;
    }
  }
  l.flags |= kLayerSampled;
  return true;
}

bool AM_AnimTrack::SamplePose(AM_RenObj* instance, AM_PoseBuffer& pose, CVector* rootMotion,
                              float rootRotation[4]) {
  return SampleLayer(instance, pose, rootMotion, rootRotation, 0);
}

bool AM_AnimTrack::SampleLayers(AM_RenObj* instance, AM_PoseBuffer& pose, CVector* rootMotion,
                                float rootRotation[4]) {
  if (!instance || !instance->model || !instance->model->hierarchy) return false;
  const bool first = SampleLayer(instance, pose, rootMotion, rootRotation, 0);
  // Without a pose from layer 0 there is nothing to blend with, so layer 1 samples straight into
  // pose, though its displacement is still scaled by mix. The result is true even if neither layer
  // sampled.
  if (!first) {
    SampleLayer(instance, pose, rootMotion, rootRotation, 1);
  } else {
    AM_PoseBuffer& scratch = AM_AnimTrackPool::Scratch(0);
    if (SampleLayer(instance, scratch, rootMotion, rootRotation, 1))
      AM_Manager::BlendPoses(pose, pose, scratch, mix, nullptr);
  }
  return true;
}

// Gives the displacement of layer 0 alone, with no pose and no weighting. delta is overwritten,
// where SampleLayer adds, and it stays untouched, though the result is true, when the root is
// locked or the animation carries no root motion.
bool AM_AnimTrack::GetRootMotion(AM_RenObj* instance, CVector* delta) {
  const AM_AnimLayer& l = layers[0];
  if (!l.animation || !instance) return false;
  if (instance->flags & kRenObjRootLocked) {
    ZeroFrameTranslation(instance);
    return true;
  }
  const AM_Animation* a = l.animation;
  if ((a->flags & kAnimRootMotion) && delta && a->hierarchy) {
    const bool mover = a->flags & kAnimMoverJoint;
    const int32_t j =
        mover ? static_cast<int32_t>(a->hierarchy->jointCount) - 1 : RootJointIndex(a);
    CVector p;
    AM_Manager::SampleJoint(a, l.time, j, instance->model, &p, nullptr);
    *delta = RootDelta(instance, l, p);
  }
  return true;
}

void AM_AnimTrackPool::Initialise() {
  if (g_pool.tracks) return;
  g_pool.used.Init(kCapacity);
  g_pool.free.Borrow(g_pool.used);
  g_pool.tracks = new AM_AnimTrack[kCapacity];
  for (int32_t i = 0; i < kCapacity; ++i) {
    g_pool.tracks[i].Reset();
    g_pool.free.Append(&g_pool.tracks[i]);
  }
}

void AM_AnimTrackPool::Shutdown() {
  if (!g_pool.tracks) return;
  // Resetting every track, handed out or not, gives back its group references; track pointers
  // still held elsewhere dangle once the array is deleted.
  for (int32_t i = 0; i < kCapacity; ++i) g_pool.tracks[i].Reset();
  g_pool.free.ReleaseNodes();
  g_pool.used.Shutdown();
  delete[] g_pool.tracks;
  g_pool.tracks = nullptr;
  g_events = AM_PendingEvents{};
}

AM_AnimTrack* AM_AnimTrackPool::Alloc() {
  auto* node = g_pool.free.First();
  if (!node) return nullptr;
  AM_AnimTrack* t = node->item;
  t->Reset();
  t->next = nullptr;
  ZQ::List<AM_AnimTrack*>::MoveNode(g_pool.used, nullptr, g_pool.free, node);
  return t;
}

// Freeing a track twice in a row only resets it again, since the second call no longer finds it in
// the used list.
void AM_AnimTrackPool::Free(AM_AnimTrack* track) {
  if (!track) return;
  track->Reset();
  auto* node = g_pool.used.Find(track);
  // A track outside the in-use list is left where it is.
  if (node) ZQ::List<AM_AnimTrack*>::MoveNode(g_pool.free, nullptr, g_pool.used, node);
}

int32_t AM_AnimTrackPool::FreeCount() { return g_pool.free.Count(); }

AM_PoseBuffer& AM_AnimTrackPool::Scratch(int i) { return g_pool.scratch[i & 1]; }

// The track is stamped with its channel but not entered in channels, which is left to the caller.
// Null means a bad channel or an exhausted pool.
AM_AnimTrack* AM_RenObj::AllocAnimTrack(int32_t channel) {
  if (channel < 0 || channel >= kRenObjChannels) return nullptr;
  AM_AnimTrack* t = AM_AnimTrackPool::Alloc();
  if (t) t->channel = channel;
  return t;
}

AM_AnimTrack* AM_RenObj::GetAnimTrack(int32_t i) const {
  AM_AnimTrack* t = GetChannel(i);
  return t && !t->IsMotionTrack() ? t : nullptr;
}
