/*
 * Turns shader source or compiled code into device programs, and finds, registers and rebuilds
 * those programs. A creator is looked up by extension, gets code from a file or buffer, makes the
 * device program, and hands back an object that keeps its code and its creator, so that the
 * program can be made again after a device reset. The HLSL creator compiles text and keeps the
 * result in a wrapped form; the assembly and binary creators share one creation path and differ
 * only in how they load code. Creators reach the device through a shared static renderer, which
 * must be set before programs are made. The directory list and program registry belong to the
 * single factory object, while the creator table has its own lifetime.
 */
#include "engine/dx9/ni_d3d_shader_program_factory.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/ni_file.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/ni_dx9_renderer.h"

NiDX9Renderer* NiD3DProgramCreator::ms_pkRenderer = nullptr;
NiD3DShaderProgramFactory* NiD3DShaderProgramFactory::ms_pkFactory = nullptr;
// Made by the first registration rather than at start-up, so code that reads it must allow for
// null. Shutdown of the factory leaves it in place.
std::unordered_map<std::string, NiD3DProgramCreator*>* NiD3DShaderProgramFactory::ms_pkCreators =
    nullptr;

namespace {

// Bounds stored directories and the local path buffers alike. A directory is kept to at most 259
// characters, which leaves room for the terminator in a buffer of this size.
constexpr uint32_t kMaxPath = 260;
// Registration and lookup cut keys at this same length, so an overlong extension is shortened
// alike on both sides.
constexpr size_t kMaxCreatorKey = 256;

// A directory as the list keeps it: bounded, with '\\' separators.
std::string NormaliseDirectory(const char* path) {
  // strnlen stops at the limit, so a longer path is cut rather than refused. Adding and removing
  // both come through here, so "a/b" and "a\b" name the same entry.
  std::string out(path, strnlen(path, kMaxPath - 1));
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string Lower(const char* text, size_t limit) {
  std::string out(text, strnlen(text, limit));
  // The cast matters: tolower is undefined for negative values other than EOF, which a plain char
  // above 127 can become.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads the major version from bits 8 to 15 and the minor from bits 0 to 7, ignoring higher bits.
// With stage 'v', 0xFFFE0300 gives "vs_3_0". Version 0 gives an empty profile. The longest result,
// such as "vs_255_255", needs 11 bytes with its terminator and fits the buffer.
std::string ProfileOf(char stage, uint32_t version) {
  if (version == 0) return {};
  char text[16];
  std::snprintf(text, sizeof(text), "%cs_%u_%u", stage, (version >> 8) & 0xFF, version & 0xFF);
  return text;
}

}  // namespace

// ---- NiD3DProgramCreator ------------------------------------------------

void NiD3DProgramCreator::SetRenderer(NiDX9Renderer* renderer) { ms_pkRenderer = renderer; }

// The device is asked for anew on each call instead of being cached here, so a change of renderer
// takes effect at once. Null is an ordinary answer and callers must test for it.
plat::gpu::Device* NiD3DProgramCreator::GetDevice() {
  return ms_pkRenderer ? ms_pkRenderer->GetD3DDevice() : nullptr;
}

std::string NiD3DProgramCreator::GetVertexShaderProfile() {
  plat::gpu::Device* d = GetDevice();
  return d ? ProfileOf('v', d->GetCaps().vertexShaderVersion) : std::string();
}

std::string NiD3DProgramCreator::GetPixelShaderProfile() {
  plat::gpu::Device* d = GetDevice();
  return d ? ProfileOf('p', d->GetCaps().pixelShaderVersion) : std::string();
}

// Without a device the result is kInvalidCall. A handle is passed on only with kOk, so whatever a
// failed call may have written to it is dropped and callers can test for 0 alone.
plat::gpu::Handle NiD3DProgramCreator::MakeDeviceProgram(const uint8_t* blob, uint32_t size,
                                                         plat::gpu::Result* result) {
  plat::gpu::Device* d = GetDevice();
  plat::gpu::Handle h = 0;
  *result = d ? d->CreateProgram(std::span<const uint8_t>(blob, size), &h)
              : plat::gpu::Result::kInvalidCall;
  return *result == plat::gpu::Result::kOk ? h : 0;
}

uint8_t* NiD3DProgramCreator::CopyCode(const void* code, uint32_t size) {
  // A size of 0 still asks for one byte, and the copy is then skipped, so code may be null in that
  // case.
  uint8_t* out = static_cast<uint8_t*>(NiMemAlloc(size ? size : 1));
  if (size) std::memcpy(out, code, size);
  return out;
}

// Gives a missing name and a failed search their own report texts. The search may already have
// reported each directory it passed over, so the report here is the closing one. The path is
// meaningful only when this returns true.
bool NiD3DProgramCreator::LocateFile(const char* file, char* path, uint32_t pathSize,
                                     bool recoverable) {
  if (!file || !*file) {
    NiShaderFactory::ReportError(1, recoverable, "Invalid shader file name\n");
    return false;
  }
  if (!NiD3DShaderProgramFactory::FindProgramFile(file, path, pathSize)) {
    NiShaderFactory::ReportError(1, recoverable, "Failed to find shader program file %s\n", file);
    return false;
  }
  return true;
}

// Hands the kept code to the device exactly as stored, which suits programs whose code is plain
// device bytes. The HLSL creator overrides this because its kept code is wrapped. A failed attempt
// still stores the 0 handle, so the program then counts as having no device program.
bool NiD3DProgramCreator::RecreateVertexShader(NiD3DVertexShader* program) {
  if (!program || !program->GetCode()) return false;
  plat::gpu::Result r;
  const plat::gpu::Handle h = MakeDeviceProgram(program->GetCode(), program->GetCodeSize(), &r);
  program->SetVertexShader(h);
  return h != 0;
}

bool NiD3DProgramCreator::RecreatePixelShader(NiD3DPixelShader* program) {
  if (!program || !program->GetCode()) return false;
  plat::gpu::Result r;
  const plat::gpu::Handle h = MakeDeviceProgram(program->GetCode(), program->GetCodeSize(), &r);
  program->SetPixelShader(h);
  return h != 0;
}

// ---- HLSL -------------------------------------------------------------

bool NiD3DHLSLProgramCreator::Compile(const std::string& text, const char* entry,
                                      const char* target, std::string* errors,
                                      std::vector<uint8_t>* code) {
  plat::gpu::Device* d = GetDevice();
  plat::gpu::ProgramText program{text, entry, target};
  // Holds the bare device bytes. The caller receives them wrapped together with the source text,
  // so they must be unwrapped again before the device sees them. On failure the caller's code is
  // left untouched.
  std::vector<uint8_t> blob;
  const plat::gpu::Result r =
      d ? d->CompileProgram(program, &blob, errors) : plat::gpu::Result::kInvalidCall;
  if (r != plat::gpu::Result::kOk) {
    // Covers a compiler that failed silently and also the case of no device, where no compiler
    // ran, so the caller's report has some text to show.
    if (errors->empty()) *errors = "NONE REPORTED";
    return false;
  }
  *code = NiD3DHLSLCode::Wrap(text, blob);
  return true;
}

// Shared last step for HLSL programs, whether just compiled or supplied as code. It takes over the
// program object: on failure the object is deleted and null returned, so callers must not touch
// their own pointer afterwards. The code vector stays the caller's.
template <typename Program>
Program* NiD3DHLSLProgramCreator::Finish(Program* program, const std::vector<uint8_t>& code,
                                         const char* name, const char* fileName, const char* entry,
                                         const char* target, bool recoverable, bool reportCreate,
                                         NiD3DXConstantTable* table) {
  const uint8_t* blob = nullptr;
  uint32_t blobSize = 0;
  // Only the unwrapped part goes to the device, while the whole wrapped code is what the program
  // keeps further down.
  NiD3DHLSLCode::Unwrap(code.data(), uint32_t(code.size()), nullptr, &blob, &blobSize);
  plat::gpu::Result r;
  const plat::gpu::Handle h = MakeDeviceProgram(blob, blobSize, &r);
  // Read from the object because this template serves both shader kinds. It only selects the
  // message texts.
  const bool vertex = program->GetProgramType() == NiD3DShaderProgram::PROGRAM_VERTEX;
  if (!h) {
    // The first report carries the device's result code and the second the program's name.
    // Programs made from supplied code turn the first one off and leave only the second.
    if (reportCreate)
      NiShaderFactory::ReportError(1, recoverable,
                                   vertex ? "Failed to create vertex shader\nError 0x%08x\n"
                                          : "Failed to create pixel shader\nError 0x%08x\n",
                                   uint32_t(r));
    NiShaderFactory::ReportError(
        1, recoverable,
        vertex ? "Failed CreateVertexShader call on %s\n" : "Failed CreatePixelShader call on %s\n",
        name ? name : "");
    delete program;
    return nullptr;
  }
  program->SetName(name);
  program->SetProgramFileName(fileName);
  // The program gets its own copy because the vector belongs to the caller. It is stored still
  // wrapped, since the Recreate methods unwrap it and read the constant table from it again.
  program->SetCode(uint32_t(code.size()), CopyCode(code.data(), uint32_t(code.size())));
  // Recreation goes back through this pointer. Creators carry no reference count, so the creator
  // must still exist whenever one of its programs is recreated.
  program->SetCreator(this);
  program->SetShaderHandle(h);
  program->SetEntryPoint(entry);
  program->SetTarget(target);
  // A caller that already read the table while checking the code passes it in; otherwise it is
  // read from the code here.
  program->SetConstantTable(
      table ? table : NiD3DHLSLCode::GetShaderConstantTable(code.data(), uint32_t(code.size())));
  return program;
}

namespace {

// The first resize makes room for the reported file size and the second trims the text to the
// bytes actually read. A file that cannot be opened gives an empty string.
std::string ReadWholeFile(const char* path) {
  std::unique_ptr<NiFile> f(NiFile::Open(path, NiFile::READ_ONLY));
  std::string text;
  if (f && f->IsGood()) {
    text.resize(f->GetFileSize());
    text.resize(f->Read(text.data(), uint32_t(text.size())));
  }
  return text;
}

}  // namespace

bool NiD3DHLSLProgramCreator::CompileFile(const char* file, const char* entry, const char* target,
                                          bool recoverable, std::vector<uint8_t>* code) {
  char path[kMaxPath];
  if (!LocateFile(file, path, sizeof(path), recoverable)) return false;
  std::string errors;
  if (Compile(ReadWholeFile(path), entry, target, &errors, code)) return true;
  // Names the file as the caller asked for it, not the path at which the search found it.
  NiShaderFactory::ReportError(1, recoverable,
                               "Failed to compile shader %s in file %s\nError: %s\n", entry, file,
                               errors.c_str());
  return false;
}

bool NiD3DHLSLProgramCreator::CompileBuffer(const void* buffer, uint32_t size, const char* entry,
                                            const char* target, bool recoverable,
                                            std::vector<uint8_t>* code) {
  // Checked first because building a string from a null pointer is undefined.
  if (!buffer || size == 0) {
    NiShaderFactory::ReportError(1, recoverable, "Invalid shader buffer\n");
    return false;
  }
  std::string errors;
  // The length is given explicitly, so the buffer needs no terminating zero.
  if (Compile(std::string(static_cast<const char*>(buffer), size), entry, target, &errors, code))
    return true;
  NiShaderFactory::ReportError(1, recoverable,
                               "Failed to assemble shader %s from memory\nError: %s\n", entry,
                               errors.c_str());
  return false;
}

// A null target picks the device's own profile and a null entry becomes "main". The declaration
// handle is unnamed because HLSL programs do not use it here.
NiD3DVertexShader* NiD3DHLSLProgramCreator::CreateVertexShaderFromFile(
    const char* file, const char* name, const char* entry, const char* target, plat::gpu::Handle,
    uint32_t usage, bool softwareVP, bool recoverable) {
  const std::string profile = target ? target : GetVertexShaderProfile();
  if (!entry) entry = "main";
  std::vector<uint8_t> code;
  if (!CompileFile(file, entry, profile.c_str(), recoverable, &code)) return nullptr;
  NiD3DHLSLVertexShader* p = new NiD3DHLSLVertexShader(GetRenderer());
  // Set before Finish, which may delete the object and return null. Setting these afterwards would
  // need a null test.
  p->SetUsage(usage);
  p->SetSoftwareVertexProcessing(softwareVP);
  return Finish(p, code, name, file, entry, profile.c_str(), recoverable);
}

// Follows the same path as the file variant, but the program gets a null file name because its
// text came from memory.
NiD3DVertexShader* NiD3DHLSLProgramCreator::CreateVertexShaderFromBuffer(
    const void* buffer, uint32_t size, const char* name, const char* entry, const char* target,
    plat::gpu::Handle, uint32_t usage, bool softwareVP, bool recoverable) {
  const std::string profile = target ? target : GetVertexShaderProfile();
  if (!entry) entry = "main";
  std::vector<uint8_t> code;
  if (!CompileBuffer(buffer, size, entry, profile.c_str(), recoverable, &code)) return nullptr;
  NiD3DHLSLVertexShader* p = new NiD3DHLSLVertexShader(GetRenderer());
  p->SetUsage(usage);
  p->SetSoftwareVertexProcessing(softwareVP);
  return Finish(p, code, name, nullptr, entry, profile.c_str(), recoverable);
}

// Pixel shaders have no usage or software processing settings, so the new object goes straight
// into Finish.
NiD3DPixelShader* NiD3DHLSLProgramCreator::CreatePixelShaderFromFile(
    const char* file, const char* name, const char* entry, const char* target, bool recoverable) {
  const std::string profile = target ? target : GetPixelShaderProfile();
  if (!entry) entry = "main";
  std::vector<uint8_t> code;
  if (!CompileFile(file, entry, profile.c_str(), recoverable, &code)) return nullptr;
  return Finish(new NiD3DHLSLPixelShader(GetRenderer()), code, name, file, entry, profile.c_str(),
                recoverable);
}

NiD3DPixelShader* NiD3DHLSLProgramCreator::CreatePixelShaderFromBuffer(
    const void* buffer, uint32_t size, const char* name, const char* entry, const char* target,
    bool recoverable) {
  const std::string profile = target ? target : GetPixelShaderProfile();
  if (!entry) entry = "main";
  std::vector<uint8_t> code;
  if (!CompileBuffer(buffer, size, entry, profile.c_str(), recoverable, &code)) return nullptr;
  return Finish(new NiD3DHLSLPixelShader(GetRenderer()), code, name, nullptr, entry,
                profile.c_str(), recoverable);
}

// Nothing is compiled here; the profile is only recorded as the program's target. The constant
// table is read first and doubles as the entry check: code without one is turned down with no
// report, before any program object exists.
NiD3DHLSLVertexShader* NiD3DHLSLProgramCreator::CreateVertexShaderFromCode(
    const uint8_t* code, uint32_t size, const char* name, const char* entry, const char* target) {
  NiD3DXConstantTablePtr table = NiD3DHLSLCode::GetShaderConstantTable(code, size);
  if (!table) return nullptr;
  const std::string profile = target ? target : GetVertexShaderProfile();
  std::vector<uint8_t> kept(code, code + size);
  // The two false values mark the failure as not recoverable and suppress the report with the
  // device's result code. The null before them is the file name.
  return Finish(new NiD3DHLSLVertexShader(GetRenderer()), kept, name, nullptr,
                entry ? entry : "main", profile.c_str(), false, false, table);
}

// The pixel counterpart, with the same table check before anything is allocated.
NiD3DHLSLPixelShader* NiD3DHLSLProgramCreator::CreatePixelShaderFromCode(
    const uint8_t* code, uint32_t size, const char* name, const char* entry, const char* target) {
  NiD3DXConstantTablePtr table = NiD3DHLSLCode::GetShaderConstantTable(code, size);
  if (!table) return nullptr;
  const std::string profile = target ? target : GetPixelShaderProfile();
  std::vector<uint8_t> kept(code, code + size);
  return Finish(new NiD3DHLSLPixelShader(GetRenderer()), kept, name, nullptr,
                entry ? entry : "main", profile.c_str(), false, false, table);
}

// Accepts only HLSL vertex shaders. The cast of a null program is null too, and since that test
// comes first, the unwrapping never reads through a null program.
bool NiD3DHLSLProgramCreator::RecreateVertexShader(NiD3DVertexShader* program) {
  auto* hlsl = dynamic_cast<NiD3DHLSLVertexShader*>(program);
  const uint8_t* blob = nullptr;
  uint32_t blobSize = 0;
  if (!hlsl ||
      !NiD3DHLSLCode::Unwrap(program->GetCode(), program->GetCodeSize(), nullptr, &blob, &blobSize))
    return false;
  plat::gpu::Result r;
  // The handle is stored before it is judged, and the return value reads it back from the program.
  // The constant table is read again from the kept code even if the device refused the program.
  program->SetVertexShader(MakeDeviceProgram(blob, blobSize, &r));
  hlsl->SetConstantTable(
      NiD3DHLSLCode::GetShaderConstantTable(program->GetCode(), program->GetCodeSize()));
  return program->GetVertexShader() != 0;
}

// Works as the vertex version does, but for HLSL pixel shaders, so a program of another class is
// refused.
bool NiD3DHLSLProgramCreator::RecreatePixelShader(NiD3DPixelShader* program) {
  auto* hlsl = dynamic_cast<NiD3DHLSLPixelShader*>(program);
  const uint8_t* blob = nullptr;
  uint32_t blobSize = 0;
  if (!hlsl ||
      !NiD3DHLSLCode::Unwrap(program->GetCode(), program->GetCodeSize(), nullptr, &blob, &blobSize))
    return false;
  plat::gpu::Result r;
  program->SetPixelShader(MakeDeviceProgram(blob, blobSize, &r));
  hlsl->SetConstantTable(
      NiD3DHLSLCode::GetShaderConstantTable(program->GetCode(), program->GetCodeSize()));
  return program->GetPixelShader() != 0;
}

// ---- Assembly and compiled code ------------------------------------------

bool NiD3DAsmProgramCreator::LoadCodeFromFile(const char* file, uint8_t**, uint32_t*,
                                              bool recoverable) {
  char path[kMaxPath];
  // The search comes before the refusal, so a missing file is reported as missing and only a file
  // that exists gets the assembler's message.
  if (!LocateFile(file, path, sizeof(path), recoverable)) return false;
  NiShaderFactory::ReportError(1, recoverable, "Failed to assemble shader %s\nError: %s\n", file,
                               kNoAssembler);
  return false;
}

// The output parameters are unnamed because no code is ever produced. Since this always returns
// false, the creation methods stop before Make unless a derived class overrides the loading.
bool NiD3DAsmProgramCreator::LoadCodeFromBuffer(const void* buffer, uint32_t size, uint8_t**,
                                                uint32_t*, bool recoverable) {
  if (!buffer || size == 0) {
    NiShaderFactory::ReportError(1, recoverable, "Invalid shader buffer\n");
    return false;
  }
  NiShaderFactory::ReportError(1, recoverable, "Failed to assemble shader from memory\nError: %s\n",
                               kNoAssembler);
  return false;
}

bool NiD3DBinaryProgramCreator::LoadCodeFromFile(const char* file, uint8_t** code, uint32_t* size,
                                                 bool recoverable) {
  char path[kMaxPath];
  if (!LocateFile(file, path, sizeof(path), recoverable)) return false;
  std::unique_ptr<NiFile> f(NiFile::Open(path, NiFile::READ_ONLY));
  if (!f || !f->IsGood()) {
    NiShaderFactory::ReportError(1, recoverable, "Invalid shader file %s\n", path);
    return false;
  }
  const uint32_t bytes = f->GetFileSize();
  // Four zero bytes follow the file's content but are not counted in the returned size: a 100-byte
  // file takes 104 bytes, with bytes 100 to 103 zero, and is reported as 100. The size is widened
  // before the addition so that the sum is not made in 32 bits.
  uint8_t* buffer = static_cast<uint8_t*>(NiMemAlloc(size_t(bytes) + 4));
  std::memset(buffer + bytes, 0, 4);
  // A short read is a failed load.
  if (f->Read(buffer, bytes) != bytes) {
    // The caller's pointer and size are set only after a complete read, so a failure leaves the
    // caller nothing to free.
    NiMemFree(buffer);
    return false;
  }
  *code = buffer;
  *size = bytes;
  return true;
}

// Copies the bytes so that the program can own them. The caller's buffer stays the caller's and
// may go once this returns.
bool NiD3DBinaryProgramCreator::LoadCodeFromBuffer(const void* buffer, uint32_t bufferSize,
                                                   uint8_t** code, uint32_t* size,
                                                   bool recoverable) {
  if (!buffer || bufferSize == 0) {
    NiShaderFactory::ReportError(1, recoverable, "Invalid shader buffer\n");
    return false;
  }
  *code = CopyCode(buffer, bufferSize);
  *size = bufferSize;
  return true;
}

// Takes over both the program and the code buffer. On failure it releases both, and on success the
// buffer itself passes to the program without another copy. The code must therefore come from the
// engine allocator, as CopyCode and the file loader provide.
template <typename Program>
Program* NiD3DAsmProgramCreator::Make(Program* program, uint8_t* code, uint32_t size,
                                      const char* name, const char* fileName, bool recoverable) {
  plat::gpu::Result r;
  const plat::gpu::Handle h = MakeDeviceProgram(code, size, &r);
  const bool vertex = program->GetProgramType() == NiD3DShaderProgram::PROGRAM_VERTEX;
  if (!h) {
    NiShaderFactory::ReportError(
        1, recoverable,
        vertex ? "Failed CreateVertexShader call on %s\n" : "Failed CreatePixelShader call on %s\n",
        name ? name : "");
    NiMemFree(code);
    delete program;
    return nullptr;
  }
  program->SetName(name);
  program->SetProgramFileName(fileName);
  program->SetCode(size, code);
  program->SetCreator(this);
  program->SetShaderHandle(h);
  return program;
}

// Loading is virtual and decides the outcome: the assembly creator stops there, while the binary
// creator goes on to Make. Entry and target are ignored because no compiler is run.
NiD3DVertexShader* NiD3DAsmProgramCreator::CreateVertexShaderFromFile(
    const char* file, const char* name, const char*, const char*, plat::gpu::Handle declaration,
    uint32_t usage, bool softwareVP, bool recoverable) {
  uint8_t* code = nullptr;
  uint32_t size = 0;
  if (!LoadCodeFromFile(file, &code, &size, recoverable)) return nullptr;
  NiD3DVertexShader* p =
      Make(new NiD3DVertexShader(GetRenderer()), code, size, name, file, recoverable);
  // Make may have deleted the program, so these settings wait until it is known to exist. Unlike
  // the HLSL creator, this one also stores the vertex declaration.
  if (p) {
    p->SetUsage(usage);
    p->SetVertexDeclaration(declaration);
    p->SetSoftwareVertexProcessing(softwareVP);
  }
  return p;
}

// Differs from the file variant only in the loader it calls and in the null file name.
NiD3DVertexShader* NiD3DAsmProgramCreator::CreateVertexShaderFromBuffer(
    const void* buffer, uint32_t bufferSize, const char* name, const char*, const char*,
    plat::gpu::Handle declaration, uint32_t usage, bool softwareVP, bool recoverable) {
  uint8_t* code = nullptr;
  uint32_t size = 0;
  if (!LoadCodeFromBuffer(buffer, bufferSize, &code, &size, recoverable)) return nullptr;
  NiD3DVertexShader* p =
      Make(new NiD3DVertexShader(GetRenderer()), code, size, name, nullptr, recoverable);
  if (p) {
    p->SetUsage(usage);
    p->SetVertexDeclaration(declaration);
    p->SetSoftwareVertexProcessing(softwareVP);
  }
  return p;
}

// Nothing is left to set after Make, so its answer, null included, goes straight back to the
// caller.
NiD3DPixelShader* NiD3DAsmProgramCreator::CreatePixelShaderFromFile(const char* file,
                                                                    const char* name, const char*,
                                                                    const char*, bool recoverable) {
  uint8_t* code = nullptr;
  uint32_t size = 0;
  if (!LoadCodeFromFile(file, &code, &size, recoverable)) return nullptr;
  return Make(new NiD3DPixelShader(GetRenderer()), code, size, name, file, recoverable);
}

NiD3DPixelShader* NiD3DAsmProgramCreator::CreatePixelShaderFromBuffer(const void* buffer,
                                                                      uint32_t bufferSize,
                                                                      const char* name, const char*,
                                                                      const char*,
                                                                      bool recoverable) {
  uint8_t* code = nullptr;
  uint32_t size = 0;
  if (!LoadCodeFromBuffer(buffer, bufferSize, &code, &size, recoverable)) return nullptr;
  return Make(new NiD3DPixelShader(GetRenderer()), code, size, name, nullptr, recoverable);
}

// ---- NiD3DShaderProgramFactory ------------------------------------------

NiD3DShaderProgramFactory::NiD3DShaderProgramFactory() = default;

NiD3DShaderProgramFactory::~NiD3DShaderProgramFactory() {
  // Shutdown has already cleared the pointer by the time its release gets here. The test covers a
  // factory destroyed in another way, and keeps a second instance from clearing the current one.
  if (ms_pkFactory == this) ms_pkFactory = nullptr;
}

NiD3DShaderProgramFactory* NiD3DShaderProgramFactory::Create() {
  if (!ms_pkFactory) {
    ms_pkFactory = new NiD3DShaderProgramFactory;
    // This is the factory's own reference, which Shutdown gives back. Further calls return the
    // same object and add no reference.
    ms_pkFactory->IncRefCount();
  }
  return ms_pkFactory;
}

void NiD3DShaderProgramFactory::Shutdown() {
  NiD3DShaderProgramFactory* f = ms_pkFactory;
  // Cleared before the reference is dropped, so static calls made while the object is being
  // destroyed find no factory instead of a half-destroyed one.
  ms_pkFactory = nullptr;
  if (f) f->DecRefCount();
}

// The front of the list is searched first. Adding a listed directory again does not move it
// forward: after A, then B, then "a", the order is still B, A.
void NiD3DShaderProgramFactory::AddProgramDirectory(const char* path) {
  if (!ms_pkFactory || !path || !*path) return;
  const std::string dir = NormaliseDirectory(path);
  for (const std::string& d : ms_pkFactory->m_kDirectories)
    if (strcasecmp(d.c_str(), dir.c_str()) == 0) return;
  ms_pkFactory->m_kDirectories.insert(ms_pkFactory->m_kDirectories.begin(), dir);
}

// One match is enough, because adding refuses duplicates. Returning straight after the erase also
// avoids using the iterator it invalidated.
void NiD3DShaderProgramFactory::RemoveProgramDirectory(const char* path) {
  if (!ms_pkFactory || !path || !*path) return;
  const std::string dir = NormaliseDirectory(path);
  auto& list = ms_pkFactory->m_kDirectories;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (strcasecmp(it->c_str(), dir.c_str()) == 0) {
      list.erase(it);
      return;
    }
}

void NiD3DShaderProgramFactory::RemoveAllProgramDirectories() {
  if (ms_pkFactory) ms_pkFactory->m_kDirectories.clear();
}

uint32_t NiD3DShaderProgramFactory::GetProgramDirectoryCount() {
  return ms_pkFactory ? uint32_t(ms_pkFactory->m_kDirectories.size()) : 0;
}

const char* NiD3DShaderProgramFactory::GetFirstProgramDirectory(uint32_t& position) {
  position = 0;
  return GetNextProgramDirectory(position);
}

// The position is the index of the next entry to return, so the list must not change during a
// walk: removing an earlier entry would make it skip one. The returned text belongs to the list
// and lasts only while its entry stays unchanged.
const char* NiD3DShaderProgramFactory::GetNextProgramDirectory(uint32_t& position) {
  if (!ms_pkFactory || position >= ms_pkFactory->m_kDirectories.size()) return nullptr;
  return ms_pkFactory->m_kDirectories[position++].c_str();
}

// The null test must come first because the lookup builds a string from the name. The answer is a
// plain pointer and no reference is added for the caller.
NiD3DVertexShader* NiD3DShaderProgramFactory::FindVertexShader(const char* name) {
  if (!ms_pkFactory || !name) return nullptr;
  auto it = ms_pkFactory->m_kVertexShaders.find(name);
  return it == ms_pkFactory->m_kVertexShaders.end() ? nullptr : it->second;
}

NiD3DPixelShader* NiD3DShaderProgramFactory::FindPixelShader(const char* name) {
  if (!ms_pkFactory || !name) return nullptr;
  auto it = ms_pkFactory->m_kPixelShaders.find(name);
  return it == ms_pkFactory->m_kPixelShaders.end() ? nullptr : it->second;
}

// A later program takes the place of an earlier one with the same name. The map holds plain
// pointers and does not keep programs alive, so a program must be unregistered before it is
// destroyed. Null is accepted, so a creator's failed result can be passed in directly.
void NiD3DShaderProgramFactory::RegisterVertexShader(NiD3DVertexShader* program) {
  if (ms_pkFactory && program && program->GetName())
    ms_pkFactory->m_kVertexShaders[program->GetName()] = program;
}

// Pixel shaders have their own map, so a vertex and a pixel shader may share a name.
void NiD3DShaderProgramFactory::RegisterPixelShader(NiD3DPixelShader* program) {
  if (ms_pkFactory && program && program->GetName())
    ms_pkFactory->m_kPixelShaders[program->GetName()] = program;
}

// Looks the program up by its current name, so the name must still be the one it was registered
// under.
void NiD3DShaderProgramFactory::UnregisterVertexShader(NiD3DVertexShader* program) {
  if (!ms_pkFactory || !program || !program->GetName()) return;
  auto it = ms_pkFactory->m_kVertexShaders.find(program->GetName());
  // Only this program leaves: another of the same name stays registered.
  if (it != ms_pkFactory->m_kVertexShaders.end() && it->second == program)
    ms_pkFactory->m_kVertexShaders.erase(it);
}

void NiD3DShaderProgramFactory::UnregisterPixelShader(NiD3DPixelShader* program) {
  if (!ms_pkFactory || !program || !program->GetName()) return;
  auto it = ms_pkFactory->m_kPixelShaders.find(program->GetName());
  if (it != ms_pkFactory->m_kPixelShaders.end() && it->second == program)
    ms_pkFactory->m_kPixelShaders.erase(it);
}

NiD3DVertexShader* NiD3DShaderProgramFactory::CreateVertexShaderFromBuffer(
    const void* code, uint32_t size, const char* creatorKey, const char* name, const char* entry,
    const char* target, plat::gpu::Handle declaration, uint32_t usage, bool softwareVP,
    bool recoverable) {
  if (!ms_pkFactory || !code || !size) return nullptr;
  // A registered name wins before the creator is even looked up, so the code, target and other
  // arguments are then ignored. A null name matches nothing and goes on to the creator.
  if (NiD3DVertexShader* p = FindVertexShader(name)) return p;
  // The key may be a bare extension or a whole file name, since the lookup uses the part after the
  // last dot.
  NiD3DProgramCreator* creator = FindCreator(creatorKey);
  if (!creator) return nullptr;
  NiD3DVertexShader* p = creator->CreateVertexShaderFromBuffer(
      code, size, name, entry, target, declaration, usage, softwareVP, recoverable);
  RegisterVertexShader(p);
  return p;
}

// Same order as for vertex shaders: registered program first, then creator, then registration of
// the result.
NiD3DPixelShader* NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(
    const void* code, uint32_t size, const char* creatorKey, const char* name, const char* entry,
    const char* target, bool recoverable) {
  if (!ms_pkFactory || !code || !size) return nullptr;
  if (NiD3DPixelShader* p = FindPixelShader(name)) return p;
  NiD3DProgramCreator* creator = FindCreator(creatorKey);
  if (!creator) return nullptr;
  NiD3DPixelShader* p =
      creator->CreatePixelShaderFromBuffer(code, size, name, entry, target, recoverable);
  RegisterPixelShader(p);
  return p;
}

// Tries the name as given, then its last part in each directory from newest to oldest. With
// "Shaders/Water.hlsl" and the directory "D:\fx", the second attempt is "D:\fx\Water.hlsl". The
// path is written only when a file is found.
bool NiD3DShaderProgramFactory::FindProgramFile(const char* name, char* path, uint32_t pathSize) {
  if (!name || !path || pathSize == 0) return false;
  if (NiFile::CanOpen(name, NiFile::READ_ONLY)) {
    std::snprintf(path, pathSize, "%s", name);
    return true;
  }
  // Only the directory search needs the factory; a name that opens directly was already answered
  // above.
  if (!ms_pkFactory) {
    NiShaderFactory::ReportError(1, false, "No valid shader program factory\n");
    return false;
  }
  // Only the file name and extension are searched for.
  const char* base = name;
  // Each separator moves the start one past itself, so the last one decides. The colon handles a
  // drive prefix without a slash, as in "C:Water.hlsl".
  for (const char* c = name; *c; ++c)
    if (*c == '/' || *c == '\\' || *c == ':') base = c + 1;
  for (const std::string& dir : ms_pkFactory->m_kDirectories) {
    // Must come before the last character is read, because back() on an empty string is undefined.
    if (dir.empty()) {
      NiShaderFactory::ReportError(1, false, "Invalid or no shader program directory\n");
      continue;
    }
    const char last = dir.back();
    char candidate[kMaxPath];
    // Adds a separator only when the directory does not end in one, so "fx" and "fx\" both lead to
    // "fx\Water.hlsl".
    std::snprintf(candidate, sizeof(candidate), last == '/' || last == '\\' ? "%s%s" : "%s\\%s",
                  dir.c_str(), base);
    if (NiFile::CanOpen(candidate, NiFile::READ_ONLY)) {
      std::snprintf(path, pathSize, "%s", candidate);
      return true;
    }
    // Reported for each directory passed over, even if a later one has the file: a find in the
    // third directory leaves two of these reports behind.
    NiShaderFactory::ReportError(1, false, "Shader program file not found %s in directory %s\n",
                                 name, dir.c_str());
  }
  return false;
}

// A program that still has its handle counts as done, so a repeated call does no work. Otherwise
// its own creator rebuilds it, which selects the plain or the unwrapping version; a program
// without a creator fails.
bool NiD3DShaderProgramFactory::RecreateVertexShader(NiD3DVertexShader* program) {
  if (!ms_pkFactory || !program) return false;
  if (program->GetVertexShader()) return true;
  return program->GetCreator() && program->GetCreator()->RecreateVertexShader(program);
}

bool NiD3DShaderProgramFactory::RecreatePixelShader(NiD3DPixelShader* program) {
  if (!ms_pkFactory || !program) return false;
  if (program->GetPixelShader()) return true;
  return program->GetCreator() && program->GetCreator()->RecreatePixelShader(program);
}

// Reaches registered programs only. Nothing called from these loops may register a program, since
// an insertion can rehash the map and invalidate the iteration.
void NiD3DShaderProgramFactory::DestroyProgramRendererData() {
  if (!ms_pkFactory) return;
  for (auto& [name, p] : ms_pkFactory->m_kVertexShaders) p->DestroyRendererData();
  for (auto& [name, p] : ms_pkFactory->m_kPixelShaders) p->DestroyRendererData();
}

bool NiD3DShaderProgramFactory::RecreateProgramRendererData() {
  if (!ms_pkFactory) return false;
  bool all = true;
  // The call stands to the left of && so that it runs even after an earlier failure. The other way
  // round, the first failure would leave the remaining programs without a device program.
  for (auto& [name, p] : ms_pkFactory->m_kVertexShaders) all = p->RecreateRendererData() && all;
  for (auto& [name, p] : ms_pkFactory->m_kPixelShaders) all = p->RecreateRendererData() && all;
  return all;
}

void NiD3DShaderProgramFactory::CreateCreatorTable() {
  // An existing table is kept, so repeated calls do not lose registrations.
  if (!ms_pkCreators) ms_pkCreators = new std::unordered_map<std::string, NiD3DProgramCreator*>;
}

// Deletes the table but not the creators in it, which remain their owner's. A later registration
// starts a new table.
void NiD3DShaderProgramFactory::DestroyCreatorTable() {
  delete ms_pkCreators;
  ms_pkCreators = nullptr;
}

bool NiD3DShaderProgramFactory::RegisterCreator(const char* extension,
                                                NiD3DProgramCreator* creator) {
  // A dot is refused because lookup keeps only the text after the last dot, so a key containing
  // one could never be found. Registering an extension again replaces its creator.
  if (!extension || !creator || std::strchr(extension, '.')) return false;
  CreateCreatorTable();
  (*ms_pkCreators)[Lower(extension, kMaxCreatorKey)] = creator;
  return true;
}

// Takes the text after the last dot, or the whole name if there is none, in lower case:
// "water.v2.HLSL" and "hlsl" both look up "hlsl".
NiD3DProgramCreator* NiD3DShaderProgramFactory::FindCreator(const char* name) {
  if (!ms_pkCreators || !name || !*name) return nullptr;
  const char* dot = std::strrchr(name, '.');
  const std::string key = Lower(dot ? dot + 1 : name, kMaxCreatorKey);
  auto it = ms_pkCreators->find(key);
  return it == ms_pkCreators->end() ? nullptr : it->second;
}

void NiD3DShaderProgramFactory::UnregisterCreator(NiD3DProgramCreator* creator) {
  if (!ms_pkCreators) return;
  // One creator may stand under several extensions, as with "vso" and "pso", so the whole table is
  // searched by value. The creator itself is not deleted.
  std::erase_if(*ms_pkCreators, [creator](const auto& kv) { return kv.second == creator; });
}
