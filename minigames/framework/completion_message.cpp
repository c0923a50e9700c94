/*
 * Keeps a single end-of-mission message in g_msg and draws it. SetCompletionMessage fills the
 * state, pays the reward and sets the time to two seconds; RenderCompletionMessage, called once a
 * frame, counts that time down, draws every part with a fade and clears up at the end. A time of 0
 * means no message. Holding, the uber mark, the errand mark and extra lines are all reset by
 * SetCompletionMessage, so they have to be set after it.
 */
#include "minigames/framework/completion_message.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "camera/camera_manager.h"
#include "frontend/font.h"
#include "gameplay/stats.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_text.h"
#include "hud/hud_tutorial.h"
#include "minigames/framework/grades_screen.h"
#include "minigames/framework/high_scores.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_draw.h"
#include "peds/player_slot.h"
#include "render/objects/txd_store.h"
#include "services/ped_service.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_objectives.h"
#include "world/streaming/streaming.h"

namespace {
CompletionMessageState g_msg;

const CColourRGBA kGold{166, 147, 63, 210};
const CColourRGBA kRed{115, 32, 32, 255};
// Index 0 is a placeholder: the drawing uses the message's own colour for it.
const CColourRGBA kLineColours[5] = {
    {0, 0, 0, 0}, {34, 93, 66, 255}, {115, 32, 32, 255}, {36, 54, 136, 255}, {166, 147, 63, 255}};
// The errands component's colour.
const CColourRGBA kErrandColour{36, 54, 136, 255};

// Out of two seconds, a pass stays solid for 1.5 and fades for the last 0.5; a failure fades from
// the start.
float FadeTime() { return g_msg.passed ? 0.5f : 2.0f; }

uint8_t Scaled(uint8_t a, float f) {
  return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(float(a) * f), 0, 255));
}

// Runs on every frame without a message, so the slot is set to -1 to hand the crest back just
// once.
void ReleaseCrest() {
  if (g_msg.crestSlot >= 0)
    CStreaming::SetModelDeletable(g_msg.crestSlot + CTxdStore::kFirstStreamingId);
  g_msg.crest = nullptr;
  g_msg.crestSlot = -1;
}

void EndMessage() {
  if (TheCamera.letterboxMode) TheCamera.SetWidescreen(false, false);
  g_msg.time = 0.0f;
  g_msg.hold = 0;
  g_msg.uber = 0;
}
}  // namespace

void ClearObjectivesAndHelpText() {
  CMissionObjectiveMgr::Reset();
  if (HUDText* text = HUDManager::Get<HUDText>(kHudText)) text->SetLine(1, "");
  if (HUDTutorial* tutorial = HUDManager::Get<HUDTutorial>(kHudTutorial)) tutorial->Reset();
}

void SetCompletionMessage(const char* titleKey, const char* secondKey, bool passed, float reward,
                          const char* detailKey, const CColourRGBA* colour, int32_t detailValue) {
  MGCopyKey(g_msg.titleKey, titleKey, kCompletionKeySize);
  MGCopyKey(g_msg.secondKey, secondKey, kCompletionKeySize);
  g_msg.passed = passed;
  g_msg.customColour = 0;
  g_msg.hold = g_msg.uber = g_msg.uberReached = 0;
  if (colour) {
    g_msg.colour = *colour;
    g_msg.customColour = 1;
  } else {
    // Without a colour of its own, a message is gold or red, and a failure also brings up the
    // letterbox that EndMessage takes down.
    g_msg.colour = passed ? kGold : kRed;
    if (!passed) TheCamera.SetWidescreen(true, true);
  }
  g_msg.reward = reward;
  if (reward != 0.0f) {
    int32_t money = 0;
    svc::Peds().PlayerMoney(&money);
    // A penalty can't take the player below zero: with 30 in hand and a reward of -50, the change
    // is -30. Fractions of the reward are cut off.
    const int32_t wanted = std::max(0, money + static_cast<int32_t>(reward));
    if (wanted != money) svc::Peds().AddPlayerMoney(wanted - money);
  }
  g_msg.lineCount = 0;
  g_msg.lineTime = 0.0f;
  MGCopyKey(g_msg.detailKey, detailKey, kCompletionKeySize);
  g_msg.detailValue = detailValue;
  g_msg.time = 2.0f;
  ++g_msg.shown;
  if (!colour) {
    CMissionObjectiveMgr::Reset();
    if (HUDText* text = HUDManager::Get<HUDText>(kHudText)) text->SetLine(1, "");
  }
  if (HUDTutorial* tutorial = HUDManager::Get<HUDTutorial>(kHudTutorial)) tutorial->Reset();
  g_msg.errand = 0;
}

void ShowCompletionMessage(const char* titleKey, bool passed, float reward, const char* detailKey,
                           const CColourRGBA* colour, int32_t detailValue) {
  SetCompletionMessage(titleKey, nullptr, passed, reward, detailKey, colour, detailValue);
}

// Lines are shown last added first. An empty key or a full list is ignored, and adding a line
// restarts the two-second clock for the new one.
void AddCompletionLine(const char* key, int32_t colourIndex) {
  if (!key || !key[0] || g_msg.lineCount >= kCompletionLines) return;
  CompletionLine& l = g_msg.lines[g_msg.lineCount++];
  MGCopyKey(l.key, key, kCompletionKeySize);
  // Keeps the index inside the five entries of kLineColours.
  l.colourIndex = std::clamp(colourIndex, 0, 4);
  g_msg.lineTime = 2.0f;
}

// Call it shortly before the message is set: a render with no message showing releases the crest
// again. A crest already loaded is kept.
void LoadChapterCrest() {
  if (g_msg.crest) return;
  const int32_t slot = CTxdStore::FindSlot("crest");
  if (slot < 0) return;
  CStreaming::RequestModel(slot + CTxdStore::kFirstStreamingId, 9);
  // The dictionary is loaded here and now so that its texture can be looked up in the lines below.
  CStreaming::LoadAllRequestedModels(false);
  const TexDictionary* d = CTxdStore::GetDictionary(slot);
  g_msg.crest = d ? d->FindTexture("crest") : nullptr;
  // The slot is kept even if the texture wasn't found, so that ReleaseCrest can still let the
  // dictionary go.
  g_msg.crestSlot = slot;
}

bool IsShowingCompletionMessage() { return g_msg.time > 0.0f; }
bool IsFadingCompletionMessage() { return g_msg.time != 0.0f && g_msg.time <= FadeTime(); }
void HoldCompletionMessage(bool hold) { g_msg.hold = hold; }
void SetUberCompletion() { g_msg.uber = 1; }
const CompletionMessageState& GetCompletionMessage() { return g_msg; }

void SetErrandCompletion(int32_t errand, const char* titleKey, bool passed, float reward,
                         const char* detailKey, int32_t detailValue) {
  if (passed) CStats::IncrementStat(216, static_cast<int32_t>(reward));
  ShowCompletionMessage(titleKey, passed, reward, detailKey, &kErrandColour, detailValue);
  // A negative errand shows the message without touching the attempt and completion counts. Each
  // real one counts an attempt, passed or not.
  if (errand >= 0) {
    CPlayerSlot::SetErrandAttempts(errand, CPlayerSlot::GetErrandAttempts(errand) + 1);
    if (passed)
      CPlayerSlot::SetErrandCompletion(errand, CPlayerSlot::GetErrandCompletion(errand) + 1);
    // Set after ShowCompletionMessage, which clears it.
    g_msg.errand = 1;
  }
}

// Falls slowly at first and then faster: halfway through the fade the alpha is still 0.75.
float CompletionAlpha(float time, float fadeTime) {
  if (time >= fadeTime) return 1.0f;
  const float q = 1.0f - time / fadeTime;
  return 1.0f - q * q;
}

void RenderCompletionMessage() {
  if (g_msg.time == 0.0f) {
    ReleaseCrest();
    return;
  }
  // An errand's message gives way at once, without a fade, when a mission becomes active.
  if (g_msg.errand && CMissionMgr::IsAnyMissionActive()) {
    g_msg.time = 0.0f;
    return;
  }
  const float fade = FadeTime();
  const bool held = g_msg.hold || g_msg.lineCount > 0;
  g_msg.time -= MinigameFrameSeconds();
  // While held, or with lines left to show, the time can't drop below the start of the fade, so
  // the message stays solid and fades only when let go.
  if (held && g_msg.time < fade) g_msg.time = fade;
  if (g_msg.time <= 0.0f) {
    // A plain failure over a dead player goes to black, as the restart that follows expects.
    const bool deadFail = !g_msg.customColour && !g_msg.passed && !g_msg.uber;
    // Has to come before EndMessage, which clears the uber mark tested above.
    if (deadFail)
      if (CPed* player = svc::Peds().PlayerPed(); player && svc::Peds().IsDead(player)) {
        TheCamera.SetFadeColour(0, 0, 0, 255);
        TheCamera.Fade(1.0f, true);
      }
    EndMessage();
    return;
  }
  float a = CompletionAlpha(g_msg.time, fade);
  // Once the screen fade has been complete, the message follows it: as fadeAlpha drops from 255
  // the text thins out in proportion.
  if (g_msg.uber) {
    if (TheCamera.fadeAlpha >= 255.0f) g_msg.uberReached = 1;
    if (g_msg.uberReached && TheCamera.fadeAlpha <= 254.0f) a *= TheCamera.fadeAlpha / 255.0f;
  }
  // The smaller texts use the cube and so vanish before the title: at 0.5 they are down to 0.125.
  const float a3 = a * a * a;
  const float sx = MGScaleX(), sy = MGScaleY();
  const bool second = g_msg.secondKey[0] != 0;
  const float top = second ? 78.0f : 120.0f;
  float bottom = second ? 318.0f : 360.0f;

  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(2);
  CTextFont::State().centreWidth = g_msg.passed ? 5000.0f : 600.0f;
  if (g_msg.detailKey[0]) {
    // The number is pushed here for measuring the text and again below for printing it.
    CTextFont::PushNumberParam(float(g_msg.detailValue));
    bottom += MGKeyHeight(320.0f, bottom, g_msg.detailKey);
  }

  float scaleX = 1.0f, scaleY = 1.0f;
  // A coloured pass grows from 1 to 2 times its size as it fades, a plain pass shrinks from 1.4 to
  // almost nothing, and a plain failure keeps its size.
  if (g_msg.passed) {
    if (g_msg.customColour) {
      scaleX = scaleY = 1.0f + (1.0f - a);
    } else {
      const float s = 1.4f - 1.399f * (1.0f - a);
      scaleX = 1.1f * s * sx;
      scaleY = s * sy;
    }
  } else if (!g_msg.customColour) {
    scaleX = 1.54f * sx;
    scaleY = 1.4f * sy;
  }
  CTextFont::SetScaleXY(scaleX, scaleY);
  // The offset is negative and so moves the title down: with top at 120 and -155 its middle is at
  // 275, and half the character height is taken off to centre it there.
  const float d = g_msg.customColour ? -162.0f : g_msg.passed && g_msg.crest ? -175.0f : -155.0f;
  const float y = top - (CTextFont::GetCharHeight() * scaleY / 2.0f + d);
  // Alpha is applied twice, so the bevel fades faster than the title: at 0.5 it is 63, not 127.
  const uint8_t p =
      static_cast<uint8_t>(static_cast<int32_t>(float(static_cast<int32_t>(255.0f * a)) * a));
  struct Copy {
    float x, y;
    uint8_t grey;
  };
  // Eight copies around the title, light at the top left and dark at the bottom right, look like a
  // raised edge. With a crest they are all dark.
  const Copy bevel[8] = {{318, y - 2, 235}, {318, y, 192}, {320, y - 2, 192}, {322, y - 2, 128},
                         {318, y + 2, 128}, {322, y, 64},  {320, y + 2, 64},  {322, y + 2, 16}};
  for (const Copy& c : bevel) {
    const uint8_t g = g_msg.crest ? 16 : c.grey;
    MGPrintKey(c.x, c.y, g_msg.titleKey, CColourRGBA{g, g, g, p});
  }
  CColourRGBA title = g_msg.colour;
  title.a = Scaled(title.a, a);
  MGPrintKey(320.0f, y, g_msg.titleKey, title);

  if (second) {
    if (g_msg.crest)
      CTextFont::SetScale(0.8f);
    else
      CTextFont::SetSize(3);
    MGPrintKey(320.0f, g_msg.crest ? bottom - 28.0f + 15.0f : bottom - 28.0f - 20.0f,
               g_msg.secondKey, CColourRGBA{255, 255, 255, Scaled(255, a3)});
    if (g_msg.crest)
      MGTextureBox(320.0f - 64.0f * sx, 165.0f - 64.0f * sy, 320.0f + 64.0f * sx,
                   165.0f + 64.0f * sy, g_msg.crest, CColourRGBA{200, 200, 200, Scaled(255, a3)});
  }

  if (g_msg.detailKey[0]) {
    CTextFont::SetScale(0.66f);
    CTextFont::SetFlag(kTextOutline, !g_msg.passed);
    CTextFont::PushNumberParam(float(g_msg.detailValue));
    // With no reward to show, the detail moves up by one character height.
    const float dy = g_msg.reward == 0.0f ? 332.0f - CTextFont::GetCharHeight() : 332.0f;
    MGPrintKey(320.0f, dy, g_msg.detailKey, CColourRGBA{220, 220, 220, Scaled(255, a3)});
    CTextFont::SetFlag(kTextOutline, false);
  }

  if (g_msg.lineTime != 0.0f && g_msg.lineCount > 0) {
    const CompletionLine& l = g_msg.lines[g_msg.lineCount - 1];
    // Goes from 0 to 1 over the line's two seconds; the line fades in for the first 0.15 of that,
    // 0.3 seconds, and out for the rest.
    const float q = 1.0f - g_msg.lineTime * 0.5f;
    const float f = q < 0.15f ? (q / 0.15f) * (q / 0.15f)
                              : 1.0f - ((q - 0.15f) / 0.85f) * ((q - 0.15f) / 0.85f);
    CColourRGBA c = l.colourIndex == 0 ? g_msg.colour : kLineColours[l.colourIndex];
    c.a = Scaled(c.a, f * a3);
    CTextFont::SetScale(0.66f);
    MGPrintKey(320.0f, 300.0f, l.key, c);
    g_msg.lineTime -= MinigameFrameSeconds();
    if (g_msg.lineTime <= 0.0f) {
      // Drops the finished line and gives the one added before it a full two seconds. After the
      // last, the message is free to fade.
      --g_msg.lineCount;
      g_msg.lineTime = g_msg.lineCount > 0 ? 2.0f : 0.0f;
    }
  }

  if (g_msg.reward != 0.0f) {
    if (g_msg.passed)
      CTextFont::SetScale(0.9f);
    else
      CTextFont::SetSize(3);
    const bool positive = g_msg.reward > 0.0f;
    // The key carries the sign, so the amount is pushed as a positive number, once for each of the
    // two prints.
    CTextFont::PushNumberParam(positive ? g_msg.reward : -g_msg.reward);
    const char* key = positive ? "M_MONEY_POS" : "M_MONEY_NEG";
    const float ry = g_msg.passed
                         ? top + (CPreferences::s_record.textLanguage == 7 ? 180.0f : 171.0f)
                         : top + 30.0f;
    MGPrintKey(320.0f - 2.0f * sx, ry - 2.0f * sy, key,
               CColourRGBA{235, 235, 235, static_cast<uint8_t>(static_cast<int32_t>(32.0f * a))});
    CTextFont::PushNumberParam(positive ? g_msg.reward : -g_msg.reward);
    const CColourRGBA rc =
        positive ? CColourRGBA{34, 93, 66, 255} : CColourRGBA{235, 128, 128, 255};
    MGPrintKey(320.0f, ry, key, CColourRGBA{rc.r, rc.g, rc.b, Scaled(255, a3)});
  }
  CTextFont::DrawQueuedText();
}

void ResetCompletionMessageState() {
  // The count of messages shown outlives the reset.
  const int32_t shown = g_msg.shown;
  g_msg = CompletionMessageState{};
  g_msg.shown = shown;
}

void ResetMinigameFramework() {
  HideGradesScreen();
  // A message with a crest is left to run its course; any other is cut off.
  if (!g_msg.crest) {
    g_msg.uber = 0;
    g_msg.hold = 0;
    g_msg.time = 0.0f;
  }
  ResetHighScoreTable();
}
