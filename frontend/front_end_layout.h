#pragma once
// The front end's layout file: the `FrontEnd` record (colours, font sizes,
// key-repeat timing), the records screens read (anchored positions and
// rectangles, text styles), and the name tables behind them.
#include <cstdint>

#include "app/core/text_archive.h"
#include "render/colour_rgba.h"

constexpr int kFrontEndColourCount = 12;
constexpr int kFrontEndSizeCount = 9;

enum FrontEndColour : int {
  kFeBlack = 0,
  kFeDark,
  kFeGreyedOut,
  kFeWhite,
  kFeHighlighted,
  kFeRed,
  kFeGreen,
  kFeBlue,
  kFeYellow,
  kFeLightGreen,
  kFeLightBlue,
  kFeLightBlue2,
};

class FrontEnd : public IArchivable {
 public:
  // Also clears the four key-repeat timers.
  void Load(Archive& archive) override;
  void Save(Archive&) override {}

  CColourRGBA colours[kFrontEndColourCount] = {};
  float sizes[kFrontEndSizeCount] = {};
  uint16_t inputDelayFirstMs = 0;
  uint16_t inputDelayMs = 0;
};
extern FrontEnd g_FrontEndRecord;

// Anchors 0-8 by name, any case; an unknown name is "LEFT" (3).
int FrontEndAnchorIndex(const char* name);
// Exact names; -1 when absent.
int FrontEndMenuTypeIndex(const char* name);
int FrontEndColourIndex(const char* name);
int FrontEndSizeIndex(const char* name);
int FrontEndJustifyIndex(const char* name);
int FrontEndSeparatorIndex(const char* name);

struct FEPosInfo {
  int32_t anchor = 3;
  float x = 0.0f, y = 0.0f;
  // "%s %f %f"; false (and left as it was) when the text does not hold them.
  bool Parse(const char* text);
  float ResolvedX() const;
  float ResolvedY() const;
};

struct FEAnchoredRect {
  int32_t anchor = 3;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  int32_t scaleMode = 1;  // 0 WIDTH, 1 HEIGHT, 2 NONE
  // "%s %f %f %f %f %s".
  bool Parse(const char* text);
  // Scaled by the screen factors and aligned by the anchor.
  void Resolve(float* left, float* top, float* width, float* height) const;
};

struct FETextStyle {
  int32_t justification = -1;
  int32_t size = -1;
  float x = 0.0f, y = 0.0f, third = 0.0f;
  int32_t colour = -1;
  uint8_t flags[3] = {1, 0, 0};  // the first: shadow
  // "%s %s %f %f %f %s".
  bool Parse(const char* text);
  bool Shadow() const { return flags[0] != 0; }
};

void LerpColour(CColourRGBA* out, const CColourRGBA& a, const CColourRGBA& b, float t);

// A record kept as text under `key` in a screen's section; false, the record
// left as it was, when the key is not there or its text does not parse.
bool ReadLayoutRecord(Archive& archive, const char* key, FEPosInfo* out);
bool ReadLayoutRecord(Archive& archive, const char* key, FEAnchoredRect* out);
bool ReadLayoutRecord(Archive& archive, const char* key, FETextStyle* out);
