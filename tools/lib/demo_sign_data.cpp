/*
 * Produces three separate pieces of data for the notice board: a dictionary with one painted
 * picture, the text entries, and a model description with one socket. The functions share no state
 * and can run in any order. Only the description goes to disk here; the others are handed to the
 * caller.
 */
#include "tools/lib/demo_sign_data.h"

#include "app/core/name_hash.h"
#include "engine/core/ni_init.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/anim_writers.h"
#include "tools/lib/text_table_writer.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {
// A cork board with a sheet of paper pinned to it.
std::vector<uint8_t> CardPixels(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const bool frame = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      // The margins are integer fractions of the size: at 64 by 64 the sheet covers columns 8 to
      // 55 and rows 8 to 53, and the pin sits in columns 31 to 33 of its top two rows.
      const bool paper = x >= w / 8 && x < w - w / 8 && y >= h / 8 && y < h - h / 6;
      const bool pin = y >= h / 8 && y < h / 8 + 2 && x >= w / 2 - 1 && x <= w / 2 + 1;
      uint32_t rgba = ((x * 7 + y * 13) % 5 == 0) ? 0x9A6A3CFFu : 0xB4824CFFu;  // cork
      // Later tests overwrite earlier ones, so the pin lies on the paper and the paper on the
      // cork.
      if (frame) rgba = 0x5A3A1EFFu;
      if (paper) rgba = 0xF2EEDCFFu;
      if (pin) rgba = 0xD02020FFu;
      uint8_t* p = &px[(size_t{y} * w + x) * 4];
      for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(rgba >> (24 - 8 * k));
    }
  return px;
}
}  // namespace

std::vector<DemoStreamItem> DemoSignDictionaries() {
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  const std::vector<DictionaryTextureSpec> textures = {
      PlainPicture("DemoBoard", 64, 64, CardPixels(64, 64))};
  std::vector<DemoStreamItem> items = {
      {std::string(kDemoBoardCard) + ".nft", BuildTextureDictionaryBytes(textures)}};
  if (start) NiShutdown();
  return items;
}

void AddDemoSignTexts(TextTableBuilder* table) {
  table->Add(kDemoBoardMessage, u"Lost: one catcher's mitt. Bring it to the office.")
      .Add("BB_NMSGS", u"~i~ of ~i~")
      .Add("BB_EXIT", u"Leave");
}

bool WriteDemoSignDescription(const std::string& root) {
  MxdSpec board;
  // The key hashes the model path with backslashes and no extension, not the path the file is
  // written to below.
  board.nameKey = ComputeNameHash("MODELS\\WPROPS\\PX2DSIGN");
  MxdSocketSpec sign;
  sign.name = "Sign";
  sign.position = {0.0f, 0.0f, kDemoSignSocketHeight};
  board.sockets = {sign};
  const std::vector<uint8_t> bytes = WriteMxd(board);
  const std::string path = root + "/models/wprops/PX2DSIGN.MXD";
  if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
    plat::Log("demo data: cannot write the notice board's description '%s'", path.c_str());
    return false;
  }
  return true;
}
