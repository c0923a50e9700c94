#pragma once
// The go-kart cabinet's full-screen pictures between races: intro, three
// loading screens, main menu, game over, controls, continue and the end. A
// screen is one picture from an arcade dictionary with texts over it; the
// race holds one of these and stops advancing while a screen shows.
#include <cstdint>

class Minigame;
class NiTexture;

constexpr int32_t kRaceScreenKinds = 9;
constexpr int32_t kArcadeFontStyle = 4;

// What the back button does on a screen of that kind.
enum class RaceScreenBack : int32_t { kIgnored, kAsks, kBumpsAndAsks };
RaceScreenBack RaceScreenBackAction(int32_t kind);

// One text of a screen: x as the centre (320) plus `offsetH` times the
// horizontal 2D scale; the scales index tiny, small, medium, large, huge.
struct RaceScreenText {
  const char* key;
  float offsetH;
  float y;
  bool yellow;
  int32_t scale;
  int32_t japaneseScale;
  bool centred;
  bool outlined;
  bool edge;
};
// The texts a kind shows in order; none outside 0..8.
const RaceScreenText* RaceScreenTexts(int32_t kind, int32_t* count);
// The five text scales, in Japanese their own.
float RaceScreenScale(int32_t index, bool japanese);
// The letter-spacing factor the screen draws its texts with: 1.2 on the main menu in the two
// own-font languages (6, 7), else the font's own.
float RaceScreenWidthFactor(int32_t kind, int32_t language, float normal);

class RaceTransitionScreen {
 public:
  RaceTransitionScreen() = default;
  ~RaceTransitionScreen();
  RaceTransitionScreen(const RaceTransitionScreen&) = delete;
  RaceTransitionScreen& operator=(const RaceTransitionScreen&) = delete;

  // Arcade mode: the arcade font style is loaded.
  void SetArcade();
  // Shows the kind's screen (the alternative picture set with `alternative`);
  // kinds outside 0..8 show the picture held before and no texts. 0.
  int32_t Display(int32_t kind, bool alternative);
  void Destroy();
  // The whole virtual screen: black, the picture 4:3 in the middle, the texts.
  void Render() const;
  // The back button on the shown screen: the bump sound and the exit
  // question where the kind has them. True when the question opened.
  bool HandleBack(Minigame& owner) const;

  bool arcade = false;
  int32_t kind = -1;
  NiTexture* picture = nullptr;
  int32_t dictionarySlot = -1;
  // Dictionary loads since made (a shown screen's dictionary is not loaded again).
  int32_t loads = 0;

 private:
  void LoadPicture(const char* dictionary, const char* texture);
};

// Whether a transition screen is showing (the script's question).
bool IsRaceTransitionDisplayed();
void ResetRaceScreenState();
