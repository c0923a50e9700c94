/*
 * Holds the display settings in one shared record, together with the adapter facts they are
 * checked against, and carries changes through to the window and renderer. The first
 * GetDisplaySettings fills the record in a fixed order: adapter number, video memory, enumeration,
 * stored values, validation. A requested change waits in the record until BeginGameFrame makes it
 * current and rebuilds the renderer, putting the former values back if that fails. Gaining or
 * losing the foreground moves the window, the game timer's pause, the stream reader and the device
 * wait together, and can start a delayed rebuild of the player's model.
 */
#include "render/display_settings.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "app/core/cd_stream.h"
#include "app/core/frame_timer.h"
#include "app/core/widescreen.h"
#include "engine/core/ni_renderer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/clock.h"
#include "platform/gpu.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/render_services.h"
#include "render/renderer_frame.h"
#include "render/shader_loading.h"
#include "render/zelko_material.h"
#include "render/zelko_main.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"

namespace {

namespace gpu = plat::gpu;

// Shared by all the functions below. ResetDisplaySettingsState assigns a fresh one, so the
// defaults here are also the state before the first read.
struct State {
  uint32_t adapter = 0;
  DisplaySettings current;
  // An AA of 0 means no change is waiting, which works because a real multisample count starts at
  // 1.
  DisplaySettings pending;
  bool notReadYet = true;
  bool shaderModel3 = true;
  uint32_t adapterCount = 0;
  DisplayModeList modes{};
  MultisampleList multisamples{};
  uint32_t maxPixelShaderSlots = 0;
  int32_t vendor = 0;
  int64_t videoMemoryTotal = 0;
  int64_t textureMemoryExcess = 0;
  // A flag of its own, because 0 is a possible measurement and could not mark "not asked yet".
  bool textureMemoryMeasured = false;
  int64_t textureMemoryAvailable = 0;
  int32_t shaderDetailAtStart = 0;
  bool shaderDetailAtStartNonZero = false;
  bool active = false;
  // True from the hold taken on deactivation to the next activation, so that an activation without
  // an earlier hold releases nothing.
  bool holdsStreamMutex = false;
  bool rebuildArmed = false;
  // Unpaused frames left until StepModelRebuild acts; 0 means idle.
  int32_t rebuildCountdown = 0;
  bool playerModelRebuilt = false;
  int64_t counterFrequency = 0;
  int64_t frameStart = 0;
  float screenFactors[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};
State g;

// The order is shared with the word arrays in ReadDisplaySettings and WriteDisplaySettings; a name
// moved here must move in both.
constexpr const char* kValueNames[6] = {"RESW", "RESH", "AA", "VS", "SHA", "WIN"};

// Built from g.adapter, so ReadAdapter has to run first. Adapter 1 gives the main key followed by
// "/A1".
std::string AdapterKey() {
  char sub[32];
  std::snprintf(sub, sizeof sub, "/A%u", g.adapter);
  return std::string(kDisplaySettingsKey) + sub;
}

// A value stands for a 4-byte word: an integer that fits 32 bits either way.
std::optional<uint32_t> ReadWord(const std::string& key) {
  const std::optional<int64_t> v = plat::settings::GetInt(key);
  if (!v) return std::nullopt;
  // Signed and unsigned spellings of a word are both let in: -1 and 4294967295 pass and end up as
  // the same 32 bits.
  if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<uint32_t>::max()) {
    plat::Log("display settings: '%s' is not a 32-bit value", key.c_str());
    return std::nullopt;
  }
  return static_cast<uint32_t>(*v);
}
void WriteWord(const std::string& key, uint32_t value) { plat::settings::SetInt(key, value); }

// Null when Direct3D could not be had. Callers take that as an adapter with nothing to offer
// rather than as an error.
gpu::System* DeviceSystem() {
  return NiDX9Renderer::GetDirect3D() == 0 ? NiDX9Renderer::GetSystem() : nullptr;
}

void AddMode(int32_t width, int32_t height) {
  // Adapters report one size several times, once for each refresh rate, so repeats are dropped
  // here. The first appearance fixes a size's place in the list.
  if (g.modes.count >= DisplayModeList::kCapacity || IsModeListed(width, height)) return;
  g.modes.modes[g.modes.count++] = {width, height};
}

// The colour and the depth format must both take the sample count, since the two surfaces are used
// together.
bool MultisampleAccepted(gpu::System& system, uint32_t samples) {
  for (gpu::Format format : {gpu::fmt::kX8R8G8B8, gpu::fmt::kD24X8})
    if (system.CheckMultiSample(g.adapter, gpu::DeviceKind::kHardware, format, false, samples,
                                nullptr) != gpu::Result::kOk)
      return false;
  return true;
}

// The limit lies between the common shapes: 800 x 600 gives 1.33 and is not wide, 1280 x 800 gives
// 1.6 and is. A height of 0 skips the division and counts as wide.
void SetWidescreenFromSettings() {
  g_bWidescreen = 1;
  if (g.current.height != 0 && double(g.current.width) / double(g.current.height) < 1.5)
    g_bWidescreen = 0;
}

// The player's clothing model made again once the picture is back.
void StepModelRebuild() {
  if (g.rebuildCountdown == 0 || IsGamePaused()) return;
  if (--g.rebuildCountdown != 0) return;
  // While the fade alpha is at 255 or more the countdown goes back to 1, so the same test is made
  // again on the next unpaused frame.
  if (svc::Camera().FadeAlpha() >= 255.0f) {
    g.rebuildCountdown = 1;
    return;
  }
  // Rebuilt from the player ped when there is one; the player record's
  // rebuild waits for the clothing manager to offer it.
  if (svc::Peds().PlayerPed()) {
    // The countdown is set to 1 again below, so this point is reached frame after frame; the flag
    // is what limits the rebuild to one for each activation.
    if (!g.playerModelRebuilt) {
      svc::Peds().RebuildPlayerModel();
      svc::Peds().RepaintCutscenePlayer();
    }
    g.playerModelRebuilt = true;
  }
  g.rebuildCountdown = 1;
}
}  // namespace

bool GetDisplaySettings(DisplaySettings* out) {
  if (g.notReadYet) {
    g.notReadYet = false;
    // The order matters: enumeration asks about g.adapter, the settings key contains it, and
    // validation compares with the lists that enumeration fills.
    ReadAdapter();
    QueryVideoMemory();
    EnumerateAdapter();
    const bool read = ReadDisplaySettings();
    if (!read || !ValidateDisplaySettings()) {
      // Logged only when the values were read, since otherwise there are no stored values to
      // report.
      if (read)
        plat::Log(
            "display settings: %dx%d AA %d SHA %d %s do not suit the adapter; using the "
            "defaults",
            g.current.width, g.current.height, g.current.AA, g.current.SHA,
            g.current.WIN ? "windowed" : "full screen");
      SetDefaultDisplaySettings();
      WriteDisplaySettings();
    }
    // Taken after validation and kept apart from the current level, which SetShaderDetail can
    // change later in the run.
    g.shaderDetailAtStart = g.current.SHA;
    g.shaderDetailAtStartNonZero = g.current.SHA != 0;
  }
  if (out) *out = g.current;
  return true;
}

void ReadAdapter() {
  g.adapter = ReadWord(std::string(kDisplaySettingsKey) + "/ADAPTER").value_or(0);
}

bool ReadDisplaySettings() {
  const std::string key = AdapterKey();
  // All six are gathered before any is stored, so a missing or oversized value leaves the current
  // settings as they were.
  uint32_t words[6] = {};
  for (int i = 0; i < 6; ++i) {
    const std::optional<uint32_t> v = ReadWord(key + "/" + kValueNames[i]);
    if (!v) return false;
    words[i] = *v;
  }
  g.current.width = int32_t(words[0]);
  g.current.height = int32_t(words[1]);
  g.current.AA = int32_t(words[2]);
  g.current.VS = words[3] != 0;
  g.current.SHA = int32_t(words[4]);
  g.current.WIN = words[5] != 0;
  return true;
}

void WriteDisplaySettings() {
  // This one lies outside the adapter's subkey, because the number is needed to find that subkey
  // at the next start.
  WriteWord(std::string(kDisplaySettingsKey) + "/ADAPTER", g.adapter);
  const std::string key = AdapterKey();
  const uint32_t words[6] = {uint32_t(g.current.width), uint32_t(g.current.height),
                             uint32_t(g.current.AA),    g.current.VS ? 1u : 0u,
                             uint32_t(g.current.SHA),   g.current.WIN ? 1u : 0u};
  for (int i = 0; i < 6; ++i) WriteWord(key + "/" + kValueNames[i], words[i]);
  // Kept for the next start, as the registry keeps them.
  if (!plat::settings::Save())
    plat::Log("display settings: the settings file could not be written");
}

void EnumerateAdapter() {
  // Both lists start again from empty. If there is no system to ask they stay empty, and
  // validation then fails on the AA count.
  g.modes.count = 0;
  g.multisamples.count = 0;
  g.shaderModel3 = true;
  gpu::System* system = DeviceSystem();
  if (!system) {
    // Nothing to ask: no adapter offers anything, and nothing is drawn.
    g.adapterCount = 0;
    return;
  }
  g.adapterCount = system->AdapterCount();
  gpu::Caps caps;
  // The low 16 bits of a shader version hold its major and minor number, so 0x300 is 3.0; the mask
  // drops the shader type kept above them. The pixel and vertex versions must both reach it.
  if (system->GetDeviceCaps(g.adapter, gpu::DeviceKind::kHardware, &caps) != gpu::Result::kOk ||
      (caps.pixelShaderVersion & 0xFFFF) < 0x300 || (caps.vertexShaderVersion & 0xFFFF) < 0x300)
    g.shaderModel3 = false;
  g.maxPixelShaderSlots = caps.maxPixelShader30InstructionSlots;

  const uint32_t modeCount = system->ModeCount(g.adapter, gpu::fmt::kX8R8G8B8);
  if (modeCount == 0) {
    g.shaderModel3 = false;
  } else {
    // Added by hand because the 800 x 600 minimum in the loop would drop it. It goes in first and
    // so heads the list.
    AddMode(640, 480);
    for (uint32_t i = 0; i < modeCount; ++i) {
      gpu::DisplayMode mode;
      if (system->GetMode(g.adapter, gpu::fmt::kX8R8G8B8, i, &mode) != gpu::Result::kOk) continue;
      // The upper limits keep the casts to signed 32 bits below from turning a size negative.
      if (mode.width >= 800 && mode.height >= 600 && mode.width <= INT32_MAX &&
          mode.height <= INT32_MAX)
        AddMode(int32_t(mode.width), int32_t(mode.height));
    }
  }
  if (g.modes.count == 0) g.shaderModel3 = false;

  // One sample, meaning no anti-aliasing, is offered without asking. Counts 2 to 16 are tried only
  // if the formats pass at 1, and with this entry they make at most 16, exactly the list's
  // capacity.
  g.multisamples.samples[g.multisamples.count++] = 1;
  if (MultisampleAccepted(*system, 1))
    for (uint32_t samples = 2; samples <= 16; ++samples)
      if (g.multisamples.count < MultisampleList::kCapacity &&
          MultisampleAccepted(*system, samples))
        g.multisamples.samples[g.multisamples.count++] = int32_t(samples);

  gpu::AdapterInfo info;
  // Cleared before the query, so an adapter that gives no information counts as "other".
  g.vendor = 0;
  if (system->GetAdapterInfo(g.adapter, &info) == gpu::Result::kOk)
    g.vendor = info.vendorId == 0x1002 ? 2 : info.vendorId == 0x10DE ? 1 : 0;
}

void SetDefaultDisplaySettings() {
  if (!g.shaderModel3) return;
  g.current.WIN = false;
  g.current.width = 800;
  g.current.height = 600;
  g.current.AA = 1;
  g.current.VS = false;
  g.current.SHA = 0;
}

bool IsModeListed(int32_t width, int32_t height) {
  for (int32_t i = 0; i < g.modes.count; ++i)
    if (g.modes.modes[i].width == width && g.modes.modes[i].height == height) return true;
  return false;
}

bool ValidateDisplaySettings() {
  const DisplaySettings& s = g.current;
  // Only full screen needs a listed mode; a window may have any size that passes the shape test
  // below.
  if (!s.WIN && !IsModeListed(s.width, s.height)) return false;
  bool aaListed = false;
  for (int32_t i = 0; i < g.multisamples.count; ++i) aaListed |= g.multisamples.samples[i] == s.AA;
  if (!aaListed) return false;
  // Detail 3 needs at least 1000 pixel shader instruction slots; with fewer, 2 is the highest
  // level accepted.
  const int32_t maxDetail = g.maxPixelShaderSlots >= 1000 ? 3 : 2;
  if (s.SHA < 0 || s.SHA > maxDetail) return false;
  // A zero height has no shape at all.
  if (s.height == 0) return false;
  const int64_t ratio = int64_t(s.width) * 1000 / int64_t(s.height);
  // One unsigned comparison checks both ends, as a ratio below 1250 wraps to a huge number. Shapes
  // from 1.250 to 1.800 pass: 1280 x 1024 gives 0, 1920 x 1080 gives 1777 - 1250 = 527, and 2560 x
  // 1080 gives 1120 and fails.
  return uint64_t(ratio - 1250) < 551;
}

const DisplayModeList& GetDisplayModeList() { return g.modes; }
const MultisampleList& GetMultisampleList() { return g.multisamples; }
uint32_t GetMaxPixelShaderSlots() { return g.maxPixelShaderSlots; }
int32_t GetGraphicsVendor() { return g.vendor; }
bool HasShaderModel3() { return g.shaderModel3; }
uint32_t GetDisplayAdapter() { return g.adapter; }

int32_t QueryVideoMemory() {
  if (g.videoMemoryTotal != 0) return 0;
  gpu::System* system = DeviceSystem();
  uint64_t total = 0;
  const gpu::Result r = system ? system->QueryVideoMemory(0, &total) : gpu::Result::kNotAvailable;
  // The caller must see a failure as non-zero, so a failing result whose own number is 0 is
  // returned as -1.
  if (r != gpu::Result::kOk) return int32_t(r) != 0 ? int32_t(r) : -1;
  // Held to the largest signed 32-bit value: an adapter with 8 GB is kept as 2147483647 bytes.
  g.videoMemoryTotal = int64_t(total < uint64_t(INT32_MAX) ? total : uint64_t(INT32_MAX));
  return 0;
}

int64_t GetVideoMemoryTotal() { return g.videoMemoryTotal; }

int64_t MeasureTextureMemory() {
  if (g.textureMemoryMeasured) return g.textureMemoryAvailable;
  NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent();
  gpu::Device* device = renderer ? renderer->GetD3DDevice() : nullptr;
  // Leaves before the measured flag is set, so a call made too early for a device does not block a
  // later one.
  if (!device) return 0;
  g.textureMemoryMeasured = true;
  const uint64_t available = device->AvailableTextureMemory();
  g.textureMemoryAvailable = int64_t(available < uint64_t(INT64_MAX) ? available : INT64_MAX);
  // Compared with the total from QueryVideoMemory, which should therefore have run before. With
  // 3000 available and a total of 2000 the excess is 1000.
  if (g.textureMemoryAvailable > g.videoMemoryTotal)
    g.textureMemoryExcess = g.textureMemoryAvailable - g.videoMemoryTotal;
  return g.textureMemoryAvailable;
}

int64_t GetTextureMemoryExcess() { return g.textureMemoryExcess; }

bool SetFullScreenMode(const DisplaySettings& settings) {
  return settings.width > 0 && settings.height > 0;
}

bool ApplyDisplayMode(bool fullScreenWanted) {
  if (fullScreenWanted && !g.current.WIN) return SetFullScreenMode(g.current);
  return true;
}

void SetPendingDisplaySettings(const DisplaySettings& settings) { g.pending = settings; }
bool IsDisplayChangePending() { return g.pending.AA != 0; }

void SetShaderDetail(uint32_t level) {
  if (level > 3) return;
  g.current.SHA = int32_t(level);
  WriteDisplaySettings();
  FlushZelkoMaterials();
  // Shaders are read again only if the run started with a non-zero level and the new one is
  // non-zero too. Going from 1 to 3 reloads; going from a start at 0 to 2 just stores the level
  // and flushes the materials.
  if (level != 0 && g.shaderDetailAtStartNonZero) ReloadShaders();
}

int32_t GetShaderDetailAtStart() { return g.shaderDetailAtStart; }

void WaitWhileInactive() {
  while (!g.active) {
    plat::window::PumpSystem();
    // Headless, nothing outside the queue can make the window active.
    if (plat::window::Pending() == 0 && !plat::window::System()) return;
    PumpMessages();
  }
}

bool IsApplicationActive() { return g.active; }
// Sets the flag directly, without the window placing, device wait and pause changes of
// ActivateApplication.
void NoteMainWindowShown() { g.active = plat::window::IsActive(); }

bool IsGameFrozen() { return CFrameTimer::m_userPause != 0; }
bool IsGamePaused() { return CFrameTimer::IsAnyPauseSet(); }

void ActivateApplication(bool active) {
  ApplyDisplayMode(active);
  // A repeated message stops here, so the stream reader is not held twice for a single release.
  if (active == g.active) return;
  g.active = active;
  if (active) {
    g.playerModelRebuilt = false;
    if (g.holdsStreamMutex) CdStreamReleaseReader();
    g.holdsStreamMutex = false;
    CFrameTimer::m_inactiveWindowPause = 0;
    const plat::WindowHandle window = plat::window::Main();
    plat::window::Show(window, plat::window::ShowKind::kRestore);
    plat::window::Place(window, 0, 0, g.current.width, g.current.height);
    // Each failed try sleeps half a second, so 100 tries spend at most 50 seconds asleep before
    // the program gives up.
    if (!WaitForDevice(100)) {
      svc::Shell().ShowSystemError("SYS_DEVICE_LOST");
      plat::ExitProgram(-1);
    }
    if (NiDX9Renderer::GetCurrent() && g.rebuildArmed &&
        !(IsGamePaused() && svc::Hud().FrontEndPaused()))
      g.rebuildCountdown = 2;
    plat::ReadCounter(&g.frameStart);
    return;
  }
  // The reader thread stops while the window is in the background.
  CdStreamHoldReader();
  g.holdsStreamMutex = true;
  CFrameTimer::m_inactiveWindowPause = 1;
  plat::window::Show(plat::window::Main(), plat::window::ShowKind::kMinimise);
}

bool WaitForDevice(uint32_t tries) {
  NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent();
  if (!renderer) return true;
  for (;;) {
    // Fetched again on every turn, so a pointer from before a reset is not relied on.
    gpu::Device* device = renderer->GetD3DDevice();
    if (!renderer->IsDeviceLost() && device && device->TestCooperativeLevel() == gpu::Result::kOk)
      return tries != 0;
    if (tries == 0) return false;
    renderer->ResetDevice();
    plat::SleepMs(500);
    --tries;
  }
}

bool ApplyDisplaySettingsChange() {
  const plat::WindowHandle window = plat::window::Main();
  // Done before the renderer is touched, so a window that cannot be placed ends the change with
  // the renderer as it was.
  if (!plat::window::Place(window, 0, 0, g.current.width, g.current.height)) return false;
  // An empty frame is opened, cleared, closed and shown, so no frame is left half done when the
  // renderer is recreated.
  BeginRendererFrame();
  BeginDefaultRenderTarget(NiRenderer::CLEAR_ALL);
  EndScreenRenderTarget();
  EndRendererFrame();
  if (GetRendererFrameState() == kFrameWaitingForDisplay) DisplayRendererFrame();
  if (NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent()) {
    const uint32_t result = renderer->Recreate(
        uint32_t(g.current.width), uint32_t(g.current.height), 0, uintptr_t(window), 2, 0,
        g.current.VS ? 1 : 0, 0, MultisampleCode(g.current.AA), 1, 0);
    // Results 1 and 2 are accepted at once; 0 counts as success only if the device answers within
    // 10 tries.
    const bool ok = result == 1 || result == 2 || (result == 0 && WaitForDevice(10));
    if (!ok) return false;
  }
  // Reached only after the renderer took the settings, so a mode that failed is not stored for the
  // next start.
  WriteDisplaySettings();
  if (auto* app = dynamic_cast<ZelkoMain*>(NiApplication::GetApplication()))
    app->CreateScreenTargets();
  if (g.rebuildArmed) g.rebuildCountdown = 1;
  SetWidescreenFromSettings();
  // On a wide screen 1/f is 1.333, so a pair of factors f and 1/f cancels out.
  const float f = g_bWidescreen ? 0.75f : 1.0f;
  const float factors[8] = {f, 1.0f, 1.0f / f, 1.0f, f, 1.0f, 1.0f / f, 1.0f};
  for (int i = 0; i < 8; ++i) g.screenFactors[i] = factors[i];
  svc::Effects().CreatePostEffectTarget();
  return true;
}

void BeginGameFrame() {
  if (g.counterFrequency == 0) plat::ReadCounterFrequency(&g.counterFrequency);
  plat::ReadCounter(&g.frameStart);
  // Armed once and then left set; ActivateApplication and ApplyDisplaySettingsChange start the
  // countdown only after this.
  if (!g.rebuildArmed && svc::Camera().FadeAlpha() < 255.0f && !IsGamePaused() &&
      svc::Shell().LoadingScreenUp())
    g.rebuildArmed = true;
  StepModelRebuild();
  if (!IsDisplayChangePending()) return;
  // ApplyDisplaySettingsChange works from g.current, so the new values go in first and this copy
  // is the way back.
  const DisplaySettings saved = g.current;
  g.current = g.pending;
  if (ApplyDisplaySettingsChange()) {
    WriteDisplaySettings();
    ApplyDisplayMode(true);
  } else {
    g.current = saved;
  }
  // Cleared on success and failure alike, so a refused change is not tried again on the next
  // frame.
  g.pending = DisplaySettings{};
}

const float* GetScreenFactors() { return g.screenFactors; }

ModelRebuildState GetModelRebuildState() {
  return {g.rebuildArmed, g.rebuildCountdown, g.playerModelRebuilt};
}

void ResetDisplaySettingsState() { g = State{}; }
