/*
 * Turns layout text into records and records into positions on a 640 by 480 virtual screen.
 * FrontEnd::Load fills the shared colours, sizes and input delays, while ReadLayoutRecord fetches
 * one string from an archive and gives it to the record's Parse. Names become indices through the
 * tables at the top, so their order carries meaning. Resolving reads the current 2D scale each
 * time, so records stay valid when it changes.
 */
#include "frontend/front_end_layout.h"

#include "frontend/menu_input.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/core/preferences.h"

FrontEnd g_FrontEndRecord;

namespace {
// A name's position is its colour number, both in the record's colours and in a text style.
const char* const kColourNames[kFrontEndColourCount] = {
    "Black", "Dark", "GreyedOut", "White",      "Highlighted", "Red",
    "Green", "Blue", "Yellow",    "LightGreen", "LightBlue",   "LightBlue2"};
const char* const kSizeNames[kFrontEndSizeCount] = {
    "Tiny", "Small", "Medium", "Generic", "Large", "Digital", "LargerText", "Double", "Triple"};
// Row by row, three to a row, which is what Column and Row rely on.
const char* const kAnchorNames[9] = {"TOPLEFT", "TOP",        "TOPRIGHT", "LEFT",       "CENTER",
                                     "RIGHT",   "BOTTOMLEFT", "BOTTOM",   "BOTTOMRIGHT"};
const char* const kMenuTypes[5] = {"StartMenu", "SelectMenu", "BackgroundMenu", "GameTitleMenu",
                                   "OtherMenu"};
// The order gives the justification numbers that SetFrontEndTextStyle takes.
const char* const kJustifyNames[4] = {"Left", "Right", "Center", "Full"};
const char* const kSeparatorNames[2] = {"Colon", "ZelkoCrest"};
constexpr int kAnchorLeft = 3;

// Case matters here; null or an unknown name gives -1.
int Exact(const char* const* names, int count, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < count; ++i)
    if (std::strcmp(names[i], name) == 0) return i;
  return -1;
}

float HFactor() { return CPreferences::s_scale2D[kScale2DX]; }
float VFactor() { return CPreferences::s_scale2D[kScale2DY]; }
// Column 0 left, 1 centre, 2 right; row likewise.
int Column(int anchor) { return anchor % 3; }
// BOTTOM is 7, so its column is 7 % 3 = 1 and its row 7 / 3 = 2.
int Row(int anchor) { return anchor / 3; }

}  // namespace

// Unlike the other lookups this ignores case and falls back to LEFT, so the result is within 0 to
// 8 and can index the base tables.
int FrontEndAnchorIndex(const char* name) {
  if (name)
    for (int i = 0; i < 9; ++i)
      if (strcasecmp(kAnchorNames[i], name) == 0) return i;
  return kAnchorLeft;
}
int FrontEndMenuTypeIndex(const char* name) { return Exact(kMenuTypes, 5, name); }
int FrontEndColourIndex(const char* name) {
  return Exact(kColourNames, kFrontEndColourCount, name);
}
int FrontEndSizeIndex(const char* name) { return Exact(kSizeNames, kFrontEndSizeCount, name); }
int FrontEndJustifyIndex(const char* name) { return Exact(kJustifyNames, 4, name); }
int FrontEndSeparatorIndex(const char* name) { return Exact(kSeparatorNames, 2, name); }

void FrontEnd::Load(Archive& archive) {
  char text[64];
  for (int i = 0; i < kFrontEndColourCount; ++i) {
    // A missing or malformed colour keeps the value it had.
    if (!archive.ReadString(text, sizeof text, kColourNames[i])) continue;
    int c[4];
    if (std::sscanf(text, "(%d, %d, %d, %d)", &c[0], &c[1], &c[2], &c[3]) == 4)
      colours[i] = CColourRGBA{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
  }
  for (int i = 0; i < kFrontEndSizeCount; ++i) archive.ReadFloat(&sizes[i], kSizeNames[i]);
  int32_t delay = 0;
  // Stored in 16 bits, so a delay must lie within 0 to 65535 ms.
  if (archive.ReadInt(&delay, "TimeInputDelayedFirst")) inputDelayFirstMs = uint16_t(delay);
  if (archive.ReadInt(&delay, "TimeInputDelayed")) inputDelayMs = uint16_t(delay);
  ClearMenuInputRepeat();
}

bool FEPosInfo::Parse(const char* text) {
  char name[32];
  float px, py;
  // Read into locals first, so a failed parse leaves the record untouched. The width of 31 leaves
  // room for the terminator.
  if (!text || std::sscanf(text, "%31s %f %f", name, &px, &py) != 3) return false;
  anchor = FrontEndAnchorIndex(name);
  x = px;
  y = py;
  return true;
}

float FEPosInfo::ResolvedX() const {
  static const float kBase[3] = {0.0f, 320.0f, 640.0f};
  // The offset is scaled but the anchor is not: RIGHT with x = -40 at a factor of 0.75 gives 640 -
  // 30 = 610.
  return kBase[Column(anchor)] + x * HFactor();
}

float FEPosInfo::ResolvedY() const {
  static const float kBase[3] = {0.0f, 240.0f, 480.0f};
  // The vertical offset is used as it stands, so BOTTOM with y = -20 is 460.
  return kBase[Row(anchor)] + y;
}

bool FEAnchoredRect::Parse(const char* text) {
  char name[32], mode[32];
  float v[4];
  if (!text ||
      std::sscanf(text, "%31s %f %f %f %f %31s", name, &v[0], &v[1], &v[2], &v[3], mode) != 6)
    return false;
  anchor = FrontEndAnchorIndex(name);
  x = v[0], y = v[1], width = v[2], height = v[3];
  // WIDTH gives 0, NONE gives 2 and any other word 1.
  scaleMode = std::strcmp(mode, "WIDTH") == 0 ? 0 : std::strcmp(mode, "NONE") == 0 ? 2 : 1;
  return true;
}

// Here the size is scaled and the offset is not, the reverse of FEPosInfo's x. A width of 100 at
// 0.75 is 75, so with x = 0 a centred rectangle starts at 282.5 and a right-hand one at 565.
void FEAnchoredRect::Resolve(float* left, float* top, float* w, float* h) const {
  const float sw = width * HFactor();
  const float sh = height * VFactor();
  const int col = Column(anchor), row = Row(anchor);
  *left = col == 0 ? x : col == 1 ? x + (640.0f - sw) / 2.0f : x + 640.0f - sw;
  *top = row == 0 ? y : row == 1 ? y + (480.0f - sh) / 2.0f : y + 480.0f - sh;
  *w = sw;
  *h = sh;
}

bool FETextStyle::Parse(const char* text) {
  char j[32], s[32], c[32];
  float v[3];
  if (!text || std::sscanf(text, "%31s %31s %f %f %f %31s", j, s, &v[0], &v[1], &v[2], c) != 6)
    return false;
  // An unknown name is stored as -1 and the parse still succeeds. Drawing then takes such a
  // justification as left and such a colour as the default.
  justification = FrontEndJustifyIndex(j);
  size = FrontEndSizeIndex(s);
  x = v[0], y = v[1], third = v[2];
  colour = FrontEndColourIndex(c);
  return true;
}

// t must stay within 0 to 1, since the result is cut to 8 bits without clamping. Halfway from 0 to
// 255 gives 127.
void LerpColour(CColourRGBA* out, const CColourRGBA& a, const CColourRGBA& b, float t) {
  const auto lerp = [t](uint8_t p, uint8_t q) {
    return uint8_t(float(p) + (float(q) - float(p)) * t);
  };
  *out = CColourRGBA{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

namespace {
// False means either a missing key or text that did not parse; in both cases out is unchanged.
template <typename Record>
bool ReadRecord(Archive& archive, const char* key, Record* out) {
  char text[129] = {};
  return archive.ReadString(text, sizeof text, key) && out->Parse(text);
}
}  // namespace

bool ReadLayoutRecord(Archive& archive, const char* key, FEPosInfo* out) {
  return ReadRecord(archive, key, out);
}
bool ReadLayoutRecord(Archive& archive, const char* key, FEAnchoredRect* out) {
  return ReadRecord(archive, key, out);
}
bool ReadLayoutRecord(Archive& archive, const char* key, FETextStyle* out) {
  return ReadRecord(archive, key, out);
}
