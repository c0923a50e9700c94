/*
 * Checks CScreenFX by feeding it area glow text, per-frame inputs and effect requests, calling
 * Render, then reading back which passes the frame recorded and with what values. Requests stay
 * set between frames while the pass list covers the last frame only, so several tests render
 * repeatedly on one object to see what carries over. The later tests attach small effects to a
 * recording GPU device, or load them from a temporary data folder, to see which passes draw, which
 * constants reach the effect and when a source or its compiled file is read.
 */
#include "fx/screen_fx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fx/effect_primitives.h"
#include "platform/effect.h"
#include "platform/gpu.h"
#include "platform/log.h"
#include "tests/support/gpu_scenes.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/area_glow_writer.h"

namespace {

// Stands in for the game's area lookup. The numbers have a gap on purpose of the table: MainMap is
// 0, Everywhere is 1, but Boys_Dorm is 14, so a reader that stored settings by line order instead
// of by area number would fail. An unlisted name gives -1, which the reader must count as unknown.
int32_t TestArea(const char* name) {
  static const char* const kNames[] = {"MainMap", "Everywhere", "Boys_Dorm"};
  for (int32_t i = 0; i < 3; ++i)
    if (std::strcmp(kNames[i], name) == 0) return i == 2 ? 14 : i;
  return -1;
}

// Matches a fragment anywhere in a recent log line, so a test can pin the telling part of a
// message without its prefix.
bool AnyLogHas(const char* text) {
  for (const std::string& line : plat::RecentLogLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class ScreenFxTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    fx_ = std::make_unique<CScreenFX>();
    // The heat haze sources are a global that outlives the fixture, so they are emptied here or
    // one test's sources could reach the next.
    g_heatHazeSources.Clear();
  }
  // Returns the number of lines that were applied to an area. The text goes in as pointer and
  // length, as a file's bytes would.
  int32_t Read(const std::string& text) {
    return fx_->ReadAreaSettings(text.data(), static_cast<uint32_t>(text.size()), TestArea);
  }
  // The passes of the last frame as (effect, technique) text.
  std::vector<std::string> Passes() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < fx_->FramePassCount(); ++i) {
      const ScreenFxPass& p = fx_->FramePass(i);
      // A pass without a technique is given by its effect name alone; the colon form appears only
      // when the technique pointer is set.
      out.push_back(std::string(kScreenFxEffectNames[p.effect]) +
                    (p.technique ? std::string(":") + p.technique : std::string()));
    }
    return out;
  }
  // The decrement sits behind the && and so runs only on a matching effect, which makes nth count
  // matches, not passes. With nth 1 the first match lowers it to 0 and the second is returned. The
  // pointer refers to the record of the last frame, so read it before rendering again.
  const ScreenFxPass* Find(int32_t effect, int32_t nth = 0) const {
    for (int32_t i = 0; i < fx_->FramePassCount(); ++i)
      if (fx_->FramePass(i).effect == effect && nth-- == 0) return &fx_->FramePass(i);
    return nullptr;
  }
  std::unique_ptr<CScreenFX> fx_;
};

TEST_F(ScreenFxTest, TheWritersTextIsTheFormatWrittenByHand) {
  const std::string byHand =
      "# area enabled threshold strength scale reserved raw\n"
      "Boys_Dorm 1 200 96 4 1 0\n"
      "MainMap 0 230 80 2 1 1\n";
  // Comparing the writer with literal text, then reading that same literal, keeps writer and
  // reader from drifting together into a format that only the two of them agree on.
  EXPECT_EQ(
      tools::WriteAreaGlow({{"Boys_Dorm", 1, 200, 96, 4, 1, 0}, {"MainMap", 0, 230, 80, 2, 1, 1}}),
      byHand);
  EXPECT_EQ(Read(byHand), 2);
  const AreaGlowSetting& dorm = fx_->Area(14);
  EXPECT_TRUE(dorm.enabled);
  EXPECT_FALSE(dorm.raw);
  EXPECT_EQ(dorm.threshold, 200);
  EXPECT_EQ(dorm.strength, 96);
  EXPECT_EQ(dorm.scale, 4);
  EXPECT_EQ(dorm.reserved, 1);
  // A disabled area still keeps its other fields: MainMap is off, yet its raw flag reads back as
  // set.
  EXPECT_FALSE(fx_->Area(0).enabled);
  EXPECT_TRUE(fx_->Area(0).raw);
}

TEST_F(ScreenFxTest, CommasBlanksAndCommentsReadAsTheLineReaderReadsThem) {
  const std::string text =
      "\n"
      "# a comment\n"
      "   \n"
      "Boys_Dorm,1,10,20,3,0,1\r\n"
      "Nowhere 1 1 1 1 1 1\n"
      "MainMap 1 2\n";
  // Only the Boys_Dorm line counts. It uses commas and ends in a carriage return, and both are
  // accepted. Blank and comment lines are passed over without a complaint, the Nowhere line is
  // reported as an unknown area, and the MainMap line with two values instead of six is reported
  // as unreadable and changes nothing.
  EXPECT_EQ(Read(text), 1);
  EXPECT_TRUE(fx_->Area(14).raw);
  EXPECT_EQ(fx_->Area(14).strength, 20);
  EXPECT_TRUE(AnyLogHas("1 lines of the area glow settings do not read"));
  EXPECT_TRUE(AnyLogHas("1 unknown areas (the first 'Nowhere')"));
  EXPECT_FALSE(fx_->Area(0).enabled);
  // Asking for an area outside the table must answer with a disabled setting, at the low end as
  // well as the high one.
  EXPECT_FALSE(fx_->Area(-1).enabled);
  EXPECT_FALSE(fx_->Area(64).enabled);
}

TEST_F(ScreenFxTest, AMissingOrOversizedFileLeavesEveryAreaDark) {
  // A good file is loaded first so that the failed load after it has something to clear: a failure
  // must not leave the earlier glow in force.
  Put("Config/effects.dat", tools::WriteAreaGlow(tools::DemoAreaGlow()));
  ASSERT_TRUE(fx_->LoadAreaSettings("Config/effects.dat", TestArea));
  EXPECT_TRUE(fx_->Area(14).enabled);
  EXPECT_FALSE(fx_->LoadAreaSettings("Config/none.dat", TestArea));
  EXPECT_FALSE(fx_->Area(14).enabled);
  EXPECT_TRUE(AnyLogHas("the area glow file 'Config/none.dat' cannot be read"));
  // One byte over the limit, and all of it a single comment line, so the text itself would be
  // acceptable and only the size can cause the refusal.
  Put("Config/big.dat", std::string(CScreenFX::kMaxFileBytes + 1, '#'));
  EXPECT_FALSE(fx_->LoadAreaSettings("Config/big.dat", TestArea));
  EXPECT_TRUE(AnyLogHas("is larger than"));
}

TEST_F(ScreenFxTest, AnAreaNotListedHasNoGlowAndKeepsThePreviousValues) {
  Read("Boys_Dorm 1 200 96 6 2 1\n");
  ScreenFxFrame frame;
  frame.area = 14;
  // Outdoor frames add depth of field, so the tests that look at other passes turn the exterior
  // flag off to keep it out of the list.
  frame.exterior = false;
  fx_->Render(frame);
  EXPECT_TRUE(fx_->Requests().glowOn);
  EXPECT_EQ(Passes(),
            (std::vector<std::string>{"ScrFX_Luminance", "ScrFX_Bloom:BloomHorizontalTechnique",
                                      "ScrFX_Bloom:BloomVerticalTechnique", "ScrFX_Combine"}));
  // Settings in bytes reach the shaders as fractions of 255, but the bloom scale is halved
  // instead: 6 in the file becomes 3.0 in the pass.
  EXPECT_FLOAT_EQ(Find(kScrFxLuminance)->values[0], 200 / 255.0f);
  EXPECT_FLOAT_EQ(Find(kScrFxBloom)->values[0], 3.0f);
  EXPECT_FLOAT_EQ(Find(kScrFxCombine)->values[0], 96 / 255.0f);
  // Area 2 has no line in the settings. The glow request is switched off, but threshold and scale
  // keep the numbers of the last lit area, so glowOn has to be looked at before them.
  frame.area = 2;
  fx_->Render(frame);
  EXPECT_FALSE(fx_->Requests().glowOn);
  EXPECT_EQ(fx_->Requests().glowThreshold, 200);
  EXPECT_EQ(fx_->Requests().bloomScale, 6);
  EXPECT_EQ(fx_->FramePassCount(), 0);
  // An area number beyond the table is treated like an unlisted one.
  frame.area = 70;
  fx_->Render(frame);
  EXPECT_FALSE(fx_->Requests().glowOn);
}

// With raw 0 the time cycle scales threshold and strength as a fraction of 255: 230 × 128 / 255 is
// 115 and 80 × 128 / 255 is 40 after dropping the fraction, while a cycle of 255 leaves both as
// they are. Raw 1 skips the scaling. An active mirror gives 230, 80 and scale 4 even though the
// line asks for scale 3 and the cycle is 128.
TEST_F(ScreenFxTest, TheTimeCycleScalesGlowUnlessRawAndAMirrorFixesIt) {
  struct Case {
    int32_t raw;
    uint8_t cycle;
    bool mirror;
    int32_t threshold, strength, scale;
  };
  const Case cases[] = {
      {0, 128, false, 115, 40, 3},
      {1, 128, false, 230, 80, 3},
      {0, 255, false, 230, 80, 3},
      {0, 128, true, 230, 80, 4},
  };
  for (const Case& c : cases) {
    // Requests persist, so without this a case could pass on values left by the one before it.
    fx_->ResetRequests();
    Read("Boys_Dorm 1 230 80 3 0 " + std::to_string(c.raw) + "\n");
    ScreenFxFrame frame;
    frame.area = 14;
    frame.cycleThreshold = frame.cycleStrength = c.cycle;
    frame.mirrorActive = c.mirror;
    fx_->Render(frame);
    EXPECT_EQ(fx_->Requests().glowThreshold, c.threshold) << c.raw << " " << int{c.cycle};
    EXPECT_EQ(fx_->Requests().glowStrength, c.strength);
    EXPECT_EQ(fx_->Requests().bloomScale, c.scale);
  }
}

// The setting is scaled by the cycle first and held to 0..255 afterwards: clamping first would
// give 255 × 128 / 255 = 128, not the expected 255. The product 2000000000 × 128 does not fit in
// 32 bits, so it needs a wider type. The negative strength ends at 0, not at a wrapped byte.
TEST_F(ScreenFxTest, OutsizedSettingsAndRequestsStayInTheirBytes) {
  Read("Boys_Dorm 1 2000000000 -2000000000 2000000000 0 0\n");
  ScreenFxFrame frame;
  frame.area = 14;
  frame.exterior = false;
  frame.cycleThreshold = frame.cycleStrength = 128;
  fx_->Requests().dizzyOn = true;
  // Converting a float this large straight to an integer is undefined in C++, so the amount has to
  // be limited before it becomes the alpha of the tint.
  fx_->Requests().dizzyAmount = 1e30f;
  fx_->Render(frame);
  EXPECT_EQ(fx_->Requests().glowThreshold, 255);
  EXPECT_EQ(fx_->Requests().glowStrength, 0);
  EXPECT_EQ(fx_->Requests().bloomScale, 255);
  ASSERT_NE(Find(kScrFxModulate), nullptr);
  EXPECT_FLOAT_EQ(Find(kScrFxModulate)->values[3], 1.0f);
}

// A default frame counts as outdoors and asks for depth of field without any request. Zoom blur
// then adds its own pass but shares the blurred image, so ScrFX_GaussianBlur is listed once, not
// twice. A zoom strength of 64 arrives as 0.5. Indoors with zoom blur off, the blur has no user
// left and is dropped too.
TEST_F(ScreenFxTest, DepthOfFieldRunsOutdoorsAfterOneHalfSizeBlur) {
  ScreenFxFrame frame;
  fx_->Render(frame);
  EXPECT_EQ(Passes(), (std::vector<std::string>{"ScrFX_GaussianBlur", "ScrFX_DepthOfField"}));
  EXPECT_FLOAT_EQ(Find(kScrFxDepthOfField)->values[0], 120 / 255.0f);
  fx_->Requests().zoomBlurOn = true;
  fx_->Requests().zoomBlurStrength = 64;
  fx_->Render(frame);
  EXPECT_EQ(Passes(), (std::vector<std::string>{"ScrFX_GaussianBlur", "ScrFX_DepthOfField",
                                                "ScrFX_OutOfFocus"}));
  EXPECT_FLOAT_EQ(Find(kScrFxOutOfFocus)->values[0], 0.5f);
  frame.exterior = false;
  fx_->Requests().zoomBlurOn = false;
  fx_->Render(frame);
  EXPECT_EQ(fx_->FramePassCount(), 0);
}

TEST_F(ScreenFxTest, DizzinessRunsWobbleMotionBlurAndTintAboveItsFloor) {
  ScreenFxFrame frame;
  frame.exterior = false;
  fx_->Requests().dizzyOn = true;
  // An amount this small runs no pass at all, so the motion blur history is still unseeded when
  // the stronger amount arrives below.
  fx_->Requests().dizzyAmount = 0.005f;
  fx_->Render(frame);
  EXPECT_EQ(fx_->FramePassCount(), 0);
  fx_->Requests().dizzyAmount = 0.5f;
  fx_->Render(frame);
  EXPECT_EQ(Passes(),
            (std::vector<std::string>{"ScrFX_GaussianBlur", "ScrFX_Wobble",
                                      "ScrFX_MotionBlur:AccumulateTechnique",
                                      "ScrFX_MotionBlur:AccumulateTechnique",
                                      "ScrFX_MotionBlur:DefaultTechnique", "ScrFX_Modulate"}));
  EXPECT_FLOAT_EQ(Find(kScrFxWobble)->values[0], 0.005f);
  EXPECT_FLOAT_EQ(Find(kScrFxWobble)->values[1], 0.5f);
  // The two accumulate passes differ in weight: the first, at 0, seeds the history and the second,
  // at 0.25, blends into it. The tint's alpha goes through a byte, so 0.5 × 255 = 127.5 is cut to
  // 127.
  EXPECT_FLOAT_EQ(Find(kScrFxMotionBlur, 0)->values[0], 0.0f);
  EXPECT_FLOAT_EQ(Find(kScrFxMotionBlur, 1)->values[0], 0.25f);
  EXPECT_FLOAT_EQ(Find(kScrFxModulate)->values[3], 127 / 255.0f);
  EXPECT_FALSE(fx_->Requests().historyInvalid);
  // Once the history is valid the seeding pass drops out, leaving one accumulate pass and five
  // passes in all. Below, six passes is the sign that the history was started again, and it lasts
  // for one frame only.
  fx_->Render(frame);
  EXPECT_EQ(fx_->FramePassCount(), 5);
  // A new area, or a caller's word, starts the history again.
  frame.area = 3;
  fx_->Render(frame);
  EXPECT_EQ(fx_->FramePassCount(), 6);
  fx_->Render(frame);
  EXPECT_EQ(fx_->FramePassCount(), 5);
  fx_->InvalidateMotionBlurHistory();
  fx_->Render(frame);
  EXPECT_EQ(fx_->FramePassCount(), 6);
}

TEST_F(ScreenFxTest, PlayerBlurIsCappedAndWaitsForThePhotoView) {
  ScreenFxFrame frame;
  frame.exterior = false;
  fx_->Requests().playerBlurOn = true;
  // A factor of 2.0 is far over the cap and must come out as 0.5.
  fx_->Requests().playerBlurFactor = 2.0f;
  fx_->Render(frame);
  // The first frame in an area seeds the history, then accumulates.
  ASSERT_NE(Find(kScrFxMotionBlur, 1), nullptr);
  EXPECT_FLOAT_EQ(Find(kScrFxMotionBlur, 1)->values[0], 0.5f);
  // The request stays on; the photo view only holds the pass back for the frames in which it is
  // shown.
  frame.photoShown = true;
  fx_->Render(frame);
  EXPECT_EQ(fx_->FramePassCount(), 0);
}

TEST_F(ScreenFxTest, MudCountsDownByTwoAndEndsItself) {
  ScreenFxFrame frame;
  frame.exterior = false;
  fx_->Requests().mudOn = true;
  fx_->Requests().mudCountdown = 120;
  fx_->Render(frame);
  EXPECT_EQ(Passes(), (std::vector<std::string>{"ScrFX_Monochrome", "ScrFX_Modulate"}));
  EXPECT_FLOAT_EQ(Find(kScrFxModulate)->values[3], 1.0f);
  // The render above counts as the first frame. At 2 per frame a countdown of 120 takes 60
  // renders, and the one that reaches zero already draws nothing. The bound of 200 stops the loop
  // if the countdown never ends.
  int frames = 1;
  while (fx_->Requests().mudOn && frames < 200) {
    fx_->Render(frame);
    ++frames;
  }
  EXPECT_EQ(frames, 60);
  EXPECT_EQ(fx_->FramePassCount(), 0);
}

// Heat brings its own tint before the haze, and the filter tint comes last, so Modulate appears
// twice and Find needs its second argument to tell them apart. Alpha 0.4 becomes 102 of 255 and
// filter colour 51 becomes 0.2. Filter mode stays 1 in the second frame, yet only Monochrome runs:
// it takes the place of the filter tint.
TEST_F(ScreenFxTest, HeatMonochromeAndTheFilterTint) {
  ScreenFxFrame frame;
  frame.exterior = false;
  fx_->Requests().heatOn = true;
  fx_->Requests().heatAlpha = 0.4f;
  frame.filterMode = 1;
  frame.filterColour[0] = 51;
  fx_->Render(frame);
  EXPECT_EQ(Passes(),
            (std::vector<std::string>{"ScrFX_Modulate", "ScrFX_HeatHaze", "ScrFX_Modulate"}));
  EXPECT_FLOAT_EQ(Find(kScrFxModulate)->values[1], 130 / 255.0f);
  EXPECT_FLOAT_EQ(Find(kScrFxModulate)->values[3], 102 / 255.0f);
  EXPECT_FLOAT_EQ(Find(kScrFxHeatHaze)->values[0], 0.005f);
  EXPECT_FLOAT_EQ(Find(kScrFxModulate, 1)->values[0], 0.2f);
  fx_->Requests().heatOn = false;
  fx_->Requests().monochromeOn = true;
  fx_->Render(frame);
  EXPECT_EQ(Passes(), (std::vector<std::string>{"ScrFX_Monochrome"}));
}

TEST_F(ScreenFxTest, GaussianWeightsSumToOneOverThirteenSamples) {
  float offsets[13][4], weights[13][4];
  ComputeGaussianTables(320, 240, offsets, weights);
  float sum = 0.0f;
  // Each sample is a four-float vector for the shader; the weight is read from its first
  // component.
  for (auto& w : weights) sum += w[0];
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(offsets[0][1], 0.0f);
  // Samples 0, 6 and 12 are the left end, the centre and the right end of the pattern, reaching
  // two texels to each side. Offsets are in texture units, hence the division by the target width.
  EXPECT_FLOAT_EQ(offsets[0][0], -2.0f / 320.0f);
  EXPECT_FLOAT_EQ(offsets[6][0], 0.0f);
  EXPECT_FLOAT_EQ(offsets[6][1], 0.0f);
  EXPECT_GT(weights[6][0], weights[0][0]);
  EXPECT_FLOAT_EQ(offsets[12][0], 2.0f / 320.0f);
}

TEST_F(ScreenFxTest, BloomKernelsStepOneTexelAcrossTheQuarterTarget) {
  float kernel[kMaxBloomSamples * 4];
  // Each sample takes four floats, so kernel[8] is the x of sample 2, the centre of five. The flag
  // selects the axis, and the other component stays 0.
  ASSERT_EQ(ComputeBloomKernel(5, 160, true, kernel), 5);
  EXPECT_FLOAT_EQ(kernel[0], -2.0f / 160.0f);
  EXPECT_FLOAT_EQ(kernel[1], 0.0f);
  EXPECT_FLOAT_EQ(kernel[8], 0.0f);
  EXPECT_FLOAT_EQ(kernel[16], 2.0f / 160.0f);
  // An even count cannot be centred: four samples start at -2 and run to +1 texel, so kernel[13],
  // the y of sample 3, is 1/120.
  ASSERT_EQ(ComputeBloomKernel(4, 120, false, kernel), 4);
  EXPECT_FLOAT_EQ(kernel[1], -2.0f / 120.0f);
  EXPECT_FLOAT_EQ(kernel[0], 0.0f);
  EXPECT_FLOAT_EQ(kernel[13], 1.0f / 120.0f);
  // The count is held between 0 and the capacity of the buffer; without the upper limit, 1000
  // samples would write past the end of kernel.
  EXPECT_EQ(ComputeBloomKernel(1000, 120, false, kernel), kMaxBloomSamples);
  EXPECT_EQ(ComputeBloomKernel(-3, 120, false, kernel), 0);
}

// Takes what a pass sets and drops it.
class CountingStates : public plat::fx::StateManager {
 public:
  using R = plat::gpu::Result;
  // The object lives on the test's stack, so the reference calls keep no count and never delete
  // it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  R SetTransform(plat::gpu::Transform, const float*) override { return R::kOk; }
  R SetMaterial(const plat::gpu::Material&) override { return R::kOk; }
  R SetLight(uint32_t, const plat::gpu::Light&) override { return R::kOk; }
  R LightEnable(uint32_t, bool) override { return R::kOk; }
  R SetRenderState(uint32_t, uint32_t) override { return R::kOk; }
  R SetTexture(uint32_t, plat::gpu::Handle) override { return R::kOk; }
  R SetTextureStageState(uint32_t, uint32_t, uint32_t) override { return R::kOk; }
  R SetSamplerState(uint32_t, uint32_t, uint32_t) override { return R::kOk; }
  R SetFVF(uint32_t) override { return R::kOk; }
  R SetVertexShader(plat::gpu::Handle) override { return R::kOk; }
  R SetPixelShader(plat::gpu::Handle) override { return R::kOk; }
  R SetVertexShaderConstantF(uint32_t, const float*, uint32_t) override { return R::kOk; }
  R SetVertexShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return R::kOk; }
  R SetVertexShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return R::kOk; }
  R SetPixelShaderConstantF(uint32_t, const float*, uint32_t) override { return R::kOk; }
  R SetPixelShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return R::kOk; }
  R SetPixelShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return R::kOk; }
};

TEST_F(ScreenFxTest, OnlyPassesWithAnEffectAreDrawnAndTheyGetTheirConstants) {
  const std::string text =
      "texture gSceneTexture;\n"
      "float gBlurStrength;\n"
      "float4 gSceneTexturePixelSize;\n"
      "technique DefaultTechnique { pass P0 { ZEnable = false; } }\n";
  // The effect stays owned by this local pointer while CScreenFX is handed only the raw one.
  std::string errors;
  std::unique_ptr<plat::fx::Effect> effect =
      plat::fx::CreateEffect(text, nullptr, nullptr, &errors);
  ASSERT_TRUE(effect) << errors;
  auto system = plat::gpu::CreateRecordingSystem();
  std::unique_ptr<plat::gpu::Device> device;
  ASSERT_EQ(
      plat::gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &device, nullptr),
      plat::gpu::Result::kOk);
  CountingStates states;
  effect->SetDevice(device.get());
  effect->SetStateManager(&states);
  fx_->SetEffect(kScrFxDepthOfField, effect.get());
  ScreenFxFrame frame;
  fx_->Render(frame);
  // The counters add up over frames. Each render runs a Gaussian blur and a depth of field pass,
  // but only the second has an effect attached, and even that is not drawn while the scene texture
  // is 0. So the second render brings the totals to four run and one drawn.
  EXPECT_EQ(fx_->PassesRun(), 2u);
  EXPECT_EQ(fx_->PassesDrawn(), 0u);  // no scene texture
  frame.sceneTexture = 42;
  fx_->Render(frame);
  EXPECT_EQ(fx_->PassesRun(), 4u);
  EXPECT_EQ(fx_->PassesDrawn(), 1u);
  uint32_t scene = 0;
  ASSERT_TRUE(effect->GetTexture(effect->GetParameterByName("gSceneTexture"), &scene));
  EXPECT_EQ(scene, 42u);
  float strength = 0.0f;
  ASSERT_TRUE(effect->GetFloat(effect->GetParameterByName("gBlurStrength"), &strength));
  EXPECT_FLOAT_EQ(strength, 120 / 255.0f);
  float pixel[4] = {};
  ASSERT_TRUE(effect->GetVector(effect->GetParameterByName("gSceneTexturePixelSize"), pixel));
  // The pixel size is the reciprocal of the 640 by 480 frame, which lets the shader step by whole
  // pixels.
  EXPECT_FLOAT_EQ(pixel[0], 1.0f / 640.0f);
  EXPECT_FLOAT_EQ(pixel[1], 1.0f / 480.0f);
  // The device and the state manager are destroyed before the effect, and fx_ outlives all three,
  // so each pointer is cleared here to leave nothing dangling.
  effect->SetStateManager(nullptr);
  effect->SetDevice(nullptr);
  fx_->SetEffect(kScrFxDepthOfField, nullptr);
}

}  // namespace

namespace {

// Guards against blur tables kept from an earlier size. The list repeats a size, changes it,
// returns to the first and then alters the width alone, so a check that compared only the height,
// or refreshed only once, would send stale offsets.
TEST_F(ScreenFxTest, TheBlurTablesFollowTheTargetSizeFromFrameToFrame) {
  const std::string text =
      "texture gSceneTexture;\n"
      "float4 gSceneTextureSampleOffsets[13];\n"
      "float4 gGaussianWeights[13];\n"
      "technique DefaultTechnique { pass P0 { ZEnable = false; } }\n";
  std::string errors;
  std::unique_ptr<plat::fx::Effect> effect =
      plat::fx::CreateEffect(text, nullptr, nullptr, &errors);
  ASSERT_TRUE(effect) << errors;
  auto system = plat::gpu::CreateRecordingSystem();
  std::unique_ptr<plat::gpu::Device> device;
  ASSERT_EQ(
      plat::gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &device, nullptr),
      plat::gpu::Result::kOk);
  CountingStates states;
  effect->SetDevice(device.get());
  effect->SetStateManager(&states);
  fx_->SetEffect(kScrFxGaussianBlur, effect.get());
  // Each size the tables of that size, whatever size the frame before had.
  const int32_t sizes[][2] = {{640, 480}, {640, 480}, {800, 600}, {640, 480}, {642, 480}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    ScreenFxFrame frame;
    frame.width = size[0];
    frame.height = size[1];
    frame.sceneTexture = 42;
    fx_->Render(frame);
    float offsets[13][4], weights[13][4];
    // The blur runs at half size, so a 640 by 480 frame needs the tables for 320 by 240.
    ComputeGaussianTables(size[0] / 2, size[1] / 2, offsets, weights);
    float sentOffsets[13][4] = {}, sentWeights[13][4] = {};
    ASSERT_TRUE(effect->GetVectorArray(effect->GetParameterByName("gSceneTextureSampleOffsets"),
                                       &sentOffsets[0][0], 13));
    ASSERT_TRUE(effect->GetVectorArray(effect->GetParameterByName("gGaussianWeights"),
                                       &sentWeights[0][0], 13));
    // Both sides come from the same function with the same inputs, so the bytes must match exactly
    // and no tolerance is needed.
    EXPECT_EQ(std::memcmp(sentOffsets, offsets, sizeof offsets), 0);
    EXPECT_EQ(std::memcmp(sentWeights, weights, sizeof weights), 0);
  }
  effect->SetStateManager(nullptr);
  effect->SetDevice(nullptr);
  fx_->SetEffect(kScrFxGaussianBlur, nullptr);
}

// The effect declares three samples, so the kernels must hold three vectors spanning -1 to +1
// texel of the quarter-size target: 640 / 4 gives 1/160 across and 480 / 4 gives 1/120 down. A
// count fixed in the code would give a wider spread. Four passes run, but only the two bloom
// techniques have an effect to draw with.
TEST_F(ScreenFxTest, TheBloomTakesItsSampleCountFromItsEffect) {
  const std::string text =
      "texture gSceneTexture;\n"
      "int BLUR_SAMPLES = 3;\n"
      "float4 gHorizontalKernel[3];\n"
      "float4 gVerticalKernel[3];\n"
      "float gBloomScale;\n"
      "technique BloomHorizontalTechnique { pass P0 { ZEnable = false; } }\n"
      "technique BloomVerticalTechnique { pass P0 { ZEnable = false; } }\n";
  std::string errors;
  std::unique_ptr<plat::fx::Effect> effect =
      plat::fx::CreateEffect(text, nullptr, nullptr, &errors);
  ASSERT_TRUE(effect) << errors;
  auto system = plat::gpu::CreateRecordingSystem();
  std::unique_ptr<plat::gpu::Device> device;
  ASSERT_EQ(
      plat::gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &device, nullptr),
      plat::gpu::Result::kOk);
  CountingStates states;
  effect->SetDevice(device.get());
  effect->SetStateManager(&states);
  fx_->SetEffect(kScrFxBloom, effect.get());
  Read("Boys_Dorm 1 230 80 6 1 1\n");
  ScreenFxFrame frame;
  frame.area = 14;
  frame.exterior = false;
  frame.sceneTexture = 7;
  fx_->Render(frame);
  EXPECT_EQ(fx_->PassesRun(), 4u);
  EXPECT_EQ(fx_->PassesDrawn(), 2u);
  float kernel[12] = {};
  ASSERT_TRUE(effect->GetVectorArray(effect->GetParameterByName("gHorizontalKernel"), kernel, 3));
  EXPECT_FLOAT_EQ(kernel[0], -1.0f / 160.0f);
  EXPECT_FLOAT_EQ(kernel[8], 1.0f / 160.0f);
  ASSERT_TRUE(effect->GetVectorArray(effect->GetParameterByName("gVerticalKernel"), kernel, 3));
  EXPECT_FLOAT_EQ(kernel[1], -1.0f / 120.0f);
  float scale = 0.0f;
  ASSERT_TRUE(effect->GetFloat(effect->GetParameterByName("gBloomScale"), &scale));
  EXPECT_FLOAT_EQ(scale, 3.0f);
  effect->SetStateManager(nullptr);
  effect->SetDevice(nullptr);
  fx_->SetEffect(kScrFxBloom, nullptr);
}

}  // namespace

namespace {

TEST_F(ScreenFxTest, EffectsAreReadFromTheirFolderWithTheirIncludes) {
  // With no shader folder at all the load finds nothing and stays quiet; once the folder exists,
  // each missing or unreadable file is worth a log line.
  EXPECT_EQ(fx_->LoadMissingEffects("Shaders/PostProcess", nullptr, nullptr), 0);
  EXPECT_TRUE(plat::RecentLogLines().empty());
  Put("Shaders/PostProcess/strength.fxh", "float gBlurStrength;\n");
  Put("Shaders/PostProcess/ScrFX_DepthOfField.fxl",
      "#include \"strength.fxh\"\n"
      "technique DefaultTechnique { pass P0 { ZEnable = false; } }\n");
  Put("Shaders/PostProcess/ScrFX_Wobble.fxl", "technique {{{\n");
  // The result counts the effects held, not the files read: the second call below reads nothing
  // new and still answers 1. One broken source does not stop the others from loading.
  EXPECT_EQ(fx_->LoadMissingEffects("Shaders/PostProcess", nullptr, nullptr), 1);
  plat::fx::Effect* dof = fx_->GetEffect(kScrFxDepthOfField);
  ASSERT_NE(dof, nullptr);
  // A handle of 0 means that the effect has no such parameter, so this shows that the include was
  // really read.
  EXPECT_NE(dof->GetParameterByName("gBlurStrength"), 0u);
  EXPECT_EQ(fx_->GetEffect(kScrFxWobble), nullptr);
  EXPECT_TRUE(AnyLogHas("'Shaders/PostProcess/ScrFX_Wobble.fxl' does not read"));
  EXPECT_TRUE(AnyLogHas("'Shaders/PostProcess/ScrFX_Combine.fxl' cannot be read"));
  // Held effects are not read again.
  EXPECT_EQ(fx_->LoadMissingEffects("Shaders/PostProcess", nullptr, nullptr), 1);
  EXPECT_EQ(fx_->GetEffect(kScrFxDepthOfField), dof);
  // This ends the life of the loaded effect, so dof must not be used after it.
  fx_->ReleaseEffects();
  EXPECT_EQ(fx_->GetEffect(kScrFxDepthOfField), nullptr);
}

TEST_F(ScreenFxTest, AnIncludeIsCutAtItsLimit) {
  // The declaration past the limit is lost, the one before it kept.
  std::string include = "float gKept;\n";
  // Pads with spaces up to exactly the limit, so the cut falls between the two declarations and
  // the kept part still compiles.
  include += std::string(CScreenFX::kMaxIncludeBytes - include.size(), ' ');
  include += "float gLost;\n";
  Put("Shaders/PostProcess/big.fxh", include);
  Put("Shaders/PostProcess/ScrFX_Modulate.fxl",
      "#include \"big.fxh\"\n"
      "technique DefaultTechnique { pass P0 { ZEnable = false; } }\n");
  EXPECT_EQ(fx_->LoadMissingEffects("Shaders/PostProcess", nullptr, nullptr), 1);
  plat::fx::Effect* modulate = fx_->GetEffect(kScrFxModulate);
  ASSERT_NE(modulate, nullptr);
  EXPECT_NE(modulate->GetParameterByName("gKept"), 0u);
  EXPECT_EQ(modulate->GetParameterByName("gLost"), 0u);
}

// A compiled file is made from its source once, in a folder made for it,
// and read from then on until the effects are compiled again; a source that
// does not compile leaves no file, and a compiled file that does not read
// leaves no effect.
TEST_F(ScreenFxTest, EffectsLoadFromCompiledFilesMadeOnceFromTheirSources) {
  const std::string dof = "Shaders/PostProcess/ScrFX_DepthOfField.fxl";
  Put("Shaders/PostProcess/strength.fxh", "float gBlurStrength;\n");
  Put(dof,
      "#include \"strength.fxh\"\n"
      "technique DefaultTechnique { pass P0 { ZEnable = false; } }\n");
  Put("Shaders/PostProcess/ScrFX_Modulate.fxl", "technique {{{\n");
  // The folder must be absent at the start, or the test could not show that the load creates it.
  ASSERT_FALSE(Exists("ShaderBinaries"));
  EXPECT_EQ(fx_->LoadMissingEffects("Shaders/PostProcess", nullptr, nullptr), 1);
  const std::string compiled = Get("ShaderBinaries/ScrFX_DepthOfField.fxb");
  ASSERT_GE(compiled.size(), 4u);
  EXPECT_EQ(compiled.substr(0, 4), "ZFXB");
  plat::fx::CompiledDesc desc;
  std::string errors;
  ASSERT_TRUE(plat::fx::ReadCompiled(compiled, &desc, &errors)) << errors;
  // Includes are expanded before the file is written, so a compiled effect can be read without its
  // include files.
  EXPECT_EQ(desc.source.find("#include"), std::string::npos) << "the include is in the file";
  EXPECT_FALSE(Exists("ShaderBinaries/ScrFX_Modulate.fxb"));
  EXPECT_TRUE(LogMentions("'Shaders/PostProcess/ScrFX_Modulate.fxl' does not read"));

  // A changed source is not read while its compiled file stands...
  Put(dof, "float gOther;\ntechnique DefaultTechnique { pass P0 { ZEnable = false; } }\n");
  ASSERT_TRUE(fx_->LoadEffectBinary(kScrFxDepthOfField));
  EXPECT_NE(fx_->GetEffect(kScrFxDepthOfField)->GetParameterByName("gBlurStrength"), 0u);
  // ...until the effects are compiled again.
  EXPECT_EQ(fx_->ReloadAllEffects(), 1);
  plat::fx::Effect* again = fx_->GetEffect(kScrFxDepthOfField);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetParameterByName("gOther"), 0u);
  EXPECT_EQ(again->GetParameterByName("gBlurStrength"), 0u);

  // A compiled file cut short: no effect, the old one gone.
  Put("ShaderBinaries/ScrFX_DepthOfField.fxb", compiled.substr(0, compiled.size() / 2));
  EXPECT_FALSE(fx_->LoadEffectBinary(kScrFxDepthOfField));
  EXPECT_EQ(fx_->GetEffect(kScrFxDepthOfField), nullptr);
  EXPECT_TRUE(LogMentions("'ShaderBinaries/ScrFX_DepthOfField.fxb' does not read"));
}

}  // namespace
