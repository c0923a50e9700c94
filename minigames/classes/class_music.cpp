/*
 * Loads note charts, runs the song clock and judges button presses against the falling notes.
 * Start must come before StartSequence, which resets the scores and sets `running`; charts have to
 * be loaded before judging begins, since an empty one ends the song at once. Update then waits for
 * the preloaded stream, advances songTime and judges each player's current note. The note states
 * it reads are written by MoveNotes during Render, so judging depends on both running each frame.
 * End gives back the button map, frame limit and audio pause, each guarded by its own flag.
 */
#include "minigames/classes/class_music.h"

#include <cstring>
#include <string>

#include "app/core/controller_settings.h"
#include "app/core/enum_names.h"
#include "app/core/file_buffer.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/widescreen.h"
#include "audio/audio_manager.h"
#include "audio/streams/stream_player.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/log.h"
#include "render/draw_2d.h"
#include "render/render_services.h"

namespace {
// Indexed from 0, while the script counts difficulties from 1: difficulty 4 reads index 3, a mark
// of 0.85.
constexpr float kPassMarks[kMusicDifficulties] = {0.65f, 0.75f, 0.65f, 0.85f, 0.9f, 0.9f};
// The music key layout, one input code per game action.
constexpr int32_t kMusicKeys[kKeyMapActions] = {203, 205, 200, 208, 15,  1,   42, 28, 57,
                                                19,  56,  16,  184, 18,  45,  46, 30, 17,
                                                264, 262, 32,  31,  265, 263, 258};
// DrawPanel asks for the icons of these same two button numbers, so the values must change
// together.
constexpr int32_t kLeftButton = 10, kRightButton = 12;
// Frames a second while the song plays.
constexpr int32_t kMusicFrameLimit = 35;
constexpr int32_t kButtonAccept = 7, kButtonBack = 8, kButtonInfo = 6;

enum Outcome { kGood, kPerfect, kWrong, kMiss, kEndNote };

const CColourRGBA kGoodColour{255, 255, 0, 255};
const CColourRGBA kPerfectColour{40, 235, 50, 255};

// Assembled byte by byte, so the result doesn't depend on the machine's byte order: 00 00 01 02
// gives 258.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// A 16-byte field with its spaces dropped where they stand: a space ends the text.
void CopyField(const uint8_t* field, char* out) {
  for (int32_t i = 0; i < 16; ++i) out[i] = field[i] == ' ' ? '\0' : char(field[i]);
  out[16] = 0;
}

// Gives the MusicNote::buttons code, where down means both buttons. The end command and unknown
// commands give 0, so such notes draw no marker and can't be pressed wrongly.
int32_t ButtonsOf(int32_t command) {
  switch (command) {
    case kCommandLeft:
      return 1;
    case kCommandRight:
      return 2;
    case kCommandDown:
      return 3;
    default:
      return 0;
  }
}
}  // namespace

int32_t MusicCommandOf(const char* name) {
  return EnumIndexOfName(EnumTable::kRhythmCommands, name ? name : "");
}

// A difficulty outside the table falls back to the first mark, 0.65.
float MusicPassMark(int32_t difficulty) {
  return difficulty >= 0 && difficulty < kMusicDifficulties ? kPassMarks[difficulty]
                                                            : kPassMarks[0];
}

// Every check comes before the first write, which is what leaves the player untouched on refusal.
// Entries go in after those already held.
bool AppendMusicChart(const uint8_t* bytes, size_t size, MusicPlayer& player) {
  if (!bytes || size < 4) {
    plat::Log("music: a chart of %zu bytes has no header; the chart is kept as it was", size);
    return false;
  }
  const int32_t header = int32_t(BigEndian32(bytes));
  if (header < 0) {
    plat::Log("music: a chart header of %d is refused; the chart is kept as it was", header);
    return false;
  }
  // The header is one less than the record count, so 0 means one record. The sum is 64-bit because
  // the largest header plus one would overflow 32 bits.
  const int64_t records = int64_t{header} + 1;
  if (records > kMusicMaxNotes - player.noteCount) {
    plat::Log("music: %lld chart entries would take the player past %d; the chart is kept",
              static_cast<long long>(records), kMusicMaxNotes);
    return false;
  }
  // A header of 1 means two records and needs at least 76 bytes: 4 + 2 * 36. Extra bytes at the
  // end are ignored.
  if (uint64_t(size - 4) < uint64_t(records) * kMusicChartRecordSize) {
    plat::Log("music: a chart of %zu bytes is shorter than its %lld records; the chart is kept",
              size, static_cast<long long>(records));
    return false;
  }
  for (int64_t r = 0; r < records; ++r) {
    const uint8_t* record = bytes + 4 + size_t(r) * kMusicChartRecordSize;
    char command[17];
    CopyField(record, command);
    MusicChartEntry& entry = player.chart[player.noteCount];
    entry.command = MusicCommandOf(command);
    CopyField(record + 16, entry.name);
    const uint32_t bits = BigEndian32(record + 32);
    float time;
    std::memcpy(&time, &bits, sizeof time);
    // Notes start falling a second before their chart time. The fall to the line takes two seconds
    // (360 units at 180 a second), so a time of 5.0 starts at 4.0 and arrives at about 6.0.
    entry.time = time - 1.0f;
    player.notes[player.noteCount] = MusicNote{};
    player.notes[player.noteCount].buttons = ButtonsOf(entry.command);
    ++player.noteCount;
  }
  // Two of the records don't count towards the score: a header of 41 gives 42 records and 40
  // scoring notes. This can be 0 or -1 for tiny charts, so users test for above 0 before dividing.
  player.scoringNotes = int16_t(header - 1);
  return true;
}

bool LoadMusicChartFile(const char* name, MusicPlayer& player) {
  if (!name || !*name) return false;
  const std::string path = std::string("Config\\MusicClassData\\") + name;
  CFileBuffer file;
  if (!file.LoadFile(path.c_str())) return false;
  return AppendMusicChart(file.data, file.size, player);
}

bool MusicLessonPlaying() {
  const Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameMusic && static_cast<const ClassMusic*>(m)->running;
}

ClassMusic::ClassMusic() {
  kind = kMinigameMusic;
  category = kMinigameClassroom;
}

ClassMusic::~ClassMusic() { End(); }

// Clearing the callback after its release keeps the data from being released twice, as quitting
// and End both come here.
void ClassMusic::ReleaseFeedback() {
  if (feedback.release) feedback.release(feedback.data);
  feedback = MusicFeedbackCallback{};
}

void ClassMusic::SetFeedback(const MusicFeedbackCallback& callback) {
  ReleaseFeedback();
  feedback = callback;
}

// Set the mode before Start, which decides by it whether to open the instructions and pause the
// audio.
bool ClassMusic::SetPlayers(int32_t players) {
  if (players < 1 || players > 3) {
    plat::Log("music: %d players is no mode; kept at %d", players, mode);
    return false;
  }
  mode = players;
  return true;
}

bool ClassMusic::Instrument(int32_t player, const char* fileName) {
  if (player < 1 || player > kMusicPlayers) {
    plat::Log("music: there is no player %d to load a chart for", player);
    return false;
  }
  return LoadMusicChartFile(fileName, players[player - 1]);
}

void ClassMusic::SetSong(const char* stream, float volume, int32_t fadeIn, int32_t fadeOut) {
  if (!stream) return;
  // Clamped first because a bare cast would wrap: 70000 ms would become 4464 instead of 65535.
  auto fade = [](int32_t ms) { return uint16_t(ms < 0 ? 0 : (ms > 65535 ? 65535 : ms)); };
  cSNDAudioManager::MusicPlayer().PreloadStream(stream, volume, 0, kStreamPriorityScript,
                                                fade(fadeIn), fade(fadeOut));
}

void ClassMusic::Start() {
  hudEnabled = 0;
  running = false;
  active = 1;
  static constexpr MinigameTextureEntry kTextures[kMusicTextureCount] = {
      {0, "music_arrow_32", "music_arrow_32_x"},
      {1, "Explosion_Flash", "Explosion_Flash_x"},
      {2, "Glow", "Glow_x"},
      {3, "music_star", nullptr},
      {4, "goldstar", "goldstar_x"},
      {5, "music_panel2", "music_panel2_x"},
      {6, "music_panel1", "music_panel1_x"}};
  LoadTextures(kMusicTextureCount, kTextures, "MG_Music");
  CControllerSettings::SetButtonMap(kMusicKeys);
  tempKeyMap_ = true;
  // The hit zones are multiples of one frame's fall and the fades count frames, so changing this
  // limit changes how strict the judging is.
  SetFrameLimit(kMusicFrameLimit);
  frameLimited_ = true;
  if (!Duet()) {
    const bool xinput = IsPadXInput(kPrimaryPad);
    dialog.Open(2, "MC_INFO", xinput ? "MC_FOOTER" : "MC_DI_FOOTER",
                xinput ? kButtonAccept : kLeftButton, -1);
    // Held until the last dialog closes.
    cSNDAudioManager::Pause();
    cSNDAudioManager::SetMinigamePause(true);
    audioPaused_ = true;
  }
}

// Can run more than once, as the destructor calls it too: each flag is cleared after its setting
// is undone.
void ClassMusic::End() {
  ReleaseFeedback();
  ReleaseTextures();
  if (tempKeyMap_) CControllerSettings::RestoreButtonMap();
  tempKeyMap_ = false;
  if (frameLimited_) SetFrameLimit(-1);
  frameLimited_ = false;
  // A lesson gone with its dialog still up must not leave the game silent.
  if (audioPaused_) cSNDAudioManager::SetMinigamePause(false);
  audioPaused_ = false;
}

// Resets scores and the song clock but keeps the loaded notes. It doesn't set hudEnabled, and
// while that is 0 Render returns before moving the notes.
bool ClassMusic::StartSequence(int32_t difficulty) {
  if (!active) {
    plat::Log("music: a song cannot start before the lesson has");
    return false;
  }
  const bool duet = Duet();
  float lane[2];
  AnchoredScreenPos(lane, IsWidescreen() ? -260.0f : -160.0f, 120.0f, 1, 1);
  for (int32_t p = 0; p < PlayersInPlay(); ++p) {
    MusicPlayer& pl = players[p];
    pl.score = 0.0f;
    pl.current = pl.streak = pl.lastResult = pl.heldButtons = 0;
    pl.lastWrong = pl.inWindow = false;
    pl.difficulty = difficulty - 1;
    MGCopyKey(pl.feedbackKey, duet ? "3_01C_PERFECT" : "MC_PERFECT", sizeof pl.feedbackKey);
    // Alpha 0 keeps the judgement text hidden until the first hit sets a full colour.
    pl.feedbackColour = CColourRGBA{0, 0, 0, 0};
    MGCopyKey(pl.bonusKey, duet ? "3_01C_BONUS" : "MC_BONUS", sizeof pl.bonusKey);
    pl.laneX = lane[0];
    pl.laneY = lane[1];
  }
  songReady = songStarted = false;
  songTime = 0.0f;
  idleFrames = flashFrames = 0;
  running = true;
  return true;
}

void ClassMusic::Winner(int32_t* outResult, int32_t* outScore) const {
  // A failed song names no player: the first player's score stands for it.
  if (outResult) *outResult = result;
  if (outScore) *outScore = int32_t(players[0].score);
}

void ClassMusic::SetJudgementText(int32_t p) {
  MusicPlayer& pl = players[p];
  const bool duet = Duet();
  if (pl.lastResult == 1) {
    MGCopyKey(pl.feedbackKey, duet ? "3_01C_GOOD" : "MC_GOOD", sizeof pl.feedbackKey);
    pl.feedbackColour = kGoodColour;
  } else if (pl.lastResult == 2) {
    MGCopyKey(pl.feedbackKey, duet ? "3_01C_PERFECT" : "MC_PERFECT", sizeof pl.feedbackKey);
    pl.feedbackColour = kPerfectColour;
  }
}

// Reports the judgement, adds its points and moves on to the next note. The callback comes first,
// while `current` still names the judged note. The total can't fall below 0: a miss at 0.3 leaves
// 0, not -0.2.
void ClassMusic::Score(int32_t p, int32_t outcome, int32_t missState) {
  MusicPlayer& pl = players[p];
  const bool two = mode == 2;
  float value = 0.0f;
  switch (outcome) {
    case kGood:
      value = two ? 0.5f : 0.9f;
      break;
    case kPerfect:
      value = 1.0f;
      break;
    case kWrong:
    case kMiss:
      value = two ? -0.25f : -0.5f;
      break;
    default:
      break;
  }
  if (feedback.call && pl.current >= 0 && pl.current < kMusicMaxNotes) {
    MusicJudgement j;
    j.player = p;
    j.buttons = pl.notes[pl.current].buttons;
    j.name = pl.chart[pl.current].name;
    j.right = outcome != kWrong && outcome != kMiss;
    j.missState = outcome == kMiss ? missState : 0;
    feedback.call(feedback.data, j);
  }
  flashFrames = 0;
  pl.streak = 0;
  pl.score += value;
  if (pl.score < 0.0f) pl.score = 0.0f;
  // A wrong early press leaves the note in play, so it can still be hit.
  if (outcome != kWrong) ++pl.current;
}

void ClassMusic::JudgePlayer(int32_t p) {
  MusicPlayer& pl = players[p];
  if (pl.current < pl.noteCount) {
    MusicNote& n = pl.notes[pl.current];
    const int32_t command = pl.chart[pl.current].command;
    const bool left = IsPadButtonBeingPressed(kLeftButton, p);
    const bool right = IsPadButtonBeingPressed(kRightButton, p);
    // MoveNotes has already marked the partner's note as a perfect hit; here it is scored without
    // reading a pad.
    if (Duet() && p == 1 && n.state == kNoteHitPerfect) {
      Score(p, kPerfect, 0);
    } else if (n.state == kNoteApproaching) {
      if (!pl.inWindow) {
        // MoveNotes zeroes this count while a note is in its window, so three passes must go by
        // before an early press is punished. Both players share the counter.
        if (idleFrames < 3) {
          ++idleFrames;
        } else {
          bool wrong = false;
          if (pl.heldButtons == 0 && !pl.lastWrong) {
            const bool own = n.buttons == 1   ? left
                             : n.buttons == 2 ? right
                             : n.buttons == 3 ? left && right
                                              : false;
            if (own) {
              wrong = true;
              pl.heldButtons = n.buttons;
            }
          } else if (pl.heldButtons != 0) {
            const bool down = pl.heldButtons == 1   ? left
                              : pl.heldButtons == 2 ? right
                                                    : !left && !right;
            if (down) pl.heldButtons = 0;
          }
          pl.lastWrong = wrong;
          if (wrong) {
            idleFrames = flashFrames = 0;
            n.wrongFlash = true;
            Score(p, kWrong, 0);
          }
        }
      }
    } else if (n.state == kNoteGoodZone || n.state == kNotePerfectZone) {
      // The end command counts without a press once it reaches the zone. An unknown command
      // doesn't count and runs on to a miss.
      const bool counted = command == kCommandLeft    ? left
                           : command == kCommandRight ? right
                           : command == kCommandDown  ? left && right
                                                      : command == kCommandEnd;
      if (counted) {
        pl.heldButtons = n.buttons;
        if (command == kCommandEnd) {
          Score(p, kEndNote, 0);
        } else {
          const bool perfect = n.state == kNotePerfectZone;
          // The state is set before Score advances `current`; MoveNotes goes on fading the note
          // because it starts one behind `current`.
          n.state = perfect ? kNoteHitPerfect : kNoteHitGood;
          pl.lastResult = perfect ? 2 : 1;
          SetJudgementText(p);
          Score(p, perfect ? kPerfect : kGood, 0);
        }
      }
    } else if (n.state == kNoteMissed) {
      Score(p, kMiss, n.state);
    }
  }
  // The song is over for the player once its last scoring note is judged; an
  // empty chart ends it at once.
  if (pl.current < pl.noteCount - 1) return;
  // Reached with one entry left: of 42 entries, index 41 needn't be judged. The duet partner
  // finishing first doesn't end the song.
  if (mode == 1 || (Duet() && p == 0)) {
    // With 40 scoring notes and a mark of 0.65, a score of 27 passes (0.675) and 25 fails (0.625).
    // No scoring notes means a fail.
    const bool passed =
        pl.scoringNotes > 0 && pl.score / float(pl.scoringNotes) >= MusicPassMark(pl.difficulty);
    result = passed ? 0 : 2;
    active = hudEnabled = 0;
    running = false;
    // Set on a fail too: it marks a song played to its end, while `result` tells pass (0) from
    // fail (2).
    success = 1;
    if (tempKeyMap_) CControllerSettings::RestoreButtonMap();
    tempKeyMap_ = false;
  }
}

void ClassMusic::Update() {
  if (dialog.open) {
    const int32_t answer = dialog.Update();
    if (dialog.style == 1 && answer == 2) {
      cSNDAudioManager::MusicPlayer().Stop(0);
      active = hudEnabled = success = 0;
      running = false;
      ReleaseFeedback();
      ReleaseTextures();
    } else if (dialog.style == 3 && answer == 2) {
      active = 0;
    }
    return;
  }
  if (OpenDialogCount() > 0 || CFrameTimer::IsAnyPauseSet() || !running) return;
  cSNDStreamPlayer& song = cSNDAudioManager::MusicPlayer();
  // Tested before the readiness check below, so playback begins one Update after the preload is
  // first seen ready.
  if (songReady && !songStarted) {
    song.PlayPreloadedStream(6);
    songStarted = true;
  }
  if (song.IsPreloadReady()) songReady = true;
  if (songReady) {
    // Kept in a member because MoveNotes uses the same step for the fall, holding notes and song
    // clock together.
    frameTime = CFrameTimer::m_timeStep * kTimeStepUnitSeconds;
    songTime += frameTime;
    for (int32_t p = 0; p < PlayersInPlay() && running; ++p) JudgePlayer(p);
  }
  if (!running) return;
  if (MGButtonPressed(kButtonBack))
    dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", kButtonAccept, kButtonBack);
  else if (!Duet() && MGButtonPressed(kButtonInfo))
    dialog.Open(2, "MC_INFO", "MC_FOOTER", kButtonAccept, -1);
}
