#pragma once
// What the rest of the game asks of the camera manager and its controllers (`camera/`).
// Its provider: camera/camera_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class CameraService {
 public:
  virtual ~CameraService() = default;

  // The scale on every model's draw distance (the camera's zoom widens it).
  virtual float LodDistanceMultiplier() { return 1.0f; }

  // The action trees' camera tracks ask:
  // Whether a context is the camera manager's own (its tree's).
  virtual bool IsCameraContext(const ActionContext* /*context*/) { return false; }
  // Carries out the pending request now.
  virtual void ActivatePendingCamera() {}
  // Carries out a request of kind 0 without a shot now.
  virtual void ActivateCamera(int32_t /*slot*/, int32_t /*blendMs*/, bool /*startFresh*/) {}
  // Files a request of kind 0 without a shot.
  virtual void SetDesiredCamera(int32_t /*slot*/, int32_t /*blendMs*/, bool /*startFresh*/) {}
  // The allow-change flag := !locked; the pending request is dropped.
  virtual void LockCamera(bool /*locked*/) {}

  // The action trees' parametric controller asks: the offset camera's stick input on one
  // axis; false when the offset camera is not the one playing.
  virtual bool OffsetCameraInput(bool /*horizontal*/, float& /*value*/) { return false; }
  // The offset camera's parametric value on one axis; false when it is not the camera
  // playing.
  virtual bool OffsetCameraParametric(bool /*horizontal*/, float& /*value*/) { return false; }
  // The action trees' facing track asks:
  // The camera holds the player's aim (first-person, offset).
  virtual bool CameraHoldsAim(CPed* /*ped*/) { return false; }
  // Region streaming asks:
  // Where the camera stands; false before it has a pose.
  virtual bool Position(CVector& /*out*/) { return false; }
  // The camera's horizontal viewing direction; false before it has a pose.
  virtual bool ViewDirection(float& /*dx*/, float& /*dy*/) { return false; }
  // The camera's own test of an entity seen from a position; false when it has none, and
  // streaming's tests of area, chapter, hours and draw distance answer.
  virtual bool EntityVisibleFrom(CEntity* /*entity*/, const CVector& /*position*/,
                                 bool& /*visible*/) {
    return false;
  }
  // A hit on the player asks:
  // The player's camera leaves its close modes for the follow camera.
  virtual void LeaveCloseModesForFollow() {}

  // A ped's control step asks:
  // The camera fades.
  virtual bool IsFading() { return false; }
  // The camera's transitions run: collision tests walk the world directly.
  virtual bool InTransition() { return false; }
  // The ground conditions ask: the follow camera's target height above the ground, only while
  // the camera manager's mode is 1.
  virtual bool FollowGroundHeight(float* /*height*/) { return false; }
  // The user-input manager asks:
  // Offers the camera an input event; true when it is consumed.
  virtual bool HandleInput(const UserInput& /*event*/) { return false; }
  // Objects ask:
  // The camera's direction; false while there is none.
  virtual bool CameraDirection(CVector& /*out*/) { return false; }
  // The camera and button conditions ask:
  // The controller the manager is asked to move to; false when unknown.
  virtual bool DesiredCamera(int32_t* /*controller*/) { return false; }
  // Whether the desired controller starts fresh rather than blending in.
  virtual bool DesiredCameraReset() { return false; }
  // The kind of the running controller; false when unknown.
  virtual bool ActiveCameraKind(int32_t* /*kind*/) { return false; }
  virtual bool Widescreen() { return false; }
  // Whether the player may change the camera (unlocked).
  virtual bool PlayerCameraControl() { return true; }
  // Whether a script may change the desired controller now.
  virtual bool AllowsScriptedCameraChange() { return false; }
  // 0 clear, 1 faded to black, 2 fading.
  virtual int32_t FadeState() { return 0; }
  virtual bool CameraBlending() { return false; }
  // A camera button's state now and at the last update; false for an index
  // outside the table (read as up).
  virtual bool CameraButton(int32_t /*index*/, bool* /*down*/, bool* /*wasDown*/) { return false; }

  // The first-person condition asks:
  // The camera mode (2 first person); false when unknown.
  virtual bool CameraMode(int32_t* /*mode*/) { return false; }
  // The world's entities ask:
  // Whether a sphere is in the camera's view (no camera: everything is).
  virtual bool IsSphereVisible(const CVector& /*centre*/, float /*radius*/) { return true; }
  // The view the box test clips against; false: no view to test.
  virtual bool EntityView(EntityCameraView& /*out*/) { return false; }
  // Whether a forced view holds the camera (off-screen entities keep animating then).
  virtual bool ForcedViewSet() { return false; }
  // The active camera mode, -1 for none.
  virtual int32_t ActiveMode() { return -1; }

  // The world's weather effect asks:
  // The camera's position; false: it has no pose yet.
  virtual bool CameraPosition(CVector& /*out*/) { return false; }

  // The occluders and the visibility scan ask:
  // The camera's frame this frame; false: no camera (nothing is occluded or scanned).
  virtual bool OcclusionView(OcclusionCamera& /*out*/) { return false; }

  // The sound's volume rules and listener ask:
  // The fade's alpha, 0-255 (read while FadeState is 2).
  virtual float FadeAlpha() { return 0.0f; }
  // The main camera's position, its first rotation column (pointing left) and its third (ahead);
  // false: no camera (pan 0, the listener at the origin).
  virtual bool MainCameraFrame(CVector& /*position*/, CVector& /*left*/, CVector& /*ahead*/) {
    return false;
  }

  // The scripts' camera commands ask, of the script camera (controller 4):
  virtual void ScriptCameraLookAt(const CVector& /*point*/, bool /*snap*/) {}
  virtual void ScriptCameraLookAtEntity(int32_t /*handle*/, int32_t /*kind*/, bool /*snap*/,
                                        float /*heightOffset*/) {}
  virtual void SetScriptCameraPath(int32_t /*path*/, bool /*useAsIs*/) {}
  virtual void SetScriptCameraRelativePath(int32_t /*path*/, const CVector& /*origin*/,
                                           float /*angle*/, bool /*useAsIs*/,
                                           bool /*lookAtJoint*/) {}
  virtual void ScriptCameraLookAtPath(int32_t /*path*/, bool /*snap*/) {}
  virtual void SetScriptCameraSpeeds(float /*speed*/, float /*acceleration*/,
                                     float /*deceleration*/) {}
  virtual void SetScriptCameraLookAtPathSpeeds(float /*speed*/, float /*acceleration*/,
                                               float /*deceleration*/) {}
  virtual void SetScriptCameraRotationSpeed(float /*speed*/) {}
  virtual void SetScriptCameraXYZ(const CVector& /*position*/, const CVector& /*target*/,
                                  bool /*useAsIs*/, bool /*testCollision*/) {}
  // Whether an index names a camera path.
  virtual bool CameraPathExists(int32_t /*path*/) { return false; }
  // Starts the conversation camera (controller 10).
  virtual void StartConversationCamera(const ConvCamRequest& /*request*/) {}
  // The walk-in shop asks: the store camera (controller 7) at the eye with its zoom percentage
  // and angle offset in degrees, turned to a shelf's display object (at once with `snap`), and
  // the game camera back.
  virtual void TakeStoreCamera(const CVector& /*eye*/, float /*zoom*/, float /*angleOffset*/) {}
  virtual void FocusStoreCamera(CEntity* /*target*/, bool /*snap*/) {}
  virtual void ReleaseStoreCamera() {}
  virtual bool DebugCameraActive() { return false; }
  // The view kept for a restart; false when none is stored.
  virtual bool StoredReturnPosition(CVector& /*out*/) { return false; }

  // The speakers' panning asks:
  // The main camera's right, up and at axes; false when there is no camera.
  virtual bool MainCameraAxes(CVector& /*right*/, CVector& /*up*/, CVector& /*at*/) {
    return false;
  }

  // The player ped and the stick track ask:
  // The first-person camera runs.
  virtual bool FirstPersonActive() { return false; }
  // The follow camera's heading, and the one stored for a locked movement direction.
  virtual float FollowHeading() { return 0.0f; }
  virtual float StoredFollowHeading() { return 0.0f; }
  // The follow camera runs; without a camera, the stick reads as if it did.
  virtual bool FollowCameraActive() { return true; }

  // Area transitions ask:
  // Whether the screen has faded to black; false when nothing fades it, and each step keeps its
  // own reading then (a door is not black before its fade, and black enough after it).
  virtual bool ScreenBlack(bool& /*black*/) { return false; }
  // Starts a fade to or from black over the seconds.
  virtual void StartAreaFade(float /*seconds*/, bool /*toBlack*/) {}
  // The fade's level, 0-255, a running fade stepped once first.
  virtual float StepAreaFade() { return 0.0f; }
  // The screen effect raised once the screen is black.
  virtual void RaiseScreenEffect() {}
  // The active controller starts again behind the moved player.
  virtual void ResetActiveCamera() {}
  // Puts the camera at a point looking at another (a door's exit).
  virtual void LookFromTo(const CVector& /*from*/, const CVector& /*to*/) {}

  // The save manager asks, around its file work:
  // Ends the main camera's rendering when it renders; true when it did.
  virtual bool EndMainCameraRendering() { return false; }
  virtual void BeginMainCameraRendering() {}

  // The missions ask (FadeState, above, tells a running fade from a black screen):
  // The camera settings' fade time in milliseconds.
  virtual float FadeTimeMs() { return 0.0f; }
  virtual void SetFadeColour(uint8_t /*r*/, uint8_t /*g*/, uint8_t /*b*/, uint8_t /*a*/) {}
  // `toBlack` false fades back to clear.
  virtual void Fade(float /*seconds*/, bool /*toBlack*/) {}
  // The camera manager's desired controller back to the player camera.
  virtual void RestorePlayerCamera() {}
  // The camera is in its ordinary mode; unanswered, it is.
  virtual bool OrdinaryMode() { return true; }

  // The story's dialogue and camera tracks ask:
  // The active and the pending (0 none) controller.
  virtual int32_t ActiveCameraSlot() { return 1; }
  virtual int32_t PendingCameraSlot() { return 0; }
  // Makes a controller the desired one with a switch option byte.
  virtual void SwitchCamera(int32_t /*slot*/, uint8_t /*option*/) {}
  // The widescreen bars on or off, their timer restarted.
  virtual void SetWidescreenBars(bool /*on*/) {}
  // The allow-change word, its companion cleared (as the scripts set it).
  virtual void AllowCameraChange(bool /*allow*/) {}
  // The camera put where it stands now.
  virtual void PlaceCameraAtCurrent() {}
  // The conversation camera (controller 10): its settings record, a shot (false: a forced shot
  // refused), and its current shot record and subjects (false: no shot).
  virtual void SetConversationSettings(const void* /*settings*/) {}
  virtual bool GiveConversationShot(const ConvShot& /*shot*/, bool /*forced*/, bool /*flag*/) {
    return true;
  }
  virtual bool CurrentConversationShot(ConvShot& /*out*/) { return false; }
  // The script camera (controller 4): its field of view (0 the default), the system's current
  // one, tracking the player with an offset and a flag byte.
  virtual void SetScriptCameraFieldOfView(float /*fov*/) {}
  virtual float CurrentFieldOfView() { return 0.0f; }
  virtual void ScriptCameraTrackPlayer(float /*offset*/, uint8_t /*flag*/) {}
  // The entity the camera manager targets; null for none.
  virtual CEntity* CameraTargetEntity() { return nullptr; }
  // The cutscene camera (controller 3): a recorded path read from a file (false: not read),
  // whether its path is finished (true with none), the path dropped, the near clip distance.
  virtual bool LoadCutsceneCameraFile(const char* /*path*/) { return false; }
  virtual bool CutsceneCameraFinished() { return true; }
  virtual void ReleaseCutsceneCameraPath() {}
  virtual void SetNearClip(float /*distance*/) {}

  // The shake, limit, mirror and follow-camera tracks ask:
  // The shake record started from the camera's frame, or stopped; its translation and rotation
  // (degrees) offsets set, or added to.
  virtual void StartCameraShake(bool /*on*/) {}
  virtual void ShakeCamera(const CVector& /*translation*/, const CVector& /*rotation*/,
                           bool /*add*/) {}
  // The view limit round a direction (the camera's own when shorter than 0.001), ranges A and
  // B in radians; and the limit off.
  virtual void SetCameraViewLimit(const CVector& /*centre*/, float /*aMin*/, float /*aMax*/,
                                  float /*bMin*/, float /*bMax*/) {}
  virtual void ClearCameraViewLimit() {}
  // The offset camera's half turn, only while it is the active one; and whether it blends.
  virtual void MirrorOffsetCamera() {}
  virtual bool OffsetCameraMirroring() { return false; }
  // Values the follow camera keeps with the time: a safe zone (a direction in the player's
  // axes, two half-angles in radians) and a start-point pullback.
  virtual void SetFollowSafeZone(float /*first*/, float /*second*/, bool /*flag*/,
                                 const CVector& /*direction*/, float /*angle1*/, float /*angle2*/) {
  }
  virtual void SetFollowStartPointPullback(float /*first*/, float /*second*/, bool /*flag*/) {}
  // The photo camera's zoom tracks ask: a zoom (kind 0 none, 1 a field of view now, 2 back to
  // the default over the time, 3 to a field of view over the time) with its overlay speed and
  // flags; the zoom's kind now (2 and 3 running) and its target; the player's base field of view.
  virtual void SetCameraZoom(float /*fov*/, int32_t /*ms*/, int32_t /*kind*/, float /*speed*/,
                             int32_t /*flags*/) {}
  virtual int32_t CameraZoomState() { return 0; }
  virtual float CameraZoomTarget() { return 0.0f; }
  virtual float BaseFieldOfView() { return 0.0f; }
  // The freeze track asks: the view frozen where it is, the script camera holding it.
  virtual void FreezeCamera() {}
  // The shot track asks: the settings of that name key given to the active controller (and to
  // its side of a running blend).
  virtual void ApplyCameraShot(uint32_t /*shotKey*/) {}
  // The first-person tracks ask: the first-person camera's heading as a ped's heading
  // (radians); its look settings (scale, three look values, damping), and the two defaults
  // the settings' end puts back; its flags word.
  virtual float FirstPersonHeading() { return 0.0f; }
  virtual void SetFirstPersonLook(float /*scale*/, float /*value2*/, float /*value3*/,
                                  float /*value4*/, float /*damping*/) {}
  virtual void RestoreFirstPersonLook() {}
  virtual void SetFirstPersonFlags(int32_t /*flags*/) {}
  // The main camera's near and far clip and its third distance; false when there is no camera.
  virtual bool MainCameraClip(float* /*nearClip*/, float* /*farClip*/, float* /*third*/) {
    return false;
  }
  virtual void SetMainCameraClip(float /*nearClip*/, float /*farClip*/, float /*third*/) {}
};

namespace svc {
inline CameraService& Camera() { return ServiceSlot<CameraService>::Get(); }
}  // namespace svc
