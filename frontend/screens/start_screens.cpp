/*
 * Runs the attract movie and takes the player from the title into play. The starting screens share
 * LeaveTitle, which changes flags in FrontEndState and the streaming code, and differ in what they
 * add: story mode prepares a new game or carries on a loaded one, while another screen starts a
 * single mission. They keep no state of their own and pass everything on through the front end
 * state, the mission manager and the services.
 */
#include "frontend/screens/start_screens.h"

#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/widescreen.h"
#include "camera/camera_manager.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/front_end_layout.h"
#include "frontend/menu_state.h"
#include "gameplay/mission_data.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "render/render_services.h"
#include "services/audio_service.h"
#include "services/hud_service.h"
#include "services/shell_service.h"
#include "story/missions/mission_mgr.h"
#include "story/save/save_game_mgr.h"
#include "world/entities/physical.h"
#include "world/streaming/streaming.h"

namespace {
constexpr int32_t kAttractMovieMode = 0;
constexpr int32_t kIntroMovieMode = 2;
constexpr int kAttractPads = 4;
constexpr int kFirstAttractButton = 4;
constexpr int kLastAttractButton = 13;

// Leaves the title front end: the start menu closes at its next step.
void LeaveTitle() {
  FrontEndState& fe = CurrentFrontEnd();
  fe.title = 0;
  fe.startMenuCloseRequested = 1;
  fe.screenOpen = 0;
  // Leaving the title lets the world stream around the player again.
  CStreaming::s_frontEndFlag = 0;
}

void ShowRadar() { svc::Hud().SetRadarVisible(true); }

void SetPlayerGravity(bool on) {
  CPed* player = FindPlayerPed();
  if (!player) return;
  // Changes the gravity bit alone and keeps the other flags. The cast is needed because the bit
  // operations give an int.
  player->physFlagsA = static_cast<uint8_t>(on ? player->physFlagsA | kPhysAGravity
                                               : player->physFlagsA & ~kPhysAGravity);
}
}  // namespace

// ---- attract ------------------------------------------------------------------

void FEBackground::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  LoadMenuListLayouts(archive);
}

void FEAttractMode::Open() {
  CTextFont::SetDefaultStyle();
  svc::Audio().FadeOutStream(kMusicStreamPlayer, 500);
  svc::Shell().StartMovie(CurrentFrontEnd().attractMovie.c_str(), kAttractMovieMode);
}

// Open faded this music stream out, so a stream has to be started on it again here once the movie
// is stopped.
void FEAttractMode::Close() {
  CTextFont::SetDefaultStyle();
  svc::Shell().StopMovie();
  svc::Audio().PlayStream(kMusicStreamPlayer, "MS_Gobble.rsm", 0.4f, true);
}

bool FEAttractMode::Update() {
  for (int pad = 0; pad < kAttractPads; ++pad)
    for (int b = kFirstAttractButton; b <= kLastAttractButton; ++b)
      if (IsPadButtonBeingReleased(b, pad)) {
        CurrentFrontEnd().screenOpen = 0;
        // Clearing the pads keeps the release that ended the movie from being seen again by
        // whatever menu comes next.
        ClearAllPadStates();
        return false;
      }
  return false;
}

void FEAttractMode::Render() {
  DrawCentredBar(320.0f, 640.0f, 0.0f, CColourRGBA{0, 0, 0, 255}, 480.0f);
  // Any state but 1 closes the screen, so a movie that never started ends it too.
  if (svc::Shell().MovieState() != 1) {
    // The movie has ended.
    CurrentFrontEnd().screenOpen = 0;
    return;
  }
  // Headless movies show no frame of their own: the tip stands over black.
  const bool japanese = CPreferences::s_record.textLanguage == kLanguageJapanese;
  // The inset is a share of the width, so it grows with the screen: -0.06 gives -38.4 at 640 and
  // about -51.2 at 853. The Japanese share gives -53 at 640.
  const float width = g_bWidescreen ? 853.0f : 640.0f;
  const ScreenPos at = AnchoredScreenPos((japanese ? -0.0828125f : -0.06f) * width, -45.0f, 2, 2);
  constexpr int kJustifyRightValue = 1;
  PrintFrontEndKey(at.x, at.y, "FE_ATTRACT_TIP", kFeYellow, kJustifyRightValue,
                   FrontEndSizeIndex(japanese ? "Small" : "Medium"), true);
}

// ---- start of play ------------------------------------------------------------

void FEStoryMode::Open() {
  CurrentFrontEnd().storyModeSelected = 1;
  TheCamera.Fade(0.0f, 0, 0);
  // Decides the whole path: with a save block loaded, the new game's preparation, intro movie and
  // first mission are skipped.
  const bool loading = CSaveGameMgr::s_saveBlockLoaded != 0;
  if (!loading) {
    CSaveGameMgr::PrepareNewGame();
    svc::Audio().UpdateOnce();
    svc::Shell().PlayMovie(CurrentFrontEnd().storyIntroMovie.c_str(), kIntroMovieMode);
    const int mission = CMissionMgr::FindMission(ComputeNameHash("1_01"));
    // If the mission isn't found, play still starts, without the first mission's setup or title.
    // Missing data or an empty name likewise skips just the steps that need it.
    if (mission >= 0) {
      svc::Shell().SetFirstMissionStart(2, true);
      CMissionData* data = CMissionMgr::GetMissionData(mission);
      if (data) data->SetIntroPlayed(1);
      const char* name = data ? data->Name() : nullptr;
      if (name && name[0]) CTextFont::SetTitleText(name, 5.0f, 2.0f);
    }
  }
  LeaveTitle();
  SetResumeFlag();
  svc::Shell().SetGameStarted(!loading);
  svc::Shell().StartGame();
  ShowRadar();
  SetPlayerGravity(true);
}

void FEBiology::Open() {
  LeaveTitle();
  ShowRadar();
  const int mission = CMissionMgr::FindMission(ComputeNameHash("C_Biology_1"));
  if (CMissionStatus* status = CMissionMgr::GetMissionStatus(mission)) {
    // The flag must be set before availability is updated, so that the update takes it into
    // account, and the mission is started after that.
    status->flags |= kMissionForcedAvailable;
    CMissionMgr::UpdateAvailability(true);
    CMissionMgr::StartMission(mission, false);
  }
  // Gravity is turned off even when the mission has no status and wasn't started. Story mode turns
  // it on.
  SetPlayerGravity(false);
}

// Starts no mission: it just leaves the title and shows the radar.
void FEGeography::Open() {
  LeaveTitle();
  ShowRadar();
}

void FESaveAmbrose::Open() { LeaveTitle(); }
