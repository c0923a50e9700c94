#pragma once
// The ped's body as the world's collision sees it: the ten-sphere model built
// from a ped skeleton, and the answers the world's queries, blasts and
// physical collision ask of peds.
#include <cstdint>

#include "app/core/vector.h"
#include "world/collision/builtin_col_models.h"

class CColModel;
class CPed;

// One sphere of the ten-sphere model: on a skeleton joint, offset by x and z,
// in the body piece its hits report.
struct PedColSphereDef {
  int32_t joint;
  uint8_t piece;
  float x, z, radius;
};
constexpr int32_t kPedColSphereCount = 10;
extern const PedColSphereDef kPedColSpheres[kPedColSphereCount];
constexpr uint8_t kPedColSurface = 26;
constexpr uint8_t kPedColMissingSurface = 65;

// The ten-sphere model for a skeleton of `jointCount` joints whose
// model-space positions `jointPosition` gives; a joint the skeleton lacks
// leaves its sphere empty at the origin. Null when no model could be made.
CColModel* BuildPedTenSphereModel(int32_t jointCount, CVector (*jointPosition)(void* user, int32_t),
                                  void* user);

// The body parts of a ped from a set of six (joint, radius) pairs.
void SetPedBodyParts(CPed* ped, const FightCollisionButes& butes);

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
