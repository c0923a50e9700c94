#pragma once
// A ped's orders in turn: at most 20 queued objectives and one default that
// stands in while the queue is empty. Every removal tells the removal
// callback the kind that left; the queue removes objectives that report
// themselves complete once a frame.
#include <cstdint>

#include "ai/objectives/objective.h"

class CPed;

// The script function told of every objective leaving the queue. The script
// command that sets it fills the three members; the queue only calls them.
struct ObjectiveRemovedCallback {
  void (*call)(void* data, int32_t kind) = nullptr;
  void (*release)(void* data) = nullptr;
  void* data = nullptr;
  bool IsSet() const { return call != nullptr; }
};

class ObjectiveQueue {
 public:
  static constexpr uint32_t kCapacity = 20;

  explicit ObjectiveQueue(CPed* ped) : owner(ped) {}
  ~ObjectiveQueue();
  ObjectiveQueue(const ObjectiveQueue&) = delete;
  ObjectiveQueue& operator=(const ObjectiveQueue&) = delete;

  Objective* GetCurrentObjective() const;
  bool AddObjective(Objective* objective);
  bool AddObjectiveAtFront(Objective* objective);
  bool InsertAt(Objective* objective, uint32_t index);
  bool RemoveAt(uint32_t index);
  bool RemoveCurrent();
  void RemoveObjective(Objective* objective);
  void RemoveAllOfKind(int32_t kind);
  void RemoveIf(bool (*predicate)(Objective*, void*), void* data);
  void RemoveIfNot(bool (*predicate)(Objective*, void*), void* data);
  void Clear();
  Objective* FindObjectiveOfKind(int32_t kind) const;
  Objective* FindJumpObjective() const;
  Objective* FindFollowPathObjective() const;
  void MoveToFront(Objective* objective);
  void SetDefaultObjective(Objective* objective);
  void RemoveCompleted();
  void NotifyObjectiveRemoved(int32_t kind);
  // Replaces the removal callback, releasing the one held.
  void SetRemovalCallback(const ObjectiveRemovedCallback& callback);

  CPed* owner = nullptr;
  Objective* items[kCapacity] = {};
  uint32_t count = 0;
  Objective* defaultObjective = nullptr;
  ObjectiveRemovedCallback removalCallback;

 private:
  bool Add(Objective* objective, bool atFront);
  void RemoveWhere(bool (*predicate)(Objective*, void*), void* data, bool when);
  Objective* FindQueuedThenDefault(int32_t kind) const;
};
