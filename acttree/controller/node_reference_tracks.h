#pragma once
// Tracks through which a playing node acts on other nodes named by path:
// play one next (sequence), merge its tracks into the running node
// (execute), or run it in a nested controller (spawn).
#include "acttree/nodes/action_context.h"
#include "acttree/controller/action_controller.h"
#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"
#include "acttree/nodes/action_node.h"

class INodeReferenceTrack : public Track {
 public:
  explicit INodeReferenceTrack(uint32_t objectSize) : Track(objectSize) {}
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();

  virtual bool Resolve() = 0;
  virtual void Unbind() = 0;
  virtual void Bind(ActionNode* parent) = 0;
  virtual void SetTarget(ActionNode* node, bool adopt) = 0;
};

// The reference's path text sits at image offset 32 in every kind here.
class NodeReferenceTrack : public INodeReferenceTrack {
 public:
  explicit NodeReferenceTrack(uint32_t objectSize) : INodeReferenceTrack(objectSize) {}
  ~NodeReferenceTrack() override;
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();

  bool Resolve() override;
  void Unbind() override;
  void Bind(ActionNode* parent) override;
  // With adopt the node's parent becomes the track's reference node, whose
  // own parent is the node the track was bound to.
  void SetTarget(ActionNode* node, bool adopt) override;
  const ActionNode* Reference() const { return &m_reference; }

  const char* PathText() const {
    return TextField(offsetof(SequenceTrackImage, reference.pathText));
  }
  ActionNode* Target() const { return m_target; }
  ActionNode* Parent() const { return m_parent; }

 protected:
  // The target's playable choice for the context; null when none.
  ActionNode* Choose(ActionContext* context) const;

  ActionNode* m_parent = nullptr;
  ActionNode* m_target = nullptr;
  ActionContext* m_context = nullptr;
  ActionNodeReference m_reference;
  bool m_adopted = false;

 private:
  void LetGoOfAdopted();
};

// Offers its node as the next one when the playing node ends by itself.
class SequenceTrack : public NodeReferenceTrack {
 public:
  SequenceTrack() : NodeReferenceTrack(sizeof(SequenceTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;
};

// Merges the chosen node's tracks into the playing node; with an end time
// it removes them again when it ends.
class ExecuteTrack : public NodeReferenceTrack {
 public:
  ExecuteTrack() : NodeReferenceTrack(sizeof(ExecuteTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  ActionNode* m_chosen = nullptr;
  bool m_started = false;
  bool m_holds = false;
};

// Runs its node's tree in a controller of its own inside the owner's node.
class SpawnTrack : public NodeReferenceTrack {
 public:
  SpawnTrack();
  ~SpawnTrack() override;
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();

  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  ActionController& Nested() { return m_nested; }
  const ActionController& Nested() const { return m_nested; }

 private:
  bool UpdateAtStart() const {
    return Image().Get<uint8_t>(offsetof(SpawnTrackImage, updateAtStart));
  }
  bool Repeat() const { return Image().Get<uint8_t>(offsetof(SpawnTrackImage, repeat)); }
  bool Transparent() const { return Image().Get<uint8_t>(offsetof(SpawnTrackImage, transparent)); }
  void PlayRootChoice();

  ActionContext m_nestedContext;
  ActionController m_nested;
};

// Chooses its node with the owner ped's own context and plays it there (or
// merges its tracks); a continuous play repeats every update.
class PlayTrack : public NodeReferenceTrack {
 public:
  PlayTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

// Watches its conditions while its node plays; when they pass it takes its
// node and, as it ends, interrupts the playing node with it.
class OpportunityTrack : public NodeReferenceTrack {
 public:
  OpportunityTrack() : OpportunityTrack(sizeof(OpportunityTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  virtual void SetExpireTime(float t);
  virtual int GetConditionCount() const;
  virtual Condition* GetCondition(int i) const;

  // For opportunities made in code.
  void SetConditionList(ConditionList* list) { m_list = list; }
  ActionNode* Chosen() const { return m_chosen; }
  bool Taken() const { return m_taken; }

 protected:
  explicit OpportunityTrack(uint32_t objectSize);
  ConditionList* List() const;
  float ExpireTime() const {
    return Image().Get<float>(offsetof(OpportunityTrackImage, expireTime));
  }
  float Elapsed() const;
  // The opportunity test; `switchTime` ends a taken opportunity.
  bool Watch(float switchTime);
  // True while the expire time is open or not yet reached.
  bool BeforeExpiry() const;

  ActionNode* m_chosen = nullptr;
  bool m_taken = false;
  ConditionList* m_list = nullptr;
};

// Takes the opportunity only after its request slot was pressed enough times.
class OpportunityStruggleTrack : public OpportunityTrack {
 public:
  OpportunityStruggleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Sets its request again on every update in which it takes nothing.
class OpportunityElseActionTrack : public OpportunityTrack {
 public:
  OpportunityElseActionTrack();
  bool Update(float dt) override;
};

// A taken opportunity ends at a switch time drawn between two bounds.
class OpportunityRandomLatchTrack : public OpportunityTrack {
 public:
  OpportunityRandomLatchTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Hands its node to the owner ped's grapple partner, which takes the lead.
class TargetPlayTrack : public NodeReferenceTrack {
 public:
  TargetPlayTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// As an execute, with the node taken from the door the owner ped is using.
class ExecuteDoorTrack : public Track {
 public:
  ExecuteDoorTrack() : Track(sizeof(ExecuteDoorTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  ActionContext* m_context = nullptr;
  ActionNode* m_chosen = nullptr;
  bool m_started = false;
  bool m_holds = false;
};

// Runs its node in a controller of its own for a cutscene object.
class NISobjectTrack : public NodeReferenceTrack {
 public:
  NISobjectTrack();
  ~NISobjectTrack() override;
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();

  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  ActionContext& NestedContext() { return m_nestedContext; }
  ActionController& Nested() { return m_nested; }

 private:
  ActionContext m_nestedContext;
  ActionController m_nested;
};
