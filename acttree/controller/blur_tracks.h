#pragma once
// The motion-blur tracks: a trail drawn between two bones or sockets of the
// ped while the track runs, and the ped's whole-body ghosting switched on for
// the track's time. The trails belong to the effects, the pose and the
// ghosting to the ped; both are reached through their services.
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
