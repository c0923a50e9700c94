#pragma once
// The answers the peds and the player give the rest of the game.
#include "services/ped_service.h"

class PedProvider : public PedService {
 public:
};
