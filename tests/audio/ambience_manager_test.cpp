/*
 * Checks how ambient beds and public-address announcements are chosen, from the text lines that
 * describe them to the stream asked of the second player. Two parameterized suites try the time
 * window and the weather letters on their own. The AmbienceTest fixture then feeds text to a
 * manager, sets clock, area and game time by hand, and runs enough updates for a choice to be
 * made. The last suite plays the bed against a stream emitter on real slots to see which of them
 * holds the player. Area, season and game time are global state, so the tests that change them
 * reset them afterwards.
 */
#include "audio/ambience_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "audio/audio_provider.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/emitter_queue.h"
#include "audio/sound_conditions.h"
#include "gameplay/chapter_info.h"
#include "gameplay/game_clock.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "tests/audio/streams/stream_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/audio_config_writer.h"
#include "world/region/area_transitions.h"

namespace {

// Names three area codes; other codes have no name here. The text lines carry names while the
// tests look entries up by code, so a line for "Boys_Dorm" is expected under AreaEntry(14, ...).
struct AreaShell : ShellService {
  const char* AreaName(int32_t code) override {
    switch (code) {
      case 0:
        return "MainMap";
      case 2:
        return "School_Hallways";
      case 14:
        return "Boys_Dorm";
      default:
        return "";
    }
  }
};
// The type is read at each call, so a test can change the weather after the guard has been
// installed. In the cases below the season letters do not match types 2 and 5, but do match 0, 1
// and 4.
struct Weather : GameplayService {
  int32_t type = 0;
  int32_t WeatherType() override { return type; }
};

// Member order matters here: each stub is declared before the guard that holds its address, and so
// outlives it, and the manager comes after the guards, so the services are in place while it is
// built and destroyed.
class AmbienceTest : public ::testing::Test {
 protected:
  AreaShell shell_;
  ScopedService<ShellService> shellGuard_{&shell_};
  Weather weather_;
  ScopedService<GameplayService> weatherGuard_{&weather_};
  ScopedService<CameraService> camera_;
  ScopedService<StoryService> story_;
  std::unique_ptr<cSNDAmbienceManager> m_ = std::make_unique<cSNDAmbienceManager>();
  // Taken when the fixture is built, before SetUp runs, because the season is a static that other
  // tests share.
  int32_t savedSeason_ = CChapterInfo::s_season;

  // The reset comes before Init, which would otherwise start the player on what an earlier test
  // left. Noon lies inside the 8:00 to 20:00 window used below, and area ambience has to be
  // switched on for an area's bed to play.
  void SetUp() override {
    ResetAudioManagerState();
    cSNDAudioManager::SecondPlayer().Init(1);
    CGameClock::SetTime(12, 0);
    m_->SetAreaAmbienceOn(true);
  }
  // The service guards are still installed at this point, so the area switch runs against the
  // stubs. The audio state is reset last, which also clears whatever the switch set off.
  void TearDown() override {
    CChapterInfo::s_season = savedSeason_;
    SwitchCurrentArea(0);
    ResetAudioManagerState();
  }
  // Returns the number of lines the manager took, not the number given. The text is gone once this
  // returns, so the entries must not point into it.
  int32_t Read(const std::vector<AmbienceLine>& lines) {
    const std::string text = WriteAmbience(lines);
    return m_->ReadAreaAmbience(text.data(), static_cast<uint32_t>(text.size()));
  }
  // Four updates: one choice.
  void Choose() {
    for (int i = 0; i < 4; ++i) m_->Update();
  }
};

// Fields are written as two clock times, start then end, so a row reads 22, 0, 2, 30 for 22:00 to
// 2:30.
struct WindowCase {
  const char* name;
  int h1, m1, h2, m2;
  int hour, minute;
  bool inside;
};
class TimeWindowTest : public ::testing::TestWithParam<WindowCase> {};
TEST_P(TimeWindowTest, TheClockAgainstAWindow) {
  const WindowCase& c = GetParam();
  CGameClock::SetTime(c.hour, c.minute);
  // IsInTimeWindow takes both hours first and then both minutes, unlike the rows: 22, 0, 2, 30 is
  // passed as (22, 2, 0, 30).
  EXPECT_EQ(IsInTimeWindow(c.h1, c.h2, c.m1, c.m2), c.inside);
}
// A window whose end hour is smaller runs past midnight: 22:00 to 2:30 holds 23:15 and 1:59 but
// not 21:59 or 2:31. With equal hours the window lasts to the end of that hour, so 9:30 to 9:00
// still holds 9:59. The end minute itself is inside, and a start hour of 25 matches nothing, even
// at the end time.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeWindowTest,
    ::testing::Values(WindowCase{"PastMidnightLate", 22, 0, 2, 30, 23, 15, true},
                      WindowCase{"PastMidnightEarly", 22, 0, 2, 30, 1, 59, true},
                      WindowCase{"PastMidnightAfter", 22, 0, 2, 30, 2, 31, false},
                      WindowCase{"PastMidnightBefore", 22, 0, 2, 30, 21, 59, false},
                      WindowCase{"OneHourStart", 9, 30, 9, 0, 9, 30, true},
                      WindowCase{"OneHourEnd", 9, 30, 9, 0, 9, 59, true},
                      WindowCase{"OneHourBefore", 9, 30, 9, 0, 9, 29, false},
                      WindowCase{"HourPastTheDay", 25, 0, 9, 0, 9, 0, false},
                      WindowCase{"EndMinuteHolds", 8, 0, 12, 0, 12, 0, true},
                      WindowCase{"EndMinutePassed", 8, 0, 12, 0, 12, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct WeatherCase {
  const char* name;
  const char* letters;
  int32_t season;
  int32_t weather;
  bool matches;
  // Last and defaulted, so rows that do not concern the second winter can leave it out.
  int32_t secondWinter = 0;  // the player slot's value
};
class WeatherLettersTest : public ::testing::TestWithParam<WeatherCase> {};
TEST_P(WeatherLettersTest, LettersAgainstSeasonAndRain) {
  const WeatherCase& c = GetParam();
  Weather w;
  w.type = c.weather;
  ScopedService<GameplayService> guard{&w};
  struct Slot : PedService {
    int32_t value = 0;
    int32_t PlayerSecondWinter() override { return value; }
  } slot;
  slot.value = c.secondWinter;
  ScopedService<PedService> slotGuard{&slot};
  const int32_t saved = CChapterInfo::s_season;
  CChapterInfo::s_season = c.season;
  // A plain EXPECT is needed: an ASSERT would return on failure and skip the line that restores
  // the season for later tests.
  EXPECT_EQ(MatchesWeather(ParseWeatherLetters(c.letters)), c.matches);
  CChapterInfo::s_season = saved;
}
// Seasons run 0 summer, 1 fall, 2 winter, 3 spring, with P for spring, and lower case letters
// count too. When the slot's value is 1, winter is matched by X instead of W; the value 2 leaves W
// in force, and outside winter the value has no effect. Rain is decided first: in weather 2
// neither the four season letters nor X match, while R and ALL do.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeatherLettersTest,
    ::testing::Values(WeatherCase{"FourSeasonsInSummer", "FWPS", 0, 0, true},
                      WeatherCase{"FourSeasonsInFall", "fwps", 1, 1, true},
                      WeatherCase{"FourSeasonsInWinter", "FWPS", 2, 0, true},
                      WeatherCase{"FourSeasonsInSpring", "FWPS", 3, 4, true},
                      WeatherCase{"FourSeasonsInRain", "FWPS", 0, 2, false},
                      WeatherCase{"FourSeasonsInAHurricane", "FWPS", 1, 5, false},
                      WeatherCase{"RainInRain", "R", 2, 2, true},
                      WeatherCase{"RainInSun", "R", 0, 0, false},
                      WeatherCase{"AllInRain", "ALL", 0, 2, true},
                      WeatherCase{"EmptyIsAll", "", 3, 0, true},
                      WeatherCase{"SummerInFall", "S", 1, 0, false},
                      WeatherCase{"SecondWinterTakesX", "X", 2, 0, true, 1},
                      WeatherCase{"SecondWinterIgnoresW", "W", 2, 0, false, 1},
                      WeatherCase{"FirstWinterIgnoresX", "X", 2, 0, false},
                      WeatherCase{"SecondWinterOnlyInWinter", "S", 0, 0, true, 1},
                      WeatherCase{"SecondWinterValueTwoIsWinter", "W", 2, 0, true, 2},
                      WeatherCase{"RainOutranksSecondWinter", "X", 2, 2, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer's bytes, written out by hand.
TEST_F(AmbienceTest, TheAmbienceWriterWritesTheReadersFormat) {
  // Hours are written without padding and minutes with two digits, so 2, 30 becomes 2:30 and 22, 0
  // becomes 22:00. The fades carry their own "in:" and "out:" prefixes.
  AmbienceLine l{"Boys_Dorm", "DormBed", 0.5f, 22, 0, 2, 30, 1000, 2000, "FW"};
  EXPECT_EQ(WriteAmbience({l}),
            "# place\tstream\tvolume\tstart\tend\tfade in\tfade out\tletters\n"
            "Boys_Dorm\tDormBed\t0.5\t22:00\t2:30\tin:1000\tout:2000\tFW\n");
}

TEST_F(AmbienceTest, AreaLinesAreTakenAndBadOnesLeftOut) {
  // Only the first line is good. The others fail on an unknown area, the wrong letter case, a
  // stream name of 70 characters and a start hour of 25; the three appended as raw text are a line
  // that ends after its fade in, a comment and a line with no tab.
  const std::string text =
      WriteAmbience({{"Boys_Dorm", "DormBed", 0.5f, 22, 0, 2, 30, 1000, 2000, "FW"},
                     {"NoSuchArea", "Bed", 1.0f},
                     {"boys_dorm", "Bed", 1.0f},
                     {"Boys_Dorm", std::string(70, 'n'), 1.0f},
                     {"Boys_Dorm", "Bed", 1.0f, 25, 0, 2, 0}}) +
      "Boys_Dorm\tBed\t1\t1:00\t2:00\tin:5\n" + "# comment\tline\n" + "notab\n";
  EXPECT_EQ(m_->ReadAreaAmbience(text.data(), static_cast<uint32_t>(text.size())), 1);
  const AmbienceEntry& e = m_->AreaEntry(14, 0);
  EXPECT_EQ(e.stream, HashSoundName("DormBed"));
  EXPECT_FLOAT_EQ(e.volume, 0.5f);
  EXPECT_EQ(e.startHour, 22);
  EXPECT_EQ(e.endMinute, 30);
  EXPECT_EQ(e.fadeIn, 1000);
  EXPECT_EQ(e.fadeOut, 2000);
  // The letters are kept as a set of bits, so "FW" reads back as fall and winter together.
  EXPECT_EQ(e.letters, kWeatherFall | kWeatherWinter);
  EXPECT_TRUE(m_->AreaEntry(14, 1).Empty()) << "area names are compared exactly";
}

TEST_F(AmbienceTest, ASeventhEntryForOneAreaIsDropped) {
  std::vector<AmbienceLine> lines;
  for (int i = 0; i < 7; ++i) lines.push_back({"Boys_Dorm", "Bed" + std::to_string(i), 1.0f});
  // The count covers the lines that were kept. Bed0 to Bed5 fill the entries in the order read, so
  // index 5 holds Bed5 and Bed6 has nowhere to go.
  EXPECT_EQ(Read(lines), kAmbiencesPerArea);
  EXPECT_EQ(m_->AreaEntry(14, 5).stream, HashSoundName("Bed5"));
}

TEST_F(AmbienceTest, TriggerLinesRegisterTheirTriggers) {
  const std::string text = WriteAmbience({{"T_Yard", "YardBed", 0.8f}, {"T", "Short", 1.0f}});
  // Reading a line stores the hash of its name and registers that key with the audio manager. The
  // index stays -1 until SetTriggerIndex supplies one. A name as short as "T" is accepted.
  EXPECT_EQ(m_->ReadTriggerAmbience(text.data(), static_cast<uint32_t>(text.size())), 2);
  EXPECT_EQ(m_->Trigger(0).trigger, ComputeNameHash("T_Yard"));
  EXPECT_EQ(cSNDAudioManager::GetTriggerIndex(ComputeNameHash("T_Yard")), -1)
      << "registered, not yet found";
}

TEST_F(AmbienceTest, TheAreaBedPlaysInItsHoursAndAreaZeroHasNone) {
  Read({{"Boys_Dorm", "DormBed", 0.7f, 8, 0, 20, 0, 0, 0, "all"}, {"MainMap", "YardBed", 1.0f}});
  SwitchCurrentArea(14);
  Choose();
  EXPECT_EQ(m_->CurrentStream(), HashSoundName("DormBed"));
  // The player is not updated in this test, so the chosen bed is still a pending request there,
  // carrying the ambience priority.
  EXPECT_EQ(cSNDAudioManager::SecondPlayer().Pending().key, HashSoundName("DormBed"));
  EXPECT_EQ(cSNDAudioManager::SecondPlayer().Pending().priority, kStreamPriorityAmbience);
  // A new manager is used because m_ already has the dorm bed as its current stream; here a zero
  // can only mean that nothing was chosen for area 0, although its line was read.
  auto fresh = std::make_unique<cSNDAmbienceManager>();
  fresh->SetAreaAmbienceOn(true);
  const std::string text = WriteAmbience({{"MainMap", "YardBed", 1.0f}});
  fresh->ReadAreaAmbience(text.data(), static_cast<uint32_t>(text.size()));
  SwitchCurrentArea(0);
  for (int i = 0; i < 4; ++i) fresh->Update();
  EXPECT_EQ(fresh->CurrentStream(), 0u);
}

// The ambience-off track's switch is the manager's own: off stops the bed, on brings it back.
TEST_F(AmbienceTest, TheAmbienceOffSwitchStopsTheBedAndOnBringsItBack) {
  // SetAmbienceOff takes no manager, so it is the shared instance that has to be watched, not m_.
  // That instance outlives the fixture, hence the Reset here and again at the end.
  cSNDAmbienceManager& m = cSNDAmbienceManager::Get();
  m.Reset();
  m.SetAreaAmbienceOn(true);
  const std::string text = WriteAmbience({{"Boys_Dorm", "DormBed", 0.7f}});
  m.ReadAreaAmbience(text.data(), static_cast<uint32_t>(text.size()));
  SwitchCurrentArea(14);
  AudioProvider audio;
  // Choose() would update m_, so the shared instance needs its own four updates.
  const auto choose = [&m] {
    for (int i = 0; i < 4; ++i) m.Update();
  };
  choose();
  ASSERT_EQ(m.CurrentStream(), HashSoundName("DormBed"));
  audio.SetAmbienceOff(true);
  choose();
  EXPECT_EQ(m.CurrentStream(), 0u);
  EXPECT_FALSE(m.Playing());
  audio.SetAmbienceOff(false);
  choose();
  EXPECT_EQ(m.CurrentStream(), HashSoundName("DormBed"));
  m.Reset();
}

TEST_F(AmbienceTest, AScriptedAmbienceWinsAndClearingItFallsBack) {
  m_->SetScriptedAmbience("ScriptBed", 0.4f, 100, 200);
  Choose();
  EXPECT_EQ(m_->CurrentStream(), HashSoundName("ScriptBed"));
  m_->StopAmbiences(true);
  // One update is enough for a stop to take effect; it does not wait for another round of four.
  m_->Update();
  EXPECT_EQ(m_->CurrentStream(), 0u);
  EXPECT_FALSE(m_->Playing());
}

// At 14:00 a request is announced in the strong form, and at 9:00 a later one is mild again, so
// the strong form does not carry over. Asking twice before the announcement does not harden it
// either. Game time moves on 200 seconds between the two so that the second call is not held back
// by the first.
TEST_F(AmbienceTest, TheOfficeCallTurnsStrongAfterOneAndStaysSo) {
  SwitchCurrentArea(2);
  CFrameTimer::m_gameTimeMs = 500000;
  CGameClock::SetTime(14, 0);
  m_->RequestOfficeCall(true);
  Choose();
  EXPECT_EQ(m_->LastAnnouncementEvent(), kSpeechOfficeCallStrong);
  CGameClock::SetTime(9, 0);
  m_->RequestOfficeCall(true);
  m_->RequestOfficeCall(true);
  CFrameTimer::m_gameTimeMs = 700000;
  Choose();
  EXPECT_EQ(m_->LastAnnouncementEvent(), kSpeechOfficeCallMild) << "a new request starts mild";
  CFrameTimer::m_gameTimeMs = 0;
}

TEST_F(AmbienceTest, AnnouncementsWaitForTheSchoolDayAndTheirGap) {
  SwitchCurrentArea(2);
  CGameClock::SetTime(6, 30);
  CFrameTimer::m_gameTimeMs = 100000;
  Choose();
  EXPECT_EQ(m_->LastAnnouncementEvent(), 0) << "before 07:00";
  // While it is too early the time of the last announcement follows the game time although none
  // was made, so the gap is counted from here and not from zero.
  EXPECT_EQ(m_->LastAnnouncement(), 100000u);
  CGameClock::SetTime(10, 0);
  CFrameTimer::m_gameTimeMs = 120000;
  Choose();
  EXPECT_EQ(m_->LastAnnouncementEvent(), kSpeechGeneralPA) << "the first comes early";
  m_->StopAnnouncements(true);
  // With announcements stopped the time moves along again, from 120000 to 400000, so a long
  // silence does not build up an overdue announcement.
  CFrameTimer::m_gameTimeMs = 400000;
  Choose();
  EXPECT_EQ(m_->LastAnnouncement(), 400000u);
  CFrameTimer::m_gameTimeMs = 0;
}

// While the announcer's character is present no announcement is made, even one due, and the
// last one is kept 5 s back; once it has gone the due one comes.
TEST_F(AmbienceTest, TheAnnouncerAboutInPersonKeepsThePublicAddressQuiet) {
  // Records the key it was asked about, so the test can tell which character the manager looks
  // for.
  struct Population : AIService {
    bool present = true;
    uint32_t asked = 0;
    bool CharacterPresent(uint32_t key) override {
      asked = key;
      return present;
    }
  } population;
  ScopedService<AIService> guard{&population};
  SwitchCurrentArea(2);
  CGameClock::SetTime(10, 0);
  CFrameTimer::m_gameTimeMs = 120000;
  Choose();
  EXPECT_EQ(population.asked, ComputeNameHash("Principal"));
  EXPECT_EQ(m_->LastAnnouncementEvent(), 0);
  EXPECT_EQ(m_->LastAnnouncement(), 115000u);
  population.present = false;
  // Game time has not moved since the last choice, so the character's absence alone lets the
  // announcement through. The 5 s held back make it due at once: 120000 - 115000 = 5000.
  Choose();
  EXPECT_EQ(m_->LastAnnouncementEvent(), kSpeechGeneralPA);
  EXPECT_EQ(m_->LastAnnouncement(), 120000u);
  CFrameTimer::m_gameTimeMs = 0;
}

// The bed and a stream emitter share the second player on real slots. The
// emitter offers its stream every frame, so once it holds the player while
// the bed is silent it never lets go by itself: the bed, which outranks it,
// must take the player back.
struct BedCase {
  const char* name;
  bool afterStop;   // the bed stopped (as for a cutscene) and started again
  bool switchBeds;  // another bed chosen while the first plays
};
// GoogleTest finds this by argument type, so it has to stay in the same namespace as BedCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BedCase& c, std::ostream* os) { *os << c.name; }

// StreamTest already brings the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second base.
class AmbienceWithEmitterTest : public StreamTest, public ::testing::WithParamInterface<BedCase> {
 protected:
  ScopedService<CameraService> camera_;
  std::unique_ptr<cSNDAmbienceManager> m_ = std::make_unique<cSNDAmbienceManager>();
  StreamEmitter emitter_;
  bool emitterOn_ = true;

  // The base fixture comes first and the playlists are put down before the manager and the player
  // start, so that the streams named in the test are there to be found.
  void SetUp() override {
    StreamTest::SetUp();
    ResetAudioManagerState();
    PutDemoLikePlaylists();
    PutPlaylist("AMBS.BIN", {{"Bed", Tone(1.0), 8000, true}, {"Bed2", Tone(1.0), 8000, true}});
    Manager().Init();
    Player().Init(1);
    m_->SetAreaAmbienceOn(true);
  }
  void TearDown() override {
    ResetAudioManagerState();
    StreamTest::TearDown();
  }
  cSNDStreamPlayer& Player() { return cSNDAudioManager::SecondPlayer(); }
  // The audio manager's order: emitters, ambience, the player, the slots.
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      if (emitterOn_)
        emitter_.Propose(HashSoundName("TrackA"), 4.0f, CVector(2, 0, 0), 1.0f, 1, false, 200, 2000,
                         true);
      // Runs even when nothing was proposed this frame, so an emitter that has been switched off
      // is still updated.
      emitter_.Update();
      m_->Update();
      Frame({&Player()});
    }
  }
  // Asks for all three at once: a player that has the right key but is not yet playing, or whose
  // slot is silent, does not count as holding the stream.
  bool Holds(const char* stream) {
    return Player().Current().state == kPlayerPlaying &&
           Player().Current().key == HashSoundName(stream) && Slot(1).IsPlaying();
  }
};

// The bed starts alone, the emitter then joins without displacing it, and the case's flags decide
// how the bed is interrupted. The early checks are ASSERTs because the later steps mean nothing
// unless the player is held as expected by then.
TEST_P(AmbienceWithEmitterTest, TheBedTakesThePlayerBackFromAStreamEmitter) {
  const BedCase& c = GetParam();
  emitterOn_ = false;
  m_->SetScriptedAmbience("Bed", 0.6f, 0, 300);
  Step(60);
  ASSERT_TRUE(Holds("Bed"));
  emitterOn_ = true;
  Step(20);
  ASSERT_TRUE(Holds("Bed")) << "a stream emitter does not outrank the bed";
  const char* want = "Bed";
  if (c.afterStop) {
    m_->StopAmbiences(true);
    Step(60);
    ASSERT_TRUE(Holds("TrackA")) << "the emitter is heard while the bed is silent";
    m_->StopAmbiences(false);
  }
  if (c.switchBeds) {
    m_->SetScriptedAmbience("Bed2", 0.6f, 0, 300);
    want = "Bed2";
  }
  // Leaves plenty of frames for the stream now playing to give way and the wanted one to start;
  // the checks look at where things settle, not at how quickly.
  Step(200);
  EXPECT_TRUE(Holds(want));
  EXPECT_EQ(m_->CurrentStream(), HashSoundName(want));
  EXPECT_EQ(Player().GetPriority(), kStreamPriorityAmbience);
  m_->ClearScriptedAmbience();
  Step(200);
  EXPECT_EQ(m_->CurrentStream(), 0u);
  EXPECT_TRUE(Holds("TrackA")) << "with no bed chosen, the emitter's stream is left to play";
}

// With neither flag set the bed would simply go on playing, which the check after the first 20
// frames already covers.
INSTANTIATE_TEST_SUITE_P(Cases, AmbienceWithEmitterTest,
                         ::testing::Values(BedCase{"AfterAStop", true, false},
                                           BedCase{"BetweenBeds", false, true},
                                           BedCase{"AfterAStopIntoAnotherBed", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
