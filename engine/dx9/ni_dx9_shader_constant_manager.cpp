/*
 * Gathers shader constant writes in memory and sends them to the device in as few calls as
 * possible. Each setter goes through Write, which checks the range, copies into the file's shadow,
 * widens its dirty range and raises its bit in m_uiWritten. CommitChanges goes by those bits,
 * uploads one range per written file and empties it, while the shadow keeps its values. The
 * constructor sizes the files once from the device caps. A factory held for the whole process
 * makes the managers and can be replaced.
 */
#include "engine/dx9/ni_dx9_shader_constant_manager.h"

#include <cstring>

#include "engine/core/ni_memory.h"
#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::ConstFile;

namespace {

// Registers of the int4 and bool files, and of the pixel float4 file, by
// shader model. The device contract says nothing of flow control, so a
// shader-model 2 device is taken as one without it (no bool registers).
uint32_t IntRegisters(uint32_t model) { return model == 2 || model == 3 ? 16 : 0; }
uint32_t BoolRegisters(uint32_t model) { return model == 3 ? 16 : 0; }
// A model not listed gets no registers, so its file has no shadow and refuses each write of one
// register or more.
uint32_t PixelFloatRegisters(uint32_t model) {
  switch (model) {
    case 1:
      return 8;
    case 2:
      return 32;
    case 3:
      return 224;
  }
  return 0;
}

// Returns a reference to the pointer so that SetFactory can assign through it. It starts out null.
NiDX9ShaderConstantManagerFactory*& Installed() {
  static NiDX9ShaderConstantManagerFactory* factory = nullptr;
  return factory;
}

}  // namespace

NiDX9ShaderConstantManager::NiDX9ShaderConstantManager(NiDX9Renderer* renderer,
                                                       const plat::gpu::Caps& caps)
    : m_pkDevice(renderer ? renderer->GetD3DDevice() : nullptr), m_pkRenderer(renderer) {
  // The major version sits in bits 8 to 15: 0xFFFE0300 shifted right by 8 is 0xFFFE03, and masking
  // with 0xFF leaves 3.
  const uint32_t vertexModel = caps.vertexShaderVersion >> 8 & 0xFF;
  const uint32_t pixelModel = caps.pixelShaderVersion >> 8 & 0xFF;
  m_kVertexFloat.count = caps.maxVertexShaderConstants;
  m_kVertexInt.count = IntRegisters(vertexModel);
  m_kVertexBool.count = BoolRegisters(vertexModel);
  // Without constant registers of its own the device keeps the software
  // processor's full set.
  if (m_kVertexFloat.count == 0 && renderer &&
      (renderer->GetSWVertexCapable() || renderer->GetMixedVertexCapable())) {
    // At 16 bytes a register this shadow takes 131072 bytes.
    m_kVertexFloat.count = 8192;
    m_bSoftwareVertexConstants = true;
  }
  m_kPixelFloat.count = PixelFloatRegisters(pixelModel);
  m_kPixelInt.count = IntRegisters(pixelModel);
  m_kPixelBool.count = BoolRegisters(pixelModel);

  // A float4 or int4 register is four 32-bit values; a bool register is a single int32_t.
  for (File* f : {&m_kVertexFloat, &m_kPixelFloat, &m_kVertexInt, &m_kPixelInt})
    f->bytesPerRegister = 16;
  for (File* f : {&m_kVertexBool, &m_kPixelBool}) f->bytesPerRegister = 4;
  // The bits come out as 1, 2, 4, 8, 16 and 32, one for each file.
  uint32_t bit = 1;
  for (File* f : {&m_kVertexFloat, &m_kPixelFloat, &m_kVertexInt, &m_kPixelInt, &m_kVertexBool,
                  &m_kPixelBool}) {
    f->bit = bit;
    bit <<= 1;
  }
  for (File* f : {&m_kVertexFloat, &m_kPixelFloat, &m_kVertexInt, &m_kPixelInt, &m_kVertexBool,
                  &m_kPixelBool}) {
    // Must come after the counts are set, since an empty range has low at the count: a file of 224
    // registers starts with low 224 and high 0, and any first write narrows it correctly.
    Empty(*f);
    if (!f->count) continue;
    const size_t bytes = size_t(f->count) * f->bytesPerRegister;
    f->shadow = NiMemAlignedAlloc(bytes, 16);
    // A dirty range can span registers nobody wrote; zeroing makes those upload as zeros instead
    // of stray memory.
    std::memset(f->shadow, 0, bytes);
  }
}

NiDX9ShaderConstantManager::~NiDX9ShaderConstantManager() {
  for (File* f : {&m_kVertexFloat, &m_kPixelFloat, &m_kVertexInt, &m_kPixelInt, &m_kVertexBool,
                  &m_kPixelBool})
    if (f->shadow) NiMemAlignedFree(f->shadow);
}

bool NiDX9ShaderConstantManager::Write(File& file, uint32_t start, const void* data,
                                       uint32_t count) {
  // The sum is made in 64 bits because it could wrap in 32: start 0xFFFFFFFF with count 2 would
  // become 1 and pass.
  if (uint64_t(start) + count > file.count) return false;
  if (count) {
    if (!data) return false;
    uint8_t* to = static_cast<uint8_t*>(file.shadow) + size_t(start) * file.bytesPerRegister;
    const size_t bytes = size_t(count) * file.bytesPerRegister;
    // One register or one matrix, as most writes are: a copy of known size.
    if (bytes == 16)
      std::memcpy(to, data, 16);
    else if (bytes == 64)
      std::memcpy(to, data, 64);
    else
      std::memcpy(to, data, bytes);
  }
  // One range covers all writes, gaps included. Registers 4 and 5 give low 4 and high 6; register
  // 10 then makes high 11, so the commit sends seven registers, with 6 to 9 taken from the shadow
  // as they stand.
  if (start < file.low) file.low = start;
  if (start + count > file.high) file.high = start + count;
  m_uiWritten |= file.bit;
  return true;
}

// Start and count are in registers, not floats: a count of 1 reads four floats from data.
bool NiDX9ShaderConstantManager::SetVertexShaderConstantF(uint32_t start, const float* data,
                                                          uint32_t count) {
  return Write(m_kVertexFloat, start, data, count);
}
bool NiDX9ShaderConstantManager::SetPixelShaderConstantF(uint32_t start, const float* data,
                                                         uint32_t count) {
  return Write(m_kPixelFloat, start, data, count);
}
bool NiDX9ShaderConstantManager::SetVertexShaderConstantI(uint32_t start, const int32_t* data,
                                                          uint32_t count) {
  return Write(m_kVertexInt, start, data, count);
}
bool NiDX9ShaderConstantManager::SetPixelShaderConstantI(uint32_t start, const int32_t* data,
                                                         uint32_t count) {
  return Write(m_kPixelInt, start, data, count);
}
// Here a register is one int32_t, so count is also the number of values read.
bool NiDX9ShaderConstantManager::SetVertexShaderConstantB(uint32_t start, const int32_t* data,
                                                          uint32_t count) {
  return Write(m_kVertexBool, start, data, count);
}
bool NiDX9ShaderConstantManager::SetPixelShaderConstantB(uint32_t start, const int32_t* data,
                                                         uint32_t count) {
  return Write(m_kPixelBool, start, data, count);
}

void NiDX9ShaderConstantManager::CommitChanges() {
  // Files no write reached since the last commit are empty already: a draw
  // sets the vertex and pixel floats alone, and the 2D layer often nothing.
  const uint32_t written = m_uiWritten;
  if (!written) return;
  // Cleared at once; the local copy decides below which files are committed.
  m_uiWritten = 0;
  // Software constants reach the device only while it processes vertices
  // in software.
  if (m_bSoftwareVertexConstants && !(m_pkRenderer && m_pkRenderer->GetSWVertexCapable() &&
                                      !m_pkRenderer->GetMixedVertexCapable()))
    Empty(m_kVertexFloat);
  // The files one by one in their fixed order, with no table of them made
  // at each call.
  plat::gpu::Device* device = m_pkDevice;
  // A written file is emptied even without a device, so after ForgetDevice the ranges do not pile
  // up.
  auto commit = [&](File& file, ConstFile target) {
    if (!(written & file.bit)) return;
    if (device) Upload(device, file, target);
    Empty(file);
  };
  commit(m_kVertexFloat, ConstFile::kVertexFloat);
  commit(m_kPixelFloat, ConstFile::kPixelFloat);
  commit(m_kVertexBool, ConstFile::kVertexBool);
  commit(m_kPixelBool, ConstFile::kPixelBool);
  commit(m_kVertexInt, ConstFile::kVertexInt);
  commit(m_kPixelInt, ConstFile::kPixelInt);
}

const NiDX9ShaderConstantManager::File* NiDX9ShaderConstantManager::Find(ConstFile file) const {
  switch (file) {
    case ConstFile::kVertexFloat:
      return &m_kVertexFloat;
    case ConstFile::kVertexInt:
      return &m_kVertexInt;
    case ConstFile::kVertexBool:
      return &m_kVertexBool;
    case ConstFile::kPixelFloat:
      return &m_kPixelFloat;
    case ConstFile::kPixelInt:
      return &m_kPixelInt;
    case ConstFile::kPixelBool:
      return &m_kPixelBool;
  }
  return nullptr;
}

uint32_t NiDX9ShaderConstantManager::GetRegisterCount(ConstFile file) const {
  const File* f = Find(file);
  return f ? f->count : 0;
}

// Points at the live shadow, not a copy, so later writes show through it. It must not be used
// after the manager is gone.
const void* NiDX9ShaderConstantManager::GetShadow(ConstFile file) const {
  const File* f = Find(file);
  return f ? f->shadow : nullptr;
}

void NiDX9ShaderConstantManager::GetDirtyRange(ConstFile file, uint32_t& low,
                                               uint32_t& high) const {
  const File* f = Find(file);
  // An unknown file reports 0 and 0, which reads as empty, just as low at the count and high 0
  // does.
  low = f ? f->low : 0;
  high = f ? f->high : 0;
}

// --- the factory ---

NiDX9ShaderConstantManager* NiDX9ShaderConstantManagerFactory::CreateShaderConstantManager(
    NiDX9Renderer* renderer, const plat::gpu::Caps& caps) {
  return new NiDX9ShaderConstantManager(renderer, caps);
}

NiDX9ShaderConstantManagerFactory* NiDX9ShaderConstantManagerFactory::GetFactory() {
  return Installed();
}

void NiDX9ShaderConstantManagerFactory::SetFactory(NiDX9ShaderConstantManagerFactory* factory) {
  // Installing the current factory again must change nothing; without this test it would be
  // deleted and then kept as a dangling pointer. The factory is owned here from now on, so it has
  // to come from new.
  if (Installed() == factory) return;
  delete Installed();
  Installed() = factory;
}

// Setters keep working on the shadows after this, and clearing the renderer as well stops
// CommitChanges from asking it about vertex processing.
void NiDX9ShaderConstantManager::ForgetDevice() {
  m_pkDevice = nullptr;
  m_pkRenderer = nullptr;
}
