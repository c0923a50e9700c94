/*
 * Covers the arc meter, the table of tag shapes and the tagging meter that uses both. The arc
 * tests set keyframes by hand and check blending, points and measured length. The tagging tests
 * start a shape on the HUD's own meter and step it with Render, often writing the phase, stroke or
 * progress fields directly to reach a state without playing up to it. Time advances by a fixed
 * step per frame, so the timeouts are checked as frame counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/core/binary_table.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "hud/hud_arc_meter.h"
#include "hud/hud_tagging_meter.h"
#include "tests/hud/hud_fixture.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(ArcMeter, KeyframesChainTheirSpansAndBlendBetweenThem) {
  HUDArcMeter arc;
  arc.keyframeCount = 3;
  // The 5.0 given as a span is ignored, because the first keyframe marks the start. The next two
  // spans of 0.5 then cover 0 to 0.5 and 0.5 to 1.
  arc.SetKeyframe(0, 5.0f, 100.0f, 200.0f, 10.0f, 1.0f, CColourRGBA{0, 0, 0, 0});
  arc.SetKeyframe(1, 0.5f, 200.0f, 200.0f, 30.0f, 1.0f, CColourRGBA{200, 100, 0, 255});
  arc.SetKeyframe(2, 0.5f, 200.0f, 300.0f, 50.0f, 2.0f, CColourRGBA{0, 100, 200, 255});
  EXPECT_EQ(arc.keyframes[0].t1, 0.0f) << "keyframe 0 has no span";
  EXPECT_EQ(arc.keyframes[2].t0, 0.5f);
  EXPECT_EQ(arc.keyframes[2].t1, 1.0f);
  EXPECT_EQ(arc.FindKeyframe(0.0f), 0);
  EXPECT_EQ(arc.FindKeyframe(0.25f), 1);
  EXPECT_EQ(arc.FindKeyframe(0.75f), 2);
  EXPECT_EQ(arc.FindKeyframe(1.5f), 0) << "outside every span";
  // A point blends from the previous keyframe to the one whose span holds it. 0.25 is halfway
  // through the first span, so the radius is halfway from 10 to 30. 0.75 is halfway through the
  // second, giving 40 and a centre y of 250.
  EXPECT_FLOAT_EQ(arc.GetRadius(0.25f), 20.0f);
  EXPECT_FLOAT_EQ(arc.GetRadius(0.75f), 40.0f);
  EXPECT_FLOAT_EQ(arc.GetCentre(0.75f).y, 250.0f);
  // Halfway between the two colours, with fractions cut off: alpha 255 becomes 127, not 128.
  EXPECT_EQ(arc.GetColour(0, 0.25f), (CColourRGBA{100, 50, 0, 127}));
  EXPECT_EQ(arc.GetColour(7, 0.25f), (CColourRGBA{})) << "no such corner";
  arc.SetKeyframe(10, 1.0f, 0, 0, 0, 0, CColourRGBA{});  // refused, nothing overrun
  EXPECT_EQ(arc.keyframes[9].radius, 0.0f);
}

TEST(ArcMeter, TheCurveMeasuresItsLengthAndTheArcStartsWhereTheAngleSays) {
  HUDArcMeter arc;
  arc.startAngle = 0.0f;
  arc.endAngle = 1.0f;  // half a turn
  arc.keyframeCount = 2;
  arc.SetKeyframe(0, 0.0f, 320.0f, 240.0f, 100.0f, 1.0f, CColourRGBA{});
  arc.SetKeyframe(1, 1.0f, 320.0f, 240.0f, 100.0f, 1.0f, CColourRGBA{});
  // Angles count in half turns from the top, and y grows downwards. With radius 100 the start is
  // 100 above the centre, and half of the half turn is a quarter turn, which lands 100 to its
  // right.
  const HUDPoint top = arc.PointAt(0.0f), side = arc.PointAt(0.5f);
  EXPECT_NEAR(top.x, 320.0f, 1e-3f);
  EXPECT_NEAR(top.y, 140.0f, 1e-3f);
  EXPECT_NEAR(side.x, 420.0f, 1e-3f);
  EXPECT_NEAR(side.y, 240.0f, 1e-3f);
  // Fine enough to approach the true arc, yet the missing chord still shows: 127 chords give about
  // 311.7 where the full half circle has 314.2, well outside the tolerance of 0.5.
  arc.segments = 128;
  ClearInterimDrawList();
  arc.DrawCurve(1.0f);
  // 127 chords of the half circle of radius 100.
  EXPECT_NEAR(arc.length, 100.0f * kPi * 127.0f / 128.0f, 0.5f);
  // The length is measured anew on each draw, so an empty curve must reset it rather than keep the
  // old value.
  arc.DrawCurve(0.0f);
  EXPECT_EQ(arc.length, 0.0f);
}

TEST(TagShapes, TheStrokeCountsAndTheFirstStrokeOfTheFirstShape) {
  const int counts[kTagShapeCount] = {5, 6, 5, 6, 5, 5, 5, 5};
  for (int i = 0; i < kTagShapeCount; ++i) EXPECT_EQ(kTagStrokeCounts[i], counts[i]) << i;
  const TagStroke& s = kTagShapes[0][0];
  EXPECT_EQ(s.startCentre[0], -100.0f);
  EXPECT_EQ(s.startCentre[1], 20.0f);
  EXPECT_EQ(s.startAngle, 1.0f);
  // The end angle is smaller than the start, so this stroke turns backwards. The steering test
  // below relies on that.
  EXPECT_EQ(s.endAngle, 0.5f);
  EXPECT_EQ(s.startRadius, 70.0f);
  EXPECT_EQ(s.direction, 1);
  EXPECT_EQ(s.action, 7);
}

class TaggingTest : public hudfixture::HudTest {
 protected:
  HUDTaggingMeter& Meter() { return *HUDManager::Get<HUDTaggingMeter>(kHudTaggingMeter); }
  // Starts a shape on a visible meter, which is the state the timing tests assume.
  void Start(int shape) {
    Meter().position = {320.0f, 240.0f};
    Meter().SetVisible(true);
    Meter().StartTag(shape);
  }
  // One frame of 1/50 s.
  void Frame() { Meter().Render(); }
};

TEST_F(TaggingTest, APromptThatIsNotAnsweredInTwoSecondsEndsTheTag) {
  Start(0);
  EXPECT_TRUE(Meter().promptPhase);
  EXPECT_EQ(Meter().promptAction, 7);
  // Two seconds are 100 frames of 1/50 s. Checking at 98 and at 102 leaves room for rounding in
  // the summed time. The end sets finishFade near 1 and it then falls, so a value above 0.9 means
  // that the tag ended just now.
  for (int i = 0; i < 98; ++i) Frame();
  EXPECT_EQ(Meter().finishFade, 0.0f) << "still waiting after 98 frames";
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_GT(Meter().finishFade, 0.9f) << "ended about 2 s in";
  EXPECT_TRUE(HUDManager::GetComponent(HUDTaggingMeter::kWeaponsKind)->IsVisible());
}

TEST_F(TaggingTest, WithoutTracingForThreeSecondsTheTagEndsAndStoppingGrowsADrip) {
  Start(0);
  // Skips the opening prompt and puts the meter straight into tracing, slightly into the first
  // stroke.
  Meter().promptCountdown = 0.0f;
  Meter().promptPhase = false;
  Meter().progress = 0.01f;
  Meter().cursorFade = HUDTaggingMeter::kCursorSeconds;
  Frame();
  EXPECT_EQ(Meter().rate, 0.0f) << "a still stick never advances the stroke";
  ASSERT_EQ(Meter().dripCount, 1);
  EXPECT_TRUE(Meter().dripGrowing);
  // The first frame only creates the drip. This one grows it by 0.02, the same number as the
  // frame's length in seconds.
  Frame();
  EXPECT_NEAR(Meter().drips[0].length, 0.02f, 1e-6f);
  // Two frames have passed already, so this makes 147, short of the 150 in three seconds. Five
  // more make 152.
  for (int i = 0; i < 145; ++i) Frame();
  EXPECT_EQ(Meter().finishFade, 0.0f);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_GT(Meter().finishFade, 0.9f) << "about 150 frames without tracing";
}

TEST_F(TaggingTest, HidingDuringATagFadesTheDripsOutForOneSecondBeforeHiding) {
  Start(1);
  // Hiding is put off while a tag runs: the meter stays visible and the fade starts at 1. It is
  // still there after 48 frames and gone after 52, around the 50 frames of one second.
  Meter().SetVisible(false);
  EXPECT_TRUE(Meter().IsVisible());
  EXPECT_EQ(Meter().finishFade, 1.0f);
  for (int i = 0; i < 48; ++i) Frame();
  EXPECT_TRUE(Meter().IsVisible());
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_FALSE(Meter().IsVisible());
  EXPECT_FALSE(Meter().running);
}

TEST_F(TaggingTest, ProgressCountsTheFinishedStrokesByLength) {
  Start(0);
  Frame();
  ASSERT_GT(Meter().totalLength, 0.0f);
  float sum = 0.0f;
  for (int i = 0; i < kTagStrokeCounts[0]; ++i) sum += Meter().lengths[i];
  EXPECT_NEAR(sum, Meter().totalLength, 1e-3f);
  // Placed in the middle of the third stroke, so the expected share is the first two lengths in
  // full plus half of the third.
  Meter().stroke = 2;
  Meter().progress = 0.5f;
  const float want = (Meter().lengths[0] + Meter().lengths[1] + Meter().lengths[2] * 0.5f) / sum;
  EXPECT_NEAR(Meter().GetTagProgress(), want, 1e-5f);
  // Speed falls as a stroke gets longer, so that speed times length comes to 200.
  EXPECT_NEAR(Meter().speed[0], 200.0f / Meter().lengths[0], 1e-4f);
}

TEST_F(TaggingTest, OnlyAStickPushedFarEnoughAlongTheStrokeAdvancesIt) {
  // The first stroke of shape 0 turns from half a turn backwards with the
  // stick a quarter turn behind: pointing left at its start.
  struct Row {
    const char* name;
    float x, y;
    bool advances;
  };
  // The half push points the right way but is too weak, which separates the strength check from
  // the direction check.
  for (const Row& r : {Row{"along", -1.0f, 0.0f, true}, Row{"against", 1.0f, 0.0f, false},
                       Row{"half_push", -0.5f, 0.0f, false}, Row{"still", 0.0f, 0.0f, false}}) {
    Start(0);
    Meter().promptCountdown = 0.0f;
    Meter().promptPhase = false;
    Meter().progress = 0.001f;
    Meter().cursorFade = HUDTaggingMeter::kCursorSeconds;
    // Entries 16 and 17 carry the stick's x and y here. The pads are global, so both are cleared
    // after the loop to keep the push out of later tests.
    g_pads[0].current.values[16] = r.x;
    g_pads[0].current.values[17] = r.y;
    Frame();
    EXPECT_EQ(Meter().rate > 0.0f, r.advances) << r.name;
    EXPECT_EQ(Meter().progress > 0.001f, r.advances) << r.name;
  }
  g_pads[0].current.values[16] = g_pads[0].current.values[17] = 0.0f;
}

TEST_F(TaggingTest, AStrokeWithoutAnActionFollowsAtOnceAndOneWithAnActionWaitsForIt) {
  Start(0);
  Meter().promptPhase = false;
  Meter().cursorFade = HUDTaggingMeter::kCursorSeconds;
  // A full stroke makes the next frame move on to the following one.
  Meter().progress = 1.0f;
  Frame();
  ASSERT_EQ(Meter().stroke, 1);
  EXPECT_FALSE(Meter().promptPhase) << "stroke 1 asks for no button";
  Frame();
  EXPECT_EQ(Meter().finishFade, 0.0f);
  EXPECT_FALSE(Meter().promptPhase);
  // Jumps ahead to the stroke before one that has an action, so that the same step now has to open
  // a prompt.
  Meter().stroke = 2;
  Meter().progress = 1.0f;
  Frame();
  ASSERT_EQ(Meter().stroke, 3);
  EXPECT_TRUE(Meter().promptPhase);
  EXPECT_EQ(Meter().promptAction, 7);
  // The countdown is still full, so the frame that opens the prompt takes no time off it.
  EXPECT_FLOAT_EQ(Meter().promptCountdown, HUDTaggingMeter::kPromptSeconds);
}

TEST_F(TaggingTest, AnUnknownShapeStartsNothing) {
  // The valid shapes are 0 to 7, so these are the nearest numbers on either side.
  Meter().StartTag(8);
  Meter().StartTag(-1);
  EXPECT_FALSE(Meter().running);
}

TEST(TaggingRecord, TheLayoutLoadsItsMargins) {
  SocialRecordSpec s;
  s.width = 200, s.height = 100, s.x = 20, s.y = 30, s.pictureWidth = 150, s.pictureHeight = 60;
  const std::vector<uint8_t> table = BuildHtb({{"Tagging_Meter", BuildTaggingMeterRecord(s)}});
  HtbArchive* a = LoadHtbArchiveFromMemory(table.data(), static_cast<uint32_t>(table.size()));
  ASSERT_NE(a, nullptr);
  HUDTaggingMeter meter;
  a->LoadRecord(&meter, "Tagging_Meter");
  DeleteHtbArchive(a);
  EXPECT_FLOAT_EQ(meter.position.x, 20.0f);
  EXPECT_FLOAT_EQ(meter.position.y, 30.0f);
  // Each margin is half the space around the picture: (100 - 60) / 2 = 20 vertically and (200 -
  // 150) / 2 = 25 horizontally. The results differ, so swapped axes would show.
  EXPECT_FLOAT_EQ(meter.marginV, 20.0f);
  EXPECT_FLOAT_EQ(meter.marginH, 25.0f);
}

}  // namespace
