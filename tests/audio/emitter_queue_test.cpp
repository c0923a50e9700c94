/*
 * Checks how sound emitters are read from configuration, started and stopped around the listener,
 * and how one stream point is chosen among those offered. EmitterTest builds on the sound layer
 * started by SoundBankTest, stubs the services that tell the area, the mission and the player, and
 * loads a bank with one sound. Frame moves both clocks and updates the audio manager. Streams take
 * two steps: Propose or Q().Update picks a candidate, then Streams().Update hands it to the second
 * player, so a test can look between the two.
 */
#include "audio/emitter_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "audio/audio_provider.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/sound_conditions.h"
#include "audio/streams/sound_stream.h"
#include "audio/volume_rules.h"
#include "gameplay/game_clock.h"
#include "gameplay/gameplay_provider.h"
#include "platform/clock_control.h"
#include "platform/log.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/audio_config_writer.h"
#include "tools/lib/playlist_writer.h"
#include "world/entities/entity.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"

namespace {

// Area codes have gaps, and a code without a name gives an empty string, not null. The point list
// tests rely on area 0: their lists are named after MainMap.
struct AreaShell : ShellService {
  const char* AreaName(int32_t code) override {
    switch (code) {
      case 0:
        return "MainMap";
      case 2:
        return "School_Hallways";
      case 42:
        return "TGOKart";
      default:
        return "";
    }
  }
};

struct MissionStory : StoryService {
  int32_t current = -1;
  int32_t CurrentMission() override { return current; }
  bool AnyMissionActive() override { return current >= 0; }
};

class Listener : public CEntity {
 public:
  void SetupLighting() override {}
};
Listener* g_player = nullptr;
struct ListenerPeds : PedService {
  CEntity* PlayerPedEntity() override { return g_player; }
};

class EmitterTest : public SoundBankTest {
 protected:
  // Each stub stands before the guard that registers it. Members are destroyed in reverse order,
  // so the guard lets go of the stub while it still exists.
  AreaShell shell_;
  ScopedService<ShellService> shellGuard_{&shell_};
  MissionStory story_;
  ScopedService<StoryService> storyGuard_{&story_};
  ListenerPeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<CameraService> camera_;
  ScopedService<WorldService> world_;
  ScopedService<HudService> hud_;
  Listener player_;
  // The ambience playlist holds the streams "Near" and "Far".
  void PutAmbsPlaylist() {
    const Bytes b = WritePlaylist({{"Near", SineTone(110, 0.5, 8000, 0.3), 8000, true},
                                   {"Far", SineTone(110, 0.5, 8000, 0.3), 8000, true}});
    Put("audio/PLAYLIST/AMBS.BIN", std::string(b.begin(), b.end()));
    ASSERT_TRUE(cSNDStreamManager::Get().Playlists().Add("audio\\PLAYLIST\\AMBS.BIN", false));
  }

  void SetUp() override {
    // The base comes first: it prepares the data root and starts the sound layer that the bank
    // below is loaded into. The audio manager is initialised last, with clock, listener and bank
    // already in place.
    SoundBankTest::SetUp();
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 1000;
    CFrameTimer::m_timeStep = 1.0f;
    CGameClock::SetTime(12, 0);
    player_.SetPositionXYZ(0.0f, 0.0f, 0.0f);
    g_player = &player_;
    const Bytes waves = WriteWaveBank("W", {{SineTone(110, 0.2, 22050, 0.5), 22050}});
    const Bytes sounds = WriteEngineSoundBank("W", {{"Hum1", 0, 255}});
    ASSERT_NE(
        Sys().LoadBank(AddBank("S", WriteSeaFile({{"MachineHum", "Hum", 1.0f, {grain::Wave(1)}}},
                                                 sounds, waves)),
                       false),
        nullptr);
    QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
    cSNDAudioManager::InitialiseBankManager();
    cSNDAudioManager::Initialise();
  }
  void TearDown() override {
    ResetAudioManagerState();
    // The listener is a member of the fixture, so a pointer kept past the test would dangle.
    g_player = nullptr;
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
  void Frame() {
    // Game time and the platform's fake clock move by the same 20 ms, so code reading either one
    // sees the same frame length.
    CFrameTimer::m_gameTimeMs += 20;
    plat::clock::AdvanceMs(20);
    cSNDAudioManager::Update();
  }
  static int32_t Id(const char* name) { return cSNDAudioManager::GetSoundId(name); }
  EmitterQueue& Q() { return Emitters(); }
};

TEST_F(EmitterTest, TriggerEmitterLinesAreTakenAsWrittenAndBadOnesLeftOut) {
  // Of the six lines after the heading two remain. The third names an unknown area, the fourth has
  // an 80-character trigger name, and the two added by hand are a comment and a line of two
  // columns. The second is kept although the loaded bank has no Bell, so an unknown sound does not
  // drop a line.
  const std::string text = WriteTriggerEmitters({{"T_Yard", "mainmap", "MachineHum", "all"},
                                                 {"T_Hall", "School_Hallways", "Bell", "rS"},
                                                 {"T_Nowhere", "NoSuchArea", "Hum", "all"},
                                                 {std::string(80, 'x'), "MainMap", "Hum", "all"}}) +
                           "#\tcomment\tline\tx\n" + "a\tb\n";
  ASSERT_EQ(Q().ReadTriggerEmitters(text.data(), static_cast<uint32_t>(text.size())), 2);
  EXPECT_EQ(Q().TriggerEmitter(0).area, 0) << "area names match in any case";
  EXPECT_EQ(Q().TriggerEmitter(0).triggerKey, ComputeNameHash("T_Yard"));
  EXPECT_EQ(Q().TriggerEmitter(0).soundId, Id("MachineHum"));
  EXPECT_EQ(Q().TriggerEmitter(0).weatherMask, kWeatherAll);
  EXPECT_EQ(Q().TriggerEmitter(1).area, 2);
  EXPECT_EQ(Q().TriggerEmitter(1).weatherMask, kWeatherRain | kWeatherSummer);
}

// The writer's bytes, written out by hand.
TEST_F(EmitterTest, TheTriggerEmitterWriterWritesTabbedLines) {
  EXPECT_EQ(WriteTriggerEmitters({{"T", "MainMap", "Hum", "FW"}}),
            "# trigger\tarea\tsound\tweather\nT\tMainMap\tHum\tFW\n");
}

TEST_F(EmitterTest, OnlyTheFirst130TriggerEmittersAreKept) {
  std::vector<TriggerEmitterLine> lines;
  for (int i = 0; i < 140; ++i) lines.push_back({"T" + std::to_string(i), "MainMap", "Hum", ""});
  const std::string text = WriteTriggerEmitters(lines);
  EXPECT_EQ(Q().ReadTriggerEmitters(text.data(), static_cast<uint32_t>(text.size())),
            kTriggerEmitterEntries);
}

TEST_F(EmitterTest, AScriptEmitterSoundsInRangeAndStopsOnlyAtItsExactPosition) {
  const CVector at(3.0f, 0.0f, 0.0f);
  ASSERT_TRUE(Q().StartScriptEmitter(at, Id("MachineHum"), 1, false));
  Frame();
  Frame();
  EXPECT_EQ(Q().Sounding(), 1);
  // Stopping compares the stored position without any tolerance, so a script must pass the very
  // floats it started with.
  Q().StopScriptEmitter(CVector(3.0f, 0.0001f, 0.0f), Id("MachineHum"));
  Frame();
  EXPECT_EQ(Q().Sounding(), 1) << "0.0001 away is another emitter";
  Q().StopScriptEmitter(at, Id("MachineHum"));
  Frame();
  EXPECT_EQ(Q().Sounding(), 0);
  EXPECT_EQ(Q().ScriptSlot(0).soundId, 0);
}

TEST_F(EmitterTest, AnEmitterOutOfItsCurvesRangeStops) {
  ASSERT_TRUE(Q().StartScriptEmitter(CVector(2.0f, 0.0f, 0.0f), Id("MachineHum"), 1, false));
  Frame();
  Frame();
  ASSERT_EQ(Q().Sounding(), 1);
  // The emitter lies at x = 2, so this puts the listener 8 units past the cut-off of curve 1.
  // Taking the limit from the table keeps the distance right if the curve changes.
  player_.SetPositionXYZ(static_cast<float>(VolumeTable::GetCutOff(1)) + 10.0f, 0.0f, 0.0f);
  Frame();
  EXPECT_EQ(Q().Sounding(), 0);
  EXPECT_FALSE(Q().EmitterAt(0).HasPosition());
}

TEST_F(EmitterTest, ACutsceneStopsEmittersAndStartsNone) {
  ASSERT_TRUE(Q().StartScriptEmitter(CVector(2.0f, 0.0f, 0.0f), Id("MachineHum"), 1, false));
  Frame();
  Frame();
  ASSERT_EQ(Q().Sounding(), 1);
  Q().SetStopped(true);
  // The script's request was never withdrawn with StopScriptEmitter. If the stop acted for one
  // pass alone, the second Update could start the emitter again; two calls show that it stays
  // silent.
  Q().Update();
  Q().Update();
  EXPECT_EQ(Q().Sounding(), 0);
  EXPECT_FALSE(Q().EmitterAt(0).HasPosition());
}

TEST_F(EmitterTest, TwoEmittersAreNeverStartedAtOnePosition) {
  Emitter::Setup s;
  s.position = CVector(1.0f, 1.0f, 0.0f);
  s.soundId = Id("MachineHum");
  s.curve = 1;
  Q().StartEmitter(s);
  s.id = 9;
  Q().StartEmitter(s);
  int used = 0;
  for (int i = 0; i < kEmitterCount; ++i) used += Q().EmitterAt(i).HasPosition() ? 1 : 0;
  EXPECT_EQ(used, 1);
}

TEST_F(EmitterTest, TheScriptEmitterTableHoldsSixteen) {
  for (int i = 0; i < kScriptEmitterSlots; ++i)
    EXPECT_TRUE(
        Q().StartScriptEmitter(CVector(static_cast<float>(i), 50.0f, 0.0f), Id("Hum"), 1, false));
  // This position is new, y being 0 and not 50, so the refusal comes from the full table and not
  // from a position already held.
  EXPECT_FALSE(Q().StartScriptEmitter(CVector(0.0f, 0.0f, 0.0f), Id("Hum"), 1, false));
  EXPECT_FALSE(Q().StartScriptEmitter(CVector(0.0f, 0.0f, 0.0f), 0, 1, false));
}

struct MissionCase {
  const char* name;
  int32_t mission;
  uint8_t flags;
  int32_t running;
  bool passes;
  bool quieter;
};
class EmitterMissionTest : public ::testing::TestWithParam<MissionCase> {};
// A mission of -1 fits any state, -2 passes while none runs, and -1000000 does not pass even then.
// For a real number such as 5 the flags decide: with 0 it passes while mission 5 runs, with 0x04
// while it does not, and with 0x08 in both cases, quieter while it runs. So 5 with 0x04 fails when
// 5 is running and passes when 3 is.
TEST_P(EmitterMissionTest, TheMissionRule) {
  const MissionCase& c = GetParam();
  MissionStory story;
  story.current = c.running;
  ScopedService<StoryService> guard{&story};
  bool quieter = false;
  EXPECT_EQ(EmitterMissionPasses(c.mission, c.flags, &quieter), c.passes);
  EXPECT_EQ(quieter, c.quieter);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, EmitterMissionTest,
    ::testing::Values(MissionCase{"Any", -1, 0, 5, true, false},
                      MissionCase{"NoneWhileNoMission", -2, 0, -1, true, false},
                      MissionCase{"NoneDuringAMission", -2, 0, 5, false, false},
                      MissionCase{"Never", -1000000, 0, -1, false, false},
                      MissionCase{"ItsMissionRuns", 5, 0, 5, true, false},
                      MissionCase{"ItsMissionRunsNotWhileBit2", 5, 0x04, 5, false, false},
                      MissionCase{"ItsMissionRunsQuieter", 5, 0x08, 5, true, true},
                      MissionCase{"OtherMissionPlain", 5, 0, 3, false, false},
                      MissionCase{"OtherMissionBit2", 5, 0x04, 3, true, false},
                      MissionCase{"OtherMissionBit3", 5, 0x08, -1, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamEmitterTest, AMissionPointWinsOverANearerOneWithout) {
  StreamEmitter s;
  // The second argument is the squared distance: a point at (2, 0, 0) is offered with 4, one at
  // (3, 0, 0) with 9.
  s.Propose(1, 4.0f, CVector(2, 0, 0), 1.0f, 1, false, 0, 0, true);
  s.Propose(2, 9.0f, CVector(3, 0, 0), 1.0f, 1, true, 0, 0, true);
  EXPECT_EQ(s.Chosen().key, 1u) << "a farther point is not taken by distance";
  StreamPointRecord mission;
  mission.key = 3;
  mission.flags = StreamPointRecord::kMission;
  s.ProposeRecord(mission, 1.0f);
  EXPECT_EQ(s.Chosen().key, 3u);
  // 0.5 is nearer than the 4 with which key 1 won before, yet distance no longer counts against a
  // mission point.
  s.Propose(4, 0.5f, CVector(0, 0, 0), 1.0f, 1, false, 0, 0, true);
  EXPECT_EQ(s.Chosen().key, 3u) << "once a mission point is chosen, others are not taken";
}

// A point list's weather mask, as the world asks the gameplay service for it, reads like the
// configuration files' letters.
TEST(PointWeatherMaskTest, TheWorldsPointsReadTheSoundRulesLetters) {
  ScopedProvider<AudioService, AudioProvider> audio;
  GameplayProvider gameplay;
  // Null, empty and "all" mean every weather. A text of unknown letters alone gives 0, which is no
  // weather at all, so the two outcomes must be kept apart.
  const std::pair<const char*, uint8_t> cases[] = {
      {"all", kWeatherAll},
      {"ALL", kWeatherAll},
      {"", kWeatherAll},
      {nullptr, kWeatherAll},
      {"Rs", kWeatherRain | kWeatherSummer},
      {"fwpX", kWeatherFall | kWeatherWinter | kWeatherSpring | kWeatherSecondWinter},
      {"q?", 0},
  };
  for (const auto& [text, mask] : cases)
    EXPECT_EQ(gameplay.ParseWeatherMask(text), mask) << (text ? text : "(null)");
}

// An object's stream is offered as a looping point of its size class, the
// nearest offer of the frame winning; a distance that is not a number or a
// key of nothing offers nothing.
TEST(StreamEmitterTest, AnObjectsStreamIsOfferedAsALoopingPoint) {
  AudioProvider audio;
  // The stream emitter is shared state and this test has no fixture, so it resets it before and
  // after.
  StreamEmitter& s = Emitters().Streams();
  s.Reset();
  audio.UpdateObjectStream(5, 16.0f, CVector(4, 0, 0), 1.27f, 2);
  audio.UpdateObjectStream(6, 9.0f, CVector(3, 0, 0), 0.5f, 3);
  // Comparisons such as less-than are false for NaN, so a nearest-wins test alone cannot be relied
  // on to reject it.
  audio.UpdateObjectStream(7, std::nanf(""), CVector(0, 0, 0), 1.0f, 1);
  // At distance 1 this would win over key 6 if a key of 0 were let through.
  audio.UpdateObjectStream(0, 1.0f, CVector(1, 0, 0), 1.0f, 1);
  audio.UpdateObjectStream(8, 25.0f, CVector(5, 0, 0), 1.0f, 1);
  EXPECT_EQ(s.Chosen().key, 6u);
  EXPECT_FLOAT_EQ(s.Chosen().volume, 0.5f);
  EXPECT_EQ(s.Chosen().curve, 3);
  EXPECT_EQ(s.Chosen().fadeIn, 200);
  EXPECT_EQ(s.Chosen().fadeOut, 2000);
  EXPECT_TRUE(s.Chosen().flags & StreamPointRecord::kLoop);
  EXPECT_FALSE(s.Chosen().flags & StreamPointRecord::kMission);
  s.Reset();
  audio.UpdateObjectStream(5, 16.0f, CVector(4, 0, 0), 1.27f, 2);
  EXPECT_FLOAT_EQ(s.Chosen().volume, 1.0f) << "a stream byte past 100 % plays at full";
  s.Reset();
}

// Sound points of the area's "SP_" list: a stream point with a mission wins
// over a nearer one without, and one marked quieter plays at 30 %.
TEST_F(EmitterTest, StreamPointsProposeTheMissionPointAtItsVolume) {
  PutAmbsPlaylist();
  DATManager::Initialise();
  // Nothing hands the list on: creating it after Initialise is enough for the area to find it by
  // its name key. List and group names are hashed with ComputeNameHash, streams with
  // HashSoundName, and a key made with the other function cannot be expected to match.
  auto* list = new PointList(-1);
  ASSERT_NE(list, nullptr);
  list->nameKey = ComputeNameHash("SP_MainMap");
  Point* near = list->AppendPoint();
  near->position = CVector(1.0f, 0.0f, 0.0f);
  near->flags = Point::kFlagStream;
  near->sound = HashSoundName("Near");
  near->volume = 100;
  near->soundKind = 1;
  Point* far = list->AppendPoint();
  far->position = CVector(4.0f, 0.0f, 0.0f);
  // Mission 7 is running, so this point passes but is turned down: a volume of 100 % times 0.3
  // gives 0.3. It wins at distance 4 although the plain point lies at distance 1.
  far->flags = Point::kFlagStream | Point::kFlagMissionDash;
  far->sound = HashSoundName("Far");
  far->volume = 100;
  far->mission = 7;
  far->soundKind = 1;
  story_.current = 7;
  Q().Update();
  EXPECT_EQ(Q().Streams().Chosen().key, HashSoundName("Far"));
  EXPECT_FLOAT_EQ(Q().Streams().Chosen().volume, 0.3f);
  Q().Streams().Update();
  EXPECT_EQ(Q().Streams().Playing().key, HashSoundName("Far"));
  EXPECT_EQ(cSNDAudioManager::SecondPlayer().Pending().key, HashSoundName("Far"));
  DATManager::Shutdown();
}

// The emitter track's group is the first sound point of the area with that name key: off sets
// its disabled bit, on clears it; a key no point holds changes nothing.
TEST_F(EmitterTest, TheTracksEmitterGroupSwitchesTheFirstPointOfItsKey) {
  DATManager::Initialise();
  auto* list = new PointList(-1);
  list->nameKey = ComputeNameHash("SP_MainMap");
  Point* radio = list->AppendPoint();
  Point* second = list->AppendPoint();
  radio->labelKey = second->labelKey = ComputeNameHash("Radio");
  AudioProvider audio;
  // The steps build on each other: Radio off sets the bit, Other on leaves it set, Radio on clears
  // it. The second point has the same key and must stay untouched throughout.
  const struct {
    const char* group;
    bool on;
    bool disabled;
  } steps[] = {{"Radio", false, true}, {"Other", true, true}, {"Radio", true, false}};
  for (const auto& step : steps) {
    audio.EnableEmitterGroup(ComputeNameHash(step.group), step.on);
    EXPECT_EQ((radio->flags & Point::kFlagReset) != 0, step.disabled) << step.group << step.on;
    EXPECT_EQ(second->flags & Point::kFlagReset, 0) << step.group << step.on;
  }
  DATManager::Shutdown();
}

// A stream point whose stream no playlist holds is told once in the log and
// never asked of the player, however often it is proposed; a held one
// beside it still plays.
TEST_F(EmitterTest, AStreamNoPlaylistHoldsIsRefusedOnce) {
  PutAmbsPlaylist();
  StreamEmitter& s = Q().Streams();
  s.Reset();
  plat::ClearLog();
  const uint32_t missing = HashSoundName("Missing");
  // The stream is offered afresh on each pass, as it would be frame by frame, so the refusal has
  // to be remembered to keep the log at one line.
  for (int i = 0; i < 50; ++i) {
    s.Propose(missing, 1.0f, CVector(1, 0, 0), 1.0f, 1, false, 200, 2000, true);
    s.Update();
    EXPECT_FALSE(s.Playing().flags & StreamPointRecord::kValid) << i;
  }
  EXPECT_NE(cSNDAudioManager::SecondPlayer().Pending().key, missing);
  size_t told = 0;
  for (const std::string& line : plat::RecentLogLines())
    told += line.find("no playlist holds") != std::string::npos ? 1 : 0;
  EXPECT_EQ(told, 1u);
  // Near at 4 is farther than the refused stream at 1, so it can play only if that earlier offer
  // is no longer held.
  s.Propose(HashSoundName("Near"), 4.0f, CVector(2, 0, 0), 1.0f, 1, false, 200, 2000, true);
  s.Update();
  EXPECT_EQ(s.Playing().key, HashSoundName("Near"));
  s.Reset();
}

// While the emitters are stopped (a cutscene runs) an object's stream point
// starts nothing and a playing one goes; it comes back once they run again.
TEST_F(EmitterTest, StoppedEmittersStartNoStreamPoint) {
  PutAmbsPlaylist();
  StreamEmitter& s = Q().Streams();
  s.Reset();
  const uint32_t near = HashSoundName("Near");
  s.Propose(near, 4.0f, CVector(2, 0, 0), 1.0f, 1, false, 200, 2000, true);
  s.Update();
  ASSERT_EQ(s.Playing().key, near);
  Q().SetStopped(true);
  // The offers go on during the stop, as an object would keep making them; Update has to turn them
  // down and end the stream that was playing.
  for (int i = 0; i < 3; ++i) {
    s.Propose(near, 4.0f, CVector(2, 0, 0), 1.0f, 1, false, 200, 2000, true);
    s.Update();
    EXPECT_FALSE(s.Playing().flags & StreamPointRecord::kValid) << i;
  }
  Q().SetStopped(false);
  s.Propose(near, 4.0f, CVector(2, 0, 0), 1.0f, 1, false, 200, 2000, true);
  s.Update();
  EXPECT_EQ(s.Playing().key, near);
  s.Reset();
}

}  // namespace
