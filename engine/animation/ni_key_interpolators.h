/*
 * Evaluates one animated value per object, either from a key array or from a constant pose. The
 * template holds the value, the data pointer and the last key index, and takes its value type,
 * data class and content tag from a traits struct. Each concrete class adds its ProducesX flag and
 * an UpdateX override; four of them forward straight to UpdateValue, while the boolean ones
 * declare their own. Attaching data resets the key index and setting a pose drops the data, so
 * later calls work from whichever source was set last. The channel queries answer from that same
 * state.
 */
#pragma once
// Interpolators over one key array of one content: float, Point3, rotation,
// colour and boolean, and the boolean timeline that never misses a pulse
// between two updates. Without data the value member is a constant pose.
#include <cstdint>

#include "engine/animation/ni_interpolator.h"
#include "engine/animation/ni_key_data.h"

// What differs between the five: value type, data class, content, names.
struct NiFloatValueTraits {
  using Value = float;
  using Data = NiFloatData;
  static constexpr NiKeyContent CONTENT = NiKeyContent::FLOAT;
  // Text only: the value is held in m_kValue and the data in m_spData, whichever traits struct is
  // used.
  static constexpr const char* VALUE_NAME = "m_fFloatValue";
  static constexpr const char* DATA_NAME = "m_spFloatData";
};
struct NiPoint3ValueTraits {
  using Value = NiPoint3;
  using Data = NiPosData;
  static constexpr NiKeyContent CONTENT = NiKeyContent::POS;
  static constexpr const char* VALUE_NAME = "m_kPoint3Value";
  static constexpr const char* DATA_NAME = "m_spPoint3Data";
};
struct NiQuaternionValueTraits {
  using Value = NiQuaternion;
  using Data = NiRotData;
  static constexpr NiKeyContent CONTENT = NiKeyContent::ROT;
  static constexpr const char* VALUE_NAME = "m_kQuaternionValue";
  static constexpr const char* DATA_NAME = "m_spQuaternionData";
};
struct NiColorValueTraits {
  using Value = NiColorRGBA;
  using Data = NiColorData;
  static constexpr NiKeyContent CONTENT = NiKeyContent::COLOR;
  static constexpr const char* VALUE_NAME = "m_kColorValue";
  static constexpr const char* DATA_NAME = "m_spColorData";
};
struct NiBoolValueTraits {
  using Value = uint8_t;  // 0, 1, or 2 for none
  using Data = NiBoolData;
  static constexpr NiKeyContent CONTENT = NiKeyContent::BOOL;
  static constexpr const char* VALUE_NAME = "m_bBoolValue";
  static constexpr const char* DATA_NAME = "m_spBoolData";
};

// The members and operations the five share; each concrete class is its
// own record directly below NiKeyBasedInterpolator.
template <class Traits>
class NiSingleKeyInterpolator : public NiKeyBasedInterpolator {
 public:
  using Value = typename Traits::Value;
  using Data = typename Traits::Data;

  static Value InvalidValue();
  // Written with == and a negation, so a value type needs no operator!= of its own.
  static bool IsValid(const Value& value) { return !(value == InvalidValue()); }

  const Value& GetPoseValue() const { return m_kValue; }
  Data* GetData() const { return m_spData; }
  // The index must go back to 0 with the new array: it was a position in the old one and could lie
  // past the end of a shorter array. The pose value is left as it was.
  void SetData(Data* data) {
    m_spData = data;
    m_uiLastIdx = 0;
  }
  // The data is released here because UpdateValue lets keys replace the value; with keys still
  // attached the pose would not last. The index can stay stale, since SetData resets it before new
  // keys are used.
  void SetPoseValue(const Value& value) {
    m_spData = nullptr;
    m_kValue = value;
  }

  uint16_t GetChannelCount() const override { return 1; }
  // There is a single channel, so the channel number is ignored here and in the queries below.
  // Without data they answer with neutral values: 0 keys, type NONE, a null array and key size 0.
  uint32_t GetChannelKeyCount(uint16_t) const override {
    return m_spData ? m_spData->GetNumKeys() : 0;
  }
  NiKeyType GetChannelKeyType(uint16_t) const override {
    return m_spData ? m_spData->GetType() : NiKeyType::NONE;
  }
  NiKeyContent GetChannelKeyContent(uint16_t) const override { return Traits::CONTENT; }
  // The array is typed by the base NiKey, while the real key layout depends on content and key
  // type. Step through it with GetChannelKeySize, not with plain pointer arithmetic.
  NiKey* GetChannelKeys(uint16_t) const override {
    return m_spData ? m_spData->GetKeys() : nullptr;
  }
  uint8_t GetChannelKeySize(uint16_t) const override {
    return m_spData ? m_spData->GetKeySize() : 0;
  }
  // Attached data makes this false, even if its keys all hold one value. Without data the pose
  // decides: a boolean pose of 1 is constant, while 2 (none) is not.
  bool IsChannelConstant(uint16_t) const override { return !m_spData && IsValid(m_kValue); }

  void FoldConstantKeys() override;
  // Changes the data object in place, so another interpolator holding the same data sees the added
  // keys too. A constant pose has nothing to extend and stays as it is.
  void EnsureKeysAtRangeEnds(float start, float end) override {
    if (m_spData) m_spData->EnsureKeysAtStartAndEnd(start, end);
  }
  NiInterpolator* CloneForTimeRange(float start, float end) override;

  void LoadFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;

 protected:
  NiSingleKeyInterpolator() = default;
  // m_kValue stays invalid here, so there is no pose to fall back on until an update has produced
  // a value.
  explicit NiSingleKeyInterpolator(Data* data) : m_spData(data) {}
  explicit NiSingleKeyInterpolator(const Value& value) : m_kValue(value) {}
  // The update contract: the cached value for the same time, else the keys
  // (when there are any) replace it; true when it is valid.
  bool UpdateValue(float time, Value& out);
  // The clone shares the data object instead of getting its own keys. Because both then point at
  // the same array, the key index can be carried over as it is.
  void CopyInto(NiSingleKeyInterpolator& clone) const {
    clone.m_kValue = m_kValue;
    clone.m_spData = m_spData;
    clone.m_uiLastIdx = m_uiLastIdx;
  }
  void Describe(NiViewerStringsArray* strings, const char* className) const;

  Value m_kValue = InvalidValue();
  NiPointer<Data> m_spData;
  uint32_t m_uiLastIdx = 0;
};

class NiFloatInterpolator : public NiSingleKeyInterpolator<NiFloatValueTraits> {
  NiDeclareRTTI;

 public:
  NiFloatInterpolator() = default;
  explicit NiFloatInterpolator(NiFloatData* data) : NiSingleKeyInterpolator(data) {}
  explicit NiFloatInterpolator(float value) : NiSingleKeyInterpolator(value) {}
  static NiObject* CreateObject();
  bool ProducesFloat() const override { return true; }
  bool UpdateFloat(float time, NiObjectNET*, float& value) override {
    return UpdateValue(time, value);
  }
  void SetConstantValue(float value) { SetPoseValue(value); }
  void ReplaceKeys(NiKey* keys, uint32_t count, NiKeyType type);
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiFloatInterpolator");
  }
};

class NiPoint3Interpolator : public NiSingleKeyInterpolator<NiPoint3ValueTraits> {
  NiDeclareRTTI;

 public:
  NiPoint3Interpolator() = default;
  explicit NiPoint3Interpolator(NiPosData* data) : NiSingleKeyInterpolator(data) {}
  explicit NiPoint3Interpolator(const NiPoint3& value) : NiSingleKeyInterpolator(value) {}
  static NiObject* CreateObject();
  bool ProducesPoint3() const override { return true; }
  bool UpdatePoint3(float time, NiObjectNET*, NiPoint3& value) override {
    return UpdateValue(time, value);
  }
  void SetConstantValue(const NiPoint3& value) { SetPoseValue(value); }
  void ReplaceKeys(NiKey* keys, uint32_t count, NiKeyType type);
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiPoint3Interpolator");
  }
};

// Has no SetConstantValue, unlike its siblings; a constant rotation is set through SetPoseValue.
class NiQuaternionInterpolator : public NiSingleKeyInterpolator<NiQuaternionValueTraits> {
  NiDeclareRTTI;

 public:
  NiQuaternionInterpolator() = default;
  explicit NiQuaternionInterpolator(NiRotData* data) : NiSingleKeyInterpolator(data) {}
  explicit NiQuaternionInterpolator(const NiQuaternion& value) : NiSingleKeyInterpolator(value) {}
  static NiObject* CreateObject();
  bool ProducesQuaternion() const override { return true; }
  bool UpdateQuaternion(float time, NiObjectNET*, NiQuaternion& value) override {
    return UpdateValue(time, value);
  }
  // Euler keys span their axes' key times.
  void GetKeyTimeRange(float& begin, float& end) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiQuaternionInterpolator");
  }
};

class NiColorInterpolator : public NiSingleKeyInterpolator<NiColorValueTraits> {
  NiDeclareRTTI;

 public:
  NiColorInterpolator() = default;
  explicit NiColorInterpolator(NiColorData* data) : NiSingleKeyInterpolator(data) {}
  explicit NiColorInterpolator(const NiColorRGBA& value) : NiSingleKeyInterpolator(value) {}
  static NiObject* CreateObject();
  bool ProducesColor() const override { return true; }
  bool UpdateColor(float time, NiObjectNET*, NiColorRGBA& value) override {
    return UpdateValue(time, value);
  }
  void SetConstantValue(const NiColorRGBA& value) { SetPoseValue(value); }
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiColorInterpolator");
  }
};

// UpdateValue needs a uint8_t reference and the caller passes a bool, so UpdateBool cannot simply
// forward as the other classes do.
class NiBoolInterpolator : public NiSingleKeyInterpolator<NiBoolValueTraits> {
  NiDeclareRTTI;

 public:
  NiBoolInterpolator() = default;
  explicit NiBoolInterpolator(NiBoolData* data) : NiSingleKeyInterpolator(data) {}
  explicit NiBoolInterpolator(bool value) : NiSingleKeyInterpolator(uint8_t(value ? 1 : 0)) {}
  static NiObject* CreateObject();
  bool ProducesBool() const override { return true; }
  // No value: false, with out false.
  bool UpdateBool(float time, NiObjectNET*, bool& value) override;
  void SetConstantValue(bool value) { SetPoseValue(value ? 1 : 0); }
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiBoolInterpolator");
  }
};

// Remembers a key index and value from the previous update beside the base class's own index.
// CopyInto works on the template base and does not reach these two, so a clone begins with both at
// 0.
class NiBoolTimelineInterpolator : public NiBoolInterpolator {
  NiDeclareRTTI;

 public:
  NiBoolTimelineInterpolator() = default;
  explicit NiBoolTimelineInterpolator(NiBoolData* data) : NiBoolInterpolator(data) {}
  static NiObject* CreateObject();
  bool UpdateBool(float time, NiObjectNET*, bool& value) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Not streamed, cloned or compared.
  uint32_t m_uiPreviousIdx = 0;
  uint8_t m_ucPreviousValue = 0;
};

// The stream loaders of the value interpolators.
void NiRegisterKeyInterpolatorLoaders();
