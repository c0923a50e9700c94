#pragma once
// Where the demo stands in for a subsystem whose own code is not built yet
// (the player's control step, the area scripts), its answers override the
// provider's: app/services.cpp registers these in the providers' place.
#include "ai/ai_provider.h"
#include "audio/audio_provider.h"
#include "camera/camera_provider.h"
#include "gameplay/gameplay_provider.h"
#include "peds/ped_provider.h"
#include "script/script_provider.h"

// The demo walk stands in for where the player stands and moves before it is
// made.
class DemoPedProvider : public PedProvider {
 public:
  bool PlayerPosition(CVector& out) override;
  bool PlayerSpeed(CVector& out) override;

  // Area transitions ask:
  void TeleportPlayer(const CVector& position, float heading) override;
  // Ped creation asks:
  void SetUpCivilian(CPed* ped) override;
};

// After the AI's objective step, the script peds' moves and the second
// civilian's walk over the yard.
class DemoAIProvider : public AIProvider {
 public:
  void StepObjectives(CPed* ped) override;
  // The traffic row stands in for the population's drivers (app/demo_traffic).
  bool TrafficDriversAllowed() override;
  int32_t ChooseDriverModel(int32_t faction, int32_t modelClass) override;
  CPed* CreateTrafficDriver(int32_t faction, int32_t model) override;
  CPed* CreateBikeRider(const CVector& at, int32_t bikeModel) override;
};

// Area transitions' fades on the camera manager, until the camera takes them
// on. The demo's camera keeps its framing through an area change: the
// controller's reset would put it back to its defaults.
class DemoCameraProvider : public CameraProvider {
 public:
  bool ScreenBlack(bool& black) override;
  void StartAreaFade(float seconds, bool toBlack) override;
  float StepAreaFade() override;
  void ResetActiveCamera() override {}
};

// Area scripts that report ready as soon as they are started.
class DemoScriptProvider : public ScriptProvider {
 public:
  void StartAreaScript(const char* name) override;
  int32_t areaScriptsStarted = 0;
};

// The dialogue tracks' speech, timed by the story's stand-in
// (story/speech/dialog_speech.h) until the speech manager plays their lines.
class DemoAudioProvider : public AudioProvider {
 public:
  int32_t SpeechEventNumber(const char* name) override;
  bool RequestSpeechLine(CPed* ped, int32_t event, int32_t line, bool (*gate)(void*), void* user,
                         bool queued, uint8_t option) override;
  bool IsPedSayingLine(CPed* ped, int32_t event, int32_t line) override;
  void StopPedSpeech(CPed* ped, int32_t mode, int32_t priority) override;
  void StopPedSpeechLine(CPed* ped, int32_t event, int32_t line) override;
};

// The photo row hands the player the camera, which the gameplay managers do
// not yet keep.
class DemoGameplayProvider : public GameplayProvider {
 public:
  bool PlayerHasCamera() override;
};
