/*
 * Builds note charts in memory and drives the music lesson with them, from reading the bytes to
 * judging presses, ending the song and pausing the audio behind the information screen. The play
 * tests start with Begin, which gives each player in play the chart and starts the sequence.
 * PlaceCurrent then sets the height of a player's current note and lets MoveNotes pick its state,
 * and JudgePlayer turns that state and the held buttons into score. The order matters, because
 * JudgePlayer works on the state the last move left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/audio_provider.h"
#include "minigames/classes/class_music.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/log.h"
#include "render/render_services.h"
#include "services/audio_service.h"
#include "tests/minigames/minigame_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/music_chart_writer.h"

namespace {

// Note r is named "n" plus r and timed at 1.0 + 0.5 r seconds, so Chart(3) has n0, n1 and n2 at
// 1.0, 1.5 and 2.0, with the same command throughout.
std::vector<MusicChartRecordSpec> Chart(int32_t records, const char* command = "COMMAND_LEFT") {
  std::vector<MusicChartRecordSpec> out;
  for (int32_t r = 0; r < records; ++r)
    out.push_back({command, "n" + std::to_string(r), 1.0f + 0.5f * float(r)});
  return out;
}

class MusicTest : public MinigameTest {
 protected:
  // A one-player song under way at 50 frames a second, the song ready.
  static void Begin(ClassMusic& m, int32_t mode, const std::vector<uint8_t>& chart) {
    // Has to come before StartSequence, which refuses a lesson that is not active.
    m.active = 1;
    m.hudEnabled = 1;
    // A failed ASSERT leaves Begin but not the test that called it, which goes on with a
    // half-prepared lesson.
    ASSERT_TRUE(m.SetPlayers(mode));
    for (int32_t p = 0; p < m.PlayersInPlay(); ++p)
      ASSERT_TRUE(AppendMusicChart(chart.data(), chart.size(), m.players[p]));
    ASSERT_TRUE(m.StartSequence(1));
    m.songReady = m.songStarted = true;
    // Notes fall 180 units a second, so 0.02 s makes 3.6 units a frame, the figure the zone cases
    // rest on.
    m.frameTime = 0.02f;
  }
  // The current note of player 0 put at `fallen` and zoned as the screen would.
  static void PlaceCurrent(ClassMusic& m, float fallen, int32_t p = 0) {
    MusicPlayer& pl = m.players[p];
    pl.notes[pl.current].fallen = fallen;
    pl.chart[pl.current].time = -100.0f;
    // Saved first, so that the fall is undone on the same note even if MoveNotes moves current on.
    const int32_t keep = pl.current;
    m.MoveNotes(p, false);
    pl.notes[keep].fallen = fallen;  // the fall this frame taken back
  }
};

TEST_F(MusicTest, TheChartReadsHandWrittenBytes) {
  // Header 1: two records, "COMMAND_RIGHT"/"do" at 2.5 s and "COMMAND_END"/"fin" at 4.0 s.
  std::vector<uint8_t> bytes = {0, 0, 0, 1};
  // Text is padded with spaces to 16 bytes and carries no terminator. Two such fields and a 4-byte
  // float make a record of 36 bytes, so the whole chart is 4 + 2 * 36 = 76.
  auto field = [&bytes](const char* text) {
    for (size_t i = 0; i < 16; ++i) bytes.push_back(i < std::strlen(text) ? text[i] : ' ');
  };
  field("COMMAND_RIGHT");
  field("do");
  // Numbers are stored with the high byte first: 0x40200000 is 2.5 as an IEEE float. The header is
  // the index of the last record, which is why 1 stands for two records.
  bytes.insert(bytes.end(), {0x40, 0x20, 0x00, 0x00});  // 2.5
  field("COMMAND_END");
  field("fin");
  bytes.insert(bytes.end(), {0x40, 0x80, 0x00, 0x00});  // 4.0
  ASSERT_EQ(bytes.size(), 4 + 2 * kMusicChartRecordSize);
  EXPECT_EQ(bytes, EncodeMusicChart({{"COMMAND_RIGHT", "do", 2.5f}, {"COMMAND_END", "fin", 4.0f}}));

  MusicPlayer p;
  ASSERT_TRUE(AppendMusicChart(bytes.data(), bytes.size(), p));
  ASSERT_EQ(p.noteCount, 2);
  EXPECT_EQ(p.chart[0].command, kCommandRight);
  EXPECT_STREQ(p.chart[0].name, "do");
  EXPECT_FLOAT_EQ(p.chart[0].time, 1.5f);  // a second earlier, to fall in
  EXPECT_EQ(p.notes[0].buttons, 2);
  EXPECT_EQ(p.chart[1].command, kCommandEnd);
  EXPECT_EQ(p.notes[1].buttons, 0);
  // Two records leave no scoring notes; the eleven of the song-end test leave 9.
  EXPECT_EQ(p.scoringNotes, 0);
}

TEST_F(MusicTest, ASpaceEndsTheTextAndUnknownCommandsAreNone) {
  MusicPlayer p;
  const auto bytes = EncodeMusicChart({{"COMMAND_DOWN", "la ti", 0.0f}, {"command_left", "", 0}});
  ASSERT_TRUE(AppendMusicChart(bytes.data(), bytes.size(), p));
  EXPECT_STREQ(p.chart[0].name, "la");
  EXPECT_EQ(p.notes[0].buttons, 3);
  EXPECT_EQ(p.chart[1].command, -1);  // names are matched case-sensitively
  // Loading appends.
  ASSERT_TRUE(AppendMusicChart(bytes.data(), bytes.size(), p));
  EXPECT_EQ(p.noteCount, 4);
}

struct BadChart {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t heldBefore;
};
void PrintTo(const BadChart& c, std::ostream* os) { *os << c.name; }

class MusicBadChartTest : public MusicTest, public ::testing::WithParamInterface<BadChart> {};

TEST_P(MusicBadChartTest, IsRefusedWithOneLineAndTheChartKept) {
  const BadChart& c = GetParam();
  MusicPlayer p;
  const auto held = EncodeMusicChart(Chart(c.heldBefore));
  if (c.heldBefore > 0) ASSERT_TRUE(AppendMusicChart(held.data(), held.size(), p));
  const int16_t scoring = p.scoringNotes;
  plat::ClearLog();
  EXPECT_FALSE(AppendMusicChart(c.bytes.data(), c.bytes.size(), p));
  EXPECT_EQ(plat::LogLineCount(), 1u);
  EXPECT_EQ(p.noteCount, c.heldBefore);
  EXPECT_EQ(p.scoringNotes, scoring);
}

std::vector<uint8_t> CutShort() {
  auto b = EncodeMusicChart(Chart(3));
  // Three records take 4 + 3 * 36 = 112 bytes; with 111 the last time is a byte short of what the
  // header promises.
  b.pop_back();
  return b;
}

// The last case is well formed by itself and fails on the total: 400 held and 300 more make 700,
// past 640. The huge header plus one does not fit an int32_t.
INSTANTIATE_TEST_SUITE_P(
    Charts, MusicBadChartTest,
    ::testing::Values(BadChart{"NoHeader", {0, 0, 1}, 0},
                      BadChart{"NegativeHeader", EncodeMusicChart(Chart(2), -2), 0},
                      BadChart{"HugeHeader", EncodeMusicChart(Chart(2), 0x7FFFFFFF), 0},
                      BadChart{"CutShort", CutShort(), 0},
                      BadChart{"PastSixHundredForty", EncodeMusicChart(Chart(300)), 400}),
    [](const ::testing::TestParamInfo<BadChart>& info) { return std::string(info.param.name); });

TEST_F(MusicTest, AChartFileIsReadFromTheClassDataFolderAndAMissingOneChangesNothing) {
  const auto bytes = EncodeMusicChart(Chart(4));
  Put("Config/MusicClassData/demo.bin", std::string(bytes.begin(), bytes.end()));
  ClassMusic m;
  EXPECT_TRUE(m.Instrument(1, "demo.bin"));
  EXPECT_EQ(m.players[0].noteCount, 4);
  EXPECT_FALSE(m.Instrument(2, "absent.bin"));
  EXPECT_EQ(m.players[1].noteCount, 0);
  // Players are numbered from 1, so 1 fills players[0] and 2 would fill players[1]; 3 is refused
  // even though the file exists.
  EXPECT_FALSE(m.Instrument(3, "demo.bin"));
}

// At 50 frames a second a frame's fall is 3.6 units: the perfect zone is
// 14.4 units (0.08 s) either side of the line, the good zone reaches 25.2 (0.14 s).
struct ZoneCase {
  // Negative while the note is still above the line, positive once it has dropped past. That sign
  // is why 30 short is still approaching, while 25.5 beyond is missed.
  float fromLine;
  int32_t state;
};
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.fromLine; }
class MusicZoneTest : public MusicTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(MusicZoneTest, TheNoteFallsIntoItsZone) {
  ClassMusic m;
  Begin(m, 1, EncodeMusicChart(Chart(3)));
  PlaceCurrent(m, 360.0f + GetParam().fromLine);
  EXPECT_EQ(m.players[0].notes[0].state, GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, MusicZoneTest,
    ::testing::Values(ZoneCase{-30.0f, kNoteApproaching}, ZoneCase{-25.0f, kNoteGoodZone},
                      ZoneCase{-14.5f, kNoteGoodZone}, ZoneCase{-14.3f, kNotePerfectZone},
                      ZoneCase{0.0f, kNotePerfectZone}, ZoneCase{14.3f, kNotePerfectZone},
                      ZoneCase{14.5f, kNoteGoodZone}, ZoneCase{25.0f, kNoteGoodZone},
                      ZoneCase{25.5f, kNoteMissed}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) {
      return "At" + std::to_string(info.index);
    });

struct ScoreCase {
  int32_t mode;
  float fromLine;
  float score;
};
void PrintTo(const ScoreCase& c, std::ostream* os) {
  *os << "mode " << c.mode << " " << c.fromLine;
}
class MusicScoreTest : public MusicTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(MusicScoreTest, APressInAZoneScoresByModeAndZone) {
  const ScoreCase& c = GetParam();
  ClassMusic m;
  Begin(m, c.mode, EncodeMusicChart(Chart(5)));
  PlaceCurrent(m, 360.0f + c.fromLine);
  Hold({10});
  m.JudgePlayer(0);
  EXPECT_FLOAT_EQ(m.players[0].score, c.score);
  EXPECT_EQ(m.players[0].current, 1);
  // lastResult is 2 for a perfect hit and 1 for a good one, and in these cases a full 1.0 comes
  // from the perfect zone alone.
  EXPECT_EQ(m.players[0].lastResult, c.score == 1.0f ? 2 : 1);
}

// A perfect hit is worth 1 in the three modes. In the good zone, 20 units off, modes 1 and 3 give
// 0.9 and mode 2 gives 0.5.
INSTANTIATE_TEST_SUITE_P(Modes, MusicScoreTest,
                         ::testing::Values(ScoreCase{1, 0.0f, 1.0f}, ScoreCase{2, 0.0f, 1.0f},
                                           ScoreCase{3, 0.0f, 1.0f}, ScoreCase{1, 20.0f, 0.9f},
                                           ScoreCase{2, 20.0f, 0.5f}, ScoreCase{3, -20.0f, 0.9f}),
                         [](const ::testing::TestParamInfo<ScoreCase>& info) {
                           return "Mode" + std::to_string(info.param.mode) + "_" +
                                  std::to_string(info.index);
                         });

TEST_F(MusicTest, TheOtherButtonDoesNothingAndAMissCostsButNeverBelowZero) {
  ClassMusic m;
  Begin(m, 1, EncodeMusicChart(Chart(5)));
  PlaceCurrent(m, 360.0f);
  Hold({12});  // right, for a left note
  m.JudgePlayer(0);
  EXPECT_EQ(m.players[0].current, 0);
  EXPECT_EQ(m.players[0].notes[0].state, kNotePerfectZone);
  // 40 units past the line is beyond the good zone's 25.2, so the note is missed. Judging then
  // moves on to the next note, and the score, already 0, stays there.
  PlaceCurrent(m, 400.0f);
  ASSERT_EQ(m.players[0].notes[0].state, kNoteMissed);
  Release();
  m.JudgePlayer(0);
  EXPECT_EQ(m.players[0].current, 1);
  EXPECT_FLOAT_EQ(m.players[0].score, 0.0f);
}

TEST_F(MusicTest, AnEarlyPressAfterThreeIdleFramesIsWrongAndKeepsTheNote) {
  ClassMusic m;
  Begin(m, 1, EncodeMusicChart(Chart(5)));
  m.players[0].score = 2.0f;
  PlaceCurrent(m, 200.0f);
  ASSERT_EQ(m.players[0].notes[0].state, kNoteApproaching);
  for (int i = 0; i < 3; ++i) {
    Hold({10});
    m.JudgePlayer(0);
    Release();
  }
  EXPECT_FLOAT_EQ(m.players[0].score, 2.0f) << "the first three frames are idle";
  // The fourth early press costs 0.5, from 2.0 to 1.5. The note, still 160 units short of the
  // line, stays current.
  Hold({10});
  m.JudgePlayer(0);
  EXPECT_FLOAT_EQ(m.players[0].score, 1.5f);
  EXPECT_EQ(m.players[0].current, 0);
  EXPECT_TRUE(m.players[0].notes[0].wrongFlash);
}

TEST_F(MusicTest, TheSongEndsAfterTheTenthNoteAndDividesByNine) {
  ClassMusic m;
  Begin(m, 1, EncodeMusicChart(Chart(11)));
  EXPECT_EQ(m.players[0].scoringNotes, 9);
  for (int32_t n = 0; n < 10; ++n) {
    ASSERT_TRUE(m.running) << "note " << n;
    PlaceCurrent(m, 360.0f);
    // Empties the pad first, so that button 10 counts as newly pressed for each note and not as
    // held over from the last.
    Hold({});
    Hold({10});
    m.JudgePlayer(0);
  }
  EXPECT_FALSE(m.running);
  EXPECT_FALSE(m.active);
  EXPECT_TRUE(m.success);
  EXPECT_EQ(m.result, 0);  // 10 / 9 passes
  // Both start at -1, so that 0 and 10 show Winner wrote them. The score is the raw points, not
  // the quotient of 10 by 9.
  int32_t result = -1, score = -1;
  m.Winner(&result, &score);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(score, 10);
}

TEST_F(MusicTest, AChartOfOneOrTwoRecordsFails) {
  for (int32_t records : {1, 2}) {
    ClassMusic m;
    Begin(m, 1, EncodeMusicChart(Chart(records)));
    PlaceCurrent(m, 360.0f);
    // The pad outlives the lesson, and the first pass leaves button 10 down; it must be let go
    // before it can be pressed again.
    Release();
    Hold({10});
    m.JudgePlayer(0);
    EXPECT_FALSE(m.running) << records;
    EXPECT_EQ(m.result, 2) << records << " records leave nothing to divide by";
  }
}

TEST_F(MusicTest, TheDuetPartnerHitsEveryNotePerfectly) {
  ClassMusic m;
  Begin(m, 3, EncodeMusicChart(Chart(5)));
  PlaceCurrent(m, 360.0f, 1);
  // MoveNotes has marked the partner's note as hit with no button pressed, and JudgePlayer then
  // has to score it and move on.
  EXPECT_EQ(m.players[1].notes[0].state, kNoteHitPerfect);
  m.JudgePlayer(1);
  EXPECT_FLOAT_EQ(m.players[1].score, 1.0f);
  EXPECT_EQ(m.players[1].current, 1);
}

TEST_F(MusicTest, TheSongStartsOnlyInAStartedLessonAndTheRhythmModeFollowsIt) {
  ASSERT_TRUE(CreateMinigameOfKind(FindMinigameKind("MUSIC")));
  auto& m = *static_cast<ClassMusic*>(GetCurrentMinigame());
  EXPECT_EQ(m.kind, kMinigameMusic);
  EXPECT_FALSE(m.StartSequence(1));
  EXPECT_FALSE(MusicLessonPlaying());
  m.active = 1;
  EXPECT_TRUE(m.StartSequence(2));
  // Difficulty is given from 1 and kept from 0, so 2 is stored as 1.
  EXPECT_EQ(m.players[0].difficulty, 1);
  EXPECT_TRUE(MusicLessonPlaying());
  DestroyCurrentMinigame(false);
  EXPECT_FALSE(MusicLessonPlaying());
}

TEST_F(MusicTest, TheSongIsPreloadedUnloopedAtTheScriptsPriority) {
  ClassMusic m;
  m.SetSong("demo_song", 0.8f, 500, 1000);
  const StreamRequest& r = cSNDAudioManager::MusicPlayer().Pending();
  EXPECT_EQ(r.state, 2);
  EXPECT_EQ(r.priority, 6);
  EXPECT_EQ(r.loop, 0);
  EXPECT_EQ(r.fadeIn, 500);
  EXPECT_EQ(r.fadeOut, 1000);
}

// The information screen at the start pauses the game's audio until the last
// dialog closes, and the lesson holds the frames to 35 a second until it ends;
// a duet opens no screen and pauses nothing.
TEST_F(MusicTest, TheStartPausesTheAudioUntilTheScreenClosesAndLimitsTheFrames) {
  ScopedProvider<AudioService, AudioProvider> audio;
  cSNDAudioManager::Initialise();
  struct Case {
    int32_t mode;
    bool screen;
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.mode);
    ClassMusic m;
    ASSERT_TRUE(m.SetPlayers(c.mode));
    m.Start();
    EXPECT_EQ(FrameLimit(), 35);
    EXPECT_EQ(m.dialog.open != 0, c.screen);
    EXPECT_EQ(cSNDAudioManager::MinigamePause(), c.screen);
    EXPECT_EQ(cSNDAudioManager::IsPaused(), c.screen);
    cSNDAudioManager::Update();
    EXPECT_EQ(cSNDAudioManager::IsPaused(), c.screen) << "held through the audio's frame";
    if (c.screen) {
      Release();
      Hold({m.dialog.selectButton});
      m.Update();
      Release();
      ASSERT_FALSE(m.dialog.open);
      // Closing the dialog drops the lesson's pause at once; whether the audio itself is running
      // again is checked after its next Update.
      EXPECT_FALSE(cSNDAudioManager::MinigamePause());
      cSNDAudioManager::Update();
      EXPECT_FALSE(cSNDAudioManager::IsPaused()) << "the sound comes back";
    }
    m.End();
    EXPECT_EQ(FrameLimit(), -1);
  }
}

// A lesson gone with its screen still up leaves the sound to come back.
TEST_F(MusicTest, ALessonGoneWithItsScreenUpReleasesTheAudioPause) {
  {
    // End is not called here, so the pause and the frame limit have to be undone by the destructor
    // alone.
    ClassMusic m;
    m.Start();
    ASSERT_TRUE(m.dialog.open);
    EXPECT_TRUE(cSNDAudioManager::MinigamePause());
  }
  EXPECT_FALSE(cSNDAudioManager::MinigamePause());
  EXPECT_EQ(FrameLimit(), -1);
}

}  // namespace
