// The crosshair, its markers and the slit sight: the style slots the sets
// get, the quads each sprite mode draws, the spin, and the sight's mesh.
#include "weapons/crosshair_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "render/im2d.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/engine_scope.h"
#include "tests/support/render_camera.h"
#include "tests/support/scoped_service.h"
#include "weapons/weapon_provider.h"

namespace {

// The same hash the butes paths and the reticle socket are keyed by, so expectations compare names
// and never spelled-out hash numbers.
HashID Key(const char* name) { return ComputeNameHash(name); }

// CrosshairSystem's state is static and outlives a test, so it is reset on both sides of each one;
// a sprite left visible or a style slot already taken would change the next test's counts.
class CrosshairSystemTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    CrosshairSystem::ResetState();
  }
  // The global butes were built from the tree a test loaded, so they are reset before the base
  // class tears down what it holds.
  void TearDown() override {
    CrosshairSystem::ResetState();
    ResetButesTree();
    ActTreeTest::TearDown();
  }
  // One crosshair group per image name under "Weapons" / "Crosshairs".
  void BuildCrosshairs(const std::vector<std::string>& images) {
    // Every image gets a template of its own even when two names are equal, so the sharing of a
    // style slot is decided by CrosshairSystem and not by the tree writer.
    ActTreeWriter w;
    ActNodeSpec crosshairs = ActNodeSpec::Bank("Crosshairs");
    for (size_t i = 0; i < images.size(); ++i) {
      // The on-target colour is four 32-bit fields, 4 bytes apart. The alpha of 0x140 does not fit
      // a byte on purpose: the lock-on test expects only 0x40 of it to arrive.
      const int set = w.AddTemplate("CrosshairButes",
                                    {ActPatch::Text(crosshair_butes::kTextureName, images[i]),
                                     ActPatch::F32(crosshair_butes::kSize, 8.0f),
                                     ActPatch::U32(crosshair_butes::kOnTargetColour, 10),
                                     ActPatch::U32(crosshair_butes::kOnTargetColour + 4, 20),
                                     ActPatch::U32(crosshair_butes::kOnTargetColour + 8, 30),
                                     ActPatch::U32(crosshair_butes::kOnTargetColour + 12, 0x140)});
      // The order of the leaves is the order of the names passed in, which is what lets Set(i)
      // find the group of images[i].
      crosshairs.Add(ActNodeSpec::Leaf("x" + std::to_string(i)).Plays(set));
    }
    w.SetRoot(ActNodeSpec::Bank("GlobalsBank")
                  .Add(ActNodeSpec::Playable("Globals").Add(
                      ActNodeSpec::Bank("Weapons").Add(std::move(crosshairs)))));
    ASSERT_NE(Load(w.Build()), nullptr);
    BuildGlobalButes();
  }
  // Gives the i-th crosshair group's set, or null when the group is not found or is of another
  // type. The style slot read from it is only filled in once Initialise has run.
  static LaidOutButes* Set(int i) {
    const HashIDPath path{Key("Weapons"), Key("Crosshairs")};
    return dynamic_cast<LaidOutButes*>(
        FindButesInGroup(path, static_cast<uint32_t>(i), Key("CrosshairButes")));
  }
  static CrosshairState& S() { return CrosshairSystem::State(); }
};

TEST_F(CrosshairSystemTest, InitialiseSetsTheStartingSprites) {
  CrosshairSystem::Initialise();
  // Sprite 0 is the main crosshair; sprites 1 and 2 are the markers, so ShowMarker(0, ...) works
  // on sprite 1.
  const CrosshairSprite& main = S().sprites[0];
  EXPECT_FALSE(main.visible);
  EXPECT_EQ(main.position.x, 320.0f);
  EXPECT_EQ(main.position.y, 240.0f);
  EXPECT_EQ(main.position.z, 3.0f);
  EXPECT_TRUE(main.screenMode && main.fixedSize && !main.billboard);
  EXPECT_EQ(main.colour[2], 50);
  EXPECT_EQ(main.brightness, 200);
  for (int i = 1; i < 3; ++i) {
    EXPECT_FALSE(S().sprites[i].visible || S().sprites[i].screenMode || S().sprites[i].billboard);
    EXPECT_EQ(S().sprites[i].colour[1], 88);
    EXPECT_EQ(S().sprites[i].colour[3], 128);
    EXPECT_EQ(S().sprites[i].brightness, 128);
    EXPECT_FLOAT_EQ(S().sprites[i].spin, 0.02f);
  }
  // No sight is type -1 and a socket of all ones. Zero could not stand for none, as type 0 is the
  // sight with three slits.
  EXPECT_FALSE(S().reticleEnabled);
  EXPECT_EQ(S().reticleType, -1);
  EXPECT_EQ(S().reticleSocket, static_cast<HashID>(-1));
}

TEST_F(CrosshairSystemTest, EachDistinctImageGetsOneSlotAndTheEleventhNone) {
  // Twelve groups: "a" twice, then ten more distinct images.
  std::vector<std::string> images = {"a", "b", "a"};
  // The letters start at index 3, so from there a set's slot is its index less one: "j" at index
  // 10 takes slot 9, the tenth and last, and "k" at index 11 is the eleventh distinct image.
  for (char c = 'c'; c <= 'k'; ++c) images.emplace_back(1, c);
  BuildCrosshairs(images);
  CrosshairSystem::Initialise();
  EXPECT_EQ(Set(0)->I32(crosshair_butes::kStyleSlot), 0);
  EXPECT_EQ(Set(1)->I32(crosshair_butes::kStyleSlot), 1);
  EXPECT_EQ(Set(2)->I32(crosshair_butes::kStyleSlot), 0);  // shares "a"'s slot
  EXPECT_EQ(Set(10)->I32(crosshair_butes::kStyleSlot), 9);
  EXPECT_EQ(Set(11)->I32(crosshair_butes::kStyleSlot), -1);  // past the tenth image
  // An image that is refused a slot is not counted either.
  EXPECT_EQ(S().styleCount, 10);
  // Masks are kept by slot: the image's name with "_x" added.
  EXPECT_STREQ(S().styleMasks[1], "b_x");
}

TEST_F(CrosshairSystemTest, ShowReturnsAWorldPointCrosshairToTheScreenCentre) {
  CrosshairSystem::Initialise();
  // This overwrites the position as well as the mode, so Show has to restore both. With the mode
  // alone put back, the crosshair would sit at screen point (1, 2), in a corner.
  CrosshairSystem::ShowAt(1.0f, 2.0f, 3.0f, 4.0f, 1, 2, 3, 4);
  EXPECT_TRUE(S().sprites[0].visible);
  EXPECT_FALSE(S().sprites[0].screenMode);
  CrosshairSystem::Show(6.0f, 9, 9, 9, 9);
  EXPECT_TRUE(S().sprites[0].screenMode);
  EXPECT_EQ(S().sprites[0].position.x, 320.0f);
  EXPECT_EQ(S().sprites[0].size, 6.0f);
  CrosshairSystem::Hide();
  // Draw starts its quad count afresh, so a hidden crosshair leaves zero quads for the frame.
  CrosshairSystem::Draw();
  EXPECT_EQ(S().quadCount, 0);
}

TEST_F(CrosshairSystemTest, AShownCrosshairIsHandedToTheScreenAtItsCorners) {
  CrosshairSystem::Initialise();
  // With no target bound the 2D renderer keeps what it is handed.
  ResetIm2D();
  CrosshairSystem::Show(6.0f, 255, 255, 50, 255);
  CrosshairSystem::Draw();
  ASSERT_EQ(S().quadCount, 1);
  const Im2DVertex* v = Im2DStoredVertices();
  ASSERT_NE(v, nullptr);
  // The extent is taken over all four corners, so the check does not depend on their order. Size
  // is a half extent: 6 about 320 gives 314 to 326, stored as 0.490625 to 0.509375 of the width,
  // and that difference times 640 is 12.
  float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
    minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
  }
  // The screen's middle, in the renderer's fractions of the 640 x 480 screen, 12 points wide.
  EXPECT_NEAR(0.5f * (minX + maxX), 0.5f, 1e-4f);
  EXPECT_NEAR(0.5f * (minY + maxY), 0.5f, 1e-4f);
  EXPECT_NEAR((maxX - minX) * 640.0f, 12.0f, 1e-3f);
  // The quad is still stored, as nothing was bound to draw it to; without this it would be waiting
  // in the 2D renderer for a later test.
  ResetIm2D();
}

// Corners are listed in zigzag order: low x and low y, high x, then high y with low x, and both
// high. A turned sprite keeps this numbering, so the corners move but their order does not.
struct ScreenQuadCase {
  const char* name;
  float angle;
  CVector corners[4];
};
class ScreenQuadTest : public ::testing::TestWithParam<ScreenQuadCase> {};

// In the quarter turn, corner 0 starts at (-10, -10) from the centre and goes to (10, -10), which
// about (100, 50) is (110, 40). Corner 1 goes from (10, -10) to (10, 10), which is (110, 60).
TEST_P(ScreenQuadTest, CornersTurnWithTheAngleAndColoursTakeTheBrightness) {
  CrosshairSprite s;
  s.visible = s.screenMode = s.fixedSize = true;
  s.position = CVector(100.0f, 50.0f, 0.0f);
  s.size = 10.0f;
  s.angle = GetParam().angle;
  // Four different channel values make a swapped channel show, and 77 would drop to 38 if the
  // brightness were applied to alpha too.
  s.colour[0] = 255, s.colour[1] = 128, s.colour[2] = 0, s.colour[3] = 77;
  s.brightness = 128;
  CrosshairQuad q;
  ASSERT_TRUE(CrosshairSystem::BuildSpriteQuad(s, nullptr, q));
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(q.corner[i].x, GetParam().corners[i].x, 1e-4f) << i;
    EXPECT_NEAR(q.corner[i].y, GetParam().corners[i].y, 1e-4f) << i;
  }
  EXPECT_EQ(q.argb, 0x4D7F4000u);  // alpha kept, 255*128/256 = 127, 128*128/256 = 64
  EXPECT_FALSE(q.world);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, ScreenQuadTest,
    ::testing::Values(
        ScreenQuadCase{"Upright", 0.0f, {{90, 40, 0}, {110, 40, 0}, {90, 60, 0}, {110, 60, 0}}},
        ScreenQuadCase{
            "QuarterTurn", 1.5707964f, {{110, 40, 0}, {110, 60, 0}, {90, 40, 0}, {90, 60, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrosshairSystemTest, AMarkerLiesFlatAndSpinsAroundOnceEveryTwoPi) {
  CrosshairSystem::Initialise();
  CrosshairSystem::ShowMarker(0, 5.0f, 6.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0f);
  CrosshairQuad q;
  CrosshairSprite& m = S().sprites[1];
  ASSERT_TRUE(CrosshairSystem::BuildSpriteQuad(m, nullptr, q));
  EXPECT_TRUE(q.world);
  // The square lies at the marker's own height, its corners 1 either side of (5, 6), so it is 2
  // wide in world units and not in screen points.
  for (const CVector& c : q.corner) {
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_NEAR(std::fabs(c.x - 5.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(c.y - 6.0f), 1.0f, 1e-6f);
  }
  EXPECT_EQ(q.argb, 0x80FF5864u);  // no brightness on a billboard
  // One build adds the spin to the angle once: 6 + 1 = 7 passes two pi, so a whole turn comes off
  // and about 0.717 is left.
  m.spin = 1.0f;
  m.angle = 6.0f;
  CrosshairSystem::BuildSpriteQuad(m, nullptr, q);
  EXPECT_NEAR(m.angle, 7.0f - 6.2831855f, 1e-5f);
  CrosshairSystem::HideMarker(0);
  EXPECT_FALSE(m.visible || m.billboard);
}

// A world-point sprite goes through the renderer's projection: the main camera at the origin
// looking along +y, 70 degrees wide.
class CrosshairProjectionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The projection reads the global main camera, so whatever was there is kept and put back in
    // TearDown.
    kept_ = g_pMainCamera;
    // 57.29578 is degrees in a radian, so this is the tangent of half the 70-degree width, about
    // 0.700. The height takes 0.75 of it, the shape of a 640 x 480 screen.
    const float t = std::tan(35.0f / 57.29578f);
    // The first axis is -x although a point at +x lands on the right of the screen, as the field
    // of view test shows. Turning it round would mirror the picture.
    camera_ = MakeTestRenderCamera(CVector(-1, 0, 0), CVector(0, 0, 1), CVector(0, 1, 0), CVector(),
                                   1.0f, 100.0f, t, t * 0.75f);
    ASSERT_NE(camera_, nullptr);
    g_pMainCamera = camera_;
  }
  void TearDown() override {
    // The global lets go of the test camera before that camera is destroyed, so it never points at
    // a freed one.
    g_pMainCamera = kept_;
    DestroyTestRenderCamera(camera_);
    CrosshairSystem::ResetState();
    EngineTest::TearDown();
  }
  RwCamera* camera_ = nullptr;
  RwCamera* kept_ = nullptr;
};

TEST_F(CrosshairProjectionTest, AWorldPointBehindTheCameraIsNotDrawnButStillSpins) {
  CrosshairSprite s;
  s.visible = s.fixedSize = true;
  s.size = 4.0f;
  s.spin = 0.5f;
  CrosshairQuad q;
  s.position = CVector(0.0f, -10.0f, 0.0f);
  EXPECT_FALSE(CrosshairSystem::BuildSpriteQuad(s, nullptr, q));
  // The angle moved by the spin even though the build returned false, so a sprite out of view
  // keeps turning.
  EXPECT_EQ(s.angle, 0.5f);
  s.spin = 0.0f;
  // With no angle, corners 0 and 3 are the two ends of an upright square's diagonal: their mean is
  // the centre and their difference is the width.
  s.angle = 0.0f;
  s.position = CVector(0.0f, 10.0f, 0.0f);  // straight ahead: the screen's centre
  ASSERT_TRUE(CrosshairSystem::BuildSpriteQuad(s, nullptr, q));
  EXPECT_NEAR((q.corner[0].x + q.corner[3].x) / 2.0f, 320.0f, 1e-3f);
  EXPECT_NEAR((q.corner[0].y + q.corner[3].y) / 2.0f, 240.0f, 1e-3f);
  EXPECT_NEAR(q.corner[3].x - q.corner[0].x, 8.0f, 1e-3f);  // fixed size: no scale
}

// The view's width counts: a point 40 degrees to the side is off a 70-degree screen, one 30
// degrees to the right lands right of the middle; without a fixed size the projection's size
// factors scale the quad by its depth.
TEST_F(CrosshairProjectionTest, TheFieldOfViewPlacesAndSizesTheSprite) {
  CrosshairSprite s;
  s.visible = true;
  s.size = 4.0f;
  CrosshairQuad q;
  // At depth 10 the screen's edge is 10 x tan 35 = 7.0 to the side. This point is at 8.39,
  // outside; the next, at 5.77, is inside.
  s.position = CVector(10.0f * std::tan(40.0f / 57.29578f), 10.0f, 0.0f);
  EXPECT_FALSE(CrosshairSystem::BuildSpriteQuad(s, nullptr, q));
  s.position = CVector(10.0f * std::tan(30.0f / 57.29578f), 10.0f, 0.0f);
  ASSERT_TRUE(CrosshairSystem::BuildSpriteQuad(s, nullptr, q));
  // The tangents' ratio is 0.8245, which puts the centre about 264 points right of 320, near 584.
  const float x = 320.0f + 320.0f * std::tan(30.0f / 57.29578f) / std::tan(35.0f / 57.29578f);
  EXPECT_NEAR((q.corner[0].x + q.corner[3].x) / 2.0f, x, 1e-2f);
  // Half-extent size x 640 / depth x 70 / the field of view.
  EXPECT_NEAR(q.corner[3].x - q.corner[0].x, 2.0f * 4.0f * 64.0f, 1e-2f);
  EXPECT_NEAR(q.corner[3].y - q.corner[0].y, 2.0f * 4.0f * 48.0f, 1e-2f);
}

TEST_F(CrosshairSystemTest, AStyleSlotNeverLoadedLeavesTheCrosshairWithoutTexture) {
  CrosshairSystem::Initialise();
  // No groups were built, so slot 7 holds no image. The choice is still accepted and the quad is
  // still made, just with a null texture.
  CrosshairSystem::SetStyle(7);
  CrosshairSystem::Show(5.0f, 1, 1, 1, 1);
  CrosshairSystem::Draw();
  ASSERT_EQ(S().quadCount, 1);
  EXPECT_EQ(S().quads[0].texture, nullptr);
  EXPECT_EQ(S().framesDrawn, 1u);
}

// The counts follow from the slits: each adds 42 vertices to a fixed 30, so 3 slits give 156, 5
// give 240 and 7 give 324. Of each slit's 42, 12 are clear.
struct SightCase {
  const char* name;
  int32_t type;
  int32_t vertices;
  int32_t clearVertices;  // opening corners at alpha 0: two a ring triangle pair, 4 pairs a slit
  float halfSize;
};
class SlitSightTest : public ::testing::TestWithParam<SightCase> {};

TEST_P(SlitSightTest, TheMeshHasItsCountsAndTurnsHalfAboutTheSocket) {
  CMatrix socket;
  // No two coordinates of the socket are equal, so a mix-up of axes shows. Half a turn about it
  // puts a front face at local y = -0.062 at world y = 20.062.
  socket.position = CVector(10.0f, 20.0f, 5.0f);
  ReticleVertex mesh[kReticleMaxVertices];
  const int32_t n =
      CrosshairSystem::BuildSlitReticle(GetParam().type, socket, mesh, kReticleMaxVertices);
  ASSERT_EQ(n, GetParam().vertices);
  int32_t clear = 0;
  float maxX = -1e9f, minX = 1e9f;
  for (int32_t i = 0; i < n; ++i) {
    // A vertex is either fully clear, whatever its colour, or half-transparent black; no other
    // value is allowed, so the edge fades between just these two.
    if ((mesh[i].argb >> 24) == 0)
      ++clear;
    else
      EXPECT_EQ(mesh[i].argb, 0x7F000000u);
    maxX = std::max(maxX, mesh[i].position.x);
    minX = std::min(minX, mesh[i].position.x);
    EXPECT_LE(std::fabs(mesh[i].position.z - 5.0f), GetParam().halfSize + 1e-5f);
  }
  EXPECT_EQ(clear, GetParam().clearVertices);
  EXPECT_NEAR(maxX - 10.0f, GetParam().halfSize, 1e-5f);
  EXPECT_NEAR(10.0f - minX, GetParam().halfSize, 1e-5f);
  // The front face at local y = F lies at world y = 20 - F after the half turn.
  EXPECT_NEAR(mesh[0].position.y,
              20.0f - (GetParam().type == 0   ? -0.062f
                       : GetParam().type == 1 ? -0.25f
                                              : -0.125f),
              1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Types, SlitSightTest,
                         ::testing::Values(SightCase{"ThreeSlits", 0, 156, 3 * 4 * 3, 0.12f},
                                           SightCase{"FiveSlits", 1, 240, 5 * 4 * 3, 0.36f},
                                           SightCase{"SevenSlits", 2, 324, 7 * 4 * 3, 0.36f}),
                         [](const auto& info) { return std::string(info.param.name); });

// -1 is also the type SetReticle leaves when the sight is switched off, so it has to build
// nothing.
TEST(SlitSight, AnUnknownTypeDrawsNothing) {
  ReticleVertex mesh[kReticleMaxVertices];
  EXPECT_EQ(CrosshairSystem::BuildSlitReticle(3, CMatrix{}, mesh, kReticleMaxVertices), 0);
  EXPECT_EQ(CrosshairSystem::BuildSlitReticle(-1, CMatrix{}, mesh, kReticleMaxVertices), 0);
}

TEST_F(CrosshairSystemTest, TheReticleNeedsAPlayerUsingAProp) {
  CrosshairSystem::SetReticle(true, 0, Key("Sight"));
  CrosshairSystem::DrawReticle();  // no player
  EXPECT_EQ(S().reticleVertexCount, 0);
  // Switching off ignores the type and socket passed with it: 2 and "Sight" are not stored.
  CrosshairSystem::SetReticle(false, 2, Key("Sight"));
  EXPECT_EQ(S().reticleType, -1);
  EXPECT_EQ(S().reticleSocket, static_cast<HashID>(-1));
}

TEST_F(CrosshairSystemTest, TheCamerasLockOnCrosshairTakesTheOnTargetColour) {
  // The groups must exist before Initialise, which is the step that gives their sets a style slot.
  BuildCrosshairs({"lock"});
  CrosshairSystem::Initialise();
  WeaponProvider weapons;
  CameraCrosshair c;
  c.record = Set(0);
  c.atPoint = true;
  c.point = CVector(1.0f, 2.0f, 3.0f);
  // The camera's size is the one that counts: the set itself says 8, and the sprite must end with
  // 12.
  c.size = 12.0f;
  weapons.ShowCrosshair(c);
  const CrosshairSprite& s = S().sprites[0];
  EXPECT_TRUE(s.visible);
  EXPECT_FALSE(s.screenMode);
  EXPECT_EQ(s.size, 12.0f);
  EXPECT_EQ(s.colour[0], 10);
  EXPECT_EQ(s.colour[3], 0x40);  // the low byte
  // The provider takes the socket as a name and hashes it; CrosshairSystem stores only the key.
  weapons.SetReticle(true, 1, "Sight");
  EXPECT_EQ(S().reticleSocket, Key("Sight"));
  weapons.HideCrosshair();
  EXPECT_FALSE(s.visible);
}

}  // namespace
