/*
 * Drives a recording graphics device through its public calls and checks three things: the results
 * it returns, the text, counts and hashes it records, and the pixels it reads back. The first
 * tests draw prepared scenes on fresh devices and compare frame records, while the later ones
 * issue single calls and look at the record or the upload counter straight afterwards. Calls
 * gather in the current frame until a successful Present moves them to the last frame, so each
 * test reads whichever of the two its calls have reached. Armed faults and the switch for call
 * text belong to the process rather than to one device, so tests that touch them must put them
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/gpu_keeper.h"
#include "tests/support/case_names.h"
#include "tests/support/gpu_scenes.h"

namespace gpu = plat::gpu;
using gpu::Result;
using gpu_scenes::Scene;

namespace {

// Goes through the fallback path, so the device may end up with any vertex processing mode the
// profile allows. The check is an EXPECT because gtest's ASSERT macros return void and cannot be
// used in a function that returns a value.
std::unique_ptr<gpu::Device> MakeDevice(gpu::Profile profile = gpu::Profile::kShaderModel3) {
  auto system = gpu::CreateRecordingSystem(profile);
  std::unique_ptr<gpu::Device> device;
  EXPECT_EQ(gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &device, nullptr),
            Result::kOk);
  return device;
}

// Disarms on destruction, so a fault armed by one test cannot reach the next even when an ASSERT
// leaves the test early. Declare it before the device: locals are destroyed in reverse order, so
// the device goes first and the faults are cleared last.
struct Faults {
  ~Faults() { plat::DisarmAllFaults(); }
};

}  // namespace

// Carries nothing but the scene parameter. Each test builds its own devices, so no state passes
// from one scene to the next.
class RecordedScene : public ::testing::TestWithParam<Scene> {};

// Two devices drawing the same scene write the same bytes, and the scene's
// calls are all in the presented frame.
TEST_P(RecordedScene, DumpRepeatsByteForByte) {
  auto a = MakeDevice();
  auto b = MakeDevice();
  gpu_scenes::Draw(*a, GetParam());
  gpu_scenes::Draw(*b, GetParam());
  const std::string frame = gpu::record::LastFrame(*a);
  EXPECT_EQ(frame, gpu::record::LastFrame(*b));
  EXPECT_EQ(frame.find("0x"), std::string::npos) << "no addresses in a dump";
  // "Present\n" is 8 characters long, so its last occurrence starts at size - 8 exactly when the
  // frame ends with it.
  EXPECT_EQ(frame.rfind("Present\n"), frame.size() - 8);
  // Nothing was recorded after the Present, so comparing the last frames above compared the
  // scene's whole list of calls.
  EXPECT_TRUE(gpu::record::CurrentFrame(*a).empty());
  EXPECT_EQ(a->LiveResources(), 0u) << "the scene releases what it made";
}

// A device made with its call text off writes no text, yet counts and
// hashes every call as one that writes it, and still fills its targets.
TEST_P(RecordedScene, WithoutTextCountsAndHashesTheSame) {
  // The order of these four lines matters. The switch is read when a device is made, so the first
  // device keeps text, the second does not, and the switch is back on before either draws. Drawing
  // with it on also shows that the quiet device stays as it was made.
  auto texted = MakeDevice();
  gpu::SetCallTextKept(false);
  auto quiet = MakeDevice();
  gpu::SetCallTextKept(true);
  const gpu::Image a = gpu_scenes::Draw(*texted, GetParam());
  const gpu::Image b = gpu_scenes::Draw(*quiet, GetParam());
  EXPECT_TRUE(gpu::record::LastFrame(*quiet).empty());
  EXPECT_FALSE(gpu::record::LastFrame(*texted).empty());
  EXPECT_EQ(gpu::record::TotalCalls(*quiet), gpu::record::TotalCalls(*texted));
  // The names are looked up on both devices, so a scene that does not make one of these calls
  // compares zero with zero. The total above and the hash below cover calls that are not named
  // here.
  for (const char* call : {"Clear", "DrawPrimitive", "DrawIndexedPrimitive", "SetConstants",
                           "SetTransform", "UnlockBuffer", "Present"})
    EXPECT_EQ(gpu::record::CallCount(*quiet, call), gpu::record::CallCount(*texted, call)) << call;
  EXPECT_EQ(gpu::record::CallsHash(*quiet), gpu::record::CallsHash(*texted));
  EXPECT_EQ(a.rgba, b.rgba);
}

// The recording back end fills cleared targets, so the clear colour reads back.
TEST_P(RecordedScene, ClearColourReadsBack) {
  auto d = MakeDevice();
  const gpu::Image image = gpu_scenes::Draw(*d, GetParam());
  ASSERT_EQ(image.width, gpu_scenes::kSize);
  ASSERT_EQ(image.rgba.size(), size_t(gpu_scenes::kSize) * gpu_scenes::kSize * 4);
  // The last pixel: a copied rectangle covers the first.
  const uint8_t* last = &image.rgba[image.rgba.size() - 4];
  // Read-back bytes run red, green, blue, alpha, while a clear colour packs alpha in its top byte.
  // A clear to 0xff4080c0 therefore reads back as 40 80 c0 ff.
  EXPECT_EQ(last[0], 0x40);
  EXPECT_EQ(last[1], 0x80);
  EXPECT_EQ(last[2], 0xC0);
  EXPECT_EQ(last[3], 0xFF);
}

// A scene added to this list runs through each of the three tests above. The last argument turns
// the scene into the test's name suffix, and gtest needs those suffixes to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scenes, RecordedScene,
    ::testing::Values(Scene::kClear, Scene::kTriangle, Scene::kTexturedQuad,
                      Scene::kSparseConstants, Scene::kFixedFunction, Scene::kFog,
                      Scene::kProgramAlphaTest, Scene::kLit, Scene::kSpot, Scene::kSpecular,
                      Scene::kStages, Scene::kVertexProgramFixedPixel,
                      Scene::kFixedVertexPixelProgram, Scene::kRegisterConstants,
                      Scene::kTextureTransform, Scene::kTexGen, Scene::kVertexBlend,
                      Scene::kIndexedBlend, Scene::kMaterialSource, Scene::kStencil,
                      Scene::kScissor, Scene::kDepthBias, Scene::kPointSprite, Scene::kColourMask,
                      Scene::kMirror, Scene::kProgramFog, Scene::kCubeMap, Scene::kStretchRect,
                      Scene::kDynamicTexture, Scene::kBump, Scene::kProgramVertexFog,
                      Scene::kSphereMap, Scene::kPointScale, Scene::kCylinderWrap,
                      Scene::kProgramWrap, Scene::kLineWrap),
    [](const auto& info) { return std::string(SceneName(info.param)); });

// The first frame's record, whole (the device's creation opens it): the pinned bytes a run must
// repeat.
TEST(RecordingDevice, ClearFrameIsPinned) {
  // The text is compared whole, so a change to the wording, order or number format of these lines
  // shows up here. The read-back comes before Present because the scene takes its image while the
  // frame is still open.
  auto d = MakeDevice();
  gpu_scenes::Draw(*d, Scene::kClear);
  EXPECT_EQ(gpu::record::LastFrame(*d),
            "CreateDevice 1 0 64x64\n"
            "BeginScene\n"
            "SetViewport 0 0 64 64\n"
            "Clear 3 ff4080c0 1 0\n"
            "EndScene\n"
            "ReadBack 1\n"
            "Present\n");
  EXPECT_EQ(gpu::record::CallCount(*d, "Clear"), 1u);
  EXPECT_EQ(gpu::record::CallCount(*d, "CreateDevice"), 1u);
  // One call for each of the seven lines above: the creation of the device counts as a call too.
  EXPECT_EQ(gpu::record::TotalCalls(*d), 7u);
}

// A whole clear to the colour the target already holds still covers whatever
// was written into it since (here a rectangle clear and a copy).
TEST(RecordingDevice, RepeatedWholeClearCoversLaterWrites) {
  // The sequence tells a real clear from one skipped because its colour matches the last whole
  // clear. The rectangle written in between makes the difference visible.
  auto d = MakeDevice();
  const uint32_t kA = 0xff102030u, kB = 0xff405060u;
  // Reads the whole back buffer again on each use, so the value is what the target holds at that
  // moment.
  auto pixel = [&](int x, int y) {
    gpu::Image image;
    EXPECT_EQ(d->ReadBack(d->BackBuffer(), &image), Result::kOk);
    // Rows are packed without padding, four bytes a pixel. On the 64-wide target, pixel (3, 3)
    // starts at (3 * 64 + 3) * 4 = 780. The bytes are then put back into the alpha-first order of
    // the clear colours, so both can be compared as one number.
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + size_t(x)) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  ASSERT_EQ(d->Clear(gpu::clear::kTarget, kA, 1, 0), Result::kOk);
  // Right and bottom are exclusive, so this covers x and y from 2 to 5, and (3, 3) lies inside.
  ASSERT_EQ(d->ClearRect({2, 2, 6, 6}, gpu::clear::kTarget, kB, 1, 0), Result::kOk);
  EXPECT_EQ(pixel(3, 3), kB);
  // The same colour as the previous whole clear. If the device took the target as still holding kA
  // and did nothing, the next check would read kB.
  ASSERT_EQ(d->Clear(gpu::clear::kTarget, kA, 1, 0), Result::kOk);
  EXPECT_EQ(pixel(3, 3), kA);
  // This time nothing was written since the last clear, so the repeat must leave the colour as it
  // is.
  ASSERT_EQ(d->Clear(gpu::clear::kTarget, kA, 1, 0), Result::kOk);
  EXPECT_EQ(pixel(0, 0), kA);
  // A new colour after two equal clears must take effect, and the last pixel shows that it reaches
  // the far corner.
  ASSERT_EQ(d->Clear(gpu::clear::kTarget, kB, 1, 0), Result::kOk);
  EXPECT_EQ(pixel(63, 63), kB);
}

// Targets that were only ever cleared read back, and copy, exactly as
// targets whose bytes were written; a target never touched reads back zero.
TEST(RecordingDevice, ClearedOnlyTargetsReadBackAsWrittenOnes) {
  const uint32_t kA = 0x80102030u, kB = 0x11405060u;
  // The two formats differ in their fourth byte: one stores alpha, while the other has none and
  // reads back as 255.
  for (const gpu::Format format : {gpu::fmt::kA8R8G8B8, gpu::fmt::kX8R8G8B8}) {
    SCOPED_TRACE(format);
    auto d = MakeDevice();
    gpu::Handle cleared = 0, written = 0, copy = 0, fresh = 0;
    for (gpu::Handle* h : {&cleared, &written, &copy, &fresh})
      ASSERT_EQ(d->CreateRenderTarget(8, 8, format, 0, h), Result::kOk);
    // This target gets whole clears and nothing else. The second must replace the first, so kA
    // must not appear in what is read back.
    ASSERT_EQ(d->SetRenderTarget(0, cleared), Result::kOk);
    ASSERT_EQ(d->Clear(gpu::clear::kTarget, kA, 1, 0), Result::kOk);
    ASSERT_EQ(d->Clear(gpu::clear::kTarget, kB, 1, 0), Result::kOk);
    ASSERT_EQ(d->SetRenderTarget(0, written), Result::kOk);
    // The rectangle spans the full 8 by 8, so it goes through the rectangle write rather than the
    // whole clear. The clear to kB that follows must then win over those bytes.
    ASSERT_EQ(d->ClearRect({0, 0, 8, 8}, gpu::clear::kTarget, kA, 1, 0), Result::kOk);
    ASSERT_EQ(d->Clear(gpu::clear::kTarget, kB, 1, 0), Result::kOk);
    gpu::Image a, b, c, z;
    ASSERT_EQ(d->ReadBack(cleared, &a), Result::kOk);
    // The top four of eight rows, so pixels 0 to 31 in reading order come from the cleared target.
    // Pixels 32 to 63 of the copy were never touched and must still read as zero.
    const gpu::Rect half{0, 0, 8, 4};
    ASSERT_EQ(d->StretchRect(cleared, &half, copy, &half, 0), Result::kOk);
    ASSERT_EQ(d->ReadBack(written, &b), Result::kOk);
    ASSERT_EQ(d->ReadBack(copy, &c), Result::kOk);
    ASSERT_EQ(d->ReadBack(fresh, &z), Result::kOk);
    EXPECT_EQ(a.rgba, b.rgba);
    // Here 0 means that the format keeps its alpha, so the line below falls back to the colour's
    // own. For 0x11405060 the expected pixel is 40 50 60 11 with alpha and 40 50 60 ff without.
    const uint8_t opaque = format == gpu::fmt::kX8R8G8B8 ? 255 : 0;
    const std::vector<uint8_t> pixelB = {0x40, 0x50, 0x60, opaque ? opaque : uint8_t(0x11)};
    // An untouched target has zero colour, but without a stored alpha its fourth byte still reads
    // 255.
    const std::vector<uint8_t> zero = {0, 0, 0, opaque};
    auto pixel = [](const gpu::Image& image, size_t i) {
      return std::vector<uint8_t>(image.rgba.begin() + std::ptrdiff_t(i * 4),
                                  image.rgba.begin() + std::ptrdiff_t(i * 4 + 4));
    };
    // The failure message prints the pixel's index: a failure of the copy at 32 or above means
    // that it wrote below its rectangle.
    for (size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(pixel(a, i), pixelB) << i;
      EXPECT_EQ(pixel(c, i), i < 32 ? pixelB : zero) << i;
      EXPECT_EQ(pixel(z, i), zero) << i;
    }
  }
}

// A copy between targets lands as a nearest-pixel sample of its source
// rectangle, whether the source holds a pattern or was only cleared, the copy
// is one-to-one or scaled, the destination is whole or part, or both are one
// surface.
TEST(RecordingDevice, CopiesSampleTheSourceRectangle) {
  // One copy between two 8 by 8 targets. The name is printed with a failure, and the rectangles
  // exclude their right and bottom edges.
  struct Case {
    const char* name;
    bool pattern;  // else the source was only cleared
    bool sameSurface;
    gpu::Rect from, to;
  };
  // Rectangles must stay inside 8 by 8, because the loops below index the images directly. The
  // overlapping row makes source and destination share pixels, which shows whether the copy reads
  // pixels it has already written.
  const Case cases[] = {
      {"pattern, whole", true, false, {0, 0, 8, 8}, {0, 0, 8, 8}},
      {"pattern, part to part", true, false, {1, 2, 5, 5}, {3, 4, 7, 7}},
      {"pattern, scaled up", true, false, {0, 0, 4, 4}, {0, 0, 8, 8}},
      {"pattern, scaled down", true, false, {0, 0, 8, 8}, {2, 2, 6, 6}},
      {"pattern, overlapping on one surface", true, true, {0, 0, 6, 6}, {2, 2, 8, 8}},
      {"cleared, whole", false, false, {0, 0, 8, 8}, {0, 0, 8, 8}},
      {"cleared, part", false, false, {0, 0, 2, 2}, {5, 1, 8, 7}},
      {"cleared, onto itself", false, true, {0, 0, 4, 4}, {4, 4, 8, 8}},
  };
  auto argb = [](const gpu::Image& image, int32_t x, int32_t y) {
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + size_t(x)) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = MakeDevice();
    gpu::Handle src = 0, dst = 0;
    ASSERT_EQ(d->CreateRenderTarget(8, 8, gpu::fmt::kA8R8G8B8, 0, &src), Result::kOk);
    ASSERT_EQ(d->CreateRenderTarget(8, 8, gpu::fmt::kA8R8G8B8, 0, &dst), Result::kOk);
    // With one surface, the drawing into the source below also replaces the destination's first
    // filling, so the two images read before the copy are equal.
    if (c.sameSurface) dst = src;
    // The destination holds something else everywhere first.
    ASSERT_EQ(d->SetRenderTarget(0, dst), Result::kOk);
    // Single-pixel clears give each place its own green value, x * 8 + y, from 0 to 63. A pixel
    // outside the destination rectangle that the copy disturbed then differs from what was there
    // before.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        ASSERT_EQ(d->ClearRect({x, y, x + 1, y + 1}, gpu::clear::kTarget,
                               0xff000000u | uint32_t(x * 8 + y) << 8, 1, 0),
                  Result::kOk);
    ASSERT_EQ(d->SetRenderTarget(0, src), Result::kOk);
    if (c.pattern) {
      // Red holds y * 8 + x and blue holds x, so no two source pixels are alike and a sample taken
      // one pixel off is seen. The alpha of 0x80 shows that the copy carries alpha as well.
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
          ASSERT_EQ(d->ClearRect({x, y, x + 1, y + 1}, gpu::clear::kTarget,
                                 0x80000000u | uint32_t(y * 8 + x) << 16 | uint32_t(x), 1, 0),
                    Result::kOk);
    } else {
      // One whole clear and no single writes, so the source is in the cleared-only state when it
      // is copied.
      ASSERT_EQ(d->Clear(gpu::clear::kTarget, 0x11223344u, 1, 0), Result::kOk);
    }
    gpu::Image before, source, after;
    // Both images are taken after all drawing and before the copy. For one surface this fixes the
    // rule for overlaps: the result must be as if the source had been read in full before the
    // first pixel was written.
    ASSERT_EQ(d->ReadBack(dst, &before), Result::kOk);
    ASSERT_EQ(d->ReadBack(src, &source), Result::kOk);
    ASSERT_EQ(d->StretchRect(src, &c.from, dst, &c.to, 0), Result::kOk);
    ASSERT_EQ(d->ReadBack(dst, &after), Result::kOk);
    // Source and destination sizes are kept apart because their ratio is the scale. The
    // destination sizes divide below, so a case needs a destination that is not empty.
    const int32_t sw = c.from.right - c.from.left, sh = c.from.bottom - c.from.top;
    const int32_t dw = c.to.right - c.to.left, dh = c.to.bottom - c.to.top;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const bool inside = x >= c.to.left && x < c.to.right && y >= c.to.top && y < c.to.bottom;
        // Multiplying before dividing matters, since integer division drops the fraction. Scaling
        // 4 up to 8, column 5 samples 5 * 4 / 8 = 2; scaling 8 down to 4 from left edge 2, column
        // 3 samples (3 - 2) * 8 / 4 = 2. Outside the rectangle the old pixel must remain.
        const uint32_t want = inside ? argb(source, c.from.left + (x - c.to.left) * sw / dw,
                                            c.from.top + (y - c.to.top) * sh / dh)
                                     : argb(before, x, y);
        EXPECT_EQ(argb(after, x, y), want) << x << "," << y;
      }
  }
}

// A texture level that a cleared target was copied onto, then written through
// a lock, takes the same copy again whole.
TEST(RecordingDevice, LockedLevelTakesTheSameCopyAgain) {
  // The second copy must not be skipped on the ground that the level already took this fill: the
  // lock in between changed the level's bytes.
  const uint32_t kA = 0xff102030u;
  auto d = MakeDevice();
  gpu::Handle target = 0, texture = 0, level = 0;
  ASSERT_EQ(d->CreateRenderTarget(8, 8, gpu::fmt::kA8R8G8B8, 0, &target), Result::kOk);
  // The managed pool lets the level be locked, and the surface fetched below names the same bytes,
  // so the level can be written both by a copy and through a lock.
  ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &texture),
            Result::kOk);
  ASSERT_EQ(d->GetSurfaceLevel(texture, 0, &level), Result::kOk);
  ASSERT_EQ(d->SetRenderTarget(0, target), Result::kOk);
  ASSERT_EQ(d->Clear(gpu::clear::kTarget, kA, 1, 0), Result::kOk);
  // Null rectangles stand for the whole surface on both sides. After this the level holds the
  // target's colour throughout.
  ASSERT_EQ(d->StretchRect(target, nullptr, level, nullptr, 0), Result::kOk);
  gpu::LockedRect locked{};
  ASSERT_EQ(d->LockTexture(texture, 0, nullptr, 0, &locked), Result::kOk);
  // Four bytes are one pixel, the first, which is the one checked at the end. If the second copy
  // did nothing, it would read 7f 7f 7f 7f instead of 10 20 30 ff.
  std::memset(locked.bits, 0x7f, 4);
  ASSERT_EQ(d->UnlockTexture(texture, 0), Result::kOk);
  ASSERT_EQ(d->StretchRect(target, nullptr, level, nullptr, 0), Result::kOk);
  gpu::Image image;
  ASSERT_EQ(d->ReadBack(level, &image), Result::kOk);
  EXPECT_EQ(std::vector<uint8_t>(image.rgba.begin(), image.rgba.begin() + 4),
            (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xff}));
}

// Numbers are written as "%.9g" writes them, over every kind of float:
// zeros, whole and fractional numbers, both exponent forms, the smallest and
// largest, infinities and not-a-number, and a spread of bit patterns.
TEST(RecordingDevice, NumbersAreWrittenAsPrintfWritesThem) {
  // These sixteen numbers fill exactly the first matrix, which is the one set again on the view
  // slot further down.
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1.0f,
                               -1.5f,
                               0.1f,
                               1e-5f,
                               123456789.0f,
                               1e9f,
                               1e10f,
                               3.0e38f,
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  // Unsigned arithmetic wraps, so this walks through a fixed sequence of bit patterns that is the
  // same on each run. It adds 4080 numbers to the sixteen above, which makes 4096, or 256
  // matrices.
  for (uint32_t bits = 0x00012345u; values.size() < 16 * 256;
       bits = bits * 1664525u + 1013904223u) {
    float f;
    // Copying the bits gives the float with exactly this pattern, including not-a-number patterns
    // and numbers below the normal range.
    std::memcpy(&f, &bits, 4);
    values.push_back(f);
  }
  values.resize(16 * 256);
  auto d = MakeDevice();
  std::string expected;
  // Each matrix in turn, then the same ones again on other slots (a slot
  // set twice to the same bits, and one the device refuses).
  auto set = [&](gpu::Transform which, size_t m, Result result) {
    EXPECT_EQ(d->SetTransform(which, &values[m]), result);
    if (result != Result::kOk) {
      expected += "SetTransform invalid\n";
      return;
    }
    expected += "SetTransform " + std::to_string(uint32_t(which));
    for (size_t i = 0; i < 16; ++i) {
      char number[32];
      // Nine significant digits are enough to tell any two finite floats of different value apart.
      // The conversion to double that printf needs is exact for finite numbers, so it changes no
      // digit.
      std::snprintf(number, sizeof number, " %.9g", double(values[m + i]));
      expected += number;
    }
    expected += '\n';
  };
  for (size_t m = 0; m < values.size(); m += 16) set(gpu::Transform::kWorld, m, Result::kOk);
  // Repeats and changes in turn: matrix 0 twice, the one at 16 twice, then 0 again. A repeat must
  // still write its full line. Matrix 0 holds a not-a-number, which is unequal to itself when
  // compared as a float, and a negative zero, which equals plain zero.
  for (size_t m : {0, 0, 16, 16, 0}) set(gpu::Transform::kView, m, Result::kOk);
  // Slot 7 lies between the accepted ones. Refusing the same matrix twice must write the refusal
  // line twice.
  for (size_t m : {32, 32}) set(gpu::Transform(7), m, Result::kInvalidCall);
  ASSERT_EQ(d->Present(), Result::kOk);
  const std::string frame = gpu::record::LastFrame(*d);
  // The creation line comes first in this frame, so the comparison starts at the first
  // SetTransform and stops before the closing Present. Everything between must match, with no line
  // more or less.
  const size_t first = frame.find("SetTransform");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(frame.substr(first, frame.rfind("Present") - first), expected);
}

// Calls done are counted by their name; a refused call counts as refused
// alone, so no test passes on a call the device turned down.
TEST(RecordingDevice, CountsEachCallByItsName) {
  auto d = MakeDevice();
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Taken after creation, so the device's own opening call stays out of the difference checked at
  // the end.
  const uint64_t before = gpu::record::TotalCalls(*d);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d->SetTransform(gpu::Transform::kView, m), Result::kOk);
    EXPECT_EQ(d->SetTransform(gpu::Transform::kView, nullptr), Result::kInvalidCall);
    EXPECT_EQ(d->SetRenderState(7, uint32_t(i)), Result::kOk);
    EXPECT_EQ(d->SetRenderState(gpu::rs::kCount, 1), Result::kInvalidCall);
    // A start far past the last register. The pointer and count are good, so the range is what
    // gets refused.
    EXPECT_EQ(d->SetConstants(gpu::ConstFile::kVertexFloat, 100000, m, 1), Result::kInvalidCall);
  }
  EXPECT_EQ(gpu::record::CallCount(*d, "SetTransform"), 3u);
  EXPECT_EQ(gpu::record::CallCount(*d, "SetRenderState"), 3u);
  EXPECT_EQ(gpu::record::CallCount(*d, "SetConstants"), 0u);
  EXPECT_EQ(gpu::record::RefusedCalls(*d), 9u);
  // Each round makes five calls, two accepted and three refused. Three rounds give 6 accepted and
  // 9 refused, and the total takes in both kinds: 15.
  EXPECT_EQ(gpu::record::TotalCalls(*d) - before, 15u);
}

// Every slot the renderer sets is taken: the world and the three blend
// matrices beside it, view, projection and the eight texture stages'; the
// numbers between are refused, and say so in the record.
TEST(RecordingDevice, TransformSlots) {
  auto d = MakeDevice();
  const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  // The table tests both ends of each accepted range and the numbers just outside: 16 and 23 are
  // taken while 15 and 24 are refused, and 256 to 259 are taken while 255 and 260 are refused.
  const struct {
    uint32_t which;
    bool taken;
  } kSlots[] = {{2, true},   {3, true},   {16, true},  {23, true},   {256, true},
                {257, true}, {258, true}, {259, true}, {0, false},   {1, false},
                {4, false},  {15, false}, {24, false}, {255, false}, {260, false}};
  for (const auto& s : kSlots) {
    const uint64_t refused = gpu::record::RefusedCalls(*d);
    EXPECT_EQ(d->SetTransform(gpu::Transform(s.which), m),
              s.taken ? Result::kOk : Result::kInvalidCall)
        << s.which;
    // The counter is read before and after each call, so a slot refused without being counted, or
    // counted twice, is named by its number.
    EXPECT_EQ(gpu::record::RefusedCalls(*d) - refused, s.taken ? 0u : 1u) << s.which;
  }
  // Eight rows of the table are marked as taken, and refused calls do not count under the name.
  EXPECT_EQ(gpu::record::CallCount(*d, "SetTransform"), 8u);
  // Nothing has been presented, so the lines are still in the current frame.
  const std::string frame = gpu::record::CurrentFrame(*d);
  EXPECT_NE(frame.find("SetTransform 259 2 0 0 0"), std::string::npos) << frame;
  EXPECT_NE(frame.find("SetTransform invalid\n"), std::string::npos) << frame;
}

TEST(RecordingDevice, SparseConstantRegistersKeepTheirPlaces) {
  auto d = MakeDevice();
  const float c4[4] = {1, 2, 3, 4};
  const float c10[4] = {5, 6, 7, 8};
  ASSERT_EQ(d->SetConstants(gpu::ConstFile::kPixelFloat, 4, c4, 1), Result::kOk);
  ASSERT_EQ(d->SetConstants(gpu::ConstFile::kPixelFloat, 10, c10, 1), Result::kOk);
  // Four floats to a register, so register 4 starts at index 16, register 5 at 20 and register 10
  // at 40. Reading from register 0 shows that the two single writes landed at their own numbers
  // and were not packed together.
  float all[11 * 4] = {};
  ASSERT_EQ(d->GetConstants(gpu::ConstFile::kPixelFloat, 0, all, 11), Result::kOk);
  EXPECT_EQ(all[16], 1);
  EXPECT_EQ(all[40], 5);
  EXPECT_EQ(all[20], 0) << "c5 untouched";
  const int32_t flags[3] = {1, 0, 1};
  // Bool registers take one value each, so this fills 13, 14 and 15, the last three. The same
  // three values from 14 would need a register 16 and are refused.
  ASSERT_EQ(d->SetConstants(gpu::ConstFile::kVertexBool, 13, flags, 3), Result::kOk);
  EXPECT_EQ(d->SetConstants(gpu::ConstFile::kVertexBool, 14, flags, 3), Result::kInvalidCall)
      << "past the sixteen bool registers";
  // Register 223 with a count of 2 would also need 224, past the pixel stage's last float
  // register.
  EXPECT_EQ(d->SetConstants(gpu::ConstFile::kPixelFloat, 223, c4, 2), Result::kInvalidCall);
}

TEST(RecordingDevice, StatesReadBackAsSetAndResetToDefaults) {
  auto d = MakeDevice();
  EXPECT_EQ(d->GetRenderState(gpu::rs::kCullMode), gpu::cull::kCounterClockwise);
  ASSERT_EQ(d->SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone), Result::kOk);
  ASSERT_EQ(d->SetSamplerState(3, gpu::ss::kAddressU, gpu::address::kClamp), Result::kOk);
  EXPECT_EQ(d->GetRenderState(gpu::rs::kCullMode), gpu::cull::kNone);
  EXPECT_EQ(d->GetSamplerState(3, gpu::ss::kAddressU), gpu::address::kClamp);
  // kCount is one past the last state, so the smallest number that must be refused is the one
  // tried.
  EXPECT_EQ(d->SetRenderState(gpu::rs::kCount, 1), Result::kInvalidCall);
  // Reset is accepted here on a device that was never lost, with no resource made by the test
  // alive. It puts render states and sampler states back to their defaults alike.
  ASSERT_EQ(d->Reset(gpu_scenes::SmallTarget()), Result::kOk);
  EXPECT_EQ(d->GetRenderState(gpu::rs::kCullMode), gpu::cull::kCounterClockwise);
  EXPECT_EQ(d->GetSamplerState(3, gpu::ss::kAddressU), gpu::address::kWrap);
}

// A buffer made after others were let go (their bytes are reused) is a new
// handle of the asked size, all zero, whatever the old ones held.
TEST(RecordingDevice, BuffersMadeAfterOthersGoAreFreshAndZeroed) {
  auto d = MakeDevice();
  // Later counts are compared with this one, so the test does not depend on what a new device
  // already counts.
  const uint32_t live = d->LiveResources();
  struct Case {
    uint32_t bytes;
    bool index;
  };
  // The order sets up the reuse: a smaller buffer after a larger one, an index buffer after a
  // vertex buffer, a larger one after smaller ones, and last the smallest.
  const Case cases[] = {{64, false}, {32, false}, {64, true}, {128, false}, {16, false}};
  gpu::Handle last = 0;
  for (const Case& c : cases) {
    gpu::Handle h = 0;
    const Result made =
        c.index ? d->CreateIndexBuffer(c.bytes, 0, gpu::fmt::kIndex16, gpu::Pool::kManaged, &h)
                : d->CreateVertexBuffer(c.bytes, 0, gpu::Pool::kManaged, &h);
    ASSERT_EQ(made, Result::kOk) << c.bytes;
    EXPECT_NE(h, last);
    last = h;
    void* p = nullptr;
    // One byte more than was asked for must be refused. Were the size of an earlier, larger buffer
    // kept, as when 32 bytes follow 64, this lock would succeed. The refusal also leaves the
    // buffer unlocked, since the next lock must work.
    EXPECT_EQ(d->LockBuffer(h, 0, c.bytes + 1, 0, &p), Result::kInvalidCall) << c.bytes;
    ASSERT_EQ(d->LockBuffer(h, 0, 0, 0, &p), Result::kOk);
    const auto* bytes = static_cast<const uint8_t*>(p);
    EXPECT_EQ(std::count(bytes, bytes + c.bytes, uint8_t{0}), std::ptrdiff_t(c.bytes)) << c.bytes;
    // Fills the buffer before it is let go, so if the next one took over these bytes without
    // clearing them, its count of zeros would fall short.
    std::memset(p, 0xAB, c.bytes);
    ASSERT_EQ(d->UnlockBuffer(h), Result::kOk);
    EXPECT_EQ(d->LiveResources(), live + 1);
    ASSERT_EQ(d->Release(h), Result::kOk);
    EXPECT_EQ(d->LiveResources(), live);
    EXPECT_NE(d->LockBuffer(h, 0, 0, 0, &p), Result::kOk) << "a handle let go stays gone";
  }
}

// Calls a strict driver refuses.
TEST(RecordingDevice, RefusesMisuse) {
  auto d = MakeDevice();
  gpu::Handle vb = 0, decl = 0, ib = 0;
  // Two vertices of 24 bytes, which is what the draw checks further down rely on: one line fits
  // and one triangle does not.
  ASSERT_EQ(d->CreateVertexBuffer(48, 0, gpu::Pool::kManaged, &vb), Result::kOk);
  ASSERT_EQ(d->CreateVertexDeclaration(gpu_scenes::kElements, &decl), Result::kOk);
  ASSERT_EQ(d->CreateIndexBuffer(12, 0, gpu::fmt::kIndex16, gpu::Pool::kManaged, &ib), Result::kOk);
  void* p = nullptr;
  ASSERT_EQ(d->LockBuffer(vb, 0, 0, 0, &p), Result::kOk);
  // The refused second lock must leave the first one in force, because the unlock below has to
  // succeed.
  EXPECT_EQ(d->LockBuffer(vb, 0, 0, 0, &p), Result::kInvalidCall) << "locked twice";
  ASSERT_EQ(d->UnlockBuffer(vb), Result::kOk);
  EXPECT_EQ(d->UnlockBuffer(vb), Result::kInvalidCall) << "not locked";
  // 40 + 16 = 56 runs past the 48 bytes, although the start lies inside.
  EXPECT_EQ(d->LockBuffer(vb, 40, 16, 0, &p), Result::kInvalidCall) << "past the end";
  // Everything the draw needs is set before the scene opens, so the refusal below comes from the
  // missing scene and not from a missing stream.
  ASSERT_EQ(d->SetVertexDeclaration(decl), Result::kOk);
  ASSERT_EQ(d->SetStreamSource(0, vb, 0, sizeof(gpu_scenes::Vertex)), Result::kOk);
  EXPECT_EQ(d->DrawPrimitive(gpu::Primitive::kTriangleList, 0, 1), Result::kInvalidCall)
      << "outside a scene";
  ASSERT_EQ(d->BeginScene(), Result::kOk);
  EXPECT_EQ(d->BeginScene(), Result::kInvalidCall);
  EXPECT_EQ(d->DrawPrimitive(gpu::Primitive::kTriangleList, 0, 1), Result::kInvalidCall)
      << "48 bytes hold two vertices, not three";
  EXPECT_EQ(d->DrawPrimitive(gpu::Primitive::kLineList, 0, 1), Result::kOk);
  EXPECT_EQ(d->DrawIndexedPrimitive(gpu::Primitive::kLineList, 0, 0, 2, 0, 1), Result::kInvalidCall)
      << "no index buffer set";
  ASSERT_EQ(d->SetIndices(ib), Result::kOk);
  // Twelve bytes hold six 16-bit indices, numbered 0 to 5. One line needs two, so a start at 5
  // would read a seventh, while a start at 4 uses the last two and is accepted.
  EXPECT_EQ(d->DrawIndexedPrimitive(gpu::Primitive::kLineList, 0, 0, 2, 5, 1), Result::kInvalidCall)
      << "indices past the buffer";
  EXPECT_EQ(d->DrawIndexedPrimitive(gpu::Primitive::kLineList, 0, 0, 2, 4, 1), Result::kOk);
  EXPECT_EQ(d->SetTexture(0, vb), Result::kInvalidCall) << "a buffer is no texture";
  // The back buffer belongs to the device, so a caller cannot let it go.
  EXPECT_EQ(d->Release(d->BackBuffer()), Result::kInvalidCall);
  EXPECT_EQ(d->Release(999), Result::kInvalidCall);
  EXPECT_EQ(d->Present(), Result::kInvalidCall) << "inside a scene";
  ASSERT_EQ(d->EndScene(), Result::kOk);
}

// Handle 0 and handles never made or let go find no resource, also after a
// resource whose handle shares handle 0's place was found there, and after
// it was let go.
TEST(RecordingDevice, NoHandleFindsAResourceThatIsNotThere) {
  auto d = MakeDevice();
  gpu::Handle shared = 0;
  // Makes buffers until a handle comes out that is a multiple of 1024 and not 0. The ASSERT ends
  // the test if a creation fails, so the loop cannot spin on a handle that no longer changes. The
  // buffers are left for the device to clean up.
  while (shared % 1024 != 0 || shared == 0) {
    ASSERT_EQ(d->CreateVertexBuffer(48, 0, gpu::Pool::kManaged, &shared), Result::kOk);
  }
  void* p = nullptr;
  for (int round = 0; round < 2; ++round) {
    // The first round finds the buffer through its handle before asking for the others; the second
    // asks again once it is gone. An answer remembered from the last lookup would show up in
    // either round.
    if (round == 0) {
      ASSERT_EQ(d->LockBuffer(shared, 0, 0, 0, &p), Result::kOk);
      ASSERT_EQ(d->UnlockBuffer(shared), Result::kOk);
    } else {
      ASSERT_EQ(d->Release(shared), Result::kOk);
      EXPECT_EQ(d->LockBuffer(shared, 0, 0, 0, &p), Result::kInvalidCall) << "let go";
    }
    // The second handle falls on the same multiple of 1024 as the live one but was never made, and
    // the third is the next number, not yet made either.
    for (gpu::Handle h : {gpu::Handle(0), gpu::Handle(shared + 1024), gpu::Handle(shared + 1)}) {
      EXPECT_EQ(d->LockBuffer(h, 0, 0, 0, &p), Result::kInvalidCall) << h;
      EXPECT_EQ(d->UnlockBuffer(h), Result::kInvalidCall) << h;
      // Setting handle 0 as a texture clears the slot, so it is accepted. The same handle is
      // refused wherever a resource is needed.
      EXPECT_EQ(d->SetTexture(0, h), h == 0 ? Result::kOk : Result::kInvalidCall) << h;
    }
  }
  ASSERT_EQ(d->BeginScene(), Result::kOk);
  // No index buffer was set on this device, so handle 0 stands in its place and must not lead to a
  // buffer.
  EXPECT_EQ(d->DrawIndexedPrimitive(gpu::Primitive::kLineList, 0, 0, 2, 0, 1), Result::kInvalidCall)
      << "no index buffer set";
  ASSERT_EQ(d->EndScene(), Result::kOk);
}

// A draw is taken exactly when every element of the declaration lies inside
// its stream's buffer for the last vertex: checked here against that rule
// element by element, over two streams, each with elements that end at
// different places, at and around each stream's limit, and with the
// declaration changed between draws.
TEST(RecordingDevice, DrawFitsEveryElementOfItsStreams) {
  namespace decl = gpu::decl;
  auto d = MakeDevice();
  // Stream 0: a position (12 bytes) then a colour at 12; stream 1: a
  // texture coordinate at 8 and a colour at 0, so its last element comes first.
  const gpu::VertexElement two[] = {{0, 0, decl::kFloat3, 0, decl::kPosition, 0},
                                    {1, 8, decl::kFloat2, 0, decl::kTexCoord, 0},
                                    {0, 12, decl::kColor, 0, decl::kColorUsage, 0},
                                    {1, 0, decl::kColor, 0, decl::kColorUsage, 1},
                                    {0xFF, 0, decl::kUnused, 0, 0, 0}};
  // Reads stream 0 alone, so the state of stream 1 must not matter while this declaration is set.
  // The entry with type kUnused ends the list, both for the device and for the loop below.
  const gpu::VertexElement one[] = {{0, 0, decl::kFloat3, 0, decl::kPosition, 0},
                                    {0xFF, 0, decl::kUnused, 0, 0, 0}};
  gpu::Handle declTwo = 0, declOne = 0, vb0 = 0, vb1 = 0, ib = 0;
  ASSERT_EQ(d->CreateVertexDeclaration(two, &declTwo), Result::kOk);
  ASSERT_EQ(d->CreateVertexDeclaration(one, &declOne), Result::kOk);
  ASSERT_EQ(d->CreateVertexBuffer(200, 0, gpu::Pool::kManaged, &vb0), Result::kOk);
  ASSERT_EQ(d->CreateVertexBuffer(100, 0, gpu::Pool::kManaged, &vb1), Result::kOk);
  // 2048 indices, far more than the one each indexed draw uses, so the index buffer never decides
  // the result.
  ASSERT_EQ(d->CreateIndexBuffer(4096, 0, gpu::fmt::kIndex16, gpu::Pool::kManaged, &ib),
            Result::kOk);
  ASSERT_EQ(d->SetIndices(ib), Result::kOk);
  ASSERT_EQ(d->BeginScene(), Result::kOk);
  struct Layout {
    gpu::Handle declaration;
    uint32_t offset0, stride0, offset1, stride1;
  };
  // With the first layout, stream 0 holds twelve vertices and stream 1 six, so draws are accepted
  // up to 6; with the second, the limits are 10 and 7. The rows with stride 0 differ in whether
  // the declaration reads that stream. In the last two even one vertex runs over: 188 + 16 = 204
  // and 190 + 12 = 202, past 200.
  const Layout layouts[] = {{declTwo, 0, 16, 0, 16},  {declTwo, 4, 20, 8, 12},
                            {declOne, 0, 16, 0, 16},  {declTwo, 0, 16, 0, 0},
                            {declOne, 0, 0, 0, 16},   {declTwo, 0, 16, 0, 16},
                            {declTwo, 188, 4, 92, 4}, {declOne, 190, 1, 0, 0}};
  for (const Layout& l : layouts) {
    ASSERT_EQ(d->SetVertexDeclaration(l.declaration), Result::kOk);
    ASSERT_EQ(d->SetStreamSource(0, vb0, l.offset0, l.stride0), Result::kOk);
    ASSERT_EQ(d->SetStreamSource(1, vb1, l.offset1, l.stride1), Result::kOk);
    const gpu::VertexElement* elements = l.declaration == declTwo ? two : one;
    for (uint32_t vertices = 1; vertices <= 20; ++vertices) {
      bool fits = true;
      for (const gpu::VertexElement* e = elements; e->type != decl::kUnused; ++e) {
        const uint32_t offset = e->stream == 0 ? l.offset0 : l.offset1;
        const uint32_t stride = e->stream == 0 ? l.stride0 : l.stride1;
        const uint64_t size = e->stream == 0 ? 200 : 100;
        // The last vertex starts at offset + (vertices - 1) * stride, and the element must end
        // within the buffer, with equality allowed. The product is taken in 64 bits so that it
        // cannot wrap. A stream that is read with stride 0 counts as not fitting.
        fits = fits && stride != 0 &&
               offset + uint64_t(vertices - 1) * stride + e->offset + gpu::ElementSize(e->type) <=
                   size;
      }
      const Result want = fits ? Result::kOk : Result::kInvalidCall;
      EXPECT_EQ(d->DrawPrimitive(gpu::Primitive::kPointList, 0, vertices), want)
          << "layout at " << l.offset0 << "/" << l.stride0 << " " << l.offset1 << "/" << l.stride1
          << ", " << vertices << " vertices";
      // A new index buffer is all zero, so the one index used names vertex 0. The draw is judged
      // by the vertex count it declares, not by the indices, which is why the same result is
      // expected.
      EXPECT_EQ(d->DrawIndexedPrimitive(gpu::Primitive::kPointList, 0, 0, vertices, 0, 1), want)
          << "indexed, " << vertices << " vertices";
    }
  }
  // Many declarations in turn, each with its element at another place: each
  // draw is checked by its own declaration's elements.
  std::vector<gpu::Handle> many;
  for (uint16_t at = 0; at < 160; at += 4) {
    const gpu::VertexElement shifted[] = {{0, at, decl::kFloat3, 0, decl::kPosition, 0},
                                          {0xFF, 0, decl::kUnused, 0, 0, 0}};
    // emplace_back returns a reference to the new entry, and the handle is written through it
    // before the vector can grow again.
    ASSERT_EQ(d->CreateVertexDeclaration(shifted, &many.emplace_back()), Result::kOk);
  }
  // The last layout left stream 0 at offset 190, so it is set anew. Stream 1 still has stride 0
  // from there, which does no harm, since these declarations do not read it.
  ASSERT_EQ(d->SetStreamSource(0, vb0, 0, 16), Result::kOk);
  // The second pass comes back to each declaration after all the others have been drawn with, so a
  // result remembered for one must not answer for another.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < many.size(); ++i) {
      ASSERT_EQ(d->SetVertexDeclaration(many[i]), Result::kOk);
      for (uint32_t vertices = 1; vertices <= 13; ++vertices) {
        // Declaration i has its 12-byte position at i * 4. The first takes 12 vertices, since 11 *
        // 16 + 12 = 188 fits and 204 does not. The last, at 156, takes three: 32 + 156 + 12 is
        // exactly 200.
        const bool fits = (vertices - 1) * 16 + i * 4 + 12 <= 200;
        EXPECT_EQ(d->DrawPrimitive(gpu::Primitive::kPointList, 0, vertices),
                  fits ? Result::kOk : Result::kInvalidCall)
            << "declaration " << i << ", " << vertices << " vertices";
      }
    }
  // A buffer let go is no stream, even for a declaration checked before.
  ASSERT_EQ(d->SetVertexDeclaration(declTwo), Result::kOk);
  ASSERT_EQ(d->SetStreamSource(0, vb0, 0, 16), Result::kOk);
  ASSERT_EQ(d->SetStreamSource(1, vb1, 0, 16), Result::kOk);
  // Accepted first, so the device has already judged this declaration with these streams.
  // Releasing the buffer while it is still set must undo that answer.
  ASSERT_EQ(d->DrawPrimitive(gpu::Primitive::kPointList, 0, 2), Result::kOk);
  ASSERT_EQ(d->Release(vb1), Result::kOk);
  EXPECT_EQ(d->DrawPrimitive(gpu::Primitive::kPointList, 0, 2), Result::kInvalidCall);
  ASSERT_EQ(d->EndScene(), Result::kOk);
}

TEST(RecordingDevice, ProgramsFromTextAndBlob) {
  // A profile without shader model 3, so that asking for ps_3_0 is refused for the device's sake
  // although the profile name is well formed.
  auto d = MakeDevice(gpu::Profile::kShaderModel2);
  std::vector<uint8_t> blob;
  std::string errors;
  EXPECT_EQ(d->CompileProgram({gpu_scenes::kColourProgram, "main", "ps_3_0"}, &blob, &errors),
            Result::kNotAvailable);
  // The source has no function of this name. The error text must name it, so that whoever reads
  // the message knows which entry was asked for.
  EXPECT_EQ(d->CompileProgram({gpu_scenes::kColourProgram, "PSMain", "ps_2_0"}, &blob, &errors),
            Result::kCompileFailed);
  EXPECT_NE(errors.find("PSMain"), std::string::npos);
  // A profile name that cannot be parsed is a bad call, told apart from a known model that the
  // device lacks and from source that does not compile.
  EXPECT_EQ(d->CompileProgram({gpu_scenes::kColourProgram, "main", "qs_2_0"}, &blob, &errors),
            Result::kInvalidCall);
  ASSERT_EQ(d->CompileProgram({gpu_scenes::kColourProgram, "main", "ps_2_0"}, &blob, &errors),
            Result::kOk);
  gpu::Handle ps = 0;
  ASSERT_EQ(d->CreateProgram(blob, &ps), Result::kOk);
  EXPECT_EQ(d->SetProgram(gpu::Stage::kVertex, ps), Result::kInvalidCall) << "a pixel program";
  EXPECT_EQ(d->SetProgram(gpu::Stage::kPixel, ps), Result::kOk);
  // Two damaged copies of a blob that was just accepted: one cut to three bytes, the other at full
  // length with one bit of its first byte flipped. Both must be refused when the program is made.
  std::vector<uint8_t> bad(blob.begin(), blob.begin() + 3);
  EXPECT_EQ(d->CreateProgram(bad, &ps), Result::kInvalidCall);
  bad = blob;
  bad[0] ^= 1;
  EXPECT_EQ(d->CreateProgram(bad, &ps), Result::kInvalidCall);
}

// Out of memory on the third creation: that one fails, the rest work.
TEST(RecordingDevice, OutOfMemoryOnTheNthCreation) {
  Faults faults;
  auto d = MakeDevice();
  // Armed after the device is made, so its creation does not use the fault up. The last argument
  // lets two creations pass and the one before it makes a single one fail, which picks out the
  // third.
  plat::ArmFault(plat::Fault::kGpuOutOfMemory, 1, 2);
  gpu::Handle h[4] = {};
  EXPECT_EQ(d->CreateVertexBuffer(16, 0, gpu::Pool::kManaged, &h[0]), Result::kOk);
  EXPECT_EQ(d->CreateTexture(4, 4, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &h[1]),
            Result::kOk);
  EXPECT_EQ(d->CreateRenderTarget(4, 4, gpu::fmt::kA8R8G8B8, 0, &h[2]), Result::kOutOfMemory);
  // The failed creation leaves the caller's handle at 0, and the count below takes in the three
  // that worked.
  EXPECT_EQ(h[2], 0u);
  EXPECT_EQ(d->CreateRenderTarget(4, 4, gpu::fmt::kA8R8G8B8, 0, &h[3]), Result::kOk);
  EXPECT_EQ(d->LiveResources(), 3u);
  EXPECT_NE(gpu::record::CurrentFrame(*d).find("-> out of memory"), std::string::npos);
  // A device creation finds no room either, and the fallbacks stop there.
  plat::ArmFault(plat::Fault::kGpuOutOfMemory, 1);
  auto system = gpu::CreateRecordingSystem();
  std::unique_ptr<gpu::Device> none;
  // The fault is armed for a single failure, so a second try with another mode would have
  // succeeded. Getting out of memory back with no device shows that the fallbacks gave up after
  // the first.
  EXPECT_EQ(gpu::CreateDeviceWithFallbacks(*system, 0, {}, &none, nullptr), Result::kOutOfMemory);
  EXPECT_EQ(none, nullptr);
}

// A lost device: present says so, the check turns to "reset now", reset is
// refused while a default-pool resource lives, then works.
TEST(RecordingDevice, LossAndReset) {
  Faults faults;
  auto d = MakeDevice();
  gpu::Handle target = 0, managed = 0;
  // The render target stands for resources that block a reset and the managed texture for those
  // that live through one. The two results further down depend on this difference.
  ASSERT_EQ(d->CreateRenderTarget(8, 8, gpu::fmt::kA8R8G8B8, 0, &target), Result::kOk);
  ASSERT_EQ(d->CreateTexture(8, 8, 0, 0, gpu::fmt::kDxt1, gpu::Pool::kManaged, &managed),
            Result::kOk);
  // A single failure, used up by the Present that follows. The refusals after it come from the
  // state the device has entered, not from the fault.
  plat::ArmFault(plat::Fault::kGpuDeviceLost, 1);
  EXPECT_EQ(d->Present(), Result::kDeviceLost);
  EXPECT_EQ(d->Clear(gpu::clear::kTarget, 0, 1, 0), Result::kDeviceLost);
  // The first check after the loss still says lost and the second says that a reset may be tried,
  // so the order of these two lines is part of what is tested.
  EXPECT_EQ(d->TestCooperativeLevel(), Result::kDeviceLost);
  EXPECT_EQ(d->TestCooperativeLevel(), Result::kDeviceNotReset);
  // Refused because the target is still alive. The device stays ready for a reset, and the same
  // call works once the target is released.
  EXPECT_EQ(d->Reset(gpu_scenes::SmallTarget()), Result::kInvalidCall);
  ASSERT_EQ(d->Release(target), Result::kOk);
  ASSERT_EQ(d->Reset(gpu_scenes::SmallTarget()), Result::kOk);
  EXPECT_EQ(d->TestCooperativeLevel(), Result::kOk);
  EXPECT_EQ(d->LiveResources(), 1u) << "the managed texture survives";
  // A complete scene after the reset shows that the device draws and presents again.
  gpu_scenes::Draw(*d, Scene::kClear);
}

// Armed for three checks, the device reports lost three times before it can
// be reset.
TEST(RecordingDevice, StaysLostWhileTheFaultLasts) {
  Faults faults;
  auto d = MakeDevice();
  // Here the checks themselves use the fault up, one each, so three report lost and the fourth
  // asks for a reset. In the test above Present used up the fault, and one check still reported
  // the loss.
  plat::ArmFault(plat::Fault::kGpuDeviceLost, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d->TestCooperativeLevel(), Result::kDeviceLost) << i;
  EXPECT_EQ(d->TestCooperativeLevel(), Result::kDeviceNotReset);
  ASSERT_EQ(d->Reset(gpu_scenes::SmallTarget()), Result::kOk);
  EXPECT_EQ(d->TestCooperativeLevel(), Result::kOk);
}

// One profile and the answers it must give: the vertex processing the fallbacks settle on, the
// results of compiling for vs_3_0 and ps_3_0, and the result of asking for a compressed texture
// format.
struct ProfileCase {
  const char* name;
  gpu::Profile profile;
  gpu::VertexProcessing chosen;
  Result vertexModel3;
  Result pixelModel3;
  Result compressed;
};

class ProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileTest, AnswersFromTheProfile) {
  const ProfileCase& c = GetParam();
  auto system = gpu::CreateRecordingSystem(c.profile);
  std::unique_ptr<gpu::Device> d;
  gpu::VertexProcessing chosen{};
  // The last argument receives the mode that was accepted in the end, so the check below shows how
  // far the fallbacks had to go for this profile.
  ASSERT_EQ(gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &d, &chosen),
            Result::kOk);
  EXPECT_EQ(chosen, c.chosen);
  std::vector<uint8_t> blob;
  EXPECT_EQ(d->CompileProgram({gpu_scenes::kVertexProgram, "main", "vs_3_0"}, &blob, nullptr),
            c.vertexModel3);
  EXPECT_EQ(d->CompileProgram({gpu_scenes::kColourProgram, "main", "ps_3_0"}, &blob, nullptr),
            c.pixelModel3);
  EXPECT_EQ(system->CheckFormat(0, gpu::DeviceKind::kHardware, gpu::fmt::kX8R8G8B8,
                                gpu::ResourceKind::kTexture, gpu::fmt::kDxt5),
            c.compressed);
  gpu::Handle t = 0;
  // Asking about a missing format and making a texture of it fail differently: the query answers
  // not available, while the creation is an invalid call.
  EXPECT_EQ(d->CreateTexture(4, 4, 1, 0, gpu::fmt::kDxt5, gpu::Pool::kManaged, &t),
            c.compressed == Result::kOk ? Result::kOk : Result::kInvalidCall);
  // Every profile still draws the scenes it can.
  gpu_scenes::Draw(*d, Scene::kClear);
}

// The third row shows that the stages are judged apart: with software vertex processing, vs_3_0
// compiles while ps_3_0 is not available. The fourth differs from the first in the compressed
// format alone.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileTest,
    ::testing::Values(ProfileCase{"ShaderModel3", gpu::Profile::kShaderModel3,
                                  gpu::VertexProcessing::kPureHardware, Result::kOk, Result::kOk,
                                  Result::kOk},
                      ProfileCase{"ShaderModel2", gpu::Profile::kShaderModel2,
                                  gpu::VertexProcessing::kPureHardware, Result::kNotAvailable,
                                  Result::kNotAvailable, Result::kOk},
                      ProfileCase{"NoHardwareVertexProcessing",
                                  gpu::Profile::kNoHardwareVertexProcessing,
                                  gpu::VertexProcessing::kSoftware, Result::kOk,
                                  Result::kNotAvailable, Result::kOk},
                      ProfileCase{"NoCompressedTextures", gpu::Profile::kNoCompressedTextures,
                                  gpu::VertexProcessing::kPureHardware, Result::kOk, Result::kOk,
                                  Result::kNotAvailable}),
    CaseName());

TEST(GpuTables, ProfilesAndSizes) {
  gpu::Stage stage;
  uint32_t version = 0;
  ASSERT_TRUE(gpu::ParseProfile("vs_3_0", &stage, &version));
  EXPECT_EQ(stage, gpu::Stage::kVertex);
  // The major number sits in the second byte and the minor in the lowest, so 3_0 becomes 0x300.
  // The letter b in ps_2_b is stored as minor 1, which gives 0x201.
  EXPECT_EQ(version, 0x300u);
  ASSERT_TRUE(gpu::ParseProfile("ps_2_b", &stage, &version));
  EXPECT_EQ(version, 0x201u);
  // Each string breaks one thing: nothing at all, a model that is not known, a letter that model 3
  // does not take, missing underscores, an unknown stage, and a digit too many.
  for (const char* bad : {"", "vs_4_0", "ps_3_a", "vs20", "xs_2_0", "vs_2_00"})
    EXPECT_FALSE(gpu::ParseProfile(bad, &stage, &version)) << bad;
  EXPECT_EQ(gpu::ElementSize(gpu::decl::kFloat3), 12u);
  EXPECT_EQ(gpu::ElementSize(gpu::decl::kUnused), 0u);
  // A strip of n triangles shares edges and needs n + 2 vertices, so two need 4. No primitives
  // need no vertices.
  EXPECT_EQ(gpu::PrimitiveVertexCount(gpu::Primitive::kTriangleStrip, 2), 4u);
  EXPECT_EQ(gpu::PrimitiveVertexCount(gpu::Primitive::kTriangleList, 0), 0u);
  EXPECT_EQ(gpu::BytesPerPixel(gpu::fmt::kA16B16G16R16F), 8u);
}

// Surfaces describe themselves; the device names its own depth buffer; the
// recording adapter offers two and four samples and the non-maskable kind.
TEST(RecordingDevice, DescribesSurfacesAndSampleCounts) {
  auto system = gpu::CreateRecordingSystem();
  std::unique_ptr<gpu::Device> device;
  gpu::PresentParams params;
  params.width = 64;
  params.height = 32;
  params.multiSample = 4;
  // Made directly and not through the fallbacks, so a refusal of these sizes or samples would show
  // at once. The format is left at its default, which the back buffer's description then reports.
  ASSERT_EQ(system->CreateDevice(0, gpu::DeviceKind::kHardware, gpu::VertexProcessing::kHardware,
                                 params, &device),
            Result::kOk);
  gpu::SurfaceDesc desc;
  ASSERT_EQ(device->GetSurfaceDesc(device->BackBuffer(), &desc), Result::kOk);
  EXPECT_EQ(desc.width, 64u);
  EXPECT_EQ(desc.format, gpu::fmt::kX8R8G8B8);
  EXPECT_EQ(desc.multiSample, 4u);
  ASSERT_NE(device->DepthStencilSurface(), 0u);
  ASSERT_EQ(device->GetSurfaceDesc(device->DepthStencilSurface(), &desc), Result::kOk);
  EXPECT_EQ(desc.format, gpu::fmt::kD24S8);
  gpu::Handle texture = 0, level = 0;
  ASSERT_EQ(device->CreateTexture(16, 8, 2, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &texture),
            Result::kOk);
  // Level 1 halves both sides of the 16 by 8 texture, so its surface must report 8 by 4. The
  // texture's own handle is not a surface and is refused below.
  ASSERT_EQ(device->GetSurfaceLevel(texture, 1, &level), Result::kOk);
  ASSERT_EQ(device->GetSurfaceDesc(level, &desc), Result::kOk);
  EXPECT_EQ(desc.width, 8u);
  EXPECT_EQ(desc.height, 4u);
  EXPECT_EQ(device->GetSurfaceDesc(texture, &desc), Result::kInvalidCall);

  struct Case {
    uint32_t samples;
    Result result;
    uint32_t levels;
  };
  // Counts of 0, 2 and 4 have a single quality level. A count of 1 selects the non-maskable kind,
  // which has four. Counts 3 and 8 are not offered.
  for (Case c : {Case{0, Result::kOk, 1}, Case{1, Result::kOk, 4}, Case{2, Result::kOk, 1},
                 Case{3, Result::kNotAvailable, 0}, Case{4, Result::kOk, 1},
                 Case{8, Result::kNotAvailable, 0}}) {
    uint32_t levels = 0;
    EXPECT_EQ(system->CheckMultiSample(0, gpu::DeviceKind::kHardware, gpu::fmt::kA8R8G8B8, true,
                                       c.samples, &levels),
              c.result)
        << c.samples;
    // The level count is compared for accepted queries alone, so what a refused one leaves there
    // is not part of the test.
    if (c.result == Result::kOk) {
      EXPECT_EQ(levels, c.levels) << c.samples;
    }
  }
  // Two samples are offered for the 32-bit format above but not for this one. The levels pointer
  // may be null when the caller does not want the number.
  EXPECT_EQ(
      system->CheckMultiSample(0, gpu::DeviceKind::kHardware, gpu::fmt::kR5G6B5, true, 2, nullptr),
      Result::kNotAvailable);
}

// Each upload's line carries the hash of exactly the bytes uploaded, however
// often the same bytes, or bytes that differ only inside, come again: to one
// buffer or another, at another place, too short or too long to be kept.
TEST(RecordingDevice, UploadLinesHashTheBytesUploaded) {
  auto d = MakeDevice();
  gpu::Handle vb[2] = {};
  for (gpu::Handle& h : vb)
    ASSERT_EQ(d->CreateVertexBuffer(8192, gpu::usage::kDynamic, gpu::Pool::kDefault, &h),
              Result::kOk);
  std::vector<uint8_t> quads(960);
  for (size_t i = 0; i < quads.size(); ++i) quads[i] = uint8_t(i * 7 + 3);
  // Differs from quads in one bit of byte 480, the middle. A lookup that compared the ends alone
  // would take the two for the same bytes.
  std::vector<uint8_t> inside = quads;  // the same first and last words
  inside[480] ^= 1;
  std::vector<uint8_t> longer(3000, 0x5A);
  const std::vector<uint8_t> four = {1, 2, 3, 4};
  struct Upload {
    int buffer;
    uint32_t offset;
    const std::vector<uint8_t>* bytes;
  };
  // The order does the work: the same bytes again, a changed middle, back to the first, then
  // another buffer and another offset. The long and short runs come twice each, and the first run
  // returns at the end after the others have been hashed.
  const Upload uploads[] = {{0, 0, &quads}, {0, 0, &quads},  {0, 0, &inside}, {0, 0, &quads},
                            {1, 0, &quads}, {0, 96, &quads}, {0, 0, &longer}, {0, 0, &longer},
                            {0, 0, &four},  {0, 0, &four},   {1, 0, &inside}, {1, 0, &inside},
                            {0, 0, &quads}};
  int n = 0;
  for (const Upload& u : uploads) {
    void* p = nullptr;
    const uint32_t size = uint32_t(u.bytes->size());
    // The lock covers exactly the run's size at its offset, so the hash must not take in the rest
    // of the 8192-byte buffer, which still holds earlier uploads.
    ASSERT_EQ(d->LockBuffer(vb[u.buffer], u.offset, size, gpu::lock::kDiscard, &p), Result::kOk);
    std::memcpy(p, u.bytes->data(), size);
    ASSERT_EQ(d->UnlockBuffer(vb[u.buffer]), Result::kOk);
    // The frame is never presented and keeps growing, so the last occurrence is the line of the
    // unlock just made. Comparing to the end of the text also shows that this line comes last.
    const std::string frame = gpu::record::CurrentFrame(*d);
    const size_t at = frame.rfind("UnlockBuffer ");
    ASSERT_NE(at, std::string::npos);
    char want[64];
    // The line holds the buffer's handle and the hash as 16 hexadecimal digits with leading zeros.
    // The expected hash is worked out from the caller's own bytes, so it does not depend on what
    // the device kept.
    std::snprintf(want, sizeof want, "UnlockBuffer %u %016" PRIx64 "\n", vb[u.buffer],
                  plat::gpu::keep::HashBytes(u.bytes->data(), size));
    EXPECT_EQ(frame.substr(at), want) << "upload " << n;
    ++n;
  }
}

// An unlock sends on the range its lock handed out, not the whole buffer;
// a texture level unlock sends the level. A dynamic texture of the default
// pool locks; another texture of that pool does not.
TEST(RecordingDevice, UploadsTheLockedRangeAndLocksDynamicTextures) {
  auto d = MakeDevice();
  EXPECT_TRUE(d->GetCaps().dynamicTextures);
  gpu::Handle vb = 0;
  ASSERT_EQ(d->CreateVertexBuffer(65536, gpu::usage::kDynamic, gpu::Pool::kDefault, &vb),
            Result::kOk);
  // The counter runs for the device's whole life, so the checks below look at the growth since
  // this point.
  const uint64_t before = d->UploadedBytes();
  void* p = nullptr;
  ASSERT_EQ(d->LockBuffer(vb, 4096, 96, gpu::lock::kNoOverwrite, &p), Result::kOk);
  ASSERT_EQ(d->UnlockBuffer(vb), Result::kOk);
  EXPECT_EQ(d->UploadedBytes() - before, 96u);
  ASSERT_EQ(d->LockBuffer(vb, 65000, 0, 0, &p), Result::kOk);
  ASSERT_EQ(d->UnlockBuffer(vb), Result::kOk);
  // 65536 - 65000 = 536 bytes, added to the 96 from before.
  EXPECT_EQ(d->UploadedBytes() - before, 96u + 536u) << "a length of 0 runs to the end";
  gpu::Handle dynamic = 0, fixed = 0;
  ASSERT_EQ(d->CreateTexture(4, 4, 1, gpu::usage::kDynamic, gpu::fmt::kA8R8G8B8,
                             gpu::Pool::kDefault, &dynamic),
            Result::kOk);
  ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kDefault, &fixed),
            Result::kOk);
  gpu::LockedRect lr;
  // A fixed texture of the default pool refuses the lock. The dynamic one is accepted and adds 4 *
  // 4 pixels of 4 bytes, which is 64.
  EXPECT_EQ(d->LockTexture(fixed, 0, nullptr, 0, &lr), Result::kInvalidCall);
  ASSERT_EQ(d->LockTexture(dynamic, 0, nullptr, gpu::lock::kDiscard, &lr), Result::kOk);
  ASSERT_EQ(d->UnlockTexture(dynamic, 0), Result::kOk);
  EXPECT_EQ(d->UploadedBytes() - before, 96u + 536u + 64u);
  for (gpu::Handle h : {vb, dynamic, fixed}) EXPECT_EQ(d->Release(h), Result::kOk);
}

// A level locked by a rectangle sends and hashes the rectangle's rows alone:
// two textures that differ only outside it unlock alike, and the next lock
// without one counts the whole level again.
TEST(RecordingDevice, RectangleUnlockCoversItsRowsAlone) {
  auto d = MakeDevice();
  // Takes the last UnlockTexture line and returns what follows its last space, the hash. Without
  // such a line it returns an empty string, which the check after the loop catches, since two
  // empty strings would otherwise pass as equal hashes.
  auto lastUnlockHash = [&] {
    const std::string frame = gpu::record::CurrentFrame(*d);
    const size_t at = frame.rfind("UnlockTexture ");
    if (at == std::string::npos) return std::string();
    const std::string line = frame.substr(at, frame.find('\n', at) - at);
    return line.substr(line.rfind(' ') + 1);
  };
  struct Lock {
    gpu::Rect rect;
    uint64_t bytes;
  };
  // The first rectangle is narrower than the level, so its rows lie apart in memory: 8 pixels by 4
  // rows by 4 bytes is 128. The second spans the full width, so its rows follow one another: 256
  // bytes.
  for (const Lock& lock : {Lock{{4, 2, 12, 6}, 8 * 4 * 4}, Lock{{0, 2, 16, 6}, 16 * 4 * 4}}) {
    std::string hashes[2];
    for (int which = 0; which < 2; ++which) {
      gpu::Handle texture = 0;
      ASSERT_EQ(d->CreateTexture(16, 16, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &texture),
                Result::kOk);
      gpu::LockedRect lr;
      ASSERT_EQ(d->LockTexture(texture, 0, nullptr, 0, &lr), Result::kOk);
      // The two textures get different fillings, and the rectangle is then written with the same
      // bytes in both. Taking in anything outside the rectangle would make the hashes differ.
      std::memset(lr.bits, which ? 0x22 : 0x11, size_t(lr.pitch) * 16);
      ASSERT_EQ(d->UnlockTexture(texture, 0), Result::kOk);
      // Read after the whole-level upload, so that filling is not part of the sums below.
      const uint64_t before = d->UploadedBytes();
      ASSERT_EQ(d->LockTexture(texture, 0, &lock.rect, 0, &lr), Result::kOk);
      const size_t row = size_t(lock.rect.right - lock.rect.left) * 4;
      // A rectangle lock hands out the address of its top left pixel, so rows are counted from the
      // rectangle's top. Rows lie a full pitch apart, but just the rectangle's width is written in
      // each, which leaves the pixels beside it as they were.
      for (int y = lock.rect.top; y < lock.rect.bottom; ++y)
        std::memset(static_cast<uint8_t*>(lr.bits) + size_t(y - lock.rect.top) * lr.pitch, 0x33,
                    row);
      ASSERT_EQ(d->UnlockTexture(texture, 0), Result::kOk);
      EXPECT_EQ(d->UploadedBytes() - before, lock.bytes);
      // Must be read before the next lock, because the whole-level unlock below adds a line of its
      // own.
      hashes[which] = lastUnlockHash();
      ASSERT_EQ(d->LockTexture(texture, 0, nullptr, 0, &lr), Result::kOk);
      ASSERT_EQ(d->UnlockTexture(texture, 0), Result::kOk);
      // The second unlock adds the full 16 * 16 * 4 = 1024 bytes, so the rectangle of the earlier
      // lock is not carried over.
      EXPECT_EQ(d->UploadedBytes() - before, lock.bytes + 16 * 16 * 4);
      EXPECT_EQ(d->Release(texture), Result::kOk);
    }
    EXPECT_FALSE(hashes[0].empty());
    EXPECT_EQ(hashes[0], hashes[1]);
  }
}

// The scissor rectangle is kept as set, refused when inside out, and made
// the whole target again when target 0 changes.
TEST(RecordingDevice, ScissorRectangle) {
  auto d = MakeDevice();
  EXPECT_EQ(d->SetScissorRect({4, 4, 20, 30}), Result::kOk);
  // The right edge lies left of the left edge. The next one is the right way round but starts at
  // -1, and both count as refused.
  EXPECT_EQ(d->SetScissorRect({20, 4, 4, 30}), Result::kInvalidCall);
  EXPECT_EQ(d->SetScissorRect({-1, 0, 4, 4}), Result::kInvalidCall);
  EXPECT_EQ(gpu::record::RefusedCalls(*d), 2u);
  EXPECT_EQ(d->SetRenderTarget(0, d->BackBuffer()), Result::kOk);
  EXPECT_NE(gpu::record::CurrentFrame(*d).find("SetScissorRect 4 4 20 30\n"), std::string::npos);
}

// Entries of textures and surfaces let go are used again for new ones: a new
// texture's surface holds what its level holds, never the fill of a cleared
// target let go before it, and has its own sizes.
TEST(RecordingDevice, EntriesLetGoStartClean) {
  // Makes a texture that is never written, copies its surface into a new target and returns the
  // bytes read back. Run on a new device and on a used one, it shows whether anything was left
  // over. Releasing the texture is enough for its surface too, as the live counts at the end
  // confirm.
  auto copyOfNewTexture = [](gpu::Device& d) {
    gpu::Handle texture = 0, surface = 0, target = 0;
    EXPECT_EQ(d.CreateTexture(8, 4, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &texture),
              Result::kOk);
    EXPECT_EQ(d.GetSurfaceLevel(texture, 0, &surface), Result::kOk);
    gpu::SurfaceDesc desc;
    EXPECT_EQ(d.GetSurfaceDesc(surface, &desc), Result::kOk);
    EXPECT_EQ(desc.width, 8u);
    EXPECT_EQ(desc.height, 4u);
    EXPECT_EQ(d.CreateRenderTarget(8, 4, gpu::fmt::kA8R8G8B8, 0, &target), Result::kOk);
    EXPECT_EQ(d.StretchRect(surface, nullptr, target, nullptr, 0), Result::kOk);
    gpu::Image image;
    EXPECT_EQ(d.ReadBack(target, &image), Result::kOk);
    EXPECT_EQ(d.Release(target), Result::kOk);
    EXPECT_EQ(d.Release(texture), Result::kOk);
    return image.rgba;
  };
  auto fresh = MakeDevice();
  // The reference comes from a device on which nothing was let go before, so the test need not say
  // what an unwritten texture holds.
  const std::vector<uint8_t> expected = copyOfNewTexture(*fresh);
  ASSERT_EQ(expected.size(), 8u * 4 * 4);

  auto used = MakeDevice();
  // Both sizes differ from the 8 by 4 texture made later, so a width or height kept from an old
  // entry would show in the surface's description.
  for (uint32_t side : {16u, 8u}) {
    gpu::Handle texture = 0, surface = 0;
    ASSERT_EQ(used->CreateTexture(side, side, 1, gpu::usage::kRenderTarget, gpu::fmt::kA8R8G8B8,
                                  gpu::Pool::kDefault, &texture),
              Result::kOk);
    ASSERT_EQ(used->GetSurfaceLevel(texture, 0, &surface), Result::kOk);
    ASSERT_EQ(used->SetRenderTarget(0, surface), Result::kOk);
    ASSERT_EQ(used->Clear(gpu::clear::kTarget, 0xFF10A0C0u, 1.0f, 0), Result::kOk);
    // Puts the back buffer in place again, so the texture is no longer the render target when it
    // is let go.
    ASSERT_EQ(used->SetRenderTarget(0, used->BackBuffer()), Result::kOk);
    gpu::Handle rects = 0;
    ASSERT_EQ(
        used->CreateTexture(side, side, 2, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &rects),
        Result::kOk);
    gpu::LockedRect lr;
    const gpu::Rect rect{0, 0, 2, 2};
    // Locks a small rectangle of the second level, so that an entry with a rectangle lock in its
    // past is among those let go.
    ASSERT_EQ(used->LockTexture(rects, 1, &rect, 0, &lr), Result::kOk);
    ASSERT_EQ(used->UnlockTexture(rects, 1), Result::kOk);
    ASSERT_EQ(used->Release(rects), Result::kOk);
    ASSERT_EQ(used->Release(texture), Result::kOk);
  }
  EXPECT_EQ(copyOfNewTexture(*used), expected);
  EXPECT_EQ(used->LiveResources(), fresh->LiveResources());
}

// A matrix set again, or changed in place and set again, hashes by its bits
// at each call: the same calls from fresh arrays give the same hash, and a
// changed matrix in any place gives another.
TEST(RecordedTransforms, EachSetHashesTheMatrixItIsGiven) {
  float a[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float b[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  // Plays a list of view matrices on a new device and returns the hash of all calls. In place,
  // each matrix is first copied into one array, so the device sees the same address with changed
  // contents. The projection set in between makes the two slots take turns.
  const auto hashOf = [&a](const std::vector<const float*>& sets, bool inPlace) {
    auto d = MakeDevice();
    float moving[16];
    for (const float* m : sets) {
      const float* given = m;
      if (inPlace) {
        std::memcpy(moving, m, sizeof moving);
        given = moving;
      }
      EXPECT_EQ(d->SetTransform(gpu::Transform::kView, given), Result::kOk);
      EXPECT_EQ(d->SetTransform(gpu::Transform::kProjection, a), Result::kOk);
    }
    return gpu::record::CallsHash(*d);
  };
  // Each other list differs from a, b, a in one matrix, at the second, third or first place, and
  // each must change the hash. The same list through one moving array must not.
  const uint64_t aba = hashOf({a, b, a}, false);
  EXPECT_EQ(hashOf({a, b, a}, true), aba);
  EXPECT_NE(hashOf({a, a, a}, true), aba);
  EXPECT_NE(hashOf({a, b, b}, true), aba);
  EXPECT_NE(hashOf({b, b, a}, false), aba);
  // The switch must be off before the call, because the device is made inside it. Without text the
  // hash has to come out the same.
  gpu::SetCallTextKept(false);
  const uint64_t quiet = hashOf({a, b, a}, true);
  gpu::SetCallTextKept(true);
  EXPECT_EQ(quiet, aba);
}

// Registers sent again hash by the bytes sent: after a write over part of a
// range, or a reset, sending the range's new contents and sending its old
// ones are different calls.
TEST(RecordedConstants, EachSetHashesTheRegistersItIsGiven) {
  const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const float x[4] = {9, 9, 9, 9};
  // What registers 10 and 11 hold once x has been written over the second of them.
  const float mix[8] = {1, 2, 3, 4, 9, 9, 9, 9};
  const float zero[8] = {};
  enum Between { kOverlap, kReset };
  // Sends a, disturbs the registers by an overlapping write or a reset, then sends the last range
  // twice. The second send repeats the first exactly, so a hash kept from the one before may
  // answer it but must be the right one.
  const auto hashOf = [&](Between between, const float* last) {
    auto d = MakeDevice();
    EXPECT_EQ(d->SetConstants(gpu::ConstFile::kVertexFloat, 10, a, 2), Result::kOk);
    if (between == kOverlap)
      EXPECT_EQ(d->SetConstants(gpu::ConstFile::kVertexFloat, 11, x, 1), Result::kOk);
    else
      EXPECT_EQ(d->Reset(d->Params()), Result::kOk);
    EXPECT_EQ(d->SetConstants(gpu::ConstFile::kVertexFloat, 10, last, 2), Result::kOk);
    EXPECT_EQ(d->SetConstants(gpu::ConstFile::kVertexFloat, 10, last, 2), Result::kOk);
    return gpu::record::CallsHash(*d);
  };
  // After the overlap, mix equals what the registers now hold, while a equals what was last sent
  // for this range. Taking either for a repeat of the first send would make the two hashes the
  // same.
  EXPECT_NE(hashOf(kOverlap, mix), hashOf(kOverlap, a));
  // The same question after a reset, where the registers are back at zero and a is again what was
  // sent before.
  EXPECT_NE(hashOf(kReset, zero), hashOf(kReset, a));
  // Sent twice from other arrays with the same bytes: the same calls.
  float copy[8];
  std::memcpy(copy, mix, sizeof copy);
  EXPECT_EQ(hashOf(kOverlap, copy), hashOf(kOverlap, mix));
  gpu::SetCallTextKept(false);
  // The device is made while the text is off, and the comparison below runs with it on again, so
  // the two hashes come from one device of each kind.
  const uint64_t quiet = hashOf(kOverlap, mix);
  gpu::SetCallTextKept(true);
  EXPECT_EQ(quiet, hashOf(kOverlap, mix));
}
