/*
 * Compiles generated shader source into programs of one stage and stores their byte code for reuse
 * through a cache file. GenerateProgram copies the source into a blob, has the program factory
 * compile it and hands the result to CacheProgram. WriteProgramData and ReadProgramData save and
 * restore one program as a record, and the class name in that record, not the cache's own stage,
 * decides which kind is rebuilt. Blobs come from the loaded device library, so that library must
 * be loaded before a program is compiled or rebuilt.
 */
#include "engine/d3d10/ni_d3d10_gpu_program_cache.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_shader_program_factory.h"
#include "engine/dx9/ni_dx9_gpu_program_cache.h"

namespace rt = plat::gpu::rt;

namespace {

// ReadProgramData uses the position found here as a ProgramType value, so the order has to agree
// with that enum: vertex, pixel, geometry.
constexpr const char* kClassNames[3] = {"NiD3D10VertexShader", "NiD3D10PixelShader",
                                        "NiD3D10GeometryShader"};

// Does not load the library itself: the answer is null while none is loaded, as well as when the
// library refuses the size.
NiD3D10BlobPtr MakeBlob(size_t size) {
  rt::Library* library = NiD3D10GetLibrary();
  NiD3D10BlobPtr blob;
  if (!library || rt::Failed(library->CreateBlob(size, &blob))) return nullptr;
  return blob;
}

}  // namespace

NiD3D10GPUProgramCache::NiD3D10GPUProgramCache(uint32_t versionKey, const char* workingDirectory,
                                               ProgramType type, const char* profile,
                                               const char* baseName, bool autoWrite,
                                               bool writeProgramFiles, bool locked, bool loadNow)
    : NiGPUProgramCache(versionKey, autoWrite, locked),
      m_eProgramType(type),
      m_bWriteProgramFiles(writeProgramFiles),
      m_kBaseName(baseName) {
  char file[kMaxPath];
  // Base name "Foo" and profile "vs_4_0" give "Foo_vs_4_0_D3D10.cache". A null part becomes empty
  // text but its underscore stays.
  std::snprintf(file, sizeof(file), "%s_%s_%s.cache", baseName ? baseName : "",
                profile ? profile : "", "D3D10");
  m_kFileName = file;
  SetWorkingDirectory(workingDirectory);
  m_kShaderProfile = profile;
  // Case is ignored in the match, but the list receives the lower-case spelling: "VS_4_0" is
  // entered as "vs_4_0". A null profile matches nothing.
  const auto is = [&](const char* p) { return profile && strcasecmp(profile, p) == 0; };
  if (type == NiD3D10ShaderProgram::PROGRAM_VERTEX) {
    if (is("vs_4_0")) m_kValidProfiles.emplace_back("vs_4_0");
    if (is("gs_4_0")) m_kValidProfiles.emplace_back("gs_4_0");
  } else if (type == NiD3D10ShaderProgram::PROGRAM_PIXEL && is("ps_4_0")) {
    m_kValidProfiles.emplace_back("ps_4_0");
  }
  // Loading has to come last, once the file name, folder and profile are set. Without a folder
  // nothing is loaded, even when loadNow asks for it.
  if (loadNow && workingDirectory) Load();
}

void NiD3D10GPUProgramCache::GetProgramPath(const char* programName, char* out,
                                            uint32_t size) const {
  // Any stage other than vertex and geometry gets the "-P" ending. Null names turn into empty text
  // with the separators left in place, and snprintf cuts a path that does not fit in size.
  const char* format = m_eProgramType == NiD3D10ShaderProgram::PROGRAM_VERTEX ? "%s\\%s\\%s-V.%s"
                       : m_eProgramType == NiD3D10ShaderProgram::PROGRAM_GEOMETRY
                           ? "%s\\%s\\%s-G.%s"
                           : "%s\\%s\\%s-P.%s";
  std::snprintf(out, size, format, m_kWorkingDirectory.c_str() ? m_kWorkingDirectory.c_str() : "",
                m_kBaseName.c_str() ? m_kBaseName.c_str() : "", programName ? programName : "",
                GetShaderLanguage());
}

NiGPUProgram* NiD3D10GPUProgramCache::GenerateProgram(const NiFixedString& name, const char* source,
                                                      const NiMaterialResourceSet& resources) {
  // A locked cache compiles nothing new, and missing or empty source is turned away before a blob
  // is made.
  if (m_bLocked || !source || !*source) return nullptr;
  // The closing zero is counted and copied too, so the source "abc" takes a blob of 4 bytes.
  const size_t length = std::strlen(source) + 1;
  NiD3D10BlobPtr blob = MakeBlob(length);
  if (!blob) return nullptr;
  std::memcpy(blob->GetBufferPointer(), source, length);
  // The compile flags belong to the factory and are shared by its users. The extra bit is meant
  // for this compilation only, so no return may be added between here and the line that puts the
  // saved flags back.
  const uint32_t saved = NiD3D10ShaderProgramFactory::GetCompileFlags();
  NiD3D10ShaderProgramFactory::SetCompileFlags(saved | kBackwardsCompatibility);
  char path[kMaxPath];
  GetProgramPath(name.c_str(), path, sizeof(path));
  const char* profile = m_kShaderProfile.c_str();
  // Each case creates a program of its own type and passes it to this common pointer, which keeps
  // the object alive after p goes out of scope. It stays null when the factory made nothing.
  NiD3D10ShaderProgramPtr program;
  switch (m_eProgramType) {
    case NiD3D10ShaderProgram::PROGRAM_VERTEX: {
      NiD3D10VertexShaderPtr p;
      NiD3D10ShaderProgramFactory::CreateVertexShaderFromSource(blob, path, nullptr, "Main",
                                                                profile, 0, path, p);
      program = p.Get();
      break;
    }
    case NiD3D10ShaderProgram::PROGRAM_GEOMETRY: {
      NiD3D10GeometryShaderPtr p;
      NiD3D10ShaderProgramFactory::CreateGeometryShaderFromSource(blob, path, nullptr, "Main",
                                                                  profile, 0, path, p);
      program = p.Get();
      break;
    }
    case NiD3D10ShaderProgram::PROGRAM_PIXEL: {
      NiD3D10PixelShaderPtr p;
      NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(blob, path, nullptr, "Main", profile,
                                                               0, path, p);
      program = p.Get();
      break;
    }
  }
  // The source is written even when the compilation gave no program, and a failed write does not
  // change what this method returns.
  if (m_bWriteProgramFiles) WriteProgramSourceFile(path, source);
  NiD3D10ShaderProgramFactory::SetCompileFlags(saved);
  if (!program) return nullptr;
  // The caller receives a plain pointer without a reference of its own, and the local one is
  // released on return, so the cache entry made here has to keep the program alive.
  CacheProgram(name, program.Get(), resources);
  return program.Get();
}

bool NiD3D10GPUProgramCache::WriteProgramSourceFile(const char* path, const char* text) {
  return NiDX9GPUProgramCache::WriteProgramSourceIn(*this, path, text, "NiD3D10GPUProgramCache");
}

bool NiD3D10GPUProgramCache::WriteProgramData(NiBinaryStream& stream, NiGPUProgram* program) {
  auto* p = dynamic_cast<NiD3D10ShaderProgram*>(program);
  // A program of another renderer fails the cast, and one without byte code has nothing to store;
  // both answer false before anything reaches the stream.
  if (!p || !p->GetByteCode()) return false;
  const uint32_t size = uint32_t(p->GetByteCode()->GetBufferSize());
  // ReadProgramData expects this same order of class name, 32-bit size and code, so the two must
  // change together. For size 0 the record ends after the size.
  return WriteText(stream, p->GetClassRecord()->GetName()) && stream.WriteValue(size) &&
         (size == 0 || stream.Write(p->GetByteCode()->GetBufferPointer(), size) == size);
}

bool NiD3D10GPUProgramCache::ReadProgramData(NiBinaryStream& stream, const NiFixedString& name,
                                             NiGPUProgramPtr& program, bool skip) {
  program = nullptr;
  uint32_t length = 0;
  // The length must be 1 to 260, so that the name fits the buffer and the index length - 1 below
  // is valid.
  if (!stream.ReadValue(length) || length == 0 || length > kMaxPath) return false;
  char className[kMaxPath];
  if (stream.Read(className, length) != length) return false;
  // Ends the text whatever the last stored byte was, so the length has to include the closing
  // zero: "NiD3D10VertexShader" has 19 letters, length 20, and its zero at index 19.
  className[length - 1] = 0;
  int kind = -1;
  for (int i = 0; i < 3; ++i)
    if (strcasecmp(className, kClassNames[i]) == 0) kind = i;
  if (kind < 0) return false;
  uint32_t size = 0;
  // Checked against what is left in the stream before any blob is made, so a damaged size cannot
  // cause a huge allocation.
  if (!stream.ReadValue(size) || size > stream.GetBytesLeft()) return false;
  // Skipping still reads the code, in pieces of up to 4096 bytes, to leave the stream just after
  // the record. A size of 10000 is read as 4096, 4096 and 1808. The program stays null although
  // the answer is true.
  if (skip) {
    uint8_t scratch[4096];
    for (uint32_t left = size; left > 0;) {
      const uint32_t n = left < sizeof(scratch) ? left : uint32_t(sizeof(scratch));
      if (stream.Read(scratch, n) != n) return false;
      left -= n;
    }
    return true;
  }
  NiD3D10BlobPtr blob = size ? MakeBlob(size) : nullptr;
  if (!blob) return false;
  if (stream.Read(blob->GetBufferPointer(), size) != size) return false;
  char path[kMaxPath];
  // Unlike the path from GetProgramPath, this one has no folder or stage ending: the name "Foo"
  // gives "Foo.hlsl".
  std::snprintf(path, sizeof(path), "%s.%s", name.c_str() ? name.c_str() : "", GetShaderLanguage());
  const char* profile = m_kShaderProfile.c_str();
  switch (kind) {
    case NiD3D10ShaderProgram::PROGRAM_VERTEX: {
      NiD3D10VertexShaderPtr p;
      NiD3D10ShaderProgramFactory::CreateVertexShaderFromByteCode(blob, path, nullptr, "Main",
                                                                  profile, 0, name.c_str(), p);
      program = p.Get();
      break;
    }
    case NiD3D10ShaderProgram::PROGRAM_GEOMETRY: {
      NiD3D10GeometryShaderPtr p;
      NiD3D10ShaderProgramFactory::CreateGeometryShaderFromByteCode(blob, path, nullptr, "Main",
                                                                    profile, 0, name.c_str(), p);
      program = p.Get();
      break;
    }
    // Only the pixel kind is left here, since an unknown class name has already returned false.
    default: {
      NiD3D10PixelShaderPtr p;
      NiD3D10ShaderProgramFactory::CreatePixelShaderFromByteCode(blob, path, nullptr, "Main",
                                                                 profile, 0, name.c_str(), p);
      program = p.Get();
      break;
    }
  }
  // True means that the record was read to its end. The program can still be null if the factory
  // made none, so the caller has to test it.
  return true;
}
