#pragma once
// Objects with a place in a scene graph: local and world transforms, a world
// bound, render-state properties and the update passes every scene class
// takes part in.
#include <cstdint>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_object_net.h"
#include "engine/core/ni_property_state.h"

class NiNode;
class NiCullingProcess;
class NiRenderer;
class NiGeometry;

class NiAVObject : public NiObjectNET {
  NiDeclareRTTI;
  friend class NiCloneRestore;

 public:
  enum Flags : uint16_t {
    APP_CULLED = 0x0001,
    SELECTIVE_UPDATE = 0x0002,
    SELECTIVE_UPDATE_TRANSFORMS = 0x0004,
    SELECTIVE_UPDATE_PROPERTY_CONTROLLERS = 0x0008,
    SELECTIVE_UPDATE_RIGID = 0x0010,
    FILE_BIT_6 = 0x0040,
    // The same bit on geometry: set by sort-adjust nodes, read by the alpha
    // accumulator, which then draws the geometry unsorted.
    NO_SORT = 0x0040,
    DRIVEN_BY_SEQUENCE = 0x0080,
    IS_NODE = 0x0100,
  };

  NiAVObject();
  ~NiAVObject() override;

  // Placement.
  NiNode* GetParent() const { return m_pkParent; }
  const NiTransform& GetLocalTransform() const { return m_kLocal; }
  void SetLocalTransform(const NiTransform& t) { m_kLocal = t; }
  const NiPoint3& GetTranslate() const { return m_kLocal.m_Translate; }
  void SetTranslate(const NiPoint3& t) { m_kLocal.m_Translate = t; }
  const NiMatrix3& GetRotate() const { return m_kLocal.m_Rotate; }
  void SetRotate(const NiMatrix3& r) { m_kLocal.m_Rotate = r; }
  float GetScale() const { return m_kLocal.m_fScale; }
  void SetScale(float s) { m_kLocal.m_fScale = s; }
  const NiTransform& GetWorldTransform() const { return m_kWorld; }
  const NiPoint3& GetWorldTranslate() const { return m_kWorld.m_Translate; }
  const NiMatrix3& GetWorldRotate() const { return m_kWorld.m_Rotate; }
  float GetWorldScale() const { return m_kWorld.m_fScale; }
  const NiBound& GetWorldBound() const { return m_kWorldBound; }
  void SetWorldBound(const NiBound& b) { m_kWorldBound = b; }

  uint16_t GetFlags() const { return m_uFlags; }
  void SetFlags(uint16_t flags) { m_uFlags = flags; }
  bool GetAppCulled() const { return (m_uFlags & APP_CULLED) != 0; }
  void SetAppCulled(bool culled) { SetBit(APP_CULLED, culled); }

  // Properties, head first.
  void AddProperty(NiProperty* property);
  NiProperty* GetProperty(int32_t type) const;
  NiPointer<NiProperty> RemoveProperty(int32_t type);
  void RemoveAllProperties();
  uint32_t GetPropertyCount() const { return m_kProperties.size(); }
  NiProperty* GetPropertyAt(uint32_t i) const {
    return i < m_kProperties.size() ? m_kProperties[i].Get() : nullptr;
  }

  // No concrete collision class exists yet; the link is kept and streamed.
  // A scene object is refused (logged): it would make the graph loop.
  NiObject* GetCollisionObject() const { return m_spCollisionObject; }
  void SetCollisionObject(NiObject* object);
  // For links to kinds not built yet (collision, skins, extra vertex
  // streams): a scene object or vertex data there would let a file make the
  // graph loop, so it is refused with a log line and null is kept.
  static NiObject* RefuseSceneLink(NiObject* linked, const char* what);

  // Game rendering layer's own members; the engine never reads them.
  float m_fRenderValue = 1.0f;
  uint32_t m_uiRenderFlags = 0;
  NiVector<NiGeometry*> m_kGeometryBelow;

  // Update entries.
  void Update(float time, bool updateControllers = true);
  void UpdateSelected(float time);
  void UpdateProperties();
  void UpdateEffects();
  void AttachParent(NiNode* parent);

  // Appended virtual operations, in the order every scene class shares.
  virtual void UpdateControllers(float time);
  virtual void UpdateNodeBound() {}
  virtual void ApplyTransform(const NiMatrix3&, const NiPoint3&, bool) {}
  virtual void SetMaterialNeedsUpdate(bool) {}
  virtual void SetDefaultMaterialNeedsUpdateFlag(bool) {}
  virtual NiAVObject* GetObjectByName(const NiFixedString& name);
  virtual void SetSelectiveUpdateFlags(bool& selectiveUpdate, bool selectiveUpdateTransforms,
                                       bool& rigid);
  virtual void UpdateDownwardPass(float time, bool updateControllers);
  virtual void UpdateSelectedDownwardPass(float time);
  virtual void UpdateRigidDownwardPass(float time);
  virtual void UpdatePropertiesDown(NiPropertyState*) {}
  virtual void UpdateEffectsDown(NiDynamicEffectState*) {}
  virtual void UpdateWorldData();
  virtual void UpdateWorldBound() {}
  virtual void OnVisible(NiCullingProcess&) {}
  virtual void PurgeRendererData(NiRenderer* renderer);

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

 protected:
  friend class NiNode;
  void CopyMembers(NiAVObject* clone, NiCloningContext& context);
  void SetBit(uint16_t bit, bool on) {
    m_uFlags = on ? uint16_t(m_uFlags | bit) : uint16_t(m_uFlags & ~bit);
  }
  // The controllers of this object, and of its properties when asked.
  void UpdateObjectControllers(float time, bool withProperties);
  bool HasPropertyControllers() const;
  bool HasTransformController() const;
  // The state with this object's properties pushed: the same state when it
  // has none, else a copy (or the state itself, in place).
  NiPropertyState* PushLocalProperties(NiPropertyState* state, bool copy) const;
  // The ancestors' property state, root first, gathered in place.
  NiPropertyStatePtr GatherPropertiesUpward() const;
  virtual NiDynamicEffectStatePtr GatherEffectsUpward() const;

  NiNode* m_pkParent = nullptr;
  NiBound m_kWorldBound;
  NiTransform m_kLocal;
  NiTransform m_kWorld;
  NiVector<NiPointer<NiProperty>> m_kProperties;  // head at index 0
  NiPointer<NiObject> m_spCollisionObject;
  uint16_t m_uFlags = SELECTIVE_UPDATE_RIGID;
};
using NiAVObjectPtr = NiPointer<NiAVObject>;
