/*
 * Measures the time between frames and shows the rate as up to three digits on a screen element.
 * The update, meant to run once a frame, stores times in a ring, derives the rate from them and
 * gathers minimum, maximum and histogram figures. The draw reads only the resulting rate and
 * touches the element when it has changed.
 */
#include "engine/app/ni_frame_rate.h"

#include <cfloat>

#include "engine/core/ni_screen_elements_data.h"
#include "engine/core/ni_system.h"

NiFrameRate::NiFrameRate(NiScreenElements* element, NiTexture* texture, float glyphWidth,
                         float glyphHeight, uint32_t histogramSize, NiRenderTargetGroup* target)
    : m_spElement(element),
      m_bActive(element != nullptr),
      m_fMinDelta(FLT_MAX),
      m_fMaxDelta(0.0f),
      m_kHistogram(histogramSize, 0u),
      m_fGlyphWidth(glyphWidth),
      m_fGlyphHeight(glyphHeight),
      m_pkTarget(target),
      m_spTexture(texture) {}

NiFrameRate::~NiFrameRate() {
  if (m_bActive) m_spElement = nullptr;
  m_spTexture = nullptr;
}

void NiFrameRate::UpdateFrameRateCounter() {
  const float t = NiGetElapsedSeconds();
  // The first call only sets the reference times, since there is no earlier frame to measure from.
  if (m_bFirstUpdate) {
    m_fStartTime = m_fLastTime = t;
    m_bFirstUpdate = false;
    return;
  }
  ++m_iSamples;
  m_afRing[m_uiRingIndex] = t;
  m_uiRingIndex = (m_uiRingIndex + 1) % kRingSize;
  if (m_iSamples >= int32_t(kRingSize)) {
    // After the step the index names the oldest time in the ring. Nineteen intervals spanning 0.38
    // seconds give 50.
    const float span = t - m_afRing[m_uiRingIndex];
    m_iFrameRate = span > 0.0f ? int32_t(19.0f / span + 0.5f) : 0;
  }
  const float delta = t - m_fLastTime;
  m_fTotalTime += delta;
  m_fSumOfSquares += delta * delta;
  m_fLastTime = t;
  if (delta < m_fMinDelta) m_fMinDelta = delta;
  if (delta > m_fMaxDelta) m_fMaxDelta = delta;
  if (!m_kHistogram.empty() && delta > 0.0f) {
    const float rate = 1.0f / delta;
    const uint32_t last = uint32_t(m_kHistogram.size() - 1);
    // Clamped before the conversion, so the last bucket takes all higher rates. A delta of 0.016
    // gives 62.5 and falls in bucket 62.
    const uint32_t bucket = rate >= float(last) ? last : uint32_t(rate);
    ++m_kHistogram[bucket];
  }
}

void NiFrameRate::DrawFrameRateCounter() {
  if (!m_bActive || m_iFrameRate == m_iLastDrawn) return;
  m_iLastDrawn = m_iFrameRate;
  // Only three digits fit, so 1234 shows as 234.
  const int32_t rate = m_iFrameRate < 0 ? 0 : m_iFrameRate % 1000;
  const uint32_t digits[3] = {uint32_t(rate / 100), uint32_t(rate / 10 % 10), uint32_t(rate % 10)};
  bool leading = true;
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t g = digits[i];
    // Zeros are blanked until the first other digit: 7 shows alone, 105 keeps its middle zero, and
    // 0 shows nothing.
    if (leading && g == 0)
      g = kBlankGlyph;
    else
      leading = false;
    m_auiShown[i] = g;
    m_spElement->SetTextures(m_aiDigitQuads[i], 0, 0.0f, float(g) * m_fGlyphStep, 1.0f,
                             float(g + 1) * m_fGlyphStep);
  }
  float w = 640.0f, h = 480.0f;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  NiRenderTargetGroup* target = m_pkTarget ? m_pkTarget
                                : renderer ? renderer->GetDefaultRenderTargetGroup()
                                           : nullptr;
  if (target && target->GetWidth(0) && target->GetHeight(0)) {
    w = float(target->GetWidth(0));
    h = float(target->GetHeight(0));
  }
  // Glyph sizes become fractions of the target: 64 pixels on a width of 640 give 0.1.
  m_spElement->SetTranslate({m_fGlyphWidth / w, m_fGlyphHeight / h, 0.0f});
  m_spElement->Update(0.0f);
}
