#pragma once
// The text database: every string shown to the player is looked up by a
// text key in the tables of the current language's text archive
// ("Config\Text\<LANGUAGE>.dir/.img"). A look-up never fails: a key no
// loaded table holds yields the blank text of two spaces.
//
// A text value is zero-terminated UTF-16, or a first unit 0xFFFF followed by
// zero-terminated UTF-8 ("marked UTF-8"). Texts start on even offsets so
// they can be read as 16-bit units.
#include <cstddef>
#include <cstdint>

#include "app/core/name_hash.h"
#include "platform/log.h"

class CDirectory;
struct FileObject;

constexpr uint32_t kTextTableMagic = 0xABCD1234u;
constexpr uint32_t kTextTableVersion = 1;
constexpr uint32_t kTextTableHeaderSize = 40;
constexpr int32_t kTextTableMaxEntries = 32767;
constexpr uint32_t kGeneralTextBufferSize = 220000;
constexpr int kTextDirectoryCapacity = 288;
constexpr char16_t kMarkedUtf8 = 0xFFFF;

// The 40-byte header as it lies in the archive (little-endian).
struct TextTableHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t headerSize;
  uint32_t dataSize;
  uint32_t indexSize;
  int32_t count;
  int32_t reserved0;
  int32_t reserved1;
  uint8_t tag[4];
  uint32_t flag;
};
static_assert(sizeof(TextTableHeader) == kTextTableHeaderSize);

// One index entry as it lies in the archive: the key and the text's offset
// in the text data counted from 1.
struct TextIndexFileEntry {
  uint32_t key;
  uint32_t offset;
};
static_assert(sizeof(TextIndexFileEntry) == 8);

// A loaded entry: the key and its text (null for a refused entry).
struct TextEntry {
  HashID key;
  const char16_t* text;
};

// Decodes a header from 40 bytes; checks magic, version, tag and index size.
TextTableHeader DecodeTextTableHeader(const uint8_t* p);
bool TextTableHeaderValid(const TextTableHeader& header);

class CTextTable {
 public:
  CTextTable() { Unload(); }
  explicit CTextTable(HashID key) : m_key(key) { Unload(); }
  ~CTextTable() { Unload(); }
  CTextTable(const CTextTable&) = delete;
  CTextTable& operator=(const CTextTable&) = delete;

  bool LoadFromArchive(const CDirectory* directory, const char* archivePath, HashID key,
                       uint8_t* lent, uint32_t lentSize);
  bool Read(FileObject* file, uint32_t sectorOffset, uint8_t* lent, uint32_t lentSize);
  // The same over a table's bytes in memory (the text data is copied into
  // the lent buffer or a buffer of the table's own).
  bool ReadBytes(const uint8_t* bytes, size_t size, uint8_t* lent, uint32_t lentSize);
  void Unload();

  const TextEntry* Find(HashID key, int16_t low, int16_t high) const;
  const TextEntry* FindByName(const char* name) const;
  const TextEntry* FindByHash(HashID key) const;

  HashID GetKey() const { return m_key; }
  int32_t GetCount() const { return m_header.count; }
  const TextTableHeader& GetHeader() const { return m_header; }
  const TextEntry* Entries() const { return m_index; }

 private:
  bool TakeData(const TextTableHeader& header, uint8_t* lent, uint32_t lentSize);
  void ResolveTexts();

  TextTableHeader m_header{};
  TextEntry* m_index = nullptr;
  uint8_t* m_data = nullptr;
  // The text data one byte on, made when a text starts at an odd offset:
  // there the text is read from an even address.
  uint8_t* m_shifted = nullptr;
  HashID m_key = 0;
  bool m_lent = false;
};

enum TextSlot : int {
  kTextSlotGeneral = 0,
  kTextSlotMission,
  kTextSlotSecondaryMission,
  kTextSlotScene,
  kTextSlotFrontEnd,
  kTextSlotCredits,
  kTextSlotCount
};

class CTextDatabase {
 public:
  static void CreateArchiveDirectory();
  static bool ReadArchiveDirectory();
  static bool LoadGeneral();
  static bool LoadMissionTable(HashID key);
  static bool LoadSecondaryMissionTable(HashID key);
  static bool LoadSceneTable(HashID key);
  static bool LoadFrontEndTable(HashID key);
  static bool LoadMissionTableByName(const char* name);
  static bool LoadSecondaryMissionTableByName(const char* name);
  static bool LoadSceneTableByName(const char* name);
  static bool LoadFrontEndTableByName(const char* name);
  static bool LoadCredits();
  static void UnloadCredits();
  static void UnloadSceneTable();
  static void UnloadFrontEndTable();
  static void UnloadAll();
  static void ReloadAll();
  static const char16_t* Lookup(const char* name);
  // Whether a loaded table holds the key.
  static bool Contains(const char* name);
  static const char16_t* LookupByHash(HashID key);

  // The table a slot holds, null when empty.
  static const CTextTable* GetTable(int slot);
};

// The language name of a language index (0-7); "AMERICAN" outside.
const char* GetTextLanguageName(int language);
// The blank text: two spaces.
const char16_t* BlankText();

// Text database state back to start: every slot empty, no directory.
void ResetTextDatabaseState();

// Wide strings.
char16_t* WideStrCopy(char16_t* dest, const char16_t* src);
char16_t* WideStrNCopy(char16_t* dest, const char16_t* src, uint16_t n);
size_t WideStrLen(const char16_t* s);
int WideStrNCompare(const char16_t* a, const char16_t* b, uint16_t n);
void AsciiToWide(const char* src, char16_t* dest);
// Decodes zero-terminated UTF-8; a sequence cut by the terminator ends the
// output. At most capacity - 1 units are written, then a zero unit.
void Utf8ToWide(const uint8_t* src, char16_t* dest, size_t capacity);
char16_t Utf8DecodeChar(const uint8_t* p);
// A text value as plain UTF-16 (marked UTF-8 decoded) into dest.
void TextValueToWide(const char16_t* text, char16_t* dest, size_t capacity);

// Folds the loaded tables (key, entry count, texts) into the state hash.
uint64_t HashTextDatabase(uint64_t h);
