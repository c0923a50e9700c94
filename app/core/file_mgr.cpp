/*
 * Implements synchronous file access over plat::DiskFile, with a read-ahead per handle and a
 * second kind of handle that writes to a temporary. FileOpen resolves a data name and passes the
 * path to FileOpenPath, which opens and locks it; FileClose or FileAbandon later frees the handle.
 * Small reads are served from the read-ahead, which puts the disk position ahead of the caller's,
 * so writes, relative seeks and tells correct for the unread bytes. Reads, writes and seeks pass
 * through the three Sys functions, where calls are counted and replacing writers are told apart.
 */
#include "app/core/file_mgr.h"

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

#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"

// One of two members carries the data: FileOpenPath fills file, while FileOpenReplacing fills
// replacing and leaves file unopened.
struct FileObject {
  plat::DiskFile file;
  // Read-ahead for small reads and line reading; the file's position runs
  // ahead of the caller's by aheadLen - aheadPos.
  std::unique_ptr<uint8_t[]> ahead;
  // Bytes from aheadPos up to aheadLen are still unread; aheadPos never exceeds aheadLen.
  uint32_t aheadPos = 0;
  uint32_t aheadLen = 0;
  // Set for whole-file writers: the data goes to a temporary until FileClose.
  std::unique_ptr<plat::ReplacingWriter> replacing;
  uint64_t replacingBytes = 0;  // written so far, for FileTell
  // Stays set once a write falls short, even if later writes succeed, so FileClose will not put an
  // incomplete temporary in place of the target.
  bool writeFailed = false;
};

namespace {
constexpr uint32_t kLoadBlockSize = 16384;
constexpr uint32_t kReadAheadSize = 4096;
constexpr size_t kMediaPathSize = 4096;

thread_local char t_mediaPath[kMediaPathSize];

// A plain tally that orders no other data, so relaxed atomic access is enough.
std::atomic<uint64_t> g_sysCalls{0};

int64_t SysRead(FileObject* file, void* buffer, size_t count) {
  g_sysCalls.fetch_add(1, std::memory_order_relaxed);
  return file->file.Read(buffer, count);
}

int64_t SysWrite(FileObject* file, const void* buffer, size_t count) {
  g_sysCalls.fetch_add(1, std::memory_order_relaxed);
  if (file->replacing) {
    if (!file->replacing->Write(buffer, count)) return -1;
    // Counted only after the write succeeded, so FileTell leaves out failed writes.
    file->replacingBytes += count;
    return static_cast<int64_t>(count);
  }
  return file->file.Write(buffer, count);
}

int64_t SysSeek(FileObject* file, int64_t offset, plat::FileOrigin origin) {
  g_sysCalls.fetch_add(1, std::memory_order_relaxed);
  if (file->replacing) {
    // A whole-file writer only appends; it can say where it is.
    return offset == 0 && origin != plat::FileOrigin::kStart
               ? static_cast<int64_t>(file->replacingBytes)
               : -1;
  }
  return file->file.Seek(offset, origin);
}

struct ModeFlags {
  bool read = false, write = false, append = false;
};

// Letters may come in any order, and others such as 'b' and '+' are ignored, so "r+" opens for
// reading only. A null mode sets no flag.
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
int64_t Refill(FileObject* file) {
  // Allocated at the first refill, so a handle that only writes or makes large reads never needs
  // the block.
  if (!file->ahead) {
    file->ahead.reset(new (std::nothrow) uint8_t[kReadAheadSize]);
    if (!file->ahead) return -1;
  }
  // Emptied before the read, so a failure leaves no old bytes to be served again.
  file->aheadPos = file->aheadLen = 0;
  const int64_t n = SysRead(file, file->ahead.get(), kReadAheadSize);
  if (n > 0) file->aheadLen = static_cast<uint32_t>(n);
  return n < 0 ? -1 : n;
}

// One byte: 1, or 0 at the end, or -1 when the system read failed.
int ReadByte(FileObject* file, uint8_t* c) {
  if (file->aheadPos >= file->aheadLen) {
    const int64_t n = Refill(file);
    if (n <= 0) return static_cast<int>(n);
  }
  *c = file->ahead[file->aheadPos++];
  return 1;
}

// Puts the kernel's position back where the caller is before a seek or write.
bool DropReadAhead(FileObject* file) {
  // If 4096 bytes were read ahead and the caller took 100, 3996 are unread; seeking back by 3996
  // puts the disk position at 100. The read-ahead is dropped even if that seek fails.
  uint32_t unread = Unread(file);
  file->aheadPos = file->aheadLen = 0;
  return unread == 0 ||
         SysSeek(file, -static_cast<int64_t>(unread), plat::FileOrigin::kCurrent) >= 0;
}
}  // namespace

const char* FileMakeMediaPath(const char* name, bool forWrite) {
  if (!name) return nullptr;
  std::optional<std::string> path = plat::ResolveDataPath(name, forWrite);
  if (!path) return nullptr;
  // Equality is refused too, because the terminator needs a byte: the longest path that fits has
  // 4095 characters.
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
  // 'r' together with 'w' or 'a' selects read-write access. With both 'w' and 'a', the 'a' wins
  // and the file is not truncated.
  bool writes = m.write || m.append;
  if (!m.read && !writes) return nullptr;
  // Truncation waits until the file is ours.
  const plat::FileAccess access = !writes    ? plat::FileAccess::kRead
                                  : m.read   ? plat::FileAccess::kReadWrite
                                  : m.append ? plat::FileAccess::kAppend
                                             : plat::FileAccess::kWrite;
  plat::DiskFile disk = plat::DiskFile::Open(path, access);
  if (!disk.IsOpen()) return nullptr;
  // Readers share with readers; any other opener holds the file alone.
  if (!disk.Lock(!m.read)) {
    plat::Log("file: '%s' is in use", plat::PrintableName(path).c_str());
    return nullptr;
  }
  if (m.write && !m.append && !disk.Truncate(0)) return nullptr;
  FileObject* file = new (std::nothrow) FileObject;
  if (!file) return nullptr;
  file->file = std::move(disk);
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
  auto writer = std::unique_ptr<plat::ReplacingWriter>(new (std::nothrow) plat::ReplacingWriter);
  if (!writer || !writer->Begin(resolved)) return nullptr;
  FileObject* file = new (std::nothrow) FileObject;
  if (!file) return nullptr;  // the writer removes its temporary
  file->replacing = std::move(writer);
  return file;
}

void FileAbandon(FileHandle file) {
  if (!file) return;
  if (file->replacing) file->replacing->Abandon();
  delete file;
}

uint32_t FileRead(FileHandle file, void* buffer, uint32_t count) {
  if (!file || !buffer) return 0;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  // Each pass takes from one source. With 100 bytes unread and 5000 wanted, the first pass copies
  // 100 and the second reads the remaining 4900 directly into the caller's buffer. The end of the
  // file and a failed read both stop the loop, so a short count does not say which happened.
  while (done < count) {
    uint32_t left = count - done;
    if (Unread(file) > 0) {
      uint32_t n = Unread(file) < left ? Unread(file) : left;
      memcpy(p + done, file->ahead.get() + file->aheadPos, n);
      file->aheadPos += n;
      done += n;
    } else if (left >= kReadAheadSize) {  // large reads go straight through
      // Bypassing the read-ahead is correct only because it is empty here, so the disk position
      // equals the caller's.
      const int64_t n = SysRead(file, p + done, left);
      if (n <= 0) break;
      done += static_cast<uint32_t>(n);
    } else if (Refill(file) <= 0) {
      break;
    }
  }
  return done;
}

uint32_t FileReadItems(void* buffer, uint32_t itemSize, uint32_t itemCount, FileHandle file) {
  // The product is formed in 64 bits: 65536 items of 65536 bytes would wrap to 0 in 32 bits, but
  // is refused here instead.
  uint64_t bytes = uint64_t{itemSize} * itemCount;
  if (bytes > UINT32_MAX) {
    plat::Log("file: refused a read of %u items of %u bytes", itemCount, itemSize);
    return 0;
  }
  return FileRead(file, buffer, static_cast<uint32_t>(bytes));
}

uint32_t FileWrite(FileHandle file, const void* buffer, uint32_t count) {
  if (!file || !buffer) return 0;
  if (count == 0) return 0;
  // Without this the data would land after the bytes read ahead rather than at the caller's
  // position.
  if (!DropReadAhead(file)) return 0;
  // The disk file writes everything or stops at the first failure.
  const int64_t n = SysWrite(file, buffer, count);
  if (n < static_cast<int64_t>(count)) file->writeFailed = true;
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint32_t FileWriteItems(const void* buffer, uint32_t itemSize, uint32_t itemCount,
                        FileHandle file) {
  // Guards the division at the end, which turns bytes into whole items: 10 bytes written of 4-byte
  // items count as 2.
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
  plat::FileOrigin from;
  switch (origin) {
    case kFileSeekStart:
      from = plat::FileOrigin::kStart;
      break;
    case kFileSeekCurrent:
      from = plat::FileOrigin::kCurrent;
      break;
    case kFileSeekEnd:
      from = plat::FileOrigin::kEnd;
      break;
    default:
      return false;
  }
  // The caller's distance is relative to its own position, not the disk's. With the caller at 100
  // and the disk at 4096, a move of +10 becomes 10 - 3996 = -3986, which ends at 110.
  if (from == plat::FileOrigin::kCurrent) distance -= Unread(file);
  if (SysSeek(file, distance, from) < 0) return false;
  // Dropped only after the seek succeeded, so a refused seek leaves the caller's position and
  // unread bytes as they were.
  file->aheadPos = file->aheadLen = 0;
  return true;
}

int64_t FileTell(FileHandle file) {
  if (!file) return -1;
  const int64_t kernel = SysSeek(file, 0, plat::FileOrigin::kCurrent);
  return kernel < 0 ? -1 : kernel - Unread(file);
}

int FileClose(FileHandle file) {
  if (!file) return 0;
  int result = 1;
  if (file->replacing) {
    // A failed write was logged already; the commit logs its own failures.
    if (file->writeFailed) {
      plat::Log("file: '%s' was not replaced (write failed)",
                plat::PrintableName(file->replacing->Target()).c_str());
      file->replacing->Abandon();
      result = 0;
    } else {
      result = file->replacing->Commit() ? 1 : 0;
    }
  } else {
    result = file->file.Close() ? 1 : 0;
  }
  // The handle is freed whatever the result, so a failed close must not be tried again.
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
  // taken counts stored characters and failed reads together, and the loop is bounded by it, so a
  // file whose reads keep failing ends the call after size - 1 tries.
  uint32_t stored = 0, taken = 0, failures = 0;
  bool metEnd = false, ended = false;
  // A line of exactly size - 1 characters leaves its line end unread. With size 4, "abc\n" gives
  // "abc", and the next call gives an empty line.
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
      // Stepping back is possible even if this byte came from a fresh refill, as ReadByte has just
      // advanced aheadPos to at least 1. Swallowing a second line end makes "a\n\nb" read as "a"
      // then "b", while "a\r\n\r\nb" keeps its blank line.
      if (ReadByte(file, &next) == 1 && !IsLineEnd(next)) --file->aheadPos;  // given back
      ended = true;
      break;
    }
    buffer[stored++] = static_cast<char>(c);
    ++taken;
  }
  buffer[stored] = 0;
  // An empty line also stores nothing but does not set metEnd, so it still returns true, as does a
  // last line without a line end.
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
  // vsnprintf returns the length the full text would have had, not what it stored, so 2000 has to
  // be cut to the 1023 characters present.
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
  const int64_t size = file->file.Size();
  // A size equal to the capacity is refused because of the zero byte: a buffer of 100 takes at
  // most 99 bytes of data. The INT32_MAX limit keeps the count within the return type.
  if (size < 0 || static_cast<uint64_t>(size) >= capacity || size > INT32_MAX) {
    plat::Log("file: '%s' (%lld bytes) does not fit a buffer of %u bytes", name,
              static_cast<long long>(size), capacity);
    FileClose(file);
    return -1;
  }
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  for (;;) {
    // total never exceeds capacity - 1, so this cannot wrap below zero.
    uint32_t room = capacity - 1 - total;
    if (room == 0) {
      // The probe byte goes outside the buffer, which has only the terminator's place left, and
      // tells an exact fit from a file that has grown since its size was taken.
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
    // FileRead falls short only at the end or on a failure, so no further read is needed.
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
  // A position beyond the data is pulled back to size, and null data is treated as empty, so both
  // report the end rather than reading.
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
      // The bound is checked first, since the line end may be the last byte of the block.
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
