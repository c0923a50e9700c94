#pragma once
// Texture dictionary files written by the engine's own scene writer: one
// source texture per entry, its pixels carried in the file.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct DictionaryTextureSpec {
  std::string name;
  uint32_t width = 4;
  uint32_t height = 4;
  // Block-compressed pixels (a quarter of the bytes of plain ones).
  bool compressed = false;
  // Plain pixels' colour as 0xRRGGBBAA (zero keeps the grey fill), and a
  // second colour on every fifth pixel when set.
  uint32_t colour = 0;
  uint32_t accent = 0;
  // Plain pixels given whole (RGBA, rows top down, width x height x 4
  // bytes); they win over the colours.
  std::vector<uint8_t> pixels = {};
};

// A texture of plain pixels given whole (RGBA, rows top down).
inline DictionaryTextureSpec PlainPicture(const char* name, uint32_t width, uint32_t height,
                                          std::vector<uint8_t> pixels) {
  DictionaryTextureSpec t;
  t.name = name;
  t.width = width;
  t.height = height;
  t.pixels = std::move(pixels);
  return t;
}

// The file's bytes; empty when the engine is not running or the writer fails.
std::vector<uint8_t> BuildTextureDictionaryBytes(
    const std::vector<DictionaryTextureSpec>& textures);
// Writes the dictionary at a data name (either slash) under the current data
// root, starting the engine for it when it is not running (and leaving it so).
bool WriteTextureDictionary(const std::string& dataName,
                            const std::vector<DictionaryTextureSpec>& textures);
// The dictionaries start-up loads (fonts, particles, the loading icon, the
// first wide loading picture and the wide fades), written under `root` with the engine running.
bool WriteDemoTextureDictionaries(const std::string& root);
