#pragma once
// Things that stand on the walkable meshes without being part of them
// (props, parked vehicles, crates, models flagged as path obstacles): each
// becomes a convex polygon of at most four corners with a height range.
// Obstacles closer than 0.75 form groups, so steering can treat a cluster
// as one thing. One static manager with fixed arrays.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;

struct DynamicObstacle {
  float cornerX[4] = {};
  float cornerY[4] = {};
  uint32_t cornerCount = 0;
  float boxMin[2] = {};
  float boxMax[2] = {};
  float centre[2] = {};
  float zLow = 0.0f, zHigh = 0.0f;
  float radius = 0.0f;
  CEntity* entity = nullptr;
  DynamicObstacle* nextInGroup = nullptr;
  uint8_t groupId = 255;
};

constexpr int32_t kObstaclePoolSize = 200;
constexpr int32_t kObstacleListSize = 100;
constexpr float kObstacleGroupDistance = 0.75f;
constexpr uint8_t kNoObstacleGroup = 255;

void QueueEntityObstacle(CEntity* entity);
void ProcessPendingObstacles();
void ProcessObstacleAddList();
void AddEntityObstacle(CEntity* entity);
void AddObstacleIfNotDoor(CEntity* entity);
void RemoveEntityObstacle(CEntity* entity);
void ClearAllObstacles();

bool PointInObstacle(const DynamicObstacle& obstacle, const CVector& point, float zLow,
                     float zHigh);
bool PointInAnyObstacle(const DynamicObstacle* skip, const CVector& point);
bool SegmentCrossesObstacle(const DynamicObstacle& obstacle, const CVector& a, const CVector& b);
bool SegmentCrossesAnyObstacle(const DynamicObstacle* skip, const CVector& a, const CVector& b);
bool IsPointInObstacleOnMesh(const CVector& point, bool* inside);
float ObstacleDistance(const DynamicObstacle& a, const DynamicObstacle& b, float limit);

// The building steps, open for tests.
// The box is in the entity's model space: min x, y, z and max x, y, z.
bool BuildObstacleFromBox(DynamicObstacle& obstacle, CEntity* entity, const CVector& boxMin,
                          const CVector& boxMax);
int32_t AddObstacleCorner(DynamicObstacle& obstacle, float x, float y, float zLow, float zHigh);
void JoinObstacleGroups(DynamicObstacle& a, DynamicObstacle& b);
void SplitObstacleGroup(DynamicObstacle& a);

// The live obstacles in creation order, and the lists' sizes.
int32_t ObstacleCount();
DynamicObstacle* GetObstacle(int32_t i);
DynamicObstacle* FindEntityObstacle(const CEntity* entity);
int32_t ObstacleAddListCount();
int32_t ObstaclePendingCount();
uint64_t ObstacleGroupMask();
