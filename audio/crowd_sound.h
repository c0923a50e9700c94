#pragma once
// The boxing ring's crowd: two beds without position, low and high, whose
// balance follows an excitement level that scripts and action tracks push
// up and down, and its cheers and boos. Main thread only.
#include <cstdint>

#include "audio/sfx_item.h"

class CrowdSound {
 public:
  static CrowdSound& Get();
  void Start();
  void Kill();
  void SetExcitementLevel(int32_t n);
  void PlayBoo();
  void PlayCheer();
  void Excite();
  void Relax();
  void Update();
  void Reset();

  int32_t Mix() const { return m_mix; }
  float Level() const { return m_level; }
  bool Active() const { return m_active != 0; }
  bool Killed() const { return m_killed != 0; }
  bool StartRequested() const { return m_startRequested != 0; }
  const SFXItem* Low() const { return m_low.Get(); }
  const SFXItem* High() const { return m_high.Get(); }

 private:
  SFXItemHandle m_high;
  SFXItemHandle m_low;
  int32_t m_mix = 200;
  float m_level = 200.0f;
  float m_floor = 200.0f;
  float m_riseStep = 64.0f;
  float m_randomRise = 50.0f;
  float m_decay = 0.95f;
  uint8_t m_active = 0;
  uint8_t m_killed = 0;
  uint8_t m_startRequested = 0;
};

// The crowd bank's index in the bank table (-1 when there is none).
int32_t CrowdBank();
