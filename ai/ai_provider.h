#pragma once
// The answers the ped AI give the rest of the game.
#include "services/ai_service.h"

class AIProvider : public AIService {
 public:
};
