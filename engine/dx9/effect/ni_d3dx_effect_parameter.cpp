/*
 * Turns parsed parameter descriptions into live effect parameters and, for a draw, finds a
 * parameter's value and writes it to the effect. Initialize copies the description, may add an
 * attribute to the file's list and may register a global constant; Bind then looks up the handle,
 * without which SetParameter does nothing. SetParameter picks one source: a predefined mapping, an
 * object property, a texture, a global constant or the geometry's extra data of the same name. Two
 * scratch buffers are shared between parameters, so setting must stay on one thread.
 */
#include "engine/dx9/effect/ni_d3dx_effect_parameter.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_texture.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/dx9/ni_dx9_cast.h"
#include "engine/dx9/ni_dx9_rendered_texture_data.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "engine/dx9/ni_dx9_texture_data.h"

using Desc = NiD3DXEffectParameterDesc;
using plat::fx::Effect;

// ---- The attribute list ---------------------------------------------------------

NiD3DXEffectAttributeList::~NiD3DXEffectAttributeList() = default;

NiShaderAttribute* NiD3DXEffectAttributeList::Find(const char* name) const {
  if (!name) return nullptr;
  for (const NiPointer<NiShaderAttribute>& a : m_kAttributes)
    if (a->GetName() == name) return a;
  return nullptr;
}

// Names stay unique: a null or already listed name gives null and leaves the list unchanged. When
// two parameters share a name, the first one's attribute stays, and Initialize skips the second
// without failing.
NiShaderAttribute* NiD3DXEffectAttributeList::Add(const char* name, bool hidden) {
  if (!name || Find(name)) return nullptr;
  NiShaderAttribute* a = new NiShaderAttribute;
  a->SetName(name);
  a->SetFlag(HIDDEN_FLAG, hidden);
  m_kAttributes.emplace_back(a);
  return a;
}

// ---- Making a parameter -----------------------------------------------------------

namespace {

// Where the bytes of a description's value lie, for a global constant.
struct Registration {
  // A type of 0 means nothing to register. The data points into the caller's description, so it
  // must be used before Initialize returns.
  uint32_t type = 0, bytes = 0;
  const void* data = nullptr;
};

// Packs a map choice into one word that SetTextureValue takes apart again. A fixed map is stored
// from bit 20 up as its position plus 2: "glow", at position 4, gives 6 << 20, and 6 - 2 leads
// back to map 4. Other names carry a flag and the index in the low 16 bits, a negative index
// counting as 0.
uint32_t MapSelector(const char* name, int32_t index) {
  static const char* const kMaps[8] = {"base", "dark", "detail", "gloss",
                                       "glow", "bump", "normal", "parallax"};
  for (uint32_t i = 0; i < 8; ++i)
    if (strcasecmp(name, kMaps[i]) == 0) return (i + 2) << 20;
  const uint32_t n = uint32_t(index < 0 ? 0 : index) & 0xFFFF;
  if (strcasecmp(name, "decal") == 0) return NiD3DXEffectParameter::MAP_DECAL | n;
  return NiD3DXEffectParameter::MAP_SHADER | n;
}

// Tells whether the limits form a usable range: no component may have its high below its low, and
// at least one must be above it. Lows (0, 0) with highs (0, 1) pass; equal limits throughout, the
// mark of no range, do not.
bool Ranged(const float* low, const float* high, uint32_t n) {
  bool greater = false;
  for (uint32_t i = 0; i < n; ++i) {
    if (high[i] < low[i]) return false;
    if (high[i] > low[i]) greater = true;
  }
  return greater;
}

}  // namespace

NiD3DXEffectParameter::~NiD3DXEffectParameter() { ReleaseResources(); }

// Returns false for a null description, an unhandled kind, a texture with no source or an array
// too large for its description; members set before that stay set. A null list just means no
// attributes. Global parameters of the value kinds add none either, since their value is kept by
// name in the shader factory.
bool NiD3DXEffectParameter::Initialize(const Desc* desc, NiD3DXEffectAttributeList* list) {
  if (!desc) return false;
  m_kName = NiFixedString(desc->m_pcName ? desc->m_pcName : "");
  m_uiKind = desc->m_eParamType;
  m_bGlobal = desc->m_bGlobal;
  m_uiValueCount = 1;
  const char* name = desc->m_pcName;
  Registration reg;
  switch (m_uiKind) {
    case Desc::PT_MATRIX: {
      const auto* d = static_cast<const NiD3DXEffectParameterMatrixDesc*>(desc);
      m_uiRows = d->m_uiNumRows;
      m_uiColumns = d->m_uiNumCols;
      m_uiValueCount = m_uiRows * m_uiColumns;
      const bool three = m_uiRows == 3 && m_uiColumns == 3;
      reg = {three ? 8u : 9u, three ? 48u : 64u, d->m_afInitValue};
      if (!m_bGlobal && list)
        if (NiShaderAttribute* a = list->Add(name, d->m_bHidden)) {
          // The description keeps four floats to a row while the 3x3 attribute is packed, so the
          // fourth column is dropped: float 4 of the description becomes float 3 of m3.
          if (three) {
            float m3[9];
            for (int r = 0; r < 3; ++r)
              for (int c = 0; c < 3; ++c) m3[r * 3 + c] = d->m_afInitValue[r * 4 + c];
            a->SetValueMatrix3(m3);
          } else {
            a->SetValueMatrix4(d->m_afInitValue);
          }
        }
      break;
    }
    case Desc::PT_VECTOR: {
      const auto* d = static_cast<const NiD3DXEffectParameterVectorDesc*>(desc);
      m_uiRows = d->m_uiNumRows;
      m_uiColumns = d->m_uiNumCols;
      m_uiValueCount = m_uiColumns;
      // Being a color takes precedence over the column count: three columns give type 10 with 12
      // bytes for a color, but type 6 with 12 bytes otherwise.
      uint32_t type = 7, bytes = 16;
      if (d->m_bColor) {
        type = 10;
        bytes = m_uiColumns * 4;
      } else if (m_uiRows == 1 && m_uiColumns == 2) {
        type = 5;
        bytes = 8;
      } else if (m_uiRows == 1 && m_uiColumns == 3) {
        type = 6;
        bytes = 12;
      }
      reg = {type, bytes, d->m_afInitValue};
      if (!m_bGlobal && list && !(d->m_bColor && m_uiColumns < 3)) {
        if (NiShaderAttribute* a = list->Add(name, d->m_bHidden)) {
          const uint32_t n = type == 10 ? m_uiColumns : type == 5 ? 2 : type == 6 ? 3 : 4;
          const bool ranged = Ranged(d->m_afMinValue, d->m_afMaxValue, n);
          if (type == 10) {
            a->SetValueColor(d->m_afInitValue, n == 4);
            if (ranged) a->SetRangeColor(d->m_afMinValue, d->m_afMaxValue, n == 4);
          } else {
            if (type == 5) a->SetValuePoint2(d->m_afInitValue);
            if (type == 6) a->SetValuePoint3(d->m_afInitValue);
            if (type == 7) a->SetValuePoint4(d->m_afInitValue);
            if (ranged) a->SetRangePoints(type, d->m_afMinValue, d->m_afMaxValue);
          }
        }
      }
      break;
    }
    case Desc::PT_FLOAT: {
      const auto* d = static_cast<const NiD3DXEffectParameterFloatDesc*>(desc);
      reg = {4, 4, &d->m_fInitValue};
      if (!m_bGlobal && list)
        if (NiShaderAttribute* a = list->Add(name, d->m_bHidden)) {
          a->SetValueFloat(d->m_fInitValue);
          float low = d->m_fMinValue, high = d->m_fMaxValue;
          // Equal limits stand for no range: both become 0, and the test below then skips the
          // call.
          if (low == high) low = high = 0;
          if (high != 0) a->SetRangeFloat(low, high);
        }
      break;
    }
    case Desc::PT_BOOL: {
      const auto* d = static_cast<const NiD3DXEffectParameterBooleanDesc*>(desc);
      reg = {1, 1, &d->m_bInitValue};
      if (!m_bGlobal && list)
        if (NiShaderAttribute* a = list->Add(name, d->m_bHidden)) a->SetValueBool(d->m_bInitValue);
      break;
    }
    case Desc::PT_UINT: {
      const auto* d = static_cast<const NiD3DXEffectParameterIntegerDesc*>(desc);
      reg = {3, 4, &d->m_iInitValue};
      if (!m_bGlobal && list)
        if (NiShaderAttribute* a = list->Add(name, d->m_bHidden)) {
          a->SetValueUnsignedInt(uint32_t(d->m_iInitValue));
          int32_t low = d->m_iMinValue, high = d->m_iMaxValue;
          if (low == high) low = high = 0;
          if (high != 0) a->SetRangeUnsignedInt(uint32_t(low), uint32_t(high));
        }
      break;
    }
    case Desc::PT_TEXTURE: {
      const auto* d = static_cast<const NiD3DXEffectParameterTextureDesc*>(desc);
      m_uiObjectType = d->m_uiObjectType;
      m_uiExtra = d->m_uiObjectIndex;
      m_uiTexture = d->m_uiInitTexture;
      // An object texture is found through the draw's effects, so it needs no name here. Otherwise
      // the first name present decides, in the order map, file, function.
      if (m_uiObjectType != 0) break;
      if (d->m_pcMapName) {
        m_uiMap = MapSelector(d->m_pcMapName, d->m_iMapIndex);
        if ((m_uiMap & MAP_SHADER) && strcasecmp(d->m_pcMapName, "decal") != 0 && list)
          if (NiShaderAttribute* a = list->Add(name, d->m_bHidden))
            a->SetValueTexture(uint32_t(d->m_iMapIndex < 0 ? 0 : d->m_iMapIndex), d->m_pcFileName);
      } else if (d->m_pcFileName) {
        m_kFileName = d->m_pcFileName;
        m_uiTextureType = d->m_uiTextureType;
      } else if (d->m_pcFunctionName) {
        m_kFileName = d->m_pcFunctionName;
        m_kTarget = d->m_pcTarget ? d->m_pcTarget : "tx_1_0";
        m_uiTextureType = d->m_uiTextureType;
      } else {
        return false;
      }
      break;
    }
    case Desc::PT_PREDEFINED: {
      const auto* d = static_cast<const NiD3DXEffectParameterPredefinedDesc*>(desc);
      m_uiPredefined = d->m_uiMapping;
      m_uiArrayCount = d->m_uiArrayCount;
      m_uiExtra = d->m_uiExtraData;
      return true;
    }
    case Desc::PT_OBJECT: {
      const auto* d = static_cast<const NiD3DXEffectParameterObjectDesc*>(desc);
      m_uiObjectProperty = d->m_uiObjectProperty;
      m_uiObjectType = d->m_uiObjectType;
      m_uiExtra = d->m_uiObjectIndex;
      return true;
    }
    case Desc::PT_ARRAY: {
      const auto* d = static_cast<const NiD3DXEffectParameterArrayDesc*>(desc);
      m_uiRows = d->m_uiNumRows;
      m_uiColumns = d->m_uiNumCols;
      m_uiValueCount = d->m_uiNumElements;
      // Type and size describe one element, while the whole array registers as type 14. Ten
      // elements of one row and three columns give type 6, size 12 and 120 bytes; elements of
      // several rows stay at type 7 and 16 bytes.
      uint32_t type = 7, size = 16;
      if (m_uiRows == 1) {
        if (m_uiColumns == 1) type = 4, size = 4;
        if (m_uiColumns == 2) type = 5, size = 8;
        if (m_uiColumns == 3) type = 6, size = 12;
        if (m_uiColumns == 4 && d->m_bColor) type = 10;
      }
      const uint32_t bytes = size * m_uiValueCount;
      if (bytes > sizeof d->m_afInitValue) return false;
      reg = {14, bytes, d->m_afInitValue};
      if (!m_bGlobal && list)
        if (NiShaderAttribute* a = list->Add(name, d->m_bHidden)) {
          a->SetValueArray(d->m_afInitValue, type, size, m_uiValueCount);
          if (Ranged(d->m_afMinValue, d->m_afMaxValue, bytes / 4))
            a->SetRangeArray(d->m_afMinValue, d->m_afMaxValue, size, m_uiValueCount);
        }
      break;
    }
    default:
      return false;
  }
  // Kinds that filled no record, such as textures, are passed over. The outcome is kept so that
  // ReleaseResources gives back the constant just when this parameter registered it.
  if (m_bGlobal && reg.type && m_kName.Exists())
    m_bGlobalRegistered =
        NiShaderFactory::RegisterGlobalShaderConstant(m_kName, reg.type, reg.bytes, reg.data);
  return true;
}

// May run more than once: clearing the flag keeps the destructor from releasing the global
// constant a second time.
void NiD3DXEffectParameter::ReleaseResources() {
  ReleaseTexture();
  if (m_bGlobalRegistered) NiShaderFactory::ReleaseGlobalShaderConstant(m_kName);
  m_bGlobalRegistered = false;
  m_kFileName.clear();
  m_kTarget.clear();
}

// A handle belongs to one effect, so this must run again when the effect is replaced. A null
// effect or an empty name gives handle 0, and SetParameter then returns NO_SOURCE.
bool NiD3DXEffectParameter::Bind(Effect* effect) {
  m_uiHandle = effect && m_kName.Exists() ? effect->GetParameterByName(m_kName.c_str()) : 0;
  return m_uiHandle != 0;
}

// ---- Setting the value ---------------------------------------------------------------

uint32_t NiD3DXEffectParameter::SetParameter(Effect* effect,
                                             const NiD3DShaderConstantMap::DrawArgs& args,
                                             bool passHasVertexShader) {
  if (!effect || !m_uiHandle) return NO_SOURCE;
  // The order matters: object parameters carry an object type too, and would be taken for textures
  // if that test came before the one for the property.
  if (m_uiPredefined) return SetPredefined(effect, args, passHasVertexShader);
  if (m_uiObjectProperty) return SetObjectValue(effect, args);
  if (m_uiObjectType || m_uiMap) return SetTextureValue(effect, args);
  if (m_uiKind == 0 || m_uiKind == Desc::PT_TEXTURE) {
    // Procedural textures are never made; file textures need the device's
    // image loader, which this platform has not.
    if (m_uiKind == Desc::PT_TEXTURE && m_uiTexture)
      return effect->SetTexture(m_uiHandle, m_uiTexture) ? SET : FAILED;
    return NO_SOURCE;
  }
  if (m_bGlobal) {
    uint32_t size = 0;
    const void* data = nullptr;
    if (!NiShaderFactory::GetGlobalShaderConstant(m_kName, size, data) || !data) return NO_SOURCE;
    // The count is in whole floats, so a bool of one byte has count 0; that is why SetFromData
    // also gets the byte size and the raw pointer.
    return SetFromData(effect, static_cast<const float*>(data), size / 4, size, data);
  }
  NiExtraData* extra = args.geometry ? args.geometry->GetExtraData(m_kName) : nullptr;
  if (!extra) return NO_SOURCE;
  // The null raw pointer marks a float list: bool and integer kinds refuse it, and a float kind
  // takes the first of its values.
  if (const auto* f = NiDynamicCast<NiFloatsExtraData>(extra))
    return SetFromData(effect, f->GetArray(), f->GetSize(), f->GetSize() * 4, nullptr);
  if (const auto* c = NiDynamicCast<NiColorExtraData>(extra)) {
    if (m_uiKind != Desc::PT_VECTOR) return NO_SOURCE;
    float v[4];
    std::memcpy(v, c->GetValue(), 16);
    if (m_uiColumns == 3) v[3] = 1.0f;
    return effect->SetVector(m_uiHandle, v) ? SET : FAILED;
  }
  if (const auto* f = NiDynamicCast<NiFloatExtraData>(extra)) {
    const float v = f->GetValue();
    return m_uiKind == Desc::PT_FLOAT && effect->SetFloat(m_uiHandle, v) ? SET : NO_SOURCE;
  }
  if (const auto* b = NiDynamicCast<NiBooleanExtraData>(extra))
    return m_uiKind == Desc::PT_BOOL && effect->SetBool(m_uiHandle, b->GetValue()) ? SET
                                                                                   : NO_SOURCE;
  if (const auto* i = NiDynamicCast<NiIntegerExtraData>(extra))
    return m_uiKind == Desc::PT_UINT && effect->SetInt(m_uiHandle, i->GetValue()) ? SET : NO_SOURCE;
  return NO_SOURCE;
}

// A value of `count` floats (`bytes` bytes) for this parameter's kind.
uint32_t NiD3DXEffectParameter::SetFromData(Effect* effect, const float* f, uint32_t count,
                                            uint32_t bytes, const void* raw) {
  switch (m_uiKind) {
    case Desc::PT_MATRIX: {
      float m[16];
      if (count >= 16) {
        std::memcpy(m, f, 64);
      } else if (m_uiColumns == 3) {
        // Packed rows of three widen to rows of four, so f[3] goes to m[4]. Three rows need nine
        // floats and end with the added row (0, 0, 0, 1); otherwise four rows are read from twelve
        // floats, and the last one gains the 1.
        const uint32_t rows = m_uiRows == 3 ? 3 : 4;
        if (count < rows * 3) return NO_SOURCE;
        std::memset(m, 0, sizeof m);
        for (uint32_t r = 0; r < rows; ++r)
          for (uint32_t c = 0; c < 3; ++c) m[r * 4 + c] = f[r * 3 + c];
        m[15] = 1.0f;
      } else {
        if (count < 12) return NO_SOURCE;
        std::memcpy(m, f, 48);
        m[12] = m[13] = m[14] = 0.0f;
        m[15] = 1.0f;
      }
      return effect->SetMatrix(m_uiHandle, m) ? SET : FAILED;
    }
    case Desc::PT_VECTOR: {
      // Components not supplied stay 0, and w stays 1: the floats (5, 6) become (5, 6, 0, 1).
      // Floats after the fourth are ignored.
      float v[4] = {0, 0, 0, 1};
      if (count == 2) {
        v[0] = f[0];
        v[1] = f[1];
      } else if (count == 3) {
        std::memcpy(v, f, 12);
      } else if (count >= 4) {
        std::memcpy(v, f, 16);
      } else {
        return NO_SOURCE;
      }
      return effect->SetVector(m_uiHandle, v) ? SET : FAILED;
    }
    case Desc::PT_FLOAT:
      // A global constant must be exactly 4 bytes; a float list, known by its null raw pointer,
      // may be longer.
      if (bytes != 4 && !(raw == nullptr && count >= 1)) return NO_SOURCE;
      return effect->SetFloat(m_uiHandle, f[0]) ? SET : FAILED;
    case Desc::PT_BOOL:
      if (bytes != 1 || !raw) return NO_SOURCE;
      return effect->SetBool(m_uiHandle, *static_cast<const uint8_t*>(raw) != 0) ? SET : FAILED;
    case Desc::PT_UINT: {
      if (bytes != 4 || !raw) return NO_SOURCE;
      int32_t v;
      // Copied as bytes, because the data holds an integer and reading it through f would treat it
      // as a float.
      std::memcpy(&v, raw, 4);
      return effect->SetInt(m_uiHandle, v) ? SET : FAILED;
    }
    case Desc::PT_ARRAY:
      return SetArray(effect, f, count);
    default:
      return NO_SOURCE;
  }
}

// The effect's own declaration, not this parameter's rows and columns, decides the layout. Scalars
// go through as they are, four-column vectors in whole groups of four (10 floats make 2 vectors),
// and two or three columns are widened in the scratch buffer.
uint32_t NiD3DXEffectParameter::SetArray(Effect* effect, const float* f, uint32_t count) {
  plat::fx::ParameterDesc d;
  if (!effect->GetParameterDesc(m_uiHandle, &d)) return NO_SOURCE;
  if (d.parameterClass == plat::fx::Class::kScalar)
    return effect->SetFloatArray(m_uiHandle, f, count) ? SET : FAILED;
  if (d.parameterClass != plat::fx::Class::kVector || d.rows != 1) return NO_SOURCE;
  if (d.columns == 4) return effect->SetVectorArray(m_uiHandle, f, count / 4) ? SET : FAILED;
  if (d.columns != 2 && d.columns != 3) return NO_SOURCE;
  // Packed elements widened to one four-float vector each.
  static float s_afScratch[64];
  // An element count of 0 is taken as a single vector. The buffer has room for 16 elements, and
  // the source must cover all the declared ones: five of three columns need 15 floats.
  const uint32_t elements = d.elements ? d.elements : 1;
  if (elements * 4 > 64 || count < elements * d.columns) return NO_SOURCE;
  // The buffer is static and still holds the last array; without clearing, the unused components
  // would carry its values.
  std::memset(s_afScratch, 0, sizeof s_afScratch);
  for (uint32_t e = 0; e < elements; ++e)
    std::memcpy(&s_afScratch[e * 4], f + e * d.columns, d.columns * sizeof(float));
  return effect->SetVectorArray(m_uiHandle, s_afScratch, elements * d.rows) ? SET : FAILED;
}

namespace {
// Grows to the largest bone array seen; freed at library shutdown.
std::vector<float> g_kBoneScratch;
}  // namespace

void NiD3DXEffectParameter::ReleaseBoneScratch() {
  g_kBoneScratch.clear();
  g_kBoneScratch.shrink_to_fit();
}

uint32_t NiD3DXEffectParameter::SetBoneMatrices(Effect* effect,
                                                const NiD3DShaderConstantMap::DrawArgs& args) {
  // An unskinned draw counts as done, and the effect keeps the matrices it had.
  if (!args.skin || !args.partition) return SET;
  const NiSkinInstance::RendererPalette& palette = args.skin->GetRendererPalette();
  const auto& part = *args.partition;
  const uint32_t bones = part.m_usBones;
  const uint32_t rows = palette.m_uiRows;
  if (rows != 3 && rows != 4) return FAILED;
  if (part.m_pusBones.size() < bones) return FAILED;
  const size_t perBone = size_t(rows) * 4;
  // Each partition entry is an index into the skin's palette, and its whole matrix must lie
  // inside: with 3 rows, bone 5 takes floats 60 to 71, so the palette must hold at least 72.
  // Checking all entries first means a bad one leaves the effect and the scratch buffer unchanged.
  for (uint32_t i = 0; i < bones; ++i)
    if ((size_t(part.m_pusBones[i]) + 1) * perBone > palette.m_kPalette.size()) return FAILED;
  if (g_kBoneScratch.size() < size_t(bones) * 16) g_kBoneScratch.resize(size_t(bones) * 16);
  // Gathers the bones in partition order: matrix i of the effect's array comes from palette matrix
  // m_pusBones[i].
  for (uint32_t i = 0; i < bones; ++i) {
    float* m = &g_kBoneScratch[size_t(i) * 16];
    std::memcpy(m, &palette.m_kPalette[part.m_pusBones[i] * perBone], perBone * sizeof(float));
    // Three-row bones gain the row (0, 0, 0, 1).
    if (rows == 3) {
      m[12] = m[13] = m[14] = 0.0f;
      m[15] = 1.0f;
    }
  }
  return effect->SetMatrixTransposeArray(m_uiHandle, g_kBoneScratch.data(), bones) ? SET : FAILED;
}

uint32_t NiD3DXEffectParameter::SetPredefined(Effect* effect,
                                              const NiD3DShaderConstantMap::DrawArgs& args,
                                              bool vs) {
  const uint32_t id = m_uiPredefined;
  if (id >= 69 && id <= 72) return SET;
  if (id >= 33 && id <= 36) return SetBoneMatrices(effect, args);
  if (id == 116) {
    const NiPropertyState* p = args.properties;
    // Without an alpha property a 0 is still written, so that the value of an earlier draw does
    // not linger.
    const auto* alpha = p ? static_cast<const NiAlphaProperty*>((*p)[NiProperty::ALPHA]) : nullptr;
    return effect->SetInt(m_uiHandle, alpha ? int32_t(alpha->GetTestMode()) : 0) ? SET : FAILED;
  }
  // The class records answer as dynamic_cast would, without its name compares.
  const NiDX9Renderer* renderer = NiDynamicCast<NiDX9Renderer>(NiRenderer::GetRenderer());
  float v[16];
  uint32_t result = 0;
  if (id == 80 || id == 81) {
    std::memcpy(
        v,
        id == 80 ? NiD3DShaderConstantMap::ms_afTaylorSin : NiD3DShaderConstantMap::ms_afTaylorCos,
        16);
  } else if (!NiD3DShaderConstantMap::PredefinedValue(renderer, id, m_uiExtra, args, v, result,
                                                      vs ? 4 : 2)) {
    // With no value, a nonzero result fails the parameter. Otherwise ids 106 to 115 are sent as
    // zero vectors, while the others return SET and leave the effect's last value: a missing 110
    // is cleared, a missing 90 is not.
    if (result) return FAILED;
    if (id < 106 || id > 115) return SET;  // a missing source sets nothing
    std::memset(v, 0, sizeof v);
  }
  if (id == 79) v[3] = 0.0f;
  if (id == 78) v[3] = 1.0f;
  bool ok;
  // The gap from 33 to 36 is the bone arrays, handled above. An id in neither these ranges nor the
  // float list below goes out as a four-float vector, so a new matrix or float id must be added
  // here.
  const bool matrix = (id >= 1 && id <= 32) || (id >= 37 && id <= 68) || (id >= 88 && id <= 99);
  if (matrix)
    ok = effect->SetMatrix(m_uiHandle, v);
  else if (id == 77 || (id >= 82 && id <= 85) || id == 105 || id == 117)
    ok = effect->SetFloat(m_uiHandle, v[0]);
  else
    ok = effect->SetVector(m_uiHandle, v);
  return ok ? SET : FAILED;
}

uint32_t NiD3DXEffectParameter::SetObjectValue(Effect* effect,
                                               const NiD3DShaderConstantMap::DrawArgs& args) {
  const NiShaderConstantNames::ObjectMappingSize size =
      NiShaderConstantNames::GetObjectMappingSize(m_uiObjectProperty);
  if (size.valueType == 0) return NO_SOURCE;
  const NiDynamicEffect* dynamic =
      NiShaderConstantNames::GetDynamicEffect(args.effects, m_uiObjectType, m_uiExtra);
  float buffer[16];
  // The limit is 16 bytes a register, so four registers fill the buffer exactly; a larger mapping
  // would need a larger buffer.
  const bool found = NiD3DShaderConstantMap::EvaluateObjectMapping(
      buffer, size.registers * 16, m_uiObjectProperty, dynamic, args);
  bool ok;
  if (size.floats == 1)
    ok = effect->SetFloat(m_uiHandle, buffer[0]);
  else if (size.floats == 4)
    ok = effect->SetVector(m_uiHandle, buffer);
  else if (size.floats == 12 || size.floats == 16)
    ok = effect->SetMatrix(m_uiHandle, buffer);
  else
    return FAILED;
  if (!ok) return FAILED;
  // The value has been sent even if the lookup found no source; the caller learns of that through
  // EFFECT_MISSING, not through a skipped write.
  return found ? SET : EFFECT_MISSING;
}

uint32_t NiD3DXEffectParameter::SetTextureValue(Effect* effect,
                                                const NiD3DShaderConstantMap::DrawArgs& args) {
  NiTexture* texture = nullptr;
  const uint32_t type = m_uiObjectType;
  // Types 2 to 7 lead through a light's shadow generator to its shadow map, types 8 to 11 to a
  // texture effect's texture. A missing link on the way leaves the texture null instead of
  // failing.
  if (type >= 2 && type <= 7) {
    const NiDynamicEffect* light =
        NiShaderConstantNames::GetDynamicEffect(args.effects, type, m_uiExtra);
    NiShadowGenerator* generator = light ? light->GetShadowGenerator() : nullptr;
    if (generator && generator->GetCallbacks().m_pfnRenderMap)
      if (NiShadowMap* map = generator->GetCallbacks().m_pfnRenderMap(
              generator, NiShadowGenerator::DEFAULT_MAP_INDEX))
        texture = map->GetTexture();
  } else if (type >= 8 && type <= 11) {
    const auto* e = NiDynamicCast<NiTextureEffect>(
        NiShaderConstantNames::GetDynamicEffect(args.effects, type, m_uiExtra));
    if (e) texture = e->GetEffectTexture();
  }
  if (!texture && m_uiMap && args.properties) {
    const auto* t =
        static_cast<const NiTexturingProperty*>((*args.properties)[NiProperty::TEXTURING]);
    const NiTexturingProperty::Map* map = nullptr;
    // Undoes MapSelector: 0x900000 gives 9 - 2 = 7, the position of "parallax". A decal is checked
    // against the map count first, so an index past the property's last map yields no texture.
    const uint32_t n = m_uiMap & 0xFFFF;
    if (t && (m_uiMap & 0xF00000))
      map = t->GetMap(((m_uiMap >> 20) & 0xF) - 2);
    else if (t && (m_uiMap & MAP_DECAL))
      map = n + NiTexturingProperty::DECAL_BASE < t->GetMapCount()
                ? t->GetMap(NiTexturingProperty::DECAL_BASE + n)
                : nullptr;
    else if (t)
      map = t->GetShaderMap(n);
    if (map) texture = map->GetTexture();
  }
  const auto* data =
      texture ? NiDX9CastLikely<NiDX9TextureData, NiDX9SourceTextureData, NiDX9RenderedTextureData,
                                NiDX9DynamicTextureData>(texture->GetRendererData())
              : nullptr;
  // A texture without a device texture behind it counts as no source, and the effect keeps the one
  // it had.
  if (!data || !data->GetD3DTexture()) return NO_SOURCE;
  return effect->SetTexture(m_uiHandle, data->GetD3DTexture()) ? SET : FAILED;
}
