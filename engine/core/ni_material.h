#pragma once
// Materials: named makers of shaders, found by name through an engine-wide
// registry or made on request by the material libraries.
#include <cstdint>

#include "engine/core/ni_class_record.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_shader.h"
#include "engine/core/ni_tmap.h"

class NiGeometry;
class NiPropertyState;
class NiDynamicEffectState;
class NiSkinInstance;

class NiMaterial : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }

  explicit NiMaterial(const NiFixedString& name);
  ~NiMaterial() override;
  const NiFixedString& GetName() const { return m_kName; }

  virtual bool IsShaderCurrent(NiShader* shader, const NiGeometry* geometry,
                               const NiSkinInstance* skin, const NiPropertyState* props,
                               const NiDynamicEffectState* effects, uint32_t extraData) = 0;
  virtual NiShader* GetCurrentShader(const NiGeometry* geometry, const NiSkinInstance* skin,
                                     const NiPropertyState* props,
                                     const NiDynamicEffectState* effects, uint32_t extraData) = 0;
  virtual void UnloadShaders() = 0;
  // Where a material keeps files of its own; nothing for most.
  virtual void SetWorkingDirectory(const char* directory) { (void)directory; }
  // The vertex elements this material's shader reads from the geometry, and
  // true; or false. A material that cannot tell answers false and asks for
  // the geometry's default elements (the first element's usage index).
  virtual bool GetVertexInputSemantics(NiGeometry* geometry, uint32_t extraData,
                                       NiShaderElementList& list);

  // Null for a null or empty name.
  static NiMaterial* FindByName(const NiFixedString& name);
  // The registered material, else the first library's answer (libraries are
  // asked only while a shader factory exists).
  static NiMaterial* FindOrCreate(const NiFixedString& name);
  static void UnloadShadersForAllMaterials();
  static uint32_t GetMaterialCount();
  // A walk over the registry: a position, null when the walk is over; the
  // next call answers the material there and moves on.
  using MaterialPos = NiTMap<const char*, NiMaterial*>::Pos;
  static MaterialPos GetFirstMaterialPos();
  static NiMaterial* GetNextMaterial(MaterialPos& pos);
  // Where generated shaders go: null empties it; a relative path is made
  // absolute. Null when empty.
  static void SetGeneratedShaderDirectory(const char* path);
  static const char* GetGeneratedShaderDirectory();

  // Start-up and shutdown of the registry and the library list.
  static void CreateRegistry();
  static void DestroyRegistry();

 private:
  NiFixedString m_kName;
};
using NiMaterialPtr = NiPointer<NiMaterial>;

class NiShaderDescriptionBase;

class NiMaterialLibrary : public NiRefObject {
 public:
  explicit NiMaterialLibrary(const NiFixedString& name);
  ~NiMaterialLibrary() override;
  const NiFixedString& GetName() const { return m_kName; }
  virtual NiMaterial* GetMaterial(const NiFixedString&) { return nullptr; }
  virtual const char* GetMaterialName(uint32_t index) {
    (void)index;
    return nullptr;
  }
  virtual uint32_t GetMaterialCount() { return 0; }
  // A walk over the descriptions of the materials the library offers.
  virtual NiShaderDescriptionBase* GetFirstMaterialDesc() = 0;
  virtual NiShaderDescriptionBase* GetNextMaterialDesc() = 0;

  static NiMaterialLibrary* FindByName(const NiFixedString& name);
  // Takes the library out of the list materials are asked of; false when it
  // is not listed. The library itself lives on.
  static bool RemoveFromList(NiMaterialLibrary* library);
  static uint32_t GetLibraryCount();
  static NiMaterialLibrary* GetLibraryAt(uint32_t i);

 private:
  NiFixedString m_kName;
};
