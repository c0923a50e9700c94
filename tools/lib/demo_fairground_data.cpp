/*
 * Paints 32 x 32 pictures in memory, packs them into named texture dictionaries and writes a bank
 * of tones. The painters and text labels yield texture specs; Dictionary turns a list of them into
 * bytes paired with a file name, and the caller receives those pairs, not files on disk. The sound
 * bank takes another path: it goes straight to disk and reports failure.
 */
#include "tools/lib/demo_fairground_data.h"

#include <utility>

#include "engine/core/ni_init.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/demo_darts_lock.h"
#include "tools/lib/demo_font.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {
DictionaryTextureSpec Label(const char* name, const char* text, uint32_t ink) {
  return PlainPicture(name, 32, 32, DemoTextPicture(text, 32, 32, ink, 0x00000000));
}

// A baseball: a white disc with a red seam across it.
DictionaryTextureSpec Baseball() {
  constexpr uint32_t kSize = 32;
  std::vector<uint8_t> px(size_t{kSize} * kSize * 4);
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) {
      // Measured from the pixel's middle, so the disc is even about (16, 16). Pixels beyond radius
      // 15 keep the buffer's zeros and stay clear.
      const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 16.0f;
      uint8_t* p = &px[(size_t{y} * kSize + x) * 4];
      if (dx * dx + dy * dy > 15.0f * 15.0f) continue;
      // Diagonals where x + y divides by 9, left out within radius 8: (13, 5) has a squared
      // distance of 116.5 and turns red, (16, 11) has 20.5 and stays white.
      const bool seam = (x + y) % 9 == 0 && dx * dx + dy * dy > 8.0f * 8.0f;
      p[0] = 240, p[1] = seam ? 60 : 240, p[2] = seam ? 50 : 236, p[3] = 255;
    }
  return PlainPicture("HUDIcon_baseball", kSize, kSize, std::move(px));
}

// Blades of grass: green stripes fading to clear at the top.
DictionaryTextureSpec Grass() {
  constexpr uint32_t kSize = 32;
  std::vector<uint8_t> px(size_t{kSize} * kSize * 4);
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) {
      uint8_t* p = &px[(size_t{y} * kSize + x) * 4];
      // The second test staggers the tips: column 1 is clear down to row 2, column 0 only in row
      // 0.
      const bool blade = (x * 7 + y / 5) % 5 < 2 && y > (x * 13) % 11;
      p[0] = 60, p[1] = uint8_t(140 + y * 3), p[2] = 50, p[3] = blade ? 255 : 0;
    }
  return PlainPicture("grass", kSize, kSize, std::move(px));
}

DemoStreamItem Dictionary(const char* file, const std::vector<DictionaryTextureSpec>& textures) {
  return DemoStreamItem{file, BuildTextureDictionaryBytes(textures)};
}
}  // namespace

std::vector<DemoStreamItem> DemoFairgroundDictionaries() {
  // Shut down at the end only when started here, so a caller's running engine is left running.
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  std::vector<DemoStreamItem> items;
  items.push_back(Dictionary(
      "MG_ballt.nft", {Baseball(), Label("BT_Catcher", "C", 0x3060D0FF),
                       Label("BT_Batter", "B", 0xD03030FF), Label("BT_Umpire", "U", 0x202020FF)}));
  items.push_back(Dictionary("MG_dunkt.nft", {Baseball()}));
  items.push_back(Dictionary(
      "MG_shgal.nft", {Label("SG_Bottle", "b", 0x30A040FF), Label("SG_Damsel", "d", 0xE070B0FF),
                       Label("SG_Cowboy", "c", 0xA06030FF)}));
  items.push_back(
      Dictionary("PLawnM.nft",
                 {Grass(), Label("flower_01", "*", 0xF0E040FF), Label("flower_02", "*", 0xF06040FF),
                  Label("flower_03", "*", 0xE0E0F0FF), Label("flower_04", "*", 0xB060E0FF),
                  Label("flower_05", "*", 0x60A0F0FF), Label("weeds", "w", 0x507030FF),
                  Label("orchid", "o", 0xD080D0FF), Label("mower_play1", "M", 0xD03030FF)}));
  if (start) NiShutdown();
  return items;
}

bool WriteDemoLawnBank(const std::string& root) {
  const std::vector<uint8_t> bank = DemoToneBank(
      "LawnWaves", {{"TurboPower", 523.0}, {"PowerDown", 262.0}, {"BonusSound", 784.0}});
  const std::string file = root + "/audio/xact/" + kDemoLawnBank + ".sea";
  // The folder comes first; when that fails, || skips the write and the same log line covers both.
  if (!plat::EnsureFolder(root + "/audio/xact") ||
      !plat::WriteFileAtomic(file, bank.data(), bank.size())) {
    plat::Log("demo data: the lawn's bank could not be written under '%s'", root.c_str());
    return false;
  }
  return true;
}
