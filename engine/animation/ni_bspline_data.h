#pragma once
// Uniform cubic B-spline channels: the control points of many channels in
// one float array and one array of compact 16-bit values, and the basis
// that weighs four of them for a parameter, keeping its last answer so that
// every channel evaluated at one parameter pays for the basis once.
#include <cstdint>
#include <vector>

#include "engine/core/ni_object.h"

// offset + halfRange * s / 32767 for each compact value.
void NiDecompressCompactFloats(const int16_t* compact, uint32_t count, float offset,
                               float halfRange, float* out);

class NiBSplineBasisData : public NiObject {
  NiDeclareRTTI;

 public:
  NiBSplineBasisData() = default;
  explicit NiBSplineBasisData(uint32_t controlPoints) : m_uiNumControlPoints(controlPoints) {}
  static NiObject* CreateObject();

  uint32_t GetNumControlPoints() const { return m_uiNumControlPoints; }
  void SetNumControlPoints(uint32_t n) { m_uiNumControlPoints = n; }
  // The first and last control point that count at normalised parameter t;
  // their four weights are GetValue(0..3). Repeating the last parameter
  // returns the cached answer.
  void ComputeBasis(float t, int32_t& first, int32_t& last);
  float GetValue(int i) const { return m_afValues[i & 3]; }
  float GetLastParameter() const { return m_fLastTime; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint32_t m_uiNumControlPoints = 0;
  float m_afValues[4] = {0, 0, 0, 0};
  float m_fLastTime = -1.0f;
  int32_t m_iMin = 0;
  int32_t m_iMax = 3;
};

class NiBSplineData : public NiObject {
  NiDeclareRTTI;

 public:
  NiBSplineData() = default;
  static NiObject* CreateObject();

  uint32_t GetControlPointCount() const { return uint32_t(m_afControlPoints.size()); }
  uint32_t GetCompactControlPointCount() const { return uint32_t(m_asCompactControlPoints.size()); }
  const float* GetControlPoints() const { return m_afControlPoints.data(); }
  const int16_t* GetCompactControlPoints() const { return m_asCompactControlPoints.data(); }
  // Appends a channel's values; its handle is the index of its first value.
  uint32_t InsertControlPoints(const float* values, uint32_t count);
  uint32_t InsertCompactControlPoints(const int16_t* values, uint32_t count);

  // out[0..d) at t for the channel at `handle`. False, out untouched, when
  // the basis is not a cubic one or the channel lies outside the array.
  bool Evaluate(float t, float* out, uint32_t dimension, NiBSplineBasisData* basis,
                uint32_t handle) const;
  bool EvaluateCompact(float t, float* out, uint32_t dimension, NiBSplineBasisData* basis,
                       uint32_t handle, float offset, float halfRange) const;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  std::vector<float> m_afControlPoints;
  std::vector<int16_t> m_asCompactControlPoints;
};
