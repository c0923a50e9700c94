/*
 * Checks textures, 2D buffers, depth buffers and render target groups without a graphics device.
 * Most tests build a StrictRenderer, set its public fields to allow or refuse something, call a
 * Create or attach method, and then look at the result and at what the renderer recorded. The copy
 * test reads the headless renderer's call log instead. Two pieces of state are shared by the whole
 * process: the linked list of live textures and the cached placeholder images with their pixel
 * format. Tests that touch these compare against a count taken earlier or reset the format when
 * done.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_texture.h"
#include "tests/support/engine_scope.h"

namespace {

using PF = NiPixelFormat;

class TextureTest : public EngineTest {};

// A renderer that allows only power-of-two sides and some buffers per group.
class StrictRenderer : public NiHeadlessRenderer {
 public:
  // GetFlags hands this straight out; the size test sets 0x4 or 0x8 here to lift the power-of-two
  // rule.
  uint32_t flags = 0;
  uint32_t maxBuffers = 4;
  // When false, both the rendered texture hook and the depth format lookup fail, so one switch
  // covers the failure path of textures and of depth buffers.
  bool makeData = true;
  uint32_t GetFlags() const override { return flags; }
  uint32_t GetMaxBuffersPerRenderTargetGroup() const override { return maxBuffers; }
  bool CreateRenderedTextureRendererData(NiRenderedTexture* texture, uint32_t) override {
    return makeData && texture;
  }
  // One depth/stencil format; its surfaces only name it.
  NiPixelFormat depthFormat{
      PF::FORMAT_DEPTH_STENCIL, 32, 0, true, -1, false, {PF::COMP_DEPTH, 0, 24},
      {PF::COMP_STENCIL, 0, 8}};
  // Starts at 0, a value no test passes as a sample argument, so a remaining 0 means that
  // CreateDepthStencilRendererData was not reached.
  uint16_t lastSamples = 0;
  const NiPixelFormat* FindClosestDepthStencilFormat(const NiPixelFormat*, uint32_t,
                                                     uint32_t) override {
    return makeData ? &depthFormat : nullptr;
  }
  bool CreateDepthStencilRendererData(Ni2DBuffer* buffer, const NiPixelFormat* format,
                                      uint16_t samples) override {
    lastSamples = samples;
    // The data keeps the format pointer it was given, which lets a test compare the reported
    // format with depthFormat by address.
    buffer->SetRendererData(new Ni2DBufferData(format));
    return true;
  }
};

TEST_F(TextureTest, ChannelMasksAndShifts) {
  // The fourth argument is false here, which puts the first listed component in the highest bits:
  // red comes first and gets 0xFF << 24.
  const NiPixelFormat bigEndian(PF::FORMAT_RGBA, 32, 0, false, -1, false, {PF::COMP_RED, 0, 8},
                                {PF::COMP_GREEN, 0, 8}, {PF::COMP_BLUE, 0, 8},
                                {PF::COMP_ALPHA, 0, 8});
  const NiPixelFormat bigEndian16(PF::FORMAT_RGB, 16, 0, false, -1, false, {PF::COMP_BLUE, 0, 5},
                                  {PF::COMP_GREEN, 0, 6}, {PF::COMP_RED, 0, 5});
  struct Case {
    const char* what;
    NiPixelFormat format;
    uint32_t component, mask, shift;
  };
  // A mask is the component's bits moved up by its shift. Green of 5-6-5 has six bits above five
  // others, so 0x3F << 5 = 0x07E0; red has five bits above eleven, so 0x1F << 11 = 0xF800. A
  // component the format lacks gives 0 for both.
  const Case cases[] = {
      {"red of 8-8-8-8", PF::RGBA32, PF::COMP_RED, 0x000000FF, 0},
      {"alpha of 8-8-8-8", PF::RGBA32, PF::COMP_ALPHA, 0xFF000000, 24},
      {"green of 5-6-5", PF::BGR565, PF::COMP_GREEN, 0x07E0, 5},
      {"red of 5-6-5", PF::BGR565, PF::COMP_RED, 0xF800, 11},
      {"alpha of 5-6-5 is absent", PF::BGR565, PF::COMP_ALPHA, 0, 0},
      {"red of big-endian 8-8-8-8", bigEndian, PF::COMP_RED, 0xFF000000, 24},
      {"alpha of big-endian 8-8-8-8", bigEndian, PF::COMP_ALPHA, 0x000000FF, 0},
      {"blue of big-endian 5-6-5", bigEndian16, PF::COMP_BLUE, 0x1F00, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.format.GetChannelMask(c.component), c.mask);
    EXPECT_EQ(c.format.GetChannelShift(c.component), c.shift);
  }
}

TEST_F(TextureTest, TexturesJoinAndLeaveTheList) {
  NiPointer<StrictRenderer> renderer = new StrictRenderer;
  const uint32_t before = NiTexture::GetListCount();
  NiRenderedTexturePtr a = NiRenderedTexture::Create(16, 16, renderer);
  NiRenderedTexturePtr b = NiRenderedTexture::Create(32, 8, renderer);
  NiRenderedTexturePtr c = NiRenderedTexture::Create(4, 4, renderer);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(NiTexture::GetListCount(), before + 3);
  // This drops the only reference to the middle texture, so its destructor has to join the
  // neighbours on either side. The walk below then meets a and c in creation order, and a "?"
  // would betray a stranger in the list.
  b = nullptr;
  std::string order;
  for (NiTexture* t = NiTexture::GetListHead(); t; t = t->GetListNext())
    order += t == a.Get() ? "a" : t == c.Get() ? "c" : "?";
  EXPECT_EQ(order, "ac");
  a = nullptr;
  c = nullptr;
  EXPECT_EQ(NiTexture::GetListCount(), before);
  // A null head also requires that the list was empty when the test began, so no texture from an
  // earlier test may still be alive here.
  EXPECT_EQ(NiTexture::GetListHead(), nullptr);
}

TEST_F(TextureTest, RenderedTextureSizesNeedPowersOfTwoUnlessTheRendererAllowsAny) {
  NiPointer<StrictRenderer> renderer = new StrictRenderer;
  struct Case {
    uint32_t flags, w, h;
    bool made;
  };
  // With no flags both sides must be powers of two, and a zero side is refused as well. Either bit
  // admits 300 x 200, and with 0x8 even a width of 0 goes through.
  const Case cases[] = {{0, 300, 200, false}, {0x4, 300, 200, true}, {0x8, 300, 200, true},
                        {0, 256, 128, true},  {0, 0, 64, false},     {0x8, 0, 64, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + ": " + std::to_string(c.w) + "x" + std::to_string(c.h));
    renderer->flags = c.flags;
    NiRenderedTexturePtr t = NiRenderedTexture::Create(c.w, c.h, renderer);
    EXPECT_EQ(t != nullptr, c.made);
    if (t) {
      EXPECT_EQ(t->GetWidth(), c.w);
      EXPECT_EQ(t->GetHeight(), c.h);
    }
  }
  EXPECT_EQ(NiRenderedTexture::Create(16, 16, nullptr), nullptr);
  renderer->makeData = false;
  // The count is taken before the refused creation: a texture whose renderer data could not be
  // made must not stay behind in the global list.
  const uint32_t before = NiTexture::GetListCount();
  EXPECT_EQ(NiRenderedTexture::Create(16, 16, renderer), nullptr);
  EXPECT_EQ(NiTexture::GetListCount(), before);
}

TEST_F(TextureTest, GroupCreationLimits) {
  NiPointer<StrictRenderer> renderer = new StrictRenderer;
  // The renderer's limit is set well above eight, so the refusal of nine buffers can only come
  // from the group's own limit.
  renderer->maxBuffers = 16;
  EXPECT_EQ(NiRenderTargetGroup::Create(9, renderer), nullptr);
  NiRenderTargetGroupPtr eight = NiRenderTargetGroup::Create(8, renderer);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->GetBufferCount(), 8u);
  // Now the renderer's limit is the tighter one: three buffers are under eight but over two.
  renderer->maxBuffers = 2;
  EXPECT_EQ(NiRenderTargetGroup::Create(3, renderer), nullptr);
  EXPECT_EQ(NiRenderTargetGroup::Create(2, nullptr), nullptr);

  Ni2DBufferPtr colour = new Ni2DBuffer(64, 32);
  NiDepthStencilBufferPtr fits = new NiDepthStencilBuffer(64, 32);
  // Half as wide as the colour buffer. A depth buffer passed in must fit, or no group is made at
  // all.
  NiDepthStencilBufferPtr misfit = new NiDepthStencilBuffer(32, 32);
  EXPECT_EQ(NiRenderTargetGroup::Create(colour, renderer, misfit.Get()), nullptr);
  NiRenderTargetGroupPtr one = NiRenderTargetGroup::Create(colour, renderer, fits.Get());
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetWidth(0), 64u);
  EXPECT_EQ(one->GetDepthStencilHeight(), 32u);
  // Index 1 is past the single buffer; the size getter answers 0 there instead of failing.
  EXPECT_EQ(one->GetWidth(1), 0u);
  // The same colour and depth buffers that worked above are refused once the renderer allows no
  // buffers.
  renderer->maxBuffers = 0;
  EXPECT_EQ(NiRenderTargetGroup::Create(colour, renderer, fits.Get()), nullptr);
}

TEST_F(TextureTest, GroupDepthChoices) {
  NiPointer<StrictRenderer> renderer = new StrictRenderer;  // default surfaces 640 x 480
  Ni2DBufferPtr screen = new Ni2DBuffer(640, 480);
  Ni2DBufferPtr small = new Ni2DBuffer(64, 64);
  // The first flag lets the group use the renderer's default depth buffer, the second lets it
  // create one. At 640 x 480 the default fits, so it is shared.
  NiRenderTargetGroupPtr g = NiRenderTargetGroup::Create(screen, renderer, true, false);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetDepthStencilBuffer(), renderer->GetDefaultDepthStencilBuffer());
  // At 64 x 64 the default does not fit, so the second flag leads to a new buffer of the group's
  // own size.
  g = NiRenderTargetGroup::Create(small, renderer, true, true);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->GetDepthStencilBuffer(), nullptr);
  EXPECT_NE(g->GetDepthStencilBuffer(), renderer->GetDefaultDepthStencilBuffer());
  EXPECT_EQ(g->GetDepthStencilWidth(), 64u);
  // The new depth buffer has a surface in the renderer's format, one sample.
  ASSERT_NE(g->GetDepthStencilBufferRendererData(), nullptr);
  EXPECT_EQ(g->GetDepthStencilPixelFormat(), &renderer->depthFormat);
  EXPECT_EQ(renderer->lastSamples, 256u);
  // The default does not fit and creating is not allowed. The group is still made, only without
  // depth, so callers have to check for a null depth buffer.
  g = NiRenderTargetGroup::Create(small, renderer, true, false);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetDepthStencilBuffer(), nullptr);
  // Without a depth format for it the group has no depth buffer rather than a bare one.
  renderer->makeData = false;
  g = NiRenderTargetGroup::Create(small, renderer, false, true);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetDepthStencilBuffer(), nullptr);
}

TEST_F(TextureTest, DepthStencilBufferCreation) {
  NiPointer<StrictRenderer> renderer = new StrictRenderer;
  // A colour format is refused before the renderer is asked.
  EXPECT_EQ(NiDepthStencilBuffer::Create(8, 8, renderer, &PF::RGBA32, 256), nullptr);
  EXPECT_EQ(renderer->lastSamples, 0u);
  NiDepthStencilBufferPtr depth =
      NiDepthStencilBuffer::Create(8, 4, renderer, &renderer->depthFormat, 0x0402);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->GetHeight(), 4u);
  // The sample argument reaches the renderer unchanged.
  EXPECT_EQ(renderer->lastSamples, 0x0402u);
  EXPECT_EQ(NiDepthStencilBuffer::CreateCompatible(nullptr, renderer), nullptr);
}

// Counts its live instances in an int owned by the test, which makes the moment of destruction
// visible. The int is held by reference and must outlive each instance.
struct CountedData : NiRenderTargetGroupData {
  explicit CountedData(int& live) : live(live) { ++live; }
  ~CountedData() override { --live; }
  int& live;
};

TEST_F(TextureTest, AttachingDropsTheGroupsRendererDataUnlessThePlaceIsOutOfRange) {
  NiPointer<StrictRenderer> renderer = new StrictRenderer;
  Ni2DBufferPtr colour = new Ni2DBuffer(8, 8);
  NiRenderTargetGroupPtr g = NiRenderTargetGroup::Create(colour, renderer, nullptr);
  ASSERT_NE(g, nullptr);
  int live = 0;
  g->SetRendererData(new CountedData(live));
  // Places run from 0 to 7, so 8 is the first one out of range. The refused call must leave the
  // renderer data in place.
  EXPECT_FALSE(g->AttachBuffer(colour, 8));
  EXPECT_NE(g->GetRendererData(), nullptr);
  EXPECT_EQ(g->GetBuffer(8), nullptr);
  // A successful attach makes the old renderer data out of date, so the group lets go of it; live
  // falling to 0 shows that it was destroyed and not just unhooked.
  EXPECT_TRUE(g->AttachBuffer(new Ni2DBuffer(4, 4), 0));
  EXPECT_EQ(g->GetRendererData(), nullptr);
  EXPECT_EQ(live, 0);
  g->SetRendererData(new CountedData(live));
  // Taking the depth buffer away with null counts as a change too and drops the data in the same
  // way.
  EXPECT_TRUE(g->AttachDepthStencilBuffer(nullptr));
  EXPECT_EQ(live, 0);
  g->SetRendererData(new CountedData(live));
  // The group was declared before live and would otherwise be destroyed after it. Clearing it here
  // runs the data's destructor while the counter still exists, and shows that a dying group frees
  // its data.
  g = nullptr;
  EXPECT_EQ(live, 0);
}

TEST_F(TextureTest, GroupFormatsComeFromTheBuffersRendererData) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiRenderTargetGroup* g = renderer->GetDefaultRenderTargetGroup();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetPixelFormat(0), &PF::RGBA32);
  EXPECT_EQ(g->GetPixelFormat(1), nullptr);
  // The next check shows that the depth buffer does have renderer data, so this null is the format
  // stored in that data. A null format therefore does not mean a missing depth buffer.
  EXPECT_EQ(g->GetDepthStencilPixelFormat(), nullptr);
  EXPECT_NE(g->GetDepthStencilBufferRendererData(), nullptr);
}

TEST_F(TextureTest, BufferCopiesNeedRendererDataOnBothSides) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  Ni2DBuffer* back = renderer->GetDefaultBackBuffer();
  Ni2DBufferPtr bare = new Ni2DBuffer(16, 16);
  Ni2DBufferPtr made = new Ni2DBuffer(16, 16);
  made->SetRendererData(new Ni2DBufferData(&PF::RGBA32));
  // Empties the log, so the entries checked below can be addressed from index 0.
  renderer->ClearCalls();
  // A bare buffer is refused as destination and as source, and the empty log shows that the
  // refusal comes before the renderer is called.
  EXPECT_FALSE(bare->FastCopy(back, nullptr, 0, 0));
  EXPECT_FALSE(back->FastCopy(bare, nullptr, 0, 0));
  EXPECT_FALSE(back->Copy(bare, nullptr, nullptr, 1));
  EXPECT_TRUE(renderer->GetCalls().empty());
  EXPECT_TRUE(back->FastCopy(made, nullptr, 1, 2));
  EXPECT_TRUE(made->Copy(back, nullptr, nullptr, 3));
  ASSERT_EQ(renderer->GetCalls().size(), 2u);
  EXPECT_EQ(renderer->GetCalls()[0].kind, NiHeadlessRenderer::CALL_FAST_COPY);
  EXPECT_EQ(renderer->GetCalls()[1].kind, NiHeadlessRenderer::CALL_COPY);
  // The entry's value is the last argument of Copy, and its object is the buffer that Copy was
  // called on.
  EXPECT_EQ(renderer->GetCalls()[1].value, 3u);
  EXPECT_EQ(renderer->GetCalls()[1].object, made.Get());
}

TEST_F(TextureTest, PlaceholderImages) {
  // An id without the PLACEHOLDER_KIND bits gives null, and so does kind 10, one past the highest
  // kind used below.
  EXPECT_EQ(NiTexture::GetPlaceholderPixelData(nullptr, 1), nullptr);
  EXPECT_EQ(NiTexture::GetPlaceholderPixelData(nullptr, NiTexture::PLACEHOLDER_KIND | 10), nullptr);
  struct Case {
    // The a and b fields are the two colours of a checkerboard; a plain image has them equal. Kind
    // 0 expects 0xFFFF00FF: red FF, green 00, blue FF, alpha FF, which is magenta.
    uint32_t kind, faces, a, b;
  };
  // Little-endian 8-8-8-8 words: red in the lowest byte.
  const Case cases[] = {{0, 1, 0xFFFF00FF, 0xFFFF00FF}, {1, 1, 0xFFFF0000, 0xFF00FFFF},
                        {2, 6, 0xFF00FF00, 0xFF0000FF}, {4, 1, 0xFF0000FF, 0xFF00FFFF},
                        {6, 1, 0xFFFFFF00, 0xFFFFFF00}, {9, 6, 0xFF00FF00, 0xFFFFFF00}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    NiPixelData* p =
        NiTexture::GetPlaceholderPixelData(nullptr, NiTexture::PLACEHOLDER_KIND | c.kind);
    ASSERT_NE(p, nullptr);
    // Asking again returns the same object, so the images are cached and not rebuilt for each
    // call.
    EXPECT_EQ(p, NiTexture::GetPlaceholderPixelData(nullptr, NiTexture::PLACEHOLDER_KIND | c.kind));
    EXPECT_EQ(p->GetNumFaces(), c.faces);
    EXPECT_EQ(p->GetWidth(), 32u);
    EXPECT_EQ(p->GetNumMipmapLevels(), 1u);
    // Puts the word together byte by byte, so the result does not depend on the byte order of the
    // machine. Rows are 32 pixels of 4 bytes: pixel (3, 5) starts at (5 * 32 + 3) * 4 = 652.
    auto word = [&](uint32_t face, uint32_t x, uint32_t y) {
      const uint8_t* px = p->GetPixels(0, face) + (y * 32 + x) * 4;
      return uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24;
    };
    const uint32_t last = c.faces - 1;
    // One sample from each 16 x 16 quarter: the two on the diagonal, (3, 5) and (20, 17), share a,
    // the other two share b. Three samples use the last face and one the first, so six-face images
    // are checked at both ends.
    EXPECT_EQ(word(last, 3, 5), c.a);
    EXPECT_EQ(word(last, 20, 17), c.a);
    EXPECT_EQ(word(last, 20, 5), c.b);
    EXPECT_EQ(word(0, 3, 31), c.b);
  }
}

TEST_F(TextureTest, APlaceholderFormatChangeRemakesTheImages) {
  // The smart pointer keeps the old image alive across the format change, so its address cannot be
  // reused before the pointers are compared.
  NiPixelDataPtr before = NiTexture::GetPlaceholderPixelData(nullptr, NiTexture::PLACEHOLDER_KIND);
  NiTexture::SetPlaceholderPixelFormat(PF::BGR565);
  NiPixelData* after = NiTexture::GetPlaceholderPixelData(nullptr, NiTexture::PLACEHOLDER_KIND | 1);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before.Get());
  EXPECT_EQ(after->GetSizeInBytes(0), 32u * 32u * 2u);
  // Blue (0, 0, 1, 1) in 5-6-5: 255 into the five blue bits at the bottom.
  EXPECT_EQ(after->GetPixels()[0], 0x1F);
  EXPECT_EQ(after->GetPixels()[1], 0x00);
  // The format is static, so later tests would get 5-6-5 images without this reset.
  NiTexture::ResetPlaceholderPixelFormat();
  EXPECT_FALSE(NiTexture::GetPlaceholderPixelFormat().Differs(PF::RGBA32));
}

}  // namespace
