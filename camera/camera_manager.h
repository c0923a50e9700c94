#pragma once
// Stands in for the camera manager until it is built: keeps the fade, field
// of view, aspect and letterbox state the shell reads and records the
// per-frame step; no camera controllers, so of the input events it is
// offered it consumes the releases only.
#include <cstdint>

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
};

constexpr float kDefaultFieldOfView = 70.0f;

// The single manager. Start-up constructs it afresh.
extern CameraManager TheCamera;
void ConstructCameraManager();

// A freshly constructed manager.
void ResetCameraState();
