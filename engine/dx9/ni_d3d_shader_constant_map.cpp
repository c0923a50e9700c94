/*
 * Fills a shader program's constant registers from a list of entries, once per call to
 * SetShaderConstants, handing each entry to the evaluator for its kind. The constant, global and
 * attribute evaluators turn a value into a register image padded to four components per row and
 * pass it to the program, while arrays go through PackArrayRows and SetArrayConstant. The
 * single-value images are file-wide buffers shared by all maps, so evaluation is confined to one
 * thread and an image must reach the program before the next is built. The matrix helpers at the
 * top use the row-vector convention. Evaluators report result codes, which the main loop turns
 * into diagnostics without stopping.
 */
#include "engine/dx9/ni_d3d_shader_constant_map.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_texture.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texture_transform.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_transform.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/dx9/ni_d3d_shader_library.h"
#include "engine/dx9/ni_d3d_shader_program.h"
#include "engine/dx9/ni_d3d_texture_effect_coords.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/log.h"

using Entry = NiD3DShaderConstantMapEntry;

const float NiD3DShaderConstantMap::ms_afTaylorSin[4] = {1.0f, -0.16161616f, 0.0083333f,
                                                         -0.00019841f};
const float NiD3DShaderConstantMap::ms_afTaylorCos[4] = {-0.5f, -0.041666664f, -0.0013888889f,
                                                         0.000024801588f};

// ---- Matrix arithmetic ---------------------------------------------------

void NiD3DXMath::Multiply(float out[16], const float a[16], const float b[16]) {
  // The product is built in a local array, so out may be the same matrix as a or b. With row
  // vectors, the result applies a first and b second.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] +
                     a[i * 4 + 3] * b[12 + j];
  std::memcpy(out, r, sizeof r);
}

// Inverts by cofactors: inv receives the adjugate, which is then divided by the determinant. It
// returns false and leaves out untouched when the determinant is zero or not finite, so callers
// must check the result before using out.
bool NiD3DXMath::Inverse(float out[16], const float in[16]) {
  double m[16], inv[16];
  // Working on a double copy limits the rounding error in the long products and lets out and in be
  // the same array.
  for (int i = 0; i < 16; ++i) m[i] = in[i];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands the determinant along the first row, reusing the cofactors already in the first column
  // of inv. For a scale of 2 on x, y and z with w 1, inv[0] is 2*2*1 = 4 and det is 2*4 = 8, so
  // out[0] becomes 4/8 = 0.5.
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0.0 || !std::isfinite(det)) return false;
  for (int i = 0; i < 16; ++i) out[i] = float(inv[i] / det);
  return true;
}

void NiD3DXMath::Transpose(float out[16], const float in[16]) {
  // The local copy makes an in-place transpose possible; writing straight to out would overwrite
  // elements not yet read.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[j * 4 + i] = in[i * 4 + j];
  std::memcpy(out, r, sizeof r);
}

// Multiplies a row vector by the matrix, so translation sits in m[12] to m[14]. The point (1, 2,
// 3, 1) with an identity matrix whose m[12] is 10 gives (11, 2, 3, 1). A w of 0 leaves the
// translation out. As r is local, out may be v.
void NiD3DXMath::Vec4Transform(float out[4], const float v[4], const float m[16]) {
  float r[4];
  for (int j = 0; j < 4; ++j)
    r[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
  std::memcpy(out, r, sizeof r);
}

// ---- Entries ---------------------------------------------------------------

Entry::~NiD3DShaderConstantMapEntry() {
  // Only a block the entry allocated itself is freed; borrowed data stays with its owner. The cast
  // is needed because one const pointer serves both cases.
  if (m_bOwnData) NiMemFree(const_cast<void*>(m_pvDefaultData));
}

// Replaces the entry's value, either with a private copy or by borrowing the caller's pointer.
// Borrowed memory must outlive the entry or its next SetData, and later changes to it are seen at
// the next evaluation. The old owned block is released before the new data is read, so data must
// not point into that block.
void Entry::SetData(uint32_t size, uint32_t stride, const void* data, bool copy) {
  m_uiDataSize = size;
  m_uiDataStride = stride;
  if (copy) {
    if (m_bOwnData) NiMemFree(const_cast<void*>(m_pvDefaultData));
    void* block = size ? NiMemAlloc(size) : nullptr;
    if (block && data) std::memcpy(block, data, size);
    m_pvDefaultData = block;
    // A size of 0 gives a null block, and ownership follows the block so that the flag is set only
    // when there is something to free.
    m_bOwnData = block != nullptr;
  } else {
    if (m_bOwnData) NiMemFree(const_cast<void*>(m_pvDefaultData));
    m_pvDefaultData = data;
    m_bOwnData = false;
  }
}

// ---- The map ---------------------------------------------------------------

namespace {

// Register images shared by every map; the program copies them at once.
int32_t g_iBoolImage;
int32_t g_aiIntImage[4];
float g_afFloatImage[4];
// Four rows of four floats. A 3x3 matrix fills the first three components of the first three rows,
// and the rest is cleared to 0.
float g_afMatrixImage[16];

}  // namespace

NiD3DShaderConstantMap::NiD3DShaderConstantMap(NiDX9Renderer* renderer, uint32_t programKind)
    : NiD3DConstantEntryMap(programKind) {
  SetRenderer(renderer);
}

NiD3DShaderConstantMap::~NiD3DShaderConstantMap() { SetRenderer(nullptr); }

// Takes the device and render state from the same renderer in one step so the three pointers
// always belong together. Null clears them all, which is how the destructor uses it.
void NiD3DShaderConstantMap::SetRenderer(NiDX9Renderer* renderer) {
  m_pkRenderer = renderer;
  m_pkDevice = renderer ? renderer->GetD3DDevice() : nullptr;
  m_pkRenderState = renderer ? renderer->GetRenderState() : nullptr;
}

// The first thread ever to call this becomes the owner for the rest of the run, for every map, so
// the first evaluation has to come from the rendering thread. Calls from other threads get false,
// and only the first refusal is logged to keep the log from filling up each frame.
bool NiD3DShaderConstantMap::OnEvaluationThread() {
  static std::thread::id s_owner = std::this_thread::get_id();
  if (std::this_thread::get_id() == s_owner) return true;
  static bool s_logged = false;
  if (!s_logged) {
    s_logged = true;
    plat::Log("shader constants: evaluation refused off the rendering thread");
  }
  return false;
}

// Derives the value type from the byte size, so callers need not state it: 12 bytes give type 6,
// and 32, 48 and 64 bytes all give the matrix type 9. Other sizes, such as 4, add no type here.
uint32_t NiD3DShaderConstantMap::AddConstantEntry(const char* key, uint32_t flags, uint32_t extra,
                                                  uint32_t reg, uint32_t registerCount,
                                                  const char* variable, uint32_t dataSize,
                                                  uint32_t dataStride, const void* data,
                                                  bool copyData) {
  // The type code is ORed into this value rather than assigned, so type bits already present would
  // merge with it: 5 combined with 6 reads as 7.
  uint32_t stored = KindFlags(flags, Entry::SCM_CONSTANT);
  switch (dataSize) {
    case 8:
      stored |= 5;
      break;
    case 12:
      stored |= 6;
      break;
    case 16:
      stored |= 7;
      break;
    case 36:
      stored |= 8;
      break;
    case 32:
    case 48:
    case 64:
      stored |= 9;
      break;
    default:
      break;
  }
  Entry* e = MakeEntry(key, stored, extra, reg, registerCount, variable);
  // Keeps a counted reference while the entry is filled and stored, so that it is released on
  // return if Store takes no reference of its own.
  NiD3DShaderConstantMapEntryPtr hold = e;
  e->SetData(dataSize, dataStride, data, copyData);
  return Store(e, SUCCESS, reg);
}

// Resolves the entry's key to a predefined id and works out how many registers it covers. The
// lookups come before any write, so an entry with an unknown key or an id of 0 is left unchanged.
uint32_t NiD3DShaderConstantMap::SetupPredefinedEntry(Entry* entry) {
  if (!entry || !entry->m_kKey.Exists()) return INVALID_MAPPING;
  uint32_t id = 0, count = 4;
  if (!NiShaderConstantNames::LookUpPredefinedMapping(entry->m_kKey.c_str(), id, count))
    return INVALID_MAPPING;
  if (id == 0) return INVALID_MAPPING;
  entry->SetAttributeType(GetPredefinedMappingType(id, count));
  // The bone count is in the upper 16 bits of the extra value. An extra of 0x00140000 means 20
  // bones, giving 60 registers for ids 33 and 35 at three per bone, or 80 for ids 34 and 36 at
  // four per bone. Ids outside the ranges below keep the register count the entry already has.
  const uint32_t bones = entry->m_uiExtra >> 16;
  if ((id >= 1 && id <= 24) || (id >= 37 && id <= 68))
    entry->m_uiRegisterCount = count;
  else if (id >= 25 && id <= 32)
    entry->m_uiRegisterCount = 4;
  else if (id == 33 || id == 35)
    entry->m_uiRegisterCount = 3 * bones;
  else if (id == 34 || id == 36)
    entry->m_uiRegisterCount = 4 * bones;
  entry->m_uiInternal = id;
  // These two ids take their value from static tables, which live as long as the program runs, so
  // the entry borrows them instead of copying.
  if (id == 80 || id == 81)
    entry->SetData(16, 16, id == 80 ? ms_afTaylorSin : ms_afTaylorCos, false);
  return SUCCESS;
}

uint32_t NiD3DShaderConstantMap::SetupObjectEntry(Entry* entry) {
  uint32_t id = 0;
  if (!entry || !entry->m_kKey.Exists() ||
      !NiShaderConstantNames::LookUpObjectMapping(entry->m_kKey.c_str(), id))
    return INVALID_MAPPING;
  const NiShaderConstantNames::ObjectMappingSize size =
      NiShaderConstantNames::GetObjectMappingSize(id);
  // The type is written before the id is checked, so an entry refused for an id of 0 has a changed
  // type but keeps its old id and register count.
  entry->SetAttributeType(size.valueType);
  if (id == 0) return INVALID_MAPPING;
  entry->m_uiInternal = id;
  entry->m_uiRegisterCount = size.registers;
  return SUCCESS;
}

// Evaluates the entries in list order for one draw. A failing entry is reported and the loop goes
// on, so the other constants still reach the program; the call then returns FAILED as a whole.
uint32_t NiD3DShaderConstantMap::SetShaderConstants(NiD3DShaderProgram* program,
                                                    const DrawArgs& args, bool global) {
  m_pkLastProgram = program;
  if (!OnEvaluationThread()) return FAILED;
  // The cache is optional: if the geometry carries none, attribute entries look up their extra
  // data by key on each call.
  NiSCMExtraData* cache = nullptr;
  if (const char* name = NiD3DTextureEffectCoords::SCMDataName())
    cache = NiDynamicCast<NiSCMExtraData>(FindExtraData(args.geometry, name));
  bool failed = false;
  for (uint32_t i = 0; i < m_kEntries.size(); ++i) {
    Entry* e = m_kEntries[i];
    if (!e) continue;
    // An entry with neither a register nor a variable name has no destination, so it is skipped
    // without counting as a failure.
    if (e->m_uiRegister == Entry::NOT_BOUND && !e->m_kVariableName.Exists()) continue;
    uint32_t result;
    switch (e->GetKind()) {
      case Entry::SCM_DEFINED:
        result = EvaluatePredefinedEntry(program, e, args);
        break;
      case Entry::SCM_CONSTANT:
        result = EvaluateConstantEntry(program, e);
        break;
      case Entry::SCM_ATTRIBUTE:
        result = EvaluateAttributeEntry(program, e, args, global, cache);
        break;
      case Entry::SCM_GLOBAL:
        result = EvaluateGlobalEntry(program, e);
        break;
      case Entry::SCM_OPERATOR:
        result = OperatorConstant(program, e, args);
        break;
      case Entry::SCM_OBJECT:
        result = EvaluateObjectEntry(program, e, args);
        break;
      default:
        result = INVALID_MAPPING;
    }
    // A missing effect is an ordinary state of a scene, not an error, so it neither logs nor makes
    // the call fail.
    if (result == SUCCESS || result == EFFECT_MISSING) continue;
    failed = true;
    const char* key = e->m_kKey.Exists() ? e->m_kKey.c_str() : "";
    switch (result) {
      case ENTRY_NOT_FOUND:
        NiDX9Diagnostic(
            "NiD3DShaderConstantMap::SetShaderConstants - Constant %s has unknown entry 0x%8x\n",
            key, e->m_uiInternal);
        break;
      case INVALID_MAPPING:
        NiDX9Diagnostic(
            "NiD3DShaderConstantMap::SetShaderConstants - Constant %s has invalid mapping "
            "0x%8x\n",
            key, e->m_uiFlags & 0xF0000000u);
        break;
      case PROGRAM_REFUSED:
        NiDX9Diagnostic(
            "NiD3DShaderConstantMap::SetShaderConstants - Constant %s failed to be set\n", key);
        break;
      default:
        NiDX9Diagnostic(
            "NiD3DShaderConstantMap::SetShaderConstants - Constant %s failed to be set with "
            "unknown error\n",
            key);
    }
  }
  return failed ? FAILED : SUCCESS;
}

// Scans the geometry's extra data and compares the text of the names, because the caller has a
// plain string rather than a key object. The first match wins; unnamed and null items are passed
// over.
NiExtraData* NiD3DShaderConstantMap::FindExtraData(const NiGeometry* geometry, const char* name) {
  if (!geometry || !name) return nullptr;
  for (uint32_t i = 0; i < geometry->GetExtraDataSize(); ++i) {
    NiExtraData* e = geometry->GetExtraDataAt(i);
    if (e && e->GetName().Exists() && std::strcmp(e->GetName().c_str(), name) == 0) return e;
  }
  return nullptr;
}

// ---- Constant, global and attribute values ---------------------------------

const void* NiD3DShaderConstantMap::GetDefaultRegisterImage(const Entry* entry) {
  if (!entry || !entry->m_pvDefaultData || entry->m_uiDataStride == 0) return nullptr;
  const uint32_t n = entry->m_uiDataSize / entry->m_uiDataStride;
  const uint32_t type = entry->GetAttributeType();
  const uint8_t* bytes = static_cast<const uint8_t*>(entry->m_pvDefaultData);
  // Never read past the entry's own block (a boolean reads one byte).
  const bool boolean = n == 1 && type == Entry::ATTRIB_BOOL;
  // The copies below take 4 bytes per component whatever the stride is. Size 8 with stride 2 would
  // make 4 components and need 16 bytes, so it is refused.
  if (!boolean && uint64_t(n) * 4 > entry->m_uiDataSize) return nullptr;
  if (n >= 8) {
    std::memset(g_afMatrixImage, 0, sizeof g_afMatrixImage);
    if (n == 8 || n == 12 || n == 16) {
      std::memcpy(g_afMatrixImage, bytes, n * 4);
    } else if (n == 9) {
      const float* m = reinterpret_cast<const float*>(bytes);
      // Nine packed floats are spread over three rows of four: elements 3 to 5 land at positions 4
      // to 6, and position 7 stays 0.
      for (int r = 0; r < 3; ++r) std::memcpy(g_afMatrixImage + r * 4, m + r * 3, 12);
    } else {
      return nullptr;
    }
    return g_afMatrixImage;
  }
  if (n < 1 || n > 4) return nullptr;
  if (boolean) {
    g_iBoolImage = bytes[0];
    return &g_iBoolImage;
  }
  // Values are moved as raw 32-bit words, so the same steps serve integers and floats without
  // converting either.
  uint32_t v[4];
  std::memcpy(v, bytes, n * 4);
  uint32_t out[4];
  switch (n) {
    case 1:
      out[0] = out[1] = out[2] = out[3] = v[0];
      // Short values are repeated to fill the register: a single a becomes (a, a, a, a), and the
      // pair (a, b) becomes (a, b, a, b).
      break;
    case 2:
      out[0] = out[2] = v[0];
      out[1] = out[3] = v[1];
      break;
    case 3: {
      out[0] = v[0];
      out[1] = v[1];
      out[2] = v[2];
      const float one = 1.0f;
      // The fourth component is one in the entry's own number format, since the bits of float 1.0
      // would read as a huge integer.
      if (type == Entry::ATTRIB_UNSIGNED_INT)
        out[3] = 1;
      else
        std::memcpy(&out[3], &one, 4);
      break;
    }
    default:
      std::memcpy(out, v, 16);
  }
  if (type == Entry::ATTRIB_UNSIGNED_INT) {
    std::memcpy(g_aiIntImage, out, 16);
    return g_aiIntImage;
  }
  std::memcpy(g_afFloatImage, out, 16);
  return g_afFloatImage;
}

// Sends the fixed value held by the entry. Arrays take the row-packing path because the image
// buffers hold no more than 16 floats. An unusable block returns FAILED; a null program or a
// rejected set returns PROGRAM_REFUSED.
uint32_t NiD3DShaderConstantMap::EvaluateConstantEntry(NiD3DShaderProgram* program, Entry* entry) {
  if (entry->GetAttributeType() == Entry::ATTRIB_ARRAY)
    return SetArrayConstant(program, entry,
                            PackArrayRows(entry, entry->m_pvDefaultData, entry->m_uiDataSize));
  const void* image = GetDefaultRegisterImage(entry);
  if (!image) return FAILED;
  return program && program->SetShaderConstant(entry, image, 0) ? SUCCESS : PROGRAM_REFUSED;
}

// Sends a value from the entry's data block, read afresh at each call. Unlike the constant path,
// the layout follows the declared type and not size over stride, so the stride matters only for
// arrays.
uint32_t NiD3DShaderConstantMap::EvaluateGlobalEntry(NiD3DShaderProgram* program, Entry* entry) {
  const uint32_t type = entry->GetAttributeType();
  const void* data = entry->m_pvDefaultData;
  // Each type reads this many bytes of the shared block.
  static const uint32_t kNeeds[15] = {0, 1, 0, 4, 4, 8, 12, 16, 36, 64, 16, 0, 0, 0, 0};
  // The range test must come first because the type indexes the table. Types with a need of 0,
  // apart from arrays, have nothing to send and count as success.
  if (type >= 15 || kNeeds[type] == 0) {
    if (type == Entry::ATTRIB_ARRAY)
      return SetArrayConstant(program, entry, PackArrayRows(entry, data, entry->m_uiDataSize));
    return SUCCESS;
  }
  // Checked before any read, so a block shorter than its type needs fails instead of being
  // overrun: a three-component point wants 12 bytes, and a block of 8 is refused.
  if (!data || entry->m_uiDataSize < kNeeds[type]) return FAILED;
  const float* f = static_cast<const float*>(data);
  const void* image = g_afFloatImage;
  switch (type) {
    case Entry::ATTRIB_BOOL:
      g_iBoolImage = *static_cast<const uint8_t*>(data);
      image = &g_iBoolImage;
      break;
    case Entry::ATTRIB_UNSIGNED_INT: {
      int32_t v;
      std::memcpy(&v, data, 4);
      for (int32_t& i : g_aiIntImage) i = v;
      image = g_aiIntImage;
      break;
    }
    case Entry::ATTRIB_FLOAT:
      for (float& x : g_afFloatImage) x = f[0];
      break;
    case Entry::ATTRIB_POINT2:
      g_afFloatImage[0] = g_afFloatImage[2] = f[0];
      g_afFloatImage[1] = g_afFloatImage[3] = f[1];
      break;
    case Entry::ATTRIB_POINT3:
      std::memcpy(g_afFloatImage, f, 12);
      g_afFloatImage[3] = 1.0f;
      break;
    case Entry::ATTRIB_MATRIX3:
      std::memset(g_afMatrixImage, 0, sizeof g_afMatrixImage);
      for (int r = 0; r < 3; ++r) std::memcpy(g_afMatrixImage + r * 4, f + r * 3, 12);
      image = g_afMatrixImage;
      break;
    case Entry::ATTRIB_MATRIX4:
      // A 4x4 matrix already has the register layout, so the program reads it straight from the
      // block without an intermediate copy.
      image = data;
      break;
    default:  // four floats, colour
      std::memcpy(g_afFloatImage, f, 16);
  }
  return program && program->SetShaderConstant(entry, image, 0) ? SUCCESS : PROGRAM_REFUSED;
}

// Converts a piece of extra data to the register image its entry's type asks for. Null means that
// the data is of the wrong class or too short, and the attribute evaluator reports that as an
// invalid mapping.
const void* NiD3DShaderConstantMap::GetAttributeRegisterImage(const Entry* entry,
                                                              const NiExtraData* extra) {
  if (!entry || !extra) return nullptr;
  NiObject* object = const_cast<NiExtraData*>(extra);
  const auto* floats = NiDynamicCast<NiFloatsExtraData>(object);
  const auto* colour = NiDynamicCast<NiColorExtraData>(object);
  // Tests both the class and the length, so each branch that calls it may read n floats from the
  // array afterwards.
  auto need = [floats](uint32_t n) { return floats && floats->GetSize() >= n; };
  switch (entry->GetAttributeType()) {
    case Entry::ATTRIB_BOOL:
      if (const auto* b = NiDynamicCast<NiBooleanExtraData>(object)) {
        g_iBoolImage = b->GetValue() ? 1 : 0;
        return &g_iBoolImage;
      }
      return nullptr;
    case Entry::ATTRIB_UNSIGNED_INT:
      if (const auto* i = NiDynamicCast<NiIntegerExtraData>(object)) {
        for (int32_t& v : g_aiIntImage) v = i->GetValue();
        return g_aiIntImage;
      }
      return nullptr;
    case Entry::ATTRIB_FLOAT:
      if (const auto* f = NiDynamicCast<NiFloatExtraData>(object)) {
        for (float& v : g_afFloatImage) v = f->GetValue();
        return g_afFloatImage;
      }
      return nullptr;
    case Entry::ATTRIB_POINT2:
      if (!need(2)) return nullptr;
      g_afFloatImage[0] = g_afFloatImage[2] = floats->GetArray()[0];
      g_afFloatImage[1] = g_afFloatImage[3] = floats->GetArray()[1];
      return g_afFloatImage;
    case Entry::ATTRIB_POINT3:
      if (!need(3)) return nullptr;
      std::memcpy(g_afFloatImage, floats->GetArray(), 12);
      g_afFloatImage[3] = 1.0f;
      return g_afFloatImage;
    case Entry::ATTRIB_POINT4:
      // Four components may come from a float array or from a colour. Both tests demand the exact
      // class, so derived classes are refused here, while the colour case further down accepts
      // them. A float array with fewer than 4 values falls through and ends in null.
      if (NiIsExactKindOf(&NiFloatsExtraData::ms_RTTI, extra) && need(4)) {
        std::memcpy(g_afFloatImage, floats->GetArray(), 16);
        return g_afFloatImage;
      }
      if (NiIsExactKindOf(&NiColorExtraData::ms_RTTI, extra)) {
        std::memcpy(g_afFloatImage, colour->GetValue(), 16);
        return g_afFloatImage;
      }
      return nullptr;
    case Entry::ATTRIB_MATRIX3:
      if (!need(9)) return nullptr;
      std::memset(g_afMatrixImage, 0, sizeof g_afMatrixImage);
      for (int r = 0; r < 3; ++r)
        std::memcpy(g_afMatrixImage + r * 4, floats->GetArray() + r * 3, 12);
      return g_afMatrixImage;
    case Entry::ATTRIB_MATRIX4:
      if (!need(16)) return nullptr;
      std::memcpy(g_afMatrixImage, floats->GetArray(), 64);
      return g_afMatrixImage;
    case Entry::ATTRIB_COLOR:
      if (!colour) return nullptr;
      std::memcpy(g_afFloatImage, colour->GetValue(), 16);
      return g_afFloatImage;
    default:
      return nullptr;
  }
}

// Looks for the value on the geometry first and falls back to the entry's default block. Extra
// data that exists but does not fit the type is an error and does not fall back, so a mistake in
// the data is not hidden by the default.
uint32_t NiD3DShaderConstantMap::EvaluateAttributeEntry(NiD3DShaderProgram* program, Entry* entry,
                                                        const DrawArgs& args, bool global,
                                                        NiSCMExtraData* cache) {
  if (!args.geometry) return FAILED;
  NiExtraData* extra = nullptr;
  if (cache) {
    extra = cache->GetNextEntry(entry->m_uiRegister, args.pass, GetProgramKind(), global);
    // The cached item is used only if its name matches this entry's key. On a mismatch the
    // geometry is searched by key, and whatever is found is added to the cache under the same
    // register, pass and program kind.
    if (!extra || extra->GetName() != entry->m_kKey) {
      extra = args.geometry->GetExtraData(entry->m_kKey);
      if (extra) cache->AddEntry(entry->m_uiRegister, args.pass, GetProgramKind(), extra, global);
    }
  } else {
    extra = args.geometry->GetExtraData(entry->m_kKey);
  }
  const uint32_t type = entry->GetAttributeType();
  // Arrays leave before the single-value images are built; GetArrayData handles a null extra by
  // using the default block.
  if (type == Entry::ATTRIB_ARRAY)
    return SetArrayConstant(program, entry, GetArrayData(entry, extra));
  const void* image;
  if (extra) {
    image = GetAttributeRegisterImage(entry, extra);
    if (!image) return INVALID_MAPPING;
  } else {
    image = GetDefaultRegisterImage(entry);
    if (!image) return ENTRY_NOT_FOUND;
  }
  uint32_t count;
  switch (type) {
    case Entry::ATTRIB_MATRIX4:
      count = 4;
      break;
    case Entry::ATTRIB_MATRIX3:
      count = 3;
      break;
    case Entry::ATTRIB_BOOL:
    case Entry::ATTRIB_UNSIGNED_INT:
    case Entry::ATTRIB_FLOAT:
    case Entry::ATTRIB_POINT2:
    case Entry::ATTRIB_POINT3:
    case Entry::ATTRIB_POINT4:
    case Entry::ATTRIB_COLOR:
      count = 0;
      break;
    // Reached only with a default image, because GetAttributeRegisterImage returns null for types
    // without a case above. Nothing is sent for them.
    default:
      return SUCCESS;
  }
  return program && program->SetShaderConstant(entry, image, count) ? SUCCESS : PROGRAM_REFUSED;
}

// Splits an element's byte stride into rows: 36 bytes are 3 rows of 3 floats, 48 bytes are 3 rows
// of 4. For an unlisted stride or a null entry it returns false with both outputs set to 1.
bool NiD3DShaderConstantMap::GetArrayLayout(const Entry* entry, uint32_t& floatsPerRow,
                                            uint32_t& rowsPerElement) {
  floatsPerRow = rowsPerElement = 1;
  switch (entry ? entry->m_uiDataStride : 0) {
    case 4:
      return true;
    case 8:
      floatsPerRow = 2;
      return true;
    case 12:
      floatsPerRow = 3;
      return true;
    case 16:
      floatsPerRow = 4;
      return true;
    case 32:
      floatsPerRow = 4;
      rowsPerElement = 2;
      return true;
    case 36:
      floatsPerRow = 3;
      rowsPerElement = 3;
      return true;
    case 48:
      floatsPerRow = 4;
      rowsPerElement = 3;
      return true;
    case 64:
      floatsPerRow = 4;
      rowsPerElement = 4;
      return true;
    default:
      return false;
  }
}

// Gives array data in rows of four floats. The result is either the source itself or this map's
// scratch buffer, so it stays valid only while the source lives and until the next packing call.
const void* NiD3DShaderConstantMap::PackArrayRows(const Entry* entry, const void* source,
                                                  uint32_t sourceBytes) {
  if (!entry || !source || entry->m_uiDataStride == 0) return nullptr;
  uint32_t perRow, rowsPer;
  GetArrayLayout(entry, perRow, rowsPer);
  // Two elements with stride 36 take 72 bytes: 2*3 = 6 rows of 3 floats, and 6*3*4 = 72 passes the
  // check. The scratch then holds 6*4 = 24 floats. The 64-bit types keep these products from
  // wrapping.
  const uint64_t elements = entry->m_uiDataSize / entry->m_uiDataStride;
  const uint64_t rows = elements * rowsPer;
  // Never read past what the source holds, nor past the 16-bit scratch.
  if (rows * perRow * 4 > sourceBytes || rows * perRow * 4 > entry->m_uiDataSize) return nullptr;
  if (perRow == 4) return source;
  // The limit counts floats and applies only to rows that need padding; 16383 rows are the most
  // that pass.
  if (rows * 4 > 0xFFFF) return nullptr;
  // Clearing first makes resize write 0 to every float, so the padding holds no values from an
  // earlier array.
  m_kScratch.clear();
  m_kScratch.resize(size_t(rows) * 4, 0.0f);
  const uint8_t* from = static_cast<const uint8_t*>(source);
  for (uint64_t r = 0; r < rows; ++r) {
    std::memcpy(&m_kScratch[size_t(r) * 4], from, perRow * 4);
    from += perRow * 4;
  }
  return m_kScratch.data();
}

// Picks the source for an array: the entry's default when there is no extra data, otherwise an
// exact float or integer array. Integer values are passed on as raw bits, not converted to float.
// Any other class gives null, which SetArrayConstant turns into FAILED.
const void* NiD3DShaderConstantMap::GetArrayData(const Entry* entry, const NiExtraData* extra) {
  if (!extra) return PackArrayRows(entry, entry->m_pvDefaultData, entry->m_uiDataSize);
  if (NiIsExactKindOf(&NiFloatsExtraData::ms_RTTI, extra)) {
    const auto* f = static_cast<const NiFloatsExtraData*>(extra);
    return PackArrayRows(entry, f->GetArray(), f->GetSize() * 4);
  }
  if (NiIsExactKindOf(&NiIntegersExtraData::ms_RTTI, extra)) {
    const auto* i = static_cast<const NiIntegersExtraData*>(extra);
    return PackArrayRows(entry, i->GetArray(), i->GetSize() * 4);
  }
  return nullptr;
}

uint32_t NiD3DShaderConstantMap::SetArrayConstant(NiD3DShaderProgram* program, Entry* entry,
                                                  const void* data) {
  // Null data is how the packing steps signal a failure, and the stride test protects the division
  // below.
  if (!data || entry->m_uiDataStride == 0) return FAILED;
  uint32_t perRow, rowsPer;
  GetArrayLayout(entry, perRow, rowsPer);
  // The program is given elements and rows per element separately: size 72 with stride 36 is
  // passed as 2 elements of 3 rows.
  const uint32_t elements = entry->m_uiDataSize / entry->m_uiDataStride;
  return program && program->SetShaderConstantArray(entry, data, elements, rowsPer, nullptr)
             ? SUCCESS
             : PROGRAM_REFUSED;
}
