/*
 * Shows the gallery's photos and lets the player page through them and delete them. Update only
 * reads input and records work in job; Render draws the waiting message, runs the job through
 * RunJob and clears it when done. While a job is pending Update ignores input, so the cursor and
 * window stay put until the job has used them. A save error state overrides all of this with a
 * retry question, and answering it closes and reopens the screen to start afresh.
 */
#include "frontend/screens/photo_album_screen.h"

#include <algorithm>

#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/front_end_textures.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "render/render_services.h"
#include "services/hud_service.h"
#include "story/save/save_game_mgr.h"

namespace {
constexpr int kButtonTriangle = 9;
constexpr int kFrameTexture = 2, kFilmTexture = 3;
constexpr int32_t kWindow = 5;
const CColourRGBA kLit{215, 215, 215, 255};
const CColourRGBA kDim{215, 215, 215, 96};

float ScaleX() { return CPreferences::s_scale2D[kScale2DX]; }
bool Accept() { return IsMenuAcceptPressed(0); }
bool Back() { return IsMenuBackPressed(0); }
bool Due(int direction) { return GetMenuPadInput(0).nav[direction] && IsMenuInputRepeatDue(0); }

void DrawTexture(const NiTexture* texture, float left, float top, float width, float height,
                 const CColourRGBA& colour) {
  if (!texture) return;
  DrawGlyphQuad(texture, left, top, left + width, top + height, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                0.0f, 0);
}

bool ErrorState(int32_t state) {
  return state == 0 || state == kSaveStateError || state == kSaveStateNothingToLoad;
}

int32_t Count() { return svc::Hud().AlbumPhotoCount(); }
}  // namespace

void FEPhotoAlbum::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  ReadLayoutRecord(archive, "PhotoGraphicInfo", &photoRect);
  ReadLayoutRecord(archive, "FilmGraphicInfo", &filmRect);
  ReadLayoutRecord(archive, "ThumbnailGraphicInfo", &thumbnailRect);
  ReadLayoutRecord(archive, "NumPhotosStyle", &numPhotosStyle);
  ReadLayoutRecord(archive, "ConfirmationStyleHighlighted", &highlighted);
  ReadLayoutRecord(archive, "ConfirmationStyleUnHighlighted", &unhighlighted);
  ReadLayoutRecord(archive, "WarningStyle", &warningStyle);
  // Set after the read, so it holds whatever the archive contained.
  warningStyle.flags[0] = 1;
  ReadLayoutRecord(archive, "NoPicturesStyle", &noPicturesStyle);
  ReadLayoutRecord(archive, "WarningPosInfo", &warningPos);
  ReadLayoutRecord(archive, "NoPicturesPosInfo", &noPicturesPos);
}

// Queues the first load, which the next Render without an error state picks up. The answer and
// lastState are left alone because Render calls this on every frame of an error, and resetting
// them would undo the player's move between yes and no.
void FEPhotoAlbum::ResetBrowsing() {
  svc::Hud().AlbumUnloadAll();
  cursor = 0;
  windowFirst = 0;
  shown = -1;
  mode = kAlbumBrowsing;
  job = kAlbumJobFirstLoad;
  skipFrame = 0;
}

void FEPhotoAlbum::Open() {
  svc::Hud().CreatePhotoTexture();
  ResetBrowsing();
  choice = kAnswerNo;
  // No state has been seen yet; -1 makes the first Render treat the current one as new.
  lastState = -1;
}

void FEPhotoAlbum::Close() {
  svc::Hud().AlbumUnloadAll();
  svc::Hud().ReleasePhotoTexture();
  CSaveGameMgr::SetState(kSaveStateIdle);
}

bool FEPhotoAlbum::RunJob() {
  HudService& album = svc::Hud();
  switch (job) {
    case kAlbumJobFirstLoad:
      // Retried each frame until the gallery answers.
      if (!album.AlbumRefreshCount(true)) return false;
      if (Count() > 0) {
        album.AlbumScrollTo(0);
        album.AlbumSelectPhoto(0);
        shown = 0;
      }
      return true;
    case kAlbumJobPage: {
      // The first call only clears the flag, so a frame with the waiting message is finished
      // before the slow work starts.
      if (skipFrame) {
        skipFrame = 0;
        return false;
      }
      const int32_t count = Count();
      // Last index inside the window. Update has already moved the cursor one step past an edge;
      // the branches below take that step back and move the window by four, so neighbouring pages
      // share the photo at the cursor.
      const int32_t end = count < kWindow ? count - 1 : windowFirst + kWindow - 1;
      if (cursor > end) {
        --cursor;
        // With 12 photos and the window at 0, stepping right from photo 4 makes the cursor 5. It
        // goes back to 4 and the window starts at min(4, 7) = 4. The count - 5 limit keeps the
        // last page full, and the max covers albums with fewer than five photos.
        windowFirst = std::max(0, std::min(windowFirst + kWindow - 1, count - kWindow));
      } else if (cursor < windowFirst) {
        ++cursor;
        // The same in reverse: from window 4, stepping left to photo 3 returns the cursor to 4 and
        // the window to 0, where photo 4 is the last thumbnail.
        windowFirst = std::max(windowFirst - (kWindow - 1), 0);
      }
      album.AlbumScrollTo(windowFirst);
      album.AlbumSelectPhoto(cursor);
      shown = cursor;
      return true;
    }
    case kAlbumJobDelete: {
      if (skipFrame) {
        skipFrame = 0;
        return false;
      }
      if (!album.AlbumDeletePhoto(cursor)) {
        Close();
        Open();
        // Open has queued a new first load. Returning true would make Render overwrite it with
        // kAlbumJobNone.
        return false;
      }
      ++deletions;
      const int32_t count = Count();
      // Deleting the last photo in the list moves the cursor to the new last one, or to 0 when the
      // album is empty.
      if (cursor >= count) cursor = std::max(count - 1, 0);
      shown = album.AlbumSelected();
      album.AlbumUnloadThumbnails();
      // Pulls the window back when it would reach past the end: with the window at 3 and 7 photos
      // left, 3 + 5 = 8 is more than 7, so it moves to 2.
      if (windowFirst > 0 && windowFirst + kWindow > count) --windowFirst;
      if (count > 0) {
        album.AlbumScrollTo(windowFirst);
        album.AlbumSelectPhoto(shown);
      }
      mode = kAlbumDeleted;
      return true;
    }
    default:
      return true;
  }
}

bool FEPhotoAlbum::Update() {
  FrontEndState& fe = CurrentFrontEnd();
  const int32_t state = CSaveGameMgr::GetState();
  if (ErrorState(state)) {
    if (StepRetryQuestion()) {
      Close();
      Open();
    }
    return false;
  }
  if (job != kAlbumJobNone) return false;
  if (mode == kAlbumDeleted) {
    if (Accept()) {
      RequestNavSound();
      mode = kAlbumBrowsing;
    }
    return false;
  }
  if (mode == kAlbumConfirmDelete) {
    // Back and accepting no both cancel, and the answer goes back to no for the next question.
    if (Back() || (Accept() && choice == kAnswerNo)) {
      RequestNavSound();
      mode = kAlbumBrowsing;
      choice = kAnswerNo;
    } else if (Accept()) {
      RequestNavSound();
      // The mode stays on the question until RunJob has deleted the photo and switches it to
      // kAlbumDeleted.
      job = kAlbumJobDelete;
      skipFrame = 1;
    } else {
      MoveAnswer();
    }
    return false;
  }
  if (Back()) {
    RequestNavSound();
    fe.screenOpen = 0;
    return false;
  }
  const int32_t count = Count();
  // An empty album responds only to back, handled above.
  if (count == 0) return false;
  if (IsPadButtonBeingPressed(kButtonTriangle, 0)) {
    RequestNavSound();
    mode = kAlbumConfirmDelete;
    choice = kAnswerNo;
  } else if (Accept()) {
    // Accepting loads the photo under the cursor, unless it is already the large one. The cursor
    // is inside the window here, so the page job leaves the window where it is.
    if (shown != cursor) {
      RequestNavSound();
      job = kAlbumJobPage;
      skipFrame = 1;
    }
  } else if (Due(kMenuLeft) || Due(kMenuRight)) {
    const int32_t before = cursor;
    if (Due(kMenuLeft) && cursor > 0) --cursor;
    if (Due(kMenuRight) && cursor + 1 < count) ++cursor;
    if (cursor != before) {
      StartMenuInputRepeat(0);
      // Moving within the window only shifts the highlight. Leaving it queues a page turn, which
      // also loads the large photo.
      if (cursor < windowFirst || cursor >= windowFirst + kWindow) {
        job = kAlbumJobPage;
        skipFrame = 1;
      }
    }
  }
  return false;
}

void FEPhotoAlbum::DrawFilmAndFrame(uint8_t alpha) {
  float left, top, width, height;
  filmRect.Resolve(&left, &top, &width, &height);
  DrawTexture(GetFrontEndTexture(kFilmTexture), left, top, width, height,
              CColourRGBA{255, 255, 255, alpha});
  photoRect.Resolve(&left, &top, &width, &height);
  DrawTexture(GetFrontEndTexture(kFrameTexture), left, top, width, height,
              CColourRGBA{255, 255, 255, alpha});
}

void FEPhotoAlbum::Render() {
  const int32_t state = CSaveGameMgr::GetState();
  // A new state may bring a new question, so the answer starts at no. While the state lasts, the
  // player's choice is kept.
  if (state != lastState) choice = kAnswerNo;
  lastState = state;
  if (ErrorState(state)) {
    if (state == kSaveStateError && CSaveGameMgr::RecreateDamagedFile(true)) {
      Close();
      Open();
      return;
    }
    ResetBrowsing();
    DrawFilmAndFrame(32);
    const char* key = nullptr;
    // Starting point for the question below if there is no status text to measure.
    float bottom = warningPos.ResolvedY();
    if (CSaveGameMgr::GetStatusText(&key) && key) {
      PrintWrappedKeyAtPos(warningPos, key, warningStyle);
      bottom = GetLastFrontEndTextBox().bottom;
    }
    FEPosInfo retry = warningPos;
    retry.anchor = 1;
    retry.x = 0.0f;
    // Placed under the message's measured bottom, so the question clears it however many lines it
    // wrapped to.
    retry.y = bottom + 30.0f;
    FETextStyle question = unhighlighted;
    question.justification = 2;
    PrintWrappedKeyAtPos(retry, "RETRY_Q", question);
    DrawAnswers(GetLastFrontEndTextBox().bottom);
    DrawHelpLine("MC_YESNO");
    return;
  }
  if (job != kAlbumJobNone) {
    DrawFilmAndFrame(32);
    PrintWrappedKeyAtPos(warningPos, job == kAlbumJobDelete ? "FEDL_WR" : "FELD_WR", warningStyle);
    // Runs after the message has been drawn. A job that returns false stays pending and is tried
    // again next frame.
    if (RunJob()) job = kAlbumJobNone;
    return;
  }
  const int32_t count = Count();
  // After the last photo is deleted the count is 0, but the success message still has to appear
  // before the empty album text.
  if (count == 0 && mode != kAlbumDeleted) {
    DrawFilmAndFrame(32);
    PrintWrappedKeyAtPos(noPicturesPos, "FEPA_NOPICS", noPicturesStyle);
    DrawHelpLine("FEPA_CONTROLS_N");
    return;
  }
  const bool dimmed = mode == kAlbumConfirmDelete || mode == kAlbumDeleted;
  float filmLeft, filmTop, filmWidth, filmHeight;
  filmRect.Resolve(&filmLeft, &filmTop, &filmWidth, &filmHeight);
  DrawTexture(GetFrontEndTexture(kFilmTexture), filmLeft, filmTop, filmWidth, filmHeight,
              CColourRGBA{255, 255, 255, uint8_t(dimmed ? 32 : 255)});
  if (!dimmed) {
    float left, top, width, height;
    photoRect.Resolve(&left, &top, &width, &height);
    // The photo is drawn at 96 percent and before the frame, which then covers its edges. For a
    // width of 100 the photo is 96 wide, inset by 2 and then moved 5 to the right.
    const float w = width * 0.96f, h = height * 0.96f;
    DrawTexture(svc::Hud().AlbumLargePicture(), left + 5.0f + (width - w) / 2.0f,
                top - 4.0f + (height - h) / 2.0f, w, h, kLit);
    DrawTexture(GetFrontEndTexture(kFrameTexture), left, top, width, height,
                CColourRGBA{255, 255, 255, 255});
  }
  // The numbers are pushed before the text that uses them, position first and then total. The
  // position counts from 1, and is 0 for an empty album.
  CTextFont::PushNumberParam(float(count > 0 ? cursor + 1 : 0));
  CTextFont::PushNumberParam(float(count));
  PrintFrontEndKey(320.0f, 304.0f, "FEPA_NPHOTO", kFeWhite, numPhotosStyle.justification,
                   numPhotosStyle.size, numPhotosStyle.Shadow());
  float tLeft, tTop, tWidth, tHeight;
  thumbnailRect.Resolve(&tLeft, &tTop, &tWidth, &tHeight);
  const int32_t first = svc::Hud().AlbumWindowStart();
  for (int32_t i = 0; i < kWindow; ++i) {
    const NiTexture* thumbnail = svc::Hud().AlbumThumbnail(i);
    if (!thumbnail) continue;
    // Each slot takes a fifth of the film's width: on a film 500 wide, thumbnail 2 starts 200 in,
    // plus the scaled margin.
    const float x = filmLeft + 8.0f * ScaleX() + filmWidth * float(i) / float(kWindow);
    // Thumbnails are numbered within the window, so the window's start is added before comparing
    // with the album-wide cursor.
    const bool atCursor = first + i == cursor;
    DrawTexture(thumbnail, x, tTop, tWidth, tHeight, atCursor ? kLit : kDim);
    if (atCursor)
      DrawBorderedBox(x, tTop, x + tWidth, tTop + tHeight, 2.0f, CColourRGBA{0, 0, 0, 0},
                      CColourRGBA{255, 255, 255, 128});
  }
  if (mode == kAlbumConfirmDelete) {
    FETextStyle question = unhighlighted;
    question.justification = 2;
    PrintWrappedKeyAtPos(warningPos, "CNFRM_DEL", question);
    DrawAnswers(GetLastFrontEndTextBox().bottom);
    DrawHelpLine("MC_YESNO");
  } else if (mode == kAlbumDeleted) {
    PrintWrappedKeyAtPos(warningPos, "SUCCES_DELETE", warningStyle);
    DrawHelpLine("FE_CONTINUE");
  } else {
    DrawHelpLine("FEPA_CONTROLS_D");
  }
}
