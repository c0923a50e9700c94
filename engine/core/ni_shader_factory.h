#pragma once
// The process-wide registry of shader libraries and of the global shader
// constants every shader shares. The renderer library makes the one
// instance; the headless renderer's factory has no libraries.
#include <cstdint>

#include "engine/core/ni_containers.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"

class NiGlobalShaderConstant : public NiRefObject {
 public:
  NiGlobalShaderConstant(const NiFixedString& name, uint32_t type, uint32_t size, const void* data);
  ~NiGlobalShaderConstant() override;
  const NiFixedString& GetName() const { return m_kName; }
  uint32_t GetType() const { return m_uiType; }
  uint32_t GetDataSize() const { return m_uiSize; }
  const void* GetData() const { return m_pvData; }

 private:
  NiFixedString m_kName;
  uint32_t m_uiType;
  uint32_t m_uiSize;
  void* m_pvData = nullptr;
};

class NiShaderFactory : public NiRefObject {
 public:
  NiShaderFactory();
  ~NiShaderFactory() override;
  static NiShaderFactory* GetInstance() { return ms_pkFactory; }

  // Adds or replaces the constant's data; false for an empty name or a null
  // block of non-zero size.
  static bool RegisterGlobalShaderConstant(const NiFixedString& name, uint32_t type, uint32_t size,
                                           const void* data);
  static NiGlobalShaderConstant* RetrieveGlobalShaderConstant(const NiFixedString& name);
  static bool ReleaseGlobalShaderConstant(const NiFixedString& name);

  // Operations a renderer's factory supplies; the base has no libraries.
  virtual uint32_t GetLibraryCount() const { return 0; }
  virtual void RemoveAllShaders() {}
  virtual void RemoveAllLibraries() {}

 private:
  static NiShaderFactory* ms_pkFactory;
  NiVector<NiPointer<NiGlobalShaderConstant>> m_kConstants;
};
