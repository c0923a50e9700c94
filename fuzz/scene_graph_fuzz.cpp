// Scene graphs read from arbitrary bytes, then driven the way a frame drives
// them: every update pass, property and effect gathering, culling through a
// camera, one render frame over the headless renderer and the shadow clicks
// of the frame.
#include <cstdint>
#include <cstdlib>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    NiShadowManager::Initialize();
    NiShadowManager::GetShadowManager()->SetShaderVersions(3, 0, 0, 0, 3, 0);
    return true;
  }();
  (void)once;
  if (size > 0xFFFFFFFFu) return 0;
  NiStream in;
  if (in.LoadFromBuffer(data, static_cast<uint32_t>(size))) {
    NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
    for (uint32_t i = 0; i < in.GetObjectCount(); ++i) {
      auto* object = NiDynamicCast<NiAVObject>(in.GetObjectAt(i));
      if (!object) continue;
      object->Update(0.5f);
      object->UpdateProperties();
      object->UpdateEffects();
      bool selective = false, rigid = true;
      object->SetSelectiveUpdateFlags(selective, false, rigid);
      object->UpdateSelected(1.0f);
      object->UpdateNodeBound();
      NiViewerStringsArray lines;
      object->AddDescriptionStrings(&lines);
      NiCameraPtr camera = new NiCamera;
      camera->SetViewFrustum(NiFrustum(-1, 1, 1, -1, 0.1f, 1000.0f, false));
      camera->Update(0.0f);
      NiVisibleArray culled;
      NiViewRenderClickPtr click = new NiViewRenderClick;
      auto* view = new Ni3DRenderView(camera, new NiCullingProcess(&culled));
      view->AppendScene(object);
      click->AppendRenderView(view);
      NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
      step->AppendRenderClick(click);
      NiRenderFramePtr frame = new NiRenderFrame;
      frame->AppendRenderStep(step);
      frame->Draw();
      frame->Display();
      // The lights' shadows placed for the same camera.
      NiShadowManager* shadows = NiShadowManager::GetShadowManager();
      shadows->SetSceneCamera(camera);
      shadows->GenerateRenderClicks();
      shadows->GetRenderClicks().clear();
      shadows->SetSceneCamera(nullptr);
      NiObjectPtr copy = object->Clone();
    }
  }
  plat::ClearLog();
  return 0;
}
