/*
 * Rebuilds the picture of the onlookers on each Update that no cutscene or pause holds back.
 * Survey walks the player's nearby peds, asks for shouts on the way, fills a local FightSurvey and
 * stores it whole in m_current. A skipped Update leaves the last survey standing for its readers.
 */
#include "audio/fight_crowd.h"

#include <algorithm>

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "audio/speech/speech_manager.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"

namespace {
constexpr int32_t kNearbyMax = 16;
// Stimulus kinds of a fight.
constexpr int32_t kStimulusFightA = 5;
constexpr int32_t kStimulusFightB = 7;
// Each shouting onlooker shouts about once in this many seconds.
constexpr float kShoutSeconds = 20.0f;

// About two chances in the frames of the shout time; a time step of 0 (or
// not a number) gives no chance rather than a division by zero.
bool ShoutDue() {
  // At 30 frames a second, 20 seconds are about 600 frames, so n is about 599 and roughly 2 calls
  // in 599 succeed. The cap of a million keeps the cast in range when the step is tiny.
  const float step = kTimeStepUnitSeconds * CFrameTimer::m_timeStep;
  if (!(step > 0.0f)) return false;
  const float frames = std::min(kShoutSeconds / step, 1.0e6f);
  const int64_t n = std::max<int64_t>(static_cast<int64_t>(frames) - 1, 1);
  const int64_t pick = static_cast<int64_t>(plat::CRand()) * n / plat::kCRandMax;
  return pick == 0 || pick == 1;
}
}  // namespace

FightCrowd& FightCrowd::Get() {
  static FightCrowd crowd;
  return crowd;
}

void FightCrowd::Reset() { *this = FightCrowd{}; }

void FightCrowd::Survey() {
  FightSurvey s;
  PedService& peds = svc::Peds();
  CPed* player = peds.PlayerPed();
  if (!player) {
    s.playersFightOrNone = true;
    m_current = s;
    return;
  }
  CPed* nearby[kNearbyMax] = {};
  int32_t count = 0;
  // A failed query counts as nobody nearby, and the clamp keeps the loop inside the array.
  if (!peds.NearbyPeds(player, nearby, kNearbyMax, &count)) count = 0;
  count = std::clamp(count, 0, kNearbyMax);
  for (int32_t i = 0; i < count; ++i) {
    PedCrowdFacts f;
    if (!nearby[i] || !peds.CrowdFacts(nearby[i], &f) || !f.cheering) continue;
    int32_t type = -1;
    CPed* source = nullptr;
    CPed* target = nullptr;
    if (svc::AI().CurrentStimulusPeds(nearby[i], &type, &source, &target)) {
      CVector at;
      // The first ped that yields a place settles fightAt; later ones cannot move it.
      if (!s.fightFound && (type == kStimulusFightA || type == kStimulusFightB) &&
          svc::AI().CurrentStimulusPlace(nearby[i], nullptr, &at)) {
        s.fightAt = at;
        s.fightFound = true;
      }
      // Tested for any stimulus kind, not just the two above.
      if (source == player) s.playersFightOrNone = true;
    }
    ++s.cheering;
    // ShoutDue stands last so that a random number is drawn only for peds able to shout.
    if (f.crowdVoice && f.entity && ShoutDue()) {
      cSNDSpeechManager::Get().RequestEvent(f.entity, kSpeechFightWatch, -1, nullptr, nullptr,
                                            false, false, false, -1, nullptr);
      ++m_shouts;
    }
  }
  if (s.cheering > 0) s.cheeringSeen = s.cheering;
  if (!s.fightFound) s.playersFightOrNone = true;
  m_current = s;
}

void FightCrowd::Update() {
  if (svc::Story().CutsceneRunning() || svc::Story().IsCutsceneLoading() ||
      cSNDAudioManager::IsPaused())
    return;
  Survey();
  m_previous = m_current;
}
