#pragma once
// Values that change while an effect plays: the seconds-based time stamp,
// the flat float store of every curve's key times and values, the runtime
// interpolator that evaluates a curve with a cached segment, and the
// value-over-time field with its instantiate, evaluate and release.
#include <cstdint>

#include "fx/effect_definition.h"

// A point of the game clock in seconds; -1 means never set.
struct CTimeStamp {
  float stamp = -1.0f;
  void Reset() { stamp = -1.0f; }
  uint32_t SetNow();
  float Elapsed() const;
  void Rewind(float seconds) { stamp -= seconds; }
};
// The game clock in seconds, as the stamps read it.
float EffectTimeNow();

class InterpolatorElementStore {
 public:
  InterpolatorElementStore() = default;
  ~InterpolatorElementStore() { Free(); }
  InterpolatorElementStore(const InterpolatorElementStore&) = delete;
  InterpolatorElementStore& operator=(const InterpolatorElementStore&) = delete;

  void SetCounts(int32_t keyTimes, int32_t keyValues);
  // Allocates both arrays with the counts and reads the "Store" object into
  // them; false (one log line) when the file cannot be read.
  bool Load(const char* path);
  bool LoadArchive(Archive& archive);
  void Free();

  int32_t KeyTimeCount() const { return keyTimeCount_; }
  int32_t KeyValueCount() const { return keyValueCount_; }
  const float* KeyTimes() const { return keyTimes_; }
  const float* KeyValues() const { return keyValues_; }
  float* MutableKeyTimes() { return keyTimes_; }
  float* MutableKeyValues() { return keyValues_; }
  // Whether [first, first + count) lies inside each array.
  bool TimesInside(int32_t first, int32_t count) const;
  bool ValuesInside(int32_t first, int32_t count) const;

 private:
  friend class StoreLoader;
  int32_t keyTimeCount_ = 0;
  int32_t keyValueCount_ = 0;
  uint8_t fileFlag_ = 1;
  float* keyTimes_ = nullptr;
  float* keyValues_ = nullptr;
};

class StoreLoader : public IArchivable {
 public:
  explicit StoreLoader(InterpolatorElementStore* store) : store_(store) {}
  void Load(Archive& archive) override;
  void Save(Archive& archive) override;

 private:
  InterpolatorElementStore* store_;
};

extern InterpolatorElementStore g_interpolatorStore;

// Runtime interpolator (element kind 0).
struct InterpolatorInstance {
  void* link = nullptr;
  const InterpolatorDefinition* definition = nullptr;
  float endTime = 0.0f;
  float slope = 0.0f;
  uint8_t state = 0;  // bits 0-6 segment, bit 7 one-component shortcut

  void Bind(const InterpolatorDefinition* def);
  void Evaluate(float t, float* out);
};

// The runtime form of a value over time: a constant keeps the definition
// form; a curve holds bit 0 and its instance's pool index in bits 1-15, or
// 0xFFFF when no instance exists.
using ValueOverTime = uint16_t;
inline constexpr ValueOverTime kNoCurveInstance = 0xFFFF;

namespace value_over_time {
bool Instantiate(ValueOverTime* runtime, ValueOverTimeField definition);
// out holds at least the value's dimension floats; a value that names
// nothing readable gives zeros.
void Evaluate(ValueOverTime* runtime, float* out, float t);
float Evaluate1(ValueOverTime* runtime, float t);
void Release(ValueOverTime* runtime);
const InterpolatorDefinition* GetCurve(ValueOverTime runtime);
}  // namespace value_over_time
