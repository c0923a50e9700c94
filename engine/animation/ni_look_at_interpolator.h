#pragma once
// A transform whose rotation turns one axis of the animated object towards
// another scene object, optionally rolled about the object's Z, with
// translation and scale from optional sub-interpolators. The target moves
// on its own, so the interpolator runs on every update. Bound, it points at
// its target; detached (in a sequence file), it names it.
#include <cstdint>

#include "engine/animation/ni_interpolator.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_matrix3.h"

class NiAVObject;

// The rotation, in the parent's space, that turns the look axis of `object`
// at local position `position` towards `lookAt`: flags bit 0 flips, bits 1-2
// choose the axis. The identity when the two are closer than about 0.0316;
// `rotation` untouched for axis value 3. `upFromBelow` also takes Y as the
// up reference when looking straight down.
enum class NiLookAtResult { NO_AXIS, TOO_CLOSE, TURNED };
NiLookAtResult NiComputeLookAtRotation(const NiAVObject* object, const NiPoint3& position,
                                       const NiAVObject* lookAt, uint16_t flags, bool upFromBelow,
                                       NiMatrix3& rotation);

class NiLookAtInterpolator : public NiInterpolator {
  NiDeclareRTTI;

 public:
  enum : uint16_t { FLIP = 0x0001, AXIS_SHIFT = 1, AXIS_MASK = 0x0006 };
  enum Axis : uint16_t { X = 0, Y = 1, Z = 2 };

  NiLookAtInterpolator() = default;
  NiLookAtInterpolator(NiAVObject* target, Axis axis, bool flip);
  ~NiLookAtInterpolator() override;
  static NiObject* CreateObject();

  uint16_t GetLookAtFlags() const { return m_usFlags; }
  NiAVObject* GetLookAt() const { return m_pkLookAt; }
  const NiFixedString& GetLookAtName() const { return m_kLookAtName; }
  void SetTarget(NiAVObject* target);
  NiInterpolator* GetTranslationSource() const { return m_aspInterpolators[0]; }
  NiInterpolator* GetRollSource() const { return m_aspInterpolators[1]; }
  NiInterpolator* GetScaleSource() const { return m_aspInterpolators[2]; }
  void SetTranslationSource(NiInterpolator* i) { m_aspInterpolators[0] = i; }
  void SetRollSource(NiInterpolator* i) { m_aspInterpolators[1] = i; }
  void SetScaleSource(NiInterpolator* i) { m_aspInterpolators[2] = i; }
  const NiQuatTransform& GetTransformValue() const { return m_kValue; }

  bool ProducesTransform() const override { return true; }
  bool NeedsEveryUpdate() const override { return true; }
  bool UpdateTransform(float time, NiObjectNET* target, NiQuatTransform& value) override;
  bool BindTargets(NiAVObjectPalette* palette) override;
  bool UnbindTargets() override;
  void FoldConstantKeys() override;
  void EnsureKeysAtRangeEnds(float start, float end) override;
  void GetKeyTimeRange(float& begin, float& end) const override;
  NiInterpolator* CloneForTimeRange(float start, float end) override;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  void ForgetUncountedLink(const NiObject* gone) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint16_t m_usFlags = 0;
  NiAVObject* m_pkLookAt = nullptr;  // the scene graph holds it
  NiFixedString m_kLookAtName;
  NiQuatTransform m_kValue;
  // Translation, roll and scale.
  NiPointer<NiInterpolator> m_aspInterpolators[3];
  // Set while comparing, so a target whose subtree holds this interpolator
  // does not bring the comparison back here.
  mutable bool m_bComparing = false;
};

void NiRegisterLookAtInterpolatorLoader();
