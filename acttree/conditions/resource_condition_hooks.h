#pragma once
// What the resource, node, speech and timer conditions ask of the ped's
// animated model and streaming, the speech manager, the ped's trees and the
// prop it targets, filled by those owners. An empty hook answers none, and
// the condition that needs it is false.
#include <cstdint>

class ActionNode;
class CEntity;
class CPed;

// The usage record of an animated prop.
struct ConditionPropUsage {
  int32_t useState = 0;  // 0 = not in use
  CPed* user = nullptr;
  bool idle = false;
  float idleSeconds = 0.0f;
};

struct ConditionResourceHooks {
  // An animation group of the ped's hierarchy by name: its index and whether
  // it is resident; -1 without a model, a hierarchy or such a group.
  int32_t (*findAnimGroup)(CPed* ped, const char* name, bool* resident) = nullptr;
  // Holds a resident group for the ped while one of its four slots is free.
  void (*holdAnimGroup)(CPed* ped, int32_t group) = nullptr;
  // The group's stream item is loaded, requested or being read.
  bool (*animGroupStreaming)(CPed* ped, int32_t group) = nullptr;
  // Requests the group, adds a reference and sets its release time.
  void (*requestAnimGroup)(CPed* ped, int32_t group, int32_t releaseSeconds) = nullptr;
  // Speech: a null ped asks about anyone.
  bool (*isSpeaking)(CPed* ped) = nullptr;
  bool (*isSpeechPreloaded)(int32_t event, int32_t line, CPed* ped) = nullptr;
  bool (*hasSpeechForEvent)(int32_t event, CPed* ped) = nullptr;
  // The node of the ped's main tree (its path's node or its override).
  ActionNode* (*mainTreeNode)(CPed* ped) = nullptr;
  bool (*propUsage)(CEntity* prop, ConditionPropUsage* out) = nullptr;
  // Game seconds when the ped's action timer runs out; 0 when never set.
  bool (*actionTimerEnd)(CPed* ped, float* seconds) = nullptr;
};

void SetConditionResourceHooks(const ConditionResourceHooks& hooks);
const ConditionResourceHooks& GetConditionResourceHooks();
