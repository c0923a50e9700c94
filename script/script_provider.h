#pragma once
// The answers the script host gives the rest of the game.
#include "services/script_service.h"

class ScriptProvider : public ScriptService {
 public:
  bool IsPlayerButtonLocked(int button) override;
};
