#pragma once
// The demo tree's external texture files, one for each image reader (a
// run-length Targa, a paletted bitmap, a run-length SGI image, a DXT5
// surface with its levels and a cube surface), and the scene that draws
// them: a row of boxes, one a file, the cube map as the last box's
// environment map.
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kDemoImagesScene = "models/demo_images.nif";
constexpr const char* kDemoImagesNode = "demo_images";
// The files, as the scene names them.
constexpr const char* kDemoImageTga = "textures\\demo_rle.tga";
constexpr const char* kDemoImageBmp = "textures\\demo_palette.bmp";
constexpr const char* kDemoImageSgi = "textures\\demo_rle.sgi";
constexpr const char* kDemoImageDxt5 = "textures\\demo_dxt5.dds";
constexpr const char* kDemoImageCube = "textures\\demo_sky.dds";

// The five files' bytes, in the order above.
std::vector<std::vector<uint8_t>> BuildDemoImageFiles();
// The scene file's bytes; the engine must be running.
std::vector<uint8_t> BuildDemoImagesSceneBytes();
// Writes the five files and the scene under the data root; the engine must
// be running.
bool BuildDemoImages(const std::string& root);
