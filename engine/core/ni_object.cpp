/*
 * Supplies the base behaviour for streaming, comparing and cloning objects, and the shared memory
 * blocks that loaded objects can fill. A clone runs in two passes under one context: CreateClone
 * builds the copies, with CopyMembers recording an original beside its copy, then ProcessClone
 * runs. One context per thread is reused, so a nested clone falls back on its own. A block counts
 * its users apart from the stream's hold and is freed when both are gone.
 */
#include "engine/core/ni_object.h"

#include <cstring>
#include <new>

#include "engine/core/ni_stream.h"

std::atomic<uint32_t> NiRefObject::ms_uiObjects{0};
NiClassRecord NiObject::ms_RTTI("NiObject", nullptr);
NiCloningContext::CopyType NiCloningContext::ms_eDefaultCopyType = NiCloningContext::COPY_EXACT;
char NiCloningContext::ms_cDefaultAppendChar = '$';

NiObjectGroup* NiObjectGroup::Create(uint32_t size) {
  auto* g = static_cast<NiObjectGroup*>(NiMemAlloc(sizeof(NiObjectGroup)));
  if (!g) return nullptr;
  new (g) NiObjectGroup;
  g->size = size;
  if (size) {
    g->data = static_cast<uint8_t*>(NiMemAlloc(size));
    if (!g->data) {
      NiMemFree(g);
      return nullptr;
    }
  }
  g->fill = g->data;
  // The stream's hold keeps the block alive while it has no users yet; without it, a ReleaseUser
  // that brought the count back to zero would free it in the middle of a load.
  g->heldByStream = true;
  return g;
}

void* NiObjectGroup::Carve(uint32_t bytes) {
  // Compares with the room left, so a huge request cannot wrap the pointer: with size 64 and 48
  // bytes carved, 16 more fit and 17 give null.
  if (!bytes || !data || bytes > uint32_t(data + size - fill)) return nullptr;
  void* block = fill;
  fill += bytes;
  ++fillCount;
  return block;
}

namespace {
void FreeIfUnused(NiObjectGroup* g) {
  if (g->fillCount || g->heldByStream) return;
  NiMemFree(g->data);
  g->~NiObjectGroup();
  NiMemFree(g);
}
}  // namespace

void NiObjectGroup::ReleaseUser(NiObjectGroup* group) {
  if (!group || !group->fillCount) return;
  --group->fillCount;
  FreeIfUnused(group);
}

void NiObjectGroup::ReleaseStream(NiObjectGroup* group) {
  if (!group) return;
  group->heldByStream = false;
  FreeIfUnused(group);
}

NiObject* NiObject::CreateClone(NiCloningContext&) { return this; }

void NiObject::LoadFromStream(NiStream& stream) {
  // Files up to this version carry a group number here. It must be read even when a class ignores
  // SetGroup, or the fields after it would be read from the wrong place.
  if (stream.GetFileVersion() <= NiStream::GetVersion(10, 1, 0, 113)) {
    uint32_t group = 0;
    stream.LoadValue(group);
    SetGroup(stream.GetGroup(group));
  }
}

void NiObject::LinkFromStream(NiStream&) {}

bool NiObject::RegisterForSave(NiStream& stream) { return stream.RegisterSaveObject(this); }

void NiObject::SaveToStream(NiStream&) {}

bool NiObject::IsEqualTo(const NiObject* other) const {
  if (!other) return false;
  return std::strcmp(GetClassRecord()->GetName(), other->GetClassRecord()->GetName()) == 0;
}

void NiObject::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  strings->Add(NiMakeViewerHeader("NiObject"));
  strings->Add(NiMakeViewerPointer("this", this));
  strings->Add(NiMakeViewerUInt("m_uiRefCount", GetRefCount()));
}

void NiObject::ProcessClone(NiCloningContext& context) { context.m_processMap.SetAt(this, true); }

void NiObject::PostLinkFromStream(NiStream&) {}

namespace {
// Never freed: a thread's last clone may run during shutdown.
thread_local NiCloningContext* t_pkReusedContext = nullptr;
thread_local bool t_bReusedContextHeld = false;
}  // namespace

NiScopedCloningContext::NiScopedCloningContext() {
  if (t_bReusedContextHeld) return;
  if (!t_pkReusedContext) t_pkReusedContext = new NiCloningContext;
  t_bReusedContextHeld = true;
  m_pkContext = t_pkReusedContext;
  m_pkContext->m_eCopyType = NiCloningContext::ms_eDefaultCopyType;
  m_pkContext->m_cAppendChar = NiCloningContext::ms_cDefaultAppendChar;
}

NiScopedCloningContext::~NiScopedCloningContext() {
  if (m_pkContext == &m_kOwn) return;
  // Emptied before the context is given up: the maps hold plain pointers, and a later object at
  // the same address would match a stale entry.
  m_pkContext->m_cloneMap.RemoveAll();
  m_pkContext->m_processMap.RemoveAll();
  t_bReusedContextHeld = false;
}

NiObject* NiObject::Clone() {
  NiScopedCloningContext context;
  return Clone(context.Get());
}

NiObject* NiObject::Clone(NiCloningContext& context) {
  NiObject* clone = CreateClone(context);
  ProcessClone(context);
  return clone;
}

NiObject* NiObject::GetOrCreateClone(NiCloningContext& context) {
  NiObject* clone = nullptr;
  // An object reached through several links is copied once: later calls find the copy that
  // CopyMembers recorded.
  if (context.m_cloneMap.GetAt(this, clone)) return clone;
  return CreateClone(context);
}

void NiObject::CopyMembers(NiObject* clone, NiCloningContext& context) {
  context.m_cloneMap.SetAt(this, clone);
}

NiPointer<NiObject> NiObject::CreateDeepCopy() {
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  NiPointer<NiObject> copy;
  {
    NiStream out;
    out.InsertObject(this);
    if (!out.SaveToBuffer(buffer, size)) {
      NiMemFree(buffer);
      return copy;
    }
  }
  NiStream in;
  // `copy` takes its reference while the stream still exists, so the object outlives `in`.
  if (in.LoadFromBuffer(buffer, size) && in.GetObjectCount() > 0) copy = in.GetObjectAt(0);
  NiMemFree(buffer);
  return copy;
}
