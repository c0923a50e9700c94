// Hanging frames, instances and caller transforms on an instance's sockets.
#include "anim/am_manager.h"
#include "app/core/frame_timer.h"
#include "render/objects/rw_objects.h"

ZQ::List<AM_Attachment*>& ManagerFreeAttachments();
ZQ::List<AM_RenObj*>& ManagerInstanceList();
AM_Attachment* ManagerAttachmentPool();

int32_t AM_Manager::FreeAttachmentCount() { return ManagerFreeAttachments().Count(); }

// Takes a record from the manager's free list, resets it and moves its node to the holder, so
// attaching allocates nothing here. If several things are given, frame is used before instance,
// and instance before transform. Returns 22 for missing arguments or a holder without a model, and
// 16 when the free list is empty.
int AM_Manager::AttachModel(AM_RenObj* holder, int32_t socketIndex, RwTransformFrame* frame,
                            AM_Attachment** out, AM_Socket* offsetSocket, AM_RenObj* instance,
                            NiTransform* transform) {
  if (!holder || !out) return 22;
  if ((!frame && !instance && !transform) || !holder->model) return 22;
  ZQ::List<AM_Attachment*>& free = ManagerFreeAttachments();
  auto* node = free.First();
  if (!node) return 16;
  AM_Attachment* a = node->item;
  *a = AM_Attachment{};
  if (holder->attachments.Source() == nullptr) holder->attachments.Borrow(free);
  ZQ::List<AM_Attachment*>::MoveNode(holder->attachments, nullptr, free, node);
  // Relies on the moved node having gone to the tail. With another insert position, listNode would
  // point at a different record's node.
  a->listNode = holder->attachments.Last();
  if (frame) {
    a->frame = frame;
  } else if (instance) {
    a->attached = instance;
    a->frame = instance->frame;
    instance->flags |= kRenObjDriven;
    instance->holder = holder;
  } else {
    a->driven = transform;
  }
  a->socket = GetModelSocket(holder->model, socketIndex);
  a->offsetSocket = offsetSocket;
  *out = a;
  if (a->socket) SetJointTouched(holder, a->socket->jointIndex);
  if (holder->flags & kRenObjAdvanced) {
    UpdateAttachment(holder, a, 0.02f * CFrameTimer::m_timeStep, 1);
    if (instance && instance->poseHierarchy && !(instance->flags & kRenObjAdvanced)) {
      // The driven flag is lifted only for this zero-length step, so Animate sees the instance as
      // undriven while it builds a first pose, and is put back straight after.
      instance->flags &= ~kRenObjDriven;
      Animate(instance, 0.0f, true);
      instance->flags |= kRenObjDriven;
    }
  }
  return 0;
}

namespace {

// The holder's IK effectors that aim at the instance go with it.
void DropEffectorsAimingAt(AM_RenObj* holder, const AM_RenObj* target) {
  auto* n = holder->effectors.First();
  while (n) {
    // Read ahead, since destroying the effector may take its node out of the list.
    auto* next = n->next;
    if (n->item->targetInstance == target) AM_Manager::DestroyIKEffector(holder, n->item);
    n = next;
  }
}

// Undoes AttachModel: the instance gets its flag and holder cleared, and the node returns to the
// free list. The null listNode marks the record as not attached, which DetachModel answers with
// 29. The other fields keep their old values until AttachModel resets them.
int Release(AM_RenObj* holder, ZQ::List<AM_Attachment*>::Node* node) {
  AM_Attachment* a = node->item;
  if (AM_RenObj* attached = a->attached) {
    attached->flags &= ~kRenObjDriven;
    attached->holder = nullptr;
  }
  ZQ::List<AM_Attachment*>::MoveNode(ManagerFreeAttachments(), nullptr, holder->attachments, node);
  a->listNode = nullptr;
  return 0;
}

}  // namespace

int AM_Manager::DetachModel(AM_RenObj* holder, AM_Attachment* attachment) {
  if (!holder || !attachment) return 22;
  if (!holder->model) return 11;
  if (holder->attachments.Count() == 0) return 29;
  if (attachment->attached) DropEffectorsAimingAt(holder, attachment->attached);
  auto* node = holder->attachments.Find(attachment);
  if (!attachment->listNode || !node) return 29;
  return Release(holder, node);
}

int AM_Manager::DetachInstance(AM_RenObj* holder, AM_RenObj* instance) {
  if (!holder || !instance) return 22;
  if (!holder->model || !instance->model) return 11;
  for (auto* n = holder->attachments.First(); n; n = n->next) {
    // Both sides must agree: the record names the instance and the instance names this holder.
    if (n->item->attached != instance || instance->holder != holder) continue;
    DropEffectorsAimingAt(holder, instance);
    return Release(holder, n);
  }
  return 29;
}

// Searches every listed instance and goes on after a match, so a transform hung in several places
// is taken from all of them. Returns how many records were released.
int32_t AM_Manager::DetachTransform(const NiTransform* transform) {
  if (!transform) return 0;
  int32_t taken = 0;
  for (auto* i = ManagerInstanceList().First(); i; i = i->next) {
    AM_RenObj* holder = i->item;
    auto* n = holder->attachments.First();
    while (n) {
      auto* next = n->next;
      if (n->item->driven == transform && Release(holder, n) == 0) ++taken;
      n = next;
    }
  }
  return taken;
}

// The handle is the pool index plus one, which leaves 0 to mean none: the first record gives 1,
// the last kAttachmentCapacity.
int32_t AM_Manager::AttachmentHandle(const AM_Attachment* attachment) {
  const AM_Attachment* pool = ManagerAttachmentPool();
  if (!attachment || !pool || attachment < pool || attachment >= pool + kAttachmentCapacity)
    return 0;
  return static_cast<int32_t>(attachment - pool) + 1;
}

// Checks the range only, so a record that now lies on the free list is returned as well.
AM_Attachment* AM_Manager::AttachmentOfHandle(int32_t handle) {
  AM_Attachment* pool = ManagerAttachmentPool();
  if (!pool || handle < 1 || handle > kAttachmentCapacity) return nullptr;
  return &pool[handle - 1];
}

int AM_Manager::DetachByHandle(int32_t handle) {
  AM_Attachment* pool = ManagerAttachmentPool();
  if (!pool || handle < 1 || handle > kAttachmentCapacity) return 22;
  AM_Attachment* a = &pool[handle - 1];
  // A record does not name its holder, so each instance's list is searched for it.
  for (auto* n = ManagerInstanceList().First(); n; n = n->next)
    if (n->item->attachments.Find(a)) return DetachModel(n->item, a);
  return 29;
}
