// Stands in for shaders until the shader system is built: a named shader
// that remembers the last geometry it was told it draws.
#pragma once
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"

class NiGeometry;

class NiShader : public NiRefObject {
 public:
  explicit NiShader(const char* name = nullptr) : m_kName(name) {}
  const NiFixedString& GetName() const { return m_kName; }
  virtual void SetupGeometry(NiGeometry* geometry) { m_pkLastGeometry = geometry; }
  NiGeometry* GetLastGeometry() const { return m_pkLastGeometry; }

 private:
  NiFixedString m_kName;
  NiGeometry* m_pkLastGeometry = nullptr;
};
using NiShaderPtr = NiPointer<NiShader>;
