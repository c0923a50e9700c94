#pragma once
// What a ped may use or pick up next: the prop target a search around it
// keeps (a usable prop-anim and its use node, or a breakable object), the
// candidates it saw on the way for the conditions to choose among, and the
// player's use prompt.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;

// A prop the last search saw: its use node (-1 none) and its distance.
struct PropCandidate {
  SafeEntityRef entity;
  int32_t node = -1;
  float distance = 0.0f;
};

constexpr int32_t kPropCandidateMax = 8;
// The search's reach on each side of the ped, and the best distance it starts from.
constexpr float kPropSearchHalfSize = 10.0f;
constexpr float kPropSearchStartDistance = 100.0f;
// Props are used only in front of the ped.
constexpr float kPropUseAngleDegrees = 60.0f;
// A prop model without a use range of its own is used from this near.
constexpr float kDefaultPropUseRange = 1.5f;

struct PedPropTargeting {
  float distance = 0.0f;
  // The player's forced target, taken while `forcedOn` is set.
  SafeEntityRef forced;
  uint8_t forcedOn = 0;
  // The player's search takes the best object over the best prop-anim.
  uint8_t prefersObjects = 0;
  PropCandidate candidates[kPropCandidateMax];
  int32_t candidateCount = 0;
  // What the last selection picked.
  SafeEntityRef selected;
  // The prompt key the player's step shows this frame; null for none.
  const char* prompt = nullptr;
};

// The angle between the direction and the forward vector (the reversed forward when
// mirrored) is at most `degrees`. A direction of no length lies within any angle.
bool IsWithinUseAngle(const CVector& direction, const CVector& forward, float degrees,
                      bool mirrored);

// No live ped keeps using, targeting or remembering a prop that goes.
void ForgetPropInAllPeds(const CEntity* prop);

// Prompts the player was shown, one a frame; reset with the peds.
uint32_t PropUsePromptsShown();
void ResetPropUsePrompts();
