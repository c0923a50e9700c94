/*
 * Turns latched foot marks into movement sounds. Update looks at the left foot and then the right,
 * and Step plays a sound and clears the latch that asked for it. Without an owner entity the
 * latches stay set until an update finds one.
 */
#include "acttree/controller/locomotion_event_track.h"

#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_context.h"
#include "services/audio_service.h"
#include "services/ped_service.h"

namespace {
using Img = LocomotionEventTrackImage;
constexpr char kDefaultSound[] = "Walk";

CEntity* Owner(const ActionContext* c) {
  return c->Ped ? svc::Peds().PedEntity(c->Ped) : c->Object;
}
}  // namespace

LocomotionEventTrack::LocomotionEventTrack() : Track(sizeof(Img)) {
  ObjectImage& i = Image();
  i.Set<float>(offsetof(Img, leftUnused), 1.0f);
  i.Set<int32_t>(offsetof(Img, leftVariation), 1);
  i.Set<float>(offsetof(Img, rightUnused), 1.0f);
  i.Set<int32_t>(offsetof(Img, rightVariation), 1);
}

bool LocomotionEventTrack::Start(ActionContext* context) {
  m_context = context;
  // 0 means no foot has come down yet; Step writes -1 for the left and 1 for the right.
  Image().Set<float>(offsetof(Img, lastFoot), 0.0f);
  return true;
}

void LocomotionEventTrack::Step(bool left) {
  PedLocomotionEvents* events = m_context->LocomotionEvents;
  // Reads the context unchecked, so Update must have tested it first.
  if (!(left ? events->leftLatch : events->rightLatch)) return;
  if (left)
    events->LatchLeft(false);
  else
    events->LatchRight(false);
  // A missing or empty sound name falls back to the default walk sound.
  const char* name = TextField(left ? offsetof(Img, leftSound) : offsetof(Img, rightSound));
  const int32_t variation =
      Image().Get<int32_t>(left ? offsetof(Img, leftVariation) : offsetof(Img, rightVariation));
  svc::Audio().PlayMovementSound(Owner(m_context), name && *name ? name : kDefaultSound, variation);
  Image().Set<float>(offsetof(Img, lastFoot), left ? -1.0f : 1.0f);
}

bool LocomotionEventTrack::Update(float) {
  if (!m_context || !m_context->LocomotionEvents || !Owner(m_context)) return true;
  Step(true);
  Step(false);
  return true;
}
