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
struct PedBodySpheres {
  struct Pair {
    int32_t bone;
    float radius;
  } pairs[6];
};
extern const PedBodySpheres kDefaultPedBodySpheres;

// Rebuilds model 6 for the ped's current pose. A bone outside the ped's bones
// stands at the ped's position.
CColModel* BuildPedPoseColModel(const CPed* ped);
