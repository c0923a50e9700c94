#include "ai/ai_provider.h"

#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/walkable_mesh_service.h"

void AIProvider::EnterObstacleList(CEntity* entity) { QueueEntityObstacle(entity); }
void AIProvider::LeaveObstacleList(CEntity* entity) { RemoveEntityObstacle(entity); }
void AIProvider::UnregisterWalkable(CColModel* model) {
  CWalkableMeshQueryService::UnregisterWalkableMesh(model);
}
