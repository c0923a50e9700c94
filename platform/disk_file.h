#pragma once
// Files on disk: the one way the program opens, reads and writes a file by
// its full path (data names are resolved first, see paths.h). Only regular
// files open: a pipe, device or folder is refused at once, never waited on.
// Each DiskFile belongs to one thread at a time (different files may be used
// from different threads), except that positioned reads (ReadAt) of one open
// file may come from several threads at once. Results depend only on the file's bytes, so reads
// are deterministic.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

enum class FileAccess : uint8_t {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, or created when missing
  kWrite,      // created when missing; the caller empties it (Truncate) once it holds the lock
  kAppend,     // created when missing, kept as it is
};

enum class FileOrigin : uint8_t { kStart, kCurrent, kEnd };

class DiskFile {
 public:
  DiskFile() = default;
  DiskFile(DiskFile&& other) noexcept;
  DiskFile& operator=(DiskFile&& other) noexcept;
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;
  ~DiskFile();

  // Opens a regular file; an unopened DiskFile on failure, with a log line
  // naming the path and the system's reason (a missing file for reading is
  // not logged: callers often probe). New files get mode 0666 less umask.
  static DiskFile Open(const std::string& path, FileAccess access);

  bool IsOpen() const { return fd_ >= 0; }
  // Whole-file advisory lock, never waited on: false when another holder has it.
  bool Lock(bool exclusive);
  // Reads up to size bytes at the current position or at an offset (the
  // position is then unchanged). Short only at the end of the file; -1 on a
  // failed read.
  int64_t Read(void* dst, size_t size);
  int64_t ReadAt(void* dst, size_t size, uint64_t offset);
  // Writes all bytes or reports how many went before the failure (-1 when none).
  int64_t Write(const void* src, size_t size);
  // The new position, or -1.
  int64_t Seek(int64_t distance, FileOrigin origin);
  int64_t Size() const;  // -1 when unknown
  bool Truncate(uint64_t size);
  bool Flush();  // file data reaches the disk
  // False when the last writes could not be completed.
  bool Close();

 private:
  friend class ReplacingWriter;
  explicit DiskFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Replaces a file as a whole: bytes go to a temporary beside the target;
// Commit flushes it, renames it over the target and flushes the folder, so a
// crash leaves either the old file or the new one. An existing target keeps
// its mode; a new one honours umask. Destroying an uncommitted writer removes
// its temporary. Stale temporaries of earlier crashed runs are removed when
// the same target is next replaced.
class ReplacingWriter {
 public:
  ReplacingWriter() = default;
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;
  ~ReplacingWriter();

  bool Begin(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // False once any write has failed; later writes do nothing.
  bool Write(const void* src, size_t size);
  // True only when the new file and the folder entry are on disk.
  bool Commit();
  void Abandon();
  const std::string& Target() const { return target_; }
  // The system's reason (an errno value) for the failed write; 0 when none.
  int LastError() const { return error_; }

 private:
  DiskFile file_;
  std::string target_;
  std::string temp_;
  bool failed_ = false;
  int error_ = 0;  // why the failed write failed
};

// What a path names, without opening it; `error` gets the system's reason
// when it names nothing. Thread-safe.
enum class PathKind : uint8_t { kNothing, kFile, kFolder, kOther };
PathKind GetPathKind(const std::string& path, int* error = nullptr);
// A folder whose entries can be listed; `error` gets the reason when not.
bool CanListFolder(const std::string& path, int* error = nullptr);
// Makes one folder (its parent must exist); true when it now exists.
bool MakeFolder(const std::string& path);

// One whole file through a ReplacingWriter.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

}  // namespace plat
