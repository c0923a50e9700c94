// The art lesson's screen: the canvas (picture strips, lines and frame), the
// prompt, the completion, the lives, the moving objects, the popups and the
// effects, and the instructions page over them while it is open.
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "engine/core/ni_texture.h"
#include "frontend/font.h"
#include "minigames/classes/class_art.h"
#include "minigames/framework/minigame_draw.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"

namespace {
constexpr float kPi = 3.14159265358979f;

struct InstructionsLayout {
  float headingY = 35.0f, bodyY = 65.0f, bodyWidth = 450.0f, iconSize = 32.0f;
  float headingScale = 1.5f, sectionScale = 1.2f, descriptionScale = 0.9f;
};
InstructionsLayout g_layout;
float g_iconPhase = 0.0f;

bool NarrowLanguage() {
  const int32_t l = CPreferences::s_record.textLanguage;
  return l == 6 || l == 7;
}

void CentredText(float x, float y, float scale, const char16_t* text, uint8_t fade,
                 float width = 0.0f) {
  if (!text || !text[0]) return;
  CTextFont::SetDefaultStyle();
  CTextFont::SetScale(scale);
  CTextFont::SetJustify(kJustifyCentre);
  CTextFont::SetShadow(2, {0, 0, 0, fade});
  if (width > 0.0f) CTextFont::State().centreWidth = width;
  MGPrintText(x, y, text, {255, 255, 255, fade});
}
}  // namespace

void ResetArtDisplayState() {
  g_layout = InstructionsLayout{};
  g_iconPhase = 0.0f;
}

void MGClassArt::Render() {
  if (!started) return;
  if (dialog.open) {
    dialog.Render();
    return;
  }
  deck->Render();
  const char16_t* prompt = nullptr;
  if (showPrompt)
    prompt = running.texts[firstPrompt ? 0 : 1];
  else if (state == kArtPlaying)
    prompt = running.texts[2];
  if (prompt && prompt[0]) {
    CTextFont::SetDefaultStyle();
    CTextFont::State().centreWidth = 400.0f;
    CTextFont::SetShadow(2, {0, 0, 0, fadeAlpha});
    CTextFont::SetJustify(kJustifyCentre);
    if (CTextFont::GetFixedStyle(3))
      CTextFont::PrintWithStyle(3, prompt, 0.0f);
    else
      MGPrintText(320.0f, 430.0f, prompt, {255, 255, 255, fadeAlpha});
  }
  const bool narrow = NarrowLanguage();
  CTextFont::SetDefaultStyle();
  CTextFont::SetSize(3);
  CTextFont::SetJustify(kJustifyRight);
  CTextFont::SetShadow(2, {0, 0, 0, fadeAlpha});
  CTextFont::PushNumberParam(float(Completion()));
  MGPrintKey(560.0f, narrow ? 421.0f : 412.0f, "PCT", {215, 215, 215, fadeAlpha});
  RwSetRenderState(kRsTextureFilterMode, 2);
  RwSetRenderState(kRsTextureMode, 3);
  if (state != kArtInstructions) {
    const float top = narrow ? 421.0f : 408.0f;
    for (int32_t i = 0; i < running.lives; ++i) {
      const float left = 430.0f + 8.0f * float(i);
      MGTextureBox(left, top, left + 27.0f, top + 27.0f, Texture(kArtLives),
                   {128, 128, 128, fadeAlpha});
    }
  }
  for (const auto& o : objects) o->Render();
  if (player && player->state != art::kFrozen) player->Render();
  for (const auto& p : popups) p->Render(-100.0f, -28.0f, fadeAlpha);
  effects.Render(fadeAlpha);
  if (state == kArtInstructions) RenderInstructions();
}

void MGClassArt::RenderInstructions() {
  if (NarrowLanguage()) {
    g_layout.headingY = 55.0f;
    g_layout.bodyY = 85.0f;
    g_layout.headingScale = 0.75f;
    g_layout.sectionScale = 0.6f;
    g_layout.descriptionScale = 0.45f;
  }
  const float sx = MGScaleX(), sy = MGScaleY();
  const art::ScreenMap m = art::CanvasScreen();
  const float rect[4] = {m.X(0.0f), m.Y(1.0f), m.X(1.0f), m.Y(0.0f)};
  const CColourRGBA top{40, 40, 80, 192}, bottom{20, 16, 40, 192};
  DrawGradientRect(rect, top, top, bottom, bottom);
  g_iconPhase += CFrameTimer::m_timeStep * kPi / 8.0f;
  if (g_iconPhase > 2.0f * kPi) g_iconPhase -= 2.0f * kPi;
  const float pulse = 1.0f + 0.1f * std::sin(g_iconPhase);
  const float iw = g_layout.iconSize * sx * pulse, ih = g_layout.iconSize * sy * pulse;
  const auto icon = [&](int32_t id, float x, float y) {
    art::DrawCentred(Texture(id), x, y, iw, ih, {128, 128, 128, 255});
  };
  const char16_t* const* t = running.texts;
  CentredText(320.0f, g_layout.headingY + 10.0f, g_layout.headingScale, t[6], fadeAlpha);
  CentredText(320.0f, g_layout.bodyY + 10.0f, g_layout.descriptionScale, t[7], fadeAlpha,
              g_layout.bodyWidth * sx);
  CentredText(320.0f, 160.0f, g_layout.sectionScale, t[13], fadeAlpha);
  icon(kArtFloater, 320.0f - 165.0f * sx, 210.0f);
  icon(kArtBouncer, 320.0f - 115.0f * sx, 210.0f);
  icon(kArtLineCrawler, 320.0f - 25.0f * sx, 210.0f);
  icon(kArtFastLineCrawler, 320.0f + 25.0f * sx, 210.0f);
  icon(kArtExploder, 320.0f + 140.0f * sx, 210.0f);
  CentredText(320.0f - 140.0f * sx, 230.0f, g_layout.descriptionScale, t[14], fadeAlpha);
  CentredText(320.0f, 230.0f, g_layout.descriptionScale, t[15], fadeAlpha);
  CentredText(320.0f + 140.0f * sx, 230.0f, g_layout.descriptionScale, t[16], fadeAlpha);
  CentredText(320.0f, 275.0f, g_layout.sectionScale, t[8], fadeAlpha);
  icon(kArtSpeedBoost, 320.0f - 120.0f * sx, 325.0f);
  icon(kArtClear, 320.0f, 325.0f);
  icon(kArtFreeze, 320.0f + 120.0f * sx, 325.0f);
  CentredText(320.0f - 120.0f * sx, 345.0f, g_layout.descriptionScale, t[9], fadeAlpha);
  CentredText(320.0f, 345.0f, g_layout.descriptionScale, t[11], fadeAlpha);
  CentredText(320.0f + 120.0f * sx, 345.0f, g_layout.descriptionScale, t[12], fadeAlpha);
  CTextFont::DrawQueuedText();
  if (t[17] && t[17][0] && CTextFont::GetFixedStyle(3)) CTextFont::PrintWithStyle(3, t[17], 0.0f);
  CTextFont::DrawQueuedText();
}
