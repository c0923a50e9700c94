/*
 * Computes six speaker gains from a volume, with or without a direction, and either fills the
 * caller's array or hands them to a cue through StoreInCue. Directional stereo gains come from the
 * angle between the azimuth and each side, while 5.1 gains come from the distance between a point
 * on the unit circle and each speaker. Output mode, speaker table and camera turn share one
 * PanState behind a recursive lock. The table and the turn change with the camera only when
 * UpdateListenerOrientation runs, so levels read from them are as fresh as its last call.
 */
#include "audio/xact/speaker_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "app/core/general_maths.h"
#include "audio/xact/qmxact_objects.h"
#include "services/camera_service.h"

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

const SpeakerPosition kLayout51[6] = {
    {-0.7f, 0.7f, 0.0f, "Left"},       {0.7f, 0.7f, 0.0f, "Right"},
    {0.0f, 1.0f, 0.0f, "Front"},       {0.0f, 1.0f, 0.0f, "LFE"},
    {-0.7f, -0.7f, 0.0f, "Rear Left"}, {0.7f, -0.7f, 0.0f, "Rear Right"}};
const SpeakerPosition kLayoutStereo[2] = {{-1.0f, 0.0f, 0.0f, "Left"}, {1.0f, 0.0f, 0.0f, "Right"}};

struct PanState {
  int32_t outputMode = 1;
  SpeakerPosition listener[6] = {kLayoutStereo[0], kLayoutStereo[1]};
  int listenerCount = 2;
  // The orientation: a turn about the vertical axis, as its cosine and sine.
  float turnCos = 1.0f;
  float turnSin = 0.0f;
};

// Recursive because functions holding it call others that take it again, such as SetOutputMode
// calling UpdateListenerOrientation. A plain mutex would deadlock there.
std::recursive_mutex& PanningLock() {
  static std::recursive_mutex lock;
  return lock;
}
PanState g;

int LayoutOf(int32_t mode, const SpeakerPosition** layout) {
  if (mode == 0 || mode == 1) {
    *layout = kLayoutStereo;
    return 2;
  }
  if (mode == 2) {
    *layout = kLayout51;
    return 6;
  }
  *layout = nullptr;
  return 0;
}

SpeakerPosition Turn(const SpeakerPosition& p) {
  SpeakerPosition t = p;
  t.x = p.x * g.turnCos - p.y * g.turnSin;
  t.y = p.x * g.turnSin + p.y * g.turnCos;
  return t;
}

float Distance(float x, float y, float z, const SpeakerPosition& s) {
  const float dx = x - s.x, dy = y - s.y, dz = z - s.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The absolute value handles the wrap past 0 degrees. At azimuth 315 the left side (centre 90)
// gives |1 - 225/180| = 0.25 and the right (centre 270) gives 0.75.
float SideGain(int32_t centre, int32_t azimuth) {
  return std::fabs(1.0f - static_cast<float>(std::abs(centre - azimuth)) / 180.0f);
}

void StoreInCue(QMXact_Cue* cue, const float* levels) {
  if (cue) cue->SetLevels(levels);
}

}  // namespace

void SetOutputMode(int32_t mode) {
  std::lock_guard<std::recursive_mutex> lk(PanningLock());
  g.outputMode = mode;
  const SpeakerPosition* layout = nullptr;
  g.listenerCount = LayoutOf(mode, &layout);
  // The plain layout goes in first because the update below can return early without a camera,
  // which would leave the previous mode's positions under the new count.
  for (int i = 0; i < g.listenerCount; ++i) g.listener[i] = layout[i];
  UpdateListenerOrientation();
}

int32_t GetOutputMode() {
  std::lock_guard<std::recursive_mutex> lk(PanningLock());
  return g.outputMode;
}

int GetSpeakerLayout(SpeakerPosition* out) {
  std::lock_guard<std::recursive_mutex> lk(PanningLock());
  const SpeakerPosition* layout = nullptr;
  const int n = LayoutOf(g.outputMode, &layout);
  if (out)
    for (int i = 0; i < n; ++i) out[i] = layout[i];
  return n;
}

int GetSpeakerCount() { return GetSpeakerLayout(nullptr); }

int GetListenerTable(SpeakerPosition* out) {
  std::lock_guard<std::recursive_mutex> lk(PanningLock());
  if (out)
    for (int i = 0; i < g.listenerCount; ++i) out[i] = g.listener[i];
  return g.listenerCount;
}

void UpdateListenerOrientation() {
  std::lock_guard<std::recursive_mutex> lk(PanningLock());
  CVector right, up, at;
  // Without a camera the layout stays as it was last turned.
  if (!svc::Camera().MainCameraAxes(right, up, at)) return;
  if (up.x * up.x + up.y * up.y + up.z * up.z <= 0.0001f) return;
  // The heading comes in radians here; the turn is by minus the heading. A
  // still camera faces the same way every frame, so the turn of the last
  // facing (by its exact bits) is kept.
  static struct {
    bool held = false;
    uint32_t x = 0, y = 0;
    float turnCos = 1.0f, turnSin = 0.0f;
  } kept;
  uint32_t x, y;
  std::memcpy(&x, &at.x, sizeof x);
  std::memcpy(&y, &at.y, sizeof y);
  // The kept turn depends on the facing alone, not on the output mode, so a mode change can reuse
  // it. The panning lock guards it.
  if (!kept.held || kept.x != x || kept.y != y) {
    const float heading = GetHeadingToOrigin(CVector(at.x, at.y, 0.0f));
    kept.turnCos = std::cos(-heading);
    kept.turnSin = std::sin(-heading);
    kept.x = x;
    kept.y = y;
    kept.held = true;
  }
  g.turnCos = kept.turnCos;
  g.turnSin = kept.turnSin;
  const SpeakerPosition* layout = nullptr;
  g.listenerCount = LayoutOf(g.outputMode, &layout);
  // Starts from the fixed layout each time, since turning the table in place would add up the
  // headings. Turn reads the cosine and sine, so they are set first.
  for (int i = 0; i < g.listenerCount; ++i) g.listener[i] = Turn(layout[i]);
}

// Works in decibels: 4 off every speaker, 3 more off the front and 6.2 more off the rears. Volume
// 1024 is 0 dB, giving 0.63 left and right, 0.45 front and 0.31 rear. Speakers the mode lacks get
// zero.
void LevelsFromVolume(float* levels, int32_t volume) {
  const float d =
      static_cast<float>(LinearToMillibels(static_cast<float>(volume) / 1024.0f)) * 0.01f;
  const int n = GetSpeakerCount();
  for (int i = 0; i < kSpeakerLevelCount; ++i) {
    float o = 0.0f;
    if (i == kSpeakerFront) o = 3.0f;
    if (i == 4 || i == 5) o = 6.2f;
    levels[i] = i < n ? std::pow(10.0f, (d - 4.0f - o) / 20.0f) : 0.0f;
  }
}

void CueLevelsFromVolume(QMXact_Cue* cue, int32_t volume) {
  if (!cue) return;
  float levels[kSpeakerLevelCount] = {};
  LevelsFromVolume(levels, volume);
  StoreInCue(cue, levels);
}

void StereoLevelsAtAzimuth(float* levels, int32_t volume, int32_t azimuth) {
  const float v = static_cast<float>(volume) / 1024.0f;
  std::fill(levels, levels + kSpeakerLevelCount, 0.0f);
  levels[0] = SideGain(90, azimuth) * v * 0.75f;
  levels[1] = SideGain(270, azimuth) * v * 0.75f;
  levels[kSpeakerLowFrequency] = v * 0.5f * 0.75f;
}

void CueStereoPan(QMXact_Cue* cue, int32_t volume, int32_t azimuth, float overrideVolume) {
  if (!cue) return;
  // Zero means no override, so an override cannot silence the cue; a volume of 0 can.
  const float v = overrideVolume != 0.0f ? overrideVolume : static_cast<float>(volume) / 1024.0f;
  float gl = SideGain(90, azimuth), gr = SideGain(270, azimuth);
  if (azimuth >= 91 && azimuth <= 269) {
    gl *= 0.75f;
    gr *= 0.75f;
  }
  float levels[kSpeakerLevelCount] = {};
  // Mode 0 sends the same level to both sides, taken from the louder one. At full volume and
  // azimuth 90 each gets 1 * 0.75 * 0.5 = 0.375.
  if (GetOutputMode() == 0) {
    levels[0] = levels[1] = std::max(gl, gr) * v * 0.75f * 0.5f;
  } else {
    levels[0] = gl * v * 0.75f;
    levels[1] = gr * v * 0.75f;
  }
  levels[kSpeakerLowFrequency] = v * 0.5f * 0.75f;
  StoreInCue(cue, levels);
}

void CuePanAtAzimuth(QMXact_Cue* cue, int32_t volume, int32_t azimuth, float overrideVolume) {
  if (!cue) return;
  std::lock_guard<std::recursive_mutex> lk(PanningLock());
  if (GetOutputMode() != 2) {
    CueStereoPan(cue, volume, azimuth, overrideVolume);
    return;
  }
  const float v = overrideVolume != 0.0f ? overrideVolume : static_cast<float>(volume) / 1024.0f;
  const float a = static_cast<float>(azimuth) * kDegToRad;
  const float px = -std::sin(a), py = std::cos(a);
  float levels[kSpeakerLevelCount] = {};
  for (int i = 0; i < kSpeakerLevelCount; ++i) {
    if (i == kSpeakerLowFrequency) continue;
    // Measured against the unturned layout, so the camera has no effect here. A speaker falls
    // silent beyond a distance of about 1.54; at azimuth 0 the front gets 1 and the rears 0. This
    // g is the local gain and hides the shared state.
    const float g = std::max(0.0f, 1.0f - 0.65f * Distance(px, py, 0.0f, kLayout51[i]));
    levels[i] = v * g * 0.5f;
  }
  levels[kSpeakerLowFrequency] = v * 0.25f;
  StoreInCue(cue, levels);
}

void LevelsAtAzimuth(float* levels, int32_t volume, int32_t azimuth) {
  std::lock_guard<std::recursive_mutex> lk(PanningLock());
  if (g.outputMode != 2) {
    StereoLevelsAtAzimuth(levels, volume, azimuth);
    return;
  }
  const float v = static_cast<float>(volume) / 1024.0f;
  const float a = static_cast<float>(azimuth) * kDegToRad;
  const float cx = std::cos(a), cy = std::sin(a);
  // The source point takes the same turn as the listener table. With both turned alike, their
  // distances depend on the azimuth and not on the heading; turning just one would swing the sound
  // with the camera.
  const float dx = cx * g.turnCos - cy * g.turnSin, dy = cx * g.turnSin + cy * g.turnCos;
  const float px = -dy, py = dx, pz = 0.0f;
  std::fill(levels, levels + kSpeakerLevelCount, 0.0f);
  for (int i = 0; i < g.listenerCount && i < kSpeakerLevelCount; ++i) {
    if (i == kSpeakerLowFrequency) continue;
    const float gain = 1.0f - 0.65f * Distance(px, py, pz, g.listener[i]);
    // Must come before the shaping, which would lift a gain of 0 to 0.2 at full volume and make
    // far speakers audible.
    if (gain <= 0.0f) continue;
    // Pulls gains towards 0.5, more strongly as volume rises: the slope is 0.9 near silence and
    // 0.6 at full volume, where a gain of 1 becomes 0.8.
    const float shaped = ((1.0f - v) * 0.3f + 0.6f) * (gain - 0.5f) + 0.5f;
    levels[i] = v * shaped * 0.75f;
  }
  levels[kSpeakerLowFrequency] = v * 0.5f * 0.75f;
}

void CueLevelsAtAzimuth(QMXact_Cue* cue, int32_t volume, int32_t azimuth) {
  if (!cue) return;
  std::lock_guard<std::recursive_mutex> lk(PanningLock());
  if (g.outputMode != 2) {
    CueStereoPan(cue, volume, azimuth, 0.0f);
    return;
  }
  float levels[kSpeakerLevelCount] = {};
  LevelsAtAzimuth(levels, volume, azimuth);
  StoreInCue(cue, levels);
}

void CueClearLevels(QMXact_Cue* cue) {
  const float levels[kSpeakerLevelCount] = {};
  StoreInCue(cue, levels);
}

float PitchValueToSemitones(int32_t pitchValue) {
  // The limit is reached at a pitch value of 1536, which gives 4096 * 0.00292, or about 11.96
  // semitones, just under an octave.
  const float x = std::clamp(static_cast<float>(pitchValue) * 2.6666667f, -4096.0f, 4096.0f);
  return x * 0.292f * 0.01f;
}

float DopplerSemitones(float change, float seconds) {
  // A frame of no length counts as no movement, which avoids a division by zero and gives no
  // shift.
  const float r = seconds > 0.0f ? change / seconds : 0.0f;
  const float c = 2.0f * r;
  if (c == 0.0f || std::isnan(c)) return 0.0f;
  if (c >= 342.0f) return -12.0f;
  if (c <= -342.0f) return 12.0f;
  return (1.0f - c / 342.0f) * 12.0f - 12.0f;
}

int32_t LinearToMillibels(float x) {
  if (!(x >= 0.0000001f)) return -8500;  // NaN too
  // Each doubling adds 600, so 1.0 gives 0 and 0.5 gives -600.
  const float mb = 600.0f * (std::log(x) / std::log(2.0f));
  // Only an infinite input gets this far; converting it to an integer would be undefined.
  if (mb >= static_cast<float>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(mb);
}

void ResetSpeakerLevelState() {
  std::lock_guard<std::recursive_mutex> lk(PanningLock());
  // The facing kept in UpdateListenerOrientation survives this, and the next update with a camera
  // applies it again or replaces it.
  g = PanState{};
}
