// A minigame's sound bank through the audio subsystem's own registry, and the timer's
// warning sounds on their handles.
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "audio/audio_provider.h"
#include "audio/bank_manager.h"
#include "minigames/framework/minigame.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/audio_config_writer.h"
#include "tools/lib/sound_bank_writer.h"

namespace {

struct Probe : Minigame {
  void Update() override {}
  void Render() override {}
  void Start() override {}
  void End() override {}
};

// LoadSoundBank is given the bare name "EngClass" and the bank is then found under this one, so
// the load puts the folder in front and the extension behind.
constexpr const char* kEngClassFile = "MINIGAME\\EngClass.bnk";

class MinigameSoundTest : public SoundBankTest {
 protected:
  ScopedProvider<AudioService, AudioProvider> audio_;
  ScopedService<PedService> peds_;
  ScopedService<CameraService> camera_;
  ScopedService<WorldService> world_;
  ScopedService<HudService> hud_;
  ScopedService<ShellService> shell_;

  void SetUp() override {
    SoundBankTest::SetUp();
    // The audio manager is reached through static calls, so its state outlives a test; it is reset
    // here and again in TearDown to keep one test's banks from the next.
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 1000;
    const Bytes english = EngClassSeaFile();
    // Built from an iterator pair because the bank is binary: a string made from a plain char
    // pointer would stop at the first zero byte.
    Put("audio/xact/ENGCLASS.sea", std::string(english.begin(), english.end()));
    // The framework's own timer sounds, resident as a static bank would keep them.
    const Bytes timers = WriteSeaFile({{"TimerWarn", "Beep", 1.0f, {grain::Wave(1)}},
                                       {"TimerWarnLoop", "Beep", 1.0f, {grain::Wave(2)}},
                                       {"TimerBell", "Beep", 1.0f, {grain::Wave(1)}}},
                                      EngineSounds(), EngineWaves());
    Put("audio/xact/TIMERS.sea", std::string(timers.begin(), timers.end()));
    // The class bank is MANUAL and stays unloaded until LoadSoundBank asks for it. Timers is
    // STATIC, and the timer test plays from it with no load call of its own.
    Put("Audio/CONFIG/bankinfo.txt",
        WriteBankInfo({{kEngClassFile, "MANUAL", ""}, {"GLOBAL\\Timers.bnk", "STATIC", ""}}));
    cSNDAudioManager::InitialiseBankManager();
    cSNDAudioManager::Initialise();
    ASSERT_NE(cSNDAudioManager::Queue(), nullptr);
  }
  void TearDown() override {
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
};

TEST_F(MinigameSoundTest, TheBankIsHeldFromLoadToRelease) {
  // The number is the place in the table, not the order of the list: Scramble comes first here yet
  // lands in soundIds[1], and ChalkShort in soundIds[0].
  const MinigameSoundEntry entries[] = {{1, "Scramble"}, {0, "ChalkShort"}};
  {
    Probe p;
    EXPECT_FALSE(svc::Audio().IsBankLoaded(kEngClassFile));
    ASSERT_TRUE(p.LoadSoundBank(2, entries, "EngClass"));
    EXPECT_TRUE(svc::Audio().IsBankLoaded(kEngClassFile));
    EXPECT_EQ(p.soundBankId, BankManager().FindBankByFileName(kEngClassFile));
    EXPECT_EQ(p.soundIds[0], cSNDAudioManager::GetSoundId("ChalkShort"));
    EXPECT_EQ(p.soundIds[1], cSNDAudioManager::GetSoundId("Scramble"));
    p.PlayBankSound(1);
    p.PlayBankSound(7);  // past the table: nothing
    // Of the two calls above, index 1 queues a sound and index 7, with a table of 2, queues none,
    // so the count is 1.
    EXPECT_EQ(cSNDAudioManager::Queue()->Count(), 1);
  }
  // The destructor let go of the bank.
  EXPECT_FALSE(svc::Audio().IsBankLoaded(kEngClassFile));
}

TEST_F(MinigameSoundTest, AnUnknownBankLeavesTheSoundsSilentButTheTableMade) {
  const MinigameSoundEntry entries[] = {{0, "ChalkShort"}};
  Probe p;
  // A true return does not mean the bank was found. The caller learns that from soundBankId, which
  // is -1 for a missing bank and 0 after ReleaseSounds.
  EXPECT_TRUE(p.LoadSoundBank(1, entries, "NoSuchClass"));
  EXPECT_EQ(p.soundBankId, -1);
  EXPECT_FALSE(svc::Audio().IsBankLoaded("MINIGAME\\NoSuchClass.bnk"));
  EXPECT_FALSE(svc::Audio().IsBankLoaded(nullptr));
  p.ReleaseSounds();
  EXPECT_EQ(p.soundIds, nullptr);
  EXPECT_EQ(p.soundBankId, 0);
}

TEST_F(MinigameSoundTest, TheBellStopsTheWarningLoop) {
  Probe p;
  p.warnTime = 10.0f;
  p.warnLoopTime = 5.0f;
  // A sound starts within the second above its limit: 10.5 sets off the warning set for 10, 5.5
  // the loop set for 5, and 0.9 the bell.
  p.UpdateTimerWarnings(10.5f);
  EXPECT_NE(p.warnSound.Get(), nullptr);
  EXPECT_EQ(p.warnLoopSound.Get(), nullptr);
  p.UpdateTimerWarnings(5.5f);
  SFXItem* loop = p.warnLoopSound.Get();
  // The loop has to be seen running first, or a null handle after the bell would prove nothing.
  ASSERT_NE(loop, nullptr);
  p.UpdateTimerWarnings(0.9f);
  EXPECT_EQ(p.warnLoopSound.Get(), nullptr);
  EXPECT_NE(p.bellSound.Get(), nullptr);
  // Succeeding stops a loop that is still going.
  Probe q;
  q.warnLoopTime = 5.0f;
  q.UpdateTimerWarnings(5.5f);
  ASSERT_NE(q.warnLoopSound.Get(), nullptr);
  q.Succeed();
  EXPECT_EQ(q.warnLoopSound.Get(), nullptr);
  EXPECT_TRUE(q.success);
}

// The demo tree's lesson banks hold every sound their lessons load, under the lessons' names.
class LessonBankTest : public SoundBankTest {};

TEST_F(LessonBankTest, EachLessonsBankHoldsEverySoundItsLessonLoads) {
  struct Case {
    const char* bank;
    Bytes bytes;
    std::vector<const char*> sounds;
  };
  const Case cases[] = {
      {kEngClassBankName,
       EngClassSeaFile(),
       {"ChalkShort", "ChalkLong", "ChalkMedWrite", "ChalkBoardWipe", "ChalkSelectDWN",
        "ChalkNails", "TimeWarning", "Scramble"}},
      {kBioClassBankName,
       BioClassSeaFile(),
       {"SELECT_TOOL", "PIN", "SCALPEL", "TWEEZE", "DROP", "LIFT", "ERROR", "TimeWarning",
        "IDENTIFY"}},
      {kGeoClassBankName,
       GeoClassSeaFile(),
       {"SelFlag", "DropCorrect", "DropIncorrect", "MapFinish", "NewMap", "RollOverFlag",
        "FlagSlide", "FlagFalls", "TimedWarning"}},
      {kMthClassBankName,
       MthClassSeaFile(),
       {"NewEquation", "MathCorrect", "MathIncorrect", "MathTimeWarn", "MathTimeWarnLOO"}},
      {kArtClassBankName,
       ArtClassSeaFile(),
       {"Brush", "LineDraw", "LineSuccess", "TimeWarning", "PlyrHitsCrawlr", "EnemySpawn",
        "EnemyDestroyd", "HatrickDestroyd", "PwrUpSpawn", "GlueFreeze", "Scissors", "SpeedBoost",
        "Erasor", "ArtMusic", "ArtFail", "ArtSuccess"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bank);
    SoundBankSlot* slot = Sys().LoadBank(AddBank(c.bank, c.bytes), false);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->m_state, kSlotReady);
    // The count and the lookups work together: a missing or renamed sound fails the lookup, an
    // extra one fails the count. The maths bank, with five names listed, must hold exactly 5.
    EXPECT_EQ(slot->m_soundCount, static_cast<int32_t>(c.sounds.size()));
    for (const char* name : c.sounds)
      EXPECT_NE(slot->FindSound(HashSoundName(name)), kNoSound) << name;
  }
}

}  // namespace
