/*
 * Answers yes-or-no questions for the action tree about animation groups, speech, tree nodes, the
 * ped's model, prop use and timing. Constructors write parameter defaults into the condition's
 * stored image; Evaluate reads the parameters back by field offset and puts the question to a
 * service or to the frame counter. The two speech tests with a this-ped byte and the interval test
 * can still answer without a ped, while the others return false. Evaluating the animation group
 * test also acts: it holds a resident group and requests an absent one.
 */
#include <cstddef>

#include "acttree/conditions/combat_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "services/prop_usage_facts.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/resource_conditions.h"
#include "acttree/core/tree_body.h"
#include "acttree/controller/node_queries.h"
#include "app/core/frame_timer.h"
#include "services/animation_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"

namespace {

constexpr int32_t kPlayerFaction = 13;
constexpr float kFreshIdleSeconds = 20.0f;

// The lowest set bit of the ped's slice count, at least the interval: one
// frame in `interval`, at a phase of its own.
bool SliceDue(uint16_t salt, uint32_t frame, int32_t interval) {
  if (interval <= 1) return true;
  // The sum is mapped to 1..65535, so there is always a set bit to isolate. With interval 32 and
  // salt 0, frame 31 gives 32 and passes; frame 47 gives 48, whose lowest bit is 16, and fails. An
  // interval that is no power of two acts as the next one up: 20 also waits for multiples of 32.
  const uint32_t s = (salt + frame) % 65535u + 1u;
  return (s & (~s + 1u)) >= static_cast<uint32_t>(interval);
}
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionAnimationGroupLoaded) {
  SetParam<uint8_t>(offsetof(ConditionAnimGroupLoadedImage, request), 1);
  SetParam<float>(offsetof(ConditionAnimGroupLoadedImage, releaseSeconds), 20.0f);
}
bool ConditionAnimationGroupLoaded::Evaluate(ActionContext* c) {
  const TreeBody* body = Body();
  const char* name =
      body ? body->Text(Param<uint32_t>(offsetof(ConditionAnimGroupLoadedImage, groupName)))
           : nullptr;
  if (!name || !c || !c->Ped) return false;
  bool resident = false;
  const int32_t group = svc::Animation().FindAnimGroup(c->Ped, name, &resident);
  if (group < 0) return false;
  if (resident) {
    // The hold is placed again on each evaluation that finds the group resident.
    svc::Animation().HoldAnimGroup(c->Ped, group);
    return true;
  }
  if (!Param<uint8_t>(offsetof(ConditionAnimGroupLoadedImage, request))) return false;
  // Asked for once: while the item is on its way nothing more is asked.
  if (svc::Animation().PedAnimGroupStreaming(c->Ped, group)) return false;
  // The request leaves this evaluation false; a later one succeeds once the group is resident. The
  // release time loses its fraction, so 20.9 is passed as 20.
  svc::Animation().RequestAnimGroup(
      c->Ped, group,
      static_cast<int32_t>(Param<float>(offsetof(ConditionAnimGroupLoadedImage, releaseSeconds))));
  return false;
}

ACT_DEFAULTS(ConditionIsSpeechBusy) {}
bool ConditionIsSpeechBusy::Evaluate(ActionContext* c) {
  // With the byte clear the query gets null in place of the ped, so its answer cannot depend on
  // who runs the condition.
  CPed* who = Param<uint8_t>(offsetof(ConditionByteImage, value)) && c ? c->Ped : nullptr;
  return svc::Story().IsSpeaking(who);
}

ACT_DEFAULTS(ConditionIsSpeechPreloaded) {
  SetParam<int32_t>(offsetof(ConditionSpeechPreloadedImage, line), -1);
}
bool ConditionIsSpeechPreloaded::Evaluate(ActionContext* c) {
  CPed* who =
      Param<uint8_t>(offsetof(ConditionSpeechPreloadedImage, thisPedOnly)) && c ? c->Ped : nullptr;
  return svc::Story().IsSpeechPreloaded(
      Param<int32_t>(offsetof(ConditionSpeechPreloadedImage, event)),
      Param<int32_t>(offsetof(ConditionSpeechPreloadedImage, line)), who);
}

ACT_DEFAULTS(ConditionHasSpeechEvent) {}
bool ConditionHasSpeechEvent::Evaluate(ActionContext* c) {
  return c && c->Ped &&
         svc::Story().HasSpeechForEvent(Param<int32_t>(offsetof(ConditionIntImage, value)), c->Ped);
}

ACT_DEFAULTS(ConditionHasActionNode) {}
bool ConditionHasActionNode::Evaluate(ActionContext* c) {
  HashID key = Param<uint32_t>(offsetof(ConditionKeyImage, key));
  if (key == 0 || !c || !c->Ped) return false;
  ActionNode* tree = svc::Peds().MainTreeNode(c->Ped);
  return NodeFindByName(tree, key);
}

ACT_DEFAULTS(ConditionOpeningBranchChildHasChild) {}
bool ConditionOpeningBranchChildHasChild::Evaluate(ActionContext* c) {
  const HashID child = Param<uint32_t>(offsetof(ConditionTwoKeysImage, first));
  const HashID grandchild = Param<uint32_t>(offsetof(ConditionTwoKeysImage, second));
  if (child == 0 || grandchild == 0 || !c || !c->Ped) return false;
  ActionContext* main = svc::Peds().PedContext(c->Ped);
  ActionNode* root = main ? main->RootNode : nullptr;
  if (!root) return false;
  for (int32_t i = 0; i < NodeChildCount(root); ++i) {
    ActionNode* n = NodeChild(root, i);
    // The search ends with the first child that has the wanted key; a later sibling of the same
    // name is not tried.
    if (!n || NodeNameKey(n) != child) continue;
    for (int32_t j = 0; j < NodeChildCount(n); ++j)
      if (NodeNameKey(NodeChild(n, j)) == grandchild) return true;
    return false;
  }
  return false;
}

ACT_DEFAULTS(ConditionPedModelID) {}
bool ConditionPedModelID::Evaluate(ActionContext* c) {
  const TreeBody* body = Body();
  // Here the key field holds a text offset into the body, not a hash, so the name is hashed before
  // the comparison.
  const char* name = body ? body->Text(Param<uint32_t>(offsetof(ConditionKeyImage, key))) : nullptr;
  HashID model = 0;
  if (!name || !c || !c->Ped || !svc::Peds().ModelKey(c->Ped, &model)) return false;
  return model == ComputeNameHash(name);
}

ACT_DEFAULTS(ConditionCanPropSetUsageState) {}
bool ConditionCanPropSetUsageState::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* prop = svc::Peds().TargetProp(c->Ped);
  ConditionPropUsage u;
  if (!prop || !svc::World().PropUsage(prop, &u)) return false;
  // Idle time is fresh up to and including 20 seconds. Beyond that, case 1 accepts the prop even
  // while another user is recorded.
  const bool fresh = u.idle && u.idleSeconds <= kFreshIdleSeconds;
  switch (Param<int32_t>(offsetof(ConditionIntImage, value))) {
    case 0:
      return u.user == c->Ped;
    case 1:
      return u.useState == 0 || (u.idle && u.idleSeconds > kFreshIdleSeconds);
    case 2:
      return u.user == c->Ped && u.useState == 1 && fresh;
    case 3:
      return cond::FactionOf(c->Ped) == kPlayerFaction && !(u.useState == 2 && fresh);
    default:
      return false;
  }
}

ACT_DEFAULTS(ConditionInterval) { SetParam<int32_t>(offsetof(ConditionIntImage, value), 32); }
bool ConditionInterval::Evaluate(ActionContext* c) {
  const int32_t interval = Param<int32_t>(offsetof(ConditionIntImage, value));
  const uint32_t frame = CFrameTimer::m_frameCounter;
  // The ped's salt shifts its phase, so peds need not all come due on the same frame.
  if (c && c->Ped) return SliceDue(svc::Peds().PedSalt(c->Ped), frame, interval);
  // No interval to divide by: every frame.
  if (interval == 0) return true;
  return frame % static_cast<uint32_t>(interval) == 0;
}

ACT_DEFAULTS(ConditionCheckActionTimer) {}
bool ConditionCheckActionTimer::Evaluate(ActionContext* c) {
  float end = 0.0f;
  if (!c || !c->Ped || !svc::Peds().ActionTimerEnd(c->Ped, &end)) return false;
  // The end is in seconds and the clock in milliseconds, hence the factor. At 5000 ms an end of
  // 5.0 passes, while 5.1 still has to run out.
  return !(end > static_cast<float>(cond::NowMs()) * 0.001f);
}
