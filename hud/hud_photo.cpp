/*
 * Runs the camera's photo mode: the viewfinder, the shot, its review and saving it to the album.
 * While the camera is raised, HUDWeapons::DrawScopeOverlay calls DrawViewfinder, which draws the
 * view and then steps the state machine with the pad's input. The shot and the album write happen
 * in HUDPhotoAfterWorld instead, and they hand over to the drawing side through the state field. A
 * photo goes from idle to review, save prompt, write start, write, wait and saved, and
 * LeavePhotoMode returns it to idle. Exit clears up when the view is left.
 */
#include "hud/hud_photo.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "camera/camera_manager.h"
#include "frontend/font.h"
#include "frontend/front_end.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_dodgeball.h"
#include "platform/call_record.h"
#include "hud/hud_weapons.h"
#include "hud/hud_state.h"
#include "hud/photo_album.h"
#include "render/draw_2d.h"
#include "render/screen_device.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/call_record.h"
#include "render/world_render_lists.h"
#include "weapons/targeting_system.h"
#include "world/entities/world.h"
#include "story/save/save_game_mgr.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr int32_t kPhotosTakenStat = 183;
// The entity lists a photo's line of sight is tested against.
constexpr uint32_t kPhotoSightLists = 75;
const CColourRGBA kDarkGrey{32, 32, 32, 255};
const CColourRGBA kGreen{34, 93, 66, 255};
const CColourRGBA kRed{115, 32, 32, 255};
const CColourRGBA kLightGrey{215, 215, 215, 255};
const CColourRGBA kWhite{255, 255, 255, 255};
const CColourRGBA kBracket{16, 16, 16, 255};
// Shared through ThePhotoSettings, and set back to defaults by ResetHudState.
PhotoSettings g_settings;

uint32_t GameMs() { return CFrameTimer::m_gameTimeMs; }
// The review and write deadlines use this clock, because the game is paused from the shot onwards.
// The ages of the verdict and the prompt use game time.
uint32_t RealMs() { return CFrameTimer::GetRealTimeMs(); }
float Sx() { return CPreferences::s_scale2D[kScale2DX]; }
float Sy() { return CPreferences::s_scale2D[kScale2DY]; }

void Fill(float l, float t, float r, float b, const CColourRGBA& c) {
  // An empty or inverted area is skipped, so a view as wide or as high as the screen simply gets
  // no bars on those sides.
  if (r <= l || b <= t) return;
  const float rect[4] = {l, b, r, t};
  DrawColouredRect(rect, c);
}

void Outline(const float* R, const CColourRGBA& c) {
  const float w = 1.0f;
  DrawThickLine(R[0], R[1], R[2], R[1], w, c);
  DrawThickLine(R[2], R[1], R[2], R[3], w, c);
  DrawThickLine(R[2], R[3], R[0], R[3], w, c);
  DrawThickLine(R[0], R[3], R[0], R[1], w, c);
}

NiTexture* Icon(const char* name) {
  const int32_t slot = CurrentHudState().dictionarySlot;
  // Null without a loaded dictionary; Box then draws nothing.
  return slot >= 0 ? svc::Render().FindDictionaryTexture(slot, name) : nullptr;
}

void Box(float x, float y, float w, float h, NiTexture* texture) {
  if (texture)
    DrawTexturedBox(x, y, x + w, y + h, texture, kWhite, CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
}

// The 3D view on the virtual screen: left, top, right, bottom.
void ViewRect(float* R) { AnchoredScreenRect(R, 0.0f, 0.0f, 640.0f, 480.0f, 1, 1); }

void ShowCentred(const char* key, float y) {
  CTextFont::SetJustify(2);
  if (const char16_t* t = CTextDatabase::Lookup(key)) CTextFont::PrintString(320.0f, y, t, true);
}
}  // namespace

PhotoSettings& ThePhotoSettings() { return g_settings; }

int32_t HUDPhoto::ZoomBoxFor(float z) {
  // Zoom 0 gives 11 - 1 = 10, the lowest box; 0.5 gives 5 - 1 = 4; 1 gives -1, which the clamp
  // lifts to 0, the box next to the zoom-in icon.
  const int32_t k = static_cast<int32_t>(std::trunc(11.0f * (1.0f - z))) - 1;
  return std::clamp(k, 0, 11);
}

void HUDPhoto::SetValid(bool valid, HashID key, HashID paramKey) {
  scriptValid = valid;
  messageKey = key;
  messageParamKey = paramKey;
  validTime = GameMs();
}

// A script's verdict holds for kVerdictMs after SetValid and then counts as not valid. The
// unsigned subtraction keeps the age right across a clock wrap.
bool HUDPhoto::GetValid() const { return GameMs() - validTime < kVerdictMs ? scriptValid : false; }

void HUDPhoto::DrawViewfinder(float iris) {
  // Accepting a shot for saving stamps promptTime, so the flag is false for the following second.
  svc::Peds().SetPlayerPhotoFlag(GameMs() - promptTime > 1000);
  viewfinderActive = true;
  if (state == kPhotoIdle && !g_settings.colourUpgrade) g_settings.colourFilterApplied = true;
  float R[4];
  ViewRect(R);
  Fill(0.0f, 0.0f, R[0], 480.0f, kDarkGrey);
  Fill(R[2], 0.0f, 640.0f, 480.0f, kDarkGrey);
  Fill(R[0], 0.0f, R[2], R[1], kDarkGrey);
  Fill(R[0], R[3], R[2], 480.0f, kDarkGrey);
  const bool recent = GameMs() - validTime < kVerdictMs;
  Outline(R, recent ? (scriptValid ? kGreen : kRed) : kLightGrey);
  if (state != kPhotoIdle) {
    lastViewTime = GameMs();
  } else {
    const float sx = Sx(), sy = Sy();
    Box(R[0] + 4.0f * sx, R[1] + 4.0f * sy, 32.0f * sx, 32.0f * sy, Icon("CAM_zoom_in"));
    const float bottomIcon = R[3] - 32.0f * sy - 2.0f * sy;
    Box(R[0] + 4.0f * sx, bottomIcon, 32.0f * sx, 32.0f * sy, Icon("CAM_zoom_out"));
    const int32_t lit = ZoomBoxFor(zoom);
    // The span leaves out one box height so that the last box ends at the zoom-out icon. With a
    // scale of 1 and a view 480 high, the icon is at 446, the first box at 36 and the last at 430.
    const float top = R[1] + 36.0f * sy, span = bottomIcon - top - 16.0f * sy;
    for (int k = 0; k < 11; ++k)
      Box(R[0] + 16.0f * sx, top + span * float(k) / 10.0f, 32.0f * sx, 16.0f * sy,
          Icon(k == lit ? "CAM_zoom_box_on" : "CAM_zoom_box"));
    // The same three lines are drawn for the right and, mirrored, for the left bracket.
    for (float side : {1.0f, -1.0f}) {
      const float outer = 320.0f + side * 130.0f * sx, inner = 320.0f + side * 115.0f * sx;
      const float t = 240.0f - 65.0f * sy, b = 240.0f + 65.0f * sy;
      DrawThickLine(inner, t, outer, t, 2.0f, kBracket);
      DrawThickLine(outer, t, outer, b, 2.0f, kBracket);
      DrawThickLine(outer, b, inner, b, 2.0f, kBracket);
    }
    Box(320.0f - 32.0f * sx, 240.0f - 32.0f * sy, 64.0f * sx, 64.0f * sy, Icon("CAM_center"));
  }
  if (showingStill) {
    // TakePhoto can fall back to idle without dropping an earlier still, so it is dropped here.
    if (state == kPhotoIdle) {
      showingStill = false;
      stillTexture = nullptr;
      lastViewTime = 0;
    } else {
      const CColourRGBA frame = verdictKnown ? (photoValid ? kGreen : kRed) : kLightGrey;
      // Filled 5 units beyond the view on each side; the still drawn over it leaves only a
      // coloured border.
      Fill(R[0] - 5.0f * Sx(), R[1] - 5.0f * Sy(), R[2] + 5.0f * Sx(), R[3] + 5.0f * Sy(), frame);
      // The shot itself over the view, whole.
      if (stillTexture)
        DrawTexturedBox(R[0], R[1], R[2], R[3], stillTexture, kWhite, CUVPair{0.0f, 0.0f},
                        CUVPair{1.0f, 1.0f});
    }
  }
  if (iris < 1.0f) {
    // The closing iris is six black quads around a hexagonal hole, whose radius is 280 at an iris
    // of 0.5. The outer radius of 560 gives a hexagon whose sides are about 485 from the centre,
    // beyond the screen's corners at 400, so no gap shows at the edges.
    const float inner = 560.0f * std::max(iris, 0.0f);
    for (int i = 0; i < 6; ++i) {
      const float a0 = float(23 + 360 * i / 6) * kPi / 180.0f;
      const float a1 = float(23 + 360 * (i + 1) / 6) * kPi / 180.0f;
      const auto at = [](float r, float a, float* x, float* y) {
        *x = 320.0f + r * std::sin(a);
        *y = 240.0f - r * std::cos(a);
      };
      float x0, y0, x1, y1, x2, y2, x3, y3;
      at(inner, a0, &x0, &y0);
      at(inner, a1, &x1, &y1);
      at(560.0f, a0, &x2, &y2);
      at(560.0f, a1, &x3, &y3);
      DrawColouredQuad(x0, y0, x1, y1, x2, y2, x3, y3, CColourRGBA{0, 0, 0, 255});
    }
  }
  // Last, so that its dimming and messages lie over the view and the still.
  UpdateState();
}

void HUDPhoto::UpdateState() {
  PhotoInput in;
  in.back = IsPadButtonBeingReleased(8, 0);
  in.accept = IsMenuAcceptPressed(0);
  in.up = GetMenuPadInput(0).nav[kMenuUp] && IsMenuInputRepeatDue(0);
  in.down = GetMenuPadInput(0).nav[kMenuDown] && IsMenuInputRepeatDue(0);
  UpdateState(in);
}

// Undoes what the photo states set up: the pause, the save manager's state, the still and the
// armed timeout. Clearing the input repeat starts menu input afresh.
void HUDPhoto::LeavePhotoMode() {
  reviewTimeoutArmed = false;
  state = kPhotoIdle;
  CFrameTimer::m_userPause = 0;
  CSaveGameMgr::SetState(kSaveStateIdle);
  showingStill = false;
  stillTexture = nullptr;
  lastViewTime = 0;
  ClearMenuInputRepeat();
}

void HUDPhoto::UpdateState(const PhotoInput& in) {
  // An open menu holds the photo state where it is, though the real-time deadlines keep running.
  if (IsAnyFrontEndMenuShowing() || CurrentFrontEnd().pauseMenuShowing) return;
  const bool timeout = reviewTimeoutArmed && int32_t(RealMs() - reviewDeadline) >= 0;
  saveAllowed = g_settings.saveLevel1;
  const int32_t capacity = g_settings.AlbumCapacity();
  TheAlbum().capacity = capacity;
  shownKey = nullptr;
  if (state != kPhotoIdle) {
    CFrameTimer::m_userPause = 1;
    HUDManager::SetPromptKey("");
    // Compares by the order of the states, so those after review have to keep the higher values.
    // The view is darkened behind their messages.
    if (state > kPhotoReview) {
      float R[4];
      ViewRect(R);
      Fill(R[0], R[1], R[2], R[3], CColourRGBA{0, 0, 0, 128});
    }
  }
  CTextFont::SetDefaultStyle();
  SetTextColour(kLightGrey);
  // Shared by the check before the save question and by the state SaveStep sets when the album
  // itself is full.
  const auto albumFull = [&] {
    shownKey = "ALBUM_FULL";
    ShowCentred("ALBUM_FULL", 110.0f);
    if (in.accept) LeavePhotoMode();
  };
  switch (state) {
    case kPhotoIdle:
      // Sent again on each idle update with a tiny duration, so the prompt lapses soon after the
      // updates stop.
      HUDManager::SetPromptKeyTimed("PHO_PICT", 0.001f);
      if (showExitPrompt) HUDManager::SetPromptSecondKey("PHO_EXIT", 0.001f);
      shownKey = "PHO_PICT";
      break;
    case kPhotoReview:
      shownKey = verdictKnown ? (photoValid ? "PHO_GOOD" : "PHO_BAD") : "PHO_BACK";
      // With a message key from the script, this text is left out.
      if (verdictKnown && messageKey == 0) ShowCentred(shownKey, 400.0f);
      // Leaving is tested before accepting, so a timeout wins over an accept in the same update.
      if (in.back || timeout) {
        LeavePhotoMode();
      } else if (in.accept && saveAllowed) {
        // The flag keeps the table from being loaded again for a second save, and tells Exit
        // whether to unload it.
        if (!frontEndTextLoaded)
          frontEndTextLoaded = CTextDatabase::LoadFrontEndTableByName("Frontend");
        // The player may take any time over the save question.
        reviewTimeoutArmed = false;
        promptTime = GameMs();
        // 0 is yes and 1 is no, so pressing accept again without moving declines.
        choice = 1;
        lastManagerState = -1;
        state = kPhotoSavePrompt;
        ClearMenuInputRepeat();
      }
      break;
    case kPhotoSavePrompt: {
      const int32_t managerState = CSaveGameMgr::GetState();
      // A change in the save manager's state can mean a different question, so the choice goes
      // back to no instead of carrying over.
      if (managerState != lastManagerState) choice = 1;
      lastManagerState = managerState;
      if (managerState == kSaveStateReadTable || managerState == kSaveStateIdle) {
        if (TheAlbum().storedCount >= capacity) {
          albumFull();
          break;
        }
        shownKey = "PHOTO_SAV";
        ShowCentred("PHOTO_SAV", 50.0f);
        if (in.accept && choice == 0) {
          state = kPhotoWriteStart;
        } else if (in.back || (in.accept && choice == 1)) {
          state = kPhotoReview;
          // Back in review without a timeout: the photo now stays until the player leaves or
          // accepts again.
          reviewTimeoutArmed = false;
        }
      } else if (managerState == kSaveStateError) {
        shownKey = "RETRY_Q";
        ShowCentred("RETRY_Q", 190.0f);
        if (CSaveGameMgr::RecreateDamagedFile(true)) {
          CSaveGameMgr::SetState(kSaveStateIdle);
          break;
        }
        if (in.back || (in.accept && choice == 1)) {
          state = kPhotoReview;
          reviewTimeoutArmed = false;
          CSaveGameMgr::SetState(kSaveStateIdle);
        } else if (in.accept) {
          // Accepting the retry only sets the manager idle; the next update then asks the save
          // question again.
          CSaveGameMgr::SetState(kSaveStateIdle);
        }
      }
      // Moved after accept was tested, so an accept in the same update uses the choice as it stood
      // before.
      if (in.up) choice = 0;
      if (in.down) choice = 1;
      break;
    }
    case kPhotoWriteStart:
      // Set before the write, so the time the write takes counts towards the message's minimum
      // display.
      writeDeadline = RealMs() + kWriteMs;
      shownKey = "FESZ_WR";
      state = kPhotoWrite;
      break;
    case kPhotoWrite:
      shownKey = "FESZ_WR";
      // Only makes sure the slot table exists. SaveStep does the writing and moves the state on.
      if (!SaveFileExists(kSlotTableFileName)) CSaveGameMgr::CreateSlotTable();
      break;
    case kPhotoWriteWait:
      shownKey = "FESZ_WR";
      if (int32_t(RealMs() - writeDeadline) > 0) state = kPhotoSaved;
      break;
    case kPhotoSaved:
      shownKey = "SUCCES_SAVE";
      ShowCentred("SUCCES_SAVE", 110.0f);
      if (in.accept) LeavePhotoMode();
      break;
    case kPhotoAlbumFull:
      albumFull();
      break;
    default:
      break;
  }
  // Tests the state after the switch, so the update that accepts the save already shows the
  // writing message, and the one that ends the wait no longer does.
  if (shownKey && state >= kPhotoWriteStart && state <= kPhotoWriteWait)
    ShowCentred("FESZ_WR", 110.0f);
}

void HUDPhoto::TakePhoto() {
  if (!shutterRequested) return;
  // The shot is dropped if the first-person camera is no longer active. The request is cleared
  // here too, or it would fire when that camera returned.
  if (TheCamera.GetActiveSlot() != kCameraSlotFirstPerson) {
    state = kPhotoIdle;
    photoValid = false;
    choice = 1;
    shutterRequested = false;
    return;
  }
  // Frozen at the moment of the shot, so a verdict that arrives or expires during the review does
  // not change the result.
  verdictKnown = GameMs() - validTime < kVerdictMs;
  photoValid = verdictKnown ? scriptValid : false;
  lastViewTime = GameMs();
  CFrameTimer::m_userPause = 1;
  CountPhotoSubjects();
  if (!g_settings.colourUpgrade) g_settings.colourFilterApplied = true;
  showingStill = false;
  still = plat::gpu::Image{};
  stillTexture = nullptr;
  // The 3D view's part of the scene, as fractions of the screen, into the
  // photo's own target; without the post-process passes, the screen as is.
  float R[4];
  ViewRect(R);
  const float uv[4] = {R[0] / 640.0f, R[1] / 480.0f, R[2] / 640.0f, R[3] / 480.0f};
  if (NiTexture* photo = svc::Effects().RenderSceneToPhoto(uv, &still)) {
    stillTexture = photo;
  } else {
    if (plat::gpu::Device* device = ScreenDevice())
      if (device->ReadBack(device->BackBuffer(), &still) != plat::gpu::Result::kOk)
        still = plat::gpu::Image{};
    stillTexture = MakePictureTexture(still);
  }
  showingStill = true;
  choice = 1;
  state = kPhotoReview;
  reviewTimeoutArmed = true;
  photoTaken = true;
  reviewDeadline = RealMs() + kReviewMs;
  shutterRequested = false;
}

void HUDPhoto::SaveStep() {
  if (state != kPhotoWrite) return;
  AlbumInfo& album = TheAlbum();
  // A failed count returns to the save prompt, which shows the retry question if the save manager
  // is in its error state.
  if (!album.RefreshCount(true)) {
    state = kPhotoSavePrompt;
    return;
  }
  if (album.photoCount >= kAlbumMaxPhotos) {
    state = kPhotoAlbumFull;
    return;
  }
  CreatePhotoTexture();
  const bool stored = album.SavePhoto(still);
  ReleasePhotoTexture();
  state = stored ? kPhotoWriteWait : kPhotoSavePrompt;
}

int32_t PhotoFactionStat(int32_t pedType) {
  // By ped type: prefect, nerd, jock, dropout, greaser, preppy, student,
  // cop, teacher, townperson, shopkeeper, Zelko.
  static const int32_t kStats[] = {191, 185, 188, 189, 187, 186, -1, -1, 190, 192, -1, 193};
  // -1 means that no statistic is kept for the type: 0 gives 191, while 6 and numbers outside the
  // table give -1.
  return pedType >= 0 && pedType < int32_t(sizeof kStats / sizeof kStats[0]) ? kStats[pedType] : -1;
}

bool HUDPhoto::IsEntityInPhoto(CEntity* entity) {
  CPlayerPed* player = FindPlayerPed();
  TargetingSystem* targeting = player ? TargetingSystemOf(player) : nullptr;
  if (!entity || !targeting) return false;
  // The tests run in turn: a usable targeting score, visibility to the targeting system, then a
  // clear line from the camera to a point half the entity's height above its position, such as 0.9
  // up for a height of 1.8.
  const float score = targeting->ScoreEntity(targeting->ClassifyTarget(entity), entity, false);
  if (score == 0.0f || score == kNoTargetScore) return false;
  if (!targeting->IsTargetVisible(entity, true)) return false;
  CVector middle = entity->GetPosition();
  middle.z += 0.5f * entity->GetHeight();
  return CWorld::IsLineOfSightClear(TheCamera.GetCameraTransform().position, middle,
                                    kPhotoSightLists);
}

void HUDPhoto::CountPhotoSubjects() {
  // Each shot counts once, with or without anyone in it. Every ped in it other than the player
  // then adds one to its faction's statistic.
  svc::Gameplay().IncrementStat(kPhotosTakenStat, 1.0f);
  for (int32_t i = 0; i < CWorldRenderLists::GetVisibleCount(); ++i) {
    CEntity* entity = CWorldRenderLists::GetVisible(i);
    if (!entity || !entity->IsPed() || entity == FindPlayerPed()) continue;
    const int32_t stat = PhotoFactionStat(static_cast<CPed*>(entity)->facts.Faction);
    if (stat >= 0 && IsEntityInPhoto(entity)) svc::Gameplay().IncrementStat(stat, 1.0f);
  }
}

void HUDWeapons::DrawScopeOverlay() {
  plat::RecordCall("HUDWeapons::DrawScopeOverlay");
  if (scopeMode == 1) {
    DrawScope();
    return;
  }
  if (!cameraRaised) return;
  if (HUDPhoto* photo = HUDManager::Get<HUDPhoto>(kHudPhotography)) photo->DrawViewfinder(iris);
}

void HUDPhotoAfterWorld() {
  HUDPhoto* photo = HUDManager::Get<HUDPhoto>(kHudPhotography);
  if (!photo) return;
  // A new shot leaves the state in review, so SaveStep does nothing in that same call.
  photo->TakePhoto();
  photo->SaveStep();
}

void HUDPhoto::Exit() {
  // These belong to a view that was actually drawn. The still and the colour filter are cleared
  // below in either case.
  if (viewfinderActive) {
    if (frontEndTextLoaded) CTextDatabase::UnloadFrontEndTable();
    frontEndTextLoaded = false;
    HUDManager::SetPromptKey("");
    state = kPhotoIdle;
    viewfinderActive = false;
  }
  // The shot may be the effects' photo target: nothing keeps it past the view.
  showingStill = false;
  stillTexture = nullptr;
  lastViewTime = 0;
  g_settings.colourFilterApplied = false;
}
