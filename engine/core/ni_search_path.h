// Stands in for the framework's search path: records the scene file it is told
// about; the candidate walk offers nothing yet.
#pragma once
#include "engine/core/ni_memory.h"
#include "engine/core/ni_path.h"

class NiSearchPath : public NiMemObject {
 public:
  void SetFilePath(const char* path);
  const char* GetFilePath() const { return m_filePath; }
  void Reset() {}
  bool GetNextSearchPath(char*, unsigned) { return false; }

 private:
  char m_filePath[NI_MAX_PATH] = {};
};
