#pragma once
// Model records (.MXD) and their sockets: the attachment points that props,
// weapons, effects and other models are placed at.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/quaternion.h"
#include "app/core/vector.h"

class CDataStream;
class RwClumpModel;
struct AM_Hierarchy;

// Offset rotations are kept w, x, y, z as the files store them.
struct AM_Quat {
  float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};

struct AM_JointInfo {};

class AM_Socket : public AM_JointInfo {
 public:
  AM_Socket() = default;
  AM_Socket(HashID key, int32_t joint) : nameKey(key), jointIndex(joint) {}
  virtual ~AM_Socket() = default;
  virtual const CVector& GetOffsetPosition() const;
  virtual const AM_Quat& GetOffsetRotation() const;
  // Degrees.
  virtual void SetOffsetAngles(float, float, float) {}
  virtual void GetOffsetAngles(float* x, float* y, float* z) const;

  HashID nameKey = 0;
  int32_t jointIndex = 0;
};

class AM_SocketOffSet : public AM_Socket {
 public:
  const CVector& GetOffsetPosition() const override { return offsetPosition; }
  const AM_Quat& GetOffsetRotation() const override { return offsetRotation; }
  void SetOffsetAngles(float x, float y, float z) override;
  void GetOffsetAngles(float* x, float* y, float* z) const override;
  // One record, in the layout of that file version; false on a short read.
  virtual bool Read(CDataStream* stream, float version);

  CVector offsetPosition;
  AM_Quat offsetRotation;
};

constexpr float kModelFileVersion = 1.06f;
constexpr uint32_t kMaxModelSocketOffsets = 32;
constexpr uint32_t kSocketOffsetRecordSize = 96;
constexpr uint32_t kModelHeaderSize = 80;

struct AM_Model {
  uint32_t refCount = 0;
  uint32_t stateFlags = 0;
  RwClumpModel* renderObject = nullptr;
  uint32_t headerValue = 0;
  AM_Hierarchy* hierarchy = nullptr;
  HashID nameKey = 0;
  HashID hierarchyKey = 0;
  char name[64] = {};
  char secondName[64] = {};
  uint32_t socketOffsetCount = 0;
  AM_SocketOffSet* socketOffsets = nullptr;
  uint32_t jointTranslationCount = 0;
  CVector* jointTranslations = nullptr;
  float trailingValue = 0.0f;

  AM_Model() = default;
  AM_Model(const AM_Model&) = delete;
  AM_Model& operator=(const AM_Model&) = delete;
  ~AM_Model() { FreeTables(); }

  // 0; 29 without a stream; 10 for another version (the stream is closed);
  // 31 for more than 32 socket offsets or more than 64 joint translations.
  // Fields a short stream cannot supply stay cleared.
  int Load(const char* resourceName, CDataStream* stream, char* hierarchyNameOut);
  void Reset();
  void Release();
  void FreeTables();
};

// Sockets 0..n-1 are the model's own offsets, n.. the hierarchy's joints.
AM_Socket* GetModelSocket(const AM_Model* model, int32_t index);
AM_Socket* FindModelSocket(const AM_Model* model, HashID key, int32_t* indexOut);
// The stream when exactly `n` bytes arrived, else null.
CDataStream* ReadExact(CDataStream* stream, void* buffer, uint32_t n);
