#pragma once
// The cache of compiled GPU programs for one material, program stage and
// shader profile: programs by name with the material resources they use, the
// names that failed to compile, and the binary file both are kept in. A
// renderer derives its cache from this one and supplies the platform name,
// the shading language, the compiler and a program's bytes.
//
// The cache's folder is a data name (relative to the data root, as every
// engine file is here); absolute folders are refused.
#include <cstdint>
#include <vector>

#include "engine/app/support/ni_material_resource.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_class_record.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_tmap.h"

// A compiled program as the cache sees it: the variables it declares. The
// renderers' programs derive from it.
class NiGPUProgram : public NiRefObject {
 public:
  virtual uint32_t GetVariableCount() const = 0;
  virtual const char* GetVariableName(uint32_t index) const = 0;
};
using NiGPUProgramPtr = NiPointer<NiGPUProgram>;

class NiGPUProgramCacheEntry : public NiRefObject {
 public:
  NiGPUProgramPtr m_spProgram;
  NiMaterialResourceSet m_kResources;
};
using NiGPUProgramCacheEntryPtr = NiPointer<NiGPUProgramCacheEntry>;

class NiGPUProgramCache : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  static constexpr const char* kHeaderText = "NiGPUProgram Cache File";
  static constexpr uint32_t kHeaderBytes = 24;
  static constexpr uint32_t kFileVersion = 6;
  static constexpr uint32_t kTextBuffer = 512;
  static constexpr uint32_t kMaxResources = 1024;

  NiGPUProgramCache(uint32_t versionKey, bool autoWrite, bool locked);
  ~NiGPUProgramCache() override;

  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  // The program under that name, its resources appended to `resources`; none
  // (with `failed` telling whether the name failed to compile) otherwise.
  virtual NiGPUProgram* RetrieveProgram(const NiFixedString& name, NiMaterialResourceSet& resources,
                                        bool& failed);
  virtual NiGPUProgram* GenerateProgram(const NiFixedString& name, const char* source,
                                        const NiMaterialResourceSet& resources);
  virtual const std::vector<NiFixedString>& GetValidProfiles() const { return m_kValidProfiles; }
  virtual const NiFixedString& GetShaderProfile() const { return m_kShaderProfile; }
  virtual const NiFixedString& GetWorkingDirectory() const { return m_kWorkingDirectory; }
  virtual bool SetWorkingDirectory(const char* path);
  virtual const char* GetShaderLanguage() const = 0;
  virtual const char* GetPlatformName() const = 0;
  virtual const char* GetSemanticName(const char* semantic) const;
  virtual uint32_t GetSemanticIndex(const char* semantic) const;
  virtual uint32_t GetMaxSemanticIndex() const { return 13; }
  virtual bool Load();
  virtual bool Save();
  virtual void Clear();
  virtual bool IsLoaded() const { return m_bLoaded; }
  virtual bool IsLocked() const { return m_bLocked; }
  virtual void SetProgramFailed(const NiFixedString& name);
  virtual bool PruneResources(const NiGPUProgram* program, NiMaterialResourceSet& resources);
  virtual void UpdateFilePath();
  virtual bool AppendEntryToFile(NiGPUProgramCacheEntry* entry, const NiFixedString& name);
  virtual bool WriteEntry(NiBinaryStream& stream, NiGPUProgramCacheEntry* entry,
                          const NiFixedString& name);
  virtual bool ReadEntry(NiBinaryStream& stream, bool& stale);
  virtual bool WriteProgramData(NiBinaryStream& stream, NiGPUProgram* program) = 0;
  // Reads (or, with `skip`, passes over) a program's bytes; the program is
  // made only when not skipping.
  virtual bool ReadProgramData(NiBinaryStream& stream, const NiFixedString& name,
                               NiGPUProgramPtr& program, bool skip) = 0;

  // A cache file's bytes read from a stream of `size` bytes into the maps
  // (what Load does once the file is open; the loaded flag is left alone).
  enum class ReadResult { kLoaded, kLoadedStale, kRefused, kOld, kDamaged };
  ReadResult ReadFrom(NiBinaryStream& stream, uint32_t size);

  // True when the folder is set and exists or could be made.
  bool EnsureWorkingDirectory();
  const NiFixedString& GetFilePath() const { return m_kFilePath; }
  uint32_t GetProgramCount() const { return m_kPrograms.GetCount(); }
  uint32_t GetFailedCount() const { return m_kFailed.GetCount(); }

  // Whether stale or old files are written again after a load.
  static void SetRewriteStaleFiles(bool rewrite) { ms_bRewriteStale = rewrite; }
  static bool GetRewriteStaleFiles() { return ms_bRewriteStale; }

  // The text fields of the file: a 32-bit length that counts the stored
  // terminating zero, then the bytes; null is the length 0 alone.
  static bool WriteText(NiBinaryStream& stream, const char* text);
  // False when the stream ends or the text does not fit the read buffer.
  static bool ReadText(NiBinaryStream& stream, NiFixedString& out);

 protected:
  // Stores a freshly compiled program (and appends it with auto-write on).
  void CacheProgram(const NiFixedString& name, NiGPUProgram* program,
                    const NiMaterialResourceSet& resources);

  struct ProgramSlot {
    NiFixedString name;
    NiGPUProgramCacheEntryPtr entry;
  };
  struct FailedSlot {
    NiFixedString name;
    bool failed = true;
  };
  // Keyed by the names' shared handles.
  NiTMap<const char*, ProgramSlot> m_kPrograms{37};
  NiTMap<const char*, FailedSlot> m_kFailed{37};
  NiFixedString m_kFileName;
  NiFixedString m_kWorkingDirectory;
  NiFixedString m_kFilePath;
  NiFixedString m_kShaderProfile;
  std::vector<NiFixedString> m_kValidProfiles;
  uint32_t m_uiVersionKey = 0;
  bool m_bAutoWrite = false;
  bool m_bLoaded = false;
  bool m_bLocked = false;

 private:
  bool WriteHeader(NiBinaryStream& stream);
  static bool ms_bRewriteStale;
};
