#pragma once
// The ped's body as the world's collision sees it: the ten-sphere model built
// from a ped skeleton, and the answers the world's queries, blasts and
// physical collision ask of peds.
#include <cstdint>

#include "app/core/vector.h"
#include "world/collision/builtin_col_models.h"
#include "world/models/ped_model_info.h"

class CColModel;
class CPed;

// The body parts of a ped from a set of six (joint, radius) pairs.
void SetPedBodyParts(CPed* ped, const PedBodySpheres& butes);

// The player's wall contacts, one set for the whole game: frames in a row
// with a steep wall contact, with two differing ones, steep touches, and the
// smoothed wall normal. The locomotion tracks read them.
struct PlayerWallState {
  int32_t wallFrames = 0;
  int32_t cornerFrames = 0;
  int32_t wallTouches = 0;
  CVector wallNormal;
};
PlayerWallState& GetPlayerWallState();
void ResetPlayerWallState();

// Counts up skipping 0 (from -1 to 1).
inline int32_t CountSkippingZero(int32_t n) { return n == -1 ? 1 : n + 1; }
