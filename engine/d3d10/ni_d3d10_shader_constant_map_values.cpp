// The values the second renderer's constant maps compute at each draw:
// engine-defined values, the drawn object's extra data, operators over two
// entries of the map, and the values of lights and texture effects. The
// engine-defined and effect values are the first renderer's, read through
// the same name tables; only the transposition rules differ.
#include <cmath>
#include <cstring>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_library.h"

using Entry = NiD3DShaderConstantMapEntry;

namespace {

void Set4(float* out, float a, float b, float c, float d) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
}

// EvaluatePredefined heeds an entry's transpose field only for ids in these two groups and ignores
// it for the rest.
bool IsTextureTransformId(uint32_t id) { return (id >= 37 && id <= 68) || (id >= 88 && id <= 95); }
bool IsMatrixGroupId(uint32_t id) { return (id >= 1 && id <= 32) || (id >= 96 && id <= 99); }
// The ids that have no value when their source is missing; every other
// engine-defined id always gives one.
bool FailsWithoutSource(uint32_t id) {
  return (id >= 25 && id <= 36) || (id >= 96 && id <= 99) || (id >= 82 && id <= 86);
}

NiD3DShaderConstantMap::CameraValues CameraOf(const NiD3D10Renderer* renderer) {
  NiD3DShaderConstantMap::CameraValues camera;
  camera.invertTextureTransforms = false;
  if (!renderer) return camera;
  camera.world = renderer->GetModelMatrix();
  camera.view = renderer->GetViewMatrix();
  camera.projection = renderer->GetProjectionMatrix();
  camera.inverseView = renderer->GetInverseViewMatrix();
  renderer->GetNearFar(camera.nearDistance, camera.farDistance);
  camera.fogEndFactor = renderer->GetFogScale();
  return camera;
}

// The four bytes an extra data holds first (false for kinds with none).
bool FirstWord(NiExtraData* extra, uint32_t& word) {
  // The bytes are copied as they are, with no change of number format: a float 1.0 comes out as
  // 0x3F800000, an integer 7 as 7. Of a colour or an array only the first element is taken. On
  // false the word is 0.
  word = 0;
  if (const auto* b = NiDynamicCast<NiBooleanExtraData>(extra)) {
    word = b->GetValue() ? 1u : 0u;
  } else if (const auto* i = NiDynamicCast<NiIntegerExtraData>(extra)) {
    const int32_t v = i->GetValue();
    std::memcpy(&word, &v, 4);
  } else if (const auto* f = NiDynamicCast<NiFloatExtraData>(extra)) {
    const float v = f->GetValue();
    std::memcpy(&word, &v, 4);
  } else if (const auto* c = NiDynamicCast<NiColorExtraData>(extra)) {
    std::memcpy(&word, c->GetValue(), 4);
  } else if (const auto* fs = NiDynamicCast<NiFloatsExtraData>(extra)) {
    if (fs->GetSize() == 0 || !fs->GetArray()) return false;
    std::memcpy(&word, fs->GetArray(), 4);
  } else if (const auto* is = NiDynamicCast<NiIntegersExtraData>(extra)) {
    if (is->GetSize() == 0 || !is->GetArray()) return false;
    std::memcpy(&word, is->GetArray(), 4);
  } else {
    return false;
  }
  return true;
}

// Operators know three shapes: one number (type 3 an unsigned integer, type 4 a float), four
// floats (7 and 10) and sixteen floats (9). NeededBytes gives 0 for other types, which
// EvaluateOperator refuses.
bool IsScalar(uint32_t t) { return t == 3 || t == 4; }
bool IsVector(uint32_t t) { return t == 7 || t == 10; }
bool IsMatrix(uint32_t t) { return t == 9; }
uint32_t NeededBytes(uint32_t t) {
  return IsScalar(t) ? 4 : IsVector(t) ? 16 : IsMatrix(t) ? 64 : 0;
}

// Turns an operand into a float by value, not by bits: the type 3 word 5 becomes 5.0f. The word is
// read as unsigned, so its top bit adds to the number and is no sign.
float ScalarOf(const void* value, uint32_t type) {
  if (type == 3) {
    uint32_t u;
    std::memcpy(&u, value, 4);
    return float(u);
  }
  float f;
  std::memcpy(&f, value, 4);
  return f;
}

}  // namespace

// ---- Set-up ----------------------------------------------------------------

uint32_t NiD3D10ShaderConstantMap::SetupPredefinedEntry(Entry* entry) {
  // Resolves the key once at set-up, so that a draw works from the id in m_uiInternal and not from
  // the name. An id of 0 counts as not found, even when the lookup succeeds.
  if (!entry || !entry->m_kKey.Exists()) return INVALID_MAPPING;
  uint32_t id = 0, count = 4;
  if (!NiShaderConstantNames::LookUpPredefinedMapping(entry->m_kKey.c_str(), id, count) || id == 0)
    return INVALID_MAPPING;
  entry->SetAttributeType(GetPredefinedMappingType(id, count));
  entry->m_uiInternal = id;
  // These two ids stand for fixed tables of 16 bytes. The entry carries them as its own data, and
  // EvaluatePredefined hands that back without asking for a camera.
  if (id == 80 || id == 81)
    entry->SetData(
        16, 16,
        id == 80 ? NiD3DShaderConstantMap::ms_afTaylorSin : NiD3DShaderConstantMap::ms_afTaylorCos,
        true);
  return SUCCESS;
}

uint32_t NiD3D10ShaderConstantMap::SetupObjectEntry(Entry* entry) {
  uint32_t id = 0;
  if (!entry || !entry->m_kKey.Exists() ||
      !NiShaderConstantNames::LookUpObjectMapping(entry->m_kKey.c_str(), id) || id == 0)
    return INVALID_MAPPING;
  entry->SetAttributeType(NiShaderConstantNames::GetObjectMappingSize(id < 30 ? id : 30).valueType);
  entry->m_uiInternal = id;
  return SUCCESS;
}

// ---- Engine-defined values -------------------------------------------------

void NiD3D10ShaderConstantMap::BuildTextureMatrix(float out[16], const float* m, bool transpose) {
  NiD3DShaderConstantMap::BuildTextureTransformMatrix(out, m, false, transpose, 4);
}

const void* NiD3D10ShaderConstantMap::EvaluatePredefined(const Entry* entry, const DrawArgs& args,
                                                         float out[16], uint32_t& bytes) const {
  // The value is wherever the returned pointer says: in `out`, in the entry's data or in the
  // skin's palette. A caller must read through the pointer and test it for null first, because
  // `bytes` can be 64 even when there is no value.
  const uint32_t id = entry->m_uiInternal;
  bytes = 64;
  if (id == 80 || id == 81) {
    bytes = entry->m_uiDataSize;
    return entry->m_pvDefaultData;
  }
  if (id >= 69 && id <= 72) return nullptr;
  if (id >= 33 && id <= 36) {
    // A palette may be longer than the 16 floats of `out`, so it is returned in place with its
    // real length: 240 floats give 960 bytes. The pointer holds only as long as the palette is
    // left alone.
    if (!args.skin) return nullptr;
    const NiSkinInstance::RendererPalette& palette = args.skin->GetRendererPalette();
    if (palette.m_kPalette.empty()) return nullptr;
    bytes = uint32_t(palette.m_kPalette.size() * sizeof(float));
    return palette.m_kPalette.data();
  }
  uint32_t result = SUCCESS;
  const NiD3DShaderConstantMap::CameraValues camera = CameraOf(NiD3D10Renderer::GetRenderer());
  if (!NiD3DShaderConstantMap::PredefinedValue(camera, id, entry->m_uiExtra, args, out, result)) {
    // With no source, id 84 gives null, while id 40 gives 64 zero bytes and counts as a value. The
    // clearing matters, since `out` may still hold whatever the caller left there.
    if (FailsWithoutSource(id) || id > 117 || id == 0) return nullptr;
    // A missing material, texturing or fog property writes nothing.
    std::memset(out, 0, 16 * sizeof(float));
    return out;
  }
  if (entry->m_bTranspose && (IsMatrixGroupId(id) || IsTextureTransformId(id)))
    NiD3DXMath::Transpose(out, out);
  return out;
}

// ---- Extra data ------------------------------------------------------------

const void* NiD3D10ShaderConstantMap::EvaluateAttribute(const Entry* entry, const DrawArgs& args,
                                                        NiSCMExtraData* cache, float out[16],
                                                        uint32_t& bytes) const {
  NiExtraData* extra = nullptr;
  if (args.geometry && entry->m_kKey.Exists()) {
    // Both passes of the lookup use the all-passes key this renderer writes.
    const uint32_t row = GetProgramKind();
    if (cache) extra = cache->GetNextEntry(entry->m_uiRegister, args.pass, row, true);
    // The cache is addressed by register, pass and program kind, not by name, so what it gives is
    // checked against the key. On a miss or another name the geometry is searched and the find is
    // added to the cache.
    if (!extra || extra->GetName() != entry->m_kKey) {
      extra = args.geometry->GetExtraData(entry->m_kKey);
      if (extra && cache) cache->AddEntry(entry->m_uiRegister, args.pass, row, extra, true);
    }
  }
  // A geometry without this extra data falls back to the entry's default; if that pointer is null
  // the entry has no value.
  if (!extra) {
    bytes = entry->m_uiDataSize;
    return entry->m_pvDefaultData;
  }
  const auto* colour = NiDynamicCast<NiColorExtraData>(extra);
  const auto* floats = NiDynamicCast<NiFloatsExtraData>(extra);
  const auto* integers = NiDynamicCast<NiIntegersExtraData>(extra);
  uint32_t word = 0;
  switch (entry->GetAttributeType()) {
    case 1:
      if (!FirstWord(extra, word)) return nullptr;
      word &= 0xFF;
      std::memcpy(out, &word, 4);
      bytes = 4;
      return out;
    case 3:
    case 4:
      // Nothing is converted here: the integer 1 asked for as type 4 arrives as the bits
      // 0x00000001, not as 1.0f.
      if (const auto* f = NiDynamicCast<NiFloatExtraData>(extra);
          f && entry->GetAttributeType() == 4) {
        out[0] = f->GetValue();
      } else {
        if (!FirstWord(extra, word)) return nullptr;
        std::memcpy(out, &word, 4);
      }
      bytes = 4;
      return out;
    case 7:
    case 10:
      if (colour) {
        bytes = 16;
        return colour->GetValue();
      }
      // Type 10 accepts only a colour; type 7 also takes a float array of whatever length. Three
      // floats give 12 bytes, which EvaluateOperator refuses for an operand since it needs 16.
      if (entry->GetAttributeType() == 7 && floats && floats->GetArray()) {
        bytes = floats->GetSize() * 4;
        return floats->GetArray();
      }
      return nullptr;
    case 5:
    case 6:
    case 8:
    case 9:
    case 12:
    case 13:
      if (!floats || !floats->GetArray()) return nullptr;
      bytes = floats->GetSize() * 4;
      return floats->GetArray();
    case 14:
      if (floats && floats->GetArray()) {
        bytes = floats->GetSize() * 4;
        return floats->GetArray();
      }
      if (integers && integers->GetArray()) {
        bytes = integers->GetSize() * 4;
        return integers->GetArray();
      }
      if (!FirstWord(extra, word)) return nullptr;
      word &= 0xFF;
      std::memcpy(out, &word, 4);
      bytes = 4;
      return out;
    default:
      return nullptr;
  }
}

// ---- Operators -------------------------------------------------------------

const void* NiD3D10ShaderConstantMap::EvaluateOperand(const Entry* operand, const DrawArgs& args,
                                                      float out[16], uint32_t& bytes,
                                                      uint32_t& type) const {
  type = operand->GetAttributeType();
  switch (operand->GetKind()) {
    case Entry::SCM_CONSTANT:
    case Entry::SCM_GLOBAL:
      bytes = operand->m_uiDataSize;
      return operand->m_pvDefaultData;
    case Entry::SCM_DEFINED:
      return EvaluatePredefined(operand, args, out, bytes);
    case Entry::SCM_ATTRIBUTE:
      return EvaluateAttribute(operand, args, nullptr, out, bytes);
    default:
      // Operators and object entries end here, so an operator cannot take another one as operand
      // and the evaluation cannot loop.
      return nullptr;
  }
}

const void* NiD3D10ShaderConstantMap::EvaluateOperator(const Entry* entry, const DrawArgs& args,
                                                       float out[16], uint32_t& bytes) const {
  // The operator word holds the left slot in bits 0-11, the right slot in bits 12-23, invert in
  // bit 24, transpose in bit 25 and the operation in bits 28-31. So 0x12005003 multiplies slot 3
  // by slot 5 and asks for the result transposed.
  const uint32_t op = entry->m_uiExtra;
  const Entry* left = GetEntryAt(op & 0xFFF);
  const Entry* right = GetEntryAt((op >> 12) & 0xFFF);
  if (!left || !right || left == entry || right == entry) return nullptr;
  float lv[16], rv[16];
  uint32_t lb = 0, rb = 0, lt = 0, rt = 0;
  const void* l = EvaluateOperand(left, args, lv, lb, lt);
  const void* r = EvaluateOperand(right, args, rv, rb, rt);
  if (!l || !r || lt == 0 || rt == 0) return nullptr;
  const uint32_t ln = NeededBytes(lt), rn = NeededBytes(rt);
  // The length test must come before the copies, which take the full 4, 16 or 64 bytes of the
  // type. Longer values pass, and what lies beyond that size is ignored.
  if (ln == 0 || rn == 0 || lb < ln || rb < rn) return nullptr;
  float a[16], b[16];
  std::memcpy(a, l, ln);
  std::memcpy(b, r, rn);
  const bool invert = (op >> 24) & 1;
  // The operator's flag and the entry's cancel out when both are set, because two transpositions
  // give back the same matrix.
  const bool transpose = (((op >> 25) & 1) != 0) != entry->m_bTranspose;
  const uint32_t kind = op >> 28;
  std::memset(out, 0, 16 * sizeof(float));
  // Only matrix results heed the invert and transpose flags; a vector or scalar result ignores
  // them.
  auto matrixResult = [&]() -> const void* {
    if (invert) NiD3DXMath::Inverse(out, out);
    if (transpose) NiD3DXMath::Transpose(out, out);
    bytes = 64;
    return out;
  };
  auto vectorResult = [&]() -> const void* {
    bytes = 16;
    return out;
  };
  const bool ls = IsScalar(lt), rs = IsScalar(rt), lvv = IsVector(lt), rvv = IsVector(rt);
  const bool lm = IsMatrix(lt), rm = IsMatrix(rt);
  if (kind == 1) {  // multiply
    // The order of operands counts: a vector or matrix times a scalar is taken, a scalar on the
    // left gives null.
    if (lvv && rs) {
      const float s = ScalarOf(b, rt);
      for (int i = 0; i < 4; ++i) out[i] = a[i] * s;
      return vectorResult();
    }
    if (lvv && rvv) {
      for (int i = 0; i < 4; ++i) out[i] = a[i] * b[i];
      return vectorResult();
    }
    if (lvv && rm) {
      NiD3DXMath::Vec4Transform(out, a, b);
      return vectorResult();
    }
    if (lm && rvv) {
      // The vector is passed first here too, so matrix times vector gives the same result as
      // vector times matrix.
      NiD3DXMath::Vec4Transform(out, b, a);
      return vectorResult();
    }
    if (lm && rs) {
      const float s = ScalarOf(b, rt);
      for (int i = 0; i < 16; ++i) out[i] = a[i] * s;
      return matrixResult();
    }
    if (lm && rm) {
      NiD3DXMath::Multiply(out, a, b);
      return matrixResult();
    }
    return nullptr;
  }
  if (kind == 2) {  // divide
    if ((lvv || lm) && rs) {
      // A zero divisor does not lead to null: the result then holds infinities or NaN.
      const float inverse = 1.0f / ScalarOf(b, rt);
      const int n = lm ? 16 : 4;
      for (int i = 0; i < n; ++i) out[i] = a[i] * inverse;
      return lm ? matrixResult() : vectorResult();
    }
    if (lvv && rvv) {
      for (int i = 0; i < 4; ++i) out[i] = a[i] / b[i];
      return vectorResult();
    }
    return nullptr;
  }
  if (kind == 3 || kind == 4) {  // add, subtract
    const float sign = kind == 3 ? 1.0f : -1.0f;
    if (ls && rs) {
      bytes = 4;
      if (lt == 3 && rt == 3) {
        uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        // Two type 3 operands stay integers and wrap at 32 bits, so 2 - 3 leaves 0xFFFFFFFF. If
        // either is a float the result is a float: 5 + 0.5 gives 5.5.
        const uint32_t z = kind == 3 ? x + y : x - y;
        std::memcpy(out, &z, 4);
        return out;
      }
      out[0] = ScalarOf(a, lt) + sign * ScalarOf(b, rt);
      return out;
    }
    if (ls && rvv) {
      const float s = ScalarOf(a, lt);
      // The scalar is spread over all four components and keeps its place on the left: 1 minus
      // (0.25, 0.5, 0, 1) gives (0.75, 0.5, 1, 0).
      for (int i = 0; i < 4; ++i) out[i] = s + sign * b[i];
      return vectorResult();
    }
    if (lvv && rs) {
      const float s = ScalarOf(b, rt);
      for (int i = 0; i < 4; ++i) out[i] = a[i] + sign * s;
      return vectorResult();
    }
    if (lvv && rvv) {
      for (int i = 0; i < 4; ++i) out[i] = a[i] + sign * b[i];
      return vectorResult();
    }
    return nullptr;
  }
  return nullptr;
}

// ---- Lights and texture effects ---------------------------------------------

const void* NiD3D10ShaderConstantMap::EvaluateObject(const Entry* entry, const DrawArgs& args,
                                                     float out[16], uint32_t& bytes) const {
  const uint32_t id = entry->m_uiInternal;
  if (NiShaderConstantNames::GetObjectMappingSize(id < 30 ? id : 30).valueType == 0) return nullptr;
  const NiDynamicEffect* effect = NiShaderConstantNames::GetDynamicEffect(
      args.effects, entry->GetObjectType(), entry->m_uiExtra);
  // The effect may be null and is passed on even so. The switch then changes the result for some
  // ids, so it has to run after this call has filled `out`.
  NiD3DShaderConstantMap::EvaluateObjectMapping(out, 64, id, effect, args);
  const bool textureEffect = effect && effect->GetEffectType() == 8;
  switch (id) {
    case 10:
    case 11:
      if (!effect || textureEffect) Set4(out, 1, 0, 0, 1);
      break;
    case 20:
    case 21:
      if (!textureEffect) Set4(out, 0, 0, 0, 0);
      break;
    case 12:
    case 13:
    case 16:
    case 17:
    case 23:
    case 24:
    case 25:
      // These are made in the form for a clear transpose field.
      if (entry->m_bTranspose) NiD3DXMath::Transpose(out, out);
      break;
    default:
      break;
  }
  // The size is 64 for each id, however few floats the value uses, so the whole of `out` goes with
  // it.
  bytes = 64;
  return out;
}
