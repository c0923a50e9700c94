#pragma once
// Buffered engine files over the platform's disk files. Paths are data names
// resolved under the data root; the open, test and folder calls go through
// replaceable hooks.
#include <cstdint>

#include "engine/core/ni_binary_stream.h"
#include "platform/disk_file.h"

class NiFile : public NiBinaryStream {
 public:
  enum OpenMode { READ_ONLY = 0, WRITE_ONLY = 1, APPEND_ONLY = 2 };
  enum SeekOrigin { ms_iSeekSet = 0, ms_iSeekCur = 1, ms_iSeekEnd = 2 };

  using FileCreateFunc = NiFile* (*)(const char* path, OpenMode mode, uint32_t bufferSize);
  using FileAccessFunc = bool (*)(const char* path, OpenMode mode);
  using DirectoryFunc = bool (*)(const char* path);

  NiFile(const char* path, OpenMode mode, uint32_t bufferSize);
  ~NiFile() override;

  bool IsGood() const override { return m_good; }
  void SeekRelative(int32_t offset) override { Seek(offset, ms_iSeekCur); }
  uint64_t GetBytesLeft() const override;
  void Seek(int32_t offset, int origin);
  uint32_t GetFileSize() const;
  bool Flush();
  OpenMode GetMode() const { return m_mode; }

  static NiFile* Open(const char* path, OpenMode mode, uint32_t bufferSize = 32768);
  static bool CanOpen(const char* path, OpenMode mode);
  static bool CreateDirectory(const char* path);
  static bool DirectoryExists(const char* path);
  // Creates every missing folder along the path.
  static bool CreateDirectoryRecursive(const char* path);

  // Null restores a default.
  static void SetFileCreateFunc(FileCreateFunc f);
  static void SetFileAccessFunc(FileAccessFunc f);
  static void SetCreateDirectoryFunc(DirectoryFunc f);
  static void SetDirectoryExistsFunc(DirectoryFunc f);

 protected:
  uint32_t DoRead(void* buffer, uint32_t byteCount) override;
  uint32_t DoWrite(const void* buffer, uint32_t byteCount) override;

 private:
  uint32_t m_bufferSize = 0;
  uint32_t m_bufferHeld = 0;  // bytes in the buffer (reading)
  uint32_t m_bufferPos = 0;
  uint8_t* m_buffer = nullptr;
  plat::DiskFile m_file;
  OpenMode m_mode = READ_ONLY;
  bool m_good = false;
};
