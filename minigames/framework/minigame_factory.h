#pragma once
// The table of kinds scripts create by name, the one current minigame's
// creation and destruction with the world state they suspend and give back,
// and the clock advance the lessons use.
#include <cstdint>

class Minigame;

constexpr int32_t kMinigameKindCount = 18;

enum MinigameKind : int32_t {
  kMinigameNone = 0,
  kMinigameEnglish = 1,
  kMinigameMath = 2,
  kMinigameGeography = 3,
  kMinigameBiology = 4,
  kMinigameChem = 5,
  kMinigameArt = 6,
  kMinigameStriker = 7,
  kMinigameBallToss = 8,
  kMinigameDarts = 9,
  kMinigameLock = 10,
  kMinigameLawnMowing = 11,
  kMinigameSoccer = 12,
  kMinigameDunkTank = 13,
  kMinigameRace = 14,
  kMinigameArcade = 15,
  kMinigameShoot = 16,
  kMinigameKeepUps = 17,
  kMinigameMusic = 18
};

// The kind of a script name (exact, case-sensitive); 0 for none.
int32_t FindMinigameKind(const char* name);
const char* MinigameKindName(int32_t kind);

// How a kind is made; kinds without a maker are not built yet and make nothing.
using MinigameMaker = Minigame* (*)();
void InstallMinigameMaker(int32_t kind, MinigameMaker maker);

bool CreateMinigameOfKind(int32_t kind);
void DestroyCurrentMinigame(bool resetWorld);
// Runs the current minigame's Start inside the loading bracket.
void StartCurrentMinigame();
void AdvanceGameClock(int32_t hours, int32_t minutes);

// The school-rule tracker is held while a minigame lives.
bool SchoolRulesSuspendedByMinigame();

// Kinds made since start-up: the count and a bit per kind (bit k = kind k).
int32_t MinigamesCreated();
uint32_t MinigameKindsCreated();

void ResetMinigameFactoryState();
