// The engine-defined values of a constant map (transforms, material, fog,
// time, texture transforms) and the values of lights and texture effects.
#include <cmath>
#include <cstring>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_bound.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_texture.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texture_transform.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_transform.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_program.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"

using Entry = NiD3DShaderConstantMapEntry;

namespace {

// Holds the object value being sent, at most four registers of four floats. It is shared by all
// maps, which is why evaluation stays on one thread.
float g_afObjectBuffer[16];
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Identity(float* out) { std::memcpy(out, kIdentity, sizeof kIdentity); }

void Set4(float* out, float a, float b, float c, float d) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
}

// The row-vector matrix of a rotation, translation and uniform scale.
void MatrixOf(const NiMatrix3& r, const NiPoint3& t, float s, float* out) {
  // The engine's rotation acts on column vectors, so it is transposed on the way in: entry (0, 1)
  // lands in out[4]. The scale multiplies only the rotation part, and the translation fills the
  // last row.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i * 4 + j] = r.GetEntry(j, i) * s;
    out[i * 4 + 3] = 0.0f;
  }
  Set4(out + 12, t.x, t.y, t.z, 1.0f);
}

// For a pure rotation the transpose is also the inverse, which is what Inverse below relies on.
NiMatrix3 Transposed(const NiMatrix3& m) {
  NiMatrix3 t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.m[i][j] = m.m[j][i];
  return t;
}

// Matrix product for column vectors: the result applies b first and then a.
NiMatrix3 Product(const NiMatrix3& a, const NiMatrix3& b) {
  NiMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

NiPoint3 Rotate(const NiMatrix3& m, const NiPoint3& v) {
  return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
          m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
          m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

// The inverse of the geometry's world transform (identity without one).
struct Inverse {
  // Applying this transform takes a world-space point into the geometry's model space. With scale
  // 2 and translation (4, 0, 0) and no rotation, it holds scale 0.5 and translation (-2, 0, 0), so
  // world (6, 0, 0) becomes (1, 0, 0).
  NiMatrix3 rotate;
  NiPoint3 translate;
  float scale = 1.0f;
  explicit Inverse(const NiTransform* world) {
    if (!world) return;
    rotate = Transposed(world->m_Rotate);
    // A zero scale is replaced by 0 instead of being divided by, so every point then maps to the
    // origin.
    scale = world->m_fScale != 0.0f ? 1.0f / world->m_fScale : 0.0f;
    const NiPoint3 t = Rotate(rotate, world->m_Translate);
    translate = {-t.x * scale, -t.y * scale, -t.z * scale};
  }
  NiPoint3 Apply(const NiPoint3& p) const {
    const NiPoint3 r = Rotate(rotate, p);
    return {r.x * scale + translate.x, r.y * scale + translate.y, r.z * scale + translate.z};
  }
};

// Each kind of light answers to two type numbers, three apart.
bool IsPointType(uint32_t t) { return t == 2 || t == 5; }
bool IsDirectionalType(uint32_t t) { return t == 3 || t == 6; }
bool IsSpotType(uint32_t t) { return t == 4 || t == 7; }

const NiTexturingProperty* Texturing(const NiPropertyState* state) {
  return state ? static_cast<const NiTexturingProperty*>((*state)[NiProperty::TEXTURING]) : nullptr;
}

// The map of a slot (0-7 standard, 8 decal, 9 shader) numbered by extra.
NiTexturingProperty::Map* MapOf(const NiTexturingProperty* t, uint32_t slot, uint32_t extra) {
  if (!t) return nullptr;
  if (slot == 9) return t->GetShaderMap(extra);
  // Only the decal and shader slots use extra as an index; the standard slots ignore it.
  if (slot == 8) return t->GetMap(NiTexturingProperty::DECAL_BASE + extra);
  return t->GetMap(slot);
}

// The slot of a texture-transform id (37-68, 88-95).
uint32_t TransformSlot(uint32_t id) {
  if (id >= 88) return id < 92 ? 6 : 7;
  // Each slot owns four consecutive ids from 37 on, and the last two groups jump to the decal and
  // shader slots: id 63 is 26 past 37, 26 / 4 is 6, and entry 6 is slot 8.
  static const uint32_t kSlots[8] = {0, 1, 2, 3, 4, 5, 8, 9};
  return kSlots[(id - 37) / 4];
}

}  // namespace

void NiD3DShaderConstantMap::BuildTextureTransformMatrix(float out[16], const float* t,
                                                         bool inverse, bool transpose,
                                                         uint32_t kind) {
  // An absent transform returns at once, since inverting or transposing the identity changes
  // nothing.
  if (!t) {
    Identity(out);
    return;
  }
  std::memset(out, 0, 16 * sizeof(float));
  // The 3x3 is row-major for column vectors, so its columns become rows here. A scale of 2 with
  // offset (0.5, 0.25) gives rows (2, 0, 0, 0) and (0, 2, 0, 0) and a translation row (0.5, 0.25,
  // 0, 0). The last row of the 3x3 is not read.
  Set4(out, t[0], t[3], 0, 0);
  Set4(out + 4, t[1], t[4], 0, 0);
  Set4(kind == 2 ? out + 8 : out + 12, t[2], t[5], 0, 0);
  if (inverse) NiD3DXMath::Inverse(out, out);
  if (transpose) NiD3DXMath::Transpose(out, out);
}

bool NiD3DShaderConstantMap::PredefinedValue(const NiDX9Renderer* renderer, uint32_t id,
                                             uint32_t extra, const DrawArgs& args, float out[16],
                                             uint32_t& result, uint32_t textureKind) {
  // Without a renderer the matrix pointers stay null and the distances zero; the other overload
  // reads a null matrix as the identity. The render state is tested separately because a renderer
  // may have none.
  CameraValues camera;
  if (renderer) {
    camera.world = renderer->GetWorldMatrix();
    camera.view = renderer->GetViewMatrix();
    camera.projection = renderer->GetProjectionMatrix();
    camera.inverseView = renderer->GetInverseViewMatrix();
  }
  if (const NiDX9RenderStateManager* state = renderer ? renderer->GetRenderState() : nullptr) {
    camera.nearDistance = state->GetCameraNear();
    camera.farDistance = state->GetCameraFar();
    camera.fogEndFactor = state->GetMaxFogFactor();
  }
  return PredefinedValue(camera, id, extra, args, out, result, textureKind);
}

bool NiD3DShaderConstantMap::PredefinedValue(const CameraValues& camera, uint32_t id,
                                             uint32_t extra, const DrawArgs& args, float out[16],
                                             uint32_t& result, uint32_t textureKind) {
  // A false return with SUCCESS means there is nothing to send this draw, which is not an error;
  // only a missing time value sets another code. Clearing out first lets the ids below write just
  // the components they have.
  result = SUCCESS;
  std::memset(out, 0, 16 * sizeof(float));
  const NiPropertyState* props = args.properties;
  const float* v = camera.view ? camera.view : kIdentity;
  const float* p = camera.projection ? camera.projection : kIdentity;
  if (id >= 1 && id <= 32) {
    const float* w = camera.world ? camera.world : kIdentity;
    uint32_t family;
    if (id <= 24) {
      // Ids run in pairs, plain then inverse, through six matrices, and 13 to 24 repeat 1 to 12
      // transposed. Id 20 gives (19 % 12) / 2 = 3, world times view; it is even, so inverted, and
      // above 12, so transposed as well.
      family = ((id - 1) % 12) / 2;
      switch (family) {
        case 0:
          std::memcpy(out, p, 64);
          break;
        case 1:
          std::memcpy(out, v, 64);
          break;
        case 2:
          std::memcpy(out, w, 64);
          break;
        case 3:
          NiD3DXMath::Multiply(out, w, v);
          break;
        case 4:
          NiD3DXMath::Multiply(out, v, p);
          break;
        default:
          NiD3DXMath::Multiply(out, w, v);
          // The product is extended in place, so Multiply must allow its output to be its first
          // input.
          NiD3DXMath::Multiply(out, out, p);
      }
      if (id % 2 == 0) NiD3DXMath::Inverse(out, out);
      if (id >= 13) NiD3DXMath::Transpose(out, out);
      return true;
    }
    const std::vector<float>* s =
        args.skin ? &args.skin->GetRendererPalette().m_kSkinWorld : nullptr;
    // The skin's world matrix needs sixteen floats; without a skin or with a shorter array,
    // nothing is sent.
    if (!s || s->size() < 16) return false;
    NiD3DXMath::Multiply(out, s->data(), v);
    if (id >= 29) NiD3DXMath::Multiply(out, out, p);
    // Within each four ids the order is plain, inverse, transposed, then both, unlike the pairs
    // above. Id 31 gives 6 % 4 = 2, so it is transposed, and from 29 on the projection is
    // included.
    const uint32_t k = (id - 25) % 4;
    if (k == 1 || k == 3) NiD3DXMath::Inverse(out, out);
    if (k >= 2) NiD3DXMath::Transpose(out, out);
    return true;
  }
  if (id >= 96 && id <= 99) {
    const std::vector<float>* s =
        args.skin ? &args.skin->GetRendererPalette().m_kSkinWorld : nullptr;
    if (!s || s->size() < 16) return false;
    std::memcpy(out, s->data(), 64);
    if (id == 97 || id == 99) NiD3DXMath::Inverse(out, out);
    if (id >= 98) NiD3DXMath::Transpose(out, out);
    return true;
  }
  if ((id >= 37 && id <= 68) || (id >= 88 && id <= 95)) {
    // The remainder selects the form among the four ids of one slot. Id 47 is 10 past 37, which
    // gives slot 2 and remainder 2, the transposed form.
    const uint32_t k = (id - (id >= 88 ? 88 : 37)) % 4;
    float t[9];
    // Stays null when the property, the map or its transform is missing, and the identity is then
    // sent, so a shader always gets a usable matrix for these ids.
    const float* transform = nullptr;
    if (NiTexturingProperty::Map* map = MapOf(Texturing(props), TransformSlot(id), extra))
      if (NiTextureTransform* tt = map->GetTextureTransform()) {
        const NiMatrix3& m = tt->GetMatrix();
        for (int i = 0; i < 9; ++i) t[i] = m.GetEntry(i / 3, i % 3);
        transform = t;
      }
    BuildTextureTransformMatrix(
        out, transform, camera.invertTextureTransforms && (k == 1 || k == 3), k >= 2, textureKind);
    return true;
  }
  if (id >= 73 && id <= 77) {
    const auto* m =
        props ? static_cast<const NiMaterialProperty*>((*props)[NiProperty::MATERIAL]) : nullptr;
    if (!m) return false;
    // The array follows the id order, so id 75 reads index 2, the specular colour. The four
    // colours carry the material's alpha in the fourth component, while id 77 repeats the
    // shininess in all four.
    const NiColor* colours[4] = {&m->m_diff, &m->m_amb, &m->m_spec, &m->m_emit};
    if (id == 77)
      Set4(out, m->m_fShine, m->m_fShine, m->m_fShine, m->m_fShine);
    else
      Set4(out, colours[id - 73]->r, colours[id - 73]->g, colours[id - 73]->b, m->m_fAlpha);
    return true;
  }
  if (id == 78 || id == 79) {
    const float* inv = camera.inverseView ? camera.inverseView : kIdentity;
    // In a row-vector inverse view matrix, row 3 is the camera's position and row 2 its z axis in
    // world space. With the identity these are (0, 0, 0, 1) and (0, 0, 1, 0).
    std::memcpy(out, inv + (id == 78 ? 12 : 8), 16);
    return true;
  }
  if (id >= 82 && id <= 86) {
    const auto* time =
        NiDynamicCast<NiFloatExtraData>(FindExtraData(args.geometry, "ZOV_UpdateTime"));
    if (!time) {
      // Unlike an absent material or fog, a missing time is reported to the caller as an error
      // code.
      result = ENTRY_NOT_FOUND;
      return false;
    }
    const float t = time->GetValue();
    const float sn = float(std::sin(double(t)));
    const float cs = float(std::cos(double(t)));
    const float tn = float(std::tan(double(t)));
    // The order matches ids 82 to 85, each of which spreads one value over four components: id 83
    // sends the sine. Id 86 packs all four into one register. The time is taken as radians.
    const float values[4] = {t, sn, cs, tn};
    if (id == 86)
      Set4(out, t, sn, cs, tn);
    else
      for (int i = 0; i < 4; ++i) out[i] = values[id - 82];
    return true;
  }
  if (id == 87) {
    Set4(out, 0, 0, 0, 1);
    if (args.effects)
      for (const NiPointer<NiDynamicEffect>& e : args.effects->GetLights())
        if (const auto* a = NiDynamicCast<NiAmbientLight>(e.Get())) {
          out[0] += a->GetAmbientColor().r * a->GetDimmer();
          out[1] += a->GetAmbientColor().g * a->GetDimmer();
          out[2] += a->GetAmbientColor().b * a->GetDimmer();
        }
    return true;
  }
  if (id >= 100 && id <= 102) {
    const auto* fog =
        props ? static_cast<const NiFogProperty*>((*props)[NiProperty::FOG]) : nullptr;
    if (!fog) return false;
    const float nearD = camera.nearDistance;
    const float farD = camera.farDistance;
    // The fog's depth as a distance: near 1, far 101 and depth 0.5 give 50. Id 100 then sends 1 /
    // 50 = 0.02, and id 101 a start of 101 - 50 = 51 and, with an end factor of 0, an end of 101.
    const float f = (farD - nearD) * fog->m_fDepth;
    if (id == 100) {
      const float d = 1.0f / f;
      Set4(out, d, d, d, d);
    } else if (id == 101) {
      const float endFactor = camera.fogEndFactor;
      Set4(out, farD - f, farD + f * endFactor, 0, 0);
    } else {
      Set4(out, fog->m_kColor.r, fog->m_kColor.g, fog->m_kColor.b, 1.0f);
    }
    return true;
  }
  if (id >= 103 && id <= 105) {
    const NiTexturingProperty* t = Texturing(props);
    if (id == 103) {
      // The cast checks that the map in slot 5 really is a bump map; a plain map counts as none,
      // and the default values are sent instead.
      const auto* bump =
          t ? dynamic_cast<const NiTexturingProperty::BumpMap*>(t->GetMap(5)) : nullptr;
      if (bump)
        Set4(out, bump->m_fBumpMat[0][0], bump->m_fBumpMat[0][1], bump->m_fBumpMat[1][0],
             bump->m_fBumpMat[1][1]);
      else
        Set4(out, 1, 1, 1, 1);
    } else if (id == 104) {
      const auto* bump =
          t ? dynamic_cast<const NiTexturingProperty::BumpMap*>(t->GetMap(5)) : nullptr;
      // The defaults are neutral: offset 0 and scale 1 leave a luminance unchanged.
      Set4(out, bump ? bump->m_fLumaOffset : 0.0f, bump ? bump->m_fLumaScale : 1.0f, 0, 0);
    } else {
      const auto* parallax =
          t ? dynamic_cast<const NiTexturingProperty::ParallaxMap*>(t->GetMap(7)) : nullptr;
      out[0] = parallax ? parallax->m_fOffset : 0.0f;
    }
    return true;
  }
  if (id >= 106 && id <= 115) {
    const NiTexturingProperty* t = Texturing(props);
    if (!t) return false;
    // The id's distance from 106 is the slot, so id 114 is slot 8 and extra selects the decal. A
    // missing property sends nothing, but a missing map or texture sends zeros.
    const NiTexturingProperty::Map* map = MapOf(t, id - 106, extra);
    const NiTexture* texture = map ? map->GetTexture() : nullptr;
    if (texture) Set4(out, float(texture->GetWidth()), float(texture->GetHeight()), 0, 0);
    return true;
  }
  if (id == 116 || id == 117) {
    const auto* alpha =
        props ? static_cast<const NiAlphaProperty*>((*props)[NiProperty::ALPHA]) : nullptr;
    if (id == 117) {
      // The reference is a byte scaled to 0-1, so 128 becomes about 0.502. Only the first
      // component is filled.
      out[0] = alpha ? float(double(alpha->GetTestRef()) / 255.0) : 0.0f;
      return true;
    }
    static const float kTests[8][3] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 0, 0},
                                       {0, 1, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1}};
    // Masking to three bits keeps the index inside the eight rows; without an alpha property row 0
    // is used. Three floats are copied, and the fourth stays 0.
    const uint32_t f = alpha ? alpha->GetTestMode() & 7 : 0;
    std::memcpy(out, kTests[f], 12);
    return true;
  }
  return false;
}

uint32_t NiD3DShaderConstantMap::EvaluatePredefinedEntry(NiD3DShaderProgram* program, Entry* entry,
                                                         const DrawArgs& args) {
  const uint32_t id = entry->m_uiInternal;
  // These two ids have no value computed here; the program is called with null data for them.
  if (id == 80 || id == 81)
    return program && program->SetShaderConstant(entry, nullptr, 0) ? SUCCESS : PROGRAM_REFUSED;
  if (id >= 33 && id <= 36) {
    // An unskinned draw has no bones to send, and that counts as success.
    if (!args.skin || !args.partition) return SUCCESS;
    const NiSkinInstance::RendererPalette& palette = args.skin->GetRendererPalette();
    const Partition& part = *args.partition;
    // Every bone the partition names must be in the palette.
    const size_t bytesPerBone = size_t(palette.m_uiRows) * 16;
    if (part.m_pusBones.size() < part.m_usBones || palette.m_uiRows == 0) return FAILED;
    // The whole list is checked before anything is sent, so a bad index cannot leave half a
    // palette set. With 3 rows a bone takes 48 bytes, so bone 9 needs a palette of at least 480
    // bytes, or 120 floats.
    for (uint32_t i = 0; i < part.m_usBones; ++i)
      if ((size_t(part.m_pusBones[i]) + 1) * bytesPerBone > palette.m_kPalette.size() * 4)
        return FAILED;
    return program &&
                   program->SetShaderConstantArray(entry, palette.m_kPalette.data(), part.m_usBones,
                                                   palette.m_uiRows, part.m_pusBones.data())
               ? SUCCESS
               : PROGRAM_REFUSED;
  }
  float value[16];
  uint32_t result;
  // The code returned may be SUCCESS: an absent property leaves the registers as they were without
  // failing the draw.
  if (!PredefinedValue(m_pkRenderer, id, entry->m_uiExtra, args, value, result)) return result;
  return program && program->SetShaderConstant(entry, value, 0) ? SUCCESS : PROGRAM_REFUSED;
}

// Each case first writes the mapping's default into v and then replaces it if the effect can
// supply the value, so out is filled even when false is returned. The bool tells whether an
// effect, or for shadow mappings a shadow source, was there.
bool NiD3DShaderConstantMap::EvaluateObjectMapping(float* out, uint32_t outBytes, uint32_t mapping,
                                                   const NiDynamicEffect* effect,
                                                   const DrawArgs& args) {
  float v[16];
  std::memset(v, 0, sizeof v);
  bool found = effect != nullptr;
  const uint32_t type = effect ? effect->GetEffectType() : 0;
  const Inverse g(args.world);
  const auto* light =
      effect ? NiDynamicCast<NiLight>(const_cast<NiDynamicEffect*>(effect)) : nullptr;
  const auto* texture =
      effect ? NiDynamicCast<NiTextureEffect>(const_cast<NiDynamicEffect*>(effect)) : nullptr;
  const NiTransform* ew = effect ? &effect->GetWorldTransform() : nullptr;
  // A directional light has no position, so one is made far away against its direction: (0, 0, -1)
  // gives a z of 1048576. This lambda and the two below need a non-null effect, so the cases test
  // for that first.
  auto farPosition = [&]() {
    const auto* d = NiDynamicCast<NiDirectionalLight>(const_cast<NiDynamicEffect*>(effect));
    const NiPoint3 dir = d ? d->GetWorldDirection() : NiPoint3{};
    return NiPoint3{dir.x * -1048576.0f, dir.y * -1048576.0f, dir.z * -1048576.0f};
  };
  auto position = [&]() { return IsDirectionalType(type) ? farPosition() : ew->m_Translate; };
  auto direction = [&]() -> NiPoint3 {
    if (IsPointType(type)) {
      // A point light shines in all directions, so its direction is taken from the light to the
      // centre of the geometry's bound, normalised. The length test avoids dividing by almost
      // nothing when the light sits at that centre.
      const NiPoint3 c = args.bound ? args.bound->m_kCenter : NiPoint3{};
      NiPoint3 d{c.x - ew->m_Translate.x, c.y - ew->m_Translate.y, c.z - ew->m_Translate.z};
      const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      if (len < 0.000001f) return {};
      return {d.x / len, d.y / len, d.z / len};
    }
    if (IsDirectionalType(type)) {
      const auto* dl = NiDynamicCast<NiDirectionalLight>(const_cast<NiDynamicEffect*>(effect));
      return dl ? dl->GetWorldDirection() : NiPoint3{};
    }
    // Every type that is neither point nor directional is tried as a spot light.
    const auto* s = NiDynamicCast<NiSpotLight>(const_cast<NiDynamicEffect*>(effect));
    return s ? s->GetWorldDirection() : NiPoint3{};
  };
  const NiMatrix3 gRotT = g.rotate;  // the transpose of G's rotation
  switch (mapping) {
    case 1:
      v[0] = light ? light->GetDimmer() : 0.0f;
      break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
      Set4(v, 0, 0, 0, 1);
      if (!light) break;
      // The remainder picks the colour and the range picks the dimming: mapping 6 has remainder 0
      // and is at least 5, so it is the diffuse colour times the dimmer, while mapping 3 is the
      // same colour undimmed.
      const NiLightColor& c = mapping % 3 == 2   ? light->GetAmbientColor()
                              : mapping % 3 == 0 ? light->GetDiffuseColor()
                                                 : light->GetSpecularColor();
      const float k = mapping >= 5 ? light->GetDimmer() : 1.0f;
      Set4(v, c.r * k, c.g * k, c.b * k, 1.0f);
      break;
    }
    case 8:
    case 9: {
      Set4(v, 0, 0, 0, 1);
      if (!effect) break;
      NiPoint3 p = position();
      // Odd mapping 9 is the same position moved into the geometry's model space.
      if (mapping == 9) p = g.Apply(p);
      Set4(v, p.x, p.y, p.z, 1.0f);
      break;
    }
    case 10:
    case 11: {
      Set4(v, 1, 0, 0, 1);
      if (!effect) break;
      NiPoint3 d = direction();
      // A direction takes only the rotation; translation does not apply to it, and leaving out the
      // scale keeps its length.
      if (mapping == 11) d = Rotate(gRotT, d);
      Set4(v, d.x, d.y, d.z, 1.0f);
      break;
    }
    case 12:
    case 13: {
      Identity(v);
      if (!effect) break;
      const NiPoint3 t = position();
      if (mapping == 12) {
        MatrixOf(ew->m_Rotate, t, ew->m_fScale, v);
      } else {
        // Rotation, translation and scale are each made relative to the geometry: an effect of
        // scale 3 on a geometry of scale 2 gets 1.5.
        const NiPoint3 mt = g.Apply(t);
        MatrixOf(Product(gRotT, ew->m_Rotate), mt, ew->m_fScale * g.scale, v);
      }
      break;
    }
    case 14:
      // The default describes an unrestricted cone, since a cosine of -1 is an angle of 180
      // degrees.
      Set4(v, -1, -1, 0, 0);
      if (const auto* s = NiDynamicCast<NiSpotLight>(const_cast<NiDynamicEffect*>(effect));
          s && IsSpotType(type))
        Set4(v, s->GetCosInnerSpotAngle(), s->GetCosOuterSpotAngle(), s->GetSpotExponent(), 0);
      break;
    case 15:
      // The default factors are constant 1 with no linear or quadratic part, which is no falloff
      // with distance.
      Set4(v, 1, 0, 0, 0);
      if (const auto* p = NiDynamicCast<NiPointLight>(const_cast<NiDynamicEffect*>(effect));
          p && IsPointType(type))
        Set4(v, p->GetConstantAttenuation(), p->GetLinearAttenuation(),
             p->GetQuadraticAttenuation(), 0);
      break;
    case 16:
    case 17:
    case 23:
    case 24: {
      Identity(v);
      if (!texture) break;
      NiMatrix3 m = texture->GetWorldProjectionMatrix();
      // Mappings 17 and 24 are relative to the geometry, 16 and 23 to the world; only 23 and 24
      // include the translation.
      const bool model = mapping == 17 || mapping == 24;
      if (model) m = Product(gRotT, m);
      NiPoint3 t{};
      if (mapping >= 23) {
        t = texture->GetWorldProjectionTranslation();
        if (model) t = g.Apply(t);
      }
      MatrixOf(m, t, 1.0f, v);
      break;
    }
    case 18:
    case 19: {
      Set4(v, 0, 0, 0, 1);
      if (!texture) break;
      NiPoint3 t = texture->GetWorldProjectionTranslation();
      if (mapping == 19) t = g.Apply(t);
      Set4(v, t.x, t.y, t.z, 1.0f);
      break;
    }
    case 20:
    case 21: {
      // Two different fallbacks: no texture effect gives (1, 0, 0, 0), while an effect with
      // clipping switched off gives all zeros.
      Set4(v, 1, 0, 0, 0);
      if (!texture) break;
      Set4(v, 0, 0, 0, 0);
      if (!texture->GetClippingPlaneEnable()) break;
      const NiPlane& plane = texture->GetWorldClippingPlane();
      if (mapping == 20) {
        Set4(v, plane.m_kNormal.x, plane.m_kNormal.y, plane.m_kNormal.z, plane.m_fConstant);
      } else {
        // The normal is rotated into model space, and the constant is found again from a point on
        // the plane, normal times constant. For a geometry moved by (1, 0, 0), the plane with
        // normal (1, 0, 0) and constant 3 has point (3, 0, 0), which becomes (2, 0, 0), so the new
        // constant is 2. This needs a unit normal.
        const NiPoint3 n = Rotate(g.rotate, plane.m_kNormal);
        const float c = plane.m_fConstant;
        const NiPoint3 p =
            g.Apply({plane.m_kNormal.x * c, plane.m_kNormal.y * c, plane.m_kNormal.z * c});
        Set4(v, n.x, n.y, n.z, n.x * p.x + n.y * p.y + n.z * p.z);
      }
      break;
    }
    case 22:
      if (texture) {
        const uint32_t mode = texture->GetTextureCoordGen();
        // Modes 0 and 1 share one value and 2 and 3 another; a mode above 4 gives 0, the same as a
        // missing texture effect.
        v[0] = mode <= 1 ? 2.0f : mode <= 3 ? 3.0f : mode == 4 ? 1.0f : 0.0f;
      }
      break;
    case 25:
    case 27:
    case 28:
    case 29: {
      if (mapping == 25) Identity(v);
      NiShadowGenerator* generator = effect ? effect->GetShadowGenerator() : nullptr;
      if (!effect) break;
      // For the shadow mappings an effect alone is not enough: without a generator, or further
      // down a callback or map, the result counts as missing and the default stands.
      if (!generator) {
        found = false;
        break;
      }
      const NiShadowGenerator::Callbacks& cb = generator->GetCallbacks();
      if (mapping == 28 || mapping == 29) {
        // Mappings 28 and 29 are left to the generator's callback, which writes v itself and
        // decides whether a value was found.
        found = cb.m_pfnShaderConstant &&
                cb.m_pfnShaderConstant(generator, mapping, args.properties, v);
        break;
      }
      NiShadowMap* map = cb.m_pfnRenderMap
                             ? cb.m_pfnRenderMap(generator, NiShadowGenerator::DEFAULT_MAP_INDEX)
                             : nullptr;
      if (!map) {
        found = false;
        break;
      }
      if (mapping == 27) Set4(v, float(map->GetWidth()), float(map->GetHeight()), 0, 0);
      if (mapping == 25) {
        const float* m = map->GetWorldToShadowMap();
        // Rows and columns are swapped while copying, so m[3] ends up in v[12].
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) v[c * 4 + r] = m[r * 4 + c];
      }
      break;
    }
    default:
      found = false;
  }
  // No more than outBytes is written, so a caller with a smaller buffer gets the leading floats
  // only.
  std::memcpy(out, v, outBytes < sizeof v ? outBytes : sizeof v);
  return found;
}

uint32_t NiD3DShaderConstantMap::EvaluateObjectEntry(NiD3DShaderProgram* program, Entry* entry,
                                                     const DrawArgs& args) {
  NiDynamicEffect* effect = NiShaderConstantNames::GetDynamicEffect(
      args.effects, entry->GetObjectType(), entry->m_uiExtra);
  const NiShaderConstantNames::ObjectMappingSize size =
      NiShaderConstantNames::GetObjectMappingSize(entry->m_uiInternal);
  // An unknown mapping is turned away before anything is sent to the program.
  if (size.valueType == 0) return ENTRY_NOT_FOUND;
  // Two registers give 32 bytes. A count of 0 or one above 4 falls back to the full 64 bytes,
  // which keeps the write inside the buffer.
  uint32_t bytes = entry->m_uiRegisterCount * 16;
  if (bytes > sizeof g_afObjectBuffer || bytes == 0) bytes = sizeof g_afObjectBuffer;
  const bool found =
      EvaluateObjectMapping(g_afObjectBuffer, bytes, entry->m_uiInternal, effect, args);
  // The default value is sent even when the effect is missing, so the registers do not keep
  // another draw's light. A refusal by the program takes precedence over EFFECT_MISSING.
  if (!program || !program->SetShaderConstant(entry, g_afObjectBuffer, 0)) return PROGRAM_REFUSED;
  return found ? SUCCESS : EFFECT_MISSING;
}
