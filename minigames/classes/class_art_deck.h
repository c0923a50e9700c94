#pragma once
// The art lesson's canvas: a square grid of cells over a picture. The player
// walks the grid lines and draws a line into the open area; a line that
// closes onto a wall claims the smaller part it cuts off, which then shows
// the colour picture. The canvas answers the moving objects' wall queries
// and draws picture, lines and frame; it knows nothing of enemies or lives.
#include <cstdint>
#include <memory>

#include "render/colour_rgba.h"

class NiTexture;

namespace art {

// Cell word bits: the four walls, the same four marked as part of the line
// being drawn (always with their wall), and the claimed bit.
constexpr uint16_t kWallLeft = 0x0001, kWallTop = 0x0002, kWallRight = 0x0004, kWallBottom = 0x0008;
constexpr uint16_t kMarkShift = 4;
constexpr uint16_t kClaimed = 0x0100;

// Directions: 0 up, 1 right, 2 down, 3 left, 5 none.
constexpr uint32_t kUp = 0, kRight = 1, kDown = 2, kLeft = 3, kNoDirection = 5;

// Results of a player step: refused, walked a wall, drew on, closed onto a
// wall (the area is filled), crossed the own line.
constexpr int32_t kMoveRefused = 0, kMoveWalked = 1, kMoveDrew = 2, kMoveClosed = 3,
                  kMoveCrossed = 4;

// The one scratch area every canvas's fill shares: the grid copy, then the stack.
constexpr uint32_t kScratchBytes = 114688;
constexpr uint32_t kMaxResolution = 239;
constexpr uint32_t kMinResolution = 2;
// The ints of fill stack left after a grid copy of resolution n.
uint32_t FillStackCapacity(uint32_t n);

struct Point {
  float x = 0.0f, y = 0.0f;
};

struct Runs {
  uint32_t left = 0, up = 0, right = 0, down = 0;
};

struct RayHit {
  bool hit = false;
  Point at;
  bool horizontal = false;  // the wall crossed is a top or bottom edge
  bool marked = false;      // that edge belongs to the line being drawn
};

// The canvas on the 640 x 480 virtual screen.
struct ScreenMap {
  float x0 = 0.0f, y0 = 0.0f, w = 0.0f, h = 0.0f;
  float X(float x) const { return x0 + w * x; }
  float Y(float y) const { return y0 + h * y; }
};
ScreenMap CanvasScreen();

class Deck {
 public:
  // A resolution outside 2..239 is brought inside it (the grid copy of the
  // fill must fit its scratch).
  Deck(uint32_t n, NiTexture* background, NiTexture* picture);
  Deck(const Deck&) = delete;
  Deck& operator=(const Deck&) = delete;

  void Reset();
  void ResetPlayer();
  int32_t MovePlayer(uint32_t direction);
  void EraseLine();
  Point GetPlayerPoint() const;
  Point GetReferencePoint() const;
  void NearestVertex(float x, float y, uint32_t* column, uint32_t* row) const;
  bool IsClaimedAt(float x, float y) const;
  uint32_t GetCompletion() const;
  Runs WallRuns(uint32_t vx, uint32_t vy, bool skipDrawnLine) const;
  RayHit CastRay(const Point& p, const Point& step) const;
  void RandomCorner(uint32_t* column, uint32_t* row) const;
  void SetLineAlpha(uint8_t a);
  void Render() const;

  uint32_t Resolution() const { return n_; }
  uint16_t Cell(uint32_t column, uint32_t row) const { return cells_[row * n_ + column]; }
  uint16_t& CellRef(uint32_t column, uint32_t row) { return cells_[row * n_ + column]; }
  const uint16_t* Cells() const { return cells_.get(); }
  uint32_t Remaining() const { return remaining_; }
  bool Drawing() const { return drawing_; }
  bool EndedOnContact() const { return endedOnContact_; }
  uint32_t LastDirection() const { return lastDirection_; }
  // The player vertex (column and row 0..N).
  uint32_t PlayerColumn() const { return px_ + atRight_; }
  uint32_t PlayerRow() const { return py_ + atBottom_; }
  uint32_t ReferenceColumn() const { return refColumn_; }
  uint32_t ReferenceRow() const { return refRow_; }
  // Fills refused because their stack would have outgrown the scratch area.
  uint32_t RefusedFills() const { return refusedFills_; }

  NiTexture* background = nullptr;
  NiTexture* picture = nullptr;
  CColourRGBA lineColour{36, 151, 255, 0};
  CColourRGBA drawnColour{255, 151, 36, 0};
  CColourRGBA claimedColour{128, 128, 128, 255};
  CColourRGBA unclaimedColour{128, 128, 128, 0};
  CColourRGBA backgroundColour{128, 128, 128, 0};
  float lineHalfWidth = 1.0f / 360.142857f;

 private:
  int32_t AddSegment(uint32_t column, uint32_t row, uint16_t wall, uint16_t mask);
  void FillClosedArea();
  // Claims in `grid` (walls read from the live grid); -1 when the stack would overflow.
  int64_t FloodFill(uint32_t column, uint32_t row, uint16_t* grid, int32_t* stack,
                    uint32_t capacity) const;
  void CommitLine();
  bool HorizontalEdge(uint32_t column, uint32_t vy, uint16_t bit) const;
  bool VerticalEdge(uint32_t vx, uint32_t row, uint16_t bit) const;

  uint32_t n_ = 0;
  std::unique_ptr<uint16_t[]> cells_;
  uint32_t px_ = 0, py_ = 0;
  uint8_t atRight_ = 0, atBottom_ = 0;
  uint32_t lastDirection_ = kNoDirection;
  uint8_t drawing_ = 0, endedOnContact_ = 0;
  uint32_t lineColumn_ = 0, lineRow_ = 0;
  uint16_t lineWall_ = 0;
  uint32_t lineStartX_ = 0, lineStartY_ = 0;
  uint32_t remaining_ = 0;
  uint32_t refColumn_ = 0, refRow_ = 0;
  uint32_t refusedFills_ = 0;
};

}  // namespace art
