/*
 * Builds a table of named constants from shader source and sends constant values to the registers
 * of vertex and pixel programs. FromSource scans the text stored beside the compiled code and
 * gives registers to the globals it understands. An HLSL program looks up an entry's variable in
 * that table and writes the register into the entry, while an assembly program uses the register
 * the entry already holds. Both paths end in SetFloats, SetInts or SetBools, which pick the vertex
 * or pixel call of the renderer's constant manager and fail without a renderer.
 */
#include "engine/dx9/ni_d3d_shader_program.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/core/ni_memory.h"
#include "engine/dx9/ni_d3d_shader_program_factory.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"

namespace {

using plat::gpu::ConstFile;

// ---- HLSL globals -------------------------------------------------------

struct Lexer {
  // Only referenced, so the text must outlive the lexer.
  const std::string& s;
  size_t at = 0;
  void SkipSpace() {
    while (at < s.size()) {
      if (std::isspace(static_cast<unsigned char>(s[at]))) {
        ++at;
      } else if (s.compare(at, 2, "//") == 0 || s[at] == '#') {
        // Comments and preprocessor lines carry no variables.
        while (at < s.size() && s[at] != '\n') ++at;
      } else if (s.compare(at, 2, "/*") == 0) {
        const size_t end = s.find("*/", at + 2);
        // A block comment that is not closed runs to the end of the text.
        at = end == std::string::npos ? s.size() : end + 2;
      } else {
        break;
      }
    }
  }
  // A word, a number or one punctuation character; empty at the end.
  std::string Next() {
    SkipSpace();
    if (at >= s.size()) return {};
    const size_t from = at;
    // Digits and underscores count as word characters, so float4x4 and c12 each come out whole,
    // while 1.5 comes out as 1, a dot and 5.
    if (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_') {
      while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_'))
        ++at;
    } else {
      ++at;
    }
    return s.substr(from, at - from);
  }
};

struct TypeInfo {
  // The set and class have no value until ParseType assigns them, so they may be read only when ok
  // is true.
  NiD3DXConstantTable::RegisterSet set;
  NiD3DXConstantTable::Class cls;
  uint32_t rows = 1, columns = 1;
  bool ok = false;
};

// float, float3, float4x4, half2, int, bool, matrix, samplers and textures.
TypeInfo ParseType(const std::string& word) {
  TypeInfo t;
  std::string base = word;
  size_t digits = base.size();
  // Trailing digits and x letters are the dimensions: float4x4 splits into float and 4x4, half2
  // into half and 2.
  while (digits > 0 &&
         (std::isdigit(static_cast<unsigned char>(base[digits - 1])) || base[digits - 1] == 'x'))
    --digits;
  std::string dims = base.substr(digits);
  base = base.substr(0, digits);
  // The loop above also strips the x that ends this word, so the whole word is tested and both
  // parts are set by hand.
  if (word == "matrix") {
    base = "float";
    dims = "4x4";
  }
  if (base.rfind("sampler", 0) == 0 || base.rfind("texture", 0) == 0) {
    t.set = NiD3DXConstantTable::RS_SAMPLER;
    t.cls = NiD3DXConstantTable::PC_OBJECT;
    // Textures are recognised but not marked ok, so FromSource leaves them out and only samplers
    // get an entry.
    t.ok = base.rfind("sampler", 0) == 0;
    return t;
  }
  if (base == "float" || base == "half" || base == "double")
    t.set = NiD3DXConstantTable::RS_FLOAT4;
  else if (base == "int" || base == "uint")
    t.set = NiD3DXConstantTable::RS_INT4;
  else if (base == "bool")
    t.set = NiD3DXConstantTable::RS_BOOL;
  else
    return t;
  if (dims.empty()) {
    t.cls = NiD3DXConstantTable::PC_SCALAR;
  } else if (dims.size() == 1 && dims[0] >= '1' && dims[0] <= '4') {
    t.cls = NiD3DXConstantTable::PC_VECTOR;
    t.columns = uint32_t(dims[0] - '0');
  } else if (dims.size() == 3 && dims[1] == 'x' && dims[0] >= '1' && dims[0] <= '4' &&
             dims[2] >= '1' && dims[2] <= '4') {
    // The first digit counts rows and the second columns, so float4x3 has 4 rows and 3 columns.
    // Column order is the default until FromSource finds row_major.
    t.cls = NiD3DXConstantTable::PC_MATRIX_COLUMNS;
    t.rows = uint32_t(dims[0] - '0');
    t.columns = uint32_t(dims[2] - '0');
  } else {
    return t;
  }
  t.ok = true;
  return t;
}

// The size of each register file tracked in FromSource, and also the longest array it accepts.
constexpr uint32_t kMaxRegisters = 4096;

// ---- Code wrapping -----------------------------------------------------

constexpr uint8_t kCodeMagic[4] = {'Z', 'H', 'L', 'C'};

// Puts the bytes together lowest first, so the result depends on neither the machine's byte order
// nor the pointer's alignment.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The two arrays must not overlap: in[1] goes to out[4], which in place would destroy a value not
// yet read.
void Transpose4(const float* in, float* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = in[r * 4 + c];
}

}  // namespace

// ---- NiD3DXConstantTable ------------------------------------------------

NiD3DXConstantTable* NiD3DXConstantTable::FromSource(const std::string& text) {
  // Words are gathered until a semicolon outside all braces ends a declaration. Constants with a
  // usable explicit register are settled at once; the others are listed and placed after the whole
  // text has been read.
  NiD3DXConstantTable* table = new NiD3DXConstantTable;
  Lexer lex{text};
  // Registers already taken, per register file.
  std::vector<bool> taken[3];
  for (auto& t : taken) t.assign(kMaxRegisters, false);
  std::vector<Constant> pending;  // without an explicit register
  // Holds positions and not pointers, because the table's vector may move its constants as it
  // grows.
  std::vector<size_t> pendingAt;
  int depth = 0;
  std::vector<std::string> words;
  for (std::string tok = lex.Next(); !tok.empty(); tok = lex.Next()) {
    if (tok == "{") {
      ++depth;
      // Also drops the words in front of the brace, such as the head of a struct or what follows a
      // function's parameter list.
      words.clear();
      continue;
    }
    if (tok == "}") {
      if (depth > 0) --depth;
      words.clear();
      continue;
    }
    if (depth != 0) continue;
    // A parenthesis after register or after an equals sign belongs to the declaration and is kept
    // as a word. One found elsewhere opens a function's parameter list.
    const bool inDeclaration =
        !words.empty() &&
        (words.back() == "register" || std::find(words.begin(), words.end(), "=") != words.end());
    if (tok == "(" && !inDeclaration) {
      // A function's head: its parameters are not globals.
      words.clear();
      int parens = 1;
      // Nested parentheses are counted so that the list ends at its own closing one, and the empty
      // word at the end of the text stops a list that is never closed. A prototype then leaves no
      // words for its semicolon.
      while (parens > 0) {
        const std::string t = lex.Next();
        if (t.empty()) break;
        if (t == "(") ++parens;
        if (t == ")") --parens;
      }
      continue;
    }
    if (tok != ";") {
      words.push_back(tok);
      continue;
    }
    // One global declaration: [uniform|row_major|column_major] type name
    // [ '[' n ']' ] [ ':' register '(' cN ')' ] [ '=' ... ]
    std::vector<std::string> d;
    // The swap leaves the word list empty for the next declaration, even when this one is dropped
    // below.
    d.swap(words);
    bool skip = false, rowMajor = false;
    size_t i = 0;
    for (; i < d.size(); ++i) {
      if (d[i] == "static" || d[i] == "const" || d[i] == "struct" || d[i] == "typedef")
        skip = true;
      else if (d[i] == "row_major")
        rowMajor = true;
      else if (d[i] != "uniform" && d[i] != "column_major" && d[i] != "extern" && d[i] != "shared")
        break;
    }
    // Too few words for a type and a name are dropped too, as with the lone semicolon after a
    // struct's closing brace.
    if (skip || i + 1 >= d.size()) continue;
    TypeInfo type = ParseType(d[i]);
    if (!type.ok) continue;
    Constant c;
    c.name = d[i + 1];
    c.registerSet = type.set;
    c.parameterClass = type.cls;
    if (type.cls == PC_MATRIX_COLUMNS && rowMajor) c.parameterClass = PC_MATRIX_ROWS;
    uint32_t elements = 1;
    size_t k = i + 2;
    if (k + 2 < d.size() && d[k] == "[" && d[k + 2] == "]") {
      // A size written as a name and not as a number reads as 0, and the variable is then left out
      // of the table.
      elements = uint32_t(std::strtoul(d[k + 1].c_str(), nullptr, 10));
      if (elements == 0 || elements > kMaxRegisters) continue;
      k += 3;
    }
    // A matrix takes one register per column, or per row when row_major: float4x3 m[10] needs 30
    // registers, or 40 with row_major. A scalar or vector takes one register per element, whatever
    // its width.
    const uint32_t perElement = c.parameterClass == PC_MATRIX_COLUMNS ? type.columns
                                : c.parameterClass == PC_MATRIX_ROWS  ? type.rows
                                                                      : 1;
    c.registerCount = perElement * elements;
    int explicitRegister = -1;
    // For register(c5) the word after the parenthesis is c5; its letter is skipped and 5 is read.
    if (k + 4 < d.size() && d[k] == ":" && d[k + 1] == "register" && d[k + 2] == "(") {
      const std::string& r = d[k + 3];
      if (r.size() > 1 && std::isdigit(static_cast<unsigned char>(r[1])))
        explicitRegister = int(std::strtoul(r.c_str() + 1, nullptr, 10));
    }
    // Samplers are recorded here and claim nothing in the taken lists, which track only the float,
    // integer and boolean registers.
    if (c.registerSet == RS_SAMPLER) {
      c.registerCount = elements;
      c.registerIndex = explicitRegister >= 0 ? uint32_t(explicitRegister) : 0;
      table->m_kConstants.push_back(c);
      continue;
    }
    // The sum is made in 64 bits so that a large register number cannot wrap around and pass the
    // test. A constant that does not fit is placed later, like one without a register.
    if (explicitRegister >= 0 && uint64_t(explicitRegister) + c.registerCount <= kMaxRegisters) {
      c.registerIndex = uint32_t(explicitRegister);
      for (uint32_t r = 0; r < c.registerCount; ++r)
        taken[c.registerSet][c.registerIndex + r] = true;
      table->m_kConstants.push_back(c);
    } else {
      pendingAt.push_back(table->m_kConstants.size());
      table->m_kConstants.push_back(c);
    }
  }
  // The rest take the first free run of registers, in declaration order.
  for (size_t at : pendingAt) {
    // Placing these only after every explicit register is marked keeps them off a register that a
    // later declaration asks for.
    Constant& c = table->m_kConstants[at];
    std::vector<bool>& used = taken[c.registerSet];
    uint32_t start = 0;
    while (start + c.registerCount <= kMaxRegisters) {
      uint32_t r = 0;
      while (r < c.registerCount && !used[start + r]) ++r;
      if (r == c.registerCount) break;
      // Jumps just past the taken register: for a run of 4 with only register 2 taken, the search
      // moves from 0 to 3 and fits there.
      start += r + 1;
    }
    c.registerIndex = start;
    for (uint32_t r = 0; r < c.registerCount && start + r < kMaxRegisters; ++r)
      used[start + r] = true;
  }
  return table;
}

const NiD3DXConstantTable::Constant* NiD3DXConstantTable::GetConstantByName(
    const char* name) const {
  // The count rises on every call, found or not. Names are compared with case in table order, so
  // the first of two equal names is returned, and the pointer is good only while the table lives.
  ++m_uiLookups;
  if (!name) return nullptr;
  for (const Constant& c : m_kConstants)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<uint8_t> NiD3DHLSLCode::Wrap(const std::string& text,
                                         const std::vector<uint8_t>& blob) {
  // The layout is 4 marker bytes, the text length, the text, the code length and the code, with
  // each length in 4 bytes. That adds 12 bytes: 100 of text and 50 of code make 162.
  std::vector<uint8_t> out(kCodeMagic, kCodeMagic + 4);
  PutU32(out, uint32_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  PutU32(out, uint32_t(blob.size()));
  out.insert(out.end(), blob.begin(), blob.end());
  return out;
}

bool NiD3DHLSLCode::Unwrap(const uint8_t* code, uint32_t size, std::string* text,
                           const uint8_t** blob, uint32_t* blobSize) {
  // The test against 12 must come first, because the next checks subtract 12 from an unsigned
  // size. The text length is then bounded before it is used to find the second length.
  if (!code || size < 12 || std::memcmp(code, kCodeMagic, 4) != 0) return false;
  const uint32_t textSize = ReadU32(code + 4);
  if (textSize > size - 12) return false;
  const uint32_t blobBytes = ReadU32(code + 8 + textSize);
  // The two lengths must account for every byte: in 162 bytes with 100 of text, only a code length
  // of 50 is accepted.
  if (blobBytes != size - 12 - textSize) return false;
  if (text) text->assign(reinterpret_cast<const char*>(code + 8), textSize);
  // Points into the caller's buffer without a copy, so it is good only as long as that buffer is.
  if (blob) *blob = code + 12 + textSize;
  if (blobSize) *blobSize = blobBytes;
  return true;
}

NiD3DXConstantTable* NiD3DHLSLCode::GetShaderConstantTable(const uint8_t* code, uint32_t size) {
  std::string text;
  // Code without the wrapping gives null and not an empty table.
  if (!Unwrap(code, size, &text, nullptr, nullptr)) return nullptr;
  return NiD3DXConstantTable::FromSource(text);
}

// ---- NiD3DShaderProgram -----------------------------------------------

NiD3DShaderProgram::NiD3DShaderProgram(NiDX9Renderer* renderer, ProgramType type)
    : m_eProgramType(type) {
  SetRenderer(renderer);
}

// Frees the owned buffers but not the device shader. The pixel and vertex destructors run first
// and release it while the device pointer is still set.
NiD3DShaderProgram::~NiD3DShaderProgram() {
  NiMemFree(m_pcName);
  NiMemFree(m_pcProgramFileName);
  NiMemFree(m_pucCode);
  SetRenderer(nullptr);
}

namespace {
void CopyInto(char*& slot, const char* text) {
  if (!text || !*text) {
    NiMemFree(slot);
    slot = nullptr;
    return;
  }
  const size_t n = std::strlen(text) + 1;
  // The held buffer is kept when the new text fits it.
  if (!slot || std::strlen(slot) + 1 < n) {
    NiMemFree(slot);
    slot = static_cast<char*>(NiMemAlloc(n));
  }
  std::memcpy(slot, text, n);
}
}  // namespace

void NiD3DShaderProgram::SetName(const char* name) { CopyInto(m_pcName, name); }
void NiD3DShaderProgram::SetProgramFileName(const char* name) {
  CopyInto(m_pcProgramFileName, name);
}

// Takes ownership of the buffer, which must come from NiMemAlloc because NiMemFree releases it.
// Passing the held buffer again only changes the size, and null code forces the size to 0.
void NiD3DShaderProgram::SetCode(uint32_t size, uint8_t* code) {
  if (code != m_pucCode) NiMemFree(m_pucCode);
  m_pucCode = code;
  m_uiCodeSize = code ? size : 0;
}

// Only the pointers change here. A shader made on the old device has to be released before the
// switch, since ReleaseShader works through these pointers.
void NiD3DShaderProgram::SetRenderer(NiDX9Renderer* renderer) {
  m_pkRenderer = renderer;
  m_pkDevice = renderer ? renderer->GetD3DDevice() : nullptr;
  m_pkRenderState = renderer ? renderer->GetRenderState() : nullptr;
}

void NiD3DShaderProgram::ReleaseShader() {
  if (!m_uiShader) return;
  // The state cache is told to drop the shader before the device releases it, so that it does not
  // go on holding a dead handle.
  if (m_pkRenderState) {
    if (m_eProgramType == PROGRAM_VERTEX && m_pkRenderState->GetVertexShader() == m_uiShader)
      m_pkRenderState->SetVertexShader(0);
    if (m_eProgramType == PROGRAM_PIXEL && m_pkRenderState->GetPixelShader() == m_uiShader)
      m_pkRenderState->SetPixelShader(0);
  }
  if (m_pkDevice) m_pkDevice->Release(m_uiShader);
  // Zeroing the handle makes a second call harmless, as when DestroyRendererData has run before
  // the destructor.
  m_uiShader = 0;
}

void NiD3DShaderProgram::DestroyRendererData() { ReleaseShader(); }

bool NiD3DShaderProgram::SetShaderConstant(NiD3DShaderConstantMapEntry*, const void*, uint32_t) {
  return false;
}

bool NiD3DShaderProgram::SetShaderConstantArray(NiD3DShaderConstantMapEntry*, const void*, uint32_t,
                                                uint32_t, const uint16_t*) {
  return false;
}

bool NiD3DShaderProgram::SetBools(uint32_t reg, const void* data, uint32_t count) {
  NiDX9ShaderConstantManager* m = m_pkRenderer ? m_pkRenderer->GetShaderConstantManager() : nullptr;
  if (!m || !data) return false;
  // Each boolean is read as a 32-bit integer, so an array of C++ bool would be misread.
  const int32_t* values = static_cast<const int32_t*>(data);
  return m_eProgramType == PROGRAM_VERTEX ? m->SetVertexShaderConstantB(reg, values, count)
                                          : m->SetPixelShaderConstantB(reg, values, count);
}

// The count is in registers of four floats, so 3 registers read 12 floats from data.
bool NiD3DShaderProgram::SetFloats(uint32_t reg, const float* data, uint32_t count) {
  NiDX9ShaderConstantManager* m = m_pkRenderer ? m_pkRenderer->GetShaderConstantManager() : nullptr;
  if (!m || !data) return false;
  return m_eProgramType == PROGRAM_VERTEX ? m->SetVertexShaderConstantF(reg, data, count)
                                          : m->SetPixelShaderConstantF(reg, data, count);
}

bool NiD3DShaderProgram::SetInts(uint32_t reg, const void* data, uint32_t count) {
  NiDX9ShaderConstantManager* m = m_pkRenderer ? m_pkRenderer->GetShaderConstantManager() : nullptr;
  if (!m || !data) return false;
  const int32_t* values = static_cast<const int32_t*>(data);
  return m_eProgramType == PROGRAM_VERTEX ? m->SetVertexShaderConstantI(reg, values, count)
                                          : m->SetPixelShaderConstantI(reg, values, count);
}

bool NiD3DShaderProgram::SetAsmConstant(NiD3DShaderConstantMapEntry* entry, const void* data,
                                        uint32_t count) {
  if (!entry) return false;
  // Null data falls back to the entry's default. If that is null as well, the setters below return
  // false.
  if (!data) data = entry->m_pvDefaultData;
  // A count of 0 means the entry's own register count, or 1 when that is 0 too.
  if (count == 0) count = entry->m_uiRegisterCount ? entry->m_uiRegisterCount : 1;
  switch (entry->GetAttributeType()) {
    case NiD3DShaderConstantMapEntry::ATTRIB_BOOL:
      return SetBools(entry->m_uiRegister, data, count);
    case NiD3DShaderConstantMapEntry::ATTRIB_UNSIGNED_INT:
      return SetInts(entry->m_uiRegister, data, count);
    // Every other type, matrices included, is sent as floats in the order given; unlike the HLSL
    // path, nothing is transposed here.
    default:
      return SetFloats(entry->m_uiRegister, static_cast<const float*>(data), count);
  }
}

bool NiD3DShaderProgram::SetAsmConstantArray(NiD3DShaderConstantMapEntry* entry, const void* data,
                                             uint32_t count, uint32_t n, const uint16_t* remap) {
  if (!entry || !data) return false;
  const float* floats = static_cast<const float*>(data);
  // Elements past the register file are skipped one by one.
  for (uint32_t i = 0; i < count; ++i) {
    // Each element fills n registers, and remap picks which source element goes to place i. With n
    // = 3 and remap[2] = 5, registers 6 to 8 past the base are filled from float 60 onwards.
    const uint32_t source = remap ? remap[i] : i;
    SetFloats(entry->m_uiRegister + i * n, floats + size_t(source) * n * 4, n);
  }
  return true;
}

// ---- Pixel and vertex programs -----------------------------------------

NiD3DPixelShader::NiD3DPixelShader(NiDX9Renderer* renderer)
    : NiD3DShaderProgram(renderer, PROGRAM_PIXEL) {}

// Leaves the factory's records first, then releases the device shader, which has to happen before
// the base destructor clears the device pointer.
NiD3DPixelShader::~NiD3DPixelShader() {
  NiD3DShaderProgramFactory::UnregisterPixelShader(this);
  ReleaseShader();
}

bool NiD3DPixelShader::SetShaderConstant(NiD3DShaderConstantMapEntry* entry, const void* data,
                                         uint32_t count) {
  return SetAsmConstant(entry, data, count);
}

bool NiD3DPixelShader::SetShaderConstantArray(NiD3DShaderConstantMapEntry* entry, const void* data,
                                              uint32_t count, uint32_t n, const uint16_t* remap) {
  return SetAsmConstantArray(entry, data, count, n, remap);
}

bool NiD3DPixelShader::RecreateRendererData() {
  return NiD3DShaderProgramFactory::RecreatePixelShader(this);
}

NiD3DVertexShader::NiD3DVertexShader(NiDX9Renderer* renderer)
    : NiD3DShaderProgram(renderer, PROGRAM_VERTEX) {}

NiD3DVertexShader::~NiD3DVertexShader() {
  NiD3DShaderProgramFactory::UnregisterVertexShader(this);
  ReleaseShader();
}

bool NiD3DVertexShader::SetShaderConstant(NiD3DShaderConstantMapEntry* entry, const void* data,
                                          uint32_t count) {
  return SetAsmConstant(entry, data, count);
}

bool NiD3DVertexShader::SetShaderConstantArray(NiD3DShaderConstantMapEntry* entry, const void* data,
                                               uint32_t count, uint32_t n, const uint16_t* remap) {
  return SetAsmConstantArray(entry, data, count, n, remap);
}

bool NiD3DVertexShader::RecreateRendererData() {
  return NiD3DShaderProgramFactory::RecreateVertexShader(this);
}

// ---- HLSL programs -----------------------------------------------------

NiD3DHLSLProgramParts::~NiD3DHLSLProgramParts() {
  NiMemFree(m_pcEntryPoint);
  NiMemFree(m_pcTarget);
}

// The held string is freed before the new one is read, so text must not point into it. Null or
// empty text leaves the slot null.
void NiD3DHLSLProgramParts::SetText(char*& slot, const char* text) {
  NiMemFree(slot);
  slot = nullptr;
  if (!text || !*text) return;
  const size_t n = std::strlen(text) + 1;
  slot = static_cast<char*>(NiMemAlloc(n));
  std::memcpy(slot, text, n);
}

void NiD3DHLSLProgramParts::SetEntryPoint(const char* entry) { SetText(m_pcEntryPoint, entry); }
void NiD3DHLSLProgramParts::SetTarget(const char* target) { SetText(m_pcTarget, target); }

const NiD3DXConstantTable::Constant* NiD3DHLSLProgramParts::Resolve(
    NiD3DShaderConstantMapEntry* entry, const char* programName, const char* what, bool always) {
  // With always false, null also stands for an entry that is already resolved, so such callers
  // test m_bResolved themselves. The callers also make sure that the entry and the table exist.
  if (entry->m_bResolved && !always) return nullptr;
  // An entry without a variable name takes its key as the name, and keeps it for later lookups.
  if (!entry->m_kVariableName.Exists() || !*entry->m_kVariableName.c_str())
    entry->m_kVariableName = entry->m_kKey;
  const char* name = entry->m_kVariableName.c_str();
  const NiD3DXConstantTable::Constant* c = m_spConstantTable->GetConstantByName(name);
  if (!c) {
    // The entry stays unresolved after a miss, so the lookup and this message are repeated the
    // next time it is set.
    NiDX9Diagnostic("%s - %s - variable %s not found\n", what, programName ? programName : "",
                    name ? name : "");
    return nullptr;
  }
  // The table's register and count replace whatever the entry held, and the setters read them from
  // the entry afterwards.
  entry->m_uiRegister = c->registerIndex;
  entry->m_uiRegisterCount = c->registerCount;
  entry->m_bResolved = true;
  return c;
}

namespace {

// The single-constant path both HLSL classes share, once resolved.
template <typename Program>
bool SetHLSLConstant(Program* p, NiD3DShaderConstantMapEntry* entry, const void* data,
                     bool (Program::*floats)(uint32_t, const float*, uint32_t),
                     bool (Program::*ints)(uint32_t, const void*, uint32_t),
                     bool (Program::*bools)(uint32_t, const void*, uint32_t)) {
  switch (entry->GetAttributeType()) {
    case NiD3DShaderConstantMapEntry::ATTRIB_FLOAT:
    case NiD3DShaderConstantMapEntry::ATTRIB_POINT2:
    case NiD3DShaderConstantMapEntry::ATTRIB_POINT3:
    case NiD3DShaderConstantMapEntry::ATTRIB_POINT4:
    case NiD3DShaderConstantMapEntry::ATTRIB_COLOR:
      return (p->*floats)(entry->m_uiRegister, static_cast<const float*>(data),
                          entry->m_uiRegisterCount);
    case NiD3DShaderConstantMapEntry::ATTRIB_UNSIGNED_INT:
      return (p->*ints)(entry->m_uiRegister, data, entry->m_uiRegisterCount);
    case NiD3DShaderConstantMapEntry::ATTRIB_BOOL:
      return (p->*bools)(entry->m_uiRegister, data, entry->m_uiRegisterCount);
    case NiD3DShaderConstantMapEntry::ATTRIB_MATRIX3:
    case NiD3DShaderConstantMapEntry::ATTRIB_MATRIX4: {
      float t[16];
      // Reads 16 floats for a MATRIX3 as well. After the transpose each register holds one column
      // of the source, so a variable of 3 registers receives the first three columns.
      Transpose4(static_cast<const float*>(data), t);
      // The local array holds four registers of four floats, and a larger count would read past
      // its end.
      if (entry->m_uiRegisterCount > 4) return false;
      return (p->*floats)(entry->m_uiRegister, t, entry->m_uiRegisterCount);
    }
    default:
      return false;
  }
}

}  // namespace

// Writes the members that both HLSL classes share. Dropping the table in DestroyRendererData makes
// the setters return false until a new one is in place, and ends the life of names returned by
// GetVariableName. SetShaderConstant ignores the caller's count in favour of the variable's
// register count, and it resolves the entry before giving up on missing data.
#define NI_HLSL_PROGRAM_BODY(Class, Base, What)                                                   \
  uint32_t Class::GetVariableCount() const {                                                      \
    return m_spConstantTable ? m_spConstantTable->GetConstantCount() : 0;                         \
  }                                                                                               \
  const char* Class::GetVariableName(uint32_t index) const {                                      \
    const NiD3DXConstantTable::Constant* c =                                                      \
        m_spConstantTable ? m_spConstantTable->GetConstant(index) : nullptr;                      \
    return c ? c->name.c_str() : nullptr;                                                         \
  }                                                                                               \
  void Class::DestroyRendererData() {                                                             \
    Base::DestroyRendererData();                                                                  \
    m_spConstantTable = nullptr;                                                                  \
  }                                                                                               \
  bool Class::SetShaderConstant(NiD3DShaderConstantMapEntry* entry, const void* data, uint32_t) { \
    if (!entry || !m_spConstantTable || !m_pkDevice) return false;                                \
    if (!data) data = entry->m_pvDefaultData;                                                     \
    if (!entry->m_bResolved && !Resolve(entry, GetName(), What "::SetShaderConstant", false))     \
      return false;                                                                               \
    if (!data) return false;                                                                      \
    return SetHLSLConstant<NiD3DShaderProgram>(this, entry, data, &Class::SetFloats,              \
                                               &Class::SetInts, &Class::SetBools);                \
  }

NI_HLSL_PROGRAM_BODY(NiD3DHLSLPixelShader, NiD3DPixelShader, "NiD3DHLSLPixelShader")
NI_HLSL_PROGRAM_BODY(NiD3DHLSLVertexShader, NiD3DVertexShader, "NiD3DHLSLVertexShader")
#undef NI_HLSL_PROGRAM_BODY

namespace {

// Element i of an array constant, transposed when asked, as n registers.
bool SetArrayElement(NiD3DShaderProgram* p,
                     bool (NiD3DShaderProgram::*floats)(uint32_t, const float*, uint32_t),
                     uint32_t reg, const float* element, uint32_t n, bool transpose) {
  if (!transpose) return (p->*floats)(reg, element, n);
  // The transposed copy has room for four registers only.
  if (n > 4) return false;
  float t[16];
  Transpose4(element, t);
  return (p->*floats)(reg, t, n);
}

}  // namespace

bool NiD3DHLSLVertexShader::SetShaderConstantArray(NiD3DShaderConstantMapEntry* entry,
                                                   const void* data, uint32_t count, uint32_t n,
                                                   const uint16_t* remap) {
  if (!entry || !m_spConstantTable || !m_pkDevice) return false;
  if (!data) data = entry->m_pvDefaultData;
  // Resolved on every call, because the parameter class needed below is kept in the table and not
  // in the entry.
  const NiD3DXConstantTable::Constant* c =
      Resolve(entry, GetName(), "NiD3DHLSLVertexShader::SetShaderConstantArray", true);
  if (!c || !data) return false;
  // The bone-matrix constants arrive already transposed.
  const bool transpose = c->parameterClass == NiD3DXConstantTable::PC_MATRIX_COLUMNS &&
                         !(entry->m_uiInternal >= 33 && entry->m_uiInternal <= 36);
  const float* floats = static_cast<const float*>(data);
  // With nothing to reorder or transpose, one call sends the whole variable. Its length is the
  // variable's register count, so data must hold that many registers whatever count and n say.
  if (!remap && !transpose) return SetFloats(entry->m_uiRegister, floats, entry->m_uiRegisterCount);
  for (uint32_t i = 0; i < count; ++i) {
    // With n = 4 and remap[1] = 6, element 1 goes to registers 4 to 7 past the base and is read
    // from float 96 onwards.
    const uint32_t source = remap ? remap[i] : i;
    // A failure stops the loop, and the elements sent before it stay set.
    if (!SetArrayElement(this, &NiD3DHLSLVertexShader::SetFloats, entry->m_uiRegister + i * n,
                         floats + size_t(source) * n * 4, n, transpose))
      return false;
  }
  return true;
}

bool NiD3DHLSLPixelShader::SetShaderConstantArray(NiD3DShaderConstantMapEntry* entry,
                                                  const void* data, uint32_t, uint32_t n,
                                                  const uint16_t* remap) {
  // An n of 0 is refused here because it divides the register count below: 12 registers with n = 4
  // make 3 elements.
  if (!entry || !m_spConstantTable || !m_pkDevice || n == 0) return false;
  if (!data) data = entry->m_pvDefaultData;
  const NiD3DXConstantTable::Constant* c =
      Resolve(entry, GetName(), "NiD3DHLSLPixelShader::SetShaderConstantArray", true);
  if (!c || !data) return false;
  const bool transpose = c->parameterClass == NiD3DXConstantTable::PC_MATRIX_COLUMNS;
  const float* floats = static_cast<const float*>(data);
  // The element count comes from the variable, not from the caller.
  const uint32_t elements = entry->m_uiRegisterCount / n;
  if (!remap && !transpose) return SetFloats(entry->m_uiRegister, floats, entry->m_uiRegisterCount);
  for (uint32_t i = 0; i < elements; ++i) {
    // A remap table must have an index for each element of the variable, since the loop runs over
    // the variable's length.
    const uint32_t source = remap ? remap[i] : i;
    if (!SetArrayElement(this, &NiD3DHLSLPixelShader::SetFloats, entry->m_uiRegister + i * n,
                         floats + size_t(source) * n * 4, n, transpose))
      return false;
  }
  return true;
}
