#pragma once
// The English lesson: the letters of one word lie scrambled on a blackboard;
// the player picks letters into a word row and submits it. Submitted words
// are judged against three lists of the text database (naughty, too short,
// words to find); found words add their letters to the score and may add
// time. It ends when every word is found or the clock runs out.
#include <cstdint>

#include "minigames/framework/minigame.h"

constexpr int32_t kEnglishWordLetters = 8;
constexpr int32_t kEnglishMaxWords = 70;
constexpr int32_t kEnglishMaxBadWords = 15;
constexpr int32_t kEnglishMaxShortWords = 30;
constexpr int32_t kEnglishScoreMessages = 10;

struct EnglishWord {
  char16_t letters[kEnglishWordLetters + 1] = {};
  int32_t Length() const;
  bool operator==(const EnglishWord& other) const;
};

struct EnglishTile {
  float x = 0.0f, y = 0.0f;
  float targetX = 0.0f, targetY = 0.0f;
  float homeX = 0.0f, homeY = 0.0f;
  char16_t letter = 0;
  bool available = false;
};

struct EnglishScoreMessage {
  float threshold = 0.0f;
  char textKey[64] = {};
};

// A script function the game calls once (the time trigger).
struct MinigameCallback {
  void (*call)(void* data) = nullptr;
  void (*release)(void* data) = nullptr;
  void* data = nullptr;
  // Lets the data go and holds nothing after.
  void Release() {
    if (release) release(data);
    *this = MinigameCallback{};
  }
};

// Reads the count and words of one list: `countKey` holds the count, the
// prefix followed by n in two digits word n from 1. Counts past `limit`, words past 8 letters and
// a count that is no number are clamped with one log line.
// The texts come from `lookup` when given, else from the text database.
using EnglishTextLookup = const char16_t* (*)(const char* key, void* context);
int32_t ReadEnglishWordList(const char* countKey, const char* wordPrefix, EnglishWord* out,
                            int32_t limit, EnglishTextLookup lookup = nullptr,
                            void* context = nullptr);

class ClassEnglish : public Minigame {
 public:
  ClassEnglish();
  ~ClassEnglish() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  // Play, as the pad drives it.
  void CursorNext();
  void CursorPrevious();
  void Pick();
  void Delete();
  void Submit();
  // The lists' verdict on a word, its flags set; false when no list holds it.
  bool JudgeWord(const EnglishWord& word);
  void Scramble();
  // Lists and tiles from the words (Start reads them from the text database).
  void SetWords(const EnglishWord* find, int32_t findCount, const EnglishWord* bad,
                int32_t badCount, const EnglishWord* shortWords, int32_t shortCount);
  int32_t FoundLetters() const;
  int32_t AllLetters() const;
  float ScorePercentage() const;
  void AddScoreMessage(float threshold, const char* key);
  void SetTrigger(float seconds, const MinigameCallback& callback);
  // Steps the time and its trigger as the display does each frame.
  void StepTimeDisplay();

  // The base's timeLeft and warnTime are the lesson's clock and its warning.
  int32_t level = 0;
  int32_t scoreMessageCount = 0;
  EnglishScoreMessage scoreMessages[kEnglishScoreMessages];
  bool timeWarned = false;
  EnglishWord letters;
  EnglishTile tiles[9];
  int32_t wordTiles[9] = {};
  int32_t cursor = 0;
  int32_t tileCount = 0;
  int32_t wordLength = 0;
  float triggerTime = 0.0f;
  MinigameCallback trigger;
  float penaltyTime = 0.0f;
  float bonusTime = 0.0f;
  bool wasValid = false, wasNotValid = false, wasDuplicate = false, wasNaughty = false,
       wasTooShort = false;
  char lastWord[10] = {};
  float passRatio = 0.65f;
  int32_t repeatDelay = 0;
  bool onEnter = false;
  EnglishWord words[kEnglishMaxWords];
  bool found[kEnglishMaxWords] = {};
  int32_t wordCount = 0;
  EnglishWord badWords[kEnglishMaxBadWords];
  int32_t badWordCount = 0;
  EnglishWord shortWords[kEnglishMaxShortWords];
  int32_t shortWordCount = 0;
  float pulseStart = 0.0f;
  // Words judged since the start (the run's summary).
  int32_t submissions = 0;

 private:
  void Finish(bool succeeded);
  void ReleaseTrigger();
  int32_t NextAvailable(int32_t from) const;
  void RenderWordList();
};
