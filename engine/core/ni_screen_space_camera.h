#pragma once
// An orthographic camera with two lists of scene objects. Scene files carry
// only its camera part; nothing in the system fills the lists.
#include <vector>

#include "engine/core/ni_camera.h"

class NiScreenSpaceCamera : public NiCamera {
  NiDeclareRTTI;

 public:
  NiScreenSpaceCamera();
  ~NiScreenSpaceCamera() override;
  static NiObject* CreateObject() { return new NiScreenSpaceCamera; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;
  void LinkFromStream(NiStream& stream) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

  // Lists 0 and 1: slots used (empty ones included), the allocated size and grow-by.
  struct ObjectList {
    std::vector<NiPointer<NiAVObject>> slots;
    uint32_t allocated = 5;
    uint32_t growBy = 5;
    void SetAt(uint32_t i, NiAVObject* object);
  };
  ObjectList& GetList(int which) { return which ? m_kSecond : m_kFirst; }
  const ObjectList& GetList(int which) const { return which ? m_kSecond : m_kFirst; }

 private:
  ObjectList m_kFirst;
  ObjectList m_kSecond;
};
using NiScreenSpaceCameraPtr = NiPointer<NiScreenSpaceCamera>;
