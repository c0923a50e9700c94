#pragma once
// What the effect library and the constant maps stand on: the Direct3D
// shader library base, the library's message formatter, owned-string and
// raw stream helpers, a matrix copy, and the per-geometry cache of the
// extra data that attribute constants read.
#include <cstdint>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_shader_factory.h"

#include <cstddef>

class NiBinaryStream;

// The effect library's file-name routines.
namespace NiPath {
// Drive ("C:"), directory (with its trailing separator), file name and
// extension (with its dot) into buffers of 3, 260, 260 and 256 characters;
// any output may be null. Both separators count.
bool SplitPath(const char* path, char* drive, char* directory, char* fileName, char* extension);
// The extension with its dot, cut to fit.
bool GetExtension(const char* path, char* out, size_t outSize);
// The file name without directory and extension; false when it and its
// terminator do not fit.
bool GetBaseName(const char* path, char* out, size_t outSize);
}  // namespace NiPath
class NiDX9Renderer;

class NiD3DShaderLibrary : public NiShaderLibrary {
 public:
  explicit NiD3DShaderLibrary(const char* name);
  ~NiD3DShaderLibrary() override;
  NiShader* GetShader(NiRenderer*, const char*, uint32_t) override { return nullptr; }
  bool ReleaseShader(NiShader*) override { return false; }
  bool ReleaseShader(const char*, uint32_t) override { return false; }
  virtual void SetRenderer(NiDX9Renderer* renderer) { m_pkD3DRenderer = renderer; }
  NiDX9Renderer* GetRenderer() const { return m_pkD3DRenderer; }

 protected:
  NiDX9Renderer* m_pkD3DRenderer = nullptr;
  void* m_pvReserved = nullptr;
};

// The effect library's notes: formatted into a 1,024-character buffer while
// the switch is on (the default) and shown nowhere.
void NiD3DXEffectMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same note for a format (which must outlive it) with three %s words,
// formatted when the last message is next read.
void NiD3DXEffectMessageLater(const char* format, const char* first, const char* second,
                              const char* third);
void NiD3DXEffectSetMessages(bool on);
const char* NiD3DXEffectGetLastMessage();

// Null or empty text frees the held string (0); text that fits the held
// buffer (length + 1 below the capacity) is copied in (the old capacity);
// otherwise a new buffer of exactly length + 1 replaces it (that size).
uint32_t SetString(char*& holder, uint32_t capacity, const char* text);

// One unswapped transfer of count bytes; the stream's position counts it.
uint32_t NiStreamReadRaw(NiBinaryStream& stream, void* buffer, uint32_t count);
uint32_t NiStreamWriteRaw(NiBinaryStream& stream, const void* buffer, uint32_t count);

void CopyMatrix4(const float* source, float* destination);

// Three rows of {key, extra data} pairs, filled in evaluation order: a row
// per program kind (0 vertex, 1 pixel, 2 spare). The key is the register
// with the pass (255 for a shader-wide map) in the high half.
class NiSCMExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  static constexpr uint32_t ROW_COUNT = 3;
  NiSCMExtraData(const NiFixedString& name, uint32_t vertexCapacity, uint32_t pixelCapacity,
                 uint32_t spareCapacity);
  ~NiSCMExtraData() override;

  bool IsStreamable() const override { return false; }
  bool IsCloneable() const override { return false; }

  static uint32_t MakeKey(uint32_t reg, uint32_t pass, bool global) {
    return reg | ((global ? 255u : pass) << 16);
  }
  // Stores the pair at the row's cursor and advances it (at the end that
  // appends); a full row or a bad row is left as it is.
  void AddEntry(uint32_t reg, uint32_t pass, uint32_t row, NiExtraData* extra, bool global);
  // The pair at the cursor when its key matches, advancing the cursor.
  NiExtraData* GetNextEntry(uint32_t reg, uint32_t pass, uint32_t row, bool global);
  void Rewind();
  uint32_t GetCount(uint32_t row) const { return row < ROW_COUNT ? m_akRows[row].count : 0; }
  uint32_t GetCapacity(uint32_t row) const { return row < ROW_COUNT ? m_akRows[row].capacity : 0; }
  uint32_t GetCursor(uint32_t row) const { return row < ROW_COUNT ? m_akRows[row].cursor : 0; }

 private:
  struct Pair {
    uint32_t key = 0;
    NiPointer<NiExtraData> extra;
  };
  struct Row {
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t cursor = 0;
    Pair* pairs = nullptr;
  };
  Row m_akRows[ROW_COUNT];
};
using NiSCMExtraDataPtr = NiPointer<NiSCMExtraData>;
