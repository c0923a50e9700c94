/*
 * Plays one start-up sound through the audio manager, guarded by an enable switch and a started
 * latch that share one state, and gives the interactive music's last started type as text.
 */
#include "app/demo_sound.h"

#include "audio/audio_manager.h"
#include "audio/streams/interactive_music.h"
#include "audio/xact/qmxact.h"

namespace {

constexpr int32_t kFrontEndCategory = 4;

struct DemoSound {
  bool enabled = false;
  bool started = false;
};
DemoSound g;

}  // namespace

void EnableDemoSound(bool on) { g.enabled = on; }

void StartDemoSound() {
  if (!g.enabled || g.started || !QMXact_HasEngine()) return;
  g.started = true;
  cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("DemoStartUp"), nullptr, 1, nullptr, 0, 0,
                            0, 0, nullptr, nullptr, kFrontEndCategory, true, 1.0f);
}

void StepDemoSound() {}

// Clears only the latch, so a later start can play the sound again.
void StopDemoSound() { g.started = false; }

void ResetDemoSoundState() { g = DemoSound{}; }

std::string DemoMusicState() {
  const int32_t type = InteractiveMusic::Get().LastStartedType();
  return type >= 0 ? std::to_string(type) : "none";
}
