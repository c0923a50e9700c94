/*
 * Keeps the rules, the clock and the pad control of a word game in which a board of letter tiles
 * is spelled into listed words. Start reads the lists and hands them to SetWords, which takes the
 * longest word to find as the board and shuffles it. Update then runs the clock and turns buttons
 * into CursorNext, CursorPrevious, Pick, Delete, Submit and Scramble. These share the tiles and
 * wordTiles, a stack of tile indices in picking order. Submit spells that stack into a word for
 * JudgeWord, whose found flags are the only record of progress: the score and the pass test are
 * recomputed from them.
 */
#include "minigames/classes/class_english.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/log.h"

namespace {
constexpr MinigameSoundEntry kEnglishSounds[] = {
    {0, "ChalkShort"},    {1, "ChalkLong"},      {2, "ChalkLong"},
    {3, "ChalkMedWrite"}, {4, "ChalkBoardWipe"}, {5, "ChalkSelectDWN"},
    {6, "ChalkNails"},    {7, "TimeWarning"},    {8, "Scramble"}};
constexpr int32_t kEnglishSoundCount = 9;

constexpr float kTileSpacing = 45.0f;
constexpr float kBoardY = -24.0f;
constexpr float kRowY = -94.0f;

constexpr int32_t kButtonLeft = 0, kButtonRight = 1, kButtonUp = 2, kButtonDown = 3;
constexpr int32_t kButtonDelete = 6, kButtonAccept = 7, kButtonBack = 8, kButtonInfo = 9;
constexpr int32_t kButtonScramble = 12;
// How far a stick must leave its centre before it counts as a direction.
constexpr float kStick = 0.05f;

// The decimal number a text starts with (after spaces); false for none.
bool ParseCount(const char16_t* text, int32_t* out) {
  if (!text) return false;
  int32_t i = 0;
  while (text[i] == u' ') ++i;
  if (text[i] < u'0' || text[i] > u'9') return false;
  int64_t v = 0;
  for (; text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    // The cap keeps long digit runs from overflowing: 12345678 ends as 1000000, which fits the
    // int32_t result. Text after the digits is ignored, so "12 words" reads as 12.
    if (v > 1000000) v = 1000000;
  }
  *out = static_cast<int32_t>(v);
  return true;
}
}  // namespace

// The bound comes before the read, so a word that fills all eight letters still stops inside the
// array.
int32_t EnglishWord::Length() const {
  int32_t n = 0;
  while (n < kEnglishWordLetters && letters[n]) ++n;
  return n;
}

// Compares code units exactly, so case matters. The loop includes the terminator slot and stops at
// the first shared zero, so a short word never equals a longer one that starts with it.
bool EnglishWord::operator==(const EnglishWord& other) const {
  for (int32_t i = 0; i <= kEnglishWordLetters; ++i) {
    if (letters[i] != other.letters[i]) return false;
    if (!letters[i]) return true;
  }
  return true;
}

// `out` must have room for `limit` entries. The return value is the number of entries written,
// blank ones included.
int32_t ReadEnglishWordList(const char* countKey, const char* wordPrefix, EnglishWord* out,
                            int32_t limit, EnglishTextLookup lookup, void* context) {
  const auto find = [&](const char* key) {
    return lookup ? lookup(key, context) : CTextDatabase::Lookup(key);
  };
  int32_t count = 0;
  const char16_t* text = find(countKey);
  // A missing count text leaves the count at 0 without a log line; only text that does not start
  // with a number is reported. A minus sign is no digit, so the count can't turn negative.
  if (text && !ParseCount(text, &count)) {
    plat::Log("english: the count '%s' is no number; the list is empty", countKey);
    count = 0;
  }
  if (count > limit) {
    plat::Log("english: the list '%s' holds %d words; %d are read", countKey, count, limit);
    count = limit;
  }
  bool clipped = false;
  for (int32_t n = 0; n < count; ++n) {
    char key[48];
    // Keys are numbered from 1 and padded to two digits: with the prefix MGCE_BADW, n = 0 asks for
    // MGCE_BADW01.
    std::snprintf(key, sizeof key, "%s%02d", wordPrefix, n + 1);
    EnglishWord& w = out[n];
    // Start passes static buffers, so letters from an earlier run are wiped before the new word
    // goes in. A key without text stays a blank entry, which still counts.
    w = EnglishWord{};
    const char16_t* word = find(key);
    int32_t i = 0;
    for (; word && word[i] && i < kEnglishWordLetters; ++i) w.letters[i] = word[i];
    // Letters left over after the eighth mean the word was cut. The flag gathers this for the
    // whole list, so many long words give one log line.
    if (word && word[i] && i == kEnglishWordLetters) clipped = true;
  }
  if (clipped)
    plat::Log("english: a word of '%s' is longer than %d letters; it is cut", countKey,
              kEnglishWordLetters);
  return count;
}

// Start sets both times again but leaves `level` alone, as it picks the word list there.
ClassEnglish::ClassEnglish() {
  kind = kMinigameEnglish;
  category = kMinigameClassroom;
  level = 0;
  warnTime = 30.0f;
  timeLeft = 180.0f;
}

// End does not touch the trigger, so its data is let go here at the latest.
ClassEnglish::~ClassEnglish() { ReleaseTrigger(); }

void ClassEnglish::ReleaseTrigger() { trigger.Release(); }

// Releases the old callback's data before replacing it. Start sets triggerTime to 0, which means
// unarmed, so a trigger has to be set after Start to fire.
void ClassEnglish::SetTrigger(float seconds, const MinigameCallback& callback) {
  ReleaseTrigger();
  triggerTime = seconds;
  trigger = callback;
}

// Messages past the table's ten are dropped, and keys are cut to 63 characters. Render shows the
// last entry whose threshold is reached, so add them in rising order.
void ClassEnglish::AddScoreMessage(float threshold, const char* key) {
  if (scoreMessageCount >= kEnglishScoreMessages) return;
  EnglishScoreMessage& m = scoreMessages[scoreMessageCount++];
  m.threshold = threshold;
  std::snprintf(m.textKey, sizeof m.textKey, "%s", key ? key : "");
}

void ClassEnglish::SetWords(const EnglishWord* find, int32_t findCount, const EnglishWord* bad,
                            int32_t badCount, const EnglishWord* shortList, int32_t shortCount) {
  // Negative counts become 0 and large ones are cut to the array sizes, so the copies below stay
  // inside the members.
  wordCount = findCount < 0 ? 0 : (findCount > kEnglishMaxWords ? kEnglishMaxWords : findCount);
  badWordCount =
      badCount < 0 ? 0 : (badCount > kEnglishMaxBadWords ? kEnglishMaxBadWords : badCount);
  shortWordCount = shortCount < 0
                       ? 0
                       : (shortCount > kEnglishMaxShortWords ? kEnglishMaxShortWords : shortCount);
  for (int32_t i = 0; i < badWordCount; ++i) badWords[i] = bad[i];
  for (int32_t i = 0; i < shortWordCount; ++i) shortWords[i] = shortList[i];
  letters = EnglishWord{};
  int32_t longest = 0;
  for (int32_t i = 0; i < wordCount; ++i) {
    words[i] = find[i];
    found[i] = false;
    // The strict comparison keeps the first of several longest words: lengths 5, 7, 7 choose the
    // second entry. Its letters become the board.
    if (words[i].Length() > longest) {
      longest = words[i].Length();
      letters = words[i];
    }
  }
  tileCount = letters.Length();
  cursor = 0;
  // Must be 0 before Scramble runs, because Scramble first deletes picked letters and would follow
  // wordTiles entries left from the previous board.
  wordLength = 0;
  for (int32_t i = 0; i < 9; ++i) {
    tiles[i] = EnglishTile{};
    tiles[i].letter = i < tileCount ? letters.letters[i] : 0;
    tiles[i].available = i < tileCount;
  }
  Scramble();
  for (int32_t i = 0; i < tileCount; ++i) {
    EnglishTile& t = tiles[i];
    t.available = true;
    // Scramble carries over each tile's old position, which is 0,0 for tiles just reset. Setting x
    // and y to the home place here makes a new board appear in its row without a slide.
    t.homeX = t.targetX = t.x = kTileSpacing * float(i);
    t.homeY = t.targetY = t.y = kBoardY;
  }
}

// Resets the run's clock, flags and counters first, then reads the words, loads the textures,
// sounds and font, and opens the info dialog.
void ClassEnglish::Start() {
  timeLeft = 180.0f;
  bonusTime = 0.0f;
  active = 1;
  // Render draws nothing while this is 0.
  hudEnabled = 0;
  warnTime = 30.0f;
  triggerTime = 0.0f;
  penaltyTime = 0.0f;
  repeatDelay = 0;
  timeWarned = false;
  passRatio = 0.65f;
  scoreMessageCount = 0;
  onEnter = false;
  submissions = 0;

  // Scratch space only: SetWords copies the entries into the members. Static storage keeps these
  // 115 words off the stack.
  static EnglishWord find[kEnglishMaxWords], bad[kEnglishMaxBadWords],
      shortList[kEnglishMaxShortWords];
  char countKey[32], prefix[32];
  // Level 0 gives the count key MGCE_T1G01WORDS and the word keys MGCE_T1G01W01, MGCE_T1G01W02 and
  // so on.
  std::snprintf(countKey, sizeof countKey, "MGCE_T%dG%02dWORDS", level + 1, 1);
  std::snprintf(prefix, sizeof prefix, "MGCE_T%dG%02dW", level + 1, 1);
  const int32_t findCount = ReadEnglishWordList(countKey, prefix, find, kEnglishMaxWords);
  const int32_t badCount =
      ReadEnglishWordList("MGCE_BADWORDS", "MGCE_BADW", bad, kEnglishMaxBadWords);
  const int32_t shortCount =
      ReadEnglishWordList("MGCE_SHORTWORDS", "MGCE_SHORTW", shortList, kEnglishMaxShortWords);
  SetWords(find, findCount, bad, badCount, shortList, shortCount);

  static MinigameTextureEntry textureEntries[19];
  static char names[19][32];
  textureEntries[0] = {0, "enterbg", "enterbg_x"};
  // Ids 1 to 16 carry the names wrdpuzz00 to wrdpuzz15. Render counts on this order when it lays
  // them out as a grid of four by four.
  for (int32_t n = 1; n <= 16; ++n) {
    std::snprintf(names[n], sizeof names[n], "wrdpuzz%02d", n - 1);
    textureEntries[n] = {n, names[n], nullptr};
  }
  textureEntries[17] = {17, "English_SideScreen_left", nullptr};
  textureEntries[18] = {18, "English_SideScreen_right", nullptr};
  LoadTextures(19, textureEntries, "MG_English");
  LoadSoundBank(kEnglishSoundCount, kEnglishSounds, "EngClass");
  // End repeats this test, and the two have to stay alike so that each load of the font style gets
  // its unload.
  if (CPreferences::s_record.textLanguage != 6) CTextFont::LoadFontStyle(3);
  // While this dialog is open Update returns early, so the clock starts only once the player
  // closes it.
  dialog.Open(2, "MGCE_INFO", "CLASS_CONTINUE", kButtonAccept, -1);
}

void ClassEnglish::End() {
  active = 0;
  hudEnabled = 0;
  ReleaseSounds();
  ReleaseTextures();
  if (CPreferences::s_record.textLanguage != 6) CTextFont::UnloadFontStyle(3);
}

int32_t ClassEnglish::FoundLetters() const {
  int32_t n = 0;
  for (int32_t i = 0; i < wordCount; ++i)
    if (found[i]) n += words[i].Length();
  return n;
}

int32_t ClassEnglish::AllLetters() const {
  int32_t n = 0;
  for (int32_t i = 0; i < wordCount; ++i) n += words[i].Length();
  return n;
}

// Progress is weighed in letters, not words: finding a 3-letter and a 5-letter word out of 20
// letters gives 40. An empty list gives 100 instead of dividing by zero.
float ClassEnglish::ScorePercentage() const {
  const int32_t all = AllLetters();
  return all > 0 ? float(FoundLetters()) / float(all) * 100.0f : 100.0f;
}

// Only ever raises `success`; a failed finish leaves it as it was.
void ClassEnglish::Finish(bool succeeded) {
  active = 0;
  if (succeeded) success = 1;
}

// Searches forward with wrap-around and never returns `from` itself: with 5 tiles and from = 3 it
// tries 4, 0, 1, 2. The result is -1 when no other tile is free.
int32_t ClassEnglish::NextAvailable(int32_t from) const {
  for (int32_t i = 1; i <= tileCount; ++i) {
    const int32_t t = (from + i) % tileCount;
    if (t == from) break;
    if (tiles[t].available) return t;
  }
  return -1;
}

// When no other tile is free the cursor moves on to the enter key, even if the current tile could
// still be picked.
void ClassEnglish::CursorNext() {
  if (tileCount <= 0) {
    onEnter = true;
    return;
  }
  const int32_t t = NextAvailable(cursor);
  if (t < 0)
    onEnter = true;
  else
    cursor = t;
}

void ClassEnglish::CursorPrevious() {
  if (onEnter || tileCount <= 0) return;
  for (int32_t i = 1; i < tileCount; ++i) {
    // Adding tileCount keeps the left side of % from going negative: from tile 0 of 7, one step
    // back gives 6. If no other tile is free the cursor stays put.
    const int32_t t = (cursor - i + tileCount) % tileCount;
    if (tiles[t].available) {
      cursor = t;
      return;
    }
  }
}

void ClassEnglish::Pick() {
  if (cursor < 0 || cursor >= tileCount || !tiles[cursor].available || wordLength >= 9) return;
  EnglishTile& t = tiles[cursor];
  t.available = false;
  // The next free place in the word row: with two letters already picked, x is 90.
  t.targetX = kTileSpacing * float(wordLength);
  t.targetY = kRowY;
  wordTiles[wordLength++] = cursor;
  CursorNext();
}

// Takes back the last picked letter only. Just the target changes here; Render slides the tile
// home.
void ClassEnglish::Delete() {
  if (wordLength <= 0) return;
  EnglishTile& t = tiles[wordTiles[--wordLength]];
  t.targetX = t.homeX;
  t.targetY = t.homeY;
  t.available = true;
}

void ClassEnglish::Submit() {
  EnglishWord word;
  for (int32_t i = 0; i < wordLength && i < kEnglishWordLetters; ++i)
    word.letters[i] = tiles[wordTiles[i]].letter;
  // Clearing the whole buffer also supplies the terminator, since at most 8 of its 10 bytes are
  // filled. Only the low byte of each letter is kept.
  std::memset(lastWord, 0, sizeof lastWord);
  for (int32_t i = 0; i < kEnglishWordLetters && word.letters[i]; ++i)
    lastWord[i] = static_cast<char>(word.letters[i] & 0xFF);
  ++submissions;
  const bool judged = JudgeWord(word);
  while (wordLength > 0) Delete();
  // The letters go back to the board whatever the verdict, but a word found in no list leaves the
  // cursor on the enter key.
  if (judged) onEnter = false;
}

// The lists are tried in a fixed order and the first hit ends the search, so a word in both the
// bad list and the find list counts as bad. The was... flags describe the latest word only.
bool ClassEnglish::JudgeWord(const EnglishWord& word) {
  wasValid = wasNotValid = wasDuplicate = wasNaughty = wasTooShort = false;
  bool judged = true;
  bool done = false;
  for (int32_t i = 0; i < badWordCount && !done; ++i)
    if (badWords[i] == word) {
      PlayBankSound(4);
      wasNaughty = true;
      // Start sets penaltyTime to 0, so a bad word costs time only if that value is raised
      // afterwards.
      timeLeft -= penaltyTime;
      if (timeLeft < 0.0f) timeLeft = 0.0f;
      done = true;
    }
  for (int32_t i = 0; i < shortWordCount && !done; ++i)
    if (shortWords[i] == word) {
      PlayBankSound(4);
      wasTooShort = true;
      done = true;
    }
  for (int32_t i = 0; i < wordCount && !done; ++i)
    if (words[i] == word) {
      // Only the first find earns the sound and the bonus time. A repeat sets wasDuplicate and
      // still returns true.
      if (!found[i]) {
        PlayBankSound(3);
        wasValid = true;
        timeLeft += bonusTime;
      } else {
        wasDuplicate = true;
      }
      found[i] = true;
      done = true;
    }
  if (!done) {
    PlayBankSound(4);
    wasNotValid = true;
    judged = false;
  }
  return judged;
}

// Picked letters go back first, because wordTiles holds tile indices and the shuffle puts other
// letters behind them.
void ClassEnglish::Scramble() {
  while (wordLength > 0) Delete();
  EnglishTile old[9];
  int32_t remaining[9];
  int32_t left = tileCount;
  for (int32_t i = 0; i < tileCount; ++i) {
    old[i] = tiles[i];
    remaining[i] = i;
  }
  for (int32_t i = 0; i < tileCount; ++i) {
    // Scales a 15-bit random number to an index below `left`: with 7 tiles left, 16384 gives 3.
    // The last remaining entry then fills the gap, so each old tile is drawn exactly once.
    const int32_t k = static_cast<int32_t>(int64_t(RandomInt15()) * left / 32768);
    const EnglishTile& src = old[remaining[k]];
    remaining[k] = remaining[--left];
    EnglishTile& t = tiles[i];
    t.letter = src.letter;
    // The letter keeps its present screen position and gets a new target, so it visibly slides to
    // its new place.
    t.x = src.x;
    t.y = src.y;
    t.available = true;
    t.homeX = t.targetX = kTileSpacing * float(i);
    t.homeY = t.targetY = kBoardY;
  }
}

// One frame of play. Open dialogs come first and hold the clock, then the two endings are tested,
// and only then is the pad read.
void ClassEnglish::Update() {
  const float dt = MinigameFrameSeconds();
  if (dialog.open) {
    if (dialog.style == 1) HoldStreamForQuestion();
    const int32_t answer = dialog.Update();
    // Answer 2 to the exit question ends the lesson early, but it still counts as passed if enough
    // letters were found.
    if (dialog.style == 1 && answer == 2) {
      timeLeft = 0.0f;
      Finish(AllLetters() > 0 && float(FoundLetters()) / float(AllLetters()) >= passRatio);
    }
    return;
  }
  if (OpenDialogCount() > 0) return;
  const int32_t all = AllLetters();
  // Tested before the clock moves, so a last word found just in time still wins. An empty list
  // also ends here as a success, which keeps the division below from meaning 0 / 0.
  if (FoundLetters() == all) {
    Finish(true);
    return;
  }
  timeLeft -= dt;
  if (timeLeft <= 0.0f) {
    timeLeft = 0.0f;
    // With a ratio of 0.65, 14 letters of 20 pass and 12 do not.
    Finish(float(FoundLetters()) / float(all) >= passRatio);
    return;
  }
  if (!active) return;
  ResumeHeldStream();

  // A fresh press moves the cursor at once; held buttons and sticks wait until the delay has run
  // out. The stick axes read negative towards the right.
  const bool free = repeatDelay == 0;
  const bool next = MGButtonPressed(kButtonRight) ||
                    (free && (MGButtonHeld(kButtonRight) || MGPadValue(16) < -kStick ||
                              MGPadValue(18) < -kStick));
  const bool previous =
      MGButtonPressed(kButtonLeft) ||
      (free && (MGButtonHeld(kButtonLeft) || MGPadValue(16) > kStick || MGPadValue(18) > kStick));
  if (next) {
    if (!onEnter) {
      PlayBankSound(0);
      CursorNext();
      repeatDelay = 300;
    }
  } else if (previous) {
    if (!onEnter) {
      PlayBankSound(0);
      CursorPrevious();
      repeatDelay = 300;
    }
  } else if (MGButtonPressed(kButtonUp) || MGPadValue(17) > kStick || MGPadValue(19) > kStick) {
    // Leaving the enter key needs at least one free tile to go to.
    bool any = false;
    for (int32_t i = 0; i < tileCount; ++i) any = any || tiles[i].available;
    if (onEnter && any) {
      PlayBankSound(5);
      onEnter = false;
    }
  } else if (MGButtonPressed(kButtonDown) || MGPadValue(17) < -kStick || MGPadValue(19) < -kStick) {
    if (!onEnter) {
      PlayBankSound(5);
      onEnter = true;
    }
  }
  if (MGButtonPressed(kButtonAccept)) {
    if (onEnter) {
      Submit();
    } else {
      PlayBankSound(1);
      Pick();
    }
  }
  if (MGButtonPressed(kButtonScramble)) {
    PlayBankSound(8);
    Scramble();
  }
  if (MGButtonPressed(kButtonDelete)) {
    if (wordLength > 0) PlayBankSound(2);
    Delete();
  }
  if (MGButtonPressed(kButtonBack)) {
    dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", kButtonAccept, kButtonBack);
  } else if (MGButtonPressed(kButtonInfo)) {
    dialog.Open(2, "MGCE_INFO", "CLASS_CONTINUE", kButtonAccept, -1);
  } else {
    // The delay counts milliseconds. A frame of 1/60 s takes off 16, the fraction being dropped,
    // so 300 lasts 19 frames.
    repeatDelay -= static_cast<int32_t>(dt * 1000.0f);
    if (repeatDelay < 0) repeatDelay = 0;
  }
}
