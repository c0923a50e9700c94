// The music lesson's screen: the players' panels with their button icons,
// the falling notes (each frame's fall and the zone it reaches, which the
// judging reads), the judgement texts and the score.
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "engine/core/ni_texture.h"
#include "frontend/font.h"
#include "minigames/classes/class_music.h"
#include "minigames/framework/minigame_draw.h"
#include "render/draw_2d.h"
#include "services/hud_service.h"

namespace {
const CColourRGBA kNoteColour{215, 215, 215, 255};
const CColourRGBA kPerfect{40, 235, 50, 255};
const CColourRGBA kGood{255, 255, 0, 255};
const CColourRGBA kMissed{235, 30, 15, 255};
const CColourRGBA kPass{34, 93, 66, 255};
const CColourRGBA kFail{115, 32, 32, 255};
const CColourRGBA kOutline{0, 0, 0, 255};

void Box(float cx, float cy, float hw, float hh, NiTexture* texture, const CColourRGBA& colour) {
  MGTextureBox(cx - hw, cy - hh, cx + hw, cy + hh, texture, colour);
}

// Clamped before the narrowing cast, which would otherwise wrap: 300 gives 255, -3 gives 0.
uint8_t Alpha(float a) { return uint8_t(a <= 0.0f ? 0 : (a >= 255.0f ? 255 : int32_t(a))); }
}  // namespace

void ClassMusic::MoveNotes(int32_t p, bool draw) {
  MusicPlayer& pl = players[p];
  const bool wide = MGWideScreen();
  const bool duetPartner = Duet() && p == 1;
  // The distance fallen this frame; at 35 frames a second it is about 5.14 units. The zones below
  // are multiples of it.
  const float m = 180.0f * frameTime;
  const float offset = wide ? 22.0f : 30.0f;
  NiTexture* texture = GetTexture(0);
  const float tw = texture ? float(texture->GetWidth()) : 32.0f;
  const float th = texture ? float(texture->GetHeight()) : 32.0f;
  pl.inWindow = false;
  // Starts one behind `current` so that a note just judged can finish its fade: with `current` at
  // 10, notes 9 to 25 are handled. An empty chart makes `last` -1 and the loop does nothing.
  const int32_t first = pl.current > 0 ? pl.current - 1 : 0;
  int32_t last = pl.current + 15;
  if (last > pl.noteCount - 1) last = pl.noteCount - 1;
  for (int32_t i = first; i <= last; ++i) {
    MusicNote& n = pl.notes[i];
    if (pl.chart[i].time > songTime || n.state == kNoteFinished) continue;
    CColourRGBA colour = kNoteColour;
    if (n.wrongFlash) {
      colour = kMissed;
      if (++flashFrames > 10) {
        n.wrongFlash = false;
        flashFrames = 0;
      }
    }
    // Signed distance to the lane's line: negative above it, 0 after 360 units of fall.
    float d = n.fallen - 360.0f;
    float enlarge = 1.0f;
    // Hit notes are left out, or their state would be overwritten by a zone and the hit lost.
    if (n.state != kNoteHitGood && n.state != kNoteHitPerfect) {
      // With m at 5, a note is approaching before -35, good up to -20, perfect from -20 to 20,
      // good again up to 35 and missed beyond that.
      if (d < -7.0f * m)
        n.state = kNoteApproaching;
      else if ((d < -4.0f * m) || (d > 4.0f * m && d < 7.0f * m))
        n.state = kNoteGoodZone;
      else if (d >= -4.0f * m && d <= 4.0f * m)
        n.state = kNotePerfectZone;
      else if (d > 7.0f * m)
        n.state = kNoteMissed;
      // Tells JudgePlayer that a press now isn't an early one, and restarts its grace count.
      if (n.state == kNoteGoodZone || n.state == kNotePerfectZone) {
        pl.inWindow = true;
        idleFrames = 0;
      }
      // This is how the duet's second part plays itself: reaching the perfect zone counts as the
      // hit.
      if (duetPartner && n.state == kNotePerfectZone) n.state = kNoteHitPerfect;
    }
    if (n.state == kNoteHitGood || n.state == kNoteHitPerfect) {
      pl.inWindow = true;
      idleFrames = 0;
      // A hit note is pinned to the line while it shrinks from double size and fades. Alpha loses
      // 25.5 a frame, so it is finished after five frames at 127.5; a missed note fades for ten.
      d = 0.0f;
      colour = n.state == kNoteHitPerfect ? kPerfect : kGood;
      colour.a = Alpha(n.alpha);
      enlarge = 2.0f * n.alpha / 255.0f;
      n.alpha -= 25.5f;
      if (n.alpha <= 127.5f) n.state = kNoteFinished;
    } else if (n.state == kNoteMissed) {
      colour = kMissed;
      colour.a = Alpha(n.alpha);
      n.alpha -= 25.5f;
      if (n.alpha <= 0.0f) n.state = kNoteFinished;
    }
    // Markers grow as they fall, from 0.25 to the cap of 0.45 at 200 units.
    n.size = 0.25f + n.fallen * 0.001f;
    if (n.size > 0.45f) n.size = 0.45f;
    if (draw && !duetPartner) {
      const float hw = tw * n.size * enlarge * MGScaleX();
      const float hh = th * n.size * enlarge * MGScaleY();
      if (n.buttons == 1 || n.buttons == 3)
        Box(pl.laneX - offset, pl.laneY + d, hw, hh, texture, colour);
      if (n.buttons == 2 || n.buttons == 3)
        Box(pl.laneX + offset, pl.laneY + d, hw, hh, texture, colour);
    }
    // Advanced after drawing, so a new note is first shown at the top of its fall.
    n.fallen += m;
  }
}

void ClassMusic::DrawPanel(int32_t p) {
  const MusicPlayer& pl = players[p];
  const bool wide = MGWideScreen();
  NiTexture* panel = GetTexture(p == 0 ? 6 : 5);
  const float o = (p == 0 ? 1.0f : -1.0f) * (wide ? 15.0f : 20.0f);
  const float sx = MGScaleX(), sy = MGScaleY();
  const float hw = panel ? 0.47f * float(panel->GetWidth()) * sx : 0.0f;
  const float hh = panel ? 0.47f * float(panel->GetHeight()) * sy : 0.0f;
  const float cx = pl.laneX - o, cy = pl.laneY + 23.0f;
  Box(cx, cy, hw, hh, panel, kNoteColour);
  const float left = cx - hw, top = cy - hh;
  const int32_t buttons[2] = {10, 12};
  const float across[2] = {110.0f, 170.0f};
  for (int32_t k = 0; k < 2; ++k) {
    auto* icon = const_cast<NiTexture*>(svc::Hud().ButtonIcon(buttons[k]));
    // A zero width would divide by zero in the height below, which keeps the icon's proportions:
    // 64 by 32 becomes 48 by 24 before scaling.
    if (!icon || icon->GetWidth() == 0) continue;
    const float w = 48.0f * sx;
    const float h = w * float(icon->GetHeight()) / float(icon->GetWidth());
    Box(left + across[k] * sx, top + 85.0f, w * 0.5f, h * 0.5f, icon, kNoteColour);
  }
}

void ClassMusic::DrawJudgement(int32_t p) {
  MusicPlayer& pl = players[p];
  // Stopping at 5 keeps the subtraction from going below 0. A fresh text at 255 is drawn for 50
  // frames.
  if (pl.feedbackColour.a <= 5) return;
  pl.feedbackColour.a = uint8_t(pl.feedbackColour.a - 5);
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(2);
  CTextFont::SetSize(3);
  if (CPreferences::s_record.textLanguage == kLanguageJapanese) CTextFont::SetScale(0.6f);
  CTextFont::SetFlag(kTextOutline, true);
  CTextFont::SetShadow(1, kOutline);
  const float across = MGWideScreen() ? 100.0f : 110.0f;
  const float x = p == 0 ? pl.laneX + across : pl.laneX - across;
  MGPrintKey(x, pl.laneY - 20.0f, pl.feedbackKey, pl.feedbackColour);
}

void ClassMusic::DrawScore(int32_t p) {
  const MusicPlayer& pl = players[p];
  // The share of the possible score, capped at 1: 26.5 of 40 is 0.6625 and shows as 66. The colour
  // below compares the uncut share with the pass mark, as JudgePlayer does.
  float q = pl.score > 0.0f && pl.scoringNotes > 0 ? pl.score / float(pl.scoringNotes) : 0.0f;
  if (q > 1.0f) q = 1.0f;
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(2);
  CTextFont::PushNumberParam(std::trunc(q * 100.0f));
  float at[2];
  AnchoredScreenPos(at, -20.0f, -199.0f, 1, 1);
  MGPrintKey(at[0], at[1], Duet() ? "3_01C_SCORE" : "MC_SCORE",
             q >= MusicPassMark(pl.difficulty) ? kPass : kFail);
}

// Also moves the notes, so a dialog or pause that returns early here freezes their fall.
void ClassMusic::Render() {
  if (OpenDialogCount() > 0) {
    if (dialog.open) dialog.Render();
    return;
  }
  if (CFrameTimer::IsAnyPauseSet() || !hudEnabled || !running) return;
  if (Duet()) {
    DrawPanel(0);
    MoveNotes(0, true);
    DrawJudgement(0);
    DrawScore(0);
    // The partner's notes must move although they aren't drawn, or they would never reach the zone
    // that scores them.
    MoveNotes(1, false);
  } else {
    const int32_t count = PlayersInPlay();
    // Panels are all drawn before the notes, so a later panel can't cover another player's
    // markers.
    for (int32_t p = 0; p < count; ++p) DrawPanel(p);
    for (int32_t p = 0; p < count; ++p) {
      MoveNotes(p, true);
      DrawJudgement(p);
    }
    if (mode == 1) DrawScore(0);
  }
  CTextFont::DrawQueuedText();
}
