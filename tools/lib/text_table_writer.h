#pragma once
// Writers for the text database: text tables (40-byte header, text data,
// index sorted by key), the language text archive that holds them, the
// font file "config/fonts.bin" and the font layout archive's style sections.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/text_archive_writer.h"

// A table's parts as they go to bytes; every field can be made wrong.
struct TextTableSpec {
  uint32_t magic = 0xABCD1234u;
  uint32_t version = 1;
  uint32_t headerSize = 40;
  uint32_t flag = 1;
  char tag[4] = {'B', 'E', 0, 0};
  int32_t indexSizeDelta = 0;  // added to count x 8
  int32_t dataSizeDelta = 0;   // added to the text data size
  int64_t countOverride = -2;  // -2: the index's size
  std::vector<uint8_t> data;
  std::vector<std::pair<uint32_t, uint32_t>> index;  // key, offset from 1
};
std::vector<uint8_t> EncodeTextTable(const TextTableSpec& spec);

// Builds a well-formed table: texts keyed by name, each starting on an even
// offset, the index sorted by key.
class TextTableBuilder {
 public:
  TextTableBuilder& Add(const std::string& key, const std::u16string& text);
  // A marked UTF-8 text: 0xFFFF, then the bytes and a zero byte.
  TextTableBuilder& AddUtf8(const std::string& key, const std::string& utf8);
  TextTableSpec Spec() const;
  std::vector<uint8_t> Bytes() const { return EncodeTextTable(Spec()); }

 private:
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> texts_;
};

// Writes "Config/Text/<language>.dir" and ".img" under a data root (a disk
// path), one archive item per table ("general.bin" ...).
bool WriteTextArchive(const std::string& root, const std::string& language,
                      const std::vector<std::pair<std::string, std::vector<uint8_t>>>& tables);

// fonts.bin: named glyphs, then for each of the eight Latin font slots 256
// rectangles (characters 32-287) and a fixed advance.
struct FontsBinSpec {
  struct Named {
    std::string name;  // at most 19 characters; 20 fills the field unterminated
    uint8_t value = 0;
  };
  struct Rect {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
  };
  std::vector<Named> named;
  Rect rects[8][256] = {};
  int16_t advance[8] = {};
};
std::vector<uint8_t> EncodeFontsBin(const FontsBinSpec& spec);
// A font set where every character of every slot is a w x h cell in a
// 16-wide grid.
FontsBinSpec GridFontsBin(int16_t w, int16_t h);

// One style section of the font layout archive ("Config\hdt\font.HDT").
struct FontSetupSpec {
  std::string horizontal = "Left", vertical = "Top";
  int32_t xPos = 0, yPos = 0;
  std::string scale = "Generic";
  int32_t red = 255, green = 255, blue = 255, alpha = 255;
  std::string justification = "Left";
  float lineWidthNormal = 500.0f, lineWidthWide = 500.0f;
  bool italic = false, dropShadow = false, outline = false;
};
void AppendFontSetup(TextArchiveWriter* out, const std::string& section,
                     const FontSetupSpec& setup);
