#include "acttree/controller/parametric_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/animation_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "anim/am_keys.h"
#include "anim/am_manager.h"
#include "anim/am_renobj.h"
#include "app/core/pad.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "world/entities/prop_anim.h"

namespace {
constexpr int kLeftStickX = 16, kLeftStickY = 17, kRightStickX = 18, kRightStickY = 19;

// The watchers share one round: the first watcher of a round publishes what
// the last round saw and raises the flag again; any watcher that sees its
// value move lowers it.
struct TrackerRound {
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
  Image().Set<float>(offsetof(Img, value), Image().Get<float>(offsetof(Img, start)));
  return true;
}

float ParametricAnimationControllerTrack::Input() const {
  using Img = ParametricAnimationControllerTrackImage;
  const ObjectImage& i = Image();
  const bool x = i.Get<uint8_t>(offsetof(Img, axisX)) != 0;
  if (i.Get<uint8_t>(offsetof(Img, camera))) {
    float value = 0.0f;
    return svc::Camera().OffsetCameraInput(x, value) ? value : 0.0f;
  }
  const bool left = i.Get<uint8_t>(offsetof(Img, readLeft)) != 0;
  const bool right = i.Get<uint8_t>(offsetof(Img, readRight)) != 0;
  float a = left ? GetPadButtonValue(x ? kLeftStickX : kLeftStickY, kPrimaryPad) : 0.0f;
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
      if (value < low) value += span;
    } else {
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
  if (svc::Peds().PlayerPed() != m_context->Ped) return true;
  const bool horizontal = Image().Get<int32_t>(offsetof(AxisParametricTrackImage, horizontal)) == 1;
  float value = 0.0f;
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
  ++g_round.count;
}

ParametricTrackerTrack::~ParametricTrackerTrack() {
  if (--g_round.count <= 0) {
    g_round.count = 0;
    g_round.flag = true;
    ParametricTrackerTrack::PublishStatic(true);
  }
  g_round.counter = 0;
}

int32_t ParametricTrackerTrack::LiveCount() { return g_round.count; }
bool ParametricTrackerTrack::LastRoundStatic() { return g_round.published; }
void ParametricTrackerTrack::PublishStatic(bool value) { g_round.published = value; }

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
  if (g_round.counter == 0) {
    ParametricTrackerTrack::PublishStatic(g_round.flag);
    g_round.flag = true;
  }
  g_round.counter = g_round.count > 0 ? (g_round.counter + 1) % g_round.count : 0;

  ObjectImage& i = Image();
  const float current = m_context && m_context->Parametric ? *m_context->Parametric : 0.0f;
  float last = i.Get<float>(offsetof(Img, last));
  float d = std::fabs(last - current);
  if (d > 0.5f) d = std::fabs(d - 1.0f);  // the value wraps at 1
  float average = i.Get<float>(offsetof(Img, average));
  average = d > average ? d : 0.9f * average + 0.1f * d;
  bool tracking = i.Get<uint8_t>(offsetof(Img, tracking)) != 0;
  if (tracking) {
    if (d > i.Get<float>(offsetof(Img, jump))) {
      g_round.flag = false;
      tracking = false;
      last = current;
      average = 0.0f;
    }
  } else if (d == 0.0f || average < i.Get<float>(offsetof(Img, settle))) {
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
constexpr int32_t kStruggleSlotLast = 37;
constexpr int32_t kStruggleLeftTurn = 38, kStruggleRightTurn = 40, kStruggleTagFill = 42;

// The ped whose meter it is: the context's, or the user of its prop.
CPed* StruggleSource(ActionContext* c) {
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
  i.Set<float>(offsetof(Img, stickAngle), kNoStickAngle);
  i.Set<float>(offsetof(Img, lastStickAngle), kNoStickAngle);
  for (size_t at : {offsetof(Img, turnSpeed), offsetof(Img, turnTime), offsetof(Img, turns),
                    offsetof(Img, turnAngle)})
    i.Set<float>(at, 0.0f);
  return true;
}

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
  if (x * x + y * y > 0.81f) {
    const float angle = std::atan2(y, x);
    // A stick that has just left the centre turns from where it is.
    float last = i.Get<float>(offsetof(Img, stickAngle));
    if (last == kNoStickAngle) last = angle;
    float change = angle - last;
    if (std::fabs(change) > kPi) change -= change > 0.0f ? 2.0f * kPi : -2.0f * kPi;
    speed = dt > 0.0f ? change / dt : 0.0f;
    const float before = i.Get<float>(offsetof(Img, turnSpeed));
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
  float b = i.Get<float>(offsetof(Img, decay));
  if (input >= 0 && input <= kStruggleSlotLast) {
    PedActionRequests* r = source ? svc::Peds().ActionRequests(source) : nullptr;
    pressed = r && r->IsActionRequestPressed(input);
    if (pressed) b = gain;
  } else if (input >= kStruggleTagFill) {
    measured = svc::Hud().TaggingDrawingMeasure(&measure, &measureBefore);
    b = measured ? gain * (measure - measureBefore) : 0.0f;
  } else if (input > kStruggleSlotLast) {
    b = StickTurn(input, dt);
  }
  const float lo = i.Get<float>(offsetof(Img, minVelocity));
  const float hi = i.Get<float>(offsetof(Img, maxVelocity));
  float velocity = std::max(std::min(i.Get<float>(offsetof(Img, velocity)) + b, hi), lo);
  const float rangeMin = i.Get<float>(offsetof(Img, rangeMin));
  const float rangeMax = i.Get<float>(offsetof(Img, rangeMax));
  float value =
      std::clamp(*m_context->Parametric + velocity * (pressed ? 0.4f : dt), rangeMin, rangeMax);
  if (input == kStruggleTagFill && measured) value = measure * (rangeMax - rangeMin) + rangeMin;
  if (value <= rangeMin) velocity = std::max(velocity, i.Get<float>(offsetof(Img, bottomFloor)));
  i.Set<float>(offsetof(Img, velocity), velocity);
  *m_context->Parametric = value;
  if (!source) return true;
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
  if (!track) return false;
  if (!m_context->Parametric) return true;
  const float outLow = i.Get<float>(offsetof(Img, outputLow));
  const float outHigh = i.Get<float>(offsetof(Img, outputHigh));
  const float timeLow = i.Get<float>(offsetof(Img, timeLow));
  const float timeHigh = i.Get<float>(offsetof(Img, timeHigh));
  if (!i.Get<uint8_t>(offsetof(Img, started))) {
    AM_Manager::SetAnimTime(
        model, track, 0,
        LinearMapClamped(*m_context->Parametric, outLow, outHigh, timeLow, timeHigh));
    i.Set<uint8_t>(offsetof(Img, started), 1);
  }
  float r = i.Get<float>(offsetof(Img, rate));
  int32_t stat = 100;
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
  if (h < 0.0f) {
    if (o1 == 0.0f && o2 == 360.0f) o1 = 360.0f;
    const float d = o3 - o1;
    if ((d > 0.0f && angle < 0.0f) || (d < 0.0f && angle >= 0.0f)) chosen = t - step;
  } else if (h < p) {
    chosen = std::max(t - step, h);
  }
  const float end = timeHigh < 0.0f ? (animation ? animation->duration : 0.0f) : timeHigh;
  *m_context->Parametric = LinearMapClamped(i.Get<uint8_t>(offsetof(Img, direct)) ? h : chosen,
                                            timeLow, end, outLow, outHigh);
  return true;
}
