#pragma once
// The motion-blur tracks: a trail drawn between two bones or sockets of the
// ped while the track runs, and the ped's whole-body ghosting switched on for
// the track's time. The trails belong to the effects, the pose and the
// ghosting to the ped; both are reached through hook tables.
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"
#include "app/core/vector.h"

struct ActionContext;
class CPed;

// What the ghosting is given, in the order the ped takes it.
struct BodyBlurSettings {
  float interval = 0.05f;
  float extra = 0.0f;
  int32_t ghostCount = 6;
  float largerOpacity = 80.0f;
  float smallerOpacity = 0.0f;
  int32_t jointCount = 0;
  int32_t joints[4] = {0, 0, 0, 0};
};

// The ped's pose, sockets and ghosting (peds, animated models).
struct BlurTrackPedHooks {
  // The world position of a joint of the ped's pose; false without one.
  bool (*jointPosition)(CPed* ped, int32_t joint, CVector* out) = nullptr;
  // A socket of the ped's model, else of a model attached to the ped.
  bool (*socketPosition)(CPed* ped, const char* name, CVector* out) = nullptr;
  CVector (*position)(CPed* ped) = nullptr;
  // Makes the ghosting when missing, configures body, weapon and
  // accessories, and switches it.
  void (*setupBodyBlur)(CPed* ped, int32_t ghostCount) = nullptr;
  void (*configureBodyBlur)(CPed* ped, const BodyBlurSettings& settings) = nullptr;
  void (*enableBodyBlur)(CPed* ped, bool on) = nullptr;
};

// The trail registry (effects). A handle of -1 is no trail.
struct MotionBlurTrailHooks {
  int32_t (*createTrail)(int32_t segments, float width, uint32_t colour, int32_t kind) = nullptr;
  void (*setTrailParameter)(int32_t trail, int32_t parameter) = nullptr;
  void (*setTrailOrigin)(int32_t trail, const CVector& at) = nullptr;
  void (*addSegment)(int32_t trail, const CVector& a, const CVector& b) = nullptr;
  void (*releaseTrail)(int32_t trail) = nullptr;
};

void SetBlurTrackPedHooks(const BlurTrackPedHooks& hooks);
const BlurTrackPedHooks& GetBlurTrackPedHooks();
void SetMotionBlurTrailHooks(const MotionBlurTrailHooks& hooks);
const MotionBlurTrailHooks& GetMotionBlurTrailHooks();

class MotionBlurTrack : public Track {
 public:
  MotionBlurTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  bool Point(uint32_t socketOffset, uint32_t boneOffset, CVector* out) const;
  ActionContext* m_context = nullptr;
};

class BodyMotionBlurTrack : public Track {
 public:
  BodyMotionBlurTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;

  // The settings a start hands over: opacities clamped and ordered, joints
  // sorted, a joint 35 clearing the list.
  BodyBlurSettings Settings() const;

 private:
  ActionContext* m_context = nullptr;
};
