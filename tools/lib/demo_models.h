#pragma once
// The demo world's streamed models, written by the engine's own scene writer:
// the yard ground, the tower, the shed, the marker prop and the ped. Each root
// carries the "UserPropBuffer" text and names its textures after entries of
// the "demo_box" dictionary, which these files' pixels fill.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/texture_dictionary_writer.h"

struct DemoModelFile {
  std::string name;  // the archive item's name, the model's name and ".nif"
  std::vector<uint8_t> bytes;
};

// The models, in archive order; a file is empty when the engine is not
// running or the writer fails.
std::vector<DemoModelFile> BuildDemoModelFiles();
// The entries of the models' dictionary: a mostly green ground, brick-red
// walls, a see-through window, the marker and the ped.
std::vector<DictionaryTextureSpec> DemoModelTextures();
// The clothing pieces that have part models, each with its texture
// dictionary of the same name: the piece, its slot and its diffuse colour.
struct DemoClothingPart {
  std::string name;
  int slot;
  uint32_t colour;
};
std::vector<DemoClothingPart> DemoClothingParts();
// A part's dictionary: "<name>_d.dds", "<name>_n.dds" and "<name>_s.dds".
std::vector<DictionaryTextureSpec> DemoClothingTextures(const DemoClothingPart& part);
// The node the ped skeleton hangs from, its animated model's first joint.
constexpr const char* kDemoPedSkeletonRoot = "Dummy";
// The ped's two bones, as its animated model names them.
constexpr const char* kDemoPedHips = "Hips";
constexpr const char* kDemoPedSpine = "Spine";
