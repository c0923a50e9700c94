#include "frontend/front_end_draw.h"

#include "frontend/text_database.h"
#include "render/objects/render_states.h"
#include "render/render_services.h"

namespace {
constexpr int kExpandSize = 512;
constexpr int kRsTextureFilter = 9;
constexpr int kRsTextureAddress = 1;
constexpr int kRsShadeMode = 7;
TextBox g_lastBox;

CColourRGBA FeColour(int n) {
  return n >= 0 && n < kFrontEndColourCount ? g_FrontEndRecord.colours[n] : CColourRGBA{};
}

void Quad(float left, float top, float right, float bottom, const CColourRGBA& c) {
  SetImmediateTexture(nullptr);
  SetImmediateColour(c.r, c.g, c.b, c.a);
  DrawScreenQuad(top, bottom, left, right, 0.0f, 0.0f);
}
}  // namespace

void SetFrontEndRenderStates() {
  CTextFont::SetDefaultStyle();
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsTextureFilter, 2);
  RwSetRenderState(kRsTextureAddress, 3);
  RwSetRenderState(kRsShadeMode, 2);
}

void SetFrontEndTextStyle(int colour, int justification, int size, bool shadow) {
  SetTextColour(FeColour(colour));
  CTextFont::SetJustify(justification >= 1 && justification <= 3 ? justification : 0);
  if (CTextFont::Slot(0).texture) CTextFont::SetFont(0);
  CTextFont::SetSize(size);
  CTextFont::SetShadow(shadow ? 1 : 0, FeColour(kFeBlack));
}

float ApplyFETextStyle(const FETextStyle& style) {
  SetFrontEndTextStyle(style.colour, style.justification, style.size, false);
  return CTextFont::GetCharHeight();
}

void PrintFrontEndText(float x, float y, const char16_t* text, int colour, int justification,
                       int size, bool shadow) {
  SetFrontEndTextStyle(colour, justification, size, shadow);
  char16_t expanded[kExpandSize];
  CTextFont::ExpandText(expanded, kExpandSize, text);
  CTextFont::PrintString(x, y, expanded, true);
  g_lastBox = CTextFont::GetLastTextBox();
  CTextFont::DrawQueuedText();
}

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
  if (border <= 0.0f) return;
  Quad(x0 - border, y0 - border, x1 + border, y0, borderColour);
  Quad(x0 - border, y1, x1 + border, y1 + border, borderColour);
  Quad(x0 - border, y0, x0, y1, borderColour);
  Quad(x1, y0, x1 + border, y1, borderColour);
}

void DrawCentredBar(float centreX, float width, float y, const CColourRGBA& colour, float height) {
  Quad(centreX - width / 2.0f, y, centreX + width / 2.0f, y + height, colour);
}
