#include "engine/core/ni_shader_factory.h"

#include <cstring>

NiShaderFactory* NiShaderFactory::ms_pkFactory = nullptr;

NiGlobalShaderConstant::NiGlobalShaderConstant(const NiFixedString& name, uint32_t type,
                                               uint32_t size, const void* data)
    : m_kName(name), m_uiType(type), m_uiSize(size) {
  if (size) {
    m_pvData = NiMemAlloc(size);
    if (m_pvData)
      std::memcpy(m_pvData, data, size);
    else
      m_uiSize = 0;
  }
}

NiGlobalShaderConstant::~NiGlobalShaderConstant() { NiMemFree(m_pvData); }

NiShaderFactory::NiShaderFactory() {
  if (!ms_pkFactory) ms_pkFactory = this;
}

NiShaderFactory::~NiShaderFactory() {
  if (ms_pkFactory == this) ms_pkFactory = nullptr;
}

bool NiShaderFactory::RegisterGlobalShaderConstant(const NiFixedString& name, uint32_t type,
                                                   uint32_t size, const void* data) {
  if (!ms_pkFactory || !name.Exists() || !*name.c_str() || (size && !data)) return false;
  auto* entry = new NiGlobalShaderConstant(name, type, size, data);
  for (auto& c : ms_pkFactory->m_kConstants)
    if (c->GetName() == name) {
      c = entry;
      return true;
    }
  return ms_pkFactory->m_kConstants.push_back(entry);
}

NiGlobalShaderConstant* NiShaderFactory::RetrieveGlobalShaderConstant(const NiFixedString& name) {
  if (!ms_pkFactory) return nullptr;
  for (auto& c : ms_pkFactory->m_kConstants)
    if (c->GetName() == name) return c;
  return nullptr;
}

bool NiShaderFactory::ReleaseGlobalShaderConstant(const NiFixedString& name) {
  if (!ms_pkFactory) return false;
  auto& v = ms_pkFactory->m_kConstants;
  for (uint32_t i = 0; i < v.size(); ++i)
    if (v[i]->GetName() == name) {
      v[i] = v[v.size() - 1];
      v.resize(v.size() - 1);
      return true;
    }
  return false;
}
