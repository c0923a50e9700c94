#pragma once
// The biology lesson, played as a dissection: one of eight animals lies on
// the tray and the player works through its fixed programme of stages, each
// calling for one tool from the tray (magnifier, pin, scalpel or forceps).
// The scalpel cuts along dotted lines and loops; the forceps pull skin flaps
// open or carry an organ to the petri dish. Positions are virtual-screen
// units from the screen centre, y downwards.
#include <cstdint>

#include "minigames/classes/class_english.h"
#include "minigames/framework/minigame.h"
#include "render/colour_rgba.h"

constexpr int32_t kBioAnimals = 8;
constexpr int32_t kBioCommonTextures = 15;
constexpr int32_t kBioMaxTargets = 4;
constexpr int32_t kBioMaxItems = 4;
constexpr int32_t kBioMaxSprites = 16;
constexpr int32_t kBioMaxLines = 3;
constexpr int32_t kBioMaxDots = 64;
constexpr int32_t kBioTrailPoints = 300;

enum BioTool : int32_t { kBioHand = 0, kBioMagnifier, kBioPin, kBioScalpel, kBioForceps };
enum BioDirection : int32_t {
  kBioUp = 0,
  kBioDown,
  kBioLeft,
  kBioRight,
  kBioNoDirection,
  kBioCarried
};
enum BioItemKind : int32_t { kBioOrgan = 1, kBioOnePullFlap = 3, kBioTwoPullFlap = 4 };

struct BioPoint {
  float x = 0.0f, y = 0.0f;
};
float BioDistance(const BioPoint& a, const BioPoint& b);

// One stage of a programme: the tool it calls for and what completing it does.
struct BioStageStep {
  int32_t tool = kBioHand;
  bool grossOut = false;
  bool dishSwap = false;
};

// An animal's stage programme; false for a stage outside it.
bool BioProgrammeStep(int32_t animal, int32_t stage, BioStageStep* out);
int32_t BioStageCount(int32_t animal);
// The caption key format ("MGBI_FROG_%d" ...) of an animal (clamped to 0-7).
const char* BioCaptionFormat(int32_t animal);

class ClassBiology : public Minigame {
 public:
  ClassBiology();
  ~ClassBiology() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  void StepStage();
  void BuildStage();
  bool LoadAnimalTextures(int32_t total, const MinigameTextureEntry* entries,
                          const char* dictionary1, const char* dictionary2, const char* dictionary3,
                          int32_t count1, int32_t count2, int32_t count3);
  bool TryMagnify();
  bool TryPin();
  bool TryForceps();
  bool TryCut();
  void ReleaseLine(int32_t line);
  void ClearCutLines();
  void ShowAllSprites();
  void HandleInput();
  void UpdateDish();
  void MoveCursor();
  void SetTrigger(float seconds, const MinigameCallback& callback);
  // The share of stages done, as the screen shows it.
  int32_t ProgressPercent() const;
  // The animal texture at an index, or none.
  NiTexture* AnimalTexture(int32_t index) const;
  NiTexture* CommonTexture(int32_t index) const;

  int32_t animal = 0;
  int32_t commonTextureCount = 0;
  int32_t commonDictionarySlot = -1;
  NiTexture** commonTextures = nullptr;
  int32_t animalTextureCounts[3] = {};
  int32_t animalDictionarySlots[3] = {-1, -1, -1};
  CColourRGBA timerColour{235, 235, 235, 255};
  MinigameCallback triggerCallback;
  float timerExtra = 0.0f;
  float scorePercentage = 0.0f;
  bool validOperation = false;
  bool invalidOperation = false;
  int32_t stage = 0;
  int32_t stageCount = 0;
  bool badMove = false;
  bool badMoveLatch = false;
  bool grossOut = false;
  // The scalpel's sound plays while this is set; letting it go stops it.
  int32_t cutSound = 0;
  float stageClock = 0.0f;
  int32_t background = 0;
  int32_t inputRepeat = 0;
  BioPoint cursor;
  int32_t heldSprite = 0;
  int32_t tool = kBioHand;
  int32_t direction = kBioNoDirection;
  int32_t magnifierTargetCount = 0;
  BioPoint magnifierTargets[kBioMaxTargets];
  bool magnifierFound[kBioMaxTargets] = {};
  int32_t pinTargetCount = 0;
  BioPoint pinTargets[kBioMaxTargets];
  bool pinned[kBioMaxTargets] = {};
  // Cutting.
  bool cutting = false;
  int32_t lineCount = 0;
  int32_t lineKind[kBioMaxLines] = {};
  bool lineStarted[kBioMaxLines] = {};
  bool lineDone[kBioMaxLines] = {};
  int32_t lineDirection[kBioMaxLines] = {};
  int32_t dotCount[kBioMaxLines] = {};
  int32_t head[kBioMaxLines] = {};
  bool reached[kBioMaxLines][kBioMaxDots] = {};
  bool segmentCut[kBioMaxLines][kBioMaxDots] = {};
  BioPoint dots[kBioMaxLines][kBioMaxDots];
  int32_t trailCount = -1;
  BioPoint trail[kBioTrailPoints];
  // The forceps' items.
  bool holding = false;
  int32_t itemCount = 0;
  BioPoint grabPoint[kBioMaxItems];
  bool removed[kBioMaxItems] = {};
  bool held[kBioMaxItems] = {};
  int32_t pullDirection[kBioMaxItems] = {};
  int32_t dishSprite[kBioMaxItems] = {};
  int32_t itemKind[kBioMaxItems] = {};
  int32_t itemSprites[kBioMaxItems][4] = {};
  int32_t pullHalf[kBioMaxItems] = {};
  // The stage's pictures.
  int32_t spriteCount = 0;
  BioPoint spritePosition[kBioMaxSprites];
  float spriteScale[kBioMaxSprites] = {};
  int32_t spriteTexture[kBioMaxSprites] = {};
  bool spriteVisible[kBioMaxSprites] = {};
  // The petri dish.
  bool dishShown = false;
  BioPoint dishPosition{430.0f, 200.0f};
  bool dishFilled = false;
  int32_t dishFillTexture = 0;
  float dishFillScale = 1.0f;
  bool dishSwap = false;
  ScreenEffectSlot* cutEffect = nullptr;

 private:
  void RunTimer();
  void PickTool();
  void LetGo();
  void StopCutSound();
  void ReleaseCommonTextures();
  void ReleaseAnimalTextures();
  void DrawCutLines();
  // Cutting's steps.
  int32_t CutSegments(int32_t line) const;
  bool ResumeDots(int32_t line, int32_t* forward, int32_t* backward) const;
  void StartCutAt(int32_t line, int32_t dot);
  bool StepLine(int32_t line);
  bool RecordTrail(const BioPoint& headDot);
  void TouchCut(const BioPoint& at);
  bool stickClampOff_ = false;
};

// The per-animal set-up: loads the animal's textures into the game and
// lays out the current stage.
void BioLoadAnimal(ClassBiology& game);
void BioLayOutStage(ClassBiology& game);
