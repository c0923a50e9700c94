#pragma once
// The engine's own sample program: an NiSample application on the demo
// tree's engine scene, drawn through the application's render frame with
// the two default trackers shown over it, run by the engine's own frame step
// (the game drives its frames itself, so only this program shows that step),
// with the output log in the top-left corner and the camera orbited by the
// scripted input. The UI takes the devices' own state, so no action map is
// installed.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/ni_sample.h"
#include "engine/app/sample/sample_entities.h"
#include "engine/app/sample/sample_gsa_scene.h"

class NiEngineSample : public NiSample {
 public:
  static constexpr const char* kCaption = "EngineSample";
  static constexpr const char* kSceneFile = "models/demo_scene.nif";
  static constexpr const char* kSceneCamera = "demo_camera";
  // Boxes drawn with the demo tree's external image files, beside the scene.
  static constexpr const char* kImagesFile = "models/demo_images.nif";

  NiEngineSample();
  ~NiEngineSample() override;

  bool Initialize() override;
  // The device renderer, keeping no generated-program folder: the demo tree
  // has none to read or write.
  bool CreateRenderer() override;
  const char* GetGeneratedShaderFolder() override { return nullptr; }
  void Terminate() override;
  // The demo scene under the root, seen through its own camera, and the
  // image files' boxes beside it.
  bool CreateScene() override;
  void UpdateFrame() override;
  // "sample frames=... shots=... trackers=... drawn=... mat=D/S/P
  // input=O/Q ui=E/S ent=E/C/A/K state=...": the default material's
  // descriptors asked, shaders kept and programs made; the input devices open
  // and the action reports queued; the UI's elements and the signals its
  // input emitted; the entities, their components, the assets loaded and the
  // clones handed out; gsa=E/C/S the scene file's entities, components and
  // selection sets; img=F/R the image files read and the readers that read
  // them. The state hash takes the camera's place.
  std::string SummaryLine() const;
  uint64_t StateHash() const;
  uint64_t GetObjectsDrawnTotal() const { return m_ulDrawnTotal; }
  const NiSampleEntities* GetEntities() const { return m_pkEntities.get(); }
  const NiSampleGsaScene* GetGsaScene() const { return m_pkGsa.get(); }
  uint32_t CountUIElements() const;
  static constexpr float kNavigationScale = 4.0f;

 private:
  uint64_t m_ulDrawnTotal = 0;
  std::unique_ptr<NiSampleEntities> m_pkEntities;
  std::unique_ptr<NiSampleGsaScene> m_pkGsa;
};

// Runs the sample over the command line given (the engine options) and
// prints its summary line last; the process's exit status. The engine is
// started by the caller, with the animation and material libraries.
int RunEngineSample(const char* commandLine);
