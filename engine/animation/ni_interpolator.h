#pragma once
// Interpolators: one value of one kind for a time. NiInterpolator is the
// root; NiKeyBasedInterpolator the root of those whose values come from key
// arrays. NiQuatTransform is the transform kind's value, each part valid or
// unset on its own.
#include <cfloat>
#include <cstdint>

#include "engine/animation/ni_animation_key.h"
#include "engine/core/ni_object.h"
#include "engine/core/ni_point3.h"
#include "engine/core/ni_quaternion.h"

class NiAVObjectPalette;
class NiObjectNET;
class NiStream;
class NiViewerStringsArray;

class NiQuatTransform {
 public:
  static constexpr float INVALID = -FLT_MAX;

  NiPoint3 m_kTranslate{INVALID, INVALID, INVALID};
  NiQuaternion m_kRotate{INVALID, INVALID, INVALID, INVALID};
  float m_fScale = INVALID;

  NiQuatTransform() = default;
  NiQuatTransform(const NiPoint3& translate, const NiQuaternion& rotate, float scale)
      : m_kTranslate(translate), m_kRotate(rotate), m_fScale(scale) {}

  bool IsTranslateValid() const { return m_kTranslate.x != INVALID; }
  bool IsRotateValid() const { return m_kRotate.m_fX != INVALID; }
  bool IsScaleValid() const { return m_fScale != INVALID; }
  bool IsFullyInvalid() const { return !IsTranslateValid() && !IsRotateValid() && !IsScaleValid(); }
  void SetTranslateValid(bool valid) {
    if (!valid) m_kTranslate.x = INVALID;
  }
  void SetRotateValid(bool valid) {
    if (!valid) m_kRotate.m_fX = INVALID;
  }
  void SetScaleValid(bool valid) {
    if (!valid) m_fScale = INVALID;
  }

  // 32 bytes; files before 10.1.0.110 add three validity bytes.
  void LoadFromStream(NiStream& stream);
  void SaveToStream(NiStream& stream) const;
  bool IsEqual(const NiQuatTransform& other) const;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const;

  // Each valid part inverted alone.
  NiQuatTransform InvertParts() const;
  NiQuatTransform Invert() const;
  // a then b.
  static NiQuatTransform Compose(const NiQuatTransform& a, const NiQuatTransform& b);
  // a plus a delta b, part by part.
  static NiQuatTransform ComposeDelta(const NiQuatTransform& a, const NiQuatTransform& b);
};

// The rotation matrix (rows) of a unit quaternion.
NiMatrix3 NiRotationMatrixOf(const NiQuaternion& q);

class NiInterpolator : public NiObject {
  NiDeclareRTTI;

 public:
  // The markers that say "no value"; tests against them are exact.
  static constexpr float INVALID_FLOAT = -FLT_MAX;
  static constexpr uint8_t INVALID_BOOL = 2;
  static const NiPoint3 INVALID_POINT3;
  static const NiQuaternion INVALID_QUATERNION;
  static const NiColorRGBA INVALID_COLORA;
  static bool IsInvalid(const NiPoint3& p) { return p == INVALID_POINT3; }
  static bool IsInvalid(const NiQuaternion& q) { return q == INVALID_QUATERNION; }
  static bool IsInvalid(const NiColorRGBA& c) { return c == INVALID_COLORA; }

  virtual bool UpdateTransform(float time, NiObjectNET* target, NiQuatTransform& value);
  virtual bool UpdateColor(float time, NiObjectNET* target, NiColorRGBA& value);
  virtual bool UpdatePoint3(float time, NiObjectNET* target, NiPoint3& value);
  virtual bool UpdateQuaternion(float time, NiObjectNET* target, NiQuaternion& value);
  virtual bool UpdateFloat(float time, NiObjectNET* target, float& value);
  virtual bool UpdateBool(float time, NiObjectNET* target, bool& value);
  virtual bool ProducesBool() const { return false; }
  virtual bool ProducesFloat() const { return false; }
  virtual bool ProducesQuaternion() const { return false; }
  virtual bool ProducesPoint3() const { return false; }
  virtual bool ProducesColor() const { return false; }
  virtual bool ProducesTransform() const { return false; }
  virtual void FoldConstantKeys() {}
  virtual void GetKeyTimeRange(float& begin, float& end) const;
  virtual void EnsureKeysAtRangeEnds(float, float) {}
  // A clone of its own, unbound; the range is for the key-based classes.
  virtual NiInterpolator* CloneForTimeRange(float start, float end);
  virtual bool BindTargets(NiAVObjectPalette*) { return true; }
  virtual bool UnbindTargets() { return true; }
  virtual bool NeedsEveryUpdate() const { return false; }

  float GetLastTime() const { return m_fLastTime; }
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  NiInterpolator() = default;
  // Not streamed, compared or cloned.
  float m_fLastTime = -FLT_MAX;
};

class NiKeyBasedInterpolator : public NiInterpolator {
  NiDeclareRTTI;

 public:
  virtual uint16_t GetChannelCount() const = 0;
  virtual uint32_t GetChannelKeyCount(uint16_t channel) const = 0;
  virtual NiKeyType GetChannelKeyType(uint16_t channel) const = 0;
  virtual NiKeyContent GetChannelKeyContent(uint16_t channel) const = 0;
  virtual NiKey* GetChannelKeys(uint16_t channel) const = 0;
  virtual uint8_t GetChannelKeySize(uint16_t channel) const = 0;
  virtual bool IsChannelConstant(uint16_t channel) const = 0;

  NiKey* GetChannelKeyAt(uint32_t index, uint16_t channel) const {
    NiKey* keys = GetChannelKeys(channel);
    return keys ? NiKeyAt<NiKey>(keys, index, GetChannelKeySize(channel)) : nullptr;
  }
  void GetKeyTimeRange(float& begin, float& end) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  NiKeyBasedInterpolator() = default;
};
