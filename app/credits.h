#pragma once
// The credit lines that scripts describe each frame, drawn over a backdrop
// near the end of the frame, and two small text operations they share with
// the HUD.
#include <cstdint>
#include <string>

#include "render/colour_rgba.h"

constexpr int kMaxCreditLines = 60;

struct CreditLine {
  const char16_t* text = nullptr;  // the text database's text, not owned
  float x = 0.0f;
  float y = 0.0f;
  CColourRGBA colour;
  float scale = 0.0f;
  int32_t justification = 0;
};

struct CreditLineList {
  CreditLine lines[kMaxCreditLines];
  int32_t count = 0;
};
extern CreditLineList g_CreditLines;

// CreditReset, CreditLoadDB and CreditUnLoadDB all empty the list.
void ResetCreditLines();
// Style of the next line: colour packed red in bits 0-7 up to alpha in bits
// 24-31. Refused (false, logged) when the list is full.
bool SetNextCreditStyle(uint32_t packedColour, float scale, int32_t justification);
// Adds a line in the pending style; ignored (false) when the list is full.
bool AddCreditLine(float x, float y, const char* key);
// False for a null key or a key the database lacks.
bool CreditTextExists(const char* key);
// False for a null key or a missing text; else the text read as a number.
bool GetCreditInteger(const char* key, uint32_t* value);
// The text as a decimal number: 0 when empty or when any character is not a
// digit. A first unit of 0xFFFF marks 8-bit characters packed after it.
uint32_t ParseTextNumber(const char16_t* text, size_t length);
void SetTextShadowColour(const CColourRGBA& colour);

void RenderCreditLines();
void ResetCreditState();
