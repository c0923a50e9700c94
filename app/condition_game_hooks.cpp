/*
 * Answers the conditions' clock questions, starting from the hooks already installed so that
 * entries set elsewhere survive.
 */
#include "app/condition_game_hooks.h"

#include "acttree/conditions/condition_hooks.h"
#include "app/core/frame_timer.h"
#include "gameplay/game_clock.h"

void InstallConditionGameHooks() {
  ConditionWorldHooks clock = GetConditionWorldHooks();
  clock.isDaytime = [] { return CGameClock::IsDaytime(); };
  clock.gameTimeMs = [] { return CFrameTimer::m_gameTimeMs; };
  SetConditionWorldHooks(clock);
}
