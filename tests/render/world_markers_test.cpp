/*
 * Drives the static CWorldMarkers state along two paths and checks what comes out. Arrows go in
 * through AddArrow and are turned into one Im3D batch by Render(true). World markers are asked for
 * again each frame, and Render(false) then queues ground icons, clears the requests and releases
 * entries that nobody asked for since the previous draw. Stub services supply the blips and the
 * player's position, and the game clock is set by hand, so ages and distances are exact. As the
 * state outlives a test, the fixtures clear it before and after each one.
 */
#include "render/world_markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/frame_timer.h"
#include "render/im3d.h"
#include "render/im3d_scratch.h"
#include "render/render_services.h"
#include "render/skidmarks.h"
#include "services/effect_service.h"
#include "services/weapon_service.h"
#include "services/hud_service.h"
#include "world/models/model_indices.h"
#include "services/ped_service.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"
#include "tests/world/entities/world_col_support.h"

namespace {

// Wraps each test in a clean Im3D and marker state. The base SetUp runs first and the base
// TearDown last, so the clearing always happens while the engine scope is up.
class WorldMarkersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RwIm3DShutdown();
    CWorldMarkers::Reset();
  }
  void TearDown() override {
    CWorldMarkers::Reset();
    ResetIm3DScratch();
    RwIm3DShutdown();
    EngineTest::TearDown();
  }
  // An arrow along the world's axes; without a camera it is measured from
  // the origin.
  static MarkerArrow Arrow(uint8_t kind, float y) {
    MarkerArrow a;
    a.kind = kind;
    a.position = CVector(0.0f, y, 0.0f);
    a.axes[0] = CVector(1, 0, 0);
    a.axes[1] = CVector(0, 1, 0);
    a.axes[2] = CVector(0, 0, 1);
    // No alpha is given: Render works it out from the arrow's distance.
    a.red = 10, a.green = 20, a.blue = 30;
    return a;
  }
};

TEST_F(WorldMarkersTest, ThirtyTwoArrowsWithinSixtyAreQueued) {
  // The refused arrow takes no slot, since all 32 requests in the loop after it still succeed.
  EXPECT_FALSE(CWorldMarkers::AddArrow(Arrow(1, 61.0f)));
  for (int i = 0; i < CWorldMarkers::kArrowCapacity; ++i)
    ASSERT_TRUE(CWorldMarkers::AddArrow(Arrow(1, 5.0f)));
  EXPECT_FALSE(CWorldMarkers::AddArrow(Arrow(1, 5.0f)));
  EXPECT_EQ(CWorldMarkers::GetArrowCount(), 32);
}

// Each kind's shape in one batch: hexagons of 6 corners and 4 triangles,
// boxes of 8 and 12; an unknown kind draws nothing; the queue is emptied.
TEST_F(WorldMarkersTest, ArrowsAreDrawnAsOneBatchByKind) {
  struct Case {
    uint8_t kind;
    uint32_t vertices, indices;
  };
  for (const Case& c : {Case{1, 6, 12}, Case{12, 6, 12}, Case{5, 8, 36}, Case{13, 0, 0}}) {
    // The Im3D counts build up over a frame, so they are cleared per case; otherwise the second
    // case would see two shapes and shape 0 would be the first case's.
    RwIm3DShutdown();
    // An unknown kind is still accepted into the queue; it is the draw that produces no geometry
    // for it.
    ASSERT_TRUE(CWorldMarkers::AddArrow(Arrow(c.kind, 10.0f)));
    CWorldMarkers::Render(true);
    EXPECT_EQ(CWorldMarkers::GetArrowCount(), 0);
    const RwIm3DCounts counts = RwIm3DGetFrameCounts();
    EXPECT_EQ(counts.triShapes, c.vertices ? 1u : 0u) << int(c.kind);
    if (!c.vertices) continue;
    const NiGeometryData* data = RwIm3DGetTriShape(0)->GetModelData();
    EXPECT_EQ(data->GetVertexCount(), c.vertices) << int(c.kind);
    EXPECT_EQ(static_cast<const NiTriShapeData*>(data)->GetTriListLength(), c.indices);
    if (c.kind == 1) EXPECT_NEAR(data->GetVertices()[2].y, 10.162f, 1e-4f);
    if (c.kind == 12) EXPECT_NEAR(data->GetColors()[0].r, 10.0f / 255.0f, 1e-3f);
  }
}

// Full alpha up to 45, fading out by 60; boxes fade in nearer than 40.
TEST_F(WorldMarkersTest, ArrowsFadeByTheirDistance) {
  struct Case {
    uint8_t kind;
    float distance;
    float alpha;
  };
  // The fade falls in a line from 45 to 60: at 52.5 it is (60 - 52.5) / 15 = 0.5, and 0.5 * 255 =
  // 127.5.
  for (const Case& c : {Case{1, 30.0f, 255.0f}, Case{1, 52.5f, 127.5f}, Case{5, 20.0f, 64.5f}}) {
    RwIm3DShutdown();
    ASSERT_TRUE(CWorldMarkers::AddArrow(Arrow(c.kind, c.distance)));
    CWorldMarkers::Render(true);
    ASSERT_EQ(RwIm3DGetFrameCounts().triShapes, 1u);
    const float a = RwIm3DGetTriShape(0)->GetModelData()->GetColors()[0].a;
    // Vertex alpha is scaled so that 128 becomes 1.0, and anything higher is capped there. A full
    // 255 is thus expected as 128, while 64.5 comes out near 0.504.
    EXPECT_NEAR(a * 128.0f, std::min(c.alpha, 128.0f), 1.5f) << c.distance;
  }
}

// --- World markers ---------------------------------------------------------------------

struct MarkerHud : HudService {
  int32_t next = 100;
  std::vector<int32_t> live;
  int32_t AddCoordBlip(int32_t, const CVector&, int32_t, uint8_t, int32_t) override {
    live.push_back(next);
    return next++;
  }
  void RemoveBlip(int32_t blip) override {
    live.erase(std::remove(live.begin(), live.end(), blip), live.end());
  }
};

// Always reports a player, at a place the test can move, since marker distances are measured from
// there.
struct MarkerPlayer : PedService {
  CVector at{0.0f, 0.0f, 0.0f};
  bool PlayerPosition(CVector& out) override {
    out = at;
    return true;
  }
};

// Adds the stub services and a fixed clock to the marker fixture. The clock is a global, so its
// old value is put back for other tests.
class WorldMarkerRequestTest : public WorldMarkersTest {
 protected:
  void SetUp() override {
    WorldMarkersTest::SetUp();
    keptTime_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 10000;
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the stub HUD is still there for any blip the
    // shutdown removes.
    CWorldMarkers::Shutdown();
    CFrameTimer::m_gameTimeMs = keptTime_;
    WorldMarkersTest::TearDown();
  }
  // Asks with colour 1, 2, 3, no owner and a size of 2, values that differ from the kinds' own
  // defaults, so a test can see which of the two an entry took.
  static CWorldMarker* Ask(uint8_t kind, const CVector& at, int8_t display = -1,
                           float size = 2.0f) {
    return CWorldMarkers::RequestMarker(kind, display, 0, at, size, CVector(0, 0, 0), -1, 1, 2, 3,
                                        nullptr, false, 0);
  }
  MarkerHud hud_;
  MarkerPlayer player_;
  // The guards are declared after the stubs they point to. Members are destroyed in reverse order,
  // so each guard goes before its stub.
  ScopedService<HudService> hudGuard_{&hud_};
  ScopedService<PedService> pedGuard_{&player_};
  uint32_t keptTime_ = 0;
};

// The kinds' own sizes and colours; the pointer kinds take the request's.
TEST_F(WorldMarkerRequestTest, ANewEntryTakesItsKindsDefaults) {
  struct Case {
    uint8_t kind;
    float size;
    uint8_t r, g, b, a;
  };
  const Case cases[] = {{1, 1.0f, 128, 128, 0, 100}, {6, 1.0f, 128, 255, 255, 64},
                        {11, 1.0f, 255, 255, 0, 64}, {9, 1.0f, 239, 127, 0, 100},
                        {12, 1.0f, 0, 255, 0, 55},   {15, 1.0f, 255, 77, 0, 100},
                        {3, 2.0f, 1, 2, 3, 228},     {18, 2.0f, 1, 2, 3, 228}};
  float x = 0.0f;
  for (const Case& c : cases) {
    // Each case moves 3 along x, giving every kind a place of its own.
    CWorldMarker* m = Ask(c.kind, CVector(x += 3.0f, 0.0f, 5.0f));
    ASSERT_NE(m, nullptr) << int(c.kind);
    EXPECT_EQ(m->size, c.size) << int(c.kind);
    EXPECT_EQ(m->colour[0], c.r) << int(c.kind);
    EXPECT_EQ(m->colour[1], c.g) << int(c.kind);
    EXPECT_EQ(m->colour[2], c.b) << int(c.kind);
    EXPECT_EQ(m->colour[3], c.a) << int(c.kind);
    // This fixture puts up no ground, so the ground kinds are still waiting to be settled; the
    // pointer kinds do not look for it at all.
    EXPECT_EQ(m->needsGround, (c.kind == 3 || c.kind == 18) ? 0 : 1) << int(c.kind);
  }
}

// A pointer rises 0.75 over the place and bobs twice a second by its size.
TEST_F(WorldMarkerRequestTest, APointerFloatsOverItsPlaceAndBobs) {
  const CVector at(5.0f, 5.0f, 1.0f);
  CWorldMarker* m = Ask(5, at, -1, 1.0f);
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->matrix.position.z, 1.75f);
  CFrameTimer::m_gameTimeMs += 128;  // an eighth of the period: sin(pi / 2)
  // The same kind at the same place finds the existing entry, and it is this repeated request that
  // moves the pointer.
  EXPECT_EQ(Ask(5, at, -1, 1.0f), m);
  EXPECT_NEAR(m->matrix.position.z, 1.75f + 0.195f, 1e-5f);
  // Distance is taken in the ground plane: hypot(5, 5) is about 7.071, while counting the height
  // of 1 would give about 7.141.
  EXPECT_NEAR(m->distance, std::hypot(5.0f, 5.0f), 1e-4f);
}

// With all 35 asked for, a 36th gets none; one not asked for in a frame is
// released at the draw and its entry taken again.
TEST_F(WorldMarkerRequestTest, ThirtyFiveMarkersAFrameAndTheUnaskedAreReleased) {
  for (int i = 0; i < CWorldMarkers::kMarkerCapacity; ++i)
    ASSERT_NE(Ask(3, CVector(float(i), 0.0f, 0.0f)), nullptr);
  EXPECT_EQ(Ask(3, CVector(100.0f, 0.0f, 0.0f)), nullptr);
  // Asked again: the same entry, not a new one.
  EXPECT_EQ(Ask(3, CVector(0.0f, 0.0f, 0.0f)), &CWorldMarkers::Entry(0));
  // The first draw only clears the requests. Every entry was asked for, so none is released yet,
  // and entry 1 keeps its kind.
  CWorldMarkers::Render(false);
  for (int i = 0; i < CWorldMarkers::kMarkerCapacity; ++i)
    EXPECT_EQ(CWorldMarkers::Entry(i).requested, 0) << i;
  EXPECT_EQ(CWorldMarkers::Entry(1).kind, 3);
  // Only entry 0 is renewed, so the second draw keeps it and frees the others, which are marked by
  // kind 255.
  ASSERT_NE(Ask(3, CVector(0.0f, 0.0f, 0.0f)), nullptr);
  CWorldMarkers::Render(false);
  EXPECT_EQ(CWorldMarkers::Entry(0).kind, 3);
  EXPECT_EQ(CWorldMarkers::Entry(1).kind, 255);
  EXPECT_NE(Ask(3, CVector(100.0f, 0.0f, 0.0f)), nullptr);
}

// A blip lives while its marker is asked for with a display; display -1 or a
// frame without a request removes it.
TEST_F(WorldMarkerRequestTest, AMarkersBlipGoesWithItsDisplayOrItsRequest) {
  const CVector at(2.0f, 0.0f, 0.0f);
  CWorldMarker* m = Ask(3, at, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(hud_.live.size(), 1u);
  EXPECT_EQ(Ask(3, at, 1), m);
  EXPECT_EQ(hud_.live.size(), 1u);
  // Display -1 takes the blip away within the request itself, without waiting for a draw, and the
  // marker stays.
  EXPECT_EQ(Ask(3, at, -1), m);
  EXPECT_TRUE(hud_.live.empty());
  EXPECT_EQ(m->blip, -1);
  Ask(3, at, 2);
  EXPECT_EQ(hud_.live.size(), 1u);
  CWorldMarkers::Render(false);  // asked for: kept
  EXPECT_EQ(hud_.live.size(), 1u);
  CWorldMarkers::Render(false);  // not asked for: released
  EXPECT_TRUE(hud_.live.empty());
  EXPECT_EQ(m->kind, 255);
}

// A ground kind queues its icon at the draw, fading in over half a second;
// the table holds 32 icons a frame and is emptied when drawn.
TEST_F(WorldMarkerRequestTest, GroundKindsQueueFadingIconsThirtyTwoAFrame) {
  CWorldMarker* m = Ask(12, CVector(1.0f, 1.0f, 0.0f));
  ASSERT_NE(m, nullptr);
  // Half of the fade-in has passed, so the icon is no longer at its start when it is queued.
  CFrameTimer::m_gameTimeMs += 250;
  CWorldMarkers::Render(false);
  EXPECT_EQ(CWorldMarkers::GetGroundIconCount(), 1);
  // Render only fills the icon table; this separate call draws it and empties it, which leaves
  // room for the full 32 below.
  CWorldMarkers::RenderGroundIcons();
  EXPECT_EQ(CWorldMarkers::GetGroundIconCount(), 0);
  const uint8_t rgba[4] = {1, 2, 3, 4};
  CMatrix place;
  for (int i = 0; i < CWorldMarkers::kGroundIconCapacity; ++i)
    ASSERT_TRUE(CWorldMarkers::QueueGroundIcon(place, rgba, nullptr, 1.0f, 40.0f));
  EXPECT_FALSE(CWorldMarkers::QueueGroundIcon(place, rgba, nullptr, 1.0f, 40.0f));
}

// The mirror view draws the world's effects without ending the frame's
// requests: the marker stays asked and its ground icon is the main view's.
struct MirrorEffects : EffectService {
  void RenderOverlays(bool keep) override { kept.push_back(keep); }
  std::vector<bool> kept;
};
struct MirrorReticle : WeaponService {
  void DrawReticle() override { ++drawn; }
  int drawn = 0;
};
TEST_F(WorldMarkerRequestTest, TheMirrorViewDrawsTheWorldsEffectsAndLeavesTheMarkersAsked) {
  MirrorEffects effects;
  MirrorReticle reticle;
  ScopedService<EffectService> effectGuard(&effects);
  ScopedService<WeaponService> weaponGuard(&reticle);
  CSkidmarks::Reset();
  // Only the address matters: it ties the three registrations to one skidmark.
  int owner = 0;
  for (int i = 0; i < 3; ++i) {
    CSkidmarks::RegisterOne(&owner, CVector(float(i), 0, 0), 1, 0, 1, 1);
    CSkidmarks::Update();
    CFrameTimer::m_gameTimeMs += 150;
  }
  CWorldMarker* m = Ask(12, CVector(1.0f, 1.0f, 0.0f));
  ASSERT_NE(m, nullptr);
  // Must come before Render(false), which would clear the request this test expects to survive.
  RenderMirrorWorldEffects();
  EXPECT_EQ(effects.kept, std::vector<bool>{true});
  EXPECT_EQ(reticle.drawn, 1);
  EXPECT_EQ(CSkidmarks::LastVertexCount(), 2u * 3u + 3u);
  EXPECT_EQ(m->requested, 1);
  EXPECT_EQ(CWorldMarkers::GetGroundIconCount(), 0);
  CWorldMarkers::Render(false);
  EXPECT_EQ(CWorldMarkers::GetGroundIconCount(), 1);
  CSkidmarks::Reset();
}

// Kind 4 and markers 150 or more from the player draw nothing.
TEST_F(WorldMarkerRequestTest, FarMarkersAndKindFourDrawNothing) {
  // The player stands at the origin, so this marker is 200 away; the next one is close and is left
  // out for its kind alone.
  Ask(12, CVector(200.0f, 0.0f, 0.0f));
  Ask(4, CVector(1.0f, 0.0f, 0.0f));
  CWorldMarkers::Render(false);
  EXPECT_EQ(CWorldMarkers::GetGroundIconCount(), 0);
}

// An owner's markers are found by owner and kind; forgetting the owner
// leaves them unasked, to be released at the next draw.
TEST_F(WorldMarkerRequestTest, ForgettingAnEntityLeavesItsMarkersUnasked) {
  // A made-up address used purely as an identity to compare; it must never be dereferenced.
  CEntity* owner = reinterpret_cast<CEntity*>(uintptr_t{0x1000});
  CWorldMarker* a = CWorldMarkers::RequestMarker(3, -1, 0, CVector(1, 0, 0), 1.0f, CVector(0, 0, 0),
                                                 -1, 0, 0, 0, owner, false, 0);
  // With an owner given, the place is not part of the match: 8 units away, the same entry comes
  // back.
  CWorldMarker* b = CWorldMarkers::RequestMarker(3, -1, 0, CVector(9, 0, 0), 1.0f, CVector(0, 0, 0),
                                                 -1, 0, 0, 0, owner, false, 0);
  EXPECT_EQ(a, b);
  CWorldMarkers::ForgetEntity(owner);
  EXPECT_EQ(a->owner, nullptr);
  EXPECT_EQ(a->requested, 0);
  CWorldMarkers::Render(false);
  EXPECT_EQ(a->kind, 255);
}

TEST_F(WorldMarkerRequestTest, NearThePlayerIsWithin150InTheGroundPlane) {
  player_.at = CVector(10.0f, 0.0f, 0.0f);
  // 159 - 10 = 149 is inside, and the height of 500 is ignored. The next point is at exactly 150,
  // which already counts as far.
  EXPECT_TRUE(CWorldMarkers::IsNearPlayer(CVector(159.0f, 0.0f, 500.0f)));
  EXPECT_FALSE(CWorldMarkers::IsNearPlayer(CVector(160.0f, 0.0f, 0.0f)));
}

TEST_F(WorldMarkerRequestTest, PickupMarkersAreYellowForThePlayersOwnElseBlueWithABlip) {
  CWorldMarker* own = CWorldMarkers::RequestPickupMarker(CVector(1, 0, 0), true, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->colour[2], 0);
  EXPECT_EQ(own->blip, -1);
  EXPECT_FLOAT_EQ(own->size, 0.5f);
  CWorldMarker* other = CWorldMarkers::RequestPickupMarker(CVector(4, 0, 0), false, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->colour[2], 188);
  EXPECT_GE(other->blip, 0);
}

TEST_F(WorldMarkerRequestTest, AThrownBagIsMarkedYellowAndAPaperRollBlueAndNothingElse) {
  // The model indices are globals shared with other tests, so they are saved here and restored at
  // the end.
  const int32_t savedBag = MI_poobag, savedRoll = MI_W_TPRoll;
  MI_poobag = 70;
  MI_W_TPRoll = 71;
  const struct {
    int32_t model;
    uint8_t red, green, blue;
  } cases[] = {{70, 255, 255, 0}, {71, 0, 114, 188}};
  for (const auto& c : cases) {
    CWorldMarker* m =
        CWorldMarkers::RequestThrownItemMarker(c.model, CVector(c.model - 60.0f, 2, 0));
    ASSERT_NE(m, nullptr) << c.model;
    EXPECT_EQ(m->colour[0], c.red);
    EXPECT_EQ(m->colour[1], c.green);
    EXPECT_EQ(m->colour[2], c.blue);
    EXPECT_EQ(m->blip, -1);
    EXPECT_FLOAT_EQ(m->size, 0.5f);
  }
  EXPECT_EQ(CWorldMarkers::RequestThrownItemMarker(72, CVector()), nullptr);
  EXPECT_EQ(CWorldMarkers::RequestThrownItemMarker(-1, CVector()), nullptr);
  MI_poobag = savedBag;
  MI_W_TPRoll = savedRoll;
}

// A ground icon over ground sits 1 above it once within 100 of the player; farther off it
// keeps asking at each request.
class WorldMarkerGroundTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    CWorldMarkers::Shutdown();
    // The box's top is at 0.5 and the building stands at the origin, so a settled icon is expected
    // at 0.5 + 1 = 1.5.
    BoxModel(50, CVector(-200, -10, -1), CVector(200, 10, 0.5f));
    Building(50, CVector(0, 0, 0));
  }
  void TearDown() override {
    CWorldMarkers::Shutdown();
    WorldColTest::TearDown();
  }
  MarkerHud hud_;
  MarkerPlayer player_;
  ScopedService<HudService> hudGuard_{&hud_};
  ScopedService<PedService> pedGuard_{&player_};
};

TEST_F(WorldMarkerGroundTest, AGroundIconSettlesOneAboveTheGroundNearThePlayer) {
  const CVector none(0, 0, 0);
  CWorldMarker* near = CWorldMarkers::RequestMarker(1, -1, 0, CVector(5, 0, 3), 1.0f, none, -1, 0,
                                                    0, 0, nullptr, false, 0);
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(near->needsGround, 0);
  EXPECT_NEAR(near->matrix.position.z, 1.5f, 1e-4f);
  CWorldMarker* far = CWorldMarkers::RequestMarker(1, -1, 0, CVector(150, 0, 3), 1.0f, none, -1, 0,
                                                   0, 0, nullptr, false, 0);
  ASSERT_NE(far, nullptr);
  // At 150 from the player the ground is not looked up yet: the icon keeps the requested height of
  // 3 and the flag stays set.
  EXPECT_EQ(far->needsGround, 1);
  EXPECT_FLOAT_EQ(far->matrix.position.z, 3.0f);
  // The player is now 50 away, so repeating the same request settles the existing entry instead of
  // making a new one.
  player_.at = CVector(100, 0, 0);
  EXPECT_EQ(CWorldMarkers::RequestMarker(1, -1, 0, CVector(150, 0, 3), 1.0f, none, -1, 0, 0, 0,
                                         nullptr, false, 0),
            far);
  EXPECT_EQ(far->needsGround, 0);
  EXPECT_NEAR(far->matrix.position.z, 1.5f, 1e-4f);
}

}  // namespace
