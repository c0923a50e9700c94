#pragma once
// The cutscene camera: a position track and a look-at track of keyed points,
// a field-of-view and a roll track of keyed numbers and a list of fades, all
// timed by the audio clock and read from a cutscene's camera block (plain
// text: five lists of "%d," count lines and comma-separated key lines). An
// attached animated camera object gives the position and look-at point
// instead of the two point tracks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/core/vector.h"
#include "camera/camera_controller.h"

constexpr int32_t kCameraSlotCutscene = 3;
// The longest line a camera block may hold, line end excluded.
constexpr size_t kCutsceneCameraLineMax = 191;

struct CutsceneVectorKey {
  float time = 0.0f;
  CVector value;
  CVector incoming;
  CVector outgoing;
  float easeTo = 0.0f;
  float easeFrom = 0.0f;
};
static_assert(sizeof(CutsceneVectorKey) == 48);

struct CutsceneFloatKey {
  float time = 0.0f;
  float value = 0.0f;
  float incoming = 0.0f;
  float outgoing = 0.0f;
  float easeTo = 0.0f;
  float easeFrom = 0.0f;
};
static_assert(sizeof(CutsceneFloatKey) == 24);

struct CutsceneFadeEvent {
  float time = 0.0f;
  float kind = 0.0f;  // 0 to black, anything else back to clear
  float duration = 0.0f;
};
static_assert(sizeof(CutsceneFadeEvent) == 12);

// Runs 0 to 1 accelerating over the first fraction `a`, at constant speed,
// then braking over the last fraction `b`.
float CutsceneEase(float s, float a, float b);

class CutsceneCameraController : public CameraController {
 public:
  CutsceneCameraController();
  ~CutsceneCameraController() override;

  void InitFromDefaults() override;
  void Process() override;

  // Reads a camera block. A malformed block (a count past its lines, a line
  // over 191 characters, a number that does not scan or is not finite, a key
  // earlier than the one before it) is refused with one log line: the tracks
  // are emptied and the camera stays where it is until the next load.
  bool LoadFromBuffer(const char* data, size_t size);
  // Empties the four key tracks; the fades stay.
  void Clear();
  int32_t IsFinished() const { return finished; }
  void BuildTransform(const CVector& position, const CVector& target, float angle);
  // The animated camera object's pose: node 2 the camera, node 1 its target.
  void OnCameraPose(const CVector& camera, const CVector& target);

  std::vector<CutsceneVectorKey> positionTrack;
  std::vector<CutsceneVectorKey> targetTrack;
  std::vector<CutsceneFloatKey> fovTrack;
  std::vector<CutsceneFloatKey> rollTrack;
  std::vector<CutsceneFadeEvent> fades;
  uint32_t positionIndex = 0, targetIndex = 0, fovIndex = 0, rollIndex = 0;
  int32_t fadeIndex = -1;
  int32_t firedFade = -1;
  int32_t finished = 0;
  float time = 0.0f;
  float fadeLookupTime = 0.0f;
  float endTime = 0.0f;
  CameraTransform transform;
  CVector target;
  float fieldOfView = 0.0f;
  // Set by the cutscene manager; not owned. Its pose reaches the camera
  // through OnCameraPose.
  void* animatedCamera = nullptr;
  // False after a refused load: Process leaves the camera alone.
  bool usable = true;
};

// The one cutscene camera, set while it exists.
extern CutsceneCameraController* theCutsceneCamera;
