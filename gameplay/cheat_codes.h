#pragma once
// Cheat codes: eight fixed sequences of button chords entered on a pad other
// than the one that plays, each with its effect (ammunition, money, weapons,
// items, health, infinite ammunition and two mission-unlock lists read from
// text files). Every effect shows "CHEAT1" for half a second of game time and
// marks the game as one a cheat was used in; the mark travels with the save.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string_view>

constexpr int32_t kCheatCount = 8;
constexpr int32_t kCheatSequenceLength = 16;
constexpr uint16_t kCheatSequenceEnd = 0xFFFF;
constexpr int32_t kCheatMessageLength = 255;
// The unlock files' lines are read 255 bytes at a time; a longer line goes on as the next one.
constexpr int32_t kCheatLineBytes = 256;

class CheatCodeManager {
 public:
  // Cheat used clear, no message (every initialise and re-initialise).
  static void Initialise();
  // The pad's press history against every sequence, each match carrying out its effect (the
  // input handler has dropped presses of the playing pad, releases and pauses already).
  static void CheckSequences(int32_t pad);
  // The ring of the last 30 chords and its next write position.
  static bool MatchesSequence(const uint16_t* ring, int32_t ringLength, int32_t writeIndex,
                              const uint16_t* sequence);
  static const uint16_t* Sequence(int32_t entry);
  static void RunCheat(int32_t entry);
  static void ShowMessage();
  // The message shows while the game time in seconds is below its end.
  static bool MessageShowing(float nowSeconds) { return nowSeconds < s_messageEnd; }
  static const char16_t* Message() { return s_message; }
  // The restarted player loses both invulnerability flags.
  static void ApplyToNewPlayer();

  static bool CheatUsed() { return s_cheatUsed; }
  // A loaded save whose mark is set marks the game.
  static void MarkCheatUsed() { s_cheatUsed = true; }
  static void ClearMessage() { s_messageEnd = 0.0f; }

  // The unlock lists: each non-heading line names a mission, completed when its number (counting
  // only mission lines from 0) is below `count`.
  static void UnlockMovesFromFile(int32_t count);
  static void UnlockWrestlingFromFile(int32_t count);
  // The list's text line by line: `mission` is told each mission name and its number. A line
  // that is exactly "Level" is a heading. Lines longer than 255 bytes go on as the next line.
  static void ReadUnlockList(
      std::string_view text,
      const std::function<void(std::string_view name, int32_t line)>& mission);

  static int32_t CheatsRun() { return s_cheatsRun; }

  static void ResetState();
  static uint64_t HashState(uint64_t hash);

 private:
  static void UnlockFromFile(const char* fileName, int32_t count);
  static bool s_cheatUsed;
  static float s_messageEnd;
  static char16_t s_message[kCheatMessageLength + 1];
  static int32_t s_cheatsRun;
};
