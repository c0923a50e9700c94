/*
 * Runs the game from start to quit. RunGameSession initialises once, then repeats a pass: open the
 * title or resume, run frames until the front end asks to quit or restart, tear down and set up
 * again. Each frame goes through RunSessionFrame to ProcessFrame, which updates the game first and
 * then draws the world, the overlays and the front end in a fixed order. The passes and other
 * modules talk through the global flags below and the front end's restart fields, which are
 * consumed at set points. It also counts allocations over the steady part of a run.
 */
#include "app/game_loop.h"
#include "app/demo_phases.h"
#include "app/shell_trace.h"

#include <cmath>

#include "anim/am_manager.h"
#include "app/core/allocation_count.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "app/core/pad_buttons.h"
#include "app/core/frame_timer.h"
#include "app/game.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "app/movie_player.h"
#include "app/credits.h"
#include "world/streaming/streaming.h"
#include "world/region/world_streaming.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"
#include "world/entities/object.h"
#include "world/entities/rides.h"
#include "world/region/area_transitions.h"
#include "world/models/model_info.h"
#include "app/loading_screen.h"
#include "app/win_main.h"
#include "audio/audio_manager.h"
#include "camera/camera_manager.h"
#include "app/headless_run.h"
#include "frontend/front_end.h"
#include "gameplay/gameplay_services.h"
#include "hud/hud_manager.h"
#include "hud/hud_photo.h"
#include "hud/hud_signs.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "render/render_services.h"
#include "render/rw_camera.h"
#include "render/zelko_main.h"
#include "script/script_mgr.h"
#include "services/effect_service.h"
#include "services/weapon_service.h"
#include "services/minigame_service.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/mission_mgr.h"
#include "story/save/save_block.h"
#include "story/save/save_game_mgr.h"

// Makes the next pass open the title instead of resuming; RunGameSession clears it once the title
// is set up.
uint8_t g_bReturnToTitle = 0;
// Good for one frame: ProcessFrame turns it into g_bSystemReady, and hands out a loaded save only
// while it is set.
uint8_t g_bSaveReady = 0;
uint8_t g_bSystemReady = 0;
uint8_t g_bBustedTransitionHandled = 0;
uint8_t g_bShouldMovePlayer = 0;
// Set to 1 for a respawn and to 2 after a loaded save or the story's opening; it goes with the
// g_bShouldMovePlayer request.
int32_t g_nShouldMovePlayerMode = 0;
uint8_t g_bGameRestarted = 0;
uint8_t g_bGameStarted = 0;
uint8_t g_bInputIgnoredDisplay = 0;
// Starts at the age where the icon has expired, so nothing shows before input is first ignored.
float g_fInputIgnoredAge = 0.4f;

namespace {
constexpr int kReadFailureRetries = 3000;
constexpr int kInputIgnoredTexture = 136;

bool IsFadedToBlack() { return TheCamera.GetFadeState() == 1; }

// Drawn twice in a world frame, after the world lists and after the mission overlays. It sets its
// render states itself, so it does not depend on what was drawn before.
void RenderSkyObject() {
  if (!GetSkyObject()) return;
  SHELL_STEP(SetOverlayRenderStates());
  SHELL_STEP(RenderSky());
}
}  // namespace

void SetProjectionFromFieldOfView(RwCamera* camera, float aspect) {
  SHELL_STEP(SetProjection(camera, nullptr, TanHalfFieldOfView(), aspect));
}

bool IsQuitOrRestartRequested() { return CurrentFrontEnd().quit || CurrentFrontEnd().restart; }

// Channel -1 means no error. A known channel counts as failed only once it has used up its
// retries: 2999 is still waiting, 3000 has failed. ProcessFrame then stops before drawing.
bool HasStreamingReadFailed() {
  const int ch = CStreaming::s_readErrorChannel;
  if (ch == -1) return false;
  if (ch < 0 || ch > 1) return true;  // a channel we do not know counts as failed
  return GetStreamingChannelRetryCount(ch) >= kReadFailureRetries;
}

void SetShouldMovePlayer() { g_bShouldMovePlayer = 1; }
void ClearShouldMovePlayer() { g_bShouldMovePlayer = 0; }
uint8_t ShouldMovePlayer() { return g_bShouldMovePlayer; }

// The second test keeps the bars drawn while the state is still catching up with the mode: with
// mode 0 and state 1 they are on their way out but still visible. Widescreen never shows them.
bool IsLetterboxActive() {
  return (TheCamera.letterboxMode == 1 || TheCamera.letterboxMode != TheCamera.letterboxState) &&
         !g_bWidescreen;
}

// --- Outer loop ---------------------------------------------------------------------------

namespace {
// The main thread's allocator calls over the steady frames: from the end of
// frame kSteadyFrom to the end of the last frame run.
constexpr uint32_t kSteadyFrom = 100;
// start and end are readings of a running counter, so only their difference means anything. Zero
// frames means the window has not yet measured any.
struct SteadyAllocations {
  uint64_t start = 0;
  uint64_t end = 0;
  uint32_t frames = 0;
};
SteadyAllocations g_steady;
// The same from the end of the demo's timeline: what a long session still
// allocates once every one-off load is over, kept whole so a long run can
// show an exact zero.
SteadyAllocations g_pastTimeline;

// A window's count runs from the end of frame `from` to the frame just run.
void CountFrom(SteadyAllocations& window, uint32_t frame, uint32_t from) {
  // Frame from sets the base line and is not counted itself: with from at 100, frame 160 gives 60
  // frames. Frames before it leave the window untouched.
  if (frame == from) {
    window = {MemAllocationCount(), MemAllocationCount(), 0};
  } else if (frame > from) {
    window.end = MemAllocationCount();
    window.frames = frame - from;
  }
}

void CountSteadyAllocations() {
  const uint32_t frame = HeadlessFramesRun();
  CountFrom(g_steady, frame, kSteadyFrom);
  CountFrom(g_pastTimeline, frame, DemoTimelineFrames());
}
}  // namespace

// An average per frame: 50 calls over 200 frames give 0.25. The test avoids a division by zero
// before the window has run.
double SteadyFrameAllocations() {
  return g_steady.frames ? static_cast<double>(g_steady.end - g_steady.start) / g_steady.frames
                         : 0.0;
}

uint32_t FramesPastTimeline() { return g_pastTimeline.frames; }
uint64_t AllocationsPastTimeline() { return g_pastTimeline.end - g_pastTimeline.start; }

// With the window inactive the game neither updates nor draws, but messages are still pumped, so
// it can become active again, and the frame timer is still updated.
void RunSessionFrame() {
  SHELL_STEP(PumpMessages());
  if (IsWindowActive()) {
    SHELL_STEP(FrameStart());
    SHELL_STEP(RenderPreFrame());
    ProcessFrame();
    SHELL_STEP(RenderPostFrame());
  } else {
    SHELL_STEP(CFrameTimer::Update(false));
  }
  CountSteadyAllocations();
  EndHeadlessFrame();
}

namespace {
// Draws a frame with no world in it, just the fade and, for a pending save, the load message. If
// the camera cannot begin, the drawing and its closing calls are skipped together.
void TransitionFrame(bool savePending) {
  if (ZelkoMain* app = GetApplication()) SHELL_STEP(app->ClearBackground(0, 0, 0, 0));
  SHELL_STEP(EndAndDisplayFrame());
  SHELL_STEP(BeginRendererFrame());
  SetProjectionFromFieldOfView(g_pMainCamera, TheCamera.GetAspectRatio());
  SHELL_STEP(PrepareCamera(g_pMainCamera));
  if (SHELL_STEP(RwCamera::BeginRendering(g_pMainCamera))) {
    SHELL_STEP(Begin2DFrontEndPass());
    if (savePending) SHELL_STEP(ShowMessageBox("SUCCES_LOAD", 0));
    SHELL_STEP(DrawFadeOverlay(false, false));
    SHELL_STEP(RwCamera::EndRendering(g_pMainCamera));
    SHELL_STEP(End2DPass());
    SHELL_STEP(EndAndDisplayFrame());
    SHELL_STEP(End2DFrontEndPass());
  }
}

void RestartGame() {
  SHELL_STEP(CFrameTimer::Initialise());
  SHELL_STEP(TheCamera.Reset());
  SHELL_STEP(CGame::ReInitialise());
  if (CurrentFrontEnd().restartPending) {
    // Cleared here, so a caller that needs the value must copy it beforehand, as RunGameSession
    // does.
    CurrentFrontEnd().restartPending = 0;
    SHELL_STEP(DrawFadeOverlay(true, false));
  }
  SHELL_STEP(CFrameTimer::Update(false));
}
}  // namespace

// Full initialisation happens once; later passes go through ShutDownForRestart and RestartGame.
// The function returns only when a pass ends without a restart request.
void RunGameSession() {
  PushMemoryTag(MemoryTagName::kGameInitialise);
  PopMemoryTag();
  SHELL_STEP(CGame::Initialise("Config\\world.dat"));

  SHELL_STEP(SetLoadingFadeFlag(true));
  SHELL_STEP(ClearLoadingPictureName());
  if (IsLoadingPictureHeld()) SHELL_STEP(ReleaseLoadingPictureSlot());
  SHELL_STEP(SetLoadingScreenDrawn(false));
  // False only during the first pass, which opens the title unless a save is already loaded.
  bool firstPassDone = false;

  for (;;) {
    SHELL_STEP(DrawFadeOverlay(true, true));
    // A loaded save picks the move mode before the player move is requested below.
    if (CSaveGameMgr::s_saveBlockLoaded) g_nShouldMovePlayerMode = 2;
    SHELL_STEP(DrawFadeOverlay(true, true));
    SHELL_STEP(SetShouldMovePlayer());
    SHELL_STEP_AS("ResetImpactRings", svc::Effects().ResetImpactRings());
    SHELL_STEP(CFrameTimer::Update(false));
    SHELL_STEP(RenderPerPassReset());

    // A loaded save goes straight into play, even on the first pass. Otherwise the title opens on
    // the first pass or on request, and a plain restart resumes.
    if (!CSaveGameMgr::s_saveBlockLoaded && (g_bReturnToTitle || !firstPassDone)) {
      // The title: the start menu opens at the front end's next step.
      CurrentFrontEnd().title = 1;
      CurrentFrontEnd().titlePending = 1;
      SHELL_STEP(LoadFrontEndTextures());
      SHELL_STEP(LoadColourRamps());
      SHELL_STEP(CStreaming::SetFrontEndFlag(true));
      SHELL_STEP(TheCamera.Fade(0.0f, 0, 0));
      g_bReturnToTitle = 0;
    } else {
      SHELL_STEP(RequestResume());
    }

    while (!IsQuitOrRestartRequested()) RunSessionFrame();

    SHELL_STEP(RenderEndOfPlay());
    // The flag stays set over the restart until ProcessFrame of the next pass has handed out the
    // block, so here it tells that a load ended this pass.
    const bool savePending = CSaveGameMgr::s_saveBlockLoaded != 0;
    SHELL_STEP(TheCamera.SetFadeColour(0, 0, 0, 255));
    SHELL_STEP(TheCamera.Fade(0.0f, 1, 1));
    SHELL_STEP(DrawFadeOverlay(true, true));
    for (int i = 0; i < 2; ++i) TransitionFrame(savePending);
    SHELL_STEP(ShowLoadingScreen(nullptr, nullptr, nullptr));

    SHELL_STEP(CGame::ShutDownForRestart());
    SHELL_STEP(CFrameTimer::SyncPreviousTime());
    // The teardown above runs for quitting as well; only a restart goes on to set the game up
    // again.
    if (!CurrentFrontEnd().restart) return;

    SHELL_STEP(DrawFadeOverlay(true, true));
    // Copied before RestartGame clears the field; the test for the intro movie below needs the old
    // value.
    const bool restartPending = CurrentFrontEnd().restartPending != 0;
    firstPassDone = true;
    SHELL_STEP(CWorldStreaming::RemoveAllStreamedModels());
    RestartGame();

    // Must be cleared before the next pass, or the frame loop would end before its first frame.
    CurrentFrontEnd().restart = 0;
    CurrentFrontEnd().restartPending = 0;
    g_bGameRestarted = 1;

    const int intro = SHELL_STEP(CMissionMgr::FindMission(ComputeNameHash("1_01")));
    // The movie plays only for a restart that is neither a return to the title nor marked pending,
    // and only if the mission is known.
    if (intro >= 0 && !g_bReturnToTitle && !restartPending) {
      SHELL_STEP(GetMoviePlayer().Play(CurrentFrontEnd().storyIntroMovie.c_str(), 2));
      g_nShouldMovePlayerMode = 2;
      if (intro >= 0) CMissionMgr::GetMissionData(intro)->SetIntroPlayed(1);
      SHELL_STEP(SetShouldMovePlayer());
    }
    SHELL_STEP(TheCamera.SetFadeColour(0, 0, 0, 255));
    SHELL_STEP(TheCamera.Fade(0.0f, 1, 0));
  }
}

// --- Frame ----------------------------------------------------------------------------------

bool BeginWorldFrame(bool mirror) {
  if (ZelkoMain* app = GetApplication()) {
    SHELL_STEP(app->ClearBackground(0, 0, 0, 0));
    SHELL_STEP(app->ClearBackground(0, 0, 0, 0, mirror));
  }
  SHELL_STEP(EndAndDisplayFrame());
  SHELL_STEP(BeginRendererFrame());
  SetProjectionFromFieldOfView(g_pMainCamera, TheCamera.GetAspectRatio());
  SHELL_STEP(PrepareCamera(g_pMainCamera));
  // On false nothing has been begun, so the caller must not end the rendering either.
  if (!SHELL_STEP(RwCamera::BeginRendering(g_pMainCamera))) return false;
  SHELL_STEP(TheCamera.SetViewMatrixFromCamera(g_pMainCamera));
  return true;
}

// Fog is switched on first, for the lists that follow. When world rendering is suppressed, even
// the render state is left alone.
void RenderWorldLists() {
  if (WorldRenderSuppressed()) return;
  SHELL_STEP(RwSetRenderState(kRsFog, 1));
  SHELL_STEP(RenderEntityList());
  SHELL_STEP(RenderWorldList1());
  SHELL_STEP(CRides::RenderMissed());
  SHELL_STEP(RenderWorldList2());
  SHELL_STEP(RenderWorldList3());
  SHELL_STEP(RenderWorldList4());
  SHELL_STEP_AS("Minigame::RenderWorld", svc::Minigames().RenderMinigameWorld());
}

void RunApplicationFrame() {
  const int state = GetRendererFrameState();
  if (state != 1 && state != 2 && state != 4) return;
  ZelkoMain* app = GetApplication();
  if (!app) return;
  SHELL_STEP(app->BeginUpdate());
  SHELL_STEP(app->UpdateFrame());
  SHELL_STEP(app->EndUpdate());
  SHELL_STEP(app->RenderFrame());
}

// Back on the screen after the world, keeping what it drew.
constexpr uint32_t kKeepScreen = 0;

// Called once the world is complete, so post-processing and the HUD go to the screen on top of the
// picture already there.
void SwitchToScreenTarget() {
  SHELL_STEP(EndScreenRenderTarget());
  SHELL_STEP(BeginScreenRenderTarget(kKeepScreen));
}

void RenderWorldOverlays() {
  SHELL_STEP(RenderCoronaOverlays());
  SHELL_STEP_AS("DrawReticleQuads", svc::Weapons().DrawReticleQuads());
  SHELL_STEP(RenderShadowQuads());
}

// Later calls cover earlier ones: mission overlays, letterbox bars, HUD, then the queued text.
// Without a player the HUD item is switched off instead of keeping its last state.
void RenderMissionOverlays() {
  SHELL_STEP(SetOverlayRenderStates());
  SHELL_STEP(RenderMissionSlotOverlay(CMissionMgr::GetPrimarySlot()));
  SHELL_STEP(RenderMissionSlotOverlay(CMissionMgr::GetSecondarySlot()));
  if (IsLetterboxActive()) SHELL_STEP(TheCamera.DrawLetterbox());
  CPlayerPed* player = FindPlayerPed();
  SHELL_STEP(SetHUDItemVisible(player && player->carriesHudItem));
  SHELL_STEP(HUDManager::Draw());
  SHELL_STEP(CTextFont::DrawQueuedText());
}

void RenderFrontEndOverlay() {
  if (IsAnyFrontEndMenuShowing()) SHELL_STEP(RenderFrontEndPause());
}

// The result depends on g_bInputIgnoredDisplay. With it off, true means that input is blocked;
// with it on, true means that the player is pressing something while blocked, which also restarts
// the icon's age.
bool CheckInputIgnored() {
  const bool blocked = !UserInputManager::IsPlayerInputAllowed() &&
                       !AreaTransitionManager::IsTransitionInProgress() &&
                       TheCamera.letterboxMode == 0 && !IsFadedToBlack();
  if (!g_bInputIgnoredDisplay) return blocked;
  if (blocked) {
    // Walks the button numbers from the first constant to the last, so it relies on their order.
    // Any value but zero counts, even a slight stick movement.
    for (int button = kPadLeftStickX; button <= kPadRightStickY; ++button) {
      if (GetPadButtonValue(button, kPrimaryPad) != 0.0f) {
        g_fInputIgnoredAge = 0.0f;
        return true;
      }
    }
  }
  return false;
}

// Checks the input first, so a press shows the icon in the same frame.
void DrawInputIgnoredIcon() {
  CheckInputIgnored();
  if (!(g_fInputIgnoredAge < 0.4f) || IsAnyFrontEndMenuShowing()) return;
  const float sx = CPreferences::s_scale2D[kScale2DX];
  const float sy = CPreferences::s_scale2D[kScale2DY];
  int alpha = 192;
  // Full strength up to age 0.1, then a fade that starts slowly and speeds up: at 0.25 c is 0.5
  // and alpha is 192 * 0.75 = 144, and it reaches 0 at 0.4.
  if (g_fInputIgnoredAge >= 0.1f) {
    float c = (g_fInputIgnoredAge - 0.1f) / 0.3f;
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    alpha = static_cast<int>(192.0f * (1.0f - c * c));
  }
  const int states[5] = {kRsZTest, kRsZWrite, kRsVertexAlpha, kRsSrcBlend, kRsDestBlend};
  int kept[5] = {};
  // The five states are read before drawing and put back afterwards, so later draws find them as
  // they were.
  for (int i = 0; i < 5; ++i) RwGetRenderState(states[i], &kept[i]);
  SHELL_STEP(SetOverlayRenderStates());
  SHELL_STEP(SetImmediateTexture(GetHUDTexture(kInputIgnoredTexture)));
  SHELL_STEP(SetImmediateColour(255, 255, 255, static_cast<uint8_t>(alpha)));
  // Laid out on a screen 480 units high: the icon spans 422 to 454 down and 35 to 67 across, then
  // is scaled to the real size.
  const float top = (480.0f - 26.0f - 32.0f) * sy;
  const float bottom = (480.0f - 26.0f) * sy;
  SHELL_STEP(DrawScreenQuad(top, bottom, 35.0f * sx, (35.0f + 32.0f) * sx, 0.0f, 0.0f));
  for (int i = 0; i < 5; ++i) RwSetRenderState(states[i], kept[i]);
  // Ages only in frames that draw it. With a time step of 1 it lasts 20 frames.
  g_fInputIgnoredAge += 0.02f * CFrameTimer::m_timeStep;
}

// Runs whether or not the world was drawn. Queued text is flushed before the minigame HUD, which
// therefore lies above it.
void RenderScreenMessages() {
  SHELL_STEP(DrawOnScreenMessages());
  SHELL_STEP(DrawCheatMessage());
  SHELL_STEP(UpdateCheatPad());
  SHELL_STEP(DrawCheatDebugInfo());
  SHELL_STEP(CCutsceneMgr::RenderOverlay());
  SHELL_STEP(CTextFont::DrawQueuedText());
  if (svc::Minigames().MinigameRunning() && !svc::Minigames().MinigameHudHidden())
    SHELL_STEP_AS("RenderMinigameHUD", svc::Minigames().RenderMinigameHud());
  DrawInputIgnoredIcon();
}

// Closes what the frame opened: camera first, then the render target and the 2D pass. The picture
// is shown last, once nothing is being drawn any more.
void EndRenderFrame() {
  SHELL_STEP(RwCamera::EndRendering(g_pMainCamera));
  SHELL_STEP(EndScreenRenderTarget());
  SHELL_STEP(End2DPass());
  SHELL_STEP(EndAndDisplayFrame());
}

// Updates first, then draws. The update runs behind menus and a black screen too; those only
// change what is drawn.
void ProcessFrame() {
  // Waits for both flags. The scripts get one update before the block is distributed, and clearing
  // the flag makes sure that it is distributed only once.
  if (CSaveGameMgr::s_saveBlockLoaded && g_bSaveReady) {
    ScopedMemoryTag tag(MemoryTagName::kScripts);
    SHELL_STEP(CScriptMgr::Update(false));
    SHELL_STEP(DistributeSaveBlock(CSaveGameMgr::GetSaveBlock()));
    CSaveGameMgr::s_saveBlockLoaded = 0;
  }
  if (g_bSaveReady) {
    g_bSaveReady = 0;
    g_bSystemReady = 1;
  }
  SHELL_STEP(FontFrameStep());
  SHELL_STEP(ClearShadowCasterCount());
  {
    // The braces end this memory tag right after the update, so that audio and objects are not
    // counted under it.
    ScopedMemoryTag tag(MemoryTagName::kGameUpdate);
    SHELL_STEP(CGame::Process());
  }
  SHELL_STEP(cSNDAudioManager::Update());
  SHELL_STEP(RunDemoPhase(&DemoPhases::audioStepped));
  SHELL_STEP(CObject::ProcessAll());
  // Leaves before any drawing, and skips the work at frameEnd too. On a restart request the
  // session loop ends right after this frame.
  if (HasStreamingReadFailed() || CurrentFrontEnd().restart) return;

  ScopedMemoryTag tag(MemoryTagName::kFrameRender);
  const bool menu = IsAnyFrontEndMenuShowing();
  // The world is left out when a menu, the full-screen HUD or a black fade hides it. A fade with
  // alpha 0 hides nothing, so it does not count.
  const bool drawWorld =
      !menu && !IsFullScreenHUDOpen() && !(IsFadedToBlack() && TheCamera.fadeColourAlpha != 0);
  bool mirror = false;
  if (drawWorld) mirror = SelectMirror();

  SHELL_STEP(UpdateWorldOscillators());
  if (!IsFrontEndPauseShowing()) SHELL_STEP(VisibilityScan());
  const bool firstPerson = TheCamera.cameraMode == 2;
  CPlayerPed* player = FindPlayerPed();

  if (IsWindowActive()) {
    if (drawWorld) {
      SHELL_STEP(SetupFrustum());
      SHELL_STEP(SetFarClip(g_pMainCamera, GetTimeCycleFarClip()));
      SHELL_STEP(SetFogDistance(g_pMainCamera, GetTimeCycleFogDistance()));
      // Goes past EndRenderFrame, since there is no rendering to end, but still does the work at
      // the end of the frame.
      if (!BeginWorldFrame(mirror)) goto frameEnd;

      SHELL_STEP(CModelInfo::UpdateLods());
      SHELL_STEP(SetDefaultRenderStates());
      RenderWorldLists();
      RunDemoPhase(&DemoPhases::worldListsSubmitted);
      RenderSkyObject();

      if (!menu) {
        SHELL_STEP_AS("RenderEffectPrimitives",
                      svc::Effects().RenderEffectPrimitives(g_pMainCamera));
        SHELL_STEP_AS("EffectManager::Render", svc::Effects().RenderEffects(EffectPass::k3D));
      }
      SHELL_STEP(DrawWindowGlow());
      if (player) {
        const int zoom = TheCamera.GetZoomLevel();
        // Set in each world frame, with 0 outside first person, so a zoom does not linger after
        // the view changes.
        SHELL_STEP_AS("SetPostProcessZoom",
                      svc::Effects().SetPostProcessZoom(firstPerson && zoom > 0 ? zoom : 0));
      }
      if (!menu) SHELL_STEP_AS("TagOverlayManager::Render", svc::Effects().RenderOverlays(false));
      SHELL_STEP_AS("RenderInfoMarkers", svc::Effects().RenderInfoMarkers());
      SHELL_STEP(RenderSkidMarks());
      SHELL_STEP(RenderShadows());
      SHELL_STEP(Render3DMarkers());
      SHELL_STEP(Draw2DSigns());
      SHELL_STEP(RenderCoronas());
      SHELL_STEP_AS("DrawReticle", svc::Weapons().DrawReticle());
      SHELL_STEP(RenderVisibleSecondPass());
      SHELL_STEP(RenderSpecialEffects());
      if (IsMarkerPassRequested()) {
        SHELL_STEP(RenderMarkerPass());
        SHELL_STEP(ClearMarkerPassRequest());
      }
      // A partly transparent player is drawn late, when the world behind is already there to blend
      // with.
      if (player && player->alpha < 255) {
        SHELL_STEP(SetDefaultRenderStates());
        SHELL_STEP(RenderEntity(player));
      }
      RunApplicationFrame();
      SHELL_STEP(ApplicationPostRender());
      SHELL_STEP(ApplicationPostRender2());
      // The world is finished by now. Post-processing works on that picture, and the HUD drawn
      // after it is not affected.
      SwitchToScreenTarget();
      SHELL_STEP_AS("ApplyPostProcess", svc::Effects().ApplyPostProcess());
      SHELL_STEP(HUDPhotoAfterWorld());
      SHELL_STEP(Begin2DPass());
      SHELL_STEP(HUDManager::DrawFrame());
      if (firstPerson && player)
        SHELL_STEP_AS("RenderFirstPersonWeapon", svc::Weapons().RenderFirstPersonWeapon());

      if (!menu) RenderWorldOverlays();
      RenderMissionOverlays();
      RenderSkyObject();
      // The scene is copied before the 2D effects are drawn, so the copy does not contain them.
      if (!menu && IsRenderTargetInUse()) {
        SHELL_STEP(Begin2DPass());
        SHELL_STEP(CopySceneTexture());
        SHELL_STEP_AS("EffectManager::Render", svc::Effects().RenderEffects(EffectPass::k2D));
      }
      SHELL_STEP_AS("RenderMinigameResults", svc::Minigames().RenderMinigameResults());
      if (!svc::Minigames().MinigameHudHidden())
        SHELL_STEP_AS("RenderMinigameHUD", svc::Minigames().RenderMinigameHud());
      SHELL_STEP(DrawShop());
      SHELL_STEP(DrawSplashScreen());
      SHELL_STEP(SetDefaultRenderStates());
    } else {
      // The world branch opens its frame in BeginWorldFrame; here it is opened only if no render
      // target is in use yet. The shared overlays and EndRenderFrame below serve both branches.
      if (!IsRenderTargetInUse()) {
        SHELL_STEP(BeginRendererFrame());
        SHELL_STEP(BeginScreenRenderTarget(kScreenRenderTarget));
      }
      SetProjectionFromFieldOfView(g_pMainCamera, TheCamera.GetAspectRatio());
      SHELL_STEP(PrepareCamera(g_pMainCamera));
      SHELL_STEP(RwCamera::BeginRendering(g_pMainCamera));
      if (IsFullScreenHUDOpen()) {
        SHELL_STEP(Set2DRenderStates());
        SHELL_STEP(SetHUDItemVisible(player && player->carriesHudItem));
        SHELL_STEP(DrawFullScreenHUD());
      }
    }

    RenderFrontEndOverlay();
    if (CurrentFrontEnd().restartPending) return;
    SHELL_STEP(DrawFadeOverlay(false, false));
    RenderScreenMessages();
    SHELL_STEP(RenderCreditLines());
    EndRenderFrame();
  }

// Also reached with an inactive window or when the world frame could not begin. The timer comes
// last, so the next frame's step starts after this work.
frameEnd:
  SHELL_STEP(RunDemoPhase(&DemoPhases::frameEnd));
  SHELL_STEP(AM_Manager::EndFrame());
  SHELL_STEP(HUDEndOfFrame());
  SHELL_STEP(CFrameTimer::Update(false));
}

// The icon's age goes back to 0.4 and not to 0, which would show it at full strength straight
// away.
void ResetGameLoopState() {
  g_bReturnToTitle = g_bSaveReady = g_bSystemReady = g_bBustedTransitionHandled = 0;
  g_bShouldMovePlayer = 0;
  g_nShouldMovePlayerMode = 0;
  g_bGameRestarted = 0;
  g_bGameStarted = 0;
  g_bInputIgnoredDisplay = 0;
  g_fInputIgnoredAge = 0.4f;
  g_steady = {};
}
