#pragma once
// How far a sound carries and how loud a category plays: twelve attenuation
// curves (volume 0-1024 by distance, each with its cut-off), six volume
// categories with their fade-with-camera switches, the mute and
// closer-sounds switches, and the direction of a point seen from the main
// camera. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

constexpr int kVolumeCurves = 12;
constexpr int kVolumeCurveEntries = 92;
constexpr int kVolumeCurveCutOff = 91;
constexpr int kVolumeCategories = 6;
constexpr int kDefaultCategory = 4;
constexpr int kUnscaledCategory = 6;  // asked for as "default": becomes 4 on an item
constexpr int32_t kFullVolume = 1024;
constexpr float kMaxSoundDistance = 90.0f;

class VolumeTable {
 public:
  // Fills each curve's cut-off entry.
  static void Init();
  static int32_t GetVolume(float distance, int32_t curve);
  static uint16_t GetCutOff(int32_t curve);
  static uint16_t Entry(int32_t curve, int32_t index);
};

// The curve a script names; 0 for any other name.
int32_t GetVolumeTypeFromName(const char* name);

float GetCategoryVolume(int32_t category);
void SetCategoryVolume(int32_t category, float volume);
float ApplyCategoryVolume(float volume, int32_t category);
void SetAudioFadeWithCamera(int32_t category, bool on);
bool GetAudioFadeWithCamera(int32_t category);
void SetAudioMute(bool on);
bool IsAudioMuted();
void SetCloserSounds(bool on);
bool AreSoundsCloser();

// Degrees 0-359 of a point around the main camera: 0 ahead, 90 left.
int32_t GetPanAngle(const CVector& position);

// Categories back to 0.8 and their start-up switches, mute and closer off.
void ResetVolumeRules();
