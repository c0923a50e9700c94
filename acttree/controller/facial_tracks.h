#pragma once
// The tracks that drive a conversation participant's face: eyes, eyelids,
// eyebrows and mouth. The face is the ped's; the story applies each row.
#include <cstddef>
#include <cstdint>

#include "acttree/core/story_track_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// The four share their framing: the start acts on participant[index], and
// the end undoes what the held modes set. `Kind` is 0 eye, 1 eyelid,
// 2 eyebrow, 3 mouth; `HeldMode` the mode that keeps the track running
// (-1: it lasts until its end time).
template <int32_t Kind, int32_t HeldMode, class ImageT>
class FacialTrackOf : public Track {
 public:
  FacialTrackOf() : Track(sizeof(ImageT)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override;
  bool End() override;

 private:
  void Values(float* out) const;
  int32_t Mode() const { return Image().template Get<int32_t>(offsetof(ImageT, mode)); }

  ActionContext* m_context = nullptr;
};

using FacialEyeTrack = FacialTrackOf<0, -1, FacialEyeTrackImage>;
using FacialEyeLidTrack = FacialTrackOf<1, 2, FacialValueTrackImage>;
using FacialEyeBrowTrack = FacialTrackOf<2, 3, FacialValueTrackImage>;
using FacialMouthTrack = FacialTrackOf<3, 2, FacialValueTrackImage>;

extern template class FacialTrackOf<0, -1, FacialEyeTrackImage>;
extern template class FacialTrackOf<1, 2, FacialValueTrackImage>;
extern template class FacialTrackOf<2, 3, FacialValueTrackImage>;
extern template class FacialTrackOf<3, 2, FacialValueTrackImage>;
