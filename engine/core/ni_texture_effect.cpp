/*
 * Carries a texture effect through its life: cloning, streaming, comparison, description and the
 * per-update step from model space to world space. Loading takes two passes: LoadFromStream reads
 * the values and a link ID, and LinkFromStream later turns that ID into the texture. Saving
 * mirrors this, with textures registered before links to them are written. UpdateWorldData derives
 * the world projection and clipping plane from the model forms, the coordinate mode and the world
 * transform. A separate table of type names serves look-ups between CreateTypeNames and
 * ReleaseTypeNames.
 */
#include "engine/core/ni_texture_effect.h"

#include <cstring>

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiTextureEffect, NiDynamicEffect);

namespace {
// Ordered by TextureType, since the enum value is the index.
const char* const kTypeNames[NiTextureEffect::TEXTURE_TYPE_COUNT] = {
    "ProjectedLight", "ProjectedShadow", "EnvironmentMap", "FogMap"};
NiFixedString g_typeNames[NiTextureEffect::TEXTURE_TYPE_COUNT];

// Turns an enum value into text for the description. Values can come unchecked from a file or a
// setter, so one past the table gets a fixed text instead of reading out of bounds.
const char* Named(uint32_t value, const char* const* names, uint32_t count) {
  return value < count ? names[value] : "UNKNOWN!!!";
}
}  // namespace

NiTextureEffect::NiTextureEffect() { m_ucEffectType = TEXTURE_EFFECT; }

// Has the renderer drop the effect before its memory goes.
NiTextureEffect::~NiTextureEffect() { NiRenderer::PurgeEffect(this); }

void NiTextureEffect::CreateTypeNames() {
  for (uint32_t i = 0; i < TEXTURE_TYPE_COUNT; ++i) g_typeNames[i] = kTypeNames[i];
}

void NiTextureEffect::ReleaseTypeNames() {
  for (NiFixedString& n : g_typeNames) n = nullptr;
}

// Returns a reference, so an index out of range needs an object that outlives the call; the static
// empty name serves for that.
const NiFixedString& NiTextureEffect::GetTypeNameFromIndex(uint32_t index) {
  static const NiFixedString none;
  return index < TEXTURE_TYPE_COUNT ? g_typeNames[index] : none;
}

// Searches the table in order and writes index on a match alone, so a caller's value survives a
// failed look-up.
bool NiTextureEffect::GetTypeIndexFromName(const NiFixedString& name, uint32_t& index) {
  for (uint32_t i = 0; i < TEXTURE_TYPE_COUNT; ++i) {
    const char* entry = g_typeNames[i];
    const char* asked = name;
    // Equal pointers settle the match without reading the text. Otherwise both must be non-null,
    // as strcmp cannot take null.
    if (entry == asked || (entry && asked && std::strcmp(entry, asked) == 0)) {
      index = i;
      return true;
    }
  }
  return false;
}

// Copies the model-space settings and shares the texture with the original. The world projection
// is not copied; the clone derives its own in UpdateWorldData.
NiObject* NiTextureEffect::CreateClone(NiCloningContext& context) {
  auto* clone = new NiTextureEffect;
  CopyMembers(clone, context);
  clone->m_spTexture = m_spTexture;
  clone->m_kModelProjMat = m_kModelProjMat;
  clone->m_kModelProjTrans = m_kModelProjTrans;
  clone->m_eFilter = m_eFilter;
  clone->m_eClamp = m_eClamp;
  clone->m_eTextureMode = m_eTextureMode;
  clone->m_eCoordMode = m_eCoordMode;
  clone->m_bPlaneEnable = m_bPlaneEnable;
  clone->m_kModelPlane = m_kModelPlane;
  clone->m_kWorldPlane = m_kWorldPlane;
  return clone;
}

void NiTextureEffect::LoadFromStream(NiStream& stream) {
  NiDynamicEffect::LoadFromStream(stream);
  // Reads nine floats from the address of the first, relying on the matrix rows lying one after
  // another. The order of the reads is the file layout and has to match SaveToStream.
  stream.LoadValues(&m_kModelProjMat.m[0][0], 9);
  stream.LoadValues(&m_kModelProjTrans.x, 3);
  stream.LoadValue(m_eFilter);
  stream.LoadValue(m_eClamp);
  stream.LoadValue(m_eTextureMode);
  stream.LoadValue(m_eCoordMode);
  // The texture may not be loaded yet, so its ID is noted here and resolved in LinkFromStream.
  stream.ReadLinkID();
  m_bPlaneEnable = stream.LoadBool();
  stream.LoadValues(&m_kModelPlane.m_kNormal.x, 3);
  stream.LoadValue(m_kModelPlane.m_fConstant);
  if (stream.GetFileVersion() < NiStream::GetVersion(10, 3, 0, 4)) {
    uint16_t ignored[2];
    stream.LoadValues(ignored, 2);
  }
}

// Takes one link ID, matching the one read by LoadFromStream; the base class takes its own first.
// An object of another class is logged and leaves the effect without a texture, while a null link
// is accepted silently.
void NiTextureEffect::LinkFromStream(NiStream& stream) {
  NiDynamicEffect::LinkFromStream(stream);
  NiObject* linked = stream.GetObjectFromLinkID();
  m_spTexture = NiDynamicCast<NiTexture>(linked);
  if (linked && !m_spTexture)
    plat::Log("scene files: a texture effect links a %s as its texture; none kept",
              linked->GetClassRecord()->GetName());
}

// Registers the texture along with the effect so that the link written by SaveToStream has a
// registered object to refer to.
bool NiTextureEffect::RegisterForSave(NiStream& stream) {
  if (!NiDynamicEffect::RegisterForSave(stream)) return false;
  if (m_spTexture) m_spTexture->RegisterForSave(stream);
  return true;
}

void NiTextureEffect::SaveToStream(NiStream& stream) {
  NiDynamicEffect::SaveToStream(stream);
  // Called on the member itself and not on a copy, so a save can change the effect's matrix in
  // memory.
  m_kModelProjMat.SnapToZero();
  stream.SaveValues(&m_kModelProjMat.m[0][0], 9);
  stream.SaveValues(&m_kModelProjTrans.x, 3);
  stream.SaveValue(m_eFilter);
  stream.SaveValue(m_eClamp);
  stream.SaveValue(m_eTextureMode);
  stream.SaveValue(m_eCoordMode);
  stream.SaveLinkID(m_spTexture);
  stream.SaveBool(m_bPlaneEnable);
  stream.SaveValues(&m_kModelPlane.m_kNormal.x, 3);
  stream.SaveValue(m_kModelPlane.m_fConstant);
}

// The cast relies on the base comparison having turned away objects of another class. World-space
// values are left out because they follow from the model values and the transform. Floats must
// match exactly.
bool NiTextureEffect::IsEqualTo(const NiObject* other) const {
  if (!NiDynamicEffect::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTextureEffect*>(other);
  return m_kModelProjMat == o->m_kModelProjMat && m_kModelProjTrans == o->m_kModelProjTrans &&
         m_eFilter == o->m_eFilter && m_eClamp == o->m_eClamp &&
         m_eTextureMode == o->m_eTextureMode && m_eCoordMode == o->m_eCoordMode &&
         m_bPlaneEnable == o->m_bPlaneEnable && m_kModelPlane == o->m_kModelPlane;
}

void NiTextureEffect::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  static const char* const types[] = {"PROJECTED_LIGHT", "PROJECTED_SHADOW", "ENVIRONMENT_MAP",
                                      "FOG_MAP"};
  static const char* const filters[] = {"FILTER_NEAREST",         "FILTER_BILERP",
                                        "FILTER_TRILERP",         "FILTER_NEAREST_MIPNEAREST",
                                        "FILTER_NEAREST_MIPLERP", "FILTER_BILERP_MIPNEAREST"};
  static const char* const clamps[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T",
                                       "WRAP_S_WRAP_T"};
  static const char* const coords[] = {"WORLD_PARALLEL", "WORLD_PERSPECTIVE", "SPHERE_MAP",
                                       "SPECULAR_CUBE_MAP", "DIFFUSE_CUBE_MAP"};
  NiDynamicEffect::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTextureEffect"));
  const auto& m = m_kModelProjMat.m;
  strings->Add(NiMakeViewerFormatted("%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))", "m_kModelProjMat",
                                     double(m[0][0]), double(m[0][1]), double(m[0][2]),
                                     double(m[1][0]), double(m[1][1]), double(m[1][2]),
                                     double(m[2][0]), double(m[2][1]), double(m[2][2])));
  const NiPoint3& t = m_kModelProjTrans;
  strings->Add(NiMakeViewerFormatted("%s = (%g,%g,%g)", "m_kModelProjTrans", double(t.x),
                                     double(t.y), double(t.z)));
  strings->Add(NiMakeViewerFormatted("%s = %s", "m_eTextureMode", Named(m_eTextureMode, types, 4)));
  strings->Add(NiMakeViewerFormatted("%s = %s", "m_eFilter", Named(m_eFilter, filters, 6)));
  strings->Add(NiMakeViewerFormatted("%s = %s", "m_eClamp", Named(m_eClamp, clamps, 4)));
  strings->Add(NiMakeViewerFormatted("%s = %s", "m_eCoordMode", Named(m_eCoordMode, coords, 5)));
  strings->Add(NiMakeViewerBool("m_bPlaneEnable", m_bPlaneEnable));
  const NiPoint3& n = m_kModelPlane.m_kNormal;
  strings->Add(NiMakeViewerFormatted("(%g,%g,%g), %g", double(n.x), double(n.y), double(n.z),
                                     double(m_kModelPlane.m_fConstant)));
}

// Rebuilds the world forms after the base class has refreshed m_kWorld, which everything below
// reads. Setters on the model values do not call this, so their effect shows after the next
// update.
void NiTextureEffect::UpdateWorldData() {
  NiDynamicEffect::UpdateWorldData();
  const NiMatrix3& r = m_kWorld.m_Rotate;
  const NiPoint3& t = m_kWorld.m_Translate;
  const float s = m_kWorld.m_fScale;
  if (m_eCoordMode == SPHERE_MAP) {
    // Sphere mapping ignores the model projection. Half of two rotation columns plus the 0.5
    // offset takes a direction's components from -1..1 to 0..1: with no rotation, (0,0,1) gives u
    // = 0.5 + 0.5 = 1 and v = 0.5. The minus sign turns v over.
    const NiPoint3 c2 = r.GetColumn(2) * 0.5f;
    const NiPoint3 c1 = r.GetColumn(1) * -0.5f;
    const float rows[3][3] = {{c2.x, c2.y, c2.z}, {c1.x, c1.y, c1.z}, {0.0f, 0.0f, 0.0f}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m_kWorldProjMat.m[i][j] = rows[i][j];
    m_kWorldProjTrans = NiPoint3(0.5f, 0.5f, 0.0f);
  } else if (m_eCoordMode == SPECULAR_CUBE_MAP || m_eCoordMode == DIFFUSE_CUBE_MAP) {
    // Cube maps are looked up by direction, so position and scale play no part. The transpose of a
    // rotation is its inverse and brings a world direction back to model space.
    m_kWorldProjMat = m_kModelProjMat * r.Transpose();
    m_kWorldProjTrans = NiPoint3(0.0f, 0.0f, 0.0f);
  } else {
    // Undoes the world transform before projecting, which needs a scale other than 0. With
    // identity matrices, scale 2 and translation (4,0,0), the matrix becomes 0.5 and the offset -2
    // in x: world x 6 gives 3 - 2 = 1, the same as (6 - 4) / 2.
    m_kWorldProjMat = (m_kModelProjMat * r.Transpose()) * (1.0f / s);
    m_kWorldProjTrans = m_kModelProjTrans - m_kWorldProjMat * t;
  }
  m_kWorldPlane.m_kNormal = r * m_kModelPlane.m_kNormal;
  // Moves a plane of the form normal . point = constant. With normal (1,0,0), constant 3, scale 2
  // and translation (4,0,0) the result is 4 + 6 = 10, which is where model x 3 lands in the world.
  m_kWorldPlane.m_fConstant = m_kWorldPlane.m_kNormal.Dot(t) + m_kModelPlane.m_fConstant * s;
  // Raised on each update, even if the results came out the same.
  IncRevisionID();
}
