/*
 * Evaluates changing effect values against one flat store of floats. SetCounts sizes the store and
 * Load or LoadArchive fills it; each curve definition names its run of key times and key values by
 * index. Instantiate turns a definition's field into a 16-bit runtime value: a constant stays as
 * it is, while a curve takes a pooled interpolator bound to its definition. Evaluate reads either
 * form and Release returns the interpolator to the pool. The keys stay in the store, so a run is
 * checked against the store's counts before it is read.
 */
#include "fx/interpolator.h"

#include <cmath>
#include <cstring>

#include "app/core/frame_timer.h"
#include "fx/effect_element_store.h"
#include "platform/log.h"

InterpolatorElementStore g_interpolatorStore;

float EffectTimeNow() { return static_cast<float>(CFrameTimer::m_gameTimeMs) * 0.001f; }

uint32_t CTimeStamp::SetNow() {
  const uint32_t ms = CFrameTimer::m_gameTimeMs;
  stamp = static_cast<float>(ms) * 0.001f;
  return ms;
}

// A stamp that was never set holds -1, so it reads one second more than the clock: 6 when the game
// time is 5.
float CTimeStamp::Elapsed() const { return EffectTimeNow() - stamp; }

// --- The float store ---------------------------------------------------------------------

void InterpolatorElementStore::SetCounts(int32_t keyTimes, int32_t keyValues) {
  // The old arrays go first, as they were sized by the old counts. The counts must be set before
  // loading, which allocates by them.
  Free();
  keyTimeCount_ = keyTimes > 0 ? keyTimes : 0;
  keyValueCount_ = keyValues > 0 ? keyValues : 0;
}

// The counts stay, since loading calls this and then allocates by them.
void InterpolatorElementStore::Free() {
  delete[] keyTimes_;
  delete[] keyValues_;
  keyTimes_ = nullptr;
  keyValues_ = nullptr;
}

bool InterpolatorElementStore::TimesInside(int32_t first, int32_t count) const {
  // The sum is made in 64 bits, so a large first index cannot overflow and pass the test. An empty
  // run that starts right at the end counts as inside.
  return first >= 0 && count >= 0 && int64_t{first} + count <= keyTimeCount_;
}

bool InterpolatorElementStore::ValuesInside(int32_t first, int32_t count) const {
  return first >= 0 && count >= 0 && int64_t{first} + count <= keyValueCount_;
}

bool InterpolatorElementStore::LoadArchive(Archive& archive) {
  if (!fileFlag_) return true;
  Free();
  // The empty parentheses fill the arrays with zeros, which is what the curves read when no Store
  // section is found.
  keyTimes_ = new float[static_cast<size_t>(keyTimeCount_) + 1]();
  keyValues_ = new float[static_cast<size_t>(keyValueCount_) + 1]();
  StoreLoader loader(this);
  return archive.LoadObject(&loader, "Store");
}

bool InterpolatorElementStore::Load(const char* path) {
  TextFileArchive* archive = OpenFileArchive(path, TextFileArchive::kModeRead);
  if (!archive) {
    Free();
    keyTimes_ = new float[static_cast<size_t>(keyTimeCount_) + 1]();
    keyValues_ = new float[static_cast<size_t>(keyValueCount_) + 1]();
    plat::Log("effects: the curve store '%s' cannot be read; every curve reads 0", path);
    return false;
  }
  const bool ok = LoadArchive(*archive);
  CloseFileArchive(archive);
  if (!ok) plat::Log("effects: '%s' holds no Store section; every curve reads 0", path);
  return ok;
}

void StoreLoader::Load(Archive& archive) {
  // The count in the file is read past and not used. The loop runs on the count that sized the
  // array, so a longer list in the file cannot write beyond it.
  archive.ReadInt(nullptr, "LIST_COUNT");
  for (int32_t i = 0; i < store_->keyTimeCount_; ++i)
    archive.ReadFloat(&store_->keyTimes_[i], "FloatT");
  archive.ReadInt(nullptr, "LIST_COUNT");
  for (int32_t i = 0; i < store_->keyValueCount_; ++i)
    archive.ReadFloat(&store_->keyValues_[i], "FloatValue");
}

void StoreLoader::Save(Archive& archive) {
  archive.WriteInt(store_->keyTimeCount_, "LIST_COUNT");
  for (int32_t i = 0; i < store_->keyTimeCount_; ++i)
    archive.WriteFloat(store_->keyTimes_[i], "FloatT");
  archive.WriteInt(store_->keyValueCount_, "LIST_COUNT");
  for (int32_t i = 0; i < store_->keyValueCount_; ++i)
    archive.WriteFloat(store_->keyValues_[i], "FloatValue");
}

// --- Curves ------------------------------------------------------------------------------

namespace {

// Key times and values of a definition whose keys were checked against the
// store when it was read.
struct Keys {
  const float* times;
  const float* values;
  int dim;
  float Time(int i) const { return times[i]; }
  // The components of a key lie side by side: with three components, component 1 of key 2 is at
  // index 7.
  float Value(int i, int c) const { return values[i * dim + c]; }
};

// Fails for a store that is not loaded, a curve without keys, a dimension outside 1 to 3 or a run
// that leaves the store. Four keys of three components need 4 times and 12 values.
bool KeysOf(const InterpolatorDefinition* def, Keys* keys) {
  const InterpolatorElementStore& store = g_interpolatorStore;
  const int dim = def->Dimension();
  if (!store.KeyTimes() || def->keyCount == 0 || dim < 1 || dim > 3 ||
      !store.TimesInside(def->IndexTs, def->keyCount) ||
      !store.ValuesInside(def->IndexValues, def->keyCount * dim))
    return false;
  *keys = {store.KeyTimes() + def->IndexTs, store.KeyValues() + def->IndexValues, dim};
  return true;
}

float LoopTime(const InterpolatorDefinition* def, const Keys& k, float t) {
  const int last = def->keyCount - 1;
  // Both ends of the loop are held to the last key, so a loop defined past it cannot read beyond
  // the curve.
  const int from = def->loopStart < last ? def->loopStart : last;
  const int to = def->loopStart + def->loopLength < last ? def->loopStart + def->loopLength : last;
  const float s = k.Time(from);
  const float d = k.Time(to) - s;
  const float end = def->LoopForever() ? 500000.0f : s + static_cast<float>(def->loopCount) * d;
  if (t < s) return t;
  if (t < end) {
    // A loop without length would divide by zero below.
    if (d <= 0.0f) return t;
    const float q = (t - s) / d;
    // Keeps only the fraction of the current round: with a loop from 1 to 3, time 4.5 gives q =
    // 1.75 and maps to 1 + 2 * 0.75 = 2.5.
    return s + d * (q - std::trunc(q));
  }
  return t - end;
}

void Interpolate(const Keys& k, int i, float slope, float t, float* out) {
  // Component 0 uses the slope the caller worked out; the others divide by the span each time.
  // From value 0 at time 1 to 10 at time 3 the slope is 5, so time 2 gives 5.
  out[0] = k.Value(i, 0) + (t - k.Time(i)) * slope;
  const float span = k.Time(i + 1) - k.Time(i);
  for (int c = 1; c < k.dim; ++c)
    out[c] = k.Value(i, c) + (t - k.Time(i)) * (k.Value(i + 1, c) - k.Value(i, c)) / span;
}

}  // namespace

void InterpolatorInstance::Bind(const InterpolatorDefinition* def) {
  definition = def;
  // Pooled instances are used again, so the segment cached for an earlier curve is cleared.
  endTime = 0.0f;
  slope = 0.0f;
  state = 0;
}

void InterpolatorInstance::Evaluate(float t, float* out) {
  Keys k;
  if (!definition || !KeysOf(definition, &k)) {
    out[0] = 0.0f;
    return;
  }
  const InterpolatorDefinition* def = definition;
  const int n = def->keyCount;
  const bool keysOnly = def->ValuesAtKeysOnly();
  if (def->Looping()) t = LoopTime(def, k, t);
  const int segment = state & 0x7F;
  if (t <= k.Time(0)) {
    state = 0;
    for (int c = 0; c < k.dim; ++c) out[c] = keysOnly ? 0.0f : k.Value(0, c);
    slope = 0.0f;
    endTime = k.Time(0);
    return;
  }
  if (t >= k.Time(n - 1)) {
    // With two keys or more, a keys-only curve gives a value on the call that enters a segment or
    // reaches the last key, and 0 on later calls in the same place. The cached segment tells the
    // two apart.
    const bool zero = keysOnly && segment == n - 1;
    for (int c = 0; c < k.dim; ++c) out[c] = zero ? 0.0f : k.Value(n - 1, c);
    slope = 0.0f;
    state = static_cast<uint8_t>(n - 1);
    return;
  }
  int i = -1;
  if (segment == 0 && t >= endTime && t < k.Time(1)) {
    i = 0;
  } else if (segment < n - 1 && t < endTime && t >= k.Time(segment)) {
    // Time is still between the cached segment's first key and endTime, so the stored slope holds.
    // A loop that wraps time back before that key fails the test and goes to the search.
    state = static_cast<uint8_t>(segment);
    if (keysOnly) {
      for (int c = 0; c < k.dim; ++c) out[c] = 0.0f;
    } else {
      Interpolate(k, segment, slope, t, out);
    }
    return;
  } else {
    for (int j = 0; j + 1 < n; ++j) {
      if (k.Time(j) <= t && t < k.Time(j + 1)) {
        i = j;
        break;
      }
    }
  }
  if (i < 0) {  // key times out of order: the last key holds
    for (int c = 0; c < k.dim; ++c) out[c] = k.Value(n - 1, c);
    slope = 0.0f;
    state = static_cast<uint8_t>(n - 1);
    return;
  }
  // Time lies at or after key i and before the next key, so the two times differ and the division
  // has a non-zero span.
  slope = (k.Value(i + 1, 0) - k.Value(i, 0)) / (k.Time(i + 1) - k.Time(i));
  endTime = k.Time(i + 1);
  Interpolate(k, i, slope, t, out);
  // Bit 7 lets value_over_time::Evaluate work out the line itself. Looping curves are left out
  // because their time must be mapped first.
  const bool shortcut = !keysOnly && !def->Looping() && k.dim == 1;
  state = static_cast<uint8_t>(i | (shortcut ? 0x80 : 0));
}

namespace value_over_time {

// On failure the runtime value is left at kNoCurveInstance, which evaluates to 0 and can be
// released without effect.
bool Instantiate(ValueOverTime* runtime, ValueOverTimeField definition) {
  if (!(definition & 1)) {
    *runtime = definition;
    return true;
  }
  *runtime = kNoCurveInstance;
  const auto* def = static_cast<const InterpolatorDefinition*>(
      g_effectDefinitionStore.RecordAt(definition >> 3, static_cast<int>(FxDefType::Interpolator)));
  if (!def) return false;
  auto* instance = g_effectElementStore.TakeAs<InterpolatorInstance>(FxElementKind::Interpolator);
  if (!instance) return false;
  instance->Bind(def);
  // Pool index 5 is stored as 11. Index 32767 would give 0xFFFF, the mark for no instance, so the
  // pool must stay below it.
  const int index = g_effectElementStore.IndexOf(instance, 0);
  *runtime = static_cast<ValueOverTime>(1 | (index << 1));
  return true;
}

static InterpolatorInstance* InstanceOf(ValueOverTime runtime) {
  if (!(runtime & 1) || runtime == kNoCurveInstance) return nullptr;
  return static_cast<InterpolatorInstance*>(g_effectElementStore.RecordAt(runtime >> 1, 0));
}

void Evaluate(ValueOverTime* runtime, float* out, float t) {
  if (*runtime & 1) {
    InterpolatorInstance* instance = InstanceOf(*runtime);
    if (!instance) {
      out[0] = 0.0f;
      return;
    }
    // Only the end of the segment is tested, so this relies on time not going back before the
    // segment's first key.
    if ((instance->state & 0x80) && t < instance->endTime) {
      Keys k;
      if (KeysOf(instance->definition, &k)) {
        const int i = instance->state & 0x7F;
        out[0] = k.Value(i, 0) + (t - k.Time(i)) * instance->slope;
        return;
      }
    }
    instance->Evaluate(t, out);
    return;
  }
  // A constant packs its dimension into bits 1-2 and its store index above them: 86 means three
  // components from index 10.
  const int dim = (*runtime >> 1) & 3;
  const int index = *runtime >> 3;
  const bool inside =
      g_interpolatorStore.KeyValues() && g_interpolatorStore.ValuesInside(index, dim);
  for (int c = 0; c < dim; ++c) out[c] = inside ? g_interpolatorStore.KeyValues()[index + c] : 0.0f;
}

float Evaluate1(ValueOverTime* runtime, float t) {
  // Three floats, because a value of higher dimension writes all its components even when one is
  // wanted.
  float out[3] = {};
  Evaluate(runtime, out, t);
  return out[0];
}

void Release(ValueOverTime* runtime) {
  // Constants hold no instance. A curve is set to kNoCurveInstance afterwards, so a second call
  // cannot return the same instance twice.
  if (!(*runtime & 1)) return;
  if (InterpolatorInstance* instance = InstanceOf(*runtime)) g_effectElementStore.Return(instance);
  *runtime = kNoCurveInstance;
}

const InterpolatorDefinition* GetCurve(ValueOverTime runtime) {
  const InterpolatorInstance* instance = InstanceOf(runtime);
  return instance ? instance->definition : nullptr;
}

}  // namespace value_over_time
