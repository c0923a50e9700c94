// The art lesson's moving objects on a real canvas: the start blinking, the
// brush stepping the canvas from the pad, crawlers on the walls, floaters
// bouncing off lines, the exploder's fuse and its debris.
#include <gtest/gtest.h>

#include "minigames/classes/class_art_deck.h"
#include "minigames/classes/class_art_objects.h"
#include "minigames/framework/minigame.h"
#include "tests/minigames/minigame_fixture.h"

namespace {
using namespace art;

class ArtObjectsTest : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    SeedRandomInt15(11);
    // In the game, continuing from the prompt makes the player active; here nothing else would.
    player.state = kActive;
  }
  // Runs the player `frames` updates of one tick with the buttons held.
  void Steer(std::initializer_list<int> buttons, int frames) {
    for (int i = 0; i < frames; ++i) {
      Hold(buttons);
      player.Update(1);
    }
  }
  // The deck must stay declared before the player, which keeps its address: members are built in
  // this order and destroyed in reverse.
  Deck deck{50, nullptr, nullptr};
  Player player{nullptr, nullptr, nullptr, &deck, 0.1666f, 1.5f, 1.5f, 0.8f};
};

// Fills the integer side of the arguments, as a crawler reads them: start column, start row and
// direction. A floater's position goes through the float side instead.
PreInstance Entry(int32_t a1, int32_t a2, int32_t a3) {
  PreInstance e;
  e.isEnemy = 1;
  e.a1.i = a1;
  e.a2.i = a2;
  e.a3.i = a3;
  return e;
}

TEST_F(ArtObjectsTest, ANewObjectBlinksForSixtyTicksAndFadesWhenDying) {
  GameObject o(kTypeFloater, nullptr);
  // The blink changes every ten ticks and starts hidden: shown from 10, hidden from 20. Age 60
  // would be a hidden turn again, but the blinking is over and the object stays visible.
  EXPECT_EQ(o.RenderAlpha(), 0);
  o.Update(10);
  EXPECT_EQ(o.RenderAlpha(), 255);
  o.Update(10);
  EXPECT_EQ(o.RenderAlpha(), 0);
  o.Update(40);
  EXPECT_EQ(o.RenderAlpha(), 255);
  o.state = kDying;
  // The counter falls by 4 a tick. From 6 it goes to 2, the next update uses up the rest and still
  // reports nothing, and the removal comes one update later.
  o.counter = 6;
  EXPECT_EQ(o.Update(1), kEventNone);
  EXPECT_EQ(o.counter, 2);
  EXPECT_EQ(o.Update(1), kEventNone);
  EXPECT_EQ(o.Update(1), kEventRemove);
}

TEST_F(ArtObjectsTest, TheBrushWalksTheBorderAndDrawsIntoTheOpen) {
  EXPECT_EQ(player.age, 0u);
  Steer({1}, 1);
  EXPECT_EQ(player.age, 60u);  // moving ends the start blinking
  Steer({1}, 30);
  EXPECT_GT(deck.PlayerColumn(), 25u);
  EXPECT_EQ(deck.PlayerRow(), 0u);
  EXPECT_EQ(player.lastMove, kMoveWalked);
  EXPECT_TRUE(player.moved);
  EXPECT_FALSE(deck.Drawing());
  Steer({3}, 20);
  EXPECT_TRUE(deck.Drawing());
  EXPECT_GT(deck.PlayerRow(), 0u);
  // With no button held, the brush stands still and its line stays open.
  Steer({}, 5);
  EXPECT_FALSE(player.moved);
}

TEST_F(ArtObjectsTest, ReversalInvertsThePadAndShowsItsSprite) {
  // Stand-ins only compared, never drawn or measured.
  NiTexture* const normal = reinterpret_cast<NiTexture*>(0x10);
  NiTexture* const reversed = reinterpret_cast<NiTexture*>(0x20);
  player.texture = normal;
  player.alternate = reversed;
  player.StartPowerUp(kReversal, {1, 2, 3, 255}, 10.0f);
  EXPECT_EQ(player.texture, reversed);
  // A new power-up replaces the running one, so starting another kind must also undo the
  // reversal's sprite.
  player.StartPowerUp(kSpeedBoost, {1, 2, 3, 255}, 10.0f);
  EXPECT_EQ(player.texture, normal);
  player.StartPowerUp(kReversal, {1, 2, 3, 255}, 10.0f);
  player.EndPowerUp();
  EXPECT_EQ(player.texture, normal);
  EXPECT_EQ(player.glow, nullptr);
  // Clears the made-up addresses before the player is updated again. The pad is reversed even
  // without a sprite to show.
  player.texture = player.alternate = nullptr;
  player.StartPowerUp(kReversal, {1, 2, 3, 255}, 10.0f);
  Steer({1}, 30);  // right held: the brush goes left
  EXPECT_LT(deck.PlayerColumn(), 25u);
}

TEST_F(ArtObjectsTest, APowerUpEndsWhenItsTimeRunsOut) {
  player.StartPowerUp(kSpeedBoost, {1, 2, 3, 255}, 0.5f);
  // Half a second is 30 ticks: still running after 29, over after 31.
  Steer({}, 29);
  EXPECT_TRUE(player.powerUpActive);
  Steer({}, 2);
  EXPECT_FALSE(player.powerUpActive);
}

TEST_F(ArtObjectsTest, ACrawlerHurtsOnlyAWalkingPlayer) {
  LineObject crawler(kTypeLineCrawler, nullptr, &deck, 0.2f, &player);
  // The crawler starts five cells left of the player on the same top border and heads towards it.
  // Its age is set past the blinking so that it can hurt at once.
  crawler.Place(Entry(20, 0, kRight));
  crawler.age = 60;
  int32_t event = kEventNone;
  for (int i = 0; i < 200 && event == kEventNone; ++i) event = crawler.Update(1);
  EXPECT_EQ(event, kEventTouchedPlayer);

  // A player drawing below the border is safe from it.
  Steer({3}, 12);
  ASSERT_TRUE(deck.Drawing());
  LineObject other(kTypeLineCrawler, nullptr, &deck, 0.2f, &player);
  // Same start and age as the first crawler, so the player's drawing is the one difference.
  other.Place(Entry(20, 0, kRight));
  other.age = 60;
  for (int i = 0; i < 200; ++i) EXPECT_NE(other.Update(1), kEventTouchedPlayer);
}

TEST_F(ArtObjectsTest, ACrawlerAtADeadEndTurnsBackAndOtherwiseNever) {
  LineObject crawler(kTypeLineCrawler, nullptr, &deck, 0.2f, &player);
  crawler.direction = kRight;
  // The first argument is the run to the left, the one open way here. Turning back is allowed
  // because the crawler has no other.
  EXPECT_EQ(crawler.ChooseDirection(3, 0, 0, 0), kLeft);
  // Two other ways are open, so going back must not come up in any of the twenty tries.
  for (int i = 0; i < 20; ++i) EXPECT_NE(crawler.ChooseDirection(3, 2, 0, 4), kLeft);
  EXPECT_EQ(crawler.ChooseDirection(0, 0, 0, 0), kNoDirection);
  crawler.presetDirection = kDown;
  // A preset direction wins even with no run that way. It is used once and then cleared, after
  // which the runs decide again.
  EXPECT_EQ(crawler.ChooseDirection(3, 0, 0, 0), kDown);
  EXPECT_EQ(crawler.presetDirection, kNoDirection);
}

TEST_F(ArtObjectsTest, ACrawlerWhoseEdgeIsClaimedReportsEnclosed) {
  LineObject crawler(kTypeLineCrawler, nullptr, &deck, 0.2f, &player);
  crawler.Place(Entry(30, 0, kRight));
  // The first updates let the crawler take up its direction before the claim.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(crawler.Update(1), kEventNone);
  ASSERT_EQ(crawler.direction, kRight);
  // The brush claims the cells under the crawler's edge.
  for (uint32_t d : {kRight, kRight, kRight, kDown, kDown, kRight, kRight, kRight, kRight, kRight,
                     kRight, kUp, kUp})
    deck.MovePlayer(d);
  // The line drops at column 28 and comes up at 34, two rows deep, so it claims columns 28 to 33
  // with the crawler's edge among them. The crawler has not moved meanwhile, since just the deck
  // was stepped.
  ASSERT_TRUE(deck.Cell(30, 0) & kClaimed);
  EXPECT_EQ(crawler.Update(1), kEventEnclosed);
}

TEST_F(ArtObjectsTest, AFloaterHittingTheDrawnLineKillsAndAPowerUpBouncesOff) {
  for (int i = 0; i < 10; ++i) deck.MovePlayer(kDown);
  ASSERT_TRUE(deck.Drawing());
  for (int32_t type : {int32_t(kTypeFloater), int32_t(kTypeFreeze), int32_t(kTypeClear)}) {
    FloaterObject f(type, nullptr, &deck, 0.2f, &player);
    f.x = 0.45f;
    f.y = 0.1f;
    f.dirX = 1.0f;
    f.dirY = 0.0f;
    f.age = 100;
    // The drawn line stands at x = 0.5 from the top to y = 0.2, and twenty ticks in one update
    // carry the object over the 0.05 between them. All three types turn back, but the power-ups
    // report nothing.
    const int32_t event = f.Update(20);
    EXPECT_EQ(event, type == kTypeFloater ? kEventTouchedLine : kEventNone) << type;
    EXPECT_LT(f.dirX, 0.0f);
    EXPECT_LT(f.x, 0.5f);
  }
}

TEST_F(ArtObjectsTest, AYoungFloaterCannotHurt) {
  for (int i = 0; i < 10; ++i) deck.MovePlayer(kDown);
  FloaterObject f(kTypeFloater, nullptr, &deck, 0.2f, &player);
  f.x = 0.45f;
  f.y = 0.1f;
  f.dirX = 1.0f;
  f.dirY = 0.0f;
  // The same flight as above with an age of 0: twenty ticks later it is still blinking, so meeting
  // the line has no effect.
  EXPECT_EQ(f.Update(20), kEventNone);
}

TEST_F(ArtObjectsTest, AFloaterStartsOnTheReferenceCellAndDiesWhenClaimed) {
  FloaterObject f(kTypeFloater, nullptr, &deck, 0.2f, &player);
  EXPECT_FLOAT_EQ(f.x, 24.5f / 50.0f);
  EXPECT_FLOAT_EQ(f.y, 24.5f / 50.0f);
  // y grows downwards, so direction 0 is right and up, and direction 1 right and down.
  f.SetDirection(0);
  EXPECT_GT(f.dirX, 0.0f);
  EXPECT_LT(f.dirY, 0.0f);
  f.SetDirection(1);
  EXPECT_GT(f.dirX, 0.0f);
  EXPECT_GT(f.dirY, 0.0f);
  for (int i = 0; i < 50; ++i) deck.MovePlayer(kDown);  // claims the right half
  // Puts the floater inside the claimed half; its y of 0.49 can stay as it is.
  f.x = 0.75f;
  EXPECT_EQ(f.Update(1), kEventEnclosed);
}

TEST_F(ArtObjectsTest, TheExploderBurstsWhenItsFuseIsOut) {
  Exploder e(nullptr, &deck, 1.7f, &player);
  // The timeout is cut to whole seconds, 1.7 to 1, so the burst comes after about 60 ticks.
  EXPECT_EQ(e.fuseLength, 1u);
  int32_t event = kEventNone;
  int ticks = 0;
  while (event == kEventNone && ticks < 200) {
    event = e.Update(1);
    ++ticks;
  }
  EXPECT_EQ(event, kEventExploded);
  EXPECT_NEAR(ticks, 60, 1);
  // The burst is reported once, and the next update asks for the removal.
  EXPECT_EQ(e.Update(1), kEventRemove);
}

TEST_F(ArtObjectsTest, DebrisHurtsWithoutALineAndLeavesTheBoard) {
  const Point at = player.Position();
  // Starts just below the brush and flies up at it. The brush has drawn nothing, which would
  // protect it from a floater but not from debris.
  ExploderDebris hitting(nullptr, &deck, &player, {at.x, at.y + 0.05f}, {0.0f, -1.0f}, 0.3f);
  int32_t event = kEventNone;
  for (int i = 0; i < 100 && event == kEventNone; ++i) event = hitting.Update(1);
  EXPECT_EQ(event, kEventTouchedPlayer);
  ExploderDebris leaving(nullptr, &deck, &player, {0.5f, 0.5f}, {1.0f, 0.0f}, 0.3f);
  event = kEventNone;
  int ticks = 0;
  while (event == kEventNone && ticks < 1000) {
    event = leaving.Update(1);
    ++ticks;
  }
  EXPECT_EQ(event, kEventRemove);
  // Leaving the canvas, here past x = 1, is what ends debris that hits nothing.
  EXPECT_GE(leaving.x, 1.0f);
}

TEST_F(ArtObjectsTest, SweepsMeetAlongTheMoveOnly) {
  // Without a move there is no hit, even when both circles lie on the same spot.
  EXPECT_FALSE(SweepHits({0, 0}, {0, 0}, 0.1f, {0, 0}, 0.1f));
  // The radii add up to 0.2, so a circle 0.15 beside the path is met and one at 0.25 is not.
  EXPECT_TRUE(SweepHits({0, 0}, {1, 0}, 0.1f, {0.5f, 0.15f}, 0.1f));
  EXPECT_FALSE(SweepHits({0, 0}, {1, 0}, 0.1f, {0.5f, 0.25f}, 0.1f));
  // 1.3 is 0.3 beyond the end of the path, out of reach; 0.1 behind its start, below, is still
  // within the 0.2.
  EXPECT_FALSE(SweepHits({0, 0}, {1, 0}, 0.1f, {1.3f, 0.0f}, 0.1f));
  EXPECT_TRUE(SweepHits({0, 0}, {1, 0}, 0.1f, {-0.1f, 0.0f}, 0.1f));
}

}  // namespace
