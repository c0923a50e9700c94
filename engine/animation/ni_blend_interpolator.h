/*
 * Mixes the values of several interpolators by normalised weight, with one path for transforms and
 * a shared template for the plain values. In that template a lone entry passes its value straight
 * through, while several go through NormalizeWeights and then the blend, which must run in that
 * order because mixing reads the normalised shares and not the raw weights. An entry that fails
 * gives its share back, so the remaining ones are scaled up to a full total. The plain-value
 * blends also cache their last value, which is saved, compared and cloned with them. The value
 * -FLT_MAX marks a time that has not been set.
 */
#pragma once
// Blend interpolators: several interpolators of one value kind mixed into
// one value by weight, priority and ease factor. The base keeps the entries,
// the priority bookkeeping and the normalised weights; each typed class
// blends one kind. Sequences feed the entries every frame.
#include <cfloat>
#include <cstdint>

#include "engine/animation/ni_interpolator.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

// One slot of the blend array. The defaults describe an empty slot: no interpolator, no weight and
// no time.
struct NiBlendEntry {
  NiPointer<NiInterpolator> m_spInterpolator;
  float m_fWeight = 0.0f;
  // The share of the blend this entry gets, derived from the raw weight and the other entries.
  // BlendTransforms reads this one and skips the entry unless it is above zero.
  float m_fNormalizedWeight = 0.0f;
  int8_t m_cPriority = 0;
  float m_fEaseFactor = 0.0f;
  // Used in place of the caller's time when the blend is manager controlled.
  float m_fUpdateTime = -FLT_MAX;

  // Assigning a fresh entry drops the interpolator reference and restores the defaults in one
  // step, so a field added later is reset too.
  void Clear() { *this = NiBlendEntry(); }
};

class NiBlendInterpolator : public NiInterpolator {
  NiDeclareRTTI;

 public:
  // The array size is a uint8_t, so it is at most 255 and the highest real index is 254. That
  // leaves 255 free to mean no entry.
  static constexpr uint8_t INVALID_INDEX = 255;
  // The lowest int8_t, so any other priority compares above it.
  static constexpr int8_t NO_PRIORITY = -128;
  enum : uint8_t {
    MANAGER_CONTROLLED_MASK = 0x01,
    ONLY_USE_HIGHEST_WEIGHT_MASK = 0x02,
    COMPUTE_NORMALIZED_WEIGHTS_MASK = 0x04,
  };
  static uint8_t ms_ucArrayGrowBy;

  ~NiBlendInterpolator() override;

  // The entry index, or INVALID_INDEX when the array is full and cannot grow.
  virtual uint8_t AddInterpolator(NiInterpolator* interpolator, float weight, int8_t priority,
                                  float easeFactor);
  // The caller receives the entry's reference.
  virtual NiPointer<NiInterpolator> RemoveInterpolator(uint8_t index);
  virtual bool AcceptsInterpolator(const NiInterpolator* interpolator) const = 0;
  virtual bool GrowArrays();

  void SetEntryWeight(uint8_t index, float weight);
  void SetEntryEaseFactor(uint8_t index, float easeFactor);
  void SetEntryTime(uint8_t index, float time);

  bool GetManagerControlled() const { return (m_uFlags & MANAGER_CONTROLLED_MASK) != 0; }
  void SetManagerControlled(bool on) { SetFlag(MANAGER_CONTROLLED_MASK, on); }
  bool GetOnlyUseHighestWeight() const { return (m_uFlags & ONLY_USE_HIGHEST_WEIGHT_MASK) != 0; }
  void SetOnlyUseHighestWeight(bool on);
  uint8_t GetFlags() const { return m_uFlags; }
  uint8_t GetArraySize() const { return m_ucArraySize; }
  uint8_t GetInterpCount() const { return m_ucInterpCount; }
  uint8_t GetSingleIdx() const { return m_ucSingleIdx; }
  // Borrowed from its entry: a caller that keeps it past the entry's removal needs a reference of
  // its own.
  NiInterpolator* GetSingleInterpolator() const { return m_pkSingleInterpolator; }
  float GetSingleTime() const { return m_fSingleTime; }
  int8_t GetHighPriority() const { return m_cHighPriority; }
  int8_t GetNextHighPriority() const { return m_cNextHighPriority; }
  float GetWeightThreshold() const { return m_fWeightThreshold; }
  void SetWeightThreshold(float threshold) { m_fWeightThreshold = threshold; }
  // Null past the array.
  const NiBlendEntry* GetEntry(uint8_t index) const {
    // A blend without an array has size 0, so the check also keeps the null array pointer from
    // being indexed.
    return index < m_ucArraySize ? &m_pkInterpArray[index] : nullptr;
  }
  NiInterpolator* GetInterpolator(uint8_t index) const {
    return index < m_ucArraySize ? m_pkInterpArray[index].m_spInterpolator.Get() : nullptr;
  }
  float GetNormalizedWeight(uint8_t index) const {
    // Returns the stored share without refreshing it; after a weight change NormalizeWeights has
    // to run first.
    return index < m_ucArraySize ? m_pkInterpArray[index].m_fNormalizedWeight : 0.0f;
  }

  void FoldConstantKeys() override;
  void EnsureKeysAtRangeEnds(float start, float end) override;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

  // Recomputes the normalised weights when they are stale.
  void NormalizeWeights();

 protected:
  NiBlendInterpolator() = default;
  NiBlendInterpolator(bool managerControlled, float weightThreshold, uint8_t arraySize);

  // Changes one mask and leaves the other bits alone: flags 0x05 with mask 0x04 turned off become
  // 0x01.
  void SetFlag(uint8_t mask, bool on) { m_uFlags = on ? (m_uFlags | mask) : (m_uFlags & ~mask); }
  void MarkWeightsStale();
  void NormalizeWeightsForTwo();
  void ApplyPriority(int8_t priority);
  // The time an entry (or the single entry) answers for.
  float EntryTime(const NiBlendEntry& entry, float time) const {
    // Under a manager the entries can stand at different times, say 0.5 and 2.0, and the time
    // passed to the blend is ignored.
    return GetManagerControlled() ? entry.m_fUpdateTime : time;
  }
  // The single-entry path reads its time from the blend and not from the entry, so m_fSingleTime
  // has to be kept up to date while a manager is in control.
  float SingleTime(float time) const { return GetManagerControlled() ? m_fSingleTime : time; }
  void CopyBlendMembers(NiBlendInterpolator* clone, NiCloningContext& context);
  // Entry i of an array of `size`, made by the default constructor.
  static NiBlendEntry* NewEntries(uint8_t size);

  // The weighted mean of a value kind that adds and scales (float, Point3,
  // colour): failed entries give up their share. False when none succeeded.
  template <class V, class Update>
  bool BlendMean(float time, V& out, Update update);
  // The transform blend over values `sample(index, value)` supplies for the
  // entries that take part; a false sample is a failed entry.
  template <class Sample>
  static bool BlendTransforms(const NiBlendEntry* entries, uint8_t count, NiQuatTransform& out,
                              Sample sample);

  uint8_t m_uFlags = 0;
  uint8_t m_ucArraySize = 0;
  // Counts interpolators, where m_ucArraySize counts slots. UpdateByMean picks its path by this
  // number: 0 fails, 1 passes the value through, more are averaged.
  uint8_t m_ucInterpCount = 0;
  uint8_t m_ucSingleIdx = INVALID_INDEX;
  int8_t m_cHighPriority = NO_PRIORITY;
  int8_t m_cNextHighPriority = NO_PRIORITY;
  NiBlendEntry* m_pkInterpArray = nullptr;
  // Held by its entry, not here.
  NiInterpolator* m_pkSingleInterpolator = nullptr;
  float m_fWeightThreshold = 0.0f;
  float m_fSingleTime = -FLT_MAX;
  // The cached sums and the ease factor start at a value no ordinary weight gives, so not computed
  // can be told apart from a true zero.
  float m_fHighSumOfWeights = -FLT_MAX;
  float m_fNextHighSumOfWeights = -FLT_MAX;
  float m_fHighEaseFactor = -FLT_MAX;

 private:
  void LoadOldLayout(NiStream& stream);
  void LoadEntry(NiStream& stream, NiBlendEntry& entry);
  // Keeps the counts and the single entry true to the entries a file gave.
  void CheckLoadedEntries(const NiObject* singleFromFile);
};

// Translation, rotation and scale are blended separately, since an entry may supply some parts and
// not others. The shares are expected to sum to 1. With shares 0.75 and 0.25 where the second
// entry has no translation, the translation total drops to 0.75, and dividing by it gives the
// first entry's translation back in full.
template <class Sample>
bool NiBlendInterpolator::BlendTransforms(const NiBlendEntry* entries, uint8_t count,
                                          NiQuatTransform& out, Sample sample) {
  NiPoint3 translate;
  float translateTotal = 1.0f;
  // Starts at zero and not at the identity, because it is a running sum and an identity would add
  // a rotation no entry asked for.
  NiQuaternion rotate(0, 0, 0, 0);
  float scale = 0.0f, scaleTotal = 1.0f;
  bool anyTranslate = false, anyRotate = false, anyScale = false;
  for (uint8_t i = 0; i < count; ++i) {
    const NiBlendEntry& e = entries[i];
    const float n = e.m_fNormalizedWeight;
    // Written as a negated comparison so that a NaN share is skipped too. A skipped entry does not
    // lower the totals, so a slot without an interpolator must already have a share of zero.
    if (!e.m_spInterpolator || !(n > 0.0f)) continue;
    // Made anew for each entry, so a part one sample leaves unset cannot carry over from the entry
    // before.
    NiQuatTransform v;
    if (!sample(i, v)) {
      // A failed entry gives up its share of both totals. Rotation has no total, because its sum
      // is normalised at the end.
      translateTotal -= n;
      scaleTotal -= n;
      continue;
    }
    if (v.IsTranslateValid()) {
      translate += v.m_kTranslate * n;
      anyTranslate = true;
    } else {
      translateTotal -= n;
    }
    if (v.IsRotateValid()) {
      // q and -q are the same rotation but cancel when added. A rotation pointing away from the
      // running sum is negated first: (-1, 0, 0, 0) against a sum of (0.5, 0, 0, 0) has a dot
      // product of -0.5 and is flipped.
      NiQuaternion r = v.m_kRotate;
      // The first valid rotation meets a zero sum, so it is never flipped.
      if (NiQuaternion::Dot(r, rotate) < 0.0f) r = -r;
      rotate = rotate + r * n;
      anyRotate = true;
    }
    if (v.IsScaleValid()) {
      scale += v.m_fScale * n;
      anyScale = true;
    } else {
      scaleTotal -= n;
    }
  }
  // Parts that no entry supplied stay as the default constructor leaves them.
  NiQuatTransform result;
  // The flag is tested before dividing: when no entry supplied the part, the total has fallen to
  // about 0.
  if (anyTranslate) result.m_kTranslate = translate * (1.0f / translateTotal);
  if (anyRotate) {
    // A weighted sum of unit quaternions is usually shorter than one. Equal halves of (1, 0, 0, 0)
    // and (0, 1, 0, 0) give (0.5, 0.5, 0, 0), about 0.707 long. Normalising restores unit length
    // and also makes up for shares that were given up.
    rotate.Normalize();
    result.m_kRotate = rotate;
  }
  // With shares 0.5, 0.3 and 0.2, scales 1.0 and 2.0 for the first two and a failed third, the sum
  // is 1.1, the total 0.8 and the result 1.375.
  if (anyScale) result.m_fScale = scale / scaleTotal;
  // Written even when the answer is false, so the caller's old transform does not survive a failed
  // blend.
  out = result;
  return anyTranslate || anyRotate || anyScale;
}

// Kept outside NiBlendValueInterpolator because a transform can be valid in part, while that
// template works with one invalid form for the whole value. It declares no cached value of its
// own.
class NiBlendTransformInterpolator : public NiBlendInterpolator {
  NiDeclareRTTI;

 public:
  NiBlendTransformInterpolator() = default;
  NiBlendTransformInterpolator(bool managerControlled, float weightThreshold, uint8_t arraySize)
      : NiBlendInterpolator(managerControlled, weightThreshold, arraySize) {}
  static NiObject* CreateObject();
  bool ProducesTransform() const override { return true; }
  bool AcceptsInterpolator(const NiInterpolator* interpolator) const override {
    return interpolator && interpolator->ProducesTransform();
  }
  bool UpdateTransform(float time, NiObjectNET* target, NiQuatTransform& value) override;
  // Copies the blend's members into another (the multi-target controller's
  // embedded blends are copied this way).
  void CopyInto(NiBlendTransformInterpolator* clone, NiCloningContext& context) {
    // CopyBlendMembers is protected, so owners outside this class family reach it through here.
    CopyBlendMembers(clone, context);
  }

  void LoadFromStream(NiStream& stream) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

// What differs between the blends of one plain value: the value, its
// invalid form, how it is read, written and described, and the class name.
struct NiBlendQuaternionTraits {
  using Value = NiQuaternion;
  static constexpr const char* CLASS_NAME = "NiBlendQuaternionInterpolator";
  static bool Produces(const NiInterpolator& i) { return i.ProducesQuaternion(); }
  static Value Invalid() { return NiInterpolator::INVALID_QUATERNION; }
  static void Load(NiStream& stream, Value& v) { NiLoadStreamValue(stream, v); }
  static void Save(NiStream& stream, const Value& v) { NiSaveStreamValue(stream, v); }
  static char* Describe(const Value& v);
};
struct NiBlendPoint3Traits {
  using Value = NiPoint3;
  static constexpr const char* CLASS_NAME = "NiBlendPoint3Interpolator";
  static bool Produces(const NiInterpolator& i) { return i.ProducesPoint3(); }
  static Value Invalid() { return NiInterpolator::INVALID_POINT3; }
  static void Load(NiStream& stream, Value& v) { NiLoadStreamValue(stream, v); }
  static void Save(NiStream& stream, const Value& v) { NiSaveStreamValue(stream, v); }
  static char* Describe(const Value& v);
};
struct NiBlendFloatTraits {
  using Value = float;
  static constexpr const char* CLASS_NAME = "NiBlendFloatInterpolator";
  static bool Produces(const NiInterpolator& i) { return i.ProducesFloat(); }
  static Value Invalid() { return NiInterpolator::INVALID_FLOAT; }
  // A float goes through the stream's own LoadValue, while the compound kinds use
  // NiLoadStreamValue.
  static void Load(NiStream& stream, Value& v) { stream.LoadValue(v); }
  static void Save(NiStream& stream, const Value& v) { stream.SaveValue(v); }
  static char* Describe(const Value& v);
};
struct NiBlendColorTraits {
  using Value = NiColorRGBA;
  static constexpr const char* CLASS_NAME = "NiBlendColorInterpolator";
  static bool Produces(const NiInterpolator& i) { return i.ProducesColor(); }
  static Value Invalid() { return NiInterpolator::INVALID_COLORA; }
  static void Load(NiStream& stream, Value& v) { NiLoadStreamValue(stream, v); }
  static void Save(NiStream& stream, const Value& v) { NiSaveStreamValue(stream, v); }
  static char* Describe(const Value& v);
};
struct NiBlendBoolTraits {
  using Value = uint8_t;  // 0, 1, or 2 for none
  static constexpr const char* CLASS_NAME = "NiBlendBoolInterpolator";
  static bool Produces(const NiInterpolator& i) { return i.ProducesBool(); }
  // The reason the value is held in a byte: a bool has no room for a third state.
  static Value Invalid() { return NiInterpolator::INVALID_BOOL; }
  static void Load(NiStream& stream, Value& v) { stream.LoadValue(v); }
  static void Save(NiStream& stream, const Value& v) { stream.SaveValue(v); }
  static char* Describe(const Value& v);
};

// The members and records the five plain-value blends share; each concrete
// class is its own record directly below NiBlendInterpolator and keeps its
// own update.
template <class Traits, class Derived>
class NiBlendValueInterpolator : public NiBlendInterpolator {
 public:
  using Value = typename Traits::Value;

  NiBlendValueInterpolator() = default;
  NiBlendValueInterpolator(bool managerControlled, float weightThreshold, uint8_t arraySize)
      : NiBlendInterpolator(managerControlled, weightThreshold, arraySize) {}

  const Value& GetValue() const { return m_kValue; }

  // The base record comes first and the value after it, the same order SaveToStream writes.
  // Changing one without the other shifts everything read afterwards.
  void LoadFromStream(NiStream& stream) override {
    NiBlendInterpolator::LoadFromStream(stream);
    Traits::Load(stream, m_kValue);
    // The flag is not in the file and is worked out from the value: a stored 1.5 gives 1, the
    // invalid form gives 0. This needs an invalid form that compares equal to itself.
    m_bValidValue = m_kValue == Traits::Invalid() ? 0 : 1;
  }
  void SaveToStream(NiStream& stream) override {
    NiBlendInterpolator::SaveToStream(stream);
    Traits::Save(stream, m_kValue);
  }
  bool AcceptsInterpolator(const NiInterpolator* interpolator) const override {
    return interpolator && Traits::Produces(*interpolator);
  }
  bool IsEqualTo(const NiObject* other) const override {
    // The base comparison has to stay on the left: the cast relies on it having accepted the other
    // object first.
    return NiBlendInterpolator::IsEqualTo(other) &&
           m_kValue == static_cast<const NiBlendValueInterpolator*>(other)->m_kValue;
  }
  NiObject* CreateClone(NiCloningContext& context) override {
    // Derived makes the clone the concrete class. A concrete class that gains members of its own
    // needs its own CreateClone, as just the shared ones are copied here.
    auto* clone = new Derived;
    CopyBlendMembers(clone, context);
    clone->m_kValue = m_kValue;
    clone->m_bValidValue = m_bValidValue;
    return clone;
  }
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    NiBlendInterpolator::AddDescriptionStrings(strings);
    strings->Add(NiMakeViewerHeader(Traits::CLASS_NAME));
    strings->Add(Traits::Describe(m_kValue));
  }

 protected:
  // The update of the kinds blended as a weighted mean: one entry passes its
  // value through, several are averaged by their normalised weights.
  template <class Update>
  bool UpdateByMean(float time, Value& value, Update update) {
    // Recorded before the early returns, so a failed update moves the last time as well.
    m_fLastTime = time;
    // With no entries, both the caller's value and the cached one are left untouched.
    if (m_ucInterpCount == 0) return false;
    if (m_ucInterpCount == 1) {
      const float t = SingleTime(time);
      // No time has been set yet. Unlike a failing interpolator below, this keeps the cached
      // value.
      if (t == -FLT_MAX) return false;
      // The callable takes an interpolator, a time and a value to fill, and answers whether it
      // succeeded. It writes straight into the cache, which is why a failure has to reset it.
      if (m_pkSingleInterpolator && update(m_pkSingleInterpolator, t, m_kValue)) {
        value = m_kValue;
        return true;
      }
      // Cache and caller both get the invalid form, so neither goes on using what an earlier
      // update left.
      m_kValue = value = Traits::Invalid();
      return false;
    }
    NormalizeWeights();
    // Cleared before the blend and set again after it succeeds, so a failure needs no clean-up of
    // the flag.
    m_bValidValue = 0;
    if (!BlendMean(time, m_kValue, update)) {
      m_kValue = value = Traits::Invalid();
      return false;
    }
    m_bValidValue = 1;
    value = m_kValue;
    return true;
  }
  // The starting value and the zero flag agree with each other, the same pairing LoadFromStream
  // produces.
  Value m_kValue = Traits::Invalid();
  uint8_t m_bValidValue = 0;
};

// Rotations need more than UpdateByMean's plain mean, since q and -q mean the same rotation and
// would cancel in a simple sum. Hence the separate update.
class NiBlendQuaternionInterpolator
    : public NiBlendValueInterpolator<NiBlendQuaternionTraits, NiBlendQuaternionInterpolator> {
  NiDeclareRTTI;

 public:
  using NiBlendValueInterpolator::NiBlendValueInterpolator;
  static NiObject* CreateObject();
  bool ProducesQuaternion() const override { return true; }
  bool UpdateQuaternion(float time, NiObjectNET* target, NiQuaternion& value) override;
};

class NiBlendPoint3Interpolator
    : public NiBlendValueInterpolator<NiBlendPoint3Traits, NiBlendPoint3Interpolator> {
  NiDeclareRTTI;

 public:
  using NiBlendValueInterpolator::NiBlendValueInterpolator;
  static NiObject* CreateObject();
  bool ProducesPoint3() const override { return true; }
  bool UpdatePoint3(float time, NiObjectNET* target, NiPoint3& value) override;
  // Reads a flag that loading derives from the value and that UpdateByMean sets when it averages
  // several entries.
  bool GetValidValue() const { return m_bValidValue != 0; }
};

class NiBlendFloatInterpolator
    : public NiBlendValueInterpolator<NiBlendFloatTraits, NiBlendFloatInterpolator> {
  NiDeclareRTTI;

 public:
  using NiBlendValueInterpolator::NiBlendValueInterpolator;
  static NiObject* CreateObject();
  bool ProducesFloat() const override { return true; }
  bool UpdateFloat(float time, NiObjectNET* target, float& value) override;
};

class NiBlendColorInterpolator
    : public NiBlendValueInterpolator<NiBlendColorTraits, NiBlendColorInterpolator> {
  NiDeclareRTTI;

 public:
  using NiBlendValueInterpolator::NiBlendValueInterpolator;
  static NiObject* CreateObject();
  bool ProducesColor() const override { return true; }
  bool UpdateColor(float time, NiObjectNET* target, NiColorRGBA& value) override;
  bool GetValidValue() const { return m_bValidValue != 0; }
};

class NiBlendBoolInterpolator
    : public NiBlendValueInterpolator<NiBlendBoolTraits, NiBlendBoolInterpolator> {
  NiDeclareRTTI;

 public:
  using NiBlendValueInterpolator::NiBlendValueInterpolator;
  static NiObject* CreateObject();
  bool ProducesBool() const override { return true; }
  // The caller's bool cannot hold the third state that m_kValue can, so the return value has to be
  // checked before the bool is used.
  bool UpdateBool(float time, NiObjectNET* target, bool& value) override;
};

// The stream loaders of the six blend classes.
void NiRegisterBlendInterpolatorLoaders();
