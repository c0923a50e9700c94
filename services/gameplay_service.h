#pragma once
// What the rest of the game asks of the gameplay managers: clock, chapter, pickups, collectibles,
// statistics, cheats (`gameplay/`). Its provider: gameplay/gameplay_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class GameplayService {
 public:
  virtual ~GameplayService() = default;

  // The user-input manager asks:
  // Compares the pad record's button history with each cheat sequence and
  // runs the one that matches.
  virtual void CheckCheatSequences(int /*padRecord*/) {}

  // The game-completion categories ask of the player's record:
  // The grade of one class, 0-5.
  virtual int32_t ClassGrade(int32_t /*grade*/) { return 0; }
  // How often one errand was completed.
  virtual int32_t ErrandCompletions(int32_t /*errand*/) { return 0; }
  // One mini-objective is done.
  virtual bool MiniObjectiveComplete(int32_t /*objective*/) { return false; }
};

namespace svc {
inline GameplayService& Gameplay() { return ServiceSlot<GameplayService>::Get(); }
}  // namespace svc
