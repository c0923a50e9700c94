/*
 * Runs one animated actor through a repeating round of sequences and records what happened.
 * StepDemoActor drives it all: it loads the actor once, asks for a sequence at fixed frame
 * intervals, updates the actor and its model, then notes the current sequence and its time in
 * g_actor. The listener counts events as the actor reports them, and the summary and the hash read
 * only these records, so they still work after the actor is released.
 */
#include "app/demo_actor.h"

#include <cmath>

#include "engine/animation/ni_actor_manager.h"
#include "engine/animation/ni_animation_library.h"
#include "engine/animation/ni_kfm_file.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {
constexpr const char* kActorFile = "models/demo_actor.kfm";
// At 1/30 second a frame, 60 frames are 2 seconds of animation time.
constexpr uint32_t kFramesPerRequest = 60;
constexpr float kFrameSeconds = 1.0f / 30.0f;
// The round from the idle: a blend at text keys to the walk, a morph to the
// flag, a cross-fade to the idle, a chain through the walk to the flag, a
// blend to the walk and a cross-fade home.
constexpr uint32_t kRound[] = {2, 3, 1, 3, 2, 1};
constexpr uint32_t kRoundLength = sizeof kRound / sizeof kRound[0];

// The actor manager is given a plain pointer to this object, which lives inside the static g_actor
// and so stays valid after the actor is gone.
struct Listener : NiActorManager::CallbackObject {
  uint32_t heard = 0;
  void OnActivated(NiActorManager*, uint32_t, float, float) override { ++heard; }
  void OnDeactivated(NiActorManager*, uint32_t, float, float) override { ++heard; }
  void OnTextKey(NiActorManager*, uint32_t, const NiFixedString&, NiTextKeyMatcher*, float,
                 float) override {
    ++heard;
  }
  void OnEndKey(NiActorManager*, uint32_t, float, float) override { ++heard; }
};

struct DemoActor {
  bool tried = false;
  NiPointer<NiActorManager> actor;
  Listener listener;
  uint32_t frames = 0;
  uint32_t requests = 0;
  uint32_t current = NiActorManager::INVALID_SEQUENCE_ID;
  uint32_t transitions = 0;
  // Kept past the actor's release: the summary and the hash come after it.
  bool played = false;
  uint32_t sequenceTime = 0;  // the current sequence's time, in milliseconds
};
DemoActor g_actor;

void Load() {
  // Set before any check, so a failed load is not tried again on every frame.
  g_actor.tried = true;
  if (!plat::ResolveDataPath(kActorFile)) return;  // a tree without the actor runs without it
  if (!NiAnimationLibraryIsInitialised()) {
    plat::Log("game: the animation library is not running; the demo actor stays out");
    return;
  }
  NiPointer<NiKFMFile> kfm = new NiKFMFile;
  if (kfm->ReadFile(kActorFile) != NiKFMFile::KFM_SUCCESS) {
    plat::Log("game: the demo actor '%s' could not be read; the run goes on without it",
              kActorFile);
    return;
  }
  NiPointer<NiActorManager> actor = NiActorManager::Create(kfm, kActorFile, false);
  if (!actor) {
    plat::Log("game: the demo actor's model or clips could not be loaded from '%s'", kActorFile);
    return;
  }
  // One sequence that did not load is enough to leave the actor out, since the round asks for its
  // sequences by fixed number.
  for (uint32_t id : kfm->GetSequenceIDs()) {
    if (actor->GetSequence(id)) continue;
    plat::Log("game: the demo actor's model or clips could not be loaded from '%s' (sequence %u)",
              kActorFile, id);
    return;
  }
  actor->SetCallbackObject(&g_actor.listener);
  constexpr uint32_t any = NiActorManager::ANY_SEQUENCE_ID;
  actor->RegisterCallback(NiActorManager::EVENT_ACTIVATED, any);
  actor->RegisterCallback(NiActorManager::EVENT_DEACTIVATED, any);
  actor->RegisterCallback(NiActorManager::EVENT_END_KEY, any);
  actor->RegisterCallback(NiActorManager::EVENT_TEXT_KEY, any, new NiTextKeyMatcher("step"));
  // Stored only once every check has passed; after any earlier return g_actor.actor stays null and
  // StepDemoActor does nothing more.
  g_actor.actor = actor;
  g_actor.played = true;
}
}  // namespace

void StepDemoActor() {
  // Returns before the load is tried, so an early call does not use up the one attempt.
  if (!NiIsInitialised()) return;
  if (!g_actor.tried) Load();
  NiActorManager* actor = g_actor.actor;
  if (!actor) return;
  // Time comes from the frame count and not from a clock, so the same number of steps gives the
  // same time: frame 60 is at 2 seconds.
  const float now = float(g_actor.frames) * kFrameSeconds;
  if (g_actor.frames % kFramesPerRequest == 0) {
    // The first ask starts the idle; each later one the next of the round.
    const uint32_t id = g_actor.requests == 0 ? 1u : kRound[(g_actor.requests - 1) % kRoundLength];
    if (!actor->SetDesiredSequence(id)) plat::Log("game: the demo actor has no sequence %u", id);
    ++g_actor.requests;
  }
  actor->Update(now);
  if (NiAVObject* root = actor->GetModelRoot()) root->Update(now);
  const uint32_t current = actor->GetCurrentAnimation();
  if (current != g_actor.current) {
    // Only a change between two valid sequences counts, so the start of the first one is not a
    // transition.
    if (g_actor.current != NiActorManager::INVALID_SEQUENCE_ID &&
        current != NiActorManager::INVALID_SEQUENCE_ID)
      ++g_actor.transitions;
    g_actor.current = current;
  }
  const NiControllerSequence* s = actor->GetSequence(current);
  // Rounded to whole milliseconds, 0.5 seconds becoming 500, so that the hash takes in an integer.
  g_actor.sequenceTime = s ? uint32_t(std::lround(s->GetLastTime() * 1000.0f)) : 0;
  ++g_actor.frames;
}

std::string DemoActorSummary() {
  if (!g_actor.played) return "none";
  return std::to_string(g_actor.transitions) + "/" + std::to_string(g_actor.listener.heard);
}

uint64_t HashDemoActorState(uint64_t h) {
  const uint32_t words[2] = {g_actor.current, g_actor.sequenceTime};
  // Each byte is mixed in by xor and then multiply, as in FNV-1a, low byte first whatever the
  // machine's byte order. The order of the words matters to the result.
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) h = (h ^ ((w >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  return h;
}

void ReleaseDemoActor() {
  g_actor.actor = nullptr;
  // Lets a later step load the actor again. The frame and request counts stay, so the round would
  // go on from where it stopped unless ResetDemoActorState clears them.
  g_actor.tried = false;
}

void ResetDemoActorState() {
  // Released before the counters are cleared, so any event heard during the release is wiped as
  // well.
  ReleaseDemoActor();
  g_actor.listener.heard = 0;
  g_actor.frames = 0;
  g_actor.requests = 0;
  g_actor.current = NiActorManager::INVALID_SEQUENCE_ID;
  g_actor.transitions = 0;
  g_actor.played = false;
  g_actor.sequenceTime = 0;
}
