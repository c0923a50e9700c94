/*
 * Converts engine material properties into device materials and tracks which one the device should
 * hold. Update finds or makes the property's record and raises m_bChanged; Apply sends the current
 * record and lowers the flag, so several updates before one Apply cost a single send. The record
 * hangs on the property as its renderer data, while m_kOwners lists the properties whose records
 * this cache must free.
 */
#include "engine/dx9/ni_d3d_material_cache.h"

#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"

namespace {
NiD3DMaterialRecord* RecordOf(const NiMaterialProperty* property) {
  return static_cast<NiD3DMaterialRecord*>(property->GetRendererData());
}
void Fill(float out[4], const NiColor& color, float alpha) {
  out[0] = color.r;
  out[1] = color.g;
  out[2] = color.b;
  out[3] = alpha;
}
}  // namespace

// ReleaseRecord erases the property from m_kOwners, which is what ends this loop.
NiD3DMaterialCache::~NiD3DMaterialCache() {
  while (!m_kOwners.empty()) ReleaseRecord(*m_kOwners.begin());
}

bool NiD3DMaterialCache::Convert(NiD3DMaterialRecord& record, const NiMaterialProperty& property) {
  if (record.m_uiRevisionID == property.GetRevisionID()) return false;
  record.m_uiRevisionID = property.GetRevisionID();
  Fill(record.m_kMaterial.diffuse, property.m_diff, property.m_fAlpha);
  Fill(record.m_kMaterial.ambient, property.m_amb, property.m_fAlpha);
  Fill(record.m_kMaterial.specular, property.m_spec, property.m_fAlpha);
  Fill(record.m_kMaterial.emissive, property.m_emit, property.m_fAlpha);
  record.m_kMaterial.power = property.m_fShine;
  return true;
}

bool NiD3DMaterialCache::Update(NiMaterialProperty* property) {
  if (!property) return m_bChanged;
  NiD3DMaterialRecord* record = RecordOf(property);
  if (!record) {
    record = new NiD3DMaterialRecord;
    Convert(*record, *property);
    property->SetRendererData(record);
    m_kOwners.insert(property);
    m_bChanged = true;
  }
  // A record made just above already holds this revision, so it is not converted a second time.
  if (Convert(*record, *property)) m_bChanged = true;
  if (record != m_pkCurrent) {
    m_pkCurrent = record;
    m_bChanged = true;
  }
  return m_bChanged;
}

void NiD3DMaterialCache::Apply(plat::gpu::Device* device) {
  if (!m_bChanged) return;
  m_bChanged = false;
  if (device && m_pkCurrent) device->SetMaterial(m_pkCurrent->m_kMaterial);
}

void NiD3DMaterialCache::Reset() {
  m_pkCurrent = nullptr;
  Update(
      NiDynamicCast<NiMaterialProperty>(NiPropertyState::GetDefaultProperty(NiProperty::MATERIAL)));
  // Raised by hand because Update leaves the flag alone when there is no default property.
  m_bChanged = true;
}

void NiD3DMaterialCache::ReleaseRecord(NiMaterialProperty* property) {
  if (!property) return;
  // Another cache's record (or none) is not this one's to free.
  if (m_kOwners.erase(property) == 0) return;
  NiD3DMaterialRecord* record = RecordOf(property);
  property->SetRendererData(nullptr);
  // Cleared before the delete, so a later Apply finds no current record and sends nothing.
  if (m_pkCurrent == record) m_pkCurrent = nullptr;
  delete record;
}
