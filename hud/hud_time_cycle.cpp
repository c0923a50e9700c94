/*
 * Draws an analogue clock of the game time in layers: face, minute hand, hour hand, then a top
 * layer over them. LoadBinary places the rectangle, and Render asks IsVisible each frame, turns
 * the time into angles and lets HandCorners rotate the hands about the rectangle's centre.
 * Visibility is worked out from the game state unless SetVisible has forced it, which holds until
 * Reset.
 */
#include "hud/hud_time_cycle.h"

#include <cmath>

#include "app/core/preferences.h"
#include "gameplay/game_clock.h"
#include "gameplay/mission_data.h"
#include "hud/hud_manager.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"
#include "render/sky.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_slot.h"

namespace {
constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr int kRacingHud = 10;
const CColourRGBA kFaceDay{128, 128, 128, 255}, kFaceNight{80, 100, 100, 255};
const CColourRGBA kHand{128, 128, 128, 200};
const CColourRGBA kTopDay{16, 16, 16, 255}, kTopNight{153, 246, 237, 128};
constexpr float kHandCorners[4][2] = {{-4, -64}, {4, -64}, {-4, 64}, {4, 64}};

// A component that does not exist counts as not showing.
bool Shows(int kind) {
  const HUDComponent* c = HUDManager::GetComponent(kind);
  return c && c->IsVisible();
}

bool ConcurrentMissionActive() {
  const CMissionSlot* slot = CMissionMgr::GetActiveSlot();
  if (!slot || slot->mission < 0) return false;
  const CMissionData* data = CMissionMgr::GetMissionData(slot->mission);
  return data && data->Kind() == kMissionKindConcurrent;
}
}  // namespace

HUDTimeCycle::HUDTimeCycle() { HUDTimeCycle::Reset(); }

void HUDTimeCycle::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "time cycle");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 8, h);
  hudrec::Name8(r, 16, v);
  SetAnchors(h, v);
  const HUDRect box =
      ConvertRect(hudrec::I16(r, 0), hudrec::I16(r, 2), hudrec::I16(r, 4), hudrec::I16(r, 6));
  // The record gives a position and a size, but rect keeps edges, so right and bottom are sums.
  rect[0] = box.left;
  rect[1] = box.top;
  rect[2] = box.left + box.width;
  rect[3] = box.top + box.height;
}

void HUDTimeCycle::Reset() {
  HUDComponent::Reset();
  forced = -1;
}

void HUDTimeCycle::SetVisible(bool show) {
  forced = show ? 1 : 0;
  visible = show;
}

bool HUDTimeCycle::IsVisible() const {
  // A forced state wins over all the checks below, so SetVisible(true) shows the clock even while
  // game time is stopped.
  if (forced >= 0) return forced != 0;
  if (CGameClock::IsStopped()) return false;
  if (Shows(kHud2DSigns) || Shows(kRacingHud)) return false;
  return !ConcurrentMissionActive();
}

// Angle 0 points up and angles grow clockwise, as y runs down the screen. At 15 minutes the angle
// is 90 and the tip's midpoint (0, -64) turns to (64, 0), right of the centre. The 2D scale is
// applied after the rotation, so it stretches along the screen's axes and not along the hand.
void HUDTimeCycle::HandCorners(float degrees, float (&x)[4], float (&y)[4]) const {
  const float cx = rect[0] + std::fabs(rect[2] - rect[0]) / 2.0f;
  const float cy = rect[1] + std::fabs(rect[3] - rect[1]) / 2.0f;
  const float sx = CPreferences::s_scale2D[kScale2DX], sy = CPreferences::s_scale2D[kScale2DY];
  const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    const float u = kHandCorners[i][0], v = kHandCorners[i][1];
    x[i] = cx + sx * (u * c - v * s);
    y[i] = cy + sy * (u * s + v * c);
  }
}

void HUDTimeCycle::Render() {
  if (!IsVisible()) return;
  RwSetRenderState(10, 5);
  RwSetRenderState(11, 6);
  const bool night = CSky::NightFactor() > 0.99f;
  const CUVPair uv0{0.0f, 0.0f}, uv1{1.0f, 1.0f};
  DrawTexturedBox(rect[0], rect[1], rect[2], rect[3], HUDManager::GetIcon(kFaceIcon),
                  night ? kFaceNight : kFaceDay, uv0, uv1);
  // The hour hand creeps with the minutes: 15:30 gives (3 * 60 + 30) * 0.5 = 105 degrees, halfway
  // between 3 and 4.
  const float angles[2] = {MinuteAngle(CGameClock::GetMinutes()),
                           HourAngle(CGameClock::GetHours(), CGameClock::GetMinutes())};
  const int icons[2] = {kMinuteIcon, kHourIcon};
  for (int h = 0; h < 2; ++h) {
    float x[4], y[4];
    HandCorners(angles[h], x, y);
    DrawTexturedQuad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], HUDManager::GetIcon(icons[h]),
                     kHand, uv0, uv1);
  }
  DrawTexturedBox(rect[0], rect[1], rect[2], rect[3], HUDManager::GetIcon(kTopIcon),
                  night ? kTopNight : kTopDay, uv0, uv1);
  ++framesDrawn;
}
