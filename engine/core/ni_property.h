#pragma once
// Base of the render-state properties: a type code per kind and an update
// that runs the property's controllers.
#include <cstdint>

#include "engine/core/ni_object_net.h"

class NiProperty : public NiObjectNET {
  NiDeclareRTTI;

 public:
  enum PropertyType : int32_t {
    ALPHA = 0,
    DITHER = 1,
    FOG = 2,
    MATERIAL = 3,
    REND_SPEC = 4,
    SHADE = 5,
    SPECULAR = 6,
    STENCIL = 7,
    TEXTURING = 8,
    VERTEX_COLOR = 9,
    WIREFRAME = 10,
    ZBUFFER = 11,
    MAX_TYPES = 12,
  };

  NiProperty() = default;
  ~NiProperty() override = default;

  virtual int32_t Type() const = 0;
  virtual void Update(float time);

  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  void CopyMembers(NiProperty* clone, NiCloningContext& context);
};
