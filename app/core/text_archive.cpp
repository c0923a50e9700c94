/*
 * Turns named values into text lines and back. Reading pulls bytes from a file chunk or a memory
 * block through NextByte, ReadSourceLine gathers them into line_, and NextLine hands that line to
 * TakeKeyed, which either yields the text after the key or marks the line to be offered again. The
 * scan helpers then parse that text over a default set beforehand. Writing formats each value
 * behind the current indent and passes the line to the file layer. Token reads share the byte
 * source but bypass line_, so a line held back by a failed keyed read is not seen by them.
 */
#include "app/core/text_archive.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/core/memory_heap.h"
#include "platform/log.h"

namespace {
constexpr uint32_t kSectorSize = 2048;
constexpr uint32_t kTokenNumberSize = 51;  // 50 characters and the terminator

// Our own tests: the C ones take int and misbehave on negative chars.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// The value after `key` when the line (after white space) begins with it.
const char* MatchKey(const char* line, const char* key) {
  // A null key matches nothing, so a keyed read given one fails and leaves the line waiting.
  if (!key) return nullptr;
  const char* p = SkipSpace(line);
  size_t n = strlen(key);
  if (strncmp(p, key, n) != 0) return nullptr;
  return p + n;
}

// True when the line's first word is exactly `word`.
bool FirstWordIs(const char* line, const char* word) {
  const char* p = MatchKey(line, word);
  // The word must end here, unlike a key in MatchKey: "ENDING 5" begins with "END" but must not
  // close a block in SkipBlock.
  return p && (*p == 0 || IsSpace(*p));
}

// Conversions in the manner of scanf's %d, %u and %f: leading white space,
// then the number; false when no number starts there. Out-of-range integers
// saturate instead of being undefined.
bool ScanInt(const char*& p, int32_t* out) {
  const char* q = SkipSpace(p);
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (!IsDigit(*q)) return false;
  int64_t v = 0;
  while (IsDigit(*q)) {
    // Digits stop adding up once v reaches 2^40, far beyond the 32-bit range yet far from
    // overflowing 64 bits. The remaining digits are still stepped over, so that p ends after the
    // whole number and a list can go on at its comma.
    if (v < (int64_t{1} << 40)) v = v * 10 + (*q - '0');
    ++q;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *out = static_cast<int32_t>(v);
  // The caller's pointer moves only on success; after a failure both it and the output are as they
  // were, which is what lets the defaults set by the keyed reads stand.
  p = q;
  return true;
}

bool ScanUnsigned(const char*& p, uint32_t* out) {
  const char* q = SkipSpace(p);
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (!IsDigit(*q)) return false;
  uint64_t v = 0;
  while (IsDigit(*q)) {
    if (v < (uint64_t{1} << 40)) v = v * 10 + static_cast<uint64_t>(*q - '0');
    ++q;
  }
  if (v > UINT32_MAX) v = UINT32_MAX;
  uint32_t u = static_cast<uint32_t>(v);
  *out = negative ? 0u - u : u;  // "-1" reads as 4294967295, as %u does
  p = q;
  return true;
}

bool ScanFloat(const char*& p, float* out) {
  const char* q = SkipSpace(p);
  char* end = nullptr;
  float v = strtof(q, &end);
  if (end == q) return false;
  *out = v;
  p = end;
  return true;
}

// "%d, %d, ..." : values after the first need a comma right after the
// previous one. Returns how many were read.
int ScanIntList(const char* p, int32_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // The comma must follow the number directly: "1, 2 ,3" gives two values, because a space
      // stands where the second comma is looked for.
      if (*p != ',') return i;
      ++p;
    }
    if (!ScanInt(p, &out[i])) return i;
  }
  return count;
}

int ScanFloatList(const char* p, float* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (*p != ',') return i;
      ++p;
    }
    if (!ScanFloat(p, &out[i])) return i;
  }
  return count;
}

// Parsed components replace the vector's; the rest keep what it held.
void ScanVector(const char* p, CVector* v) {
  // Starting from the present components keeps those the text lacks: "5, 6" read over (0, 0, 1)
  // gives (5, 6, 1).
  float f[3] = {v->x, v->y, v->z};
  ScanFloatList(p, f, 3);
  *v = CVector(f[0], f[1], f[2]);
}

// Truncation towards zero, kept inside int's range (NaN gives 0).
int32_t TruncateToInt(float f) {
  if (!(f == f)) return 0;
  // As a float this literal rounds to 2147483648, so each value that passes both limits fits an
  // int32_t and the cast is defined.
  if (f >= 2147483647.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}
}  // namespace

bool Archive::LoadObject(IArchivable* object, const char* name) {
  if (!BeginReadBlock(name)) return false;
  if (object) {
    // Load must take exactly the block's own lines, since EndReadBlock then consumes one line
    // without checking that it is the "END".
    object->Load(*this);
  } else if (!SkipBlock()) {
    return false;
  }
  EndReadBlock();
  return true;
}

void Archive::SaveObject(IArchivable& object, const char* name) {
  BeginWriteBlock(name);
  object.Save(*this);
  EndWriteBlock();
}

TextFileArchive::TextFileArchive(FileHandle file, int mode, bool ownsFile)
    : file_(file), ownsFile_(ownsFile), mode_(mode) {
  if (mode_ == kModeRead) {
    chunk_ = new (std::nothrow) uint8_t[kChunkSize];
    source_ = chunk_;
    // Without a chunk the data counts as ended, so reads find nothing instead of using a null
    // source.
    if (!chunk_) sourceEnded_ = true;
  }
}

TextFileArchive::TextFileArchive(const void* data, uint32_t size) : mode_(kModeRead) {
  source_ = static_cast<const uint8_t*>(data);
  sourceLen_ = data ? size : 0;
  sourceEnded_ = true;  // nothing to refill from
}

TextFileArchive::~TextFileArchive() {
  if (file_ && ownsFile_) FileClose(file_);
  // chunk_ stays null for a memory archive, so the caller's block is not freed here.
  delete[] chunk_;
}

FileHandle TextFileArchive::ReleaseFile() {
  FileHandle file = file_;
  // With no file, WriteLine does nothing, and a reader still serves the bytes left in its chunk
  // before its data ends. The file's own position may be past the last byte taken, because reading
  // goes a chunk at a time.
  file_ = nullptr;
  ownsFile_ = false;
  return file;
}

bool TextFileArchive::Refill() {
  if (sourceEnded_ || !file_ || !chunk_) {
    sourceEnded_ = true;
    return false;
  }
  uint32_t got = FileRead(file_, chunk_, kChunkSize);
  // The old chunk has been overwritten, so position and length must be replaced together before
  // the next byte is taken.
  sourcePos_ = 0;
  sourceLen_ = got;
  if (got == 0) sourceEnded_ = true;
  return got != 0;
}

int TextFileArchive::NextByte() {
  if (sourcePos_ >= sourceLen_ && !Refill()) return -1;
  return source_[sourcePos_++];
}

int TextFileArchive::PeekByte() {
  if (sourcePos_ >= sourceLen_ && !Refill()) return -1;
  return source_[sourcePos_];
}

// The file layer's line rules over the byte source; false at the end of the
// data with nothing read.
bool TextFileArchive::ReadSourceLine() {
  uint32_t stored = 0;
  while (stored < kLineSize) {
    int c = NextByte();
    if (c < 0) {
      line_[stored] = 0;
      // A last line without a line end still counts as a line; only a call that gets no byte at
      // all reports the end.
      return stored != 0;
    }
    if (IsLineEnd(c)) {
      // Two line-end characters in a row make one break, so "\r\n" does not yield an extra empty
      // line. PeekByte may refill the chunk and restart sourcePos_ at 0; stepping afterwards skips
      // the right byte in either case.
      if (IsLineEnd(PeekByte())) ++sourcePos_;
      break;
    }
    line_[stored++] = static_cast<char>(c);
  }
  line_[stored] = 0;
  return true;
}

const char* TextFileArchive::NextLine() {
  // A line refused by one keyed read is offered again once. lineAtEnd_ is left alone, as it still
  // describes this same line.
  if (keepLine_) {
    keepLine_ = false;
    return line_;
  }
  if (mode_ != kModeRead) {
    line_[0] = 0;
    lineAtEnd_ = true;
    return line_;
  }
  lineAtEnd_ = !ReadSourceLine();
  return line_;
}

const char* TextFileArchive::TakeKeyed(const char* key) {
  const char* line = NextLine();
  const char* value = MatchKey(line, key);
  // Lets a caller try optional keys in file order: a missing one costs nothing, and the next read
  // sees the same line.
  if (!value) keepLine_ = true;
  return value;
}

bool TextFileArchive::ReadShort(int16_t* out, const char* key) {
  if (out) *out = 0;
  int32_t v = 0;
  // A null output is passed on as null, so ReadInt skips the line without parsing it. Otherwise
  // the low 16 bits are kept: 70000 becomes 4464.
  if (!ReadInt(out ? &v : nullptr, key)) return false;
  if (out) *out = static_cast<int16_t>(static_cast<uint16_t>(v));
  return true;
}

bool TextFileArchive::ReadChar(char* out, const char* key) {
  if (out) *out = 0;
  int32_t v = 0;
  if (!ReadInt(out ? &v : nullptr, key)) return false;
  if (out) *out = static_cast<char>(static_cast<uint8_t>(v));
  return true;
}

bool TextFileArchive::ReadIntList(int32_t* v, int count, const char* key) {
  // Callers pass uninitialised arrays and copy them out even when the key is missing, so the
  // zeroes must be set before TakeKeyed can fail.
  for (int i = 0; i < count; ++i) v[i] = 0;
  const char* value = TakeKeyed(key);
  if (!value) return false;
  ScanIntList(value, v, count);
  return true;
}

bool TextFileArchive::ReadShort2(int16_t* out, const char* key) {
  int32_t v[2];
  bool found = ReadIntList(v, 2, key);
  if (out)
    for (int i = 0; i < 2; ++i) out[i] = static_cast<int16_t>(static_cast<uint16_t>(v[i]));
  return found;
}

bool TextFileArchive::ReadShort4(int16_t* out, const char* key) {
  int32_t v[4];
  bool found = ReadIntList(v, 4, key);
  if (out)
    for (int i = 0; i < 4; ++i) out[i] = static_cast<int16_t>(static_cast<uint16_t>(v[i]));
  return found;
}

bool TextFileArchive::ReadBytes4(uint8_t* out, const char* key) {
  int32_t v[4];
  bool found = ReadIntList(v, 4, key);
  if (out)
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v[i]);
  return found;
}

bool TextFileArchive::ReadColour(ArchiveColour* out, const char* key) {
  if (out) *out = ArchiveColour{};
  const char* value = TakeKeyed(key);
  if (!value) return false;
  if (out) {
    float v[3] = {};
    ScanFloatList(value, v, 3);
    out->r = v[0] / 255.0f;
    out->g = v[1] / 255.0f;
    out->b = v[2] / 255.0f;
  }
  return true;
}

bool TextFileArchive::ReadMatrix(CMatrix* out, const char* key) {
  // Identity also fills in for short rows: each row is scanned over these values, so a component
  // missing from the text keeps its identity value.
  if (out) out->SetIdentity();
  if (!TakeKeyed(key)) return false;
  CVector* rows[4] = {};
  if (out) {
    rows[0] = &out->right;
    rows[1] = &out->forward;
    rows[2] = &out->up;
    rows[3] = &out->position;
  }
  for (CVector* row : rows) {
    // The rows carry no key, so each is simply the next line. They are taken even for a null
    // output, or the following keyed read would meet a matrix row.
    const char* line = NextLine();
    if (row) ScanVector(line, row);
  }
  return true;
}

bool TextFileArchive::ReadVector(CVector* out, const char* key) {
  if (out) *out = CVector();
  const char* value = TakeKeyed(key);
  if (!value) return false;
  if (out) ScanVector(value, out);
  return true;
}

bool TextFileArchive::ReadString(char* buffer, uint32_t size, const char* key) {
  if (buffer && size > 0) buffer[0] = 0;
  const char* value = TakeKeyed(key);
  if (!value) return false;
  if (buffer && size > 0) {
    const char* p = SkipSpace(value);
    if (*p) ++p;  // the opening quote
    // One place is kept for the terminator: with size 4 the text "ABCDE" gives "ABC".
    uint32_t n = 0;
    while (p[n] && p[n] != '"' && n + 1 < size) ++n;
    memcpy(buffer, p, n);
    buffer[n] = 0;
  }
  return true;
}

bool TextFileArchive::ReadFloat(float* out, const char* key) {
  if (out) *out = 0.0f;
  const char* value = TakeKeyed(key);
  if (!value) return false;
  if (out) ScanFloat(value, out);
  return true;
}

bool TextFileArchive::ReadULong(uint32_t* out, const char* key) { return ReadUnsigned(out, key); }

bool TextFileArchive::ReadLong(int32_t* out, const char* key) { return ReadInt(out, key); }

bool TextFileArchive::ReadUnsigned(uint32_t* out, const char* key) {
  if (out) *out = 0;
  const char* value = TakeKeyed(key);
  if (!value) return false;
  if (out) ScanUnsigned(value, out);
  return true;
}

bool TextFileArchive::ReadInt(int32_t* out, const char* key) {
  if (out) *out = 0;
  const char* value = TakeKeyed(key);
  if (!value) return false;
  // The result of the scan is not passed on: a key with no number after it still returns true,
  // with the output at 0.
  if (out) ScanInt(value, out);
  return true;
}

bool TextFileArchive::ReadBool(bool* out, const char* key) {
  if (out) *out = false;
  const char* value = TakeKeyed(key);
  if (!value) return false;
  if (out) {
    char c = *SkipSpace(value);
    *out = c == '1' || c == 'T' || c == 't';
  }
  return true;
}

bool TextFileArchive::ReadIndex(int32_t* out, const char* key) {
  // Set before the scan as well as for a missing key, so a key line without a number also gives
  // -1.
  if (out) *out = -1;
  const char* value = TakeKeyed(key);
  if (!value) return false;
  if (out) ScanInt(value, out);
  return true;
}

// The indent follows the block depth but stops at 66 tabs; deeper lines are
// written at 66 so the block structure (BEGIN and END) stays whole.
void TextFileArchive::AddTab() {
  if (++depth_ > kMaxIndent) {
    // Logged only on the step to 67, not again for each deeper level.
    if (depth_ == kMaxIndent + 1) {
      plat::Log("archive: indent deeper than %d tabs is not written", kMaxIndent);
    }
    return;
  }
  indent_[indentLength_++] = '\t';
  indent_[indentLength_] = 0;
}

void TextFileArchive::RemoveTab() {
  if (depth_ == 0) return;
  // Levels beyond the limit added no tab, so they remove none: going from 67 to 66 leaves 66 tabs,
  // and going from 66 to 65 drops one.
  if (depth_-- > kMaxIndent) return;
  indent_[--indentLength_] = 0;
}

// Indent, text and "\n". A line is cut so that indent and text fit the
// 256 characters a reader takes as one line.
void TextFileArchive::WriteLine(const char* format, ...) {
  if (mode_ != kModeWrite || !file_) return;
  char out[kMaxIndent + kLineSize + 2];
  memcpy(out, indent_, static_cast<size_t>(indentLength_));
  // The indent counts towards the 256 characters: at 66 tabs, 190 remain for the text. The extra
  // byte given to vsnprintf holds its terminator, which the "\n" then overwrites.
  size_t room = kLineSize - static_cast<size_t>(indentLength_);
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(out + indentLength_, room + 1, format, ap);
  va_end(ap);
  if (n < 0) return;
  size_t len = static_cast<size_t>(n);
  // vsnprintf returns the length the whole text would have had, so a larger value than room means
  // it was cut.
  if (len > room) {
    plat::Log("archive: line of %zu characters cut to %u", len + indentLength_, kLineSize);
    len = room;
  }
  len += static_cast<size_t>(indentLength_);
  out[len++] = '\n';
  FileWrite(file_, out, static_cast<uint32_t>(len));
}

void TextFileArchive::WriteIntVector(const CVector& value, const char* key) {
  WriteLine("%s %d, %d, %d", key ? key : "", TruncateToInt(value.x), TruncateToInt(value.y),
            TruncateToInt(value.z));
}

void TextFileArchive::WriteMatrix(const CMatrix& value, const char* key) {
  WriteLine("%s", key ? key : "");
  AddTab();
  // The comma ending these three lines does no harm on reading, since ReadMatrix stops after the
  // third number of a row.
  for (const CVector* axis : {&value.right, &value.forward, &value.up})
    WriteLine("%f, %f, %f,", double(axis->x), double(axis->y), double(axis->z));
  WriteLine("%f, %f, %f", double(value.position.x), double(value.position.y),
            double(value.position.z));
  RemoveTab();
}

void TextFileArchive::WriteVector(const CVector& value, const char* key) {
  // "%f" keeps six decimals, so a value such as 0.0000001 is written as 0.000000 and reads back as
  // 0.
  WriteLine("%s %f, %f, %f", key ? key : "", double(value.x), double(value.y), double(value.z));
}

void TextFileArchive::WriteString(const char* value, const char* key) {
  WriteLine("%s \"%s\"", key ? key : "", value ? value : "");
}

void TextFileArchive::WriteFloat(float value, const char* key) {
  WriteLine("%s %f", key ? key : "", static_cast<double>(value));
}

void TextFileArchive::WriteULong(uint32_t value, const char* key) { WriteUnsigned(value, key); }

void TextFileArchive::WriteLong(int32_t value, const char* key) { WriteInt(value, key); }

void TextFileArchive::WriteUnsigned(uint32_t value, const char* key) {
  WriteLine("%s %u", key ? key : "", value);
}

void TextFileArchive::WriteInt(int32_t value, const char* key) {
  WriteLine("%s %d", key ? key : "", value);
}

void TextFileArchive::WriteBool(bool value, const char* key) {
  WriteLine("%s %s", key ? key : "", value ? "TRUE" : "FALSE");
}

void TextFileArchive::WriteIndex(int32_t value, const char* key) {
  WriteLine("%s %d", key ? key : "", value);
}

bool TextFileArchive::BeginReadBlock(const char* name) {
  if (!TakeKeyed(name)) return false;
  if (lineAtEnd_) {  // no block starts in exhausted data, whatever its name
    keepLine_ = true;
    return false;
  }
  NextLine();  // its "BEGIN"
  return true;
}

bool TextFileArchive::SkipBlock() {
  int depth = 0;
  for (;;) {
    // The block's own "BEGIN" is already taken, so depth counts nested blocks only. For BEGIN,
    // END, END it goes 1, 0, -1, and the last "END" is the one left in place.
    const char* line = NextLine();
    if (lineAtEnd_) {
      plat::Log("archive: block without END");
      return false;
    }
    if (FirstWordIs(line, "BEGIN")) {
      ++depth;
    } else if (FirstWordIs(line, "END") && --depth < 0) {
      keepLine_ = true;  // this END is the block's own
      return true;
    }
  }
}

void TextFileArchive::EndReadBlock() { NextLine(); }

void TextFileArchive::BeginWriteBlock(const char* name) {
  WriteLine("%s", name ? name : "");
  AddTab();
  WriteLine("BEGIN");
  AddTab();
}

void TextFileArchive::EndWriteBlock() {
  // Undoes the two tabs of BeginWriteBlock one at a time, so "END" lines up with "BEGIN" and the
  // next line with the block's name. Each BeginWriteBlock needs its matching call.
  RemoveTab();
  WriteLine("END");
  RemoveTab();
}

void TextFileArchive::SetSeparators(const char* characters) {
  separatorCount_ = 0;
  for (const char* p = characters; p && *p && separatorCount_ < kMaxSeparators; ++p)
    separators_[separatorCount_++] = *p;
  separators_[separatorCount_] = 0;
}

void TextFileArchive::SetCommentsEnabled(bool enabled) { comments_ = enabled; }

bool TextFileArchive::IsSeparator(uint8_t c) const {
  // The search covers separatorCount_ characters, not the terminator, so a zero byte in the data
  // does not count as a separator.
  return memchr(separators_, c, static_cast<size_t>(separatorCount_)) != nullptr;
}

bool TextFileArchive::ReadToken(char* buffer, uint32_t size) {
  if (!buffer || size == 0) return false;
  buffer[0] = 0;
  if (mode_ != kModeRead) return false;
  uint32_t len = 0;
  bool started = false, inComment = false;
  for (;;) {
    int c = NextByte();
    if (c < 0) break;
    if (!started) {
      if (inComment) {
        if (IsLineEnd(c)) inComment = false;
        continue;
      }
      if (IsSeparator(static_cast<uint8_t>(c))) continue;
      // Looked at only before a token starts: in "ab#c" the '#' is an ordinary character of the
      // token.
      if (comments_ && c == '#') {
        inComment = true;
        continue;
      }
      started = true;
    } else if (IsSeparator(static_cast<uint8_t>(c))) {
      // The separator that ends a token is consumed with it, so the next read starts just after
      // it.
      break;
    }
    if (len + 1 < size) buffer[len++] = static_cast<char>(c);
  }
  buffer[len] = 0;
  return started;  // a last token that ends with the data still counts
}

bool TextFileArchive::ReadTokenInt(int32_t* out) {
  char token[kTokenNumberSize];
  if (!ReadToken(token, sizeof token)) return false;
  int32_t v = 0;
  const char* p = token;
  // The token is used up even when it holds no number; the output is then left unchanged, unlike
  // in the keyed reads, which set a default.
  if (!ScanInt(p, &v)) return false;
  if (out) *out = v;
  return true;
}

bool TextFileArchive::ReadTokenFloat(float* out) {
  char token[kTokenNumberSize];
  if (!ReadToken(token, sizeof token)) return false;
  float v = 0.0f;
  const char* p = token;
  if (!ScanFloat(p, &v)) return false;
  if (out) *out = v;
  return true;
}

TextFileArchive* OpenFileArchive(const char* name, int mode) {
  if (!name || !*name) return nullptr;
  char last = name[strlen(name) - 1];
  if (last != 't' && last != 'T') return nullptr;
  FileHandle file;
  if (mode == TextFileArchive::kModeRead) {
    file = FileOpen(name, "r");
  } else if (mode == TextFileArchive::kModeWrite) {
    file = FileOpenReplacing(name);
  } else {
    return nullptr;
  }
  if (!file) return nullptr;
  ScopedMemoryTag tag(MemoryTagName::kTextArchive);
  // The archive owns the file from here on. If its chunk cannot be allocated, the archive is still
  // returned, but as a reader with no data.
  TextFileArchive* archive = new (std::nothrow) TextFileArchive(file, mode, true);
  if (!archive) {
    plat::Log("archive: no memory to open '%s'", name);
    // Closing a writer would put an empty file in place of the old one.
    if (mode == TextFileArchive::kModeWrite) {
      FileAbandon(file);
    } else {
      FileClose(file);
    }
  }
  return archive;
}

TextFileArchive* OpenFileArchiveAt(FileHandle file, uint32_t sector) {
  if (!file) return nullptr;
  // Computed in 64 bits, since the highest sector lies near 32 GiB. Sector 3 starts at byte 6144.
  int64_t offset = int64_t{sector & 0xFFFFFFu} * kSectorSize;
  if (!FileSeek(file, offset, kFileSeekStart)) {
    plat::Log("archive: cannot seek to sector %u", sector & 0xFFFFFFu);
    return nullptr;
  }
  ScopedMemoryTag tag(MemoryTagName::kTextArchive);
  // No length is given, so reading can run on past the stored text to the end of the file; the
  // caller has to stop at the text's own last block.
  return new (std::nothrow) TextFileArchive(file, TextFileArchive::kModeRead, false);
}

TextFileArchive* OpenMemoryArchive(const void* data, uint32_t size) {
  ScopedMemoryTag tag(MemoryTagName::kTextArchive);
  // The archive reads straight from data, which must therefore outlive it. Null data counts as
  // size 0.
  return new (std::nothrow) TextFileArchive(data, size);
}

void CloseFileArchive(TextFileArchive* archive) { delete archive; }

// A lent file is never closed by the archive; an archive's own file has no
// other holder, so it is closed rather than lost.
void CloseArchiveKeepFile(TextFileArchive* archive) { delete archive; }

void DeleteArchive(Archive* archive) { delete archive; }
