#pragma once
// Interior scene-graph objects: an indexed child array that may hold holes,
// bound merging, the dynamic effects switched on for the subtree, and the
// passes handed down to the children.
#include <vector>

#include "engine/core/ni_av_object.h"

class NiDynamicEffect;

class NiNode : public NiAVObject {
  NiDeclareRTTI;
  friend class NiCloneRestore;

 public:
  explicit NiNode(uint16_t capacity = 0);
  ~NiNode() override;
  static NiObject* CreateObject() { return new NiNode(0); }

  uint16_t GetArrayCount() const { return m_usSize; }  // one past the highest slot used
  uint16_t GetChildCount() const { return m_usEffective; }
  uint16_t GetCapacity() const { return m_usCapacity; }
  NiAVObject* GetAt(uint32_t i) const { return i < m_usSize ? m_pspChildren[i].Get() : nullptr; }

  // Refuses (logged) a child that is this node or one of its ancestors.
  virtual void AttachChild(NiAVObject* child, bool firstFreeSlot = false);
  virtual NiAVObjectPtr DetachChild(NiAVObject* child);
  virtual NiAVObjectPtr DetachChildAt(uint32_t index);
  virtual NiAVObjectPtr SetAt(uint32_t index, NiAVObject* child);
  virtual void UpdateUpwardPass();

  // The effects this node switches on below it, head first; the effects
  // list this node back (each side keeps the other in step).
  using EffectList = std::vector<NiDynamicEffect*>;
  const EffectList& GetEffectList() const { return m_kEffectList; }
  void AttachEffect(NiDynamicEffect* effect);
  void DetachEffect(NiDynamicEffect* effect);
  void DetachAllEffects();
  // The ancestors' effects and this node's, root first, gathered in place.
  NiDynamicEffectStatePtr GatherEffectsUpward() const override;

  // The entry culling starts a scene with.
  void PassToCulling(NiCullingProcess& process);
  // The downward pass with the children's subtrees updated on several
  // threads at once; bounds are merged afterwards in slot order, so the
  // results are the serial update's. Smaller trees are updated serially.
  void UpdateParallel(float time, bool updateControllers = true);
  // The same, always shared out over the job threads.
  void UpdateOnJobThreads(float time, bool updateControllers = true);
  // Objects in this subtree, counting stops at the limit.
  uint32_t CountObjectsUpTo(uint32_t limit) const;
  // Below this many objects sharing out costs more than it saves. Measured
  // with BM_SceneUpdateSerialBySize against BM_SceneUpdateSharedBySize
  // (bench/scene_graph_bench.cpp, fan-out 4, 8 job threads) on an 8-core
  // machine under a load of about 11: shared-out was slower up to 16k objects
  // (990 against 823 us) and even at 24k (1209 against 1264 us).
  static constexpr uint32_t kParallelUpdateMinimum = 24576;

  const NiBound& GetModelBound() const { return m_kModelBound; }
  // Deepest nesting the passes walk; a file's deeper subtrees are cut.
  static constexpr uint32_t kMaxDepth = 1000;

  void UpdateControllers(float time) override;
  void UpdateNodeBound() override;
  void ApplyTransform(const NiMatrix3& m, const NiPoint3& t, bool inParentFrame) override;
  void SetMaterialNeedsUpdate(bool flag) override;
  void SetDefaultMaterialNeedsUpdateFlag(bool flag) override;
  NiAVObject* GetObjectByName(const NiFixedString& name) override;
  void SetSelectiveUpdateFlags(bool& selectiveUpdate, bool selectiveUpdateTransforms,
                               bool& rigid) override;
  void UpdateDownwardPass(float time, bool updateControllers) override;
  void UpdateSelectedDownwardPass(float time) override;
  void UpdateRigidDownwardPass(float time) override;
  void UpdatePropertiesDown(NiPropertyState* state) override;
  void UpdateEffectsDown(NiDynamicEffectState* state) override;
  void UpdateWorldBound() override;
  void OnVisible(NiCullingProcess& process) override;
  void PurgeRendererData(NiRenderer* renderer) override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

 protected:
  void CopyMembers(NiNode* clone, NiCloningContext& context);
  // Grows the child array by this many slots when it is full; 0 keeps it
  // at its size.
  void SetGrowBy(uint16_t growBy) { m_usGrowBy = growBy; }
  void MergeChildBound(const NiAVObject* child);
  NiBound m_kModelBound;

 private:
  bool GrowTo(uint32_t capacity);
  void RemoveSlot(uint32_t index);
  bool WouldCycle(const NiAVObject* child) const;
  // The incoming state less the effects that leave this node out, plus this
  // node's own; `inPlace` edits the incoming state instead of copying it.
  NiDynamicEffectStatePtr PushLocalEffects(NiDynamicEffectState* state, bool inPlace) const;

  NiAVObjectPtr* m_pspChildren = nullptr;
  uint16_t m_usCapacity = 0;
  uint16_t m_usSize = 0;
  uint16_t m_usEffective = 0;
  uint16_t m_usGrowBy = 1;
  EffectList m_kEffectList;
  // The state made from this node's lights alone, with nothing handed down,
  // and the list it was made from: the top of a lit tree makes the same one
  // every update, so it is kept and steady updates allocate nothing.
  mutable NiPointer<NiDynamicEffectState> m_spOwnEffects;
  mutable EffectList m_kOwnEffectsMadeFrom;
};
using NiNodePtr = NiPointer<NiNode>;
