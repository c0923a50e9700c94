#include "services/animation_service.h"
#include "world/entities/bike_attachment.h"

CBikeAttachment::CBikeAttachment() { animModel = &model; }

CBikeAttachment::~CBikeAttachment() {
  // Detach drops the model reference with the render object; a second
  // release here would take one that another entity holds.
  if (rwObject) Detach();
  animModel = nullptr;
}

void CBikeAttachment::SetModel(int32_t index) {
  if (rwObject) Detach();
  if (index != -1) SetModelIndex(index, true);
}

void CBikeAttachment::Detach() {
  if (!rwObject) return;
  if (attachmentHandle != 0) {
    svc::Animation().DetachAnimatedModel(this, attachmentHandle);
    attachmentHandle = 0;
  }
  if (modelIndex != -1) SetModelIndex(-1, true);
}
