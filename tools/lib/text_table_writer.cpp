/*
 * Encodes text tables and font data as little-endian bytes and packs tables into a language
 * archive. TextTableBuilder collects hashed keys with their encoded texts, Spec lays them out with
 * a sorted index, and EncodeTextTable writes that spec as it stands, without checking it. The font
 * functions stand apart: GridFontsBin fills a spec that EncodeFontsBin can take, and
 * AppendFontSetup adds a block to a text archive.
 */
#include "tools/lib/text_table_writer.h"

#include <algorithm>

#include "app/core/name_hash.h"
#include "platform/disk_file.h"
#include "tools/lib/img_archive_writer.h"

namespace {
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
}  // namespace

std::vector<uint8_t> EncodeTextTable(const TextTableSpec& s) {
  std::vector<uint8_t> out;
  Put32(&out, s.magic);
  Put32(&out, s.version);
  Put32(&out, s.headerSize);
  // An override changes only the header's count and index size, as the loop below still writes the
  // real index. Three entries without an override or delta give a count of 3 and an index size of
  // 24.
  const int64_t count = s.countOverride == -2 ? int64_t(s.index.size()) : s.countOverride;
  Put32(&out, static_cast<uint32_t>(int64_t(s.data.size()) + s.dataSizeDelta));
  Put32(&out, static_cast<uint32_t>(count * 8 + s.indexSizeDelta));
  Put32(&out, static_cast<uint32_t>(count));
  Put32(&out, 0xFFFFFFFFu);
  Put32(&out, 0);
  // Eight 32-bit fields, these four tag bytes and the flag make up the 40 bytes that headerSize
  // gives by default.
  out.insert(out.end(), s.tag, s.tag + 4);
  Put32(&out, s.flag);
  out.insert(out.end(), s.data.begin(), s.data.end());
  for (const auto& [key, offset] : s.index) {
    Put32(&out, key);
    Put32(&out, offset);
  }
  return out;
}

TextTableBuilder& TextTableBuilder::Add(const std::string& key, const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) Put16(&bytes, c);
  Put16(&bytes, 0);
  texts_.emplace_back(ComputeNameHash(key.c_str()), std::move(bytes));
  return *this;
}

TextTableBuilder& TextTableBuilder::AddUtf8(const std::string& key, const std::string& utf8) {
  // The marker fills the place of a first UTF-16 unit. The bytes after it can make the length odd,
  // which is why Spec pads.
  std::vector<uint8_t> bytes = {0xFF, 0xFF};
  bytes.insert(bytes.end(), utf8.begin(), utf8.end());
  bytes.push_back(0);
  texts_.emplace_back(ComputeNameHash(key.c_str()), std::move(bytes));
  return *this;
}

TextTableSpec TextTableBuilder::Spec() const {
  TextTableSpec spec;
  for (const auto& [key, bytes] : texts_) {
    if (spec.data.size() % 2) spec.data.push_back(0);  // texts start on even offsets
    // Offsets count from 1: after a 5-byte text the pad brings the size to 6, and the next text is
    // indexed as 7.
    spec.index.emplace_back(key, static_cast<uint32_t>(spec.data.size() + 1));
    spec.data.insert(spec.data.end(), bytes.begin(), bytes.end());
  }
  // Keys are ordered as signed numbers, so 0x80000000 comes before 0. The stable sort keeps
  // entries with equal keys in the order they were added.
  std::stable_sort(spec.index.begin(), spec.index.end(), [](const auto& a, const auto& b) {
    return static_cast<int32_t>(a.first) < static_cast<int32_t>(b.first);
  });
  return spec;
}

bool WriteTextArchive(const std::string& root, const std::string& language,
                      const std::vector<std::pair<std::string, std::vector<uint8_t>>>& tables) {
  ImgArchiveWriter archive;
  // A refused table returns before WriteFiles is called.
  for (const auto& [name, bytes] : tables)
    if (!archive.AddItem(name, bytes)) return false;
  const std::string base = root + "/Config/Text/" + language;
  return archive.WriteFiles(base + ".dir", base + ".img");
}

std::vector<uint8_t> EncodeFontsBin(const FontsBinSpec& s) {
  std::vector<uint8_t> out;
  Put32(&out, static_cast<uint32_t>(s.named.size()));
  for (const FontsBinSpec::Named& n : s.named) {
    // The field starts zeroed, so a short name is zero-padded; a name over 20 characters is cut to
    // 20.
    uint8_t name[20] = {};
    std::copy_n(n.name.begin(), std::min<size_t>(n.name.size(), 20), name);
    out.insert(out.end(), name, name + 20);
    out.push_back(n.value);
  }
  for (int slot = 0; slot < 8; ++slot) {
    // Each slot takes 2050 bytes: 256 rectangles of 8 bytes and the 2-byte advance.
    for (const FontsBinSpec::Rect& r : s.rects[slot]) {
      Put16(&out, static_cast<uint16_t>(r.left));
      Put16(&out, static_cast<uint16_t>(r.top));
      Put16(&out, static_cast<uint16_t>(r.right));
      Put16(&out, static_cast<uint16_t>(r.bottom));
    }
    Put16(&out, static_cast<uint16_t>(s.advance[slot]));
  }
  return out;
}

FontsBinSpec GridFontsBin(int16_t w, int16_t h) {
  FontsBinSpec spec;
  for (int slot = 0; slot < 8; ++slot) {
    for (int i = 0; i < 256; ++i) {
      // Column is the remainder and row the quotient: with 16 x 16 cells, i = 17 lands at x 16, y
      // 16 and ends at 32, 32.
      const int16_t x = static_cast<int16_t>((i % 16) * w), y = static_cast<int16_t>((i / 16) * h);
      spec.rects[slot][i] =
          FontsBinSpec::Rect{x, y, static_cast<int16_t>(x + w), static_cast<int16_t>(y + h)};
    }
    spec.advance[slot] = w;
  }
  return spec;
}

void AppendFontSetup(TextArchiveWriter* out, const std::string& section, const FontSetupSpec& s) {
  // The closing EndBlock restores the depth found on entry, so sections can be appended one after
  // another.
  out->BeginBlock(section)
      .String("Horizontal", s.horizontal)
      .String("Vertical", s.vertical)
      .Int("XPos", s.xPos)
      .Int("YPos", s.yPos)
      .String("Scale", s.scale)
      .Int("Red", s.red)
      .Int("Green", s.green)
      .Int("Blue", s.blue)
      .Int("Alpha", s.alpha)
      .String("Justification", s.justification)
      .Float("Line Width Normal", s.lineWidthNormal)
      .Float("Line Width Widescreen", s.lineWidthWide)
      .Bool("Italic", s.italic)
      .Bool("Drop Shadow", s.dropShadow)
      .Bool("Outline", s.outline)
      .EndBlock();
}
