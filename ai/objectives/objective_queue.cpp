/*
 * Keeps reference-counted objectives in a packed array whose first item is the current one.
 * Additions go through Add or InsertAt, which take a reference; removals from the array end in
 * RemoveAt, which closes the gap, calls the removal callback and then gives the reference back.
 * Since that callback may edit the same queue, RemoveAt finishes its own changes before the call,
 * and the loops around it read count afresh. The default objective sits outside the array with a
 * reference of its own.
 */
#include "ai/objectives/objective_queue.h"

#include "ai/objectives/combat_objectives.h"

namespace {
// A repeat of an attack on the same target, or of breaking the same prop.
bool IsDuplicate(const Objective* queued, const Objective* added) {
  if (queued->kind != added->kind) return false;
  if (added->kind == kObjectiveAttackPed)
    return static_cast<const AttackPedObjective*>(queued)->target.Get() ==
           static_cast<const AttackPedObjective*>(added)->target.Get();
  if (added->kind == kObjectiveBreakProp)
    return static_cast<const BreakPropObjective*>(queued)->prop.Get() ==
           static_cast<const BreakPropObjective*>(added)->prop.Get();
  // Other kinds may stand twice in a row, even with equal parameters.
  return false;
}
}  // namespace

ObjectiveQueue::~ObjectiveQueue() {
  // Cleared while the callback is still set, so queued objectives are announced; the callback's
  // data is released last.
  Clear();
  // The default leaves with its ped unannounced.
  if (defaultObjective) defaultObjective->Release();
  defaultObjective = nullptr;
  SetRemovalCallback({});
}

Objective* ObjectiveQueue::GetCurrentObjective() const {
  return count > 0 ? items[0] : defaultObjective;
}

bool ObjectiveQueue::Add(Objective* objective, bool atFront) {
  if (!objective) return false;
  // Held first, so that the Release on either early exit destroys an objective nobody else refers
  // to. The caller must not use such a pointer afterwards, even when a repeat returned true.
  objective->AddRef();
  // Compared with its neighbour-to-be, not the whole queue: attacks on A, B and A again all stay.
  // This comes before the capacity test, so a repeat reports true even when the queue is full.
  if (count > 0 && IsDuplicate(atFront ? items[0] : items[count - 1], objective)) {
    objective->Release();
    return true;
  }
  if (count >= kCapacity) {
    objective->Release();
    return false;
  }
  if (atFront) {
    for (uint32_t i = count; i > 0; --i) items[i] = items[i - 1];
    items[0] = objective;
  } else {
    items[count] = objective;
  }
  ++count;
  return true;
}

bool ObjectiveQueue::AddObjective(Objective* objective) { return Add(objective, false); }
bool ObjectiveQueue::AddObjectiveAtFront(Objective* objective) { return Add(objective, true); }

bool ObjectiveQueue::InsertAt(Objective* objective, uint32_t index) {
  // An index equal to count appends. A refusal takes no reference, so unlike Add it leaves a new
  // objective alive in the caller's hands.
  if (!objective || index > count || count >= kCapacity) return false;
  objective->AddRef();
  for (uint32_t i = count; i > index; --i) items[i] = items[i - 1];
  items[index] = objective;
  ++count;
  return true;
}

bool ObjectiveQueue::RemoveAt(uint32_t index) {
  if (count == 0 || index >= count) return false;
  // Out of the queue before the notice: a notice that edits this queue
  // finds it whole and cannot reach the leaving objective again.
  Objective* leaving = items[index];
  for (uint32_t i = index + 1; i < count; ++i) items[i - 1] = items[i];
  --count;
  items[count] = nullptr;
  NotifyObjectiveRemoved(leaving->kind);
  // Comes last, as it may destroy the objective whose kind the notice needed.
  leaving->Release();
  return true;
}

bool ObjectiveQueue::RemoveCurrent() { return RemoveAt(0); }

void ObjectiveQueue::RemoveObjective(Objective* objective) {
  for (uint32_t i = 0; i < count; ++i)
    if (items[i] == objective) {
      RemoveAt(i);
      return;
    }
}

void ObjectiveQueue::RemoveWhere(bool (*predicate)(Objective*, void*), void* data, bool when) {
  // The slot an objective leaves is looked at again: the next one moved in.
  for (uint32_t i = 0; i < count;) {
    if (predicate(items[i], data) == when)
      RemoveAt(i);
    else
      ++i;
  }
}

void ObjectiveQueue::RemoveAllOfKind(int32_t kind) {
  RemoveWhere([](Objective* o, void* k) { return o->kind == *static_cast<int32_t*>(k); }, &kind,
              true);
}
void ObjectiveQueue::RemoveIf(bool (*predicate)(Objective*, void*), void* data) {
  if (predicate) RemoveWhere(predicate, data, true);
}
void ObjectiveQueue::RemoveIfNot(bool (*predicate)(Objective*, void*), void* data) {
  if (predicate) RemoveWhere(predicate, data, false);
}

// Tests count anew each round, so objectives that a notice adds meanwhile are removed too.
void ObjectiveQueue::Clear() {
  while (count > 0) RemoveAt(0);
}

Objective* ObjectiveQueue::FindObjectiveOfKind(int32_t kind) const {
  for (uint32_t i = 0; i < count; ++i)
    if (items[i]->kind == kind) return items[i];
  return nullptr;
}

Objective* ObjectiveQueue::FindQueuedThenDefault(int32_t kind) const {
  if (Objective* o = FindObjectiveOfKind(kind)) return o;
  return defaultObjective && defaultObjective->kind == kind ? defaultObjective : nullptr;
}
Objective* ObjectiveQueue::FindJumpObjective() const {
  return FindQueuedThenDefault(kObjectiveJump);
}
Objective* ObjectiveQueue::FindFollowPathObjective() const {
  return FindQueuedThenDefault(kObjectiveFollowPath);
}

void ObjectiveQueue::MoveToFront(Objective* objective) {
  if (!objective) return;
  bool queued = false;
  for (uint32_t i = 0; i < count; ++i) queued = queued || items[i] == objective;
  if (!queued) return;
  // Removal gives back the queue's reference, which may be the last; this one keeps the objective
  // alive in between. The callback is told of this removal as of any other.
  objective->AddRef();
  RemoveObjective(objective);
  AddObjectiveAtFront(objective);
  objective->Release();
}

void ObjectiveQueue::SetDefaultObjective(Objective* objective) {
  // Handed the one already kept: keep it as it is.
  if (objective && objective == defaultObjective) return;
  if (defaultObjective) {
    Objective* old = defaultObjective;
    // Unset before the notice, so a callback that looks finds no default rather than the one
    // leaving.
    defaultObjective = nullptr;
    NotifyObjectiveRemoved(old->kind);
    old->Release();
  }
  defaultObjective = objective;
  if (objective) objective->AddRef();
}

void ObjectiveQueue::RemoveCompleted() {
  for (;;) {
    Objective* current = GetCurrentObjective();
    if (!current) return;
    // Held through its own check: a script callback inside may stop the ped
    // and clear this queue.
    current->AddRef();
    const bool complete = current->IsComplete();
    // Worked out before Release, after which the pointer may be dead. With an empty queue it is
    // false, so the default objective is asked but not removed here.
    const bool stillFirst = count > 0 && items[0] == current;
    current->Release();
    if (!complete || !stillFirst) return;
    RemoveAt(0);
  }
}

void ObjectiveQueue::NotifyObjectiveRemoved(int32_t kind) {
  if (removalCallback.call) removalCallback.call(removalCallback.data, kind);
}

void ObjectiveQueue::SetRemovalCallback(const ObjectiveRemovedCallback& callback) {
  if (removalCallback.release) removalCallback.release(removalCallback.data);
  removalCallback = callback;
}
