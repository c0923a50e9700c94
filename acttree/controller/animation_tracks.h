#pragma once
// The animation tracks: one animation of the owner's animated model on one
// of its channels while a node plays, with blending, looping, holding, a
// sub-range, playback speed and speed matching; the parametric forms that
// drive or publish the shared parametric value, the dialog form that waits
// for its line and the group release.
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

struct ActionContext;
class AM_AnimTrack;
struct AM_Hierarchy;
struct AM_RenObj;
class CPed;

// y0 at or below x0, y1 at or above x1, linear between.
float LinearMapClamped(float x, float x0, float x1, float y0, float y1);

class AnimationTrack : public Track {
 public:
  static constexpr int32_t kModeOnce = 0;
  static constexpr int32_t kModeHold = 1;
  static constexpr int32_t kModeLoop = 2;
  static constexpr int32_t kSpeedStat = 20;

  AnimationTrack() : AnimationTrack(sizeof(AnimationTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
  // The animated model the track plays on (the class-specific operation).
  virtual AM_RenObj* ResolveModel();

  bool Playing() const { return P<uint8_t>(offsetof(AnimationTrackImage, playing)) != 0; }
  int32_t AnimIndex() const { return P<int32_t>(offsetof(AnimationTrackImage, animIndex)); }

 protected:
  explicit AnimationTrack(uint32_t size);
  template <class T>
  T P(uint32_t offset) const {
    return Image().Get<T>(offset);
  }
  template <class T>
  void SetP(uint32_t offset, T v) {
    Image().Set<T>(offset, v);
  }
  // The package of the resolved model; null without one.
  AM_Hierarchy* Package() const;
  // Plays the animation of that key on the resolved model's channel (its
  // blend profile, loop and cut-in flags, the speed and the start time);
  // false, with nothing played, when the package does not hold it.
  bool PlayKey(uint32_t key);
  float SpeedFactor() const;
  // The animation's end: +44, or the duration when that is negative or beyond.
  float EndTimeIn(float duration) const;
  float ChannelDuration(AM_RenObj* model) const;
  ActionContext* m_context = nullptr;
  AM_RenObj* m_model = nullptr;

 private:
  bool PlayBase(AM_RenObj* model, AM_AnimTrack* track);
  float MatchSpeedRate(float rate) const;
};

class AnimationParametricTrack : public AnimationTrack {
 public:
  AnimationParametricTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 protected:
  explicit AnimationParametricTrack(uint32_t size);
  bool MappedTime(float* time);
};

class VehicleAnimationParametricTrack : public AnimationParametricTrack {
 public:
  AM_RenObj* ResolveModel() override;
};

class AnimationReverseParametricTrack : public AnimationTrack {
 public:
  AnimationReverseParametricTrack();
  bool Update(float dt) override;
};

class DialogAnimationTrack : public AnimationTrack {
 public:
  DialogAnimationTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  AM_RenObj* ResolveModel() override;
};

class AnimationGroupReleaseTrack : public Track {
 public:
  AnimationGroupReleaseTrack() : Track(sizeof(AnimationGroupReleaseTrackImage)) {}
  bool Start(ActionContext* context) override;
};
