#pragma once
// The geography lesson: a map fills the screen and a tray along its lower
// edge holds flags. The player carries each flag with a hand cursor to the
// country it belongs to; a flag let go close enough to its own point is
// pinned and scores, any other release slides it back to its tray slot, and
// a release over the map costs five seconds.
#include <cstdint>

#include "minigames/classes/class_english.h"
#include "minigames/framework/minigame.h"
#include "render/colour_rgba.h"

constexpr int32_t kGeoMaxFlags = 16;
constexpr int32_t kGeoSets = 9;
constexpr int32_t kGeoScoreMessages = 10;
constexpr int32_t kGeoCommonTextures = 7;
constexpr float kGeoFlagScore = 6.25f;
constexpr float kGeoPassScore = 75.0f;
constexpr float kGeoTrayLine = 150.0f;

struct GeoPoint {
  float x = 0.0f, y = 0.0f;
};

struct GeoFlag {
  const char* nameKey;
  const char* texture;
  float x, y;
};

// One of the nine maps, as compiled into the game.
struct GeoMapSet {
  int32_t setNumber;
  int32_t flagCount;
  const char* dictionary;
  const char* map;
  const char* pinMask;
  const GeoFlag* flags;
};

// The set a level (1-9) plays; null for any other level.
const GeoMapSet* GeoMapSetOfLevel(int32_t level);
// A set's texture entries: 3n + 1.
int32_t GeoSetTextureCount(int32_t setNumber);

class ClassGeography : public Minigame {
 public:
  ClassGeography();
  ~ClassGeography() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  // Fills the flag table and loads the set's textures; false for a level
  // outside 1-9 (nothing is loaded, drawn or judged).
  bool LoadMapSet(int32_t level);
  void ResetMap();
  void PickUp();
  void Release();
  // The held flag let go at (x, y); true when every flag in play is pinned.
  bool JudgeHeld(float x, float y);
  void MoveCursor();
  // The drawn hand's snap onto a target (changes the pinning radius).
  void UpdateSnap();
  // One drawn frame of the slide and of the penalty's flight.
  void StepSlide();
  void StepPenalty();
  void SetTrigger(float seconds, const MinigameCallback& callback);
  void AddScoreMessage(float threshold, const char* text);
  int32_t PinnedCount() const;

  int32_t level = 0;
  int32_t scoreMessageCount = 0;
  struct {
    float threshold;
    char text[64];
  } scoreMessages[kGeoScoreMessages] = {};
  bool warningPlayed = false;
  MinigameCallback trigger;
  float timerExtra = 0.0f;
  float passPercentage = 0.0f;
  float score = 0.0f;
  int32_t mapComplete = 0;
  int32_t mapSet = -1;
  int32_t flagTexture[kGeoMaxFlags] = {};
  int32_t pinTexture[kGeoMaxFlags] = {};
  const char* flagNameKey[kGeoMaxFlags] = {};
  bool validOperation = false;
  bool invalidOperation = false;
  bool penaltyActive = false;
  GeoPoint pickupOrigin, slidePosition;
  bool slideActive = false;
  int32_t slideTexture = -1;
  GeoPoint cursor, penaltyPosition;
  bool snapped = false;
  float snapRadius = 10.0f;
  GeoPoint snapPosition;
  int32_t heldTexture = 2;
  int32_t heldFlag = kGeoMaxFlags;
  int32_t activeFlagCount = 0;
  float targetPulse = 1.0f;
  GeoPoint target[kGeoMaxFlags];
  CColourRGBA pinColour[kGeoMaxFlags] = {};
  GeoPoint traySlot[kGeoMaxFlags];
  bool placed[kGeoMaxFlags] = {};
  NiTexture** setTextures[kGeoSets] = {};
  int32_t setDictionarySlots[kGeoSets] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool holding = false;
  int32_t flagCount = kGeoMaxFlags;
  int32_t trayQueue[kGeoMaxFlags] = {};

 private:
  void ReleaseTrigger();
  void EmptyHand();
  void PlayGeoSound(int32_t id) { PlayBankSound(id); }
  NiTexture* SetTexture(int32_t index) const;
  void DrawHand();
  bool stickClampOff_ = false;
};
