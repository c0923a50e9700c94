/*
 * Checks the path from image files to pixel data: the replaceable image converter, the reader
 * behind it for scene files that hold one pixel data object, and the textures and cube maps that
 * load through them. Images are saved as scene files under a temporary data root and read back by
 * relative name, while the reader is also fed directly from memory. Flat images filled with one
 * byte value make it easy to see which source the pixels came from. The converter, the preloading
 * switch and the platform folder are shared by the whole process, so tests that change them set
 * them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/nif_bytes_builder.h"
#include "tools/lib/scene_bytes.h"

namespace {

using PF = NiPixelFormat;

class ImageConverterTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    // The data root is set up before the engine starts and removed only after it has shut down, so
    // the engine never runs without it.
    TempDataRootTest::SetUp();
    NiInit(nullptr);
  }
  void TearDown() override {
    NiShutdown();
    TempDataRootTest::TearDown();
  }
  void PutScene(const std::string& rel, NiObject* top) {
    const std::vector<uint8_t> bytes = SaveScene(top);
    Put(rel, std::string(bytes.begin(), bytes.end()));
  }
  // Every byte gets the same value, so looking at one byte is enough to tell which image was
  // copied.
  static NiPixelDataPtr Image(uint32_t side, uint8_t fill, uint32_t levels = 1) {
    NiPixelDataPtr p = new NiPixelData(side, side, PF::RGBA32, levels);
    std::memset(p->GetPixels(), fill, p->GetTotalSizeInBytes());
    return p;
  }
};

TEST_F(ImageConverterTest, EngineStartUpInstallsABaseConverter) {
  ASSERT_NE(NiImageConverter::GetImageConverter(), nullptr);
}

TEST_F(ImageConverterTest, ReadsOnlyNifImagesHoldingOnePixelData) {
  NiPixelDataPtr image = Image(8, 7, 2);
  // The same image is stored under three names, so only the extension can explain a different
  // result: letter case does not matter, but .tga is refused. The palette file has the right
  // extension and the wrong kind of object.
  PutScene("tex/tree.nif", image);
  PutScene("tex/TREE2.NIF", image);
  PutScene("tex/tree.tga", image);
  PutScene("tex/node.nif", new NiPalette);
  NiImageConverter* c = NiImageConverter::GetImageConverter();
  NiPixelDataPtr read = c->ReadImageFile("tex/tree.nif", nullptr);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->IsEqualTo(image));
  EXPECT_NE(c->ReadImageFile("tex/TREE2.NIF", nullptr), nullptr);
  EXPECT_EQ(c->ReadImageFile("tex/tree.tga", nullptr), nullptr);
  EXPECT_EQ(c->ReadImageFile("tex/node.nif", nullptr), nullptr);
  EXPECT_EQ(c->ReadImageFile("tex/missing.nif", nullptr), nullptr);

  PF format;
  bool mipmapped = false;
  uint32_t w = 0, h = 0, faces = 0;
  ASSERT_TRUE(c->ReadImageFileInfo("tex/tree.nif", format, mipmapped, w, h, faces));
  EXPECT_EQ(format, PF::RGBA32);
  // The image was made with two levels, which is what sets this.
  EXPECT_TRUE(mipmapped);
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(h, 8u);
  EXPECT_EQ(faces, 1u);
  EXPECT_FALSE(c->ReadImageFileInfo("tex/tree.tga", format, mipmapped, w, h, faces));
}

TEST_F(ImageConverterTest, SourceTexturesReadThroughTheConverter) {
  PutScene("tex/wall.nif", Image(4, 3));
  // Preloading is switched off so that creating the texture does not fetch the pixels already, and
  // the explicit load call below is what reads them.
  NiSourceTexture::SetUsePreloading(false);
  NiSourceTexturePtr texture = NiSourceTexture::CreateFromFile("tex\\wall.nif");
  NiSourceTexture::SetUsePreloading(true);
  ASSERT_NE(texture, nullptr);
  texture->LoadPixelDataFromFile();
  ASSERT_NE(texture->GetSourcePixelData(), nullptr);
  EXPECT_EQ(texture->GetWidth(), 4u);
}

TEST_F(ImageConverterTest, ConvertsOnlyToItsOwnFormat) {
  NiImageConverter* c = NiImageConverter::GetImageConverter();
  EXPECT_TRUE(c->CanConvertPixelData(PF::RGBA32, PF::RGBA32));
  EXPECT_FALSE(c->CanConvertPixelData(PF::RGBA32, PF::BGRA32));
  NiPixelDataPtr source = Image(4, 9);
  EXPECT_EQ(c->ConvertPixelData(*source, PF::BGRA32, nullptr, false), nullptr);

  NiPixelDataPtr copy = c->ConvertPixelData(*source, PF::RGBA32, nullptr, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.Get(), source.Get());
  EXPECT_TRUE(copy->IsEqualTo(source));

  // When the destination is the source itself, it is returned as it is and no new image is made.
  EXPECT_EQ(c->ConvertPixelData(*source, PF::RGBA32, source, false).Get(), source.Get());

  NiPixelDataPtr target = Image(4, 0);
  EXPECT_EQ(c->ConvertPixelData(*source, PF::RGBA32, target, false).Get(), target.Get());
  // A 4 by 4 image with 4 bytes per pixel has 64 bytes, so index 63 shows that the copy reached
  // the very end.
  EXPECT_EQ(target->GetPixels()[63], 9);

  // A source with level sizes but no faces has no pixels to give.
  NiPixelDataPtr faceless = new NiPixelData(4, 4, PF::RGBA32, 1, 0);
  ASSERT_EQ(faceless->GetNumFaces(), 0u);
  EXPECT_EQ(c->ConvertPixelData(*faceless, PF::RGBA32, target, false).Get(), target.Get());
  // The 9 is left from the conversion before: the same destination is returned with its pixels
  // untouched.
  EXPECT_EQ(target->GetPixels()[63], 9);

  // A destination of another size gets a new copy instead.
  NiPixelDataPtr small = Image(2, 0);
  NiPixelDataPtr other = c->ConvertPixelData(*source, PF::RGBA32, small, false);
  EXPECT_NE(other.Get(), small.Get());
  EXPECT_EQ(small->GetPixels()[0], 0);
}

TEST_F(ImageConverterTest, ConversionCarriesThePalette) {
  NiImageConverter* c = NiImageConverter::GetImageConverter();
  const NiPalette::PaletteEntry e[1] = {{1, 2, 3, 4}};
  NiPixelDataPtr source = new NiPixelData(2, 2, PF::PAL8, 1);
  source->SetPalette(new NiPalette(true, 1, e));
  NiPixelDataPtr bare = new NiPixelData(2, 2, PF::PAL8, 1);
  c->ConvertPixelData(*source, PF::PAL8, bare, false);
  ASSERT_NE(bare->GetPalette(), nullptr);
  // The destination receives its own copy of the palette, so later changes to one image do not
  // reach the other.
  EXPECT_NE(bare->GetPalette(), source->GetPalette());
  EXPECT_TRUE(bare->GetPalette()->IsEqualTo(source->GetPalette()));
  NiPalette* kept = bare->GetPalette();
  c->ConvertPixelData(*source, PF::PAL8, bare, false);
  // A destination that already has an equal palette keeps that object, so pointers to it stay
  // valid over repeated conversions.
  EXPECT_EQ(bare->GetPalette(), kept);
}

TEST_F(ImageConverterTest, TheCurrentConverterCanBeReplaced) {
  NiPointer<NiImageConverter> mine = new NiImageConverter;
  NiImageConverter::SetImageConverter(mine);
  EXPECT_EQ(NiImageConverter::GetImageConverter(), mine.Get());
  NiImageConverter::SetImageConverter(mine);
  // One reference is the local handle and one is the installed converter. Installing the same
  // object twice must neither add a reference nor drop one.
  EXPECT_EQ(mine->GetRefCount(), 2u);
  NiImageConverter::ReleaseImageConverter();
  EXPECT_EQ(NiImageConverter::GetImageConverter(), nullptr);
  EXPECT_EQ(mine->GetRefCount(), 1u);
  // Installs a base converter again, since the release above left none.
  NiImageConverter::CreateDefault();
}

TEST_F(ImageConverterTest, FileNamesAreUnchangedWithoutAPlatformFolder) {
  char* name = NiImageConverter::ConvertFilenameToPlatform("Textures\\sky.nif");
  EXPECT_STREQ(name, "Textures\\sky.nif");
  // The plain text version returns newly allocated memory that the caller must free with
  // NiMemFree, even when the name is unchanged.
  NiMemFree(name);
  const NiFixedString pooled("Textures\\sky.nif");
  EXPECT_EQ(NiImageConverter::ConvertFilenameToPlatform(pooled), pooled);
  NiImageConverter::SetPlatformSpecificSubdirectory("DX9");
  name = NiImageConverter::ConvertFilenameToPlatform("Textures\\sky.nif");
  // The folder goes in directly before the file name, after the existing directories.
  EXPECT_STREQ(name, "Textures\\DX9\\sky.nif");
  NiMemFree(name);
  NiImageConverter::SetPlatformSpecificSubdirectory(nullptr);
}

TEST_F(ImageConverterTest, AllocationRoundsEachFaceToFourBytes) {
  NiPixelDataPtr p = new NiPixelData;
  ASSERT_TRUE(p->AllocateData(3, 6, 1366));
  // Each of the six faces is counted as 1368 bytes, the next multiple of 4 after 1366, so the
  // total is 8208 + 40 = 8248.
  EXPECT_EQ(p->GetAllocationSize(), 6u * 1368 + 40);
  // Rounding affects only the size of the allocation. The faces themselves lie 1366 bytes apart,
  // without padding between them.
  EXPECT_EQ(p->GetPixels(0, 1) - p->GetPixels(0, 0), 1366);
  p->FreeData();
  EXPECT_EQ(p->GetAllocationSize(), 0u);
}

// A 10.3.0.5 cube map that names its six face images.
TEST_F(ImageConverterTest, OldCubeMapReadsItsNamedFaceFiles) {
  // Each face is filled with its own number, so the last check can tell whether a file ended up on
  // the right face.
  for (uint8_t f = 0; f < 6; ++f) PutScene("sky/face" + std::to_string(f) + ".nif", Image(4, f));
  NifBytes cube;
  cube.SizedText("sky").U32(0).U32(kNifNullLink).U8(1);
  for (int f = 0; f < 6; ++f)
    cube.SizedText(f == 4 ? "sky\\missing.nif" : "sky\\face" + std::to_string(f) + ".nif");
  for (int f = 0; f < 6; ++f) cube.U32(kNifNullLink);
  cube.U32(6).U32(2).U32(3).U8(1);
  NifFileSpec spec;
  spec.version = NifVersion(10, 3, 0, 5);
  spec.headerLine = "Zuridoze File Format, Version 10.3.0.5";
  spec.classes = {"NiSourceCubeMap"};
  spec.objects = {{0, cube.Bytes()}};
  spec.top = {0};
  std::vector<uint8_t> file = BuildNifFile(spec);
  // The setting stays off for both loads and is restored only after the second one.
  NiSourceTexture::SetUsePreloading(false);
  NiObjectPtr loaded = LoadScene(file);
  ASSERT_NE(NiDynamicCast<NiSourceCubeMap>(loaded.Get()), nullptr);
  // Face 4 is missing: the cube map is left without pixels.
  EXPECT_EQ(static_cast<NiSourceCubeMap*>(loaded.Get())->GetSourcePixelData(), nullptr);

  // Once the sixth file exists, the same scene bytes load with all faces, which shows that the
  // absent file alone caused the empty result.
  PutScene("sky/missing.nif", Image(4, 4));
  loaded = LoadScene(file);
  NiSourceTexture::SetUsePreloading(true);
  auto* cubeMap = NiDynamicCast<NiSourceCubeMap>(loaded.Get());
  ASSERT_NE(cubeMap, nullptr);
  const NiPixelData* pixels = cubeMap->GetSourcePixelData();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->GetNumFaces(), 6u);
  for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(pixels->GetPixels(0, f)[5], f);
}

}  // namespace

namespace {

// Calls the reader directly on bytes in memory, without file names or the converter in between.
// The fixture's members receive the header values for the tests to check.
class NifImageReaderTest : public ImageConverterTest {
 protected:
  NiPixelDataPtr ReadBytes(const std::vector<uint8_t>& bytes, bool header = false) {
    NiMemStream stream(bytes.data(), uint32_t(bytes.size()));
    if (!header) return reader.ReadFile(stream, nullptr);
    // For a header read the returned object is only a sign of success and holds no image; the
    // actual results are in the members.
    return reader.ReadHeader(stream, w, h, format, mipmapped, faces) ? new NiPixelData : nullptr;
  }
  NiNifImageReader reader;
  PF format;
  bool mipmapped = false;
  uint32_t w = 0, h = 0, faces = 0;
};

TEST_F(NifImageReaderTest, TakesOnlyTheNifExtension) {
  for (const char* yes : {".nif", ".NIF", ".Nif"}) EXPECT_TRUE(reader.CanReadFile(yes)) << yes;
  // The match covers the whole extension with its dot, so a longer or shorter ending, one without
  // the dot, and empty text are all refused.
  for (const char* no : {".bmp", ".nifx", ".ni", "nif", ""})
    EXPECT_FALSE(reader.CanReadFile(no)) << no;
  EXPECT_FALSE(reader.CanReadFile(nullptr));
}

TEST_F(NifImageReaderTest, OnePixelDataObjectIsTheImage) {
  NiPixelDataPtr image = Image(16, 3, 3);
  ASSERT_TRUE(ReadBytes(SaveScene(image), true));
  EXPECT_TRUE(mipmapped);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 16u);
  EXPECT_EQ(faces, 1u);
  EXPECT_EQ(format, PF::RGBA32);
  NiPixelDataPtr read = ReadBytes(SaveScene(image));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->IsEqualTo(image));
}

TEST_F(NifImageReaderTest, AnythingElseIsNoImage) {
  NiPointer<NiNode> node = new NiNode;
  EXPECT_FALSE(ReadBytes(SaveScene(node)));
  EXPECT_FALSE(ReadBytes(SaveScene(node), true));
  // Two valid images in one file are refused as well, because the reader would have no rule for
  // choosing between them.
  NiStream two;
  two.InsertObject(Image(2, 1));
  two.InsertObject(Image(2, 2));
  std::vector<uint8_t> bytes = SceneFileBytes(two);
  // Without this check, a failed save would give empty bytes and the refusal below would prove
  // nothing about files with two images.
  ASSERT_FALSE(bytes.empty());
  EXPECT_FALSE(ReadBytes(bytes));
  EXPECT_FALSE(ReadBytes({1, 2, 3}));
}

}  // namespace
