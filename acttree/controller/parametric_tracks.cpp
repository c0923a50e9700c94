#include "acttree/controller/parametric_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_context.h"
#include "app/core/pad.h"
#include "services/camera_service.h"
#include "services/ped_service.h"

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
