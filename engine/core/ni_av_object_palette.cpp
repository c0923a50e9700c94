#include "engine/core/ni_av_object_palette.h"

#include <string>
#include <vector>

#include "engine/core/ni_av_object.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiAVObjectPalette, NiObject);
NiImplementRTTI(NiDefaultAVObjectPalette, NiAVObjectPalette);

NiObject* NiDefaultAVObjectPalette::CreateObject() { return new NiDefaultAVObjectPalette; }

NiAVObject* NiDefaultAVObjectPalette::GetEntered(const char* name) const {
  NiAVObject* object = nullptr;
  return m_kHash.GetAt(name, object) ? object : nullptr;
}

NiAVObject* NiDefaultAVObjectPalette::GetAVObject(const char* name) {
  NiAVObject* object = nullptr;
  if (m_kHash.GetAt(name, object)) return object;
  if (!m_pkScene || !name) return nullptr;
  // A miss is not remembered: the name may join the scene later.
  object = m_pkScene->GetObjectByName(NiFixedString(name));
  if (object) SetAVObject(name, object);
  return object;
}

void NiDefaultAVObjectPalette::SetAVObject(const char* name, NiAVObject* object) {
  if (object)
    m_kHash.SetAt(name, object);
  else
    m_kHash.RemoveAt(name);
}

NiObject* NiDefaultAVObjectPalette::CreateClone(NiCloningContext& context) {
  auto* clone = new NiDefaultAVObjectPalette;
  CopyMembers(clone, context);
  return clone;
}

void NiDefaultAVObjectPalette::ProcessClone(NiCloningContext& context) {
  NiAVObjectPalette::ProcessClone(context);
  NiObject* made = nullptr;
  if (!context.m_cloneMap.GetAt(this, made) || made == this) return;
  auto* clone = static_cast<NiDefaultAVObjectPalette*>(made);
  // Only what was cloned with the palette is carried over; a root outside
  // the clone leaves the clone without one.
  NiObject* scene = nullptr;
  if (m_pkScene && context.m_cloneMap.GetAt(m_pkScene, scene))
    clone->m_pkScene = static_cast<NiAVObject*>(scene);
  for (auto pos = m_kHash.GetFirstPos(); pos;) {
    const char* name = nullptr;
    NiAVObject* object = nullptr;
    m_kHash.GetNext(pos, name, object);
    NiObject* objectClone = nullptr;
    if (object && context.m_cloneMap.GetAt(object, objectClone))
      clone->SetAVObject(name, static_cast<NiAVObject*>(objectClone));
  }
}

namespace {
// Links are resolved as they are read: every object exists before any loads.
NiAVObject* ReadObject(NiStream& stream) {
  NiObject* linked = stream.ReadLinkedObject();
  if (linked && !linked->IsKindOf(&NiAVObject::ms_RTTI)) {
    plat::Log("scene files: an object palette names a %s; not entered",
              linked->GetClassRecord()->GetName());
    return nullptr;
  }
  return static_cast<NiAVObject*>(linked);
}
}  // namespace

void NiDefaultAVObjectPalette::LoadFromStream(NiStream& stream) {
  NiAVObjectPalette::LoadFromStream(stream);
  m_pkScene = ReadObject(stream);
  stream.NoteUncountedLink(this, m_pkScene);
  uint32_t count = 0;
  stream.LoadValue(count);
  // An entry is at least a name length and a link.
  if (!stream.CheckCount(count, 8)) return;
  NiVector<char*> names;
  NiVector<NiAVObject*> objects;
  for (uint32_t i = 0; i < count; ++i) {
    names.push_back(stream.LoadCString());
    objects.push_back(ReadObject(stream));
  }
  // Entered last to first: each goes to the front of its bucket, so the map
  // walks them in the file's order and a file reads back the same.
  for (uint32_t i = count; i-- > 0;) {
    // A name cut short by a zero byte would be saved as no name at all.
    if (names[i] && names[i][0] && objects[i] && !m_kHash.Find(names[i])) {
      SetAVObject(names[i], objects[i]);
      stream.NoteUncountedLink(this, objects[i]);
    }
    NiMemFree(names[i]);
  }
}

void NiDefaultAVObjectPalette::ForgetUncountedLink(const NiObject* gone) {
  NiAVObjectPalette::ForgetUncountedLink(gone);
  if (m_pkScene == gone) m_pkScene = nullptr;
  std::vector<std::string> names;
  for (auto pos = m_kHash.GetFirstPos(); pos;) {
    const char* name = nullptr;
    NiAVObject* object = nullptr;
    m_kHash.GetNext(pos, name, object);
    if (object == gone) names.emplace_back(name);
  }
  for (const std::string& name : names) m_kHash.RemoveAt(name.c_str());
}

bool NiDefaultAVObjectPalette::RegisterForSave(NiStream& stream) {
  return NiAVObjectPalette::RegisterForSave(stream);
}

void NiDefaultAVObjectPalette::SaveToStream(NiStream& stream) {
  NiAVObjectPalette::SaveToStream(stream);
  stream.SaveLinkID(m_pkScene);
  // Entries whose object stays out of the file would come back empty and be
  // dropped; they are left out, so the count matches what a reader enters.
  uint32_t count = 0;
  for (auto pos = m_kHash.GetFirstPos(); pos;) {
    const char* name = nullptr;
    NiAVObject* object = nullptr;
    m_kHash.GetNext(pos, name, object);
    if (stream.IsRegisteredForSave(object)) ++count;
  }
  stream.SaveValue(count);
  for (auto pos = m_kHash.GetFirstPos(); pos;) {
    const char* name = nullptr;
    NiAVObject* object = nullptr;
    m_kHash.GetNext(pos, name, object);
    if (!stream.IsRegisteredForSave(object)) continue;
    stream.SaveCString(name);
    stream.SaveLinkID(object);
  }
}

bool NiDefaultAVObjectPalette::IsEqualTo(const NiObject* other) const {
  if (!NiAVObjectPalette::IsEqualTo(other)) return false;
  auto* o =
      const_cast<NiDefaultAVObjectPalette*>(static_cast<const NiDefaultAVObjectPalette*>(other));
  if (o->m_kHash.GetCount() != m_kHash.GetCount()) return false;
  for (auto pos = m_kHash.GetFirstPos(); pos;) {
    const char* name = nullptr;
    NiAVObject* object = nullptr;
    m_kHash.GetNext(pos, name, object);
    if (!o->GetAVObject(name)) return false;
  }
  return true;
}

void NiAVObjectPalette::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiAVObjectPalette"));
}

void NiDefaultAVObjectPalette::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiAVObjectPalette::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiDefaultAVObjectPalette"));
}
