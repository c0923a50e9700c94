#pragma once
// What the rest of the game asks of the game's render layer and its render objects (`render/`,
// `render/objects`). Its provider: render/render_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class RenderService {
 public:
  virtual ~RenderService() = default;

  // The ped-state conditions ask: the dictionary's slot exists, is in use and holds a loaded
  // dictionary.
  virtual bool TxdLoaded(HashID /*name*/) { return false; }

  // The mounting conditions ask: the active mirror (false for none), its facing value and box.
  virtual bool ActiveMirror(float* /*facing*/, CVector* /*boxMin*/, CVector* /*boxMax*/) {
    return false;
  }
  // The story's persistent entities ask:
  // One visibility scan with the loading flag set, so the visible models are
  // requested.
  virtual void ScanWhileLoading() {}
  // The world's entities ask:
  // Whether an entity's model is lit (lamps, coins, lit objects beyond projectiles).
  virtual bool IsLitModel(const CEntity* /*entity*/) { return false; }

  // The game clock asks:
  // The sky's night factor follows the new time.
  virtual void RecomputeNightFactor() {}
};

namespace svc {
inline RenderService& Render() { return ServiceSlot<RenderService>::Get(); }
}  // namespace svc
