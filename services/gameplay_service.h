#pragma once
// What the rest of the game asks of the gameplay managers: clock, chapter, pickups, collectibles,
// statistics, cheats (`gameplay/`). Its provider: gameplay/gameplay_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class GameplayService {
 public:
  virtual ~GameplayService() = default;

  // The peds ask:
  // The weather's kind now (2 and 3 are wet).
  virtual int32_t WeatherKind() { return 0; }

  // A hit on a ped asks:
  // The player's unarmed damage factor for curfew state 0, 1 or 2.
  virtual float PlayerFistFactor(int32_t /*curfewState*/) { return 1.0f; }
  // The statistics count a hit the player landed with the weapon.
  virtual void CountPlayerHit(int32_t /*weapon*/) {}
  // The one-hit cheat is on.
  virtual bool OneHitCheat() { return false; }

  // The stimuli ask (the school-rule tracker):
  // Told of each new stimulus.
  virtual void AnnounceStimulus(CStimulus* /*stimulus*/) {}
  // An authority reports the stimulus it perceived.
  virtual void AuthorityReport(CPed* /*authority*/, CStimulus* /*stimulus*/) {}
};

namespace svc {
inline GameplayService& Gameplay() { return ServiceSlot<GameplayService>::Get(); }
}  // namespace svc
