/*
 * Builds and runs the layer between the bare application and a sample program: an engine-drawn
 * cursor, a UI with a log window, camera navigation and shader loading. Initialize makes the parts
 * in a fixed order and stops at the first failure; Terminate drops them again. In a frame,
 * UpdateFrame moves the cursor by the mouse deltas, EndUpdate feeds UI input and navigation, and
 * RenderFrame draws scene, UI and cursor, either directly or through the steps CreateFrame
 * appended. The shader callbacks get no context argument, so they find the sample through the
 * application singleton and the loader through m_uiCurrentLoader.
 */
#include "engine/app/ni_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/app/ui/ni_ui_manager.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_shadow_manager.h"
#include "platform/log.h"

namespace {
// The entries follow the order of SampleNameIndex: the constructor copies them by position, while
// steps and clicks pick them by enumerator.
constexpr const char* kSampleNames[NiSample::kSampleNameCount] = {
    "NiSample UI Manager Render Step",
    "NiSample UI Manager Render Click",
    "NiSample Cursor Render Step",
    "NiSample Cursor Render Click",
};

// Starts at 0, which counts as shown. CreateCursor takes it to -1; a message under an exclusive
// mouse lifts it to 0 and then drops it back to -1.
int32_t g_systemCursorCounter = 0;
NiMessageCallback g_wrappedCallback = nullptr;

// Null when there is no application or it is not a NiSample; both shader callbacks test for that.
NiSample* CurrentSample() { return dynamic_cast<NiSample*>(NiApplication::GetApplication()); }

// Drops the report unread, so failures have to be noticed through the return values that
// CreateShaderSystem checks.
uint32_t IgnoreShaderErrors(const char*, uint32_t, bool) { return 0; }
}  // namespace

void NiCursorRenderClick::PerformRendering(uint32_t) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (renderer) {
    const uint32_t state = renderer->GetFrameState();
    const bool inFrame = state == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
                         state == NiRenderer::FRAMESTATE_INSIDE_OFFSCREEN_FRAME ||
                         state == NiRenderer::FRAMESTATE_INTERNAL_FRAME;
    // Outside a frame the camera data is left alone. Inside one a render target group must be
    // active, except in an internal frame, which passes without that test.
    if (inFrame &&
        (renderer->IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME))
      renderer->SetScreenSpaceCameraData(&m_kViewport);
  }
  const float start = NiGetElapsedSeconds();
  for (uint32_t i = 0; i < m_kCursors.GetSize(); ++i)
    if (NiCursor* cursor = m_kCursors.GetAt(i)) cursor->Draw();
  m_fRenderTime = NiGetElapsedSeconds() - start;
  // The list size is reported, so an entry counts whether or not its Draw put anything on the
  // screen.
  m_uiNumObjectsDrawn = m_kCursors.GetSize();
}

// Returns the new count. Calls must be paired: after two hides from 0 the count is -2, and it
// takes two shows to bring the pointer back.
int32_t NiSample::ShowSystemCursor(bool show) {
  return show ? ++g_systemCursorCounter : --g_systemCursorCounter;
}

int32_t NiSample::GetSystemCursorCounter() { return g_systemCursorCounter; }

NiSample::NiSample(const char* caption, uint32_t width, uint32_t height, bool useRenderFrame,
                   uint32_t menu, uint32_t paneCount, uint32_t bitDepth)
    : NiApplication(caption, width, height, useRenderFrame, menu, paneCount, bitDepth) {
  m_kUISlot1.Initialize(this, &NiSample::DoNothing);
  m_kUISlot2.Initialize(this, &NiSample::ToggleNavigationHelp);
  m_kUISlot3.Initialize(this, &NiSample::CycleNavigationController);
  m_kUISlot4.Initialize(this, &NiSample::QuitApplication);
  for (int i = 0; i < kSampleNameCount; ++i) m_akSampleNames[i] = kSampleNames[i];
  // The engine draws its own cursor, so the mouse is taken exclusively.
  m_bExclusiveMouse = true;
  // The click exists from construction on, so CreateCursor can add the cursor to it and
  // CreateFrame can put it into the cursor step.
  m_spCursorClick = new NiCursorRenderClick;
  m_spCursorClick->SetName(m_akSampleNames[kCursorClickName]);
}

NiSample::~NiSample() {
  m_spCursorClick = nullptr;
  m_spCursor = nullptr;
  for (int i = kSampleNameCount; i-- > 0;) m_akSampleNames[i] = NiFixedString();
}

// The order matters: the cursor needs the renderer's default target group, the UI is handed the
// input system and the cursor, and the controllers take the camera. A failure returns at once and
// leaves what was already made in place.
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

// The sample's own references to controllers, labels and cursor go first, then the managers, and
// the base class last.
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
  NiSystemCursor::Destroy();
  NiUIManager::SetCursorPositionFunction(nullptr);
  NiNavigationManager::Shutdown();
  NiUIManager::Shutdown();
  NiApplication::Terminate();
}

bool NiSample::CreateInputSystem() {
  // A message shown while the mouse is held exclusively brings the system
  // pointer back for as long as it is up.
  NiMessageCallback installed = GetEngineMessageCallback();
  // Wrapping again while MessageWrapper is installed would store it as its own target, and the
  // next message would recurse without end.
  if (installed != &MessageWrapper) {
    g_wrappedCallback = installed;
    SetEngineMessageCallback(&MessageWrapper);
  }
  return NiApplication::CreateInputSystem();
}

void NiSample::MessageWrapper(const char* text, const char* caption, void* extra) {
  NiApplication* app = NiApplication::GetApplication();
  // The mouse mode is read once, before the wrapped call, so the show and the hide stay paired
  // even if the callback changes the mode.
  const bool exclusive = app && app->GetExclusiveMouse();
  if (exclusive) ShowSystemCursor(true);
  if (g_wrappedCallback) g_wrappedCallback(text, caption, extra);
  if (exclusive) ShowSystemCursor(false);
}

bool NiSample::CreateCursor() {
  NiRenderer* renderer = m_spRenderer;
  NiRenderTargetGroup* target = renderer ? renderer->GetDefaultRenderTargetGroup() : nullptr;
  if (!target) return false;
  // Spans the first buffer of the default target: 640 by 480 gives {0, 640, 0, 480}.
  const NiCursor::Rect rect{0, int32_t(target->GetWidth(0)), 0, int32_t(target->GetHeight(0))};
  // The atlas sits at the top of the data tree.
  m_spCursor = NiSystemCursor::Create(renderer, rect, 4, 13, NiSystemCursor::kDefaultImage);
  if (!m_spCursor) {
    plat::Log("sample: the cursor image '%s' could not be loaded", NiSystemCursor::kDefaultImage);
    return false;
  }
  // The platform tells no pointer position, only its moves: the cursor
  // starts where it does when the position cannot be asked.
  m_spCursor->SetPosition(kCursorStartX, kCursorStartY);
  m_spCursor->Show(true);
  ShowSystemCursor(false);
  // This serves the render-frame path; without a render frame, RenderUIAndCursor draws m_spCursor
  // itself.
  if (m_spCursorClick) m_spCursorClick->AppendCursor(m_spCursor);
  NiUIManager::SetCursorPositionFunction(&NiCursor::PositionOf);
  return true;
}

bool NiSample::CreateUISystem() {
  NiUIManager::Create();
  NiUIManager* manager = NiUIManager::Get();
  if (!manager) return false;
  // The skin sits at the top of the data tree.
  if (!manager->Initialize(m_spInputSystem, "UISkinFull.dds", m_spCursor)) {
    plat::Log("sample: the UI could not be set up");
    return false;
  }
  // The layout sizes derive from the character cell. With w = 0.01 and h = 0.02 the element is
  // 0.06 high and min(0.25, 0.4) = 0.25 wide, the title is 0.055 high, the margin is 0.015 and the
  // top offset is 0.01 + 0.055 = 0.065.
  const float h = manager->GetCharacterHeight(), w = manager->GetCharacterWidth();
  m_fUIElementHeight = 3.0f * h;
  m_fUIElementWidth = std::min(25.0f * w, 0.4f);
  m_fTitleHeight = 2.75f * h;
  m_fLeftMargin = 1.5f * w;
  m_fTopOffset = 0.5f * h + 2.75f * h;
  if (m_bUIEnabled && !NiNavigationManager::Create()) return false;
  manager->AddGamepadHotkey(12, &m_kUISlot1, NiUIInputFlag::kPressed, 0);
  manager->AddKeyboardHotkey(44, &m_kUISlot1, NiUIInputFlag::kPressed, 0);
  manager->SetVisible(false);
  return true;
}

bool NiSample::CreateNavigationControllers() {
  if (!m_bUIEnabled) return true;
  NiNavigationManager* navigation = NiNavigationManager::Get();
  if (!navigation) return false;
  // The default settings give (0, 0, 1), so both controllers start with z as up.
  const NiPoint3 up(m_afNavigationSettings[0], m_afNavigationSettings[1],
                    m_afNavigationSettings[2]);
  m_spFlyController = new NiFlyNavigationController(m_spCamera, m_spCamera, "\"Flying\" Mode",
                                                    m_fNavigationScale, up, false, false);
  m_spOrbitController =
      new NiOrbitNavigationController(m_spCamera, "\"Orbiting\" Mode", m_fNavigationScale, up);
  navigation->AddController(m_spFlyController);
  navigation->AddController(m_spOrbitController);
  return true;
}

// A controller that was not made is skipped and the result is still true, so true does not prove
// that a target was set. Only the flying controller uses the reference object.
bool NiSample::SetNavigationTarget(NiAVObject* target, NiAVObject* reference, const NiPoint3& up,
                                   float scale) {
  if (!m_bUIEnabled) return true;
  // Zero and negative scales become 0.00001, which keeps the flying distance and the orbit radius
  // above zero.
  if (scale < 0.00001f) scale = 0.00001f;
  if (m_spFlyController) {
    m_spFlyController->SetUpAxis(up);
    m_spFlyController->m_fDistance = scale;
    m_spFlyController->SetControlledObject(target);
    m_spFlyController->SetOrientationObject(reference);
  }
  if (m_spOrbitController) {
    m_spOrbitController->m_fRadius = scale;
    m_spOrbitController->SetControlledObject(target);
    m_spOrbitController->SetUpAxis(up);
  }
  return true;
}

bool NiSample::CreateLogWindow() {
  NiUIManager* manager = NiUIManager::Get();
  // Without a UI manager the character size is 0 and the group is not added, but the labels are
  // still made, so the log functions keep working.
  const float u = manager ? manager->GetCharacterWidth() : 0.0f;
  const float v = manager ? manager->GetCharacterHeight() : 0.0f;
  m_fTitleHeight = 2.75f * v;
  m_fLeftMargin = 1.5f * u;
  m_fTopOffset = 0.5f * v + m_fTitleHeight;
  NiUIGroupPtr group = new NiUIGroup("Output Log", m_fTitleHeight, true);
  const float w = std::min(35.0f * u, 0.45f);
  const float h = float(m_uiLogLineCount) * v;
  const float groupWidth = w + 2.0f * m_fLeftMargin;
  // y runs down the window as rows are placed. With v = 0.02 and three log lines, the rate label
  // sits at 0.065, the log at 0.095, and the window ends at 0.095 + 0.06 + 0.02 = 0.175.
  float y = m_fTopOffset;
  const NiColorA black{0.0f, 0.0f, 0.0f, 1.0f}, white{1.0f, 1.0f, 1.0f, 1.0f};
  m_spFrameRateLabel = new NiUILabel("", black, white);
  m_spFrameRateLabel->SetOffset(m_fLeftMargin, y);
  m_spFrameRateLabel->SetSize(w, v);
  group->AddChild(m_spFrameRateLabel);
  y += 1.5f * v;
  m_spLogLabel = new NiUILabel("", black, white);
  m_spLogLabel->SetOffset(m_fLeftMargin, y);
  m_spLogLabel->SetSize(w, h);
  group->AddChild(m_spLogLabel);
  y += h + v;
  AddLogLine(
      "To hide the log and all UI elements, press 'Z' on a keyboard or left analog stick press on "
      "a Gamepad.");
  group->SetOffset(0.0f, 0.0f);
  group->SetSize(groupWidth, y);
  group->UpdateLayout();
  if (manager) manager->AddGroup(group);
  m_fLogWindowEndX = groupWidth;
  m_fLogWindowEndY = y;
  if (m_bUIEnabled) {
    // The empty line reserves a place whose index is kept, so a controller switch rewrites that
    // line instead of adding another.
    m_iNavigationLine = AddLogLine("");
    NiNavigationManager* navigation = NiNavigationManager::Get();
    ShowNavigationControllerType(navigation ? navigation->GetCurrentController() : nullptr);
  }
  return true;
}

int32_t NiSample::AddLogLine(const char* text) {
  const std::string line = text ? text : "";
  m_kLogLines.push_back(line);
  // A line counts its characters plus 2, so "abc" adds 5. SetLogLine adjusts by the difference in
  // characters alone, because the 2 are already in the total.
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

// The text is joined anew after each change, starting with the oldest line, so once the room is
// used up it is the newest lines that do not appear.
void NiSample::RebuildLog() {
  // The label's buffer holds 1,023 characters and the end of text: what
  // does not fit is cut off.
  constexpr size_t kRoom = kLogTextCapacity - 1;
  m_kLogText.clear();
  for (size_t i = 0; i < m_kLogLines.size() && m_kLogText.size() < kRoom; ++i) {
    if (i > 0) m_kLogText += '\n';
    // A line is cut to the room left: with 1,000 characters joined so far, at most 23 more go in.
    // The min keeps the unsigned subtraction from wrapping.
    m_kLogText.append(m_kLogLines[i], 0, kRoom - std::min(kRoom, m_kLogText.size()));
  }
  if (m_kLogText.size() > kRoom) m_kLogText.resize(kRoom);
  if (m_spLogLabel) {
    m_spLogLabel->m_kText = m_kLogText;
    m_spLogLabel->LayoutContents();
  }
}

bool NiSample::FinishUISetup() {
  NiUIManager* manager = NiUIManager::Get();
  if (!manager) return true;
  manager->PrepareRenderGroups();
  // Index 1 needs at least two groups; with fewer, the focus stays as it was.
  if (manager->GetGroupCount() > 1)
    if (NiUIGroup* group = manager->SetFocusedGroup(1)) group->UpdateLayout();
  return true;
}

void NiSample::UpdateFrame() {
  NiApplication::UpdateFrame();
  NiInputMouse* mouse = m_spInputSystem ? m_spInputSystem->GetMouse() : nullptr;
  if (!mouse || !m_spCursor) return;
  const int32_t dx = mouse->GetPositionDelta(0), dy = mouse->GetPositionDelta(1);
  // The position is the sum of relative moves from the place CreateCursor set.
  if (dx || dy) m_spCursor->Move(dx, dy);
}

void NiSample::EndUpdate() {
  if (NiUIManager* manager = NiUIManager::Get()) manager->UpdateInput();
  if (m_bUIEnabled) {
    if (NiNavigationManager* navigation = NiNavigationManager::Get()) navigation->Update();
    // The camera is updated after navigation, so a move made there takes effect in this frame.
    if (m_spCamera) m_spCamera->Update(m_fAccumTime);
  }
  NiApplication::EndUpdate();
  // The label is laid out again on every 30th frame, which at 60 frames a second means twice a
  // second.
  if (m_spFrameRateLabel && m_iFrameCount % 30 == 0) {
    char text[32];
    std::snprintf(text, sizeof text, "Frame Rate: %.1f", double(m_fFrameRate));
    m_spFrameRateLabel->m_kText = text;
    m_spFrameRateLabel->LayoutContents();
  }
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
  // An internal frame begins and clears the default targets even when a group is active; otherwise
  // an active group is kept with its contents.
  if (!renderer->IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME)
    renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                          NiRenderer::CLEAR_ALL);
  CullFrame();
  BeginRender();
  m_uiObjectsDrawn = DrawVisibleObjects(m_spCamera, m_kVisible);
  RenderScreenItems();
  RenderUIAndCursor();
  EndRender();
  // The trackers are drawn after EndRender but before the target group is closed, while they still
  // have a target to draw into.
  RenderVisualTrackers();
  if (renderer->IsRenderTargetGroupActive()) renderer->EndUsingRenderTargetGroup();
}

bool NiSample::CreateFrame() {
  if (!NiApplication::CreateFrame()) return false;
  // The UI step goes in before the cursor step, the same order as in RenderUIAndCursor, so the
  // cursor lies over the UI.
  NiPointer<NiDefaultClickRenderStep> uiStep = new NiDefaultClickRenderStep;
  uiStep->SetName(m_akSampleNames[kUIManagerStepName]);
  NiUIManagerRenderClickPtr uiClick = new NiUIManagerRenderClick;
  uiClick->SetName(m_akSampleNames[kUIManagerClickName]);
  uiStep->AppendRenderClick(uiClick);
  m_spFrame->AppendRenderStep(uiStep);
  NiPointer<NiDefaultClickRenderStep> cursorStep = new NiDefaultClickRenderStep;
  cursorStep->SetName(m_akSampleNames[kCursorStepName]);
  if (m_spCursorClick) cursorStep->AppendRenderClick(m_spCursorClick);
  m_spFrame->AppendRenderStep(cursorStep);
  return true;
}

void NiSample::RenderUIAndCursor() {
  if (NiUIManager* manager = NiUIManager::Get()) manager->Draw(m_spRenderer);
  if (m_spCursor) m_spCursor->Draw();
}

namespace {
// The help group of the current controller, by its index; none when absent.
NiUIGroup* HelpGroup(const std::vector<NiUIGroup*>& groups, NiNavigationManager* navigation) {
  const int32_t index = navigation ? navigation->GetCurrentIndex() : -1;
  return index >= 0 && size_t(index) < groups.size() ? groups[size_t(index)] : nullptr;
}
}  // namespace

void NiSample::CycleNavigationController() {
  if (!m_bUIEnabled) return;
  NiNavigationManager* navigation = NiNavigationManager::Get();
  // The old group is hidden before the switch, because afterwards the current index already names
  // another controller.
  if (NiUIGroup* help = HelpGroup(m_kHelpGroups, navigation)) help->SetVisible(false);
  if (!navigation) return;
  navigation->NextController();
  if (NiUIGroup* help = HelpGroup(m_kHelpGroups, navigation))
    help->SetVisible(m_bNavigationHelpShown);
  ShowNavigationControllerType(navigation->GetCurrentController());
}

void NiSample::ShowNavigationControllerType(NiNavigationController* controller) {
  if (!controller || m_iNavigationLine < 0) return;
  char line[256];
  // The fixed words take 28 characters, so a name longer than 227 is cut to fit the buffer.
  std::snprintf(line, sizeof line, "Navigation Controller Type: %s", controller->GetName());
  SetLogLine(uint32_t(m_iNavigationLine), line);
}

void NiSample::ToggleNavigationHelp() {
  if (!m_bUIEnabled) return;
  // The flag flips even when the current controller has no help group; CycleNavigationController
  // applies it to the next group it finds.
  m_bNavigationHelpShown = !m_bNavigationHelpShown;
  if (NiUIGroup* help = HelpGroup(m_kHelpGroups, NiNavigationManager::Get()))
    help->SetVisible(m_bNavigationHelpShown);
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

// The name is ignored: the index that RunShaderParsers sets before each call picks the parser. No
// sample, an index past the end or a null entry gives 0.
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
  // Cleared first, so the caller sees a null library when no loader runs.
  if (library) *library = nullptr;
  NiSample* sample = CurrentSample();
  if (!sample || sample->m_uiCurrentLoader >= sample->m_kLibraryLoaders.size()) return true;
  ShaderLibraryLoader loader = sample->m_kLibraryLoaders[sample->m_uiCurrentLoader];
  // A null loader counts as success without a library, as does an index past the end; a loader's
  // own failure is passed on.
  return !loader || loader(renderer, count, directories, recurse, library);
}

bool NiSample::LoadShaderLibraries(uint32_t count, const char* const directories[]) {
  NiShaderFactory::SetClassCreateCallback(&LibraryCallback);
  if (!RegisterShaderLibraries()) return false;
  std::vector<std::string> copies;
  for (uint32_t i = 0; i < count; ++i)
    copies.emplace_back(MakeMediaPath(directories ? directories[i] : ""));
  // Pointers are taken only once the copies are complete: a growing vector moves its strings, and
  // a short string may hold its characters inside the object, so earlier pointers would dangle.
  // The copies must also outlive the loads below.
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

// MessageWrapper skips the wrapped call while the callback is null.
void ResetEngineSampleState() {
  g_systemCursorCounter = 0;
  g_wrappedCallback = nullptr;
}
