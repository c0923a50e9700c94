#pragma once
// An optional on-screen frame-rate counter: three digit quads over a strip
// of eleven glyph cells (0-9 and a blank), with the frame statistics the
// counter gathers (shortest and longest frame, a histogram of rates). The
// engine itself makes none; an application installs one.
#include <cstdint>
#include <vector>

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_screen_elements.h"

class NiFrameRate {
 public:
  // The element holds three quads; they become the hundreds, tens and units.
  NiFrameRate(NiScreenElements* element, NiTexture* texture, float glyphWidth, float glyphHeight,
              uint32_t histogramSize, NiRenderTargetGroup* target = nullptr);
  ~NiFrameRate();
  NiFrameRate(const NiFrameRate&) = delete;
  NiFrameRate& operator=(const NiFrameRate&) = delete;

  void UpdateFrameRateCounter();
  void DrawFrameRateCounter();

  NiScreenElements* GetElement() const { return m_spElement; }
  bool GetActive() const { return m_bActive; }
  int32_t GetFrameRate() const { return m_iFrameRate; }
  int32_t GetLastDrawnValue() const { return m_iLastDrawn; }
  int32_t GetSampleCount() const { return m_iSamples; }
  float GetMinimumDelta() const { return m_fMinDelta; }
  float GetMaximumDelta() const { return m_fMaxDelta; }
  float GetTotalTime() const { return m_fTotalTime; }
  float GetSumOfSquares() const { return m_fSumOfSquares; }
  const std::vector<uint32_t>& GetHistogram() const { return m_kHistogram; }
  // The glyph each digit quad shows (10 = blank).
  uint32_t GetShownGlyph(uint32_t digit) const { return m_auiShown[digit]; }

  static constexpr uint32_t kRingSize = 20;
  static constexpr uint32_t kBlankGlyph = 10;

 private:
  NiPointer<NiScreenElements> m_spElement;
  int32_t m_aiDigitQuads[3] = {0, 1, 2};
  bool m_bActive;
  int32_t m_iFrameRate = 0;
  int32_t m_iLastDrawn = -1;
  int32_t m_iSamples = 0;
  float m_fTotalTime = 0.0f;
  float m_fSumOfSquares = 0.0f;
  bool m_bFirstUpdate = true;
  float m_fStartTime = 0.0f, m_fLastTime = 0.0f;
  float m_afRing[kRingSize] = {};
  uint32_t m_uiRingIndex = 0;
  float m_fMinDelta, m_fMaxDelta;
  std::vector<uint32_t> m_kHistogram;
  float m_fGlyphWidth, m_fGlyphHeight;
  float m_fGlyphStep = 1.0f / 11.0f;
  NiRenderTargetGroup* m_pkTarget;
  NiPointer<NiTexture> m_spTexture;
  uint32_t m_auiShown[3] = {kBlankGlyph, kBlankGlyph, kBlankGlyph};
};
