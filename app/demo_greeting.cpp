/*
 * Stands civilian 0 before the player on the row's frame 0, requests its greeting on frame 5 and
 * puts it back on frame 89, sampling its lip value in between. Saved pose and results share one
 * state, so a reset before frame 89 also loses the way back.
 */
#include "app/demo_greeting.h"

#include <algorithm>
#include <cmath>

#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "audio/speech/speech_events.h"
#include "audio/speech/speech_manager.h"
#include "peds/ped.h"
#include "peds/ped_facial.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/story_service.h"

namespace {
constexpr float kApart = 1.6f;
constexpr int64_t kGreetFrame = 5;
// The line (1.2 s) is over well before: the civilian goes back on the last frame.
constexpr int64_t kBackFrame = 89;

struct State {
  CVector civilianFrom;
  float headingFrom = 0.0f;
  bool moved = false;
  uint32_t asked = 0;
  float mouthPeak = 0.0f;
} g;
}  // namespace

void StepDemoGreeting() {
  const int64_t f = DemoRowFrame(StepDemoGreeting);
  CPlayerPed* player = FindPlayerPed();
  CPed* civilian = DemoCivilian(0);
  if (f < 0 || !player || !civilian || civilian->isDead) return;
  if (f == 0) {
    ReleaseDemoWalkStick();
    g.civilianFrom = civilian->GetPosition();
    g.headingFrom = civilian->GetHeading();
    g.moved = true;
    const CVector at = player->GetPosition();
    CVector ahead;
    player->GetForward(ahead);
    // With the player facing (0, 1), the civilian lands 1.6 units along +y and atan2(0, -1) turns
    // it by pi.
    civilian->SetPositionXYZ(at.x + ahead.x * kApart, at.y + ahead.y * kApart, at.z);
    // Facing back at the player.
    civilian->SetHeading(std::atan2(ahead.x, -ahead.y));
  }
  if (f == kGreetFrame) {
    const uint32_t before = cSNDSpeechManager::Get().Submissions();
    cSNDSpeechManager::Get().RequestSpeechEvent(civilian, player, speech_event::kGreet);
    // The last result may belong to an earlier request, so it counts only when the submission
    // count has moved.
    if (cSNDSpeechManager::Get().Submissions() != before &&
        cSNDSpeechManager::Get().LastResult() == 0)
      ++g.asked;
  }
  if (const CFacialAnimation* face = civilian->GetFacialAnimation(); face && face->mouth.lipHandle)
    g.mouthPeak = std::max(g.mouthPeak, svc::Story().LipValue(face->mouth.lipHandle));
  // The row must reach this frame with the civilian alive, or the early return above leaves it
  // displaced.
  if (f == kBackFrame && g.moved) {
    civilian->SetPositionXYZ(g.civilianFrom.x, g.civilianFrom.y, g.civilianFrom.z);
    civilian->SetHeading(g.headingFrom);
    g.moved = false;
  }
}

void ResetDemoGreetingState() { g = State{}; }

uint32_t DemoGreetingsAsked() { return g.asked; }
float DemoGreetingMouthPeak() { return g.mouthPeak; }
