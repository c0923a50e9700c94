#pragma once
// A camera parameter that moves to a new value over a fixed time, with a
// sine ease or in a straight line.
#include <cstdint>

class CameraEasedValue {
 public:
  void Init() { *this = CameraEasedValue(); }
  // Stops any transition at `value`; the target stays where it was.
  void SetNow(float value) {
    current = value;
    startTime = 0;
  }
  float Get() const { return current; }
  void Start(float target, int32_t duration, bool eased);
  void Update();
  bool IsRising() const { return startTime != 0 && targetValue > current; }
  bool IsMoving() const { return current != targetValue; }

  float startValue = 0.0f;
  float current = 0.0f;
  float targetValue = 0.0f;
  // Game clock in ms; 0 means idle, so a transition started at 0 never runs.
  uint32_t startTime = 0;
  int32_t duration = 200;
  int32_t eased = 1;
};
