/*
 * Declares seven controllers built on the bool, float and three-component interpolator bases. In
 * each, AcceptsTarget states which class of object it can drive, a GetTarget...Value method
 * reports the current value, and Update writes the new one. Their own fields mostly say which part
 * of the target is meant, and such a field has to be carried by hand through loading, saving and
 * cloning. The texture transform and flip controllers also keep a lazily built ID string, filled
 * in from a const method and therefore mutable.
 */
#pragma once
// Single-interpolator controllers that animate one value of a scene object,
// render property or light: visibility, material alpha and colours, light
// colours and dimmer, one component of a texture map's coordinate
// transform, and which texture of a list a map shows.
#include <cstdint>
#include <memory>

#include "engine/animation/ni_interp_controller.h"
#include "engine/core/ni_containers.h"
#include "engine/core/ni_texturing_property.h"

class NiTexture;

// A value of true means shown, the opposite sense of the APP_CULLED flag it writes on a
// NiAVObject.
class NiVisController : public NiBoolInterpController {
  NiDeclareRTTI;

 public:
  NiVisController() = default;
  static NiObject* CreateObject();
  bool AcceptsTarget(const NiObjectNET* target) const override;
  void GetTargetBoolValue(bool& value) const override;
  void Update(float time) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

// Works on a NiMaterialProperty and needs no fields of its own, as there is just one alpha to
// drive.
class NiAlphaController : public NiFloatInterpController {
  NiDeclareRTTI;

 public:
  NiAlphaController() = default;
  static NiObject* CreateObject();
  bool AcceptsTarget(const NiObjectNET* target) const override;
  void GetTargetFloatValue(float& value) const override;
  void Update(float time) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

// Drives one of four colours of a NiMaterialProperty. Animating several of them takes one
// controller for each, told apart by GetControllerID.
class NiMaterialColorController : public NiPoint3InterpController {
  NiDeclareRTTI;

 public:
  // These numbers are stored in files within m_usFlags and index the table in GetControllerID, so
  // they must not be reordered.
  enum Field : uint16_t { AMB = 0, DIFF = 1, SPEC = 2, SELF_ILLUM = 3 };
  NiMaterialColorController() = default;
  static NiObject* CreateObject();
  uint16_t GetFlags16() const { return m_usFlags; }
  // Replaces the low three bits and preserves the rest: flags 0x000A with field 1 become 0x0009. A
  // larger field is cut to three bits, so 9 would select 1.
  void SetField(uint16_t field) { m_usFlags = uint16_t((m_usFlags & ~7) | (field & 7)); }
  // Can return 4 to 7, which the enum does not name; such a controller changes nothing.
  uint16_t GetField() const { return m_usFlags & 7; }
  const char* GetControllerID() const override;
  bool AcceptsTarget(const NiObjectNET* target) const override;
  void GetTargetPoint3Value(NiPoint3& value) const override;
  void Update(float time) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // The low three bits are the field; the others are only carried along. Zero selects AMB.
  uint16_t m_usFlags = 0;
};

// Drives either the ambient colour of a NiLight or its diffuse and specular colours together. Each
// update blackens the side not chosen.
class NiLightColorController : public NiPoint3InterpController {
  NiDeclareRTTI;

 public:
  static constexpr uint16_t AMBIENT = 0x0001;
  NiLightColorController() = default;
  static NiObject* CreateObject();
  uint16_t GetFlags16() const { return m_usFlags; }
  void SetAmbient(bool on) {
    // Changes the one bit only: 0x0004 becomes 0x0005 when switched on and returns to 0x0004 when
    // switched off.
    m_usFlags = uint16_t(on ? m_usFlags | AMBIENT : m_usFlags & ~AMBIENT);
  }
  bool GetAmbient() const { return (m_usFlags & AMBIENT) != 0; }
  const char* GetControllerID() const override;
  bool AcceptsTarget(const NiObjectNET* target) const override;
  void GetTargetPoint3Value(NiPoint3& value) const override;
  void Update(float time) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Saved as a whole, though only the AMBIENT bit is read here. Zero means diffuse.
  uint16_t m_usFlags = 0;
};

// Scales a NiLight as a whole through its dimmer, leaving its colours to NiLightColorController.
class NiLightDimmerController : public NiFloatInterpController {
  NiDeclareRTTI;

 public:
  NiLightDimmerController() = default;
  static NiObject* CreateObject();
  bool AcceptsTarget(const NiObjectNET* target) const override;
  void GetTargetFloatValue(float& value) const override;
  void Update(float time) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

// Drives one component of one map's transform. The map is known by list and index, and its address
// is looked up again before each use.
class NiTextureTransformController : public NiFloatInterpController {
  NiDeclareRTTI;

 public:
  // Stored as a number in files and used as an index into the ID formats, so the values and their
  // order are fixed.
  enum Operation : uint32_t {
    TT_TRANSLATE_U = 0,
    TT_TRANSLATE_V = 1,
    TT_ROTATE = 2,
    TT_SCALE_U = 3,
    TT_SCALE_V = 4,
  };
  NiTextureTransformController() = default;
  // Finds the map among the property's standard maps, then its shader maps.
  NiTextureTransformController(NiTexturingProperty* target, NiTexturingProperty::Map* map,
                               uint32_t operation);
  static NiObject* CreateObject();

  bool GetShaderMap() const { return m_bShaderMap; }
  uint32_t GetMapIndex() const { return m_uiMapIndex; }
  uint32_t GetOperation() const { return m_uiOperation; }
  // Drops the found map as well, since that pointer belongs to the previous choice.
  void SetMap(bool shaderMap, uint32_t index) {
    m_bShaderMap = shaderMap;
    m_uiMapIndex = index;
    m_pkMap = nullptr;
  }
  void SetOperation(uint32_t op) { m_uiOperation = op; }
  // Must return true before m_pkMap is used; Update and GetTargetFloatValue both call it first.
  bool FindMap() const;

  const char* GetControllerID() const override;
  bool AcceptsTarget(const NiObjectNET* target) const override;
  void SetTarget(NiObjectNET* target) override;
  void GetTargetFloatValue(float& value) const override;
  void Update(float time) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Chooses between the property's shader maps and its standard maps; m_uiMapIndex counts within
  // the chosen list.
  bool m_bShaderMap = false;
  uint32_t m_uiMapIndex = 0;
  uint32_t m_uiOperation = TT_TRANSLATE_U;
  // The property's record, not owned; found again when the target changes.
  mutable NiTexturingProperty::Map* m_pkMap = nullptr;
  // Null until GetControllerID is first called.
  mutable std::unique_ptr<char[]> m_pcID;
};

class NiFlipController : public NiFloatInterpController {
  NiDeclareRTTI;

 public:
  // Lets one number name a map in either list: below it a standard map, from it upwards a shader
  // map counted from 0.
  static constexpr uint32_t SHADER_MAP_BASE = 1024;
  NiFlipController() = default;
  // Defined in the source file, where NiTexture is a complete type. Here it is only declared, and
  // releasing the texture pointers needs the full class.
  ~NiFlipController() override;
  static NiObject* CreateObject();

  uint32_t GetTextureCount() const { return m_kTextures.size(); }
  NiTexture* GetTextureAt(uint32_t i) const;
  // Grows the list as needed.
  void SetTextureAt(uint32_t i, NiTexture* texture);
  uint32_t GetCurrentIndex() const { return m_uiIndex; }
  uint32_t GetAffectedMap() const { return m_uiAffectedMap; }
  void SetAffectedMap(uint32_t map) { m_uiAffectedMap = map; }

  const char* GetControllerID() const override;
  bool AcceptsTarget(const NiObjectNET* target) const override;
  // Reports the index last chosen by ShowValue, without looking at which texture the map really
  // holds.
  void GetTargetFloatValue(float& value) const override { value = float(m_uiIndex); }
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t index, bool managerControlled,
                                             bool accumulate, float weightThreshold,
                                             uint8_t arraySize) override;
  void Update(float time) override;
  // Shows the texture the value names; the index is kept either way.
  void ShowValue(float value);
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Holds a reference to each texture. The position in the list is what the float keys name, so
  // reordering it changes the animation.
  NiVector<NiPointer<NiTexture>> m_kTextures;
  uint32_t m_uiIndex = 0;
  // Holds a standard map's index, or SHADER_MAP_BASE plus a shader map's index.
  uint32_t m_uiAffectedMap = 0;
  mutable std::unique_ptr<char[]> m_pcID;
  // Older files time the flips themselves; kept until linking.
  float m_fOldStart = 0.0f;
  float m_fOldStep = 0.0f;
  // True only between loading an older file and linking it.
  bool m_bOldTiming = false;
};

// The stream loaders of the seven controllers.
void NiRegisterPropertyControllerLoaders();
