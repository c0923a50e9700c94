/*
 * Declares an interpolator that can answer with a whole transform, drawing on a pose held by value
 * and on a pointer to key data that may be null. The constructors fill in one of the two or
 * neither, and ReplaceData and SetConstantParts alter the mix later. Keys are also exposed one
 * channel at a time through the GetChannel calls, whose channel argument runs from 0 to 2.
 */
#pragma once
// The transform interpolator: translation, rotation and scale each from
// their own key channel of a NiTransformData, or a constant pose part, or
// unset (left to the scene object).
#include <cstdint>

#include "engine/animation/ni_interpolator.h"
#include "engine/animation/ni_key_data.h"

class NiTransformInterpolator : public NiKeyBasedInterpolator {
  NiDeclareRTTI;

 public:
  NiTransformInterpolator() = default;
  explicit NiTransformInterpolator(NiTransformData* data) : m_spData(data) {}
  explicit NiTransformInterpolator(const NiQuatTransform& pose) : m_kTransformValue(pose) {}
  static NiObject* CreateObject();

  // The reference points into this object, so it must not outlive the interpolator.
  const NiQuatTransform& GetPoseValue() const { return m_kTransformValue; }
  NiTransformData* GetData() const { return m_spData; }
  void ReplaceData(NiTransformData* data);
  // Each valid part of `parts` becomes constant; its keys go.
  void SetConstantParts(const NiQuatTransform& parts);
  NiKey* GetTranslationKeyArray(uint32_t& count, NiKeyType& type, uint8_t& size) const;
  NiKey* GetScaleKeyArray(uint32_t& count, NiKeyType& type, uint8_t& size) const;

  bool ProducesTransform() const override { return true; }
  bool UpdateTransform(float time, NiObjectNET* target, NiQuatTransform& value) override;
  void FoldConstantKeys() override;
  void GetKeyTimeRange(float& begin, float& end) const override;
  // Only keys can be extended to the range ends; without key data there is nothing to add and the
  // call does nothing.
  void EnsureKeysAtRangeEnds(float start, float end) override {
    if (m_spData) m_spData->EnsureKeysAtStartAndEnd(start, end);
  }
  NiInterpolator* CloneForTimeRange(float start, float end) override;

  // Channels: 0 translation, 1 rotation, 2 scale.
  uint16_t GetChannelCount() const override { return 3; }
  uint32_t GetChannelKeyCount(uint16_t channel) const override;
  NiKeyType GetChannelKeyType(uint16_t channel) const override;
  NiKeyContent GetChannelKeyContent(uint16_t channel) const override;
  NiKey* GetChannelKeys(uint16_t channel) const override;
  uint8_t GetChannelKeySize(uint16_t channel) const override;
  bool IsChannelConstant(uint16_t channel) const override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiQuatTransform m_kTransformValue;
  // Null after the default and pose constructors, so test it before use as EnsureKeysAtRangeEnds
  // does.
  NiPointer<NiTransformData> m_spData;
  // These indices live here and not in the key data, so interpolators pointing at the same data
  // each keep their own.
  uint32_t m_uiLastTransIdx = 0;
  uint32_t m_uiLastRotIdx = 0;
  uint32_t m_uiLastScaleIdx = 0;
};

void NiRegisterTransformInterpolatorLoader();
