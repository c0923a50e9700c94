#include "render/zelko_main.h"

#include <optional>

#include "app/core/file_buffer.h"
#include "app/core/user_input.h"
#include "render/screen_device.h"
#include "render/zelko_main_state.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "platform/settings.h"

ZelkoMainFaults g_zelkoMainFaults;

namespace {

int64_t ReadSetting(const char* key, int64_t fallback, int64_t lo, int64_t hi) {
  std::optional<int64_t> v = plat::settings::GetInt(std::string("user/Display/") + key);
  if (!v) return fallback;
  if (*v < lo || *v > hi) {
    plat::Log("display settings: %s=%lld out of range %lld-%lld, using %lld", key,
              static_cast<long long>(*v), static_cast<long long>(lo), static_cast<long long>(hi),
              static_cast<long long>(fallback));
    return fallback;
  }
  return *v;
}
}  // namespace

bool GetDisplaySettings(DisplaySettings* out) {
  plat::RecordCall("GetDisplaySettings");
  if (!out) return false;
  DisplaySettings d;
  d.width = static_cast<int32_t>(ReadSetting("Width", d.width, 0, 16384));
  d.height = static_cast<int32_t>(ReadSetting("Height", d.height, 0, 16384));
  d.windowed = static_cast<uint8_t>(ReadSetting("Windowed", d.windowed, 0, 1));
  d.shaderModel3 = static_cast<uint8_t>(ReadSetting("ShaderModel3", d.shaderModel3, 0, 1));
  d.antiAlias = static_cast<int32_t>(ReadSetting("AntiAlias", d.antiAlias, 0, 16));
  *out = d;
  return true;
}

ZelkoMain* ZelkoMain::Create() {
  plat::RecordCall("ZelkoMain::ZelkoMain");
  if (g_zelkoMainFaults.createFails) return nullptr;
  return new ZelkoMain;
}

ZelkoMain::ZelkoMain() : NiSample("Zelko", 1024, 768, true, 0, 0, 0) {
  // No engine UI: navigation steps succeed without doing anything.
  m_bUIEnabled = false;
  CreateFixedNames();
}

ZelkoMain::~ZelkoMain() {
  plat::RecordCall("ZelkoMain::~ZelkoMain");
  ReleaseFixedNames();
}

bool ZelkoMain::Initialize() {
  plat::RecordCall("ZelkoMain::Initialize");
  if (g_zelkoMainFaults.initialiseFails) return false;
  return NiSample::Initialize();
}

bool ZelkoMain::CreateRenderer() {
  // The application's input creation.
  UserInputManager::Initialise();
  return true;
}

void ZelkoMain::Terminate() {
  plat::RecordCall("ZelkoMain::Terminate");
  NiSample::Terminate();
}
void ZelkoMain::BeginUpdate() { plat::RecordCall("ZelkoMain::BeginUpdate"); }
void ZelkoMain::UpdateFrame() { plat::RecordCall("ZelkoMain::UpdateFrame"); }
void ZelkoMain::EndUpdate() { plat::RecordCall("ZelkoMain::EndUpdate"); }
void ZelkoMain::RenderFrame() { plat::RecordCall("ZelkoMain::RenderFrame"); }
void ZelkoMain::LoadAllShaders() { plat::RecordCall("ZelkoMain::LoadAllShaders"); }

plat::WindowHandle ZelkoMain::CreateMainWindow(const char* className, int showCommand) {
  plat::RecordCall("ZelkoMain::CreateMainWindow");
  SetScreenSize(width, height);
  return plat::window::Create(className ? className : "", width, height, fullScreen, showCommand);
}

void ZelkoMain::ClearBackground(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool) {
  plat::RecordCall("ZelkoMain::ClearBackground");
  ScreenClear(r, g, b, a);
}

void ResetZelkoMainState() { g_zelkoMainFaults = ZelkoMainFaults{}; }
