#pragma once
// The camera manager: fifteen controllers in numbered slots, one active at a
// time, blended on a switch; the field of view and zoom, the fade, the
// widescreen bars, the shake, the rotation limit, the camera's share of the
// pad and the view frustum. It keeps the render camera's frame itself (the
// render camera record carries only its projection), and after every update
// the pose that region streaming, occlusion and the visibility scan read.
#include <cstdint>
#include <memory>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/action_controller.h"
#include "app/core/matrix.h"
#include "app/core/vector.h"
#include "camera/camera_controller.h"
#include "world/entities/safe_ref.h"

struct RwCamera;
struct UserInput;
class CEntity;
class FollowCameraController3;

constexpr int32_t kCameraSlotCount = 15;
constexpr int32_t kCameraSlotFollow = 1;
constexpr int32_t kCameraSlotFirstPerson = 2;
constexpr int32_t kCameraSlotOffset = 13;
// The player set's default field of view while no trees are read.
constexpr float kDefaultFieldOfView = 85.0f;

struct CameraRequest {
  int32_t controller = 0;  // slot; 0 in the pending request means none
  int32_t blendTime = 0;   // ms; 0 or less switches at once
  uint8_t startFresh = 0;
  const char* shot = nullptr;
  int32_t kind = 0;  // 1 and 2: a scripted change
};

struct CameraBlendSlot {
  CameraTransform transform;
  float heading = 0.0f;
  int32_t controller = 0;
  float fieldOfView = 0.0f;
};

struct CameraBlend {
  uint32_t start = 0;
  int32_t duration = 0;
  int32_t active = 0;
  int32_t forward = 1;
  float weight = 0.0f;
  int32_t orbit = 1;
  CameraBlendSlot slots[2];

  float GetWeight() const;
  void Reverse(int32_t newDuration);
};

struct CameraRotationLimit {
  CVector centre;
  float maxElevation = 0.0f, maxHeading = 0.0f;
  float minElevation = 0.0f, minHeading = 0.0f;
  uint8_t active = 0;
  uint8_t elevationClamped = 0, headingClamped = 0;
  SafeEntityRef relative;
};

struct CameraPlane {
  CVector normal;
  uint32_t spare = 0;
};

// The pad inputs the camera reads.
enum CameraInput : int32_t {
  kCamInputLookBackRelease = 2,
  kCamInputZoom = 3,
  kCamInputBrake = 6,
  kCamInputAccelerate = 7,
  kCamInputHorn = 8,
  kCamInputNine = 9,
  kCamInputTarget = 10,
  kCamInputLookBack = 14,
  kCamInputLeftX = 16,
  kCamInputLeftY = 17,
  kCamInputRightX = 18,
  kCamInputRightY = 19,
};

class CameraManager {
 public:
  CameraManager() = default;
  ~CameraManager();
  CameraManager(const CameraManager&) = delete;
  CameraManager& operator=(const CameraManager&) = delete;

  // The constructor proper: builds the fifteen slots and enters each.
  void Construct();
  void Reset();
  void SetController(int32_t slot, std::unique_ptr<CameraController> controller);
  CameraController* GetController(int32_t slot) const;
  FollowCameraController3* GetFollowCamera() const;

  // Switching.
  void SetDesiredController(int32_t slot, int32_t blendTime, bool startFresh, const char* shot,
                            int32_t kind);
  CameraController* SwitchToController(int32_t slot);
  void ActivateController(const CameraRequest& request);
  void SetActiveShot(const char* shot);
  // The same by the shot name's key, as action-tree records hold it.
  void SetActiveShotKey(HashID shot);
  void SetControllerShot(int32_t slot, const char* shot);
  void ResetActiveController();
  void ResetWithDirection(float x, float y, float z);
  void ResetToPosition(float x, float y, float z, bool flag);
  void SetTarget(CEntity* entity);
  void SetFocusEntity(CEntity* entity) { focusEntity.Set(entity); }
  CEntity* GetTarget() const { return followed.Get(); }
  int32_t GetActiveSlot() const { return active; }

  // Per frame.
  void Process();
  void UpdateCameraActions(bool readInput);
  // Finds (or loads) the camera tree and makes it the context's root.
  void BindCameraTree();
  void ProcessActiveController();

  // Services for controllers.
  void SetCameraVelocity(const CVector& v);
  float GetControllerBlendWeight(int32_t slot) const;
  float GetFollowHeading() const;
  bool GetFollowLookBack() const;
  int32_t HandleInput(const UserInput& event);

  // Input: the nine camera buttons, the stick.
  void ReadCameraButtons();
  bool ButtonState(int32_t index, int32_t test) const;
  float GetStickX() const;
  float GetStickY() const;
  void UpdateStickVelocity();

  // View: field of view, zoom, fade, widescreen.
  void SetCamera(RwCamera* camera);
  // The render camera record the shell attaches each frame.
  void AttachCamera(RwCamera* camera);
  float GetCurrentFOV() const { return zoomMode != 0 ? zoomFieldOfView : fieldOfView; }
  float GetFieldOfView() const { return GetCurrentFOV(); }
  void SetDefaultFOV();
  float GetDefaultFOV() const;
  float GetZoomFactor() const { return GetDefaultFOV() / GetCurrentFOV(); }
  void ZoomTo(float fov, int32_t time, int32_t mode, float step, int32_t maxAlpha);
  void UpdateZoom();
  int32_t GetZoomOverlayAlpha() const;
  // The zoom overlay's level as the frame's post-process reads it.
  int GetZoomLevel() const { return GetZoomOverlayAlpha(); }
  void Fade(float seconds, bool toBlack);
  // The shell's form: direction 1 to black, 0 to clear.
  void Fade(float seconds, int direction, int flag) {
    (void)flag;
    Fade(seconds, direction == 1);
  }
  void UpdateFade();
  // UpdateFade without its call record (the manager's own step).
  void StepFade();
  int GetFadeState() const { return fadeState == fadeTarget ? fadeState : 2; }
  void OnFadedToBlack();
  void SetFadeColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void SetWidescreen(bool on, bool animate);
  void DrawWidescreenBars();
  void DrawLetterbox() { DrawWidescreenBars(); }
  float GetBarHeight() const { return barHeight; }

  // Geometry.
  void UpdateFrustumPlanes();
  bool IsPointVisible(const CVector& point, float radius) const;
  // The point on the screen through the render camera: x across and y down, 0 to 1 when
  // normalised, else in the raster's pixels; false when it is not in view.
  bool ProjectToScreen(const CVector& point, CVector* out, bool normalised) const;
  float GetAspectFactor() const;
  float GetAspectRatio() const { return aspectRatio; }
  const CameraTransform& GetCameraTransform() const { return frame; }
  CameraTransform& Frame() { return frame; }
  int32_t GetEntityAlpha(const CEntity*) const { return 255; }
  float GetLodDistanceMultiplier() const { return lodDistanceMultiplier; }

  // Writing the render camera.
  void SetLookAt(const CVector& position, const CVector& target);
  void LookFromAngles(const CVector& position, float heading, float elevation);
  void ApplyRotationLimit();
  void SetRotationLimit(float elevationDeg, float headingDeg, const CVector& centre,
                        CEntity* relative);
  void ClearRotationLimit();
  void SetViewMatrixFromCamera(RwCamera* camera);

  // The placed pose others read. PlaceCamera puts the camera at `position`
  // looking at `lookAt` and publishes it at once; refused, with a log line,
  // when a value is not finite or the two points coincide.
  bool PlaceCamera(const CVector& position, const CVector& lookAt);
  bool HasCameraPose() const { return placed; }
  const CVector* GetCameraPosition() const { return &position; }
  void GetCameraZAxis(CVector* out) const {
    if (out) *out = forward;
  }
  // The slots whose controllers have run, in the order each first ran.
  int32_t GetSlotsUsed(const uint8_t** slotList) const {
    *slotList = slotsUsed;
    return slotsUsedCount;
  }
  // Folds the manager's state into a running FNV-1a hash.
  uint64_t HashState(uint64_t h) const;

  // State (the order of the manager's record).
  uint8_t constructed = 0;
  CMatrix viewMatrix;
  CMatrix cameraMatrix;
  RwCamera* renderCamera = nullptr;
  CameraTransform frame;
  int32_t active = 1;
  int32_t previous = 0;
  float fieldOfView = kDefaultFieldOfView;  // degrees
  float heading = 0.0f;
  // Widescreen: target (bars wanted), current (bars fully shown), progress.
  int32_t letterboxMode = 0;
  int32_t letterboxState = 0;
  float widescreenProgress = 0.0f;
  float barHeight = 0.0f;
  // Fade: 0 clear, 1 black, 2 fading.
  int32_t fadeState = 0;
  int32_t fadeTarget = 0;
  float fadeDuration = 0.0f;  // seconds
  float fadeStart = 0.0f;     // seconds
  float fadeAlpha = 0.0f;     // 0-255
  uint8_t fadeColour[3] = {0, 0, 0};
  uint8_t fadeColourAlpha = 255;  // the fade's maximum alpha
  CameraPlane planes[4];
  // Stick.
  int32_t stickScheme = 1;
  float stickSpeedX = 1.0f, stickSpeedY = 1.0f;
  float stickDeadY = 0.0f, stickDeadX = 0.0f;
  float stickSpeed = 0.0f, stickDirection = 0.0f;
  float stickVelocityX = 0.0f, stickVelocityY = 0.0f;
  float stickMaxSpeed = 0.0f, stickAcceleration = 0.0f, stickDecayExponent = 0.0f;
  float stickResponseExponent = 0.0f, stickVerticalScale = 0.0f;
  // Zoom: 0 none, 1 zoomed, 2 blending back, 3 blending to a zoom.
  uint32_t zoomStart = 0;
  int32_t zoomDuration = 0;
  float zoomFrom = 0.0f, zoomTo = 0.0f;
  float zoomFieldOfView = kDefaultFieldOfView;
  int32_t zoomMode = 0;
  float overlayLevel = 0.0f;
  float overlayStep = 0.1f;
  int32_t overlayMaxAlpha = 128;
  // Hand-over between controllers.
  CVector cameraVelocity, targetVelocity, lookAtTarget;
  int32_t allowChange = 1;
  uint8_t allowScriptedChange = 0;
  uint8_t holdFadeOut = 0;
  SafeEntityRef followed;
  SafeEntityRef secondTarget;
  SafeEntityRef focusEntity;
  CameraShake shake;
  CameraRotationLimit rotationLimit;
  std::unique_ptr<CameraController> slots[kCameraSlotCount];
  CameraRequest desired{1, 0, 0, nullptr, 0};
  uint8_t buttons[9][2] = {};
  uint8_t inTreeUpdate = 0;
  uint8_t fovOverride = 0;
  // The camera tree "/Global/Camera/CameraActions" and what steps it.
  ActionController treeController;
  ActionContext treeContext;
  CameraBlend blend;

  // What the shell and the presentation read.
  int cameraMode = 1;  // the active slot as last published
  float aspectRatio = 1.3333334f;
  float lodDistanceMultiplier = 1.0f;
  CVector position;
  CVector right{1.0f, 0.0f, 0.0f};
  CVector up{0.0f, 0.0f, 1.0f};
  CVector forward{0.0f, 1.0f, 0.0f};
  bool placed = false;
  uint32_t processCount = 0;
  uint8_t slotsUsed[kCameraSlotCount] = {};
  int32_t slotsUsedCount = 0;
  // The camera position a restart or a loaded game left for the scripts'
  // return to the player; the zero vector and (666, 666, 666) mean none.
  CVector storedReturnPosition;

 private:
  void PublishPose();
  void NoteSlotUsed(int32_t slot);
  void UpdateHeading();
  void LoadBlendSlot(const CameraBlendSlot& slot);
  void StoreBlendSlot(CameraBlendSlot& slot);
  void EvaluateBlend();
};

// The single manager; ConstructCameraManager runs its constructor.
extern CameraManager TheCamera;
inline CameraManager& theCameraManager() { return TheCamera; }
void ConstructCameraManager();

// The manager as before start-up: no controllers.
void ResetCameraState();
uint64_t HashCameraState(uint64_t h);
