#pragma once
// The answers the animated models give the rest of the game.
#include "services/animation_service.h"

class AnimationProvider : public AnimationService {
 public:
};
