#pragma once
// The answers the camera manager gives the rest of the game.
#include "services/camera_service.h"

class CameraProvider : public CameraService {
 public:
  float LodDistanceMultiplier() override;
  void ResetActiveCamera() override;

  // The action trees' camera tracks ask:
  bool IsCameraContext(const ActionContext* context) override;
  void ActivatePendingCamera() override;
  void ActivateCamera(int32_t slot, int32_t blendMs, bool startFresh) override;
  void SetDesiredCamera(int32_t slot, int32_t blendMs, bool startFresh) override;
  void LockCamera(bool locked) override;

  // The action trees' facing track asks:
  bool CameraHoldsAim(CPed* ped) override;
  // Region streaming asks:
  bool Position(CVector& out) override;
  bool ViewDirection(float& dx, float& dy) override;
  void LeaveCloseModesForFollow() override;
  bool HandleInput(const UserInput& event) override;
  // The camera and button conditions ask:
  bool DesiredCamera(int32_t* controller) override;
  bool DesiredCameraReset() override;
  bool ActiveCameraKind(int32_t* kind) override;
  bool Widescreen() override;
  bool PlayerCameraControl() override;
  bool AllowsScriptedCameraChange() override;
  int32_t FadeState() override;
  bool CameraBlending() override;
  bool CameraButton(int32_t index, bool* down, bool* wasDown) override;
  // The world's weather effect asks:
  bool CameraPosition(CVector& out) override;
  bool CameraDirection(CVector& out) override;
  // The world's entities ask:
  bool IsSphereVisible(const CVector& centre, float radius) override;
  // The occluders and the visibility scan ask:
  bool OcclusionView(OcclusionCamera& out) override;

  // The sound's volume rules and listener ask:
  float FadeAlpha() override;
  bool MainCameraFrame(CVector& position, CVector& left, CVector& ahead) override;

  // The player ped and the stick track ask:
  bool FirstPersonActive() override;
  // The first-person condition and the entities' pose step ask: the mode is the
  // active slot as the manager last published it (2 first person).
  bool CameraMode(int32_t* mode) override;
  int32_t ActiveMode() override;
  float FollowHeading() override;
  bool FollowCameraActive() override;

  // The scripts' camera commands ask, of the script camera:
  void ScriptCameraLookAt(const CVector& point, bool snap) override;
  void ScriptCameraLookAtEntity(int32_t handle, int32_t kind, bool snap,
                                float heightOffset) override;
  void SetScriptCameraSpeeds(float speed, float acceleration, float deceleration) override;
  void SetScriptCameraLookAtPathSpeeds(float speed, float acceleration,
                                       float deceleration) override;
  void SetScriptCameraRotationSpeed(float speed) override;
  void SetScriptCameraXYZ(const CVector& position, const CVector& target, bool useAsIs,
                          bool testCollision) override;
  // The paths are the path manager's, read through the AI's service.
  bool CameraPathExists(int32_t path) override;
  void SetScriptCameraPath(int32_t path, bool useAsIs) override;
  void SetScriptCameraRelativePath(int32_t path, const CVector& origin, float angle, bool useAsIs,
                                   bool lookAtJoint) override;
  void ScriptCameraLookAtPath(int32_t path, bool snap) override;
  void StartConversationCamera(const ConvCamRequest& request) override;
  void TakeStoreCamera(const CVector& eye, float zoom, float angleOffset) override;
  void FocusStoreCamera(CEntity* target, bool snap) override;
  void ReleaseStoreCamera() override;

  // The missions ask:
  void SetFadeColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
  void Fade(float seconds, bool toBlack) override;

  // The story's dialogue and camera tracks ask:
  int32_t ActiveCameraSlot() override;
  int32_t PendingCameraSlot() override;
  void SwitchCamera(int32_t slot, uint8_t option) override;
  void SetWidescreenBars(bool on) override;
  void AllowCameraChange(bool allow) override;
  void PlaceCameraAtCurrent() override;
  float CurrentFieldOfView() override;
  CEntity* CameraTargetEntity() override;
  void SetScriptCameraFieldOfView(float fov) override;
  void ScriptCameraTrackPlayer(float offset, uint8_t flag) override;
  void SetConversationSettings(const void* settings) override;
  bool GiveConversationShot(const ConvShot& shot, bool forced, bool flag) override;
  bool CurrentConversationShot(ConvShot& out) override;
  void SetNearClip(float distance) override;
  // The shake, limit, mirror and follow-camera tracks:
  void StartCameraShake(bool on) override;
  void ShakeCamera(const CVector& translation, const CVector& rotation, bool add) override;
  void SetCameraViewLimit(const CVector& centre, float aMin, float aMax, float bMin,
                          float bMax) override;
  void ClearCameraViewLimit() override;
  void MirrorOffsetCamera() override;
  bool OffsetCameraMirroring() override;
  void SetFollowSafeZone(float first, float second, bool flag, const CVector& direction,
                         float angle1, float angle2) override;
  void SetFollowStartPointPullback(float first, float second, bool flag) override;
  void SetCameraZoom(float fov, int32_t ms, int32_t kind, float speed, int32_t flags) override;
  int32_t CameraZoomState() override;
  float CameraZoomTarget() override;
  float BaseFieldOfView() override;
  void FreezeCamera() override;
  void ApplyCameraShot(uint32_t shotKey) override;
  float FirstPersonHeading() override;
  void SetFirstPersonLook(float scale, float value2, float value3, float value4,
                          float damping) override;
  void RestoreFirstPersonLook() override;
  void SetFirstPersonFlags(int32_t flags) override;
  bool MainCameraClip(float* nearClip, float* farClip, float* third) override;
  void SetMainCameraClip(float nearClip, float farClip, float third) override;
  bool LoadCutsceneCameraFile(const char* path) override;
  bool CutsceneCameraFinished() override;
  void ReleaseCutsceneCameraPath() override;

  // The view, fade and heading the manager keeps, asked by the world, the
  // peds, the missions and the sound (camera_provider_view.cpp):
  bool StoredReturnPosition(CVector& out) override;
  bool EntityView(EntityCameraView& out) override;
  bool IsFading() override;
  float FadeTimeMs() override;
  float StoredFollowHeading() override;
  bool MainCameraAxes(CVector& right, CVector& up, CVector& at) override;
  bool DebugCameraActive() override;
  void RestorePlayerCamera() override;
  void LookFromTo(const CVector& from, const CVector& to) override;
  bool EndMainCameraRendering() override;
  void BeginMainCameraRendering() override;
  bool InTransition() override;
  bool FollowGroundHeight(float* height) override;
};
