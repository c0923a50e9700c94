/*
 * Passes a facial row from the track's image to the story service. Start and End each look up the
 * participant by index and read the same values, differing only in the last argument: false to
 * apply, true to undo. The ped is not kept between them, so End acts on whoever holds that index
 * by then.
 */
#include "acttree/controller/facial_tracks.h"

#include <cstddef>

#include "services/story_service.h"

template <int32_t Kind, int32_t HeldMode, class ImageT>
void FacialTrackOf<Kind, HeldMode, ImageT>::Values(float* out) const {
  if constexpr (Kind == 0) {
    out[0] = Image().template Get<float>(offsetof(ImageT, lookX));
    out[1] = Image().template Get<float>(offsetof(ImageT, lookY));
    out[2] = Image().template Get<float>(offsetof(ImageT, speed));
  } else {
    out[0] = Image().template Get<float>(offsetof(ImageT, value));
    // The service gets three floats whatever the kind, so the two unused ones are zeroed rather
    // than left uninitialised.
    out[1] = out[2] = 0.0f;
  }
}

template <int32_t Kind, int32_t HeldMode, class ImageT>
bool FacialTrackOf<Kind, HeldMode, ImageT>::Start(ActionContext* context) {
  m_context = context;
  StoryService& story = svc::Story();
  CPed* ped =
      story.ConversationParticipant(Image().template Get<int32_t>(offsetof(ImageT, participant)));
  float values[3];
  Values(values);
  if (ped) story.ApplyFacialTrack(ped, Kind, Mode(), values, false);
  return true;
}

template <int32_t Kind, int32_t HeldMode, class ImageT>
bool FacialTrackOf<Kind, HeldMode, ImageT>::Update(float) {
  // A mouth row with mode 2 keeps returning true; with mode 1 it returns false at the first
  // update.
  return HeldMode < 0 || Mode() == HeldMode;
}

template <int32_t Kind, int32_t HeldMode, class ImageT>
bool FacialTrackOf<Kind, HeldMode, ImageT>::End() {
  StoryService& story = svc::Story();
  CPed* ped =
      story.ConversationParticipant(Image().template Get<int32_t>(offsetof(ImageT, participant)));
  float values[3];
  Values(values);
  if (ped) story.ApplyFacialTrack(ped, Kind, Mode(), values, true);
  return true;
}

template class FacialTrackOf<0, -1, FacialEyeTrackImage>;
template class FacialTrackOf<1, 2, FacialValueTrackImage>;
template class FacialTrackOf<2, 3, FacialValueTrackImage>;
template class FacialTrackOf<3, 2, FacialValueTrackImage>;
