#pragma once
// Level of detail: a switch node whose shown child is chosen from the camera
// each time it is culled, by a data object that measures either the depth
// along the view direction (range data) or the size on screen (screen data).
#include <cstdint>
#include <vector>

#include "engine/core/ni_switch_node.h"

class NiCamera;
class NiLODNode;

class NiLODData : public NiObject {
  NiDeclareRTTI;

 public:
  // The level for this camera; -1 for none.
  virtual int32_t GetLODLevel(const NiCamera* camera, const NiLODNode* node) const = 0;
  virtual void UpdateWorldData(NiLODNode* node) = 0;
  virtual NiLODData* Duplicate() const = 0;
  // The level a forced level stands for.
  virtual int32_t GetLODIndex(int32_t forced) const = 0;
  // The interface holds no data: any kind that keeps this compares equal to
  // any object; the concrete kinds compare their own fields.
  bool IsEqualTo(const NiObject* other) const override { return other != nullptr; }
};
using NiLODDataPtr = NiPointer<NiLODData>;

class NiRangeLODData : public NiLODData {
  NiDeclareRTTI;

 public:
  struct Range {
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    float m_fWorldNear = 0.0f;
    float m_fWorldFar = 0.0f;
  };

  static NiObject* CreateObject() { return new NiRangeLODData; }

  const NiPoint3& GetCenter() const { return m_kCenter; }
  void SetCenter(const NiPoint3& c) { m_kCenter = c; }
  const NiPoint3& GetWorldCenter() const { return m_kWorldCenter; }
  uint32_t GetNumRanges() const { return uint32_t(m_kRanges.size()); }
  void SetNumRanges(uint32_t count);
  void SetRange(uint32_t i, float nearValue, float farValue);
  const Range& GetRange(uint32_t i) const { return m_kRanges[i]; }

  int32_t GetLODLevel(const NiCamera* camera, const NiLODNode* node) const override;
  void UpdateWorldData(NiLODNode* node) override;
  NiLODData* Duplicate() const override;
  int32_t GetLODIndex(int32_t forced) const override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiPoint3 m_kCenter;
  NiPoint3 m_kWorldCenter;
  std::vector<Range> m_kRanges;
};

class NiScreenLODData : public NiLODData {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject() { return new NiScreenLODData; }

  const NiBound& GetBound() const { return m_kBound; }
  void SetBound(const NiBound& b) { m_kBound = b; }
  const NiBound& GetWorldBound() const { return m_kWorldBound; }
  uint32_t GetNumProportions() const { return uint32_t(m_kProportions.size()); }
  void SetNumProportions(uint32_t count);
  void SetProportion(uint32_t i, float value);
  float GetProportion(uint32_t i) const { return m_kProportions[i]; }

  int32_t GetLODLevel(const NiCamera* camera, const NiLODNode* node) const override;
  void UpdateWorldData(NiLODNode* node) override;
  NiLODData* Duplicate() const override;
  int32_t GetLODIndex(int32_t forced) const override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiBound m_kBound;
  NiBound m_kWorldBound;
  std::vector<float> m_kProportions;
};

class NiLODNode : public NiSwitchNode {
  NiDeclareRTTI;

 public:
  NiLODNode();
  static NiObject* CreateObject() { return new NiLODNode; }

  NiLODData* GetLODData() const { return m_spLODData; }
  void SetLODData(NiLODData* data) { m_spLODData = data; }
  bool GetLODActive() const { return m_bLODActive; }
  void SetLODActive(bool on) { m_bLODActive = on; }
  // Every LOD node reads it; -1 lets each choose for itself. Nothing in the
  // engine sets it.
  static int32_t GetGlobalLOD() { return ms_iGlobalLOD; }
  static void SetGlobalLOD(int32_t level) { ms_iGlobalLOD = level; }

  void UpdateWorldData() override;
  void OnVisible(NiCullingProcess& process) override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiLODDataPtr m_spLODData;
  bool m_bLODActive = true;
  static int32_t ms_iGlobalLOD;
};
using NiLODNodePtr = NiPointer<NiLODNode>;
