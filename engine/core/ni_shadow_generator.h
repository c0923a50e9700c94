#pragma once
// Makes a light cast shadows: names the technique that draws its shadow
// maps, keeps the maps' settings and the nodes that must not cast or receive
// its shadows, and tracks whether its maps need drawing. The shadow manager
// keeps every generator and hands out the maps.
#include <cstdint>
#include <vector>

#include "engine/core/ni_object.h"

class NiDynamicEffect;
class NiNode;
class NiGeometry;
class NiAVObject;
class NiPropertyState;
class NiShadowMap;
class NiShadowTechnique;

class NiShadowGenerator : public NiObject {
  NiDeclareRTTI;

 public:
  enum : uint16_t {
    DIRTY_SHADOWMAP = 0x0001,
    UPDATE_REQUESTED = 0x0002,
    STATIC = 0x0004,
    ACTIVE = 0x0008,
    BIAS_TRIPLE_A = 0x0010,
    STRICT_SIZE = 0x0020,
    AUTO_NEAR = 0x0040,
    AUTO_FAR = 0x0080,
    AUTO_DIR_SIZE = 0x0100,
    AUTO_DIR_POSITION = 0x0200,
    INITIAL_FLAGS = 0x03DB,
  };
  static constexpr uint32_t DEFAULT_MAP_INDEX = 255;
  // Object-mapping ids this generator answers.
  static constexpr uint32_t SHADOW_BIAS_MAPPING = 28;
  static constexpr uint32_t VSM_POWER_EPSILON_MAPPING = 29;

  // Installed by the click generator when it prepares this generator.
  struct Callbacks {
    NiShadowMap* (*m_pfnRenderMap)(NiShadowGenerator*, uint32_t index) = nullptr;
    bool (*m_pfnAssignMap)(NiShadowGenerator*, NiShadowMap*, bool flag) = nullptr;
    NiShadowMap* (*m_pfnMapByIndex)(NiShadowGenerator*, uint32_t index) = nullptr;
    uint32_t (*m_pfnMapCount)(NiShadowGenerator*) = nullptr;
    void* m_pvUnused = nullptr;
    bool (*m_pfnShaderConstant)(NiShadowGenerator*, uint32_t mapping, const NiPropertyState*,
                                float out[4]) = nullptr;
    void (*m_pfnReleaseMaps)(NiShadowGenerator*) = nullptr;
  };
  using NodeList = std::vector<NiNode*>;  // head at index 0
  using GeometryList = std::vector<NiGeometry*>;

  NiShadowGenerator();
  explicit NiShadowGenerator(NiDynamicEffect* effect);
  ~NiShadowGenerator() override;
  static NiObject* CreateObject() { return new NiShadowGenerator; }

  uint16_t GetFlags() const { return m_usFlags; }
  void SetFlags(uint16_t flags) { m_usFlags = flags; }
  bool GetActive() const { return (m_usFlags & ACTIVE) != 0; }
  bool GetStatic() const { return (m_usFlags & STATIC) != 0; }
  void SetBit(uint16_t bit, bool on) { m_usFlags = on ? (m_usFlags | bit) : (m_usFlags & ~bit); }

  NiShadowTechnique* GetShadowTechnique() const { return m_pkTechnique; }
  void SetShadowTechnique(NiShadowTechnique* technique) { m_pkTechnique = technique; }
  NiDynamicEffect* GetAssignedDynamicEffect() const { return m_pkEffect; }
  // Plain store; the effect's own SetShadowGenerator does the attaching.
  void SetAssignedDynamicEffect(NiDynamicEffect* effect) { m_pkEffect = effect; }
  // 0 directional, 1 point, 2 spot, 3 anything else.
  uint32_t GetLightKind() const;

  float GetDepthBias() const { return m_fDepthBias; }
  void SetDepthBias(float bias) { m_fDepthBias = bias; }
  // Whether the depth bias stands for the technique's default.
  bool GetUseDefaultDepthBias() const;
  float GetNearClippingDist() const { return m_fNear; }
  void SetNearClippingDist(float d) { m_fNear = d; }
  float GetFarClippingDist() const { return m_fFar; }
  void SetFarClippingDist(float d) { m_fFar = d; }
  float GetDirLightFrustumWidth() const { return m_fDirSize; }
  void SetDirLightFrustumWidth(float w) { m_fDirSize = w; }
  uint16_t GetSizeHint() const { return m_usSizeHint; }
  void SetSizeHint(uint16_t size) { m_usSizeHint = size; }

  const Callbacks& GetCallbacks() const { return m_kCallbacks; }
  void SetCallbacks(const Callbacks& c) { m_kCallbacks = c; }
  // The single-map callbacks every click generator installs.
  void InstallDefaultCallbacks();
  NiShadowMap* GetOwnedShadowMap() const { return m_pkOwnedMap; }
  uint32_t GetShadowMapCount();
  NiShadowMap* GetShadowMap(uint32_t index);
  NiShadowMap* GetRenderMap(uint32_t index);
  bool GetShaderConstant(uint32_t mapping, const NiPropertyState* props, float out[4]);

  bool SetActive(bool active, bool updateReceivers = false, bool keepMaps = false);
  void MarkShadowMapsDirty();
  bool IsRenderNeeded();
  // Takes the map off the manager's available list and hands it to the
  // assign callback; only for an active generator.
  bool AssignShadowMap(NiShadowMap* map, bool flag = false);
  void ReleaseShadowMaps();
  void UpdateReceivers();

  const NodeList& GetUnaffectedCasterNodeList() const { return m_kUnaffectedCasters; }
  const NodeList& GetUnaffectedReceiverNodeList() const { return m_kUnaffectedReceivers; }
  void AttachUnaffectedCasterNode(NiNode* node);
  void AttachUnaffectedReceiverNode(NiNode* node);
  void DetachAllUnaffectedCasterNodes() { m_kUnaffectedCasters.clear(); }
  void DetachAllUnaffectedReceiverNodes() { m_kUnaffectedReceivers.clear(); }
  void GetCasterGeometryList(GeometryList& out) const;
  void GetReceiverGeometryList(GeometryList& out) const;
  bool IsUnaffectedReceiver(const NiGeometry* geometry) const;

  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void ForgetUncountedLink(const NiObject* gone) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  bool IsSkippableOnLoad() const override { return true; }

 private:
  void GatherGeometry(const NodeList& excluded, GeometryList& out) const;

  uint16_t m_usFlags = INITIAL_FLAGS;
  NiShadowTechnique* m_pkTechnique = nullptr;
  NodeList m_kUnaffectedCasters;
  NodeList m_kUnaffectedReceivers;
  Callbacks m_kCallbacks;
  NiDynamicEffect* m_pkEffect = nullptr;
  NiShadowMap* m_pkOwnedMap = nullptr;
  float m_fDepthBias = 0.0f;
  float m_fNear = 0.0f;
  float m_fFar = 0.0f;
  float m_fDirSize = 0.0f;
  uint16_t m_usSizeHint = 1024;
};
using NiShadowGeneratorPtr = NiPointer<NiShadowGenerator>;
