/*
 * Gives each effect an index, an on/off switch, a type code and a revision number, and lets the
 * light classes add colours, attenuation and cone values in layers. The constructor of each
 * concrete light sets the type code, which then moves between plain and shadow-casting forms as a
 * generator comes and goes. The generator is held by a counted reference, the nodes by plain
 * pointers, so node entries have to be removed by hand when either side goes away.
 */
#pragma once
// Scene objects that change how other objects are drawn: lights (ambient,
// directional, point, spot) and, through the texture effect, projected
// textures. An effect lists the nodes whose subtrees it reaches and the nodes
// below them it must leave out; nodes mirror the first list.
#include <cstdint>
#include <vector>

#include "engine/core/ni_av_object.h"

class NiNode;
class NiShadowGenerator;

class NiDynamicEffect : public NiAVObject {
  NiDeclareRTTI;

 public:
  // The values carry meaning by their order: everything up to MAX_LIGHT_TYPE is handled as a
  // light, and the plain forms 2 to 4 lie exactly SHADOW_TYPE_OFFSET below the shadow forms 5 to
  // 7.
  enum EffectType : uint8_t {
    AMBIENT_LIGHT = 0,
    POINT_LIGHT = 2,
    DIR_LIGHT = 3,
    SPOT_LIGHT = 4,
    SHADOWPOINT_LIGHT = 5,
    SHADOWDIR_LIGHT = 6,
    SHADOWSPOT_LIGHT = 7,
    TEXTURE_EFFECT = 8,
    // A bound, not a further type; it shares the value 7 with SHADOWSPOT_LIGHT and must move if
    // light types are added.
    MAX_LIGHT_TYPE = 7,
    // Between a plain light and its shadow-casting form.
    SHADOW_TYPE_OFFSET = 3,
    // Lies above MAX_LIGHT_TYPE, so an effect whose type was never set is not taken for a light.
    NO_TYPE = 255,
  };
  using NodeList = std::vector<NiNode*>;  // head at index 0

  ~NiDynamicEffect() override;

  uint8_t GetEffectType() const { return m_ucEffectType; }
  bool GetSwitch() const { return m_bOn; }
  // With `toGenerator`, the shadow generator is switched on or off as well.
  void SetSwitch(bool on, bool toGenerator = false);
  // Fixed for the life of the effect; NiDynamicEffectState sorts by it and uses it to spot
  // duplicates.
  uint32_t GetIndex() const { return m_uiIndex; }
  uint32_t GetRevisionID() const { return m_uiRevID; }
  // Unsigned, so it wraps round to 0 after the largest value; a changed number means a change, a
  // larger one need not mean later.
  void IncRevisionID(uint32_t by = 1) { m_uiRevID += by; }

  NiShadowGenerator* GetShadowGenerator() const { return m_spShadowGenerator.Get(); }
  // Attaching one makes a light its shadow-casting form; removing it undoes
  // that. The effect holds its generator.
  void SetShadowGenerator(NiShadowGenerator* generator);

  const NodeList& GetAffectedNodeList() const { return m_kAffectedNodes; }
  const NodeList& GetUnaffectedNodeList() const { return m_kUnaffectedNodes; }
  // Null or an already listed node is ignored; otherwise the node goes to the head of the list and
  // is told of the effect.
  void AttachAffectedNode(NiNode* node);
  void DetachAffectedNode(NiNode* node);
  void DetachAllAffectedNodes();
  // Recorded in this effect only: the node is not told, so clearing the list needs no calls to the
  // nodes.
  void AttachUnaffectedNode(NiNode* node);
  void DetachAllUnaffectedNodes() { m_kUnaffectedNodes.clear(); }
  bool IsUnaffectedNode(const NiNode* node) const;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void ForgetUncountedLink(const NiObject* gone) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

 protected:
  friend class NiShadowGenerator;  // keeps the type in step with its active bit
  NiDynamicEffect();
  // Not virtual: each class that declares its own version hides the base one and calls it first. A
  // new field has to be added here, or clones keep its default.
  void CopyMembers(NiDynamicEffect* clone, NiCloningContext& context);

  bool m_bOn = true;
  uint8_t m_ucEffectType = NO_TYPE;
  // Neither saved nor copied to clones.
  uint32_t m_uiIndex = 0;
  uint32_t m_uiPushCount = 0;  // carried by clones; nothing here reads it
  // Clones start from the original's number; it is not saved.
  uint32_t m_uiRevID = 1;
  NiPointer<NiShadowGenerator> m_spShadowGenerator;
  // Plain pointers that do not keep the nodes alive; the destructor takes the effect out of each
  // node listed here.
  NodeList m_kAffectedNodes;
  NodeList m_kUnaffectedNodes;
};
using NiDynamicEffectPtr = NiPointer<NiDynamicEffect>;

// Streamed as three floats starting at r, so the members must stay adjacent and in this order. The
// default is white.
struct NiLightColor {
  float r = 1.0f, g = 1.0f, b = 1.0f;
  bool operator==(const NiLightColor& o) const { return r == o.r && g == o.g && b == o.b; }
};

class NiLight : public NiDynamicEffect {
  NiDeclareRTTI;

 public:
  ~NiLight() override;

  float GetDimmer() const { return m_fDimmer; }
  void SetDimmer(float d) { m_fDimmer = d; }
  const NiLightColor& GetAmbientColor() const { return m_kAmb; }
  const NiLightColor& GetDiffuseColor() const { return m_kDiff; }
  const NiLightColor& GetSpecularColor() const { return m_kSpec; }
  void SetAmbientColor(const NiLightColor& c) { m_kAmb = c; }
  void SetDiffuseColor(const NiLightColor& c) { m_kDiff = c; }
  void SetSpecularColor(const NiLightColor& c) { m_kSpec = c; }

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  // Protected, so only the concrete lights can be made, and those set the effect type.
  NiLight() = default;
  void CopyMembers(NiLight* clone, NiCloningContext& context);

  float m_fDimmer = 1.0f;
  NiLightColor m_kAmb;
  NiLightColor m_kDiff;
  NiLightColor m_kSpec;
};

class NiAmbientLight : public NiLight {
  NiDeclareRTTI;

 public:
  NiAmbientLight() { m_ucEffectType = AMBIENT_LIGHT; }
  static NiObject* CreateObject() { return new NiAmbientLight; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

class NiPointLight : public NiLight {
  NiDeclareRTTI;

 public:
  NiPointLight() { m_ucEffectType = POINT_LIGHT; }
  static NiObject* CreateObject() { return new NiPointLight; }

  float GetConstantAttenuation() const { return m_fAtten0; }
  float GetLinearAttenuation() const { return m_fAtten1; }
  float GetQuadraticAttenuation() const { return m_fAtten2; }
  void SetConstantAttenuation(float a) { m_fAtten0 = a; }
  void SetLinearAttenuation(float a) { m_fAtten1 = a; }
  void SetQuadraticAttenuation(float a) { m_fAtten2 = a; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void UpdateWorldData() override;

 protected:
  void CopyMembers(NiPointLight* clone, NiCloningContext& context);

  // The constant, linear and quadratic terms, in the order they are streamed; by default only the
  // linear one is not zero.
  float m_fAtten0 = 0.0f;
  float m_fAtten1 = 1.0f;
  float m_fAtten2 = 0.0f;
};

class NiSpotLight : public NiPointLight {
  NiDeclareRTTI;

 public:
  // Runs after the NiPointLight constructor and so replaces the point type 2 with 4.
  NiSpotLight() { m_ucEffectType = SPOT_LIGHT; }
  static NiObject* CreateObject() { return new NiSpotLight; }

  const NiPoint3& GetWorldDirection() const { return m_kWorldDir; }
  float GetSpotAngle() const { return m_fOuterSpotAngle; }
  float GetInnerSpotAngle() const { return m_fInnerSpotAngle; }
  float GetSpotExponent() const { return m_fSpotExponent; }
  float GetCosOuterSpotAngle() const { return m_fCosOuterSpotAngle; }
  float GetCosInnerSpotAngle() const { return m_fCosInnerSpotAngle; }
  // Angles in degrees; the cosines follow.
  void SetSpotAngle(float degrees);
  void SetInnerSpotAngle(float degrees);
  void SetSpotExponent(float e) { m_fSpotExponent = e; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void UpdateWorldData() override;

 private:
  // Holds this default until the first world update; it is not saved.
  NiPoint3 m_kWorldDir{1.0f, 0.0f, 0.0f};
  float m_fOuterSpotAngle = 0.0f;
  float m_fInnerSpotAngle = 0.0f;
  float m_fSpotExponent = 1.0f;
  // Must agree with the angles above: the setters and loading work it out again, and the default 1
  // is the cosine of 0 degrees.
  float m_fCosOuterSpotAngle = 1.0f;
  float m_fCosInnerSpotAngle = 1.0f;
};
