#include "app/demo_social.h"

#include <cmath>

#include "ai/paths/player_noise.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_tables.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "peds/player_ped.h"
#include "peds/ped.h"
#include "peds/ped_services.h"

namespace {
// How far apart the two stand while they talk.
constexpr float kApart = 1.5f;
// The first civilian asks again this often, each time for one exchange.
constexpr uint32_t kAskEvery = 20;
// Late in the row the player runs past for a few frames, stops, and is put
// back where it stood as the row ends.
constexpr uint32_t kRunFrom = 15;
constexpr uint32_t kRunFrames = 5;

struct RunPast {
  CVector from;
  float heading = 0.0f;
  int32_t alertness = 0;  // x 100, as the player stopped
} g_run;

// One frame of what a civilian's social nodes do: begin or take a turn, play
// the chosen action at once, or wait for the partner.
void TakeTurn(social::CPedEmotions* e) {
  switch (e->socialActive) {
    case 0:
    case 5:
      e->ShouldSocialize();
      break;
    case 1:
    case 3:
      e->CompleteSocialAction();
      break;
    case 2:
    case 4:
      e->UpdateSocializing();
      break;
    default:
      break;
  }
}
}  // namespace

void StepDemoSocial(uint32_t first, uint32_t frames) {
  const uint32_t frame = HeadlessFramesRun();
  if (frame < first || frame >= first + frames) return;
  CPed* a = DemoCivilian(0);
  CPed* b = DemoCivilian(1);
  if (!a || !b || a->isDead || b->isDead) return;
  social::CPedEmotions* ea = social::GetPedEmotions(a);
  social::CPedEmotions* eb = social::GetPedEmotions(b);
  if (!ea || !eb) return;
  if (frame == first) {
    // The second civilian comes up in front of the first, who asks it to talk.
    const CVector at = a->GetPosition();
    CVector ahead;
    a->GetForward(ahead);
    b->SetPositionXYZ(at.x + ahead.x * kApart, at.y + ahead.y * kApart, at.z);
  }
  if ((frame - first) % kAskEvery == 0 && ea->socialActive == 0)
    ea->SetWantsToSocializeWith(b, true, social::kNoAction, false);
  TakeTurn(ea);
  TakeTurn(eb);
  CPed* player = FindPlayerPed();
  if (player && frame + kRunFrom == first + frames) {
    g_run.from = player->GetPosition();
    g_run.heading = player->GetHeading();
    CVector ahead;
    player->GetForward(ahead);
    // Backwards, away from where it faces.
    HoldDemoWalkStick(CVector(-ahead.x, -ahead.y, 0.0f), 1.0f);
  }
  if (frame + kRunFrom == first + frames + kRunFrames) {
    g_run.alertness = static_cast<int32_t>(std::lround(GetAlertness() * 100.0f));
    ReleaseDemoWalkStick();
  }
  if (frame + 1 == first + frames) {
    ea->StopSocializing();
    eb->StopSocializing();
    if (player) {
      player->Teleport(g_run.from.x, g_run.from.y, g_run.from.z);
      player->SetHeadingNow(g_run.heading);
      player->moveSpeed = CVector();
    }
  }
}

DemoSocialSummary DemoSocialCounts() {
  DemoSocialSummary s;
  s.begun = social::SocialCounters().begun;
  s.played = social::SocialCounters().played;
  s.alertness = g_run.alertness;
  return s;
}
