/*
 * Runs the shell around a game: it splits the command line, builds media paths, opens the window,
 * creates the renderer, camera, input system and scene, and passes window messages to the current
 * application. SetCommandLine stores the record that ParseCommandLine turns into settings, so both
 * belong before Initialize, as does CreateMainWindow, whose handle the renderer and input system
 * take. ProcessMessage then handles one message per call or idles on an empty queue. Quitting
 * travels as messages: QuitApplication posts destroy, WindowProc answers with quit, and
 * ProcessMessage returns false. The application pointer, command record and path buffer are
 * process-wide and unlocked.
 */
#include "engine/app/ni_application.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/app/ni_frame_rate.h"
#include "engine/app/ni_visual_tracker.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/app/ni_d3d10_device_dialog.h"
#include "engine/app/ni_dx9_device_dialog.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/dx9/effect/ni_d3dx_effect_library.h"
#include "engine/material/ni_material_library.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "engine/entity/ni_entity_library.h"
#include "platform/log.h"

// Set by the constructor and cleared by the destructor if it still points to that object. Static
// functions such as WindowProc and ParseCommandLine reach the application through it and do
// nothing while it is null.
NiApplication* NiApplication::ms_pkApplication = nullptr;
uint32_t NiApplication::ms_uiScreenshotFormat = 1;
// Owned here: SetCommandLine replaces it and ClearCommand deletes it. It stays null until a
// non-empty command line is set.
NiCommand* NiApplication::ms_pkCommand = nullptr;

namespace {
// Counts the terminator, so a path holds at most 259 characters.
constexpr size_t kPathSize = 260;
const char kDefaultMediaPath[] = "./../../Data/";
std::string g_commandLine;
std::string g_mediaPath = kDefaultMediaPath;
char g_pathBuffer[kPathSize];
NiMessageCallback g_messageCallback = nullptr;

void Report(const char* text, const char* caption) { ReportEngineMessage(text, caption); }

// Indexed by the application's name constants, so the order must follow theirs. An entry missing
// at the end would still compile and leave a null pointer for the constructor to copy into
// m_akNames.
constexpr const char* kNames[NiApplication::kNameCount] = {
    "NiApplication Render Frame",
    "NiApplication Shadow Render Step",
    "NiApplication Main Scene Render Step",
    "NiApplication Main Scene Render Click",
    "NiApplication Main Scene Render View",
    "NiApplication Screen Space Render Step",
    "NiApplication Screen Elements Render Click",
    "NiApplication Screen Elements Render View",
    "NiApplication Screen Texture Render Click",
    "NiApplication Visual Tracker Render Click",
};
}  // namespace

// Logs before calling back, so the text is on record even with no callback installed. The
// callback's third argument is passed as null.
void ReportEngineMessage(const char* text, const char* caption) {
  plat::Log("%s: %s", caption, text);
  if (g_messageCallback) g_messageCallback(text, caption, nullptr);
}

void SetEngineMessageCallback(NiMessageCallback callback) { g_messageCallback = callback; }
NiMessageCallback GetEngineMessageCallback() { return g_messageCallback; }

// --- The command line -----------------------------------------------------------------------

NiCommand::NiCommand(const char* commandLine) {
  const size_t length = std::strlen(commandLine);
  // The terminator is copied too, because the loop below stops at it. The arguments are pointers
  // into this copy, so it must not be resized once they are taken.
  m_kCopy.assign(commandLine, commandLine + length + 1);
  // Line breaks become spaces so that they separate arguments instead of sticking to the end of
  // one.
  for (char& c : m_kCopy)
    if (c == '\r' || c == '\n') c = ' ';
  // Entry 0 is just the start of the buffer; the split arguments begin at 1. For "-d3d10 -full",
  // entries 0 and 1 both read "-d3d10" afterwards and entry 2 reads "-full". That leaves index 0
  // free as FindOption's answer for not found.
  m_kArguments.push_back(m_kCopy.data());
  char* at = m_kCopy.data();
  while (*at) {
    char* token = at;
    if (*at == '"') {
      // A quoted argument starts behind its quote and keeps its spaces, so "my level" in quotes is
      // one argument without them. If the closing quote is missing, it takes the rest of the line.
      token = ++at;
      while (*at && *at != '"') ++at;
    } else {
      while (*at && *at != ' ' && *at != '\t') ++at;
    }
    m_kArguments.push_back(token);
    // Overwrites the separator or closing quote to end the argument in place. At the end of the
    // buffer the terminator is already there, and stepping past it would leave the buffer.
    if (*at) *at++ = 0;
    while (*at == ' ' || *at == '\t') ++at;
  }
  m_kUsed.assign(m_kArguments.size(), 0);
}

// The text belongs to this object's copy, so the pointer dies with the command. An index outside
// the list gives null.
const char* NiCommand::GetArgument(int index) const {
  return index >= 0 && index < GetArgumentCount() ? m_kArguments[size_t(index)] : nullptr;
}

// Matches the name exactly, case included, against arguments that start with one '-'. A match is
// marked used and is not found again, so a repeated option needs a call for each occurrence. The
// result is the argument's index, from which the caller can read a following value with
// GetArgument; 0 means no match.
int NiCommand::FindOption(const char* name) {
  for (size_t i = 1; i < m_kArguments.size(); ++i) {
    const char* arg = m_kArguments[i];
    if (m_kUsed[i] || arg[0] != '-' || !name || std::strcmp(arg + 1, name) != 0) continue;
    m_kUsed[i] = 1;
    return int(i);
  }
  m_pcLastError = "option not found";
  return 0;
}

void NiApplication::SetCommandLine(const char* commandLine) {
  // The plain text is replaced even by null or empty input, but in that case the function returns
  // before touching the record parsed earlier.
  g_commandLine = commandLine ? commandLine : "";
  if (!commandLine || !*commandLine) return;
  // A second call replaces the record (the earlier one is freed, not lost).
  delete ms_pkCommand;
  ms_pkCommand = new NiCommand(commandLine);
}

const std::string& NiApplication::GetCommandLine() { return g_commandLine; }

// Needs both an application and a command record, so it must follow the constructor and
// SetCommandLine. Options only switch settings on, or the dialog off; an absent option leaves the
// application's own choice alone.
void NiApplication::ParseCommandLine() {
  NiApplication* app = ms_pkApplication;
  NiCommand* command = ms_pkCommand;
  if (!app || !command) return;
  if (command->FindOption("d3d10")) app->m_bD3D10 = true;
  if (command->FindOption("full")) {
    app->m_bFullscreen = true;
    app->m_bShowDeviceDialog = false;
  }
  if (command->FindOption("refrast")) app->m_bRefRast = true;
  // The reference rasterizer wins over software vertex processing: "-refrast -swvertex" sets only
  // m_bRefRast. The lookup stands first in the condition, so the option counts as used either way.
  if (command->FindOption("swvertex") && !app->m_bRefRast) app->m_bSWVertex = true;
  if (command->FindOption("nvperf")) app->m_bNVPerfHUD = true;
  // A repeatable run: with a fixed step of 1/60, the quit time of 10 corresponds to 600 steps and
  // the screenshot period of 2 to 120 steps.
  if (command->FindOption("test")) {
    app->m_bFixedStep = true;
    app->m_fFixedFrameTime = 1.0f / 60.0f;
    app->m_fQuitTime = 10.0f;
    app->m_bAutoScreenshot = true;
    app->m_fScreenshotPeriod = 2.0f;
  }
}

void NiApplication::SetMediaPath(const char* folder) {
  g_mediaPath = folder ? folder : "";
  if (g_mediaPath.size() >= kPathSize) g_mediaPath.resize(kPathSize - 1);
}

// Joins the media folder and a relative name, turning slashes into backslashes. With the default
// folder, "/Textures/a.dds" gives ".\..\..\Data\Textures\a.dds". The result lives in one shared
// buffer that the next call overwrites, so a caller that keeps it must copy it.
const char* NiApplication::MakeMediaPath(const char* relative) {
  std::string joined = g_mediaPath + (relative ? relative : "");
  if (joined.size() >= kPathSize) {
    plat::Log("media path: '%s' longer than %zu characters, cut", joined.c_str(), kPathSize - 1);
    joined.resize(kPathSize - 1);
  }
  size_t out = 0;
  for (size_t i = 0; i < joined.size(); ++i) {
    char c = joined[i] == '/' ? '\\' : joined[i];
    // Drops repeated backslashes, except within the first two characters, so a network path keeps
    // its leading pair.
    if (c == '\\' && out >= 2 && g_pathBuffer[out - 1] == '\\') continue;
    g_pathBuffer[out++] = c;
  }
  // The output is never longer than the joined text, which was cut to 259 characters, so the
  // terminator fits.
  g_pathBuffer[out] = 0;
  return g_pathBuffer;
}

// --- The application ------------------------------------------------------------------------

NiApplication::NiApplication(const char* caption, uint32_t width, uint32_t height,
                             bool useRenderFrame, uint32_t menu, uint32_t paneCount,
                             uint32_t bitDepth)
    : m_uiMenu(menu),
      m_bFullscreen(bitDepth != 0),
      m_uiBitDepth(bitDepth),
      m_bUseRenderFrame(useRenderFrame),
      m_fQuitTime(FLT_MAX),
      m_fScreenshotPeriod(-FLT_MAX),
      m_fLastScreenshotTime(-FLT_MAX) {
  m_kWindow.caption = caption && *caption ? caption : kDefaultCaption;
  // Render and client size start out equal; OnWindowResize separates them once a status bar takes
  // part of the height.
  m_kWindow.renderWidth = m_kWindow.clientWidth = width;
  m_kWindow.renderHeight = m_kWindow.clientHeight = height;
  m_kWindow.paneCount = paneCount;
  m_kWindow.style = kWindowStyle;
  // Textures reach the renderers through the application's converter.
  NiImageConverter::SetImageConverter(new NiImageFileConverter);
  NiDX9SourceTextureData::SetMipmapByDefault(true);
  // The application constructed last becomes the current one.
  ms_pkApplication = this;
  for (int i = 0; i < kNameCount; ++i) m_akNames[i] = kNames[i];
  // The culler is given the address of m_kVisible, so the array must outlive it. The destructor
  // drops this reference in its body, before the members themselves go.
  m_spCuller = new NiCullingProcess(&m_kVisible);
  // Items added to these before the frame exists are drawn once it does.
  m_spScreenElementsView = new Ni2DRenderView;
  m_spScreenElementsView->SetName(m_akNames[kScreenElementsViewName]);
  m_spScreenTextureClick = new NiScreenTextureRenderClick;
  m_spScreenTextureClick->SetName(m_akNames[kScreenTextureClickName]);
  m_spVisualTrackerClick = new NiVisualTrackerRenderClick;
  m_spVisualTrackerClick->SetName(m_akNames[kVisualTrackerClickName]);
}

void NiApplication::ClearCommand() {
  delete ms_pkCommand;
  ms_pkCommand = nullptr;
}

// Releases whatever is still held, whether or not Terminate ran before; pointers Terminate has
// cleared are simply cleared again. Shutting down the shadow manager is left to Terminate.
NiApplication::~NiApplication() {
  // The engine's plain converter again, unless the engine has already shut
  // down (a converter made now would outlive it).
  if (NiImageConverter::GetImageConverter())
    NiImageConverter::SetImageConverter(new NiImageConverter);
  ClearCommand();
  DestroyStatusBar();
  m_kWindow = WindowRecord{};
  // The test keeps an older application from clearing the pointer of one constructed after it.
  if (ms_pkApplication == this) ms_pkApplication = nullptr;
  SetFrameRate(nullptr);
  m_spFrame = nullptr;
  m_spMainSceneView = nullptr;
  m_spAccumulatorProcessor = nullptr;
  m_spVisualTrackerClick = nullptr;
  m_spScreenTextureClick = nullptr;
  m_spScreenElementsView = nullptr;
  m_spCuller = nullptr;
  for (int i = kNameCount; i-- > 0;) m_akNames[i] = NiFixedString();
  m_spInputSystem = nullptr;
  m_spRenderer = nullptr;
  m_spCamera = nullptr;
  m_spScene = nullptr;
}

// The flag is stored even when there is no element or view yet. Asking whether the view already
// has the element keeps repeated calls with true from listing it twice.
void NiApplication::SetShowFrameRate(bool show) {
  m_bShowFrameRate = show;
  NiScreenElements* element = m_pkFrameRate ? m_pkFrameRate->GetElement() : nullptr;
  if (!element || !m_spScreenElementsView) return;
  if (!show)
    m_spScreenElementsView->RemoveScreenElement(element);
  else if (!m_spScreenElementsView->HasScreenElement(element))
    m_spScreenElementsView->AppendScreenElement(element);
}

bool NiApplication::Initialize() {
  // First, so the renderer can tell the manager its shader versions.
  if (m_bUseRenderFrame) NiShadowManager::Initialize();
  // The order matters: the camera reads the renderer's back buffer for its aspect, and the input
  // parameters carry the renderer. The first failure stops the chain and leaves the earlier parts
  // in place for Terminate to release.
  if (!CreateRenderer() || !CreateCamera() || !CreateInputSystem() || !CreateScene()) return false;
  if (m_bUseRenderFrame && !CreateFrame()) return false;
  // Runs after the creation steps so that whatever they put into the scene is brought up to date
  // at time zero before the first frame.
  UpdateSceneAndCameraAtStart();
  return CreateVisualTrackers();
}

void NiApplication::UpdateSceneAndCameraAtStart() {
  if (m_spScene) {
    m_spScene->Update(0.0f);
    m_spScene->UpdateProperties();
    m_spScene->UpdateEffects();
  }
  if (m_spCamera) m_spCamera->Update(0.0f);
}

// Tears down from users to what they use: the frame and its views, then the input system, which
// was given the renderer, then scene and camera, and the renderer last.
void NiApplication::Terminate() {
  SetFrameRate(nullptr);
  if (m_spVisualTrackerClick) m_spVisualTrackerClick->RemoveAllTrackers();
  m_spFrame = nullptr;
  m_spMainSceneView = nullptr;
  m_spAccumulatorProcessor = nullptr;
  // Emptied while the scene still exists, so that the culling results do not outlast the objects
  // they refer to.
  m_kVisible.RemoveAll();
  m_spInputSystem = nullptr;
  m_spScene = nullptr;
  m_spCamera = nullptr;
  // The shadow maps' textures belong to the renderer: the manager goes first.
  if (m_bUseRenderFrame) NiShadowManager::Shutdown();
  m_spRenderer = nullptr;
}

bool NiApplication::CreateScene() {
  m_spScene = new NiNode(0);
  return true;
}

bool NiApplication::CreateCamera() {
  m_spCamera = new NiCamera;
  uint32_t w = m_kWindow.renderWidth, h = m_kWindow.renderHeight;
  if (m_spRenderer) {
    // The back buffer's size is preferred to the window record's, because the renderer may have
    // been created at another size, for example through the device dialog.
    if (const Ni2DBuffer* back = m_spRenderer->GetDefaultBackBuffer()) {
      w = back->GetWidth();
      h = back->GetHeight();
    }
  }
  // A height of zero gives a square view instead of a division by zero.
  const float aspect = h ? float(w) / float(h) : 1.0f;
  // The angle is 10 degrees in radians, half of a 20 degree vertical view. Its tangent is about
  // 0.176, so a 1024 by 768 buffer, with aspect 1.333, gets a half width of about 0.235.
  const float t = std::tan(0.17453294f);
  m_spCamera->SetViewFrustum(NiFrustum(-t * aspect, t * aspect, t, -t, 1.0f, 1000.0f, false));
  m_spCamera->SetViewPort(NiRect{0.0f, 1.0f, 1.0f, 0.0f});
  return true;
}

namespace {

// The Direct3D 9 renderer as the application asks for it: through the
// device dialog when it may be shown and no bit depth was given, else
// directly from the application's settings. The dialog's answers come back
// into the application.
NiRenderer* CreateDX9Renderer(NiApplication& app) {
  const NiDX9DisplaySystemInfo* system = NiDX9Renderer::GetSystemDesc();
  if (!system) {
    plat::Log("DX9 renderer: no graphics device system");
    return nullptr;
  }
  // A given bit depth already fixes the mode, so the dialog is skipped even if it may be shown.
  if (app.m_bShowDeviceDialog && app.m_uiBitDepth == 0) {
    const NiApplication::WindowRecord& window = app.GetWindowRecord();
    NiDX9Renderer* renderer = CreateDX9RendererThroughDialog(
        window.mainWindow, window.renderWindow, window.renderWidth, window.renderHeight,
        app.m_bStencil, app.m_bMultithreaded, app.m_bRefRast, app.m_bSWVertex, app.m_bNVPerfHUD,
        app.m_bFullscreen);
    if (!renderer) plat::Log("DX9 renderer: %s", NiDX9Renderer::GetLastErrorString());
    return renderer;
  }
  uint32_t flags = 0;
  if (app.m_bStencil) flags |= NiDX9Renderer::USE_STENCIL;
  if (app.m_bMultithreaded) flags |= NiDX9Renderer::USE_MULTITHREADED;
  uint32_t adapter = 0;
  uint32_t deviceType = 0;
  // If no adapter description contains the name, the search changes nothing and the defaults,
  // adapter 0 and device type 0, stay in force.
  if (app.m_bNVPerfHUD) {
    // The performance tool shows up as an adapter of its own.
    for (uint32_t i = 0; i < system->GetAdapterCount(); ++i) {
      const NiDX9AdapterInfo* info = system->GetAdapter(i);
      if (!info || info->GetIdentifier().description.find("NVPerfHUD") == std::string::npos)
        continue;
      adapter = i;
      deviceType = app.m_bRefRast ? 4u : app.m_bSWVertex ? 6u : 5u;
      break;
    }
  }
  const NiApplication::WindowRecord& window = app.GetWindowRecord();
  uint32_t width = window.renderWidth, height = window.renderHeight;
  uintptr_t deviceWindow = window.mainWindow, focusWindow = window.mainWindow;
  // Three cases: depth 16 or 32 is full screen, with 16 also asking for 16-bit buffers; otherwise
  // m_bFullscreen, as set by "-full", is full screen without a buffer flag; what remains is
  // windowed. The focus window is the main window in all three.
  if (app.m_uiBitDepth == 16 || app.m_uiBitDepth == 32) {
    flags |= NiDX9Renderer::USE_FULLSCREEN;
    if (app.m_uiBitDepth == 16) flags |= NiDX9Renderer::USE_16BITBUFFERS;
  } else if (app.m_bFullscreen) {
    flags |= NiDX9Renderer::USE_FULLSCREEN;
  } else {
    // The render window's own size.
    width = height = 0;
    deviceWindow = window.renderWindow;
  }
  NiDX9Renderer* renderer = NiDX9Renderer::Create(width, height, flags, deviceWindow, focusWindow,
                                                  adapter, deviceType, 0, 0, 0, 0, 0, 1, 0);
  if (!renderer) plat::Log("DX9 renderer: %s", NiDX9Renderer::GetLastErrorString());
  return renderer;
}

// The second renderer, asked for with "-d3d10", through the device dialog
// unless the application skips it.
NiPointer<NiRenderer> CreateD3D10Renderer(NiApplication& app) {
  // The renderer's numbered errors need their record to be kept.
  if (!NiD3D10HasErrorRecord()) NiD3D10CreateErrorRecord();
  // The system description may have been enumerated earlier; it is listed here only if it has not
  // been.
  NiD3D10SystemDescPtr system;
  NiD3D10SystemDesc::GetSystemDesc(system);
  if (!system || (!system->IsEnumerated() && !system->Enumerate())) {
    plat::Log("D3D10 renderer: no adapter can be listed");
    return nullptr;
  }
  // One adapter with a hardware device is enough. This test comes before the dialog, so the user
  // is not shown one that could not lead to a hardware device.
  bool hardware = false;
  for (uint32_t i = 0; i < system->GetAdapterCount(); ++i)
    hardware = hardware || system->GetAdapter(i)->GetHardwareDeviceDesc();
  if (!hardware) {
    plat::Log("D3D10 renderer: no adapter offers a hardware device");
    return nullptr;
  }
  const NiApplication::WindowRecord& window = app.GetWindowRecord();
  if (app.m_bShowDeviceDialog) {
    NiD3D10RendererPtr renderer =
        CreateD3D10RendererThroughDialog(window.mainWindow, window.renderWidth, window.renderHeight,
                                         app.m_bRefRast, !app.m_bMultithreaded, app.m_bFullscreen);
    if (!renderer) {
      plat::Log("D3D10 renderer: %s", NiD3D10GetLastErrorString());
      return nullptr;
    }
    // The new smart pointer takes its reference before the local one gives up its own. Returning
    // the raw pointer would let the renderer be destroyed on the way out.
    return NiPointer<NiRenderer>(renderer.Get());
  }
  NiD3D10RendererSettings settings =
      app.m_bFullscreen
          ? NiD3D10RendererSettings()
          : NiD3D10RendererSettings(window.mainWindow, window.renderWidth, window.renderHeight);
  settings.m_eDriverType =
      app.m_bRefRast ? plat::gpu::rt::DriverType::kReference : plat::gpu::rt::DriverType::kHardware;
  // The inverse of the multithreaded setting, like the negated argument handed to the dialog
  // above.
  settings.m_uiCreateFlags = app.m_bMultithreaded ? 0 : 1;
  NiD3D10RendererPtr renderer;
  if (!NiD3D10Renderer::Create(settings, renderer)) {
    plat::Log("D3D10 renderer: %s", NiD3D10GetLastErrorString());
    return nullptr;
  }
  return NiPointer<NiRenderer>(renderer.Get());
}

}  // namespace

bool NiApplication::CreateRenderer() {
  // A data name: the file layer takes no absolute paths.
  NiMaterial::SetGeneratedShaderDirectory(GetGeneratedShaderFolder());
  // Releases an earlier renderer first. The assignment below evaluates its right side before
  // dropping the old value, so without this line two renderers would exist at once.
  m_spRenderer = nullptr;
  m_spRenderer =
      m_bD3D10 ? CreateD3D10Renderer(*this) : NiPointer<NiRenderer>(CreateDX9Renderer(*this));
  NiRenderer* renderer = m_spRenderer;
  // There is no fallback from one renderer to the other. The factories log the detailed cause; the
  // user gets the general message here.
  if (!renderer) {
    Report(m_bD3D10 ? "Unable to create a D3D10 Renderer.\nThis symptom may indicate you are not "
                      "running on a D3D10-capable graphics card.\n"
                    : "Unable to create a DX9 Renderer.\n",
           m_bD3D10 ? "D3D10 Renderer Creation Failed" : "DX9 Renderer Creation Failed");
    return false;
  }
  renderer->SetBackgroundColor(NiColorA{0.5f, 0.5f, 0.5f, 1.0f});
  return true;
}

// --- The window -----------------------------------------------------------------------------

plat::WindowHandle NiApplication::CreateMainWindow(int showCommand) {
  m_kWindow.mainWindow =
      plat::window::Create(kDefaultCaption, m_kWindow.caption, int(m_kWindow.renderWidth),
                           int(m_kWindow.renderHeight), m_bFullscreen, showCommand);
  // Must be set before CreateStatusBar, whose resize call updates the render size only when a
  // render window exists.
  m_kWindow.renderWindow = m_kWindow.mainWindow;
  if (!m_bFullscreen) CreateStatusBar();
  return m_kWindow.mainWindow;
}

void NiApplication::CreateStatusBar() {
  if (m_kWindow.paneCount == 0 || m_kWindow.statusBarExists || m_bFullscreen) return;
  m_kWindow.paneTexts.assign(m_kWindow.paneCount, std::string());
  // Set before the resize call, which then lays out the pane edges and takes the bar's height off
  // the render area.
  m_kWindow.statusBarExists = true;
  OnWindowResize(m_kWindow.clientWidth, m_kWindow.clientHeight, plat::kSizeRestored, 0);
}

void NiApplication::DestroyStatusBar() {
  if (m_kWindow.paneCount == 0 || !m_kWindow.statusBarExists) return;
  m_kWindow.statusBarExists = false;
  m_kWindow.paneTexts.clear();
  m_kWindow.paneEdges.clear();
}

void NiApplication::SetStatusText(uint32_t pane, const char* text) {
  // The text list has paneCount entries only while the bar exists, so both tests are needed before
  // indexing it.
  if (pane >= m_kWindow.paneCount || !m_kWindow.statusBarExists) return;
  m_kWindow.paneTexts[pane] = text ? text : "";
}

bool NiApplication::OnWindowResize(uint32_t width, uint32_t height, uint32_t, uint32_t) {
  m_kWindow.clientWidth = width;
  m_kWindow.clientHeight = height;
  // The client size includes the bar, the render size does not.
  const uint32_t bar = m_kWindow.statusBarExists ? kStatusBarHeight : 0;
  if (m_kWindow.statusBarExists) {
    m_kWindow.paneEdges.assign(m_kWindow.paneCount, 0);
    // Right edges, multiplied before dividing to limit rounding: 800 pixels and three panes give
    // 266, 533 and 800. The count cannot be zero here, since CreateStatusBar makes no bar without
    // panes.
    for (uint32_t i = 0; i < m_kWindow.paneCount; ++i)
      m_kWindow.paneEdges[i] = (i + 1) * width / m_kWindow.paneCount;
    m_kWindow.paneEdges.back() = width;
  }
  if (m_kWindow.renderWindow) {
    m_kWindow.renderWidth = width;
    // Guards the unsigned subtraction: a window no taller than the bar gets a render height of 0
    // instead of a huge number.
    m_kWindow.renderHeight = height > bar ? height - bar : 0;
  }
  return true;
}

// The caller owns the result and must delete it. It has to be of the DI8 kind, as
// CreateDI8InputSystem answers null for any other. The action names stay empty, which selects the
// defaults.
NiInputSystem::CreateParams* NiApplication::GetInputSystemCreateParams() {
  auto* params = new NiDI8InputSystem::DI8CreateParams;
  params->m_spRenderer = m_spRenderer;
  params->m_uiKeyboardFlags = 0x90000000u;
  params->m_uiMouseFlags = GetExclusiveMouse() ? 0x50000000u : 0x90000000u;
  params->m_uiThirdFlags = 2;
  params->m_iAxisMin = -100;
  params->m_iAxisMax = 100;
  params->m_hWnd = m_kWindow.mainWindow;
  return params;
}

bool NiApplication::CreateInputSystem() {
  NiInputSystem::CreateParams* params = GetInputSystemCreateParams();
  m_spInputSystem = CreateDI8InputSystem(params);
  // Deleted through the base type, which its virtual destructor allows, and before the test below
  // so that the failure path frees it too.
  delete params;
  if (!m_spInputSystem) {
    ReportEngineMessage("CreateInputSystem: Creation failed.", "NiApplication Error");
    return false;
  }
  // Just these two answers count as failure; any other status lets creation go on.
  const uint32_t status = m_spInputSystem->CheckEnumerationStatus();
  if (status == NiInputErr::kNoEnumeration || status == NiInputErr::kEnumerationOther) return false;
  // Mouse and keyboard are required. Gamepads are not checked, so the application starts without
  // one.
  if (!m_spInputSystem->OpenMouse() || !m_spInputSystem->OpenKeyboard()) {
    ReportEngineMessage("CreateInputSystem: Mouse or keyboard failed to open.",
                        "NiApplication Error");
    return false;
  }
  return true;
}

void NiApplication::ConfigureInputDevices() {
  if (m_spInputSystem) m_spInputSystem->ConfigureDevices();
}

void NiApplication::UpdateInput() {
  if (!m_spInputSystem) return;
  const uint32_t result = m_spInputSystem->GetMode() == NiInputSystem::kMapped
                              ? m_spInputSystem->UpdateActionMap()
                              : m_spInputSystem->UpdateAllDevices();
  // Reacquiring does not repeat the update, so the devices are read again on the next call.
  if (result == NiInputErr::kLost) m_spInputSystem->AcquireAllDevices();
}

// Acts on the state left by the last UpdateInput, so that must run first in a frame. Escape and F2
// react to the press itself, and Escape wins if both went down together.
void NiApplication::ProcessInput() {
  ProcessVisualTrackerInput();
  if (!m_spInputSystem) return;
  if (NiInputKeyboard* keyboard = m_spInputSystem->GetKeyboard()) {
    if (keyboard->KeyWentDown(NiInputKey::kEscape))
      QuitApplication();
    else if (keyboard->KeyWentDown(NiInputKey::kF2))
      ConfigureInputDevices();
  }
  for (uint32_t slot = 0; slot < NiInputSystem::kMaxGamePads; ++slot) {
    NiInputGamePad* pad = m_spInputSystem->GetGamePad(slot);
    // Tests for held buttons, not fresh presses, so Start and Select need not go down in the same
    // frame.
    if (pad && pad->ButtonIsDown(NiPadButton::kStart) && pad->ButtonIsDown(NiPadButton::kSelect))
      QuitApplication();
  }
}

// Checks the input system itself, because ProcessInput calls it before making its own check.
void NiApplication::ProcessVisualTrackerInput() {
  if (!m_spInputSystem) return;
  NiInputKeyboard* keyboard = m_spInputSystem->GetKeyboard();
  if (keyboard && keyboard->KeyWentDown(NiInputKey::kF11))
    SetVisualTrackersVisible(!m_bTrackersShown);
  for (uint32_t slot = 0; slot < NiInputSystem::kMaxGamePads; ++slot) {
    NiInputGamePad* pad = m_spInputSystem->GetGamePad(slot);
    if (pad && pad->ButtonWentDown(NiPadButton::kB)) SetVisualTrackersVisible(!m_bTrackersShown);
  }
}

void NiApplication::QuitApplication() {
  // Posting instead of closing at once lets the current input pass finish while the window and
  // devices still exist.
  plat::window::Post(plat::Message{m_kWindow.mainWindow, plat::kMsgDestroy, 0, 0});
}

int64_t NiApplication::WindowProc(const plat::Message& msg) {
  NiApplication* app = ms_pkApplication;
  // Messages that arrive before an application is constructed or after it is destroyed are
  // dropped.
  if (!app) return 0;
  bool handled = false;
  switch (msg.id) {
    case plat::kMsgDestroy:
      app->OnWindowDestroy(0, 0);
      plat::window::Post(plat::Message{msg.window, plat::kMsgQuit, 0, 0});
      return 0;
    case plat::kMsgSize:
      // The low 16 bits hold the width and the next 16 the height: 0x03000400 is 1024 by 768.
      handled = app->OnWindowResize(uint32_t(msg.lparam & 0xFFFF),
                                    uint32_t((msg.lparam >> 16) & 0xFFFF), uint32_t(msg.wparam), 0);
      break;
    default:
      handled = app->OnWindowMessage(msg);
      break;
  }
  (void)handled;  // unhandled messages get the window layer's default: nothing
  return 0;
}

bool NiApplication::ProcessMessage() {
  plat::Message msg;
  // Idle work runs only when no message waits, so a steady flow of messages delays OnIdle.
  if (!plat::window::Peek(&msg)) {
    OnIdle();
    return true;
  }
  if (msg.id == plat::kMsgQuit) return false;
  plat::window::Dispatch(msg);
  return true;
}

// --- The game's entry points ---------------------------------------------------------------

void RestoreCursor() {}

int64_t EngineWindowProc(const plat::Message& msg) { return NiApplication::WindowProc(msg); }

void ResetEngineApplicationState() {
  g_commandLine.clear();
  g_mediaPath = kDefaultMediaPath;
  g_pathBuffer[0] = 0;
  // A live application keeps its command record; its destructor clears it.
  if (!NiApplication::GetApplication()) NiApplication::ClearCommand();
  NiInputSystem::ResetProcessState();
}

void NiRegisterEngineLibraries() {
  // Makes further calls do nothing, so each library registers once per process. The flag is set
  // before the work starts and takes no lock.
  static bool registered = false;
  if (registered) return;
  registered = true;
  NiRegisterAnimationLibrary();
  NiRegisterMaterialLibrary();
  // A named object, not a temporary, so it lives until the function returns, past the
  // registrations below.
  const NiDX9LibraryRegistrar dx9;
  NiRegisterD3DXEffectShaderLibrary();
  NiRegisterEntityLibrary();
  NiD3D10LibraryRegister();
}
