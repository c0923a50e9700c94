/*
 * Reads a model's binary data into a record and answers socket lookups on it. Load checks the
 * version, then takes the header, the socket offsets and the joint translations strictly in stream
 * order, since each part starts where the last read stopped. It stores the hierarchy's key but
 * leaves the hierarchy pointer alone; while that is null, lookups see just the model's own
 * sockets. Once it is bound, one index range covers the model's sockets first and the hierarchy's
 * joints after them.
 */
#include "anim/am_model.h"

#include <cstring>
#include <new>

#include "anim/am_hierarchy.h"
#include "app/core/byte_cursor.h"
#include "app/core/file_buffer.h"
#include "platform/log.h"

namespace {
const CVector kZeroVector;
const AM_Quat kIdentityQuat;
constexpr float kDegToRad = 3.1415927f * 0.0055555557f;

// Fixed-field names are copied whole and always end in a NUL.
void CopyName(char* to, size_t size, const char* from) {
  if (!from) from = "";
  // Clearing the whole field first leaves no old bytes behind a shorter name; copying at most size
  // - 1 keeps the last byte NUL.
  std::memset(to, 0, size);
  std::memcpy(to, from, strnlen(from, size - 1));
}

// Stored w, x, y, z; the maths library's quaternions are x, y, z, w.
CQuaternion ToMaths(const AM_Quat& q) { return CQuaternion(q.x, q.y, q.z, q.w); }
AM_Quat FromMaths(const CQuaternion& q) { return AM_Quat{q.w, q.x, q.y, q.z}; }
}  // namespace

const CVector& AM_Socket::GetOffsetPosition() const { return kZeroVector; }
const AM_Quat& AM_Socket::GetOffsetRotation() const { return kIdentityQuat; }
void AM_Socket::GetOffsetAngles(float* x, float* y, float* z) const {
  if (x) *x = 0.0f;
  if (y) *y = 0.0f;
  if (z) *z = 0.0f;
}

void AM_SocketOffSet::SetOffsetAngles(float x, float y, float z) {
  offsetRotation =
      FromMaths(QuaternionFromEulerAngles(CVector(x * kDegToRad, y * kDegToRad, z * kDegToRad)));
}

void AM_SocketOffSet::GetOffsetAngles(float* x, float* y, float* z) const {
  CVector e = QuaternionToEulerAngles(ToMaths(offsetRotation));
  float* outs[3] = {x, y, z};
  const float in[3] = {e.x, e.y, e.z};
  for (int i = 0; i < 3; ++i) {
    float a = in[i];
    // Negative angles are moved up a full turn, so -90 degrees comes back as 270. Angles set
    // through SetOffsetAngles may therefore read back as different numbers.
    if (a < 0.0f) a += 6.2831855f;
    if (outs[i]) *outs[i] = a * 180.0f / 3.1415927f;
  }
}

bool AM_SocketOffSet::Read(CDataStream* stream, float version) {
  float pos[3];
  if (!ReadExact(stream, pos, sizeof pos)) return false;
  offsetPosition = CVector(pos[0], pos[1], pos[2]);
  // From 1.02 on the rotation is a quaternion, w first; older data holds three angles in degrees,
  // four bytes shorter, so a wrong branch would misplace every later field.
  if (version >= 1.02f) {
    float q[4];
    if (!ReadExact(stream, q, sizeof q)) return false;
    offsetRotation = AM_Quat{q[0], q[1], q[2], q[3]};
  } else {
    float e[3];
    if (!ReadExact(stream, e, sizeof e)) return false;
    SetOffsetAngles(e[0], e[1], e[2]);
  }
  if (version > 1.0f) {
    uint8_t skip[32];
    if (!ReadExact(stream, skip, sizeof skip)) return false;
  }
  // One byte more than the stored 32, so a name filling its field still ends in a NUL before it is
  // hashed.
  char name[33] = {};
  if (!ReadExact(stream, &jointIndex, 4) || !ReadExact(stream, name, 32)) return false;
  nameKey = ComputeNameHash(name);
  return true;
}

// The returned stream serves only as a success mark: null means fewer than n bytes came.
CDataStream* ReadExact(CDataStream* stream, void* buffer, uint32_t n) {
  return ReadFileOrMemory(stream, buffer, n) == n ? stream : nullptr;
}

// Leaves the counts as they are; Reset zeroes them afterwards, as the lookups trust a count
// without testing its table.
void AM_Model::FreeTables() {
  delete[] socketOffsets;
  socketOffsets = nullptr;
  delete[] jointTranslations;
  jointTranslations = nullptr;
}

void AM_Model::Reset() {
  FreeTables();
  refCount = stateFlags = headerValue = 0;
  // These two pointers are only dropped, not released, so any reference held through them must be
  // given up before Reset.
  renderObject = nullptr;
  hierarchy = nullptr;
  nameKey = hierarchyKey = 0;
  name[0] = secondName[0] = '\0';
  socketOffsetCount = jointTranslationCount = 0;
  trailingValue = 0.0f;
}

void AM_Model::Release() { Reset(); }

// Expects a record without tables, since new ones overwrite the pointers. The name comes from the
// caller but its key from the data, so the two need not agree.
int AM_Model::Load(const char* resourceName, CDataStream* stream, char* hierarchyNameOut) {
  if (!stream) return 29;
  float version = 0.0f;
  const bool noData = !stream->IsFile() && !stream->data;
  if (noData || !ReadExact(stream, &version, 4) || version != kModelFileVersion) {
    plat::Log("AM_Model::Load: %s is not a model file of version 1.06; refused",
              resourceName ? resourceName : "(unnamed)");
    // Of the refusals here, this one alone closes the stream; after code 31 or 6 it is still open.
    CDataStream::Close(stream);
    return 10;
  }
  uint8_t header[kModelHeaderSize] = {};
  ReadFileOrMemory(stream, header, kModelHeaderSize);
  ByteCursor h(header, kModelHeaderSize);
  nameKey = h.U32();
  headerValue = h.U32();
  h.Skip(64);
  hierarchyKey = h.U32();
  const uint32_t count = h.U32();
  if (hierarchyNameOut) CopyName(hierarchyNameOut, 64, reinterpret_cast<const char*>(header + 8));
  CopyName(name, sizeof name, resourceName);
  // Must come before the read below, whose work buffer has room for just the maximum number of
  // records.
  if (count > kMaxModelSocketOffsets) {
    plat::Log("AM_Model::Load: %s has %u socket offsets, more than 32; refused", name, count);
    Reset();
    return 31;
  }
  if (count != 0) {
    socketOffsets = new (std::nothrow) AM_SocketOffSet[count];
    if (!socketOffsets) return 6;
    socketOffsetCount = count;
    uint8_t work[kMaxModelSocketOffsets * kSocketOffsetRecordSize] = {};
    ReadFileOrMemory(stream, work, count * kSocketOffsetRecordSize);
    for (uint32_t i = 0; i < count; ++i) {
      ByteCursor r(work + i * kSocketOffsetRecordSize, kSocketOffsetRecordSize);
      AM_SocketOffSet& s = socketOffsets[i];
      const float x = r.F32(), y = r.F32(), z = r.F32();
      s.offsetPosition = CVector(x, y, z);
      const float qw = r.F32(), qx = r.F32(), qy = r.F32(), qz = r.F32();
      s.offsetRotation = AM_Quat{qw, qx, qy, qz};
      r.Skip(32);
      s.jointIndex = r.I32();
      char sockName[33] = {};
      r.Bytes(sockName, 32);
      s.nameKey = ComputeNameHash(sockName);
    }
  }
  uint32_t translations = 0;
  ReadFileOrMemory(stream, &translations, 4);
  // With no translations the trailing value is not read either and keeps what the record held.
  if (translations == 0) return 0;
  if (translations > 64) {
    plat::Log("AM_Model::Load: %s has %u joint translations, more than 64; refused", name,
              translations);
    Reset();
    return 31;
  }
  jointTranslations = new (std::nothrow) CVector[translations]();
  if (!jointTranslations) return 6;
  jointTranslationCount = translations;
  // Read straight into the array, which relies on a vector being three packed floats, 12 bytes.
  ReadFileOrMemory(stream, jointTranslations, translations * 12);
  float trailing = 0.0f;
  if (ReadExact(stream, &trailing, 4)) trailingValue = trailing;
  return 0;
}

AM_Socket* GetModelSocket(const AM_Model* model, int32_t index) {
  if (!model || index < 0) return nullptr;
  const uint32_t i = static_cast<uint32_t>(index);
  if (i < model->socketOffsetCount) return &model->socketOffsets[i];
  const AM_Hierarchy* h = model->hierarchy;
  // The subtraction cannot wrap, as smaller indices returned above. With 3 socket offsets, index 5
  // is joint 2.
  if (h && h->jointSockets && i - model->socketOffsetCount < h->jointCount)
    return &h->jointSockets[i - model->socketOffsetCount];
  return nullptr;
}

// The model's own sockets win over joints of the same key, and the first match wins within each
// table. The index given out is the one GetModelSocket takes; on failure it is left untouched.
AM_Socket* FindModelSocket(const AM_Model* model, HashID key, int32_t* indexOut) {
  if (!model) return nullptr;
  for (uint32_t i = 0; i < model->socketOffsetCount; ++i) {
    if (model->socketOffsets[i].nameKey == key) {
      if (indexOut) *indexOut = static_cast<int32_t>(i);
      return &model->socketOffsets[i];
    }
  }
  const AM_Hierarchy* h = model->hierarchy;
  // A hierarchy read without its joint names has no joint sockets.
  if (!h || !h->jointSockets) return nullptr;
  for (uint32_t i = 0; i < h->jointCount; ++i) {
    if (h->jointSockets[i].nameKey == key) {
      if (indexOut) *indexOut = static_cast<int32_t>(model->socketOffsetCount + i);
      return &h->jointSockets[i];
    }
  }
  return nullptr;
}
