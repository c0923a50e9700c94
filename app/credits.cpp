/*
 * Builds a fixed-size list of credit lines and draws it. A line takes two steps:
 * SetNextCreditStyle writes to the slot at count, then AddCreditLine fills in the rest of that
 * slot and moves count on. Drawing leaves the list as it is, so it must be reset before a new set
 * is described. The text queries share the database lookup but do not touch the list.
 */
#include "app/credits.h"

#include <limits>

#include "app/core/preferences.h"
#include "camera/camera_manager.h"
#include "frontend/front_end.h"
#include "platform/log.h"
#include "render/render_services.h"

CreditLineList g_CreditLines;

namespace {
// The database answers every missing key with the same placeholder; a key
// no table holds shows what it is.
constexpr char kNoSuchKey[] = "\x01\x02credits-missing";

bool IsPlaceholder(const char16_t* text) {
  // Compares addresses, not characters, so it relies on the database returning the same pointer
  // for each missing key.
  return !text || text == CTextDatabase::Lookup(kNoSuchKey);
}
}  // namespace

// Only the count goes back to 0; the slots keep their old styles, which a line added without a new
// style takes over.
void ResetCreditLines() { g_CreditLines.count = 0; }

bool SetNextCreditStyle(uint32_t packedColour, float scale, int32_t justification) {
  if (g_CreditLines.count < 0 || g_CreditLines.count >= kMaxCreditLines) {
    plat::Log("CreditSetup: the credit list is full (%d lines); style ignored",
              g_CreditLines.count);
    return false;
  }
  // The slot is not yet counted, so a second call before AddCreditLine replaces the first style. A
  // colour of 0x80FF4020 splits into 0x20, 0x40, 0xFF and 0x80.
  CreditLine& next = g_CreditLines.lines[g_CreditLines.count];
  next.colour = CColourRGBA{
      static_cast<uint8_t>(packedColour), static_cast<uint8_t>(packedColour >> 8),
      static_cast<uint8_t>(packedColour >> 16), static_cast<uint8_t>(packedColour >> 24)};
  next.scale = scale;
  next.justification = justification;
  return true;
}

bool AddCreditLine(float x, float y, const char* key) {
  if (g_CreditLines.count < 0 || g_CreditLines.count >= kMaxCreditLines) return false;
  CreditLine& line = g_CreditLines.lines[g_CreditLines.count];
  // A null key still uses up a slot, and drawing skips its text.
  line.text = key ? CTextDatabase::Lookup(key) : nullptr;
  line.x = x;
  line.y = y;
  ++g_CreditLines.count;
  return true;
}

bool CreditTextExists(const char* key) {
  if (!key) return false;
  return !IsPlaceholder(CTextDatabase::Lookup(key));
}

bool GetCreditInteger(const char* key, uint32_t* value) {
  if (!key) return false;
  const char16_t* text = CTextDatabase::Lookup(key);
  if (IsPlaceholder(text)) return false;
  // The database's texts end inside its data, so the number stops there.
  const uint32_t number = ParseTextNumber(text, std::numeric_limits<size_t>::max());
  // The output is written only on success; a text that is not a number succeeds with 0.
  if (value) *value = number;
  return true;
}

uint32_t ParseTextNumber(const char16_t* text, size_t length) {
  if (!text || length == 0) return 0;
  uint32_t value = 0;
  bool any = false;
  auto take = [&](unsigned c) {
    if (c < '0' || c > '9') return false;
    // Unsigned arithmetic wraps past 32 bits, so "4294967296" gives 0.
    value = value * 10u + (c - '0');
    any = true;
    return true;
  };
  if (text[0] == 0xFFFF) {
    // 8-bit characters packed two to a unit, low byte first, up to a zero.
    for (size_t i = 1; i < length; ++i) {
      // The units 0xFFFF, 0x3231, 0x0033 yield '1', '2', '3' and then the zero that ends the text,
      // so the result is 123.
      const unsigned lo = text[i] & 0xFF, hi = text[i] >> 8;
      if (lo == 0) break;
      if (!take(lo)) return 0;
      if (hi == 0) break;
      if (!take(hi)) return 0;
    }
  } else {
    for (size_t i = 0; i < length && text[i] != 0; ++i)
      if (!take(text[i])) return 0;
  }
  return any ? value : 0;
}

void SetTextShadowColour(const CColourRGBA& colour) { SetTextOutlineColour(colour); }

void RenderCreditLines() {
  // An empty list draws no backdrop either.
  if (g_CreditLines.count <= 0) return;
  const float sx = CPreferences::s_scale2D[kScale2DX];
  const float sy = CPreferences::s_scale2D[kScale2DY];
  float alpha = TheCamera.fadeAlpha;
  // The clamp keeps the conversion to 8 bits below in range.
  alpha = alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha);
  SetImmediateTexture(nullptr);
  SetImmediateColour(0, 0, 0, static_cast<uint8_t>(alpha));
  DrawScreenQuad(0.0f, 480.0f * sy, 0.0f, 853.0f * sx, 0.0f, 0.0f);
  CTextFont::SetDefaultStyle();
  const int count = g_CreditLines.count > kMaxCreditLines ? kMaxCreditLines : g_CreditLines.count;
  for (int i = 0; i < count; ++i) {
    const CreditLine& line = g_CreditLines.lines[i];
    SetTextColour(line.colour);
    CTextFont::SetScale(line.scale);  // times the screen factors
    CTextFont::SetJustify(line.justification);
    if (line.text) CTextFont::PrintString(line.x, line.y, line.text);
  }
  CTextFont::DrawQueuedText();
}

// Unlike ResetCreditLines, this also wipes the styles and texts left in the slots.
void ResetCreditState() { g_CreditLines = CreditLineList{}; }
