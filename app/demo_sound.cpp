#include "app/demo_sound.h"

#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "audio/banks/sound_script.h"
#include "audio/speaker_levels.h"
#include "audio/xact/qmxact.h"
#include "platform/overlapped_file.h"

namespace {

constexpr uint32_t kSettingsCapacity = 114688;
constexpr int32_t kDemoBankIndex = 0;
constexpr int32_t kFullVolume = 1024;

struct DemoSound {
  bool enabled = false;
  bool started = false;
  SoundBankSlot* slot = nullptr;
  // The one bank-information entry the demo loads from.
  uint8_t flags = 0;
  int32_t cachedSize = -1;
  int32_t cachedHandle = -1;
};
DemoSound g;

bool DemoBankInfo(int32_t bankIndex, SoundBankInfoRef* out) {
  if (bankIndex != kDemoBankIndex) return false;
  out->name = "Demo";
  out->flags = &g.flags;
  out->cachedSize = &g.cachedSize;
  out->cachedHandle = &g.cachedHandle;
  return true;
}

void ReleaseDemoBank() {
  if (g.slot) SoundScriptSystem::Get().UnloadBank(g.slot);
  g.slot = nullptr;
}

}  // namespace

void EnableDemoSound(bool on) { g.enabled = on; }

void StartDemoSound() {
  if (!g.enabled || g.started) return;
  g.started = true;
  std::vector<uint8_t> settings(kSettingsCapacity);
  const int32_t size =
      FileLoadWhole("audio\\xact\\VRNQSTL.xgs", settings.data(), kSettingsCapacity, "rb");
  if (size < 1 || !QMXact_Initialise(settings.data(), static_cast<uint32_t>(size))) return;
  QMXactHooks hooks;
  hooks.releaseAudioUsers = ReleaseDemoBank;
  SetQMXactHooks(hooks);
  SoundScriptHooks scripts = GetSoundScriptHooks();
  if (!scripts.bankInfo) {
    scripts.bankInfo = DemoBankInfo;
    SetSoundScriptHooks(scripts);
  }
  SoundScriptSystem& system = SoundScriptSystem::Get();
  g.slot = system.LoadBank(kDemoBankIndex, false);
  if (!g.slot) return;
  float levels[kSpeakerLevelCount] = {};
  LevelsFromVolume(levels, kFullVolume);
  system.PlaySoundById(HashSoundName("DemoStartUp"), true, levels, kSpeakerLevelCount);
}

void StepDemoSound() {
  if (!g.started) return;
  UpdateListenerOrientation();
  SoundScriptSystem::Get().Update();
  QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
}

void StopDemoSound() {
  if (!g.started) return;
  ReleaseDemoBank();
  if (QMXact_HasEngine()) QMXact_Shutdown();
  SetQMXactHooks(QMXactHooks{});
  if (g.cachedHandle != -1) plat::CloseOverlappedFile(g.cachedHandle);
  g.started = false;
}

void ResetDemoSoundState() {
  StopDemoSound();
  SoundScriptHooks scripts = GetSoundScriptHooks();
  if (scripts.bankInfo == DemoBankInfo) {
    scripts.bankInfo = nullptr;
    SetSoundScriptHooks(scripts);
  }
  g = DemoSound{};
}
