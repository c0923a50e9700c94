/*
 * Keeps a program's byte code beside the device shader made from it, so the shader can be dropped
 * and built again. ReleaseShader empties the shader pointer; RecreateShader goes through Recreate,
 * which calls the matching Remake method on the creator that was stored with SetCreator.
 * Reflection is attached separately and supplies the constant buffer names.
 */
#include "engine/d3d10/ni_d3d10_shader_program.h"

#include "engine/d3d10/ni_d3d10_shader_program_factory.h"

namespace rt = plat::gpu::rt;

NiClassRecord NiD3D10ShaderProgram::ms_RTTI("NiD3D10ShaderProgram", nullptr);
NiClassRecord NiD3D10VertexShader::ms_RTTI("NiD3D10VertexShader", &NiD3D10ShaderProgram::ms_RTTI);
NiClassRecord NiD3D10GeometryShader::ms_RTTI("NiD3D10GeometryShader",
                                             &NiD3D10ShaderProgram::ms_RTTI);
NiClassRecord NiD3D10PixelShader::ms_RTTI("NiD3D10PixelShader", &NiD3D10ShaderProgram::ms_RTTI);

// The input signature is extracted once, from the member, since the parameter has been moved from
// by then. Null byte code leaves the signature empty.
NiD3D10ShaderProgram::NiD3D10ShaderProgram(ProgramType type, std::shared_ptr<rt::Blob> byteCode)
    : m_eProgramType(type), m_spByteCode(std::move(byteCode)) {
  if (m_spByteCode)
    m_kInputSignature =
        rt::InputSignatureOf(m_spByteCode->GetBufferPointer(), m_spByteCode->GetBufferSize());
}

// The name is still alive while this body runs, and ForgetProgram needs it to find the map entry.
NiD3D10ShaderProgram::~NiD3D10ShaderProgram() {
  // The factory's maps hold plain pointers: a program that goes leaves them.
  NiD3D10ShaderProgramFactory::ForgetProgram(this);
}

void NiD3D10ShaderProgram::SetShaderReflection(std::shared_ptr<rt::ShaderReflection> reflection,
                                               bool readNames) {
  // The new reflection must be in place first, because the names are read from the member.
  m_spReflection = std::move(reflection);
  if (readNames) ReadConstantBufferNames();
}

void NiD3D10ShaderProgram::ReadConstantBufferNames() {
  m_kConstantBufferNames.clear();
  if (!m_spReflection) return;
  for (const rt::ConstantBufferDesc& b : m_spReflection->constantBuffers)
    m_kConstantBufferNames.emplace_back(b.name.c_str());
}

NiFixedString NiD3D10ShaderProgram::GetConstantBufferName(uint32_t index) const {
  return index < m_kConstantBufferNames.size() ? m_kConstantBufferNames[index] : NiFixedString();
}

void NiD3D10ShaderProgram::SetShader(std::shared_ptr<rt::Shader> shader) {
  if (shader == m_spShader) return;
  m_spShader = std::move(shader);
}

// Without a factory this fails even if a shader exists. A live shader counts as success and is
// left alone; otherwise a creator is required, and its Remake method stores the new shader through
// SetShader.
bool NiD3D10ShaderProgram::Recreate(
    bool (NiD3D10ShaderProgramCreator::*remake)(NiD3D10ShaderProgram*)) {
  if (!NiD3D10ShaderProgramFactory::GetInstance()) return false;
  if (m_spShader) return true;
  return m_pkCreator && (m_pkCreator->*remake)(this);
}

NiD3D10VertexShader::NiD3D10VertexShader(std::shared_ptr<rt::Shader> shader,
                                         std::shared_ptr<rt::Blob> byteCode)
    : NiD3D10ShaderProgram(PROGRAM_VERTEX, std::move(byteCode)) {
  SetShader(std::move(shader));
}
bool NiD3D10VertexShader::RecreateShader() {
  return Recreate(&NiD3D10ShaderProgramCreator::RemakeVertexShader);
}

NiD3D10GeometryShader::NiD3D10GeometryShader(std::shared_ptr<rt::Shader> shader,
                                             std::shared_ptr<rt::Blob> byteCode)
    : NiD3D10ShaderProgram(PROGRAM_GEOMETRY, std::move(byteCode)) {
  SetShader(std::move(shader));
}
bool NiD3D10GeometryShader::RecreateShader() {
  return Recreate(&NiD3D10ShaderProgramCreator::RemakeGeometryShader);
}

void NiD3D10GeometryShader::SetStreamOutputDeclaration(const rt::StreamOutputEntry* entries,
                                                       uint32_t count, uint32_t stride) {
  if (count != m_uiEntryCount) {
    m_kDeclaration.clear();
    m_uiEntryCount = 0;
    m_uiStride = 0;
  }
  if (!entries || count == 0 || stride == 0) return;
  // The array is copied, so a later remake does not depend on the caller's array still being
  // there.
  m_kDeclaration.assign(entries, entries + count);
  m_uiEntryCount = count;
  m_uiStride = stride;
}

NiD3D10PixelShader::NiD3D10PixelShader(std::shared_ptr<rt::Shader> shader,
                                       std::shared_ptr<rt::Blob> byteCode)
    : NiD3D10ShaderProgram(PROGRAM_PIXEL, std::move(byteCode)) {
  SetShader(std::move(shader));
}
bool NiD3D10PixelShader::RecreateShader() {
  return Recreate(&NiD3D10ShaderProgramCreator::RemakePixelShader);
}
