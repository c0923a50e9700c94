// The motion-blur trail and the whole-body ghosting against a stand-in ped
// pose and trail registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/blur_tracks.h"
#include "peds/ped.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {
struct Record {
  std::vector<std::string> calls;
  int32_t segments = 0;
  float width = 0.0f;
  uint32_t colour = 0;
  std::vector<std::pair<CVector, CVector>> added;
  BodyBlurSettings settings;
  bool enabled = false;
} g_rec;

// The pose always answers a joint, the socket "Hand" alone; the ghosting
// and the trails write what they are told into the record.
struct FakeBlurPed : PedService {
  // The joint number comes back as x, so a recorded segment tells which two joints were asked for.
  bool PedJointPosition(CPed*, int32_t joint, CVector* out) override {
    *out = CVector(static_cast<float>(joint), 0.0f, 1.0f);
    return true;
  }
  // Names other than "Hand" fail, which gives the tests a socket that cannot be found.
  bool PedSocketPosition(CPed*, const char* name, CVector* out) override {
    if (std::string(name) != "Hand") return false;
    *out = CVector(0.0f, 9.0f, 0.0f);
    return true;
  }
  bool PedPosition(CPed*, CVector& out) override {
    out = CVector(1.0f, 2.0f, 3.0f);
    return true;
  }
  void SetupBodyBlur(CPed*, int32_t ghosts) override {
    g_rec.calls.push_back("setup " + std::to_string(ghosts));
  }
  void ConfigureBodyBlur(CPed*, const BodyBlurSettings& s) override {
    g_rec.calls.push_back("configure");
    g_rec.settings = s;
  }
  void EnableBodyBlur(CPed*, bool on) override { g_rec.enabled = on; }
};

struct FakeTrails : EffectService {
  int32_t CreateTrail(int32_t segments, float width, uint32_t colour, int32_t kind) override {
    g_rec.segments = segments;
    g_rec.width = width;
    g_rec.colour = colour;
    g_rec.calls.push_back("create " + std::to_string(kind));
    // The fixed handle 7 is what later calls must hand back, as in "parameter 7 5" and "release
    // 7".
    return 7;
  }
  void SetTrailParameter(int32_t t, int32_t p) override {
    g_rec.calls.push_back("parameter " + std::to_string(t) + " " + std::to_string(p));
  }
  void SetTrailOrigin(int32_t, const CVector&) override { g_rec.calls.push_back("origin"); }
  void AddTrailSegment(int32_t, const CVector& a, const CVector& b) override {
    g_rec.added.emplace_back(a, b);
  }
  void ReleaseTrail(int32_t t) override { g_rec.calls.push_back("release " + std::to_string(t)); }
};

class BlurTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is global and outlives a test, so it is emptied before the next one starts.
    g_rec = Record{};
    context.Ped = &ped;
  }
  FakeBlurPed fakePed_;
  FakeTrails fakeTrails_;
  ScopedService<PedService> pedService_{&fakePed_};
  ScopedService<EffectService> effects_{&fakeTrails_};
  CPed ped;
  ActionContext context;
};

TEST_F(BlurTrackTest, TrailBetweenTwoBones) {
  MotionBlurTrack t;
  t.Image().Set<float>(offsetof(MotionBlurTrackImage, colour), 1.0f);  // red
  ASSERT_TRUE(t.Start(&context));
  EXPECT_EQ(g_rec.segments, 5);
  EXPECT_FLOAT_EQ(g_rec.width, 0.5f);
  // The 1.0 written above lands in the low byte as FF; the other three channels keep their
  // defaults and come out as 7F.
  EXPECT_EQ(g_rec.colour, 0x7F7F7FFFu);
  ASSERT_EQ(g_rec.calls.size(), 2u);
  EXPECT_EQ(g_rec.calls[1], "parameter 7 5");
  ASSERT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_rec.added.size(), 1u);
  // With x equal to the joint number, the default segment runs from joint 24 to joint 20.
  EXPECT_FLOAT_EQ(g_rec.added[0].first.x, 24.0f);
  EXPECT_FLOAT_EQ(g_rec.added[0].second.x, 20.0f);
  EXPECT_EQ(g_rec.calls.size(), 2u) << "an attached trail keeps its origin";
  // Once the trail is not attached, Update also sends an origin, which becomes the last entry in
  // the call list.
  t.Image().Set<uint8_t>(offsetof(MotionBlurTrackImage, attached), 0);
  t.Update(0.02f);
  EXPECT_EQ(g_rec.calls.back(), "origin");
  ASSERT_TRUE(t.End());
  EXPECT_EQ(g_rec.calls.back(), "release 7");
}

TEST_F(BlurTrackTest, SocketsReplaceBonesAndAMissingOneAddsNothing) {
  std::vector<uint8_t> body(16, 0);
  // Five bytes take in the terminator, so "Hand" fills offsets 1 to 5 and "Foot" can start at 6.
  // These offsets are what TextSlot is given below.
  std::memcpy(body.data() + 1, "Hand", 5);
  std::memcpy(body.data() + 6, "Foot", 5);
  TreeBody tree(body.data(), static_cast<uint32_t>(body.size()));
  MotionBlurTrack t;
  t.SetTemplate(TrackTemplate{&tree, 0});
  t.Image().Set<uint32_t>(offsetof(MotionBlurTrackImage, startSocket), TreeBody::TextSlot(1));
  t.Start(&context);
  t.Update(0.02f);
  ASSERT_EQ(g_rec.added.size(), 1u);
  // Joint positions have y 0 and the socket has y 9, so 9 proves that the socket replaced the
  // start bone.
  EXPECT_FLOAT_EQ(g_rec.added[0].first.y, 9.0f);
  t.Image().Set<uint32_t>(offsetof(MotionBlurTrackImage, endSocket), TreeBody::TextSlot(6));
  // "Foot" is not found, so this update adds no segment and the count stays at the one from
  // before.
  t.Update(0.02f);
  EXPECT_EQ(g_rec.added.size(), 1u);
}

TEST_F(BlurTrackTest, GhostingJointsAndOpacities) {
  struct Row {
    int32_t joints[4];
    float first, second;
    int32_t count;
    float larger, smaller;
  };
  // Joint 36 is not counted: 20, 28, 36, 36 gives 2, and 36, 10, 28, 20 gives 3. The row holding
  // 35 expects 0 although 20, 10 and 12 stand beside it. Opacities are held to 0 to 100 and then
  // ordered, so 20 and 150 become 100 and 20, while -5 and 40 become 40 and 0.
  const Row rows[] = {
      {{20, 28, 36, 36}, 80.0f, 0.0f, 2, 80.0f, 0.0f},
      {{36, 10, 28, 20}, 20.0f, 150.0f, 3, 100.0f, 20.0f},
      {{20, 35, 10, 12}, -5.0f, 40.0f, 0, 40.0f, 0.0f},
  };
  for (const Row& r : rows) {
    BodyMotionBlurTrack t;
    for (int j = 0; j < 4; ++j)
      t.Image().Set<int32_t>(offsetof(BodyMotionBlurTrackImage, joints) + 4 * j, r.joints[j]);
    t.Image().Set<float>(offsetof(BodyMotionBlurTrackImage, firstOpacity), r.first);
    t.Image().Set<float>(offsetof(BodyMotionBlurTrackImage, secondOpacity), r.second);
    // A fresh record for the row keeps the check for exactly two calls, setup and configure, from
    // counting those of earlier rows.
    g_rec = Record{};
    ASSERT_TRUE(t.Start(&context));
    EXPECT_TRUE(g_rec.enabled);
    ASSERT_EQ(g_rec.calls.size(), 2u);
    EXPECT_EQ(g_rec.calls[0], "setup 6");
    EXPECT_EQ(g_rec.settings.jointCount, r.count) << r.joints[0];
    EXPECT_FLOAT_EQ(g_rec.settings.largerOpacity, r.larger);
    EXPECT_FLOAT_EQ(g_rec.settings.smallerOpacity, r.smaller);
    // The joints are handed over in ascending order, whichever order the row lists them in.
    EXPECT_LE(g_rec.settings.joints[0], g_rec.settings.joints[1]);
    ASSERT_TRUE(t.End());
    EXPECT_FALSE(g_rec.enabled);
  }
}
}  // namespace
