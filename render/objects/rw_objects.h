#pragma once
// The game's retained layer between its entities and the engine scene graph:
// transform frames with lazily derived world transforms, atomics (one engine
// object drawn as one piece, hung on a frame) and clumps (the atomics of one
// model under one frame hierarchy). Textures ride along for the model records.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "engine/core/ni_av_object.h"

class RwTransformFrame;
class RwBaseObject;
class RwMeshInstance;
class RwClumpModel;
namespace rw {
struct AM_Hierarchy;
}
class VehiclePartTable;

// A frame's local transform: rotation (rows), translation and a uniform scale.
struct RwTransform {
  float rotation[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  CVector translation;
  float scale = 1.0f;

  // a ∘ b: b acts first, then a.
  static RwTransform Compose(const RwTransform& a, const RwTransform& b);
};

// How a given transform combines into a frame's local one.
enum RwCombineMode : int32_t {
  rwCOMBINEREPLACE = 0,
  rwCOMBINEPRECONCAT = 1,   // local := local ∘ given
  rwCOMBINEPOSTCONCAT = 2,  // local := given ∘ local
};
RwTransform ApplyTransform(const RwTransform& local, const RwTransform& given, int32_t mode);

// The skin record a skinned clump carries in its frame tree.
struct RwSkin {
  uint32_t flags = 0;
};

// The model record's frame id of a frame that has none.
constexpr int32_t kNoFrameId = 0;

// syncFlags of a top frame (bits 0, 1) and of every frame (bits 2, 3).
constexpr uint8_t kFrameHierarchyDirty = 0x01;
constexpr uint8_t kFrameOnDirtyList = 0x02;
constexpr uint8_t kFrameLocalChanged = 0x04;
constexpr uint8_t kFrameObjectsToSync = 0x08;

using RwFrameCallback = RwTransformFrame* (*)(RwTransformFrame* frame, void* data);
using RwObjectCallback = RwBaseObject* (*)(RwBaseObject* object, void* data);

class RwTransformFrame {
 public:
  uint8_t type = 0;
  uint8_t subType = 0;
  uint8_t headerFlags = 0;
  uint8_t syncFlags = 0;
  RwTransformFrame* parent = nullptr;
  std::string name;
  HashID nameKey = 0;
  // Link in the global dirty-frame list (top frames only).
  RwTransformFrame* dirtyNext = nullptr;
  RwTransformFrame* dirtyPrev = nullptr;
  RwTransform transform;  // local, written by the game
  // Derived: the top frame's world is its local, a child's is parent world ∘
  // local. The animation system may write a joint's world itself and set
  // `worldSupplied`; the derivation keeps it until the frame is marked dirty.
  RwTransform world;
  uint8_t worldSupplied = 0;
  // Atomics and cameras on this frame, oldest first (newest is back()).
  std::vector<RwBaseObject*> objects;
  // Children, oldest first (the newest, back(), is the first child).
  std::vector<RwTransformFrame*> children;
  RwTransformFrame* root = this;
  int32_t nodeId = -1;                    // skeleton node id, -1 none
  rw::AM_Hierarchy* hierarchy = nullptr;  // the skeleton hung here, if any
  RwSkin* skin = nullptr;                 // owned
  int32_t hierarchyId = kNoFrameId;       // the model record's frame id
  uint32_t userWord = 0;
  uint32_t flags = 0;  // model-part flags the model code reads
  int32_t serial = 0;

  // A new top frame; a name sets the name and its key.
  static RwTransformFrame* Create(const char* name = nullptr);
  // Frees this frame only: it leaves its parent and the dirty list, its
  // children become top frames; objects on it are left without a frame.
  static int32_t Destroy(RwTransformFrame* frame);
  // Frees the frame and everything below it (not removed from a parent).
  static int32_t DestroyHierarchy(RwTransformFrame* frame);
  // Copies the hierarchy (child order reversed, as the links are rebuilt);
  // while it runs each source frame's root points at its copy.
  static RwTransformFrame* CloneHierarchy(RwTransformFrame* frame);
  static RwTransformFrame* AddChild(RwTransformFrame* parent, RwTransformFrame* child);
  static RwTransformFrame* RemoveChild(RwTransformFrame* child);
  static RwTransformFrame* ForEachChild(RwTransformFrame* frame, RwFrameCallback callback,
                                        void* data);
  static RwTransformFrame* ForEachObject(RwTransformFrame* frame, RwObjectCallback callback,
                                         void* data);
  // Writable: a writer calls MarkDirty afterwards.
  static RwTransform& GetMatrix(RwTransformFrame* frame) { return frame->transform; }
  static const RwTransform& GetWorldTransform(RwTransformFrame* frame);
  static RwTransformFrame* MarkDirty(RwTransformFrame* frame);
  static bool IsDirty(const RwTransformFrame* frame);
  static RwTransformFrame* GetRoot(RwTransformFrame* frame) {
    return frame ? frame->root : nullptr;
  }
  static RwTransformFrame* GetFirstChild(const RwTransformFrame* frame);
  static RwBaseObject* GetFirstObject(const RwTransformFrame* frame);
  static RwTransformFrame* Transform(RwTransformFrame* frame, const RwTransform& given,
                                     int32_t mode);
  static RwTransformFrame* Translate(RwTransformFrame* frame, const CVector& v, int32_t mode);
  static RwTransformFrame* Scale(RwTransformFrame* frame, const CVector& v, int32_t mode);
  static RwTransformFrame* Rotate(RwTransformFrame* frame, const CVector& axis, float degrees,
                                  int32_t mode);
  static RwTransformFrame* Orthonormalize(RwTransformFrame* frame);
  // An old skeleton loses its parent frame; a new one takes this frame. 1.
  static int32_t SetHierarchy(RwTransformFrame* frame, rw::AM_Hierarchy* hierarchy);
  static rw::AM_Hierarchy* GetHierarchy(const RwTransformFrame* frame) { return frame->hierarchy; }
  // Unbinds the skeleton's node frames and frees it when this frame owns it;
  // the node id becomes -1 either way.
  static RwTransformFrame* DetachHierarchy(RwTransformFrame* frame);
  // Flushes the dirty-frame list: world transforms, then sync calls.
  static int32_t SyncDirtyFrames();
  // Top frames on the dirty-frame list now.
  static int32_t DirtyFrameCount();
  // Adds the frame count of the frame's subtree to *(int32_t*)counter.
  static RwTransformFrame* CountFramesCallback(RwTransformFrame* frame, void* counter);
  // Frames alive now, for leak checks.
  static int32_t LiveCount();

  RwTransformFrame(const RwTransformFrame&) = delete;
  RwTransformFrame& operator=(const RwTransformFrame&) = delete;
  ~RwTransformFrame() = default;

 private:
  RwTransformFrame() = default;
};

enum class RwObjectType : uint8_t { Frame = 0, Atomic = 1, Clump = 2, Camera = 4 };

using RwSyncCallback = RwBaseObject* (*)(RwBaseObject* object);

// The header atomics, clumps and cameras begin with.
class RwBaseObject {
 public:
  RwObjectType type;
  uint8_t subType = 0;
  uint8_t objectFlags = 0;
  uint8_t syncFlags = 0;
  RwTransformFrame* frame = nullptr;
  // Called by the dirty-frame flush when the frame's world may have moved
  // (atomics and cameras).
  RwSyncCallback syncCallback = nullptr;

  // Moves the object to `frame`'s object list and marks the frame dirty.
  static void SetFrame(RwBaseObject* object, RwTransformFrame* frame);
  static RwMeshInstance* AttachToFrame(RwMeshInstance* atomic, RwTransformFrame* frame);
  static RwTransformFrame* GetFrame(const RwBaseObject* object) {
    return object ? object->frame : nullptr;
  }

  RwBaseObject(const RwBaseObject&) = delete;
  RwBaseObject& operator=(const RwBaseObject&) = delete;

 protected:
  explicit RwBaseObject(RwObjectType t) : type(t) {}
  ~RwBaseObject() = default;
};

// The atomic's draw bit and its world-sphere recompute bit.
constexpr uint8_t kAtomicDraw = 0x04;
constexpr uint8_t kAtomicSphereDirty = 0x01;

using RwRenderCallback = RwMeshInstance* (*)(RwMeshInstance* atomic);

struct RwSphere {
  CVector centre;
  float radius = 0.0f;
};

class RwMeshInstance : public RwBaseObject {
 public:
  NiPointer<NiAVObject> object;  // what is drawn
  std::string name;
  int32_t alpha = 255;
  int32_t lastSubmittedFrame = 0;
  uint32_t ownerWord = 0;
  RwSphere boundingSphere;  // in the object's space
  // The world sphere; animated models move it with their root.
  CVector sphereCentre;
  float sphereRadius = 0.0f;
  RwClumpModel* clump = nullptr;
  RwRenderCallback renderCallbackFn = nullptr;  // null until set: the default
  // Render parameters, kept for the owner: the model record's callback kind
  // and its render flags among them.
  int32_t renderCallback = 0;
  int16_t renderShort[2] = {0, 0};
  float renderFloat[2] = {1.0f, 1.0f};
  uint32_t flags = 0;
  uint8_t renderByte = 0;
  int32_t serial = 0;
  uint32_t ownerWord2 = 0;
  RwSkin* skin = nullptr;  // the skin record its geometry is linked to
  int32_t txdSlot = -1;
  // A free-standing atomic owns the frame Create gave it.
  uint8_t ownsFrame = 0;
  // A vehicle model's panel dummies (owned); rebuilt from each new object.
  VehiclePartTable* partTable = nullptr;

  // A new atomic, hung on a frame of its own when a frame name is given.
  static RwMeshInstance* Create(const char* frameName = nullptr);
  static RwMeshInstance* Clone(const RwMeshInstance* atomic);
  // Leaves its clump and its frame (freeing a frame Create made for it).
  static int32_t Destroy(RwMeshInstance* atomic);
  static RwMeshInstance* SetObject(RwMeshInstance* atomic, NiAVObject* object);
  // Gives the atomic a vehicle part table built from its object.
  static VehiclePartTable* BuildVehicleParts(RwMeshInstance* atomic);
  static RwClumpModel* GetClump(const RwMeshInstance* atomic) { return atomic->clump; }
  static RwMeshInstance* SetFlags(RwMeshInstance* atomic, uint8_t flags) {
    atomic->objectFlags = flags;
    return atomic;
  }
  static void SetVisible(RwMeshInstance* atomic, bool visible);
  static bool IsVisible(const RwMeshInstance* atomic) {
    return (atomic->objectFlags & kAtomicDraw) != 0;
  }
  static RwRenderCallback GetRenderCallback(const RwMeshInstance* atomic);
  static RwMeshInstance* SetRenderCallback(RwMeshInstance* atomic, RwRenderCallback callback);
  static const RwSphere* GetBoundingSphere(const RwMeshInstance* atomic) {
    return &atomic->boundingSphere;
  }
  static RwSphere GetWorldBoundingSphere(RwMeshInstance* atomic);
  static RwMeshInstance* Render(RwMeshInstance* atomic);
  static RwMeshInstance* DefaultRender(RwMeshInstance* atomic);
  // The atomic's object, whose local transform becomes the given one with
  // its scale made positive; null without an object.
  static NiAVObject* SetObjectTransform(RwMeshInstance* atomic, const RwTransform& transform);
  static int32_t LiveCount();
  // Atomics the default render callback has handed to a frame, since the
  // count was last cleared.
  static uint64_t SubmittedCount();
  static void ClearSubmittedCount();

  ~RwMeshInstance() = default;

 private:
  RwMeshInstance();
  friend class RwClumpModel;
};

class RwClumpModel : public RwBaseObject {
 public:
  // Oldest first (the newest, back(), is the first atomic).
  std::vector<RwMeshInstance*> atomics;
  float alpha = 255.0f;
  uint32_t ownerWord = 0;
  std::string name;
  uint8_t hasSkin = 0;
  uint32_t ownerWord2 = 0;
  // The clump this one was cloned from, with that clump's serial: a clone let
  // go of is kept for the source's next clone while the source lives. Only
  // compared, never followed.
  const RwClumpModel* clonedFrom = nullptr;
  uint32_t clonedFromSerial = 0;
  uint32_t cloneSerial = 0;

  // A clump; a root name also gives it a top frame of that name.
  static RwClumpModel* Create(const char* rootName = nullptr);
  // A new clone, or a clone of the same source let go of earlier put back to
  // exactly what a new one would be.
  static RwClumpModel* Clone(RwClumpModel* clump);
  // A clone whose source still lives may be kept for the source's next clone
  // (a few each); the source's kept clones go with it.
  static int32_t Destroy(RwClumpModel* clump);
  // Frees every kept clone (the animation manager's shutdown).
  static void DropKeptClones();
  // Clones of `source` kept now.
  static int32_t KeptCloneCount(const RwClumpModel* source);
  static RwClumpModel* SetFrame(RwClumpModel* clump, RwTransformFrame* frame) {
    clump->frame = frame;
    return clump;
  }
  // A new atomic of the clump hung on `frame`, which is in the clump's tree.
  static RwMeshInstance* CreateAtomic(RwClumpModel* clump, RwTransformFrame* frame);
  static RwClumpModel* AddAtomic(RwClumpModel* clump, RwMeshInstance* atomic);
  static RwClumpModel* RemoveAtomic(RwClumpModel* clump, RwMeshInstance* atomic);
  static bool IsSkinned(const RwClumpModel* clump) { return clump->hasSkin != 0; }
  using AtomicCallback = RwMeshInstance* (*)(RwMeshInstance* atomic, void* data);
  static RwClumpModel* ForEachAtomic(RwClumpModel* clump, AtomicCallback callback, void* data);
  static int32_t CountAtomics(RwClumpModel* clump);
  static RwMeshInstance* GetFirstAtomic(const RwClumpModel* clump);
  static RwClumpModel* Render(RwClumpModel* clump);
  // The first atomic's object takes the clump frame's local transform; each
  // further one that same transform followed by its own frame's. Hidden
  // (app-culled) objects are skipped.
  static RwClumpModel* PlaceObjects(RwClumpModel* clump);
  // The skeleton on the first atomic's frame; null without atomics.
  static rw::AM_Hierarchy* GetHierarchy(const RwClumpModel* clump);
  // The first skeleton below the top frame, depth first, newest child first.
  static rw::AM_Hierarchy* FindHierarchy(const RwClumpModel* clump);
  // The first skin record of the frame tree, depth first, or null.
  static RwSkin* FindSkin(const RwClumpModel* clump);
  static int32_t LiveCount();

  ~RwClumpModel() = default;

 private:
  RwClumpModel() : RwBaseObject(RwObjectType::Clump) {}
};

// A texture: a name and a size. Dictionaries share theirs (shared_ptr);
// records that keep their own take a counted one from Create, and the last
// Destroy frees it.
struct RwTexture {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  HashID nameKey = 0;
  int32_t refCount = 1;

  static RwTexture* Create(const char* name);
  static void AddRef(RwTexture* texture);
  static void Destroy(RwTexture* texture);
  // Textures made by Create and not yet destroyed.
  static int32_t LiveCount();
};

// Pushes the properties down again below the root and refills its list of
// geometry leaves, hidden subtrees skipped; a cloned object needs it.
void RebuildGeometryList(NiAVObject* root);
// Drops the list's empty entries.
void CompactGeometryList(NiAVObject* root);
