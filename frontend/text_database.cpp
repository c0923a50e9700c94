/*
 * Loads the game's texts for the chosen language from an archive into a fixed set of table slots
 * and finds them by the hash of their name. CreateArchiveDirectory has to come first; the general
 * table is then loaded on the first lookup, which also reads the directory that the other tables
 * are found through. A table checks its header and sizes, then turns each file offset into a
 * pointer to terminated text or a null. Lookups go through the slots in order and fall back to a
 * blank text. Texts may be UTF-16 or marked UTF-8, and the string helpers at the end convert both.
 */
#include "frontend/text_database.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/core/file_mgr.h"
#include "app/core/memory_heap.h"
#include "app/core/preferences.h"
#include "platform/call_record.h"
#include "app/core/archive_dir.h"

namespace {
const char16_t kBlank[] = u"  ";
// Indexed by the language preference and used as the archive's file name, so the order has to
// match the language constants.
const char* const kLanguageNames[] = {"AMERICAN", "FRENCH",  "GERMAN",  "ITALIAN",
                                      "SPANISH",  "BRITISH", "RUSSIAN", "JAPANESE"};

struct DatabaseState {
  // Each slot owns its table, and a table sits in one slot at a time, since DeleteSlot deletes
  // whatever the slot points to.
  CTextTable* slots[kTextSlotCount] = {};
  std::unique_ptr<CDirectory> directory;
  // The general table failed to load: every lookup tries again, but only
  // the first failure is logged.
  bool generalFailed = false;
};
DatabaseState g_db;
// Silences TEXT_LOG while LoadGeneral repeats a load that has already failed once.
bool g_quiet = false;
#define TEXT_LOG(...)                     \
  do {                                    \
    if (!g_quiet) plat::Log(__VA_ARGS__); \
  } while (0)
// Lent to the general table, which reads its text in place and does not free it. The alignment
// lets texts at even offsets be read as char16_t.
alignas(4) uint8_t g_generalBuffer[kGeneralTextBufferSize];

// Built byte by byte, so the result depends neither on the machine's byte order nor on the
// pointer's alignment.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void DeleteSlot(int slot) {
  if (!g_db.slots[slot]) return;
  ScopedMemoryTag tag(MemoryTagName::kTextTables);
  delete g_db.slots[slot];
  g_db.slots[slot] = nullptr;
}

// Language 0 with "img" gives Config\Text\AMERICAN.img; the directory beside it differs just in
// the extension.
void ArchivePath(char (&out)[64], const char* ext) {
  std::snprintf(out, sizeof out, "%s%s.%s", "Config\\Text\\",
                GetTextLanguageName(CPreferences::s_record.textLanguage), ext);
}

// Reads a new table with the key into the slot; on failure the slot stays empty.
bool ReadIntoSlot(int slot, HashID key) {
  // The old table goes before the new one is read, so the two are not in memory together, but a
  // failed load doesn't bring the old one back.
  DeleteSlot(slot);
  char path[64];
  ArchivePath(path, "img");
  ScopedMemoryTag tag(MemoryTagName::kTextTables);
  auto* table = new CTextTable(key);
  if (!table->LoadFromArchive(g_db.directory.get(), path, key, nullptr, 0)) {
    delete table;
    return false;
  }
  g_db.slots[slot] = table;
  return true;
}

// The mission slots take the scene's table when it has the same key.
bool LoadMissionSlot(int slot, HashID key) {
  DeleteSlot(slot);
  CTextTable* scene = g_db.slots[kTextSlotScene];
  if (scene && scene->GetKey() == key) {
    g_db.slots[slot] = scene;
    // The table has moved, not been copied. Leaving the scene slot pointing at it would have it
    // deleted twice.
    g_db.slots[kTextSlotScene] = nullptr;
    return true;
  }
  return ReadIntoSlot(slot, key);
}

// Tables are keyed by file name with the extension, so "CREDITS" is hashed as "CREDITS.bin", the
// same key LoadCredits uses.
HashID KeyOfName(const char* name) {
  char file[64];
  std::snprintf(file, sizeof file, "%s.bin", name);
  return ComputeNameHash(file);
}

// A text that lies wholly inside the data and ends there: UTF-16 up to a zero
// unit, or marked UTF-8 up to a zero byte with no sequence cut short.
bool TextInside(const uint8_t* data, uint32_t size, uint32_t start) {
  if (start + 2 > size) return false;
  if (data[start] == 0xFF && data[start + 1] == 0xFF) {
    uint32_t i = start + 2;
    while (i < size) {
      const uint8_t b = data[i];
      if (b == 0) return true;
      // The lengths match the steps of Utf8ToWide: a two-byte lead has one more byte, a three-byte
      // lead two, and other bytes stand alone. FF FF C3 A9 00 passes; without its last byte the
      // walk reaches the end and the text is refused.
      const uint32_t need = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 0;
      for (uint32_t k = 1; k <= need; ++k)
        if (i + k >= size || data[i + k] == 0) return false;
      i += 1 + need;
    }
    return false;
  }
  // Steps by whole units from the start, so two zero bytes that belong to neighbouring units don't
  // count as the end.
  for (uint32_t i = start; i + 1 < size; i += 2)
    if (data[i] == 0 && data[i + 1] == 0) return true;
  return false;
}
}  // namespace

const char* GetTextLanguageName(int language) {
  return language >= 0 && language < 8 ? kLanguageNames[language] : kLanguageNames[0];
}
const char16_t* BlankText() { return kBlank; }

TextTableHeader DecodeTextTableHeader(const uint8_t* p) {
  TextTableHeader h{};
  h.magic = Le32(p);
  h.version = Le32(p + 4);
  h.headerSize = Le32(p + 8);
  h.dataSize = Le32(p + 12);
  h.indexSize = Le32(p + 16);
  h.count = static_cast<int32_t>(Le32(p + 20));
  h.reserved0 = static_cast<int32_t>(Le32(p + 24));
  h.reserved1 = static_cast<int32_t>(Le32(p + 28));
  std::memcpy(h.tag, p + 32, 4);
  h.flag = Le32(p + 36);
  return h;
}

bool TextTableHeaderValid(const TextTableHeader& h) {
  if (h.magic != kTextTableMagic || h.version != kTextTableVersion) return false;
  const char* want = h.flag ? "BE" : "BD";
  // Three bytes are compared so that the tag's terminating zero has to match as well.
  if (std::memcmp(h.tag, want, 3) != 0) return false;
  // Find works with int16_t positions, so the entry limit has to stay within that type.
  if (h.count < 0 || h.count > kTextTableMaxEntries) return false;
  // A file entry is 8 bytes, a key and an offset, so 100 entries need an index size of exactly
  // 800. The 64-bit product can't wrap.
  return uint64_t{h.indexSize} == uint64_t(h.count) * 8;
}

// --- CTextTable -----------------------------------------------------------------------------

void CTextTable::Unload() {
  ScopedMemoryTag tag(MemoryTagName::kTextTables);
  if (m_data && !m_lent) MemFree(m_data);
  m_data = nullptr;
  m_lent = false;
  if (m_index) MemFree(m_index);
  m_index = nullptr;
  if (m_shifted) MemFree(m_shifted);
  m_shifted = nullptr;
  m_header.magic = kTextTableMagic;
  m_header.version = kTextTableVersion;
  m_header.headerSize = kTextTableHeaderSize;
  m_header.dataSize = 0;
  m_header.indexSize = 0;
  m_header.count = -1;
  m_header.reserved0 = -1;
  m_header.reserved1 = 0;
  std::memcpy(m_header.tag, "BE\0", 4);
  m_header.flag = 1;
}

// Expects an unloaded table, as it overwrites the pointers without freeing them. The header is
// stored last, so a failure here leaves the count at -1.
bool CTextTable::TakeData(const TextTableHeader& h, uint8_t* lent, uint32_t lentSize) {
  ScopedMemoryTag tag(MemoryTagName::kTextTables);
  if (lent) {
    if (lentSize < h.dataSize) {
      TEXT_LOG("text table %08X: %u bytes of text do not fit the %u-byte buffer", m_key, h.dataSize,
               lentSize);
      return false;
    }
    m_data = lent;
    m_lent = true;
  } else {
    m_data = static_cast<uint8_t*>(MemAllocate(h.dataSize ? h.dataSize : 1));
    m_lent = false;
  }
  if (!m_data) return false;
  // Sized for the entries in memory, which may be wider than the 8 bytes each takes in the file;
  // ResolveTexts needs the extra room to widen them in place.
  m_index =
      static_cast<TextEntry*>(MemAllocate(sizeof(TextEntry) * (h.count ? size_t(h.count) : 1)));
  if (!m_index) {
    if (!m_lent) MemFree(m_data);
    m_data = nullptr;
    return false;
  }
  m_header = h;
  return true;
}

void CTextTable::ResolveTexts() {
  // The index was read as file entries over the same memory; turn each into
  // a text or a refusal, back to front so the wider entries overwrite only
  // file entries already taken.
  auto* raw = reinterpret_cast<uint8_t*>(m_index);
  const uint32_t size = m_header.dataSize;
  // File offsets count from 1, and 0 means no text: offset 1 is the first byte of the data.
  auto valid = [&](uint32_t offset) {
    return offset != 0 && offset <= size && TextInside(m_data, size, offset - 1);
  };
  // Texts follow one another at any offset; one that starts on an odd byte
  // is read from a copy of the data shifted by one byte.
  bool anyOdd = false;
  // This pass has to finish before the rewriting loop below, which destroys the file entries it
  // reads.
  for (int32_t i = 0; i < m_header.count && !anyOdd; ++i) {
    const uint32_t offset = Le32(raw + size_t(i) * 8 + 4);
    anyOdd = valid(offset) && (offset - 1) % 2 == 1;
  }
  if (anyOdd) {
    ScopedMemoryTag tag(MemoryTagName::kTextTables);
    m_shifted = static_cast<uint8_t*>(MemAllocate(size));
    // Byte 7 of the data becomes byte 6 of the copy, so a text at offset 8 (start 7) is read from
    // m_shifted + 6, an even address. If the allocation fails, the odd texts are refused and the
    // others still work.
    if (m_shifted) std::memcpy(m_shifted, m_data + 1, size - 1);
  }
  int refused = 0;
  // Key and offset are copied out before the entry is written. Where an entry takes 16 bytes,
  // writing entry 3 covers file entries 6 and 7, both already handled.
  for (int32_t i = m_header.count - 1; i >= 0; --i) {
    const uint32_t key = Le32(raw + size_t(i) * 8);
    const uint32_t offset = Le32(raw + size_t(i) * 8 + 4);
    const char16_t* text = nullptr;
    if (valid(offset)) {
      const uint32_t start = offset - 1;
      if (start % 2 == 0)
        text = reinterpret_cast<const char16_t*>(m_data + start);
      else if (m_shifted)
        text = reinterpret_cast<const char16_t*>(m_shifted + start - 1);
    }
    if (!text) ++refused;
    // A refused text keeps its key with a null pointer, so the index stays sorted and complete for
    // the binary search.
    m_index[i] = TextEntry{key, text};
  }
  if (refused)
    TEXT_LOG("text table %08X: %d of %d texts refused (offset outside the text, or not terminated)",
             m_key, refused, m_header.count);
}

bool CTextTable::Read(FileObject* file, uint32_t sectorOffset, uint8_t* lent, uint32_t lentSize) {
  Unload();
  if (!file) return false;
  const int64_t start = int64_t{sectorOffset} * kArchiveSectorSize;
  uint8_t head[kTextTableHeaderSize];
  if (!FileSeek(file, 0, kFileSeekEnd)) return false;
  const int64_t fileSize = FileTell(file);
  if (!FileSeek(file, start, kFileSeekStart) || FileRead(file, head, sizeof head) != sizeof head) {
    TEXT_LOG("text table %08X: header not read", m_key);
    return false;
  }
  const TextTableHeader h = DecodeTextTableHeader(head);
  if (!TextTableHeaderValid(h)) {
    TEXT_LOG("text table %08X: bad magic, version, tag or index size; not loaded", m_key);
    return false;
  }
  // Checked before allocating, so a damaged size can't ask for memory the archive couldn't fill.
  // The arithmetic is signed 64-bit, so a table starting near or past the end gives a small or
  // negative remainder and fails.
  if (int64_t{h.dataSize} + h.indexSize > fileSize - start - int64_t{kTextTableHeaderSize}) {
    TEXT_LOG("text table %08X: text and index run past the archive; not loaded", m_key);
    return false;
  }
  if (!TakeData(h, lent, lentSize)) return false;
  // The raw index is read into the start of the entry array (entries are at
  // least 8 bytes) and widened in place.
  if (FileRead(file, m_data, h.dataSize) != h.dataSize ||
      FileRead(file, m_index, h.indexSize) != h.indexSize) {
    TEXT_LOG("text table %08X: short read", m_key);
    // The buffers are already taken at this point, so they are given back and the table is empty
    // again.
    Unload();
    return false;
  }
  ResolveTexts();
  return true;
}

// Reads the same layout from memory: header, text, then index. Everything is copied, so the caller
// may drop the bytes afterwards. The key is not set here.
bool CTextTable::ReadBytes(const uint8_t* bytes, size_t size, uint8_t* lent, uint32_t lentSize) {
  Unload();
  if (!bytes || size < kTextTableHeaderSize) return false;
  const TextTableHeader h = DecodeTextTableHeader(bytes);
  if (!TextTableHeaderValid(h)) return false;
  // The size test above keeps this subtraction from going below zero.
  if (uint64_t{h.dataSize} + h.indexSize > size - kTextTableHeaderSize) return false;
  if (!TakeData(h, lent, lentSize)) return false;
  std::memcpy(m_data, bytes + kTextTableHeaderSize, h.dataSize);
  std::memcpy(m_index, bytes + kTextTableHeaderSize + h.dataSize, h.indexSize);
  ResolveTexts();
  return true;
}

bool CTextTable::LoadFromArchive(const CDirectory* directory, const char* archivePath, HashID key,
                                 uint8_t* lent, uint32_t lentSize) {
  // Set before anything can fail, so log lines and GetKey give the requested key even after a
  // failed load.
  m_key = key;
  FileHandle file = FileOpen(archivePath, "rb");
  if (!file) {
    TEXT_LOG("text archive '%s' does not open", archivePath ? archivePath : "");
    return false;
  }
  uint32_t sector = 0;
  bool ok = directory && directory->FindItem(key, &sector, nullptr);
  if (!ok) TEXT_LOG("text table %08X is not in the text archive", key);
  // Read is skipped when the key wasn't found, but the file is closed on both paths.
  ok = ok && Read(file, sector, lent, lentSize);
  FileClose(file);
  return ok;
}

const TextEntry* CTextTable::Find(HashID key, int16_t low, int16_t high) const {
  if (!m_index) return nullptr;
  while (low <= high) {
    const int16_t mid = static_cast<int16_t>((low + high) / 2);
    const TextEntry& e = m_index[mid];
    if (e.key == key) return &e;
    // Keys are ordered as signed numbers, so 0x80000000 and above come before 0. An unsigned
    // comparison would search the wrong half.
    if (static_cast<int32_t>(key) > static_cast<int32_t>(e.key))
      low = static_cast<int16_t>(mid + 1);
    else
      high = static_cast<int16_t>(mid - 1);
  }
  return nullptr;
}

const TextEntry* CTextTable::FindByHash(HashID key) const {
  if (m_header.count <= 0) return nullptr;
  return Find(key, 0, static_cast<int16_t>(m_header.count - 1));
}

const TextEntry* CTextTable::FindByName(const char* name) const {
  return name ? FindByHash(ComputeNameHash(name)) : nullptr;
}

// --- CTextDatabase --------------------------------------------------------------------------

void CTextDatabase::CreateArchiveDirectory() {
  g_db.directory = std::make_unique<CDirectory>(kTextDirectoryCapacity);
}

bool CTextDatabase::ReadArchiveDirectory() {
  // Without CreateArchiveDirectory nothing is loaded and lookups give the blank text. The
  // directory is then replaced by a new one so entries of another language don't remain.
  if (!g_db.directory) return false;
  g_db.directory = std::make_unique<CDirectory>(kTextDirectoryCapacity);
  char path[64];
  ArchivePath(path, "dir");
  // Opened just to see whether the file exists, since the result of ReadDirFile isn't looked at.
  FileHandle file = FileOpen(path, "rb");
  if (!file) return false;
  FileClose(file);
  g_db.directory->ReadDirFile(path);
  return true;
}

bool CTextDatabase::LoadGeneral() {
  if (!ReadArchiveDirectory()) return false;
  const HashID key = ComputeNameHash("general.bin");
  // Tested after the directory is read, so a call with the table already loaded still refreshes
  // the directory.
  if (g_db.slots[kTextSlotGeneral]) return true;
  char path[64];
  ArchivePath(path, "img");
  CTextTable* table;
  {
    ScopedMemoryTag tag(MemoryTagName::kTextTables);
    table = new CTextTable(key);
  }
  g_db.slots[kTextSlotGeneral] = table;
  g_quiet = g_db.generalFailed;
  const bool loaded = table->LoadFromArchive(g_db.directory.get(), path, key, g_generalBuffer,
                                             kGeneralTextBufferSize);
  g_quiet = false;
  g_db.generalFailed = !loaded;
  if (!loaded) {
    // A failed general table empties the other slots as well, not just its own.
    UnloadAll();
    return false;
  }
  return true;
}

bool CTextDatabase::LoadMissionTable(HashID key) { return LoadMissionSlot(kTextSlotMission, key); }
bool CTextDatabase::LoadSecondaryMissionTable(HashID key) {
  return LoadMissionSlot(kTextSlotSecondaryMission, key);
}

bool CTextDatabase::LoadSceneTable(HashID key) {
  // A table already held by a mission slot is not read again, and the scene slot then keeps what
  // it had.
  for (int slot : {kTextSlotMission, kTextSlotSecondaryMission})
    if (g_db.slots[slot] && g_db.slots[slot]->GetKey() == key) return true;
  return ReadIntoSlot(kTextSlotScene, key);
}

bool CTextDatabase::LoadFrontEndTable(HashID key) { return ReadIntoSlot(kTextSlotFrontEnd, key); }

bool CTextDatabase::LoadMissionTableByName(const char* name) {
  return name && LoadMissionTable(KeyOfName(name));
}
bool CTextDatabase::LoadSecondaryMissionTableByName(const char* name) {
  return name && LoadSecondaryMissionTable(KeyOfName(name));
}
bool CTextDatabase::LoadSceneTableByName(const char* name) {
  return name && LoadSceneTable(KeyOfName(name));
}
bool CTextDatabase::LoadFrontEndTableByName(const char* name) {
  return name && LoadFrontEndTable(KeyOfName(name));
}

bool CTextDatabase::LoadCredits() {
  return ReadIntoSlot(kTextSlotCredits, ComputeNameHash("CREDITS.bin"));
}
void CTextDatabase::UnloadCredits() { DeleteSlot(kTextSlotCredits); }
void CTextDatabase::UnloadSceneTable() { DeleteSlot(kTextSlotScene); }
void CTextDatabase::UnloadFrontEndTable() { DeleteSlot(kTextSlotFrontEnd); }

void CTextDatabase::UnloadAll() {
  for (int slot = 0; slot < kTextSlotCount; ++slot) DeleteSlot(slot);
}

void CTextDatabase::ReloadAll() {
  HashID keys[4];
  const int slots[4] = {kTextSlotMission, kTextSlotSecondaryMission, kTextSlotScene,
                        kTextSlotFrontEnd};
  // The keys are saved first because UnloadAll deletes the tables that hold them; -1 marks an
  // empty slot. LoadGeneral then has to precede the others, as it reads the new language's
  // directory. Credits are not reloaded.
  for (int i = 0; i < 4; ++i)
    keys[i] = g_db.slots[slots[i]] ? g_db.slots[slots[i]]->GetKey() : HashID(-1);
  UnloadAll();
  g_db.generalFailed = false;  // another language: its failure is news
  LoadGeneral();
  if (keys[0] != HashID(-1)) LoadMissionTable(keys[0]);
  if (keys[1] != HashID(-1)) LoadSecondaryMissionTable(keys[1]);
  if (keys[2] != HashID(-1)) LoadSceneTable(keys[2]);
  if (keys[3] != HashID(-1)) LoadFrontEndTable(keys[3]);
}

const char16_t* CTextDatabase::Lookup(const char* name) {
  if (!name || !*name) return kBlank;
  if (!g_db.slots[kTextSlotGeneral] && !LoadGeneral()) return kBlank;
  const HashID key = ComputeNameHash(name);
  for (const CTextTable* table : g_db.slots) {
    if (!table) continue;
    // The first slot with the key decides: if its text was refused the result is blank, and later
    // slots aren't searched. The pointer leads into the table's memory and ends with the table.
    if (const TextEntry* e = table->FindByHash(key)) return e->text ? e->text : kBlank;
  }
  return kBlank;
}

bool CTextDatabase::Contains(const char* name) {
  if (!name || !*name) return false;
  if (!g_db.slots[kTextSlotGeneral] && !LoadGeneral()) return false;
  const HashID key = ComputeNameHash(name);
  for (const CTextTable* table : g_db.slots)
    if (table && table->FindByHash(key)) return true;
  return false;
}

const char16_t* CTextDatabase::LookupByHash(HashID key) {
  if (key == 0) return kBlank;
  if (!g_db.slots[kTextSlotGeneral] && !LoadGeneral()) return kBlank;
  // Stops before the credits slot, so credits texts are found by name through Lookup but not by
  // hash here.
  for (int slot = kTextSlotGeneral; slot < kTextSlotCredits; ++slot) {
    const CTextTable* table = g_db.slots[slot];
    if (!table) continue;
    if (const TextEntry* e = table->FindByHash(key)) return e->text ? e->text : kBlank;
  }
  return kBlank;
}

const CTextTable* CTextDatabase::GetTable(int slot) {
  // The slot keeps ownership; the pointer is good until the slot is reloaded or unloaded.
  return slot >= 0 && slot < kTextSlotCount ? g_db.slots[slot] : nullptr;
}

// Also drops the directory, so CreateArchiveDirectory is needed again before anything loads.
void ResetTextDatabaseState() {
  CTextDatabase::UnloadAll();
  g_db.directory.reset();
  g_db.generalFailed = false;
}

// --- Wide strings ---------------------------------------------------------------------------

char16_t* WideStrCopy(char16_t* dest, const char16_t* src) {
  if (!dest) return nullptr;
  char16_t* d = dest;
  // The terminator is copied too, so dest needs room for the whole text plus one unit.
  while ((*d++ = *src++) != 0) {
  }
  return dest;
}

char16_t* WideStrNCopy(char16_t* dest, const char16_t* src, uint16_t n) {
  if (!dest) return nullptr;
  if (n == 0) return dest;
  uint16_t i = 0;
  // n counts the terminator: with n = 4, "HELLO" becomes "HEL" and a zero. With n = 0 dest is left
  // untouched.
  for (; i + 1 < n && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

size_t WideStrLen(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

int WideStrNCompare(const char16_t* a, const char16_t* b, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) {
    // The sign follows the first differing unit, compared as unsigned values.
    if (a[i] != b[i]) return int(uint16_t(a[i])) - int(uint16_t(b[i]));
    if (!a[i]) return 0;
  }
  return 0;
}

void AsciiToWide(const char* src, char16_t* dest) {
  if (!dest) return;
  size_t i = 0;
  for (; src[i]; ++i)
    dest[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(src[i])));
  dest[i] = 0;
}

char16_t Utf8DecodeChar(const uint8_t* p) {
  const uint8_t b = p[0];
  if (b < 0x80) return b;
  if ((b & 0xE0) == 0xC0) return p[1] ? char16_t((b & 0x1F) << 6 | (p[1] & 0x3F)) : 0;
  if ((b & 0xF0) == 0xE0)
    return p[1] && p[2] ? char16_t(uint16_t(b << 12) | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)) : 0;
  return 0;
}

void Utf8ToWide(const uint8_t* src, char16_t* dest, size_t capacity) {
  if (!dest || capacity == 0) return;
  size_t o = 0;
  size_t i = 0;
  // Capacity is in units and includes the terminator, so one place stays free for the zero written
  // at the end.
  while (src[i] && o + 1 < capacity) {
    const uint8_t b = src[i];
    if (b < 0x80) {
      dest[o++] = b;
      i += 1;
    } else if ((b & 0xE0) == 0xC0) {
      if (!src[i + 1]) break;  // cut by the terminator
      dest[o++] = char16_t((b & 0x1F) << 6 | (src[i + 1] & 0x3F));
      i += 2;
    } else if ((b & 0xF0) == 0xE0) {
      if (!src[i + 1] || !src[i + 2]) break;
      dest[o++] = char16_t(uint16_t(b << 12) | (src[i + 1] & 0x3F) << 6 | (src[i + 2] & 0x3F));
      i += 3;
    } else {
      // Stray continuation bytes and four-byte leads are passed over one byte at a time, so a
      // four-byte character leaves nothing in dest.
      i += 1;
    }
  }
  dest[o] = 0;
}

void TextValueToWide(const char16_t* text, char16_t* dest, size_t capacity) {
  if (!dest || capacity == 0) return;
  if (!text) {
    dest[0] = 0;
    return;
  }
  if (text[0] == kMarkedUtf8) {
    // The marker unit is skipped, and the bytes after it are read as UTF-8.
    Utf8ToWide(reinterpret_cast<const uint8_t*>(text + 1), dest, capacity);
    return;
  }
  size_t i = 0;
  for (; text[i] && i + 1 < capacity; ++i) dest[i] = text[i];
  dest[i] = 0;
}

uint64_t HashTextDatabase(uint64_t h) {
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      // FNV-1a over the value's four bytes, lowest first, continuing from the h passed in.
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  };
  for (const CTextTable* table : g_db.slots) {
    if (!table) {
      // An empty slot still adds a value, so the same table in a different slot gives a different
      // hash.
      mix(0xFFFFFFFFu);
      continue;
    }
    mix(table->GetKey());
    mix(static_cast<uint32_t>(table->GetCount()));
    for (int32_t i = 0; i < table->GetCount(); ++i) {
      const TextEntry& e = table->Entries()[i];
      mix(e.key);
      // Text is mixed by content, not by address, so the result doesn't depend on where tables
      // were allocated. A refused text adds its key alone.
      if (e.text && e.text[0] == kMarkedUtf8) {
        for (const uint8_t* p = reinterpret_cast<const uint8_t*>(e.text + 1); *p; ++p) mix(*p);
      } else if (e.text) {
        for (const char16_t* p = e.text; *p; ++p) mix(*p);
      }
    }
  }
  return h;
}
