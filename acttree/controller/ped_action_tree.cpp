#include "acttree/controller/ped_action_tree.h"

#include <cfloat>

float ActionRequestSlot::SumTimes(const ActionRequestSlot& slot, int32_t mode) {
  if (mode < 0) return 0.0f;
  if (mode >= 2) return FLT_MAX;
  float sum = 0.0f;
  if (sum < FLT_MAX) sum += slot.value;
  if (mode == 1 && sum < FLT_MAX) sum += slot.previous;
  return sum;
}

void PedLocomotionEvents::LatchLeft(bool asked) {
  if (!asked) {
    leftLatch = 0;
  } else if (leftTimer > 0.1f) {
    leftLatch = 1;
    leftTimer = 0.0f;
  }
}

void PedLocomotionEvents::LatchRight(bool asked) {
  if (!asked) {
    rightLatch = 0;
  } else if (rightTimer > 0.1f) {
    rightLatch = 1;
    rightTimer = 0.0f;
  }
}

ActionRequestSlot* PedActionRequests::GetActionRequest(int32_t i) {
  return i >= 0 && i < kSlots ? &slots[i] : nullptr;
}

bool PedActionRequests::IsActionRequestPressed(int32_t i) {
  const ActionRequestSlot* s = GetActionRequest(i);
  return s && (s->flags & ActionRequestSlot::kPressed);
}

void PedActionRequests::SetActionRequest(int32_t i, int32_t kind, float value) {
  ActionRequestSlot* s = GetActionRequest(i);
  if (!s) return;
  s->previous = s->value;
  s->value = 0.0f;
  s->flags = kind == 3   ? ActionRequestSlot::kReleased
             : kind == 2 ? ActionRequestSlot::kPressed | ActionRequestSlot::kHeld
                         : ActionRequestSlot::kPressed;
  if (value != 0.0f) s->value = value;
}

void PedActionRequests::AgeActionRequests(float dt) {
  // A press becomes a hold (a release with it goes too) and a release clears
  // the flags; most slots have neither, and are left alone.
  constexpr uint8_t kChanging = ActionRequestSlot::kPressed | ActionRequestSlot::kReleased;
  // Every ped ages its 47 slots every frame: unrolled, the loop's own
  // upkeep is a small part of each slot's.
#pragma GCC unroll 8
  for (ActionRequestSlot& s : slots) {
    s.value += dt;
    if (s.flags & kChanging)
      s.flags = s.flags & ActionRequestSlot::kPressed ? s.flags & ActionRequestSlot::kHeld : 0;
  }
  RequestedNodeName = 0;
}

void PedActionRequests::ClearActionRequests() {
  for (ActionRequestSlot& s : slots) {
    s.previous = s.value;
    s.value = 0.0f;
    s.flags = 0;
  }
  RequestedNodeName = 0;
  clearedHead = 0.0f;
}

void PedActionRequests::InitActionRequests() {
  for (float& h : head) h = 0.0f;
  for (ActionRequestSlot& s : slots) s.value = s.previous = FLT_MAX;
  ClearActionRequests();
  headWord = -1;
}
