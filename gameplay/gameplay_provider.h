#pragma once
// The answers the gameplay managers give the rest of the game.
#include "services/gameplay_service.h"

class GameplayProvider : public GameplayService {
 public:
  // Objects ask:
  void CollectCollectible(int32_t id) override;
};
