#pragma once
// The fifteen collision models built in code at start-up: the shared empty
// model, the ped sphere sets, the ped pose model, a small panel sphere and
// the six door models of prop-anim doors.
#include <cstdint>

#include "app/core/vector.h"
#include "world/collision/col_model.h"

class CPed;

constexpr int32_t kBuiltInColModelCount = 15;
enum BuiltInColModel : int32_t {
  kColModelEmpty = 0,
  kColModelPed = 1,
  kColModelPedUpper = 2,
  kColModelPedThree = 3,
  kColModelPedLow = 4,
  kColModelPedOne = 5,
  kColModelPedPose = 6,
  kColModelPedLying = 7,
  kColModelPanelSphere = 8,
  kColModelDoorFirst = 9,  // door kinds 1-6 are models 9-14
};

constexpr float kPedColRadius = 0.35f;
constexpr float kPedColLargeRadius = 0.54f;
constexpr float kPedColMidHeight = 0.95f;
constexpr float kPedColTopHeight = 1.55f;

// Null before InitialiseBuiltInModels or for an index outside 0-14.
CColModel* GetBuiltInColModel(int32_t index);
CColModel* GetEmptyColModel();
// Door kinds 1-6; null for any other kind.
CColModel* GetDoorColModel(int32_t kind);
// The parts of the four-sphere ped model and the pose model's spheres, which
// the ped code changes in place.
extern CColData* g_pedColData;
extern CColSphere* g_pedPoseSpheres;

// Frees the built-in models (the collision system's shutdown).
void ShutdownBuiltInColModels();

// Six bones and their sphere radii, from the ped's fight Butes.
struct FightCollisionButes {
  struct Pair {
    int32_t bone;
    float radius;
  } pairs[6];
};
extern const FightCollisionButes kDefaultFightCollisionButes;

// What the pose model asks of a ped: one table per owner, each filled wholly
// when its owner lands.

// The peds (`peds`; not built). Empty: the ped stands at the origin facing
// +y and has no Butes of its own.
struct PedPosePedHooks {
  // Matrix position and heading, or the placement's when there is no matrix.
  void (*placement)(const CPed* ped, CVector& position, float& heading) = nullptr;
  // False when the ped's model has no "FightCollisionButes" under "Fighting".
  bool (*fightButes)(const CPed* ped, FightCollisionButes& out) = nullptr;
};
void SetPedPosePedHooks(const PedPosePedHooks& hooks);
const PedPosePedHooks& GetPedPosePedHooks();

// The ped's animated model (`anim`; not built). Empty: no bones.
struct PedPoseAnimationHooks {
  int32_t (*boneCount)(const CPed* ped) = nullptr;
  // The translation of bone `index` of the ped's animated model.
  CVector (*bonePosition)(const CPed* ped, int32_t index) = nullptr;
};
void SetPedPoseAnimationHooks(const PedPoseAnimationHooks& hooks);
const PedPoseAnimationHooks& GetPedPoseAnimationHooks();

// Rebuilds model 6 for the ped's current pose. A bone outside the ped's bones
// stands at the ped's position.
CColModel* BuildPedPoseColModel(const CPed* ped);
