#pragma once
// The answers the render layer gives the rest of the game.
#include "services/render_service.h"

class RenderProvider : public RenderService {
 public:
  // The mission commands ask:
  void LockFps30(bool on) override;
};
