#pragma once
// What the rest of the game asks of the game's render layer and its render objects (`render/`,
// `render/objects`). Its provider: render/render_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class RenderService {
 public:
  virtual ~RenderService() = default;

  // The world's entities ask:
  // Whether an entity's model is lit (lamps, coins, lit objects beyond projectiles).
  virtual bool IsLitModel(const CEntity* /*entity*/) { return false; }
};

namespace svc {
inline RenderService& Render() { return ServiceSlot<RenderService>::Get(); }
}  // namespace svc
