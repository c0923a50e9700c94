/*
 * Plays a cutscene's keyed camera against the audio clock. LoadFromBuffer parses a text block into
 * four key tracks and a fade list, taking the whole block or none of it. InitFromDefaults rewinds
 * the track indices and clears the finished flag; loading does neither, so a replay needs that
 * call too. Process then steps the indices forward, interpolates position, look-at point, roll and
 * field of view, starts a due fade and hands the result to TheCamera through BuildTransform. With
 * an animated camera attached, OnCameraPose supplies the two points and Process adds roll and
 * field of view.
 */
#include "camera/cutscene_camera.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "camera/camera_manager.h"
#include "platform/log.h"
#include "services/audio_service.h"
#include "services/story_service.h"

CutsceneCameraController* theCutsceneCamera = nullptr;

namespace {

constexpr float kPi = 3.14159265f;

// One line at a time out of a block: a line feed, a carriage return or the
// pair ends a line; the end of the data ends the last one.
struct LineReader {
  const char* p;
  const char* end;
  char line[kCutsceneCameraLineMax + 1];
  bool tooLong = false;

  bool Next() {
    if (p >= end) return false;
    size_t n = 0;
    while (p < end && *p != '\n' && *p != '\r') {
      // The check runs before the store, so a line of exactly 191 characters passes and the last
      // slot stays free for the terminating zero.
      if (n >= kCutsceneCameraLineMax) {
        tooLong = true;
        return false;
      }
      line[n++] = *p++;
    }
    line[n] = '\0';
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
    return true;
  }
  // Lines left at most: every line takes at least its line end.
  size_t MaxLinesLeft() const { return static_cast<size_t>(end - p) + 1; }
};

// "n numbers, each followed by a comma" (the last without one when asked);
// false unless all scan and are finite.
bool ScanNumbers(const char* text, float* out, int count, bool lastComma) {
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    char* next = nullptr;
    const float v = std::strtof(p, &next);
    if (next == p || !std::isfinite(v)) return false;
    out[i] = v;
    p = next;
    // Blanks may stand before a comma. Whatever follows the last number, or its comma, is ignored.
    if (i + 1 < count || lastComma) {
      while (*p == ' ' || *p == '\t') ++p;
      if (*p != ',') return false;
      ++p;
    }
  }
  return true;
}

// Unlike ScanNumbers, this wants the comma directly after the digits. Callers also hold the count
// against MaxLinesLeft, so an impossible count fails before a key is read.
bool ScanCount(const char* text, int32_t* out) {
  char* next = nullptr;
  const long v = std::strtol(text, &next, 10);
  if (next == text || *next != ',' || v < 0 || v > 1000000) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool Terminator(LineReader& r) { return r.Next() && r.line[0] == ';'; }

// The segment's thresholds: the first cutscene holds finer cuts.
bool FineCuts() {
  if (!svc::Story().CutsceneRunning()) return false;
  const char* name = svc::Story().RunningCutsceneName();
  return name && strcasecmp(name, "1-01") == 0;
}

// How a segment of length L plays: 0 holds the first key, 1 linear, 2 eased.
int SegmentKind(float length) {
  if (FineCuts()) {
    if (length >= 0.06666667f) return 2;
    if (length >= 0.016666668f) return 1;
    return 0;
  }
  // Outside the fine cutscene nothing plays linearly: a 0.3 s segment holds its first key here,
  // where the fine thresholds would ease it.
  return length > 0.4f ? 2 : 0;
}

// Samples a track at time t, with k the index Advance left on the current key. An empty track or
// an index past the end leaves *out untouched, so callers preset the value they want to fall back
// on. Before the first key and after the last, the nearest key's value holds.
template <class Key, class Value, class Get>
void Evaluate(const std::vector<Key>& keys, uint32_t k, float t, Value* out, Get get) {
  if (keys.empty() || k >= keys.size()) return;
  const Key& a = keys[k];
  if (k + 1 >= keys.size() || t <= a.time) {
    *out = get(a, 0);
    return;
  }
  const Key& b = keys[k + 1];
  const float length = b.time - a.time;
  const int kind = SegmentKind(length);
  if (kind == 0) {
    *out = get(a, 0);
    return;
  }
  const float s = (t - a.time) / length;
  // Close to the end the second key's value is returned as it is, free of the rounding a weighted
  // sum could add.
  if (kind == 1) {
    *out = std::fabs(s - 1.0f) <= 0.00001f ? get(b, 0) : get(a, 0) * (1.0f - s) + get(b, 0) * s;
    return;
  }
  // A cubic Hermite curve run on eased progress. The first key's easeFrom shapes the start and the
  // second key's easeTo the stop. At e = 0.5 the weights are 0.5 and 0.5 for the values, 0.125 and
  // -0.125 for the tangents.
  const float e = CutsceneEase(s, a.easeFrom, b.easeTo);
  const float e2 = e * e, e3 = e2 * e;
  const float h1 = 2.0f * e3 - 3.0f * e2 + 1.0f, h2 = -2.0f * e3 + 3.0f * e2;
  const float h3 = e3 - 2.0f * e2 + e, h4 = e3 - e2;
  // get(key, 0) the value, 1 the incoming and 2 the outgoing tangent.
  *out = get(a, 0) * h1 + get(b, 0) * h2 + get(a, 2) * h3 + get(b, 1) * h4;
}

CVector VectorPart(const CutsceneVectorKey& k, int part) {
  return part == 0 ? k.value : (part == 1 ? k.incoming : k.outgoing);
}
float FloatPart(const CutsceneFloatKey& k, int part) {
  return part == 0 ? k.value : (part == 1 ? k.incoming : k.outgoing);
}

// Moves to the last key whose time has been reached, passing several in one call if need be. It
// does not step back, so a clock that jumps backwards leaves the index where it is.
template <class Key>
void Advance(const std::vector<Key>& keys, uint32_t* index, float t) {
  while (*index + 1 < keys.size() && keys[*index + 1].time <= t) ++*index;
}
// The index starts at -1, meaning no fade reached yet; the first fade therefore waits for its
// time, while the key tracks start on key 0.
void Advance(const std::vector<CutsceneFadeEvent>& keys, int32_t* index, float t) {
  while (static_cast<size_t>(*index + 1) < keys.size() &&
         keys[static_cast<size_t>(*index + 1)].time <= t)
    ++*index;
}

bool ReadFloatTrack(LineReader& r, std::vector<CutsceneFloatKey>* track) {
  int32_t count = 0;
  if (!r.Next() || !ScanCount(r.line, &count) || static_cast<size_t>(count) > r.MaxLinesLeft())
    return false;
  for (int32_t i = 0; i < count; ++i) {
    float v[6];
    if (!r.Next() || !ScanNumbers(r.line, v, 6, true)) return false;
    // Equal times are accepted: Advance steps over the earlier key, which gives an instant jump.
    if (!track->empty() && v[0] < track->back().time) return false;
    track->push_back(CutsceneFloatKey{v[0], v[1], v[2], v[3], v[4], v[5]});
  }
  return Terminator(r);
}

bool ReadVectorTrack(LineReader& r, std::vector<CutsceneVectorKey>* track) {
  int32_t count = 0;
  if (!r.Next() || !ScanCount(r.line, &count) || static_cast<size_t>(count) > r.MaxLinesLeft())
    return false;
  for (int32_t i = 0; i < count; ++i) {
    float v[12];
    if (!r.Next() || !ScanNumbers(r.line, v, 12, true)) return false;
    if (!track->empty() && v[0] < track->back().time) return false;
    track->push_back(CutsceneVectorKey{v[0], CVector(v[1], v[2], v[3]), CVector(v[4], v[5], v[6]),
                                       CVector(v[7], v[8], v[9]), v[10], v[11]});
  }
  return Terminator(r);
}

bool ReadFades(LineReader& r, std::vector<CutsceneFadeEvent>* fades) {
  int32_t count = 0;
  if (!r.Next() || !ScanCount(r.line, &count) || static_cast<size_t>(count) > r.MaxLinesLeft())
    return false;
  for (int32_t i = 0; i < count; ++i) {
    float v[3];
    if (!r.Next() || !ScanNumbers(r.line, v, 3, false)) return false;
    if (!fades->empty() && v[0] < fades->back().time) return false;
    fades->push_back(CutsceneFadeEvent{v[0], v[1], v[2]});
  }
  // An empty fade list may end the block without the ';' line that the key tracks need even when
  // empty.
  return count == 0 || Terminator(r);
}

}  // namespace

float CutsceneEase(float s, float a, float b) {
  const float sum = a + b;
  if (sum == 0.0f) return s;
  // Overlapping ramps are shrunk in proportion to fill the segment exactly, leaving no
  // constant-speed part: 0.9 and 0.6 become 0.6 and 0.4.
  if (sum > 1.0f) {
    a /= sum;
    b /= sum;
  }
  const float g = 1.0f / (2.0f - a - b);
  if (s < a) return g * s * s / a;
  if (s < 1.0f - b) return g * (2.0f * s - a);
  return 1.0f - g * (1.0f - s) * (1.0f - s) / b;
}

CutsceneCameraController::CutsceneCameraController() { theCutsceneCamera = this; }

CutsceneCameraController::~CutsceneCameraController() {
  Clear();
  fades.clear();
  if (theCutsceneCamera == this) theCutsceneCamera = nullptr;
}

void CutsceneCameraController::Clear() {
  positionTrack.clear();
  targetTrack.clear();
  fovTrack.clear();
  rollTrack.clear();
}

bool CutsceneCameraController::LoadFromBuffer(const char* data, size_t size) {
  Clear();
  LineReader r{data, data ? data + size : data, {}, false};
  std::vector<CutsceneFadeEvent> newFades;
  const bool ok = data && ReadFloatTrack(r, &fovTrack) && ReadFloatTrack(r, &rollTrack) &&
                  ReadVectorTrack(r, &positionTrack) && ReadVectorTrack(r, &targetTrack) &&
                  ReadFades(r, &newFades);
  if (!ok) {
    if (r.tooLong)
      plat::Log("cutscene camera: a line is longer than %d characters; block refused",
                static_cast<int>(kCutsceneCameraLineMax));
    else
      plat::Log("cutscene camera: malformed camera block; block refused");
    Clear();
    fades.clear();
    usable = false;
    return false;
  }
  // Fades are parsed into a local list and replace the old ones once the whole block has been
  // read.
  fades = std::move(newFades);
  if (!positionTrack.empty()) endTime = positionTrack.back().time;
  usable = true;
  return true;
}

void CutsceneCameraController::InitFromDefaults() {
  time = fadeLookupTime = 0.0f;
  finished = 0;
  positionIndex = targetIndex = fovIndex = rollIndex = 0;
  fadeIndex = firedFade = -1;
  animatedCamera = nullptr;
}

void CutsceneCameraController::Process() {
  if (finished || !usable) return;
  time = static_cast<float>(static_cast<uint32_t>(svc::Audio().ElapsedMs())) / 1000.0f;
  fadeLookupTime = time;
  const uint32_t before = positionIndex;
  Advance(positionTrack, &positionIndex, time);
  Advance(targetTrack, &targetIndex, time);
  Advance(rollTrack, &rollIndex, time);
  Advance(fovTrack, &fovIndex, time);
  // On the frame the position track enters a new key, fades are looked up at that key's time
  // instead of the clock. With a key at 2.00, a fade at 2.01 and the clock at 2.03, the fade waits
  // for a later frame.
  if (!fades.empty()) {
    if (positionIndex != before) fadeLookupTime = positionTrack[positionIndex].time;
    Advance(fades, &fadeIndex, fadeLookupTime);
  }
  CVector camera, look;
  // These are the points OnCameraPose stored last; they are rebuilt below with the roll track
  // applied, which OnCameraPose itself leaves out.
  if (animatedCamera) {
    camera = transform.position;
    look = target;
  } else {
    Evaluate(positionTrack, positionIndex, time, &camera, VectorPart);
    Evaluate(targetTrack, targetIndex, time, &look, VectorPart);
  }
  float roll = 0.0f;
  Evaluate(rollTrack, rollIndex, time, &roll, FloatPart);
  // Without a field-of-view track the manager's own stands.
  fieldOfView = TheCamera.GetCurrentFOV();
  Evaluate(fovTrack, fovIndex, time, &fieldOfView, FloatPart);
  // firedFade keeps a fade from restarting each frame. If several came due at once, just the
  // latest is started.
  if (!fades.empty() && fadeIndex >= 0 && fadeIndex != firedFade) {
    firedFade = fadeIndex;
    const CutsceneFadeEvent& e = fades[static_cast<size_t>(fadeIndex)];
    TheCamera.Fade(e.duration, e.kind == 0.0f);
  }
  target = look;
  // Adding 90 degrees makes roll 0 upright, because BuildTransform's reference vector then points
  // along world z.
  BuildTransform(camera, look, (roll + 90.0f) * kPi / 180.0f);
  // The last key's frame is still shown; the flag stops the calls after it. The end comes from the
  // position track even when an animated camera supplies the pose, and without that track the flag
  // stays 0.
  if (!positionTrack.empty() && time >= endTime && positionIndex + 1 == positionTrack.size())
    finished = 1;
}

void CutsceneCameraController::OnCameraPose(const CVector& camera, const CVector& look) {
  target = look;
  BuildTransform(camera, look, 90.0f * kPi / 180.0f);
}

// The angle picks a reference vector in the world x-z plane, and two cross products make side and
// up perpendicular to the view direction. Looking along +y at 90 degrees gives side (-1, 0, 0) and
// up (0, 0, 1).
void CutsceneCameraController::BuildTransform(const CVector& p, const CVector& q, float a) {
  const CVector u(std::cos(a), 0.0f, std::sin(a));
  CVector d = q - p;
  d.NormaliseWithLength();
  CVector side = CrossProduct(u, d);
  side.NormaliseWithLength();
  CVector up = CrossProduct(d, side);
  up.NormaliseWithLength();
  transform.side = side;
  transform.up = up;
  transform.forward = d;
  transform.position = p;
  transform.scale = 1.0f;
  if (!TheCamera.fovOverride) {
    TheCamera.zoomMode = 0;
    TheCamera.fieldOfView = fieldOfView;
  }
  TheCamera.Frame() = transform;
}
