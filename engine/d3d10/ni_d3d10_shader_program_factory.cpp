/*
 * Finds or builds shader programs by name through a single factory, and implements the creator
 * that compiles HLSL. A factory Create call first looks for a registered program of that name,
 * then picks a creator by the file's extension, lets it build the program and registers the
 * result. In the HLSL creator the source path compiles to byte code and joins the byte code path,
 * which makes the device shader and attaches name, creator and reflection. The static methods work
 * on ms_pkFactory, so Create must run before programs or creators can be registered or found.
 */
#include "engine/d3d10/ni_d3d10_shader_program_factory.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/core/ni_path.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"

namespace rt = plat::gpu::rt;

// Null before Create and after Destroy. The static methods test it and then do nothing or report
// failure.
NiD3D10ShaderProgramFactory* NiD3D10ShaderProgramFactory::ms_pkFactory = nullptr;
// ORed into the flags of each HLSL compile, so it affects later compiles only.
uint32_t NiD3D10ShaderProgramFactory::ms_uiCompileFlags = 0;

// --- The factory ---------------------------------------------------------------------------------

NiD3D10ShaderProgramFactory* NiD3D10ShaderProgramFactory::Create() {
  // Repeated calls return the same factory.
  if (!ms_pkFactory) ms_pkFactory = new NiD3D10ShaderProgramFactory;
  return ms_pkFactory;
}

// Programs may outlive the factory: once the pointer is null, ForgetProgram returns at once and
// their destructors touch no map.
void NiD3D10ShaderProgramFactory::Destroy() {
  delete ms_pkFactory;
  ms_pkFactory = nullptr;
}

NiD3D10ShaderProgramFactory::~NiD3D10ShaderProgramFactory() {
  m_kVertexShaders.RemoveAll();
  m_kGeometryShaders.RemoveAll();
  m_kPixelShaders.RemoveAll();
  m_kCreators.RemoveAll();
  m_kDirectories.clear();
}

// The path must not be null. It is cut to MAX_PATH_LENGTH - 1 characters and forward slashes
// become backslashes, so both spellings of a directory compare equal.
std::string NiD3D10ShaderProgramFactory::Normalised(const char* path) {
  std::string s(path, strnlen(path, MAX_PATH_LENGTH - 1));
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// New directories go to the front, so adding A and then B lists B before A. A directory already
// present, ignoring case, keeps its old place.
void NiD3D10ShaderProgramFactory::AddProgramDirectory(const char* path) {
  if (!ms_pkFactory || !path || !*path) return;
  const std::string s = Normalised(path);
  for (const std::string& d : ms_pkFactory->m_kDirectories)
    if (strcasecmp(d.c_str(), s.c_str()) == 0) return;
  ms_pkFactory->m_kDirectories.insert(ms_pkFactory->m_kDirectories.begin(), s);
}

// Normalises the path the same way as AddProgramDirectory, or a path given with forward slashes
// would not be found. One erase is enough because duplicates are refused on entry.
void NiD3D10ShaderProgramFactory::RemoveProgramDirectory(const char* path) {
  if (!ms_pkFactory || !path || !*path) return;
  const std::string s = Normalised(path);
  auto& list = ms_pkFactory->m_kDirectories;
  const auto it = std::find_if(list.begin(), list.end(), [&](const std::string& d) {
    return strcasecmp(d.c_str(), s.c_str()) == 0;
  });
  if (it != list.end()) list.erase(it);
}

void NiD3D10ShaderProgramFactory::RemoveAllProgramDirectories() {
  if (ms_pkFactory) ms_pkFactory->m_kDirectories.clear();
}

const char* NiD3D10ShaderProgramFactory::GetFirstProgramDirectory(uint32_t& iterator) {
  iterator = 0;
  return GetNextProgramDirectory(iterator);
}

// The iterator is the index of the next directory to return and advances only on success. The
// returned text belongs to the list, so adding or removing directories can invalidate it.
const char* NiD3D10ShaderProgramFactory::GetNextProgramDirectory(uint32_t& iterator) {
  if (!ms_pkFactory || iterator >= ms_pkFactory->m_kDirectories.size()) return nullptr;
  return ms_pkFactory->m_kDirectories[iterator++].c_str();
}

namespace {
// Lower case, at most 256 characters.
std::string LowerKey(const char* text) {
  std::string s(text, strnlen(text, NiD3D10ShaderProgramFactory::MAX_EXTENSION));
  // The cast matters: tolower is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// The extension is given without its dot: "HLSL" is stored as "hlsl", while ".hlsl" is refused. An
// empty map key is not ruled out, only a null one.
bool NiD3D10ShaderProgramFactory::RegisterCreator(const char* extension,
                                                  NiD3D10ShaderProgramCreator* creator) {
  if (!ms_pkFactory || !extension || std::strchr(extension, '.')) return false;
  const NiFixedString key(LowerKey(extension).c_str());
  // The map is keyed by the string's pointer, so the slot is given the NiFixedString too; the
  // local one ends with this call.
  ms_pkFactory->m_kCreators.SetAt(key.c_str(), {key, creator});
  return true;
}

void NiD3D10ShaderProgramFactory::UnregisterCreator(NiD3D10ShaderProgramCreator* creator) {
  if (!ms_pkFactory) return;
  // One creator can serve several extensions. Its keys are gathered first and removed afterwards,
  // so the map is not changed while it is being walked.
  std::vector<const char*> keys;
  for (auto pos = ms_pkFactory->m_kCreators.GetFirstPos(); pos;) {
    const char* key;
    CreatorSlot slot;
    ms_pkFactory->m_kCreators.GetNext(pos, key, slot);
    if (slot.creator == creator) keys.push_back(key);
  }
  for (const char* key : keys) ms_pkFactory->m_kCreators.RemoveAt(key);
}

// Chooses by extension without regard to case: "water.HLSL" looks up "hlsl". A name without an
// extension has no creator.
NiD3D10ShaderProgramCreator* NiD3D10ShaderProgramFactory::FindCreatorForFile(const char* fileName) {
  if (!ms_pkFactory || !fileName || !*fileName) return nullptr;
  const NiFilename parts(fileName);
  const char* ext = parts.GetExt();
  if (!ext || !*ext) return nullptr;
  // Accepts an extension with or without its leading dot, since keys are stored without one.
  const char* key = ext[0] == '.' ? ext + 1 : ext;
  if (!*key) key = fileName;
  // Looked up by its shared handle: an extension never registered has none.
  const NiFixedString lookup(LowerKey(key).c_str());
  CreatorSlot slot;
  return ms_pkFactory->m_kCreators.GetAt(lookup.c_str(), slot) ? slot.creator : nullptr;
}

// The program must already have its name, as that is the key. The name is stored in the slot
// beside the program, and a null program is ignored.
template <typename P>
void NiD3D10ShaderProgramFactory::Register(ProgramMap<P> NiD3D10ShaderProgramFactory::*map,
                                           P* program) {
  if (!ms_pkFactory || !program) return;
  (ms_pkFactory->*map).SetAt(program->GetName().c_str(), {program->GetName(), program});
}

// Returns a plain pointer and null for an unknown name; a caller that wants to keep the program
// takes its own reference, as CreateProgram does through out.
template <typename P>
P* NiD3D10ShaderProgramFactory::Find(ProgramMap<P> NiD3D10ShaderProgramFactory::*map,
                                     const NiFixedString& name) {
  if (!ms_pkFactory) return nullptr;
  Slot<P> slot;
  return (ms_pkFactory->*map).GetAt(name.c_str(), slot) ? slot.program : nullptr;
}

// Each stage has its own map, so a vertex and a pixel program can share a name without clashing.
void NiD3D10ShaderProgramFactory::RegisterVertexShader(NiD3D10VertexShader* program) {
  Register(&NiD3D10ShaderProgramFactory::m_kVertexShaders, program);
}
void NiD3D10ShaderProgramFactory::RegisterGeometryShader(NiD3D10GeometryShader* program) {
  Register(&NiD3D10ShaderProgramFactory::m_kGeometryShaders, program);
}
void NiD3D10ShaderProgramFactory::RegisterPixelShader(NiD3D10PixelShader* program) {
  Register(&NiD3D10ShaderProgramFactory::m_kPixelShaders, program);
}
NiD3D10VertexShader* NiD3D10ShaderProgramFactory::FindVertexShader(const NiFixedString& name) {
  return Find(&NiD3D10ShaderProgramFactory::m_kVertexShaders, name);
}
NiD3D10GeometryShader* NiD3D10ShaderProgramFactory::FindGeometryShader(const NiFixedString& name) {
  return Find(&NiD3D10ShaderProgramFactory::m_kGeometryShaders, name);
}
NiD3D10PixelShader* NiD3D10ShaderProgramFactory::FindPixelShader(const NiFixedString& name) {
  return Find(&NiD3D10ShaderProgramFactory::m_kPixelShaders, name);
}

// Called from the base destructor, where the derived type is already gone, so all three maps are
// tried.
void NiD3D10ShaderProgramFactory::ForgetProgram(const NiD3D10ShaderProgram* program) {
  if (!ms_pkFactory || !program) return;
  const char* key = program->GetName().c_str();
  const auto forget = [&](auto& map) {
    auto* slot = map.Find(key);
    // Another program may have been registered under the same name since. Comparing pointers keeps
    // its entry: if B replaced A as "sky", the end of A leaves B in place.
    if (slot && slot->program == program) map.RemoveAt(key);
  };
  forget(ms_pkFactory->m_kVertexShaders);
  forget(ms_pkFactory->m_kGeometryShaders);
  forget(ms_pkFactory->m_kPixelShaders);
}

// The name alone decides a hit: a registered program is returned without comparing source, entry,
// profile or flags, and without needing a creator. The blob is used only for the null test, which
// comes first, so a null blob fails even for a known name.
template <typename P, typename Make>
bool NiD3D10ShaderProgramFactory::CreateProgram(ProgramMap<P> NiD3D10ShaderProgramFactory::*map,
                                                const void* blob, const char* fileName,
                                                const char* programName, NiPointer<P>& out,
                                                const Make& make) {
  if (!ms_pkFactory || !blob) return false;
  if (P* found = Find(map, NiFixedString(programName))) {
    out = found;
    return true;
  }
  NiD3D10ShaderProgramCreator* creator = FindCreatorForFile(fileName);
  if (!creator) return false;
  const bool made = make(*creator);
  // The make callback writes to the same out the caller passed, so out holds the new program here.
  // A failed build is not registered, and a later call will try again.
  if (made) Register(map, out.Get());
  return made;
}

bool NiD3D10ShaderProgramFactory::CreateVertexShaderFromSource(
    const NiD3D10BlobPtr& source, const char* fileName, const NiD3D10Defines* defines,
    const char* entry, const char* profile, uint32_t flags, const char* programName,
    NiD3D10VertexShaderPtr& out) {
  return CreateProgram(&NiD3D10ShaderProgramFactory::m_kVertexShaders, source.get(), fileName,
                       programName, out, [&](NiD3D10ShaderProgramCreator& c) {
                         // The lambda binds this stage's arguments so that CreateProgram can serve
                         // all stages and both kinds of input.
                         return c.CreateVertexShaderFromSource(source, fileName, defines, entry,
                                                               profile, flags, programName, out);
                       });
}
bool NiD3D10ShaderProgramFactory::CreateVertexShaderFromByteCode(
    const NiD3D10BlobPtr& code, const char* fileName, const NiD3D10Defines* defines,
    const char* entry, const char* profile, uint32_t flags, const char* programName,
    NiD3D10VertexShaderPtr& out) {
  return CreateProgram(&NiD3D10ShaderProgramFactory::m_kVertexShaders, code.get(), fileName,
                       programName, out, [&](NiD3D10ShaderProgramCreator& c) {
                         return c.CreateVertexShaderFromByteCode(code, fileName, defines, entry,
                                                                 profile, flags, programName, out);
                       });
}
bool NiD3D10ShaderProgramFactory::CreateGeometryShaderFromSource(
    const NiD3D10BlobPtr& source, const char* fileName, const NiD3D10Defines* defines,
    const char* entry, const char* profile, uint32_t flags, const char* programName,
    NiD3D10GeometryShaderPtr& out) {
  return CreateProgram(&NiD3D10ShaderProgramFactory::m_kGeometryShaders, source.get(), fileName,
                       programName, out, [&](NiD3D10ShaderProgramCreator& c) {
                         // No stream output entries are passed, so a geometry program built
                         // through the factory is an ordinary one. Stream output needs a direct
                         // call to the creator.
                         return c.CreateGeometryShaderFromSource(source, fileName, defines, entry,
                                                                 profile, flags, programName,
                                                                 nullptr, 0, 0, out);
                       });
}
bool NiD3D10ShaderProgramFactory::CreateGeometryShaderFromByteCode(
    const NiD3D10BlobPtr& code, const char* fileName, const NiD3D10Defines* defines,
    const char* entry, const char* profile, uint32_t flags, const char* programName,
    NiD3D10GeometryShaderPtr& out) {
  return CreateProgram(&NiD3D10ShaderProgramFactory::m_kGeometryShaders, code.get(), fileName,
                       programName, out, [&](NiD3D10ShaderProgramCreator& c) {
                         // As in the source variant, the null entries and zero counts mean no
                         // stream output.
                         return c.CreateGeometryShaderFromByteCode(code, fileName, defines, entry,
                                                                   profile, flags, programName,
                                                                   nullptr, 0, 0, out);
                       });
}
bool NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
    const NiD3D10BlobPtr& source, const char* fileName, const NiD3D10Defines* defines,
    const char* entry, const char* profile, uint32_t flags, const char* programName,
    NiD3D10PixelShaderPtr& out) {
  return CreateProgram(&NiD3D10ShaderProgramFactory::m_kPixelShaders, source.get(), fileName,
                       programName, out, [&](NiD3D10ShaderProgramCreator& c) {
                         return c.CreatePixelShaderFromSource(source, fileName, defines, entry,
                                                              profile, flags, programName, out);
                       });
}
bool NiD3D10ShaderProgramFactory::CreatePixelShaderFromByteCode(
    const NiD3D10BlobPtr& code, const char* fileName, const NiD3D10Defines* defines,
    const char* entry, const char* profile, uint32_t flags, const char* programName,
    NiD3D10PixelShaderPtr& out) {
  return CreateProgram(&NiD3D10ShaderProgramFactory::m_kPixelShaders, code.get(), fileName,
                       programName, out, [&](NiD3D10ShaderProgramCreator& c) {
                         return c.CreatePixelShaderFromByteCode(code, fileName, defines, entry,
                                                                profile, flags, programName, out);
                       });
}

// --- The HLSL creator ----------------------------------------------------------------------------

namespace {
rt::Device* TheDevice() {
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  return renderer ? renderer->GetD3D10Device() : nullptr;
}
// The pixel case breaks out to the shared return at the end, which also gives the function a
// result for a value outside the enumeration.
const char* DefaultProfile(rt::ShaderStage stage, const rt::Device* device) {
  switch (stage) {
    case rt::ShaderStage::kVertex:
      return NiD3D10GetVertexShaderProfile(device);
    case rt::ShaderStage::kGeometry:
      return NiD3D10GetGeometryShaderProfile(device);
    case rt::ShaderStage::kPixel:
      break;
  }
  return NiD3D10GetPixelShaderProfile(device);
}
}  // namespace

// Turns source into byte code, or null on failure. The device is required even when a profile is
// given, although only the default profile is derived from it.
NiD3D10BlobPtr NiD3D10HLSLProgramCreator::Compile(const NiD3D10BlobPtr& source,
                                                  const char* fileName,
                                                  const NiD3D10Defines* defines, const char* entry,
                                                  const char* profile, uint32_t flags,
                                                  rt::ShaderStage stage) const {
  rt::Device* device = TheDevice();
  rt::Library* library = NiD3D10GetLibrary();
  if (!device || !library || !source) return nullptr;
  if (!profile) profile = DefaultProfile(stage, device);
  rt::ShaderSource s;
  s.text = source->GetBufferPointer();
  s.length = source->GetBufferSize();
  s.fileName = fileName ? fileName : "";
  if (defines) s.defines = *defines;
  // Null arguments get defaults: the entry becomes "main", and the profile is an empty string if
  // even the default profile came back null.
  s.entry = entry ? entry : "main";
  s.profile = profile ? profile : "";
  // Three sets of flags are combined, so a caller can add bits but not switch off those set
  // globally or on the creator. For example 1, 2 and 8 give 11.
  s.flags = NiD3D10ShaderProgramFactory::GetCompileFlags() | m_uiFlags | flags;
  // The compiler's messages are not kept.
  NiD3D10BlobPtr code, messages;
  if (rt::Failed(library->CompileShader(s, &code, &messages))) return nullptr;
  return code;
}

// Completes a program that has just been made. The name must be set before CreateProgram registers
// it, and the creator before RecreateShader can work. The byte code must not be null, which the
// callers have checked.
void NiD3D10HLSLProgramCreator::Finish(NiD3D10ShaderProgram* program, const char* programName) {
  program->SetName(NiFixedString(programName));
  program->SetCreator(this);
  std::shared_ptr<rt::ShaderReflection> reflection;
  const NiD3D10BlobPtr& code = program->GetByteCode();
  // Reflection is optional: if it fails, the program is still usable, but a pass then skips
  // resolving its constant maps and, for a pixel program, leaves all texture registers unbound.
  if (rt::Library* library = NiD3D10GetLibrary();
      library &&
      !rt::Failed(
          library->ReflectShader(code->GetBufferPointer(), code->GetBufferSize(), &reflection)) &&
      reflection)
    program->SetShaderReflection(std::move(reflection), true);
}

bool NiD3D10HLSLProgramCreator::CreateVertexShaderFromSource(
    const NiD3D10BlobPtr& source, const char* fileName, const NiD3D10Defines* defines,
    const char* entry, const char* profile, uint32_t flags, const char* programName,
    NiD3D10VertexShaderPtr& out) {
  const NiD3D10BlobPtr code =
      Compile(source, fileName, defines, entry, profile, flags, rt::ShaderStage::kVertex);
  // The byte code path does the rest. It ignores the file name, defines, entry, profile and flags,
  // which have already had their effect in the compile.
  return code && CreateVertexShaderFromByteCode(code, fileName, defines, entry, profile, flags,
                                                programName, out);
}

bool NiD3D10HLSLProgramCreator::CreateVertexShaderFromByteCode(const NiD3D10BlobPtr& code,
                                                               const char*, const NiD3D10Defines*,
                                                               const char*, const char*, uint32_t,
                                                               const char* programName,
                                                               NiD3D10VertexShaderPtr& out) {
  // The device shader is made before the program object, so a failure leaves out as it was.
  rt::Device* device = TheDevice();
  if (!device || !code) return false;
  std::shared_ptr<rt::Shader> shader;
  if (rt::Failed(
          device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &shader)) ||
      !shader)
    return false;
  // The program keeps the byte code as well as the shader, since RemakeVertexShader builds from it
  // after the shader has been released.
  out = new NiD3D10VertexShader(std::move(shader), code);
  Finish(out.Get(), programName);
  return true;
}

bool NiD3D10HLSLProgramCreator::CreateGeometryShaderFromSource(
    const NiD3D10BlobPtr& source, const char* fileName, const NiD3D10Defines* defines,
    const char* entry, const char* profile, uint32_t flags, const char* programName,
    const NiD3D10StreamOutput* entries, uint32_t count, uint32_t stride,
    NiD3D10GeometryShaderPtr& out) {
  const NiD3D10BlobPtr code =
      Compile(source, fileName, defines, entry, profile, flags, rt::ShaderStage::kGeometry);
  // The stream output arguments play no part in the compile; they matter only when the device
  // shader is made.
  return code && CreateGeometryShaderFromByteCode(code, fileName, defines, entry, profile, flags,
                                                  programName, entries, count, stride, out);
}

namespace {
// Shared by first creation and remaking, so both choose the kind of shader by the same test.
// Entries, count and stride must all be non-zero for stream output; if one is missing, a plain
// geometry shader is made.
rt::Status MakeGeometry(rt::Device& device, const NiD3D10BlobPtr& code,
                        const NiD3D10StreamOutput* entries, uint32_t count, uint32_t stride,
                        std::shared_ptr<rt::Shader>* out) {
  if (entries && count && stride)
    return device.CreateGeometryShaderWithStreamOutput(
        code->GetBufferPointer(), code->GetBufferSize(),
        std::span<const NiD3D10StreamOutput>(entries, count), stride, out);
  return device.CreateGeometryShader(code->GetBufferPointer(), code->GetBufferSize(), out);
}
}  // namespace

bool NiD3D10HLSLProgramCreator::CreateGeometryShaderFromByteCode(
    const NiD3D10BlobPtr& code, const char*, const NiD3D10Defines*, const char*, const char*,
    uint32_t, const char* programName, const NiD3D10StreamOutput* entries, uint32_t count,
    uint32_t stride, NiD3D10GeometryShaderPtr& out) {
  rt::Device* device = TheDevice();
  if (!device || !code) return false;
  std::shared_ptr<rt::Shader> shader;
  // A success status with no shader is treated as a failure too, so a new program does not start
  // out without its device object.
  if (rt::Failed(MakeGeometry(*device, code, entries, count, stride, &shader)) || !shader)
    return false;
  out = new NiD3D10GeometryShader(std::move(shader), code);
  Finish(out.Get(), programName);
  // Stored on the program so that RemakeGeometryShader can hand the same layout to MakeGeometry.
  // Without it a remade shader would lose its stream output.
  out->SetStreamOutputDeclaration(entries, count, stride);
  return true;
}

bool NiD3D10HLSLProgramCreator::CreatePixelShaderFromSource(const NiD3D10BlobPtr& source,
                                                            const char* fileName,
                                                            const NiD3D10Defines* defines,
                                                            const char* entry, const char* profile,
                                                            uint32_t flags, const char* programName,
                                                            NiD3D10PixelShaderPtr& out) {
  // A failed compile gives null, and the test below then returns false without touching out.
  const NiD3D10BlobPtr code =
      Compile(source, fileName, defines, entry, profile, flags, rt::ShaderStage::kPixel);
  return code && CreatePixelShaderFromByteCode(code, fileName, defines, entry, profile, flags,
                                               programName, out);
}

// Follows the same steps as the vertex version. Finish matters most here, as the pixel reflection
// it attaches is what a pass matches its texture and sampler names against.
bool NiD3D10HLSLProgramCreator::CreatePixelShaderFromByteCode(const NiD3D10BlobPtr& code,
                                                              const char*, const NiD3D10Defines*,
                                                              const char*, const char*, uint32_t,
                                                              const char* programName,
                                                              NiD3D10PixelShaderPtr& out) {
  rt::Device* device = TheDevice();
  if (!device || !code) return false;
  std::shared_ptr<rt::Shader> shader;
  if (rt::Failed(
          device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &shader)) ||
      !shader)
    return false;
  out = new NiD3D10PixelShader(std::move(shader), code);
  Finish(out.Get(), programName);
  return true;
}

// Rebuilds only the device shader. Name, reflection and input signature live on the program and
// stay valid because the byte code is unchanged.
bool NiD3D10HLSLProgramCreator::RemakeVertexShader(NiD3D10ShaderProgram* program) {
  rt::Device* device = TheDevice();
  if (!device || !program || !program->GetByteCode()) return false;
  const NiD3D10BlobPtr& code = program->GetByteCode();
  std::shared_ptr<rt::Shader> shader;
  if (rt::Failed(
          device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &shader)) ||
      !shader)
    return false;
  // Reached only on success, so a failed remake leaves the program's shader pointer as it was and
  // can be tried again.
  program->SetShader(std::move(shader));
  return true;
}

bool NiD3D10HLSLProgramCreator::RemakeGeometryShader(NiD3D10ShaderProgram* program) {
  rt::Device* device = TheDevice();
  // The stream output layout exists only on the geometry class, hence the cast. It gives null for
  // a null program or one of another stage, and both are refused below.
  auto* gs = dynamic_cast<NiD3D10GeometryShader*>(program);
  if (!device || !gs || !gs->GetByteCode()) return false;
  std::shared_ptr<rt::Shader> shader;
  // A program without a declaration passes null and zeros, which MakeGeometry turns into a plain
  // geometry shader.
  if (rt::Failed(MakeGeometry(*device, gs->GetByteCode(), gs->GetStreamOutputDeclaration(),
                              gs->GetStreamOutputEntryCount(), gs->GetStreamOutputStride(),
                              &shader)) ||
      !shader)
    return false;
  gs->SetShader(std::move(shader));
  return true;
}

// The caller reaches this through Recreate, which has already returned if a shader is present;
// called directly, it replaces the existing one.
bool NiD3D10HLSLProgramCreator::RemakePixelShader(NiD3D10ShaderProgram* program) {
  rt::Device* device = TheDevice();
  if (!device || !program || !program->GetByteCode()) return false;
  const NiD3D10BlobPtr& code = program->GetByteCode();
  std::shared_ptr<rt::Shader> shader;
  if (rt::Failed(
          device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &shader)) ||
      !shader)
    return false;
  program->SetShader(std::move(shader));
  return true;
}
