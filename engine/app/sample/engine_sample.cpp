/*
 * Runs the engine sample from window creation to shutdown and condenses the finished run into one
 * line of counts and a hash. RunEngineSample owns the order: it creates the window, initializes
 * the sample, pumps messages while stepping the fake clock, then reads the results before
 * Terminate drops the objects they come from. Initialize adds the entities, the second scene and
 * the camera controller to the base application. UpdateFrame moves them all by the same
 * accumulated time. StateHash then folds the resulting positions, counters and graph heights into
 * one number, so two runs can be compared by their output.
 */
#include "engine/app/sample/engine_sample.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/app/ni_visual_tracker.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/app/ui/ni_ui_manager.h"
#include "engine/core/ni_alpha_accumulator.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_stream.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/gpu_gl/screenshot.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/window.h"

namespace {
// Folds the eight bytes of v into h, lowest byte first, by xor then multiply in the FNV-1a manner;
// the product wraps at 64 bits. Each step depends on the one before, so the same values mixed in
// another order give another hash.
void Mix(uint64_t& h, uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    h ^= (v >> (i * 8)) & 0xFF;
    h *= 1099511628211ull;
  }
}
// Returns the float's bit pattern, not its rounded value: 1.0f gives 0x3F800000. The hash
// therefore notices the smallest change, and tells 0.0f from -0.0f.
uint64_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
// GAME_SCREENSHOT=<file>: the last frame shown, as a PNG.
void SaveLastFrame(const NiEngineSample& sample) {
  // An unset or empty variable means no picture is wanted, so nothing is logged. Past this point a
  // null or unrecognized renderer leaves read false and ends in the log message. The renderer must
  // still be alive, hence the call before Terminate.
  const std::optional<std::string> path = plat::EnvironmentValue("GAME_SCREENSHOT");
  if (!path || path->empty()) return;
  plat::gpu::Image image;
  bool read = false;
  if (auto* second = dynamic_cast<NiD3D10Renderer*>(sample.GetRenderer())) {
    read = second->ReadBackBuffer(&image);
  } else if (auto* first = dynamic_cast<NiDX9Renderer*>(sample.GetRenderer())) {
    plat::gpu::Device* device = first->GetD3DDevice();
    read = device && device->ReadBack(device->BackBuffer(), &image) == plat::gpu::Result::kOk;
  }
  if (!read || !plat::gpu::WritePng(image, *path))
    plat::Log("sample: the last frame could not be saved as '%s'", path->c_str());
}
}  // namespace

NiEngineSample::NiEngineSample() : NiSample(kCaption, 640, 480, true) {}

NiEngineSample::~NiEngineSample() = default;

bool NiEngineSample::Initialize() {
  if (!NiSample::Initialize()) return false;
  // Blended geometry is sorted farthest first; the rest draws at once.
  NiSetRendererSorter(new NiAlphaAccumulator);
  SetVisualTrackersVisible(true);
  m_pkEntities = std::make_unique<NiSampleEntities>();
  m_pkEntities->Build();
  // The scene file's entities draw over the main scene, through their own
  // camera, after it.
  m_pkGsa = std::make_unique<NiSampleGsaScene>();
  // A failed load is only logged and the sample carries on, unlike the base setup and the
  // navigation target, whose failure ends Initialize with false.
  if (!m_pkGsa->Load())
    plat::Log("sample: the scene file '%s' did not load", NiSampleGsaScene::kFile);
  NiRenderFrame* frame = GetRenderFrame();
  NiRenderStep* step = frame ? frame->GetRenderSteps().GetAt(1) : nullptr;
  // The class record is checked before the static_cast, because the step at index 1 is held as a
  // plain NiRenderStep. If it is absent or of another kind, main is null and the second scene's
  // click is not appended.
  auto* main = step && step->GetClassRecord()->IsKindOf(&NiDefaultClickRenderStep::ms_RTTI)
                   ? static_cast<NiDefaultClickRenderStep*>(step)
                   : nullptr;
  if (main && m_pkGsa->GetRenderClick()) main->AppendRenderClick(m_pkGsa->GetRenderClick());
  // Both controllers aim along the scene camera's view, its second axis up,
  // a few units out (the demo scene's boxes stand 20 units ahead); the
  // orbiting one is taken up so the scripted keys orbit the camera.
  if (!SetNavigationTarget(m_spCamera, m_spCamera, NiPoint3(0.0f, 1.0f, 0.0f), kNavigationScale))
    return false;
  CycleNavigationController();
  // The UI starts hidden and nothing in the library shows it again: this
  // program shows its output log.
  if (NiUIManager* manager = NiUIManager::Get()) manager->SetVisible(true);
  return true;
}

bool NiEngineSample::CreateRenderer() {
  // "-d3d10": the application's own creation of the second renderer.
  if (m_bD3D10) return NiApplication::CreateRenderer();
  // The application's own creation, windowed, without the program folder.
  NiMaterial::SetGeneratedShaderDirectory(nullptr);
  const WindowRecord& window = GetWindowRecord();
  NiDX9Renderer* renderer = NiDX9Renderer::Create(0, 0, 0, window.renderWindow, window.mainWindow,
                                                  0, 0, 0, 0, 0, 0, 0, 1, 0);
  m_spRenderer = renderer;
  // The member already holds the result here, so on failure m_spRenderer is null and the caller
  // gets false.
  if (!renderer) {
    ReportEngineMessage("Unable to create a DX9 Renderer.\n", "DX9 Renderer Creation Failed");
    return false;
  }
  renderer->SetBackgroundColor(NiColorA{0.5f, 0.5f, 0.5f, 1.0f});
  return true;
}

// Releases what Initialize set up before the base class shuts down, so these objects are destroyed
// while the engine is still running. It also runs after a failed Initialize, when either pointer
// may be empty; reset does nothing then.
void NiEngineSample::Terminate() {
  NiSetRendererSorter(nullptr);
  m_pkEntities.reset();
  m_pkGsa.reset();
  NiSample::Terminate();
}

bool NiEngineSample::CreateScene() {
  if (!NiSample::CreateScene()) return false;
  NiStream stream;
  if (!stream.Load(kSceneFile)) {
    plat::Log("sample: the scene '%s' could not be read: %s", kSceneFile, stream.GetErrorMessage());
    return false;
  }
  // The first object in the file must be a node, since it becomes the child that carries the whole
  // scene.
  NiNode* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
  if (!root) {
    plat::Log("sample: the scene '%s' has no node at its top", kSceneFile);
    return false;
  }
  m_spScene->AttachChild(root);
  // The boxes of the image files: a tree without them draws the scene alone.
  NiStream images;
  if (!images.Load(kImagesFile))
    plat::Log("sample: the scene '%s' could not be read: %s", kImagesFile,
              images.GetErrorMessage());
  else if (NiNode* boxes = NiDynamicCast<NiNode>(images.GetObjectAt(0)))
    m_spScene->AttachChild(boxes);
  // Brings the world transforms of the newly attached nodes up to date. This has to come before
  // the camera copy below, which reads one of them.
  m_spScene->Update(0.0f);
  // The file's camera is looked up by name under the main scene only. Its world transform becomes
  // the local one of m_spCamera, folding in the parents it had in the file. Without such a camera,
  // m_spCamera keeps the placement it had.
  if (auto* eye = NiDynamicCast<NiCamera>(root->GetObjectByName(kSceneCamera)); eye && m_spCamera) {
    m_spCamera->SetLocalTransform(eye->GetWorldTransform());
    m_spCamera->SetViewFrustum(eye->GetViewFrustum());
    m_spCamera->SetViewPort(eye->GetViewPort());
  }
  return true;
}

void NiEngineSample::UpdateFrame() {
  NiSample::UpdateFrame();
  if (m_spScene) m_spScene->Update(m_fAccumTime);
  if (m_spCamera) m_spCamera->Update(m_fAccumTime);
  if (m_pkEntities) m_pkEntities->Update(m_fAccumTime);
  if (m_pkGsa) m_pkGsa->Update(m_fAccumTime);
  // Adds this frame's count to a running total. The total goes into the hash, while the summary
  // line prints only the latest count.
  m_ulDrawnTotal += m_uiObjectsDrawn;
}

namespace {
// Counts an element and everything below it, depth first; null counts as 0. An element with two
// children, one of which has a child of its own, gives 1 + 1 + 2 = 4. The elements must form a
// tree, as the recursion ends only at childless ones.
uint32_t CountElements(NiUIBaseElement* element) {
  if (!element) return 0;
  uint32_t count = 1;
  for (uint32_t i = 0; i < element->GetChildCount(); ++i)
    count += CountElements(element->GetChild(i));
  return count;
}
}  // namespace

uint32_t NiEngineSample::CountUIElements() const {
  const NiUIManager* manager = NiUIManager::Get();
  uint32_t count = 0;
  // The manager is tested in the loop condition, so without a UI the count stays 0.
  for (uint32_t i = 0; manager && i < manager->GetRenderGroupCount(); ++i)
    count += CountElements(manager->GetRenderGroup(i));
  return count;
}

// The order of the Mix calls is part of the result: adding, removing or moving one changes the
// hash of every run. A part that is absent mixes nothing at all, rather than zeros.
uint64_t NiEngineSample::StateHash() const {
  uint64_t h = 1469598103934665603ull;
  Mix(h, uint64_t(m_iFrameCount));
  Mix(h, uint64_t(m_iScreenshotCount));
  Mix(h, Bits(m_fAccumTime));
  Mix(h, m_ulDrawnTotal);
  if (m_spInputSystem) Mix(h, m_spInputSystem->GetActionCount());
  if (const auto* images =
          dynamic_cast<const NiImageFileConverter*>(NiImageConverter::GetImageConverter()))
    Mix(h, images->GetFilesRead());
  if (m_pkEntities) {
    const NiPoint3 p = m_pkEntities->GetFollowerTranslation();
    Mix(h, m_pkEntities->GetComponentCount());
    Mix(h, Bits(p.x));
    Mix(h, Bits(p.y));
    Mix(h, Bits(p.z));
  }
  if (m_pkGsa) {
    // Starts at zero so that the three values mixed below are defined even if the lookup leaves it
    // untouched.
    NiPoint3 stacked(0.0f, 0.0f, 0.0f);
    m_pkGsa->GetTranslation("Stacked Crate", stacked);
    Mix(h, m_pkGsa->GetEntityCount());
    Mix(h, Bits(stacked.x));
    Mix(h, Bits(stacked.y));
    Mix(h, Bits(stacked.z));
  }
  if (m_spCamera) {
    const NiTransform& eye = m_spCamera->GetWorldTransform();
    Mix(h, Bits(eye.m_Translate.x));
    Mix(h, Bits(eye.m_Translate.y));
    Mix(h, Bits(eye.m_Translate.z));
    for (int c = 0; c < 3; ++c) {
      const NiPoint3 column = eye.m_Rotate.GetColumn(c);
      Mix(h, Bits(column.x));
      Mix(h, Bits(column.y));
      Mix(h, Bits(column.z));
    }
  }
  if (NiVisualTrackerRenderClick* click = GetVisualTrackerClick()) {
    NiRefList<NiVisualTracker>& trackers = click->GetTrackers();
    for (uint32_t t = 0; t < trackers.GetSize(); ++t) {
      const NiVisualTracker* tracker = trackers.GetAt(t);
      for (uint32_t g = 0; g < tracker->GetGraphCount(); ++g) {
        const NiVisualTracker::Graph& graph = tracker->GetGraph(g);
        // Reads one vertex per sample, so the line must hold at least m_uiSamples vertices. Only
        // the heights are mixed, and hidden graphs count as well.
        const NiPoint3* p = graph.m_spLines->GetModelData()->GetVertices();
        for (uint32_t i = 0; i < graph.m_uiSamples; ++i) Mix(h, Bits(p[i].y));
      }
    }
  }
  return h;
}

std::string NiEngineSample::SummaryLine() const {
  const NiVisualTrackerRenderClick* click = GetVisualTrackerClick();
  NiRenderer* renderer = NiRenderer::GetRenderer();
  const NiUIManager* manager = NiUIManager::Get();
  const NiFragmentMaterialCounts made =
      CountGeneratedWork(renderer ? renderer->GetDefaultMaterial() : nullptr);
  uint32_t assets = 0, clones = 0;
  if (m_pkEntities) m_pkEntities->CountAssets(assets, clones);
  const auto* images =
      dynamic_cast<const NiImageFileConverter*>(NiImageConverter::GetImageConverter());
  char line[400];
  // The arguments must follow the format's order and types exactly. A part that does not exist
  // prints as 0, and text beyond the buffer is cut off. The hash is padded to sixteen hex digits,
  // so 0x1f prints as 000000000000001f.
  std::snprintf(
      line, sizeof line,
      "sample frames=%d shots=%d trackers=%u drawn=%u mat=%u/%u/%u input=%u/%u ui=%u/%" PRIu64
      " ent=%u/%u/%u/%u gsa=%u/%u/%u img=%u/%u gpu=%s state=%016" PRIx64,
      int(m_iFrameCount), int(m_iScreenshotCount),
      click ? const_cast<NiVisualTrackerRenderClick*>(click)->GetTrackers().GetSize() : 0u,
      m_uiObjectsDrawn, made.descriptors, made.shaders, made.programs,
      m_spInputSystem ? m_spInputSystem->GetOpenDeviceCount() : 0u,
      m_spInputSystem ? m_spInputSystem->GetActionCount() : 0u, CountUIElements(),
      manager ? manager->GetEmittedCount() : uint64_t(0),
      m_pkEntities ? m_pkEntities->GetEntityCount() : 0u,
      m_pkEntities ? m_pkEntities->GetComponentCount() : 0u, assets, clones,
      m_pkGsa ? m_pkGsa->GetEntityCount() : 0u, m_pkGsa ? m_pkGsa->GetComponentCount() : 0u,
      m_pkGsa ? m_pkGsa->GetSelectionSetCount() : 0u, images ? images->GetFilesRead() : 0u,
      images ? images->GetReadersUsed() : 0u, m_bD3D10 ? "d3d10" : "dx9", StateHash());
  return line;
}

int RunEngineSample(const char* commandLine) {
  NiApplication::SetCommandLine(commandLine);
  // Data names go through the data root as they are.
  NiApplication::SetMediaPath("");
  // Declared outside the block so that it outlives the sample, whose destructor runs at the
  // closing brace, before ClearCommand.
  int status = 0;
  {
    NiEngineSample sample;
    NiApplication::ParseCommandLine();
    plat::WindowClass cls;
    cls.name = NiApplication::kDefaultCaption;
    plat::window::RegisterWindowClass(cls);
    plat::window::SetWindowProc(&EngineWindowProc);
    sample.CreateMainWindow(1);
    // A failed setup skips the frame loop but still goes through the summary, Terminate and the
    // printout, with status 1 returned.
    if (!sample.Initialize()) {
      plat::Log("sample: the application could not be set up");
      status = 1;
    } else {
      // The fake clock moves one step per pass, so a run is the same each time.
      while (sample.ProcessMessage()) plat::clock::AdvanceMs(1000.0 / 60.0);
    }
    // Taken before Terminate, which resets the entities and the second scene; afterwards their
    // counts would read 0 and their positions would drop out of the hash. Printing waits until
    // shutdown is done, which keeps this line after anything Terminate may print.
    const std::string line = sample.SummaryLine();
    SaveLastFrame(sample);
    sample.Terminate();
    std::printf("%s\n", line.c_str());
  }
  NiApplication::ClearCommand();
  return status;
}
