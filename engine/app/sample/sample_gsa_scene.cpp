/*
 * Loads a file of entities and draws them through a camera found among them. Load reads the
 * scenes, updates once so that the models arrive, and only then looks for the camera and wraps it
 * in a view and a click. Drawing comes back the other way: the view asks the scene to gather, and
 * each entity adds to the view's cached geometry through the culler. The view points back at the
 * scene without owning it, so the destructor cuts that link first.
 */
#include "engine/app/sample/sample_gsa_scene.h"

#include <cstring>

#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_renderer.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/entity/ni_entity_rendering_context.h"
#include "engine/entity/ni_gsa_streaming.h"
#include "platform/log.h"

namespace {
// A view of the file's entities through its camera entity: what they
// gather is what is drawn.
class GsaView : public Ni3DRenderView {
 public:
  // The camera is looked up once, here, so the view must be made after the update that loads the
  // models.
  explicit GsaView(NiSampleGsaScene* scene)
      : Ni3DRenderView(scene->GetCamera()), m_pkScene(scene) {}
  // The scene goes before the frame that holds this view.
  void Detach() {
    // Someone else may still hold the view after the scene is gone; with the pointer null,
    // CalculatePVGeometry returns at once.
    m_pkScene = nullptr;
    SetCamera(nullptr);
  }

 protected:
  void CalculatePVGeometry() override {
    if (!m_pkScene) return;
    // The culler writes straight into the view's cached list, which makes the gathered objects the
    // ones drawn.
    NiCullingProcess culler(&m_kCachedPVGeometry);
    m_pkScene->GatherVisible(culler);
  }

 private:
  NiSampleGsaScene* m_pkScene;
};

// Visits the entities in scene order, then index order, passing over null ones. It cannot stop
// early, so a caller after the first match has to remember that it found one.
template <typename F>
void ForEachEntity(const std::vector<NiScenePtr>& scenes, F f) {
  for (const NiScenePtr& scene : scenes)
    for (uint32_t i = 0; i < scene->GetEntityCount(); ++i)
      if (NiEntityInterface* e = scene->GetEntityAt(i)) f(e);
}
}  // namespace

void NiSampleGsaScene::Reporter::ReportError(const NiFixedString& message,
                                             const NiFixedString& description,
                                             const NiFixedString& entity, const NiFixedString&) {
  ++*count;
  plat::Log("sample: scene entity '%s': %s (%s)", entity.c_str() ? entity.c_str() : "",
            message.c_str() ? message.c_str() : "", description.c_str() ? description.c_str() : "");
}

NiSampleGsaScene::NiSampleGsaScene() { m_kReporter.count = &m_uiReports; }

NiSampleGsaScene::~NiSampleGsaScene() {
  // The cast holds because Load stores nothing but a GsaView in m_spView.
  if (m_spView) static_cast<GsaView*>(m_spView.Get())->Detach();
  // A frame may still hold the click, so it is switched off and not merely released.
  if (m_spClick) m_spClick->SetActive(false);
  m_spView = nullptr;
  m_spClick = nullptr;
  // The scenes' entities go before the asset manager that served their updates.
  m_kScenes.clear();
  delete m_pkAssets;
}

bool NiSampleGsaScene::Load() {
  NiFactoryRegistry* formats = GetEntityStreamingFactory();
  // The asset manager is made only once the file has been read, so a failed Load can be tried
  // again while a second one after success is refused.
  if (!formats || m_pkAssets) return false;
  NiFactoryRegistry::CreateFunction create = nullptr;
  if (!formats->GetCreateFunction(GSAFormatName().c_str(), create) || !create) return false;
  // The factory hands back a general pointer; the cast relies on the GSA name being registered for
  // a scene streamer.
  NiPointer<NiSceneFileStreaming> gsa = static_cast<NiSceneFileStreaming*>(create());
  gsa->SetErrorReporter(&m_kReporter);
  if (!gsa->Load(kFile)) return false;
  // The scenes are kept by counted pointers, so they outlast the streamer, which goes at the end
  // of this call.
  for (uint32_t i = 0; i < gsa->GetSceneCount(); ++i) m_kScenes.emplace_back(gsa->GetSceneAt(i));
  m_pkAssets = new NiDefaultAssetManager;
  // The first update loads the models, so the camera and the view exist.
  Update(0.0f);
  // A file without a camera still counts as loaded; GetRenderClick then stays null.
  if (NiCamera* camera = GetCamera()) {
    auto* click = new NiViewRenderClick;
    click->SetName("GSA Scene");
    m_spView = new GsaView(this);
    click->AppendRenderView(m_spView);
    click->SetViewport(camera->GetViewPort());
    click->SetClearFlags(NiRenderer::CLEAR_ALL);
    click->SetFlags(NiRenderClick::ACTIVE);
    click->SetBackgroundColor(NiColorA{0.45f, 0.6f, 0.8f, 1.0f});
    m_spClick = click;
  }
  return true;
}

void NiSampleGsaScene::Update(float time) {
  if (!m_pkAssets) return;
  ForEachEntity(m_kScenes,
                [&](NiEntityInterface* e) { e->Update(nullptr, time, &m_kReporter, m_pkAssets); });
}

uint32_t NiSampleGsaScene::GetEntityCount() const {
  uint32_t n = 0;
  ForEachEntity(m_kScenes, [&](NiEntityInterface*) { ++n; });
  return n;
}

uint32_t NiSampleGsaScene::GetComponentCount() const {
  uint32_t n = 0;
  ForEachEntity(m_kScenes, [&](NiEntityInterface* e) { n += e->GetComponentCount(); });
  return n;
}

uint32_t NiSampleGsaScene::GetSelectionSetCount() const {
  uint32_t n = 0;
  for (const NiScenePtr& scene : m_kScenes) n += scene->GetSelectionSetCount();
  return n;
}

NiCamera* NiSampleGsaScene::GetCamera() const {
  NiCamera* found = nullptr;
  ForEachEntity(m_kScenes, [&](NiEntityInterface* e) {
    NiObject* root = nullptr;
    // The dynamic cast gives null for a root that is not a camera, and the search goes on.
    if (!found && e->GetValue(NiSceneRootPointerName(), root, 0))
      found = NiDynamicCast<NiCamera>(root);
  });
  return found;
}

bool NiSampleGsaScene::GetTranslation(const char* entity, NiPoint3& at) const {
  bool found = false;
  ForEachEntity(m_kScenes, [&](NiEntityInterface* e) {
    // A namesake without a translation leaves found false, so a later entity of the same name can
    // still answer.
    if (!found && e->GetName().c_str() && std::strcmp(e->GetName().c_str(), entity) == 0)
      found = e->GetValue(NiFixedString("Translation"), at, 0);
  });
  return found;
}

void NiSampleGsaScene::GatherVisible(NiCullingProcess& culler) {
  // The context lives on the stack and points at the caller's culler, so it is good for this one
  // pass only.
  NiEntityRenderingContext context;
  context.m_pkRenderer = NiRenderer::GetRenderer();
  context.m_pkCamera = GetCamera();
  context.m_pkCullingProcess = &culler;
  ForEachEntity(m_kScenes, [&](NiEntityInterface* e) { e->GatherVisible(&context, nullptr); });
}
