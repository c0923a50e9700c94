/*
 * Plays, times and stops one animation on a channel of an animated model, with all settings and
 * progress kept in the track's image. Start resolves the model, takes the channel's track and
 * plays; Update resolves the model again, watches for the end and returns false once a play-once
 * animation is over; End blends the channel out. ResolveModel is virtual, so the vehicle and
 * dialog forms redirect the same steps to another model. The parametric forms tie animation time
 * to the float the action context points to, one reading it and one writing it. A last track
 * releases a resident animation group.
 */
#include "acttree/controller/animation_tracks.h"

#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_hooks.h"
#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "app/core/frame_timer.h"
#include "services/animation_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "world/entities/physical.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {
using Img = AnimationTrackImage;

CEntity* EntityOf(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().PedEntity(c->Ped) : nullptr;
}

CPed* PedOf(const ActionContext* c) { return c ? c->Ped : nullptr; }

// The ped's speed stat as a percentage. It starts at 100, normal speed, which also serves when
// there is no ped.
int32_t SpeedStat(const ActionContext* c) {
  CPed* p = PedOf(c);
  if (!p) return 100;
  int32_t stat = 100;
  svc::Peds().PedStat(p, AnimationTrack::kSpeedStat, stat);
  return stat;
}

AM_Hierarchy* PackageOf(const AM_RenObj* m) {
  return m && m->model ? m->model->hierarchy : nullptr;
}

// Matches the name without regard to case. A missing or unknown name falls back to the first
// weight set, and a package without sets gives null.
AM_JointWeightSet* BlendProfile(AM_Hierarchy* h, const char* name) {
  if (!h || h->weightSetCount == 0) return nullptr;
  if (name)
    for (uint32_t i = 0; i < h->weightSetCount; ++i)
      if (strcasecmp(h->weightSets[i].name, name) == 0) return &h->weightSets[i];
  return &h->weightSets[0];
}

float LayerDuration(const AM_AnimTrack* t) {
  return t && t->layers[0].animation ? t->layers[0].animation->duration : 0.0f;
}
}  // namespace

// Equal bounds never reach the division, since x is then at or below x0 or above x1. Example: x
// 0.25 from 0..1 onto 2..6 gives 3.
float LinearMapClamped(float x, float x0, float x1, float y0, float y1) {
  if (x <= x0) return y0;
  if (x >= x1) return y1;
  return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

// --- AnimationTrack -------------------------------------------------------------------

AnimationTrack::AnimationTrack(uint32_t size) : Track(size) {
  SetP<uint8_t>(kTrackKeepAliveOffset, 1);
  // Negative times are markers: this one means the animation's own duration, and negative blends
  // are handed to the manager as -1.
  SetP<float>(offsetof(Img, endTime), -1.0f);
  SetP<float>(offsetof(Img, speed), 1.0f);
  SetP<float>(offsetof(Img, blendIn), -1.0f);
  SetP<float>(offsetof(Img, blendOut), -1.0f);
}

// The ped entity's own model wins; the context's Model serves only when there is no entity or it
// has no animated model.
AM_RenObj* AnimationTrack::ResolveModel() {
  if (!m_context) return nullptr;
  if (CEntity* e = EntityOf(m_context); e && e->animModel) return e->animModel;
  return static_cast<AM_RenObj*>(m_context->Model);
}

AM_Hierarchy* AnimationTrack::Package() const { return PackageOf(m_model); }

// The track's speed scaled by the ped's stat: speed 1.5 with a stat of 80 gives 1.2.
float AnimationTrack::SpeedFactor() const {
  return P<float>(offsetof(Img, speed)) * static_cast<float>(SpeedStat(m_context)) / 100.0f;
}

float AnimationTrack::EndTimeIn(float duration) const {
  const float end = P<float>(offsetof(Img, endTime));
  return end < 0.0f || end > duration ? duration : end;
}

float AnimationTrack::ChannelDuration(AM_RenObj* model) const {
  return LayerDuration(model ? model->GetAnimTrack(P<int32_t>(offsetof(Img, channel))) : nullptr);
}

bool AnimationTrack::PlayBase(AM_RenObj* m, AM_AnimTrack* t) {
  CEntity* e = EntityOf(m_context);
  if (!e || e->animModel != m) return false;
  CPed* ped = PedOf(m_context);
  const bool rat = ped && svc::Peds().IsRatModel(ped);
  int32_t index = 0;
  if (!Package()->FindAnimation(0, rat ? "RAT_PED\\BASE" : "C_PLAYER\\BASE", &index)) index = 0;
  const uint32_t flags = P<int32_t>(offsetof(Img, mode)) == kModeLoop ? 0x2 : 0x0;
  const float rate = static_cast<float>(SpeedStat(m_context)) / 100.0f;
  return AM_Manager::PlayAnim(m, index, t, flags, rate, -1.0f) == 0;
}

// Finds the playback rate at which the animation's root motion keeps pace with the body. The root
// joint is sampled at the start time and one frame later, and the distance is divided by the step
// to compare with moveSpeed. Root 0.05 against body 0.1 gives 2; body 0.02 would give 0.4 and is
// raised to 0.8. The given rate comes back when either hardly moves.
float AnimationTrack::MatchSpeedRate(float rate) const {
  const float step = CFrameTimer::m_timeStep;
  CEntity* e = EntityOf(m_context);
  AM_Hierarchy* h = Package();
  const int32_t index = P<int32_t>(offsetof(Img, animIndex));
  // A zero step would divide by zero below, and only a physical entity has the moveSpeed read
  // through the cast.
  if (step == 0.0f || !e || !e->GetFlag(kEfPhysical) || !h || index < 0) return rate;
  const AM_Animation* a = &h->animations[index];
  const int32_t root = RootJointIndex(a);
  const float t0 = P<float>(offsetof(Img, startTime));
  CVector p0, p1;
  AM_Manager::SampleJoint(a, t0, root, m_model->model, &p0, nullptr);
  AM_Manager::SampleJoint(a, t0 + kTimeStepUnitSeconds * step, root, m_model->model, &p1, nullptr);
  const float displacement = ((p1 - p0) * (1.0f / step)).Magnitude();
  const float moving = static_cast<CPhysical*>(e)->moveSpeed.Magnitude();
  if (displacement > 0.00001f && moving > 0.00001f) return std::max(moving / displacement, 0.8f);
  return rate;
}

bool AnimationTrack::Start(ActionContext* context) {
  m_context = context;
  // Cleared before the early returns, so a start that fails does not leave an earlier run's state
  // behind.
  SetP<uint8_t>(offsetof(Img, playing), 0);
  SetP<int32_t>(offsetof(Img, animIndex), -1);
  m_model = ResolveModel();
  AM_Hierarchy* h = Package();
  if (!m_model || !h) return false;
  const int32_t channel = P<int32_t>(offsetof(Img, channel));
  const uint32_t loop = P<int32_t>(offsetof(Img, mode)) == kModeLoop ? 0x2 : 0x0;
  AM_AnimTrack* t = m_model->AllocAnimTrack(channel);
  if (!t) return false;
  // Only channels above 0 get a blend profile; channel 0 keeps the weight set it was allocated
  // with.
  if (channel > 0) t->weightSet = BlendProfile(h, TextField(offsetof(Img, blendProfile)));
  int32_t index = -1;
  if (!h->FindAnimation(P<uint32_t>(offsetof(Img, animKey)), nullptr, &index)) {
    // The base animation stands in, on the track just taken.
    if (!PlayBase(m_model, t)) t->Release();
    SetP<uint8_t>(offsetof(Img, playing), 1);
  } else {
    // Stored before the rate is worked out, because MatchSpeedRate reads the index back from the
    // image.
    SetP<int32_t>(offsetof(Img, animIndex), index);
    const float blendIn = P<float>(offsetof(Img, blendIn));
    // A blend-in of exactly 0 adds the cut-in flag, while a negative one leaves it off.
    const uint32_t flags = loop | (blendIn == 0.0f ? 0x1 : 0x0);
    float rate = SpeedFactor();
    SetP<uint8_t>(offsetof(Img, playing), 1);
    if (P<uint8_t>(offsetof(Img, matchSpeed))) rate = MatchSpeedRate(rate);
    // Kept because Update reuses this rate when matchSpeed is set instead of measuring again.
    SetP<float>(offsetof(Img, rate), rate);
    AM_Manager::PlayAnim(m_model, index, t, flags, rate, blendIn < 0.0f ? -1.0f : blendIn);
    AM_Manager::SetAnimTime(m_model, t, 0, P<float>(offsetof(Img, startTime)));
  }
  if (CPed* ped = PedOf(context); ped && P<uint8_t>(offsetof(Img, markEntity))) {
    if (int32_t* word = svc::Peds().PedAnimFlag(ped)) {
      // The word is reduced to 0 or 1 here, so a word of 5 comes back as 1 when End restores it.
      SetP<uint8_t>(offsetof(Img, savedFlag), *word != 0 ? 1 : 0);
      *word = 1;
    }
  }
  return true;
}

bool AnimationTrack::PlayKey(uint32_t key) {
  AM_Hierarchy* h = Package();
  int32_t index = -1;
  if (!m_model || !h || !h->FindAnimation(key, nullptr, &index)) return false;
  const int32_t channel = P<int32_t>(offsetof(Img, channel));
  AM_AnimTrack* t = m_model->AllocAnimTrack(channel);
  if (!t) return false;
  if (channel > 0) t->weightSet = BlendProfile(h, TextField(offsetof(Img, blendProfile)));
  SetP<int32_t>(offsetof(Img, animIndex), index);
  const float blendIn = P<float>(offsetof(Img, blendIn));
  const uint32_t flags =
      (P<int32_t>(offsetof(Img, mode)) == kModeLoop ? 0x2 : 0x0) | (blendIn == 0.0f ? 0x1 : 0x0);
  const float rate = SpeedFactor();
  SetP<uint8_t>(offsetof(Img, playing), 1);
  SetP<float>(offsetof(Img, rate), rate);
  AM_Manager::PlayAnim(m_model, index, t, flags, rate, blendIn < 0.0f ? -1.0f : blendIn);
  AM_Manager::SetAnimTime(m_model, t, 0, P<float>(offsetof(Img, startTime)));
  return true;
}

bool AnimationTrack::Update(float dt) {
  // Resolved on each update rather than trusted from Start, so a model that was replaced or is
  // gone is noticed.
  m_model = ResolveModel();
  if (!m_model || !Package()) return false;
  const int32_t mode = P<int32_t>(offsetof(Img, mode));
  // A loop has no end to watch for, so its rate is not refreshed here either.
  if (Playing() && mode != kModeLoop) {
    AM_AnimTrack* t = m_model->GetAnimTrack(P<int32_t>(offsetof(Img, channel)));
    if (!t) return false;
    // Without speed matching the factor is worked out afresh, so a change in the ped's stat takes
    // effect in mid-play.
    const float rate =
        P<uint8_t>(offsetof(Img, matchSpeed)) ? P<float>(offsetof(Img, rate)) : SpeedFactor();
    AM_Manager::SetAnimLayerFactor(m_model, t, 0, rate);
    float now = 0.0f;
    AM_Manager::GetAnimTime(m_model, t, 0, &now);
    // Looks one step ahead so the end is caught before it is overrun: with end 2.0, time 1.97,
    // rate 1 and dt 0.04, the sum 2.01 finishes it now.
    if (now + rate * dt >= EndTimeIn(LayerDuration(t))) {
      SetP<uint8_t>(offsetof(Img, playing), 0);
      // A held animation is frozen at its last pose; the return below then keeps the track alive,
      // where play-once would report false.
      if (mode == kModeHold) AM_Manager::PauseAnim(m_model, t, -1);
    }
  }
  return Playing() || mode != kModeOnce;
}

bool AnimationTrack::End() {
  m_model = ResolveModel();
  if (!m_model) return false;
  const int32_t channel = P<int32_t>(offsetof(Img, channel));
  // Channel 0 is left playing; only the channels above it are blended out.
  if (channel > 0) {
    if (AM_AnimTrack* t = m_model->GetAnimTrack(channel)) {
      const float out = P<float>(offsetof(Img, blendOut));
      AM_Manager::StopTrack(m_model, t, out < 0.0f ? -1.0f : out);
    }
  }
  if (CPed* ped = PedOf(m_context); ped && P<uint8_t>(offsetof(Img, markEntity)))
    if (int32_t* word = svc::Peds().PedAnimFlag(ped)) *word = P<uint8_t>(offsetof(Img, savedFlag));
  return true;
}

// --- Parametric forms -----------------------------------------------------------------

AnimationParametricTrack::AnimationParametricTrack()
    : AnimationParametricTrack(sizeof(AnimationParametricTrackImage)) {}

AnimationParametricTrack::AnimationParametricTrack(uint32_t size) : AnimationTrack(size) {
  SetP<float>(offsetof(AnimationParametricTrackImage, inputHigh), 1.0f);
}

// Turns the shared parametric value into an animation time; a missing value counts as 0. With
// inputs 0..1, start 0 and end 2, a value of 0.25 gives 0.5. False means the channel has no track.
bool AnimationParametricTrack::MappedTime(float* time) {
  AM_AnimTrack* t = m_model->GetAnimTrack(P<int32_t>(offsetof(Img, channel)));
  if (!t) return false;
  const float end = P<float>(offsetof(Img, endTime));
  const float value = m_context && m_context->Parametric ? *m_context->Parametric : 0.0f;
  *time = LinearMapClamped(value, P<float>(offsetof(AnimationParametricTrackImage, inputLow)),
                           P<float>(offsetof(AnimationParametricTrackImage, inputHigh)),
                           P<float>(offsetof(Img, startTime)), end < 0.0f ? LayerDuration(t) : end);
  return true;
}

bool AnimationParametricTrack::Start(ActionContext* context) {
  if (!AnimationTrack::Start(context)) return false;
  float time = 0.0f;
  if (!MappedTime(&time)) return false;
  // Replaces the start time the base class has just set, so the first pose already fits the
  // parametric value.
  AM_Manager::SetAnimTime(m_model, m_model->GetAnimTrack(P<int32_t>(offsetof(Img, channel))), 0,
                          time);
  return true;
}

// Does not run the base update: time follows the parametric value and dt plays no part, so the
// animation can move backwards and never finishes by itself.
bool AnimationParametricTrack::Update(float) {
  m_model = ResolveModel();
  if (!m_model) return false;
  float time = 0.0f;
  if (!MappedTime(&time)) return false;
  AM_AnimTrack* t = m_model->GetAnimTrack(P<int32_t>(offsetof(Img, channel)));
  const float before = t->layers[0].time;
  AM_Manager::SetAnimTime(m_model, t, 0, time);
  // The old time is written back after the jump, so the layer records the whole step from the old
  // time to the new.
  t->layers[0].previousTime = before;
  // Pausing layer 0 keeps playback from advancing a time that the parametric value alone should
  // set.
  AM_Manager::PauseAnim(m_model, t, 0);
  return true;
}

// The base class calls this from Start, Update and End, so overriding it moves the whole track to
// the vehicle. A null model, as without a ped, makes those calls return false.
AM_RenObj* VehicleAnimationParametricTrack::ResolveModel() {
  CPed* ped = PedOf(m_context);
  return ped ? svc::Peds().RiddenVehicleModel(ped) : nullptr;
}

AnimationReverseParametricTrack::AnimationReverseParametricTrack()
    : AnimationTrack(sizeof(AnimationReverseParametricTrackImage)) {
  using R = AnimationReverseParametricTrackImage;
  SetP<float>(offsetof(R, outputEnd), 1.0f);
  SetP<float>(offsetof(R, rangeEnd), -1.0f);
}

// Plays like the base class, then publishes the position within a time range as the parametric
// value. The rate is always SpeedFactor, whatever matchSpeed says.
bool AnimationReverseParametricTrack::Update(float dt) {
  using R = AnimationReverseParametricTrackImage;
  m_model = ResolveModel();
  if (!m_model) return false;
  const int32_t channel = P<int32_t>(offsetof(Img, channel));
  const int32_t mode = P<int32_t>(offsetof(Img, mode));
  const float endParam = P<float>(offsetof(Img, endTime));
  if (Playing() && mode != kModeLoop) {
    AM_AnimTrack* t = m_model->GetAnimTrack(channel);
    if (!t) return false;
    const float rate = SpeedFactor();
    AM_Manager::SetAnimLayerFactor(m_model, t, 0, rate);
    const float next = t->layers[0].time + rate * dt;
    if (next >= (endParam >= 0.0f ? endParam : LayerDuration(t))) {
      SetP<uint8_t>(offsetof(Img, playing), 0);
      if (mode == kModeHold) AM_Manager::PauseAnim(m_model, t, -1);
    }
  }
  AM_AnimTrack* t = m_model->GetAnimTrack(channel);
  if (!t) return false;
  const float duration = LayerDuration(t);
  const float end = endParam < 0.0f ? duration : endParam;
  const float lo = std::max(P<float>(offsetof(Img, startTime)), P<float>(offsetof(R, rangeStart)));
  float hi = std::min(end, P<float>(offsetof(R, rangeEnd)));
  // A negative range end selects the full duration, even when endTime is shorter: end 1.5 of a 2
  // second animation still gives 2.
  if (hi < 0.0f) hi = duration;
  const float a = P<float>(offsetof(R, outputStart)), b = P<float>(offsetof(R, outputEnd));
  // The outputs may descend, and std::clamp needs its bounds in order, hence min and max. Time 0.5
  // in 0..2 with outputs 1 to 0 gives 0.75.
  const float value =
      std::clamp(LinearMapClamped(t->layers[0].time, lo, hi, a, b), std::min(a, b), std::max(a, b));
  if (m_context && m_context->Parametric) *m_context->Parametric = value;
  return Playing() || mode != kModeOnce;
}

// --- DialogAnimationTrack -------------------------------------------------------------

DialogAnimationTrack::DialogAnimationTrack() : AnimationTrack(sizeof(DialogAnimationTrackImage)) {
  SetP<uint8_t>(kTrackKeepAliveOffset, 0);
  SetP<uint8_t>(offsetof(DialogAnimationTrackImage, preparePaused), 1);
}

// Sources 0 to 7 pick a member of the dialogue's cast, 8 the track's own model and 9 the ped's
// grapple partner; others give no model.
AM_RenObj* DialogAnimationTrack::ResolveModel() {
  const int32_t source = P<int32_t>(offsetof(DialogAnimationTrackImage, modelSource));
  if (source == 8) return AnimationTrack::ResolveModel();
  if (source == 9) {
    CPed* partner =
        m_context && m_context->Ped ? svc::Peds().GrapplePartner(m_context->Ped) : nullptr;
    CEntity* e = partner ? svc::Peds().PedEntity(partner) : nullptr;
    return e ? e->animModel : nullptr;
  }
  if (source >= 0 && source <= 7) return svc::Story().DialogCastModel(source);
  return nullptr;
}

bool DialogAnimationTrack::Start(ActionContext* context) {
  using D = DialogAnimationTrackImage;
  m_context = context;
  SetP<uint8_t>(offsetof(Img, playing), 0);
  SetP<int32_t>(offsetof(Img, animIndex), -1);
  SetP<uint8_t>(offsetof(D, started), 0);
  // Poses the actor on the starting frame and freezes it there until the line begins. A failed
  // start is not reported, so the track still waits in Update.
  if (P<uint8_t>(offsetof(D, preparePaused)) && AnimationTrack::Start(context))
    if (AM_AnimTrack* t = m_model->GetAnimTrack(P<int32_t>(offsetof(Img, channel))))
      AM_Manager::PauseAnim(m_model, t, -1);
  return true;
}

bool DialogAnimationTrack::Update(float dt) {
  using D = DialogAnimationTrackImage;
  if (P<uint8_t>(offsetof(D, started))) return AnimationTrack::Update(dt);
  const int32_t line = svc::Story().DialogLineState();
  // Line state 0 holds the track back unless noWait is set.
  if (!P<uint8_t>(offsetof(D, noWait)) && line == 0) return true;
  if (P<uint8_t>(offsetof(D, preparePaused))) {
    m_model = ResolveModel();
    if (m_model)
      if (AM_AnimTrack* t = m_model->GetAnimTrack(P<int32_t>(offsetof(Img, channel))))
        AM_Manager::ResumeAnim(m_model, t, -1);
  } else {
    AnimationTrack::Start(m_context);
  }
  // Set once the animation is resumed or started; from the next update on the base class does the
  // timing.
  SetP<uint8_t>(offsetof(D, started), 1);
  return true;
}

// --- AnimationGroupReleaseTrack -------------------------------------------------------

bool AnimationGroupReleaseTrack::Start(ActionContext* context) {
  const char* name = TextField(offsetof(AnimationGroupReleaseTrackImage, groupName));
  if (!name || !*name) return false;
  CEntity* e = EntityOf(context);
  AM_Hierarchy* h = e ? PackageOf(e->animModel) : nullptr;
  int32_t group = -1;
  AM_AnimGroup* g = h ? h->FindAnimGroup(name, &group) : nullptr;
  // An unknown group, or one that is not resident, leaves nothing to release and counts as done.
  if (!g || !(g->flags & kGroupResident)) return true;
  if (svc::Animation().AnimGroupStreaming(h, group)) return true;
  // The ped lets go of the group before it is released, so it is not left blending from it. The
  // group was found through the ped's entity, so context and Ped are set here.
  svc::Peds().DropBlendGroup(context->Ped, group);
  AM_Manager::ReleaseAnimGroup(h, group);
  return true;
}
