// A sound-bank file image through the slot's parser, the sound engine's bank
// readers and, when it loads, a play of every sound for a few frames.
#include <cstdint>
#include <cstring>

#include "app/core/frame_timer.h"
#include "audio/banks/sound_script.h"
#include "audio/xact/qmxact.h"
#include "engine/core/ni_init.h"
#include "platform/clock.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    // The frame loop below moves this clock by hand, so playback timing does not hang on how fast
    // the run goes.
    plat::clock::SetMode(plat::clock::Mode::Fake);
    NiInit(nullptr);
    return true;
  }();
  (void)once;
  if (size > (1u << 20)) return 0;
  const uint8_t settings[1] = {1};
  if (!QMXact_Initialise(settings, sizeof settings)) return 0;
  SoundScriptSystem& sys = SoundScriptSystem::Get();
  SoundBankSlot& slot = sys.m_slots[0];
  slot.m_inUse = 1;
  // Empty input still gets a one-byte buffer, while m_imageSize stays 0 and the copy is skipped.
  slot.m_image = new uint8_t[size ? size : 1];
  if (size) std::memcpy(slot.m_image, data, size);
  slot.m_imageSize = static_cast<uint32_t>(size);
  if (slot.ParseImage()) {
    slot.m_state = kSlotReady;
    QMXact_DoWork(0);
    // At most the first 16 sounds are started, which bounds the work a large bank can cause.
    for (int32_t i = 0; i < slot.m_soundCount && i < 16; ++i)
      sys.PlaySoundInBank(&slot, static_cast<uint16_t>(i), nullptr, 0);
    // Game time and the platform clock advance together, 8 steps of 100 ms making 800 ms per
    // input.
    for (int frame = 1; frame <= 8; ++frame) {
      CFrameTimer::m_gameTimeMs += 100;
      plat::clock::AdvanceMs(100);
      sys.Update();
      QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
    }
  }
  // The slot belongs to a shared system that outlives this call, so refused images come through
  // here too.
  ResetSoundScriptState();
  QMXact_ResetState();
  return 0;
}
