#include "app/demo_photo.h"

#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include <cmath>

#include "camera/camera_manager.h"
#include "camera/first_person_camera.h"
#include "frontend/front_end.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_weapons.h"
#include "hud/hud_photo.h"
#include "hud/photo_album.h"

namespace {
// Frames of the photo row: the camera up, the shutter, and the camera down
// again after the row (the viewfinder is the row's last picture).
constexpr uint32_t kRaiseFrame = 0;
constexpr uint32_t kShutterFrame = 8;

struct PhotoDemo {
  bool hasCamera = false;
  DemoPhotoFigures figures;
};
PhotoDemo g_photo;

// The photo's subject: the open yard left of where the player faces, a
// little below the eyes.
constexpr float kSubjectTurnDegrees = 60.0f;
constexpr float kSubjectDistance = 12.0f;
constexpr float kSubjectDrop = 2.0f;

void SetCameraRaised(bool on) {
  if (HUDWeapons* weapons = HUDManager::Get<HUDWeapons>(kHudWeapons)) weapons->cameraRaised = on;
  CameraRequest request;
  request.controller = on ? kCameraSlotFirstPerson : kCameraSlotFollow;
  request.startFresh = 1;
  TheCamera.ActivateController(request);
  auto* eyes =
      dynamic_cast<FirstPersonCameraController*>(TheCamera.GetController(kCameraSlotFirstPerson));
  if (!on || !eyes) return;
  const float h = (eyes->wantedHeading + kSubjectTurnDegrees) * 3.14159265f / 180.0f;
  const CVector eye = eyes->GetEyePosition();
  eyes->LookAtPoint(CVector(eye.x - kSubjectDistance * std::sin(h),
                            eye.y + kSubjectDistance * std::cos(h), eye.z - kSubjectDrop));
}
}  // namespace

void StepDemoPhoto() {
  ReleaseDemoWalkStick();
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoPhoto);
  if (!row) return;
  const uint32_t f = HeadlessFramesRun() - row->firstFrame;
  HUDPhoto* photo = HUDManager::Get<HUDPhoto>(kHudPhotography);
  if (f == kRaiseFrame) {
    // The photography class's reward: photos may be kept.
    ThePhotoSettings().saveLevel1 = true;
    g_photo.hasCamera = true;
    SetCameraRaised(true);
  }
  // The iris track's part: the shot is asked for.
  if (f == kShutterFrame && photo) {
    photo->shutterRequested = true;
    photo->freeze = true;
  }
  if (photo && f > kShutterFrame) photo->freeze = false;
  if (photo) {
    g_photo.figures.viewfinderUp = photo->viewfinderActive;
    g_photo.figures.photoTaken |= photo->photoTaken;
    g_photo.figures.stillShown |= photo->showingStill && photo->stillTexture;
    g_photo.figures.photos = TheAlbum().photoCount;
  }
}

void StepDemoAlbum() {
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoAlbum);
  if (!row) return;
  const FrontEndState& fe = CurrentFrontEnd();
  if (fe.screenOpen && fe.currentScreen == kPauseMenuPhotoAlbum && TheAlbum().large.loaded)
    g_photo.figures.albumShown = TheAlbum().selected;
  if (HeadlessFramesRun() != row->firstFrame) return;
  // The camera goes down: the zoom track's end leaves photo mode.
  if (HUDPhoto* photo = HUDManager::Get<HUDPhoto>(kHudPhotography)) photo->Exit();
  SetCameraRaised(false);
}

DemoPhotoFigures GetDemoPhotoFigures() { return g_photo.figures; }
bool DemoPlayerHasCamera() { return g_photo.hasCamera; }
void ResetDemoPhotoState() { g_photo = PhotoDemo{}; }
