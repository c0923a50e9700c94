#pragma once
// Six speaker levels per cue (left, right, front, low-frequency, rear left,
// rear right) from a volume in 1/1,024 of full scale and an azimuth in whole
// degrees (0 ahead, 90 left, 180 behind, 270 right), for the current output
// mode; the speaker layout turned with the camera; and the conversions the
// sound code shares: pitch values to semitones, the Doppler shift and linear
// volume to millibels. The panning lock guards the output mode, the turned
// layout and the listener orientation; every call here is thread-safe.
#include <cstdint>

#include "app/core/vector.h"

class QMXact_Cue;

constexpr int kSpeakerLevelCount = 6;
constexpr int kSpeakerFront = 2;
constexpr int kSpeakerLowFrequency = 3;

struct SpeakerPosition {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // x to the right, y to the front, z up
  const char* name = "";
};

// 0 and 1 the stereo layout, 2 the 5.1 layout, others no speakers (1 at start).
void SetOutputMode(int32_t mode);
int32_t GetOutputMode();
// The mode's layout, untouched by the camera; 2, 6 or 0 speakers.
int GetSpeakerLayout(SpeakerPosition* out);
int GetSpeakerCount();
// The listener table: the layout turned by the listener orientation.
int GetListenerTable(SpeakerPosition* out);
// Turns the layout with the main camera's heading (once a frame).
void UpdateListenerOrientation();

// Levels without direction.
void CueLevelsFromVolume(QMXact_Cue* cue, int32_t volume);
void LevelsFromVolume(float* levels, int32_t volume);
// Stereo levels from an azimuth; a non-zero override is the 0-1 volume used.
void CueStereoPan(QMXact_Cue* cue, int32_t volume, int32_t azimuth, float overrideVolume);
void StereoLevelsAtAzimuth(float* levels, int32_t volume, int32_t azimuth);
// Levels for the current mode.
void CuePanAtAzimuth(QMXact_Cue* cue, int32_t volume, int32_t azimuth, float overrideVolume);
void CueLevelsAtAzimuth(QMXact_Cue* cue, int32_t volume, int32_t azimuth);
void LevelsAtAzimuth(float* levels, int32_t volume, int32_t azimuth);
void CueClearLevels(QMXact_Cue* cue);

float PitchValueToSemitones(int32_t pitchValue);
// change: the previous listener distance less the current one (positive
// while the source comes closer); seconds: the frame's time.
float DopplerSemitones(float change, float seconds);
int32_t LinearToMillibels(float x);

// Mode 1, the untouched stereo layout, no orientation, hooks kept.
void ResetSpeakerLevelState();
