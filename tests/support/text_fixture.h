#pragma once
// Text fixtures: an English text archive and a font set written into the
// current data root with the project's own writers.
#include <string>
#include <utility>
#include <vector>

#include "frontend/font.h"
#include "frontend/text_database.h"
#include "platform/disk_file.h"
#include "platform/paths.h"
#include "render/objects/rw_objects.h"
#include "tools/lib/text_table_writer.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace textfixture {

using Texts = std::vector<std::pair<std::string, std::u16string>>;

inline std::vector<uint8_t> Table(const Texts& texts) {
  TextTableBuilder b;
  for (const auto& [key, text] : texts) b.Add(key, text);
  return b.Bytes();
}

// Characters are 16 x 32 cells of a 256 x 512 texture; the space and every
// letter measure 16 + letter spacing 2 at scale 1.
constexpr int16_t kCellW = 16;
constexpr int16_t kCellH = 32;

inline void WriteFonts(const std::string& root,
                       const std::vector<FontsBinSpec::Named>& named = {{"heart", 200}}) {
  FontsBinSpec spec = GridFontsBin(kCellW, kCellH);
  spec.named = named;
  const std::vector<uint8_t> bytes = EncodeFontsBin(spec);
  plat::EnsureFolder(root + "/config");
  plat::WriteFileAtomic(root + "/config/fonts.bin", bytes.data(), bytes.size());
  WriteTextureDictionary("TXD/FONTS.NFT", {{"font3", 256, 512, true}, {"font5", 256, 512, true}});
}

// Fonts loaded, state at its default, scale 1 and no shadow.
inline void LoadFonts(const std::string& root) {
  WriteFonts(root);
  CTextFont::Initialise();
  CTextFont::InitialiseButtonGlyphs();
  CTextFont::SetDefaultStyle();
  CTextFont::SetScaleXY(1.0f, 1.0f);
  CTextFont::SetShadow(0, CColourRGBA{0, 0, 0, 255});
}

}  // namespace textfixture
