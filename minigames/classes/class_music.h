#pragma once
// The music lesson: a rhythm game played to a streamed song. Each player has
// a lane down which note markers fall from the chart the class script loads;
// a note asks for the left button, the right button or both and is judged by
// how near the lane's line it is when pressed. One player, two players on
// two pads, or a duet whose second part plays itself.
#include <cstddef>
#include <cstdint>

#include "minigames/framework/minigame.h"
#include "render/colour_rgba.h"

constexpr int32_t kMusicMaxNotes = 640;
constexpr int32_t kMusicPlayers = 2;
constexpr size_t kMusicChartRecordSize = 36;
constexpr int32_t kMusicDifficulties = 6;
constexpr int32_t kMusicTextureCount = 7;

// Note states.
enum MusicNoteState : int32_t {
  kNoteNew = 0,
  kNoteApproaching = 1,
  kNoteGoodZone = 2,
  kNotePerfectZone = 3,
  kNoteHitGood = 4,
  kNoteHitPerfect = 5,
  kNoteMissed = 6,
  kNoteFinished = 8
};
// Chart commands, by the rhythm-commands name table.
constexpr int32_t kCommandLeft = 0, kCommandRight = 1, kCommandDown = 2, kCommandEnd = 3;

struct MusicNote {
  int32_t state = kNoteNew;
  int32_t buttons = 0;  // 1 left, 2 right, 3 both, 0 none
  float fallen = 0.0f;
  float alpha = 255.0f;
  bool wrongFlash = false;
  float size = 0.25f;
};

struct MusicChartEntry {
  int32_t command = -1;
  char name[17] = {};  // at most 16 characters, always ended
  float time = 0.0f;   // song seconds at which the note starts to fall
};

struct MusicPlayer {
  MusicNote notes[kMusicMaxNotes];
  MusicChartEntry chart[kMusicMaxNotes];
  int32_t current = 0;
  int32_t noteCount = 0;
  int32_t streak = 0;
  int32_t difficulty = 0;
  char feedbackKey[16] = {};
  char bonusKey[16] = {};
  int32_t lastResult = 0;
  CColourRGBA feedbackColour{};
  bool lastWrong = false;
  bool inWindow = false;
  int32_t heldButtons = 0;
  float laneX = 0.0f, laneY = 0.0f;
  float score = 0.0f;
  int16_t scoringNotes = 0;
};

// A rhythm command's number by its name as the chart writes it (-1 for none).
int32_t MusicCommandOf(const char* name);
// Appends a chart image to the player's chart. Refused with one log line,
// the player left as it was, for a header below 0, records past the bytes or
// a load that would hold more than 640 entries.
bool AppendMusicChart(const uint8_t* bytes, size_t size, MusicPlayer& player);
// The same from "Config/MusicClassData/<name>"; an absent or empty file
// leaves the player as it was.
bool LoadMusicChartFile(const char* name, MusicPlayer& player);
float MusicPassMark(int32_t difficulty);

// One judgement, as the feedback callback hears it.
struct MusicJudgement {
  int32_t player = 0;
  int32_t buttons = 0;
  const char* name = "";
  bool right = false;
  int32_t missState = 0;
};
struct MusicFeedbackCallback {
  void (*call)(void* data, const MusicJudgement& judgement) = nullptr;
  void (*release)(void* data) = nullptr;
  void* data = nullptr;
};

class ClassMusic : public Minigame {
 public:
  ClassMusic();
  ~ClassMusic() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  // 1 one player, 2 two players, 3 duet; anything else is refused.
  bool SetPlayers(int32_t players);
  // Player from 1.
  bool Instrument(int32_t player, const char* fileName);
  void SetSong(const char* stream, float volume, int32_t fadeIn, int32_t fadeOut);
  void SetFeedback(const MusicFeedbackCallback& callback);
  // Difficulty from 1; false before the lesson has started.
  bool StartSequence(int32_t difficulty);
  // The result and the winner's score, truncated.
  void Winner(int32_t* outResult, int32_t* outScore) const;
  bool Duet() const { return mode == 3; }
  int32_t PlayersInPlay() const { return Duet() ? 2 : (mode == 2 ? 2 : 1); }

  // One frame of the lane: each visible note falls and is sorted into its
  // zone (the display's step, run even with nothing drawn).
  void MoveNotes(int32_t p, bool draw);
  void JudgePlayer(int32_t p);

  MusicFeedbackCallback feedback;
  MusicPlayer players[kMusicPlayers];
  bool running = false;
  bool songReady = false;
  bool songStarted = false;
  float songTime = 0.0f;
  float frameTime = 0.0f;
  int32_t mode = 1;
  int32_t result = 2;
  int16_t idleFrames = 0;
  int16_t flashFrames = 0;

 private:
  void ReleaseFeedback();
  void Score(int32_t p, int32_t outcome, int32_t missState);
  void SetJudgementText(int32_t p);
  void DrawPanel(int32_t p);
  void DrawJudgement(int32_t p);
  void DrawScore(int32_t p);
  bool tempKeyMap_ = false;
  bool audioPaused_ = false;
  bool frameLimited_ = false;
};

// Whether the music lesson is playing a song (entities follow its beat).
bool MusicLessonPlaying();
