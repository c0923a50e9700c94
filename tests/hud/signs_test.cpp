/*
 * Checks the signs a player can examine: boards, fortune cards and globes. SetVisible(true) picks
 * the reader by the examined object's model index, hides the rest of the HUD and pauses the game;
 * Render then moves the card and watches the exit control, and closing puts everything back. With
 * nothing to read, the opening is undone within the same call. Card numbers, corners, paging and
 * text alpha are tested apart from that path.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "gameplay/bulletin_board.h"
#include "engine/core/ni_source_texture.h"
#include "hud/hud_signs.h"
#include "hud/hud_state.h"
#include "peds/player_slot.h"
#include "tests/hud/hud_fixture.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"

namespace {

class SignsTest : public hudfixture::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The pools must stand before Examine makes a CObject. The three model indices get distinct
    // values, so that a test can choose a sign by number.
    CPools::Initialise();
    MI_FortTell = 7;
    MI_AniGlobe = 8;
    MI_px2DSign = 9;
  }
  void TearDown() override {
    // The target is cleared first, so the player slot does not keep a pointer to a deleted object.
    // The object in turn goes before the pools shut down.
    CPlayerSlot::SetExamineTarget(nullptr);
    delete thing;
    thing = nullptr;
    CPools::ShutDown();
    HudTest::TearDown();
  }
  HUD2DSigns* Signs() { return HUDManager::Get<HUD2DSigns>(kHud2DSigns); }
  // An object of the model, examined by the player.
  void Examine(int16_t model) {
    thing = new CObject;
    thing->modelIndex = model;
    thing->SetPositionXYZ(4.0f, 5.0f, 6.0f);
    CPlayerSlot::SetExamineTarget(thing);
  }
  // Let go this frame, or neither pressed nor let go.
  static void SetExit(bool released) {
    // A release means pressed in the previous frame and not in the current one.
    g_pads[0].previous.actions[HUD2DSigns::kExitControl] = released ? 1.0f : 0.0f;
    g_pads[0].current.actions[HUD2DSigns::kExitControl] = 0.0f;
  }
  static std::vector<bool> Visibility() {
    std::vector<bool> v;
    for (int kind = 0; kind < kHudKindCount; ++kind)
      v.push_back(HUDManager::GetComponent(kind) && HUDManager::GetComponent(kind)->IsVisible());
    return v;
  }
  CObject* thing = nullptr;
};

TEST(SignNumbers, AKeyCountGivesNumbersFromOneToTwoBelowItAndTheLastOnlyAtTheTopOfRand) {
  struct Row {
    int32_t count, rand, number;
  };
  // The rows fit 1 + rand * (count - 2) / 32767, cut to a whole number: count 10 with rand 16384
  // gives 1 + 4 = 5. Counts of 2 or less give 1, and a rand outside 0 to 32767 is held to that
  // range. With count 2147483647 the product does not fit in 32 bits.
  const Row rows[] = {
      {2, 0, 1},     {2, 32767, 1},  {3, 0, 1},          {3, 32766, 1},
      {3, 32767, 2}, {10, 16384, 5}, {10, 32767, 9},     {0, 32767, 1},
      {1, 32767, 1}, {-5, 100, 1},   {1000, 32767, 999}, {2147483647, 32767, 2147483646},
      {10, -1, 1},   {10, 99999, 9},
  };
  for (const Row& r : rows)
    EXPECT_EQ(HUD2DSigns::CKeyedCard::PickNumber(r.count, r.rand), r.number)
        << r.count << " " << r.rand;
}

TEST(SignCard, TheCardFliesFromItsStartToOneUnitAheadOfTheCamera) {
  const float camera[3] = {10.0f, 0.0f, 2.0f};
  // Left (0, -1, 0)... as the frame's columns: left, up, ahead.
  const float axis[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  const float start[3] = {0.0f, 0.0f, 0.0f};
  float c[4][3];
  // Each inner array of axis is one direction, so axis[2] is ahead. The centre goes from start at
  // 0 to camera plus ahead at 1, which is 10 + 1 = 11 in x, and halfway it is at 5.5. The half
  // sizes 0.5 and 0.25 run along axis[0] and axis[1].
  SignCardCorners(camera, axis, start, 0.0f, 0.5f, 0.25f, c);
  // Vertex 0 at C + U + R.
  EXPECT_FLOAT_EQ(c[0][0], 0.0f);
  EXPECT_FLOAT_EQ(c[0][1], 0.5f);
  EXPECT_FLOAT_EQ(c[0][2], 0.25f);
  EXPECT_FLOAT_EQ(c[2][1], -0.5f);
  EXPECT_FLOAT_EQ(c[2][2], -0.25f);
  SignCardCorners(camera, axis, start, 1.0f, 0.5f, 0.25f, c);
  for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(c[v][0], 11.0f) << v;
  EXPECT_FLOAT_EQ(c[1][1], -0.5f);
  EXPECT_FLOAT_EQ(c[1][2], 2.25f);
  EXPECT_FLOAT_EQ(c[3][1], 0.5f);
  EXPECT_FLOAT_EQ(c[3][2], 1.75f);
  SignCardCorners(camera, axis, start, 0.5f, 0.5f, 0.25f, c);
  EXPECT_FLOAT_EQ(c[0][0], 5.5f);
}

TEST_F(SignsTest, NothingToReadClosesAtOnceWithNoPauseAndTheRestBack) {
  struct Row {
    const char* what;
    int16_t model;  // -2: no target at all
  };
  for (const Row& r :
       {Row{"no target", -2}, Row{"another model", 3}, Row{"a board without its socket", 9},
        Row{"a fortune without its card", 7}, Row{"a globe without its card", 8}}) {
    if (r.model != -2) Examine(r.model);
    const std::vector<bool> before = Visibility();
    // The radar has to be showing beforehand, or equal snapshots would not prove that it was
    // brought back.
    ASSERT_TRUE(before[kHudRadar]);
    Signs()->SetVisible(true);
    EXPECT_FALSE(Signs()->IsVisible()) << r.what;
    EXPECT_FALSE(CFrameTimer::m_userPause) << r.what;
    EXPECT_EQ(Visibility(), before) << r.what;
    EXPECT_EQ(CurrentHudState().signsOpened, 0) << r.what;
    // Each row may make its own object, and TearDown deletes just the last one held, so this one
    // is freed here, after the target lets go of it.
    CPlayerSlot::SetExamineTarget(nullptr);
    delete thing;
    thing = nullptr;
  }
}

TEST_F(SignsTest, AFortuneHidesThePausedHudAndTheExitWaitsForTheEndOfTheFlight) {
  // With this dictionary slot present the fortune opens; without it the same model closes at once,
  // as the test above shows. The count of 2 set below makes the card number 1 whatever rand
  // returns, hence FT_001.
  const int slot = CTxdStore::FindOrAddSlot("FortuneCard");
  ASSERT_GE(slot, 0);
  Examine(7);
  HUD2DSigns* signs = Signs();
  signs->fortune.count = 2;
  const std::vector<bool> before = Visibility();
  signs->SetVisible(true);
  ASSERT_TRUE(signs->IsVisible());
  EXPECT_EQ(signs->active, &signs->fortune);
  EXPECT_EQ(signs->fortune.textKey, ComputeNameHash("FT_001"));
  EXPECT_TRUE(CFrameTimer::m_userPause);
  EXPECT_FALSE(HUDManager::GetComponent(kHudRadar)->IsVisible());
  EXPECT_FLOAT_EQ(signs->start[0], 4.0f);
  EXPECT_FLOAT_EQ(signs->halfWidth, 0.55f);
  EXPECT_EQ(CurrentHudState().signsOpened, 1);

  // Waiting for the card: nothing moves, the exit does nothing.
  SetExit(true);
  signs->Render();
  EXPECT_FLOAT_EQ(signs->zoom, 0.0f);
  EXPECT_TRUE(signs->IsVisible());

  // The card is in: half the way each frame; the exit is refused mid-flight.
  signs->texture = new NiSourceTexture;
  const float want[] = {0.5f, 0.75f, 0.875f};
  for (float w : want) {
    SetExit(true);
    signs->Render();
    EXPECT_FLOAT_EQ(signs->zoom, w);
    EXPECT_TRUE(signs->IsVisible());
  }
  // The release is withdrawn, or the card would close as soon as its flight ended. Thirty more
  // halvings of the remaining 0.125 vanish in float rounding, so zoom equals 1.
  SetExit(false);
  for (int i = 0; i < 30; ++i) signs->Render();
  EXPECT_FLOAT_EQ(signs->zoom, 1.0f);
  EXPECT_TRUE(signs->IsVisible());
  SetExit(true);
  signs->Render();
  EXPECT_FALSE(signs->IsVisible());
  EXPECT_FALSE(CFrameTimer::m_userPause);
  EXPECT_EQ(signs->texture.Get(), nullptr);
  EXPECT_EQ(signs->dictionarySlot, -1);
  std::vector<bool> after = Visibility();
  EXPECT_EQ(after, before);
}

TEST_F(SignsTest, AShowWithoutOpeningReadsNothingAndPausesNothing) {
  Signs()->ShowWithValue(1);
  Signs()->Render();
  EXPECT_FALSE(Signs()->IsVisible());
  EXPECT_FALSE(CFrameTimer::m_userPause);
}

TEST_F(SignsTest, PagingWrapsAndASingleMessageStaysPut) {
  HUD2DSigns::CBulletinBoard board;
  board.count = 1;
  EXPECT_FALSE(board.Page(true));
  EXPECT_FALSE(board.Page(false));
  EXPECT_EQ(board.current, 0);
  // Page reports whether the message changed. From message 0 of 3, going back wraps to 2 and going
  // forward returns to 0.
  board.count = 3;
  EXPECT_TRUE(board.Page(false));
  EXPECT_EQ(board.current, 2);
  EXPECT_TRUE(board.Page(true));
  EXPECT_EQ(board.current, 0);
  board.count = 0;
  EXPECT_FALSE(board.Page(true));
}

TEST_F(SignsTest, TheCardTextFadesInAsTheSquareOfItsLevel) {
  HUD2DSigns::CFortuneTeller fortune;
  const uint8_t want[] = {0, 0, 1, 4, 7};  // (0.05 n)² × 192, truncated
  // The third step gives 0.15² × 192 = 4.32, cut to 4. Entry 0 is there so that the index matches
  // the step number.
  for (int n = 1; n < 5; ++n) EXPECT_EQ(fortune.StepTextAlpha(192.0f), want[n]) << n;
  // With these the steps reach 35, which would put the level at 1.75, so it has to stop at 1 for
  // the alpha to settle at 192.
  for (int n = 0; n < 30; ++n) fortune.StepTextAlpha(192.0f);
  EXPECT_EQ(fortune.StepTextAlpha(192.0f), 192);
}

}  // namespace
