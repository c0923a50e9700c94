#pragma once
// Line-oriented text archives of named values grouped in named blocks: the
// interface data classes load and save themselves through (Archive,
// IArchivable), and the file-backed text archive.
//
// Reading is strictly sequential: each keyed read looks at the next unread
// line only. When the line begins (after white space) with the key, it is
// consumed and the value is parsed from the text right after the key; when it
// does not, the read fails, the output holds its default and the line waits
// for the next read. Keys are case-sensitive prefixes of the line.
//
// A block is written as its name, then "BEGIN" one tab deeper, its lines two
// tabs deeper, and "END" one tab deeper.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"
#include "app/core/file_mgr.h"

class Archive;

class IArchivable {
 public:
  virtual ~IArchivable() = default;
  virtual void Load(Archive& archive) = 0;
  virtual void Save(Archive& archive) = 0;
};

// A colour read from 0-255 components, scaled to 0-1.
struct ArchiveColour {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

class ArchiveBase {
 public:
  virtual ~ArchiveBase() = default;
};

// Every keyed read takes (output, key), sets the output to its default,
// and returns true when the key was found; a null output only skips the line.
class Archive : public ArchiveBase {
 public:
  virtual bool ReadShort(int16_t* out, const char* key) = 0;         // "%d", low 16 bits
  virtual bool ReadChar(char* out, const char* key) = 0;             // "%d", low 8 bits
  virtual bool ReadShort2(int16_t* out, const char* key) = 0;        // "%hd, %hd"
  virtual bool ReadShort4(int16_t* out, const char* key) = 0;        // four of them
  virtual bool ReadBytes4(uint8_t* out, const char* key) = 0;        // "%d, %d, %d, %d"
  virtual bool ReadColour(ArchiveColour* out, const char* key) = 0;  // "%f, %f, %f" / 255
  // The key line, then four lines "%f, %f, %f": right, forward, up, position.
  // Identity when absent; a null output skips all five lines.
  virtual bool ReadMatrix(CMatrix* out, const char* key) = 0;
  virtual bool ReadVector(CVector* out, const char* key) = 0;  // "%f, %f, %f"
  virtual bool ReadString(char* buffer, uint32_t size, const char* key) = 0;
  virtual bool ReadFloat(float* out, const char* key) = 0;
  virtual bool ReadULong(uint32_t* out, const char* key) = 0;
  virtual bool ReadLong(int32_t* out, const char* key) = 0;
  virtual bool ReadUnsigned(uint32_t* out, const char* key) = 0;
  virtual bool ReadInt(int32_t* out, const char* key) = 0;
  virtual bool ReadBool(bool* out, const char* key) = 0;  // 1/T/t true, 0/F/f false

  virtual void WriteIntVector(const CVector& value, const char* key) = 0;  // truncated
  virtual void WriteMatrix(const CMatrix& value, const char* key) = 0;
  virtual void WriteVector(const CVector& value, const char* key) = 0;
  virtual void WriteString(const char* value, const char* key) = 0;
  virtual void WriteFloat(float value, const char* key) = 0;
  virtual void WriteULong(uint32_t value, const char* key) = 0;
  virtual void WriteLong(int32_t value, const char* key) = 0;
  virtual void WriteUnsigned(uint32_t value, const char* key) = 0;
  virtual void WriteInt(int32_t value, const char* key) = 0;
  virtual void WriteBool(bool value, const char* key) = 0;

  // An index: "%d", -1 when absent; written as "key index".
  virtual bool ReadIndex(int32_t* out, const char* key) = 0;
  virtual void WriteIndex(int32_t value, const char* key) = 0;

  // Takes the block's name line and its "BEGIN"; false (nothing taken) when
  // the next line does not name the block.
  virtual bool BeginReadBlock(const char* name) = 0;
  // Skips to the block's own "END" (nested blocks included) and leaves that
  // line for EndReadBlock. False when the data ends first.
  virtual bool SkipBlock() = 0;
  virtual void EndReadBlock() = 0;
  virtual void BeginWriteBlock(const char* name) = 0;
  virtual void EndWriteBlock() = 0;

  // Reads the named block into the object (or skips it when the object is
  // null). False when the next line does not name the block, or when the
  // skipped block has no end.
  bool LoadObject(IArchivable* object, const char* name);
  void SaveObject(IArchivable& object, const char* name);
};

class FileArchive : public Archive {};

class TextFileArchive : public FileArchive {
 public:
  static constexpr int kModeRead = 0;
  static constexpr int kModeWrite = 1;
  static constexpr uint32_t kLineSize = 256;
  static constexpr int kMaxIndent = 66;
  static constexpr int kMaxSeparators = 15;

  // Reads or writes an open file; `ownsFile` closes it with the archive.
  TextFileArchive(FileHandle file, int mode, bool ownsFile);
  // Reads a block of memory (not copied, not owned).
  TextFileArchive(const void* data, uint32_t size);
  ~TextFileArchive() override;
  TextFileArchive(const TextFileArchive&) = delete;
  TextFileArchive& operator=(const TextFileArchive&) = delete;

  bool ReadShort(int16_t* out, const char* key) override;
  bool ReadChar(char* out, const char* key) override;
  bool ReadShort2(int16_t* out, const char* key) override;
  bool ReadShort4(int16_t* out, const char* key) override;
  bool ReadBytes4(uint8_t* out, const char* key) override;
  bool ReadColour(ArchiveColour* out, const char* key) override;
  bool ReadMatrix(CMatrix* out, const char* key) override;
  bool ReadVector(CVector* out, const char* key) override;
  bool ReadString(char* buffer, uint32_t size, const char* key) override;
  bool ReadFloat(float* out, const char* key) override;
  bool ReadULong(uint32_t* out, const char* key) override;
  bool ReadLong(int32_t* out, const char* key) override;
  bool ReadUnsigned(uint32_t* out, const char* key) override;
  bool ReadInt(int32_t* out, const char* key) override;
  bool ReadBool(bool* out, const char* key) override;

  void WriteIntVector(const CVector& value, const char* key) override;
  void WriteMatrix(const CMatrix& value, const char* key) override;
  void WriteVector(const CVector& value, const char* key) override;
  void WriteString(const char* value, const char* key) override;
  void WriteFloat(float value, const char* key) override;
  void WriteULong(uint32_t value, const char* key) override;
  void WriteLong(int32_t value, const char* key) override;
  void WriteUnsigned(uint32_t value, const char* key) override;
  void WriteInt(int32_t value, const char* key) override;
  void WriteBool(bool value, const char* key) override;

  bool ReadIndex(int32_t* out, const char* key) override;
  void WriteIndex(int32_t value, const char* key) override;

  bool BeginReadBlock(const char* name) override;
  bool SkipBlock() override;
  void EndReadBlock() override;
  void BeginWriteBlock(const char* name) override;
  void EndWriteBlock() override;

  // Token reads take raw bytes rather than lines: tokens are runs of
  // characters outside the separator set; with comments enabled a '#' met
  // between tokens runs to the next line end.
  virtual void SetSeparators(const char* characters);  // at most 15 kept
  virtual void SetCommentsEnabled(bool enabled);
  virtual bool ReadTokenInt(int32_t* out);
  virtual bool ReadTokenFloat(float* out);
  // At most size - 1 characters kept (a longer token is consumed whole);
  // false when the data ends before a token starts.
  virtual bool ReadToken(char* buffer, uint32_t size);

  int GetMode() const { return mode_; }
  FileHandle GetFile() const { return file_; }
  // Hands the file back and returns it; the archive no longer closes it.
  FileHandle ReleaseFile();

 private:
  const char* NextLine();
  const char* TakeKeyed(const char* key);  // value text, or null (line kept)
  // Up to `count` integers of a keyed line into v, zeroed first.
  bool ReadIntList(int32_t* v, int count, const char* key);
  bool ReadSourceLine();
  int NextByte();
  int PeekByte();
  bool Refill();
  bool IsSeparator(uint8_t c) const;
  void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AddTab();
  void RemoveTab();

  FileHandle file_ = nullptr;
  bool ownsFile_ = false;
  int mode_ = kModeRead;
  // Bytes not yet taken: from the file through a chunk, or the memory block.
  static constexpr uint32_t kChunkSize = 4096;
  const uint8_t* source_ = nullptr;
  uint32_t sourcePos_ = 0;
  uint32_t sourceLen_ = 0;
  uint8_t* chunk_ = nullptr;
  bool sourceEnded_ = false;

  char line_[kLineSize + 1] = {};
  bool keepLine_ = false;
  bool lineAtEnd_ = false;  // the line is the empty line of exhausted data
  char indent_[kMaxIndent + 1] = {};
  int indentLength_ = 0;
  int depth_ = 0;  // tabs asked for; the indent holds at most kMaxIndent
  char separators_[kMaxSeparators + 1] = {};
  int separatorCount_ = 0;
  bool comments_ = false;
};

// Opens a text archive by data name: only names ending in 't' or 'T' are text
// archives. Mode 0 reads; mode 1 writes through a replacing writer, so the old
// file stays until the archive is closed. Null otherwise.
TextFileArchive* OpenFileArchive(const char* name, int mode);
// A read archive over a text stored at a 2,048-byte sector of an open archive
// file (the sector taken to 24 bits); the file stays the caller's.
TextFileArchive* OpenFileArchiveAt(FileHandle file, uint32_t sector);
// A read archive over a block of memory.
TextFileArchive* OpenMemoryArchive(const void* data, uint32_t size);
// Closes the archive's own file and deletes it; a file lent through
// OpenFileArchiveAt stays open for its owner either way. Null is ignored.
void CloseFileArchive(TextFileArchive* archive);
void CloseArchiveKeepFile(TextFileArchive* archive);
void DeleteArchive(Archive* archive);
