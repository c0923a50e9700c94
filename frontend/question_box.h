#pragma once
// The front end's one question box: a titled list of options, one of them
// selected, drawn centred on (320, 190).
#include <cstdint>

#include "render/colour_rgba.h"

class CQuestionBox {
 public:
  static constexpr int kMaxOptions = 8;
  static constexpr int kKeySize = 16;

  void Initialise();
  void SetTitle(const char* key);
  // False when the box is full.
  bool AddOption(const char* key);
  void Next();
  void Previous();
  void Draw() const;

  char title[kKeySize] = {};
  char options[kMaxOptions][kKeySize] = {};
  int32_t optionCount = 0;
  int32_t selected = 0;
  CColourRGBA fill{15, 15, 15, 240};
  CColourRGBA border{249, 207, 94, 255};
  CColourRGBA titleColour{162, 127, 22, 255};
  CColourRGBA highlight{249, 207, 94, 255};
  CColourRGBA normal{75, 75, 75, 255};
};
extern CQuestionBox g_QuestionBox;

// The title logo's texture name for the text language.
const char* FrontEndLogoName(int language);
