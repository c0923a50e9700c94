#pragma once
// The racing HUD (kind 10): race time, position and lap across the top
// centre, and flashes of the last lap time and of the gap to the
// neighbouring racer. The race drives it through its four operations.
#include <cstdint>

#include "hud/hud_component.h"

class HUDRacing final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 44;
  static constexpr uint32_t kSplitHoldMs = 10000;
  static constexpr uint32_t kSplitShowMs = 1000;
  static constexpr uint32_t kLapShowMs = 2500;
  static constexpr int32_t kRaceMinigameKind = 14;

  HUDRacing();
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;

  void StartTimer();
  void ClearResults();
  // Ignored within ten seconds of the last split taken.
  void ShowSplit(int32_t ms);
  void SetLapTime(uint32_t ms);

  // Minutes, seconds and hundredths of a race time.
  struct Clock {
    int32_t minutes, seconds, hundredths;
  };
  static Clock SplitClock(uint32_t elapsedMs);
  // The split as shown: "+s.hh" behind (and at 0), "-s.hh" ahead.
  static void FormatSplit(int32_t ms, char* out, int size);

  HUDPoint points[3]{};
  uint8_t colours[8] = {};
  HUDRect box{};
  uint32_t startTime = 0;
  uint32_t elapsed = 0;
  uint32_t splitTime = 0;
  int32_t split = 0;
  uint32_t lapTime = 0;
  uint32_t lapTimeStamp = 0;

  // What the last draw showed: the three values (empty when the columns
  // show their "NO" texts) and whether each flash was drawn.
  struct Shown {
    int32_t lap = 0, laps = 0, position = 0, racers = 0;
    bool columns = false, racing = false, lapFlash = false, splitFlash = false;
    CColourRGBA textColour{};
  } shown;

 private:
  void ClearRace();
};
