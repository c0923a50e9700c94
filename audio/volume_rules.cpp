/*
 * Turns distances, categories and camera state into volumes and angles. The attenuation tables are
 * built from a few points each when the program starts, but their cut-offs are filled in only by
 * VolumeTable::Init, which must run before GetCutOff is asked. GetVolume reads between two table
 * entries, and ApplyCategoryVolume then scales a volume by its category, the mute switch and the
 * current fade. The tables are shared by all callers and stay as they are when ResetVolumeRules
 * puts the switches back.
 */
#include "audio/volume_rules.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "services/camera_service.h"
#include "services/world_service.h"

namespace {

// Each curve is drawn through a few points (distance, volume) and straight
// lines between them; entry 90 only serves the step from 89 to 90.
struct CurvePoint {
  int distance;
  int volume;
};
struct CurveShape {
  CurvePoint points[8];
  int count;
  uint16_t entry90;
};
constexpr CurveShape kShapes[kVolumeCurves] = {
    {{{0, 1024}, {5, 1000}, {10, 965}, {20, 809}, {40, 485}, {60, 199}, {89, 0}}, 7, 0},
    {{{0, 1024}, {5, 512}, {8, 0}}, 3, 0},
    {{{0, 1020}, {5, 768}, {10, 511}, {20, 84}, {23, 0}}, 5, 0},
    {{{0, 1021}, {5, 955}, {10, 864}, {20, 617}, {40, 95}, {46, 0}}, 6, 0},
    {{{0, 1024}, {5, 540}, {10, 200}, {20, 100}, {40, 70}, {60, 54}, {89, 6}}, 7, 3},
    {{{0, 1024}, {5, 1018}, {10, 1000}, {20, 930}, {40, 648}, {60, 178}, {67, 0}}, 7, 0},
    {{{0, 1024}, {5, 1024}, {10, 864}, {20, 360}, {28, 0}}, 5, 0},
    {{{0, 1024}, {5, 936}, {10, 826}, {20, 509}, {30, 0}}, 5, 0},
    {{{0, 1024}, {10, 1024}, {20, 993}, {40, 920}, {60, 861}, {89, 666}}, 6, 659},
    {{{0, 1024}, {89, 1024}}, 2, 1021},
    {{{0, 1024}, {5, 1000}, {10, 965}, {20, 809}, {40, 485}, {60, 199}, {89, 0}}, 7, 0},
    {{{0, 950}, {20, 950}, {40, 690}, {60, 300}, {89, 10}}, 5, 0},
};

struct Curves {
  uint16_t v[kVolumeCurves][kVolumeCurveEntries] = {};
  Curves() {
    for (int c = 0; c < kVolumeCurves; ++c) {
      const CurveShape& s = kShapes[c];
      for (int d = 0; d < 90; ++d) {
        int value = 0;
        for (int p = 0; p + 1 < s.count; ++p) {
          const CurvePoint a = s.points[p], b = s.points[p + 1];
          if (d >= a.distance && d <= b.distance) {
            // Whole-number arithmetic: on curve 0, distance 7 lies between (5, 1000) and (10,
            // 965), so the value is 1000 + (-35 * 2) / 5 = 986. The division cuts toward zero, so
            // a segment falling to 0 gets there only at its end point.
            value = a.volume + (b.volume - a.volume) * (d - a.distance) / (b.distance - a.distance);
            break;
          }
        }
        v[c][d] = static_cast<uint16_t>(value);
      }
      v[c][90] = s.entry90;
    }
  }
};
Curves g_curves;

constexpr const char* kCurveNames[kVolumeCurves][2] = {
    {"generic", "vt_generic"},     {"small", "vt_emittersmall"},
    {"medium", "vt_emittermed"},   {"large", "vt_emitterlarge"},
    {"speech", "vt_speech"},       {"xtralarge", "vt_xtralarge"},
    {"belltower", "vt_belltower"}, {"medlarge", "vt_emittermedlarge"},
    {"vt_jumbo", nullptr},         {"supersize", "vt_supersize"},
    {"genericx3", "vt_genericx3"}, {"speechx3", "vt_speechx3"},
};

// Categories 1 to 4 start out fading with the camera; 0 and 5 do not.
constexpr bool kFadeAtStart[kVolumeCategories] = {false, true, true, true, true, false};
struct Categories {
  float volume[kVolumeCategories];
  bool fade[kVolumeCategories];
  bool mute = false;
  bool closer = false;
  Categories() {
    for (int i = 0; i < kVolumeCategories; ++i) {
      volume[i] = 0.8f;
      fade[i] = kFadeAtStart[i];
    }
  }
};
Categories g_categories;

bool ValidCurve(int32_t curve) { return curve >= 0 && curve < kVolumeCurves; }
bool ValidCategory(int32_t category) { return category >= 0 && category < kVolumeCategories; }

}  // namespace

void VolumeTable::Init() {
  for (int c = 0; c < kVolumeCurves; ++c) {
    // A curve that has not reached 0 by distance 89 keeps 90 as its cut-off.
    int cut = 90;
    for (int i = 0; i < 90; ++i)
      if (g_curves.v[c][i] == 0) {
        cut = i;
        break;
      }
    // GetVolume divides the distance by three for these two curves, so their cut-off is three
    // times as far: curve 10 reaches 0 at 89 and gets 267, curve 11 never does and gets 270.
    if (c == 10 || c == 11) cut *= 3;
    g_curves.v[c][kVolumeCurveCutOff] = static_cast<uint16_t>(cut);
  }
}

int32_t VolumeTable::GetVolume(float distance, int32_t curve) {
  // Written as a negated test so that a distance that is not a number also becomes 0.
  if (!(distance >= 0.0f)) distance = 0.0f;
  if (!ValidCurve(curve)) curve = 0;
  // The distance is divided once at most, even when a three-fold curve meets the closer-sounds
  // switch.
  if (curve == 10 || curve == 11 || g_categories.closer) distance /= 3.0f;
  if (distance >= 90.0f) return 0;
  // The distance is below 90 here, so the second entry read is at most 90 and never the cut-off in
  // 91. Curve 0 at 7.5 takes 986 and 979 and gives 982.
  const int i = static_cast<int>(distance);
  const float a = g_curves.v[curve][i], b = g_curves.v[curve][i + 1];
  return static_cast<int32_t>(a - (a - b) * (distance - static_cast<float>(i)));
}

uint16_t VolumeTable::GetCutOff(int32_t curve) {
  return ValidCurve(curve) ? g_curves.v[curve][kVolumeCurveCutOff] : 0;
}

uint16_t VolumeTable::Entry(int32_t curve, int32_t index) {
  if (!ValidCurve(curve) || index < 0 || index >= kVolumeCurveEntries) return 0;
  return g_curves.v[curve][index];
}

int32_t GetVolumeTypeFromName(const char* name) {
  if (!name) return 0;
  for (int c = 0; c < kVolumeCurves; ++c)
    for (const char* n : kCurveNames[c])
      if (n && strcasecmp(n, name) == 0) return c;
  return 0;
}

float GetCategoryVolume(int32_t category) {
  return ValidCategory(category) ? g_categories.volume[category] : 0.0f;
}
void SetCategoryVolume(int32_t category, float volume) {
  if (ValidCategory(category)) g_categories.volume[category] = volume;
}
void SetAudioFadeWithCamera(int32_t category, bool on) {
  if (ValidCategory(category)) g_categories.fade[category] = on;
}
bool GetAudioFadeWithCamera(int32_t category) {
  return ValidCategory(category) && g_categories.fade[category];
}
void SetAudioMute(bool on) { g_categories.mute = on; }
bool IsAudioMuted() { return g_categories.mute; }
void SetCloserSounds(bool on) { g_categories.closer = on; }
bool AreSoundsCloser() { return g_categories.closer; }

float ApplyCategoryVolume(float volume, int32_t category) {
  if (!ValidCategory(category) || g_categories.mute) return 0.0f;
  float factor = 1.0f;
  if (g_categories.fade[category]) {
    float value = 0.0f;
    // An area transition takes precedence, and the camera's own fade is asked only without one. In
    // camera state 2 an alpha of 51 gives a factor of 0.8, so a volume of 1 in a category at 0.8
    // plays at 0.64.
    if (svc::World().AreaTransitionFade(value)) {
      factor = std::clamp(value, 0.0f, 1.0f);
    } else {
      const int32_t state = svc::Camera().FadeState();
      if (state == 1) factor = 0.0f;
      if (state == 2) factor = std::clamp(1.0f - svc::Camera().FadeAlpha() / 255.0f, 0.0f, 1.0f);
    }
  }
  return g_categories.volume[category] * volume * factor;
}

int32_t GetPanAngle(const CVector& position) {
  CVector camera, first, third;
  if (!svc::Camera().MainCameraFrame(camera, first, third)) return 0;
  const auto flat = [](CVector v) {
    v.z = 0.0f;
    const float m = std::sqrt(v.x * v.x + v.y * v.y);
    return m > 0.0f ? CVector(v.x / m, v.y / m, 0.0f) : CVector();
  };
  // Height is dropped, so the angle lies in the ground plane.
  const CVector d = flat(position - camera), f = flat(first), t = flat(third);
  const float dot = d.x * t.x + d.y * t.y;
  // The angle is measured from the frame's third axis. Rounding can push the dot product just past
  // 1 or -1, where acos has no answer, so the ends are handled apart.
  float angle = dot >= 1.0f ? 0.0f : dot <= -1.0f ? 180.0f : std::acos(dot) * 57.29578f;
  // acos covers half a circle only; the sign against the first axis picks the half, so a point
  // along it gives 90 and one opposite gives 270.
  if (d.x * f.x + d.y * f.y < 0.0f) angle = 360.0f - angle;
  int32_t degrees = static_cast<int32_t>(angle);
  // A tiny negative side turns 0 into 360, which must wrap to stay within 0-359.
  if (degrees >= 360) degrees = 0;
  return degrees;
}

void ResetVolumeRules() { g_categories = Categories{}; }
