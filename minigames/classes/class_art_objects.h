#pragma once
// The moving things of the art lesson: the player's brush, enemies that
// crawl along the walls, float and bounce through the open area or burst
// into debris, and the power-ups, which reuse the crawling and floating
// kinds. Each moves itself, tests its own contacts and reports an event;
// the game decides what the event means.
#include <cstdint>

#include "minigames/classes/class_art_deck.h"
#include "render/colour_rgba.h"

class NiTexture;

namespace art {

// Object types.
enum ObjectType : int32_t {
  kTypePlayer = 0,
  kTypeFloater = 1,
  kTypeBouncer = 2,
  kTypeLineCrawler = 3,
  kTypeFastLineCrawler = 4,
  kTypeExploder = 6,
  kTypeDebris = 7,
  kTypeSpeedBoost = 9,
  kTypeFreeze = 10,
  kTypeReversal = 11,
  kTypeClear = 12
};
// Object states.
enum ObjectState : int32_t { kActive = 0, kFrozen = 1, kFlashing = 2, kDying = 3 };
// Events Update reports.
enum ObjectEvent : int32_t {
  kEventNone = 0,
  kEventRemove = 1,
  kEventTouchedPlayer = 2,
  kEventTouchedLine = 3,
  kEventEnclosed = 4,
  kEventExploded = 5
};
// Power-up kinds.
enum PowerUpKind : int32_t { kSpeedBoost = 0, kReversal = 1, kFreezeKind = 2, kClearKind = 3 };

// An entry of the game's list of objects made when play first starts.
struct PreInstance {
  uint8_t isEnemy = 0;
  int32_t kind = 0;
  union Value {
    int32_t i;
    float f;
  } a1{0}, a2{0}, a3{0};
};

// A move from `from` by `move` of an object of radius rA against one at
// `other` of radius rB.
bool SweepHits(const Point& from, const Point& move, float rA, const Point& other, float rB);

class GameObject {
 public:
  GameObject(int32_t type, NiTexture* texture);
  virtual ~GameObject() = default;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  virtual void Place(const PreInstance&) {}
  virtual int32_t Update(uint32_t ticks);
  virtual void Render() const;

  bool IsPowerUp() const { return type >= kTypeSpeedBoost && type <= kTypeClear; }
  bool IsEnemy() const { return (type >= 1 && type <= 6) || type == 8; }
  bool IsLineWalker() const {
    return type == 3 || type == 4 || type == 5 || type == kTypeSpeedBoost || type == kTypeReversal;
  }
  // The alpha the base render draws the sprite with.
  uint8_t RenderAlpha() const;
  Point Position() const { return {x, y}; }

  int32_t type;
  NiTexture* texture;
  NiTexture* glow = nullptr;
  CColourRGBA glowColour{255, 255, 255, 255};
  float x = 0.0f, y = 0.0f;
  float width = 0.0f, height = 0.0f;
  float radius = 0.0f;
  uint32_t age = 0;
  int32_t state = kActive;
  uint8_t moved = 0;
  float phase = 0.0f;
  int32_t counter = 0;

 protected:
  void Resize();
  void DrawSprite(float dx, float dy, uint8_t alpha, bool withGlow) const;
};

class Player : public GameObject {
 public:
  Player(NiTexture* sprite, NiTexture* glowTexture, NiTexture* alternate, Deck* deck, float speed,
         float pathSpeedUp, float boostFactor, float freezeFactor);
  int32_t Update(uint32_t ticks) override;
  void Render() const override;
  void Reset();
  void StartPowerUp(int32_t kind, const CColourRGBA& colour, float seconds);
  void EndPowerUp();
  void ReadInput(float* dx, float* dy);
  bool PowerUpRunning(int32_t kind) const { return powerUpActive && powerUpKind == kind; }

  NiTexture* alternate;
  NiTexture* powerUpGlow;
  Deck* deck;
  float speed, pathSpeedUp, boostFactor, freezeFactor;
  uint32_t smoothingSteps = 3;
  float logicalX = 0.0f, logicalY = 0.0f;
  uint32_t smoothingCount = 3;
  float startX = 0.0f, startY = 0.0f;
  int32_t lastMove = kMoveWalked;
  uint8_t powerUpActive = 0;
  float powerUpTimeLeft = 0.0f;
  int32_t powerUpKind = 0;
  int32_t heldDirection = -1;
  // Where the player was at the end of the previous update (the others' sweeps).
  float previousX = 0.0f, previousY = 0.0f;
};

// Follows a segment of wall and the claimed bits of the one or two cells
// beside the edge it is on.
struct SegmentTracker {
  const Deck* deck = nullptr;
  uint32_t startX = 0, startY = 0, length = 0, direction = kNoDirection;
  float travelled = 0.0f;
  int32_t index = -1;
  uint32_t cellCount = 0;
  uint32_t cells[2][2] = {};
  bool claimed[2] = {};

  void Start(const Deck* d, uint32_t sx, uint32_t sy, uint32_t cellsLong, uint32_t dir);
  void Advance(float distance);
  void TurnRound();
  bool Changed() const;

 private:
  void Look();
};

class LineObject : public GameObject {
 public:
  LineObject(int32_t type, NiTexture* texture, Deck* deck, float speed, Player* player);
  void Place(const PreInstance& entry) override;
  int32_t Update(uint32_t ticks) override;
  virtual uint32_t ChooseDirection(uint32_t left, uint32_t up, uint32_t right, uint32_t down);
  void Respawn();
  void Reverse();

  Deck* deck;
  float speed;
  Player* player;
  float playerPrevX = 0.0f, playerPrevY = 0.0f;
  uint32_t prevColumn = 0, prevRow = 0;
  uint32_t direction = kNoDirection;
  uint32_t targetColumn = 0, targetRow = 0;
  float segmentLength = 0.0f, distanceLeft = 0.0f;
  uint32_t presetDirection = kNoDirection;
  SegmentTracker tracker;

 private:
  int32_t Move(uint32_t ticks);
  bool SweepsPlayer(const Point& move) const;
};

class FloaterObject : public GameObject {
 public:
  FloaterObject(int32_t type, NiTexture* texture, Deck* deck, float speed, Player* player);
  void Place(const PreInstance& entry) override;
  int32_t Update(uint32_t ticks) override;
  void SetDirection(int32_t k);

  Deck* deck;
  float dirX = 0.0f, dirY = 0.0f;
  float speed;
  Player* player;
  float playerPrevX = 0.0f, playerPrevY = 0.0f;

 private:
  int32_t MoveBouncing(uint32_t ticks);
};

class Exploder : public GameObject {
 public:
  Exploder(NiTexture* texture, Deck* deck, float fuseSeconds, Player* player);
  void Place(const PreInstance& entry) override;
  int32_t Update(uint32_t ticks) override;
  void Render() const override;

  Deck* deck;
  uint32_t fuseLength;
  float flashStart = 0.33f, flashEnd = 5.0f;
  float orbitStart, orbitEnd;
  float spinStart, spinEnd;
  uint8_t alpha = 255;
  float centreX = 0.0f, centreY = 0.0f;
  uint8_t exploded = 0;
  float fuseTime = 0.0f;
  float lastFlash = 0.0f;
  float flashLeft = 0.0f;
  float angle = 0.0f;
  Player* player;
  float playerPrevX = 0.0f, playerPrevY = 0.0f;
};

class ExploderDebris : public GameObject {
 public:
  ExploderDebris(NiTexture* texture, Deck* deck, Player* player, const Point& start,
                 const Point& direction, float speed);
  int32_t Update(uint32_t ticks) override;

  float dirX = 0.0f, dirY = 0.0f;
  float speed;
  Deck* deck;
  Player* player;
};

}  // namespace art
