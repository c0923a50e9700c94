/*
 * Carries out the single steps of a sound script: the grain classes read their operands from their
 * record in the bank image and act on the SoundScriptPlayer they are given. Execute returns true
 * when a grain is done and false when it is not, for example while its delay runs or a wave bank
 * is unprepared. Branches and loops work by moving the player's current grain. A grain keeps
 * nothing but its record pointer, so lasting state sits in the player, in the SoundScriptSystem or
 * in the slot's sound record. Before a grain is built its type and fields must pass
 * GrainRecordSize and GrainFieldsValid, because Execute does not check them again.
 */
#include "audio/banks/grains.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/core/memory_heap.h"
#include "audio/banks/sound_script.h"
#include "audio/xact/speaker_levels.h"
#include "audio/xact/qmxact.h"
#include "platform/crand.h"
#include "services/audio_service.h"

namespace {

constexpr uint32_t kWaveBankPrepared = 0x04;

// a + rand() * (b - a - 1) / 32767 in integer arithmetic.
int64_t RandomBetween(int64_t a, int64_t b) {
  // The upper bound is exclusive and b must be above a. With a = 0 and b = 4 the largest rand()
  // gives 3, while one less gives 98298 / 32767 = 2, so the top value comes up far more rarely
  // than the others. The 64-bit operands keep the product from overflowing.
  return a + static_cast<int64_t>(plat::CRand()) * (b - a - 1) / plat::kCRandMax;
}

SoundScriptSystem& System() { return SoundScriptSystem::Get(); }

// A fade field in 1/127 s as milliseconds, truncated (none at 0 or below).
int32_t FadeMs(int32_t field) {
  // A field of 127 gives 1000 ms and 64 gives 503. The cap is applied while the value is still a
  // double, because converting one beyond the int32 range is undefined.
  if (field <= 0) return 0;
  return static_cast<int32_t>(std::min(static_cast<double>(field) / 127.0 * 1000.0, 2147483647.0));
}

// Bytes is the full record length with the 8-byte type and delay header, and must agree with
// GrainRecordSize, which is what the loader uses to step from record to record.
#define GRAIN_CLASS(Name, Bytes)                      \
  class Name final : public GrainType {               \
   public:                                            \
    using GrainType::GrainType;                       \
    uint32_t Size() const override { return Bytes; }  \
    bool Execute(SoundScriptPlayer& player) override; \
  };                                                  \
  static_assert(sizeof(Name) <= sizeof(GrainStorage), "a grain fits its storage");

}  // namespace

GRAIN_CLASS(GrainWave, 40)
GRAIN_CLASS(GrainLFOSettings, 20)
GRAIN_CLASS(GrainPlayChild, 28)
GRAIN_CLASS(GrainNULL, 8)
GRAIN_CLASS(GrainLoopStart, 8)
GRAIN_CLASS(GrainLoopEnd, 8)
GRAIN_CLASS(GrainStopCue, 8)
GRAIN_CLASS(GrainRandomPlay, 12)
GRAIN_CLASS(GrainRandomDelay, 12)
GRAIN_CLASS(GrainRandomPitchBend, 8)
GRAIN_CLASS(GrainSetRegister, 12)
GRAIN_CLASS(GrainSetRegisterRandom, 12)
GRAIN_CLASS(GrainDecRegister, 12)
GRAIN_CLASS(GrainTestRegister, 12)
GRAIN_CLASS(GrainMarker, 12)
GRAIN_CLASS(GrainGotoMarker, 12)
GRAIN_CLASS(GrainGotoRandomMarker, 16)
GRAIN_CLASS(GrainWaitForVoices, 8)
GRAIN_CLASS(GrainPlayCycle, 12)
GRAIN_CLASS(GrainAddToRegister, 12)
GRAIN_CLASS(GrainKeyOffVoices, 8)
GRAIN_CLASS(GrainOnStopMarker, 8)

#define WAIT_DELAY() \
  if (!player.WaitDelay(Delay())) return false

bool GrainWave::Execute(SoundScriptPlayer& player) {
  // Returns false until the delay has run out, so nothing below may happen earlier. The same line
  // opens nearly all the other grains.
  WAIT_DELAY();
  const int32_t fixedVolume = I32(12);
  const int32_t level = svc::Audio().SoundEffectVolumeLevel();
  // A wave that could not be heard, or has no voice place in the player, counts as played: the
  // script goes on instead of waiting.
  if (fixedVolume <= 0 || player.GetVolumeFactor() <= 0.0f || level < 1 || !player.HasFreeVoice())
    return true;
  SoundBankSlot* slot = player.Slot();
  if (!slot) return true;
  char stem[64];
  slot->Stem(static_cast<uint16_t>(player.m_soundIndex), stem, sizeof stem);
  char name[80];
  // The cue name is the sound's stem with the record's number appended: stem "step" and number 3
  // ask for "step3".
  std::snprintf(name, sizeof name, "%s%d", stem, I32(36));
  // Without the registry's table, the slot's own wave bank.
  int32_t waveBank = slot->m_waveBankId;
  svc::Audio().LoadedBankWaveBank(player.m_bankSlot, waveBank);
  if (waveBank == -1) return true;
  uint32_t state = 0;
  QMXact_GetWaveBankState(waveBank, &state);
  // Tested before a voice slot is taken, so a grain held up by an unprepared wave bank does not
  // occupy one.
  if (!(state & kWaveBankPrepared)) return false;
  const int32_t entry = System().AllocateVoiceSlot();
  if (entry < 0) return false;
  int32_t cue;
  {
    ScopedMemoryTag tag(MemoryTagName::kAudio);
    cue = QMXact_PrepareCueByName(slot->m_soundBankId, name);
  }
  // Stored before the failure test, so after a failed prepare the entry holds -1 and no voice of
  // the player refers to it.
  System().m_voiceTable[entry] = cue;
  if (cue == -1) return true;
  QMXact_ClearCueLevels(cue, 1);
  QMXact_SetCuePitch(cue, 0.0f);
  const int32_t fadeIn = FadeMs(I32(20)), fadeOut = FadeMs(I32(24));
  QMXact_PlayCue(cue, fadeIn, fadeOut);
  // Chooses where the volume comes from: 0 or less is the fixed field, 1 is random, 2 to 5 are
  // local registers 0 to 3, 6 to 37 are global registers 0 to 31, and anything higher is full
  // volume. A source of 7 therefore reads global register 1.
  const int32_t source = I32(8);
  float v;
  if (source <= 0)
    v = static_cast<float>(fixedVolume) / 127.0f;
  else if (source == 1)
    v = static_cast<float>(RandomBetween(0, 65535)) / 65535.0f;
  else if (source <= 5)
    v = static_cast<float>(player.m_localRegisters[source - 2]) / 127.0f;
  else if (source <= 37)
    v = static_cast<float>(System().m_globalRegisters[source - 6]) / 127.0f;
  else
    v = 1.0f;
  v *= player.GetVolumeFactor();
  const int32_t divisor = I32(32);
  if (divisor > 0) v /= static_cast<float>(divisor);
  // A decibel is 100 millibels, hence the 0.01.
  QMXact_SetCueVolume(cue, static_cast<float>(LinearToMillibels(v)) * 0.01f);
  QMXact_SetCueReverbLevel(cue, I32(28) != 0 ? 1.0f : 0.0f);
  const int32_t azimuth = I32(16);
  const float* root = player.GetRootLevels();
  // 0 and -1 both mean no direction of its own: the cue then takes the root's six speaker levels,
  // or silence on all six without a root. Any other azimuth is panned using only the first root
  // level.
  if (azimuth != 0 && azimuth != -1) {
    QMXact_SetCueAzimuth(cue, azimuth);
    QMXact_PanCue(cue, 0, azimuth, root ? root[0] : 0.0f);
  } else {
    const float none[6] = {};
    QMXact_SetCueSpeakerLevels(cue, root ? root : none);
  }
  // Notes the voice table entry in the first empty place, which is how the player finds this cue
  // again. HasFreeVoice above was asked for this place.
  for (uint8_t& voice : player.m_voices)
    if (voice == kNoVoice) {
      voice = static_cast<uint8_t>(entry);
      break;
    }
  return true;
}

bool GrainLFOSettings::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  return true;
}

bool GrainPlayChild::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  SoundBankSlot* slot = player.Slot();
  if (!slot || slot->m_state != kSlotReady) return true;
  SoundScriptPlayer* child =
      System().AllocatePlayer(player.m_bankSlot, static_cast<int16_t>(U16(8)), &player);
  // With no player to be had, the child is left out and the parent's script continues.
  if (!child) return true;
  child->m_soundBankId = player.m_soundBankId;
  player.AddChild(child);
  player.m_state = kPlayerChildrenStarted;
  // The child must already be in the list here, so that it gets its first step within this call.
  player.StepChildren();
  return true;
}

bool GrainNULL::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  return true;
}

bool GrainLoopStart::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  return true;
}

bool GrainLoopEnd::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  // Takes the nearest loop start before this grain and does not pair starts with ends. If there is
  // none, the script is ended in the same way as by GrainStopCue.
  for (int32_t i = player.m_current - 1; i >= 0; --i) {
    SoundBankSlot* slot = player.Slot();
    GrainType* g = slot ? slot->Grain(static_cast<uint16_t>(player.m_soundIndex), i) : nullptr;
    if (g && g->Kind() == kGrainLoopStart) {
      player.GoTo(i);
      return true;
    }
  }
  player.m_current = -1;
  return true;
}

bool GrainStopCue::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  player.m_current = -1;
  return true;
}

bool GrainRandomPlay::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  const int32_t n = I8(8), b = I8(9);
  // For n = 3 the block picked is 0, 1 or 2.
  player.SelectBlock(static_cast<int32_t>(RandomBetween(0, n)), b, n);
  return true;
}

bool GrainRandomDelay::Execute(SoundScriptPlayer& player) {
  // The range field counts 1/240 s, so 120 becomes 500 ms on top of the fixed delay. The sum is
  // drawn anew at each call, so a repeated call hands WaitDelay a different number.
  const int64_t range = static_cast<int64_t>(I32(8)) * 1000 / 240;
  const int64_t delay = RandomBetween(Delay(), Delay() + range);
  if (!player.WaitDelay(static_cast<int32_t>(delay))) return false;
  return true;
}

bool GrainRandomPitchBend::Execute(SoundScriptPlayer&) { return true; }

bool GrainSetRegister::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  // Register numbers run from -32 to 3: 0 to 3 are the player's own, negative ones the global
  // registers shared by all players. GrainFieldsValid has checked the number at load.
  player.Register(I8(8)) = I8(9);
  return true;
}

bool GrainSetRegisterRandom::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  player.Register(I8(8)) = static_cast<int8_t>(RandomBetween(I8(9), I8(10)));
  return true;
}

bool GrainDecRegister::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  int8_t& r = player.Register(I8(8));
  // Unsigned arithmetic makes the register wrap: -128 becomes 127.
  r = static_cast<int8_t>(static_cast<uint8_t>(r) - 1u);
  return true;
}

bool GrainTestRegister::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  const int8_t r = player.Register(I8(8)), value = I8(10);
  // Byte 9 holds the expected outcome: 2 for greater, 1 for equal, 0 for less. On a mismatch at
  // grain 5 the call is GoTo(7), so grain 6, the one that depends on the test, does not follow.
  const int8_t result = r > value ? 2 : (r == value ? 1 : 0);
  if (result != I8(9)) player.GoTo(player.m_current + 2);
  return true;
}

bool GrainMarker::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  return true;
}

namespace {
// Searches from the start of the script, so the first of several markers with the same id wins. If
// none has it, the player's position is left alone and the script carries on after the jump grain.
void GoToMarker(SoundScriptPlayer& player, int32_t id) {
  SoundBankSlot* slot = player.Slot();
  if (!slot) return;
  const int32_t count = player.GrainCount();
  for (int32_t i = 0; i < count; ++i) {
    GrainType* g = slot->Grain(static_cast<uint16_t>(player.m_soundIndex), i);
    uint32_t size = 0;
    const uint8_t* rec = g ? g->RecordAndSize(&size) : nullptr;
    if (g && g->Kind() == kGrainMarker &&
        static_cast<int32_t>(uint32_t{rec[8]} | uint32_t{rec[9]} << 8 | uint32_t{rec[10]} << 16 |
                             uint32_t{rec[11]} << 24) == id) {
      player.GoTo(i);
      return;
    }
  }
}
}  // namespace

bool GrainGotoMarker::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  GoToMarker(player, I32(8));
  return true;
}

bool GrainGotoRandomMarker::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  // The second id is exclusive: fields 10 and 13 choose among markers 10, 11 and 12.
  GoToMarker(player, static_cast<int32_t>(RandomBetween(I32(8), I32(12))));
  return true;
}

bool GrainWaitForVoices::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  if (!player.AnyVoiceInUse()) return true;
  player.m_state = kPlayerAboutToRun;
  return false;
}

bool GrainPlayCycle::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  SoundBankSlot* slot = player.Slot();
  if (!slot) return true;
  const int32_t n = I8(8), b = I8(9);
  const uint16_t sound = static_cast<uint16_t>(player.m_soundIndex);
  // The position is kept in the sound's record, so all players of this sound share one cycle. It
  // advances before use: with n = 3, a stored 0 selects block 1, then 2, then 0.
  int32_t c = slot->CyclePosition(sound) + 1;
  if (c >= n) c = 0;
  slot->SetCyclePosition(sound, static_cast<int8_t>(c));
  player.SelectBlock(c, b, n);
  return true;
}

bool GrainAddToRegister::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  // Here the register number is at byte 9 and the amount at byte 8, the reverse of the other
  // register grains. The sum wraps, so 127 plus 1 gives -128.
  int8_t& r = player.Register(I8(9));
  r = static_cast<int8_t>(static_cast<uint8_t>(r) + static_cast<uint8_t>(I8(8)));
  return true;
}

bool GrainKeyOffVoices::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  player.KeyOffVoices();
  return true;
}

bool GrainOnStopMarker::Execute(SoundScriptPlayer& player) {
  WAIT_DELAY();
  // Parks the script without finishing the grain, so it takes a state change from elsewhere to
  // move the player on.
  player.m_state = kPlayerParked;
  return false;
}

uint32_t GrainRecordSize(int8_t type) {
  switch (type) {
    case kGrainWave:
      return 40;
    case kGrainLFOSettings:
      return 20;
    case kGrainPlayChild:
      return 28;
    case kGrainRandomPlay:
    case kGrainRandomDelay:
    case kGrainSetRegister:
    case kGrainSetRegisterRandom:
    case kGrainDecRegister:
    case kGrainTestRegister:
    case kGrainMarker:
    case kGrainGotoMarker:
    case kGrainPlayCycle:
    case kGrainAddToRegister:
      return 12;
    case kGrainGotoRandomMarker:
      return 16;
    case kGrainNULL:
    case kGrainLoopStart:
    case kGrainLoopEnd:
    case kGrainStopCue:
    case kGrainRandomPitchBend:
    case kGrainWaitForVoices:
    case kGrainKeyOffVoices:
    case kGrainOnStopMarker:
      return 8;
    default:
      return 0;
  }
}

// The object lives in the caller's storage, so the caller must run its destructor by hand. Only
// the record pointer is kept, so the record has to outlive the grain.
GrainType* CreateGrain(int8_t type, const uint8_t* record, void* storage) {
  switch (type) {
#define MAKE(Kind, Class) \
  case Kind:              \
    return new (storage) Class(record);
    MAKE(kGrainWave, GrainWave)
    MAKE(kGrainLFOSettings, GrainLFOSettings)
    MAKE(kGrainPlayChild, GrainPlayChild)
    MAKE(kGrainNULL, GrainNULL)
    MAKE(kGrainLoopStart, GrainLoopStart)
    MAKE(kGrainLoopEnd, GrainLoopEnd)
    MAKE(kGrainStopCue, GrainStopCue)
    MAKE(kGrainRandomPlay, GrainRandomPlay)
    MAKE(kGrainRandomDelay, GrainRandomDelay)
    MAKE(kGrainRandomPitchBend, GrainRandomPitchBend)
    MAKE(kGrainSetRegister, GrainSetRegister)
    MAKE(kGrainSetRegisterRandom, GrainSetRegisterRandom)
    MAKE(kGrainDecRegister, GrainDecRegister)
    MAKE(kGrainTestRegister, GrainTestRegister)
    MAKE(kGrainMarker, GrainMarker)
    MAKE(kGrainGotoMarker, GrainGotoMarker)
    MAKE(kGrainGotoRandomMarker, GrainGotoRandomMarker)
    MAKE(kGrainWaitForVoices, GrainWaitForVoices)
    MAKE(kGrainPlayCycle, GrainPlayCycle)
    MAKE(kGrainAddToRegister, GrainAddToRegister)
    MAKE(kGrainKeyOffVoices, GrainKeyOffVoices)
    MAKE(kGrainOnStopMarker, GrainOnStopMarker)
#undef MAKE
    default:
      return nullptr;
  }
}

bool GrainFieldsValid(int8_t type, const uint8_t* record, int32_t soundCount) {
  auto reg = [record](int at) {
    const int8_t r = static_cast<int8_t>(record[at]);
    // Execute indexes registers with these bytes unchecked, so a bank holding a number outside -32
    // to 3 has to be refused here.
    return r >= -kSoundScriptGlobalRegisters && r < kPlayerLocalRegisters;
  };
  switch (type) {
    case kGrainSetRegister:
    case kGrainSetRegisterRandom:
    case kGrainDecRegister:
    case kGrainTestRegister:
      return reg(8);
    case kGrainAddToRegister:
      return reg(9);
    case kGrainPlayChild:
      return (record[8] | record[9] << 8) < soundCount;
    default:
      return true;
  }
}
