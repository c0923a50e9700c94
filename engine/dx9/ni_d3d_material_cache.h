#pragma once
// The fixed-function material of the current material property, as the
// device takes it. Each property carries its converted record (its renderer
// data) with the revision it was converted from, so an unchanged property is
// never converted twice and an unchanged current material is never sent.
#include <cstdint>
#include <unordered_set>

#include "platform/gpu.h"

class NiMaterialProperty;

struct NiD3DMaterialRecord {
  plat::gpu::Material m_kMaterial;
  uint32_t m_uiRevisionID = 0;
};

class NiD3DMaterialCache {
 public:
  NiD3DMaterialCache() = default;
  // Every record this cache made is detached and freed: none outlives it.
  ~NiD3DMaterialCache();
  NiD3DMaterialCache(const NiD3DMaterialCache&) = delete;
  NiD3DMaterialCache& operator=(const NiD3DMaterialCache&) = delete;

  // Makes the property's record current (converting it when its revision
  // moved); true when the device needs it again.
  bool Update(NiMaterialProperty* property);
  // The current record to the device when it changed.
  void Apply(plat::gpu::Device* device);
  // Back to the engine's default material.
  void Reset();
  // The property is going: its record is detached and freed.
  void ReleaseRecord(NiMaterialProperty* property);

  const NiD3DMaterialRecord* GetCurrent() const { return m_pkCurrent; }
  bool GetChanged() const { return m_bChanged; }

  // False when the record already holds the property's revision.
  static bool Convert(NiD3DMaterialRecord& record, const NiMaterialProperty& property);

 private:
  NiD3DMaterialRecord* m_pkCurrent = nullptr;
  bool m_bChanged = false;
  std::unordered_set<NiMaterialProperty*> m_kOwners;
};
