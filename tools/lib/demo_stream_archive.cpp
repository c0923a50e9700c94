#include "tools/lib/demo_stream_archive.h"

#include <string>

#include "engine/core/ni_init.h"
#include "tools/lib/demo_act_trees.h"
#include "tools/lib/demo_collision.h"
#include "tools/lib/demo_bio_music.h"
#include "tools/lib/demo_fairground_data.h"
#include "tools/lib/demo_darts_lock.h"
#include "tools/lib/demo_lesson_textures.h"
#include "tools/lib/demo_level.h"
#include "tools/lib/demo_models.h"
#include "tools/lib/demo_shop_data.h"
#include "tools/lib/demo_sign_data.h"
#include "tools/lib/demo_speech_data.h"
#include "tools/lib/demo_tag_data.h"
#include "tools/lib/img_archive_writer.h"
#include "tools/lib/lip_file_writer.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {

DemoStreamItem Placeholder(const std::string& name, size_t size) {
  DemoStreamItem item;
  item.name = name;
  const std::string line = "placeholder " + name + "\n";
  item.bytes.resize(size < line.size() ? line.size() : size, 0);
  for (size_t i = 0; i < line.size(); ++i) item.bytes[i] = static_cast<uint8_t>(line[i]);
  // A byte pattern behind the text, so every sector of the item differs.
  for (size_t i = line.size(); i < item.bytes.size(); ++i)
    item.bytes[i] = static_cast<uint8_t>((i * 7 + name.size()) & 0xFF);
  return item;
}

// A streamed dictionary of the models' textures, written by the engine (started for it
// when it is not running).
DemoStreamItem Dictionary(const char* name) {
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  std::vector<DictionaryTextureSpec> textures = {{"demo_box", 16, 16}};
  for (const DictionaryTextureSpec& t : DemoModelTextures()) textures.push_back(t);
  DemoStreamItem item{name, BuildTextureDictionaryBytes(textures)};
  if (start) NiShutdown();
  return item;
}

// The radar's map tiles round the yard (tiles 8-10 of rows 8-10 on the 20
// x 20 grid), saturated orange: one dictionary a pair of tiles, named by the
// pair's odd index.
std::vector<DemoStreamItem> RadarTileDictionaries() {
  std::vector<DemoStreamItem> items;
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  for (int row = 8; row <= 10; ++row) {
    for (int pair = 8; pair <= 10; pair += 2) {
      const int first = pair + 20 * row;
      std::vector<DictionaryTextureSpec> textures;
      for (int tile : {first, first + 1}) {
        DictionaryTextureSpec t;
        t.name = "radar" + std::to_string(tile);
        t.width = t.height = 16;
        t.colour = 0xFF7800FF;
        t.accent = 0xFFA040FF;
        textures.push_back(t);
      }
      items.push_back(
          {"EXTradar" + std::to_string(first + 1) + ".nft", BuildTextureDictionaryBytes(textures)});
    }
  }
  if (start) NiShutdown();
  return items;
}

std::vector<DemoStreamItem> ClothingDictionaries() {
  std::vector<DemoStreamItem> items;
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  for (const DemoClothingPart& part : DemoClothingParts())
    items.push_back({part.name + ".nft", BuildTextureDictionaryBytes(DemoClothingTextures(part))});
  if (start) NiShutdown();
  return items;
}

}  // namespace

std::vector<LipLineSpec> DemoLipLines() {
  // The two lines of the demo's dialog: the mouth opens and closes through
  // each line, wider on the second.
  LipLineSpec first;
  first.line = 0;
  first.duration = 1.2f;
  first.samples = {0, 1, 2, 3, 2, 1, 2, 3, 2, 1, 0, 0};
  first.audioFirst = 0x100;
  first.audioSecond = 0x4800;
  LipLineSpec second;
  second.line = 1;
  second.duration = 1.5f;
  second.samples = {0, 2, 3, 3, 1, 0, 1, 3, 3, 2, 1, 2, 3, 1, 0};
  second.audioFirst = 0x200;
  second.audioSecond = 0x5A00;
  return {first, second};
}

std::vector<DemoStreamItem> DemoStreamArchiveItems() {
  std::vector<DemoStreamItem> items;
  for (DemoModelFile& model : BuildDemoModelFiles())
    items.push_back({model.name, std::move(model.bytes)});
  for (DemoStreamItem& item : std::vector<DemoStreamItem>{
           Dictionary("demo_box.nft"),   // texture dictionaries
           Dictionary("demo_ped.nft"),   // the ped model's, by its name
           Dictionary("demo_nerd.nft"),  // the ambient peds' models'
           Dictionary("demo_student.nft"),
           {"demo_yard.col", DemoCollisionFile()},             // collision of the buildings
           {"demo_far.col", DemoFarCollisionFile()},           // collision of the far building
           Placeholder("demo_walk.agr", 1200),                 // animation group
           {"lipfile_000.lip", BuildLipFile(DemoLipLines())},  // lip-sync
           Placeholder("demo_main.lur", 4100),                 // script
       })
    items.push_back(std::move(item));
  for (DemoStreamItem& tiles : RadarTileDictionaries()) items.push_back(std::move(tiles));
  // The clothing parts' dictionaries, by the pieces' names.
  for (DemoStreamItem& part : ClothingDictionaries()) items.push_back(std::move(part));
  // The lessons' dictionaries, streamed in as a lesson starts.
  for (DemoStreamItem& lesson : DemoLessonDictionaries()) items.push_back(std::move(lesson));
  for (DemoStreamItem& lesson : DemoBioMusicDictionaries()) items.push_back(std::move(lesson));
  for (DemoStreamItem& stall : DemoFairgroundDictionaries()) items.push_back(std::move(stall));
  for (DemoStreamItem& game : DemoDartsLockDictionaries()) items.push_back(std::move(game));
  // The greetings' lip files, each naming where its line lies in the speech playlist.
  for (DemoStreamItem& lip : DemoSpeechLipFiles()) items.push_back(std::move(lip));
  // The notice board's card, streamed in as the board is read.
  for (DemoStreamItem& card : DemoSignDictionaries()) items.push_back(std::move(card));
  // The clothing store's buttons, streamed in as its screen opens.
  for (DemoStreamItem& shop : DemoShopDictionaries()) items.push_back(std::move(shop));
  // The tag spot's tag, streamed in as the spot is sprayed.
  for (DemoStreamItem& tag : DemoTagDictionaries()) items.push_back(std::move(tag));
  // The default prop trees, registered by the directory read.
  for (auto& [name, bytes] : DemoPropTrees()) items.push_back({name, std::move(bytes)});
  for (DemoStreamItem& placement : DemoPlacementItems()) items.push_back(std::move(placement));
  return items;
}

bool BuildDemoStreamArchive(const std::string& dataRoot) {
  return BuildDemoStreamArchive(dataRoot, DemoStreamArchiveItems());
}

bool BuildDemoStreamArchive(const std::string& dataRoot, const std::vector<DemoStreamItem>& items) {
  ImgArchiveWriter writer;
  for (const DemoStreamItem& item : items)
    if (!writer.AddItem(item.name, item.bytes)) return false;
  const std::string folder = dataRoot + "/Stream";
  return writer.WriteFiles(folder + "/world.dir", folder + "/world.img");
}
