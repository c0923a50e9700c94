#pragma once
// The one current minigame and the base every kind derives from: the active,
// HUD and success flags, kind and category, the texture table of one
// dictionary, the sound table of one bank, the dialog box, the countdown
// warnings and the screen-effect ring.
#include <cstdint>

#include "app/core/vector.h"
#include "audio/sfx_item.h"
#include "fx/effect_proxy.h"
#include "minigames/framework/mg_dialog.h"

class NiTexture;

struct MinigameTextureEntry {
  int32_t id;
  const char* name;
  const char* mask;  // null or empty for none
};
struct MinigameSoundEntry {
  int32_t id;
  const char* name;
};

// Kind categories.
enum MinigameCategory : int32_t {
  kMinigameClassroom = 1,
  kMinigameCarnival = 2,
  kMinigameLawnMowingCategory = 3,
  kMinigameOther = 4
};

// The program-wide 15-bit generator several minigames draw from.
int32_t RandomInt15();
void SeedRandomInt15(uint32_t seed);

// Minigame time: seconds of the frame's time step.
float MinigameFrameSeconds();

class Minigame {
 public:
  Minigame();
  virtual ~Minigame();
  Minigame(const Minigame&) = delete;
  Minigame& operator=(const Minigame&) = delete;

  virtual void Update() = 0;
  virtual void Render() = 0;
  virtual void RenderWorld() {}
  virtual void Start() = 0;
  virtual void End() = 0;
  virtual CVector* GetImpulseTarget(CVector* out);

  // The shared starts and ends of several kinds.
  void CommonStart();
  void CommonEnd();

  bool LoadTextures(int32_t count, const MinigameTextureEntry* entries, const char* dictName);
  void ReleaseTextures();
  NiTexture* GetTexture(int32_t id) const;
  bool LoadSoundBank(int32_t count, const MinigameSoundEntry* entries, const char* bankName);
  void ReleaseSounds();
  void LoadDialogTextures();
  void ReleaseDialogTextures();
  void Succeed();
  void UpdateTimerWarnings(float timeLeft);
  // Plays one of the kind's bank sounds by its own id (nothing without a bank).
  void PlayBankSound(int32_t id);
  // The exit question holds the first audio stream while it is up; play resumes it.
  static void HoldStreamForQuestion();
  static void ResumeHeldStream();

  uint8_t active = 0;
  uint8_t hudEnabled = 0;
  uint8_t success = 0;
  // Non-zero while the minigame runs script callbacks from its own update:
  // the framework neither destroys nor replaces it then.
  uint8_t inCallbacks = 0;
  NiTexture* dialogPanel = nullptr;
  NiTexture* dialogPanelWide = nullptr;
  int32_t textureCount = 0;
  int32_t textureDictSlot = -1;
  NiTexture** textures = nullptr;
  uint8_t warnPlayed = 0;
  float warnTime = 0.0f;
  uint8_t warnLoopPlayed = 0;
  uint8_t warnCallbackDone = 0;
  float warnLoopTime = 0.0f;
  uint8_t bellPlayed = 0;
  float timeLeft = 0.0f;
  int32_t category = 0;
  int32_t kind = 0;
  int32_t gameType = 0;
  int32_t soundCount = 0;
  int32_t soundBankId = 0;
  int32_t* soundIds = nullptr;
  MGDialog dialog;
  // Empty while nothing plays.
  SFXItemHandle warnLoopSound;
  SFXItemHandle warnSound;
  SFXItemHandle bellSound;

 private:
  int32_t dialogDictSlot_ = -1;
  const MinigameSoundEntry* soundEntries_ = nullptr;
};

Minigame* GetCurrentMinigame();
bool IsMinigameActive();
// The factory's hold on the pointer; anything else only reads it.
void SetCurrentMinigame(Minigame* minigame);

// A table of `count` textures from a dictionary, each stored at its entry's
// id (none where the dictionary lacks it); the dictionary's slot (-1 when it
// is missing) goes to *dictSlot. Null when the table cannot be allocated.
NiTexture** LoadTextureTable(int32_t count, const MinigameTextureEntry* entries,
                             const char* dictName, int32_t* dictSlot);
void ReleaseTextureTable(NiTexture** textures, int32_t count, int32_t dictSlot);
// The same over several dictionaries: the first counts[0] entries come from
// the first, the next counts[1] from the second and so on; each slot (-1 when
// missing) goes to dictSlots.
NiTexture** LoadTextureTableFrom(int32_t count, const MinigameTextureEntry* entries,
                                 int32_t dictCount, const char* const* dictNames,
                                 const int32_t* counts, int32_t* dictSlots);

// Screen effects: two rings of four slots, positions from the virtual
// screen's centre. The framework's callers use ring 0.
struct ScreenEffectSlot {
  char name[32] = {};
  CVector position{};
  uint8_t live = 0;
  EffectProxySetLocation proxy;
  // Kills the slot's effect and empties it.
  void Clear();
};
ScreenEffectSlot* SpawnScreenEffect(const char* effectName, const CVector& screenPos, int32_t ring);
void MoveScreenEffect(ScreenEffectSlot* proxy, const CVector& screenPos);
void KillScreenEffects(int32_t ring);
const ScreenEffectSlot* GetScreenEffectSlot(int32_t ring, int32_t slot);

// Tests and the state reset: the generator, rings and open-dialog count back
// to start (the current minigame is the factory's).
void ResetMinigameBaseState();
