/*
 * Drives extra data values from interpolators. Each Update gets a local time from PrepareUpdate,
 * samples the interpolator there and writes the result into the object behind m_spExtraData; the
 * pose methods go the other way and read the current value into a constant interpolator. Loading
 * takes two passes, LoadFromStream for plain fields and link ids, then LinkFromStream for the
 * objects they name, where old key data is wrapped in an interpolator. The two float array
 * controllers share their element access, id and index through a common base.
 */
#include "engine/animation/ni_extra_data_controllers.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiFloatExtraDataController, NiExtraDataController);
// Both array controllers name NiExtraDataController as their RTTI parent and skip
// NiFloatsExtraDataIndexed, which declares no RTTI. A run-time cast can test for either controller
// or for the base, but not for the shared class.
NiImplementRTTI(NiFloatsExtraDataController, NiExtraDataController);
NiImplementRTTI(NiFloatsExtraDataPoint3Controller, NiExtraDataController);
NiImplementRTTI(NiColorExtraDataController, NiExtraDataController);

namespace {

// Turns a linked key data object into an interpolator that plays it. LinkOldData receives this as
// a function pointer, so the template arguments fix the pair, such as NiFloatData with
// NiFloatInterpolator. An object of another kind gives null.
template <class Data, class Interp>
NiInterpolator* WrapOld(NiObject* data) {
  auto* keys = NiDynamicCast<Data>(data);
  return keys ? new Interp(keys) : nullptr;
}

}  // namespace

// --- One float ---

NiObject* NiFloatExtraDataController::CreateObject() { return new NiFloatExtraDataController; }

// Freezes the present value into a new interpolator. Without float extra data the pose is 0. The
// slot number is ignored because the controller drives a single value.
NiInterpolator* NiFloatExtraDataController::MakePoseInterpolator(uint16_t) {
  auto* extra = NiDynamicCast<NiFloatExtraData>(m_spExtraData);
  return new NiFloatInterpolator(extra ? extra->GetValue() : 0.0f);
}

// Refreshes an existing pose instead of allocating another. A pose of a different type stays as it
// was, while missing extra data still writes 0 into a matching one.
void NiFloatExtraDataController::CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t) {
  auto* pose = NiDynamicCast<NiFloatInterpolator>(interpolator);
  auto* extra = NiDynamicCast<NiFloatExtraData>(m_spExtraData);
  if (pose) pose->SetConstantValue(extra ? extra->GetValue() : 0.0f);
}

NiBlendInterpolator* NiFloatExtraDataController::MakeBlendInterpolator(uint16_t,
                                                                       bool managerControlled, bool,
                                                                       float weightThreshold,
                                                                       uint8_t arraySize) {
  return new NiBlendFloatInterpolator(managerControlled, weightThreshold, arraySize);
}

void NiFloatExtraDataController::Update(float time) {
  float t = 0.0f;
  // An extra data of that name but another kind is left alone.
  auto* extra = NiDynamicCast<NiFloatExtraData>(m_spExtraData);
  // PrepareUpdate stands first so that it runs even when no matching extra data is attached. It
  // also fills t, and a true result is taken to mean that an interpolator is set.
  if (!PrepareUpdate(time, t) || !extra) return;
  float v = 0.0f;
  // Storing only after a successful sample keeps the last value in place; otherwise the 0 that v
  // starts with would overwrite it.
  if (m_spInterpolator->UpdateFloat(t, m_pkTarget, v)) extra->SetValue(v);
}

void NiFloatExtraDataController::LoadFromStream(NiStream& stream) {
  NiExtraDataController::LoadFromStream(stream);
  // Only the id is taken here, as the object behind it is resolved in LinkFromStream. The test
  // matters because reading a field the record lacks would shift all reads after it.
  if (HasOldDataLink(stream)) stream.ReadLinkID();
}

void NiFloatExtraDataController::LinkFromStream(NiStream& stream) {
  NiExtraDataController::LinkFromStream(stream);
  // Runs after the base has resolved its own links, the same order in which LoadFromStream read
  // the ids.
  LinkOldData(stream, &WrapOld<NiFloatData, NiFloatInterpolator>);
}

NiObject* NiFloatExtraDataController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiFloatExtraDataController;
  // CopyMembers carries the inherited state. This class has no field of its own to add, unlike the
  // array controllers, which also copy their index.
  CopyMembers(clone, context);
  return clone;
}

void NiFloatExtraDataController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraDataController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiFloatExtraDataController"));
}

// --- Float arrays ---

const char* NiFloatsExtraDataIndexed::GetControllerID() const {
  // Builds the text on demand: the name "Glow" with index 2 gives "Glow[2]". Name and index should
  // be settled before the first call, since the finished text is kept.
  if (!m_kID.Exists() && m_kExtraDataName.Exists()) {
    // The 15 extra characters cover the longest index: two brackets, 11 characters for -2147483648
    // and the terminator make 14.
    const size_t size = std::strlen(m_kExtraDataName.c_str()) + 15;
    std::unique_ptr<char[]> text(new char[size]);
    std::snprintf(text.get(), size, "%s[%d]", m_kExtraDataName.c_str(),
                  int(m_iFloatsExtraDataIndex));
    // The buffer is freed at the end of this block, so the pointer handed to the caller has to
    // come from m_kID.
    m_kID = text.get();
  }
  return m_kID.c_str();
}

// The offset counts from the controller's first element: index 4 with offset 2 reads element 6.
float NiFloatsExtraDataIndexed::Element(uint32_t offset) const {
  auto* extra = NiDynamicCast<NiFloatsExtraData>(m_spExtraData);
  // A negative index is out of range, whatever the offset.
  if (!extra || m_iFloatsExtraDataIndex < 0) return 0.0f;
  return extra->GetValue(uint32_t(m_iFloatsExtraDataIndex) + offset);
}

void NiFloatsExtraDataIndexed::SetElement(uint32_t offset, float value) {
  auto* extra = NiDynamicCast<NiFloatsExtraData>(m_spExtraData);
  // The sign test must come before the cast because unsigned addition wraps: index -1 with offset
  // 1 would become element 0 and overwrite a value this controller does not drive.
  if (extra && m_iFloatsExtraDataIndex >= 0)
    extra->SetValue(uint32_t(m_iFloatsExtraDataIndex) + offset, value);
}

bool NiFloatsExtraDataIndexed::IsEqualTo(const NiObject* other) const {
  // The base comparison comes first because the cast below relies on it to have turned away
  // objects of another class.
  return NiExtraDataController::IsEqualTo(other) &&
         m_iFloatsExtraDataIndex ==
             static_cast<const NiFloatsExtraDataIndexed*>(other)->m_iFloatsExtraDataIndex;
}

void NiFloatsExtraDataIndexed::SaveToStream(NiStream& stream) {
  NiExtraDataController::SaveToStream(stream);
  // The index goes directly after the base fields, where the derived LoadFromStream methods pick
  // it up through LoadIndex. Both sides have to change together.
  stream.SaveValue(m_iFloatsExtraDataIndex);
}

void NiFloatsExtraDataIndexed::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraDataController::AddDescriptionStrings(strings);
}

NiObject* NiFloatsExtraDataController::CreateObject() { return new NiFloatsExtraDataController; }

NiInterpolator* NiFloatsExtraDataController::MakePoseInterpolator(uint16_t) {
  // Offset 0 means the element at m_iFloatsExtraDataIndex, not the first one of the array.
  return new NiFloatInterpolator(Element(0));
}

void NiFloatsExtraDataController::CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t) {
  if (auto* pose = NiDynamicCast<NiFloatInterpolator>(interpolator))
    pose->SetConstantValue(Element(0));
}

NiBlendInterpolator* NiFloatsExtraDataController::MakeBlendInterpolator(uint16_t,
                                                                        bool managerControlled,
                                                                        bool, float weightThreshold,
                                                                        uint8_t arraySize) {
  return new NiBlendFloatInterpolator(managerControlled, weightThreshold, arraySize);
}

void NiFloatsExtraDataController::Update(float time) {
  float t = 0.0f;
  // It is enough to know that some extra data is attached: SetElement checks its kind and the
  // index, and drops the write if either does not fit.
  if (!PrepareUpdate(time, t) || !m_spExtraData) return;
  float v = 0.0f;
  if (m_spInterpolator->UpdateFloat(t, m_pkTarget, v)) SetElement(0, v);
}

void NiFloatsExtraDataController::LoadFromStream(NiStream& stream) {
  NiExtraDataController::LoadFromStream(stream);
  // The index lies between the base fields and the old data link, so these three reads cannot be
  // reordered.
  LoadIndex(stream);
  if (HasOldDataLink(stream)) stream.ReadLinkID();
}

void NiFloatsExtraDataController::LinkFromStream(NiStream& stream) {
  NiExtraDataController::LinkFromStream(stream);
  LinkOldData(stream, &WrapOld<NiFloatData, NiFloatInterpolator>);
}

NiObject* NiFloatsExtraDataController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiFloatsExtraDataController;
  CopyMembers(clone, context);
  // A new controller starts at -1, which SetElement ignores, so the index has to be carried over
  // for the clone to drive anything.
  clone->m_iFloatsExtraDataIndex = m_iFloatsExtraDataIndex;
  return clone;
}

void NiFloatsExtraDataController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiFloatsExtraDataIndexed::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiFloatsExtraDataController"));
  strings->Add(NiMakeViewerInt("m_iFloatsExtraDataIndex", m_iFloatsExtraDataIndex));
}

NiObject* NiFloatsExtraDataPoint3Controller::CreateObject() {
  return new NiFloatsExtraDataPoint3Controller;
}

// Treats three neighbouring elements as one vector: index 3 gives elements 3, 4 and 5 as x, y and
// z. Each is looked up separately, so one that is out of range reads 0 without affecting the
// others.
NiPoint3 NiFloatsExtraDataPoint3Controller::Elements() const {
  return NiPoint3(Element(0), Element(1), Element(2));
}

NiInterpolator* NiFloatsExtraDataPoint3Controller::MakePoseInterpolator(uint16_t) {
  return new NiPoint3Interpolator(Elements());
}

void NiFloatsExtraDataPoint3Controller::CopyTargetValueToPose(NiInterpolator* interpolator,
                                                              uint16_t) {
  if (auto* pose = NiDynamicCast<NiPoint3Interpolator>(interpolator))
    pose->SetConstantValue(Elements());
}

NiBlendInterpolator* NiFloatsExtraDataPoint3Controller::MakeBlendInterpolator(
    uint16_t, bool managerControlled, bool, float weightThreshold, uint8_t arraySize) {
  return new NiBlendPoint3Interpolator(managerControlled, weightThreshold, arraySize);
}

void NiFloatsExtraDataPoint3Controller::Update(float time) {
  float t = 0.0f;
  if (!PrepareUpdate(time, t) || !m_spExtraData) return;
  NiPoint3 v;
  // Leaving before the first write means a failed sample changes none of the three elements.
  if (!m_spInterpolator->UpdatePoint3(t, m_pkTarget, v)) return;
  SetElement(0, v.x);
  SetElement(1, v.y);
  SetElement(2, v.z);
}

void NiFloatsExtraDataPoint3Controller::LoadFromStream(NiStream& stream) {
  NiExtraDataController::LoadFromStream(stream);
  // No old key data link is looked for here, which is why this class has no LinkFromStream of its
  // own.
  LoadIndex(stream);
}

NiObject* NiFloatsExtraDataPoint3Controller::CreateClone(NiCloningContext& context) {
  auto* clone = new NiFloatsExtraDataPoint3Controller;
  CopyMembers(clone, context);
  clone->m_iFloatsExtraDataIndex = m_iFloatsExtraDataIndex;
  return clone;
}

void NiFloatsExtraDataPoint3Controller::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiFloatsExtraDataIndexed::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiFloatsExtraDataPoint3Controller"));
  strings->Add(NiMakeViewerInt("m_iFloatsExtraDataIndex", m_iFloatsExtraDataIndex));
}

// --- Colour ---

NiObject* NiColorExtraDataController::CreateObject() { return new NiColorExtraDataController; }

namespace {
// Reads the colour as r, g, b, a, or all zeros, alpha included, when the data is of another kind.
// The const_cast only serves the run-time cast; nothing is written through the pointer.
NiColorRGBA ColorOf(const NiExtraData* data) {
  auto* extra = NiDynamicCast<NiColorExtraData>(const_cast<NiExtraData*>(data));
  if (!extra) return NiColorRGBA{0, 0, 0, 0};
  const float* c = extra->GetValue();
  return NiColorRGBA{c[0], c[1], c[2], c[3]};
}
}  // namespace

NiInterpolator* NiColorExtraDataController::MakePoseInterpolator(uint16_t) {
  return new NiColorInterpolator(ColorOf(m_spExtraData));
}

void NiColorExtraDataController::CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t) {
  if (auto* pose = NiDynamicCast<NiColorInterpolator>(interpolator))
    pose->SetConstantValue(ColorOf(m_spExtraData));
}

NiBlendInterpolator* NiColorExtraDataController::MakeBlendInterpolator(uint16_t,
                                                                       bool managerControlled, bool,
                                                                       float weightThreshold,
                                                                       uint8_t arraySize) {
  return new NiBlendColorInterpolator(managerControlled, weightThreshold, arraySize);
}

void NiColorExtraDataController::Update(float time) {
  float t = 0.0f;
  auto* extra = NiDynamicCast<NiColorExtraData>(m_spExtraData);
  if (!PrepareUpdate(time, t) || !extra) return;
  NiColorRGBA v{0, 0, 0, 0};
  // One sample replaces all four channels, so alpha is animated along with the colour.
  if (m_spInterpolator->UpdateColor(t, m_pkTarget, v)) extra->SetValue(v.r, v.g, v.b, v.a);
}

void NiColorExtraDataController::LoadFromStream(NiStream& stream) {
  NiExtraDataController::LoadFromStream(stream);
  if (HasOldDataLink(stream)) stream.ReadLinkID();
}

void NiColorExtraDataController::LinkFromStream(NiStream& stream) {
  NiExtraDataController::LinkFromStream(stream);
  LinkOldData(stream, &WrapOld<NiColorData, NiColorInterpolator>);
}

NiObject* NiColorExtraDataController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiColorExtraDataController;
  CopyMembers(clone, context);
  return clone;
}

void NiColorExtraDataController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraDataController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiColorExtraDataController"));
}

// Ties each class name to the factory that makes an empty object for LoadFromStream to fill, so it
// has to run before such records are loaded. NiFloatsExtraDataIndexed is absent because it is only
// a base and has no CreateObject.
void NiRegisterExtraDataControllerLoaders() {
  NiStream::RegisterLoader("NiFloatExtraDataController", &NiFloatExtraDataController::CreateObject);
  NiStream::RegisterLoader("NiFloatsExtraDataController",
                           &NiFloatsExtraDataController::CreateObject);
  NiStream::RegisterLoader("NiFloatsExtraDataPoint3Controller",
                           &NiFloatsExtraDataPoint3Controller::CreateObject);
  NiStream::RegisterLoader("NiColorExtraDataController", &NiColorExtraDataController::CreateObject);
}
