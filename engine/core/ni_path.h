#pragma once
// Path text rules of the engine: '\' is the separator once standardized,
// buffers hold 260 characters unless stated.
#include <cstddef>

constexpr size_t NI_MAX_PATH = 260;

namespace NiPath {
bool Standardize(char* path);
bool IsRelative(const char* path);
const char* SkipRoot(const char* path);
void RemoveDotDots(char* path);
bool IsCanonicalAbsolute(const char* path);
// Returns the length written, 0 (and an empty output) when it does not fit.
size_t ConvertToAbsolute(char* out, size_t outSize, const char* relativePath,
                         const char* baseDirectory);
// In place; the path is left unchanged when the result does not fit.
size_t ConvertToAbsolute(char* path, size_t size, const char* baseDirectory);
size_t ConvertToAbsolute(char* path, size_t size);
size_t ConvertToRelative(char* out, size_t outSize, const char* absolutePath,
                         const char* baseDirectory);
}  // namespace NiPath

class NiFilename {
 public:
  explicit NiFilename(const char* path);
  bool GetFullPath(char* out, size_t size) const;
  const char* GetDrive() const { return m_drive; }
  const char* GetDir() const { return m_dir; }
  const char* GetFilename() const { return m_fname; }
  const char* GetExt() const { return m_ext; }
  const char* GetPlatformSubDir() const { return m_subDir; }
  void SetDir(const char* dir);
  void SetFilename(const char* name);
  void SetExt(const char* ext);
  void SetPlatformSubDir(const char* subDir);

 private:
  char m_drive[3] = {};
  char m_dir[256] = {};
  char m_fname[256] = {};
  char m_ext[256] = {};
  char m_subDir[256] = {};
};
