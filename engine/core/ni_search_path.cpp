#include "engine/core/ni_search_path.h"

#include <cstring>

void NiSearchPath::SetFilePath(const char* path) {
  if (!path) path = "";
  std::strncpy(m_filePath, path, sizeof(m_filePath) - 1);
  m_filePath[sizeof(m_filePath) - 1] = 0;
}
