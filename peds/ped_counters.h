#pragma once
// The AI attribute set's punishment values the ped counters read.
#include <cstdint>

struct PedPunishmentButes {
  // A warned ped forgets the warning after this many minor offences.
  int32_t warnedOffenceLimit = INT32_MAX;
  // An offence this large clears the warning and the minor-offence count.
  int32_t offenceResetThreshold = INT32_MAX;
  // The warning clears once the points fall to this.
  int32_t warningClearThreshold = 0;
  int32_t decayAmount = 0;
  float playerDecayFactor = 1.0f;
};
