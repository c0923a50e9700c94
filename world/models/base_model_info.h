#pragma once
// What every model record has: its name key, kind, collision model, texture
// dictionary, 2D effects, Butes and the reference count of the entities that
// use it. The kinds below add the render-object template.
#include <cstdint>

#include "app/core/name_hash.h"
#include "world/models/model_kind.h"

class CColModel;
class RwBaseObject;
class ObjectButes;
struct C2dEffect;

class CBaseModelInfo {
 public:
  HashID nameKey = 0;
  uint8_t kind;
  uint8_t ownsColModel = 0;
  uint8_t areaIndex = 255;    // 255: defined by the global definitions
  uint8_t chapterMask = 255;  // bit c: shown in chapter c
  CColModel* colModel = nullptr;
  int16_t firstEffect = -1;  // 2D-effect store index of the chain's head
  int16_t objectDataIndex = -1;
  uint16_t refCount = 0;
  int16_t txdSlot = -1;
  ObjectButes* objectButes = nullptr;

  explicit CBaseModelInfo(uint8_t kindCode) : kind(kindCode) {}
  CBaseModelInfo(const CBaseModelInfo&) = delete;
  CBaseModelInfo& operator=(const CBaseModelInfo&) = delete;

  virtual ~CBaseModelInfo();
  // Null leaves the record as it is.
  virtual void SetName(const char* name);
  // Back to the empty state: collision model, render object, effects and the
  // texture dictionary go; the record itself stays.
  virtual void Shutdown();
  virtual void DeleteRwObject() = 0;
  // A render object for one entity; null while the model is not loaded.
  virtual RwBaseObject* CreateInstance() = 0;
  virtual RwBaseObject* GetRwObject() = 0;
  virtual void SetAnimFile(const char*) {}
  // Streaming ids of animation groups, -1 for none.
  virtual int32_t GetAnimFileIndex() const { return -1; }
  virtual int32_t GetExtraAnimGroup1() const { return -1; }
  virtual int32_t GetExtraAnimGroup2() const { return -1; }
  virtual int32_t GetExtraAnimGroup3() const { return -1; }
  virtual int16_t GetActionTreeIndex() const { return -1; }

  // The slot of that dictionary; a new slot when there is none.
  void SetTexDictionary(const char* name, int language = 0);
  bool IsName(const char* name) const;
  CColModel* SetColModel(CColModel* model, bool owns);
  // Pushes a record of the 2D-effect store onto the front of the chain.
  void AddEffect(C2dEffect* effect);
  // Null when the chain is empty or its head slot is free.
  C2dEffect* GetFirstEffect() const;
  // One reference per entity: the texture dictionary and the animation
  // groups are held as long as the model is. Both return the new count; a
  // release without references is refused.
  int32_t AddRef();
  int32_t RemoveRef();
  void AddAnimGroupRefs();
  void ReleaseAnimGroupRefs();
  void FindObjectButes();

 protected:
  void FreeColModel();
  void Free2dEffects();
};
