/*
 * Draws motion blur for a ped by two separate tracks. The trail track creates an effect when it
 * starts, feeds it one segment between two points of the ped at each update, and releases it at
 * the end; the trail's id lives in the track's image between those calls. The body track does its
 * work at the edges: it turns its image into settings, hands them to the ped at the start and
 * switches the ghosting off at the end. Constructors only write the defaults into the image.
 */
#include "acttree/controller/blur_tracks.h"

#include <algorithm>
#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "services/effect_service.h"
#include "services/ped_service.h"

namespace {
constexpr int32_t kNoTrail = -1;
constexpr int32_t kTrailKind = 2;
constexpr int32_t kTrailParameter = 5;
constexpr int32_t kWholeBodyJoint = 35;

// The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127. The input has to lie in 0 to 1
// to fit the byte.
uint8_t ColourByte(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v * 255.0f)); }
}  // namespace

MotionBlurTrack::MotionBlurTrack() : Track(sizeof(MotionBlurTrackImage)) {
  using Img = MotionBlurTrackImage;
  ObjectImage& i = Image();
  i.Set<int32_t>(offsetof(Img, startBone), 24);
  i.Set<int32_t>(offsetof(Img, endBone), 20);
  for (uint32_t c = 0; c < 4; ++c) i.Set<float>(offsetof(Img, colour) + 4 * c, 0.5f);
  i.Set<float>(offsetof(Img, trailLength), 5.0f);
  i.Set<float>(offsetof(Img, trailWidth), 0.5f);
  i.Set<uint8_t>(offsetof(Img, attached), 1);
  i.Set<int32_t>(offsetof(Img, runWords), -1);
  i.Set<int32_t>(offsetof(Img, runWords) + 4, -1);
  i.Set<int32_t>(offsetof(Img, trail), kNoTrail);
}

bool MotionBlurTrack::Start(ActionContext* context) {
  using Img = MotionBlurTrackImage;
  m_context = context;
  ObjectImage& i = Image();
  i.Set<int32_t>(offsetof(Img, runWords), -1);
  i.Set<int32_t>(offsetof(Img, runWords) + 4, -1);
  i.Set<int32_t>(offsetof(Img, trail), kNoTrail);
  uint32_t colour = 0;
  // Packs the first component into the lowest byte and the fourth into the highest. The default of
  // 0.5 for all four gives 0x7F7F7F7F.
  for (uint32_t c = 0; c < 4; ++c)
    colour |= uint32_t{ColourByte(i.Get<float>(offsetof(Img, colour) + 4 * c))} << (8 * c);
  // The length is stored as a float but used as a whole number of segments, so 5.9 still gives 5.
  const int32_t segments = static_cast<int32_t>(i.Get<float>(offsetof(Img, trailLength)));
  const int32_t trail = svc::Effects().CreateTrail(
      segments, i.Get<float>(offsetof(Img, trailWidth)), colour, kTrailKind);
  i.Set<int32_t>(offsetof(Img, trail), trail);
  if (trail != kNoTrail) svc::Effects().SetTrailParameter(trail, kTrailParameter);
  return true;
}

// A socket name, when the image has one, takes precedence over the bone number. If that socket
// cannot be found the call fails; it does not fall back to the bone.
bool MotionBlurTrack::Point(uint32_t socketOffset, uint32_t boneOffset, CVector* out) const {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (!ped) return false;
  if (const char* socket = TextField(socketOffset))
    return svc::Peds().PedSocketPosition(ped, socket, out);
  return svc::Peds().PedJointPosition(ped, Image().Get<int32_t>(boneOffset), out);
}

bool MotionBlurTrack::Update(float) {
  using Img = MotionBlurTrackImage;
  const int32_t trail = Image().Get<int32_t>(offsetof(Img, trail));
  CVector a, b;
  // A segment needs both ends. When either is missing this step adds nothing, but the track
  // carries on and tries again at the next update.
  if (!Point(offsetof(Img, startSocket), offsetof(Img, startBone), &a) ||
      !Point(offsetof(Img, endSocket), offsetof(Img, endBone), &b))
    return true;
  CVector origin;
  if (!Image().Get<uint8_t>(offsetof(Img, attached)) &&
      svc::Peds().PedPosition(m_context->Ped, origin))
    svc::Effects().SetTrailOrigin(trail, origin);
  svc::Effects().AddTrailSegment(trail, a, b);
  return true;
}

bool MotionBlurTrack::End() {
  using Img = MotionBlurTrackImage;
  const int32_t trail = Image().Get<int32_t>(offsetof(Img, trail));
  if (trail != kNoTrail) svc::Effects().ReleaseTrail(trail);
  // Forgetting the id keeps a second End from releasing the same trail twice.
  Image().Set<int32_t>(offsetof(Img, trail), kNoTrail);
  return true;
}

BodyMotionBlurTrack::BodyMotionBlurTrack() : Track(sizeof(BodyMotionBlurTrackImage)) {
  using Img = BodyMotionBlurTrackImage;
  ObjectImage& i = Image();
  const int32_t joints[4] = {20, 28, 36, 36};
  for (uint32_t j = 0; j < 4; ++j) i.Set<int32_t>(offsetof(Img, joints) + 4 * j, joints[j]);
  i.Set<int32_t>(offsetof(Img, ghostCount), 6);
  i.Set<float>(offsetof(Img, interval), 0.05f);
  i.Set<float>(offsetof(Img, firstOpacity), 80.0f);
}

BodyBlurSettings BodyMotionBlurTrack::Settings() const {
  using Img = BodyMotionBlurTrackImage;
  const ObjectImage& i = Image();
  BodyBlurSettings s;
  s.interval = i.Get<float>(offsetof(Img, interval));
  s.extra = i.Get<float>(offsetof(Img, extra));
  s.ghostCount = i.Get<int32_t>(offsetof(Img, ghostCount));
  // The two opacities may be authored in either order: 20 and 130 become a larger one of 100 and a
  // smaller one of 20.
  const float a = std::clamp(i.Get<float>(offsetof(Img, firstOpacity)), 0.0f, 100.0f);
  const float b = std::clamp(i.Get<float>(offsetof(Img, secondOpacity)), 0.0f, 100.0f);
  s.largerOpacity = std::max(a, b);
  s.smallerOpacity = std::min(a, b);
  for (uint32_t j = 0; j < 4; ++j) s.joints[j] = i.Get<int32_t>(offsetof(Img, joints) + 4 * j);
  std::sort(s.joints, s.joints + 4);
  s.jointCount = 0;
  // One 35 anywhere overrides the other joints: the list is zeroed and the count stays 0.
  if (std::find(s.joints, s.joints + 4, kWholeBodyJoint) != s.joints + 4) {
    std::fill(s.joints, s.joints + 4, 0);
  } else {
    // Sorting has put the joints below 35 first, so the count is also the length of the usable
    // front part. The defaults 20, 28, 36, 36 give 2.
    for (int32_t j : s.joints) s.jointCount += j < kWholeBodyJoint;
  }
  return s;
}

bool BodyMotionBlurTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  if (!ped) return true;
  const BodyBlurSettings s = Settings();
  svc::Peds().SetupBodyBlur(ped, s.ghostCount);
  svc::Peds().ConfigureBodyBlur(ped, s);
  svc::Peds().EnableBodyBlur(ped, true);
  return true;
}

// Reaches the ped through the context kept by Start; without one there is nothing to switch off.
bool BodyMotionBlurTrack::End() {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (ped) svc::Peds().EnableBodyBlur(ped, false);
  return true;
}
