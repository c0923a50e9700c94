#include "minigames/classes/class_art_objects.h"

#include <cmath>

#include "engine/core/ni_texture.h"
#include "minigames/classes/class_art_effects.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_draw.h"

namespace art {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTickAngle = 4.0f * kPi / 180.0f;
constexpr uint32_t kHarmlessTicks = 60;
// Enough segments for any step a long frame can give; a script cannot make
// a crawler spin for ever on a board of zero-length runs.
constexpr int32_t kMaxSegmentsPerMove = 1024;
constexpr int32_t kMaxBouncesPerMove = 256;

float TextureWidth(const NiTexture* t) { return t ? float(t->GetWidth()) : 16.0f; }
float TextureHeight(const NiTexture* t) { return t ? float(t->GetHeight()) : 16.0f; }

float Clamp01(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

// A board coordinate from a script: NaN and values off the board come inside it.
float BoardCoordinate(float v) { return v == v ? Clamp01(v) : 0.5f; }

uint32_t VertexFromScript(int32_t v, uint32_t n) {
  return v < 0 ? 0 : (uint32_t(v) > n ? n : uint32_t(v));
}

// Unit step of a direction 0 up, 1 right, 2 down, 3 left.
void DirectionStep(uint32_t d, int32_t* dx, int32_t* dy) {
  *dx = d == kRight ? 1 : (d == kLeft ? -1 : 0);
  *dy = d == kDown ? 1 : (d == kUp ? -1 : 0);
}
}  // namespace

bool SweepHits(const Point& from, const Point& move, float rA, const Point& other, float rB) {
  const float len = std::sqrt(move.x * move.x + move.y * move.y);
  if (!(len > 0.0f)) return false;
  const float r = rA + rB;
  const float ox = other.x - from.x, oy = other.y - from.y;
  if (ox * ox + oy * oy < r * r) return true;
  const float ux = move.x / len, uy = move.y / len;
  const float p = ox * ux + oy * uy;
  if (p < -r || p > len + r) return false;
  const float across = ox * uy - oy * ux;
  return std::fabs(across) <= r;
}

GameObject::GameObject(int32_t type_, NiTexture* texture_) : type(type_), texture(texture_) {
  Resize();
}

void GameObject::Resize() {
  width = TextureWidth(texture) / 480.0f;
  height = TextureHeight(texture) / 360.142857f;
  radius = 0.35f * (width < height ? width : height);
}

int32_t GameObject::Update(uint32_t ticks) {
  Resize();
  age += ticks;
  phase += float(ticks) * kTickAngle;
  if (state == kFlashing) counter += int32_t(ticks);
  if (state == kDying) {
    if (counter == 0) return kEventRemove;
    counter -= 4 * int32_t(ticks);
    if (counter < 0) counter = 0;
  }
  return kEventNone;
}

uint8_t GameObject::RenderAlpha() const {
  if ((state == kActive && age < kHarmlessTicks) || state == kFlashing) {
    const uint32_t v = state == kFlashing ? uint32_t(counter) : age;
    return (v / 10) % 2 ? 255 : 0;
  }
  if (state == kDying) return uint8_t(counter & 0xff);
  return 255;
}

void GameObject::DrawSprite(float dx, float dy, uint8_t alpha, bool withGlow) const {
  const ScreenMap m = CanvasScreen();
  const float cx = m.X(x) + dx, cy = m.Y(y) + dy;
  if (withGlow && glow) {
    const float g = 1.0f + 0.15f * std::cos(phase + kPi / 2.0f);
    DrawCentred(glow, cx, cy, TextureWidth(glow) * MGScaleX() * g,
                TextureHeight(glow) * MGScaleY() * g,
                {glowColour.r, glowColour.g, glowColour.b, alpha});
  }
  const float s = 1.0f + 0.1f * std::cos(phase);
  DrawCentred(texture, cx, cy, width * s * m.w, height * s * m.h, {128, 128, 128, alpha});
}

void GameObject::Render() const { DrawSprite(0.0f, 0.0f, RenderAlpha(), true); }

Player::Player(NiTexture* sprite, NiTexture* glowTexture, NiTexture* alternate_, Deck* deck_,
               float speed_, float pathSpeedUp_, float boostFactor_, float freezeFactor_)
    : GameObject(kTypePlayer, sprite),
      alternate(alternate_),
      powerUpGlow(glowTexture),
      deck(deck_),
      speed(speed_),
      pathSpeedUp(pathSpeedUp_),
      boostFactor(boostFactor_),
      freezeFactor(freezeFactor_) {
  Reset();
  state = kFrozen;
}

void Player::Reset() {
  const Point p = deck->GetPlayerPoint();
  x = logicalX = previousX = p.x;
  y = logicalY = previousY = p.y;
  smoothingCount = smoothingSteps;
  heldDirection = -1;
  age = 0;
  EndPowerUp();
}

void Player::StartPowerUp(int32_t kind, const CColourRGBA& colour, float seconds) {
  if (powerUpActive && powerUpKind == kReversal) std::swap(texture, alternate);
  powerUpTimeLeft = seconds;
  powerUpActive = 1;
  powerUpKind = kind;
  if (kind == kReversal) std::swap(texture, alternate);
  glow = powerUpGlow;
  glowColour = colour;
}

void Player::EndPowerUp() {
  if (powerUpActive && powerUpKind == kReversal) std::swap(texture, alternate);
  glow = nullptr;
  powerUpActive = 0;
}

void Player::ReadInput(float* dx, float* dy) {
  static constexpr int32_t kOrder[4] = {1, 0, 2, 3};  // right, left, up, down
  if (heldDirection >= 0 && !MGButtonHeld(heldDirection)) heldDirection = -1;
  bool any = false;
  float vx = 0.0f, vy = 0.0f;
  for (int32_t button : kOrder) {
    if (!MGButtonHeld(button)) continue;
    any = true;
    if (heldDirection < 0) heldDirection = button;
    const float v = button == heldDirection ? 1.0f : 0.99f;
    if (button == 0) vx = -v;
    if (button == 1) vx = v;
    if (button == 2) vy = -v;
    if (button == 3) vy = v;
  }
  if (!any) {
    heldDirection = -1;
    vx = -MGPadValue(16);
    vy = -MGPadValue(17);
  }
  if (vx != vx) vx = 0.0f;
  if (vy != vy) vy = 0.0f;
  if (std::sqrt(vx * vx + vy * vy) > 0.01f && age < kHarmlessTicks) age = kHarmlessTicks;
  *dx = vx;
  *dy = vy;
}

int32_t Player::Update(uint32_t ticks) {
  previousX = x;
  previousY = y;
  const int32_t event = GameObject::Update(ticks);
  moved = 0;
  if (state != kActive) return event;
  if (powerUpActive) {
    const float t = float(ticks) / 60.0f;
    if (t > powerUpTimeLeft) {
      EndPowerUp();
    } else {
      phase += float(ticks) * kTickAngle;
      powerUpTimeLeft -= t;
    }
  }
  lastMove = kMoveWalked;
  const float n = float(deck->Resolution());
  float step = float(ticks) * speed / n;
  if (!deck->Drawing()) step *= pathSpeedUp;
  if (PowerUpRunning(kSpeedBoost)) step *= boostFactor;
  if (PowerUpRunning(kFreezeKind)) step *= freezeFactor;
  float dx = 0.0f, dy = 0.0f;
  ReadInput(&dx, &dy);
  if (PowerUpRunning(kReversal)) {
    dx = -dx;
    dy = -dy;
  }
  bool xLive = std::fabs(dx) >= 0.25f, yLive = std::fabs(dy) >= 0.25f;
  const float fromX = logicalX, fromY = logicalY;
  while (xLive || yLive) {
    const bool horizontal = xLive && (!yLive || std::fabs(dy) < std::fabs(dx));
    if (horizontal) {
      logicalX = Clamp01(logicalX + (dx > 0.0f ? step : -step));
      xLive = false;
    } else {
      logicalY = Clamp01(logicalY + (dy > 0.0f ? step : -step));
      yLive = false;
    }
    uint32_t tc = 0, tr = 0;
    deck->NearestVertex(logicalX, logicalY, &tc, &tr);
    bool retry = false, stop = false;
    for (int32_t guard = 0; guard < 4 * int32_t(deck->Resolution()) + 4; ++guard) {
      const uint32_t pc = deck->PlayerColumn(), pr = deck->PlayerRow();
      if (pc == tc && pr == tr) break;
      const uint32_t d = tc > pc ? kRight : (tc < pc ? kLeft : (tr > pr ? kDown : kUp));
      const int32_t result = deck->MovePlayer(d);
      lastMove = result;
      if (result == kMoveRefused) {
        const Point at = deck->GetPlayerPoint();
        if (xLive || yLive) {
          // The refused axis goes back to the brush so the other one is tried afresh.
          if (horizontal)
            logicalX = at.x;
          else
            logicalY = at.y;
          retry = true;
        } else {
          logicalX = at.x;
          logicalY = at.y;
          stop = true;
        }
        break;
      }
      if (result == kMoveCrossed) {
        logicalX = fromX;
        logicalY = fromY;
        stop = true;
        break;
      }
      xLive = yLive = false;
    }
    if (stop || !retry) break;
  }
  if (logicalX != fromX || logicalY != fromY) {
    smoothingCount = 0;
    startX = x;
    startY = y;
  }
  if (smoothingCount < smoothingSteps) {
    ++smoothingCount;
    const Point target = deck->GetPlayerPoint();
    const float f = float(smoothingCount) / float(smoothingSteps);
    x = startX + (target.x - startX) * f;
    y = startY + (target.y - startY) * f;
    moved = 1;
  }
  return event;
}

void Player::Render() const { DrawSprite(12.0f * MGScaleX(), -12.0f, RenderAlpha(), true); }

void SegmentTracker::Start(const Deck* d, uint32_t sx, uint32_t sy, uint32_t cellsLong,
                           uint32_t dir) {
  deck = d;
  startX = sx;
  startY = sy;
  length = cellsLong;
  direction = dir;
  travelled = 0.0f;
  index = -1;
  cellCount = 0;
  if (length > 0) Look();
}

void SegmentTracker::Look() {
  const uint32_t n = deck->Resolution();
  const float fi = std::floor(travelled * float(n));
  int32_t i = fi < 0.0f ? 0 : int32_t(fi);
  if (i > int32_t(length) - 1) i = int32_t(length) - 1;
  index = i;
  cellCount = 0;
  const auto add = [&](uint32_t c, uint32_t r) {
    if (c >= n || r >= n) return;
    cells[cellCount][0] = c;
    cells[cellCount][1] = r;
    claimed[cellCount] = (deck->Cell(c, r) & kClaimed) != 0;
    ++cellCount;
  };
  const uint32_t u = uint32_t(i);
  if (direction == kRight || direction == kLeft) {
    const uint32_t column = direction == kRight ? startX + u : startX - 1 - u;
    if (startY > 0) add(column, startY - 1);
    add(column, startY);
  } else if (direction == kDown || direction == kUp) {
    const uint32_t row = direction == kDown ? startY + u : startY - 1 - u;
    if (startX > 0) add(startX - 1, row);
    add(startX, row);
  }
}

void SegmentTracker::Advance(float distance) {
  if (length == 0 || !deck) return;
  travelled += distance;
  const float fi = std::floor(travelled * float(deck->Resolution()));
  int32_t i = fi < 0.0f ? 0 : int32_t(fi);
  if (i > int32_t(length) - 1) i = int32_t(length) - 1;
  if (i != index) Look();
}

void SegmentTracker::TurnRound() {
  if (!deck || direction > 3) return;
  int32_t dx = 0, dy = 0;
  DirectionStep(direction, &dx, &dy);
  startX = uint32_t(int32_t(startX) + dx * int32_t(length));
  startY = uint32_t(int32_t(startY) + dy * int32_t(length));
  direction = (direction + 2) & 3;
  travelled = float(length) / float(deck->Resolution()) - travelled;
  if (length > 0) Look();
}

bool SegmentTracker::Changed() const {
  for (uint32_t i = 0; i < cellCount; ++i)
    if (((deck->Cell(cells[i][0], cells[i][1]) & kClaimed) != 0) != claimed[i]) return true;
  return false;
}

LineObject::LineObject(int32_t type_, NiTexture* texture_, Deck* deck_, float speed_,
                       Player* player_)
    : GameObject(type_, texture_), deck(deck_), speed(speed_), player(player_) {
  Respawn();
}

void LineObject::Place(const PreInstance& e) {
  const uint32_t n = deck->Resolution();
  targetColumn = prevColumn = VertexFromScript(e.a1.i, n);
  targetRow = prevRow = VertexFromScript(e.a2.i, n);
  x = float(targetColumn) / float(n);
  y = float(targetRow) / float(n);
  direction = kNoDirection;
  distanceLeft = segmentLength = 0.0f;
  tracker = SegmentTracker{};
  presetDirection = e.a3.i >= 0 && e.a3.i <= 3 ? uint32_t(e.a3.i) : kNoDirection;
}

void LineObject::Respawn() {
  if (presetDirection != kNoDirection) return;
  deck->RandomCorner(&targetColumn, &targetRow);
  prevColumn = targetColumn;
  prevRow = targetRow;
  x = float(targetColumn) / float(deck->Resolution());
  y = float(targetRow) / float(deck->Resolution());
  direction = kNoDirection;
  distanceLeft = segmentLength = 0.0f;
  tracker = SegmentTracker{};
  playerPrevX = player->x;
  playerPrevY = player->y;
  age = 0;
}

void LineObject::Reverse() {
  if (direction > 3) return;
  direction = (direction + 2) & 3;
  std::swap(targetColumn, prevColumn);
  std::swap(targetRow, prevRow);
  distanceLeft = segmentLength - distanceLeft;
  tracker.TurnRound();
}

uint32_t LineObject::ChooseDirection(uint32_t left, uint32_t up, uint32_t right, uint32_t down) {
  if (presetDirection != kNoDirection) {
    const uint32_t d = presetDirection;
    presetDirection = kNoDirection;
    return d;
  }
  const uint32_t runs[4] = {left, up, right, down};
  const uint32_t dirs[4] = {kLeft, kUp, kRight, kDown};
  int32_t nonZero = 0;
  for (uint32_t r : runs) nonZero += r != 0;
  const uint32_t reverse = direction < 4 ? (direction + 2) & 3 : kNoDirection;
  uint32_t candidates[4];
  int32_t count = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (runs[i] && (dirs[i] != reverse || nonZero == 1)) candidates[count++] = dirs[i];
  if (count == 0) return kNoDirection;
  return candidates[RandomInt15() % count];
}

bool LineObject::SweepsPlayer(const Point& move) const {
  return age >= kHarmlessTicks && !deck->Drawing() &&
         SweepHits(Position(), move, radius, player->Position(), player->radius);
}

int32_t LineObject::Move(uint32_t ticks) {
  const float n = float(deck->Resolution());
  float step = float(ticks) * speed / n;
  if (!(step > 0.0f)) return kEventNone;
  for (int32_t guard = 0; step > distanceLeft; ++guard) {
    if (guard >= kMaxSegmentsPerMove) return kEventNone;
    const Point target{float(targetColumn) / n, float(targetRow) / n};
    if (SweepsPlayer({target.x - x, target.y - y})) return kEventTouchedPlayer;
    x = target.x;
    y = target.y;
    step -= distanceLeft;
    distanceLeft = 0.0f;
    const Runs runs = deck->WallRuns(targetColumn, targetRow, true);
    const uint32_t d = ChooseDirection(runs.left, runs.up, runs.right, runs.down);
    if (d > 3) return kEventNone;
    const uint32_t run = d == kLeft    ? runs.left
                         : d == kUp    ? runs.up
                         : d == kRight ? runs.right
                                       : runs.down;
    int32_t dx = 0, dy = 0;
    DirectionStep(d, &dx, &dy);
    const int64_t tx = int64_t(targetColumn) + int64_t(dx) * run;
    const int64_t ty = int64_t(targetRow) + int64_t(dy) * run;
    if (tx < 0 || ty < 0 || tx > int64_t(n) || ty > int64_t(n)) return kEventNone;
    prevColumn = targetColumn;
    prevRow = targetRow;
    direction = d;
    tracker.Start(deck, targetColumn, targetRow, run, d);
    targetColumn = uint32_t(tx);
    targetRow = uint32_t(ty);
    segmentLength = distanceLeft = float(run) / n;
  }
  if (direction > 3) return kEventNone;
  int32_t dx = 0, dy = 0;
  DirectionStep(direction, &dx, &dy);
  const Point move{float(dx) * step, float(dy) * step};
  if (SweepsPlayer(move)) return kEventTouchedPlayer;
  x += move.x;
  y += move.y;
  distanceLeft -= step;
  tracker.Advance(step);
  return kEventNone;
}

int32_t LineObject::Update(uint32_t ticks) {
  int32_t event = GameObject::Update(ticks);
  if (state == kDying) return event;
  if (tracker.deck && tracker.Changed()) {
    event = kEventEnclosed;
  } else if (state == kFrozen) {
    const Point move{player->x - playerPrevX, player->y - playerPrevY};
    event = age >= kHarmlessTicks && !deck->Drawing() &&
                    SweepHits({playerPrevX, playerPrevY}, move, player->radius, Position(), radius)
                ? kEventTouchedPlayer
                : kEventNone;
  } else if (state == kActive) {
    event = Move(ticks);
  } else {
    event = kEventNone;
  }
  playerPrevX = player->x;
  playerPrevY = player->y;
  return event;
}

FloaterObject::FloaterObject(int32_t type_, NiTexture* texture_, Deck* deck_, float speed_,
                             Player* player_)
    : GameObject(type_, texture_), deck(deck_), speed(speed_), player(player_) {
  const Point p = deck->GetReferencePoint();
  x = p.x;
  y = p.y;
  SetDirection(RandomInt15() % 4);
  playerPrevX = player->x;
  playerPrevY = player->y;
}

void FloaterObject::SetDirection(int32_t k) {
  const float len = std::sqrt(1.0f + 0.95f * 0.95f);
  float vx = 1.0f / len, vy = -0.95f / len;
  for (int32_t i = 0; i < ((k % 4) + 4) % 4; ++i) {
    const float t = vx;
    vx = -vy;
    vy = t;
  }
  dirX = vx;
  dirY = vy;
}

void FloaterObject::Place(const PreInstance& e) {
  x = BoardCoordinate(e.a1.f);
  y = BoardCoordinate(e.a2.f);
  SetDirection(e.a3.i);
}

int32_t FloaterObject::MoveBouncing(uint32_t ticks) {
  float step = float(ticks) * speed / float(deck->Resolution());
  constexpr float kNear = 1.0f / 960.0f;
  for (int32_t guard = 0; step > 0.0f && guard < kMaxBouncesPerMove; ++guard) {
    const Point s{dirX * step, dirY * step};
    const RayHit hit = deck->CastRay(Position(), s);
    if (!hit.hit) {
      const bool touches = deck->Drawing() && age >= kHarmlessTicks &&
                           SweepHits(Position(), s, radius, player->Position(), player->radius);
      x += s.x;
      y += s.y;
      return touches ? kEventTouchedPlayer : kEventNone;
    }
    const float hx = hit.at.x - x, hy = hit.at.y - y;
    const float d = std::sqrt(hx * hx + hy * hy);
    if (d < kNear) {
      step -= kNear;
    } else {
      x += hx * 0.95f;
      y += hy * 0.95f;
      step -= 0.95f * d;
    }
    if (hit.horizontal)
      dirY = -dirY;
    else
      dirX = -dirX;
    if (hit.marked && !IsPowerUp() && age >= kHarmlessTicks) return kEventTouchedLine;
  }
  return kEventNone;
}

int32_t FloaterObject::Update(uint32_t ticks) {
  int32_t event = GameObject::Update(ticks);
  if (state == kDying) return event;
  if (deck->IsClaimedAt(x, y)) {
    event = kEventEnclosed;
  } else if (state == kFrozen) {
    const Point move{player->x - playerPrevX, player->y - playerPrevY};
    event = age >= kHarmlessTicks && deck->Drawing() &&
                    SweepHits({playerPrevX, playerPrevY}, move, player->radius, Position(), radius)
                ? kEventTouchedPlayer
                : kEventNone;
  } else if (state == kActive) {
    event = MoveBouncing(ticks);
  } else {
    event = kEventNone;
  }
  playerPrevX = player->x;
  playerPrevY = player->y;
  return event;
}

Exploder::Exploder(NiTexture* texture_, Deck* deck_, float fuseSeconds, Player* player_)
    : GameObject(kTypeExploder, texture_),
      deck(deck_),
      fuseLength(fuseSeconds >= 0.0f ? (fuseSeconds < 1.0e6f ? uint32_t(fuseSeconds) : 1000000u)
                                     : 0u),
      orbitStart(0.5f / float(deck_->Resolution())),
      orbitEnd(1.0f / float(deck_->Resolution())),
      spinStart(kPi),
      spinEnd(6.0f * kPi),
      player(player_) {
  const Point p = deck->GetReferencePoint();
  x = centreX = p.x;
  y = centreY = p.y;
  playerPrevX = player->x;
  playerPrevY = player->y;
}

void Exploder::Place(const PreInstance& e) {
  x = centreX = BoardCoordinate(e.a1.f);
  y = centreY = BoardCoordinate(e.a2.f);
}

int32_t Exploder::Update(uint32_t ticks) {
  int32_t event = GameObject::Update(ticks);
  if (state == kDying) return event;
  if (exploded) return kEventRemove;
  event = kEventNone;
  if (deck->IsClaimedAt(x, y)) {
    alpha = 255;
    event = kEventEnclosed;
  } else if (state == kFrozen) {
    const Point move{player->x - playerPrevX, player->y - playerPrevY};
    if (age >= kHarmlessTicks && deck->Drawing() &&
        SweepHits({playerPrevX, playerPrevY}, move, player->radius, Position(), radius))
      event = kEventTouchedPlayer;
  } else if (state == kActive) {
    const float dt = float(ticks) / 60.0f;
    fuseTime += dt;
    if (fuseTime >= float(fuseLength)) {
      exploded = 1;
      event = kEventExploded;
    } else {
      const float g = fuseTime / float(fuseLength);
      if (flashLeft > 0.0f) {
        flashLeft -= dt;
        if (flashLeft <= 0.0f) {
          alpha = 255;
          lastFlash = fuseTime;
        }
      } else {
        const float period = 1.0f / (flashStart + g * (flashEnd - flashStart));
        if (fuseTime - lastFlash >= period) {
          alpha = 0;
          flashLeft = period / 3.0f;
        }
      }
      angle += dt * (spinStart + g * (spinEnd - spinStart));
      const float r = (orbitStart + g * (orbitEnd - orbitStart)) / 2.0f;
      const Point from = Position();
      x = centreX + r * std::cos(angle);
      y = centreY + r * std::sin(angle);
      if (age >= kHarmlessTicks && deck->Drawing() &&
          SweepHits(from, {x - from.x, y - from.y}, radius, player->Position(), player->radius))
        event = kEventTouchedPlayer;
    }
  }
  playerPrevX = player->x;
  playerPrevY = player->y;
  return event;
}

void Exploder::Render() const {
  if (state == kActive)
    DrawSprite(0.0f, 0.0f, alpha, false);
  else
    GameObject::Render();
}

ExploderDebris::ExploderDebris(NiTexture* texture_, Deck* deck_, Player* player_,
                               const Point& start, const Point& direction, float speed_)
    : GameObject(kTypeDebris, texture_), speed(speed_), deck(deck_), player(player_) {
  x = start.x;
  y = start.y;
  const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  dirX = len > 0.0f ? direction.x / len : 1.0f;
  dirY = len > 0.0f ? direction.y / len : 0.0f;
  age = 160;
}

int32_t ExploderDebris::Update(uint32_t ticks) {
  const int32_t event = GameObject::Update(ticks);
  if (state != kActive) return event;
  const float step = float(ticks) * speed / float(deck->Resolution());
  const Point move{dirX * step, dirY * step};
  const bool touches = SweepHits(Position(), move, radius, player->Position(), player->radius);
  x += move.x;
  y += move.y;
  if (touches) return kEventTouchedPlayer;
  if (!(x > 0.0f && x < 1.0f && y > 0.0f && y < 1.0f)) return kEventRemove;
  return kEventNone;
}

}  // namespace art
