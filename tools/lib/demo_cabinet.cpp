/*
 * Paints four small pictures for the arcade cabinet, makes a one-tone sound bank, and writes both
 * under the data root. The picture functions return plain RGBA pixels that WriteDemoCabinet packs
 * into a dictionary while the engine runs; the bank is built after that and needs no engine here.
 */
#include "tools/lib/demo_cabinet.h"

#include <vector>

#include "engine/core/ni_init.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/sound_bank_writer.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {
// Checks no bounds: the caller keeps x below the width and y below the height the buffer was sized
// for.
void Put(std::vector<uint8_t>& px, uint32_t width, uint32_t x, uint32_t y, uint32_t rgba) {
  uint8_t* p = &px[(size_t{y} * width + x) * 4];
  for (int k = 0; k < 4; ++k) p[k] = uint8_t(rgba >> (24 - 8 * k));
}

// The cabinet's side panels: dark red with a yellow stripe down the inner edge.
std::vector<uint8_t> BorderPicture(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      Put(px, w, x, y, x >= w - 4 ? 0xF0C030FF : ((y / 8) % 2 ? 0x601818FF : 0x501010FF));
  return px;
}

// A rounded bar, light in its middle rows.
std::vector<uint8_t> PaddlePicture(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Leaves a 2 by 2 block clear in each corner. Adding 2 to x, not taking 2 from w, avoids
      // unsigned wrap on tiny pictures.
      const bool corner = (x < 2 || x + 2 >= w) && (y < 2 || y + 2 >= h);
      // At height 8 the light rows are 3, 4 and 5.
      if (!corner) Put(px, w, x, y, y > h / 4 && y < 3 * h / 4 ? 0x80F0FFFF : 0x3090C0FF);
    }
  return px;
}

// A drop: a disc with a bright core.
std::vector<uint8_t> DropPicture(uint32_t size) {
  std::vector<uint8_t> px(size_t{size} * size * 4, 0);
  const float r = float(size) / 2.0f;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
      const float d2 = dx * dx + dy * dy;
      if (d2 <= r * r) Put(px, size, x, y, d2 < r * r / 5.0f ? 0xFFFFC0FF : 0xF06020FF);
    }
  return px;
}

// The night sky behind the play: deep blue with a scatter of stars.
std::vector<uint8_t> StarsPicture(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Hashing the position, with harmless unsigned wrap, scatters the stars the same way on each
      // run, about one pixel in 97.
      const uint32_t n = (x * 73856093u) ^ (y * 19349663u);
      // The shift adds 0 to 23 to the blue byte down the picture; from 0x30 that peaks at 0x47, so
      // it cannot carry into green.
      Put(px, w, x, y, n % 97 == 0 ? 0xE0E0FFFF : 0x0C1030FF + ((y * 24 / h) << 8));
    }
  return px;
}

std::vector<uint8_t> CabinetSea() {
  constexpr uint32_t kRate = 22050;
  // One rate goes to both the tone and the bank, so the stored rate matches the samples.
  const Bytes waves = WriteWaveBank("CabinetWaves", {{SineTone(880.0, 0.08, kRate, 0.4), kRate}});
  const Bytes sounds = WriteEngineSoundBank("CabinetWaves", {{"CabinetBlip1", 0, 0}});
  const SeaSound blip{kDemoCabinetCatchSound, "CabinetBlip", 0.8f, {grain::Wave(1)}};
  return WriteSeaFile({blip}, sounds, waves);
}
}  // namespace

bool WriteDemoCabinet(const std::string& root) {
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  // Each size is given twice, to the painter and to PlainPicture, and the two must agree.
  const std::vector<uint8_t> dictionary =
      BuildTextureDictionaryBytes({PlainPicture("border", 16, 64, BorderPicture(16, 64)),
                                   PlainPicture("paddle", 32, 8, PaddlePicture(32, 8)),
                                   PlainPicture("drop", 16, 16, DropPicture(16)),
                                   PlainPicture("stars", 64, 64, StarsPicture(64, 64))});
  if (start) NiShutdown();
  const std::vector<uint8_t> bank = CabinetSea();
  const std::string txd = root + "/TXD/Arcade/Cabinet.nft";
  const std::string sea = root + "/audio/xact/" + kDemoCabinetBank + ".sea";
  // The checks stop at the first failure and each folder is made before its file. If the bank
  // fails, the dictionary already written stays on disk.
  if (dictionary.empty() || !plat::EnsureFolder(root + "/TXD/Arcade") ||
      !plat::WriteFileAtomic(txd, dictionary.data(), dictionary.size()) ||
      !plat::EnsureFolder(root + "/audio/xact") ||
      !plat::WriteFileAtomic(sea, bank.data(), bank.size())) {
    plat::Log("demo data: the arcade cabinet's dictionary or bank could not be written");
    return false;
  }
  return true;
}
