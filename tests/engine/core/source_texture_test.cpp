/*
 * Follows textures from creation through saving, loading and sharing to locking. Constructing a
 * renderer makes it the one that textures use, so each test decides by order of statements whether
 * a texture is created with or without one. Two global flags control whether renderer data is made
 * at once and whether pixels are dropped afterwards. Textures that carry the same file name are
 * expected to become one object when a stream loads them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/ni_dynamic_texture.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using PF = NiPixelFormat;

class SourceTextureTest : public EngineTest {
 protected:
  // Both flags are static and outlast a test, so they return to true here; otherwise one test's
  // setting would leak into the next.
  void TearDown() override {
    NiSourceTexture::SetUsePreloading(true);
    NiSourceTexture::SetDestroyAppDataFlag(true);
    EngineTest::TearDown();
  }
  static NiPixelDataPtr Pixels(uint32_t w, uint32_t h, uint8_t fill) {
    NiPixelDataPtr p = new NiPixelData(w, h, PF::RGBA32, 0, 1);
    std::memset(p->GetPixels(), fill, p->GetTotalSizeInBytes());
    return p;
  }
};

// A renderer that can refuse textures and lock dynamic ones.
class TextureRenderer : public NiHeadlessRenderer {
 public:
  bool refuse = false;
  uint32_t flags = 0;
  uint8_t texels[64] = {};
  uint32_t GetFlags() const override { return flags; }
  // The refusal is tested first, so a refused texture never reaches the base class and gets no
  // renderer data.
  bool CreateSourceTextureRendererData(NiSourceTexture* t) override {
    return !refuse && NiHeadlessRenderer::CreateSourceTextureRendererData(t);
  }
  bool CreateDynamicTextureRendererData(NiDynamicTexture* t) override {
    return !refuse && NiHeadlessRenderer::CreateDynamicTextureRendererData(t);
  }
  void* LockDynamicTexture(NiTexture::RendererData* data, int32_t& pitch) override {
    if (!data) return nullptr;
    // 16 bytes is a row of four 4-byte texels, so the 64-byte array holds exactly the 4x4 texture
    // that the test locks.
    pitch = 16;
    return texels;
  }
};

TEST_F(SourceTextureTest, PreloadingMakesRendererDataAndReleasesStaticPixels) {
  NiPointer<TextureRenderer> renderer = new TextureRenderer;
  NiSourceTexturePtr t = NiSourceTexture::Create(Pixels(16, 8, 1));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->GetRendererData(), nullptr);
  // The texture is static and the destroy flag is on, so the pixels go once the renderer has its
  // own data. Width and height must then come from the renderer data.
  EXPECT_EQ(t->GetSourcePixelData(), nullptr);
  EXPECT_EQ(t->GetWidth(), 16u);
  EXPECT_EQ(t->GetHeight(), 8u);
  // The levels are 16x8, 8x4, 4x2, 2x1 and 1x1.
  EXPECT_EQ(t->GetRendererData()->GetNumMipmapLevels(), 5u);

  NiSourceTexture::SetDestroyAppDataFlag(false);
  t = NiSourceTexture::Create(Pixels(4, 4, 1));
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->GetSourcePixelData(), nullptr);

  renderer->refuse = true;
  // Live textures are counted around the failed calls to show that a refused texture does not stay
  // in the global list.
  const uint32_t before = NiTexture::GetListCount();
  EXPECT_EQ(NiSourceTexture::Create(Pixels(4, 4, 1)), nullptr);
  EXPECT_EQ(NiSourceTexture::CreateFromFile("a.dds"), nullptr);
  EXPECT_EQ(NiTexture::GetListCount(), before);
  // Without preloading the renderer is not asked at creation, so its refusal no longer matters and
  // the texture is made.
  NiSourceTexture::SetUsePreloading(false);
  t = NiSourceTexture::CreateFromFile("textures/a.dds", NiTexture::FormatPrefs(), true, false);
  ASSERT_NE(t, nullptr);
  // File names are stored with backslashes, whichever slash the caller used.
  EXPECT_STREQ(t->GetFilename(), "textures\\a.dds");
  EXPECT_TRUE(t->GetDirectRender());
  // With neither pixels nor renderer data there is nothing to take a size from, so it is 0.
  EXPECT_EQ(t->GetWidth(), 0u);
}

TEST_F(SourceTextureTest, WidthComesFromPixelsWithoutRendererData) {
  // No renderer data can be made, so the pixels are kept and supply the size.
  NiSourceTexturePtr t = NiSourceTexture::Create(Pixels(32, 2, 0));  // no renderer
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetRendererData(), nullptr);
  EXPECT_EQ(t->GetWidth(), 32u);
  EXPECT_EQ(t->GetHeight(), 2u);
}

TEST_F(SourceTextureTest, AnEmbeddedTextureRoundTripsByteExact) {
  NiSourceTexturePtr t = NiSourceTexture::Create(Pixels(4, 2, 9));
  t->SetName("grass");
  NiTexture::FormatPrefs prefs;
  // These values and the static flag all differ from the defaults, so a field lost on the way
  // would show up as its default after loading.
  prefs.m_ePixelLayout = 1;
  prefs.m_eMipMapped = 0;
  prefs.m_eAlphaFmt = 2;
  t->SetFormatPreferences(prefs);
  t->SetStatic(false);
  const std::vector<uint8_t> first = SaveScene(t);
  NiObjectPtr loaded = LoadScene(first);
  auto* back = NiDynamicCast<NiSourceTexture>(loaded);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(t));
  ASSERT_NE(back->GetSourcePixelData(), nullptr);
  EXPECT_EQ(back->GetFormatPreferences(), prefs);
  EXPECT_EQ(SaveScene(back), first);
}

TEST_F(SourceTextureTest, WriterMatchesHandWrittenBytes) {
  NiSourceTexturePtr t = NiSourceTexture::CreateFromFile("tex/rock.dds");
  NifFileSpec spec;
  spec.classes = {"NiSourceTexture"};
  NifBytes body;
  body.U32(kNifNullLink).U32(0).U32(kNifNullLink);  // name, no extra data, no controller
  // The 0 after the external flag is an index into the string table, not the text itself.
  body.U8(1).U32(0).U32(kNifNullLink);              // external, file name, no data
  // A texture created with no preferences saves 6, 2 and 3, and is static.
  body.U32(6).U32(2).U32(3).U8(1).U8(0).U8(0);      // layout, mipmaps, alpha, flags
  spec.objects = {{0, body.Bytes()}};
  spec.strings = {"tex\\rock.dds"};
  spec.top = {0};
  EXPECT_EQ(SaveScene(t), BuildNifFile(spec));
}

TEST_F(SourceTextureTest, OlderFilesHaveNeitherHintNorPersistentFlag) {
  NifFileSpec spec;
  spec.version = NifVersion(10, 1, 0, 0);
  spec.headerLine = "Zuridoze File Format, Version 10.1.0.0";
  spec.classes = {"NiSourceTexture"};
  NifBytes body;
  body.U32(0);  // group
  // This version stores text in place with its length, where the newer layout stores an index into
  // a string table.
  body.SizedText("old").U32(0).U32(kNifNullLink);
  body.U8(1).SizedText("old.dds").U32(kNifNullLink);
  // Only the static flag follows the preferences. The direct-render and persistent flags are
  // absent from the record and must read as false.
  body.U32(5).U32(1).U32(0).U8(0);
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  NiSourceTexture::SetUsePreloading(false);
  NiObjectPtr tHeld = LoadScene(BuildNifFile(spec));
  auto* t = NiDynamicCast<NiSourceTexture>(tHeld);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->GetFilename(), "old.dds");
  EXPECT_FALSE(t->GetDirectRender());
  EXPECT_FALSE(t->GetPersistent());
  EXPECT_FALSE(t->GetStatic());
  EXPECT_EQ(t->GetFormatPreferences().m_ePixelLayout, 5u);
  EXPECT_EQ(t->GetFormatPreferences().m_eMipMapped, 1u);
  EXPECT_EQ(t->GetFormatPreferences().m_eAlphaFmt, 0u);
}

TEST_F(SourceTextureTest, ASecondTextureOfTheSameNameIsTheFirst) {
  NiSourceTexture::SetDestroyAppDataFlag(false);
  NiSourceTexturePtr a = NiSourceTexture::Create(Pixels(2, 2, 1));
  NiSourceTexturePtr b = NiSourceTexture::Create(Pixels(2, 2, 2));
  // The names are set after creation and the pixels differ, so the name alone makes the loader
  // treat both as one texture.
  a->SetFilename("same.dds");
  b->SetFilename("same.dds");
  NiStream out;
  out.InsertObject(a);
  out.InsertObject(b);
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(out.SaveToBuffer(buffer, size));
  std::vector<uint8_t> bytes(buffer, buffer + size);
  // The caller owns the saved buffer and frees it with the engine's allocator, after copying the
  // bytes out.
  NiMemFree(buffer);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), size));
  // Both entries stay in the list; they just point to the same object.
  ASSERT_EQ(in.GetObjectCount(), 2u);
  EXPECT_EQ(in.GetObjectAt(0), in.GetObjectAt(1));
}

TEST_F(SourceTextureTest, ExternalTexturesAreFoundOnDiskAndSharedThroughThePalette) {
  // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/zgame_tex_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  plat::SetDataRoot(tmpl);
  std::filesystem::create_directories(std::string(tmpl) + "/tex");
  // The content is no real image. That is enough because preloading is off and the test needs only
  // a file that exists.
  std::ofstream(std::string(tmpl) + "/tex/grass.dds") << "image";
  NiSourceTexture::SetUsePreloading(false);
  NiSourceTexturePtr a = NiSourceTexture::CreateFromFile("tex/grass.dds");
  NiSourceTexturePtr b = NiSourceTexture::CreateFromFile("tex/grass.dds");
  NiSourceTexturePtr missing = NiSourceTexture::CreateFromFile("tex/none.dds");
  NiStream out;
  out.InsertObject(a);
  out.InsertObject(b);
  out.InsertObject(missing);
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(out.SaveToBuffer(buffer, size));
  std::vector<uint8_t> bytes(buffer, buffer + size);
  NiMemFree(buffer);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), size));
  EXPECT_EQ(in.GetObjectAt(0), in.GetObjectAt(1));
  // The file that is not on disk still loads as a texture object of its own.
  EXPECT_NE(in.GetObjectAt(2), in.GetObjectAt(0));
  EXPECT_NE(in.GetTexture("tex\\grass.dds", nullptr), nullptr);
  plat::SetDataRoot("");
  std::filesystem::remove_all(tmpl);
}

TEST_F(SourceTextureTest, DynamicTextureSizesAndLocks) {
  EXPECT_EQ(NiDynamicTexture::Create(64, 64), nullptr);  // no renderer
  NiPointer<TextureRenderer> renderer = new TextureRenderer;
  struct Case {
    uint32_t flags, w, h;
    bool made;
  };
  // With no flags set, each side must be a power of two and not zero: 100 and 0 fail, 64x32
  // passes. Either flag bit alone lets 256x100 through.
  const Case cases[] = {{0, 256, 100, false},
                        {0x4, 256, 100, true},
                        {0x8, 256, 100, true},
                        {0, 0, 64, false},
                        {0, 64, 32, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + ": " + std::to_string(c.w) + "x" + std::to_string(c.h));
    renderer->flags = c.flags;
    NiDynamicTexturePtr t = NiDynamicTexture::Create(c.w, c.h, NiTexture::FormatPrefs(), 7);
    EXPECT_EQ(t != nullptr, c.made);
    if (t) {
      EXPECT_EQ(t->GetWidth(), c.w);
      EXPECT_EQ(t->GetCreationFlag(), 7u);
    }
  }
  // The last case left the flags at 0, which 4x4 satisfies.
  NiDynamicTexturePtr t = NiDynamicTexture::Create(4, 4);
  ASSERT_NE(t, nullptr);
  int32_t pitch = -1;
  EXPECT_EQ(t->Lock(pitch), renderer->texels);
  EXPECT_EQ(pitch, 16);
  t->Unlock();
  renderer->refuse = true;
  EXPECT_EQ(NiDynamicTexture::Create(4, 4), nullptr);
  // Releases the test renderer so that the plain one, which offers no lock, takes its place.
  renderer = nullptr;
  NiPointer<NiHeadlessRenderer> plain = new NiHeadlessRenderer;
  pitch = -1;
  EXPECT_EQ(t->Lock(pitch), nullptr);
  // A failed lock sets the pitch to 0 and does not leave the caller's value in place.
  EXPECT_EQ(pitch, 0);
}

}  // namespace
