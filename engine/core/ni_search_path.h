// The file search path of the scene-file stream: given the name a scene file
// stores (the reference path) and the folder of the scene file (the base),
// it proposes one place after another where the file may be: the name as
// written, the bare name, the name under the base with its own folder, the
// bare name under the base, and the bare name under the default folder.
// (It sits in the engine core, below the application layer, because the
// scene-file stream holds one.)
#pragma once
#include <cstddef>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_path.h"

class NiFileSearchPath : public NiMemObject {
 public:
  virtual ~NiFileSearchPath() = default;
  // Empty or null clears it; otherwise the first 259 characters, standardized.
  void SetReferencePath(const char* path);
  // The folder of a scene file's path (its name and extension dropped).
  void SetBasePath(const char* filePath);
  const char* GetReferencePath() const { return m_referencePath; }
  const char* GetBasePath() const { return m_basePath; }
  virtual void Reset() { m_state = 0; }
  // The next candidate into `out`; false when there is none left (or it does
  // not fit).
  virtual bool GetNextSearchPath(char* out, size_t size);

  // The folder tried last; empty (then skipped) unless set.
  static void SetDefaultPath(const char* folder);
  static const char* GetDefaultPath();

 private:
  int m_state = 0;
  char m_referencePath[NI_MAX_PATH] = {};
  char m_basePath[NI_MAX_PATH] = {};
};

// The stream's name for it.
using NiSearchPath = NiFileSearchPath;
