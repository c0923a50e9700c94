/*
 * Builds shader programs for one material, stage and profile, and keeps them in a cache file. The
 * constructor settles the file name, the folder and the accepted profiles before it may call Load,
 * which reads the file and decides from the result whether to keep it, rewrite it or start it
 * again. GenerateProgram compiles a source text, can dump that text beside the cache, and adds the
 * program only once its resources have been pruned. WriteProgramData and ReadProgramData are two
 * sides of one record layout, so a change to either needs the same change in the other.
 */
#include "engine/dx9/ni_dx9_gpu_program_cache.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ni_file.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_path.h"
#include "engine/dx9/ni_d3d_shader_program_factory.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

// Rows shorter than six names leave null pointers at the end of `accepted`, which the constructor
// skips. ps_3_0 takes seven profiles, so its last one is added separately.
struct ProfileRow {
  NiDX9GPUProgramCache::ProgramType type;
  const char* profile;
  const char* accepted[6];
};
// Best first; a profile outside the table accepts nothing.
constexpr ProfileRow kProfiles[] = {
    {NiDX9GPUProgramCache::PROGRAM_VERTEX, "vs_1_1", {"vs_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_VERTEX, "vs_2_0", {"vs_2_0", "vs_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_VERTEX, "vs_2_a", {"vs_2_a", "vs_2_0", "vs_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_VERTEX, "vs_3_0", {"vs_3_0", "vs_2_a", "vs_2_0", "vs_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_PIXEL, "ps_1_1", {"ps_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_PIXEL, "ps_1_2", {"ps_1_2", "ps_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_PIXEL, "ps_1_3", {"ps_1_3", "ps_1_2", "ps_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_PIXEL, "ps_1_4", {"ps_1_4", "ps_1_3", "ps_1_2", "ps_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_PIXEL,
     "ps_2_0",
     {"ps_2_0", "ps_1_4", "ps_1_3", "ps_1_2", "ps_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_PIXEL,
     "ps_2_a",
     {"ps_2_a", "ps_2_0", "ps_1_4", "ps_1_3", "ps_1_2", "ps_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_PIXEL,
     "ps_2_b",
     {"ps_2_b", "ps_2_0", "ps_1_4", "ps_1_3", "ps_1_2", "ps_1_1"}},
    {NiDX9GPUProgramCache::PROGRAM_PIXEL,
     "ps_3_0",
     {"ps_3_0", "ps_2_a", "ps_2_0", "ps_1_4", "ps_1_3", "ps_1_2"}},
};
// ps_3_0 accepts one more than a row holds.
constexpr const char* kPs30Last = "ps_1_1";

// This text is stored in each program record and compared on reading, so changing it makes records
// already on disk unreadable.
const char* ClassNameOf(NiDX9GPUProgramCache::ProgramType type) {
  return type == NiDX9GPUProgramCache::PROGRAM_VERTEX ? "NiD3DHLSLVertexShader"
                                                      : "NiD3DHLSLPixelShader";
}

}  // namespace

NiDX9GPUProgramCache::NiDX9GPUProgramCache(uint32_t version, const char* workingDirectory,
                                           ProgramType type, const char* profile,
                                           const char* materialName, bool autoWrite,
                                           bool writeSource, bool locked, bool loadNow)
    : NiGPUProgramCache(version, autoWrite, locked),
      m_eProgramType(type),
      m_bWriteSource(writeSource),
      m_kMaterialName(materialName) {
  char file[kMaxPath];
  // Material "Water" with profile "vs_2_0" gives "Water_vs_2_0_DX9.cache". The profile in the name
  // keeps the vertex and pixel files of one material apart.
  std::snprintf(file, sizeof(file), "%s_%s_%s.cache", materialName ? materialName : "",
                profile ? profile : "", "DX9");
  m_kFileName = file;
  SetWorkingDirectory(workingDirectory);
  m_kShaderProfile = profile;
  // The match ignores case, and the stage must agree too: "ps_2_0" given with PROGRAM_VERTEX finds
  // no row and leaves the list empty.
  for (const ProfileRow& row : kProfiles) {
    if (row.type != type || !profile || strcasecmp(row.profile, profile) != 0) continue;
    for (const char* p : row.accepted)
      if (p) m_kValidProfiles.emplace_back(p);
    if (std::strcmp(row.profile, "ps_3_0") == 0) m_kValidProfiles.emplace_back(kPs30Last);
  }
  // A virtual call inside a constructor runs this class's Load, not an override in a derived
  // class.
  if (loadNow && workingDirectory) Load();
}

void NiDX9GPUProgramCache::GetSourcePath(const char* programName, char* out, uint32_t size) const {
  // The -V or -P ending keeps a vertex and a pixel program of the same name in separate files. A
  // path longer than the buffer is cut to size - 1 characters.
  std::snprintf(out, size, m_eProgramType == PROGRAM_VERTEX ? "%s\\%s\\%s-V.%s" : "%s\\%s\\%s-P.%s",
                m_kWorkingDirectory.c_str() ? m_kWorkingDirectory.c_str() : "",
                m_kMaterialName.c_str() ? m_kMaterialName.c_str() : "",
                programName ? programName : "", "hlsl");
}

// Returns null for a locked cache, a null source, a name that failed before, a failed compile or
// failed pruning. The last two also mark the name as failed.
NiGPUProgram* NiDX9GPUProgramCache::GenerateProgram(const NiFixedString& name, const char* source,
                                                    const NiMaterialResourceSet& resources) {
  if (m_bLocked || !source) return nullptr;
  // A name that failed once is not compiled again.
  if (m_kFailed.Find(name.c_str())) return nullptr;
  char path[kMaxPath];
  GetSourcePath(name.c_str(), path, sizeof(path));
  // Compiler messages point into the named file from line 2.
  std::string text = "#line 2 \"";
  text += path;
  text += "\"\n";
  text += source;

  NiD3DShaderProgram* program = nullptr;
  if (m_eProgramType == PROGRAM_VERTEX)
    program = NiD3DShaderProgramFactory::CreateVertexShaderFromBuffer(
        text.data(), uint32_t(text.size()), "hlsl", path, "Main", m_kShaderProfile.c_str(), 0, 0,
        false, false);
  else
    program = NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(
        text.data(), uint32_t(text.size()), "hlsl", path, "Main", m_kShaderProfile.c_str(), false);
  // This reference keeps the program alive through the steps below and is dropped on return, so a
  // program that is not cached is not left without an owner.
  NiGPUProgramPtr held = program;
  // Programs and failures are appended to the file at once: its folder must
  // be there.
  if (m_bAutoWrite) EnsureWorkingDirectory();
  if (program) program->SetProgramFileName(path);

  if (m_bWriteSource) WriteProgramSource(path, text.c_str());

  if (program) {
    // Pruning works on a copy because the caller's set is const; the pruned copy is what gets
    // cached.
    NiMaterialResourceSet used = resources;
    if (PruneResources(program, used)) {
      CacheProgram(name, program, used);
      return program;
    }
  }
  SetProgramFailed(name);
  return nullptr;
}

bool NiDX9GPUProgramCache::Load() {
  if (!EnsureWorkingDirectory()) return false;
  if (m_bLoaded) return true;
  std::unique_ptr<NiFile> file(NiFile::Open(m_kFilePath.c_str(), NiFile::READ_ONLY));
  if (!file || !file->IsGood()) return false;
  const ReadResult r = ReadFrom(*file, file->GetFileSize());
  // The file is closed before any Save below, which writes the cache out again.
  file.reset();
  switch (r) {
    case ReadResult::kLoaded:
    case ReadResult::kLoadedStale:
      m_bLoaded = true;
      if (r == ReadResult::kLoadedStale && GetRewriteStaleFiles()) Save();
      return true;
    // An old file is not an error: it is replaced if rewriting is on, without a log line, and the
    // caller still gets false because nothing was loaded.
    case ReadResult::kOld:
      if (GetRewriteStaleFiles()) Save();
      return false;
    case ReadResult::kRefused:
    case ReadResult::kDamaged:
      break;
  }
  plat::Log("NiDX9GPUProgramCache: '%s' is not a usable cache file; ignored and written anew",
            m_kFilePath.c_str());
  // Clearing first keeps anything taken from the bad file out of the new one.
  Clear();
  Save();
  return false;
}

bool NiDX9GPUProgramCache::WriteProgramData(NiBinaryStream& stream, NiGPUProgram* program) {
  const auto* p = dynamic_cast<const NiD3DShaderProgram*>(program);
  if (!p) return false;
  const uint32_t size = p->GetCodeSize();
  return WriteText(stream, ClassNameOf(m_eProgramType)) && stream.WriteValue(size) &&
         (size == 0 || stream.Write(p->GetCode(), size) == size);
}

// True with a null program means the record was read past without making one, so the stream stands
// at the next record either way.
bool NiDX9GPUProgramCache::ReadProgramData(NiBinaryStream& stream, const NiFixedString& name,
                                           NiGPUProgramPtr& program, bool skip) {
  program = nullptr;
  uint32_t length = 0;
  if (!stream.ReadValue(length) || length == 0 || length > kMaxClassName) return false;
  char className[kMaxClassName];
  if (stream.Read(className, length) != length) return false;
  // The last byte is forced to zero so the comparison cannot run off the buffer; length 0 was
  // refused above, so length - 1 does not wrap.
  className[length - 1] = 0;
  if (strcasecmp(className, ClassNameOf(m_eProgramType)) != 0) return false;
  uint32_t size = 0;
  // The size is checked against what the stream still holds before it is used to allocate the code
  // buffer.
  if (!stream.ReadValue(size) || size > stream.GetBytesLeft()) return false;
  if (skip) {
    // Read past rather than seek: a stream may refuse a seek to its very end.
    uint8_t scratch[4096];
    for (uint32_t left = size; left > 0;) {
      const uint32_t n = left < sizeof(scratch) ? left : uint32_t(sizeof(scratch));
      if (stream.Read(scratch, n) != n) return false;
      left -= n;
    }
    return true;
  }
  std::vector<uint8_t> code(size);
  if (size && stream.Read(code.data(), size) != size) return false;
  auto* creator =
      dynamic_cast<NiD3DHLSLProgramCreator*>(NiD3DShaderProgramFactory::FindCreator("hlsl"));
  // The code bytes are already consumed here, so a missing HLSL creator skips this program without
  // upsetting the records after it.
  if (!creator) return true;
  if (m_eProgramType == PROGRAM_VERTEX) {
    NiD3DHLSLVertexShader* p = creator->CreateVertexShaderFromCode(
        code.data(), size, name.c_str(), "Main", m_kShaderProfile.c_str());
    program = p;
    NiD3DShaderProgramFactory::RegisterVertexShader(p);
  } else {
    NiD3DHLSLPixelShader* p = creator->CreatePixelShaderFromCode(code.data(), size, name.c_str(),
                                                                 "Main", m_kShaderProfile.c_str());
    program = p;
    NiD3DShaderProgramFactory::RegisterPixelShader(p);
  }
  return true;
}

bool NiDX9GPUProgramCache::WriteProgramSource(const char* path, const char* text) {
  return WriteProgramSourceIn(*this, path, text, "NiDX9GPUProgramCache");
}

bool NiDX9GPUProgramCache::WriteProgramSourceIn(NiGPUProgramCache& cache, const char* path,
                                                const char* text, const char* owner) {
  if (!path || !text || !cache.EnsureWorkingDirectory()) return false;
  char copy[kMaxPath];
  std::snprintf(copy, sizeof(copy), "%s", path);
  NiPath::Standardize(copy);
  // Dumps stay inside the cache's folder: the material and program names
  // must not climb out of it.
  const char* dir = cache.GetWorkingDirectory().c_str();
  // The folder must match and be followed by a separator: with folder "cache", "cache\a.hlsl"
  // passes but "cache2\a.hlsl" does not. `rest` is read only after the prefix matched, so it never
  // points past the end of the copy.
  const size_t dirLength = std::strlen(dir);
  const char* rest = copy + dirLength;
  if (strncasecmp(copy, dir, dirLength) != 0 || (*rest != '\\' && *rest != '/') ||
      std::strstr(copy, "..")) {
    plat::Log("%s: program source '%s' is outside '%s'; not written", owner, path, dir);
    return false;
  }
  char folder[kMaxPath];
  std::snprintf(folder, sizeof(folder), "%s", copy);
  char* cut = std::strrchr(folder, '\\');
  // Either kind of slash may come last in the path, so the later of the two marks where the folder
  // ends.
  if (char* slash = std::strrchr(folder, '/'); slash && (!cut || slash > cut)) cut = slash;
  if (cut) {
    *cut = 0;
    if (!NiFile::DirectoryExists(folder) && !NiFile::CreateDirectoryRecursive(folder)) return false;
  }
  const std::optional<std::string> resolved = plat::ResolveDataPath(copy, true);
  return resolved && plat::WriteFileAtomic(*resolved, text, std::strlen(text));
}
