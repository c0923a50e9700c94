/*
 * Declares the effect's settings, their world-space counterparts and its hooks into cloning,
 * streaming and updates. Callers set the model-space values and read the world-space ones, which
 * are refreshed by UpdateWorldData and not by the setters. Modes are kept as plain 32-bit
 * integers, so values outside the enums can be stored and the code that reads them has to cope.
 */
#pragma once
// A dynamic effect that projects or maps a texture onto what it reaches: a
// projected light or shadow, an environment map or a fog map. The projection
// and clipping plane are kept in model space; each world update derives their
// world forms.
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_plane.h"
#include "engine/core/ni_texture.h"

class NiTextureEffect : public NiDynamicEffect {
  NiDeclareRTTI;

 public:
  // The values go into files as they are and index the name tables, so a new type needs a new
  // number and a matching name in each table.
  enum TextureType : uint32_t {
    PROJECTED_LIGHT = 0,
    PROJECTED_SHADOW = 1,
    ENVIRONMENT_MAP = 2,
    FOG_MAP = 3,
    TEXTURE_TYPE_COUNT = 4,
  };
  // Chooses the branch in UpdateWorldData: the sphere map and the two cube maps have their own,
  // and the two WORLD modes share the remaining one.
  enum CoordGenType : uint32_t {
    WORLD_PARALLEL = 0,
    WORLD_PERSPECTIVE = 1,
    SPHERE_MAP = 2,
    SPECULAR_CUBE_MAP = 3,
    DIFFUSE_CUBE_MAP = 4,
  };

  NiTextureEffect();
  ~NiTextureEffect() override;
  static NiObject* CreateObject() { return new NiTextureEffect; }

  const NiMatrix3& GetModelProjectionMatrix() const { return m_kModelProjMat; }
  void SetModelProjectionMatrix(const NiMatrix3& m) { m_kModelProjMat = m; }
  const NiPoint3& GetModelProjectionTranslation() const { return m_kModelProjTrans; }
  void SetModelProjectionTranslation(const NiPoint3& t) { m_kModelProjTrans = t; }
  const NiMatrix3& GetWorldProjectionMatrix() const { return m_kWorldProjMat; }
  const NiPoint3& GetWorldProjectionTranslation() const { return m_kWorldProjTrans; }
  NiTexture* GetEffectTexture() const { return m_spTexture; }
  // Held through a smart pointer, so the effect keeps a reference to the texture until it is
  // replaced or the effect goes.
  void SetEffectTexture(NiTexture* texture) { m_spTexture = texture; }
  uint32_t GetTextureFilter() const { return m_eFilter; }
  void SetTextureFilter(uint32_t f) { m_eFilter = f; }
  uint32_t GetTextureClamp() const { return m_eClamp; }
  void SetTextureClamp(uint32_t c) { m_eClamp = c; }
  uint32_t GetTextureType() const { return m_eTextureMode; }
  void SetTextureType(uint32_t t) { m_eTextureMode = t; }
  uint32_t GetTextureCoordGen() const { return m_eCoordMode; }
  void SetTextureCoordGen(uint32_t c) { m_eCoordMode = c; }
  bool GetClippingPlaneEnable() const { return m_bPlaneEnable; }
  void SetClippingPlaneEnable(bool on) { m_bPlaneEnable = on; }
  const NiPlane& GetModelClippingPlane() const { return m_kModelPlane; }
  void SetModelClippingPlane(const NiPlane& p) { m_kModelPlane = p; }
  const NiPlane& GetWorldClippingPlane() const { return m_kWorldPlane; }

  // The type names for look-ups by name, kept from library start to shutdown.
  static void CreateTypeNames();
  static void ReleaseTypeNames();
  static const NiFixedString& GetTypeNameFromIndex(uint32_t index);
  // Returns false and leaves index alone when no name matches.
  static bool GetTypeIndexFromName(const NiFixedString& name, uint32_t& index);

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void UpdateWorldData() override;

 private:
  NiMatrix3 m_kModelProjMat;
  NiPoint3 m_kModelProjTrans;
  // Derived from the model projection and the world transform; never streamed or compared.
  NiMatrix3 m_kWorldProjMat;
  NiPoint3 m_kWorldProjTrans;
  NiTexturePtr m_spTexture;
  uint32_t m_eFilter = 0;
  // 3 is WRAP_S_WRAP_T in the description's table, so the texture repeats both ways by default;
  // filter 0 is FILTER_NEAREST.
  uint32_t m_eClamp = 3;
  uint32_t m_eTextureMode = PROJECTED_LIGHT;
  uint32_t m_eCoordMode = WORLD_PARALLEL;
  bool m_bPlaneEnable = false;
  NiPlane m_kModelPlane{NiPoint3(1.0f, 0.0f, 0.0f), 0.0f};
  // Starts equal to the model plane, which is right for an effect with no rotation, no translation
  // and scale 1.
  NiPlane m_kWorldPlane{NiPoint3(1.0f, 0.0f, 0.0f), 0.0f};
};
using NiTextureEffectPtr = NiPointer<NiTextureEffect>;
