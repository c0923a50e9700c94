#pragma once
// The drawing every menu screen shares, in virtual-screen units; front-end
// colour n is colour n of the `FrontEnd` record.
#include "frontend/font.h"
#include "frontend/front_end_layout.h"

struct SaveSlotEntry;

void SetFrontEndRenderStates();
// Justification 1 right, 2 centre, 3 full, any other left.
void SetFrontEndTextStyle(int colour, int justification, int size, bool shadow);
// The style's colour, justification and size without shadow; the line height.
float ApplyFETextStyle(const FETextStyle& style);
void PrintFrontEndText(float x, float y, const char16_t* text, int colour, int justification,
                       int size, bool shadow);
TextBox MeasureFrontEndText(float x, float y, const char16_t* text, int colour, int justification,
                            int size, bool shadow);
void PrintFrontEndKey(float x, float y, const char* key, int colour, int justification, int size,
                      bool shadow);
TextBox MeasureFrontEndKey(float x, float y, const char* key, int colour, int justification,
                           int size, bool shadow);
// At (style x + x, style y + y) in the style's colour, justification, size
// and shadow.
void PrintFrontEndTextAt(float x, float y, const char16_t* text, const FETextStyle& style);
void PrintFrontEndKeyAt(float x, float y, const char* key, const FETextStyle& style);
// The box of the last printed front-end text.
TextBox GetLastFrontEndTextBox();
void DrawBorderedBox(float x0, float y0, float x1, float y1, float border, const CColourRGBA& fill,
                     const CColourRGBA& borderColour);
void DrawCentredBar(float centreX, float width, float y, const CColourRGBA& colour, float height);
// At the resolved position, truncated to whole units, plus the style's
// offsets.
void PrintFrontEndTextAtPos(const FEPosInfo& position, const char16_t* text,
                            const FETextStyle& style);
void PrintFrontEndKeyAtPos(const FEPosInfo& position, const char* key, const FETextStyle& style);
// Centred lines wrap at 400 units.
void PrintWrappedTextAtPos(const FEPosInfo& position, const char16_t* text,
                           const FETextStyle& style);
void PrintWrappedKeyAtPos(const FEPosInfo& position, const char* key, const FETextStyle& style);
// The selected row: yellow with shadow over a dim bar and a rule beneath.
void PrintHighlightedRow(float x, float y, const char16_t* text, const FETextStyle& style);
void DrawScreenTitle(const char* key);
// The help line above the bottom edge; a null key draws nothing.
void DrawHelpLine(const char* key);
void DrawCentredMessage(const char* key);
// The "Period" texture tiled between x0 and x1, snapped to steps of ten
// units across.
void DrawDottedLeader(float x0, float x1, float y);
void DrawAnchoredTexture(const FEAnchoredRect& rect, const NiTexture* texture,
                         const CColourRGBA& colour, const float uv0[2], const float uv1[2]);
// The background screen, then the four backgrounds as quadrants.
void DrawFrontEndBackground();

struct SaveSlotSummaryStyle {
  int colour = kFeWhite;
  bool shadow = false;
  float scaleX = 0.39f;
  float scaleY = 0.5f;
};
// A used slot's four corner texts between leftX and rightX, the lower pair
// 15 units down (17.5 in Japanese), dotted leaders between each pair.
void DrawSaveSlotSummary(const SaveSlotEntry& entry, int slot, float leftX, float rightX, float y,
                         const SaveSlotSummaryStyle& style);
// The area names the summary's location comes from (the shell's table).
void SetSaveSlotAreaNames(const char* (*areaName)(int32_t code));
void ResetFrontEndDrawState();
