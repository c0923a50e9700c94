// Stands in for the camera manager until it is built: keeps the fade, field
// of view, aspect and letterbox state the shell reads, the render camera's
// position and axes as last placed, and records the per-frame step; no
// camera controllers, so of the input events it is offered it consumes the
// releases only.
#pragma once
#include <cstdint>

#include "app/core/vector.h"

struct RwCamera;

class CameraManager {
 public:
  CameraManager() = default;

  void Reset();
  void Process();
  void SetDefaultFOV();
  void AttachCamera(RwCamera* camera);
  // direction 1 = to black, 0 = to clear; a time of 0 completes at once.
  void Fade(float seconds, int direction, int flag);
  void UpdateFade();
  // 0 clear, 1 faded to black, 2 fading.
  int GetFadeState() const { return fadeState; }
  float GetAspectRatio() const { return aspectRatio; }
  int GetZoomLevel() const { return zoomLevel; }
  float GetFieldOfView() const { return zoomSet ? zoomFieldOfView : fieldOfView; }
  // Scales every model's draw distance.
  float GetLodDistanceMultiplier() const { return lodDistanceMultiplier; }
  void DrawLetterbox();
  // Keeps the camera's frame transform as the view matrix.
  void SetViewMatrixFromCamera(RwCamera* camera);
  void SetFadeColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  // Puts the render camera at `position` looking at `lookAt`, level (no
  // roll). Refused, with a log line, when a value is not finite or the two
  // points coincide. Until the first placement there is no camera pose.
  bool PlaceCamera(const CVector& position, const CVector& lookAt);
  bool HasCameraPose() const { return placed; }
  // The translation of the render camera's frame.
  const CVector* GetCameraPosition() const { return &position; }
  // The camera's z axis: the view direction.
  void GetCameraZAxis(CVector* out) const {
    if (out) *out = forward;
  }

  RwCamera* attachedCamera = nullptr;
  float fadeAlpha = 0.0f;  // 0-255
  float fadeTarget = 0.0f;
  uint8_t fadeColour[3] = {0, 0, 0};
  uint8_t fadeColourAlpha = 0;
  int fadeState = 0;
  float fieldOfView = 70.0f;  // degrees
  float zoomFieldOfView = 70.0f;
  bool zoomSet = false;
  int zoomLevel = 0;
  float aspectRatio = 1.3333334f;
  float lodDistanceMultiplier = 1.0f;
  int cameraMode = 0;  // 2 = first person
  int letterboxMode = 0;
  int letterboxState = 0;
  bool setUp = false;
  // The render camera's frame: x right, y up, z (forward) the view direction.
  CVector position;
  CVector right{1.0f, 0.0f, 0.0f};
  CVector up{0.0f, 0.0f, 1.0f};
  CVector forward{0.0f, 1.0f, 0.0f};
  bool placed = false;
};

constexpr float kDefaultFieldOfView = 70.0f;

// The single manager. Start-up constructs it afresh.
extern CameraManager TheCamera;
void ConstructCameraManager();

// A freshly constructed manager.
void ResetCameraState();
// The render camera for occlusion, the LOD distance scale for the model
// records, and the camera's share of user input.
void InstallCameraHooks();
