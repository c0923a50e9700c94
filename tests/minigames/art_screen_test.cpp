// The art lesson's screen as the 2D renderer is handed it (no target is bound,
// so the quads stay in its store): the lives icons in play, the instructions
// page over the canvas without them, the dead brush left undrawn, and the
// exit question alone over the whole screen on its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/core/frame_timer.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_source_texture.h"
#include "minigames/classes/class_art.h"
#include "minigames/classes/class_art_deck.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "render/im2d.h"
#include "tests/minigames/minigame_fixture.h"

namespace {
using namespace art;

struct Box {
  float left, top, right, bottom;
};

class ArtScreenTest : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameArt));
    m = static_cast<MGClassArt*>(GetCurrentMinigame());
    for (float& p : m->config.enemyInitialPeriod) p = 0.0f;
    for (float& p : m->config.powerUpInitialPeriod) p = 0.0f;
    m->Start();
    // The lives icon by hand: the test tree has no dictionary.
    lives = NiSourceTexture::Create(new NiPixelData(8, 8, NiPixelFormat::RGBA32, 0, 1));
    ASSERT_NE(m->textures, nullptr);
    m->textures[kArtLives] = lives;
  }
  void TearDown() override {
    if (m && m->textures) m->textures[kArtLives] = nullptr;
    ResetIm2D();
    MinigameTest::TearDown();
  }
  void Frame(std::initializer_list<int> buttons = {}) {
    Hold(buttons);
    CFrameTimer::m_gameTimeMs += 16;
    m->Update();
  }
  void Press(int button) {
    Frame({button});
    Frame();
  }
  void ToInstructions() {
    for (int i = 0; i < 100 && m->state != kArtInstructions; ++i) Frame();
    ASSERT_EQ(m->state, kArtInstructions);
  }
  void ToPlay() {
    ToInstructions();
    Press(7);
    for (int i = 0; i < 100 && m->stateCounter < 120; ++i) Frame();
    Press(7);
    ASSERT_EQ(m->state, kArtPlaying);
  }
  // The quads one render hands over, on the 640 x 480 screen.
  std::vector<Box> Rendered() {
    ResetIm2D();
    m->Render();
    std::vector<Box> out;
    const Im2DVertex* v = Im2DStoredVertices();
    for (int32_t q = 0; q < Im2DStoredQuads(); ++q) {
      Box b{1e9f, 1e9f, -1e9f, -1e9f};
      for (int i = 0; i < 4; ++i) {
        const Im2DVertex& p = v[q * 4 + i];
        b.left = std::min(b.left, p.x * 640.0f), b.right = std::max(b.right, p.x * 640.0f);
        b.top = std::min(b.top, p.y * 480.0f), b.bottom = std::max(b.bottom, p.y * 480.0f);
      }
      out.push_back(b);
    }
    return out;
  }
  static std::vector<Box> LivesIcons(const std::vector<Box>& quads) {
    std::vector<Box> icons;
    for (const Box& b : quads)
      if (std::abs(b.right - b.left - 27.0f) < 0.01f && std::abs(b.bottom - b.top - 27.0f) < 0.01f)
        icons.push_back(b);
    return icons;
  }
  MGClassArt* m = nullptr;
  NiTexturePtr lives;
};

TEST_F(ArtScreenTest, PlayShowsOneLivesIconPerLifeEightUnitsApart) {
  ToPlay();
  for (int32_t count : {0, 1, 3}) {
    m->running.lives = count;
    const std::vector<Box> icons = LivesIcons(Rendered());
    ASSERT_EQ(icons.size(), size_t(count));
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_NEAR(icons[i].left, 430.0f + 8.0f * float(i), 0.01f) << count;
      EXPECT_NEAR(icons[i].top, 408.0f, 0.01f) << count;
    }
  }
}

TEST_F(ArtScreenTest, TheInstructionsCoverTheCanvasAndHideTheLives) {
  ToInstructions();
  m->running.lives = 3;
  const std::vector<Box> quads = Rendered();
  EXPECT_TRUE(LivesIcons(quads).empty());
  // The page's shaded box over the canvas, drawn after the canvas itself.
  const ScreenMap s = CanvasScreen();
  const auto page = std::find_if(quads.begin(), quads.end(), [&](const Box& b) {
    return std::abs(b.left - s.X(0.0f)) < 0.5f && std::abs(b.right - s.X(1.0f)) < 0.5f &&
           std::abs(b.top - std::min(s.Y(0.0f), s.Y(1.0f))) < 0.5f &&
           std::abs(b.bottom - std::max(s.Y(0.0f), s.Y(1.0f))) < 0.5f;
  });
  ASSERT_NE(page, quads.end());
  EXPECT_GT(page - quads.begin(), 0);
}

TEST_F(ArtScreenTest, ADeadBrushIsNotDrawn) {
  ToPlay();
  ASSERT_NE(m->player, nullptr);
  const size_t alive = Rendered().size();
  m->player->state = kFrozen;  // as KillPlayer leaves it
  EXPECT_LT(Rendered().size(), alive);
  m->player->state = kActive;
  EXPECT_EQ(Rendered().size(), alive);
}

TEST_F(ArtScreenTest, TheExitQuestionDrawsAloneOnItsPanelOverTheWholeScreen) {
  ToPlay();
  NiTexturePtr panel = NiSourceTexture::Create(new NiPixelData(8, 8, NiPixelFormat::RGBA32, 0, 1));
  Press(8);
  ASSERT_TRUE(m->dialog.open);
  m->dialog.panel = m->dialog.panelWide = panel;
  const std::vector<Box> quads = Rendered();
  ASSERT_EQ(quads.size(), 1u);  // no font is loaded, so the texts draw nothing
  EXPECT_NEAR(quads[0].left, 0.0f, 0.01f);
  EXPECT_NEAR(quads[0].top, 0.0f, 0.01f);
  EXPECT_NEAR(quads[0].right, 640.0f, 0.01f);
  EXPECT_NEAR(quads[0].bottom, 480.0f, 0.01f);
  EXPECT_TRUE(LivesIcons(quads).empty());
  m->dialog.panel = m->dialog.panelWide = nullptr;
  m->dialog.Dismiss();
}

}  // namespace
