/*
 * Gives the camera an orthographic frustum and looks after its two object lists through cloning
 * and loading. A clone gets its own copies of the listed objects at the same indices, with empty
 * slots kept, and ProcessClone passes the call on to the listed objects. Linking from a stream
 * empties both lists.
 */
#include "engine/core/ni_screen_space_camera.h"

#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiScreenSpaceCamera, NiCamera);

void NiScreenSpaceCamera::ObjectList::SetAt(uint32_t i, NiAVObject* object) {
  // Writing past the end grows the list: with the defaults, index 12 raises `allocated` from 5
  // through 10 to 15 and the slot count to 13. growBy must be above zero for the loop to end.
  if (i >= slots.size()) {
    while (allocated <= i) allocated += growBy;
    slots.resize(i + 1);
  }
  slots[i] = object;
}

NiScreenSpaceCamera::NiScreenSpaceCamera() {
  NiFrustum frustum = GetViewFrustum();
  frustum.m_bOrtho = true;
  StoreViewFrustum(frustum);
  UpdateWorldData();
  UpdateWorldBound();
}

NiScreenSpaceCamera::~NiScreenSpaceCamera() {
  m_kFirst.slots.clear();
  m_kSecond.slots.clear();
}

NiObject* NiScreenSpaceCamera::CreateClone(NiCloningContext& context) {
  auto* clone = new NiScreenSpaceCamera;
  CopyCameraMembers(clone, context);
  for (int which = 0; which < 2; ++which) {
    const ObjectList& from = GetList(which);
    ObjectList& to = clone->GetList(which);
    to.allocated = from.allocated;
    to.growBy = from.growBy;
    to.slots.assign(from.slots.size(), nullptr);
    for (size_t i = 0; i < from.slots.size(); ++i)
      if (from.slots[i])
        to.slots[i] = NiDynamicCast<NiAVObject>(from.slots[i]->CreateClone(context));
  }
  return clone;
}

void NiScreenSpaceCamera::ProcessClone(NiCloningContext& context) {
  NiCamera::ProcessClone(context);
  for (int which = 0; which < 2; ++which)
    for (const NiPointer<NiAVObject>& o : GetList(which).slots)
      if (o) o->ProcessClone(context);
}

void NiScreenSpaceCamera::LinkFromStream(NiStream& stream) {
  NiCamera::LinkFromStream(stream);
  m_kFirst.slots.clear();
  m_kSecond.slots.clear();
}

void NiScreenSpaceCamera::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiCamera::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiScreenSpaceCamera"));
}
