#pragma once
// Controllers that hold no keys: they take values from interpolators in
// numbered slots and only know how to read and write their target. A
// sequence can swap a slot's interpolator for a blend and mark the
// controller manager-controlled; the controller keeps writing the result.
#include <cstdint>

#include "engine/animation/ni_blend_interpolator.h"
#include "engine/animation/ni_interpolator.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_time_controller.h"

class NiExtraData;

class NiInterpController : public NiTimeController {
  NiDeclareRTTI;

 public:
  static constexpr uint16_t INVALID_INDEX = 0xFFFF;

  virtual uint16_t GetInterpolatorCount() const = 0;
  virtual const char* GetInterpolatorID(uint16_t index) const = 0;
  virtual uint16_t GetInterpolatorIndex(const char* id) const = 0;
  virtual NiInterpolator* GetInterpolator(uint16_t index) const = 0;
  virtual void SetInterpolator(NiInterpolator* interpolator, uint16_t index) = 0;
  // Low and high key times from the interpolators; kept while a manager
  // drives the controller.
  virtual void RecomputeKeyTimeRange();
  // Tells controllers of one class on one object apart (null for most).
  virtual const char* GetControllerID() const { return nullptr; }
  virtual NiInterpolator* MakePoseInterpolator(uint16_t index) = 0;
  virtual void CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t index) = 0;
  virtual NiBlendInterpolator* MakeBlendInterpolator(uint16_t index, bool managerControlled,
                                                     bool accumulate, float weightThreshold,
                                                     uint8_t arraySize) = 0;
  virtual void EnsureKeysAtRangeEnds(float start, float end) = 0;
  virtual bool AcceptsInterpolator(const NiInterpolator* interpolator, uint16_t index) const = 0;

  bool GetManagerControlled() const { return (m_uFlags & MANAGER_CONTROLLED_MASK) != 0; }
  void SetManagerControlled(bool on) { SetFlag(MANAGER_CONTROLLED_MASK, on); }

  void LoadFromStream(NiStream& stream) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  NiInterpController() { SetManagerControlled(false); }
};

class NiSingleInterpController : public NiInterpController {
  NiDeclareRTTI;

 public:
  uint16_t GetInterpolatorCount() const override { return 1; }
  const char* GetInterpolatorID(uint16_t) const override { return nullptr; }
  uint16_t GetInterpolatorIndex(const char*) const override { return 0; }
  NiInterpolator* GetInterpolator(uint16_t = 0) const override { return m_spInterpolator; }
  void SetInterpolator(NiInterpolator* interpolator, uint16_t = 0) override {
    m_spInterpolator = interpolator;
  }
  void RecomputeKeyTimeRange() override;
  void EnsureKeysAtRangeEnds(float start, float end) override {
    if (m_spInterpolator) m_spInterpolator->EnsureKeysAtRangeEnds(start, end);
  }
  virtual bool AcceptsTarget(const NiObjectNET* target) const = 0;
  bool TargetIsRequiredType() const override { return AcceptsTarget(m_pkTarget); }

  void LoadFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

 protected:
  NiSingleInterpController() = default;
  // The frame every update shares: false when there is nothing to do;
  // otherwise the time to ask the interpolator for.
  bool PrepareUpdate(float time, float& interpolatorTime);
  void CopyMembers(NiSingleInterpController* clone, NiCloningContext& context);
  // Files before interpolators name a key-data object instead; the link
  // step wraps it (or nothing, when the link is empty or of another class)
  // in a new interpolator and folds its constant keys.
  using OldDataWrapper = NiInterpolator* (*)(NiObject* data);
  static bool HasOldDataLink(const NiStream& stream);
  void LinkOldData(NiStream& stream, OldDataWrapper wrap);

  NiPointer<NiInterpolator> m_spInterpolator;
};

// What differs between the controllers of one plain value: the value, its
// pose and blend interpolators, the getter the concrete class answers and
// the class name.
template <class Derived>
struct NiBoolInterpControllerTraits {
  using Value = bool;
  using Pose = NiBoolInterpolator;
  using Blend = NiBlendBoolInterpolator;
  static constexpr const char* CLASS_NAME = "NiBoolInterpController";
  static bool Produces(const NiInterpolator& i) { return i.ProducesBool(); }
  static void Get(const Derived& c, Value& v) { c.GetTargetBoolValue(v); }
};
template <class Derived>
struct NiFloatInterpControllerTraits {
  using Value = float;
  using Pose = NiFloatInterpolator;
  using Blend = NiBlendFloatInterpolator;
  static constexpr const char* CLASS_NAME = "NiFloatInterpController";
  static bool Produces(const NiInterpolator& i) { return i.ProducesFloat(); }
  static void Get(const Derived& c, Value& v) { c.GetTargetFloatValue(v); }
};
template <class Derived>
struct NiPoint3InterpControllerTraits {
  using Value = NiPoint3;
  using Pose = NiPoint3Interpolator;
  using Blend = NiBlendPoint3Interpolator;
  static constexpr const char* CLASS_NAME = "NiPoint3InterpController";
  static bool Produces(const NiInterpolator& i) { return i.ProducesPoint3(); }
  static void Get(const Derived& c, Value& v) { c.GetTargetPoint3Value(v); }
};

// The operations the plain-value controller bases share; each base is its
// own record directly below NiSingleInterpController.
template <template <class> class TraitsOf, class Derived>
class NiValueInterpController : public NiSingleInterpController {
  using Traits = TraitsOf<Derived>;

 public:
  bool AcceptsInterpolator(const NiInterpolator* interpolator, uint16_t) const override {
    return interpolator && Traits::Produces(*interpolator);
  }
  NiInterpolator* MakePoseInterpolator(uint16_t) override {
    typename Traits::Value value{};
    Traits::Get(static_cast<const Derived&>(*this), value);
    return new typename Traits::Pose(value);
  }
  void CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t) override {
    auto* pose = NiDynamicCast<typename Traits::Pose>(interpolator);
    if (!pose) return;
    typename Traits::Value value{};
    Traits::Get(static_cast<const Derived&>(*this), value);
    pose->SetConstantValue(value);
  }
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t, bool managerControlled, bool,
                                             float weightThreshold, uint8_t arraySize) override {
    return new typename Traits::Blend(managerControlled, weightThreshold, arraySize);
  }
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    NiSingleInterpController::AddDescriptionStrings(strings);
    strings->Add(NiMakeViewerHeader(Traits::CLASS_NAME));
  }

 protected:
  NiValueInterpController() = default;
};

class NiBoolInterpController
    : public NiValueInterpController<NiBoolInterpControllerTraits, NiBoolInterpController> {
  NiDeclareRTTI;

 public:
  virtual void GetTargetBoolValue(bool& value) const = 0;

 protected:
  NiBoolInterpController() = default;
};

class NiFloatInterpController
    : public NiValueInterpController<NiFloatInterpControllerTraits, NiFloatInterpController> {
  NiDeclareRTTI;

 public:
  virtual void GetTargetFloatValue(float& value) const = 0;

 protected:
  NiFloatInterpController() = default;
};

class NiPoint3InterpController
    : public NiValueInterpController<NiPoint3InterpControllerTraits, NiPoint3InterpController> {
  NiDeclareRTTI;

 public:
  virtual void GetTargetPoint3Value(NiPoint3& value) const = 0;

 protected:
  NiPoint3InterpController() = default;
};

class NiExtraDataController : public NiSingleInterpController {
  NiDeclareRTTI;

 public:
  ~NiExtraDataController() override;

  const NiFixedString& GetExtraDataName() const { return m_kExtraDataName; }
  void SetExtraDataName(const NiFixedString& name) { m_kExtraDataName = name; }
  NiExtraData* GetExtraData() const { return m_spExtraData; }
  const char* GetControllerID() const override { return m_kExtraDataName.c_str(); }
  bool AcceptsTarget(const NiObjectNET* target) const override;
  void SetTarget(NiObjectNET* target) override;
  void FindExtraData();

  void LoadFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

 protected:
  NiExtraDataController() = default;
  void CopyMembers(NiExtraDataController* clone, NiCloningContext& context);

  NiFixedString m_kExtraDataName;
  NiPointer<NiExtraData> m_spExtraData;
};
