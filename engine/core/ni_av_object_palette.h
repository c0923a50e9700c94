#pragma once
// Which scene object bears a name: the palette animation binds its items
// through. The default palette keeps a name map over a scene root and fills
// it on demand by searching the scene; it holds no references, so the
// objects and the root must outlive it or leave it.
#include <cstdint>

#include "engine/core/ni_object.h"
#include "engine/core/ni_tmap.h"

class NiAVObject;

class NiAVObjectPalette : public NiObject {
  NiDeclareRTTI;

 public:
  virtual NiAVObject* GetAVObject(const char* name) = 0;
  // Enters the name, or removes it when the object is null.
  virtual void SetAVObject(const char* name, NiAVObject* object) = 0;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  NiAVObjectPalette() = default;
};

class NiDefaultAVObjectPalette : public NiAVObjectPalette {
  NiDeclareRTTI;

 public:
  explicit NiDefaultAVObjectPalette(NiAVObject* scene = nullptr) : m_pkScene(scene) {}
  static NiObject* CreateObject();

  NiAVObject* GetAVObject(const char* name) override;
  void SetAVObject(const char* name, NiAVObject* object) override;
  virtual void SetScene(NiAVObject* scene) { m_pkScene = scene; }
  virtual NiAVObject* GetScene() const { return m_pkScene; }
  uint32_t GetCount() const { return m_kHash.GetCount(); }
  // The object entered under the name, without searching the scene.
  NiAVObject* GetEntered(const char* name) const;

  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  void ForgetUncountedLink(const NiObject* gone) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiTStringMap<NiAVObject*> m_kHash{37};
  NiAVObject* m_pkScene;
};
