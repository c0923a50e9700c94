#include "app/core/file_mgr.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <optional>
#include <string>

#include "platform/log.h"
#include "platform/paths.h"

struct FileObject {
  int fd = -1;
  // Read-ahead for small reads and line reading; the kernel's position runs
  // ahead of the caller's by aheadLen - aheadPos.
  std::unique_ptr<uint8_t[]> ahead;
  uint32_t aheadPos = 0;
  uint32_t aheadLen = 0;
  // Set for whole-file writers: the data goes to tempPath until FileClose.
  std::string finalPath;
  std::string tempPath;
  bool writeFailed = false;
};

namespace {
constexpr uint32_t kLoadBlockSize = 16384;
constexpr uint32_t kReadAheadSize = 4096;
constexpr size_t kMediaPathSize = 4096;

thread_local char t_mediaPath[kMediaPathSize];

std::atomic<uint64_t> g_sysCalls{0};
struct Injection {
  std::atomic<int> skip{0};   // calls that still succeed first
  std::atomic<int> count{0};  // calls that then fail
};
Injection g_failReads;
Injection g_failWrites;

bool TakeDown(std::atomic<int>& counter) {
  int n = counter.load(std::memory_order_relaxed);
  while (n > 0) {
    if (counter.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

bool TakeInjected(Injection& injection) {
  if (injection.count.load(std::memory_order_relaxed) <= 0) return false;
  if (TakeDown(injection.skip)) return false;
  return TakeDown(injection.count);
}

ssize_t SysRead(int fd, void* buffer, size_t count) {
  g_sysCalls.fetch_add(1, std::memory_order_relaxed);
  if (TakeInjected(g_failReads)) {
    errno = EIO;
    return -1;
  }
  ssize_t n;
  do {
    n = read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t SysWrite(int fd, const void* buffer, size_t count) {
  g_sysCalls.fetch_add(1, std::memory_order_relaxed);
  if (TakeInjected(g_failWrites)) {
    errno = ENOSPC;
    return -1;
  }
  ssize_t n;
  do {
    n = write(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

off_t SysSeek(int fd, off_t offset, int whence) {
  g_sysCalls.fetch_add(1, std::memory_order_relaxed);
  return lseek(fd, offset, whence);
}

struct ModeFlags {
  bool read = false, write = false, append = false;
};

ModeFlags ParseMode(const char* mode) {
  ModeFlags m;
  for (const char* p = mode; p && *p; ++p) {
    if (*p == 'r') m.read = true;
    if (*p == 'w') m.write = true;
    if (*p == 'a') m.append = true;
  }
  return m;
}

bool IsLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

uint32_t Unread(const FileObject* file) { return file->aheadLen - file->aheadPos; }

// Refills the read-ahead: > 0 bytes now held, 0 at the end, -1 on failure.
ssize_t Refill(FileObject* file) {
  if (!file->ahead) {
    file->ahead.reset(new (std::nothrow) uint8_t[kReadAheadSize]);
    if (!file->ahead) return -1;
  }
  file->aheadPos = file->aheadLen = 0;
  ssize_t n = SysRead(file->fd, file->ahead.get(), kReadAheadSize);
  if (n > 0) file->aheadLen = static_cast<uint32_t>(n);
  return n;
}

// One byte: 1, or 0 at the end, or -1 when the system read failed.
int ReadByte(FileObject* file, uint8_t* c) {
  if (file->aheadPos >= file->aheadLen) {
    ssize_t n = Refill(file);
    if (n <= 0) return static_cast<int>(n);
  }
  *c = file->ahead[file->aheadPos++];
  return 1;
}

// Puts the kernel's position back where the caller is before a seek or write.
bool DropReadAhead(FileObject* file) {
  uint32_t unread = Unread(file);
  file->aheadPos = file->aheadLen = 0;
  return unread == 0 || SysSeek(file->fd, -static_cast<off_t>(unread), SEEK_CUR) >= 0;
}
}  // namespace

const char* FileMakeMediaPath(const char* name, bool forWrite) {
  if (!name) return nullptr;
  std::optional<std::string> path = plat::ResolveDataPath(name, forWrite);
  if (!path) return nullptr;
  if (path->size() >= kMediaPathSize) {
    plat::Log("file: path of '%s' is too long", name);
    return nullptr;
  }
  memcpy(t_mediaPath, path->c_str(), path->size() + 1);
  return t_mediaPath;
}

void FileResetRootPath() { t_mediaPath[0] = 0; }

FileHandle FileOpenPath(const char* path, const char* mode) {
  if (!path || !*path) return nullptr;
  ModeFlags m = ParseMode(mode);
  bool writes = m.write || m.append;
  if (!m.read && !writes) return nullptr;
  int flags = O_CLOEXEC;
  flags |= m.read ? (writes ? O_RDWR : O_RDONLY) : O_WRONLY;
  if (writes) flags |= O_CREAT;  // truncation waits until the file is ours
  int fd = open(path, flags, 0644);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  // Readers share with readers; any other opener holds the file alone.
  if (flock(fd, (m.read ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    plat::Log("file: '%s' is in use", path);
    close(fd);
    return nullptr;
  }
  if (m.write && !m.append && ftruncate(fd, 0) != 0) {
    close(fd);
    return nullptr;
  }
  FileObject* file = new (std::nothrow) FileObject;
  if (!file) {
    close(fd);
    return nullptr;
  }
  file->fd = fd;
  return file;
}

FileHandle FileOpen(const char* name, const char* mode) {
  ModeFlags m = ParseMode(mode);
  const char* path = FileMakeMediaPath(name, m.write || m.append);
  if (!path) return nullptr;
  return FileOpenPath(path, mode);
}

FileHandle FileCreate(const char* name) { return FileOpen(name, "wb"); }

FileHandle FileOpenReplacing(const char* name) {
  const char* resolved = FileMakeMediaPath(name, true);
  if (!resolved) return nullptr;
  std::string finalPath = resolved;
  struct stat st;
  if (stat(finalPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
  std::string temp = finalPath + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  fchmod(fd, 0644);
  FileObject* file = new (std::nothrow) FileObject;
  if (!file) {
    close(fd);
    unlink(temp.c_str());
    return nullptr;
  }
  file->fd = fd;
  file->finalPath = std::move(finalPath);
  file->tempPath = std::move(temp);
  return file;
}

void FileAbandon(FileHandle file) {
  if (!file) return;
  close(file->fd);
  if (!file->tempPath.empty()) unlink(file->tempPath.c_str());
  delete file;
}

uint32_t FileRead(FileHandle file, void* buffer, uint32_t count) {
  if (!file || !buffer) return 0;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    uint32_t left = count - done;
    if (Unread(file) > 0) {
      uint32_t n = Unread(file) < left ? Unread(file) : left;
      memcpy(p + done, file->ahead.get() + file->aheadPos, n);
      file->aheadPos += n;
      done += n;
    } else if (left >= kReadAheadSize) {  // large reads go straight through
      ssize_t n = SysRead(file->fd, p + done, left);
      if (n <= 0) break;
      done += static_cast<uint32_t>(n);
    } else if (Refill(file) <= 0) {
      break;
    }
  }
  return done;
}

uint32_t FileReadItems(void* buffer, uint32_t itemSize, uint32_t itemCount, FileHandle file) {
  uint64_t bytes = uint64_t{itemSize} * itemCount;
  if (bytes > UINT32_MAX) {
    plat::Log("file: refused a read of %u items of %u bytes", itemCount, itemSize);
    return 0;
  }
  return FileRead(file, buffer, static_cast<uint32_t>(bytes));
}

uint32_t FileWrite(FileHandle file, const void* buffer, uint32_t count) {
  if (!file || !buffer) return 0;
  if (!DropReadAhead(file)) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = SysWrite(file->fd, p + done, count - done);
    if (n <= 0) {
      file->writeFailed = true;
      break;
    }
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t FileWriteItems(const void* buffer, uint32_t itemSize, uint32_t itemCount,
                        FileHandle file) {
  if (itemSize == 0) return 0;
  uint64_t bytes = uint64_t{itemSize} * itemCount;
  if (bytes > UINT32_MAX) {
    plat::Log("file: refused a write of %u items of %u bytes", itemCount, itemSize);
    return 0;
  }
  return FileWrite(file, buffer, static_cast<uint32_t>(bytes)) / itemSize;
}

bool FileSeek(FileHandle file, int64_t distance, int origin) {
  if (!file) return false;
  int whence;
  switch (origin) {
    case kFileSeekStart: whence = SEEK_SET; break;
    case kFileSeekCurrent: whence = SEEK_CUR; break;
    case kFileSeekEnd: whence = SEEK_END; break;
    default: return false;
  }
  if (whence == SEEK_CUR) distance -= Unread(file);
  if (SysSeek(file->fd, static_cast<off_t>(distance), whence) < 0) return false;
  file->aheadPos = file->aheadLen = 0;
  return true;
}

int64_t FileTell(FileHandle file) {
  if (!file) return -1;
  off_t kernel = SysSeek(file->fd, 0, SEEK_CUR);
  return kernel < 0 ? -1 : kernel - Unread(file);
}

int FileClose(FileHandle file) {
  if (!file) return 0;
  int result = 1;
  if (!file->tempPath.empty()) {
    bool ok = !file->writeFailed && fsync(file->fd) == 0;
    ok = close(file->fd) == 0 && ok;
    if (ok && rename(file->tempPath.c_str(), file->finalPath.c_str()) == 0) {
      result = 1;
    } else {
      plat::Log("file: '%s' was not replaced (write failed)", file->finalPath.c_str());
      unlink(file->tempPath.c_str());
      result = 0;
    }
  } else {
    result = close(file->fd) == 0 ? 1 : 0;
  }
  delete file;
  return result;
}

int FileCloseIgnoringResult(FileHandle file) {
  FileClose(file);
  return 0;
}

bool FileReadLine(FileHandle file, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return false;
  buffer[0] = 0;
  if (!file) return false;
  if (size < 2) {
    plat::Log("file: line buffer of %u bytes holds no line", size);
    return false;
  }
  uint32_t stored = 0, taken = 0, failures = 0;
  bool metEnd = false, ended = false;
  while (taken < size - 1) {
    uint8_t c = 0;
    int n = ReadByte(file, &c);
    if (n < 0) {  // a failed read takes a character's place but stores nothing
      ++failures;
      ++taken;
      continue;
    }
    if (n == 0) {
      metEnd = true;
      break;
    }
    if (IsLineEnd(c)) {
      uint8_t next = 0;
      if (ReadByte(file, &next) == 1 && !IsLineEnd(next)) --file->aheadPos;  // given back
      ended = true;
      break;
    }
    buffer[stored++] = static_cast<char>(c);
    ++taken;
  }
  buffer[stored] = 0;
  if (metEnd && stored == 0) return false;
  if (!ended && stored == 0 && failures == taken) {
    // Every read failed: a caller looping on lines would never see the end.
    plat::Log("file: reads keep failing; line reading stops");
    return false;
  }
  return true;
}

int FilePrintf(FileHandle file, const char* format, ...) {
  if (!file || !format) return 0;
  char text[1024];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return 0;
  uint32_t len = n > 1023 ? 1023u : static_cast<uint32_t>(n);
  return static_cast<int>(FileWrite(file, text, len));
}

int64_t FileGetSize(const char* name) {
  FileHandle file = FileOpen(name, "rb");
  if (!file) return -1;
  int64_t size = -1;
  if (FileSeek(file, 0, kFileSeekEnd)) size = FileTell(file);
  FileClose(file);
  return size;
}

int32_t FileLoadWhole(const char* name, void* buffer, uint32_t capacity, const char* mode) {
  if (!buffer || capacity == 0) return -1;
  ModeFlags m = ParseMode(mode);
  if (m.write || m.append) {
    plat::Log("file: whole-file load of '%s' refused mode '%s'", name ? name : "", mode);
    return -1;
  }
  FileHandle file = FileOpen(name, mode);
  if (!file) return -1;
  struct stat st;
  if (fstat(file->fd, &st) != 0 || static_cast<uint64_t>(st.st_size) >= capacity ||
      static_cast<uint64_t>(st.st_size) > INT32_MAX) {
    plat::Log("file: '%s' (%lld bytes) does not fit a buffer of %u bytes", name,
              static_cast<long long>(st.st_size), capacity);
    FileClose(file);
    return -1;
  }
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  for (;;) {
    uint32_t room = capacity - 1 - total;
    if (room == 0) {
      uint8_t probe;
      if (FileRead(file, &probe, 1) != 0) {  // the file grew under us
        plat::Log("file: '%s' does not fit a buffer of %u bytes", name, capacity);
        out[0] = 0;
        FileClose(file);
        return -1;
      }
      break;
    }
    uint32_t want = room < kLoadBlockSize ? room : kLoadBlockSize;
    uint32_t got = FileRead(file, out + total, want);
    total += got;
    if (got < want) break;
  }
  out[total] = 0;
  FileClose(file);
  return static_cast<int32_t>(total);
}

bool ReadLineFromMemory(const uint8_t* data, uint32_t size, uint32_t* position, char* buffer,
                        uint32_t bufferSize) {
  if (!buffer || bufferSize == 0) return false;
  buffer[0] = 0;
  if (!position) return false;
  if (bufferSize < 2) return false;
  uint32_t pos = *position < size ? *position : size;
  if (!data) pos = size = 0;
  uint32_t stored = 0;
  bool metEnd = false;
  while (stored < bufferSize - 1) {
    if (pos >= size) {
      metEnd = true;
      break;
    }
    uint8_t c = data[pos++];
    if (IsLineEnd(c)) {
      if (pos < size && IsLineEnd(data[pos])) ++pos;
      break;
    }
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = 0;
  *position = pos;
  return !(metEnd && stored == 0);
}

uint64_t FileSystemCallCount() { return g_sysCalls.load(std::memory_order_relaxed); }

void FileInjectReadFailures(int count, int after) {
  g_failReads.skip.store(after, std::memory_order_relaxed);
  g_failReads.count.store(count, std::memory_order_relaxed);
}

void FileInjectWriteFailures(int count, int after) {
  g_failWrites.skip.store(after, std::memory_order_relaxed);
  g_failWrites.count.store(count, std::memory_order_relaxed);
}
