#pragma once
// Small services of the file layer used by many loaders: a whole data file
// held in memory and read by lines or bytes (CFileBuffer), a stream over an
// open file or a memory block (CDataStream, ReadFileOrMemory), and the table
// of engine names the application object creates and releases.
#include <cstdint>

#include "app/core/file_mgr.h"

constexpr uint32_t kDataLineSize = 350;

// The next line of the file in one shared 350-byte buffer with control
// characters, bytes of 128 or more and commas turned into blanks, leading
// blanks skipped. An empty line gives "", the end of the file null. Valid
// until the next read of either kind.
char* ReadDataLine(FileHandle file);
// The same over text in memory: at most `bytesLeft` bytes (and at most 350)
// are taken; `consumed` gets the line's length with its line end.
char* ReadDataLineFromBuffer(const char* text, uint32_t bytesLeft, uint32_t* consumed);

class CFileBuffer {
 public:
  CFileBuffer() = default;
  ~CFileBuffer() { Free(); }
  CFileBuffer(const CFileBuffer&) = delete;
  CFileBuffer& operator=(const CFileBuffer&) = delete;

  // Reads the whole file (mode "rb"). False for a missing, empty, unseekable
  // or short-read file; the record is then empty. Any previous data is freed.
  bool LoadFile(const char* name);
  // Copies min(length, size - position) bytes and advances by that much.
  uint32_t Read(void* buffer, uint32_t length);
  // One text line by the file layer's line rules, taken from memory.
  bool ReadLine(char* buffer, uint32_t bufferSize);
  // The next data line (ReadDataLineFromBuffer at the position); the position
  // advances past it, never past the size.
  char* ReadDataLine();
  void Free();

  uint8_t* data = nullptr;  // owned; released with delete[]
  uint32_t size = 0;
  uint32_t position = 0;
};

// A block of memory handed to or back from a memory stream; not owned by it.
struct CDataBlock {
  uint8_t* data = nullptr;
  uint32_t size = 0;
};

class CDataStream {
 public:
  static constexpr int kKindFile = 2;
  static constexpr int kKindMemory = 3;
  static constexpr int kModeRead = 1;

  // kKindFile: `source` is a data name, opened "r" for kModeRead and "w"
  // otherwise. kKindMemory: `source` is a CDataBlock; mode 3 is refused.
  // Null on any failure.
  static CDataStream* Open(int kind, int mode, const void* source);
  // Hands the block back through `out` when given (zero for a file stream),
  // closes the file if there is one and frees the record (never the block).
  static bool Close(CDataStream* stream, CDataBlock* out = nullptr);

  bool IsFile() const { return file != nullptr; }

  FileHandle file = nullptr;  // a file stream exactly when not null
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t position = 0;  // callers may set it to seek within the block
  int32_t mode = 0;
};

// Bytes delivered: 0 for a null stream; a file stream reads; a memory stream
// copies from its position and advances, never past the block (a short count
// tells the caller it ran out).
uint32_t ReadFileOrMemory(CDataStream* stream, void* destination, uint32_t size);

// Engine name slots: each holds one pointer to a pooled name text, or null for
// the empty name. The pool is the engine's shared-name table, installed once
// it exists; `add` takes a reference to (or makes) the entry for a text and
// `remove` releases one reference.
struct FixedNamePool {
  const char* (*add)(const char* text) = nullptr;
  void (*remove)(const char* pooled) = nullptr;
};
void SetFixedNamePool(const FixedNamePool& pool);

constexpr int kMaxFixedNames = 100;
// Called by static initialisers: safe before any other initialisation. The
// entry's index, or -1 when the table is full.
int RegisterFixedName(const char** slot, const char* name);
void ClearFixedNameTable();
int GetFixedNameCount();
// Points each slot at its pooled name unless it already holds that text.
void CreateFixedNames();
// Empties every slot, releasing its name. The registrations stay: they are
// made once, by static initialisers, and a later application object creates
// the names again.
void ReleaseFixedNames();
