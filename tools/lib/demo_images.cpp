/*
 * Paints five small pictures in memory, encodes each in a different file format, and builds a
 * scene whose boxes show them. The pictures come back in a fixed order that the list of file names
 * must match. The scene refers to its textures by path and is serialised with texture preloading
 * switched off, so it does not need the files to be loaded. Writing stops at the first file that
 * fails.
 */
#include "tools/lib/demo_images.h"

#include <filesystem>

#include "engine/core/ni_node.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/demo_scenes.h"
#include "tools/lib/image_file_writer.h"
#include "tools/lib/scene_bytes.h"

namespace {

// A multiple of 4, for the bands, cells and 4 x 4 blocks below, and a power of two, so that
// halving gives the five levels 16, 8, 4, 2 and 1.
constexpr uint32_t kSide = 16;

// Red, green and blue of a 5:6:5 word, little-endian.
void Put565(std::vector<uint8_t>& out, uint32_t r, uint32_t g, uint32_t b) {
  // Keeps the top 5, 6 and 5 bits: (250, 130, 20) becomes 31, 32 and 2, the word 0xFC02, stored as
  // 02 FC.
  const uint32_t c = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
  out.push_back(uint8_t(c));
  out.push_back(uint8_t(c >> 8));
}

// Bands four rows high that run along each row: long runs for the packets.
std::vector<uint8_t> TgaFile() {
  std::vector<uint8_t> bgra(kSide * kSide * 4);
  // In B, G, R order like the texels, so the first band is red.
  static const uint8_t kBands[4][3] = {
      {40, 40, 220}, {40, 200, 240}, {220, 60, 40}, {240, 240, 240}};
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      uint8_t* p = &bgra[(y * kSide + x) * 4];
      const uint8_t* c = kBands[y / 4];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
  return image_file::WriteTGA(kSide, kSide, 32, bgra, true, false);
}

// Four colours in 4 x 4 cells through an 8-bit palette.
std::vector<uint8_t> BmpFile() {
  std::vector<uint8_t> indices(kSide * kSide);
  // Cell (3, 2) gets (3 + 2) % 4 = 1. Cells side by side differ, and no index passes 3, the last
  // palette entry.
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) indices[y * kSide + x] = uint8_t(((x / 4) + (y / 4)) % 4);
  // Four bytes an entry: blue, green, red and an unused zero.
  const std::vector<uint8_t> palette = {30,  160, 30,  0, 200, 200, 40, 0,
                                        160, 40,  160, 0, 20,  20,  20, 0};
  return image_file::WriteBMP(kSide, kSide, 8, indices, palette);
}

// A green ramp down the image, each row one colour: one packet a row and
// channel.
std::vector<uint8_t> SgiFile() {
  image_file::SgiImageSpec spec;
  spec.runLength = true;
  spec.width = kSide;
  spec.height = kSide;
  spec.channels = 3;
  spec.pixels.resize(kSide * kSide * 3);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      uint8_t* p = &spec.pixels[(y * kSide + x) * 3];
      // The last row's green is 80 + 15 * 10 = 230, still within a byte.
      p[0] = 20, p[1] = uint8_t(80 + y * 10), p[2] = 40;
    }
  return image_file::WriteSGIImage(spec);
}

// Every level's blocks one pair of colours, in columns; opaque.
std::vector<uint8_t> Dxt5File() {
  static const uint8_t kLevelColours[5][3] = {
      {250, 130, 20}, {20, 130, 250}, {250, 250, 20}, {250, 20, 250}, {20, 250, 250}};
  std::vector<uint8_t> bytes;
  uint32_t levels = 0;
  // Ends after side 1, as 1 / 2 is 0, with levels at 5. A larger kSide would need more rows in the
  // colour table.
  for (uint32_t side = kSide; side >= 1; side /= 2, ++levels) {
    // Rounded up, so the levels of side 2 and 1 still take a whole block: 16, 4, 1, 1 and 1
    // blocks.
    const uint32_t blocks = ((side + 3) / 4) * ((side + 3) / 4);
    const uint8_t* c = kLevelColours[levels];
    for (uint32_t b = 0; b < blocks; ++b) {
      // Alpha: both ends 255, every index 0.
      bytes.insert(bytes.end(), {255, 255, 0, 0, 0, 0, 0, 0});
      // The two end colours, the second half as bright. The index bytes 0x44 that follow hold 0,
      // 1, 0, 1 from the lowest bits up, so texels across a row alternate between them.
      Put565(bytes, c[0], c[1], c[2]);
      Put565(bytes, c[0] / 2, c[1] / 2, c[2] / 2);
      // Columns of the first and second colour.
      bytes.insert(bytes.end(), {0x44, 0x44, 0x44, 0x44});
    }
  }
  return image_file::WriteDDS(d3dfmt::DXT5, kSide, kSide, levels, false, bytes);
}

// Six faces of one colour each, B, G, R, A texels.
std::vector<uint8_t> CubeFile() {
  constexpr uint32_t kFace = 8;
  static const uint8_t kFaces[6][3] = {{200, 120, 60}, {60, 120, 200}, {230, 230, 230},
                                       {50, 50, 50},   {120, 200, 60}, {160, 60, 160}};
  std::vector<uint8_t> bgra;
  for (const auto& c : kFaces)
    for (uint32_t i = 0; i < kFace * kFace; ++i) bgra.insert(bgra.end(), {c[0], c[1], c[2], 255});
  return image_file::WriteDDS(d3dfmt::A8R8G8B8, kFace, kFace, 1, true, bgra);
}

}  // namespace

std::vector<std::vector<uint8_t>> BuildDemoImageFiles() {
  return {TgaFile(), BmpFile(), SgiFile(), Dxt5File(), CubeFile()};
}

std::vector<uint8_t> BuildDemoImagesSceneBytes() {
  // Made without the renderer: nothing is loaded while the file is written.
  const bool preload = NiSourceTexture::GetUsePreloading();
  NiSourceTexture::SetUsePreloading(false);
  NiNodePtr root = new NiNode;
  root->SetName(kDemoImagesNode);
  root->SetTranslate({12.0f, 0.0f, 2.0f});
  const char* const files[4] = {kDemoImageTga, kDemoImageBmp, kDemoImageSgi, kDemoImageDxt5};
  NiNode* last = nullptr;
  for (uint32_t i = 0; i < 4; ++i) {
    auto* node = new NiNode;
    // Centres at -2.25, -0.75, 0.75 and 2.25, so the row is balanced about the root.
    node->SetTranslate({0.0f, -2.25f + 1.5f * float(i), 0.0f});
    // The surface goes straight into the device; the others through the
    // converter's routines.
    NiSourceTexture* texture = NiSourceTexture::CreateFromFile(
        files[i], NiTexture::FormatPrefs(), std::string(files[i]).ends_with(".dds"));
    auto* texturing = new NiTexturingProperty;
    texturing->SetBaseMap(new NiTexturingProperty::Map(texture, 0));
    // Set on the node, the property reaches the box below it by inheritance.
    node->AddProperty(texturing);
    node->AttachChild(BuildDemoBox({0, 0, 0}, 0.5f, true));
    root->AttachChild(node);
    last = node;
  }
  auto* sky = new NiSourceCubeMap;
  sky->SetFilename(kDemoImageCube);
  auto* environment = new NiTextureEffect;
  environment->SetName("demo_sky");
  environment->SetEffectTexture(sky);
  environment->SetTextureType(NiTextureEffect::ENVIRONMENT_MAP);
  environment->SetTextureCoordGen(NiTextureEffect::SPECULAR_CUBE_MAP);
  // last is the node of the DXT5 box, so the reflection falls on that box alone.
  environment->AttachAffectedNode(last);
  root->AttachChild(environment);
  std::vector<uint8_t> bytes = SceneFileBytes({root});
  // The setting is shared by the whole program; a return added before this line would leave
  // preloading off for later loads.
  NiSourceTexture::SetUsePreloading(preload);
  return bytes;
}

bool BuildDemoImages(const std::string& root) {
  std::error_code ec;
  std::filesystem::create_directories(root + "/textures", ec);
  std::filesystem::create_directories(root + "/models", ec);
  const std::vector<std::vector<uint8_t>> files = BuildDemoImageFiles();
  // The order of BuildDemoImageFiles, and the paths the scene names, here with forward slashes for
  // the disk.
  const char* const names[5] = {"textures/demo_rle.tga", "textures/demo_palette.bmp",
                                "textures/demo_rle.sgi", "textures/demo_dxt5.dds",
                                "textures/demo_sky.dds"};
  for (size_t i = 0; i < files.size(); ++i)
    if (!plat::WriteFileAtomic(root + "/" + names[i], files[i].data(), files[i].size())) {
      plat::Log("demo data: cannot write the image '%s'", names[i]);
      return false;
    }
  const std::vector<uint8_t> scene = BuildDemoImagesSceneBytes();
  if (scene.empty() ||
      !plat::WriteFileAtomic(root + "/" + kDemoImagesScene, scene.data(), scene.size())) {
    plat::Log("demo data: cannot write the scene '%s'", kDemoImagesScene);
    return false;
  }
  return true;
}
