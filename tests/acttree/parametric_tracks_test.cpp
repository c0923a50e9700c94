// The stick-driven parametric controller and the parametric watcher: made by
// name, their fields read at the offsets the tree data patches.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/parametric_tracks.h"
#include "acttree/core/registry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/registered_kinds.h"
#include "anim/am_hierarchy.h"
#include "anim/am_renobj.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"

namespace {

// Writes one axis straight into the current state of the primary pad. The tests here use 16 and 17
// as the left stick's x and y and 18 and 19 as the right stick's. The pads are global, so a value
// stays there for later frames and later tests until ResetPadState runs.
void Stick(int axis, float value) { g_pads[GetPrimaryPadIndex()].current.values[axis] = value; }

// Clears the global pads on entry and again on exit. The destructor also runs when an ASSERT
// leaves the test early, so a deflected stick can't leak into the next test.
struct PadReset {
  PadReset() { ResetPadState(); }
  ~PadReset() { ResetPadState(); }
};

// The literal offsets are the contract with the tree data, which patches fields by byte position,
// so moving a field has to fail here. By default the left stick is read (24), the right one isn't
// (25), the rate is 1 (32) and the range is 0 to 1 (36 and 40).
TEST(ParametricAnimationControllerTrackTest, DefaultsAtTheirOffsets) {
  auto t = MadeTrack<ParametricAnimationControllerTrack>("ParametricAnimationController");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 56u);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 0);
  EXPECT_EQ(t->Image().Get<uint8_t>(24), 1);
  EXPECT_EQ(t->Image().Get<uint8_t>(25), 0);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(32), 1.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(36), 0.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(40), 1.0f);
}

// One row of settings, stick positions and the result. The five flags go to bytes 24 to 28 in this
// order and the four floats to offsets 32 to 44. The rows are filled by position, so a member
// moved here silently changes what they mean.
struct ControllerCase {
  const char* what;
  uint8_t left, right, wrap, axisX, absolute;
  float rate, minimum, maximum, start;
  float lx, ly, rx, ry;
  float expected;  // after one update
};

TEST(ParametricAnimationControllerTrackTest, StickAxesFeedTheValue) {
  // In rate mode the stick times the rate is added to the start value: 0.25 + 0.4 x 0.5 = 0.45.
  // Past the range it is clamped (1.5 gives 1) or, with wrap set, carried round (1.25 gives 0.25
  // and -0.25 gives 0.75). In absolute mode the stick's -1 to 1 is first mapped to 0 to 1, so the
  // resting right stick in the last row gives 0.5, and 1.0 with a maximum of 2. The left stick at
  // 1 in that row must be ignored.
  const ControllerCase cases[] = {
      {"rate on the left y", 1, 0, 0, 0, 0, 0.5f, 0.0f, 1.0f, 0.25f, 0, 0.4f, 0, 0, 0.45f},
      {"rate clamps at the top", 1, 0, 0, 0, 0, 1.0f, 0.0f, 1.0f, 0.5f, 0, 1.0f, 0, 0, 1.0f},
      {"rate wraps into the range", 1, 0, 1, 0, 0, 1.0f, 0.0f, 1.0f, 0.5f, 0, 0.75f, 0, 0, 0.25f},
      {"wrap below the bottom", 1, 0, 1, 1, 0, 1.0f, 0.0f, 1.0f, 0.25f, -0.5f, 0, 0, 0, 0.75f},
      {"absolute on the x axis", 1, 0, 0, 1, 1, 1.0f, 2.0f, 4.0f, 0.0f, 0.5f, -1, 0, 0, 5.0f},
      {"right stick when the left rests", 1, 1, 0, 1, 1, 1.0f, 0.0f, 1.0f, 0.0f, 0, 0, 1, 0, 1.0f},
      {"left stick first", 1, 1, 0, 1, 1, 1.0f, 0.0f, 1.0f, 0.0f, -1, 0, 1, 0, 0.0f},
      {"right stick alone", 0, 1, 0, 0, 1, 1.0f, 0.0f, 2.0f, 0.0f, 0, 1, 0, 0, 1.0f},
  };
  PadReset pads;
  for (const ControllerCase& c : cases) {
    auto t = MadeTrack<ParametricAnimationControllerTrack>("ParametricAnimationController");
    ASSERT_NE(t, nullptr);
    t->Image().Set<uint8_t>(24, c.left);
    t->Image().Set<uint8_t>(25, c.right);
    t->Image().Set<uint8_t>(26, c.wrap);
    t->Image().Set<uint8_t>(27, c.axisX);
    t->Image().Set<uint8_t>(28, c.absolute);
    t->Image().Set<float>(32, c.rate);
    t->Image().Set<float>(36, c.minimum);
    t->Image().Set<float>(40, c.maximum);
    t->Image().Set<float>(44, c.start);
    Stick(16, c.lx);
    Stick(17, c.ly);
    Stick(18, c.rx);
    Stick(19, c.ry);
    // A value outside the range of each row. The first row can only reach 0.45 if the start value
    // at offset 44 has replaced it before the stick is added.
    float value = -9.0f;
    ActionContext context;
    context.Parametric = &value;
    ASSERT_TRUE(t->Start(&context));
    EXPECT_TRUE(t->Update(0.5f)) << c.what;  // per frame: the step ignores dt
    EXPECT_FLOAT_EQ(value, c.expected) << c.what;
  }
}

// Answers the two axes with opposite signs, so the result shows which axis the track asked for.
struct OffsetCamera : CameraService {
  bool OffsetCameraInput(bool horizontal, float& value) override {
    value = horizontal ? 0.5f : -0.5f;
    return true;
  }
};

TEST(ParametricAnimationControllerTrackTest, TheOffsetCameraCanFeedTheValue) {
  PadReset pads;
  OffsetCamera camera;
  ScopedService<CameraService> guard{&camera};
  auto t = MadeTrack<ParametricAnimationControllerTrack>("ParametricAnimationController");
  ASSERT_NE(t, nullptr);
  // Byte 29 makes the offset camera the source. The pads were just reset, so a track that still
  // read the stick would give the resting 0.5 in absolute mode and not 0.25.
  t->Image().Set<uint8_t>(29, 1);
  t->Image().Set<uint8_t>(28, 1);
  float value = 0.0f;
  ActionContext context;
  context.Parametric = &value;
  ASSERT_TRUE(t->Start(&context));
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 0.25f);  // vertical input -0.5
  // Changed after Start on purpose: the axis choice is read again in each Update. Horizontal input
  // 0.5 maps to (0.5 + 1) / 2 = 0.75.
  t->Image().Set<uint8_t>(27, 1);
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 0.75f);
}

// Fills in the value even when it returns false. The track therefore has to go by the returned
// flag: one that used the output regardless would overwrite the -1 the test expects to keep.
struct OffsetCameraValues : CameraService {
  bool playing = false;
  bool OffsetCameraParametric(bool horizontal, float& value) override {
    value = horizontal ? 0.3f : 0.8f;
    return playing;
  }
};
// Gives a head value for whatever ped it is asked about, null included, and it is 0.1 or 0.9. The
// 0.5 expected later for a missing ped can therefore only come from the track itself.
struct HeadAndPlayer : PedService {
  CPed* player = nullptr;
  CPed* PlayerPed() override { return player; }
  float HeadTrackingValue(CPed*, bool horizontal) override { return horizontal ? 0.1f : 0.9f; }
};

TEST(AxisParametricTracksTest, TheCameraFeedsThePlayerOnlyAndTheHeadAnyPed) {
  OffsetCameraValues camera;
  HeadAndPlayer peds;
  ScopedService<CameraService> cameraGuard{&camera};
  ScopedService<PedService> pedGuard{&peds};
  int pedA = 0, pedB = 0;  // only their addresses are passed
  CPed* a = reinterpret_cast<CPed*>(&pedA);
  CPed* b = reinterpret_cast<CPed*>(&pedB);
  peds.player = a;
  // Both kinds share one layout, with the axis selector at offset 24. It defaults to 1, the
  // horizontal axis, which is why the first values read below are 0.3 and 0.1, and setting it to 0
  // gives 0.8 and 0.9.
  for (const char* name : {"CameraGetParametric", "HeadtrackGetParametric"}) {
    auto t = MadeTrack<Track>(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->Image().Size(), 32u) << name;
    EXPECT_EQ(t->Image().Get<int32_t>(24), 1) << name;
    EXPECT_EQ(t->Image().Get<uint8_t>(8), 0) << name;
  }
  auto cam = MadeTrack<CameraGetParametricTrack>("CameraGetParametric");
  float value = -1.0f;
  ActionContext context;
  context.Ped = b;
  context.Parametric = &value;
  ASSERT_TRUE(cam->Start(&context));
  camera.playing = true;
  EXPECT_TRUE(cam->Update(0.02f));
  EXPECT_FLOAT_EQ(value, -1.0f);  // not the player
  // The ped is swapped in the context without another Start, so the player check has to be made on
  // each Update and not remembered from the start.
  context.Ped = a;
  camera.playing = false;
  EXPECT_TRUE(cam->Update(0.02f));
  EXPECT_FLOAT_EQ(value, -1.0f);  // another camera plays
  camera.playing = true;
  EXPECT_TRUE(cam->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 0.3f);
  cam->Image().Set<int32_t>(24, 0);
  EXPECT_TRUE(cam->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 0.8f);

  auto head = MadeTrack<HeadtrackGetParametricTrack>("HeadtrackGetParametric");
  context.Ped = b;
  ASSERT_TRUE(head->Start(&context));
  EXPECT_TRUE(head->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 0.1f);
  head->Image().Set<int32_t>(24, 0);
  EXPECT_TRUE(head->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 0.9f);
  // With no ped the track still succeeds and writes the middle value, 0.5, instead of leaving the
  // 0.9 from the update before.
  context.Ped = nullptr;
  EXPECT_TRUE(head->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST(ParametricTrackerTrackTest, DefaultsAndTheLiveCount) {
  // The count is static and shared by all watchers in the process, so the test compares against
  // its value on entry and not against zero.
  const int32_t before = ParametricTrackerTrack::LiveCount();
  {
    auto t = MadeTrack<ParametricTrackerTrack>("ParametricTracker");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Image().Size(), 48u);
    EXPECT_EQ(t->Image().Get<uint8_t>(8), 1);
    EXPECT_FLOAT_EQ(t->Image().Get<float>(24), 0.05f);
    EXPECT_FLOAT_EQ(t->Image().Get<float>(28), 0.05f);
    EXPECT_EQ(ParametricTrackerTrack::LiveCount(), before + 1);
    // Forces the shared flag to false while the watcher is alive. Without this the check after the
    // scope would pass even if destroying the last watcher did nothing.
    SetParametricStatic(false);
  }
  EXPECT_EQ(ParametricTrackerTrack::LiveCount(), before);
  EXPECT_TRUE(IsParametricStatic());  // the last watcher gone: static again
}

TEST(ParametricTrackerTrackTest, TheConditionSeesTheLastCompleteRound) {
  ParametricTrackerTrack a, b;
  float va = 0.2f, vb = 0.7f;
  ActionContext ca, cb;
  ca.Parametric = &va;
  cb.Parametric = &vb;
  ASSERT_TRUE(a.Start(&ca));
  ASSERT_TRUE(b.Start(&cb));
  // One round updates each watcher once, always in the same order. The shared result is published
  // only when the next round begins, so a change takes two rounds to show.
  auto round = [&] {
    EXPECT_TRUE(a.Update(0.02f));
    EXPECT_TRUE(b.Update(0.02f));
  };
  round();  // nothing moved
  round();  // publishes the quiet round
  EXPECT_TRUE(IsParametricStatic());
  vb = 0.9f;  // a jump above 0.05
  round();
  EXPECT_TRUE(IsParametricStatic());  // not yet: the round that saw it is still open
  round();                            // publishes the round that saw it
  EXPECT_FALSE(IsParametricStatic());
  for (int i = 0; i < 40; ++i) round();  // held still, b tracks again
  EXPECT_TRUE(IsParametricStatic());
  va = 0.99f;  // 0.2 to 0.99 is a jump
  round();
  round();
  EXPECT_FALSE(IsParametricStatic());
  for (int i = 0; i < 40; ++i) round();
  va = 0.01f;  // 0.99 to 0.01 across the wrap at 1: a step of 0.02
  round();
  round();
  EXPECT_TRUE(IsParametricStatic());
  // From 0.01 to 0.5 is 0.49 directly and 0.51 across the wrap. Both are above 0.05, so this
  // counts as movement whichever way round it is measured.
  va = 0.5f;
  round();
  round();
  EXPECT_FALSE(IsParametricStatic());
}

// Hands out the same requests, facts and context for any ped pointer and doesn't look behind it,
// which is what lets the tests pass the address of an int as a ped. The context has its own value,
// starting at -1, so a write to the ped's own value can be told from a write to the context the
// track was started with.
struct Struggler : PedService {
  PedActionRequests requests;
  PedConditionFacts facts;
  ActionContext own;
  float ownValue = -1.0f;
  Struggler() { own.Parametric = &ownValue; }
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  PedConditionFacts* ConditionFacts(CPed*) override { return &facts; }
  ActionContext* PedContext(CPed*) override { return &own; }
};

struct TagMeter : HudService {
  float now = 0.0f, before = 0.0f;
  bool TaggingDrawingMeasure(float* a, float* b) override {
    *a = now;
    *b = before;
    return true;
  }
};

// The later tests show what these offsets do: 40 is the input, 44 the velocity gained by a press,
// 48 the change in a frame without one, 56 the highest velocity and 60 the velocity held once the
// value is at the bottom. The running velocity itself is at 76.
TEST(AnimationDriverStruggleTrackTest, DefaultsAtTheirOffsets) {
  auto t = MadeTrack<AnimationDriverStruggleTrack>("AnimationDriverStruggle");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 108u);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 0);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(28), 1.0f);
  EXPECT_EQ(t->Image().Get<int32_t>(40), 3);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(44), 0.2f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(48), -0.05f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(52), -0.8f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(56), 1.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(60), -0.1f);
}

TEST(AnimationDriverStruggleTrackTest, PressesFillTheMeterAndItDrainsWithoutThem) {
  auto t = MadeTrack<AnimationDriverStruggleTrack>("AnimationDriverStruggle");
  t->Image().Set<float>(24, 1.0f);  // ends the other way round: the range is still 0..1
  t->Image().Set<float>(28, 0.0f);
  // Byte 32 asks for a start value and offset 36 holds it, so Start writes 0.5 at once, before any
  // Update.
  t->Image().Set<uint8_t>(32, 1);
  t->Image().Set<float>(36, 0.5f);
  Struggler peds;
  ScopedService<PedService> guard{&peds};
  int standIn = 0;  // only its address is passed
  float value = -7.0f;
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&standIn);
  context.Parametric = &value;
  ASSERT_TRUE(t->Start(&context));
  EXPECT_FLOAT_EQ(value, 0.5f);
  peds.requests.SetActionRequest(3, 1, 0.0f);
  ASSERT_TRUE(peds.requests.IsActionRequestPressed(3));
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(t->Image().Get<float>(76), 0.2f);
  EXPECT_FLOAT_EQ(value, 0.5f + 0.2f * 0.4f);  // a press moves by 0.4 of the velocity
  EXPECT_FLOAT_EQ(peds.ownValue, value);       // the ped's own value follows
  // Without a press the velocity drops by 0.05, from 0.2 to 0.15, and the value now moves by
  // velocity times dt: 0.15 x 0.02 = 0.003. The press before moved it by a fixed 0.4 of the
  // velocity, whatever dt was.
  peds.requests.ClearActionRequests();
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(t->Image().Get<float>(76), 0.15f);
  EXPECT_FLOAT_EQ(value, 0.58f + 0.15f * 0.02f);
  for (int i = 0; i < 400; ++i) t->Update(0.02f);
  // Drained to the bottom, the velocity is held at its floor, not the minimum.
  EXPECT_FLOAT_EQ(value, 0.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(76), -0.1f);
  // The request is set again before each update so that each frame counts as a press. From -0.1
  // the velocity gains 0.2 a frame and passes 1 on the sixth, so twenty frames leave both the
  // value and the velocity on their upper limits.
  for (int i = 0; i < 20; ++i) {
    peds.requests.SetActionRequest(3, 1, 0.0f);
    t->Update(0.02f);
  }
  EXPECT_FLOAT_EQ(value, 1.0f);  // clamped at the top
  EXPECT_FLOAT_EQ(t->Image().Get<float>(76), 1.0f);
}

TEST(AnimationDriverStruggleTrackTest, TurningTheStickTheAskedWayFillsTheMeter) {
  struct Case {
    const char* what;
    int32_t input;
    int stickX, stickY;      // the axes turned
    float step;              // radians a frame
    float expectedVelocity;  // after three frames
  };
  // 0.1 rad a frame over 0.02 s is 5 rad/s, past pi: (pi - pi/4) / pi x 0.2 a frame,
  // after the first frame's drain.
  const float fast = -0.05f + 2.0f * (3.14159265f - 3.14159265f / 4.0f) / 3.14159265f * 0.2f;
  // Draining at the bottom holds the velocity at its floor; 0.01 rad a frame
  // (0.5 rad/s) is under pi/4.
  const Case cases[] = {
      {"left stick, angle rising, input 39", 39, 16, 17, 0.1f, fast},
      {"left stick, angle falling, input 38", 38, 16, 17, -0.1f, fast},
      {"right stick, angle falling, input 40", 40, 18, 19, -0.1f, fast},
      {"the wrong way drains", 38, 16, 17, 0.1f, -0.1f},
      {"the other stick drains", 41, 16, 17, 0.1f, -0.1f},
      {"too slow drains", 39, 16, 17, 0.01f, -0.1f},
  };
  PadReset pads;
  for (const Case& c : cases) {
    auto t = MadeTrack<AnimationDriverStruggleTrack>("AnimationDriverStruggle");
    t->Image().Set<int32_t>(40, c.input);
    t->Image().Set<float>(52, -1.0f);
    Struggler peds;
    ScopedService<PedService> guard{&peds};
    int standIn = 0;
    float value = 0.0f;
    ActionContext context;
    context.Ped = reinterpret_cast<CPed*>(&standIn);
    context.Parametric = &value;
    ASSERT_TRUE(t->Start(&context));
    // Puts the sticks back in the centre for each row. Otherwise the last position of the row
    // before would count as the start of a turn and the first frame would no longer be a plain
    // drain.
    ResetPadState();
    float angle = 0.0f;
    for (int frame = 0; frame < 3; ++frame) {
      // Places the stick on the unit circle. The angle grows only after the update, so the three
      // frames see 0, one step and two steps, which makes two turns between them.
      Stick(c.stickX, std::cos(angle));
      Stick(c.stickY, std::sin(angle));
      t->Update(0.02f);
      angle += c.step;
    }
    // The first frame out of the centre only starts the turn (and drains); two frames turn.
    EXPECT_NEAR(t->Image().Get<float>(76), c.expectedVelocity, 1e-5f) << c.what;
  }
}

TEST(AnimationDriverStruggleTrackTest, ATagDrawingFillsByItsMeasure) {
  auto t = MadeTrack<AnimationDriverStruggleTrack>("AnimationDriverStruggle");
  t->Image().Set<float>(24, 2.0f);
  t->Image().Set<float>(28, 6.0f);
  Struggler peds;
  TagMeter hud;
  ScopedService<PedService> guard{&peds};
  ScopedService<HudService> hudGuard{&hud};
  int standIn = 0;
  float value = 0.0f;
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&standIn);
  context.Parametric = &value;
  hud.now = 0.75f;
  hud.before = 0.25f;
  // With input 42 the measure is mapped onto the range 2 to 6: 0.75 x 4 + 2 = 5. The velocity
  // still follows the change in the measure, 0.75 - 0.25 = 0.5, times the gain of 0.2.
  t->Image().Set<int32_t>(40, 42);  // the measure sets the value across the range
  ASSERT_TRUE(t->Start(&context));
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 0.75f * 4.0f + 2.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(76), 0.2f * 0.5f);
  t->Image().Set<int32_t>(40, 43);  // the measure's change drives the velocity
  // The second Start is needed: it puts the value back at the bottom of the range, 2, and clears
  // the velocity. Without it the value would go on from 5.
  ASSERT_TRUE(t->Start(&context));
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_FLOAT_EQ(value, 2.0f + 0.1f * 0.02f);
}

struct Turner : PedService {
  CEntity* body = nullptr;
  PedActionRequests requests;
  int32_t speedStat = 100;
  CEntity* PedEntity(CPed*) override { return body; }
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  bool PedStat(CPed*, int32_t index, int32_t& out) override {
    // The comma expression stores the stat and yields true, but only for index 20. For another
    // index it returns false and leaves the output untouched.
    return index == 20 && (out = speedStat, true);
  }
};

TEST(AnimationDriverRotationTrackTest, DefaultsAtTheirOffsets) {
  auto t = MadeTrack<AnimationDriverRotationTrack>("AnimationDriverRotation");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 60u);
  EXPECT_EQ(t->Image().Get<uint8_t>(8), 0);
  EXPECT_EQ(t->Image().Get<uint8_t>(24), 0);
  EXPECT_EQ(t->Image().Get<uint8_t>(25), 1);
  EXPECT_EQ(t->Image().Get<int32_t>(28), 0);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(36), 1.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(44), -1.0f);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(48), 1.0f);
}

// An animation without turn keys has no turn to match: the search answers
// its start, so the time steps back from where the value put it, at the
// ped's speed.
TEST(AnimationDriverRotationTrackTest, TheValuePlacesTheTurnAndStepsItByTheSearch) {
  auto t = MadeTrack<AnimationDriverRotationTrack>("AnimationDriverRotation");
  // Makes the time range end at 2 s, the length of the animation below, so a value of 0.5 lands on
  // 1.0 s. Byte 25 is cleared next to keep Start from writing a start value over that 0.5.
  t->Image().Set<float>(44, 2.0f);
  t->Image().Set<uint8_t>(25, 0);
  AM_Animation turn;
  turn.duration = 2.0f;
  AM_AnimTrack track;
  track.layers[0].animation = &turn;
  AM_RenObj model;
  model.channels[0] = &track;
  Turner peds;
  peds.speedStat = 50;
  ScopedService<PedService> guard{&peds};
  int standIn = 0;
  float value = 0.5f;
  ActionContext context;
  context.Ped = reinterpret_cast<CPed*>(&standIn);
  context.Parametric = &value;
  // Start succeeds without a model and only Update reports the failure, so a caller can't take a
  // successful Start as proof that there is something to turn.
  EXPECT_TRUE(t->Start(&context));
  EXPECT_FALSE(t->Update(0.02f)) << "no model";
  context.Model = &model;
  EXPECT_TRUE(t->Start(&context));
  EXPECT_FLOAT_EQ(value, 0.5f);  // no start value asked
  // The value first places the layer at 1.0 s, and then the step is worked out from there: 0.2 s
  // at half speed is 0.1 s back, 0.9 s of 2 s, or 0.45. The new time goes into the value only, so
  // the layer still reads 1.0.
  EXPECT_TRUE(t->Update(0.2f));
  EXPECT_FLOAT_EQ(track.layers[0].time, 1.0f);  // half the value range: half the time range
  // Rate 1 at half speed over 0.2 s: back to 0.9 of 2 s.
  EXPECT_FLOAT_EQ(value, 0.45f);
  t->Image().Set<uint8_t>(24, 1);  // the matched time itself: the start
  EXPECT_TRUE(t->Update(0.2f));
  EXPECT_FLOAT_EQ(value, 0.0f);
  model.channels[0] = nullptr;
  EXPECT_FALSE(t->Update(0.2f)) << "no track on the channel";
  t->Image().Set<uint8_t>(25, 1);
  t->Image().Set<float>(32, 0.25f);
  // Start needs no track on the channel to set its start value: the channel is still empty here,
  // yet the 0.25 at offset 32 is written.
  EXPECT_TRUE(t->Start(&context));
  EXPECT_FLOAT_EQ(value, 0.25f);
}

}  // namespace
