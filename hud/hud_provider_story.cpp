// The HUD provider's answers to the story's tracks, the missions, the save
// block and the task list: subtitles, titles, track text, the fade, the
// options after a load, the mission icons and the tagging measure.
#include <cmath>

#include "camera/camera_manager.h"
#include "frontend/font.h"
#include "frontend/message_lines.h"
#include "frontend/screens/options_screen.h"
#include "hud/hud_manager.h"
#include "hud/hud_provider.h"
#include "hud/hud_radar.h"
#include "hud/hud_tagging_meter.h"
#include "frontend/text_database.h"

namespace {
// The track text's colour: red 200, green 0, blue 0, alpha 255.
constexpr CColourRGBA kTrackTextColour{200, 0, 0, 255};
constexpr int kTrackTextSize = 4;
constexpr int kJustifyLeftValue = 0, kJustifyRightValue = 1;
}  // namespace

// The dialogue line lays the box out first; the line keeps it with the key.
void HudProvider::ShowSubtitle(const char* key, int32_t ms, const int32_t* box4, const float* text2,
                               const uint8_t* rgba) {
  if (!key) return;
  const CColourRGBA colour =
      rgba ? CColourRGBA{rgba[0], rgba[1], rgba[2], rgba[3]} : CColourRGBA{255, 255, 255, 255};
  CMessageLines::SetAreaAndStyle(box4, 1, text2 ? text2[0] : 0.8f, text2 ? text2[1] : 1.0f, nullptr,
                                 colour);
  CMessageLines::SetLine(key, ms > 0 ? static_cast<uint32_t>(ms) : 0u, 0);
}

// The box goes with its line: an ended dialogue line leaves no subtitle.
void HudProvider::HideSubtitleBox() {
  if (CMessageLines::Line().key[0]) CMessageLines::SetLine("", 0, 0);
}

void HudProvider::ShowMissionTitle(const char* key, float seconds, float fadeSeconds) {
  CTextFont::SetTitleText(key, seconds, fadeSeconds);
}

float HudProvider::FadeAmount() {
  const float a = TheCamera.fadeAlpha;
  return a > 0.0f ? std::fmin(a, 255.0f) : 0.0f;  // NaN reads as clear
}

// A loaded game's settings reach the options' rows.
void HudProvider::RefreshFrontEndItems() {
  if (FEOptions* options = GetOptionsScreen()) options->ApplyAll();
}

void HudProvider::DrawTrackText(const char* key, int32_t font, int32_t x, int32_t y, bool style2,
                                bool right) {
  if (!key) return;
  CTextFont::SetDefaultStyle();
  SetTextColour(kTrackTextColour);
  if (font >= 0 && font < kFontSlotCount && CTextFont::Slot(font).texture) {
    CTextFont::SetFont(font);
  }
  CTextFont::SetJustify(right ? kJustifyRightValue : kJustifyLeftValue);
  CTextFont::SetSize(kTrackTextSize);
  CTextFont::State().flags = style2 ? kTextProportional : 0;
  CTextFont::PrintString(static_cast<float>(x), static_cast<float>(y), CTextDatabase::Lookup(key));
}

// The icon of the first radar blip tagged with the mission.
int32_t HudProvider::MissionRadarIcon(int32_t mission) {
  const HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar);
  if (!radar || mission < 0) return -1;
  const int32_t slot = radar->SlotOf(radar->FindBlipByTag(mission));
  if (slot < 0) return -1;
  return radar->blips[slot].icon;
}

bool HudProvider::TaggingDrawingMeasure(float* now, float* before) {
  const auto* meter = HUDManager::Get<HUDTaggingMeter>(kHudTaggingMeter);
  if (!meter || !meter->running || !now || !before) return false;
  *now = meter->GetTagProgress();
  *before = meter->measureBefore;
  return true;
}
