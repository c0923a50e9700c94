#pragma once
// The drawing every menu screen shares, in virtual-screen units; front-end
// colour n is colour n of the `FrontEnd` record.
#include "frontend/font.h"
#include "frontend/front_end_layout.h"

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
