#pragma once
// The answers the world's upper folders give the rest of the game.
#include "services/world_service.h"

class WorldProvider : public WorldService {
 public:
  void MakeRoomInMainHeap(uint32_t bytes) override;

  bool IsAreaTransitionRunning() override;
};
