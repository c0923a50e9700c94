#include "app/demo_providers.h"

#include "app/demo_ai.h"
#include "app/demo_mission.h"
#include "app/demo_photo.h"
#include "app/demo_traffic.h"
#include "app/demo_walk.h"
#include "app/game_logic.h"
#include "app/game_loop.h"
#include "camera/camera_manager.h"
#include "story/speech/dialog_speech.h"
#include "world/region/area_transitions.h"

bool DemoPedProvider::PlayerPosition(CVector& out) {
  out = GetDemoWalkPosition();
  return true;
}

bool DemoPedProvider::PlayerSpeed(CVector& out) {
  out = GetDemoWalkSpeed();
  return true;
}

void DemoAIProvider::StepObjectives(CPed* ped) {
  // Guarded against running inside itself should a script's move ever step
  // the ped's objectives again.
  static bool inside = false;
  if (!inside) {
    inside = true;
    AIProvider::StepObjectives(ped);
    ServeDemoScriptMove(ped);
    inside = false;
  }
}

bool DemoAIProvider::TrafficDriversAllowed() { return DemoTrafficDriversAllowed(); }
// The drivers have no body of their own: any model will do.
int32_t DemoAIProvider::ChooseDriverModel(int32_t, int32_t) { return 0; }
CPed* DemoAIProvider::CreateTrafficDriver(int32_t faction, int32_t) {
  return MakeDemoTrafficDriver(faction);
}
CPed* DemoAIProvider::CreateBikeRider(const CVector&, int32_t) { return MakeDemoTrafficDriver(9); }

// Area transitions ask: the move goes through the frame's move request, and
// the demo's walker follows it.
void DemoPedProvider::TeleportPlayer(const CVector& position, float heading) {
  g_PlayerMoveRequest.position = position;
  g_PlayerMoveRequest.heading = heading;
  g_PlayerMoveRequest.area = GetCurrentArea();
  g_nShouldMovePlayerMode = 1;
  SetShouldMovePlayer();
  MoveDemoWalker(position, heading);
}

bool DemoCameraProvider::ScreenBlack(bool& black) {
  black = TheCamera.GetFadeState() == 1;
  return true;
}

void DemoCameraProvider::StartAreaFade(float seconds, bool toBlack) {
  TheCamera.SetFadeColour(0, 0, 0, 255);
  TheCamera.Fade(seconds, toBlack ? 1 : 0, 0);
}

float DemoCameraProvider::StepAreaFade() {
  // The camera steps a running fade once per look.
  if (TheCamera.GetFadeState() == 2) TheCamera.UpdateFade();
  return TheCamera.fadeAlpha;
}

void DemoScriptProvider::StartAreaScript(const char*) {
  ++areaScriptsStarted;
  AreaTransitionManager::SignalAreaReady();
}

// The civilians scripts make stand as the demo's own civilians do.
void DemoPedProvider::SetUpCivilian(CPed* ped) { SetUpDemoCivilian(ped); }

int32_t DemoAudioProvider::SpeechEventNumber(const char* name) {
  return CDialogSpeech::EventNumber(name);
}

bool DemoAudioProvider::RequestSpeechLine(CPed* ped, int32_t event, int32_t line,
                                          bool (*gate)(void*), void* user, bool, uint8_t) {
  return CDialogSpeech::RequestLine(ped, event, line, gate, user);
}

bool DemoAudioProvider::IsPedSayingLine(CPed* ped, int32_t event, int32_t line) {
  return CDialogSpeech::IsSaying(ped, event, line);
}

// The dialogue's stand-in and the speech manager may both be speaking for
// the ped: a stop reaches both.
void DemoAudioProvider::StopPedSpeech(CPed* ped, int32_t mode, int32_t priority) {
  CDialogSpeech::StopPed(ped);
  AudioProvider::StopPedSpeech(ped, mode, priority);
}

void DemoAudioProvider::StopPedSpeechLine(CPed* ped, int32_t event, int32_t line) {
  CDialogSpeech::StopLine(ped, event, line);
}

bool DemoGameplayProvider::PlayerHasCamera() { return DemoPlayerHasCamera(); }
