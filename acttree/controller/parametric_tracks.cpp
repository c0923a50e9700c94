/*
 * Feeds the action context's Parametric, a float reached through a pointer that may be null, from
 * sticks, camera, head tracking, a struggle meter, an animated turn or an AI aim. The tracker and
 * the door track work the other way and read it, one to tell whether it is at rest and one to set
 * a vehicle part's open ratio. The spud cannon track leaves it alone and runs charge, shot
 * requests and sound loops. Constructors put defaults in the image, Start resets working fields,
 * and Update carries them from frame to frame. Only the trackers share state, in g_round.
 */
#include "acttree/controller/parametric_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_tree.h"
#include "acttree/controller/animation_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "anim/am_keys.h"
#include "anim/am_manager.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/entities/prop_anim.h"

namespace {
constexpr int kLeftStickX = 16, kLeftStickY = 17, kRightStickX = 18, kRightStickY = 19;

// The watchers share one round: the first watcher of a round publishes what
// the last round saw and raises the flag again; any watcher that sees its
// value move lowers it.
struct TrackerRound {
  // count is the number of live watchers and counter the place within the round, where 0 marks its
  // first Update. flag gathers the running round while published holds the finished one, so
  // readers don't see a half-done result.
  int32_t count = 0;
  int32_t counter = 0;
  bool flag = true;
  bool published = false;
};
TrackerRound g_round;
}  // namespace

ParametricAnimationControllerTrack::ParametricAnimationControllerTrack()
    : Track(sizeof(ParametricAnimationControllerTrackImage)) {
  using Img = ParametricAnimationControllerTrackImage;
  Image().Set<uint8_t>(offsetof(Img, readLeft), 1);
  Image().Set<float>(offsetof(Img, rate), 1.0f);
  Image().Set<float>(offsetof(Img, maximum), 1.0f);
}

bool ParametricAnimationControllerTrack::Start(ActionContext* context) {
  using Img = ParametricAnimationControllerTrackImage;
  m_context = context;
  // Only the working copy is set here; the context's Parametric changes at the first Update.
  Image().Set<float>(offsetof(Img, value), Image().Get<float>(offsetof(Img, start)));
  return true;
}

float ParametricAnimationControllerTrack::Input() const {
  using Img = ParametricAnimationControllerTrackImage;
  const ObjectImage& i = Image();
  const bool x = i.Get<uint8_t>(offsetof(Img, axisX)) != 0;
  // The camera replaces the sticks altogether. If it has no input the result is 0, with no fall
  // back to the pad.
  if (i.Get<uint8_t>(offsetof(Img, camera))) {
    float value = 0.0f;
    return svc::Camera().OffsetCameraInput(x, value) ? value : 0.0f;
  }
  const bool left = i.Get<uint8_t>(offsetof(Img, readLeft)) != 0;
  const bool right = i.Get<uint8_t>(offsetof(Img, readRight)) != 0;
  float a = left ? GetPadButtonValue(x ? kLeftStickX : kLeftStickY, kPrimaryPad) : 0.0f;
  // The right stick counts only while the left one is disabled or reads exactly 0, so the two are
  // not added together.
  if (right && a == 0.0f) a = GetPadButtonValue(x ? kRightStickX : kRightStickY, kPrimaryPad);
  return a;
}

bool ParametricAnimationControllerTrack::Update(float) {
  using Img = ParametricAnimationControllerTrackImage;
  ObjectImage& i = Image();
  const float a = Input();
  const float low = i.Get<float>(offsetof(Img, minimum));
  const float high = i.Get<float>(offsetof(Img, maximum));
  float value = i.Get<float>(offsetof(Img, value));
  if (i.Get<uint8_t>(offsetof(Img, absolute))) {
    value = low + high * (a + 1.0f) * 0.5f;
  } else {
    value += i.Get<float>(offsetof(Img, rate)) * a;  // per frame, as the trees are tuned
    const float span = high - low;
    if (i.Get<uint8_t>(offsetof(Img, wrap)) && span > 0.0f) {
      // Whole spans added or taken away; a huge rate must not loop here.
      if (value > high || value < low) value = low + std::fmod(value - low, span);
      // fmod keeps the sign of its first argument, so a value below the range needs one more span.
      // With a range of 0 to 1, -0.3 stays -0.3 after fmod and becomes 0.7 here, while 1.2 has
      // already become 0.2.
      if (value < low) value += span;
    } else {
      // The bounds are sorted because std::clamp needs low <= high and the image may hold them
      // reversed. A wrapping track with an empty or reversed span also lands here.
      value = std::clamp(value, std::min(low, high), std::max(low, high));
    }
  }
  i.Set<float>(offsetof(Img, value), value);
  if (m_context && m_context->Parametric) *m_context->Parametric = value;
  return true;
}

CameraGetParametricTrack::CameraGetParametricTrack() : Track(sizeof(AxisParametricTrackImage)) {
  Image().Set<int32_t>(offsetof(AxisParametricTrackImage, horizontal), 1);
}

bool CameraGetParametricTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool CameraGetParametricTrack::Update(float) {
  if (!m_context || !m_context->Ped || !m_context->Parametric) return true;
  // The offset camera belongs to the player's view, so other peds keep their value.
  if (svc::Peds().PlayerPed() != m_context->Ped) return true;
  const bool horizontal = Image().Get<int32_t>(offsetof(AxisParametricTrackImage, horizontal)) == 1;
  float value = 0.0f;
  // If the camera gives no value, the Parametric keeps what it had.
  if (svc::Camera().OffsetCameraParametric(horizontal, value)) *m_context->Parametric = value;
  return true;
}

HeadtrackGetParametricTrack::HeadtrackGetParametricTrack()
    : Track(sizeof(AxisParametricTrackImage)) {
  Image().Set<int32_t>(offsetof(AxisParametricTrackImage, horizontal), 1);
}

bool HeadtrackGetParametricTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool HeadtrackGetParametricTrack::Update(float) {
  if (!m_context || !m_context->Parametric) return true;
  // The field is an integer and only 1 selects the horizontal axis; other values mean vertical.
  const bool horizontal = Image().Get<int32_t>(offsetof(AxisParametricTrackImage, horizontal)) == 1;
  *m_context->Parametric =
      m_context->Ped ? svc::Peds().HeadTrackingValue(m_context->Ped, horizontal) : 0.5f;
  return true;
}

ParametricTrackerTrack::ParametricTrackerTrack() : Track(sizeof(ParametricTrackerTrackImage)) {
  using Img = ParametricTrackerTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(Img, jump), 0.05f);
  Image().Set<float>(offsetof(Img, settle), 0.05f);
  // A watcher joins the round when it is built, not when it starts, so the round length is the
  // number of live tracks whether or not they are running.
  ++g_round.count;
}

ParametricTrackerTrack::~ParametricTrackerTrack() {
  // When the last watcher goes, the published result returns to static, so nobody is left reading
  // movement from a round that can't finish.
  if (--g_round.count <= 0) {
    g_round.count = 0;
    g_round.flag = true;
    ParametricTrackerTrack::PublishStatic(true);
  }
  // The round length has changed, so the old place in it means nothing; the next Update opens a
  // new round.
  g_round.counter = 0;
}

int32_t ParametricTrackerTrack::LiveCount() { return g_round.count; }
bool ParametricTrackerTrack::LastRoundStatic() { return g_round.published; }
void ParametricTrackerTrack::PublishStatic(bool value) { g_round.published = value; }

// Taking the current value as last means the first Update measures movement since Start and not a
// jump from an old value.
bool ParametricTrackerTrack::Start(ActionContext* context) {
  using Img = ParametricTrackerTrackImage;
  m_context = context;
  const float value = context && context->Parametric ? *context->Parametric : 0.0f;
  Image().Set<float>(offsetof(Img, last), value);
  Image().Set<uint8_t>(offsetof(Img, tracking), 1);
  Image().Set<float>(offsetof(Img, average), 0.0f);
  return true;
}

bool ParametricTrackerTrack::Update(float) {
  using Img = ParametricTrackerTrackImage;
  // The first watcher of a round publishes before it measures, so its own movement counts toward
  // the new round.
  if (g_round.counter == 0) {
    ParametricTrackerTrack::PublishStatic(g_round.flag);
    g_round.flag = true;
  }
  // With three live watchers the counter runs 0, 1, 2, 0. The count is tested first to avoid a
  // modulo by zero.
  g_round.counter = g_round.count > 0 ? (g_round.counter + 1) % g_round.count : 0;

  ObjectImage& i = Image();
  const float current = m_context && m_context->Parametric ? *m_context->Parametric : 0.0f;
  float last = i.Get<float>(offsetof(Img, last));
  float d = std::fabs(last - current);
  // A last of 0.95 and a current of 0.05 differ by 0.9, which becomes the short way round, 0.1.
  if (d > 0.5f) d = std::fabs(d - 1.0f);  // the value wraps at 1
  float average = i.Get<float>(offsetof(Img, average));
  // The average jumps up to a larger change at once but falls by a tenth per Update: from 0.2 with
  // no change it goes to 0.18.
  average = d > average ? d : 0.9f * average + 0.1f * d;
  bool tracking = i.Get<uint8_t>(offsetof(Img, tracking)) != 0;
  if (tracking) {
    // While tracking, last stays put on small changes, so a slow drift adds up against it. With a
    // jump of 0.05, steps of 0.02 read as 0.02, 0.04 and 0.06, and the third one trips it.
    if (d > i.Get<float>(offsetof(Img, jump))) {
      g_round.flag = false;
      tracking = false;
      last = current;
      average = 0.0f;
    }
  } else if (d == 0.0f || average < i.Get<float>(offsetof(Img, settle))) {
    // Once tripped, last follows every frame and d is the change per frame. Tracking resumes when
    // the value stands still for one Update or the average sinks below settle, and that Update
    // does not lower the flag.
    tracking = true;
    last = current;
  } else {
    g_round.flag = false;
    last = current;
  }
  i.Set<float>(offsetof(Img, last), last);
  i.Set<float>(offsetof(Img, average), average);
  i.Set<uint8_t>(offsetof(Img, tracking), tracking ? 1 : 0);
  return true;
}

namespace {
constexpr float kPi = 3.14159265358979f;
// The stick angle while the stick rests inside the rotation ring.
constexpr float kNoStickAngle = 10.0f;
// Input codes from 0 to 37 are action request slots, 38 to 41 are stick turns, and from 42 up they
// read the HUD's tagging measure. Update and StickTurn branch on these bounds.
constexpr int32_t kStruggleSlotLast = 37;
constexpr int32_t kStruggleLeftTurn = 38, kStruggleRightTurn = 40, kStruggleTagFill = 42;

// The ped whose meter it is: the context's, or the user of its prop.
CPed* StruggleSource(ActionContext* c) {
  // The context must not be null here; Update checks it before calling.
  if (c->Ped) return c->Ped;
  CEntity* o = c->Object;
  if (!o || !o->IsPropAnim()) return nullptr;
  CEntity* user = static_cast<CPropAnim*>(o)->user;
  return user ? svc::Peds().PedOf(user) : nullptr;
}
}  // namespace

AnimationDriverStruggleTrack::AnimationDriverStruggleTrack()
    : Track(sizeof(StruggleMeterTrackImage)) {
  using Img = StruggleMeterTrackImage;
  ObjectImage& i = Image();
  i.Set<float>(offsetof(Img, rangeB), 1.0f);
  i.Set<int32_t>(offsetof(Img, input), 3);
  i.Set<float>(offsetof(Img, gain), 0.2f);
  i.Set<float>(offsetof(Img, decay), -0.05f);
  i.Set<float>(offsetof(Img, minVelocity), -0.8f);
  i.Set<float>(offsetof(Img, maxVelocity), 1.0f);
  i.Set<float>(offsetof(Img, bottomFloor), -0.1f);
}

// The meter begins at rangeA unless useStart is set, and rangeA may be the larger end. The sorted
// copies in rangeMin and rangeMax are what Update clamps with.
bool AnimationDriverStruggleTrack::Start(ActionContext* context) {
  using Img = StruggleMeterTrackImage;
  m_context = context;
  ObjectImage& i = Image();
  const float a = i.Get<float>(offsetof(Img, rangeA)), b = i.Get<float>(offsetof(Img, rangeB));
  if (context && context->Parametric)
    *context->Parametric =
        i.Get<uint8_t>(offsetof(Img, useStart)) ? i.Get<float>(offsetof(Img, start)) : a;
  i.Set<float>(offsetof(Img, rangeMin), std::min(a, b));
  i.Set<float>(offsetof(Img, rangeMax), std::max(a, b));
  i.Set<float>(offsetof(Img, velocity), 0.0f);
  i.Set<uint8_t>(offsetof(Img, rotating), 0);
  // atan2 gives angles between -pi and pi, so this value can't be mistaken for a real one.
  i.Set<float>(offsetof(Img, stickAngle), kNoStickAngle);
  i.Set<float>(offsetof(Img, lastStickAngle), kNoStickAngle);
  for (size_t at : {offsetof(Img, turnSpeed), offsetof(Img, turnTime), offsetof(Img, turns),
                    offsetof(Img, turnAngle)})
    i.Set<float>(at, 0.0f);
  return true;
}

// Returns the amount to add to the meter's velocity: part of the gain for a fast enough turn the
// right way, otherwise the decay. It also keeps the turn totals in the image.
float AnimationDriverStruggleTrack::StickTurn(int32_t input, float dt) {
  using Img = StruggleMeterTrackImage;
  ObjectImage& i = Image();
  const bool right = input >= kStruggleRightTurn;
  const float x = GetPadButtonValue(right ? kRightStickX : kLeftStickX, kPrimaryPad);
  const float y = GetPadButtonValue(right ? kRightStickY : kLeftStickY, kPrimaryPad);
  auto clearTotals = [&i] {
    i.Set<float>(offsetof(Img, turnTime), 0.0f);
    i.Set<float>(offsetof(Img, turns), 0.0f);
    i.Set<float>(offsetof(Img, turnAngle), 0.0f);
  };
  float speed = 0.0f;
  // 0.81 is 0.9 squared, which compares the stick's distance from the centre without a square
  // root.
  if (x * x + y * y > 0.81f) {
    const float angle = std::atan2(y, x);
    // A stick that has just left the centre turns from where it is.
    float last = i.Get<float>(offsetof(Img, stickAngle));
    if (last == kNoStickAngle) last = angle;
    float change = angle - last;
    // Crossing the ±pi seam would look like almost a full turn. From 3.0 to -3.0 the raw change is
    // -6.0, which becomes about 0.28 the short way.
    if (std::fabs(change) > kPi) change -= change > 0.0f ? 2.0f * kPi : -2.0f * kPi;
    speed = dt > 0.0f ? change / dt : 0.0f;
    const float before = i.Get<float>(offsetof(Img, turnSpeed));
    // The totals grow only while the stick keeps turning the same way. A reversal or a stick held
    // still clears them, and a previous speed of zero accepts either direction.
    if (speed != 0.0f && (before == 0.0f || (before > 0.0f) == (speed > 0.0f))) {
      i.Set<uint8_t>(offsetof(Img, rotating), 1);
      i.Set<float>(offsetof(Img, turnTime), i.Get<float>(offsetof(Img, turnTime)) + dt);
      const float total = i.Get<float>(offsetof(Img, turnAngle)) + std::fabs(change);
      i.Set<float>(offsetof(Img, turnAngle), total);
      i.Set<float>(offsetof(Img, turns), total / (2.0f * kPi));
    } else {
      clearTotals();
    }
    i.Set<float>(offsetof(Img, lastStickAngle), last);
    i.Set<float>(offsetof(Img, stickAngle), angle);
  } else {
    i.Set<uint8_t>(offsetof(Img, rotating), 0);
    clearTotals();
    i.Set<float>(offsetof(Img, stickAngle), kNoStickAngle);
  }
  i.Set<float>(offsetof(Img, turnSpeed), speed);
  // 38 and 40 turn one way (the angle falling), 39 and 41 the other.
  const bool falling = input == kStruggleLeftTurn || input == kStruggleRightTurn;
  // Turns slower than pi/4 per unit of dt don't count. Above that the result grows from 0 at pi/4
  // to its cap of 0.75 times the gain at pi, so the default gain of 0.2 adds at most 0.15 per
  // Update.
  if ((falling && speed <= -kPi / 4.0f) || (!falling && speed >= kPi / 4.0f))
    return (std::min(std::fabs(speed), kPi) - kPi / 4.0f) / kPi * i.Get<float>(offsetof(Img, gain));
  return i.Get<float>(offsetof(Img, decay));
}

bool AnimationDriverStruggleTrack::Update(float dt) {
  using Img = StruggleMeterTrackImage;
  if (!m_context || !m_context->Parametric) return true;
  ObjectImage& i = Image();
  CPed* source = StruggleSource(m_context);
  const int32_t input = i.Get<int32_t>(offsetof(Img, input));
  const float gain = i.Get<float>(offsetof(Img, gain));
  bool pressed = false;
  float measure = 0.0f, measureBefore = 0.0f;
  bool measured = false;
  // Decay is the default step, kept when no button is pressed and also for a negative input code.
  float b = i.Get<float>(offsetof(Img, decay));
  if (input >= 0 && input <= kStruggleSlotLast) {
    PedActionRequests* r = source ? svc::Peds().ActionRequests(source) : nullptr;
    pressed = r && r->IsActionRequestPressed(input);
    if (pressed) b = gain;
  } else if (input >= kStruggleTagFill) {
    measured = svc::Hud().TaggingDrawingMeasure(&measure, &measureBefore);
    // Only the growth of the measure since its previous reading counts; without a measure the
    // velocity is left as it is rather than decayed.
    b = measured ? gain * (measure - measureBefore) : 0.0f;
  } else if (input > kStruggleSlotLast) {
    b = StickTurn(input, dt);
  }
  const float lo = i.Get<float>(offsetof(Img, minVelocity));
  const float hi = i.Get<float>(offsetof(Img, maxVelocity));
  // The step is added once per Update and is not scaled by dt. The lower bound is applied last.
  float velocity = std::max(std::min(i.Get<float>(offsetof(Img, velocity)) + b, hi), lo);
  const float rangeMin = i.Get<float>(offsetof(Img, rangeMin));
  const float rangeMax = i.Get<float>(offsetof(Img, rangeMax));
  // A pressed frame moves the meter by 0.4 of the velocity whatever its length; other frames move
  // it by velocity times dt. A velocity of 0.3 gives 0.12 on a press, but 0.006 when dt is 0.02.
  float value =
      std::clamp(*m_context->Parametric + velocity * (pressed ? 0.4f : dt), rangeMin, rangeMax);
  // For this code the meter shows the measure itself, scaled to the range. The velocity worked out
  // above still decides the vibration.
  if (input == kStruggleTagFill && measured) value = measure * (rangeMax - rangeMin) + rangeMin;
  // At the bottom the fall is limited so that the next press shows. With the defaults, a velocity
  // of -0.8 would need five presses of 0.2 to turn positive; from -0.1 one press gives 0.1.
  if (value <= rangeMin) velocity = std::max(velocity, i.Get<float>(offsetof(Img, bottomFloor)));
  i.Set<float>(offsetof(Img, velocity), velocity);
  *m_context->Parametric = value;
  if (!source) return true;
  // The track may run in a prop's context, so the user's own context gets the same value and both
  // stay in step.
  if (ActionContext* own = svc::Peds().PedContext(source))
    if (own->Parametric) *own->Parametric = value;
  const PedConditionFacts* facts = svc::Peds().ConditionFacts(source);
  if (facts && facts->Faction == PedConditionFacts::kPlayerFaction && velocity > 0.0f)
    StartPadVibration(kPrimaryPad, 25,
                      25 * static_cast<int8_t>(static_cast<int32_t>(velocity * 50.0f)), false);
  return true;
}

AnimationDriverRotationTrack::AnimationDriverRotationTrack() : Track(sizeof(TurnDriverTrackImage)) {
  using Img = TurnDriverTrackImage;
  ObjectImage& i = Image();
  i.Set<uint8_t>(offsetof(Img, setStart), 1);
  i.Set<float>(offsetof(Img, outputHigh), 1.0f);
  i.Set<float>(offsetof(Img, timeHigh), -1.0f);
  i.Set<float>(offsetof(Img, rate), 1.0f);
}

bool AnimationDriverRotationTrack::Start(ActionContext* context) {
  using Img = TurnDriverTrackImage;
  m_context = context;
  // Makes the next Update set the animation's time once more.
  Image().Set<uint8_t>(offsetof(Img, started), 0);
  if (context && context->Parametric && Image().Get<uint8_t>(offsetof(Img, setStart)))
    *context->Parametric = Image().Get<float>(offsetof(Img, outputLow));
  return true;
}

bool AnimationDriverRotationTrack::Update(float dt) {
  using Img = TurnDriverTrackImage;
  ObjectImage& i = Image();
  auto* model = m_context ? static_cast<AM_RenObj*>(m_context->Model) : nullptr;
  AM_AnimTrack* track =
      model ? model->GetAnimTrack(i.Get<int32_t>(offsetof(Img, channel))) : nullptr;
  // Without an animation track there is nothing to drive and the track ends. A missing Parametric,
  // tested next, only skips the frame.
  if (!track) return false;
  if (!m_context->Parametric) return true;
  const float outLow = i.Get<float>(offsetof(Img, outputLow));
  const float outHigh = i.Get<float>(offsetof(Img, outputHigh));
  const float timeLow = i.Get<float>(offsetof(Img, timeLow));
  const float timeHigh = i.Get<float>(offsetof(Img, timeHigh));
  if (!i.Get<uint8_t>(offsetof(Img, started))) {
    // Done once per Start, and before GetAnimTime below, so the time read there already reflects
    // the Parametric.
    AM_Manager::SetAnimTime(
        model, track, 0,
        LinearMapClamped(*m_context->Parametric, outLow, outHigh, timeLow, timeHigh));
    i.Set<uint8_t>(offsetof(Img, started), 1);
  }
  float r = i.Get<float>(offsetof(Img, rate));
  int32_t stat = 100;
  // The stat is a percentage: 150 turns a rate of 1 into 1.5. If the ped has no such stat the rate
  // stays as it is.
  if (m_context->Ped && svc::Peds().PedStat(m_context->Ped, 20, stat)) r *= stat / 100.0f;
  const AM_Animation* animation = track->layers[0].animation;
  float t = -1.0f;
  if (animation) AM_Manager::GetAnimTime(model, track, 0, &t);
  const float step = r * dt;
  const float p = t + step;
  // The signed turn from the facing to the move direction, in degrees.
  float angle = 0.0f;
  CEntity* e = m_context->Ped ? svc::Peds().PedEntity(m_context->Ped) : nullptr;
  PedActionRequests* requests =
      m_context->Ped ? svc::Peds().ActionRequests(m_context->Ped) : nullptr;
  if (e && requests) {
    const float* d = requests->IntentionDirection;
    if (d[0] != 0.0f || d[1] != 0.0f) {
      // Zero lies along +y and angles grow toward -x, the convention GetHeading has to share for
      // the difference to hold. The loops below bring it into (-pi, pi], so a difference of -340
      // degrees becomes a turn of 20.
      float a = std::atan2(-d[0], d[1]) - e->GetHeading();
      while (a > kPi) a -= 2.0f * kPi;
      while (a <= -kPi) a += 2.0f * kPi;
      angle = a * 180.0f / kPi;
    }
  }
  float o1 = 0.0f, o2 = 0.0f, o3 = 0.0f;
  const float h =
      ComputeTurnTime(animation, angle, t, timeHigh < 0.0f ? -1.0f : timeHigh, &o1, &o2, &o3);
  float chosen = p;
  // A negative h is treated as no matching time, so the animation just steps on, or back when the
  // sign of o3 - o1 disagrees with the wanted turn.
  if (h < 0.0f) {
    // Puts the start on the other side of the seam: an o3 of 270 then gives a difference of -90
    // instead of 270.
    if (o1 == 0.0f && o2 == 360.0f) o1 = 360.0f;
    const float d = o3 - o1;
    if ((d > 0.0f && angle < 0.0f) || (d < 0.0f && angle >= 0.0f)) chosen = t - step;
  } else if (h < p) {
    // Goes back toward h by one step at most and never past it. With t = 1.0 and a step of 0.1, an
    // h of 0.5 gives 0.9 and an h of 1.05 gives 1.05. When h is at or beyond p, p stands.
    chosen = std::max(t - step, h);
  }
  // A negative timeHigh means the end of the animation. The direct option below maps h itself,
  // without the step limit.
  const float end = timeHigh < 0.0f ? (animation ? animation->duration : 0.0f) : timeHigh;
  *m_context->Parametric = LinearMapClamped(i.Get<uint8_t>(offsetof(Img, direct)) ? h : chosen,
                                            timeLow, end, outLow, outHigh);
  return true;
}

namespace {
constexpr float kRadToDeg = 57.2957795f;
constexpr float kPiF = 3.14159265f;
// Offsets of a projectile set the aim reads.
constexpr uint32_t kButeSpeed = 96, kButeGravityScale = 128;
constexpr int32_t kFireSlot = 8, kShotSlot = 22;
constexpr int32_t kCar = 0;

CVector MoveSpeed(CEntity* e) {
  // The cast to CPhysical is made only for these three kinds; anything else, null included, gets a
  // default vector.
  const bool physical = e && (e->IsVehicle() || e->IsPed() || e->IsObject());
  return physical ? static_cast<CPhysical*>(e)->moveSpeed : CVector();
}
}  // namespace

AIAimParametricTrack::AIAimParametricTrack() : Track(sizeof(AIAimParametricTrackImage)) {
  using Img = AIAimParametricTrackImage;
  Image().Set<uint8_t>(offsetof(Img, horizontal), 1);
  Image().Set<float>(offsetof(Img, outputHigh), 1.0f);
  Image().Set<float>(offsetof(Img, angleHigh), 360.0f);
  Image().Set<float>(offsetof(Img, lead), 1.0f);
}

bool AIAimParametricTrack::Start(ActionContext* context) {
  using Img = AIAimParametricTrackImage;
  Image().Set<float>(offsetof(Img, last), Image().Get<float>(offsetof(Img, initial)));
  m_context = context;
  const HashID name = Image().Get<HashID>(offsetof(Img, projectile));
  // Looked up once per Start and kept for the run. With no projectile set, AimVector aims straight
  // at the target.
  m_butes = FindProjectileButes(name);
  return true;
}

// Gives the vector from the muzzle to the point to aim at. The source is the socket of the prop in
// use, else the ped's joint, else the ped's position, and only the failure of the last makes it
// return false. The caller must have checked the ped and the target.
bool AIAimParametricTrack::AimVector(CEntity* target, CVector* aim) const {
  using Img = AIAimParametricTrackImage;
  const ObjectImage& i = Image();
  CPed* ped = m_context->Ped;
  CVector source;
  bool found = false;
  if (const HashID socket = i.Get<HashID>(offsetof(Img, propSocket)); socket != 0) {
    if (CEntity* prop = svc::Peds().PropAnimInUse(ped)) {
      CMatrix at;
      found = prop->GetSocketPosition(socket, at, false);
      if (found) source = at.position;
    }
  }
  if (!found && i.Get<int32_t>(offsetof(Img, fromJoint)) != 0)
    found = svc::Peds().PedJointPosition(ped, i.Get<int32_t>(offsetof(Img, fromJoint)), &source);
  if (!found && !svc::Peds().PedPosition(ped, source)) return false;
  CVector to = target->GetPosition();
  CPed* targetPed = target->IsPed() ? svc::Peds().PedOf(target) : nullptr;
  // The target's joint replaces its position only when the target is a ped and the joint is found.
  if (const int32_t joint = i.Get<int32_t>(offsetof(Img, toJoint)); joint != 0 && targetPed) {
    CVector at;
    if (svc::Peds().PedJointPosition(targetPed, joint, &at)) to = at;
  }
  const float speed = m_butes ? m_butes->Image().Get<float>(kButeSpeed) : 0.0f;
  const float gravity = m_butes ? m_butes->Image().Get<float>(kButeGravityScale) : 1.0f;
  // Written as a negated test so that NaN is caught along with zero and negative speeds, before
  // anything divides by it.
  if (!(speed > 0.0f) || !std::isfinite(speed)) {
    *aim = to - source;  // no speed to lead by
    return true;
  }
  // The target's motion: its ridden vehicle's, else its own.
  CEntity* vehicle = targetPed ? svc::Peds().RiddenVehicle(targetPed) : nullptr;
  const CVector velocity = MoveSpeed(vehicle ? vehicle : target);
  // tau is in the time unit of moveSpeed, and the flight time is taken once, to where the target
  // is now. lead scales the correction: 0 aims at the present position and 1 gives the full lead.
  const float tau = (to - source).Magnitude() / speed;
  CVector led = to + velocity * (tau * i.Get<float>(offsetof(Img, lead)));
  // Here speed is multiplied by 50, so t is in a unit fifty times longer than tau's. A distance of
  // 100 at speed 2 gives a tau of 50 but a t of 1.
  const float t = (led - source).Magnitude() / (speed * 50.0f);
  // Aims higher by the drop over the flight, half the acceleration times t squared: a scale of 1
  // and a t of 1 raise the point by 4.
  led.z += gravity * 8.0f * 0.5f * t * t;
  *aim = led - source;
  return true;
}

bool AIAimParametricTrack::Update(float) {
  using Img = AIAimParametricTrackImage;
  ObjectImage& i = Image();
  if (!m_context || !m_context->Ped || !m_context->Parametric) return true;
  CPed* ped = m_context->Ped;
  CEntity* target = svc::AI().Threat(ped);
  // The AI's threat comes first and the weapon system's target second. A failed lookup clears the
  // pointer in case the call wrote to it.
  if (!target && !svc::Weapons().SystemTarget(ped, &target)) target = nullptr;
  CVector aim;
  // With no target or no source position the last output is repeated, so the aim holds still
  // instead of snapping back.
  if (!target || !AimVector(target, &aim)) {
    *m_context->Parametric = i.Get<float>(offsetof(Img, last));
    return true;
  }
  float angle;
  if (i.Get<uint8_t>(offsetof(Img, horizontal))) {
    CEntity* prop = svc::Peds().TargetOfKind(ped, 4);
    const float heading = prop ? prop->GetHeading() : 0.0f;
    // fmod can leave a negative angle, which the next line lifts into 0 to 360. With a heading of
    // 0, an aim along +x gives 180 + 90 = 270.
    angle = std::fmod((heading + kPiF + std::atan2(aim.x, aim.y)) * kRadToDeg, 360.0f);
    if (angle < 0.0f) angle += 360.0f;
  } else {
    // Elevation above the horizon: 0 for a level aim, 90 straight up and -90 straight down.
    angle = 90.0f - std::atan2(std::sqrt(aim.x * aim.x + aim.y * aim.y), aim.z) * kRadToDeg;
  }
  const float a = i.Get<float>(offsetof(Img, angleLow));
  const float b = i.Get<float>(offsetof(Img, angleHigh));
  const float low = std::min(a, b), high = std::max(a, b);
  if (!std::isfinite(angle) || !(high > low)) return true;  // a flat range has no output
  float f = (std::clamp(angle, low, high) - low) / (high - low);
  // A reversed angle range runs the output backwards. With angleLow 90 and angleHigh -90, an angle
  // of 45 gives 0.75, flipped to 0.25.
  if (b < a) f = 1.0f - f;
  const float out0 = i.Get<float>(offsetof(Img, outputLow));
  const float out = out0 + (i.Get<float>(offsetof(Img, outputHigh)) - out0) * f;
  i.Set<float>(offsetof(Img, last), out);
  *m_context->Parametric = out;
  return true;
}

SpudCannonFireControllerTrack::SpudCannonFireControllerTrack()
    : Track(sizeof(SpudCannonFireTrackImage)) {
  using Img = SpudCannonFireTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(Img, charge), 5.0f);
  Image().Set<int32_t>(offsetof(Img, interval), 200);
  Image().Set<float>(offsetof(Img, perShot), 0.5f);
}

bool SpudCannonFireControllerTrack::Start(ActionContext* context) {
  using Img = SpudCannonFireTrackImage;
  ObjectImage& i = Image();
  m_context = context;
  const float charge = i.Get<float>(offsetof(Img, charge));
  i.Set<float>(offsetof(Img, current), charge);
  i.Set<float>(offsetof(Img, maximum), charge);
  i.Set<uint32_t>(offsetof(Img, lastShot), 0);
  // Clears a run of single bytes by offset, so the fields from firedLast to misfireLoop must stay
  // next to each other, and any field put between them is wiped too.
  for (uint32_t o = offsetof(Img, firedLast); o <= offsetof(Img, misfireLoop); ++o)
    i.Set<uint8_t>(o, 0);
  return true;
}

// The player's loops sound unpositioned, another ped's on its cannon.
void SpudCannonFireControllerTrack::Loop(uint32_t flagOffset, const char* name, bool on) {
  // The flag in the image records whether the loop is on, so repeated calls each frame neither
  // restart nor stop it twice.
  if ((Image().Get<uint8_t>(flagOffset) != 0) == on) return;
  Image().Set<uint8_t>(flagOffset, on ? 1 : 0);
  CPed* ped = m_context ? m_context->Ped : nullptr;
  CEntity* prop = nullptr;
  if (ped && svc::Peds().PlayerPed() != ped) prop = svc::Peds().PropAnimInUse(ped);
  if (on)
    svc::Audio().StartPropLoop(prop, name);
  else
    svc::Audio().StopPropLoop(prop, name);
}

bool SpudCannonFireControllerTrack::Update(float dt) {
  using Img = SpudCannonFireTrackImage;
  ObjectImage& i = Image();
  constexpr uint32_t kFire = offsetof(Img, fireLoop), kDry = offsetof(Img, dryLoop),
                     kMisfire = offsetof(Img, misfireLoop);
  const float maximum = i.Get<float>(offsetof(Img, maximum));
  // The charge grows by dt on every Update, button down or not, up to the amount set in Start.
  float charge = std::min(i.Get<float>(offsetof(Img, current)) + dt, maximum);
  i.Set<float>(offsetof(Img, current), charge);
  CPed* ped = m_context ? m_context->Ped : nullptr;
  PedActionRequests* requests = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  const ActionRequestSlot* fire = requests ? requests->GetActionRequest(kFireSlot) : nullptr;
  const bool down =
      fire && (fire->flags & (ActionRequestSlot::kPressed | ActionRequestSlot::kHeld)) != 0;
  if (!down) {
    Loop(kFire, "SPUDCANNONFIRE3", false);
    Loop(kDry, "SpudCanDryFire", false);
    Loop(kMisfire, "SpudCanMisfire", false);
    i.Set<uint8_t>(offsetof(Img, firedLast), 0);
    return true;
  }
  const float perShot = i.Get<float>(offsetof(Img, perShot));
  if (i.Get<uint8_t>(offsetof(Img, empty))) {
    // Takes effect on the next Update; this one still runs the empty branch.
    if (charge > perShot) i.Set<uint8_t>(offsetof(Img, empty), 0);
    if (svc::Peds().PropAnimInUse(ped)) {
      if (!i.Get<uint8_t>(kDry) && !i.Get<uint8_t>(kMisfire)) {
        // The dry sound follows a burst that ran out, the misfire sound a press that began empty.
        // The fire loop's flag tells them apart, so it must be read before that loop is stopped
        // below.
        if (i.Get<uint8_t>(kFire))
          Loop(kDry, "SpudCanDryFire", true);
        else
          Loop(kMisfire, "SpudCanMisfire", true);
      }
      Loop(kFire, "SPUDCANNONFIRE3", false);
    }
  } else {
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    // A negative interval becomes 0 first; cast directly to unsigned it would turn into a huge
    // wait.
    const uint32_t interval =
        static_cast<uint32_t>(std::max(0, i.Get<int32_t>(offsetof(Img, interval))));
    const uint32_t last = i.Get<uint32_t>(offsetof(Img, lastShot));
    // Unsigned subtraction stays right when the millisecond timer wraps past its maximum.
    if (now - last > interval) {
      // The comparison is strict, so a charge equal to the cost does not fire. Leaving recharge
      // aside, the default charge of 5 at 0.5 a shot gives nine shots and stops at 0.5.
      if (charge > perShot) {
        Loop(kDry, "SpudCanDryFire", false);
        Loop(kMisfire, "SpudCanMisfire", false);
        Loop(kFire, "SPUDCANNONFIRE3", true);
        // A steady rate while the button stays down.
        i.Set<uint32_t>(offsetof(Img, lastShot),
                        i.Get<uint8_t>(offsetof(Img, firedLast)) ? last + interval : now);
        i.Set<float>(offsetof(Img, current), charge - perShot);
        // The shot is only requested here, through another slot of the same ped's requests.
        requests->SetActionRequest(kShotSlot, 1, 0.0f);
        i.Set<uint8_t>(offsetof(Img, firedLast), 1);
        return true;
      }
      // The fire loop is left on until the next Update, which needs its flag to choose the dry
      // sound.
      i.Set<uint8_t>(offsetof(Img, empty), 1);
    }
  }
  i.Set<uint8_t>(offsetof(Img, firedLast), 0);
  return true;
}

// Turns off any loop still sounding, since no later Update would do it; loops that are off are
// skipped by the flag test in Loop.
bool SpudCannonFireControllerTrack::End() {
  using Img = SpudCannonFireTrackImage;
  Loop(offsetof(Img, fireLoop), "SPUDCANNONFIRE3", false);
  Loop(offsetof(Img, dryLoop), "SpudCanDryFire", false);
  Loop(offsetof(Img, misfireLoop), "SpudCanMisfire", false);
  return Track::End();
}

AnimationDoorControlTrack::AnimationDoorControlTrack()
    : Track(sizeof(AnimationDoorControlTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool AnimationDoorControlTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool AnimationDoorControlTrack::Update(float) {
  using Img = AnimationDoorControlTrackImage;
  // Bonnet, boot, the front doors, the rear doors.
  static constexpr int32_t kComponents[6] = {17, 18, 15, 11, 16, 12};
  const ObjectImage& i = Image();
  if (!m_context || !m_context->Ped || !m_context->Parametric) return false;
  CEntity* vehicle = svc::Peds().RiddenVehicle(m_context->Ped);
  // A ped that isn't riding can still work the doors of the other vehicle it is linked to.
  if (!vehicle) vehicle = svc::Peds().OtherVehicle(m_context->Ped);
  const int32_t door = i.Get<int32_t>(offsetof(Img, door));
  const float a = i.Get<float>(offsetof(Img, closedValue));
  const float b = i.Get<float>(offsetof(Img, openValue));
  // door indexes the six-entry table, and equal closed and open values would make the divisor
  // below zero.
  if (!vehicle || door < 0 || door > 5 || a == b) return false;
  // Other vehicle classes are left untouched, but the track stays active.
  if (svc::Vehicles().VehicleClass(vehicle) != kCar) return true;
  const float e = *m_context->Parametric / std::fabs(a - b);
  if (!std::isfinite(e)) return true;
  svc::Vehicles().SetComponentOpenRatio(vehicle, kComponents[door], b > a ? 1.0f - e : e);
  return true;
}
