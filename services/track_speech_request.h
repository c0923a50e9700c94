#pragma once
// What a speech track asks the speech manager to say (services/audio_service.h).
#include <cstdint>

class CEntity;

struct TrackSpeechRequest {
  CEntity* speaker = nullptr;  // none: a speaking prop at `position`
  int32_t event = 0;
  int32_t line = 0;
  bool byLine = true;  // a line of the event, else the event with its handler's choice
  int32_t priority = 4;
  // Called as the line ends or is given up, with the slot; true lets the speaker go.
  bool (*done)(int32_t flag, int32_t slot) = nullptr;
  int32_t slot = -1;
  bool positional = false;
  int32_t kind = -1;  // the speaking prop's voice; -1 none
  float position[3] = {0.0f, 0.0f, 0.0f};
};
