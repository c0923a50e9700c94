/*
 * Reads and writes disk files through one memory buffer per file, and routes opening, access tests
 * and folder calls through process-wide hooks. The constructor resolves the path, opens the file
 * and allocates the buffer, and sets m_good only once all of that has worked; reads, writes and
 * seeks do nothing without it. A reader uses the buffer as read-ahead, with m_bufferPos bytes
 * consumed out of m_bufferHeld, while a writer gathers m_bufferPos pending bytes in it.
 */
#include "engine/core/ni_file.h"

#include <cstring>
#include <optional>
#include <string>

#include "engine/core/ni_path.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {
NiFile* DefaultCreate(const char* path, NiFile::OpenMode mode, uint32_t bufferSize) {
  return new NiFile(path, mode, bufferSize);
}
// Tests access by really opening the file, without a buffer; the probe closes it on return.
bool DefaultAccess(const char* path, NiFile::OpenMode mode) {
  NiFile probe(path, mode, 0);
  return probe.IsGood();
}
// Null and empty paths give nullopt, which makes the folder calls return false and leaves a new
// file not good.
std::optional<std::string> Resolve(const char* path, bool forWrite) {
  if (!path || !*path) return std::nullopt;
  return plat::ResolveDataPath(path, forWrite);
}
bool DefaultCreateDirectory(const char* path) {
  auto full = Resolve(path, true);
  return full && plat::MakeFolder(*full);
}
bool DefaultDirectoryExists(const char* path) {
  auto full = Resolve(path, false);
  return full && plat::GetPathKind(*full) == plat::PathKind::kFolder;
}
NiFile::FileCreateFunc g_create = &DefaultCreate;
NiFile::FileAccessFunc g_access = &DefaultAccess;
NiFile::DirectoryFunc g_createDir = &DefaultCreateDirectory;
NiFile::DirectoryFunc g_dirExists = &DefaultDirectoryExists;
}  // namespace

void NiFile::SetFileCreateFunc(FileCreateFunc f) { g_create = f ? f : &DefaultCreate; }
void NiFile::SetFileAccessFunc(FileAccessFunc f) { g_access = f ? f : &DefaultAccess; }
void NiFile::SetCreateDirectoryFunc(DirectoryFunc f) {
  g_createDir = f ? f : &DefaultCreateDirectory;
}
void NiFile::SetDirectoryExistsFunc(DirectoryFunc f) {
  g_dirExists = f ? f : &DefaultDirectoryExists;
}

NiFile* NiFile::Open(const char* path, OpenMode mode, uint32_t bufferSize) {
  return g_create(path, mode, bufferSize);
}
bool NiFile::CanOpen(const char* path, OpenMode mode) { return g_access(path, mode); }
bool NiFile::CreateDirectory(const char* path) { return g_createDir(path); }
bool NiFile::DirectoryExists(const char* path) { return g_dirExists(path); }

// Works one level at a time by cutting the copy at each separator: for C:\a\b it checks or creates
// C:\a, then C:\a\b. The first failure ends it, and folders already made stay.
bool NiFile::CreateDirectoryRecursive(const char* path) {
  if (!path) return false;
  if (DirectoryExists(path)) return true;
  const size_t length = std::strlen(path);
  if (length >= 261) return false;
  char work[262];
  std::memcpy(work, path, length + 1);
  NiPath::Standardize(work);
  char* p = work;
  // Steps over a drive prefix and leading separators, so the loop never tries to create C: or an
  // empty name.
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') p += 2;
  while (*p == '\\') ++p;
  for (; *p; ++p) {
    if (*p != '\\') continue;
    *p = 0;
    const bool ok = DirectoryExists(work) || CreateDirectory(work);
    *p = '\\';
    if (!ok) return false;
  }
  return DirectoryExists(work) || CreateDirectory(work);
}

NiFile::NiFile(const char* path, OpenMode mode, uint32_t bufferSize)
    : m_bufferSize(bufferSize), m_mode(mode) {
  const bool forWrite = mode != READ_ONLY;
  auto full = Resolve(path, forWrite);
  if (!full) return;
  const plat::FileAccess access = mode == READ_ONLY    ? plat::FileAccess::kRead
                                  : mode == WRITE_ONLY ? plat::FileAccess::kWrite
                                                       : plat::FileAccess::kAppend;
  m_file = plat::DiskFile::Open(*full, access);
  if (!m_file.IsOpen()) return;
  // Appending begins at the end of the file, so the position must start there and not at 0.
  if (mode == APPEND_ONLY) {
    const int64_t end = m_file.Seek(0, plat::FileOrigin::kEnd);
    m_position = end > 0 ? static_cast<uint32_t>(end) : 0;
  }
  if (m_bufferSize) {
    m_buffer = static_cast<uint8_t*>(NiMemAlloc(m_bufferSize));
    if (!m_buffer) return;
  }
  m_good = true;
}

NiFile::~NiFile() {
  // Pending bytes go out before the file closes; after an earlier failure they are dropped.
  if (m_good) Flush();
  m_file.Close();
  NiMemFree(m_buffer);
}

// A short write clears m_good and discards the pending bytes. For a reader the read-ahead is
// dropped while the disk position stays past it, which is why Seek corrects its distance
// beforehand.
bool NiFile::Flush() {
  if (m_mode != READ_ONLY) {
    if (m_bufferPos) {
      const int64_t w = m_file.Write(m_buffer, m_bufferPos);
      if (w != int64_t(m_bufferPos)) {
        m_good = false;
        m_bufferPos = 0;
        return false;
      }
    }
  } else {
    m_bufferHeld = 0;
  }
  m_bufferPos = 0;
  return true;
}

// Serves what the buffer holds, then makes at most one disk read for the remainder. With 100 bytes
// left and 300 wanted, 100 are copied, the buffer is refilled and up to 200 more come from it.
uint32_t NiFile::DoRead(void* buffer, uint32_t byteCount) {
  if (!m_good || m_mode != READ_ONLY) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t copied = m_bufferHeld - m_bufferPos;
  if (copied > byteCount) copied = byteCount;
  if (copied) std::memcpy(out, m_buffer + m_bufferPos, copied);
  m_bufferPos += copied;
  if (copied == byteCount) return copied;
  const uint32_t rest = byteCount - copied;
  m_bufferHeld = m_bufferPos = 0;
  // A remainder larger than the buffer goes straight to the caller's memory. This also covers a
  // buffer size of 0, where m_buffer is null.
  if (rest > m_bufferSize) {
    const int64_t r = m_file.Read(out + copied, rest);
    return copied + (r > 0 ? static_cast<uint32_t>(r) : 0);
  }
  const int64_t r = m_file.Read(m_buffer, m_bufferSize);
  m_bufferHeld = r > 0 ? static_cast<uint32_t>(r) : 0;
  const uint32_t more = rest < m_bufferHeld ? rest : m_bufferHeld;
  std::memcpy(out + copied, m_buffer, more);
  m_bufferPos = more;
  return copied + more;
}

uint32_t NiFile::DoWrite(const void* buffer, uint32_t byteCount) {
  if (!m_good || m_mode == READ_ONLY) return 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  // Summed in 64 bits so that a huge byteCount can't wrap and pass the test.
  if (m_bufferPos + uint64_t(byteCount) <= m_bufferSize) {
    std::memcpy(m_buffer + m_bufferPos, in, byteCount);
    m_bufferPos += byteCount;
    return byteCount;
  }
  // Tops up the buffer before flushing, which keeps the bytes in order. With a size of 32768 and
  // 32000 pending, a write of 1000 puts in 768, flushes and leaves 232 buffered.
  const uint32_t fill = m_bufferSize - m_bufferPos;
  if (fill) std::memcpy(m_buffer + m_bufferPos, in, fill);
  m_bufferPos = m_bufferSize;
  if (!Flush()) return 0;
  const uint32_t rest = byteCount - fill;
  if (rest >= m_bufferSize) {
    const int64_t w = m_file.Write(in + fill, rest);
    if (w != int64_t(rest)) {
      m_good = false;
      return fill + (w > 0 ? static_cast<uint32_t>(w) : 0);
    }
    return byteCount;
  }
  std::memcpy(m_buffer, in + fill, rest);
  m_bufferPos = rest;
  return byteCount;
}

void NiFile::Seek(int32_t offset, int origin) {
  if (!m_good) return;
  // A relative move that lands within the read-ahead needs no disk access. With 100 held and 40
  // consumed, offsets from -40 to 60 end here.
  if (origin == ms_iSeekCur && m_mode == READ_ONLY) {
    const int64_t inBuffer = int64_t(m_bufferPos) + offset;
    if (inBuffer >= 0 && inBuffer <= int64_t(m_bufferHeld)) {
      m_bufferPos = static_cast<uint32_t>(inBuffer);
      m_position = static_cast<uint32_t>(int64_t(m_position) + offset);
      return;
    }
  }
  int64_t distance = offset;
  // The disk is ahead of the reader by the unread bytes: with 60 unread, moving by 200 means 140
  // on disk. This must precede Flush, which zeroes both counters.
  if (m_mode == READ_ONLY && origin == ms_iSeekCur) distance -= int64_t(m_bufferHeld - m_bufferPos);
  if (!Flush()) return;
  const plat::FileOrigin from = origin == ms_iSeekSet   ? plat::FileOrigin::kStart
                                : origin == ms_iSeekCur ? plat::FileOrigin::kCurrent
                                                        : plat::FileOrigin::kEnd;
  const int64_t at = m_file.Seek(distance, from);
  m_good = at >= 0;
  if (m_good) m_position = static_cast<uint32_t>(at);
}

uint32_t NiFile::GetFileSize() const {
  const int64_t size = m_file.Size();
  if (size < 0) return 0;
  uint64_t s = uint64_t(size);
  // Buffered writes may not have reached the disk, so a position beyond its size counts as the
  // size.
  if (m_mode != READ_ONLY && m_position > s) s = m_position;
  return static_cast<uint32_t>(s);
}

uint64_t NiFile::GetBytesLeft() const {
  const uint32_t size = GetFileSize();
  return size > m_position ? size - m_position : 0;
}
