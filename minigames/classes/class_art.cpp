/*
 * Runs the classroom art lesson, in which the player draws lines on a deck to claim its area while
 * enemies and power-ups move about. Start loads textures and sounds and passes the configuration
 * to BeginGame, which builds the deck, player and spawners; End undoes this. Update turns the game
 * clock into ticks for UpdateGame, where StepState advances the lesson's state and decides whether
 * the player and objects run too. Objects report event numbers, which HandleEvent turns into
 * deaths, pick-ups and removals. They are built with raw pointers to the deck and player, so those
 * two must outlive them.
 */
#include "minigames/classes/class_art.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "audio/audio_manager.h"
#include "frontend/text_database.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/log.h"
#include "render/render_services.h"

using art::GameObject;
using art::Point;

namespace {
constexpr float kPi = 3.14159265358979f;
// Compared with the player's age: until it reaches 60 ticks, touching an enemy or having the line
// touched does not kill.
constexpr uint32_t kHarmlessTicks = 60;
// Wait after a death before the prompt appears and its buttons are read.
constexpr uint32_t kPromptPauseTicks = 120;
constexpr int32_t kButtonInfo = 6, kButtonAccept = 7, kButtonBack = 8;

// Sound ids of the lesson's bank.
enum ArtSound : int32_t {
  kSoundBrush = 0,
  kSoundLineDraw = 1,
  kSoundLineSuccess = 2,
  kSoundPlayerHit = 4,
  kSoundEnemySpawn = 5,
  kSoundEnemyDestroyed = 6,
  kSoundExploderDestroyed = 7,
  kSoundPowerUpSpawn = 8,
  kSoundFreeze = 9,
  kSoundScissors = 10,
  kSoundSpeedBoost = 11,
  kSoundEraser = 12,
  kSoundMusic = 13,
  kSoundFail = 14,
  kSoundSuccess = 15
};

// The position is the index that SetText takes. CollectPowerUp relies on entries 3, 4 and 5 being
// the speed boost, freeze and reversal names.
constexpr const char* kTextKeys[kArtTextCount] = {"MGCA_initial_text",
                                                  "MGCA_killed_text",
                                                  "MGCA_exit_text",
                                                  "MGCA_speedboost_name",
                                                  "MGCA_freeze_name",
                                                  "MGCA_reversal_name",
                                                  "MGCA_instructions_heading",
                                                  "MGCA_instructions_body",
                                                  "MGCA_instructions_powerups_heading",
                                                  "MGCA_instructions_speedboost_desc",
                                                  "MGCA_instructions_reversal_desc",
                                                  "MGCA_instructions_clear_desc",
                                                  "MGCA_instructions_freeze_desc",
                                                  "MGCA_instructions_enemies_heading",
                                                  "MGCA_instructions_floater_bouncer_desc",
                                                  "MGCA_instructions_crawler_fastcrawler_desc",
                                                  "MGCA_instructions_exploder_desc",
                                                  "MGCA_instructions_return_to_game_text"};

constexpr MinigameTextureEntry kArtTextures[kArtTextureCount] = {
    {0, "Bouncer", "Bouncer_x"},
    {1, "Clear", "Clear_x"},
    {2, "Exploder", "Exploder_x"},
    {3, "Exploder_Debris", "Exploder_Debris_x"},
    {4, "Explosion_Flash", "Explosion_Flash_x"},
    {5, "FastLineCrawler", "FastLineCrawler_x"},
    {6, "Floater", "Floater_x"},
    {7, "Freeze", "Freeze_x"},
    {8, "Glow", "Glow_x"},
    {9, "Homer", "Homer_x"},
    {10, "LineCrawler", "LineCrawler_x"},
    {11, "lives", "lives_x"},
    {12, "Mark_Particle", "Mark_Particle_x"},
    {13, "Player", "Player_x"},
    {14, "Player_Reversal", "Player_Reversal_x"},
    {15, "Reversal", "Reversal_x"},
    {16, "SmartLineCrawler", "SmartLineCrawler_x"},
    {17, "SpeedBoost", "SpeedBoost_x"},
    {18, "Frame", "Frame_x"}};

constexpr MinigameSoundEntry kArtSounds[] = {
    {0, "Brush"},          {1, "LineDraw"},   {2, "LineSuccess"},   {3, "TimeWarning"},
    {4, "PlyrHitsCrawlr"}, {5, "EnemySpawn"}, {6, "EnemyDestroyd"}, {7, "HatrickDestroyd"},
    {8, "PwrUpSpawn"},     {9, "GlueFreeze"}, {10, "Scissors"},     {11, "SpeedBoost"},
    {12, "Erasor"},        {13, "ArtMusic"},  {14, "ArtFail"},      {15, "ArtSuccess"}};
// Passed to LoadSoundBank apart from the table, so it has to change together with the number of
// rows.
constexpr int32_t kArtSoundCount = 16;

// Limits a growing fade counter to the byte range: 300 becomes 255 instead of wrapping to 44.
uint8_t Alpha(uint32_t v) { return uint8_t(v > 255 ? 255 : v); }
}  // namespace

// Leaves a complete default configuration, which SetText and AddPreInstance can change before
// Start uses it.
MGClassArt::MGClassArt() {
  category = kMinigameClassroom;
  kind = kMinigameArt;
  active = hudEnabled = success = 0;
  InitDefaults();
}

// World drawing is turned back on only if the lesson is still active, as End and Finish have
// otherwise done so already.
MGClassArt::~MGClassArt() {
  ReleaseGame();
  if (active) SetWorldRenderSuppressed(false);
}

void MGClassArt::InitDefaults() {
  // Resetting the configuration also clears the texts and pre-instances, so the lookups have to
  // follow it.
  config = Config{};
  for (int32_t i = 0; i < kArtTextCount; ++i) config.texts[i] = CTextDatabase::Lookup(kTextKeys[i]);
}

// A null key removes the text; an index outside the table changes nothing and returns false.
bool MGClassArt::SetText(int32_t index, const char* key) {
  if (index < 0 || index >= kArtTextCount) return false;
  config.texts[index] = key ? CTextDatabase::Lookup(key) : nullptr;
  return true;
}

bool MGClassArt::AddPreInstance(const art::PreInstance& entry) {
  if (config.preInstanceCount >= kArtPreInstanceMax) return false;
  config.preInstances[config.preInstanceCount++] = entry;
  return true;
}

// Textures come before BeginGame because the player is constructed with them. `active` must be set
// before the next Update, which would otherwise treat the lesson as ended from outside.
void MGClassArt::Start() {
  LoadTextures(kArtTextureCount, kArtTextures, "MG_Art");
  LoadSoundBank(kArtSoundCount, kArtSounds, "ArtClass");
  BeginGame(config);
  active = 1;
  success = 0;
  ended = 0;
  SetWorldRenderSuppressed(true);
}

void MGClassArt::End() {
  active = 0;
  SetWorldRenderSuppressed(false);
  // The game's objects were built with pointers to these textures, so they are destroyed before
  // the textures are released.
  ReleaseGame();
  ReleaseTextures();
  ReleaseSounds();
}

// Starts from a clean state by releasing an earlier game first. Play works on the copy in
// `running`, so using up lives there leaves the caller's configuration as it was.
void MGClassArt::BeginGame(const Config& configuration) {
  ReleaseGame();
  running = configuration;
  // The picture's digit: '1' + the picture number, as the dictionary names it.
  const int32_t digit = '1' + running.picture;
  // Picture 0 gives the dictionary "MG_Art_1" with the textures "BG_1" and "BG_1_mono".
  char dictName[16], colourName[16], monoName[16];
  std::snprintf(dictName, sizeof dictName, "MG_Art_%c", char(digit));
  std::snprintf(colourName, sizeof colourName, "BG_%c", char(digit));
  std::snprintf(monoName, sizeof monoName, "BG_%c_mono", char(digit));
  const MinigameTextureEntry pictures[2] = {{0, colourName, nullptr}, {1, monoName, nullptr}};
  NiTexture** table = LoadTextureTable(2, pictures, dictName, &pictureSlot);
  if (table) {
    colourPicture = table[0];
    monoPicture = table[1];
    // Only the array of pointers is freed; the textures stay loaded under pictureSlot until
    // ReleaseGame.
    delete[] table;
  }
  if (!colourPicture || !monoPicture)
    plat::Log("art: picture %d (%s) lacks its colour or monochrome texture", running.picture,
              dictName);
  deck = std::make_unique<art::Deck>(running.resolution, monoPicture, colourPicture);
  player = std::make_unique<art::Player>(
      Texture(kArtPlayer), Texture(kArtGlow), Texture(kArtPlayerReversal), deck.get(),
      running.playerSpeed, running.pathSpeedUp, running.speedBoostFactor, running.freezeFactor);
  // An initial period of 0 leaves that kind's spawner disabled for the whole game; another value
  // becomes its first delay in seconds.
  for (int32_t i = 0; i < kArtEnemyKinds; ++i)
    enemySpawners[i] = {0, 0, uint8_t(running.enemyInitialPeriod[i] != 0.0f),
                        running.enemyInitialPeriod[i]};
  for (int32_t i = 0; i < kArtPowerUpKinds; ++i)
    powerUpSpawners[i] = {0, 0, uint8_t(running.powerUpInitialPeriod[i] != 0.0f),
                          running.powerUpInitialPeriod[i]};
  enemiesAlive = powerUpsAlive = 0;
  freezeActive = 0;
  state = kArtFadingIn;
  stateCounter = 0;
  fadeAlpha = 0;
  killer = nullptr;
  showPrompt = 0;
  Stop(&music);
  Stop(&powerUpSound);
  Stop(&brushSound);
  Stop(&lineSound);
  failureCode = kArtPassed;
  preInstanced = 0;
  firstPrompt = 1;
  // Starts the clock here, so the first Update does not count the time spent loading.
  previousTime = CFrameTimer::m_gameTimeMs;
  started = 1;
}

// Does nothing unless a game was begun, so BeginGame, End and the destructor can each call it
// without checking.
void MGClassArt::ReleaseGame() {
  if (!started) return;
  if (pictureSlot >= 0 || colourPicture || monoPicture)
    ReleaseTextureTable(nullptr, 0, pictureSlot);
  colourPicture = monoPicture = nullptr;
  pictureSlot = -1;
  // Objects go before the player, and the player before the deck, since each was built with
  // pointers to what is destroyed after it.
  objects.clear();
  popups.clear();
  effects.Clear();
  killer = nullptr;
  player.reset();
  deck.reset();
  started = 0;
}

// Stays silent while no sound bank is loaded or when the index lies outside it.
void MGClassArt::Play(int32_t sound) {
  if (!soundIds || sound < 0 || sound >= soundCount) return;
  cSNDAudioManager::PlaySFX(soundIds[sound], nullptr, 1, nullptr, 0, 120, 0, 0, nullptr, nullptr, 6,
                            true, 1.0f, 0);
}

// Like Play, but keeps the sound in a handle so that Stop can end it later.
void MGClassArt::PlayHeld(int32_t sound, SFXItemHandle* handle) {
  if (!soundIds || sound < 0 || sound >= soundCount) return;
  SFXItemHandle::Set(handle, cSNDAudioManager::PlaySFX(soundIds[sound], nullptr, 1, nullptr, 0, 120,
                                                       0, 0, nullptr, nullptr, 6, true, 1.0f, 0));
}

// Accepts an empty handle, so callers need not know whether the sound was started.
void MGClassArt::Stop(SFXItemHandle* handle) {
  if (SFXItem* item = handle->Get()) item->Stop();
  handle->Clear();
}

void MGClassArt::Update() {
  // `ended` is tested before `active`, because Finish clears `active` as well; without this order
  // a finished lesson would run EndFromOutside.
  if (!started || ended) return;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (!active) {
    EndFromOutside();
    return;
  }
  // The game stands still while its dialog is open. previousTime keeps following the clock, so the
  // pause is not counted as elapsed time afterwards.
  if (dialog.open) {
    if (dialog.style == 1) {
      // Result 2 from the exit question leaves the lesson; `success` keeps the 0 set by Start.
      if (dialog.Update() == 2) {
        active = 0;
        ended = 1;
        SetWorldRenderSuppressed(false);
      }
    } else if (dialog.style == 2) {
      dialog.Update();
    }
    previousTime = now;
    return;
  }
  if (OpenDialogCount() > 0) return;
  // The back button opens no question on the instructions page or while the finished picture is
  // shown.
  if (MGButtonPressed(kButtonBack) && state != kArtInstructions && state != kArtPassedState) {
    dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", kButtonAccept, kButtonBack);
    previousTime = now;
    return;
  }
  // The game loop has brought the clock up to date already this frame.
  const uint32_t elapsed = now - previousTime;
  // One tick per full 16 ms plus one, so a frame always advances the game: 33 ms gives 2 + 1 = 3
  // ticks.
  const uint32_t ticks = (elapsed >> 4) + 1;
  UpdateGame(elapsed, ticks);
  // The index moves on only when a popup stays, since erasing brings the next one into the same
  // place.
  for (size_t i = 0; i < popups.size();)
    if (popups[i]->Update(ticks))
      ++i;
    else
      popups.erase(popups.begin() + std::ptrdiff_t(i));
  effects.Update(ticks);
  previousTime = now;
}

// Used when `active` was cleared by other code. It sets `ended` at once, so the failure sound
// plays one time and the fade state is not stepped.
void MGClassArt::EndFromOutside() {
  Stop(&music);
  StopAll(true);
  failureCode = kArtEndedFromOutside;
  state = kArtFailedFading;
  ended = 1;
  SetWorldRenderSuppressed(false);
  Play(kSoundFail);
}

// Reports the result through `success`; setting `ended` makes later Update calls return at once.
void MGClassArt::Finish(bool passed) {
  active = 0;
  ended = 1;
  SetWorldRenderSuppressed(false);
  success = passed ? 1 : 0;
}

// Advances the current state and returns whether UpdateGame should go on to the player and
// objects. The fade-in and a finished final fade return false. States that count from zero rely on
// whoever enters them to clear stateCounter.
bool MGClassArt::StepState(uint32_t ticks) {
  switch (state) {
    case kArtFadingIn:
      // The counter grows by 4 per tick, so the fade is complete after 64 ticks (4 * 64 = 256).
      stateCounter += 4 * ticks;
      if (stateCounter < 255) {
        deck->SetLineAlpha(Alpha(stateCounter));
        deck->backgroundColour.a = Alpha(stateCounter);
        fadeAlpha = Alpha(stateCounter);
        return false;
      }
      deck->SetLineAlpha(255);
      deck->backgroundColour.a = 255;
      fadeAlpha = 255;
      stateCounter = 0;
      state = kArtInstructions;
      PlayHeld(kSoundMusic, &music);
      return false;
    case kArtInstructions:
      if (MGButtonPressed(kButtonAccept)) {
        // Coming from the instructions, the prompt shows at once; after a death it stays hidden
        // until the pause below is over.
        showPrompt = 1;
        state = kArtPrompt;
      }
      return true;
    case kArtPrompt:
      stateCounter += ticks;
      // The counter is not cleared on the way to the instructions and back, so returning from
      // there does not repeat the pause.
      if (stateCounter < kPromptPauseTicks) return true;
      showPrompt = 1;
      // The killer flashes during the pause and is then frozen like the rest. `killer` points to a
      // const object, so the changeable one is looked up in the list.
      if (killer && killer->state == art::kFlashing) {
        for (auto& o : objects)
          if (o.get() == killer) o->state = art::kFrozen;
      }
      // Dropped before play can resume, because ResetAfterDeath may erase the very debris it
      // points to.
      killer = nullptr;
      // A life is taken when a round starts, not at death. With 3 lives there are three rounds,
      // and the prompt after the third death finds 0 and fails the lesson. This test also keeps
      // the unsigned-style countdown below from passing zero.
      if (running.lives == 0) {
        Stop(&music);
        showPrompt = 0;
        StopAll(false);
        failureCode = kArtOutOfLives;
        stateCounter = 0;
        state = kArtFailedFading;
        Play(kSoundFail);
        return true;
      }
      if (MGButtonPressed(kButtonAccept)) {
        --running.lives;
        showPrompt = firstPrompt = 0;
        deck->EraseLine();
        deck->ResetPlayer();
        ResetAfterDeath();
        stateCounter = 0;
        state = kArtPlaying;
      } else if (MGButtonPressed(kButtonInfo)) {
        showPrompt = 0;
        state = kArtInstructions;
      }
      return true;
    case kArtPassedState:
      // First the line fades out while the unclaimed part of the picture fades in, so the whole
      // picture becomes visible.
      stateCounter += 4 * ticks;
      if (stateCounter < 255) {
        deck->SetLineAlpha(Alpha(255 - stateCounter));
        deck->unclaimedColour.a = Alpha(stateCounter);
        fadeAlpha = Alpha(255 - stateCounter);
      } else {
        deck->SetLineAlpha(0);
        deck->unclaimedColour.a = 255;
        fadeAlpha = 0;
        // Moves on after 600 ticks (2400 / 4), or earlier on the accept button, which is read only
        // once the fade is complete.
        if (stateCounter >= 2400 || MGButtonPressed(kButtonAccept)) {
          stateCounter = 0;
          state = kArtPassedFading;
        }
      }
      return true;
    case kArtFailedFading:
      stateCounter += 4 * ticks;
      if (stateCounter < 255) {
        const uint8_t a = Alpha(255 - stateCounter);
        deck->SetLineAlpha(a);
        deck->backgroundColour.a = deck->claimedColour.a = fadeAlpha = a;
        return true;
      }
      deck->SetLineAlpha(0);
      deck->backgroundColour.a = deck->claimedColour.a = fadeAlpha = 0;
      // The result is reported only after the picture has faded out completely.
      Finish(false);
      return false;
    case kArtPassedFading:
      stateCounter += 4 * ticks;
      if (stateCounter < 255) {
        const uint8_t a = Alpha(255 - stateCounter);
        deck->backgroundColour.a = deck->claimedColour.a = deck->unclaimedColour.a = a;
        return true;
      }
      deck->backgroundColour.a = deck->claimedColour.a = deck->unclaimedColour.a = 0;
      Finish(true);
      return false;
    default:
      return true;
  }
}

// Runs the state first, then the player, the spawners and the objects, and tests for completion
// last.
void MGClassArt::UpdateGame(uint32_t elapsed, uint32_t ticks) {
  if (!StepState(ticks)) return;
  player->Update(ticks);
  if (player->moved) {
    // An already held sound is left playing, so moving on does not start it anew each frame.
    if (!brushSound.Get()) PlayHeld(kSoundBrush, &brushSound);
    if (deck->Drawing()) {
      if (!lineSound.Get()) PlayHeld(kSoundLineDraw, &lineSound);
    } else {
      Stop(&lineSound);
    }
  } else {
    Stop(&brushSound);
    Stop(&lineSound);
  }
  if (state == kArtPlaying) {
    const int32_t move = player->lastMove;
    if (move == art::kMoveDrew) effects.Mark(deck->GetPlayerPoint(), Texture(kArtMarkParticle));
    if (move == art::kMoveClosed) Play(kSoundLineSuccess);
    // Crossing the own line is a death with the player as killer. The return skips spawners and
    // objects for the rest of this update.
    if (move == art::kMoveCrossed) {
      KillPlayer(player.get());
      return;
    }
    // Ends the freeze once the player no longer has that power-up running; power-ups were not
    // frozen by it and are left alone.
    if (freezeActive && !player->PowerUpRunning(art::kFreezeKind)) SetFrozen(false, false);
    UpdateSpawners(elapsed, freezeActive != 0);
    if (!player->powerUpActive) Stop(&powerUpSound);
  }
  // Objects appended while the loop runs are updated in the same pass.
  for (size_t i = 0; i < objects.size();) {
    // HandleEvent returns false when it erased the object, and the index then already names the
    // next one.
    const int32_t event = objects[i]->Update(ticks);
    if (HandleEvent(i, event)) ++i;
  }
  // The state is tested again because an object may have killed the player in the loop above; such
  // an update cannot also pass the lesson.
  if (state == kArtPlaying && float(Completion()) >= running.completionThreshold) {
    Stop(&music);
    StopAll(true);
    failureCode = kArtPassed;
    state = kArtPassedState;
    stateCounter = 0;
    Play(kSoundSuccess);
  }
}

bool MGClassArt::HandleEvent(size_t index, int32_t event) {
  // The list holds pointers, so this reference stays valid when debris is appended and the list
  // grows.
  GameObject& o = *objects[index];
  switch (event) {
    case art::kEventRemove:
      // The counts and the killer pointer are settled before the erase, which destroys the object.
      ObjectRemoved(o);
      if (killer == &o) killer = nullptr;
      objects.erase(objects.begin() + std::ptrdiff_t(index));
      return false;
    case art::kEventTouchedPlayer:
      if (o.IsPowerUp()) {
        // In this code a counter of 255 goes with every change to kDying. The object stays in the
        // list, and stays counted, until it reports kEventRemove.
        o.counter = 255;
        o.state = art::kDying;
        CollectPowerUp(o);
      } else if (player->age >= kHarmlessTicks) {
        // During a reversal, contact destroys the enemy instead of the player, but debris still
        // kills.
        if (player->PowerUpRunning(art::kReversal) && o.type != art::kTypeDebris)
          DestroyEnemy(o);
        else
          KillPlayer(&o);
      }
      return true;
    case art::kEventTouchedLine:
      if (player->age >= kHarmlessTicks) KillPlayer(&o);
      return true;
    case art::kEventEnclosed:
      // Enclosing a power-up collects it just as touching does.
      if (o.IsPowerUp()) {
        o.counter = 255;
        o.state = art::kDying;
        CollectPowerUp(o);
      } else {
        DestroyEnemy(o);
      }
      return true;
    case art::kEventExploded: {
      Play(kSoundExploderDestroyed);
      const Point at = o.Position();
      effects.Explosion(at, 0.0625f, 0.25f, Texture(kArtGlow), Texture(kArtExplosionFlash));
      const uint32_t count = running.debrisCount;
      for (uint32_t i = 0; i < count; ++i) {
        // Spreads the debris evenly over a full circle: with a count of 8, piece 2 flies at a
        // quarter turn, direction (0, 1).
        const float a = float(i) / float(count) * 2.0f * kPi;
        auto* debris = new (std::nothrow)
            art::ExploderDebris(Texture(kArtExploderDebris), deck.get(), player.get(), at,
                                {std::cos(a), std::sin(a)}, running.debrisSpeed);
        // If memory runs out, the pieces already added stay and the rest are left out.
        if (!debris) break;
        objects.emplace_back(debris);
      }
      StartPadVibration(0, 100, 255, false);
      return true;
    }
    default:
      return true;
  }
}

// Places the pre-instances on the first call, then gives each enabled spawner at most one new
// object per call.
void MGClassArt::UpdateSpawners(uint32_t elapsed, bool frozen) {
  if (!preInstanced) {
    for (uint32_t i = 0; i < running.preInstanceCount && i < kArtPreInstanceMax; ++i) {
      const art::PreInstance& e = running.preInstances[i];
      GameObject* o = e.isEnemy ? CreateEnemy(e.kind) : CreatePowerUp(e.kind);
      // A kind that cannot be created is skipped before the counters are touched, so its number is
      // not used as an index.
      if (!o) continue;
      if (e.isEnemy) {
        ++enemySpawners[e.kind].alive;
        ++enemiesAlive;
      } else {
        ++powerUpSpawners[e.kind].alive;
        ++powerUpsAlive;
      }
      // Pre-instances count as alive but are not held back by thresholds or limits.
      o->Place(e);
      objects.emplace_back(o);
    }
    preInstanced = 1;
  }
  const float seconds = float(elapsed) / 1000.0f;
  const uint32_t completion = Completion();
  // Decides whether a spawner may create now. The call that unlocks it does not spawn yet, and its
  // delay starts running only after that. When a limit is reached the timer stays at or below
  // zero, so a new object can come as soon as a place is free.
  const auto step = [&](Spawner& s, uint32_t threshold, uint32_t instanceMax, uint32_t alive,
                        uint32_t totalMax) {
    if (!s.unlocked) {
      if (completion >= threshold) s.unlocked = 1;
      return false;
    }
    if (!s.enabled) return false;
    if (s.timer > 0.0f) {
      s.timer -= seconds;
      return false;
    }
    return s.alive < instanceMax && alive < totalMax;
  };
  // A freeze stops the enemy timers as well as the spawning; power-up timers go on below.
  if (!frozen) {
    for (int32_t i = 0; i < kArtEnemyKinds; ++i) {
      Spawner& s = enemySpawners[i];
      if (!step(s, running.enemyThreshold[i], running.enemyInstanceMax[i], enemiesAlive,
                running.enemyTotalMax))
        continue;
      GameObject* o = CreateEnemy(i);
      if (!o) continue;
      objects.emplace_back(o);
      Play(kSoundEnemySpawn);
      ++s.alive;
      ++enemiesAlive;
      // A period of 0 makes this a single spawn; otherwise it is the delay in seconds until the
      // next.
      if (running.enemyPeriod[i] == 0.0f)
        s.enabled = 0;
      else
        s.timer = running.enemyPeriod[i];
    }
  }
  for (int32_t i = 0; i < kArtPowerUpKinds; ++i) {
    Spawner& s = powerUpSpawners[i];
    if (!step(s, running.powerUpThreshold[i], running.powerUpInstanceMax[i], powerUpsAlive,
              running.powerUpTotalMax))
      continue;
    GameObject* o = CreatePowerUp(i);
    if (!o) continue;
    objects.emplace_back(o);
    Play(kSoundPowerUpSpawn);
    ++s.alive;
    ++powerUpsAlive;
    if (running.powerUpPeriod[i] == 0.0f)
      s.enabled = 0;
    else
      s.timer = running.powerUpPeriod[i];
  }
}

// Ownership passes to the caller, which has to put the object in the list. Null means an
// unsupported kind or no memory, and callers skip it without counting.
GameObject* MGClassArt::CreateEnemy(int32_t kindOfEnemy) {
  if (kindOfEnemy < 0 || kindOfEnemy >= kArtEnemyKinds) return nullptr;
  const float speed = running.enemySpeed[kindOfEnemy];
  art::Deck* d = deck.get();
  art::Player* p = player.get();
  GameObject* o = nullptr;
  switch (kindOfEnemy) {
    case 0:
      o = new (std::nothrow)
          art::LineObject(art::kTypeLineCrawler, Texture(kArtLineCrawler), d, speed, p);
      break;
    case 1:
      o = new (std::nothrow)
          art::LineObject(art::kTypeFastLineCrawler, Texture(kArtFastLineCrawler), d, speed, p);
      break;
    case 3:
      o = new (std::nothrow)
          art::FloaterObject(art::kTypeFloater, Texture(kArtFloater), d, speed, p);
      break;
    case 4:
      o = new (std::nothrow)
          art::FloaterObject(art::kTypeBouncer, Texture(kArtBouncer), d, speed, p);
      break;
    case 6:
      o = new (std::nothrow) art::Exploder(Texture(kArtExploder), d, running.exploderTimeout, p);
      break;
    default:
      return nullptr;
  }
  // An enemy made during a freeze starts frozen like those already on the deck.
  if (o && freezeActive) o->state = art::kFrozen;
  return o;
}

// Power-ups differ from enemies in carrying a glow in their configured colour. The caller owns the
// result, which is null for a bad kind or lack of memory.
GameObject* MGClassArt::CreatePowerUp(int32_t kindOfPowerUp) {
  if (kindOfPowerUp < 0 || kindOfPowerUp >= kArtPowerUpKinds) return nullptr;
  const float speed = running.powerUpSpeed[kindOfPowerUp];
  art::Deck* d = deck.get();
  art::Player* p = player.get();
  GameObject* o = nullptr;
  switch (kindOfPowerUp) {
    case art::kSpeedBoost:
      o = new (std::nothrow)
          art::LineObject(art::kTypeSpeedBoost, Texture(kArtSpeedBoost), d, speed, p);
      break;
    case art::kReversal:
      o = new (std::nothrow)
          art::LineObject(art::kTypeReversal, Texture(kArtReversal), d, speed, p);
      break;
    case art::kFreezeKind:
      o = new (std::nothrow) art::FloaterObject(art::kTypeFreeze, Texture(kArtFreeze), d, speed, p);
      break;
    default:
      o = new (std::nothrow) art::FloaterObject(art::kTypeClear, Texture(kArtClear), d, speed, p);
      break;
  }
  if (o) {
    o->glow = Texture(kArtGlow);
    o->glowColour = running.powerUpColour[kindOfPowerUp];
  }
  return o;
}

// Turns the object's type back into its spawner's index and lowers both the total and the per-kind
// count, which makes room for a new spawn.
void MGClassArt::ObjectRemoved(const GameObject& o) {
  // Stops at zero, since an unsigned count would wrap to a huge value and block that spawner.
  const auto drop = [](uint32_t& v) {
    if (v) --v;
  };
  int32_t enemyKind = -1, powerUpKind = -1;
  switch (o.type) {
    case art::kTypeLineCrawler:
      enemyKind = 0;
      break;
    case art::kTypeFastLineCrawler:
      enemyKind = 1;
      break;
    case 5:
      enemyKind = 2;
      break;
    case art::kTypeFloater:
      enemyKind = 3;
      break;
    case art::kTypeBouncer:
      enemyKind = 4;
      break;
    case 8:
      enemyKind = 5;
      break;
    case art::kTypeExploder:
      enemyKind = 6;
      break;
    case art::kTypeSpeedBoost:
      powerUpKind = art::kSpeedBoost;
      break;
    case art::kTypeReversal:
      powerUpKind = art::kReversal;
      break;
    case art::kTypeFreeze:
      powerUpKind = art::kFreezeKind;
      break;
    case art::kTypeClear:
      powerUpKind = art::kClearKind;
      break;
    default:
      // Types without a spawner, such as debris, were not counted and need no correction.
      return;
  }
  if (enemyKind >= 0) {
    drop(enemiesAlive);
    drop(enemySpawners[enemyKind].alive);
  } else {
    drop(powerUpsAlive);
    drop(powerUpSpawners[powerUpKind].alive);
  }
}

void MGClassArt::FadeOutPopups() {
  for (auto& p : popups) p->state = art::PopupText::kFadingOut;
}

// Speed boost, freeze and reversal start a timed power-up with sound and popup. Clear acts at once
// and returns early, so it leaves a running power-up and its sound alone.
void MGClassArt::CollectPowerUp(GameObject& o) {
  if (o.type != art::kTypeClear) Stop(&powerUpSound);
  int32_t powerUp = -1, sound = -1, text = -1;
  NiTexture* icon = nullptr;
  switch (o.type) {
    case art::kTypeSpeedBoost:
      powerUp = art::kSpeedBoost;
      sound = kSoundSpeedBoost;
      text = 3;
      icon = Texture(kArtSpeedBoost);
      break;
    case art::kTypeFreeze:
      // The false keeps other power-ups moving while the enemies stand still.
      SetFrozen(true, false);
      powerUp = art::kFreezeKind;
      sound = kSoundFreeze;
      text = 4;
      icon = Texture(kArtFreeze);
      break;
    case art::kTypeReversal:
      for (auto& other : objects)
        if (other->IsLineWalker()) static_cast<art::LineObject&>(*other).Reverse();
      powerUp = art::kReversal;
      sound = kSoundScissors;
      text = 5;
      icon = Texture(kArtReversal);
      break;
    case art::kTypeClear:
      ClearAround(o.Position());
      Play(kSoundEraser);
      return;
    default:
      return;
  }
  const CColourRGBA colour = running.powerUpColour[powerUp];
  const float seconds = running.powerUpDuration[powerUp];
  player->StartPowerUp(powerUp, colour, seconds);
  PlayHeld(sound, &powerUpSound);
  // Has to come before the new popup is added, or that one would fade out as well.
  FadeOutPopups();
  if (auto* popup = new (std::nothrow)
          art::PopupText(icon, running.texts[text], Texture(kArtGlow), colour, seconds))
    popups.emplace_back(popup);
}

void MGClassArt::ClearAround(const Point& at) {
  const float r = running.clearRadius;
  for (auto& o : objects) {
    // Enemies already dying are skipped, so their counter does not start again at 255.
    if (!o->IsEnemy() || o->state == art::kDying) continue;
    const float dx = o->x - at.x, dy = o->y - at.y;
    // The edge counts as inside. With a radius of 0.2, an enemy 0.1 away on both axes is at about
    // 0.14 and is hit.
    if (std::sqrt(dx * dx + dy * dy) <= r) {
      o->counter = 255;
      o->state = art::kDying;
    }
  }
  effects.Explosion(at, r, 2.0f * r, Texture(kArtGlow), Texture(kArtExplosionFlash));
  StartPadVibration(0, 100, 255, false);
}

// Only starts the dying; the enemy counts go down later, when HandleEvent gets its removal event.
void MGClassArt::DestroyEnemy(GameObject& o) {
  o.counter = 255;
  o.state = art::kDying;
  effects.Explosion(o.Position(), 20.0f / 480.0f, 50.0f / 480.0f, Texture(kArtGlow),
                    Texture(kArtExplosionFlash));
  Play(kSoundEnemyDestroyed);
  StartPadVibration(0, 100, 200, false);
}

// Freezes the scene and enters the prompt state. `by` is the object that killed, or the player
// itself for a crossed line. No life is taken here; that happens when the next round starts.
void MGClassArt::KillPlayer(const GameObject* by) {
  FadeOutPopups();
  Stop(&powerUpSound);
  Stop(&brushSound);
  Stop(&lineSound);
  Play(kSoundPlayerHit);
  effects.BigExplosion(player->Position(), 20.0f / 480.0f, 100.0f / 480.0f, Texture(kArtGlow),
                       Texture(kArtExplosionFlash));
  killer = by;
  SetFrozen(true, true);
  player->state = art::kFrozen;
  // Must follow SetFrozen, which would overwrite the flashing state. The player is not in the
  // list, so it is left out.
  if (by && by != player.get()) {
    for (auto& o : objects)
      if (o.get() == by) {
        o->counter = 0;
        o->state = art::kFlashing;
      }
  }
  StartPadVibration(0, 100, 200, false);
  stateCounter = 0;
  state = kArtPrompt;
}

// Prepares the next round while keeping surviving enemies and power-ups. StepState has erased the
// old line before this, so line walkers are respawned.
void MGClassArt::ResetAfterDeath() {
  player->Reset();
  player->state = art::kActive;
  SetFrozen(false, true);
  for (auto& o : objects)
    if (o->IsLineWalker()) static_cast<art::LineObject&>(*o).Respawn();
  // Debris is erased directly without ObjectRemoved, as it has no spawner count.
  for (size_t i = 0; i < objects.size();)
    if (objects[i]->type == art::kTypeDebris)
      objects.erase(objects.begin() + std::ptrdiff_t(i));
    else
      ++i;
}

void MGClassArt::SetFrozen(bool frozen, bool powerUpsToo) {
  for (auto& o : objects) {
    // Dying objects are passed over, since a new state would bring them back; debris keeps flying.
    if (o->type == art::kTypeDebris || o->state == art::kDying) continue;
    if (!powerUpsToo && o->IsPowerUp()) continue;
    o->state = frozen ? art::kFrozen : art::kActive;
  }
  // Set for a death as well as for the power-up, and cleared again by ResetAfterDeath.
  freezeActive = frozen ? 1 : 0;
}

// Ends the round's sounds and sets everything on the deck dying. The music is not included, so
// callers stop it themselves.
void MGClassArt::StopAll(bool playerToo) {
  Stop(&powerUpSound);
  Stop(&brushSound);
  Stop(&lineSound);
  if (playerToo && player) {
    player->counter = 255;
    player->state = art::kDying;
  }
  for (auto& o : objects)
    if (o->state != art::kDying) {
      o->counter = 255;
      o->state = art::kDying;
    }
}
