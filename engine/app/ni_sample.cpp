#include "engine/app/ni_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_shadow_manager.h"
#include "platform/log.h"

namespace {
constexpr const char* kSampleNames[NiSample::kSampleNameCount] = {
    "NiSample UI Manager Render Step",
    "NiSample UI Manager Render Click",
    "NiSample Cursor Render Step",
    "NiSample Cursor Render Click",
};

int32_t g_systemCursorCounter = 0;
NiMessageCallback g_wrappedCallback = nullptr;

NiSample* CurrentSample() { return dynamic_cast<NiSample*>(NiApplication::GetApplication()); }

uint32_t IgnoreShaderErrors(const char*, uint32_t, bool) { return 0; }
}  // namespace

int32_t NiSample::ShowSystemCursor(bool show) {
  return show ? ++g_systemCursorCounter : --g_systemCursorCounter;
}

int32_t NiSample::GetSystemCursorCounter() { return g_systemCursorCounter; }

NiSample::NiSample(const char* caption, uint32_t width, uint32_t height, bool useRenderFrame,
                   uint32_t menu, uint32_t paneCount, uint32_t bitDepth)
    : NiApplication(caption, width, height, useRenderFrame, menu, paneCount, bitDepth) {
  for (int i = 0; i < kSampleNameCount; ++i) m_akSampleNames[i] = kSampleNames[i];
  // The engine draws its own cursor, so the mouse is taken exclusively.
  m_bExclusiveMouse = true;
  m_spCursorClick = new NiCursorRenderClick;
  m_spCursorClick->SetName(m_akSampleNames[kCursorClickName]);
}

NiSample::~NiSample() {
  m_spCursorClick = nullptr;
  m_spCursor = nullptr;
  for (int i = kSampleNameCount; i-- > 0;) m_akSampleNames[i] = NiFixedString();
}

bool NiSample::Initialize() {
  if (m_bUseRenderFrame) NiShadowManager::Initialize();
  if (!CreateRenderer() || !CreateCamera() || !CreateShaderSystem() || !CreateInputSystem() ||
      !CreateCursor() || !CreateScene())
    return false;
  if (m_bUseRenderFrame && !CreateFrame()) return false;
  UpdateSceneAndCameraAtStart();
  if (!CreateUISystem() || !CreateNavigationControllers() || !CreateLogWindow() || !FinishUISetup())
    return false;
  return CreateVisualTrackers();
}

void NiSample::Terminate() {
  m_kLogLines.clear();
  m_kLogText.clear();
  m_iTotalLogLength = 0;
  m_spOrbitController = nullptr;
  m_spFlyController = nullptr;
  m_spLogLabel = nullptr;
  m_spFrameRateLabel = nullptr;
  m_kHelpGroups.clear();
  m_spCursorClick = nullptr;
  m_spCursor = nullptr;
  NiApplication::Terminate();
}

bool NiSample::CreateInputSystem() {
  // A message shown while the mouse is held exclusively brings the system
  // pointer back for as long as it is up.
  NiMessageCallback installed = GetEngineMessageCallback();
  if (installed != &MessageWrapper) {
    g_wrappedCallback = installed;
    SetEngineMessageCallback(&MessageWrapper);
  }
  return NiApplication::CreateInputSystem();
}

void NiSample::MessageWrapper(const char* text, const char* caption, void* extra) {
  NiApplication* app = NiApplication::GetApplication();
  const bool exclusive = app && app->GetExclusiveMouse();
  if (exclusive) ShowSystemCursor(true);
  if (g_wrappedCallback) g_wrappedCallback(text, caption, extra);
  if (exclusive) ShowSystemCursor(false);
}

bool NiSample::CreateCursor() {
  plat::Log("sample: no system cursor yet; the cursor is not made");
  return false;
}

bool NiSample::CreateUISystem() { return true; }

bool NiSample::CreateNavigationControllers() {
  if (!m_bUIEnabled) return true;
  return false;  // no navigation manager
}

bool NiSample::SetNavigationTarget(NiAVObject*, NiAVObject*, const NiPoint3&, float) {
  // With the UI enabled the controllers would be aimed here; none exist yet.
  return true;
}

bool NiSample::CreateLogWindow() {
  // The "Output Log" group with its frame-rate and log labels is laid out
  // here once the UI library is there; the lines come first without it.
  AddLogLine(
      "To hide the log and all UI elements, press 'Z' on a keyboard or left analog stick press on "
      "a Gamepad.");
  if (m_bUIEnabled) {
    m_iNavigationLine = AddLogLine("");
    ShowNavigationControllerType(nullptr);  // no navigation manager yet
  }
  return true;
}

int32_t NiSample::AddLogLine(const char* text) {
  const std::string line = text ? text : "";
  m_kLogLines.push_back(line);
  m_iTotalLogLength += int32_t(line.size()) + 2;
  RebuildLog();
  return int32_t(m_kLogLines.size()) - 1;
}

bool NiSample::SetLogLine(uint32_t index, const char* text) {
  if (index >= m_kLogLines.size()) return false;
  const std::string line = text ? text : "";
  m_iTotalLogLength += int32_t(line.size()) - int32_t(m_kLogLines[index].size());
  m_kLogLines[index] = line;
  RebuildLog();
  return true;
}

void NiSample::RebuildLog() {
  // The label's buffer holds 1,023 characters and the end of text: what
  // does not fit is cut off.
  constexpr size_t kRoom = kLogTextCapacity - 1;
  m_kLogText.clear();
  for (size_t i = 0; i < m_kLogLines.size() && m_kLogText.size() < kRoom; ++i) {
    if (i > 0) m_kLogText += '\n';
    m_kLogText.append(m_kLogLines[i], 0, kRoom - std::min(kRoom, m_kLogText.size()));
  }
  if (m_kLogText.size() > kRoom) m_kLogText.resize(kRoom);
}
bool NiSample::FinishUISetup() { return true; }

void NiSample::UpdateFrame() {
  NiApplication::UpdateFrame();
  // The cursor follows the mouse once the input system and the cursor exist.
}

void NiSample::EndUpdate() {
  // UI input, navigation and the frame-rate label join here with their parts.
  NiApplication::EndUpdate();
}

void NiSample::RenderFrame() {
  if (m_bUseRenderFrame) {
    NiApplication::RenderFrame();
    return;
  }
  NiRenderer* renderer = m_spRenderer;
  const uint32_t state = renderer ? renderer->GetFrameState() : 0;
  if (state != NiRenderer::FRAMESTATE_INSIDE_FRAME &&
      state != NiRenderer::FRAMESTATE_INSIDE_OFFSCREEN_FRAME &&
      state != NiRenderer::FRAMESTATE_INTERNAL_FRAME)
    return;
  if (!renderer->IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME)
    renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                          NiRenderer::CLEAR_ALL);
  CullFrame();
  BeginRender();
  m_uiObjectsDrawn = DrawVisibleObjects(m_spCamera, m_kVisible);
  RenderScreenItems();
  RenderUIAndCursor();
  EndRender();
  RenderVisualTrackers();
  if (renderer->IsRenderTargetGroupActive()) renderer->EndUsingRenderTargetGroup();
}

bool NiSample::CreateFrame() {
  if (!NiApplication::CreateFrame()) return false;
  // The UI manager's step waits for the UI library: it holds no click yet.
  NiPointer<NiDefaultClickRenderStep> uiStep = new NiDefaultClickRenderStep;
  uiStep->SetName(m_akSampleNames[kUIManagerStepName]);
  m_spFrame->AppendRenderStep(uiStep);
  NiPointer<NiDefaultClickRenderStep> cursorStep = new NiDefaultClickRenderStep;
  cursorStep->SetName(m_akSampleNames[kCursorStepName]);
  if (m_spCursorClick) cursorStep->AppendRenderClick(m_spCursorClick);
  m_spFrame->AppendRenderStep(cursorStep);
  return true;
}

void NiSample::RenderUIAndCursor() {}

void NiSample::CycleNavigationController() {
  if (!m_bUIEnabled) return;
  ShowNavigationControllerType(nullptr);
}

void NiSample::ShowNavigationControllerType(NiRefObject* controller) {
  if (!controller || m_iNavigationLine < 0) return;
}

void NiSample::ToggleNavigationHelp() {
  if (!m_bUIEnabled) return;
  m_bNavigationHelpShown = !m_bNavigationHelpShown;
}

bool NiSample::CreateShaderSystem() {
  NiShaderFactory::SetErrorCallback(&IgnoreShaderErrors);
  const char* folder = m_bD3D10 ? "Shaders/D3D10" : "Shaders/DX9";
  NiShaderFactory::AddSearchDirectory(MakeMediaPath("Shaders/Common"));
  NiShaderFactory::AddSearchDirectory(MakeMediaPath(folder));
  if (!RunShaderParsers("Shaders")) {
    ReportEngineMessage("Failed to run shader parsers!", "ERROR");
    return false;
  }
  const char* const directories[] = {"Shaders"};
  if (!LoadShaderLibraries(1, directories)) {
    ReportEngineMessage("Failed to load shader libraries!", "ERROR");
    return false;
  }
  return true;
}

uint32_t NiSample::RunParserCallback(const char*, NiRenderer*, const char* directory,
                                     bool recurse) {
  NiSample* sample = CurrentSample();
  if (!sample || sample->m_uiCurrentLoader >= sample->m_kParsers.size()) return 0;
  ShaderParser parser = sample->m_kParsers[sample->m_uiCurrentLoader];
  return parser ? parser(directory, recurse) : 0;
}

bool NiSample::RunShaderParsers(const char* directory) {
  NiShaderFactory::SetRunParserCallback(&RunParserCallback);
  if (!RegisterShaderParsers()) return false;
  // MakeMediaPath's buffer is shared: keep a copy while parsers run.
  const std::string path = MakeMediaPath(directory);
  for (uint32_t i = 0; i < m_kParsers.size(); ++i) {
    m_uiCurrentLoader = i;
    NiShaderFactory::RunShaderParser(nullptr, path.c_str(), true);
  }
  return true;
}

bool NiSample::LibraryCallback(const char*, NiRenderer* renderer, int count, char* directories[],
                               bool recurse, NiShaderLibrary** library) {
  if (library) *library = nullptr;
  NiSample* sample = CurrentSample();
  if (!sample || sample->m_uiCurrentLoader >= sample->m_kLibraryLoaders.size()) return true;
  ShaderLibraryLoader loader = sample->m_kLibraryLoaders[sample->m_uiCurrentLoader];
  return !loader || loader(renderer, count, directories, recurse, library);
}

bool NiSample::LoadShaderLibraries(uint32_t count, const char* const directories[]) {
  NiShaderFactory::SetClassCreateCallback(&LibraryCallback);
  if (!RegisterShaderLibraries()) return false;
  std::vector<std::string> copies;
  for (uint32_t i = 0; i < count; ++i)
    copies.emplace_back(MakeMediaPath(directories ? directories[i] : ""));
  std::vector<char*> pointers;
  for (std::string& copy : copies) pointers.push_back(copy.data());
  for (uint32_t i = 0; i < m_kLibraryLoaders.size(); ++i) {
    m_uiCurrentLoader = i;
    if (!NiShaderFactory::LoadAndRegisterShaderLibrary(nullptr, int(count), pointers.data(),
                                                       true)) {
      ReportEngineMessage("Failed to load shader library!", "ERROR");
      return false;
    }
  }
  return true;
}

void ResetEngineSampleState() {
  g_systemCursorCounter = 0;
  g_wrappedCallback = nullptr;
}
