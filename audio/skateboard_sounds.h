#pragma once
// The skateboard's rolling and skidding: one record serves one skater at a
// time, claimed by the ped's control step each frame it rides and let go
// three audio updates after the last. Main thread only.
#include <cstdint>

#include "audio/sfx_item.h"

class CEntity;
struct SkateSoundFacts;

// The roll and turn cues of a board's footstep surface material; the turn
// cue turns left ("TURNL_...") for a positive turn.
struct SkateCues {
  const char* roll = nullptr;
  const char* turn = nullptr;
};
SkateCues SkateCuesFor(int32_t material, bool turnLeft);

class SkateboardSounds {
 public:
  static SkateboardSounds& Get();
  void OnSkateFrame(CEntity* ped);
  // Counts the record down and frees it at 0.
  void Update();
  void Release();

  CEntity* skater = nullptr;  // a safe reference
  int32_t countdown = 0;
  SFXItemHandle roll;
  SFXItemHandle skid;
  float turn = 0.0f;
  float speed = 0.0f;
};
