#include "app/game_loop.h"
#include "app/demo_phases.h"

#include <cmath>

#include "anim/am_manager.h"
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
#include "frontend/front_end.h"
#include "fx/effect_manager.h"
#include "fx/fx_services.h"
#include "gameplay/gameplay_services.h"
#include "hud/hud_manager.h"
#include "hud/hud_services.h"
#include "minigames/minigame_services.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/call_record.h"
#include "render/render_services.h"
#include "render/rw_camera.h"
#include "render/zelko_main.h"
#include "script/script_mgr.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/mission_mgr.h"
#include "story/save/save_block.h"
#include "story/save/save_game_mgr.h"
#include "weapons/weapon_services.h"

uint8_t g_bReturnToTitle = 0;
uint8_t g_bSaveReady = 0;
uint8_t g_bSystemReady = 0;
uint8_t g_bShouldMovePlayer = 0;
int32_t g_nShouldMovePlayerMode = 0;
uint8_t g_bGameRestarted = 0;
uint8_t g_bInputIgnoredDisplay = 0;
float g_fInputIgnoredAge = 0.4f;

namespace {
constexpr int kReadFailureRetries = 3000;
constexpr int kInputIgnoredTexture = 136;

bool IsFadedToBlack() { return TheCamera.GetFadeState() == 1; }

void RenderSkyObject() {
  if (!GetSkyObject()) return;
  SetOverlayRenderStates();
  RenderSky();
}
}  // namespace

void SetProjectionFromFieldOfView(RwCamera* camera, float aspect) {
  SetProjection(camera, nullptr, TanHalfFieldOfView(), aspect);
}

bool IsQuitOrRestartRequested() { return g_FrontEnd.quit || g_FrontEnd.restart; }

bool HasStreamingReadFailed() {
  const int ch = CStreaming::s_readErrorChannel;
  if (ch == -1) return false;
  if (ch < 0 || ch > 1) return true;  // a channel we do not know counts as failed
  return GetStreamingChannelRetryCount(ch) >= kReadFailureRetries;
}

void SetShouldMovePlayer() { g_bShouldMovePlayer = 1; }
void ClearShouldMovePlayer() { g_bShouldMovePlayer = 0; }
uint8_t ShouldMovePlayer() { return g_bShouldMovePlayer; }

bool IsLetterboxActive() {
  return (TheCamera.letterboxMode == 1 || TheCamera.letterboxMode != TheCamera.letterboxState) &&
         !g_bWidescreen;
}

// --- Outer loop ---------------------------------------------------------------------------

void RunSessionFrame() {
  PumpMessages();
  if (IsWindowActive()) {
    FrameStart();
    RenderPreFrame();
    ProcessFrame();
    RenderPostFrame();
  } else {
    CFrameTimer::Update(false);
  }
}

namespace {
void TransitionFrame(bool savePending) {
  if (ZelkoMain* app = GetApplication()) app->ClearBackground(0, 0, 0, 0);
  EndAndDisplayFrame();
  BeginFrame();
  SetProjectionFromFieldOfView(g_pMainCamera, TheCamera.GetAspectRatio());
  PrepareCamera(g_pMainCamera);
  if (RwCamera::BeginRendering(g_pMainCamera)) {
    Begin2DFrontEndPass();
    if (savePending) ShowMessageBox("SUCCES_LOAD", 0);
    DrawFadeOverlay(false, false);
    RwCamera::EndRendering(g_pMainCamera);
    End2DPass();
    EndAndDisplayFrame();
    End2DFrontEndPass();
  }
}

void RestartGame() {
  CFrameTimer::Initialise();
  TheCamera.Reset();
  CGame::ReInitialise();
  if (g_FrontEnd.restartPending) {
    g_FrontEnd.restartPending = 0;
    DrawFadeOverlay(true, false);
  }
  CFrameTimer::Update(false);
}
}  // namespace

void RunGameSession() {
  plat::RecordCall("RunGameSession");
  PushMemoryTag(MemoryTagName::kGameInitialise);
  PopMemoryTag();
  CGame::Initialise("Config\\world.dat");

  SetLoadingFadeFlag(true);
  ClearLoadingPictureName();
  if (IsLoadingPictureHeld()) ReleaseLoadingPictureSlot();
  SetLoadingScreenDrawn(false);
  bool firstPassDone = false;

  for (;;) {
    DrawFadeOverlay(true, true);
    if (CSaveGameMgr::s_saveBlockLoaded) g_nShouldMovePlayerMode = 2;
    DrawFadeOverlay(true, true);
    SetShouldMovePlayer();
    ResetImpactRings();
    CFrameTimer::Update(false);
    RenderPerPassReset();

    if (!CSaveGameMgr::s_saveBlockLoaded && (g_bReturnToTitle || !firstPassDone)) {
      g_FrontEnd.title = 1;
      LoadFrontEndTextures();
      LoadColourRamps();
      CStreaming::SetFrontEndFlag(true);
      TheCamera.Fade(0.0f, 0, 0);
      g_bReturnToTitle = 0;
    } else {
      RequestResume();
    }

    while (!IsQuitOrRestartRequested()) RunSessionFrame();

    RenderEndOfPlay();
    const bool savePending = CSaveGameMgr::s_saveBlockLoaded != 0;
    TheCamera.SetFadeColour(0, 0, 0, 255);
    TheCamera.Fade(0.0f, 1, 1);
    DrawFadeOverlay(true, true);
    for (int i = 0; i < 2; ++i) TransitionFrame(savePending);
    ShowLoadingScreen(nullptr, nullptr, nullptr);

    CGame::ShutDownForRestart();
    CFrameTimer::SyncPreviousTime();
    if (!g_FrontEnd.restart) return;

    DrawFadeOverlay(true, true);
    const bool restartPending = g_FrontEnd.restartPending != 0;
    firstPassDone = true;
    CStreaming::RemoveAllStreamedModels();
    RestartGame();

    g_FrontEnd.restart = 0;
    g_FrontEnd.restartPending = 0;
    g_bGameRestarted = 1;

    const int intro = CMissionMgr::FindMission(ComputeNameHash("1_01"));
    if (intro >= 0 && !g_bReturnToTitle && !restartPending) {
      GetMoviePlayer().Play(g_FrontEnd.storyIntroMovie.c_str(), 2);
      g_nShouldMovePlayerMode = 2;
      if (CMissionData* data = CMissionMgr::GetMissionData(intro)) data->introPlayed = 1;
      SetShouldMovePlayer();
    }
    TheCamera.SetFadeColour(0, 0, 0, 255);
    TheCamera.Fade(0.0f, 1, 0);
  }
}

// --- Frame ----------------------------------------------------------------------------------

bool BeginWorldFrame(bool mirror) {
  if (ZelkoMain* app = GetApplication()) {
    app->ClearBackground(0, 0, 0, 0);
    app->ClearBackground(0, 0, 0, 0, mirror);
  }
  EndAndDisplayFrame();
  BeginFrame();
  SetProjectionFromFieldOfView(g_pMainCamera, TheCamera.GetAspectRatio());
  PrepareCamera(g_pMainCamera);
  if (!RwCamera::BeginRendering(g_pMainCamera)) return false;
  TheCamera.SetViewMatrixFromCamera(g_pMainCamera);
  return true;
}

void RenderWorldLists() {
  RwSetRenderState(kRsFog, 1);
  RenderEntityList();
  RenderWorldList1();
  CRides::RenderMissed();
  RenderWorldList2();
  RenderWorldList3();
  RenderWorldList4();
}

void RunApplicationFrame() {
  const int state = GetRendererFrameState();
  if (state != 1 && state != 2 && state != 4) return;
  ZelkoMain* app = GetApplication();
  if (!app) return;
  app->UpdateBegin();
  app->UpdateSceneRoots();
  app->UpdateEnd();
  app->CullAndRender();
}

void SwitchToScreenTarget() {
  EndScreenRenderTarget();
  BeginScreenRenderTarget(kScreenRenderTarget, true);
}

void RenderWorldOverlays() {
  RenderCoronaOverlays();
  DrawReticleQuads();
  RenderShadowQuads();
}

void RenderMissionOverlays() {
  SetOverlayRenderStates();
  RenderMissionSlotOverlay(CMissionMgr::GetPrimarySlot());
  RenderMissionSlotOverlay(CMissionMgr::GetSecondarySlot());
  if (IsLetterboxActive()) TheCamera.DrawLetterbox();
  CPlayerPed* player = FindPlayerPed();
  SetHUDItemVisible(player && player->carriesHudItem);
  HUDManager::Draw();
  CTextFont::DrawQueuedText();
}

void RenderFrontEndOverlay() {
  if (IsAnyFrontEndMenuShowing()) RenderFrontEndPause();
}

bool CheckInputIgnored() {
  const bool blocked = !UserInputManager::IsPlayerInputAllowed() &&
                       !AreaTransitionManager::IsTransitionInProgress() &&
                       TheCamera.letterboxMode == 0 && !IsFadedToBlack();
  if (!g_bInputIgnoredDisplay) return blocked;
  if (blocked) {
    for (int button = kPadLeftStickX; button <= kPadRightStickY; ++button) {
      if (GetPadButtonValue(button, kPrimaryPad) != 0.0f) {
        g_fInputIgnoredAge = 0.0f;
        return true;
      }
    }
  }
  return false;
}

void DrawInputIgnoredIcon() {
  CheckInputIgnored();
  if (!(g_fInputIgnoredAge < 0.4f) || IsAnyFrontEndMenuShowing()) return;
  const float sx = CPreferences::s_scale2D[kScale2DX];
  const float sy = CPreferences::s_scale2D[kScale2DY];
  int alpha = 192;
  if (g_fInputIgnoredAge >= 0.1f) {
    float c = (g_fInputIgnoredAge - 0.1f) / 0.3f;
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    alpha = static_cast<int>(192.0f * (1.0f - c * c));
  }
  const int states[5] = {kRsZTest, kRsZWrite, kRsVertexAlpha, kRsSrcBlend, kRsDestBlend};
  int kept[5] = {};
  for (int i = 0; i < 5; ++i) RwGetRenderState(states[i], &kept[i]);
  SetOverlayRenderStates();
  SetImmediateTexture(GetHUDTexture(kInputIgnoredTexture));
  SetImmediateColour(255, 255, 255, static_cast<uint8_t>(alpha));
  const float top = (480.0f - 26.0f - 32.0f) * sy;
  const float bottom = (480.0f - 26.0f) * sy;
  DrawScreenQuad(top, bottom, 35.0f * sx, (35.0f + 32.0f) * sx, 0.0f, 0.0f);
  for (int i = 0; i < 5; ++i) RwSetRenderState(states[i], kept[i]);
  g_fInputIgnoredAge += 0.02f * CFrameTimer::m_timeStep;
}

void RenderScreenMessages() {
  DrawOnScreenMessages();
  DrawCheatMessage();
  UpdateCheatPad();
  DrawCheatDebugInfo();
  CCutsceneMgr::RenderOverlay();
  CTextFont::DrawQueuedText();
  if (IsMinigameRunning() && !IsMinigameHUDHidden()) RenderMinigameHUD();
  DrawInputIgnoredIcon();
}

void EndRenderFrame() {
  RwCamera::EndRendering(g_pMainCamera);
  EndScreenRenderTarget();
  End2DPass();
  EndAndDisplayFrame();
}

void ProcessFrame() {
  plat::RecordCall("ProcessFrame");
  if (CSaveGameMgr::s_saveBlockLoaded && g_bSaveReady) {
    ScopedMemoryTag tag(MemoryTagName::kScripts);
    CScriptMgr::Update(false);
    DistributeSaveBlock(CSaveGameMgr::GetSaveBlock());
    CSaveGameMgr::s_saveBlockLoaded = 0;
  }
  if (g_bSaveReady) {
    g_bSaveReady = 0;
    g_bSystemReady = 1;
  }
  FontFrameStep();
  ClearShadowCasterCount();
  {
    ScopedMemoryTag tag(MemoryTagName::kGameUpdate);
    CGame::Process();
  }
  cSNDAudioManager::Update();
  RunDemoPhase(&DemoPhases::audioStepped);
  CObject::ProcessAll();
  if (HasStreamingReadFailed() || g_FrontEnd.restart) return;

  ScopedMemoryTag tag(MemoryTagName::kFrameRender);
  const bool menu = IsAnyFrontEndMenuShowing();
  const bool drawWorld =
      !menu && !IsFullScreenHUDOpen() && !(IsFadedToBlack() && TheCamera.fadeColourAlpha != 0);
  bool mirror = false;
  if (drawWorld) mirror = SelectMirror();

  UpdateWorldOscillators();
  if (!IsFrontEndPauseShowing()) VisibilityScan();
  const bool firstPerson = TheCamera.cameraMode == 2;
  CPlayerPed* player = FindPlayerPed();

  if (IsWindowActive()) {
    if (drawWorld) {
      SetupFrustum();
      SetFarClip(g_pMainCamera, GetTimeCycleFarClip());
      SetFogDistance(g_pMainCamera, GetTimeCycleFogDistance());
      if (!BeginWorldFrame(mirror)) goto frameEnd;

      CModelInfo::UpdateLods();
      SetDefaultRenderStates();
      RenderWorldLists();
      RenderSkyObject();

      if (!menu) {
        RenderEffectPrimitives(g_pMainCamera);
        EffectManager::Render(EffectPass::k3D);
      }
      DrawWindowGlow();
      if (player) {
        const int zoom = TheCamera.GetZoomLevel();
        SetPostProcessZoom(firstPerson && zoom > 0 ? zoom : 0);
      }
      RenderInfoMarkers();
      RenderSkidMarks();
      RenderShadows();
      Render3DMarkers();
      Draw2DSigns();
      RenderCoronas();
      DrawReticle();
      RenderVisibleSecondPass();
      RenderSpecialEffects();
      if (IsMarkerPassRequested()) {
        RenderMarkerPass();
        ClearMarkerPassRequest();
      }
      if (player && player->alpha < 255) {
        SetDefaultRenderStates();
        RenderEntity(player);
      }
      RunApplicationFrame();
      ApplicationPostRender();
      ApplicationPostRender2();
      SwitchToScreenTarget();
      ApplyPostProcess();
      Begin2DPass();
      HUDManager::DrawFrame();
      if (firstPerson && player) RenderFirstPersonWeapon();

      if (!menu) RenderWorldOverlays();
      RenderMissionOverlays();
      RenderSkyObject();
      if (!menu && IsScreenTargetInUse()) {
        Begin2DPass();
        CopySceneTexture();
        EffectManager::Render(EffectPass::k2D);
      }
      RenderMinigameResults();
      if (!IsMinigameHUDHidden()) RenderMinigameHUD();
      DrawShop();
      SetDefaultRenderStates();
    } else {
      if (!IsScreenTargetInUse()) {
        BeginFrame();
        SelectScreenTarget(kScreenRenderTarget);
      }
      SetProjectionFromFieldOfView(g_pMainCamera, TheCamera.GetAspectRatio());
      PrepareCamera(g_pMainCamera);
      RwCamera::BeginRendering(g_pMainCamera);
      if (IsFullScreenHUDOpen()) {
        Set2DRenderStates();
        SetHUDItemVisible(player && player->carriesHudItem);
        HUDManager::Draw();
      }
    }

    RenderFrontEndOverlay();
    if (g_FrontEnd.restartPending) return;
    DrawFadeOverlay(false, false);
    RenderScreenMessages();
    RenderCreditLines();
    EndRenderFrame();
  }

frameEnd:
  RunDemoPhase(&DemoPhases::frameEnd);
  AM_Manager::EndFrame();
  HUDEndOfFrame();
  CFrameTimer::Update(false);
}

void ResetGameLoopState() {
  g_bReturnToTitle = g_bSaveReady = g_bSystemReady = 0;
  g_bShouldMovePlayer = 0;
  g_nShouldMovePlayerMode = 0;
  g_bGameRestarted = 0;
  g_bInputIgnoredDisplay = 0;
  g_fInputIgnoredAge = 0.4f;
}
