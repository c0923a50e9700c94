#pragma once
// The player's balance meter: an angle that tips away from the centre like a pendulum on its
// end, with an instability that grows while it runs, which the player's stick pushes back.
#include <cstdint>

class CBalanceMeter {
 public:
  uint8_t active = 0;
  float gain = 0.0f;
  float limit = 0.0f;  // half-width of the allowed band, radians
  float pushRange = 0.0f;
  float initialGain = 0.0f;
  float maximumGain = 0.0f;
  float gainGrowth = 0.0f;  // per time-step unit
  float spare = 0.0f;
  float position = 0.0f;
  float startGain = 0.0f;
  float rate = 0.0f;  // position change per time-step unit

  void Clear();
  // After the track has filled gain, limit, push range and the three gains.
  void Start();
  // One step: `input` is the correcting stick value (-1..1), `balanceControl` the player's
  // Butes value for how strongly it moves the position, `dt` the step in time-step units.
  void Update(float input, float balanceControl, float dt);
};
