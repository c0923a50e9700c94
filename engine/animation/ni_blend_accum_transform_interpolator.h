#pragma once
// The accumulating transform blend of an actor's accumulation root: the
// root's motion adds up over loops of its animations and carries on smoothly
// across cross-fades. Each entry keeps its previous sample; the blend mixes
// the motion made since, turned into the accumulated frame.
#include <cfloat>
#include <cstdint>

#include "engine/animation/ni_blend_interpolator.h"
#include "engine/core/ni_matrix3.h"

struct NiBlendAccumRecord {
  float m_fLastTime = -FLT_MAX;
  NiQuatTransform m_kLastValue;
  // Motion since the previous sample (several entries) or over one whole
  // loop (a single entry).
  NiQuatTransform m_kDeltaValue;
  // Turns the entry's own translations into the accumulated frame.
  NiMatrix3 m_kRefFrame;
};

class NiBlendAccumTransformInterpolator : public NiBlendInterpolator {
  NiDeclareRTTI;

 public:
  NiBlendAccumTransformInterpolator() = default;
  NiBlendAccumTransformInterpolator(bool managerControlled, float weightThreshold,
                                    uint8_t arraySize);
  ~NiBlendAccumTransformInterpolator() override;
  static NiObject* CreateObject();

  uint8_t AddInterpolator(NiInterpolator* interpolator, float weight, int8_t priority,
                          float easeFactor) override;
  NiPointer<NiInterpolator> RemoveInterpolator(uint8_t index) override;
  bool GrowArrays() override;
  bool AcceptsInterpolator(const NiInterpolator* interpolator) const override {
    return interpolator && interpolator->ProducesTransform();
  }
  bool ProducesTransform() const override { return true; }
  bool UpdateTransform(float time, NiObjectNET* target, NiQuatTransform& value) override;
  // The pose so far without sampling anything; false before there is one.
  virtual bool GetCurrentTransform(NiQuatTransform& value) const;

  const NiQuatTransform& GetAccumulatedTransform() const { return m_kAccumulatedTransform; }
  const NiBlendAccumRecord* GetRecord(uint8_t index) const {
    return index < m_ucArraySize && m_pkAccumArray ? &m_pkAccumArray[index] : nullptr;
  }

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  static NiBlendAccumRecord* NewRecords(uint8_t size) {
    return size ? new NiBlendAccumRecord[size] : nullptr;
  }
  bool UpdateSingle(float time, NiObjectNET* target, NiQuatTransform& value);
  void StepEntry(uint8_t index, float time, NiObjectNET* target);
  bool BlendEntries(NiQuatTransform& value);

  NiQuatTransform m_kAccumulatedTransform;
  NiBlendAccumRecord* m_pkAccumArray = nullptr;
  uint8_t m_bReset = 0;
};

void NiRegisterBlendAccumTransformInterpolatorLoader();
