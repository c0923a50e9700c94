/*
 * Plays directional locomotion by choosing the two records whose angles bracket the heading and
 * blending their animations in layers 0 and 1. On each update the old cycle time is mapped through
 * the sync marks into the newly chosen animations, so a change of direction keeps the feet in
 * step. When both of the first two channels carry motion tracks, one leads and the other copies
 * its heading and cycle time. RecordMotionFrameStart has to run before the tracks advance, since
 * followers read the leader's time from that copy. Tracks come from a fixed pool through Alloc and
 * go back through Release.
 */
#include "anim/am_motion_track.h"

#include <cmath>
#include <cstring>

#include "anim/am_hierarchy.h"
#include "anim/am_keys.h"
#include "anim/am_model.h"
#include "anim/am_ped_motion.h"
#include "app/core/general_maths.h"
#include "services/ped_service.h"
#include "world/entities/physical.h"

namespace {

// The heading turns at most this fast (radians a second): practically at
// once, but never past the steering direction.
constexpr float kTurnRate = 300.0f;

TypeIdSlot g_motionType;

// Free list over one block: top counts the free tracks, and stack[top - 1] is handed out next.
struct MotionPool {
  AM_MotionTrack* block = nullptr;
  AM_MotionTrack* stack[AM_MotionTrack::kPoolCapacity] = {};
  int32_t top = 0;
};
MotionPool g_motionPool;

void EnsurePool() {
  if (g_motionPool.block) return;
  g_motionPool.block = new AM_MotionTrack[AM_MotionTrack::kPoolCapacity];
  for (int32_t i = AM_MotionTrack::kPoolCapacity - 1; i >= 0; --i)
    g_motionPool.stack[g_motionPool.top++] = &g_motionPool.block[i];
}

// A step from `from` to `to` (wrapping when `to` is smaller) passes `mark`.
bool Passes(float from, float to, float mark) {
  // The span excludes `from` and includes `to`, so a mark met exactly is passed in one step and
  // not again in the next. A step from 0.9 to 0.1 wraps and passes a mark at 0.95 or 0.05.
  if (to >= from) return mark > from && mark <= to;
  return mark > from || mark <= to;
}

float Duration(const AM_Animation* a) { return a ? a->duration : 0.0f; }

void TakeRef(AM_Animation* a) {
  if (a && a->hierarchy && a->groupIndex < a->hierarchy->groupCount)
    a->hierarchy->AddGroupRef(a->groupIndex);
}
void DropRef(AM_Animation* a) {
  if (a && a->hierarchy) a->hierarchy->ReleaseGroup(a->groupIndex, false);
}
void SetLayer(AM_AnimLayer& l, AM_Animation* a) {
  // The new reference is taken before the old one is dropped, so setting the same animation again
  // cannot let its group's count touch zero.
  TakeRef(a);
  DropRef(l.animation);
  l.animation = a;
}

// The animation's horizontal ground speed over its cycle.
float NaturalSpeed(const AM_Animation* a) {
  // Measures the mover joint, which is the last joint when the flag is set, or else the root, from
  // the first key to the last. A horizontal travel of 2.4 over 1.2 seconds gives 2.0. No length or
  // no hierarchy gives 0, which callers treat as unknown.
  if (!a || std::fabs(a->duration) <= 0.00001f || !a->hierarchy) return 0.0f;
  const AM_Hierarchy* h = a->hierarchy;
  const bool mover = (a->flags & kAnimMoverJoint) && h->jointCount > 0;
  const int32_t j = mover ? static_cast<int32_t>(h->jointCount) - 1 : RootJointIndex(a);
  CVector first, last;
  GetJointTranslationAtKey(h, a->ownIndex, j, &first, 0);
  GetJointTranslationAtKey(h, a->ownIndex, j, &last, -1);
  const CVector d = last - first;
  return d.Magnitude2D() / a->duration;
}

CVector Forward(const AM_PedMotion* ped) {
  CVector f(0.0f, 1.0f, 0.0f);
  if (ped && ped->entity) ped->entity->GetForward(f);
  return f;
}

}  // namespace

// --- Phase helpers ------------------------------------------------------------------------------

float MapPhaseTwoSegments(float x, float offset, float split, float splitB) {
  // Stretches [0, split) onto [0, splitB) and the rest onto the remainder, then adds the offset
  // and wraps. With split 0.5, splitB 0.6 and offset 0.1, x 0.25 gives 0.4 and x 0.75 gives 0.9.
  // The inner tests keep a split at 0 or 1 from dividing by zero.
  float y;
  if (x < split)
    y = split > 0.0f ? x / split * splitB : 0.0f;
  else
    y = split < 1.0f ? splitB + (x - split) / (1.0f - split) * (1.0f - splitB) : splitB;
  y += offset;
  return y > 1.0f ? y - 1.0f : y;
}

float MapLocomotionTime(float t, float durationA, const float marksA[4], float durationB,
                        const float marksB[4]) {
  // Without a length there is no cycle to map through.
  if (durationA <= 0.0f) return t;
  if (durationB <= 0.0f) return 0.0f;
  float a[4], b[4];
  for (int i = 0; i < 4; ++i) {
    a[i] = marksA[i] > durationA ? durationA : marksA[i];
    b[i] = marksB[i] > durationB ? durationB : marksB[i];
  }
  if (t > durationA) return t;
  float p = t / durationA - a[0] / durationA;
  if (p < 0.0f) p += 1.0f;
  float q3 = a[3] / durationA - a[0] / durationA;
  if (q3 < 0.0f) q3 += 1.0f;
  const float offset = b[0] / durationB;
  float r3 = b[3] / durationB - offset;
  if (r3 < 0.0f) r3 += 1.0f;
  return durationB * MapPhaseTwoSegments(p, offset, q3, r3);
}

float RampClamped(float x, float x0, float x1, float y0, float y1) {
  // Testing the upper end first means x0 equal to x1 never reaches the division.
  if (x >= x1) return y1;
  if (x > x0) return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
  return y0;
}

float BlendPhase(float w, float duration, float m0, float m2) {
  if (duration <= 0.0f) return 0.0f;
  const float a = m0 / duration;
  float g = m2 / duration - a;
  if (g < 0.0f) g += 1.0f;
  const float phase = a + (w <= 0.5f ? g * 2.0f * w : g + (w - 0.5f) * 2.0f * (1.0f - g));
  return duration * (phase > 1.0f ? phase - 1.0f : phase);
}

// Only the reference is normalised here, so the heading must already be flat and of unit length.
// Against a reference of (0, 1), heading (1, 0) gives a quarter turn and (-1, 0) three quarters.
// Near-parallel vectors skip the sign test, so rounding cannot turn 0 into a full circle.
float HeadingAngle(const CVector& heading, const CVector& reference) {
  CVector r(reference.x, reference.y, 0.0f);
  r.Normalise();
  float angle = SafeAcos(Clamp(DotProduct(heading, r), -1.0f, 1.0f));
  const float s = heading.x * r.y - heading.y * r.x;
  if (std::fabs(s) > 0.0001f && s < 0.0f) angle = kTwoPi - angle;
  return angle;
}

// --- The track ----------------------------------------------------------------------------------

TypeId AM_MotionTrack::GetTypeId() { return g_motionType.Get(); }

void AM_MotionTrack::ResetMotion() {
  ped = nullptr;
  started = false;
  // Negative times mean "none yet": no footstep test without a previous time, and no requested
  // start phase.
  previousTime = -1.0f;
  frameStartTime = 0.0f;
  frameStartSet = false;
  startPhaseRequest = -1.0f;
  desiredSpeed = 0.0f;
  heading = CVector();
  reference = CVector();
  for (int32_t i = 0; i < kRecords; ++i) {
    present_[i] = false;
    records_[i] = AM_MotionRecord{};
  }
  current_ = -1;
  speedOf_ = nullptr;
  speedKeys_ = nullptr;
  naturalSpeed_ = 0.0f;
  SetLocomotionRecord(nullptr);
}

float AM_MotionTrack::NaturalSpeedOf(const AM_Animation* a) {
  if (!a || a != speedOf_ || a->keyData != speedKeys_) {
    naturalSpeed_ = NaturalSpeed(a);
    speedOf_ = a;
    speedKeys_ = a ? a->keyData : nullptr;
  }
  return naturalSpeed_;
}

void AM_MotionTrack::SetLocomotionRecord(const uint8_t* record) {
  hasLocomotion_ = record != nullptr;
  if (record)
    std::memcpy(locomotion_, record, sizeof locomotion_);
  else
    std::memset(locomotion_, 0, sizeof locomotion_);
}

int32_t AM_MotionTrack::LocomotionChannel() const {
  // The locomotion record keeps its channel at byte 64.
  constexpr size_t kChannelOffset = 64;
  int32_t channel = 0;
  if (hasLocomotion_) std::memcpy(&channel, locomotion_ + kChannelOffset, sizeof channel);
  return channel;
}

AM_MotionTrack* AM_MotionTrack::Alloc() {
  EnsurePool();
  if (g_motionPool.top == 0) return nullptr;
  AM_MotionTrack* t = g_motionPool.stack[--g_motionPool.top];
  t->Reset();
  t->ResetMotion();
  t->next = nullptr;
  return t;
}

int32_t AM_MotionTrack::FreeCount() {
  EnsurePool();
  return g_motionPool.top;
}

void AM_MotionTrack::Release() {
  Reset();
  ResetMotion();
  next = nullptr;
  MotionPool& p = g_motionPool;
  // A track that lies outside the pool's block is reset but not pushed.
  if (p.block && this >= p.block && this < p.block + kPoolCapacity && p.top < kPoolCapacity)
    p.stack[p.top++] = this;
}

AM_AnimTrack* AM_MotionTrack::Clone() const {
  AM_MotionTrack* t = Alloc();
  if (!t) return nullptr;
  t->CopyFrom(*this);
  t->ped = ped;
  for (int32_t i = 0; i < kRecords; ++i) {
    t->present_[i] = present_[i];
    t->records_[i] = records_[i];
  }
  t->current_ = current_;
  t->SetLocomotionRecord(LocomotionRecord());
  t->started = started;
  t->previousTime = previousTime;
  t->frameStartTime = frameStartTime;
  t->frameStartSet = frameStartSet;
  t->startPhaseRequest = startPhaseRequest;
  t->desiredSpeed = desiredSpeed;
  t->heading = heading;
  t->reference = reference;
  return t;
}

void AM_MotionTrack::SetRecords(const AM_MotionRecord* records, int32_t count) {
  for (int32_t i = 0; i < kRecords; ++i) SetRecord(i, records && i < count ? &records[i] : nullptr);
}

void AM_MotionTrack::SetRecord(int32_t slot, const AM_MotionRecord* record) {
  if (slot < 0 || slot >= kRecords) return;
  present_[slot] = record != nullptr;
  records_[slot] = record ? *record : AM_MotionRecord{};
  // Forgets the playing slot, so a record put there later is not taken for the one playing.
  if (!record && current_ == slot) current_ = -1;
}

AM_Animation* AM_MotionTrack::RecordAnimation(const AM_MotionRecord& record) const {
  AM_RenObj* r = ped ? ped->instance : nullptr;
  AM_Hierarchy* h = r && r->model ? r->model->hierarchy : nullptr;
  if (!h) return nullptr;
  // By the directory, resident or not: taking the group reference is what
  // brings a streamed group in.
  for (uint32_t i = 0; i < h->animationCount; ++i)
    if (h->animations[i].nameKey == record.animationKey) return &h->animations[i];
  return nullptr;
}

void AM_MotionTrack::TurnHeading(float dt) {
  if (!ped) return;
  desiredSpeed = ped->locomotionSpeed;
  if (desiredSpeed < 0.0f) desiredSpeed = 3.0f * ped->steeringSpeed;
  CVector d(ped->steeringDirection.x, ped->steeringDirection.y, 0.0f);
  d.Normalise();
  if (heading.x == 0.0f && heading.y == 0.0f && heading.z == 0.0f) {
    heading = d;
    reference = Forward(ped);
    return;
  }
  const float angle = SafeAcos(Clamp(heading.x * d.x + heading.y * d.y, -1.0f, 1.0f));
  // At 300 radians a second, frames longer than about 0.0105 seconds allow more than half a turn
  // and snap straight to the direction; only shorter ones can rotate in part.
  const float step = kTurnRate * dt;
  if (angle <= step) {
    heading = d;
  } else {
    const float side = d.x * heading.y - d.y * heading.x;
    const float a = side > 0.0001f ? -step : step;
    const float c = std::cos(a), s = std::sin(a);
    heading = CVector(heading.x * c - heading.y * s, heading.x * s + heading.y * c, heading.z);
  }
  reference = Forward(ped);
}

bool AM_MotionTrack::Update(float dt) {
  AM_RenObj* r = ped ? ped->instance : nullptr;
  if (!r) return AM_AnimTrack::Update(dt);

  AM_MotionTrack* leader = nullptr;
  // Channel 1 is preferred as leader, and the leader may be this track itself.
  for (int32_t c : {1, 0}) {
    AM_MotionTrack* m = FindChannelMotionTrack(r, c);
    if (m && m->started) {
      leader = m;
      break;
    }
  }
  for (int32_t c : {0, 1}) {
    AM_AnimTrack* t = r->channels[c];
    if (t && t->IsMotionTrack()) {
      TurnHeading(dt);
      break;
    }
  }
  if (leader) heading = leader->heading;
  heading.z = 0.0f;
  heading.Normalise();
  const float angle = HeadingAngle(heading, reference);

  // Slot 0 is the fallback for `low` and the wrap target for `high`, so without it there is
  // nothing to choose and the layers do not advance.
  if (!present_[0]) return true;

  int32_t low = 0, high = -1;
  bool others = false;
  // The scan stops at the first larger angle, so slots 1 and up must be in ascending order. With
  // angles 0, 1.57, 3.14 and 4.71, heading 2.0 picks slots 1 and 2, while 5.0 picks slot 3 and
  // wraps to slot 0.
  for (int32_t i = 1; i < kRecords; ++i) {
    if (!present_[i]) continue;
    others = true;
    if (records_[i].angle <= angle) {
      low = i;
    } else {
      high = i;
      break;
    }
  }
  if (others && high < 0) high = 0;

  const AM_MotionRecord& lowRec = records_[low];
  AM_Animation* a = RecordAnimation(lowRec);
  const float dA = Duration(a);

  const bool foreign = leader && leader != this;
  float srcTime = layers[0].time;
  float srcDuration = dA;
  const float* srcMarks = lowRec.marks;
  const AM_MotionRecord* leaderRec = leader ? leader->Current() : nullptr;
  if (leader && leader->layers[0].animation && leaderRec) {
    // The leader may already have advanced in this step, so its time from the start of the frame
    // is used when recorded.
    srcTime = leader->frameStartSet ? leader->frameStartTime : leader->layers[0].time;
    srcDuration = leader->layers[0].animation->duration;
    srcMarks = leaderRec->marks;
  } else if (Current() && layers[0].animation) {
    srcDuration = layers[0].animation->duration;
    srcMarks = Current()->marks;
  }

  float t = MapLocomotionTime(srcTime, srcDuration, srcMarks, dA, lowRec.marks);
  // The previous time moves into the new animation as well, so the footstep test compares times on
  // one scale.
  if (!foreign && previousTime >= 0.0f)
    previousTime = MapLocomotionTime(previousTime, srcDuration, srcMarks, dA, lowRec.marks);
  started = true;
  if (!foreign && startPhaseRequest > 0.0f) {
    t = BlendPhase(startPhaseRequest, dA, lowRec.marks[0], lowRec.marks[2]);
    startPhaseRequest = -1.0f;
  }

  // Tests the advance made by the last update. A following track raises nothing, so the leader's
  // footfalls are not doubled.
  if (previousTime >= 0.0f && !foreign) {
    if (Passes(previousTime, t, lowRec.marks[0])) svc::Peds().LatchFootstep(ped, true);
    if (Passes(previousTime, t, lowRec.marks[2])) svc::Peds().LatchFootstep(ped, false);
  }

  // Changed only now, because the source length and marks above come from the old record and
  // layer.
  current_ = low;
  SetLayer(layers[0], a);
  layers[0].time = t;
  layers[0].flags = kLayerPlaying | kLayerLooping | kLayerSampled;

  const float factor = static_cast<float>(svc::Peds().MotionStat(ped, 20)) / 100.0f;
  desiredSpeed = ped->locomotionSpeed;
  if (!foreign) {
    if (desiredSpeed < 0.0f) {
      layers[0].speed = factor;
    } else {
      // Playback is scaled to the wanted ground speed: 3.0 wanted from an animation covering 2.0
      // plays at 1.5 times the stat factor.
      const float n = NaturalSpeedOf(a);
      layers[0].speed = n > 0.0f ? desiredSpeed / n * factor : factor;
    }
  }

  if (high >= 0) {
    const AM_MotionRecord& highRec = records_[high];
    AM_Animation* b = RecordAnimation(highRec);
    SetLayer(layers[1], b);
    layers[1].time = MapLocomotionTime(srcTime, srcDuration, srcMarks, Duration(b), highRec.marks);
    layers[1].flags = kLayerPlaying | kLayerLooping | kLayerSampled;
    const float a0 = lowRec.angle;
    float a1 = highRec.angle;
    // Unwraps the pair that spans a full turn: low 4.71 and high 0 become 4.71 and 6.28, so
    // heading 5.5 mixes to about 0.5.
    if (a1 < a0) a1 += kTwoPi;
    mix = Clamp(RampClamped(angle, a0, a1, 0.0f, 1.0f), 0.0f, 1.0f);
    layers[1].speed = layers[0].speed;
  } else {
    mix = 0.0f;
  }
  // Stored before the base update advances the layer, so the next call sees the whole advance.
  previousTime = layers[0].time;
  return AM_AnimTrack::Update(dt);
}

float MotionCyclePhase(float t, float length, float mark1, float mark2) {
  // Written as a negated range so that a NaN time also returns 0.
  if (!(t >= 0.0f && t <= length) || length <= 0.0f) return 0.0f;
  const float s = mark1 / length;
  float h = t / length - s;
  float e = mark2 / length - s;
  if (h < 0.0f) h += 1.0f;
  if (e < 0.0f) e += 1.0f;
  // With length 1.0 and marks 0.1 and 0.6, time 0.35 gives 0.25 and time 0.85 gives 0.75. Equal
  // marks make e 0 and skip this division.
  if (h < e) return h / e * 0.5f;
  return e < 1.0f ? (h - e) / (1.0f - e) * 0.5f + 0.5f : 0.5f;
}

bool LocomotionCyclePhase(AM_RenObj* instance, float* phase) {
  AM_MotionTrack* m = FindChannelMotionTrack(instance, 1);
  if (!m) m = FindChannelMotionTrack(instance, 0);
  const AM_MotionRecord* r = m ? m->Current() : nullptr;
  if (!r || !m->layers[0].animation || !phase) return false;
  *phase = MotionCyclePhase(m->layers[0].time, m->GetLayerDuration(0), r->marks[0], r->marks[2]);
  return true;
}

AM_MotionTrack* FindChannelMotionTrack(AM_RenObj* instance, int32_t channel) {
  if (!instance || channel < 0 || channel >= kRenObjChannels) return nullptr;
  AM_AnimTrack* t = instance->channels[channel];
  AM_AnimTrack* behind = instance->transitions[channel].first;
  // A current motion track under half weight gives way to whatever is queued, and the result is
  // null if that is another kind of track.
  if (t && t->IsMotionTrack() && (!behind || t->weight >= 0.5f))
    return static_cast<AM_MotionTrack*>(t);
  if (behind && behind->IsMotionTrack()) return static_cast<AM_MotionTrack*>(behind);
  return nullptr;
}

void RecordMotionFrameStart(AM_RenObj* instance) {
  if (!instance) return;
  for (int32_t c = 0; c < kRenObjChannels; ++c) {
    // Most channels hold nothing, playing or queued.
    if (!instance->channels[c] && !instance->transitions[c].first) continue;
    if (AM_MotionTrack* m = FindChannelMotionTrack(instance, c)) m->RecordFrameStart();
  }
}
