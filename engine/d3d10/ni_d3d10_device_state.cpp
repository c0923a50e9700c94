/*
 * Each setter forwards its arguments to the device, if there is one, and then stores them, without
 * comparing them to what is already bound. The getters answer from that stored record and do not
 * ask the device. NiD3D10ConstantBufferBindings keeps a separate table of wanted buffers: SetSlot
 * and SetConstantBuffer only edit the table, and the device sees the result when Apply hands each
 * stage's table to the device state. Buffers therefore have to be placed before Apply is called.
 */
#include "engine/d3d10/ni_d3d10_device_state.h"

#include <algorithm>
#include <cstring>

#include "engine/d3d10/ni_d3d10_data_stream.h"
#include "engine/d3d10/ni_d3d10_shader_program.h"

namespace rt = plat::gpu::rt;

namespace {
// The slot getters return references, so an out-of-range slot needs an object that outlives the
// call. The function-local static gives one lasting empty pointer per resource type.
template <typename T>
const std::shared_ptr<T>& None() {
  static const std::shared_ptr<T> none;
  return none;
}
}  // namespace

// A null device is allowed: the setters then keep the record and skip the device call.
NiD3D10DeviceState::NiD3D10DeviceState(std::shared_ptr<rt::Device> device)
    : m_spDevice(std::move(device)) {}

void NiD3D10DeviceState::SetBlendState(const std::shared_ptr<rt::BlendState>& state,
                                       const float factor[4], uint32_t sampleMask) {
  if (m_spDevice) m_spDevice->SetBlendState(state, factor, sampleMask);
  m_spBlend = state;
  // A null factor still goes to the device as null, while the recorded factors keep their former
  // values.
  if (factor) std::copy(factor, factor + 4, m_afBlendFactor);
  m_uiSampleMask = sampleMask;
}

void NiD3D10DeviceState::SetDepthStencilState(const std::shared_ptr<rt::DepthStencilState>& state,
                                              uint32_t stencilRef) {
  if (m_spDevice) m_spDevice->SetDepthStencilState(state, stencilRef);
  m_spDepthStencil = state;
  m_uiStencilRef = stencilRef;
}

void NiD3D10DeviceState::SetShader(Stage stage, const std::shared_ptr<rt::Shader>& shader) {
  if (m_spDevice) m_spDevice->SetShader(stage, shader);
  // Index maps a stage value above 2 to entry 0, which keeps the array access in range.
  m_akShaders[Index(stage)] = shader;
}

void NiD3D10DeviceState::SetRasterizerState(const std::shared_ptr<rt::RasterizerState>& state) {
  if (m_spDevice) m_spDevice->SetRasterizerState(state);
  m_spRasterizer = state;
}

void NiD3D10DeviceState::SetSamplers(Stage stage, uint32_t first,
                                     std::span<const std::shared_ptr<rt::SamplerState>> samplers) {
  // This test must come before the subtraction below, which is unsigned and would wrap for a
  // larger first slot.
  if (first >= SAMPLERS) return;
  // With first = 14 and five samplers, min(5, 16 - 14) leaves two, for slots 14 and 15. Device and
  // record then take the same shortened span.
  samplers = samplers.first(std::min<size_t>(samplers.size(), SAMPLERS - first));
  if (m_spDevice) m_spDevice->SetSamplers(stage, first, samplers);
  std::copy(samplers.begin(), samplers.end(), m_akSamplers[Index(stage)].begin() + first);
}

void NiD3D10DeviceState::SetShaderResources(Stage stage, uint32_t first,
                                            std::span<const std::shared_ptr<rt::View>> views) {
  if (first >= RESOURCES) return;
  // The same cut as in SetSamplers. Null views inside the span are kept and empty their slots in
  // the record.
  views = views.first(std::min<size_t>(views.size(), RESOURCES - first));
  if (m_spDevice) m_spDevice->SetShaderResources(stage, first, views);
  std::copy(views.begin(), views.end(), m_akResources[Index(stage)].begin() + first);
}

void NiD3D10DeviceState::ClearShaderResources(Stage stage) {
  auto& slots = m_akResources[Index(stage)];
  // The record is emptied first because the same array is then passed to the device as its list of
  // 16 null views.
  slots.fill(nullptr);
  if (m_spDevice) m_spDevice->SetShaderResources(stage, 0, slots);
}

void NiD3D10DeviceState::SetConstantBuffers(Stage stage, uint32_t first,
                                            std::span<const std::shared_ptr<rt::Buffer>> buffers) {
  if (first >= CONSTANT_BUFFERS) return;
  buffers = buffers.first(std::min<size_t>(buffers.size(), CONSTANT_BUFFERS - first));
  // Counts up to the last non-null buffer. For {A, null, B, null, null} it ends at 3, so the null
  // between A and B still reaches the device, and device slots after B are not touched by the
  // call.
  size_t used = buffers.size();
  while (used > 0 && !buffers[used - 1]) --used;
  if (m_spDevice && used > 0) m_spDevice->SetConstantBuffers(stage, first, buffers.first(used));
  std::copy(buffers.begin(), buffers.end(), m_akConstantBuffers[Index(stage)].begin() + first);
}

const std::shared_ptr<rt::SamplerState>& NiD3D10DeviceState::GetSampler(Stage stage,
                                                                        uint32_t slot) const {
  // Both arms are lvalues of the same const type, so the result is a reference to a stored pointer
  // and not to a temporary copy.
  return slot < SAMPLERS ? m_akSamplers[Index(stage)][slot] : None<rt::SamplerState>();
}
const std::shared_ptr<rt::View>& NiD3D10DeviceState::GetShaderResource(Stage stage,
                                                                       uint32_t slot) const {
  return slot < RESOURCES ? m_akResources[Index(stage)][slot] : None<rt::View>();
}
const std::shared_ptr<rt::Buffer>& NiD3D10DeviceState::GetConstantBuffer(Stage stage,
                                                                         uint32_t slot) const {
  return slot < CONSTANT_BUFFERS ? m_akConstantBuffers[Index(stage)][slot] : None<rt::Buffer>();
}

void NiD3D10ConstantBufferBindings::SetSlot(Stage stage, uint32_t slot,
                                            std::shared_ptr<rt::Buffer> buffer) {
  // An unknown stage is ignored here, unlike in NiD3D10DeviceState, where Index turns it into
  // entry 0.
  if (uint32_t(stage) > 2 || slot >= NiD3D10DeviceState::CONSTANT_BUFFERS) return;
  m_akSlots[uint32_t(stage)][slot] = std::move(buffer);
}

const std::shared_ptr<rt::Buffer>& NiD3D10ConstantBufferBindings::GetSlot(Stage stage,
                                                                          uint32_t slot) const {
  if (uint32_t(stage) > 2 || slot >= NiD3D10DeviceState::CONSTANT_BUFFERS)
    return None<rt::Buffer>();
  return m_akSlots[uint32_t(stage)][slot];
}

void NiD3D10ConstantBufferBindings::SetConstantBuffer(const NiD3D10ShaderProgram* program,
                                                      const NiD3D10DataStream* stream, int32_t slot,
                                                      const char* name) {
  if (!program || !stream || !stream->GetBuffer()) return;
  // Negative slots other than -1 become huge unsigned values, such as 4294967294 for -2, and
  // SetSlot then drops them.
  uint32_t at = uint32_t(slot);
  if (slot == -1) {
    const char* wanted = name && *name ? name : "$Globals";
    // One past the last valid slot serves as the "not found" mark for the search below.
    at = NiD3D10DeviceState::CONSTANT_BUFFERS;
    for (uint32_t i = 0; i < program->GetConstantBufferCount(); ++i) {
      const NiFixedString has = program->GetConstantBufferName(i);
      if (has.Exists() && std::strcmp(has.c_str(), wanted) == 0) {
        // The buffer's position in the program's list is used directly as its slot number, and the
        // first match wins.
        at = i;
        break;
      }
    }
    if (at == NiD3D10DeviceState::CONSTANT_BUFFERS) return;
  }
  // A program type that is neither vertex nor pixel is treated as geometry.
  const Stage stage =
      program->GetProgramType() == NiD3D10ShaderProgram::PROGRAM_VERTEX  ? Stage::kVertex
      : program->GetProgramType() == NiD3D10ShaderProgram::PROGRAM_PIXEL ? Stage::kPixel
                                                                         : Stage::kGeometry;
  SetSlot(stage, at, stream->GetSharedBuffer());
}

void NiD3D10ConstantBufferBindings::Apply() {
  // The state is a plain pointer that this class does not own, so it has to outlive every Apply
  // that uses it.
  if (!m_pkState) return;
  // Each table is passed whole from slot 0. A stage whose 15 slots are all empty causes no device
  // call, because SetConstantBuffers trims the span to nothing.
  for (Stage stage : {Stage::kVertex, Stage::kGeometry, Stage::kPixel})
    m_pkState->SetConstantBuffers(stage, 0, m_akSlots[uint32_t(stage)]);
}
