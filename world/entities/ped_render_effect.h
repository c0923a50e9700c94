#pragma once
// A ped's render-effect record (two per ped, one per held prop): a timed
// effect running over a number of periods with a list of values.
#include <cstdint>

class PedRenderEffect {
 public:
  float a = 0.0f;
  float b = 0.0f;
  int32_t periodCount = 0;
  int32_t currentPeriod = 0;
  int32_t state = 0;  // 1 running, -1 stop
  int32_t* values = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  float c = 0.0f;  // percentages as fractions
  float d = 0.0f;

  // The owner's value storage; the record never writes past `cap`.
  void SetStorage(int32_t* storage, int32_t cap) {
    values = storage;
    capacity = storage && cap > 0 ? cap : 0;
    count = 0;
  }
  void Clear();
  void Start(float fa, float fb, int32_t periodLimit, float percentC, float percentD,
             int32_t valueCount, const int32_t* source);
  void Stop() { state = -1; }
};
