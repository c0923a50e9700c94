#pragma once
// Models with a frame hierarchy: the clump is cloned for every entity, frames
// are found by name or id, and an animated-model description may come with it.
#include <cstdint>

#include "world/models/base_model_info.h"

class RwClumpModel;
class RwTransformFrame;
struct RwTransform;
struct AM_Model;

// One record of a frame-id list; the list ends at a null name. Records with
// flag bit 0 give no id.
struct FrameIdRecord {
  const char* name;
  int32_t id;
  uint32_t flags;
};

class CClumpModelInfo : public CBaseModelInfo {
 public:
  RwClumpModel* clump = nullptr;  // the template, null while not loaded
  int32_t animFileIndex = -1;
  AM_Model* amModel = nullptr;

  CClumpModelInfo();
  ~CClumpModelInfo() override;

  void DeleteRwObject() override;
  RwBaseObject* CreateInstance() override;
  RwBaseObject* GetRwObject() override;
  // "null" in any case leaves the index as it is.
  void SetAnimFile(const char* name) override;
  int32_t GetAnimFileIndex() const override { return animFileIndex; }
  virtual RwBaseObject* CreateInstanceAtMatrix(const RwTransform& transform);
  virtual void SetClump(RwClumpModel* c, bool bindSkin);

  // Depth first from `root` (itself included): the first frame without a
  // hierarchy id whose name key matches.
  static RwTransformFrame* FindFrameByName(RwTransformFrame* root, HashID key);
  static RwTransformFrame* GetFrameFromId(RwClumpModel* c, int32_t id);
  // array[id] = the frame, for every frame with an id above 0; ids that do
  // not fit `count` are logged and skipped.
  static void FillFrameArray(RwClumpModel* c, RwTransformFrame** array, int32_t count);
  void SetFrameIds(const FrameIdRecord* list);

  // Clump-based records alive now.
  static int32_t GetLiveCount();

 protected:
  explicit CClumpModelInfo(uint8_t kindCode);
  // Loads `prefix` + the name into amModel (null when there is none).
  bool LoadDescription(const char* prefix, const char* name);
  // Lets go of amModel, first untying it from the loaded clump it is bound to.
  void DropDescription();
};
