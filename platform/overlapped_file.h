#pragma once
// Files read by whole requests that may finish later: open once by path,
// start a read into a caller's buffer, and ask for its result without
// waiting. A read finishes as it starts (so headless runs stay
// deterministic) unless tests hold reads back (overlapped_file_control.h);
// the request record and the buffer must live until it has finished. Handles are small numbers, -1
// for none; the file stays open until closed. Main thread only.
#include <cstdint>
#include <string>

namespace plat {

constexpr uint32_t kOverlappedPending = 259;  // the status word of a read in flight

// One read request: the status word, the byte offset it reads from, and
// what it has read once finished.
struct OverlappedRead {
  uint32_t status = 0;
  uint64_t offset = 0;
  uint32_t bytesRead = 0;
  int32_t ticket = -1;  // the platform's; -1 when no read was started
};

// Read-only, shared for reading, existing regular files only; -1 when it
// cannot be opened (a missing file is not logged).
int32_t OpenOverlappedFile(const std::string& path);
void CloseOverlappedFile(int32_t file);
int64_t OverlappedFileSize(int32_t file);  // -1 for no file
// Starts a read of `size` bytes at request->offset. False when it cannot
// start (no such file, a null buffer); the buffer must live until the read
// has finished.
bool StartOverlappedRead(int32_t file, void* buffer, uint32_t size, OverlappedRead* request);
// True, with request->bytesRead, once finished (a failed read finishes with
// what it got); false while it is pending or when nothing was started.
bool GetOverlappedResult(OverlappedRead* request);
// A plain positioned read through the same handle: the bytes read, or -1.
int64_t ReadOverlappedFileAt(int32_t file, void* buffer, uint32_t size, uint64_t offset);

}  // namespace plat
