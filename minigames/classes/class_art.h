#pragma once
// The art lesson: a full-screen game over a picture. The player steers a
// brush along the canvas's lines and draws lines into the open area; each
// closed line claims the smaller part, which shows the picture in colour.
// Enemies crawl, float or burst, power-ups speed the brush, freeze the
// enemies, clear an area or turn the brush against them. Passed when the
// claimed share reaches the threshold, failed when the lives run out.
// Scripts configure it before Start and read the outcome after.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/sfx_item.h"
#include "minigames/classes/class_art_deck.h"
#include "minigames/classes/class_art_effects.h"
#include "minigames/classes/class_art_objects.h"
#include "minigames/framework/minigame.h"
#include "render/colour_rgba.h"

constexpr int32_t kArtTextCount = 18;
constexpr int32_t kArtEnemyKinds = 7;
constexpr int32_t kArtPowerUpKinds = 4;
constexpr int32_t kArtPreInstanceMax = 8;
constexpr int32_t kArtTextureCount = 19;

// Failure codes.
constexpr uint32_t kArtPassed = 0, kArtOutOfLives = 1, kArtEndedFromOutside = 3;

// The game's states.
enum ArtState : uint32_t {
  kArtFadingIn = 0,
  kArtPlaying = 1,
  kArtInstructions = 2,
  kArtPrompt = 3,
  kArtPassedState = 4,
  kArtFailedFading = 5,
  kArtPassedFading = 6
};

// Texture ids of the lesson's dictionary.
enum ArtTexture : int32_t {
  kArtBouncer = 0,
  kArtClear = 1,
  kArtExploder = 2,
  kArtExploderDebris = 3,
  kArtExplosionFlash = 4,
  kArtFastLineCrawler = 5,
  kArtFloater = 6,
  kArtFreeze = 7,
  kArtGlow = 8,
  kArtHomer = 9,
  kArtLineCrawler = 10,
  kArtLives = 11,
  kArtMarkParticle = 12,
  kArtPlayer = 13,
  kArtPlayerReversal = 14,
  kArtReversal = 15,
  kArtSmartLineCrawler = 16,
  kArtSpeedBoost = 17,
  kArtFrame = 18
};

class MGClassArt : public Minigame {
 public:
  struct Config {
    const char16_t* texts[kArtTextCount] = {};
    int32_t picture = 0;
    float completionThreshold = 90.0f;
    float playerSpeed = 0.1666f;
    float pathSpeedUp = 1.5f;
    float enemySpeed[kArtEnemyKinds] = {0.15f, 0.2f, 0.2f, 0.25f, 0.2f, 0.2f, 0.2f};
    float enemyInitialPeriod[kArtEnemyKinds] = {4, 0, 0, 10, 0, 0, 5};
    float enemyPeriod[kArtEnemyKinds] = {45, 0, 0, 60, 0, 0, 40};
    uint32_t enemyThreshold[kArtEnemyKinds] = {};
    uint32_t enemyInstanceMax[kArtEnemyKinds] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    uint32_t enemyTotalMax = ~0u;
    float exploderTimeout = 30.0f;
    float debrisSpeed = 0.3f;
    uint32_t debrisCount = 16;
    float powerUpSpeed[kArtPowerUpKinds] = {0.05f, 0.05f, 0.05f, 0.05f};
    float powerUpInitialPeriod[kArtPowerUpKinds] = {10, 20, 30, 40};
    float powerUpPeriod[kArtPowerUpKinds] = {30, 30, 30, 30};
    uint32_t powerUpInstanceMax[kArtPowerUpKinds] = {~0u, ~0u, ~0u, ~0u};
    uint32_t powerUpTotalMax = ~0u;
    uint32_t powerUpThreshold[kArtPowerUpKinds] = {};
    float powerUpDuration[kArtPowerUpKinds] = {10, 10, 10, 10};
    float speedBoostFactor = 1.5f;
    float freezeFactor = 0.8f;
    float clearRadius = 0.0625f;
    float levelTimeout = 60.0f;
    int32_t lives = 3;
    uint32_t resolution = 50;
    CColourRGBA powerUpColour[kArtPowerUpKinds] = {
        {234, 171, 93, 255}, {163, 211, 156, 255}, {109, 207, 246, 255}, {244, 154, 193, 255}};
    uint32_t preInstanceCount = 0;
    art::PreInstance preInstances[kArtPreInstanceMax];
  };
  struct Spawner {
    uint8_t unlocked = 0;
    uint32_t alive = 0;
    uint8_t enabled = 0;
    float timer = 0.0f;
  };

  MGClassArt();
  ~MGClassArt() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  void InitDefaults();
  void BeginGame(const Config& configuration);
  void ReleaseGame();
  // Text `index` of the configuration from a key; false for an index outside 0..17.
  bool SetText(int32_t index, const char* key);
  // Appends a pre-instance entry; false once the table is full.
  bool AddPreInstance(const art::PreInstance& entry);

  uint32_t Completion() const { return deck ? deck->GetCompletion() : 0; }
  const std::vector<std::unique_ptr<art::GameObject>>& Objects() const { return objects; }
  size_t PopupCount() const { return popups.size(); }

  Config config;
  uint8_t started = 0;
  Config running;
  NiTexture* colourPicture = nullptr;
  NiTexture* monoPicture = nullptr;
  int32_t pictureSlot = -1;
  std::unique_ptr<art::Deck> deck;
  std::unique_ptr<art::Player> player;
  Spawner enemySpawners[kArtEnemyKinds];
  Spawner powerUpSpawners[kArtPowerUpKinds];
  uint32_t enemiesAlive = 0;
  uint32_t powerUpsAlive = 0;
  uint32_t previousTime = 0;
  uint8_t freezeActive = 0;
  uint32_t state = kArtFadingIn;
  uint32_t stateCounter = 0;
  uint8_t fadeAlpha = 0;
  const art::GameObject* killer = nullptr;
  uint8_t showPrompt = 0;
  uint8_t firstPrompt = 0;
  SFXItemHandle music, powerUpSound, brushSound, lineSound;
  uint32_t failureCode = kArtPassed;
  uint8_t preInstanced = 0;
  // The game cleared `active` itself (passed, failed or quit): nothing more runs.
  uint8_t ended = 0;
  art::EffectList effects;
  std::vector<std::unique_ptr<art::PopupText>> popups;
  std::vector<std::unique_ptr<art::GameObject>> objects;

 private:
  void UpdateGame(uint32_t elapsed, uint32_t ticks);
  // False when the state step ended this update.
  bool StepState(uint32_t ticks);
  void UpdateSpawners(uint32_t elapsed, bool frozen);
  bool HandleEvent(size_t index, int32_t event);
  art::GameObject* CreateEnemy(int32_t kind);
  art::GameObject* CreatePowerUp(int32_t kind);
  void ObjectRemoved(const art::GameObject& object);
  void CollectPowerUp(art::GameObject& object);
  void ClearAround(const art::Point& at);
  void DestroyEnemy(art::GameObject& object);
  void KillPlayer(const art::GameObject* by);
  void ResetAfterDeath();
  void SetFrozen(bool frozen, bool powerUpsToo);
  void StopAll(bool playerToo);
  void EndFromOutside();
  void FadeOutPopups();
  void Play(int32_t sound);
  void PlayHeld(int32_t sound, SFXItemHandle* handle);
  void Stop(SFXItemHandle* handle);
  void Finish(bool passed);
  NiTexture* Texture(int32_t id) const { return GetTexture(id); }
  void RenderInstructions();
};

// Tests and the state reset: the instructions page's shared layout and the icons' pulse.
void ResetArtDisplayState();
