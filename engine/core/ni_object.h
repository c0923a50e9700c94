#pragma once
// The root of every streamable, clonable engine class.
#include <cstdint>

#include "engine/core/ni_class_record.h"
#include "engine/core/ni_containers.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_viewer_strings.h"

class NiStream;
class NiObject;

// A shared block that the objects of one group fill in file order. It lives
// while the stream that read it, an object of the group or a carved array
// still uses it.
struct NiObjectGroup {
  uint32_t size = 0;
  uint8_t* data = nullptr;  // NiMemAlloc, none for size 0
  uint8_t* fill = nullptr;
  uint32_t fillCount = 0;  // users: objects that hold the group and carved arrays
  bool heldByStream = false;

  // A group of `size` bytes held by the stream that makes it; null without memory.
  static NiObjectGroup* Create(uint32_t size);
  // Takes the next `bytes` of the block (a user more); null when it has no room.
  void* Carve(uint32_t bytes);
  bool Owns(const void* block) const {
    return block && data && static_cast<const uint8_t*>(block) >= data &&
           static_cast<const uint8_t*>(block) < data + size;
  }
  void AddUser() { ++fillCount; }
  // One user fewer; the group goes once nobody uses it.
  static void ReleaseUser(NiObjectGroup* group);
  // The stream lets go; the group stays while objects use it.
  static void ReleaseStream(NiObjectGroup* group);
};

class NiCloningContext {
 public:
  enum CopyType : uint32_t { COPY_NONE = 0, COPY_EXACT = 1, COPY_UNIQUE = 2 };
  // Used by the plain clone entry.
  static CopyType ms_eDefaultCopyType;
  static char ms_cDefaultAppendChar;

  NiCloningContext() : m_cloneMap(37), m_processMap(37) {}
  NiTPointerMap<const NiObject*, NiObject*> m_cloneMap;
  NiTPointerMap<const NiObject*, bool> m_processMap;
  CopyType m_eCopyType = ms_eDefaultCopyType;
  char m_cAppendChar = ms_cDefaultAppendChar;
};

// A cloning context for one clone: the thread's reused one when no other
// clone on the thread holds it, else one of its own. Steady play clones a
// ped's model every few frames, and the reused maps keep their storage.
class NiScopedCloningContext {
 public:
  NiScopedCloningContext();
  ~NiScopedCloningContext();
  NiScopedCloningContext(const NiScopedCloningContext&) = delete;
  NiScopedCloningContext& operator=(const NiScopedCloningContext&) = delete;
  NiCloningContext& Get() { return *m_pkContext; }

 private:
  NiCloningContext m_kOwn;
  NiCloningContext* m_pkContext = &m_kOwn;
};

class NiObject : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;

  NiObject() = default;
  ~NiObject() override = default;

  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  // The new clone, or the object itself for classes that do not clone.
  virtual NiObject* CreateClone(NiCloningContext& context);
  virtual void LoadFromStream(NiStream& stream);
  virtual void LinkFromStream(NiStream& stream);
  virtual bool RegisterForSave(NiStream& stream);
  virtual void SaveToStream(NiStream& stream);
  virtual bool IsEqualTo(const NiObject* other) const;
  virtual void AddDescriptionStrings(NiViewerStringsArray* strings) const;
  virtual void ProcessClone(NiCloningContext& context);
  virtual void PostLinkFromStream(NiStream& stream);
  // A link kept without a reference (a bone, a look-at target) whose object
  // the load is about to free: the holder lets go of it. See
  // NiStream::NoteUncountedLink.
  virtual void ForgetUncountedLink(const NiObject*) {}
  virtual bool IsSkippableOnLoad() const { return false; }
  virtual const NiClassRecord* GetStreamableClassRecord() const { return GetClassRecord(); }
  virtual uint32_t GetDataSize() const { return 0; }
  virtual NiObjectGroup* GetGroup() const { return nullptr; }
  virtual void SetGroup(NiObjectGroup*) {}

  bool IsKindOf(const NiClassRecord* record) const { return GetClassRecord()->IsKindOf(record); }
  bool IsExactKindOf(const NiClassRecord* record) const { return GetClassRecord() == record; }

  NiObject* Clone();
  NiObject* Clone(NiCloningContext& context);
  NiObject* GetOrCreateClone(NiCloningContext& context);
  // A copy through a scene-file image in memory; null when that fails.
  NiPointer<NiObject> CreateDeepCopy();

 protected:
  void CopyMembers(NiObject* clone, NiCloningContext& context);
};

using NiObjectPtr = NiPointer<NiObject>;
