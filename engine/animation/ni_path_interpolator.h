#pragma once
// Motion along a curve of Point3 keys, paced by percentage keys that address
// either the path keys' own times or, at constant speed, the fraction of the
// arc length; optionally with a rotation that follows the path, flipped and
// banked into curves. NiPathCurve holds what the interpolator and the older
// path controller share.
#include <cstdint>
#include <vector>

#include "engine/animation/ni_interpolator.h"
#include "engine/animation/ni_key_data.h"
#include "engine/core/ni_matrix3.h"

class NiPathCurve {
 public:
  enum : uint16_t {
    PATH_TABLE_STALE = 0x01,
    PATH_NO_WRAP = 0x02,
    PATH_CURVE_FRAME = 0x04,
    PATH_BANK = 0x08,
    PATH_CONSTANT_SPEED = 0x10,
    PATH_FOLLOW = 0x20,
    PATH_FLIP = 0x40,
    PATH_ALL_BITS = 0x7F,
  };

  // A place on the path: segment from key i to key j, parameter u.
  struct Segment {
    uint32_t i = 0, j = 0;
    float u = 0.0f;
  };

  uint32_t GetPathKeyCount() const { return m_spPathData ? m_spPathData->GetNumKeys() : 0; }
  // Whether an update has both key arrays to work from.
  bool HasKeys() const;
  // The percentage at a time, through the percentage hint.
  float Percentage(float time);
  Segment FindSegment(float percentage);
  Segment FindSegmentByArcLength(float percentage);
  // Both searches, by the constant-speed bit.
  Segment FindSegmentFor(float percentage);
  NiPoint3 SegmentPosition(const Segment& s) const;
  float SegmentSpeed(const Segment& s) const;
  float SegmentArcLength(const Segment& s) const;
  NiMatrix3 ComputeFollowMatrix(const Segment& s) const;
  // The total length; the table is built only while the length is unset.
  float ComputeArcLengthTable();
  void RefreshArcLengthTable();

  // The fields of the stream record, and the link step's work.
  void Load(NiStream& stream);
  void Link(NiStream& stream);
  void Save(NiStream& stream) const;
  bool IsEqual(const NiPathCurve& other) const;
  // Everything but the data objects and the hints.
  void CopySettingsTo(NiPathCurve& clone) const;
  // Builds the table for a constant-speed clone that had none to copy.
  void FinishClone();

  uint16_t m_usFlags = PATH_TABLE_STALE | PATH_NO_WRAP;
  uint32_t m_uiPathHint = 0;
  uint32_t m_uiPctHint = 0;
  NiPointer<NiPosData> m_spPathData;
  NiPointer<NiFloatData> m_spPctData;
  std::vector<float> m_kArcLengths;  // empty when not built
  float m_fTotalLength = -1.0f;
  float m_fMaxBankAngle = 0.0f;
  float m_fSmoothing = 0.0f;
  int16_t m_sFollowAxis = 0;
  float m_fMaxCurvature = 0.0f;
  int32_t m_iBankDir = 1;

 private:
  NiPosKey* PathKey(uint32_t index) const;
  // Tangent, normal, binormal and curvature at u of segment (i, i + 1).
  void Frame(uint32_t i, float u, NiPoint3& t, NiPoint3& n, NiPoint3& b, float& k) const;
};

class NiPathInterpolator : public NiKeyBasedInterpolator {
  NiDeclareRTTI;

 public:
  NiPathInterpolator() = default;
  NiPathInterpolator(NiPosData* path, NiFloatData* percentages);
  static NiObject* CreateObject();

  NiPathCurve& GetCurve() { return m_kCurve; }
  const NiPathCurve& GetCurve() const { return m_kCurve; }
  uint16_t GetPathFlags() const { return m_kCurve.m_usFlags; }
  void SetPathFlags(uint16_t flags) { m_kCurve.m_usFlags = flags; }
  NiPosData* GetPathData() const { return m_kCurve.m_spPathData; }
  NiFloatData* GetPctData() const { return m_kCurve.m_spPctData; }
  void SetPathData(NiPosData* data);
  void SetPctData(NiFloatData* data);
  float ComputeArcLengthTable() { return m_kCurve.ComputeArcLengthTable(); }
  void RefreshArcLengthTable() { m_kCurve.RefreshArcLengthTable(); }

  bool ProducesTransform() const override { return true; }
  bool UpdateTransform(float time, NiObjectNET* target, NiQuatTransform& value) override;
  uint16_t GetChannelCount() const override { return 2; }
  uint32_t GetChannelKeyCount(uint16_t channel) const override;
  NiKeyType GetChannelKeyType(uint16_t channel) const override;
  NiKeyContent GetChannelKeyContent(uint16_t channel) const override;
  NiKey* GetChannelKeys(uint16_t channel) const override;
  uint8_t GetChannelKeySize(uint16_t channel) const override;
  bool IsChannelConstant(uint16_t) const override { return false; }
  void GetKeyTimeRange(float& begin, float& end) const override;
  void EnsureKeysAtRangeEnds(float start, float end) override;
  NiInterpolator* CloneForTimeRange(float start, float end) override;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiPathCurve m_kCurve;
  NiQuaternion m_kRotation = INVALID_QUATERNION;
  NiPoint3 m_kTranslation = INVALID_POINT3;
};

void NiRegisterPathInterpolatorLoader();
