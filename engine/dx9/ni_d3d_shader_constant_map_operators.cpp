// Operator entries: the sum, difference, product or quotient of two other
// entries of the same map, worked out in process-wide operand slots.
#include <cstring>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_program.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"

using Entry = NiD3DShaderConstantMapEntry;

namespace {

// Operand slots keep what they last held: an operand that cannot be
// evaluated leaves the previous value in place.
float g_afV[2][4];
float g_afM[2][16];
float g_afR[4];
float g_afMR[16];

bool IsScalar(uint32_t t) { return t == 3 || t == 4; }
// Types 5, 6 and 8 fall in none of these three groups, so the arithmetic methods below return
// FAILED when either operand has one of them.
bool IsVector(uint32_t t) { return t == 7 || t == 10; }
bool IsMatrix(uint32_t t) { return t == 9; }

// These ids yield sixteen floats and go to a matrix slot; the other ids accepted as operands go to
// a vector slot of four.
bool IsMatrixId(uint32_t id) {
  return (id >= 1 && id <= 32) || (id >= 37 && id <= 68) || (id >= 96 && id <= 99);
}

}  // namespace

// Works the value out in a local array and copies it to the slot last, so an early return leaves
// the slot untouched. Fewer ids are accepted than PredefinedValue knows: 88 to 95 and 103 to 115,
// for example, return 0 here.
uint32_t NiD3DShaderConstantMap::EvaluatePredefinedOperand(uint32_t slot, const Entry* operand,
                                                           const DrawArgs& args) {
  const uint32_t id = operand->m_uiInternal;
  const bool listed = (id >= 1 && id <= 32) || (id >= 37 && id <= 68) || (id >= 73 && id <= 79) ||
                      (id >= 82 && id <= 87) || (id >= 96 && id <= 102) || id == 116 || id == 117;
  if (!listed) return 0;
  float value[16];
  uint32_t result = SUCCESS;
  // The ambient sum is made here because an operand counts only lights that are switched on, a
  // test PredefinedValue does not make. Colours are weighted by the dimmer: red 0.5 at dimmer 0.5
  // plus red 0.2 at dimmer 1 gives 0.45. The fourth component stays 1.
  if (id == 87) {
    value[0] = value[1] = value[2] = 0.0f;
    value[3] = 1.0f;
    if (args.effects)
      for (const NiPointer<NiDynamicEffect>& e : args.effects->GetLights())
        if (const auto* a = NiDynamicCast<NiAmbientLight>(e.Get()); a && a->GetSwitch()) {
          value[0] += a->GetAmbientColor().r * a->GetDimmer();
          value[1] += a->GetAmbientColor().g * a->GetDimmer();
          value[2] += a->GetAmbientColor().b * a->GetDimmer();
        }
  } else if (!PredefinedValue(m_pkRenderer, id, operand->m_uiExtra, args, value, result)) {
    // Only a missing source, such as the time extra data, keeps its own code; a value that is
    // merely absent this draw becomes type 0.
    return result == ENTRY_NOT_FOUND ? uint32_t(ENTRY_NOT_FOUND) : 0u;
  }
  // As an operand, id 101 is the plain near and far distance, written over the fog start and end
  // computed above. That call still runs first, so without a fog property this line is not
  // reached.
  if (id == 101) {
    value[0] = m_pkRenderState ? m_pkRenderState->GetCameraNear() : 0.0f;
    value[1] = m_pkRenderState ? m_pkRenderState->GetCameraFar() : 0.0f;
  } else if (id == 116) {
    value[3] = 1.0f;
  } else if (id == 117) {
    // PredefinedValue fills only the first component of the test reference; spreading it lets a
    // vector operation use it in all four.
    value[1] = value[2] = value[3] = value[0];
  }
  if (IsMatrixId(id)) {
    std::memcpy(g_afM[slot], value, sizeof g_afM[slot]);
    return 9;
  }
  std::memcpy(g_afV[slot], value, sizeof g_afV[slot]);
  return GetPredefinedMappingType(id, 4);
}

// Finds the geometry's extra data by the operand's key and unpacks its register image into the
// slot the type calls for. A returned type does not prove that the slot was written: without an
// image the type is returned all the same.
uint32_t NiD3DShaderConstantMap::EvaluateValueOperand(uint32_t slot, const Entry* operand,
                                                      const DrawArgs& args) {
  if (!args.geometry) return FAILED;
  NiExtraData* extra = args.geometry->GetExtraData(operand->m_kKey);
  if (!extra) return ENTRY_NOT_FOUND;
  const uint32_t type = operand->GetAttributeType();
  const void* image = GetAttributeRegisterImage(operand, extra);
  if (!image) return type;
  const float* f = static_cast<const float*>(image);
  float* v = g_afV[slot];
  switch (type) {
    case Entry::ATTRIB_UNSIGNED_INT:
      // The integer is converted by value and read as signed, so a stored 3 becomes 3.0.
      v[0] = float(*static_cast<const int32_t*>(image));
      break;
    case Entry::ATTRIB_FLOAT:
      v[0] = f[0];
      break;
    case Entry::ATTRIB_POINT2:
      // Shorter vectors overwrite only their own components; the rest of the slot keeps its
      // earlier floats.
      std::memcpy(v, f, 8);
      break;
    case Entry::ATTRIB_POINT3:
      std::memcpy(v, f, 12);
      break;
    case Entry::ATTRIB_POINT4:
    case Entry::ATTRIB_COLOR:
      std::memcpy(v, f, 16);
      break;
    case Entry::ATTRIB_MATRIX3:
    case Entry::ATTRIB_MATRIX4:
      // Sixteen floats are copied for both matrix types, so the image of a 3x3 has to be padded to
      // that size too.
      std::memcpy(g_afM[slot], f, 64);
      break;
    default:
      break;
  }
  return type;
}

uint32_t NiD3DShaderConstantMap::EvaluateGlobalOperand(uint32_t slot, const Entry* operand) {
  const uint32_t type = operand->GetAttributeType();
  // Bytes needed for each attribute type, indexed by type: 36 for the nine floats of a 3x3, 64 for
  // a 4x4. Zero marks a type that cannot be an operand here.
  static const uint32_t kNeeds[15] = {0, 0, 0, 4, 4, 8, 12, 16, 36, 64, 16, 0, 0, 0, 0};
  if (type >= 15 || kNeeds[type] == 0) return 0;
  // Never read past the operand's own block.
  if (!operand->m_pvDefaultData || operand->m_uiDataSize < kNeeds[type]) return 0;
  const float* f = static_cast<const float*>(operand->m_pvDefaultData);
  float* v = g_afV[slot];
  switch (type) {
    case Entry::ATTRIB_UNSIGNED_INT:  // the integer's bits, not its value
    case Entry::ATTRIB_FLOAT:
      std::memcpy(v, f, 4);
      break;
    case Entry::ATTRIB_POINT2:
      std::memcpy(v, f, 8);
      break;
    case Entry::ATTRIB_POINT3:
      std::memcpy(v, f, 12);
      break;
    case Entry::ATTRIB_POINT4:
    case Entry::ATTRIB_COLOR:
      std::memcpy(v, f, 16);
      break;
    case Entry::ATTRIB_MATRIX3: {
      float* m = g_afM[slot];
      std::memset(m, 0, 64);
      // Each row of three floats lands at the start of a row of four: row 2 moves from floats 6-8
      // to floats 8-10. The cleared block and the 1 in the corner complete the 4x4.
      for (int r = 0; r < 3; ++r) std::memcpy(m + r * 4, f + r * 3, 12);
      m[15] = 1.0f;
      break;
    }
    // Only the 4x4 matrix gets here, since types without a size returned above.
    default:
      std::memcpy(g_afM[slot], f, 64);
  }
  return type;
}

// Unpacks m_uiExtra: bits 0-11 and 12-23 index the two operand entries, bit 24 asks for inversion,
// bit 25 for transposition, and bits 28-31 choose the operation. For example 0x11002001 multiplies
// entry 1 by entry 2 and inverts the product.
uint32_t NiD3DShaderConstantMap::OperatorConstant(NiD3DShaderProgram* program, Entry* entry,
                                                  const DrawArgs& args) {
  const uint32_t extra = entry->m_uiExtra;
  const Entry* operands[2] = {GetEntryAtIndex(extra & 0xFFF),
                              GetEntryAtIndex((extra >> 12) & 0xFFF)};
  if (!operands[0] || !operands[1]) {
    NiShaderFactory::ReportError(1, false, "Invalid entries in OperatorConstant\n");
    return FAILED;
  }
  uint32_t types[2];
  for (uint32_t i = 0; i < 2; ++i) {
    const Entry* op = operands[i];
    // The type used for the arithmetic comes from the name table or the entry's flags, not from
    // what the evaluators below return.
    types[i] = op->IsKind(Entry::SCM_DEFINED) && op->m_kKey.Exists()
                   ? NiShaderConstantNames::GetPredefinedMappingTypeByName(op->m_kKey.c_str())
                   : op->GetAttributeType();
    switch (op->GetKind()) {
      case Entry::SCM_DEFINED:
        EvaluatePredefinedOperand(i, op, args);
        break;
      case Entry::SCM_CONSTANT:
      case Entry::SCM_GLOBAL:
        EvaluateGlobalOperand(i, op);
        break;
      case Entry::SCM_ATTRIBUTE:
        EvaluateValueOperand(i, op, args);
        break;
      // Operator and object entries are not evaluated as operands, so operators do not nest.
      default:
        break;
    }
  }
  if (types[0] == 0 || types[1] == 0) {
    NiShaderFactory::ReportError(1, false, "Invalid operands in OperatorConstant\n");
    return FAILED;
  }
  const bool invert = (extra >> 24) & 1;
  const bool transpose = (extra >> 25) & 1;
  switch (extra >> 28) {
    case 1:
      return MultiplyOperands(program, entry, types[0], types[1], invert, transpose);
    case 2:
      return DivideOperands(program, entry, types[0], types[1], invert, transpose);
    case 3:
      return AddOperands(program, entry, types[0], types[1], invert, transpose);
    case 4:
      return SubtractOperands(program, entry, types[0], types[1], invert, transpose);
    default:
      return FAILED;
  }
}

namespace {

uint32_t SendVector(NiD3DShaderProgram* program, Entry* entry) {
  return program && program->SetShaderConstant(entry, g_afR, 0) ? 0u : 80u;
}

uint32_t SendMatrix(NiD3DShaderProgram* program, Entry* entry, bool invert, bool transpose) {
  // Inversion comes before transposition, and both work in place, so the helpers must accept the
  // same array for input and output. Inverse leaves a singular matrix as it was, and that matrix
  // is then sent.
  if (invert) NiD3DXMath::Inverse(g_afMR, g_afMR);
  if (transpose) NiD3DXMath::Transpose(g_afMR, g_afMR);
  return program && program->SetShaderConstant(entry, g_afMR, 0) ? 0u : 80u;
}

}  // namespace

// Componentwise sum in which a scalar beside a vector is added to all four components: 2 and (1,
// 2, 3, 4) give (3, 4, 5, 6). Matrices are refused, and the invert and transpose flags have no
// effect.
uint32_t NiD3DShaderConstantMap::AddOperands(NiD3DShaderProgram* program, Entry* entry, uint32_t t0,
                                             uint32_t t1, bool, bool) {
  const float* a = g_afV[0];
  const float* b = g_afV[1];
  if ((IsScalar(t0) && IsScalar(t1)) || (IsVector(t0) && IsVector(t1))) {
    for (int i = 0; i < 4; ++i) g_afR[i] = a[i] + b[i];
  } else if (IsScalar(t0) && IsVector(t1)) {
    for (int i = 0; i < 4; ++i) g_afR[i] = b[i] + a[0];
  } else if (IsVector(t0) && IsScalar(t1)) {
    for (int i = 0; i < 4; ++i) g_afR[i] = a[i] + b[0];
  } else {
    return FAILED;
  }
  return SendVector(program, entry);
}

uint32_t NiD3DShaderConstantMap::SubtractOperands(NiD3DShaderProgram* program, Entry* entry,
                                                  uint32_t t0, uint32_t t1, bool, bool) {
  const float* a = g_afV[0];
  const float* b = g_afV[1];
  if ((IsScalar(t0) && IsScalar(t1)) || (IsVector(t0) && IsVector(t1))) {
    for (int i = 0; i < 4; ++i) g_afR[i] = a[i] - b[i];
  } else if (IsScalar(t0) && IsVector(t1)) {
    // Operand order matters: scalar 1 minus a component of 0.25 gives 0.75, while the branch below
    // subtracts the scalar from the vector.
    for (int i = 0; i < 4; ++i) g_afR[i] = a[0] - b[i];
  } else if (IsVector(t0) && IsScalar(t1)) {
    for (int i = 0; i < 4; ++i) g_afR[i] = a[i] - b[0];
  } else {
    return FAILED;
  }
  return SendVector(program, entry);
}

uint32_t NiD3DShaderConstantMap::MultiplyOperands(NiD3DShaderProgram* program, Entry* entry,
                                                  uint32_t t0, uint32_t t1, bool invert,
                                                  bool transpose) {
  if (IsMatrix(t0) && IsMatrix(t1)) {
    // With row vectors, the matrix in slot 0 is the transform applied first.
    NiD3DXMath::Multiply(g_afMR, g_afM[0], g_afM[1]);
    return SendMatrix(program, entry, invert, transpose);
  }
  if (IsMatrix(t0) && IsScalar(t1)) {
    for (int i = 0; i < 16; ++i) g_afMR[i] = g_afM[0][i] * g_afV[1][0];
    return SendMatrix(program, entry, invert, transpose);
  }
  if (IsMatrix(t0) && IsVector(t1)) {
    // The vector is multiplied as a row vector here too, so matrix-vector and vector-matrix
    // entries give the same result.
    NiD3DXMath::Vec4Transform(g_afR, g_afV[1], g_afM[0]);
    return SendVector(program, entry);
  }
  if (IsVector(t0) && IsMatrix(t1)) {
    NiD3DXMath::Vec4Transform(g_afR, g_afV[0], g_afM[1]);
    return SendVector(program, entry);
  }
  if (IsVector(t0) && IsScalar(t1)) {
    for (int i = 0; i < 4; ++i) g_afR[i] = g_afV[0][i] * g_afV[1][0];
    return SendVector(program, entry);
  }
  if (IsVector(t0) && IsVector(t1)) {
    // This is a componentwise product, not a dot product.
    for (int i = 0; i < 4; ++i) g_afR[i] = g_afV[0][i] * g_afV[1][i];
    return SendVector(program, entry);
  }
  // A scalar is accepted only as the second operand; a scalar in slot 0 matches no branch and ends
  // here.
  return FAILED;
}

uint32_t NiD3DShaderConstantMap::DivideOperands(NiD3DShaderProgram* program, Entry* entry,
                                                uint32_t t0, uint32_t t1, bool invert,
                                                bool transpose) {
  if (IsMatrix(t0) && IsScalar(t1)) {
    // One division serves all sixteen elements: a divisor of 4 gives 0.25, and an element of 2
    // becomes 0.5. A zero divisor yields infinities or NaNs, not an error code.
    const float reciprocal = 1.0f / g_afV[1][0];
    for (int i = 0; i < 16; ++i) g_afMR[i] = g_afM[0][i] * reciprocal;
    return SendMatrix(program, entry, invert, transpose);
  }
  if (IsVector(t0) && IsScalar(t1)) {
    for (int i = 0; i < 4; ++i) g_afR[i] = g_afV[0][i] / g_afV[1][0];
    return SendVector(program, entry);
  }
  if (IsVector(t0) && IsVector(t1)) {
    for (int i = 0; i < 4; ++i) g_afR[i] = g_afV[0][i] / g_afV[1][i];
    return SendVector(program, entry);
  }
  return FAILED;
}
