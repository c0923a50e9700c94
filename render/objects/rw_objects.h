#pragma once
// Least working form of the render objects the model records hold: frames
// with names and hierarchy ids, atomics, clumps and textures. They can be
// made, cloned, destroyed and counted; nothing here draws. Creation, cloning
// and destruction record themselves (platform/call_record.h).
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class RwTransformFrame;
class RwAtomic;
class RwClumpModel;

// A frame's local transform: rotation (rows), translation and a uniform scale.
struct RwTransform {
  float rotation[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  CVector translation;
  float scale = 1.0f;
};

// The skin record a skinned clump carries in its frame tree.
struct RwSkin {
  uint32_t flags = 0;
};

// Frames without a hierarchy id hold this.
constexpr int32_t kNoFrameId = 0;

class RwTransformFrame {
 public:
  HashID nameKey = 0;
  int32_t hierarchyId = kNoFrameId;
  uint32_t flags = 0;  // per-frame marks the model code reads (vehicle parts)
  RwTransform transform;
  // Its world transform is out of date (its local one changed).
  uint8_t dirty = 0;
  // The world transform: brought up to date from the local ones when the
  // tree's frames are updated, or written from outside (a skeleton's
  // joint), which `worldSupplied` marks until the frame is marked dirty;
  // while supplied it stands in for the product of the local transforms.
  RwTransform world;
  uint8_t worldSupplied = 0;
  // A root frame on the list of frames to update.
  uint8_t onUpdateList = 0;
  RwSkin* skin = nullptr;  // owned
  RwTransformFrame* parent = nullptr;
  std::vector<RwTransformFrame*> children;  // owned

  static RwTransformFrame* Create(const char* name = nullptr);
  // Destroys the frame and everything below it, after detaching it.
  static void Destroy(RwTransformFrame* frame);
  // A copy of the frame and everything below it, with no parent.
  static RwTransformFrame* CloneTree(const RwTransformFrame* frame);
  static void AddChild(RwTransformFrame* parent, RwTransformFrame* child);
  // Takes the frame out of its parent's children; it keeps its own subtree.
  static void Detach(RwTransformFrame* frame);
  static const RwTransform& GetMatrix(const RwTransformFrame* frame) { return frame->transform; }
  // Flags the frame for a world update and puts its root on the list of
  // frames to update.
  static void MarkDirty(RwTransformFrame* frame);
  // Puts the frame's root on the list of frames to update, once.
  static void AddToUpdateList(RwTransformFrame* frame);
  static RwTransformFrame* GetRoot(RwTransformFrame* frame);
  // True when the frame's world transform is out of date: it or a frame
  // above it is flagged and nothing supplied its world since.
  static bool IsDirty(const RwTransformFrame* frame);
  // Brings the world transforms of every listed tree up to date (supplied
  // ones are kept), clears their flags and empties the list. Once a frame,
  // when rendering begins.
  static void UpdateDirtyFrames();
  static int32_t UpdateListCount();
  // The world transform, its tree brought up to date first when listed.
  static const RwTransform& GetWorldTransform(RwTransformFrame* frame);
  static void Scale(RwTransformFrame* frame, float x, float y, float z);
  // Calls `callback` on each direct child until it returns false.
  static void ForAllChildren(RwTransformFrame* frame, bool (*callback)(RwTransformFrame*, void*),
                             void* data);
  // Frames alive now, for leak checks.
  static int32_t LiveCount();

  RwTransformFrame(const RwTransformFrame&) = delete;
  RwTransformFrame& operator=(const RwTransformFrame&) = delete;
  ~RwTransformFrame() = default;

 private:
  RwTransformFrame() = default;
};

enum class RwObjectType : uint8_t { Atomic = 1, Clump = 2 };

// What a model hands an entity: an atomic or a clump.
class RwBaseObject {
 public:
  RwObjectType type;
  RwTransformFrame* frame = nullptr;

  static RwTransformFrame* GetFrame(const RwBaseObject* object) {
    return object ? object->frame : nullptr;
  }

 protected:
  explicit RwBaseObject(RwObjectType t) : type(t) {}
};

class RwAtomic : public RwBaseObject {
 public:
  RwClumpModel* clump = nullptr;  // the clump that holds it, if any
  RwSkin* skin = nullptr;         // the skin record its geometry is linked to
  int32_t renderCallback = 0;
  uint32_t flags = 0;
  uint8_t visible = 1;
  uint8_t alpha = 255;
  // A free-standing atomic owns its frame; one in a clump uses the clump's.
  uint8_t ownsFrame = 0;
  // The world bounding sphere; animated models move it with their root.
  CVector sphereCentre;
  float sphereRadius = 0.0f;

  // A free-standing atomic with a frame of its own.
  static RwAtomic* Create(const char* frameName = nullptr);
  // A free-standing copy, with a copy of the frame.
  static RwAtomic* Clone(const RwAtomic* atomic);
  // Takes it out of its clump first.
  static void Destroy(RwAtomic* atomic);
  static void SetRenderCallback(RwAtomic* atomic, int32_t callback) {
    atomic->renderCallback = callback;
  }
  static void SetVisible(RwAtomic* atomic, bool visible) { atomic->visible = visible ? 1 : 0; }
  static int32_t LiveCount();

  RwAtomic(const RwAtomic&) = delete;
  RwAtomic& operator=(const RwAtomic&) = delete;
  ~RwAtomic() = default;

 private:
  RwAtomic() : RwBaseObject(RwObjectType::Atomic) {}
  friend class RwClumpModel;
};

class RwClumpModel : public RwBaseObject {
 public:
  std::vector<RwAtomic*> atomics;  // owned
  uint8_t hasSkin = 0;
  float alpha = 255.0f;

  // A clump with a root frame of that name.
  static RwClumpModel* Create(const char* rootName = nullptr);
  // A deep copy: frames, atomics and the skin records.
  static RwClumpModel* Clone(const RwClumpModel* clump);
  static void Destroy(RwClumpModel* clump);
  // A new atomic of the clump hung on `frame`, which must be in the clump's tree.
  static RwAtomic* CreateAtomic(RwClumpModel* clump, RwTransformFrame* frame);
  // Takes a free-standing atomic in; its frame stays its own concern.
  static void AddAtomic(RwClumpModel* clump, RwAtomic* atomic);
  static void RemoveAtomic(RwClumpModel* clump, RwAtomic* atomic);
  static void ForEachAtomic(RwClumpModel* clump, bool (*callback)(RwAtomic*, void*), void* data);
  // The first skin record of the frame tree, depth first, or null.
  static RwSkin* FindSkin(const RwClumpModel* clump);
  static int32_t LiveCount();

  RwClumpModel(const RwClumpModel&) = delete;
  RwClumpModel& operator=(const RwClumpModel&) = delete;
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
