/*
 * Splits the work by value type: every controller here accepts one kind of interpolator, samples
 * it in Update and stores the result in its extra data. The float and colour classes derive
 * directly from NiExtraDataController, while the two array classes go through a shared base that
 * holds the index of their first element. MakePoseInterpolator, CopyTargetValueToPose and
 * MakeBlendInterpolator must all use the value type that AcceptsInterpolator admits, since Update
 * calls the sampling method of that type only.
 */
#pragma once
// Controllers that animate a value kept as named extra data on a scene
// object, for game code or shaders to read: one float, one element or three
// elements of a float array, or a colour.
#include <cstdint>

#include "engine/animation/ni_interp_controller.h"
#include "engine/core/ni_fixed_string.h"

// Drives a single float and adds no state to its base, so the extra data found there is all it
// works on.
class NiFloatExtraDataController : public NiExtraDataController {
  NiDeclareRTTI;

 public:
  NiFloatExtraDataController() = default;
  static NiObject* CreateObject();
  // Null is refused here too, so a caller can pass an empty slot. The slot number plays no part.
  bool AcceptsInterpolator(const NiInterpolator* i, uint16_t) const override {
    return i && i->ProducesFloat();
  }
  NiInterpolator* MakePoseInterpolator(uint16_t) override;
  void CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t) override;
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t, bool managerControlled, bool,
                                             float weightThreshold, uint8_t arraySize) override;
  void Update(float time) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

// What the two float-array controllers share: the first element they drive
// and the id made from the name and that index.
class NiFloatsExtraDataIndexed : public NiExtraDataController {
 public:
  int32_t GetFloatsExtraDataIndex() const { return m_iFloatsExtraDataIndex; }
  // Call this before the first GetControllerID, whose text contains the index and is then kept.
  void SetFloatsExtraDataIndex(int32_t index) { m_iFloatsExtraDataIndex = index; }
  // Made once, on the first request; null without a name.
  const char* GetControllerID() const override;
  bool IsEqualTo(const NiObject* other) const override;
  void SaveToStream(NiStream& stream) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  // Protected, so that only the derived controllers can be created.
  NiFloatsExtraDataIndexed() = default;
  // Element i of the kept array; 0 when out of range or without one.
  float Element(uint32_t offset) const;
  // Does nothing in the cases where Element gives 0 for want of a float array or a valid first
  // index.
  void SetElement(uint32_t offset, float value);
  // Each derived LoadFromStream must call this right after the base has loaded, because this class
  // saves the index but has no load override to read it back.
  void LoadIndex(NiStream& stream) { stream.LoadValue(m_iFloatsExtraDataIndex); }

  // The default of -1 means no element is chosen: reads give 0 and writes are dropped.
  int32_t m_iFloatsExtraDataIndex = -1;
  // Mutable because the const GetControllerID fills it on demand.
  mutable NiFixedString m_kID;
};

// Drives the one element at the index and leaves the rest of the array alone, so several
// controllers can work on different elements of one array.
class NiFloatsExtraDataController : public NiFloatsExtraDataIndexed {
  NiDeclareRTTI;

 public:
  NiFloatsExtraDataController() = default;
  static NiObject* CreateObject();
  bool AcceptsInterpolator(const NiInterpolator* i, uint16_t) const override {
    return i && i->ProducesFloat();
  }
  NiInterpolator* MakePoseInterpolator(uint16_t) override;
  void CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t) override;
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t, bool managerControlled, bool,
                                             float weightThreshold, uint8_t arraySize) override;
  void Update(float time) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

// Drives three consecutive elements from one point, starting at the index. It overrides no
// LinkFromStream, having no old key data to resolve.
class NiFloatsExtraDataPoint3Controller : public NiFloatsExtraDataIndexed {
  NiDeclareRTTI;

 public:
  NiFloatsExtraDataPoint3Controller() = default;
  static NiObject* CreateObject();
  // Asks for points rather than floats, as Update samples all three elements with a single
  // UpdatePoint3 call.
  bool AcceptsInterpolator(const NiInterpolator* i, uint16_t) const override {
    return i && i->ProducesPoint3();
  }
  NiInterpolator* MakePoseInterpolator(uint16_t) override;
  void CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t) override;
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t, bool managerControlled, bool,
                                             float weightThreshold, uint8_t arraySize) override;
  void Update(float time) override;
  void LoadFromStream(NiStream& stream) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Gathers the three driven elements for the two pose methods; Update writes them back one at a
  // time.
  NiPoint3 Elements() const;
};

// Drives a four-channel colour as a whole; there is no index to pick out a single channel.
class NiColorExtraDataController : public NiExtraDataController {
  NiDeclareRTTI;

 public:
  NiColorExtraDataController() = default;
  static NiObject* CreateObject();
  bool AcceptsInterpolator(const NiInterpolator* i, uint16_t) const override {
    return i && i->ProducesColor();
  }
  NiInterpolator* MakePoseInterpolator(uint16_t) override;
  void CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t) override;
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t, bool managerControlled, bool,
                                             float weightThreshold, uint8_t arraySize) override;
  void Update(float time) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

// The stream loaders of the four controllers.
void NiRegisterExtraDataControllerLoaders();
