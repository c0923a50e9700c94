#pragma once
// The onlookers of a fight around the player: once a frame the cheering
// peds of the player's nearby list are counted, the fight they watch is
// found, and those with a crowd voice shout now and then. The speech
// handlers read the last count. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

// The speech event of an onlooker's shout.
constexpr int32_t kSpeechFightWatch = 124;

struct FightSurvey {
  int32_t cheering = 0;
  bool fightFound = false;
  CVector fightAt;
  // The fight is the player's own, or there is none to watch.
  bool playersFightOrNone = false;
  int32_t cheeringSeen = 0;  // taken only when above 0
};

class FightCrowd {
 public:
  static FightCrowd& Get();
  void Update();
  void Survey();
  void Reset();

  const FightSurvey& Current() const { return m_current; }
  const FightSurvey& Previous() const { return m_previous; }
  int32_t Shouts() const { return m_shouts; }

 private:
  FightSurvey m_current;
  FightSurvey m_previous;
  int32_t m_shouts = 0;
};
