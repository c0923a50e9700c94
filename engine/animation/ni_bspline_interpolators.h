/*
 * Turns a time into an animated value by way of spline channels held in a shared data object. The
 * base class keeps the data, the basis and the time range, and asks its derived classes by channel
 * index for the handle, the dimension and the compact range. Each value class answers for its own
 * channels and keeps a stored value next to its handles. The compact classes are stamped out by
 * one macro on top of the value classes; they add a pair of floats per channel and report 16-bit
 * storage. A handle and the data it refers to belong together, so replacing one without the other
 * breaks the lookup.
 */
#pragma once
// Interpolators whose values come from B-spline channels rather than key
// arrays: float, Point3, colour and transform, each also in a compact form
// whose control points are 16-bit values with an offset and half range per
// channel. A channel handle of INVALID_HANDLE means no channel: the stored
// value (the pose) stays.
#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "engine/animation/ni_bspline_data.h"
#include "engine/animation/ni_interpolator.h"

class NiBSplineInterpolator : public NiInterpolator {
  NiDeclareRTTI;

 public:
  // This is the largest 16-bit value although handles are stored in 32 bits. Tests for a missing
  // channel must compare with this constant; a handle with all 32 bits set would not be equal to
  // it.
  static constexpr uint32_t INVALID_HANDLE = 65535;

  // Channel indexes run from 0 to this count minus one. A class that overrides the count must also
  // answer the per-channel queries for each index below it, as the transform class does with 3.
  virtual uint16_t GetChannelCount() const { return 1; }
  virtual uint32_t GetControlPointCount(uint16_t channel) const;
  // The number of components in one control point. Answering 0 for an index the class does not
  // have makes GetAllocatedSize come out as 0 for it too.
  virtual uint32_t GetDimension(uint16_t channel) const = 0;
  // Each existing channel is a cubic curve. An index at or past the channel count gives 0, which
  // no real channel reports here.
  virtual uint32_t GetDegree(uint16_t channel) const { return channel < GetChannelCount() ? 3 : 0; }
  virtual bool GetChannelPosed(uint16_t channel) const = 0;
  // Decides the width of a stored component: 2 bytes when true, 4 when false. The compact classes
  // override it together with GetCompactRange, and the two must agree.
  virtual bool UsesCompactControlPoints() const { return false; }
  // The size in bytes is control points times components times bytes per component. A Point3
  // channel with 10 control points takes 10 * 3 * 4 = 120 bytes as floats and 10 * 3 * 2 = 60 in
  // compact form.
  virtual uint32_t GetAllocatedSize(uint16_t channel) const {
    return GetControlPointCount(channel) * GetDimension(channel) *
           (UsesCompactControlPoints() ? 2 : 4);
  }
  virtual uint32_t GetControlHandle(uint16_t channel) const = 0;
  virtual void SetControlHandle(uint32_t handle, uint16_t channel) = 0;

  // Both getters hand out plain pointers while the members keep the references, so a caller that
  // stores the result beyond this object's life needs its own NiPointer. Either can be null after
  // default construction.
  NiBSplineData* GetData() const { return m_spData; }
  NiBSplineBasisData* GetBasisData() const { return m_spBasisData; }
  // The two times are stored as given, with no check of their order. The constructors take no
  // range, so code that builds an interpolator by hand has to call this as well.
  void SetTimeRange(float start, float end) {
    m_fStartTime = start;
    m_fEndTime = end;
  }
  float GetStartTime() const { return m_fStartTime; }
  float GetEndTime() const { return m_fEndTime; }

  // The key-editing hooks have nothing to work on, because the curve is defined by control points
  // in the data object and not by keys of this interpolator.
  void FoldConstantKeys() override {}
  void EnsureKeysAtRangeEnds(float, float) override {}
  // Null means that no trimmed copy was made, so callers must test the result before using it.
  NiInterpolator* CloneForTimeRange(float, float) override { return nullptr; }
  void GetKeyTimeRange(float& begin, float& end) const override;

  void LoadFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  NiBSplineInterpolator() = default;
  NiBSplineInterpolator(NiBSplineData* data, NiBSplineBasisData* basis)
      : m_spData(data), m_spBasisData(basis) {}
  void CopyBSplineMembers(NiBSplineInterpolator* clone, NiCloningContext& context);
  // The curve parameter of a time; times before the start clamp to it.
  float ParameterOf(float time) const;
  // The channel's value at t; false (out untouched) without a channel.
  virtual bool GetCompactRange(uint16_t, float&, float&) const { return false; }
  bool EvaluateChannel(uint16_t channel, float t, float* out) const;

  // The default range is inverted, with the start at the largest float and the end at the lowest.
  // No finite time lies inside it, which keeps an unset range distinct from a real one such as 0
  // to 0.
  float m_fStartTime = FLT_MAX;
  float m_fEndTime = -FLT_MAX;
  NiPointer<NiBSplineData> m_spData;
  NiPointer<NiBSplineBasisData> m_spBasisData;
};

class NiBSplineFloatInterpolator : public NiBSplineInterpolator {
  NiDeclareRTTI;

 public:
  NiBSplineFloatInterpolator() = default;
  NiBSplineFloatInterpolator(NiBSplineData* data, uint32_t handle, NiBSplineBasisData* basis)
      : NiBSplineInterpolator(data, basis), m_kFloatCPHandle(handle) {}
  static NiObject* CreateObject();
  bool ProducesFloat() const override { return true; }
  bool UpdateFloat(float time, NiObjectNET* target, float& value) override;
  // A control point is a single float. Any other channel has dimension 0 and therefore no storage.
  uint32_t GetDimension(uint16_t channel) const override { return channel == 0 ? 1 : 0; }
  bool GetChannelPosed(uint16_t channel) const override;
  // Other indexes answer as a missing channel and not as an error, so generic code can ask for any
  // index without checking the class first.
  uint32_t GetControlHandle(uint16_t channel) const override {
    return channel == 0 ? m_kFloatCPHandle : INVALID_HANDLE;
  }
  // A handle for any index but 0 is dropped without notice, and there is no return value to tell
  // the caller.
  void SetControlHandle(uint32_t handle, uint16_t channel) override {
    if (channel == 0) m_kFloatCPHandle = handle;
  }
  float GetValue() const { return m_fFloatValue; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  void CopyFloatMembers(NiBSplineFloatInterpolator* clone, NiCloningContext& context);
  // Starts as the invalid marker, so a fresh interpolator has neither a pose nor, with the handle
  // below, a channel.
  float m_fFloatValue = INVALID_FLOAT;
  uint32_t m_kFloatCPHandle = INVALID_HANDLE;
};

class NiBSplinePoint3Interpolator : public NiBSplineInterpolator {
  NiDeclareRTTI;

 public:
  NiBSplinePoint3Interpolator() = default;
  NiBSplinePoint3Interpolator(NiBSplineData* data, uint32_t handle, NiBSplineBasisData* basis)
      : NiBSplineInterpolator(data, basis), m_kPoint3CPHandle(handle) {}
  static NiObject* CreateObject();
  bool ProducesPoint3() const override { return true; }
  bool UpdatePoint3(float time, NiObjectNET* target, NiPoint3& value) override;
  // Three components per control point, so one point takes 12 bytes as floats and 6 in compact
  // form.
  uint32_t GetDimension(uint16_t channel) const override { return channel == 0 ? 3 : 0; }
  bool GetChannelPosed(uint16_t channel) const override;
  uint32_t GetControlHandle(uint16_t channel) const override {
    return channel == 0 ? m_kPoint3CPHandle : INVALID_HANDLE;
  }
  void SetControlHandle(uint32_t handle, uint16_t channel) override {
    if (channel == 0) m_kPoint3CPHandle = handle;
  }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  void CopyPoint3Members(NiBSplinePoint3Interpolator* clone, NiCloningContext& context);
  // As in the float class, the invalid marker stands for a pose that has not been given yet.
  NiPoint3 m_kPoint3Value = INVALID_POINT3;
  uint32_t m_kPoint3CPHandle = INVALID_HANDLE;
};

class NiBSplineColorInterpolator : public NiBSplineInterpolator {
  NiDeclareRTTI;

 public:
  NiBSplineColorInterpolator() = default;
  NiBSplineColorInterpolator(NiBSplineData* data, uint32_t handle, NiBSplineBasisData* basis)
      : NiBSplineInterpolator(data, basis), m_kColorACPHandle(handle) {}
  static NiObject* CreateObject();
  bool ProducesColor() const override { return true; }
  bool UpdateColor(float time, NiObjectNET* target, NiColorRGBA& value) override;
  // Alpha is a fourth component on the same curve as the colour, so one handle covers all four and
  // they share their control point count.
  uint32_t GetDimension(uint16_t channel) const override { return channel == 0 ? 4 : 0; }
  bool GetChannelPosed(uint16_t channel) const override;
  uint32_t GetControlHandle(uint16_t channel) const override {
    return channel == 0 ? m_kColorACPHandle : INVALID_HANDLE;
  }
  void SetControlHandle(uint32_t handle, uint16_t channel) override {
    if (channel == 0) m_kColorACPHandle = handle;
  }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  void CopyColorMembers(NiBSplineColorInterpolator* clone, NiCloningContext& context);
  // Starts as plain zeros and not as an invalid marker, unlike the float and Point3 classes.
  NiColorRGBA m_kColorAValue{0, 0, 0, 0};
  uint32_t m_kColorACPHandle = INVALID_HANDLE;
};

class NiBSplineTransformInterpolator : public NiBSplineInterpolator {
  NiDeclareRTTI;

 public:
  // These numbers are the channel indexes for the handles and also select the pair in a compact
  // range array: ROTATION is 1, so its offset sits at element 2 and its half range at element 3.
  // Changing them would mismatch the two.
  enum : uint16_t { POSITION = 0, ROTATION = 1, SCALE = 2 };
  NiBSplineTransformInterpolator() = default;
  // The handles come in channel order: translation, rotation, scale. Each part is independent, so
  // passing INVALID_HANDLE for one leaves that part at the pose while the others are animated.
  NiBSplineTransformInterpolator(NiBSplineData* data, uint32_t translation, uint32_t rotation,
                                 uint32_t scale, NiBSplineBasisData* basis)
      : NiBSplineInterpolator(data, basis),
        m_kTransCPHandle(translation),
        m_kRotCPHandle(rotation),
        m_kScaleCPHandle(scale) {}
  static NiObject* CreateObject();
  bool ProducesTransform() const override { return true; }
  bool UpdateTransform(float time, NiObjectNET* target, NiQuatTransform& value) override;
  // Has to equal the channel number given to the macro for the compact transform class; with a
  // smaller number there, GetCompactRange would refuse the upper channels.
  uint16_t GetChannelCount() const override { return 3; }
  uint32_t GetDimension(uint16_t channel) const override;
  bool GetChannelPosed(uint16_t channel) const override;
  uint32_t GetControlHandle(uint16_t channel) const override;
  void SetControlHandle(uint32_t handle, uint16_t channel) override;
  const NiQuatTransform& GetPose() const { return m_kTransformValue; }
  // Replaces the stored transform and leaves the three handles alone, so parts that have a channel
  // are still driven by it.
  void SetPose(const NiQuatTransform& pose) { m_kTransformValue = pose; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  void CopyTransformMembers(NiBSplineTransformInterpolator* clone, NiCloningContext& context);
  NiQuatTransform m_kTransformValue;
  // With all three at INVALID_HANDLE a default-built transform interpolator has no curves and can
  // offer nothing but its pose.
  uint32_t m_kTransCPHandle = INVALID_HANDLE;
  uint32_t m_kRotCPHandle = INVALID_HANDLE;
  uint32_t m_kScaleCPHandle = INVALID_HANDLE;
};

// The compact forms: one offset and half range per channel, +FLT_MAX until set.
template <size_t N>
constexpr std::array<float, N> NiBSplineUnsetRanges() {
  // The braces matter: before C++20 a constexpr function may not declare a variable without
  // initialising it, even if the loop fills each element right after.
  std::array<float, N> a{};
  for (float& f : a) f = FLT_MAX;
  return a;
}
// Writes one compact class. Inheriting the parent's constructors means the same arguments build
// both forms, but those constructors do not touch m_afRange, so the ranges stay unset until
// SetOffsetAndHalfRange or a load supplies them. Pairs lie side by side: channel 2 uses elements 4
// and 5 of the six in the transform class. A channel past the end is ignored on writing and
// reported as false on reading.
#define NI_BSPLINE_COMPACT_CLASS(Class, Parent, Channels)                                    \
  class Class : public Parent {                                                              \
    NiDeclareRTTI;                                                                           \
                                                                                             \
   public:                                                                                   \
    using Parent::Parent;                                                                    \
    static NiObject* CreateObject();                                                         \
    bool UsesCompactControlPoints() const override { return true; }                          \
    void SetOffsetAndHalfRange(uint16_t channel, float offset, float halfRange) {            \
      if (channel < Channels) {                                                              \
        m_afRange[channel * 2] = offset;                                                     \
        m_afRange[channel * 2 + 1] = halfRange;                                              \
      }                                                                                      \
    }                                                                                        \
    NiObject* CreateClone(NiCloningContext& context) override;                               \
    void LoadFromStream(NiStream& stream) override;                                          \
    void SaveToStream(NiStream& stream) override;                                            \
    bool IsEqualTo(const NiObject* other) const override;                                    \
    void AddDescriptionStrings(NiViewerStringsArray* strings) const override;                \
                                                                                             \
   protected:                                                                                \
    bool GetCompactRange(uint16_t channel, float& offset, float& halfRange) const override { \
      if (channel >= Channels) return false;                                                 \
      offset = m_afRange[channel * 2];                                                       \
      halfRange = m_afRange[channel * 2 + 1];                                                \
      return true;                                                                           \
    }                                                                                        \
    std::array<float, Channels* 2> m_afRange = NiBSplineUnsetRanges<Channels * 2>();         \
  };
// The last argument must match the parent's GetChannelCount: one for the single-value classes and
// three for the transform. The macro body already ends in a semicolon.
NI_BSPLINE_COMPACT_CLASS(NiBSplineCompFloatInterpolator, NiBSplineFloatInterpolator, 1)
NI_BSPLINE_COMPACT_CLASS(NiBSplineCompPoint3Interpolator, NiBSplinePoint3Interpolator, 1)
NI_BSPLINE_COMPACT_CLASS(NiBSplineCompColorInterpolator, NiBSplineColorInterpolator, 1)
NI_BSPLINE_COMPACT_CLASS(NiBSplineCompTransformInterpolator, NiBSplineTransformInterpolator, 3)
#undef NI_BSPLINE_COMPACT_CLASS

// The stream loaders of the B-spline data, basis and the eight interpolators.
void NiRegisterBSplineLoaders();
