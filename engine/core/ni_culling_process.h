#pragma once
// Culling: a walk of a scene against the six planes of a camera's frustum
// that collects the visible geometry into a visible array; and the base of
// the accumulators that draw collected geometry for one camera.
#include <cstdint>

#include "engine/core/ni_frustum.h"
#include "engine/core/ni_object.h"

class NiAVObject;
class NiCamera;
class NiGeometry;
class NiNode;

class NiVisibleArray : public NiMemObject {
 public:
  explicit NiVisibleArray(uint32_t size = 0, uint32_t growBy = 1);
  ~NiVisibleArray();
  NiVisibleArray(const NiVisibleArray&) = delete;
  NiVisibleArray& operator=(const NiVisibleArray&) = delete;

  uint32_t GetCount() const { return m_uiCount; }
  uint32_t GetAllocatedSize() const { return m_uiAllocated; }
  uint32_t GetGrowBy() const { return m_uiGrowBy; }
  NiGeometry& GetAt(uint32_t i) const { return *m_ppkArray[i]; }
  // False when memory ran out (the entry is then dropped).
  bool Add(NiGeometry& geometry);
  void RemoveAll() { m_uiCount = 0; }
  // Cuts the count to the new size; keeps the leading entries.
  void SetAllocatedSize(uint32_t size);

 private:
  NiGeometry** m_ppkArray = nullptr;
  uint32_t m_uiCount = 0;
  uint32_t m_uiAllocated = 0;
  uint32_t m_uiGrowBy = 1;
};

class NiCullingProcess : public NiRefObject {
 public:
  explicit NiCullingProcess(NiVisibleArray* visibleSet) : m_pkVisibleSet(visibleSet) {}

  virtual void TestObject(NiAVObject* object);
  virtual void Process(NiCamera* camera, NiAVObject* scene, NiVisibleArray* visibleSet);
  virtual void AppendObject(NiGeometry&) {}

  // 0 without a camera; otherwise the world planes are set and all active.
  bool SetFrustum(const NiFrustum& frustum);
  bool GetUseVirtualAppend() const { return m_bUseVirtualAppend; }
  void SetUseVirtualAppend(bool use) { m_bUseVirtualAppend = use; }
  NiVisibleArray* GetVisibleSet() const { return m_pkVisibleSet; }
  NiCamera* GetCamera() const { return m_pkCamera; }
  void SetCamera(NiCamera* camera) { m_pkCamera = camera; }
  const NiFrustumPlanes& GetPlanes() const { return m_kPlanes; }
  uint32_t GetActivePlanes() const { return m_kPlanes.m_uiActivePlanes; }
  void SetActivePlanes(uint32_t mask) { m_kPlanes.m_uiActivePlanes = mask; }
  void SetPlanes(const NiFrustumPlanes& planes) { m_kPlanes = planes; }

 protected:
  bool m_bUseVirtualAppend = false;
  NiVisibleArray* m_pkVisibleSet;
  NiCamera* m_pkCamera = nullptr;
  NiFrustum m_kFrustum;
  NiFrustumPlanes m_kPlanes;
};
using NiCullingProcessPtr = NiPointer<NiCullingProcess>;

class NiAccumulator : public NiObject {
  NiDeclareRTTI;

 public:
  virtual void StartAccumulating(const NiCamera* camera) { m_pkCamera = camera; }
  virtual void FinishAccumulating() { m_pkCamera = nullptr; }
  virtual void RegisterObjectArray(NiVisibleArray& array) = 0;
  bool IsAccumulating() const { return m_pkCamera != nullptr; }

 protected:
  const NiCamera* m_pkCamera = nullptr;
};
