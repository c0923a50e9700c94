#include "acttree/controller/hud_tracks.h"

#include <cstddef>

#include "app/core/frame_timer.h"
#include "services/hud_service.h"

namespace {
constexpr int32_t kMoneyComponent = 13;
}  // namespace

HUDComponentVisiblityTrack::HUDComponentVisiblityTrack()
    : Track(sizeof(HudComponentVisibilityTrackImage)) {
  Image().Set<uint8_t>(offsetof(HudComponentVisibilityTrackImage, visible), 1);
}

bool HUDComponentVisiblityTrack::End() {
  using Img = HudComponentVisibilityTrackImage;
  svc::Hud().SetHudComponentVisible(Image().Get<int32_t>(offsetof(Img, kind)),
                                    Image().Get<uint8_t>(offsetof(Img, visible)) != 0);
  return true;
}

HUDComponentFlashingTrack::HUDComponentFlashingTrack()
    : Track(sizeof(HudComponentFlashingTrackImage)) {
  Image().Set<uint8_t>(offsetof(HudComponentFlashingTrackImage, flash), 1);
}

bool HUDComponentFlashingTrack::Start(ActionContext*) {
  using Img = HudComponentFlashingTrackImage;
  const int32_t kind = Image().Get<int32_t>(offsetof(Img, kind));
  const bool flash = Image().Get<uint8_t>(offsetof(Img, flash)) != 0;
  svc::Hud().SetHudComponentFlashing(kind, flash);
  if (kind == kMoneyComponent && flash) svc::Hud().SetMoneyFlash(true);
  return true;
}

bool HUDComponentFlashingTrack::End() {
  using Img = HudComponentFlashingTrackImage;
  if (!Image().Get<uint8_t>(offsetof(Img, undo))) return true;
  const int32_t kind = Image().Get<int32_t>(offsetof(Img, kind));
  const bool flash = Image().Get<uint8_t>(offsetof(Img, flash)) != 0;
  svc::Hud().SetHudComponentFlashing(kind, !flash);
  if (kind == kMoneyComponent && flash) svc::Hud().SetMoneyFlash(false);
  return true;
}

HUDFlashBlipTrack::HUDFlashBlipTrack() : Track(sizeof(HudWordTrackImage)) {
  Image().Set<int32_t>(offsetof(HudWordTrackImage, value), 8);
}

bool HUDFlashBlipTrack::End() {
  svc::Hud().FlashRadarBlipsWithIcon(Image().Get<int32_t>(offsetof(HudWordTrackImage, value)));
  return true;
}

bool WeaponWheelOffTrack::End() {
  if (svc::Hud().WeaponWheelOpen())
    svc::Hud().CloseWeaponWheel((Image().Get<int32_t>(offsetof(HudWordTrackImage, value)) & 0xff) !=
                                0);
  return true;
}

bool HUDSetTagShapeTrack::Start(ActionContext*) {
  svc::Hud().SetTagShape(Image().Get<int32_t>(offsetof(HudWordTrackImage, value)));
  return true;
}

GameTimerTrack::GameTimerTrack() : Track(sizeof(GameTimerTrackImage)) {
  using Img = GameTimerTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(Img, duration), 5.0f);
  Image().Set<uint8_t>(offsetof(Img, countDown), 1);
  Image().Set<uint8_t>(offsetof(Img, clear), 1);
}

bool GameTimerTrack::Start(ActionContext*) {
  using Img = GameTimerTrackImage;
  Image().Set<uint32_t>(offsetof(Img, startMs), CFrameTimer::m_gameTimeMs);
  if (Image().Get<uint8_t>(offsetof(Img, clear))) svc::Hud().ClearBigScriptText();
  return true;
}

// A tree that names no text shows none; the time still runs.
bool GameTimerTrack::Update(float) {
  using Img = GameTimerTrackImage;
  const float elapsed = static_cast<float>(CFrameTimer::m_gameTimeMs -
                                           Image().Get<uint32_t>(offsetof(Img, startMs))) /
                        1000.0f;
  const float duration = Image().Get<float>(offsetof(Img, duration));
  HudService& hud = svc::Hud();
  hud.ClearBigScriptText();
  const float shown = Image().Get<uint8_t>(offsetof(Img, countDown)) ? duration - elapsed : elapsed;
  if (const char* text = TextField(offsetof(Img, text))) {
    if (Image().Get<uint8_t>(offsetof(Img, wholeSeconds)))
      hud.PushTextParamInt(static_cast<int32_t>(shown));
    else
      hud.PushTextParamFloat(shown);
    hud.PrintBigScriptText(text, 1.1f);
  }
  return duration - elapsed >= 0.0f;
}

bool GameTimerTrack::End() {
  if (Image().Get<uint8_t>(offsetof(GameTimerTrackImage, clear))) svc::Hud().ClearBigScriptText();
  return true;
}
