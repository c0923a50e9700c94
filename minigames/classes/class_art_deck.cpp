/*
 * Keeps a square grid of 16-bit cells on which a player moves from vertex to vertex, draws lines
 * and claims the area they cut off. A cell holds its four walls in bits 0 to 3, the marks of walls
 * belonging to the current line in bits 4 to 7, and the claimed flag above them. MovePlayer passes
 * each step to AddSegment, which writes the walls; a closed line goes on to FillClosedArea, which
 * floods one side and ends in CommitLine. A crossed line stays on the grid until EraseLine removes
 * it. The queries and Render read the same cells in canvas units from 0 to 1.
 */
#include "minigames/classes/class_art_deck.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/ni_texture.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/log.h"
#include "render/draw_2d.h"

namespace art {
namespace {
// Shared by every canvas; a fill runs to its end before another can start.
alignas(4) uint8_t g_scratch[kScratchBytes];

// Two bytes a cell, rounded up to a multiple of four because the int32_t stack starts right behind
// the grid: 51 cells a side hold 5202 bytes and take 5204.
uint32_t GridBytes(uint32_t n) { return (n * n * 2 + 3) & ~3u; }

uint32_t ClampResolution(uint32_t n) {
  if (n >= kMinResolution && n <= kMaxResolution) return n;
  const uint32_t kept = n < kMinResolution ? kMinResolution : kMaxResolution;
  plat::Log("art: a canvas of %u cells a side is made %u", n, kept);
  return kept;
}

// Where segment a -> a + s crosses segment b0 -> b1, as the fraction of s.
bool Crossing(const Point& a, const Point& s, const Point& b0, const Point& b1, float* t) {
  // Solves a + s * ta = b0 + e * tb with cross products. For a = (0, 0.5), s = (1, 0) and a wall
  // from (0.25, 0) to (0.25, 1), ta is 0.25 and tb is 0.5. Parallel segments give a zero
  // denominator and count as no crossing, even when they overlap; touching an end point does
  // count.
  const float ex = b1.x - b0.x, ey = b1.y - b0.y;
  const float denom = s.x * ey - s.y * ex;
  if (denom == 0.0f) return false;
  const float qx = b0.x - a.x, qy = b0.y - a.y;
  const float ta = (qx * ey - qy * ex) / denom;
  const float tb = (qx * s.y - qy * s.x) / denom;
  if (ta < 0.0f || ta > 1.0f || tb < 0.0f || tb > 1.0f) return false;
  *t = ta;
  return true;
}
}  // namespace

// Counts int32_t entries, not cells: each cell on the stack takes two.
uint32_t FillStackCapacity(uint32_t n) {
  const uint32_t grid = GridBytes(n);
  return grid >= kScratchBytes ? 0 : (kScratchBytes - grid) / 4;
}

ScreenMap CanvasScreen() {
  ScreenMap m;
  m.w = 480.0f * MGScaleX();
  m.h = 360.142857f * MGScaleY();
  // Centred in a 640 by 480 space, then raised by 10: at scale 1 the canvas starts at x = 80 and y
  // = 49.93.
  m.x0 = (640.0f - m.w) / 2.0f;
  m.y0 = (480.0f - m.h) / 2.0f - 10.0f;
  return m;
}

Deck::Deck(uint32_t n, NiTexture* bg, NiTexture* pic)
    : background(bg), picture(pic), n_(ClampResolution(n)) {
  cells_.reset(new uint16_t[size_t(n_) * n_]());
  Reset();
}

void Deck::Reset() {
  std::memset(cells_.get(), 0, sizeof(uint16_t) * n_ * n_);
  // The border walls stop the flood fill and let it step to a neighbouring cell without a bounds
  // check.
  for (uint32_t i = 0; i < n_; ++i) {
    CellRef(0, i) |= kWallLeft;
    CellRef(i, 0) |= kWallTop;
    CellRef(n_ - 1, i) |= kWallRight;
    CellRef(i, n_ - 1) |= kWallBottom;
  }
  ResetPlayer();
  drawing_ = endedOnContact_ = 0;
  remaining_ = n_ * n_;
  refColumn_ = refRow_ = n_ / 2 - 1;
}

// The player stands on a vertex, of which there are n_ + 1 a side, while px_ and py_ only reach n_
// - 1. The flags atRight_ and atBottom_ add the last one: with 50 cells, px_ = 49 with atRight_
// set is vertex 50.
void Deck::ResetPlayer() {
  px_ = n_ / 2;
  py_ = 0;
  atRight_ = atBottom_ = 0;
  lastDirection_ = kNoDirection;
}

// Turns a direction into the cell and wall the step runs along, plus in mask the side of that cell
// where the step ends. The new position is stored only after AddSegment accepts the step, so a
// refused move changes nothing.
int32_t Deck::MovePlayer(uint32_t d) {
  // Two further on, modulo four, is the opposite direction. Turning straight back is refused only
  // while a line is open, since it would run over the segment just drawn.
  if (drawing_ && d < 4 && lastDirection_ < 4 && d == ((lastDirection_ + 2) & 3))
    return kMoveRefused;
  uint32_t column = px_, row = py_, nx = px_, ny = py_;
  uint8_t nRight = atRight_, nBottom = atBottom_;
  uint16_t wall = 0, mask = 0;
  switch (d) {
    case kUp:
      if (py_ == 0 && !atBottom_) return kMoveRefused;
      // From the bottom border the step up stays in the last row and only clears the flag: with 50
      // cells, vertex 50 to 49 runs along row 49.
      row = atBottom_ ? py_ : py_ - 1;
      wall = atRight_ ? kWallRight : kWallLeft;
      ny = row;
      nBottom = 0;
      mask = kWallTop;
      break;
    case kRight:
      if (px_ == n_ - 1) {
        if (atRight_) return kMoveRefused;
        nRight = 1;
      } else {
        nx = px_ + 1;
        nRight = 0;
      }
      wall = atBottom_ ? kWallBottom : kWallTop;
      mask = kWallRight;
      break;
    case kDown:
      if (py_ == n_ - 1) {
        if (atBottom_) return kMoveRefused;
        nBottom = 1;
      } else {
        ny = py_ + 1;
      }
      wall = atRight_ ? kWallRight : kWallLeft;
      mask = kWallBottom;
      break;
    case kLeft:
      if (px_ == 0 && !atRight_) return kMoveRefused;
      column = atRight_ ? px_ : px_ - 1;
      wall = atBottom_ ? kWallBottom : kWallTop;
      nx = column;
      nRight = 0;
      mask = kWallLeft;
      break;
    default:
      return kMoveRefused;
  }
  int32_t result = AddSegment(column, row, wall, mask);
  if (result == kMoveRefused) return result;
  // A line that returns to its starting vertex meets its own marks, so AddSegment calls it
  // crossed; it still encloses an area and is therefore filled and reported as closed. Running
  // over an own segment clears endedOnContact_ and never gets this treatment.
  if (result == kMoveClosed) {
    FillClosedArea();
  } else if (result == kMoveCrossed && nx == lineStartX_ && ny == lineStartY_ && endedOnContact_) {
    FillClosedArea();
    result = kMoveClosed;
  }
  lastDirection_ = d;
  px_ = nx;
  py_ = ny;
  atRight_ = nRight;
  atBottom_ = nBottom;
  return result;
}

// Walks along an existing wall, or starts or extends a line. The first segment's cell and wall are
// remembered because FillClosedArea finds the line's two sides from them.
int32_t Deck::AddSegment(uint32_t column, uint32_t row, uint16_t wall, uint16_t mask) {
  uint16_t& cell = CellRef(column, row);
  const uint16_t mark = uint16_t(wall << kMarkShift);
  if (!drawing_) {
    if (cell & wall) return kMoveWalked;
    // Checking one cell is enough: claimed areas end at walls, so both sides of an edge without a
    // wall are claimed or neither is.
    if (cell & kClaimed) return kMoveRefused;
    lineColumn_ = column;
    lineRow_ = row;
    lineWall_ = wall;
    lineStartX_ = px_;
    lineStartY_ = py_;
    drawing_ = 1;
  }
  // The segment is already part of this line. Drawing stops, but walls and marks stay on the grid
  // until EraseLine.
  if ((cell & wall) && (cell & mark)) {
    drawing_ = endedOnContact_ = 0;
    return kMoveCrossed;
  }
  cell |= wall | mark;
  // An inner edge is stored twice, as the left or top wall here and as the right or bottom wall
  // next door, because the fill tests only the walls of the cell it stands in. Border edges have
  // no neighbour.
  uint16_t* neighbour = nullptr;
  if (wall == kWallLeft && column > 0) {
    neighbour = &CellRef(column - 1, row);
    *neighbour |= kWallRight | (kWallRight << kMarkShift);
  } else if (wall == kWallTop && row > 0) {
    neighbour = &CellRef(column, row - 1);
    *neighbour |= kWallBottom | (kWallBottom << kMarkShift);
  }
  // A wall at the far end of the step, on either side of the segment, means the line has arrived.
  // If that wall carries a mark it belongs to this same line, which is a crossing and not a
  // closure.
  bool contact = false, own = false;
  for (const uint16_t* w :
       {static_cast<const uint16_t*>(&cell), static_cast<const uint16_t*>(neighbour)}) {
    if (!w || !(*w & mask)) continue;
    contact = true;
    if (*w & (mask << kMarkShift)) own = true;
  }
  if (!contact) return kMoveDrew;
  endedOnContact_ = 1;
  drawing_ = 0;
  return own ? kMoveCrossed : kMoveClosed;
}

// Fills column by column from an explicit stack and returns the number of cells claimed, or -1
// once the stack is full. Walls are read from the live cells and claims are written to grid, so a
// refused fill leaves the live cells untouched.
int64_t Deck::FloodFill(uint32_t column, uint32_t row, uint16_t* grid, int32_t* stack,
                        uint32_t capacity) const {
  const uint16_t* live = cells_.get();
  uint32_t count = 0;
  int64_t filled = 0;
  const auto push = [&](uint32_t c, uint32_t r) {
    if (count + 2 > capacity) return false;
    stack[count++] = int32_t(c);
    stack[count++] = int32_t(r);
    return true;
  };
  if (!push(column, row)) return -1;
  while (count > 0) {
    // Row before column, the reverse of the push order.
    const uint32_t r0 = uint32_t(stack[--count]);
    const uint32_t c = uint32_t(stack[--count]);
    uint32_t r = r0;
    while (!(grid[r * n_ + c] & kClaimed) && !(live[r * n_ + c] & kWallTop)) --r;
    // The cell may have been filled through another entry since it was pushed; its run is then
    // already done.
    if (grid[r * n_ + c] & kClaimed) continue;
    bool leftOpen = false, rightOpen = false;
    for (;; ++r) {
      const uint32_t i = r * n_ + c;
      if (grid[i] & kClaimed) break;
      grid[i] |= kClaimed;
      ++filled;
      const uint16_t walls = live[i];
      // Only the first cell of each open stretch in the next column is pushed, as its own run
      // covers the rest. A wall or a claimed cell ends the stretch, so a later opening is pushed
      // again.
      if (!(walls & kWallLeft)) {
        const bool open = !(grid[i - 1] & kClaimed);
        if (!leftOpen && open) {
          if (!push(c - 1, r)) return -1;
          leftOpen = true;
        } else if (leftOpen && !open) {
          leftOpen = false;
        }
      } else {
        leftOpen = false;
      }
      if (!(walls & kWallRight)) {
        const bool open = !(grid[i + 1] & kClaimed);
        if (!rightOpen && open) {
          if (!push(c + 1, r)) return -1;
          rightOpen = true;
        } else if (rightOpen && !open) {
          rightOpen = false;
        }
      } else {
        rightOpen = false;
      }
      if (walls & kWallBottom) break;
    }
  }
  return filled;
}

// Floods the side holding the first segment's cell and keeps it if it is at most half of what
// remains; otherwise the opposite side is claimed. On a fresh 50 by 50 canvas, a straight line
// down from vertex 20 has 1500 cells on its first side, above 1250, so the other 1000 are claimed
// and 1500 remain.
void Deck::FillClosedArea() {
  const uint32_t cellCount = n_ * n_;
  auto* grid = reinterpret_cast<uint16_t*>(g_scratch);
  auto* stack = reinterpret_cast<int32_t*>(g_scratch + GridBytes(n_));
  const uint32_t capacity = FillStackCapacity(n_);
  std::memcpy(grid, cells_.get(), cellCount * sizeof(uint16_t));
  int64_t filled = FloodFill(lineColumn_, lineRow_, grid, stack, capacity);
  bool firstSide = filled >= 0 && uint64_t(filled) <= (remaining_ >> 1);
  if (filled >= 0 && !firstSide) {
    // The other side is filled on a fresh copy too, so that a fill refused
    // half-way leaves the live grid as it was.
    const uint32_t oc = lineWall_ == kWallLeft ? lineColumn_ - 1 : lineColumn_;
    const uint32_t orow = lineWall_ == kWallLeft ? lineRow_ : lineRow_ - 1;
    std::memcpy(grid, cells_.get(), cellCount * sizeof(uint16_t));
    filled = FloodFill(oc, orow, grid, stack, capacity);
  }
  // Nothing is claimed and the reference cell stays, yet CommitLine below still turns the line
  // into ordinary walls.
  if (filled < 0) {
    ++refusedFills_;
    plat::Log("art: a closed area outgrew the fill's scratch; it stays unclaimed");
  } else {
    std::memcpy(cells_.get(), grid, cellCount * sizeof(uint16_t));
    remaining_ -= uint32_t(filled) < remaining_ ? uint32_t(filled) : remaining_;
    // The reference cell moves to the side left open, next to the line's first segment.
    if (firstSide) {
      refColumn_ = lineWall_ == kWallLeft ? lineColumn_ - 1 : lineColumn_;
      refRow_ = lineWall_ == kWallLeft ? lineRow_ : lineRow_ - 1;
    } else {
      refColumn_ = lineColumn_;
      refRow_ = lineRow_;
    }
  }
  CommitLine();
}

// Clears bits 4 to 7 and leaves walls and claims: 0x0011 becomes 0x0001. From then on the line can
// be walked like the border.
void Deck::CommitLine() {
  for (uint32_t i = 0; i < n_ * n_; ++i) cells_[i] &= 0xff0f;
  endedOnContact_ = 0;
}

void Deck::EraseLine() {
  for (uint32_t i = 0; i < n_ * n_; ++i) {
    const uint16_t w = cells_[i];
    // Multiplying the mark by 0x11 covers both the mark and the wall it stands for: 0x13 has mark
    // 1, loses 0x11 and keeps the older wall 0x02. The player is not moved.
    if ((w & 0xff) > 15) {
      const uint16_t mark = (w >> kMarkShift) & 0xf;
      cells_[i] = uint16_t(w & ~(mark * 0x11));
    }
  }
  drawing_ = endedOnContact_ = 0;
}

Point Deck::GetPlayerPoint() const {
  return {float(px_ + atRight_) / float(n_), float(py_ + atBottom_) / float(n_)};
}

Point Deck::GetReferencePoint() const {
  return {(float(refColumn_) + 0.5f) / float(n_), (float(refRow_) + 0.5f) / float(n_)};
}

void Deck::NearestVertex(float x, float y, uint32_t* column, uint32_t* row) const {
  const auto nearest = [this](float v) {
    const float s = v * float(n_);
    const float f = std::floor(s);
    const float c = s - f >= 0.5f ? f + 1.0f : f;
    return uint32_t(c < 0.0f ? 0.0f : (c > float(n_) ? float(n_) : c));
  };
  *column = nearest(x);
  *row = nearest(y);
}

// Clamped to 0..n_ - 1, so a point on the far border, at 1.0, belongs to the last cell.
bool Deck::IsClaimedAt(float x, float y) const {
  const auto cell = [this](float v) {
    const float s = std::floor(v * float(n_));
    return uint32_t(s < 0.0f ? 0.0f : (s > float(n_ - 1) ? float(n_ - 1) : s));
  };
  return (Cell(cell(x), cell(y)) & kClaimed) != 0;
}

// Whole percent, rounded down: 2499 of 2500 cells is still 99, and 100 needs every cell.
uint32_t Deck::GetCompletion() const {
  const uint32_t total = n_ * n_;
  if (remaining_ == total) return 0;
  return (total - remaining_) * 100u / total;
}

bool Deck::HorizontalEdge(uint32_t column, uint32_t vy, uint16_t bit) const {
  // bit: the wall (1) or its mark (16), of the top edge or the bottom border.
  return vy < n_ ? (Cell(column, vy) & (kWallTop * bit)) != 0
                 : (Cell(column, n_ - 1) & (kWallBottom * bit)) != 0;
}

bool Deck::VerticalEdge(uint32_t vx, uint32_t row, uint16_t bit) const {
  return vx < n_ ? (Cell(vx, row) & (kWallLeft * bit)) != 0
                 : (Cell(n_ - 1, row) & (kWallRight * bit)) != 0;
}

// Counts the wall edges leading from a vertex in each direction up to and including the one that
// reaches a junction with a crossing wall. On a fresh 50-cell canvas, vertex (25, 0) gives left
// 25, right 25, up 0 and down 0. A vertex outside the grid gets the default Runs.
Runs Deck::WallRuns(uint32_t vx, uint32_t vy, bool skipDrawnLine) const {
  Runs runs;
  if (vx > n_ || vy > n_) return runs;
  const uint32_t ownRow = vy < n_ ? vy : n_ - 1;
  const uint32_t ownColumn = vx < n_ ? vx : n_ - 1;
  // On the border there is a cell on one side only; these flags prevent reading row or column -1.
  const bool innerRow = vy > 0 && vy<n_, innerColumn = vx> 0 && vx < n_;
  for (uint32_t c = vx; c > 0; --c) {
    if (!HorizontalEdge(c - 1, vy, 1)) break;
    ++runs.left;
    if ((Cell(c - 1, ownRow) & kWallLeft) || (innerRow && (Cell(c - 1, vy - 1) & kWallLeft))) break;
  }
  for (uint32_t c = vx; c < n_; ++c) {
    if (!HorizontalEdge(c, vy, 1)) break;
    ++runs.right;
    if ((Cell(c, ownRow) & kWallRight) || (innerRow && (Cell(c, vy - 1) & kWallRight))) break;
  }
  for (uint32_t r = vy; r > 0; --r) {
    if (!VerticalEdge(vx, r - 1, 1)) break;
    ++runs.up;
    if ((Cell(ownColumn, r - 1) & kWallTop) || (innerColumn && (Cell(vx - 1, r - 1) & kWallTop)))
      break;
  }
  for (uint32_t r = vy; r < n_; ++r) {
    if (!VerticalEdge(vx, r, 1)) break;
    ++runs.down;
    if ((Cell(ownColumn, r) & kWallBottom) || (innerColumn && (Cell(vx - 1, r) & kWallBottom)))
      break;
  }
  // Drops at most one direction, the first in the order left, right, up, down whose nearest edge
  // is marked, so a vertex in the middle of the drawn line keeps the other way along it.
  if (skipDrawnLine) {
    if (runs.left && HorizontalEdge(vx - 1, vy, 16))
      runs.left = 0;
    else if (runs.right && HorizontalEdge(vx, vy, 16))
      runs.right = 0;
    else if (runs.up && VerticalEdge(vx, vy - 1, 16))
      runs.up = 0;
    else if (runs.down && VerticalEdge(vx, vy, 16))
      runs.down = 0;
  }
  return runs;
}

// Walks along s in steps of at most one cell and tests the walls of each cell it lands in against
// the whole segment, so t is a fraction of s and not of the step. With 50 cells and a length of
// 0.05, it looks at distances 0, 0.02, 0.04 and 0.05.
RayHit Deck::CastRay(const Point& p, const Point& s) const {
  RayHit out;
  const float length = std::sqrt(s.x * s.x + s.y * s.y);
  if (!(length > 0.0f)) return out;
  const float fn = float(n_), cell = 1.0f / fn;
  const Point dir{s.x / length, s.y / length};
  Point q = p;
  float left = length;
  for (;;) {
    float cx = std::floor(q.x * fn), cy = std::floor(q.y * fn);
    // A point outside is clamped to the nearest border cell, whose walls are tested once before
    // the walk ends.
    const bool outside = !(cx >= 0.0f && cx < fn && cy >= 0.0f && cy < fn);
    cx = cx < 0.0f ? 0.0f : (cx > fn - 1.0f ? fn - 1.0f : cx);
    cy = cy < 0.0f ? 0.0f : (cy > fn - 1.0f ? fn - 1.0f : cy);
    const uint32_t c = uint32_t(cx), r = uint32_t(cy);
    const uint16_t w = Cell(c, r);
    const Point a{float(c) * cell, float(r) * cell}, b{float(c + 1) * cell, float(r + 1) * cell};
    const struct {
      uint16_t bit;
      Point from, to;
      bool horizontal;
    } edges[4] = {{kWallLeft, a, {a.x, b.y}, false},
                  {kWallTop, a, {b.x, a.y}, true},
                  {kWallRight, {b.x, a.y}, b, false},
                  {kWallBottom, {a.x, b.y}, b, true}};
    for (const auto& e : edges) {
      float t = 0.0f;
      if (!(w & e.bit) || !Crossing(p, s, e.from, e.to, &t)) continue;
      out.hit = true;
      out.at = {p.x + s.x * t, p.y + s.y * t};
      out.horizontal = e.horizontal;
      out.marked = (w & (e.bit << kMarkShift)) != 0;
      return out;
    }
    if (outside || left <= 0.0f) return out;
    const float step = left < cell ? left : cell;
    q = {q.x + dir.x * step, q.y + dir.y * step};
    left -= step;
  }
}

void Deck::RandomCorner(uint32_t* column, uint32_t* row) const {
  const uint32_t x = px_ + atRight_, y = py_ + atBottom_;
  const int32_t q = (x > n_ / 2 ? 1 : 0) + (y > n_ / 2 ? 2 : 0);
  int32_t k = RandomInt15() % 4;
  if (k == q) k = q == 0 ? 1 : q - 1;
  *column = (k & 1) ? 0 : n_;
  *row = (k & 2) ? 0 : n_;
}

void Deck::SetLineAlpha(uint8_t a) {
  lineColour.a = a;
  drawnColour.a = a;
}

}  // namespace art

namespace art {
namespace {
// The frame of the lesson's texture table.
constexpr int32_t kFrameTexture = 18;

// One rectangle over a run of edges, reaching the line half-width beyond both
// ends and to each side.
void RunBox(const ScreenMap& m, float x0, float y0, float x1, float y1, float hw,
            const CColourRGBA& colour) {
  MGFillBox(m.X(x0 - hw), m.Y(y0 - hw), m.X(x1 + hw), m.Y(y1 + hw), colour);
}

void Strip(const ScreenMap& m, NiTexture* picture, float x0, float y0, float x1, float y1,
           const CColourRGBA& colour) {
  // Texture coordinates equal canvas coordinates, so each strip shows its own part of the picture
  // and neighbouring strips join up.
  DrawTexturedBox(m.X(x0), m.Y(y0), m.X(x1), m.Y(y1), picture, colour, CUVPair{x0, y0},
                  CUVPair{x1, y1});
}
}  // namespace

void Deck::Render() const {
  const ScreenMap m = CanvasScreen();
  const float fn = float(n_);
  // The black backdrop takes the background's alpha so that both fade together.
  MGFillBox(0.0f, 0.0f, 640.0f, 480.0f, {0, 0, 0, backgroundColour.a});
  DrawTexturedBox(m.X(0.0f), m.Y(0.0f), m.X(1.0f), m.Y(1.0f), background, backgroundColour,
                  CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
  // Picture strips: claimed runs, then (while it shows) the unclaimed ones.
  for (int32_t pass = 0; pass < 2; ++pass) {
    if (pass == 1 && unclaimedColour.a == 0) break;
    const bool wantClaimed = pass == 0;
    const CColourRGBA& colour = wantClaimed ? claimedColour : unclaimedColour;
    for (uint32_t c = 0; c < n_; ++c) {
      // Equal cells in a column are merged into one strip; a fresh canvas needs one per column.
      uint32_t r = 0;
      while (r < n_) {
        if (((Cell(c, r) & kClaimed) != 0) != wantClaimed) {
          ++r;
          continue;
        }
        const uint32_t from = r;
        while (r < n_ && ((Cell(c, r) & kClaimed) != 0) == wantClaimed) ++r;
        Strip(m, picture, float(c) / fn, float(from) / fn, float(c + 1) / fn, float(r) / fn,
              colour);
      }
    }
  }
  // Lines: vertical runs over a cell's left edge (or the right border), then
  // horizontal runs over the top edge (or the bottom border).
  const float hw = lineHalfWidth;
  // The line being drawn goes first, so committed walls are painted over it where they meet.
  for (int32_t drawn = 1; drawn >= 0; --drawn) {
    const CColourRGBA& colour = drawn ? drawnColour : lineColour;
    const auto edge = [&](uint16_t word, uint16_t wall) {
      const bool marked = (word & (wall << kMarkShift)) != 0;
      return drawn ? marked : ((word & wall) != 0 && !marked);
    };
    // Reads left walls, and the right wall only for the last column, so that an inner edge stored
    // in two cells is drawn once. Merged runs make a fresh border just four boxes.
    for (uint32_t c = 0; c <= n_; ++c) {
      const uint32_t column = c < n_ ? c : n_ - 1;
      const uint16_t wall = c < n_ ? kWallLeft : kWallRight;
      for (uint32_t r = 0; r < n_;) {
        if (!edge(Cell(column, r), wall)) {
          ++r;
          continue;
        }
        const uint32_t from = r;
        while (r < n_ && edge(Cell(column, r), wall)) ++r;
        RunBox(m, float(c) / fn, float(from) / fn, float(c) / fn, float(r) / fn, hw, colour);
      }
    }
    for (uint32_t r = 0; r <= n_; ++r) {
      const uint32_t row = r < n_ ? r : n_ - 1;
      const uint16_t wall = r < n_ ? kWallTop : kWallBottom;
      for (uint32_t c = 0; c < n_;) {
        if (!edge(Cell(c, row), wall)) {
          ++c;
          continue;
        }
        const uint32_t from = c;
        while (c < n_ && edge(Cell(c, row), wall)) ++c;
        RunBox(m, float(from) / fn, float(r) / fn, float(c) / fn, float(r) / fn, hw, colour);
      }
    }
  }
  const Minigame* game = GetCurrentMinigame();
  NiTexture* frame = game && game->kind == kMinigameArt ? game->GetTexture(kFrameTexture) : nullptr;
  // Drawn last, over the lines, in the same colour and alpha as the unclaimed picture.
  DrawTexturedBox(m.X(0.0f), m.Y(0.0f), m.X(1.0f), m.Y(1.0f), frame, unclaimedColour,
                  CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
}

}  // namespace art
