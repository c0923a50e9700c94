#pragma once
// The file layer: thin synchronous free functions over open files. Every name
// given here is a data name relative to the data root; it is resolved through
// the platform resolver (backslashes, any letter case, never outside the root).
// Opens report failure with a null handle, sizes with -1, reads and writes
// with short counts. Small reads and line reading are served from a 4 KB
// read-ahead per handle, so reading lines costs one system call per 4 KB
// rather than one per byte; positions seen by callers are unaffected.
#include <cstddef>
#include <cstdint>

struct FileObject;
using FileHandle = FileObject*;  // null stands for no file

// Resolves a data name into a per-thread path buffer, valid until the next
// call on the same thread; null when the name is refused or (for reading) the
// file is not there.
const char* FileMakeMediaPath(const char* name, bool forWrite = false);

// Clears the media-path buffer. Start-up calls it before it starts the
// streaming reader, so no stale path outlives a change of data root.
void FileResetRootPath();

// Mode strings: only 'r', 'w' and 'a' count. 'r' reads and lets other openers
// read; 'w' creates or truncates; 'a' opens or creates without truncating and
// starts at offset 0 (no seek to the end). Without 'r' the file is held for
// exclusive use. A mode with none of the three fails.
FileHandle FileOpenPath(const char* path, const char* mode);
FileHandle FileOpen(const char* name, const char* mode);
FileHandle FileCreate(const char* name);  // FileOpen(name, "wb")

// A whole-file writer (plat::ReplacingWriter): writes go to a temporary file
// beside the target, and FileClose flushes it, renames it over the target and
// flushes the folder; it returns 0 when any of that failed. The target keeps
// its mode (a new one honours umask). A failed write, or FileAbandon, leaves
// the old file as it was. It only appends: FileTell gives the bytes written,
// and seeks fail.
FileHandle FileOpenReplacing(const char* name);
void FileAbandon(FileHandle file);

uint32_t FileRead(FileHandle file, void* buffer, uint32_t count);
// Returns the BYTES read.
uint32_t FileReadItems(void* buffer, uint32_t itemSize, uint32_t itemCount, FileHandle file);
uint32_t FileWrite(FileHandle file, const void* buffer, uint32_t count);
// Returns the whole items written.
uint32_t FileWriteItems(const void* buffer, uint32_t itemSize, uint32_t itemCount, FileHandle file);

enum FileSeekOrigin : int { kFileSeekStart = 0, kFileSeekCurrent = 1, kFileSeekEnd = 2 };
bool FileSeek(FileHandle file, int64_t distance, int origin);
int64_t FileTell(FileHandle file);  // -1 for no file

// Non-zero on success. FileCloseIgnoringResult is the form the save files use:
// it always returns 0.
int FileClose(FileHandle file);
int FileCloseIgnoringResult(FileHandle file);

// One text line into buffer (at most size - 1 characters, always terminated).
// CR or LF ends a line; one following CR or LF is swallowed with it. False only
// at the end of the file with nothing read, for a null handle, or when every
// read of the call failed.
bool FileReadLine(FileHandle file, char* buffer, uint32_t size);

// Formats into 1,024 bytes (longer output is cut to 1,023 characters) and
// writes it without the terminator; returns the bytes written.
int FilePrintf(FileHandle file, const char* format, ...) __attribute__((format(printf, 2, 3)));

int64_t FileGetSize(const char* name);  // -1 when it cannot be opened

// Reads the whole file into buffer and stores a zero byte after the data.
// Returns the byte count; -1 when the file cannot be opened, when the mode asks
// for writing, or when the file and its terminator do not fit `capacity`.
// A failed read ends the load like the end of the file.
int32_t FileLoadWhole(const char* name, void* buffer, uint32_t capacity, const char* mode);

// Line reading over a block of memory, by the same rules as FileReadLine.
// `position` advances past what was taken and never past `size`.
bool ReadLineFromMemory(const uint8_t* data, uint32_t size, uint32_t* position, char* buffer,
                        uint32_t bufferSize);

// System calls made by the layer (reads, writes, seeks), for benchmarks.
uint64_t FileSystemCallCount();
