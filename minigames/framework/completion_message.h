#pragma once
// The banner that announces the end of a minigame, errand, chapter or
// mission: title, optional second line with the chapter crest, detail line,
// up to five extra lines one after another and the reward line. Passed
// messages are gold and fade over half a second, failed ones red over two,
// announcements take the caller's colour. One program-wide state.
#include <cstdint>

#include "render/colour_rgba.h"

class NiTexture;

constexpr int32_t kCompletionKeySize = 32;
constexpr int32_t kCompletionLines = 5;

struct CompletionLine {
  char key[kCompletionKeySize] = {};
  int32_t colourIndex = 0;
};

struct CompletionMessageState {
  float time = 0.0f;
  char titleKey[kCompletionKeySize] = {};
  char secondKey[kCompletionKeySize] = {};
  char detailKey[kCompletionKeySize] = {};
  int32_t detailValue = 0;
  uint8_t passed = 0;
  uint8_t customColour = 0;
  CColourRGBA colour{128, 128, 128, 255};
  uint8_t hold = 0;
  uint8_t uber = 0;
  uint8_t uberReached = 0;
  uint8_t errand = 0;
  float reward = 0.0f;
  CompletionLine lines[kCompletionLines];
  int32_t lineCount = 0;
  float lineTime = 0.0f;
  NiTexture* crest = nullptr;
  int32_t crestSlot = -1;
  // Messages started since start-up (the run's summary).
  int32_t shown = 0;
};

void SetCompletionMessage(const char* titleKey, const char* secondKey, bool passed, float reward,
                          const char* detailKey, const CColourRGBA* colour, int32_t detailValue);
void ShowCompletionMessage(const char* titleKey, bool passed, float reward, const char* detailKey,
                           const CColourRGBA* colour, int32_t detailValue);
void AddCompletionLine(const char* key, int32_t colourIndex);
void LoadChapterCrest();
bool IsShowingCompletionMessage();
bool IsFadingCompletionMessage();
// The per-frame step and drawing.
void RenderCompletionMessage();
// The message's alpha for the time left (1 until the fade).
float CompletionAlpha(float time, float fadeTime);
void HoldCompletionMessage(bool hold);
void SetUberCompletion();
// The errand message: counters, statistic and the errands' colour.
void SetErrandCompletion(int32_t errand, const char* titleKey, bool passed, float reward,
                         const char* detailKey, int32_t detailValue);
const CompletionMessageState& GetCompletionMessage();

// No objective or help text over a full-screen message.
void ClearObjectivesAndHelpText();

// Start-up and restart: grades hidden, the message cleared (unless a crest
// is held) and the default high-score table.
void ResetMinigameFramework();
void ResetCompletionMessageState();
