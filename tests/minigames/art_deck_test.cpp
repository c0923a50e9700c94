// The art lesson's canvas: walking and drawing on the grid, the fill that
// claims the smaller side, the wall queries the crawlers and floaters make,
// and a fill too large for its scratch refused without claiming anything.
#include <gtest/gtest.h>

#include <string>

#include "minigames/classes/class_art_deck.h"
#include "minigames/framework/minigame.h"

namespace {
using namespace art;

// Moves by letters: u, r, d, l; the result of each.
std::string Walk(Deck& d, const char* moves) {
  // Each move adds one digit: 0 refused, 1 walked along a wall, 2 drew into the open, 3 closed the
  // line being drawn, 4 ran into that line. On a fresh canvas "dddrruuu" gives 22222223.
  std::string out;
  for (const char* p = moves; *p; ++p) {
    // A letter other than u, r or d counts as left, so a slip in a path still moves the player.
    const uint32_t dir = *p == 'u' ? kUp : *p == 'r' ? kRight : *p == 'd' ? kDown : kLeft;
    out.push_back(char('0' + d.MovePlayer(dir)));
  }
  return out;
}

std::string Repeat(char c, int n) { return std::string(size_t(n), c); }

// Counts the flags cell by cell, apart from the deck's own Remaining(), so the two can be held
// against each other: 6 claimed goes with 2494 left of 2500.
uint32_t Claimed(const Deck& d) {
  uint32_t n = 0;
  for (uint32_t r = 0; r < d.Resolution(); ++r)
    for (uint32_t c = 0; c < d.Resolution(); ++c) n += (d.Cell(c, r) & kClaimed) != 0;
  return n;
}

// Bits 4 to 7 hold the marks of a line not yet committed. A commit turns them into walls and
// EraseLine removes them, while a line that ran into itself keeps them until it is erased.
bool AnyMark(const Deck& d) {
  for (uint32_t i = 0; i < d.Resolution() * d.Resolution(); ++i)
    if (d.Cells()[i] & 0x00f0) return true;
  return false;
}

TEST(ArtDeck, AFreshCanvasHasItsBorderAndThePlayerAtTheTopMiddle) {
  Deck d(50, nullptr, nullptr);
  // The player stands on vertices, 0 to 50 on a canvas of 50 cells, while cells run from 0 to 49.
  EXPECT_EQ(d.PlayerColumn(), 25u);
  EXPECT_EQ(d.PlayerRow(), 0u);
  EXPECT_EQ(d.Remaining(), 2500u);
  EXPECT_EQ(d.GetCompletion(), 0u);
  EXPECT_EQ(d.Cell(0, 0), kWallLeft | kWallTop);
  EXPECT_EQ(d.Cell(49, 0), kWallTop | kWallRight);
  EXPECT_EQ(d.Cell(0, 49), kWallLeft | kWallBottom);
  EXPECT_EQ(d.Cell(49, 49), kWallRight | kWallBottom);
  EXPECT_EQ(d.Cell(10, 10), 0);
  EXPECT_EQ(d.ReferenceColumn(), 24u);
  EXPECT_EQ(d.ReferenceRow(), 24u);
  EXPECT_EQ(Walk(d, "u"), "0");
  EXPECT_EQ(Walk(d, "lrr"), "111");
  EXPECT_FALSE(d.Drawing());
  EXPECT_FLOAT_EQ(d.GetPlayerPoint().x, 26.0f / 50.0f);
}

TEST(ArtDeck, ALineBackToTheBorderClaimsTheSmallerSide) {
  Deck d(50, nullptr, nullptr);
  EXPECT_EQ(Walk(d, "ddd"), "222");
  EXPECT_TRUE(d.Drawing());
  EXPECT_EQ(Walk(d, "rr"), "22");
  // The line goes from vertex (25,0) to (25,3), (27,3) and back up to (27,0). The last step meets
  // the border and closes it round 2 x 3 = 6 cells, so 2500 falls to 2494.
  EXPECT_EQ(Walk(d, "uuu"), "223");
  EXPECT_FALSE(d.Drawing());
  EXPECT_FALSE(d.EndedOnContact());
  EXPECT_EQ(d.Remaining(), 2494u);
  EXPECT_EQ(Claimed(d), 6u);
  for (uint32_t c = 25; c < 27; ++c)
    for (uint32_t r = 0; r < 3; ++r) EXPECT_TRUE(d.Cell(c, r) & kClaimed) << c << "," << r;
  EXPECT_FALSE(AnyMark(d));
  // The marks became walls on both sides of each edge.
  EXPECT_TRUE(d.Cell(25, 1) & kWallLeft);
  // The edge at column 25 belongs to cells 24 and 25 alike, so both must carry the wall for it to
  // hold from either side.
  EXPECT_TRUE(d.Cell(24, 1) & kWallRight);
  EXPECT_TRUE(d.Cell(26, 3) & kWallTop);
  EXPECT_TRUE(d.Cell(26, 2) & kWallBottom);
  // The reference cell is on the open side of the first segment.
  EXPECT_EQ(d.ReferenceColumn(), 24u);
  EXPECT_EQ(d.ReferenceRow(), 0u);
  // A claimed cell's interior refuses a new line.
  EXPECT_EQ(Walk(d, "ld"), "10");
}

TEST(ArtDeck, ALineBackAtItsOwnStartVertexClosesAndFills) {
  Deck d(50, nullptr, nullptr);
  ASSERT_EQ(Walk(d, "dddrruuu"), "22222223");
  // Down the claimed block's right side to its corner, then a loop that comes back up into
  // that corner, touching the loop's own first segment there.
  EXPECT_EQ(Walk(d, "ddd"), "111");
  ASSERT_EQ(d.PlayerColumn(), 27u);
  ASSERT_EQ(d.PlayerRow(), 3u);
  // Five steps lead round to (27,4). The next returns to the start at (27,3) and encloses cells
  // (27,3) and (27,4), which takes 2494 to 2492. Meeting the line further along gives 4 instead.
  EXPECT_EQ(Walk(d, "rddlu"), "22222");
  EXPECT_EQ(Walk(d, "u"), "3") << "own-line contact at the start vertex fills";
  EXPECT_FALSE(d.Drawing());
  EXPECT_EQ(d.Remaining(), 2492u);
  EXPECT_TRUE(d.Cell(27, 3) & kClaimed);
  EXPECT_TRUE(d.Cell(27, 4) & kClaimed);
  EXPECT_FALSE(d.Cell(28, 3) & kClaimed);
  EXPECT_FALSE(AnyMark(d));
}

TEST(ArtDeck, HalfTheBoardTiesToTheFirstSideAndIsFiftyPercent) {
  Deck d(50, nullptr, nullptr);
  // Forty-nine steps draw and the fiftieth meets the bottom border. Both sides hold 25 x 50 = 1250
  // cells, and the tie claims columns 25 to 49.
  EXPECT_EQ(Walk(d, Repeat('d', 50).c_str()), Repeat('2', 49) + "3");
  EXPECT_EQ(d.Remaining(), 1250u);
  EXPECT_EQ(d.GetCompletion(), 50u);
  EXPECT_TRUE(d.Cell(25, 0) & kClaimed);
  EXPECT_FALSE(d.Cell(24, 0) & kClaimed);
  EXPECT_EQ(d.PlayerRow(), 50u);
}

TEST(ArtDeck, TheLargerFirstSideLeavesTheOtherClaimed) {
  Deck d(50, nullptr, nullptr);
  Walk(d, Repeat('l', 15).c_str());
  ASSERT_EQ(d.PlayerColumn(), 10u);
  EXPECT_EQ(Walk(d, Repeat('d', 50).c_str()).back(), '3');
  // Left of column 10 lie 500 cells and right of it 2000, so the left is claimed: 500 of 2500 is
  // 20 percent. The reference cell lands at column 10, on the side that stays open.
  EXPECT_EQ(d.Remaining(), 2000u);
  EXPECT_EQ(d.GetCompletion(), 20u);
  EXPECT_TRUE(d.Cell(9, 30) & kClaimed);
  EXPECT_FALSE(d.Cell(10, 30) & kClaimed);
  EXPECT_EQ(d.ReferenceColumn(), 10u);
  EXPECT_EQ(d.ReferenceRow(), 0u);
}

TEST(ArtDeck, ReversingWhileDrawingIsRefusedAndTheLineStaysOpen) {
  Deck d(50, nullptr, nullptr);
  EXPECT_EQ(Walk(d, "dd"), "22");
  const uint32_t row = d.PlayerRow();
  EXPECT_EQ(Walk(d, "u"), "0");
  EXPECT_TRUE(d.Drawing());
  EXPECT_EQ(d.PlayerRow(), row);
  EXPECT_EQ(Walk(d, "rl"), "20");
}

TEST(ArtDeck, CrossingTheOwnLineEndsItWithItsMarksLeft) {
  Deck d(50, nullptr, nullptr);
  // The last step reaches (25,2), the middle of the first segment and not its start, so the line
  // ends with nothing claimed.
  EXPECT_EQ(Walk(d, "dddrrull"), "22222224");
  EXPECT_FALSE(d.Drawing());
  EXPECT_EQ(d.Remaining(), 2500u);
  EXPECT_TRUE(AnyMark(d));
  // Erasing takes the unfinished line's walls away and leaves the border.
  d.EraseLine();
  EXPECT_FALSE(AnyMark(d));
  EXPECT_EQ(d.Cell(25, 1), 0);
  EXPECT_EQ(d.Cell(24, 1), 0);
  // This cell had the line's wall on its left and the border on top, and just the border may
  // remain.
  EXPECT_EQ(d.Cell(25, 0), kWallTop);
  EXPECT_EQ(d.Cell(0, 5), kWallLeft);
  d.ResetPlayer();
  EXPECT_EQ(d.PlayerColumn(), 25u);
  EXPECT_EQ(d.LastDirection(), kNoDirection);
}

TEST(ArtDeck, NearestVertexAndClaimedQueries) {
  Deck d(50, nullptr, nullptr);
  uint32_t c = 0, r = 0;
  d.NearestVertex(0.5f, 0.009f, &c, &r);
  EXPECT_EQ(c, 25u);
  EXPECT_EQ(r, 0u);
  // A coordinate is scaled by 50 and rounded: 0.51 gives about 25.5 and so 26, 0.011 gives 0.55
  // and so 1, while 0.009 above gave 0.45 and so 0.
  d.NearestVertex(0.51f, 0.011f, &c, &r);
  EXPECT_EQ(c, 26u);
  EXPECT_EQ(r, 1u);
  Walk(d, Repeat('d', 50).c_str());
  EXPECT_TRUE(d.IsClaimedAt(0.75f, 0.5f));
  EXPECT_FALSE(d.IsClaimedAt(0.25f, 0.5f));
  const Point ref = d.GetReferencePoint();
  EXPECT_FLOAT_EQ(ref.x, 24.5f / 50.0f);
  EXPECT_FLOAT_EQ(ref.y, 0.5f / 50.0f);
}

TEST(ArtDeck, WallRunsFollowTheWallsToTheirNextCorner) {
  Deck d(50, nullptr, nullptr);
  // A run is the number of cell edges with wall from a vertex to the next corner or joint; a
  // direction without wall, or off the canvas, gives 0.
  Runs top = d.WallRuns(25, 0, false);
  EXPECT_EQ(top.left, 25u);
  EXPECT_EQ(top.right, 25u);
  EXPECT_EQ(top.up, 0u);
  EXPECT_EQ(top.down, 0u);
  Runs corner = d.WallRuns(50, 50, false);
  EXPECT_EQ(corner.left, 50u);
  EXPECT_EQ(corner.up, 50u);
  EXPECT_EQ(corner.right, 0u);
  EXPECT_EQ(corner.down, 0u);
  // A committed line down column 25 stops the border runs at its ends.
  Walk(d, "llllllllll");
  Walk(d, Repeat('d', 50).c_str());
  Runs t = d.WallRuns(0, 0, false);
  // Ten steps left put the new line on column 15, so the run along the top stops there and not at
  // 50.
  EXPECT_EQ(t.right, 15u);
  EXPECT_EQ(t.down, 50u);
  Runs joint = d.WallRuns(15, 0, false);
  EXPECT_EQ(joint.left, 15u);
  EXPECT_EQ(joint.right, 35u);
  EXPECT_EQ(joint.down, 50u);
}

TEST(ArtDeck, WallRunsSkipTheLineBeingDrawnOnce) {
  Deck d(50, nullptr, nullptr);
  Walk(d, "ddd");
  const Runs plain = d.WallRuns(25, 0, false);
  EXPECT_EQ(plain.down, 3u);
  // With the flag set, marked edges count as open, so the three drawn steps vanish while the
  // border runs stay whole.
  const Runs skipped = d.WallRuns(25, 0, true);
  EXPECT_EQ(skipped.down, 0u);
  EXPECT_EQ(skipped.left, 25u);
  EXPECT_EQ(skipped.right, 25u);
}

TEST(ArtDeck, RaysStopAtWallsAndSayWhichKind) {
  Deck d(50, nullptr, nullptr);
  RayHit open = d.CastRay({0.5f, 0.5f}, {0.01f, 0.01f});
  EXPECT_FALSE(open.hit);
  // The second argument is the way to travel, not an end point: 0.05 - 0.2 passes the top at 0.
  RayHit top = d.CastRay({0.5f, 0.05f}, {0.0f, -0.2f});
  ASSERT_TRUE(top.hit);
  EXPECT_TRUE(top.horizontal);
  EXPECT_NEAR(top.at.y, 0.0f, 1e-5f);
  RayHit side = d.CastRay({0.95f, 0.5f}, {0.2f, 0.0f});
  ASSERT_TRUE(side.hit);
  EXPECT_FALSE(side.horizontal);
  EXPECT_NEAR(side.at.x, 1.0f, 1e-5f);
  Walk(d, "ddddd");
  // Column 25 is x = 0.5, and five steps down reach y = 0.1, so a ray at 0.05 must cross the line,
  // which is still marked.
  RayHit line = d.CastRay({0.45f, 0.05f}, {0.2f, 0.0f});
  ASSERT_TRUE(line.hit);
  EXPECT_TRUE(line.marked);
  EXPECT_NEAR(line.at.x, 0.5f, 1e-5f);
}

TEST(ArtDeck, ANewCrawlerCornerIsNeverThePlayersQuadrant) {
  SeedRandomInt15(7);
  Deck d(50, nullptr, nullptr);
  for (int i = 0; i < 40; ++i) {
    // 1 is no corner coordinate, so a value left unwritten would fail the checks below.
    uint32_t c = 1, r = 1;
    d.RandomCorner(&c, &r);
    EXPECT_TRUE(c == 0 || c == 50);
    EXPECT_TRUE(r == 0 || r == 50);
  }
}

TEST(ArtDeck, TheFillStackHasWhatTheGridCopyLeaves) {
  // From 50 to 239 the grid grows by 54621 cells and the stack shrinks by 27311 seeds, one seed
  // for every two cells.
  EXPECT_EQ(FillStackCapacity(50), 27422u);
  EXPECT_EQ(FillStackCapacity(239), 111u);
  Deck tooBig(600, nullptr, nullptr);
  EXPECT_EQ(tooBig.Resolution(), kMaxResolution);
  Deck tooSmall(0, nullptr, nullptr);
  EXPECT_EQ(tooSmall.Resolution(), kMinResolution);
}

TEST(ArtDeck, AFillThatWouldOutgrowItsStackIsRefused) {
  Deck d(239, nullptr, nullptr);
  // A comb of wall stubs makes every span push a seed at each gap.
  for (uint32_t r = 0; r < 239; r += 2) {
    d.CellRef(150, r) |= kWallRight;
    d.CellRef(151, r) |= kWallLeft;
  }
  while (d.PlayerColumn() > 10) d.MovePlayer(kLeft);
  std::string results = Walk(d, Repeat('d', 239).c_str());
  // Closing still reports 3, so the refusal shows in RefusedFills and the unchanged count, not in
  // the move's result.
  EXPECT_EQ(results.back(), '3');
  EXPECT_EQ(d.RefusedFills(), 1u);
  EXPECT_EQ(d.Remaining(), 239u * 239u);
  EXPECT_EQ(Claimed(d), 0u);
  // The line is kept as a wall all the same.
  EXPECT_FALSE(AnyMark(d));
  EXPECT_TRUE(d.Cell(10, 100) & kWallLeft);
}

}  // namespace
