// Coronas: registration (colour, near fade, the 56 slots), the fades and the
// freeing of slots, the two render passes, the flares' strength and the sun.
#include "render/coronas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/frame_timer.h"
#include "render/im3d.h"
#include "render/rw_camera.h"
#include "tests/support/engine_scope.h"

namespace {

// Gives each test its own camera at the origin looking along +x, and an empty set of coronas. The
// main camera and the time step are globals, so their old values are kept and put back.
class CoronasTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RwIm3DShutdown();
    kept_ = g_pMainCamera;
    keptStep_ = CFrameTimer::m_timeStep;
    // One step per update makes the fade counts in the tests exact.
    CFrameTimer::m_timeStep = 1.0f;
    camera_ = RwCamera::Create();
    RwCamera::SetFrame(camera_, RwTransformFrame::Create());
    RwCamera::SetNearClipPlane(camera_, 1.0f);
    RwCamera::SetFarClipPlane(camera_, 500.0f);
    // 35 degrees in radians, about 0.70: the view reaches 35 degrees to each side of the axis.
    const float t = std::tan(35.0f / 57.29578f);
    const float window[2] = {t, t};
    RwCamera::SetViewWindow(camera_, window);
    g_pMainCamera = camera_;
    Look(CVector(0, 0, 0), CVector(1, 0, 0));
    CCoronas::Reset();
  }
  void TearDown() override {
    CCoronas::Reset();
    g_pMainCamera = kept_;
    CFrameTimer::m_timeStep = keptStep_;
    // The frame was created separately from the camera, so it is fetched while the camera still
    // exists and destroyed on its own.
    RwTransformFrame* frame = RwCamera::GetFrame(camera_);
    RwCamera::Destroy(camera_);
    RwTransformFrame::Destroy(frame);
    RwTransformFrame::SyncDirtyFrames();
    RwIm3DEndBatch();
    RwIm3DShutdown();
    EngineTest::TearDown();
  }
  // The camera at `eye` looking along `ahead` (not straight up or down), up towards +z.
  void Look(const CVector& eye, CVector ahead) {
    ahead.NormaliseWithLength();
    // For ahead = (1, 0, 0) this gives left = (0, 1, 0) and up = (0, 0, 1). A tilted view makes
    // the product shorter than 1, so left is normalised; up is the product of two perpendicular
    // unit vectors and needs no scaling. Straight up or down would give a zero vector here.
    CVector left = CrossProduct(CVector(0, 0, 1), ahead);
    left.NormaliseWithLength();
    const CVector up = CrossProduct(ahead, left);
    RwTransform& m = RwTransformFrame::GetMatrix(RwCamera::GetFrame(camera_));
    const CVector* columns[3] = {&left, &up, &ahead};
    for (int c = 0; c < 3; ++c) {
      // Each axis fills one column: left, up, ahead.
      m.rotation[0][c] = columns[c]->x;
      m.rotation[1][c] = columns[c]->y;
      m.rotation[2][c] = columns[c]->z;
    }
    m.translation = eye;
    // The order matters: the changed matrix is marked, the frames are brought up to date, and only
    // then does the camera take its view from its frame.
    RwTransformFrame::MarkDirty(RwCamera::GetFrame(camera_));
    RwTransformFrame::SyncDirtyFrames();
    RwCamera::SyncToFrame(camera_);
  }
  // Fixes what most tests do not vary: size 2, draw distance 300, no texture and flare kind 0.
  static void Register(uintptr_t id, uint8_t intensity, const CVector& at, bool lineOfSight = false,
                       bool nearFade = false, uint8_t red = 100) {
    CCoronas::RegisterCorona(id, red, 100, 100, intensity, at, 2.0f, 300.0f, nullptr, 0,
                             lineOfSight, 0.0f, nearFade, false, 0.0f);
  }
  // Returns a pointer into the live slot, or null when no slot has the id. Later calls can change
  // or free that slot, so tests look it up again after each step.
  static const CRegisteredCorona* Find(uintptr_t id) {
    for (int i = 0; i < CCoronas::kSlots; ++i)
      if (CCoronas::Slot(i).id == id) return &CCoronas::Slot(i);
    return nullptr;
  }
  RwCamera* camera_ = nullptr;
  RwCamera* kept_ = nullptr;
  float keptStep_ = 1.0f;
};

TEST_F(CoronasTest, RegisteringDoublesTheColourAndStoresTheRestForThisFrame) {
  CCoronas::RegisterCorona(7, 200, 100, 0, 180, CVector(20, 0, 0), 3.0f, 300.0f, nullptr, 2, false,
                           0.5f, false, true, 0.25f);
  const CRegisteredCorona* c = Find(7);
  ASSERT_NE(c, nullptr);
  // Doubling stops at the top of the byte: 200 would be 400 and is held at 255, while 100 becomes
  // 200. Intensity is stored as given.
  EXPECT_EQ(c->red, 255);
  EXPECT_EQ(c->green, 200);
  EXPECT_EQ(c->blue, 0);
  EXPECT_EQ(c->intensity, 180);
  EXPECT_EQ(c->fade, 0);
  EXPECT_EQ(c->flareKind, 2);
  EXPECT_FLOAT_EQ(c->size, 3.0f);  // the null time cycle's corona factor is 1
  EXPECT_FLOAT_EQ(c->angle, 0.5f);
  EXPECT_FLOAT_EQ(c->depthPull, 0.25f);
  EXPECT_EQ(c->flags, CCoronas::kRegistered | CCoronas::kOffScreen | CCoronas::kCreated |
                          CCoronas::kKeepFadeOffscreen);
  // Past the draw distance (horizontally) nothing is stored.
  Register(8, 255, CVector(0, 400, -1000));
  EXPECT_EQ(Find(8), nullptr);
  EXPECT_EQ(CCoronas::UsedSlots(), 1);
}

TEST_F(CoronasTest, NearFadingCoronasDimInsideFiftyUnitsAndVanishInsideThirtyFive) {
  struct Case {
    float distance;
    // Between 35 and 50 units the intensity scales by (distance - 35) / 15: at 42.5 that is 0.5,
    // so 200 becomes 100, and at 36.5 it is 0.1, giving 20.
    int intensity;  // -1: not registered
  } cases[] = {{60.0f, 200}, {42.5f, 100}, {36.5f, 20}, {30.0f, -1}};
  uintptr_t id = 10;
  for (const Case& k : cases) {
    // A new id each time, so a case cannot find the slot left by the one before.
    Register(++id, 200, CVector(k.distance, 0, 0), false, true);
    const CRegisteredCorona* c = Find(id);
    if (k.intensity < 0) {
      EXPECT_EQ(c, nullptr) << k.distance;
    } else {
      ASSERT_NE(c, nullptr) << k.distance;
      EXPECT_NEAR(c->intensity, k.intensity, 1) << k.distance;
    }
  }
}

TEST_F(CoronasTest, AllFiftySixSlotsInUseLeaveANewCoronaUnshown) {
  // Ids 101 to 156 take every slot. The next new id is dropped without pushing out an older
  // corona.
  for (uintptr_t id = 1; id <= CCoronas::kSlots; ++id) Register(id + 100, 255, CVector(20, 0, 0));
  EXPECT_EQ(CCoronas::UsedSlots(), CCoronas::kSlots);
  Register(500, 255, CVector(20, 0, 0));
  EXPECT_EQ(Find(500), nullptr);
  // A refresh of a corona already held still lands.
  Register(101, 40, CVector(20, 0, 0));
  EXPECT_EQ(Find(101)->intensity, 40);
}

TEST_F(CoronasTest, FadesInByTheStepThenOutAndFreesItsSlot) {
  Register(5, 255, CVector(20, 0, 0));
  // Marked off screen until a render pass finds it; the new slot survives at fade 0.
  CCoronas::Update();
  ASSERT_NE(Find(5), nullptr);
  EXPECT_EQ(Find(5)->fade, 0);
  // Clears the off-screen mark, without which the fade would stay at 0.
  CCoronas::Render(false);
  int frames = 0;
  for (; Find(5)->fade < 255 && frames < 100; ++frames) {
    // Registration lasts for one frame, so it is repeated before each update to keep the fade
    // rising by 15.
    Register(5, 255, CVector(20, 0, 0));
    CCoronas::Update();
  }
  EXPECT_EQ(frames, 17);  // 255 / 15
  int fading = 0;
  // With no more registrations the fade drops by 15 per update, and the slot is freed in the
  // update that reaches 0. Find then returns null and ends the loop; the limit of 100 stops a hang
  // if it never does.
  while (Find(5) && fading < 100) {
    CCoronas::Update();
    ++fading;
  }
  EXPECT_EQ(fading, 17);
  EXPECT_EQ(CCoronas::UsedSlots(), 0);
}

TEST_F(CoronasTest, ANewCoronaNeverRefreshedIsFreedAfterItsFirstUpdate) {
  Register(5, 255, CVector(-20, 0, 0));  // behind the camera: stays off screen
  CCoronas::Update();
  EXPECT_NE(Find(5), nullptr);
  // The first update spares the slot because it was registered for that frame. By the second it
  // has not been refreshed and its fade is still 0, so it goes.
  CCoronas::Update();
  EXPECT_EQ(Find(5), nullptr);
}

TEST_F(CoronasTest, IntensityZeroAtFadeZeroFreesTheSlot) {
  Register(5, 255, CVector(20, 0, 0));
  // A refresh at intensity 0 frees the slot at once, without waiting for an update, because
  // nothing has faded in yet.
  Register(5, 0, CVector(20, 0, 0));
  EXPECT_EQ(Find(5), nullptr);
  // Nor does a first registration at intensity 0 take a slot.
  Register(6, 0, CVector(20, 0, 0));
  EXPECT_EQ(Find(6), nullptr);
}

TEST_F(CoronasTest, UpdatingThePositionMovesAHeldCoronaAndFreesAFadedOne) {
  Register(5, 255, CVector(20, 0, 0));
  CCoronas::UpdateCoronaPosition(5, CVector(30, 1, 0), 300.0f, 0.25f);
  EXPECT_EQ(Find(5), nullptr);  // still at fade 0
  Register(5, 255, CVector(20, 0, 0));
  // Rendering finds it on screen and the update then lifts its fade above 0, so the same call now
  // moves it instead of freeing it.
  CCoronas::Render(false);
  CCoronas::Update();
  CCoronas::UpdateCoronaPosition(5, CVector(30, 1, 0), 300.0f, 0.25f);
  ASSERT_NE(Find(5), nullptr);
  EXPECT_FLOAT_EQ(Find(5)->position.x, 30.0f);
  EXPECT_FLOAT_EQ(Find(5)->angle, 0.25f);
}

TEST_F(CoronasTest, EachPassDrawsItsOwnKindAndMarksThoseOffScreen) {
  Register(1001, 255, CVector(20, 0, 0), false);
  Register(1002, 255, CVector(20, 1, 0), true);
  Register(1003, 255, CVector(-20, 0, 0), true);
  CCoronas::Update();
  // Several full frames, so that the two visible coronas have faded in before anything is counted.
  for (int i = 0; i < 5; ++i) {
    CCoronas::Render(false);
    CCoronas::Render(true);
    Register(1001, 255, CVector(20, 0, 0), false);
    Register(1002, 255, CVector(20, 1, 0), true);
    Register(1003, 255, CVector(-20, 0, 0), true);
    CCoronas::Update();
  }
  // Never drawn, it is freed and taken again every other frame.
  Register(1003, 255, CVector(-20, 0, 0), true);
  // Both counters keep running across frames, so the checks compare against the values taken here.
  const uint64_t before = CCoronas::Drawn();
  const uint32_t vertices = RwIm3DGetFrameCounts().vertices;
  CCoronas::Render(false);
  EXPECT_EQ(CCoronas::Drawn(), before + 1);
  EXPECT_EQ(RwIm3DGetFrameCounts().vertices, vertices + 4);  // one billboard
  CCoronas::Render(true);
  EXPECT_EQ(CCoronas::Drawn(), before + 2);
  // The line-of-sight pass counts its corona as drawn but adds no vertices to this counter.
  EXPECT_EQ(RwIm3DGetFrameCounts().vertices, vertices + 4);
  EXPECT_FALSE(Find(1002)->flags & CCoronas::kOffScreen);
  EXPECT_TRUE(Find(1003)->flags & CCoronas::kOffScreen);
  EXPECT_EQ(Find(1003)->fade, 0);
}

TEST_F(CoronasTest, FlaresAreOffUpToAHalfDotAndFullFromPointNineEight) {
  // Strength rises linearly from 0.5 to 0.98: for 0.74 it is 0.24 / 0.48 = 0.5. Values outside
  // that range are held at 0 or 1.
  const struct {
    float dot, strength;
  } cases[] = {{0.2f, 0.0f}, {0.5f, 0.0f}, {0.74f, 0.5f}, {0.98f, 1.0f}, {1.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_NEAR(CCoronas::FlareStrength(c.dot), c.strength, 1e-5f);
  EXPECT_EQ(CCoronas::FlareTable(1)[7].texture, 0);
  EXPECT_EQ(CCoronas::FlareTable(2)[9].texture, 0);
  EXPECT_FLOAT_EQ(CCoronas::FlareTable(2)[8].position, -3.0f);
  // Kind 0 has no table, so callers must check for null before indexing.
  EXPECT_EQ(CCoronas::FlareTable(0), nullptr);
}

TEST_F(CoronasTest, TheSunRegistersItsCoreAndItsFlareOnlyWhenLookedAt) {
  // The null time cycle's noon sun lies up and towards -x.
  CCoronas::RegisterSunCoronas();
  ASSERT_NE(Find(CCoronas::kSunCore), nullptr);
  EXPECT_EQ(Find(CCoronas::kSunFlare), nullptr);
  const CVector& at = Find(CCoronas::kSunCore)->position;
  // The camera is at the origin, so this length is also the distance from the camera.
  EXPECT_NEAR(at.Magnitude(), 150.0f, 1e-2f);
  EXPECT_LT(at.x, 0.0f);
  EXPECT_GT(at.z, 0.0f);
  EXPECT_FALSE(Find(CCoronas::kSunCore)->flags & CCoronas::kLineOfSight);
  // Already a unit vector (0.36 + 0.64 = 1), pointing up and towards -x to bring the sun into
  // view.
  Look(CVector(0, 0, 0), CVector(-0.6f, 0.0f, 0.8f));
  CCoronas::RegisterSunCoronas();
  const CRegisteredCorona* flare = Find(CCoronas::kSunFlare);
  ASSERT_NE(flare, nullptr);
  EXPECT_EQ(flare->flareKind, 1);
  // Unlike the core, the flare belongs to the line-of-sight pass.
  EXPECT_TRUE(flare->flags & CCoronas::kLineOfSight);
  EXPECT_FLOAT_EQ(flare->drawDistance, 999999.9f);
}

}  // namespace
