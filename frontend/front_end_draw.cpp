/*
 * Draws the text, boxes, textures and backgrounds that menu screens are built from. Text calls set
 * the style from a colour, justification and size, look a key up if one was given, and end in
 * PrintInCurrentStyle, which expands, prints and draws at once. Plain boxes go through Quad and
 * textured ones through TexturedQuad. The text style and render states are shared and persist
 * between calls, so a screen calls SetFrontEndRenderStates first and a helper that needs another
 * state sets it itself. The save-slot summary combines all of these.
 */
#include "frontend/front_end_draw.h"

#include <cmath>
#include <cstdio>

#include "app/core/preferences.h"
#include "frontend/front_end.h"
#include "frontend/front_end_screen.h"
#include "frontend/front_end_textures.h"
#include "frontend/text_database.h"
#include "render/objects/render_states.h"
#include "render/render_services.h"
#include "story/save/save_game_mgr.h"

namespace {
// Size in characters of the buffers that ExpandText fills; it is passed along with the buffer as
// the limit.
constexpr int kExpandSize = 512;
constexpr int kRsTextureFilter = 9;
constexpr int kRsTextureAddress = 2;  // both U and V; state 1 is the raster
constexpr int kRsShadeMode = 7;
constexpr int kAddressWrap = 1;
constexpr int kAddressClamp = 3;
constexpr int kJustifyRightValue = 1;
constexpr int kJustifyCentreValue = 2;
// Written by PrintInCurrentStyle alone, so measuring a text does not disturb it.
TextBox g_lastBox;
// May be null, in which case the summary shows a blank area.
const char* (*g_areaName)(int32_t code) = nullptr;

// Read from the preferences on each call, so a new scale applies from the next draw.
float ScaleX() { return CPreferences::s_scale2D[kScale2DX]; }
float ScaleY() { return CPreferences::s_scale2D[kScale2DY]; }

// Prints an already styled text: expanded, printed, remembered, drawn.
void PrintInCurrentStyle(float x, float y, const char16_t* text) {
  char16_t expanded[kExpandSize];
  CTextFont::ExpandText(expanded, kExpandSize, text);
  CTextFont::PrintString(x, y, expanded, true);
  // Fetched straight after the print, while the last box is still this text's. Drawing the queue
  // here, not later, keeps the text in order with the quads drawn before and after it.
  g_lastBox = CTextFont::GetLastTextBox();
  CTextFont::DrawQueuedText();
}

void TexturedQuad(const NiTexture* texture, float left, float top, float right, float bottom,
                  float u0, float v0, float u1, float v1, const CColourRGBA& colour) {
  DrawGlyphQuad(texture, left, top, right, bottom, u0, v0, u1, v1, colour, 0.0f, 0);
}

// An index outside the table, such as the -1 that FrontEndColourIndex gives for an unknown name,
// yields a default CColourRGBA instead of reading past the array.
CColourRGBA FeColour(int n) {
  return n >= 0 && n < kFrontEndColourCount ? g_FrontEndRecord.colours[n] : CColourRGBA{};
}

void Quad(float left, float top, float right, float bottom, const CColourRGBA& c) {
  // A null texture gives a plain coloured quad. Note that DrawScreenQuad takes top and bottom
  // before left and right, unlike this function.
  SetImmediateTexture(nullptr);
  SetImmediateColour(c.r, c.g, c.b, c.a);
  DrawScreenQuad(top, bottom, left, right, 0.0f, 0.0f);
}
}  // namespace

void SetFrontEndRenderStates() {
  CTextFont::SetDefaultStyle();
  // With depth test and depth writes off, whatever is drawn later covers what was drawn earlier,
  // so call order is the layering.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsTextureFilter, 2);
  // The same value as kAddressClamp, the state DrawDottedLeader returns to.
  RwSetRenderState(kRsTextureAddress, 3);
  RwSetRenderState(kRsShadeMode, 2);
}

void SetFrontEndTextStyle(int colour, int justification, int size, bool shadow) {
  SetTextColour(FeColour(colour));
  CTextFont::SetJustify(justification >= 1 && justification <= 3 ? justification : 0);
  // Font 0 is chosen only once its texture is there; until then the current font stays.
  if (CTextFont::Slot(0).texture) CTextFont::SetFont(0);
  CTextFont::SetSize(size);
  CTextFont::SetShadow(shadow ? 1 : 0, FeColour(kFeBlack));
}

// The style stays set afterwards, and the height is read last because it depends on the size just
// applied.
float ApplyFETextStyle(const FETextStyle& style) {
  SetFrontEndTextStyle(style.colour, style.justification, style.size, false);
  return CTextFont::GetCharHeight();
}

void PrintFrontEndText(float x, float y, const char16_t* text, int colour, int justification,
                       int size, bool shadow) {
  SetFrontEndTextStyle(colour, justification, size, shadow);
  PrintInCurrentStyle(x, y, text);
}

// Sets the same style and expands the same way as PrintFrontEndText, so the box matches what a
// print would cover. Nothing is drawn, but the current text style is changed.
TextBox MeasureFrontEndText(float x, float y, const char16_t* text, int colour, int justification,
                            int size, bool shadow) {
  SetFrontEndTextStyle(colour, justification, size, shadow);
  char16_t expanded[kExpandSize];
  CTextFont::ExpandText(expanded, kExpandSize, text);
  return CTextFont::GetStringExtent(x, y, expanded);
}

void PrintFrontEndKey(float x, float y, const char* key, int colour, int justification, int size,
                      bool shadow) {
  PrintFrontEndText(x, y, CTextDatabase::Lookup(key), colour, justification, size, shadow);
}

TextBox MeasureFrontEndKey(float x, float y, const char* key, int colour, int justification,
                           int size, bool shadow) {
  return MeasureFrontEndText(x, y, CTextDatabase::Lookup(key), colour, justification, size, shadow);
}

void PrintFrontEndTextAt(float x, float y, const char16_t* text, const FETextStyle& style) {
  PrintFrontEndText(style.x + x, style.y + y, text, style.colour, style.justification, style.size,
                    style.Shadow());
}

void PrintFrontEndKeyAt(float x, float y, const char* key, const FETextStyle& style) {
  PrintFrontEndTextAt(x, y, CTextDatabase::Lookup(key), style);
}

TextBox GetLastFrontEndTextBox() { return g_lastBox; }

void DrawBorderedBox(float x0, float y0, float x1, float y1, float border, const CColourRGBA& fill,
                     const CColourRGBA& borderColour) {
  Quad(x0, y0, x1, y1, fill);
  // A zero or negative border leaves just the fill.
  if (border <= 0.0f) return;
  // The border lies outside the fill. For a box from 100 to 200 across and a border of 2, the top
  // and bottom strips run from 98 to 202 and own the corners. The side strips stop at y0 and y1,
  // so a translucent border is not blended twice there.
  Quad(x0 - border, y0 - border, x1 + border, y0, borderColour);
  Quad(x0 - border, y1, x1 + border, y1 + border, borderColour);
  Quad(x0 - border, y0, x0, y1, borderColour);
  Quad(x1, y0, x1 + border, y1, borderColour);
}

void DrawCentredBar(float centreX, float width, float y, const CColourRGBA& colour, float height) {
  Quad(centreX - width / 2.0f, y, centreX + width / 2.0f, y + height, colour);
}

void PrintFrontEndTextAtPos(const FEPosInfo& position, const char16_t* text,
                            const FETextStyle& style) {
  // Truncation is towards zero and happens before the style's offsets are added, so 12.7 becomes
  // 12 and -3.7 becomes -3, while a fractional style offset is kept.
  PrintFrontEndTextAt(std::trunc(position.ResolvedX()), std::trunc(position.ResolvedY()), text,
                      style);
}

void PrintFrontEndKeyAtPos(const FEPosInfo& position, const char* key, const FETextStyle& style) {
  PrintFrontEndTextAtPos(position, CTextDatabase::Lookup(key), style);
}

void PrintWrappedTextAtPos(const FEPosInfo& position, const char16_t* text,
                           const FETextStyle& style) {
  // Set before printing because the line breaks depend on it. It is not put back here, so later
  // centred text that needs another width must set its own.
  CTextFont::State().centreWidth = 400.0f;
  PrintFrontEndTextAtPos(position, text, style);
  CTextFont::SetFlag(kTextBackground, false);
}

void PrintWrappedKeyAtPos(const FEPosInfo& position, const char* key, const FETextStyle& style) {
  PrintWrappedTextAtPos(position, CTextDatabase::Lookup(key), style);
}

void PrintHighlightedRow(float x, float y, const char16_t* text, const FETextStyle& style) {
  // A copy, so the caller's style keeps its colour and flags for the unselected rows.
  FETextStyle highlighted = style;
  highlighted.colour = kFeYellow;
  highlighted.flags[0] = 1;
  const float lineHeight = ApplyFETextStyle(highlighted);
  // The bar is mirrored about the screen's centre: an x of 40 gives a bar from 34 to 606. It is
  // placed from x and y alone, whereas the text also adds the style's offsets.
  const float left = x - 6.0f;
  Quad(left, y, 640.0f - left, y + lineHeight, CColourRGBA{64, 64, 64, 32});
  Quad(left, y + lineHeight, 640.0f - left, y + lineHeight + 2.0f, FeColour(kFeLightBlue2));
  PrintFrontEndTextAt(x, y, text, highlighted);
}

void DrawScreenTitle(const char* key) {
  // The distance from the middle is what scales: a vertical scale of 1 puts the title at 50, and
  // 0.5 puts it at 145.
  PrintFrontEndKey(320.0f, 240.0f - 190.0f * ScaleY(), key, kFeYellow, kJustifyCentreValue, 4,
                   true);
}

void DrawHelpLine(const char* key) {
  if (!key) return;
  SetFrontEndTextStyle(kFeLightBlue2, kJustifyCentreValue, 1, false);
  CTextFont::State().wrapLeftX = 640.0f;
  CTextFont::SetFlag(kTextItalic, true);
  // Needs the size set above, as the line is raised by its own height. At scale 1 a height of 20
  // gives 450 - 5 - 20 = 425.
  const float y = 450.0f - 5.0f * ScaleY() - CTextFont::GetCharHeight();
  PrintInCurrentStyle(320.0f, y, CTextDatabase::Lookup(key));
}

void DrawCentredMessage(const char* key) {
  // The default style goes on first and the message's own settings on top of it.
  CTextFont::SetDefaultStyle();
  SetFrontEndTextStyle(kFeWhite, kJustifyCentreValue, 1, true);
  CTextFont::State().centreWidth = 400.0f;
  CTextFont::SetFlag(kTextItalic, true);
  PrintInCurrentStyle(320.0f, 320.0f, CTextDatabase::Lookup(key));
}

void DrawDottedLeader(float x0, float x1, float y) {
  const float step = 10.0f * ScaleX();
  // A zero step would be divided by below.
  if (step <= 0.0f) return;
  // Both ends snap inwards to multiples of the step, so dots on different rows line up. At scale
  // 1, x0 = 103 and x1 = 257 give 110 to 250, and the texture repeats 140 / 10 = 14 times.
  const float left = std::ceil(x0 / step) * step;
  const float right = std::floor(x1 / step) * step;
  // The gap holds no whole step, or the two texts overlap.
  if (right <= left) return;
  // The horizontal coordinate runs past 1, which repeats the texture only in wrap mode. Clamp is
  // put back afterwards for the quads that follow.
  RwSetRenderState(kRsTextureAddress, kAddressWrap);
  TexturedQuad(GetFrontEndTexture(kFrontEndPeriodTexture), left, y + 11.0f, right, y + 15.0f, 0.0f,
               0.0f, (right - left) / step, 1.0f, FeColour(kFeWhite));
  RwSetRenderState(kRsTextureAddress, kAddressClamp);
}

// uv0 belongs to the top left corner and uv1 to the bottom right, so a part of a larger texture
// can be drawn.
void DrawAnchoredTexture(const FEAnchoredRect& rect, const NiTexture* texture,
                         const CColourRGBA& colour, const float uv0[2], const float uv1[2]) {
  float left, top, width, height;
  rect.Resolve(&left, &top, &width, &height);
  TexturedQuad(texture, left, top, left + width, top + height, uv0[0], uv0[1], uv1[0], uv1[1],
               colour);
}

void DrawFrontEndBackground() {
  SetFrontEndRenderStates();
  if (CurrentFrontEnd().startMenuActive) RwSetRenderState(kRsCullMode, 1);
  if (FrontEndScreen* background = GetFrontEndScreen(kBackgroundScreen)) background->Render();
  // Only the width is scaled, about the centre at 320; the rows are a fixed 240 high. A wide
  // display with a horizontal scale of 0.75 gives 639.75, so left is 0.125.
  const float width = (CPreferences::s_record.wideDisplay ? 853.0f : 640.0f) * ScaleX();
  const float left = 320.0f - width / 2.0f;
  const float half = width / 2.0f;
  const CColourRGBA white{255, 255, 255, 255};
  // Top left, top right, bottom left, bottom right.
  const float lefts[4] = {left, left + half, left, left + half};
  const float tops[4] = {0.0f, 0.0f, 240.0f, 240.0f};
  // The four textures must keep consecutive indices in this quadrant order.
  for (int i = 0; i < 4; ++i)
    TexturedQuad(GetFrontEndTexture(kFrontEndFirstBackground + i), lefts[i], tops[i],
                 lefts[i] + half, tops[i] + 240.0f, 0.0f, 0.0f, 1.0f, 1.0f, white);
}

void SetSaveSlotAreaNames(const char* (*areaName)(int32_t code)) { g_areaName = areaName; }

void ResetFrontEndDrawState() {
  g_lastBox = TextBox{};
  g_areaName = nullptr;
}

namespace {
// Expands a key's text with the parameters pushed before it.
void ExpandKey(char16_t* out, const char* key) {
  CTextFont::ExpandText(out, kExpandSize, CTextDatabase::Lookup(key));
}

TextBox SummaryText(float x, float y, const char16_t* expanded, int justification,
                    const SaveSlotSummaryStyle& style) {
  SetFrontEndTextStyle(style.colour, justification, 1, style.shadow);
  // Comes after the style call so that the summary's own scale has the last word over size 1.
  CTextFont::SetScaleXY(style.scaleX, style.scaleY);
  PrintInCurrentStyle(x, y, expanded);
  return g_lastBox;
}
}  // namespace

// Parameters are pushed just before the ExpandKey call that uses them, in the order the text
// expects, so a push must not be moved past an expansion. The text buffer can be reused because
// SummaryText draws at once. Time and date need buffers of their own, as they are passed on as
// parameters to the last text.
void DrawSaveSlotSummary(const SaveSlotEntry& entry, int slot, float leftX, float rightX, float y,
                         const SaveSlotSummaryStyle& style) {
  char16_t time[kExpandSize], date[kExpandSize], text[kExpandSize];
  CTextFont::PushNumberParam(float(entry.hour));
  CTextFont::PushNumberParam(float(entry.minute));
  ExpandKey(time, "TIME24");
  CTextFont::PushNumberParam(float(entry.year));
  CTextFont::PushNumberParam(float(entry.month));
  CTextFont::PushNumberParam(float(entry.day));
  ExpandKey(date, "YYYYMMDD");

  char chapterKey[16];
  // Chapters are stored from 0, so chapter 0 looks up CHAPTER1.
  std::snprintf(chapterKey, sizeof chapterKey, "CHAPTER%u", entry.chapter + 1);
  // Slots 0 to 5 show as 1 to 6. From slot 6 on no number is pushed, and the text chosen below
  // must match that.
  if (slot < 6) CTextFont::PushNumberParam(float(slot + 1));
  CTextFont::PushStringParam(CTextDatabase::Lookup(chapterKey));
  ExpandKey(text, slot < 6 ? "FESL_TL" : "FESL_TL5");
  const TextBox topLeft = SummaryText(leftX, y, text, 0, style);

  // Hours are split into days and hours: 50 becomes 2 and 2.
  CTextFont::PushNumberParam(float(entry.playHours / 24));
  CTextFont::PushNumberParam(float(entry.playHours % 24));
  CTextFont::PushNumberParam(float(entry.playMinutes));
  CTextFont::PushNumberParam(float(entry.playSeconds));
  ExpandKey(text, "FESL_TR");
  const TextBox topRight = SummaryText(rightX, y, text, kJustifyRightValue, style);
  DrawDottedLeader(topLeft.right, topRight.left, y);

  const float lowerY =
      y + (CPreferences::s_record.textLanguage == kLanguageJapanese ? 17.5f : 15.0f);
  const char* area = g_areaName ? g_areaName(static_cast<int32_t>(entry.areaCode)) : nullptr;
  // Something is pushed even when the area has no name, so that FESL_BL still finds its parameter.
  CTextFont::PushStringParam(area ? CTextDatabase::Lookup(area) : BlankText());
  ExpandKey(text, "FESL_BL");
  const TextBox bottomLeft = SummaryText(leftX, lowerY, text, 0, style);
  CTextFont::PushStringParam(date);
  CTextFont::PushStringParam(time);
  ExpandKey(text, "FESL_BR");
  const TextBox bottomRight = SummaryText(rightX, lowerY, text, kJustifyRightValue, style);
  DrawDottedLeader(bottomLeft.right, bottomRight.left, lowerY);
}
