// The older particle system: its configuration's columns, the pool of 250,
// creation's colour and limits, the update's lifetime, damping and frames,
// and the sprites its render draws.
#include "render/legacy_particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "render/im3d.h"
#include "render/rw_camera.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/particle_cfg_writer.h"

namespace {

// One kind's line by hand: 41 columns, the read ones numbered by their column.
std::string HandLine(const char* name, int damping) {
  std::string line = name;
  // The name is column 0, so the numbers start at 1.
  for (int c = 1; c <= 40; ++c) {
    std::string v = "0";
    if (c <= 3) v = std::to_string(10 * c);      // colour 10 20 30
    if (c == 9) v = "0.25";                      // size
    if (c == 10) v = "0.5";                      // growth
    if (c == 14) v = "200";                      // initial alpha
    if (c == 15) v = "3";                        // fade divisor
    if (c == 16) v = "10";                       // fade
    if (c == 23) v = "2";                        // frame period
    if (c == 25) v = "3";                        // last frame
    if (c == 27) v = "0.01";                     // gravity
    if (c == 28) v = std::to_string(damping);    // damping
    if (c == 29) v = "500";                      // lifetime
    if (c == 39) v = "30";                       // creation range
    if (c == 40) v = "36";                       // flags: bits 2 and 5
    // Set last, so these win over the values above; a parser off by a column next to the colour or
    // the size would pick up 999.
    if (c == 4 || c == 8 || c == 20) v = "999";  // ignored columns
    // Odd columns follow a space and even ones a tab, so both separators get read.
    line += (c % 2 ? " " : "\t") + v;
  }
  return line;
}

class LegacyParticlesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The clock and the step are globals of the whole program; TearDown puts them back for the
    // tests that follow.
    keptTime_ = CFrameTimer::m_gameTimeMs;
    keptStep_ = CFrameTimer::m_timeStep;
    CFrameTimer::m_gameTimeMs = 1000;
    // With a step of 1 a particle moves by its whole velocity in one update.
    CFrameTimer::m_timeStep = 1.0f;
    Load(DemoParticleKinds());
  }
  void TearDown() override {
    LegacyParticles::Shutdown();
    CFrameTimer::m_gameTimeMs = keptTime_;
    CFrameTimer::m_timeStep = keptStep_;
    EngineTest::TearDown();
  }
  // Goes through the text form, so the kinds pass the real parser. The shutdown after it empties
  // the pool but keeps the kinds, which is why a test can create particles straight away.
  static void Load(const std::vector<ParticleCfgLine>& kinds) {
    const std::string text = WriteParticleConfig(kinds);
    LegacyParticles::LoadConfigText(text.data(), text.size());
    LegacyParticles::Shutdown();  // frees the pool; no dictionary here
  }
  static LegacyParticle* Make(int kind, CColourRGBA colour = {}) {
    return LegacyParticles::Create(kind, CVector(0, 0, 0), CVector(0, 0, 0), 0.0f, colour, 0, 0);
  }
  uint32_t keptTime_ = 0;
  float keptStep_ = 1.0f;
};

TEST_F(LegacyParticlesTest, ColumnsAreReadFromTheirPlacesAndTheRestIgnored) {
  // The comment line at the top is skipped, while the line ;the end stops the reading. THIRD
  // stands on SECOND's line and has three values, yet it still counts as a kind.
  const std::string text = "; a comment\n" + HandLine("FIRST", 95) + "\n" + HandLine("SECOND", 97) +
                           " THIRD 1 2 3\n;the end\n" + HandLine("AFTER_THE_END", 50) + "\n";
  std::array<LegacyParticleKind, LegacyParticles::kKinds> kinds{};
  ASSERT_EQ(LegacyParticles::ParseConfig(text.data(), text.size(), kinds), 3);
  const LegacyParticleKind& k = kinds[0];
  EXPECT_EQ(k.colour, CColourRGBA(10, 20, 30, 0));
  EXPECT_FLOAT_EQ(k.size, 0.25f);
  EXPECT_FLOAT_EQ(k.growth, 0.5f);
  EXPECT_EQ(k.initialAlpha, 200);
  EXPECT_EQ(k.fadeDivisor, 3);
  EXPECT_EQ(k.fade, 10);
  EXPECT_EQ(k.framePeriod, 2);
  EXPECT_EQ(k.lastFrame, 3);
  EXPECT_FLOAT_EQ(k.gravity, 0.01f);
  EXPECT_EQ(k.dampingCode, 4) << "95 is the fourth code";
  EXPECT_EQ(k.lifetimeMs, 500);
  // 30 * 30 = 900, ready to compare with a squared distance.
  EXPECT_FLOAT_EQ(k.creationRange, 900.0f) << "kept squared";
  EXPECT_EQ(k.flags, 36u);
  EXPECT_EQ(kinds[1].dampingCode, 0) << "97 is no code";
  // After column 40 the count starts again: THIRD is the third kind.
  EXPECT_EQ(kinds[2].colour, CColourRGBA(1, 2, 3, 0));
  EXPECT_EQ(kinds[3].lifetimeMs, 0) << "nothing read after the end line";
}

TEST_F(LegacyParticlesTest, SixKindsAreReadAndLinesAfterThemIgnored) {
  std::vector<ParticleCfgLine> lines = DemoParticleKinds();
  lines.push_back(lines[0]);
  // The seventh line differs from the first by this lifetime, so a parser that wrapped round to
  // kind 0 would be caught by the loop below.
  lines.back().lifetimeMs = 77;
  const std::string text = WriteParticleConfig(lines);
  std::array<LegacyParticleKind, LegacyParticles::kKinds> kinds{};
  EXPECT_EQ(LegacyParticles::ParseConfig(text.data(), text.size(), kinds), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(kinds[size_t(i)].lifetimeMs, lines[size_t(i)].lifetimeMs);
}

TEST_F(LegacyParticlesTest, DampingCodesGiveTheirPowers) {
  EXPECT_FLOAT_EQ(LegacyParticles::DampingFactor(0, 2.0f), 1.0f);
  // Code 4 is 0.95 raised to the time step: over a step of 2 that is 0.9025. Codes 0 and 7 have no
  // factor and leave the velocity as it is, which is also what an unknown damping value such as 97
  // ends up with.
  EXPECT_FLOAT_EQ(LegacyParticles::DampingFactor(4, 2.0f), 0.95f * 0.95f);
  EXPECT_FLOAT_EQ(LegacyParticles::DampingFactor(6, 1.0f), 0.99f);
  EXPECT_FLOAT_EQ(LegacyParticles::DampingFactor(7, 1.0f), 1.0f);
}

TEST_F(LegacyParticlesTest, ThePoolHoldsTwoHundredAndFiftyAndColoursAreDoubled) {
  for (int i = 0; i < LegacyParticles::kPoolSize; ++i) ASSERT_NE(Make(4), nullptr) << i;
  EXPECT_EQ(Make(4), nullptr) << "the pool is empty";
  EXPECT_EQ(LegacyParticles::LiveCount(), LegacyParticles::kPoolSize);
  // The shutdown hands the 250 live particles back to the free list.
  LegacyParticles::Shutdown();
  EXPECT_EQ(LegacyParticles::FreeCount(), LegacyParticles::kPoolSize);

  const LegacyParticle* given = Make(4, CColourRGBA(200, 100, 50, 255));
  ASSERT_NE(given, nullptr);
  // Doubling is capped at 255: 200 would be 400 and stops there, 100 becomes 200 and 50 becomes
  // 100. Alpha is not doubled.
  EXPECT_EQ(given->colour, CColourRGBA(255, 200, 100, 255));
  // An alpha of 0 means no colour was given, so the kind's own is used and the 200 is ignored.
  const LegacyParticle* kinds = Make(4, CColourRGBA(200, 100, 50, 0));
  ASSERT_NE(kinds, nullptr);
  EXPECT_EQ(kinds->colour.r, 220) << "the kind's 110, doubled";
}

TEST_F(LegacyParticlesTest, NothingIsMadeWhilePausedOrBeyondTheRange) {
  CFrameTimer::m_userPause = 1;
  // EXPECT rather than ASSERT: returning early here would leave the game paused for later tests,
  // as TearDown does not restore m_userPause.
  EXPECT_EQ(Make(0), nullptr);
  CFrameTimer::m_userPause = 0;
  // The demo's rain reaches 40 units from the camera (the origin here).
  EXPECT_EQ(LegacyParticles::Create(0, CVector(50, 0, 0), CVector(0, 0, 0), 0.0f, {}, 0, 0),
            nullptr);
  EXPECT_NE(LegacyParticles::Create(0, CVector(30, 0, 0), CVector(0, 0, 0), 0.0f, {}, 0, 0),
            nullptr);
  // The six kinds are 0 to 5, so 9 names none.
  EXPECT_EQ(LegacyParticles::Create(9, CVector(0, 0, 0), CVector(0, 0, 0), 0.0f, {}, 0, 0),
            nullptr);
}

TEST_F(LegacyParticlesTest, UpdatesEndLivesFadeAndStopAtTheLastFrame) {
  std::vector<ParticleCfgLine> lines = DemoParticleKinds();
  // Kind 2 is made to expire at once, and kind 3 to change frame quickly and stop at frame 2.
  lines[2].lifetimeMs = 0;
  lines[3].framePeriod = 1;
  lines[3].lastFrame = 2;
  lines[3].damping = 95;
  // Without gravity and jitter the position and velocity below can be worked out exactly.
  lines[3].gravity = 0.0f;
  lines[3].velocityJitter = 0.0f;
  lines[3].positionJitter = 0.0f;
  Load(lines);
  ASSERT_NE(Make(2), nullptr);
  LegacyParticle* debris =
      LegacyParticles::Create(3, CVector(0, 0, 0), CVector(1, 0, 0), 0.0f, {}, 0, 0);
  ASSERT_NE(debris, nullptr);
  CFrameTimer::m_gameTimeMs += 20;
  LegacyParticles::Update();
  EXPECT_EQ(LegacyParticles::LiveCount(), 1) << "a lifetime of 0 lasts one update at most";
  // The particle moves first and is damped afterwards: it covers the full 1.0, and only then does
  // its velocity drop to 0.95. The other order would give 0.95 for both.
  EXPECT_FLOAT_EQ(debris->position.x, 1.0f);
  EXPECT_FLOAT_EQ(debris->velocity.x, 0.95f);
  // The clock stands still in this loop, so the particle's age stays at 20 ms while the updates
  // run on past its last frame.
  for (int i = 0; i < 10; ++i) LegacyParticles::Update();
  EXPECT_EQ(debris->frame, 2) << "held at the last frame";
}

TEST_F(LegacyParticlesTest, EachVisibleParticleDrawsItsSprites) {
  RwCamera* camera = RwCamera::Create();
  RwCamera::SetFrame(camera, RwTransformFrame::Create());
  RwCamera::SetNearClipPlane(camera, 1.0f);
  RwCamera::SetFarClipPlane(camera, 500.0f);
  const float window[2] = {0.7f, 0.7f};
  RwCamera::SetViewWindow(camera, window);
  // Rendering looks through the global main camera, so the test's own takes its place and the old
  // one is kept for the end.
  RwCamera* kept = g_pMainCamera;
  g_pMainCamera = camera;
  // Looking along +x, up +z.
  RwTransform& m = RwTransformFrame::GetMatrix(RwCamera::GetFrame(camera));
  const CVector left(0, 1, 0), up(0, 0, 1), ahead(1, 0, 0);
  const CVector* columns[3] = {&left, &up, &ahead};
  // The axes go into the matrix as columns: left, up, ahead.
  for (int c = 0; c < 3; ++c) {
    m.rotation[0][c] = columns[c]->x;
    m.rotation[1][c] = columns[c]->y;
    m.rotation[2][c] = columns[c]->z;
  }
  m.translation = CVector(0, 0, 0);
  // The matrix was written in place, so the frame must be marked and synced before the camera
  // takes its view from it.
  RwTransformFrame::MarkDirty(RwCamera::GetFrame(camera));
  RwTransformFrame::SyncDirtyFrames();
  RwCamera::SyncToFrame(camera);

  // Straight ahead at 10 units, between the near plane at 1 and the far plane at 500.
  ASSERT_NE(LegacyParticles::Create(4, CVector(10, 0, 0), CVector(0, 0, 0), 0.0f, {}, 0, 0),
            nullptr);
  LegacyParticle* spun =
      LegacyParticles::Create(4, CVector(10, 0, 0), CVector(0, 0, 0), 0.0f, {}, 90, 0);
  ASSERT_NE(spun, nullptr);
  spun->rotation = 90;
  ASSERT_NE(LegacyParticles::Create(4, CVector(-10, 0, 0), CVector(0, 0, 0), 0.0f, {}, 0, 0),
            nullptr);
  LegacyParticles::Render();
  // The plain particle gives one sprite, the turned one two, and the one at x = -10 lies behind
  // the camera: 1 + 2 + 0 = 3.
  EXPECT_EQ(LegacyParticles::LastDrawn(), 3u) << "one upright, one turned and upright, none behind";

  // The global is restored before the camera goes, or it would point at freed memory.
  g_pMainCamera = kept;
  // The frame is read from the camera while that still exists, then destroyed on its own.
  RwTransformFrame* frame = RwCamera::GetFrame(camera);
  RwCamera::Destroy(camera);
  RwTransformFrame::Destroy(frame);
  RwTransformFrame::SyncDirtyFrames();
  // The render drew through the immediate-mode layer, which this fixture's TearDown does not
  // release.
  RwIm3DEndBatch();
  RwIm3DShutdown();
}

}  // namespace
