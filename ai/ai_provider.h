#pragma once
// The answers the ped AI give the rest of the game.
#include "services/ai_service.h"

class AIProvider : public AIService {
 public:
  // The world's entities ask:
  void EnterObstacleList(CEntity* entity) override;
  void LeaveObstacleList(CEntity* entity) override;
  void UnregisterWalkable(CColModel* model) override;
};
