#pragma once
// Controllers that write the local transform of scene objects: one object
// from one transform interpolator; many objects from embedded blends (the
// controller manager's); and the roll about local Z from float keys.
#include <cstdint>

#include "engine/animation/ni_interp_controller.h"
#include "engine/animation/ni_key_data.h"

class NiAVObject;

// Writes the valid parts of a transform value into an object's local
// transform; a negative scale is written as its size.
void NiApplyTransformValue(NiAVObject* target, const NiQuatTransform& value);
// An object's local transform as a transform value.
NiQuatTransform NiTransformValueOf(const NiAVObject* target);

class NiTransformController : public NiSingleInterpController {
  NiDeclareRTTI;

 public:
  NiTransformController() = default;
  static NiObject* CreateObject();

  bool IsTransformController() const override { return true; }
  bool AcceptsTarget(const NiObjectNET* target) const override;
  bool AcceptsInterpolator(const NiInterpolator* interpolator, uint16_t) const override {
    return interpolator && interpolator->ProducesTransform();
  }
  NiInterpolator* MakePoseInterpolator(uint16_t index) override;
  void CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t index) override;
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t index, bool managerControlled,
                                             bool accumulate, float weightThreshold,
                                             uint8_t arraySize) override;
  void Update(float time) override;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

class NiMultiTargetTransformController : public NiInterpController {
  NiDeclareRTTI;

 public:
  NiMultiTargetTransformController() = default;
  ~NiMultiTargetTransformController() override;
  static NiObject* CreateObject();

  // Makes both arrays (targets empty) for n slots; none for 0.
  void SetTargetCount(uint16_t count);
  // The slot the object went into, or INVALID_INDEX when every slot is full.
  uint16_t AddTarget(NiAVObject* target);
  NiAVObject* GetTargetAt(uint16_t index) const {
    return index < m_usNumInterps ? m_ppkTargets[index] : nullptr;
  }

  bool IsTransformController() const override { return true; }
  bool TargetIsRequiredType() const override;
  uint16_t GetInterpolatorCount() const override { return m_usNumInterps; }
  const char* GetInterpolatorID(uint16_t index) const override;
  uint16_t GetInterpolatorIndex(const char* id) const override;
  NiInterpolator* GetInterpolator(uint16_t index) const override;
  void SetInterpolator(NiInterpolator*, uint16_t) override {}
  void RecomputeKeyTimeRange() override;
  NiInterpolator* MakePoseInterpolator(uint16_t index) override;
  void CopyTargetValueToPose(NiInterpolator*, uint16_t) override {}
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t index, bool, bool, float, uint8_t) override {
    return index < m_usNumInterps ? &m_pkBlendInterps[index] : nullptr;
  }
  void EnsureKeysAtRangeEnds(float start, float end) override;
  bool AcceptsInterpolator(const NiInterpolator* interpolator, uint16_t) const override {
    return interpolator && interpolator->ProducesTransform();
  }
  void Update(float time) override;

  void LoadFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  void ForgetUncountedLink(const NiObject* gone) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;

 private:
  void FreeArrays();

  uint16_t m_usNumInterps = 0;
  // Each element holds one reference of its own, so counting never frees it.
  NiBlendTransformInterpolator* m_pkBlendInterps = nullptr;
  // Not counted: the scene graph holds them.
  NiAVObject** m_ppkTargets = nullptr;
  // Set while comparing, so a target whose subtree holds this controller
  // does not bring the comparison back here.
  mutable bool m_bComparing = false;
};

class NiFloatController : public NiTimeController {
  NiDeclareRTTI;

 public:
  ~NiFloatController() override;

  NiFloatData* GetFloatData() const { return m_spFloatData; }
  void SetFloatData(NiFloatData* data) {
    m_spFloatData = data;
    m_uiLastIdx = 0;
  }
  // All zero or null without data.
  NiKey* GetKeys(uint32_t& count, NiKeyType& type, uint8_t& size) const;
  bool IsTransformController() const override { return true; }
  bool TargetIsRequiredType() const override;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

 protected:
  NiFloatController() = default;
  void CopyMembers(NiFloatController* clone, NiCloningContext& context);

  uint32_t m_uiLastIdx = 0;
  NiPointer<NiFloatData> m_spFloatData;
};

class NiRollController : public NiFloatController {
  NiDeclareRTTI;

 public:
  NiRollController() = default;
  static NiObject* CreateObject();

  // Turns the target about its local Z by the key value, adding up from
  // update to update.
  void Update(float time) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

// The stream loaders of the three concrete controllers.
void NiRegisterTransformControllerLoaders();
