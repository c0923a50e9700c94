/*
 * Opens, reads, locks and replaces regular files through POSIX descriptors. A DiskFile owns one
 * descriptor, with -1 for none, and closes it when it is assigned over or destroyed; its reads and
 * writes loop until the request is met, the file ends or the system fails. ReplacingWriter builds
 * on it: Begin makes a temporary beside the target, Write fills it, and Commit flushes, closes and
 * renames it, then flushes the folder. A rename before the flush could leave a half-written file
 * under the target's name after a crash.
 */
#include "platform/disk_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstring>

#include "platform/faults.h"
#include "platform/log.h"

namespace plat {
namespace {

// Shared by the writers of this process; atomic, so two threads in Begin at once draw different
// numbers for their temporaries.
std::atomic<uint64_t> g_tempCounter{0};

// Reads and writes may come back short for reasons that are not the end of
// the file (signals); these loops finish the job.
int64_t ReadLoop(int fd, void* dst, size_t size, int64_t offset /* -1: current */) {
  if (TakeFault(Fault::kFileRead)) {
    errno = EIO;
    return -1;
  }
  // A size of 100 becomes 50 and the loop then reads just those 50. A size of 1 is left alone,
  // since half of it would be 0, which callers take for the end of the file.
  if (size > 1 && TakeFault(Fault::kFileShortRead)) size /= 2;
  uint8_t* p = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < size) {
    ssize_t n = offset < 0 ? read(fd, p + done, size - done)
                           : pread(fd, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Bytes already read are reported first; -1 is kept for a failure before the first byte.
    if (n < 0) return done > 0 ? static_cast<int64_t>(done) : -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and a bare "b.txt" gives ".", so the result can be
// passed to open or opendir.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FlushFolder(const std::string& dir) {
  if (TakeFault(Fault::kFolderFlush)) return false;
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  // EINVAL counts as success, or Commit would report failure on each replacement there.
  const bool ok = fsync(dfd) == 0 || errno == EINVAL;  // some file systems cannot
  close(dfd);
  return ok;
}

// Temporaries are ".<name>.<pid>.<n>.tmp"; one whose process is gone was left
// by a crash and is removed before the same target is replaced again.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  // The cut at 64 bytes must match the one in Begin, or temporaries of long names would not be
  // found.
  const std::string prefix = "." + base.substr(0, 64) + ".";
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() <= prefix.size() + 4 || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - 4) != ".tmp")
      continue;
    // Exactly "<pid>.<n>": a longer rest belongs to a target whose name only
    // starts like ours ("a.123" against "a") and must be left alone.
    std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) continue;
    long long pid = 0;
    bool digits = true;
    for (char c : rest.substr(0, dot)) {
      // The bound is tested before each multiplication, so a long run of digits stops here instead
      // of overflowing pid.
      if (c < '0' || c > '9' || pid > 1000000000) {
        digits = false;
        break;
      }
      pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dot + 1))
      if (c < '0' || c > '9') digits = false;
    if (!digits || pid <= 0) continue;
    // Signal 0 sends nothing and just tests for the process. Our own temporaries may belong to
    // another live writer, and an error such as EPERM still means that the process exists, so
    // ESRCH alone lets the file go.
    if (pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

}  // namespace

DiskFile::DiskFile(DiskFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DiskFile& DiskFile::operator=(DiskFile&& other) noexcept {
  // Without this test a self-assignment would close the descriptor it is about to keep.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DiskFile::~DiskFile() { Close(); }

DiskFile DiskFile::Open(const std::string& path, FileAccess access) {
  // An embedded NUL would end the name early in c_str() and open a different file.
  if (path.empty() || path.find('\0') != std::string::npos) return DiskFile();
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (access) {
    case FileAccess::kRead:
      flags |= O_RDONLY;
      break;
    case FileAccess::kReadWrite:
      flags |= O_RDWR | O_CREAT;
      break;
    case FileAccess::kWrite:
    case FileAccess::kAppend:
      // Neither mode truncates or sets O_APPEND: existing bytes stay until the caller calls
      // Truncate, and writing starts at offset 0 unless the caller seeks first.
      flags |= O_WRONLY | O_CREAT;
      break;
  }
  // O_NONBLOCK keeps a FIFO from holding us in open(); it is cleared again
  // once we know this is a regular file.
  const int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (!(access == FileAccess::kRead && errno == ENOENT))
      Log("file: cannot open '%s': %s", PrintableName(path).c_str(), strerror(errno));
    return DiskFile();
  }
  struct stat st;
  // fstat asks about the descriptor already open, so the answer holds even if the path is pointed
  // elsewhere meanwhile. A folder opened for reading gets this far and is refused here.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Log("file: '%s' is not a regular file", PrintableName(path).c_str());
    close(fd);
    return DiskFile();
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return DiskFile(fd);
}

bool DiskFile::Lock(bool exclusive) {
  return fd_ >= 0 && flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

int64_t DiskFile::Read(void* dst, size_t size) {
  if (fd_ < 0 || (!dst && size > 0)) return -1;
  return ReadLoop(fd_, dst, size, -1);
}

int64_t DiskFile::ReadAt(void* dst, size_t size, uint64_t offset) {
  // ReadLoop takes a negative offset as "current position", so the cast must stay positive; the
  // bound also leaves room for offset + done.
  if (fd_ < 0 || (!dst && size > 0) || offset > static_cast<uint64_t>(INT64_MAX) - size) return -1;
  return ReadLoop(fd_, dst, size, static_cast<int64_t>(offset));
}

int64_t DiskFile::Write(const void* src, size_t size) {
  if (fd_ < 0 || (!src && size > 0)) return -1;
  const uint8_t* p = static_cast<const uint8_t*>(src);
  size_t left = size;
  bool full = false;
  // With size 10, five bytes are written and 5 is returned with errno ENOSPC; with size 1 nothing
  // is written and the result is -1.
  if (left > 0 && TakeFault(Fault::kFileWrite)) {
    left /= 2;  // a full disk: part of the data lands, then the write fails
    full = true;
  }
  size_t done = 0;
  while (done < left) {
    ssize_t n = write(fd_, p + done, left - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (full) errno = ENOSPC;
  // Tested before the -1 case so that a write of zero bytes returns 0, not a failure.
  if (done == size) return static_cast<int64_t>(done);
  return done > 0 ? static_cast<int64_t>(done) : -1;
}

int64_t DiskFile::Seek(int64_t distance, FileOrigin origin) {
  if (fd_ < 0) return -1;
  const int whence = origin == FileOrigin::kStart     ? SEEK_SET
                     : origin == FileOrigin::kCurrent ? SEEK_CUR
                                                      : SEEK_END;
  return lseek(fd_, static_cast<off_t>(distance), whence);
}

int64_t DiskFile::Size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

// May also grow the file, with zeros. The file position is not moved.
bool DiskFile::Truncate(uint64_t size) {
  return fd_ >= 0 && size <= static_cast<uint64_t>(INT64_MAX) &&
         ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool DiskFile::Flush() { return fd_ >= 0 && fsync(fd_) == 0; }

bool DiskFile::Close() {
  if (fd_ < 0) return true;
  const int r = close(fd_);
  // Cleared even when close fails: the number may be reused by then, and a second close would hit
  // someone else's file.
  fd_ = -1;
  return r == 0;
}

ReplacingWriter::~ReplacingWriter() { Abandon(); }

bool ReplacingWriter::Begin(const std::string& path) {
  Abandon();
  failed_ = false;
  error_ = 0;
  const std::string base = BaseOf(path);
  if (path.empty() || path.find('\0') != std::string::npos || base.empty() || base == "." ||
      base == "..") {
    Log("file: refused to write '%s' (not a file name)", PrintableName(path).c_str());
    return false;
  }
  const std::string dir = FolderOf(path);
  struct stat st;
  bool keepMode = false;
  mode_t mode = 0;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      Log("file: refused to replace '%s' (not a regular file)", PrintableName(path).c_str());
      return false;
    }
    // Permission bits only: a copy never gains set-id bits it was not made with.
    keepMode = true;
    // A target of mode 04755 is replaced by one of mode 0755.
    mode = st.st_mode & 0777;
  }
  RemoveStaleTemporaries(dir, base);
  // Beside the target so the rename cannot cross file systems; process id and
  // a counter keep writers apart, and O_EXCL makes sure of it.
  int fd = -1;
  std::string tmp;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // For "/data/a.txt" in process 42 the first name is "/data/.a.txt.42.0.tmp". Each try draws a
    // new number, and an error other than EEXIST ends the tries.
    tmp = (dir == "/" ? "" : dir) + "/." + base.substr(0, 64) + "." +
          std::to_string(static_cast<long long>(getpid())) + "." +
          std::to_string(g_tempCounter.fetch_add(1)) + ".tmp";
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    Log("file: cannot write '%s': %s", PrintableName(path).c_str(), strerror(errno));
    return false;
  }
  // The mode given to open is cut by umask, so the old file's mode has to be set afterwards.
  if (keepMode && fchmod(fd, mode) != 0) {
    Log("file: cannot keep the mode of '%s': %s", PrintableName(path).c_str(), strerror(errno));
    close(fd);
    unlink(tmp.c_str());
    return false;
  }
  // From here file_ owns the descriptor and temp_ names the file to remove, so Abandon can undo
  // everything.
  file_ = DiskFile(fd);
  target_ = path;
  temp_ = tmp;
  return true;
}

bool ReplacingWriter::Write(const void* src, size_t size) {
  if (!file_.IsOpen() || failed_) return false;
  if (size == 0) return true;
  if (file_.Write(src, size) != static_cast<int64_t>(size)) {
    // Saved at once, since logging may change errno.
    error_ = errno;
    Log("file: cannot write '%s': %s", PrintableName(target_).c_str(), strerror(error_));
    failed_ = true;
  }
  return !failed_;
}

bool ReplacingWriter::Commit() {
  if (!file_.IsOpen()) return false;
  const char* what = nullptr;
  int err = 0;
  if (failed_) {
    what = "write";
    err = error_;
  } else if (!file_.Flush()) {
    what = "flush";
    err = errno;
  }
  // The file is closed after a failure as well, but the first failure keeps its name. A failed
  // close also stops the rename below.
  if (!file_.Close() && !what) what = "close";
  if (!what && rename(temp_.c_str(), target_.c_str()) != 0) what = "rename";
  if (what) {
    // The reason for a write or flush was saved before Close could overwrite errno; for close and
    // rename errno is still their own.
    Log("file: '%s' was not replaced (%s failed: %s)", PrintableName(target_).c_str(), what,
        strerror(what[0] == 'w' || what[0] == 'f' ? err : errno));
    unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // The rename is only durable once the folder is flushed too.
  if (!FlushFolder(FolderOf(target_))) {
    // False here does not mean that the old file is back: the new one is in place, but may not
    // survive a crash.
    Log("file: '%s' was replaced but its folder could not be flushed",
        PrintableName(target_).c_str());
    return false;
  }
  return true;
}

// Can be called at any time and repeatedly. The target's name and the last error stay readable.
void ReplacingWriter::Abandon() {
  if (file_.IsOpen()) file_.Close();
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  if (!data && size > 0) {
    Log("file: refused to write '%s' (no data)", PrintableName(path).c_str());
    return false;
  }
  if (!path.empty() && path.back() == '/') {
    Log("file: refused to write '%s' (not a file name)", PrintableName(path).c_str());
    return false;
  }
  // If Write fails, Commit is skipped and the destructor removes the temporary, leaving the old
  // file untouched.
  ReplacingWriter writer;
  return writer.Begin(path) && writer.Write(data, size) && writer.Commit();
}

// stat follows links: a link to a folder is a folder, and a link to a missing file names nothing.
PathKind GetPathKind(const std::string& path, int* error) {
  struct stat st;
  if (path.empty() || path.find('\0') != std::string::npos || stat(path.c_str(), &st) != 0) {
    if (error) *error = path.empty() ? ENOENT : errno;
    return PathKind::kNothing;
  }
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  return PathKind::kOther;
}

bool CanListFolder(const std::string& path, int* error) {
  // The folder is really opened, so missing permission shows up, which stat alone would not tell.
  DIR* d = opendir(path.c_str());
  if (!d) {
    if (error) *error = errno;
    return false;
  }
  closedir(d);
  return true;
}

bool MakeFolder(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  // An existing folder counts as success, so two callers making it at once both get true; an
  // existing file of that name gives false.
  return mkdir(path.c_str(), 0777) == 0 ||
         (errno == EEXIST && GetPathKind(path) == PathKind::kFolder);
}

}  // namespace plat
