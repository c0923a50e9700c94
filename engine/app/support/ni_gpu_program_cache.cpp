/*
 * Holds compiled programs and failed names in two maps and mirrors them in one binary file. Load
 * opens the file, ReadFrom checks its header, and ReadEntry then adds entry after entry to the
 * maps; Save writes both maps out again, while AppendEntryToFile adds a single entry at the end.
 * The derived class supplies the program bytes inside an entry. The file's path is joined from
 * folder and file name by UpdateFilePath, which has to run after either changes and before Load.
 * ReadEntry and WriteEntry, like ReadFrom and WriteHeader, must keep the same field order, since
 * entries carry no length of their own.
 */
#include "engine/app/support/ni_gpu_program_cache.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ni_file.h"
#include "engine/core/ni_path.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"

NiClassRecord NiGPUProgramCache::ms_RTTI("NiGPUProgramCache", nullptr);
// One switch shared by all caches, not a setting of each.
bool NiGPUProgramCache::ms_bRewriteStale = true;

namespace {

// The maps are made with 37 buckets; past two entries a bucket one is made
// again with four times the buckets and its entries moved over, so a cache of
// thousands of programs loads in linear time and looks up in short chains.
template <typename Map, typename Slot>
void KeepSpread(Map& map) {
  // With 37 buckets the 75th entry causes the rebuild, which makes 149 buckets.
  const uint32_t buckets = map.GetBucketCount();
  if (map.GetCount() <= 2 * buckets) return;
  // The copied slots hold the names whose handles serve as keys, so the keys stay valid while the
  // old map is destroyed.
  std::vector<std::pair<const char*, Slot>> entries;
  entries.reserve(map.GetCount());
  for (auto pos = map.GetFirstPos(); pos;) {
    const char* key;
    Slot slot;
    map.GetNext(pos, key, slot);
    entries.emplace_back(key, slot);
  }
  // Rebuilt in place, because the map is a member and its address must stay the same. Positions
  // and slot pointers taken earlier are no longer valid.
  map.~Map();
  new (&map) Map(buckets * 4 + 1);
  for (const auto& [key, slot] : entries) map.SetAt(key, slot);
}

constexpr uint32_t kFileBuffer = 32768;

struct SemanticRow {
  const char* semantic;
  const char* name;
};
// In index order.
constexpr SemanticRow kSemantics[] = {
    {"Position", "POSITION"},
    {"BlendWeight", "BLENDWEIGHT"},
    {"BlendIndices", "BLENDINDICES"},
    {"Normal", "NORMAL"},
    {"PSize", "PSIZE"},
    {"TexCoord", "TEXCOORD"},
    {"Tangent", "TANGENT"},
    {"Binormal", "BINORMAL"},
    {"TessFactor", "TESSFACTOR"},
    {"PositionT", "POSITIONT"},
    {"Color", "COLOR"},
    {"Fog", "FOG"},
    {"Depth", "DEPTH"},
    {"Sample", "SAMPLE"},
};
constexpr uint32_t kUnknownSemanticIndex = 6;

// An exact, case-sensitive match. The row found is also the semantic's index, so the table's order
// matters: "Color" is 10.
int SemanticRowOf(const char* semantic) {
  if (!semantic) return -1;
  for (int i = 0; i < int(std::size(kSemantics)); ++i)
    if (std::strcmp(kSemantics[i].semantic, semantic) == 0) return i;
  return -1;
}

// Ignores case and treats null as equal to an empty text.
bool SameText(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

// Files the cache opens, closed when they go out of scope.
std::unique_ptr<NiFile> OpenFile(const char* path, NiFile::OpenMode mode) {
  std::unique_ptr<NiFile> f(NiFile::Open(path, mode, kFileBuffer));
  // A file that opened in a bad state is dropped here, so callers need to test for null alone.
  if (f && !f->IsGood()) f.reset();
  return f;
}

}  // namespace

NiGPUProgramCache::NiGPUProgramCache(uint32_t versionKey, bool autoWrite, bool locked)
    : m_uiVersionKey(versionKey), m_bAutoWrite(autoWrite), m_bLocked(locked) {
  m_kValidProfiles.reserve(10);
}

NiGPUProgramCache::~NiGPUProgramCache() = default;

NiGPUProgram* NiGPUProgramCache::RetrieveProgram(const NiFixedString& name,
                                                 NiMaterialResourceSet& resources, bool& failed) {
  failed = false;
  // A stored program wins over a failure recorded under the same name. The returned pointer is
  // kept alive by the slot, so a caller that needs it after Clear must hold its own reference.
  if (ProgramSlot* slot = m_kPrograms.Find(name.c_str())) {
    for (const NiMaterialResourcePtr& r : slot->entry->m_kResources) resources.push_back(r);
    return slot->entry->m_spProgram.Get();
  }
  if (FailedSlot* f = m_kFailed.Find(name.c_str())) failed = f->failed;
  return nullptr;
}

// The base class compiles nothing; a renderer's cache overrides this.
NiGPUProgram* NiGPUProgramCache::GenerateProgram(const NiFixedString&, const char*,
                                                 const NiMaterialResourceSet&) {
  return nullptr;
}

void NiGPUProgramCache::CacheProgram(const NiFixedString& name, NiGPUProgram* program,
                                     const NiMaterialResourceSet& resources) {
  if (!program) return;
  NiGPUProgramCacheEntryPtr entry = new NiGPUProgramCacheEntry;
  entry->m_spProgram = program;
  entry->m_kResources = resources;
  // Appended before the map gets the entry: when no file exists yet, the append first saves the
  // whole map, and an entry already in it would be written twice. A failed append still leaves the
  // program usable in memory.
  if (m_bAutoWrite) AppendEntryToFile(entry.Get(), name);
  m_kPrograms.SetAt(name.c_str(), ProgramSlot{name, entry});
  KeepSpread<decltype(m_kPrograms), ProgramSlot>(m_kPrograms);
}

bool NiGPUProgramCache::SetWorkingDirectory(const char* path) {
  char buffer[NI_MAX_PATH] = {};
  // A refused folder leaves the previous one in force. The length test also guards the copy below,
  // which needs room for the terminating zero.
  if (path) {
    // Engine files are data names: an absolute folder cannot be reached.
    if (!NiPath::IsRelative(path) || std::strlen(path) >= NI_MAX_PATH) {
      plat::Log("NiGPUProgramCache: folder '%s' refused (not a data name within %zu characters)",
                path, NI_MAX_PATH - 1);
      return false;
    }
    std::strcpy(buffer, path);
    NiPath::Standardize(buffer);
  }
  const NiFixedString next = path ? buffer : nullptr;
  // Compared after standardizing, so another spelling of the same folder does not empty the cache.
  // A null path unsets the folder.
  if (next != m_kWorkingDirectory) {
    m_kWorkingDirectory = next;
    UpdateFilePath();
  }
  return true;
}

void NiGPUProgramCache::UpdateFilePath() {
  // Without a folder or a file name there is no path and the cache counts as not loaded, but the
  // maps keep their contents.
  if (!m_kWorkingDirectory.Exists() || !m_kFileName.Exists()) {
    m_kFilePath = NiFixedString();
    m_bLoaded = false;
    return;
  }
  std::string joined = m_kWorkingDirectory.c_str();
  if (!joined.empty() && joined.back() != '\\') joined += '\\';
  joined += m_kFileName.c_str();
  if (joined.size() >= NI_MAX_PATH) joined.resize(NI_MAX_PATH - 1);
  const NiFixedString path = joined.c_str();
  // The maps mirror the file at the old path, so a changed path empties them and the next Load
  // reads the new file.
  if (path != m_kFilePath) {
    m_kFilePath = path;
    Clear();
  }
}

bool NiGPUProgramCache::EnsureWorkingDirectory() {
  const char* dir = m_kWorkingDirectory.c_str();
  if (!dir) return false;
  return NiFile::DirectoryExists(dir) || NiFile::CreateDirectoryRecursive(dir);
}

const char* NiGPUProgramCache::GetSemanticName(const char* semantic) const {
  const int row = SemanticRowOf(semantic);
  return row < 0 ? "TEXCOORD" : kSemantics[row].name;
}

uint32_t NiGPUProgramCache::GetSemanticIndex(const char* semantic) const {
  const int row = SemanticRowOf(semantic);
  return row < 0 ? kUnknownSemanticIndex : uint32_t(row);
}

// "DX" is stored as the length 3 and the bytes D, X and 0. An empty text has length 1, so on disk
// it differs from null.
bool NiGPUProgramCache::WriteText(NiBinaryStream& stream, const char* text) {
  if (!text) return stream.WriteValue(uint32_t{0});
  const uint32_t length = uint32_t(std::strlen(text)) + 1;
  return stream.WriteValue(length) && stream.Write(text, length) == length;
}

bool NiGPUProgramCache::ReadText(NiBinaryStream& stream, NiFixedString& out) {
  uint32_t length = 0;
  if (!stream.ReadValue(length)) return false;
  // A text written as null comes back as an empty one.
  if (length == 0) {
    out = "";
    return true;
  }
  // The length includes the zero, so the longest text that can be read has 511 characters.
  // Checking before the read keeps a damaged length from overrunning the buffer.
  if (length > kTextBuffer) return false;
  char buffer[kTextBuffer];
  if (stream.Read(buffer, length) != length) return false;
  buffer[length - 1] = 0;  // the stored zero, or a cut where it is missing
  out = buffer;
  return true;
}

// The 24 header bytes are the 23 characters of the text and its terminating zero, which ReadFrom
// checks for.
bool NiGPUProgramCache::WriteHeader(NiBinaryStream& stream) {
  return stream.Write(kHeaderText, kHeaderBytes) == kHeaderBytes && stream.WriteValue(uint8_t{1}) &&
         stream.WriteValue(kFileVersion) && WriteText(stream, GetPlatformName()) &&
         WriteText(stream, GetShaderLanguage()) && WriteText(stream, m_kShaderProfile.c_str());
}

bool NiGPUProgramCache::Load() {
  if (!EnsureWorkingDirectory()) return false;
  if (m_bLoaded) return true;
  std::unique_ptr<NiFile> file = OpenFile(m_kFilePath.c_str(), NiFile::READ_ONLY);
  if (!file) return false;
  const ReadResult r = ReadFrom(*file, file->GetFileSize());
  // Closed before the switch, since Save may replace this same file.
  file.reset();
  switch (r) {
    // Nothing was taken from the old file; saving replaces it with the current maps in the present
    // format. The caller still gets false.
    case ReadResult::kOld:
      if (ms_bRewriteStale) Save();
      return false;
    // Entries read before the damage stay in the maps, though the cache is not marked as loaded. A
    // later Load reads the file again and passes over programs already present.
    case ReadResult::kDamaged:
      plat::Log("NiGPUProgramCache: '%s' is damaged; its rest is not used", m_kFilePath.c_str());
      return false;
    case ReadResult::kRefused:
      return false;
    case ReadResult::kLoaded:
    case ReadResult::kLoadedStale:
      m_bLoaded = true;
      // Programs with another version key were not put in the maps, so this save drops them from
      // the file.
      if (r == ReadResult::kLoadedStale && ms_bRewriteStale) Save();
      return true;
  }
  return false;
}

NiGPUProgramCache::ReadResult NiGPUProgramCache::ReadFrom(NiBinaryStream& stream, uint32_t size) {
  char header[kHeaderBytes];
  if (stream.Read(header, kHeaderBytes) != kHeaderBytes || header[kHeaderBytes - 1] != 0 ||
      strncasecmp(header, kHeaderText, kHeaderBytes) != 0)
    return ReadResult::kRefused;
  uint8_t one = 0;
  uint32_t version = 0;
  if (!stream.ReadValue(one) || !stream.ReadValue(version)) return ReadResult::kRefused;
  // Decided before the texts are read, so an older file is reported as old whatever follows its
  // version.
  if (version < kFileVersion) return ReadResult::kOld;
  NiFixedString platform, language, profile;
  if (!ReadText(stream, platform) || !ReadText(stream, language) || !ReadText(stream, profile))
    return ReadResult::kRefused;
  // Programs built for another platform, language or profile are of no use here, so the whole file
  // is turned down before any entry is read.
  if (!SameText(platform, GetPlatformName()) || !SameText(language, GetShaderLanguage()) ||
      !SameText(profile, m_kShaderProfile))
    return ReadResult::kRefused;
  bool anyStale = false;
  // A sound file ends exactly at an entry's end; running out of bytes inside an entry makes
  // ReadEntry fail, which is reported as damage.
  while (stream.GetPosition() < size) {
    bool stale = false;
    if (!ReadEntry(stream, stale)) return ReadResult::kDamaged;
    anyStale = anyStale || stale;
  }
  return anyStale ? ReadResult::kLoadedStale : ReadResult::kLoaded;
}

bool NiGPUProgramCache::ReadEntry(NiBinaryStream& stream, bool& stale) {
  uint32_t key = 0;
  NiFixedString name;
  if (!stream.ReadValue(key) || !ReadText(stream, name)) return false;
  bool skip = false;
  // A skipped entry is still parsed to its end, because that is the one way to find where the next
  // begins.
  if (key != m_uiVersionKey) {
    stale = true;
    skip = true;
  }
  // The program in memory takes precedence over one of the same name in the file.
  if (m_kPrograms.Find(name.c_str())) skip = true;
  uint8_t failed = 0;
  if (!stream.ReadValue(failed)) return false;
  // A failure record ends with this flag; no program or resources follow.
  if (failed == 1) {
    m_kFailed.SetAt(name.c_str(), FailedSlot{name, true});
    KeepSpread<decltype(m_kFailed), FailedSlot>(m_kFailed);
    return true;
  }
  NiGPUProgramPtr program;
  if (!ReadProgramData(stream, name, program, skip)) return false;
  NiGPUProgramCacheEntryPtr entry;
  if (!skip) {
    entry = new NiGPUProgramCacheEntry;
    entry->m_spProgram = program;
  }
  uint32_t count = 0;
  if (!stream.ReadValue(count)) return false;
  // Each resource takes at least 36 bytes: a count past the data is damage.
  constexpr uint64_t kLeastResourceBytes = 4 * NiMaterialResource::kTextCount + 4 * 4;
  // The limit is tested before anything is allocated: a count of 100 needs at least 3600 bytes
  // left.
  if (count > kMaxResources || count * kLeastResourceBytes > stream.GetBytesLeft()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Read even when skipping, to move the stream on; without an entry the resource is simply
    // released.
    NiMaterialResourcePtr r = new NiMaterialResource;
    for (NiFixedString& text : r->m_akText)
      if (!ReadText(stream, text)) return false;
    for (uint32_t& n : r->m_auiNumber)
      if (!stream.ReadValue(n)) return false;
    if (entry) entry->m_kResources.push_back(r);
  }
  // A reader may succeed without making a program; such an entry is left out and the file stays
  // readable.
  if (entry && entry->m_spProgram) {
    m_kPrograms.SetAt(name.c_str(), ProgramSlot{name, entry});
    KeepSpread<decltype(m_kPrograms), ProgramSlot>(m_kPrograms);
  }
  return true;
}

// Every entry is written under the current version key, and an error in any of them ends the save
// before the file on disk is touched.
bool NiGPUProgramCache::Save() {
  if (!EnsureWorkingDirectory() || !m_kFilePath.Exists()) return false;
  // Written whole or not at all: a shorter cache must not keep an old tail.
  NiMemStream file;
  if (!WriteHeader(file)) return false;
  bool ok = true;
  for (auto pos = m_kPrograms.GetFirstPos(); pos && ok;) {
    const char* key;
    ProgramSlot slot;
    m_kPrograms.GetNext(pos, key, slot);
    ok = WriteEntry(file, slot.entry.Get(), slot.name);
  }
  for (auto pos = m_kFailed.GetFirstPos(); pos && ok;) {
    const char* key;
    FailedSlot slot;
    m_kFailed.GetNext(pos, key, slot);
    ok = WriteEntry(file, nullptr, slot.name);
  }
  if (!ok) return false;
  const std::optional<std::string> path = plat::ResolveDataPath(m_kFilePath.c_str(), true);
  return path && plat::WriteFileAtomic(*path, file.GetData(), file.GetSize());
}

bool NiGPUProgramCache::WriteEntry(NiBinaryStream& stream, NiGPUProgramCacheEntry* entry,
                                   const NiFixedString& name) {
  if (!stream.WriteValue(m_uiVersionKey) || !WriteText(stream, name.c_str())) return false;
  // A null entry stands for a name that failed to compile, and its record stops at the flag 1.
  if (!entry) return stream.WriteValue(uint8_t{1});
  if (!stream.WriteValue(uint8_t{0})) return false;
  if (!WriteProgramData(stream, entry->m_spProgram.Get())) return false;
  if (!stream.WriteValue(uint32_t(entry->m_kResources.size()))) return false;
  for (const NiMaterialResourcePtr& r : entry->m_kResources) {
    // An empty slot is written as a resource with no texts and zeros.
    for (int i = 0; i < NiMaterialResource::kTextCount; ++i)
      if (!WriteText(stream, r ? r->m_akText[i].c_str() : nullptr)) return false;
    for (int i = 0; i < NiMaterialResource::kNumberCount; ++i)
      if (!stream.WriteValue(r ? r->m_auiNumber[i] : uint32_t{0})) return false;
  }
  return true;
}

bool NiGPUProgramCache::AppendEntryToFile(NiGPUProgramCacheEntry* entry,
                                          const NiFixedString& name) {
  const char* path = m_kFilePath.c_str();
  if (!path) return false;
  // A missing file is first created by Save, because an entry appended to an empty file would have
  // no header before it and the file would be refused on loading.
  if (!NiFile::CanOpen(path, NiFile::READ_ONLY)) {
    if (!NiFile::CanOpen(path, NiFile::WRITE_ONLY) || !Save()) return false;
  }
  std::unique_ptr<NiFile> file = OpenFile(path, NiFile::APPEND_ONLY);
  if (!file) return false;
  return WriteEntry(*file, entry, name) && file->Flush();
}

// Affects memory alone; the file stays, and the next Load reads it again.
void NiGPUProgramCache::Clear() {
  m_kPrograms.RemoveAll();
  m_kFailed.RemoveAll();
  m_bLoaded = false;
}

void NiGPUProgramCache::SetProgramFailed(const NiFixedString& name) {
  m_kFailed.SetAt(name.c_str(), FailedSlot{name, true});
  KeepSpread<decltype(m_kFailed), FailedSlot>(m_kFailed);
  if (m_bAutoWrite) AppendEntryToFile(nullptr, name);
}

// Keeps the resources whose variable the program declares, compared exactly. A null program
// declares nothing, so the set ends up empty.
bool NiGPUProgramCache::PruneResources(const NiGPUProgram* program,
                                       NiMaterialResourceSet& resources) {
  const uint32_t variables = program ? program->GetVariableCount() : 0;
  // Runs from the end so that an erase does not shift the elements still to be visited.
  for (size_t i = resources.size(); i-- > 0;) {
    bool used = false;
    if (const NiMaterialResource* r = resources[i].Get()) {
      const char* variable = r->GetVariable().c_str();
      for (uint32_t v = 0; v < variables && !used; ++v) {
        const char* declared = program->GetVariableName(v);
        used = variable && declared && std::strcmp(variable, declared) == 0;
      }
    }
    // Null slots leave the flag false and are removed as well.
    if (!used) resources.erase(resources.begin() + std::ptrdiff_t(i));
  }
  return true;
}
